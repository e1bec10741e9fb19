// The Linux backend's text conversions as tables: well-formed text both
// ways between UTF-8 and UTF-16 and as code points (ASCII, the BMP,
// surrogate pairs up to U+10FFFF), malformed UTF-8 (one U+FFFD for each
// byte that starts no well-formed sequence, the bytes after it read
// again), and UTF-16 with unpaired surrogates.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "platform/linux/UnicodeText.h"

namespace {

// UTF-16 as hex units, so that a failure shows which unit differs.
std::string Units(std::u16string_view text) {
    std::string out;
    // Four hex digits, a space and the terminating zero take six bytes, and a char16_t has no
    // value above FFFF, so no unit is cut short.
    char unit[8];
    for (const char16_t c : text) {
        std::snprintf(unit, sizeof unit, "%04X ", static_cast<unsigned>(c));
        out += unit;
    }
    return out;
}

// UTF-8 as hex bytes, for the same reason as Units: a stray byte shows in the failure message as a
// number instead of as broken text.
std::string Bytes(std::string_view text) {
    std::string out;
    char byte[4];
    for (const char c : text) {
        // The cast to unsigned char comes first because plain char may be signed: C3 would widen
        // to FFFFFFC3, and the four-byte buffer would keep only "FFF" of it.
        std::snprintf(byte, sizeof byte, "%02X ",
                      static_cast<unsigned>(static_cast<unsigned char>(c)));
        out += byte;
    }
    return out;
}

// One text in three forms that must agree. The members are strings with a length, not pointers, so
// a text can hold a zero in the middle.
struct WellFormedCase {
    const char* name;
    std::string utf8;
    std::u16string utf16;
    std::u32string points;
};
// GoogleTest finds this by the argument's namespace and prints the case's name; without it a
// failure would dump the struct's raw bytes.
void PrintTo(const WellFormedCase& c, std::ostream* out) {
    *out << c.name;
}

class WellFormedText : public ::testing::TestWithParam<WellFormedCase> {};

TEST_P(WellFormedText, ConvertsBothWaysAndToCodePoints) {
    const WellFormedCase& c = GetParam();
    // Both sides pass through the same hex helper. Its output has a fixed width per unit, so equal
    // hex means equal text, and a difference can be read off by position.
    EXPECT_EQ(Units(lnx::Utf16FromUtf8(c.utf8)), Units(c.utf16));
    EXPECT_EQ(Bytes(lnx::Utf8FromUtf16(c.utf16)), Bytes(c.utf8));
    EXPECT_EQ(lnx::CodePoints(c.utf16), c.points);
}

// The cases sit on the edges of each encoded length: U+0080 and U+07FF for two bytes, U+0800 and
// U+FFFF for three, U+10000 and U+10FFFF for four, with U+D7FF and U+E000 on either side of the
// surrogates. A pair worked out: 1F3A4 less 10000 is F3A4, its upper bits 3C give D83C and its
// lower ten 3A4 give DFA4. "AZeroInside" passes the length 3, since construction from a bare
// pointer would stop at the zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, WellFormedText,
    ::testing::Values(WellFormedCase{"Empty", "", u"", U""},
                      WellFormedCase{"Ascii", "Orvane 1.0\t~", u"Orvane 1.0\t~", U"Orvane 1.0\t~"},
                      WellFormedCase{"AZeroInside", std::string("a\0b", 3),
                                     std::u16string(u"a\0b", 3), std::u32string(U"a\0b", 3)},
                      WellFormedCase{"TwoBytes", "\xC2\x80\xC3\xA9\xDF\xBF", u"\u0080\u00E9\u07FF",
                                     U"\u0080\u00E9\u07FF"},
                      WellFormedCase{"ThreeBytes", "\xE0\xA0\x80\xE8\xAC\x9B\xE6\xBC\x94",
                                     u"\u0800講演", U"\u0800講演"},
                      WellFormedCase{"AroundTheSurrogates", "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF",
                                     u"\uD7FF\uE000\uFFFF", U"\uD7FF\uE000\uFFFF"},
                      WellFormedCase{"SurrogatePair", "\xF0\x9F\x8E\xA4", u"\U0001F3A4",
                                     U"\U0001F3A4"},
                      WellFormedCase{"FirstAndLastPair", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
                                     u"\U00010000\U0010FFFF", U"\U00010000\U0010FFFF"},
                      WellFormedCase{"Mixed", "a\xC3\xA9\xE9\x8C\xB2\xF0\x9F\x8E\xA4z",
                                     u"a\u00E9録\U0001F3A4z", U"a\u00E9録\U0001F3A4z"}),
    [](const ::testing::TestParamInfo<WellFormedCase>& param) {
        // GoogleTest accepts only letters, digits and underscores here, and each name must be
        // unique in its suite.
        return std::string(param.param.name);
    });

