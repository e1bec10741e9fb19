// The loudness history and the waveform box.
#include <random>

#include "tests/unit/ChartPixels.h"
#include "tests/unit/DialogFixture.h"
#include "tests/unit/RecordingSession.h"
#include "view/HistoryBins.h"
#include "view/LevelScale.h"

namespace {

using namespace chart_pixels;

// A 5-minute recording: 13230 samples per column, exactly three blocks.
class History : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        registry().SetDword(u"Software\\VARN2012\\Orvane", u"MaxTimeLength", 5);
        Open();
        wnd->Click(IDC_START);
    }
    void Feed(const std::vector<std::int16_t>& samples) {
        ASSERT_TRUE(waveIn().Deliver(samples));
        wnd->Pump();
    }
    void FeedBlocks(int count, std::int16_t value) {
        for (int i = 0; i < count; ++i) Feed(std::vector<std::int16_t>(4410, value));
    }
    // The colours of one chart column, from the bottom row up.
    std::vector<plat::Color> Column(int column) {
        std::vector<plat::Color> colors;
        for (int y = kBaseline - 1; y >= kChartTop; --y)
            colors.push_back(screen().Pixel(20 + column, y));
        return colors;
    }
    int Rows(int column, plat::Color color) {
        int n = 0;
        for (plat::Color c : Column(column)) n += c == color;
        return n;
    }
};

TEST_F(History, AColumnShowsPeakInGreenAndMeanToPeakInOrange) {
    // Column 0 holds samples 0..13229: three blocks of 4410.
    std::vector<std::int16_t> block(4410, 100);
    block[5] = 10000;
    block[6] = -20000;
    Feed(block);
    FeedBlocks(2, 100);
    Feed(std::vector<std::int16_t>(4410, 0));  // moves the block start past column 0
    Tick();
    // Peak 10000 → 125 px; mean (4407 * 100 + 30000) * ... over 13230 samples.
    const int peak = LevelHeight(10000, 150);
    const std::int64_t sum = 13227LL * 100 + 10000 + 20000;
    const int mean = LevelHeight(static_cast<std::int32_t>(sum / 13230), 150);
    ASSERT_EQ(peak, 125);
    EXPECT_EQ(Rows(0, kGreen), mean - 1);  // baseline-1 up to the mean, then orange
    EXPECT_EQ(Rows(0, kOrange), peak - mean);
    // A line stops before its end point: the peak row itself is not drawn.
    EXPECT_NE(screen().Pixel(20, kBaseline - peak), kOrange);
    EXPECT_NE(screen().Pixel(20, kBaseline - peak), kGreen);
    EXPECT_EQ(screen().Pixel(20, kBaseline - peak + 1), kOrange);
}

TEST_F(History, NoNewBlockDrawsOneGreenPixelOnTheBottomRow) {
    Tick();
    EXPECT_EQ(screen().Pixel(20, kBaseline - 1), kGreen);
    EXPECT_EQ(Rows(0, kGreen), 1);
    EXPECT_EQ(Rows(0, kOrange), 0);
}

TEST_F(History, ALapStopsBinningAfterTheLapSample) {
    FeedBlocks(1, 20000);
    wnd->Click(IDC_STOPLAP);  // lap at 8820 bytes: sample 4410 is still binned
    std::vector<std::int16_t> block(4410, 30000);
    Feed(block);
    FeedBlocks(2, 0);
    Tick();
    // The sample at the lap index (30000, full height) was binned; later ones were not.
    EXPECT_EQ(Rows(0, kGreen) + Rows(0, kOrange), 149);
    EXPECT_EQ(dlg->m_nDrawnBytes, static_cast<std::int32_t>(dlg->m_pCapture->m_nBlockStart));
    // REDRAW draws the history only up to the lap point.
    wnd->Click(IDC_REDRAW);
    EXPECT_EQ(Rows(0, kGreen) + Rows(0, kOrange), 149);
    EXPECT_EQ(Rows(1, kGreen), 1);  // later columns: height 0, one bottom pixel
}

TEST_F(History, AFullHeightPeakReachesTheRowBelowTheTopAndLeavesNoRoomForAMark) {
    FeedBlocks(3, 30000);
    Feed(std::vector<std::int16_t>(4410, 0));
    dlg->m_bMarkRequest = true;
    Tick();
    ASSERT_EQ(LevelHeight(30000, 150), 150);
    EXPECT_EQ(dlg->m_marks[0], 1);
    // Green from the baseline - 1 up to the chart top + 1; the mark line
    // runs from the chart top to the same point and so draws nothing.
    EXPECT_EQ(Rows(0, kGreen), 149);
    EXPECT_EQ(screen().Pixel(20, kChartTop + 1), kGreen);
    // (Column 0 lies on the dotted minute-0 line, so the top pixel keeps
    // whatever the grid put there.)
    EXPECT_NE(screen().Pixel(20, kChartTop), kGreen);
    EXPECT_EQ(Rows(0, kWhite), 0);
}

