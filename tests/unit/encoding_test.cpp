/*
 * Tests the text helpers in utils: UTF-16 and UTF-8 conversion both ways, a strict UTF-8 check,
 * Latin-1 to UTF-8, a bytes-to-text conversion for device data, base64, and a string wiper.
 * Converters are driven at each encoding length boundary and with malformed input, where the
 * expected output pins the repair rule. Lone surrogates are kept, bad UTF-8 becomes U+FFFD, and
 * invalid device bytes are read as Latin-1.
 */
#include "utils/encoding.h"
#include "utils/secret.h"
#include "tests/support/case_names.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using testing_support::caseName;

struct Utf16Case {
    const char* name;
    std::u16string utf16;
    std::string utf8;
};

class Utf16ToUtf8 : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16ToUtf8, Converts) { EXPECT_EQ(utils::utf16ToUtf8(GetParam().utf16), GetParam().utf8); }

// U+00E9 takes two bytes and U+20AC three. U+FFFF is the last three-byte code point; anything
// above it comes from a surrogate pair and takes four bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16ToUtf8,
    ::testing::Values(Utf16Case{"empty", u"", ""}, Utf16Case{"ascii", u"abc", "abc"},
                      Utf16Case{"two_bytes", u"\u00e9", "\xc3\xa9"},
                      Utf16Case{"three_bytes", u"\u20ac", "\xe2\x82\xac"},
                      Utf16Case{"highest_bmp", u"\uffff", "\xef\xbf\xbf"},
                      Utf16Case{"surrogate_pair", u"\U0001F600", "\xf0\x9f\x98\x80"},
                      Utf16Case{"pair_between_text", u"a\U00010000b",
                                "a\xf0\x90\x80\x80"
                                "b"},
                      // Unpaired surrogates stand for themselves, as three-byte sequences.
                      Utf16Case{"lone_low_surrogate", std::u16string(1, char16_t(0xDC00)), "\xed\xb0\x80"},
                      Utf16Case{"lone_high_at_end", std::u16string(1, char16_t(0xD83D)), "\xed\xa0\xbd"}),
    caseName);

struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

class Utf8ToUtf16 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToUtf16, Converts) { EXPECT_EQ(utils::utf8ToUtf16(GetParam().utf8), GetParam().utf16); }

// Each malformed unit gives one U+FFFD, and decoding goes on without swallowing following ASCII.
// "\xe2ab" loses only the lead byte, and the two-byte overlong "\xc0\xaf" gives a single
// replacement.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8ToUtf16,
                         ::testing::Values(Utf8Case{"empty", "", u""}, Utf8Case{"ascii", "Kavo", u"Kavo"},
                                           Utf8Case{"accents",
                                                    "Cr\xc3\xa9"
                                                    "teil",
                                                    u"Cr\u00e9teil"},
                                           Utf8Case{"euro", "\xe2\x82\xac", u"\u20ac"},
                                           Utf8Case{"astral_becomes_pair", "\xf0\x9f\x98\x80", u"\U0001F600"},
                                           Utf8Case{"highest_code_point", "\xf4\x8f\xbf\xbf", u"\U0010FFFF"},
                                           // Malformed input is repaired, never read past its end.
                                           Utf8Case{"stray_continuation",
                                                    "a\x80"
                                                    "b",
                                                    u"a\ufffd"
                                                    "b"},
                                           Utf8Case{"truncated_at_end", "a\xe2\x82", u"a\ufffd"},
                                           Utf8Case{"truncated_before_ascii",
                                                    "\xe2"
                                                    "ab",
                                                    u"\ufffd"
                                                    "ab"},
                                           Utf8Case{"overlong", "\xc0\xaf", u"\ufffd"},
                                           Utf8Case{"invalid_lead", "\xff", u"\ufffd"}),
                         caseName);

TEST(Utf16RoundTrip, EveryPlaneSurvives)
{
    // One-, two- and three-byte characters and two pairs, up to U+10FFFF, must come back
    // unchanged, so both converters agree at every length.
    const std::u16string text = u"A\u00e9\u4e2d\U0001F600\U0010FFFF";
    EXPECT_EQ(utils::utf8ToUtf16(utils::utf16ToUtf8(text)), text);
}