// Checked in one direction only: the replacement drops the original byte, so there is no way back
// to compare.
struct MalformedCase {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};
void PrintTo(const MalformedCase& c, std::ostream* out) {
    *out << c.name;
}

class MalformedUtf8 : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedUtf8, EachBadByteBecomesOneReplacement) {
    EXPECT_EQ(Units(lnx::Utf16FromUtf8(GetParam().utf8)), Units(GetParam().utf16));
}

// Each bad byte counts by itself. In F0 9F C3 A9 the lead F0 wants a continuation where C3 stands,
// so F0 is replaced, 9F is read again and replaced too, and C3 A9 is still a whole U+00E9. ED A0
// 80 would spell the surrogate D800 and F4 90 80 80 the point 110000, so none of their bytes is
// accepted. Literals are split before a "b" or "A" because a hex escape swallows every hex digit
// after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedUtf8,
    ::testing::Values(
        MalformedCase{"LoneContinuation",
                      "a\x80"
                      "b",
                      u"a\uFFFDb"},
        MalformedCase{"NeverALead", "\xC0\xC1\xF5\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        MalformedCase{"OverlongTwoBytes", "\xC0\xAF", u"\uFFFD\uFFFD"},
        MalformedCase{"OverlongThreeBytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        MalformedCase{"OverlongFourBytes", "\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        MalformedCase{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        MalformedCase{"PastTheLastPoint", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        MalformedCase{"CutShortAtTheEnd", "a\xE8\xAC", u"a\uFFFD\uFFFD"},
        MalformedCase{"CutShortByAnAsciiByte",
                      "\xE8\xAC"
                      "A\xC3"
                      "b",
                      u"\uFFFD\uFFFDA\uFFFDb"},
        MalformedCase{"CutShortByALead", "\xF0\x9F\xC3\xA9", u"\uFFFD\uFFFD\u00E9"}),
    [](const ::testing::TestParamInfo<MalformedCase>& param) {
        return std::string(param.param.name);
    });

// The two results differ on purpose: UTF-8 has no form for a lone surrogate and gets EF BF BD,
// while the code points keep its value.
struct UnpairedCase {
    const char* name;
    std::u16string utf16;
    std::string utf8;
    std::u32string points;
};
void PrintTo(const UnpairedCase& c, std::ostream* out) {
    *out << c.name;
}

class UnpairedSurrogates : public ::testing::TestWithParam<UnpairedCase> {};

TEST_P(UnpairedSurrogates, BecomeAReplacementInUtf8AndStandForThemselvesAsPoints) {
    const UnpairedCase& c = GetParam();
    EXPECT_EQ(Bytes(lnx::Utf8FromUtf16(c.utf16)), Bytes(c.utf8));
    EXPECT_EQ(lnx::CodePoints(c.utf16), c.points);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnpairedSurrogates,
    ::testing::Values(
        UnpairedCase{"HighAlone",
                     {u'a', char16_t(0xD800), u'b'},
                     "a\xEF\xBF\xBD"
                     "b",
                     {U'a', char32_t(0xD800), U'b'}},
        UnpairedCase{
            "HighAtTheEnd", {u'a', char16_t(0xDBFF)}, "a\xEF\xBF\xBD", {U'a', char32_t(0xDBFF)}},
        UnpairedCase{
            "LowAlone", {char16_t(0xDC00), u'z'}, "\xEF\xBF\xBDz", {char32_t(0xDC00), U'z'}},
        UnpairedCase{"LowBeforeHigh",
                     {char16_t(0xDC00), char16_t(0xD800)},
                     "\xEF\xBF\xBD\xEF\xBF\xBD",
                     {char32_t(0xDC00), char32_t(0xD800)}},
        UnpairedCase{"HighThenAPair",
                     {char16_t(0xD83C), char16_t(0xD83C), char16_t(0xDFA4)},
                     "\xEF\xBF\xBD\xF0\x9F\x8E\xA4",
                     {char32_t(0xD83C), char32_t(0x1F3A4)}}),
    [](const ::testing::TestParamInfo<UnpairedCase>& param) {
        return std::string(param.param.name);
    });

}  // namespace