TEST_F(History, AnAllNegativeColumnRunsOrangeFromItsMeanDownToTheBottomRow) {
    FeedBlocks(3, -5000);
    Feed(std::vector<std::int16_t>(4410, 0));
    Tick();
    const int mean = LevelHeight(5000, 150);
    ASSERT_GT(mean, 0);
    // Peak 0: the green line is the single bottom pixel, which the orange
    // segment from the mean height down to the baseline - 1 then covers.
    EXPECT_EQ(Rows(0, kOrange), mean);
    EXPECT_EQ(Rows(0, kGreen), 0);
    EXPECT_EQ(screen().Pixel(20, kBaseline - mean), kOrange);
    EXPECT_NE(screen().Pixel(20, kBaseline - mean - 1), kOrange);
}

TEST_F(History, ANewRecorderBehindTheOldDrawnPositionDrawsNoColumn) {
    std::vector<std::int16_t> loud(4410, 8000);
    for (int i = 0; i < 9; ++i) Feed(loud);
    Tick();
    // Drawn up to the start of the ninth block.
    ASSERT_EQ(dlg->m_nDrawnBytes, 8 * 8820);
    wnd->Click(IDC_RESET);
    wnd->Click(IDC_START);
    Feed(std::vector<std::int16_t>(4410, 20000));
    Tick();
    // Nothing binned, no column drawn: the fresh frame stays empty.
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(Rows(column, kGreen), 0) << column;
        EXPECT_EQ(Rows(column, kOrange), 0) << column;
    }
    EXPECT_EQ(dlg->m_nDrawnBytes, 0);  // the start of the new recording's only block
    // The waveform came from the new buffer at the old position, still
    // silent: a flat line on the middle row.
    EXPECT_EQ(screen().Pixel(kBoxLeft + 50, kBaseline - 75), kGreen);
    EXPECT_EQ(screen().Pixel(kBoxLeft + 50, kBaseline - 76), kBlack);
    // The next call bins from there on.
    Feed(std::vector<std::int16_t>(4410, 20000));
    Tick();
    EXPECT_GT(Rows(0, kGreen), 100);
}

TEST_F(History, AMarkRequestMarksTheFirstColumnDrawnAndSurvivesRedraw) {
    FeedBlocks(3, 1000);
    Feed(std::vector<std::int16_t>(4410, 0));
    dlg->m_bMarkRequest = true;
    Tick();
    EXPECT_FALSE(dlg->m_bMarkRequest);
    EXPECT_EQ(dlg->m_marks[0], 1);
    const int peak = LevelHeight(1000, 150);
    EXPECT_EQ(Rows(0, kWhite), 150 - peak);
    EXPECT_EQ(screen().Pixel(20, kChartTop), kWhite);
    dlg->DrawFrame();
    EXPECT_EQ(Rows(0, kWhite), 0);
    wnd->Click(IDC_REDRAW);
    EXPECT_EQ(Rows(0, kWhite), 150 - peak);
    wnd->Click(IDC_RESET);
    EXPECT_EQ(dlg->m_marks[0], 0);
}

TEST_F(History, ColumnsThatStraddleTwoCallsAccumulate) {
    FeedBlocks(1, 10000);
    Feed(std::vector<std::int16_t>(4410, 100));
    Tick();  // bins the first block of column 0 only
    FeedBlocks(2, 100);
    Tick();  // bins the rest of column 0
    EXPECT_EQ(Rows(0, kGreen) + Rows(0, kOrange), LevelHeight(10000, 150) - 1);
}

TEST_F(History, WaveformShowsEveryThirdSampleFromTheEntryPosition) {
    std::vector<std::int16_t> block(4410, 0);
    for (int k = 0; k < 100; ++k)
        block[3 * k] = static_cast<std::int16_t>(k % 2 == 0 ? 7400 : -7400);
    Feed(block);
    Feed(std::vector<std::int16_t>(4410, 0));
    dlg->OnRedraw();
    // Samples of magnitude 7400 or more reach row 149 above the baseline or row 1.
    EXPECT_EQ(screen().Pixel(kBoxLeft, kBaseline - 149), kGreen);
    EXPECT_EQ(screen().Pixel(kBoxLeft + 1, kBaseline - 1), kGreen);
    EXPECT_EQ(screen().Pixel(kBoxLeft + 2, kBaseline - 149), kGreen);
    // Nothing of the waveform lies outside the box.
    EXPECT_NE(screen().Pixel(kBoxLeft - 2, kBaseline - 75), kGreen);
}