struct ValidityCase {
    const char* name;
    std::string text;
    bool valid;
};

class Utf8Validity : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(Utf8Validity, AcceptsWellFormedTextOnly) { EXPECT_EQ(utils::isValidUtf8(GetParam().text), GetParam().valid); }

// isValidUtf8 is stricter than the repairing converters. It refuses surrogate code points,
// overlong forms, anything above U+10FFFF, and truncated or stray bytes, while it accepts NUL and
// U+FFFD itself. utf16ToUtf8 of a lone surrogate yields bytes that this check refuses.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, Utf8Validity,
    ::testing::Values(ValidityCase{"empty", "", true}, ValidityCase{"nul", std::string(1, '\0'), true},
                      ValidityCase{"accents_and_euro", "Cr\xc3\xa9teil \xe2\x82\xac", true},
                      ValidityCase{"replacement_character", "\xef\xbf\xbd", true},
                      ValidityCase{"highest_code_point", "\xf4\x8f\xbf\xbf", true},
                      ValidityCase{"above_highest", "\xf4\x90\x80\x80", false},
                      ValidityCase{"surrogate", "\xed\xa0\x80", false}, ValidityCase{"overlong", "\xe0\x80\xaf", false},
                      ValidityCase{"truncated", "a\xe2\x82", false}, ValidityCase{"stray_continuation", "\x80", false},
                      ValidityCase{"latin1_byte", "\xe9t\xe9", false}),
    caseName);

TEST(Latin1ToUtf8, EveryByteBecomesItsCharacter)
{
    std::string bytes;
    for (int byte = 0; byte < 256; ++byte)
        bytes += static_cast<char>(byte);
    // Reading back 256 UTF-16 units from 256 input bytes shows that each byte, NUL included,
    // became exactly one character whose code point equals the byte.
    const std::u16string units = utils::utf8ToUtf16(utils::latin1ToUtf8(bytes));
    ASSERT_EQ(units.size(), 256u);
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(units[static_cast<std::size_t>(byte)], byte);
}

struct DataCase {
    const char* name;
    std::string bytes;
    std::string text;
};

class BytesAsText : public ::testing::TestWithParam<DataCase> {};

// Device bytes (a contactless card's file, a scanned code) as the host gets them.
TEST_P(BytesAsText, KeepsTheBytesRecoverable) { EXPECT_EQ(utils::bytesAsText(GetParam().bytes), GetParam().text); }

// Valid UTF-8 comes back unchanged. Each invalid input shown comes back with every byte read as
// Latin-1: "\xe9" becomes "\xc3\xa9", and a lone "\xc3" becomes "\xc3\x83". The encoded surrogate
// counts as invalid here too.
INSTANTIATE_TEST_SUITE_P(
    Devices, BytesAsText,
    ::testing::Values(DataCase{"ascii", "Vitale", "Vitale"},
                      DataCase{"utf8_unchanged", "Assur\xc3\xa9 \xe2\x82\xac", "Assur\xc3\xa9 \xe2\x82\xac"},
                      DataCase{"nul_kept", std::string("a\0b", 3), std::string("a\0b", 3)},
                      DataCase{"latin1_byte", "Assur\xe9", "Assur\xc3\xa9"},
                      DataCase{"binary_bytes", std::string("\x00\x80\xff", 3), std::string("\x00\xc2\x80\xc3\xbf", 5)},
                      DataCase{"truncated_sequence", "\xc3", "\xc3\x83"},
                      DataCase{"encoded_surrogate", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},
                      DataCase{"replacement_character_is_text", "\xef\xbf\xbd", "\xef\xbf\xbd"},
                      DataCase{"a_lead_byte_eats_nothing_after_it",
                               "]d2\xe8"
                               "0103",
                               "]d2\xc3\xa8"
                               "0103"}),
    caseName);

struct Base64Case {
    const char* name;
    std::string bytes;
    std::string text;
};

