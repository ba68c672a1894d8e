// Reader session handles: counted from 1, then, once all 65535 were given out, the lowest closed one again.

#include "core/process.h"
#include "sc/sessions.h"
#include "sc/state.h"

#include <gtest/gtest.h>

namespace {

class ReaderHandles : public ::testing::Test {
protected:
    // Other tests of the binary may have left sessions open in this process.
    void SetUp() override { core::resetProcess(); }
    void TearDown() override { core::resetProcess(); }

    static std::uint16_t open() { return sc::addSession({7, sc::CardKind::Cps}).value_or(0); }
};

TEST_F(ReaderHandles, AreReusedOnceTheCounterRanOut)
{
    for (int i = 1; i <= 65535; ++i)
        ASSERT_EQ(open(), i);
    EXPECT_FALSE(sc::handlesLeft());
    EXPECT_FALSE(sc::addSession({7, sc::CardKind::Cps})) << "every handle is open";

    ASSERT_TRUE(sc::removeSession(300));
    ASSERT_TRUE(sc::removeSession(12));
    EXPECT_TRUE(sc::handlesLeft());
    EXPECT_EQ(open(), 12) << "the lowest closed handle first";
    EXPECT_EQ(open(), 300);
    EXPECT_FALSE(sc::addSession({7, sc::CardKind::Cps}));
}

TEST_F(ReaderHandles, AnOpenHandleIsNeverGivenTwice)
{
    sc::readerState().nextHandle = 65536; // the counter has run out
    const std::uint16_t first = open();
    const std::uint16_t second = open();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(sc::sessionFor(first).apiSession, 7);
}

} // namespace