TEST_F(History, QuietSamplesLieOnTheMiddleRow) {
    Feed(std::vector<std::int16_t>(4410, 99));
    Feed(std::vector<std::int16_t>(4410, -99));
    dlg->OnRedraw();
    for (int k = 0; k < 99; ++k)
        EXPECT_EQ(screen().Pixel(kBoxLeft + k, kBaseline - 75), kGreen) << k;
    EXPECT_NE(screen().Pixel(kBoxLeft + 5, kBaseline - 76), kGreen);
}

TEST_F(History, NothingIsDrawnWithoutARecordingRecorder) {
    wnd->Click(IDC_RESET);
    const int lines = screen().LineCount();
    dlg->DrawHistory();
    EXPECT_EQ(screen().LineCount(), lines);
}

TEST_F(History, AnEmptyBlockAtTheVeryEndDrawsWithinTheChart) {
    // A full 5-minute buffer followed by an empty block leaves the block start
    // at the end of the buffer, one column past the last.
    for (int i = 0; i < 1500; ++i) {
        ASSERT_TRUE(waveIn().Deliver(std::vector<std::int16_t>(4410, 500)));
        wnd->Pump();
    }
    ASSERT_TRUE(waveIn().DeliverEmpty());
    wnd->Pump();
    ASSERT_EQ(dlg->m_pCapture->m_nBlockStart, dlg->m_pCapture->m_nCapacity);
    dlg->m_bMarkRequest = true;
    dlg->OnRedraw();
    EXPECT_EQ(Rows(499, kGreen) + Rows(499, kOrange), LevelHeight(500, 150) - 1);
    EXPECT_NE(screen().Pixel(20 + 500, kBaseline - 1), kGreen);  // no column past the last
}

// The binning against a direct computation over random recordings.
TEST(HistoryBins, MatchesADirectComputationPerColumn) {
    std::mt19937 random(20261216);
    const std::int32_t columnLength = ColumnLength(22050, 300);
    ASSERT_EQ(columnLength, 13230);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(columnLength) * 500);
    std::uniform_int_distribution<int> value(-32768, 32767);
    for (auto& s : samples) s = static_cast<std::int16_t>(value(random));
    for (int trial = 0; trial < 20; ++trial) {
        std::uniform_int_distribution<std::uint32_t> index(
            0, static_cast<std::uint32_t>(samples.size()));
        std::uint32_t first = index(random), end = index(random);
        if (first > end) std::swap(first, end);
        const bool hasLap = trial % 2 == 0;
        const std::uint32_t lap = index(random);
        ColumnBins bins;
        BinSamples(samples.data(), first, end, hasLap, lap, columnLength, bins);
        ColumnBins expected;
        const std::uint32_t last = hasLap ? std::min(end, lap + 1) : end;
        for (std::uint32_t i = first; i < last; ++i) {
            const int j = static_cast<int>(i / columnLength);
            expected.peak[j] = std::max(expected.peak[j], static_cast<std::int32_t>(samples[i]));
            expected.sum[j] += std::abs(static_cast<int>(samples[i]));
            expected.count[j]++;
        }
        EXPECT_EQ(bins.peak, expected.peak) << trial;
        EXPECT_EQ(bins.sum, expected.sum) << trial;
        EXPECT_EQ(bins.count, expected.count) << trial;
    }
}

}  // namespace

