// The waveform box beside the chart: where a sample lands for each divisor,
// and that no sample, however loud, is drawn on or past the box's frame.
#include <cstdint>
#include <vector>

#include "tests/unit/ChartPixels.h"
#include "tests/unit/RecordingSession.h"

namespace {

using namespace chart_pixels;

// The box's inside is x 532..631 and the 150 rows above the baseline; its
// dark red frame lies one pixel outside that. The waveform's 99 segments
// cover x 532..630.
constexpr int kBoxRight = kBoxLeft + 100;
constexpr int kFrameTop = kChartTop - 1;
constexpr int kFrameBottom = kBaseline;

struct LevelCase {
    std::uint32_t waveAmp;
    std::int16_t sample;
    int row;  // height above the baseline: sample / divisor + 75, kept in 1..149
};

// A recording whose first block holds one value throughout draws a flat
// line on that value's row after REDRAW. The division truncates toward
// zero (-99 / 100 is 0 and -199 / 100 is -1, so rows 75 and 74, not 74 and
// 73), and the rows are kept in 1..149: 150 would be the box's top inside
// row and 0 the frame's bottom row.
TEST(WaveformBox, EachSampleLandsOnItsRowInsideTheBox) {
    const LevelCase cases[] = {
        {100, 0, 75},     {100, 99, 75},     {100, 100, 76},   {100, -99, 75},   {100, -100, 74},
        {100, -199, 74},  {100, -200, 73},   {100, 7399, 148}, {100, 7400, 149}, {100, 7499, 149},
        {100, 7500, 149}, {100, 32767, 149}, {100, -7399, 2},  {100, -7400, 1},  {100, -7499, 1},
        {100, -7500, 1},  {100, -32768, 1},  {1, 73, 148},     {1, 74, 149},     {1, 75, 149},
        {1, -74, 1},      {1, -75, 1},       {1, -76, 1},      {400, 399, 75},   {400, -399, 75},
        {400, -401, 74},  {400, 32767, 149}, {400, -32768, 1},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "divisor " << c.waveAmp << ", sample " << c.sample);
        RecordingSession r(true, c.waveAmp);
        ASSERT_EQ(r.dlg.m_nWaveAmp, static_cast<std::int32_t>(c.waveAmp));
        r.Feed(c.sample);
        r.Feed(0);
        r.wnd->Click(IDC_REDRAW);
        const int y = kBaseline - c.row;
        for (int x = kBoxLeft; x < kBoxRight - 1; ++x) {
            ASSERT_EQ(r.Pixel(x, y), kGreen) << "x " << x;
            // Row 149's neighbour above is the top inside row; row 1's
            // below is the frame.
            ASSERT_EQ(r.Pixel(x, y - 1), kBlack) << "above, x " << x;
            if (c.row > 1) {
                ASSERT_EQ(r.Pixel(x, y + 1), kBlack) << "below, x " << x;
            }
        }
        // The last segment ends before the box's right column.
        EXPECT_EQ(r.Pixel(kBoxRight - 1, y), kBlack);
    }
}

struct SwingCase {
    std::uint32_t waveAmp;
    std::int16_t high, low;
};

