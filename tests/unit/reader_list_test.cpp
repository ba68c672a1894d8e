/*
 * Checks sc::readerInfo on raw reader records. The type code maps to a reader type, and the name
 * is read from a fixed-size field that may lack a terminating NUL. Also checks the names that
 * typeName gives.
 */
#include "sc/reader_list.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

sc::apilec::ReaderRecord record(const char* name, std::uint16_t type)
{
    sc::apilec::ReaderRecord r{};
    // r is zeroed, and strncpy pads a shorter name with NULs, so only a name as long as the field
    // ends without one.
    std::strncpy(r.name, name, sizeof r.name);
    r.type = type;
    return r;
}

TEST(ReaderRecord, TypeCodesGiveTheReaderType)
{
    EXPECT_EQ(sc::readerInfo(record("V", 1)).type, sc::ReaderType::Vitale);
    EXPECT_EQ(sc::readerInfo(record("C", 2)).type, sc::ReaderType::CPX);
    // Zero, the first code past the known ones and the largest uint16_t all give Unknown.
    for (std::uint16_t other : {0, 3, 65535})
        EXPECT_EQ(sc::readerInfo(record("X", other)).type, sc::ReaderType::Unknown) << other;
    EXPECT_STREQ(sc::typeName(sc::ReaderType::CPX), "CPX");
    EXPECT_STREQ(sc::typeName(sc::ReaderType::Vitale), "Vitale");
    EXPECT_STREQ(sc::typeName(sc::ReaderType::Unknown), "Unknown");
}

TEST(ReaderRecord, TheNameEndsAtItsNulOrAtItsField)
{
    EXPECT_EQ(sc::readerInfo(record("Lecteur PCSC 0", 1)).name, "Lecteur PCSC 0");
    sc::apilec::ReaderRecord full{};
    std::memset(full.name, 'N', sizeof full.name);
    full.type = 0x0101; // bytes that would extend an unterminated name
    // Every byte of the field is 'N', so a name longer than the field would mean readerInfo read
    // on into type.
    EXPECT_EQ(sc::readerInfo(full).name, std::string(sizeof full.name, 'N'));
}

} // namespace
