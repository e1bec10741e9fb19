// The pure rules: settings clamps and decoding, the level scale, the level
// bar's width, the key-state test and text.
#include <gtest/gtest.h>

#include <vector>

#include "app/StoredSettings.h"
#include "clock/HotKeys.h"
#include "view/LevelScale.h"

namespace {

// The expected heights rise by the same 52 for each tenfold magnitude (100 gives 21, 1000 gives
// 73, 10000 gives 125), so the scale is logarithmic.
TEST(LevelScale, MapsMagnitudesOntoTheChartHeight) {
    struct Case {
        int magnitude;
        int height;
    };
    // 41 and 42 straddle the lowest visible level, 29027 and 29028 the point where the full height
    // is reached. 32768 is the magnitude of the lowest 16-bit sample, one more than the highest
    // positive one.
    const Case cases[] = {{0, 0},       {5, 0},       {35, 0},     {41, 0},      {42, 2},
                          {48, 5},      {100, 21},    {1000, 73},  {10000, 125}, {29027, 149},
                          {29028, 150}, {32767, 150}, {32768, 150}};
    for (const Case& c : cases) EXPECT_EQ(LevelHeight(c.magnitude, 150), c.height) << c.magnitude;
}

TEST(LevelBar, WidthIsLevelOverStepClampedToTheTrack) {
    struct Case {
        int level;
        int barMax;
        int width;
    };
    // The widths fit a whole-number step of 20000 / barMax. For 500 the step is 40, so 39 gives 0
    // and 40 gives 1; for 600 it is 33, so the bar is already full at 19800. At 20001 the step
    // would be 0, which cannot divide, and the width is 0, as for an empty or negative track.
    const Case cases[] = {{0, 500, 0},       {39, 500, 0},      {40, 500, 1},
                          {19999, 500, 499}, {20000, 500, 500}, {32767, 500, 500},
                          {19799, 600, 599}, {19800, 600, 600}, {32767, 600, 600},
                          {100, 0, 0},       {100, -5, 0},      {100, 20001, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(LevelBarWidth(c.level, c.barMax), c.width) << c.level << " on " << c.barMax;
    }
}

TEST(StoredSettings, NumbersAreClampedWithSignedComparisons) {
    struct Case {
        std::int32_t stored;
        std::int32_t minutes;
        std::int32_t divisor;
    };
    // Minutes stay within 5 to 120 and the divisor within 1 to 400, so it is never 0. The negative
    // rows must land on the lower bound: compared as unsigned, -1 would be huge and land on the
    // upper one.
    const Case cases[] = {
        {0, 5, 1},       {4, 5, 4},       {5, 5, 5},  {120, 120, 120},   {121, 120, 121},
        {400, 120, 400}, {401, 120, 400}, {-1, 5, 1}, {INT32_MIN, 5, 1}, {INT32_MAX, 120, 400},
        {53, 53, 53}};
    for (const Case& c : cases) {
        EXPECT_EQ(ClampMaxMinutes(c.stored), c.minutes) << c.stored;
        EXPECT_EQ(ClampWaveAmp(c.stored), c.divisor) << c.stored;
    }
}

TEST(StoredSettings, NumbersFillTheLowBytesFirst) {
    const std::uint8_t bytes[] = {0x35, 0x00, 0x00, 0x00};
    EXPECT_EQ(NumberFromBytes(bytes, 4), 53);
    const std::uint8_t all[] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(NumberFromBytes(all, 4), -1);
    // The 0xEE bytes lie past the given size and must not reach the result.
    const std::uint8_t two[] = {0x01, 0x02, 0xEE, 0xEE};
    EXPECT_EQ(NumberFromBytes(two, 2), 0x0201);
    EXPECT_EQ(NumberFromBytes(two, 0), 0);
}

TEST(StoredSettings, TimesStopAtTheFirstZeroOrTheLastWholeCharacter) {
    // Lays the text out as UTF-16, low byte first; a terminator adds two bytes.
    auto bytes = [](std::u16string text, bool terminator) {
        std::vector<std::uint8_t> out;
        if (terminator) text.push_back(u'\0');
        for (char16_t ch : text) {
            out.push_back(static_cast<std::uint8_t>(ch & 0xFF));
            out.push_back(static_cast<std::uint8_t>(ch >> 8));
        }
        return out;
    };
    struct Case {
        std::u16string text;
        bool terminator;
        std::size_t size;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"08:00", true, 12, u"08:00"},
        {u"", true, 2, u""},
        {u"0123456789", false, 20, u"0123456789"},
        {u"12:34", false, 10, u"12:34"},
        {u"12:34", false, 9, u"12:3"},  // a half character at the end is not whole
        {std::u16string(u"ab\0cd", 5), false, 10, u"ab"},
        {u"時刻", true, 6, u"時刻"},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> data = bytes(c.text, c.terminator);
        // The size passed counts bytes and may be less than the data holds.
        EXPECT_EQ(TextFromBytes(data.data(), c.size), c.expected);
    }
}

TEST(KeyState, DownMeansAnyBitButTheToggleBit) {
    struct Case {
        std::int16_t state;
        bool down;
        const char16_t* text;
    };
    // Bit 0 alone is not down. Negative states are sign-extended to 32 bits in the text, so 0x8000
    // reads FFFF8000.
    const Case cases[] = {
        {0, false, u"0\n"},
        {1, false, u"1\n"},
        {2, true, u"2\n"},
        {static_cast<std::int16_t>(0xFF80), true, u"FFFFFF80\n"},
        {static_cast<std::int16_t>(0xFF81), true, u"FFFFFF81\n"},
        {static_cast<std::int16_t>(0x8000), true, u"FFFF8000\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsKeyDown(c.state), c.down) << c.state;
        EXPECT_EQ(KeyStateText(c.state), c.text) << c.state;
    }
}

}  // namespace