class Base64 : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64, Encodes) { EXPECT_EQ(utils::encodeBase64(GetParam().bytes), GetParam().text); }

TEST_P(Base64, DecodesBack)
{
    // decodeBase64 returns an optional of bytes, and each encoding case must decode back exactly.
    const auto bytes = utils::decodeBase64(GetParam().text);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), GetParam().bytes);
}

// Standard alphabet with "=" padding: 1, 2 and 0 leftover bytes give "==", "=" and no padding. 100
// bytes make 34 groups, one 136-character text with no line break.
INSTANTIATE_TEST_SUITE_P(
    Rfc4648, Base64,
    ::testing::Values(Base64Case{"empty", "", ""}, Base64Case{"one_byte", "f", "Zg=="},
                      Base64Case{"two_bytes", "fo", "Zm8="}, Base64Case{"three_bytes", "foo", "Zm9v"},
                      Base64Case{"four_bytes", "foob", "Zm9vYg=="}, Base64Case{"five_bytes", "fooba", "Zm9vYmE="},
                      Base64Case{"six_bytes", "foobar", "Zm9vYmFy"},
                      Base64Case{"high_bits", std::string("\xff\xfe\xfd\x00\x3e\x3f", 6), "//79AD4/"},
                      Base64Case{"no_line_breaks", std::string(100, 'x'),
                                 "eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4"
                                 "eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eA=="}),
    caseName);

struct NotBase64Case {
    const char* name;
    std::string text;
};

class NotBase64 : public ::testing::TestWithParam<NotBase64Case> {};

// No value is returned for a length that is not a multiple of four, for "=" anywhere but the end
// or more than two of it, or for any character outside the alphabet, a line break included.
TEST_P(NotBase64, DecodesToNothing) { EXPECT_FALSE(utils::decodeBase64(GetParam().text)); }

INSTANTIATE_TEST_SUITE_P(
    Texts, NotBase64,
    ::testing::Values(NotBase64Case{"length_not_a_multiple_of_four", "Zm9vY"},
                      NotBase64Case{"padding_inside", "Zg==Zm9v"}, NotBase64Case{"padding_in_a_group", "Z=9v"},
                      NotBase64Case{"three_padding_characters", "Z==="}, NotBase64Case{"only_padding", "===="},
                      NotBase64Case{"outside_the_alphabet", "Zm9*"}, NotBase64Case{"line_break", "Zm9v\nZm9"}),
    caseName);

// Inputs are encoded in pieces; the text must not show where one piece ends.
TEST(Base64Large, IsOneUnbrokenText)
{
    // 2·786,432 + 7 = 1,572,871 bytes. The input passes offset 786,432 (3·256·1024) twice and ends
    // with one leftover byte.
    std::string bytes(3 * 256 * 1024 * 2 + 7, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 131 % 251);
    const std::string text = utils::encodeBase64(bytes);
    // (1,572,871 + 2)/3·4 = 2,097,164 characters. The one leftover byte makes the last group end
    // in "==", so the first "=" sits at size − 2.
    ASSERT_EQ(text.size(), (bytes.size() + 2) / 3 * 4);
    EXPECT_EQ(text.find('='), text.size() - 2) << "padding only at the very end";
    const std::string piece = bytes.substr(3 * 256 * 1024 - 3, 9);
    // The 9-byte window starts at 786,429, a multiple of 3, so it covers whole groups. Its own
    // 12-character encoding must equal the full text from (786,429/3)·4 = 1,048,572.
    EXPECT_EQ(text.substr((3 * 256 * 1024 - 3) / 3 * 4, 12), utils::encodeBase64(piece));
}

TEST(Secret, IsWipedWhenTheScopeEnds)
{
    std::string code = "7391";
    {
        // On scope exit, WipeOnExit overwrites the string's contents with NUL bytes and keeps the
        // length, so "7391" becomes four NULs.
        const utils::WipeOnExit wiped(code);
    }
    EXPECT_EQ(code, std::string(4, '\0'));
}

} // namespace