namespace {

// How the chart is drawn once the lap point has been passed.
enum class DrawnBy { Tick, Repaint, RedrawButton };

struct LapCase {
    const char* name;
    bool summaries;
    DrawnBy drawnBy;
};

// The lap is taken after four blocks, so the lap index is 17640, the first
// sample of the fifth block, a third of the way into column 1. The lap
// sample itself (3000) is binned; the next one (20000) and every later
// sample, all loud, are not, however the chart comes to be drawn.
TEST(HistoryLap, NoSampleAfterTheLapSampleIsBinned) {
    const LapCase cases[] = {
        {"tick, summaries", true, DrawnBy::Tick},
        {"tick, plain", false, DrawnBy::Tick},
        {"repaint, summaries", true, DrawnBy::Repaint},
        {"repaint, plain", false, DrawnBy::Repaint},
        {"REDRAW, summaries", true, DrawnBy::RedrawButton},
        {"REDRAW, plain", false, DrawnBy::RedrawButton},
    };
    const int quiet = LevelHeight(1000, 150);
    const int lapPeak = LevelHeight(3000, 150);
    const int lapMean = LevelHeight((4410 * 1000 + 3000) / 4411, 150);
    ASSERT_EQ(lapMean, quiet);
    ASSERT_LT(quiet, lapPeak);
    ASSERT_LT(lapPeak, LevelHeight(20000, 150));
    for (const LapCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSession r(c.summaries);
        for (int b = 0; b < 4; ++b) r.Feed(1000);
        r.wnd->Click(IDC_STOPLAP);
        ASSERT_EQ(r.dlg.m_nLapBytes, 4 * 8820);
        std::vector<std::int16_t> lapBlock(4410, 20000);
        lapBlock[0] = 3000;
        r.Feed(lapBlock);
        // The rest of column 1, all of column 2 and the start of column 3.
        for (int b = 5; b < 10; ++b) r.Feed(20000);
        ASSERT_EQ(r.dlg.m_pCapture->m_nBlockStart, 9u * 8820u);
        r.wnd->Tick();
        if (c.drawnBy == DrawnBy::Repaint) r.Repaint();
        if (c.drawnBy == DrawnBy::RedrawButton) r.wnd->Click(IDC_REDRAW);

        // Column 0, before the lap: 1000 throughout, green only.
        EXPECT_EQ(r.Column(0), ColumnOf({{'g', quiet - 1}}));
        // Column 1: up to and including the lap sample; green to the mean,
        // orange from there to the lap sample's height.
        EXPECT_EQ(r.Column(1), ColumnOf({{'g', quiet - 1}, {'o', lapPeak - quiet}}));
        // Columns 2 and 3 were recorded after the lap: height 0, the one
        // green pixel on the bottom row.
        EXPECT_EQ(r.Column(2), ColumnOf({{'g', 1}}));
        EXPECT_EQ(r.Column(3), ColumnOf({{'g', 1}}));
        EXPECT_EQ(r.Column(4), ColumnOf({}));
    }
}

struct PartsCase {
    const char* name;
    bool summaries;
};

// One value throughout a block but for a single louder sample.
std::vector<std::int16_t> BlockWithPeak(std::int16_t value, std::int16_t peak) {
    std::vector<std::int16_t> block(4410, value);
    block[100] = peak;
    return block;
}

// Column 0 (blocks A, B and C) is binned in three ticks, one block each,
// with a tick between them that finds no new block. Each tick draws the
// column again from its own block only: green to that part's peak, orange
// from that part's mean to its peak, over what the earlier ticks drew. The
// parts are chosen so that every earlier band stays visible above the later
// ones: peak A > mean A > peak B > mean B > peak C > mean C.
TEST(HistoryParts, AColumnFilledOverSeveralTicksShowsTheMeanOfEachPart) {
    const PartsCase cases[] = {{"summaries", true}, {"plain", false}};
    struct Part {
        std::int16_t value, peak;
        int peakHeight, meanHeight;
    };
    Part parts[] = {{8000, 25000, 0, 0}, {1500, 5000, 0, 0}, {150, 500, 0, 0}};
    for (Part& p : parts) {
        p.peakHeight = LevelHeight(p.peak, 150);
        p.meanHeight = LevelHeight((4409 * p.value + p.peak) / 4410, 150);
    }
    for (int i = 0; i < 3; ++i) {
        ASSERT_LT(parts[i].meanHeight, parts[i].peakHeight) << i;
        if (i > 0) {
            ASSERT_LT(parts[i].peakHeight, parts[i - 1].meanHeight) << i;
        }
    }
    // The column binned whole, as a repaint bins it: a mean near 3220, one
    // orange segment from there to A's peak.
    const int wholeMean =
        LevelHeight((4409 * (8000 + 1500 + 150) + 25000 + 5000 + 500) / 13230, 150);

    for (const PartsCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSession r(c.summaries);
        r.Feed(BlockWithPeak(parts[0].value, parts[0].peak));
        r.Feed(BlockWithPeak(parts[1].value, parts[1].peak));
        r.wnd->Tick();  // part A only: block B is the latest block
        EXPECT_EQ(r.Column(0), ColumnOf({{'g', parts[0].meanHeight - 1},
                                         {'o', parts[0].peakHeight - parts[0].meanHeight}}));
        r.wnd->Tick();  // no new block
        r.Feed(BlockWithPeak(parts[2].value, parts[2].peak));
        r.wnd->Tick();  // part B
        r.Feed(0);      // column 1 begins
        r.wnd->Tick();  // part C
        ASSERT_EQ(r.dlg.m_nDrawnBytes, 3 * 8820);
        EXPECT_EQ(r.Column(0), ColumnOf({{'g', parts[2].meanHeight - 1},
                                         {'o', parts[2].peakHeight - parts[2].meanHeight},
                                         {'g', parts[1].meanHeight - parts[2].peakHeight},
                                         {'o', parts[1].peakHeight - parts[1].meanHeight},
                                         {'g', parts[0].meanHeight - parts[1].peakHeight},
                                         {'o', parts[0].peakHeight - parts[0].meanHeight}}));
        // A repaint bins the column whole: green to A's peak, orange from
        // the mean of all three blocks.
        r.Repaint();
        EXPECT_EQ(r.Column(0),
                  ColumnOf({{'g', wholeMean - 1}, {'o', parts[0].peakHeight - wholeMean}}));
    }
}

}  // namespace
