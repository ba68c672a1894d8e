/*
 * Checks the text form of platform::Guid and both random generators. guidText writes the fields as
 * lower-case hex in 8-4-4-4-12 groups, and generateGuid and randomUuid must give version-4 texts
 * with no repeat over 50 and 1000 draws.
 */
#include "platform/uuid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

TEST(Guid, TextIsLowerCaseEightFourFourFourTwelve)
{
    platform::Guid guid;
    guid.data1 = 0x0123ABCD;
    // Leading zeros are kept: 0x00EF becomes "00ef", and data4's eight bytes are split 2 and 6
    // over the last two groups.
    guid.data2 = 0x00EF;
    guid.data3 = 0x4A0B;
    guid.data4 = {0x8C, 0x0D, 0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF};
    EXPECT_EQ(platform::guidText(guid), "0123abcd-00ef-4a0b-8c0d-01020304feff");
}

TEST(Guid, GeneratedGuidsAreRandomVersionFour)
{
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        platform::Guid guid;
        ASSERT_EQ(platform::generateGuid(guid), 0);
        const std::string text = platform::guidText(guid);
        // The third group must begin with 4 (the version), and the fourth with 8, 9, a or b (the
        // variant).
        EXPECT_TRUE(std::regex_match(text, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
            << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 50u);
}

TEST(RandomUuid, IsAVersionFourTextAndNeverRepeats)
{
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string uuid = platform::randomUuid();
        EXPECT_TRUE(std::regex_match(uuid, form)) << uuid;
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

} // namespace