// Every third sample swings between two values, so each segment runs from
// one row to the other. Full-scale swings are clamped to rows 149 and 1;
// nothing green may reach the box's top inside row, its frame or beyond.
TEST(WaveformBox, LoudSwingsStayInsideTheFrameAtTopAndBottom) {
    const SwingCase cases[] = {
        {100, 32767, -32768}, {100, 7500, -7500},   {1, 32767, -32768},
        {1, 75, -75},         {400, 32767, -32768},
    };
    for (const SwingCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "divisor " << c.waveAmp << ", " << c.high << " / " << c.low);
        RecordingSession r(true, c.waveAmp);
        std::vector<std::int16_t> block(RecordingSession::kBlockSamples, 0);
        for (int k = 0; k < 100; ++k) block[3 * k] = k % 2 == 0 ? c.high : c.low;
        r.Feed(block);
        r.Feed(0);
        r.wnd->Click(IDC_REDRAW);

        // Segment k runs from (532 + k, row of sample 3k) to the next
        // column's row; its first pixel is on the row it starts from.
        for (int k = 0; k < 99; ++k) {
            const int row = k % 2 == 0 ? 149 : 1;
            EXPECT_EQ(r.Pixel(kBoxLeft + k, kBaseline - row), kGreen) << "segment " << k;
        }
        // The top inside row is never reached.
        for (int x = kBoxLeft; x < kBoxRight; ++x)
            EXPECT_EQ(r.Pixel(x, kChartTop), kBlack) << "top inside row, x " << x;
        // The frame, all round, and the rows just outside it.
        for (int x = kBoxLeft - 1; x <= kBoxRight; ++x) {
            EXPECT_EQ(r.Pixel(x, kFrameTop), kDarkRed) << "frame top, x " << x;
            EXPECT_EQ(r.Pixel(x, kFrameBottom), kDarkRed) << "frame bottom, x " << x;
            EXPECT_NE(r.Pixel(x, kFrameTop - 1), kGreen) << "above the frame, x " << x;
            EXPECT_NE(r.Pixel(x, kFrameBottom + 1), kGreen) << "below the frame, x " << x;
        }
        for (int y = kFrameTop; y <= kFrameBottom; ++y) {
            EXPECT_EQ(r.Pixel(kBoxLeft - 1, y), kDarkRed) << "frame left, y " << y;
            EXPECT_EQ(r.Pixel(kBoxRight, y), kDarkRed) << "frame right, y " << y;
        }
        // And nowhere above or below the box is there any green.
        int strayGreen = 0;
        for (int y = 0; y < r.wnd->Surface().Height(); ++y) {
            if (y >= kChartTop && y < kBaseline) continue;
            for (int x = kBoxLeft - 1; x <= kBoxRight; ++x) strayGreen += r.Pixel(x, y) == kGreen;
        }
        EXPECT_EQ(strayGreen, 0);
    }
}

// A steady sound would draw the same box and bar on every tick. They are
// drawn once; a pixel put into them stays to show that nothing was drawn
// again. Whatever draws the frame over them (REDRAW, a repaint that erases
// the window first) has the next drawing put them back whole.
TEST(WaveformBox, ASteadySoundIsDrawnOnceAndAgainAfterTheFrameCoversIt) {
    constexpr std::int16_t kSteady = 2000;  // row 95 of the box, a bar 100 wide
    const int waveY = kBaseline - 95;
    const int barY = kChartTop - 13;
    constexpr plat::Color kPoked = plat::Rgb(1, 2, 3);
    struct Cover {
        const char* name;
        void (*cover)(RecordingSession&);
    };
    const Cover covers[] = {
        {"REDRAW", [](RecordingSession& r) { r.wnd->Click(IDC_REDRAW); }},
        {"a repaint", [](RecordingSession& r) { r.Repaint(); }},
    };
    for (const Cover& c : covers) {
        SCOPED_TRACE(c.name);
        RecordingSession r(true);
        auto poke = [&](int x, int y) { r.wnd->Surface().SharedRaster()->Put(x, y, kPoked); };
        r.Feed(kSteady);
        r.wnd->Tick();
        ASSERT_EQ(r.Pixel(kBoxLeft + 50, waveY), kGreen);
        ASSERT_EQ(r.Pixel(60, barY), kYellow);

        poke(kBoxLeft + 50, waveY - 20);
        poke(60, barY);
        r.Feed(kSteady);
        r.wnd->Tick();
        EXPECT_EQ(r.Pixel(kBoxLeft + 50, waveY - 20), kPoked) << "the same wave drawn again";
        EXPECT_EQ(r.Pixel(60, barY), kPoked) << "the same bar drawn again";

        c.cover(r);
        r.Feed(kSteady);
        r.wnd->Tick();
        for (int x = kBoxLeft; x < kBoxRight - 1; ++x)
            ASSERT_EQ(r.Pixel(x, waveY), kGreen) << "the wave after the frame, x " << x;
        EXPECT_EQ(r.Pixel(kBoxLeft + 50, waveY - 20), kBlack);
        EXPECT_EQ(r.Pixel(60, barY), kYellow) << "the bar after the frame";
    }
}

}  // namespace
