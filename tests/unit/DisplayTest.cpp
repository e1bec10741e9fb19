// What the chart frame, the digits and the level bar put on the window's
// surface, pixel by pixel.
#include <algorithm>
#include <set>

#include "tests/unit/ChartPixels.h"
#include "tests/unit/DialogFixture.h"

namespace {

using namespace chart_pixels;

// Opens the dialog on a fake platform, lets it draw, then reads single pixels back from the
// window's surface and text calls back from the platform's log. A pixel shows fills, borders and
// dotted lines, while wording, font and colours come from the log, so many tests check both. Most
// tests call the dialog's drawing methods directly; the others click, tick or deliver sound first.
// The surface keeps what was drawn before, so a test that needs a known starting picture must draw
// or fill it itself.
class Display : public DialogFixture {
protected:
    // Every column that carries the dotted red of a minute line.
    std::set<int> MinuteLineColumns() {
        // A column counts when it holds nothing but red and black down to two rows below the
        // baseline. Those last rows decide it: beside a line they show the border or the window's
        // background, which rules the column out.
        std::set<int> columns;
        for (int x = 20; x < kChartRight; ++x) {
            bool dotted = true;
            bool anyRed = false;
            for (int y = kChartTop; y <= kBaseline + 2; ++y) {
                // The decade lines cross the chart on these rows, so a red dot here is no sign of
                // a minute line.
                if (y == kBaseline - 21 || y == kBaseline - 73 || y == kBaseline - 125) continue;
                const plat::Color c = screen().Pixel(x, y);
                anyRed = anyRed || c == kDotRed;
                dotted = dotted && (c == kDotRed || c == kBlack);
            }
            if (dotted && anyRed) columns.insert(x);
        }
        return columns;
    }

    std::vector<plat::WString> MinuteLabels() {
        std::vector<plat::WString> labels;
        for (const auto& call : platform.TextLog()) {
            // Decade labels have height 8 too; only the top edge tells the two kinds apart. Labels
            // keep the order in which they were drawn.
            if (call.height == 8 && call.rect.top == kBaseline + 3) labels.push_back(call.text);
        }
        return labels;
    }
};

TEST_F(Display, ChartAndBoxAreBlackWithADarkRedBorderOutside) {
    Open();
    dlg->DrawFrame();
    struct Probe {
        int x, y;
        plat::Color color;
        const char* where;
    };
    // The borders are one pixel wide and lie outside the black areas: column 18 is still
    // background, 19 is border. The box has borders at 531 and 632, which leaves 100 columns
    // inside.
    const Probe probes[] = {
        {25, 190, kBlack, "chart inside"},
        {521, 190, kBlack, "chart right column"},
        {25, kBaseline - 1, kBlack, "chart bottom row"},
        {19, 190, kDarkRed, "left border"},
        {kChartRight, 190, kDarkRed, "right border"},
        {25, kChartTop - 1, kDarkRed, "top border"},
        {25, kBaseline, kDarkRed, "bottom border"},
        {18, 190, plat::Rgb(240, 240, 240), "outside"},
        {540, 190, kBlack, "box inside"},
        {531, 190, kDarkRed, "box left border"},
        {632, 190, kDarkRed, "box right border"},
        {631, 190, kBlack, "box right column"},
        {540, kChartTop - 1, kDarkRed, "box top"},
        {540, kBaseline, kDarkRed, "box bottom"},
    };
    for (const Probe& p : probes) EXPECT_EQ(screen().Pixel(p.x, p.y), p.color) << p.where;
}

TEST_F(Display, MinuteLinesAndLabelsFollowTheRecordingLength) {
    struct Case {
        int minutes;
        std::set<int> lines;
        int labels;
        const char16_t* lastLabel;
    };
    // A line stands at 20 + minute * 500 / length, rounded down: minute 1 of 15 is at 53, minute 2
    // at 86. The 21 and 120 minute charts step by five minutes, so the second line of 21 is at 20
    // + 2500 / 21 = 139. The full length gets a label but no line, hence 5 lines and 6 labels for
    // 5 minutes.
    const Case cases[] = {
        {5, {20, 120, 220, 320, 420}, 6, u"5"},
        {15, {20, 53, 86, 120, 153, 186, 220, 253, 286, 320, 353, 386, 420, 453, 486}, 16, u"15"},
        {20,
         {20,  45,  70,  95,  120, 145, 170, 195, 220, 245,
          270, 295, 320, 345, 370, 395, 420, 445, 470, 495},
         21,
         u"20"},
        {21, {20, 139, 258, 377, 496}, 5, u"20"},
        {120, {}, 25, u"120"},
    };
    for (const Case& c : cases) {
        // Without this the labels of the previous case would be counted again.
        platform.ClearTextLog();
        registry().SetDword(u"Software\\VARN2012\\Orvane", u"MaxTimeLength",
                            static_cast<std::uint32_t>(c.minutes));
        Open();
        dlg->DrawFrame();
        const std::set<int> columns = MinuteLineColumns();
        if (c.minutes == 120) {
            // Minutes 0 to 115 in steps of five make 24 lines; minute 5 falls at 20 + 2500 / 120,
            // rounded down to 40.
            EXPECT_EQ(columns.size(), 24u);
            EXPECT_TRUE(columns.count(40));  // minute 5
            EXPECT_FALSE(columns.count(516));
        } else {
            EXPECT_EQ(columns, c.lines) << c.minutes << " minutes";
        }
        const auto labels = MinuteLabels();
        // Must stop here on a mismatch, since front and back need a label to exist.
        ASSERT_EQ(labels.size(), static_cast<std::size_t>(c.labels)) << c.minutes;
        EXPECT_EQ(labels.front(), u"0");
        EXPECT_EQ(labels.back(), c.lastLabel);
    }
}

TEST_F(Display, MinuteLinesEndInATickBelowTheChart) {
    Open();
    dlg->DrawFrame();
    // Rows baseline + 1 and + 2 carry the dotted line; baseline + 3 does not.
    for (int y : {kBaseline + 1, kBaseline + 2}) {
        // Column 53 is minute 1 of a fifteen-minute chart. The line is dotted, so either colour
        // may fall on a given row.
        const plat::Color c = screen().Pixel(53, y);
        EXPECT_TRUE(c == kDotRed || c == kBlack) << y;
    }
    EXPECT_EQ(screen().Pixel(53, kBaseline + 3), plat::Rgb(240, 240, 240));
    EXPECT_EQ(screen().Pixel(54, kBaseline + 1), plat::Rgb(240, 240, 240));
}

TEST_F(Display, DecadeLinesLie21And73And125RowsAboveTheBaseline) {
    Open();
    dlg->DrawFrame();
    // Equal steps of 52 rows stand for equal factors of ten.
    for (int height : {21, 73, 125}) {
        const int y = kBaseline - height;
        int red = 0;
        // The lines begin three columns left of the chart, crossing its left border at 19, and
        // stop short of the right border.
        for (int x = 17; x < kChartRight; ++x) {
            const plat::Color c = screen().Pixel(x, y);
            ASSERT_TRUE(c == kDotRed || c == kBlack) << "x " << x << " row " << y;
            red += c == kDotRed;
        }
        // Guards against a row that is black throughout, which the check above would accept.
        EXPECT_GT(red, 100) << y;
        EXPECT_EQ(screen().Pixel(16, y), plat::Rgb(240, 240, 240));
        EXPECT_EQ(screen().Pixel(kChartRight, y), kDarkRed);
    }
    std::vector<plat::WString> decades;
    for (const auto& call : platform.TextLog()) {
        if (call.height == 8 && call.rect.left == 1) {
            decades.push_back(call.text);
            EXPECT_EQ(call.textColor, plat::Rgb(128, 16, 0));
            EXPECT_EQ(call.bkColor, plat::Rgb(240, 240, 240));
            EXPECT_EQ(call.face, u"Arial");
            EXPECT_EQ(call.weight, 700);
        }
    }
    EXPECT_EQ(decades, (std::vector<plat::WString>{u"100", u"1000", u"10000"}));
}

TEST_F(Display, FrameRestoresTheBackgroundAndReleasesItsObjects) {
    Open();
    screen().SetBkColor(plat::Rgb(1, 2, 3));
    // Counted after opening, so objects the dialog holds for its lifetime appear in both counts.
    const int live = graphics().LiveObjects();
    dlg->DrawFrame();
    EXPECT_EQ(screen().BkColor(), plat::Rgb(1, 2, 3));
    // Only the background colour is put back; the label colour and the dotted pen stay set on the
    // surface.
    EXPECT_EQ(screen().TextColor(), plat::Rgb(128, 16, 0));
    EXPECT_TRUE(screen().IsSelected(dlg->m_penDotRed));
    EXPECT_EQ(graphics().LiveObjects(), live);
}

TEST_F(Display, AFrameOverHistoryLeavesOnlyTheGrids) {
    Open();
    wnd->Click(IDC_START);
    // Six blocks make 26460 samples, less than the 39690 that one column of a fifteen-minute chart
    // spans, so the sound lands in column 20.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(waveIn().Deliver(std::vector<std::int16_t>(4410, 20000)));
        wnd->Pump();
    }
    Tick();
    // Proves that there was history to remove; otherwise the loop below could pass on a chart that
    // never had any.
    ASSERT_EQ(screen().Pixel(20, kBaseline - 1), kGreen);
    dlg->DrawFrame();
    for (int x = 20; x < kChartRight; ++x) {
        for (int y = kChartTop; y < kBaseline; ++y) {
            const plat::Color c = screen().Pixel(x, y);
            ASSERT_TRUE(c == kBlack || c == kDotRed) << x << "," << y;
        }
    }
}

// A window whose screen sees each message's drawing only when it is done
// takes the digits in place; any other gets them composed off-screen and
// copied in one block. The pixels and the text are the same either way.
class DigitsDrawn : public Display, public ::testing::WithParamInterface<bool> {};

TEST_P(DigitsDrawn, RefillTheWholeAreaWithTheWindowBackground) {
    const bool inPlace = GetParam();
    Open();
    screen().SetShownOnlyWhenDone(inPlace);
    screen().SetPixel(10, 10, plat::Rgb(200, 201, 202));
    // A colour used nowhere else shows exactly how far the refill reaches.
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 320; ++x) screen().SetPixel(x, y, plat::Rgb(9, 9, 9));
    // The digits take their background from this pixel, and the fill has just covered it.
    screen().SetPixel(10, 10, plat::Rgb(200, 201, 202));
    const int live = graphics().LiveObjects();
    const int offScreenBefore = graphics().Counter()->offScreenMade;
    const plat::Color textBefore = screen().TextColor();
    const plat::Color backBefore = screen().BkColor();
    wnd->Click(IDC_RESET);
    EXPECT_EQ(graphics().Counter()->offScreenMade - offScreenBefore, inPlace ? 0 : 1);
    // In place, the window's own colours are left as they were.
    EXPECT_EQ(screen().TextColor(), textBefore);
    EXPECT_EQ(screen().BkColor(), backBefore);
    // Text leaves no pixels on the fake surface, so the whole area reads as background and the
    // digits are checked through the log. Right and bottom are exclusive: 299 and 134 are
    // refilled, 300 and 135 are not.
    for (int y = 6; y < 135; ++y)
        for (int x = 20; x < 300; ++x)
            ASSERT_EQ(screen().Pixel(x, y), plat::Rgb(200, 201, 202)) << x << "," << y;
    EXPECT_EQ(screen().Pixel(19, 6), plat::Rgb(9, 9, 9));
    EXPECT_EQ(screen().Pixel(300, 6), plat::Rgb(9, 9, 9));
    EXPECT_EQ(screen().Pixel(20, 5), plat::Rgb(9, 9, 9));
    EXPECT_EQ(screen().Pixel(20, 135), plat::Rgb(9, 9, 9));
    EXPECT_EQ(graphics().LiveObjects(), live);

    const auto& call = platform.TextLog().back();
    EXPECT_EQ(call.text, u"00:00");
    EXPECT_EQ(call.face, u"Arial");
    EXPECT_EQ(call.height, 124);
    EXPECT_EQ(call.weight, 700);
    EXPECT_EQ(call.textColor, plat::Rgb(30, 120, 0));
    EXPECT_EQ(call.bkColor, plat::Rgb(200, 201, 202));
    EXPECT_EQ(call.rect.left, 20);
    EXPECT_EQ(call.rect.top, 6);
    EXPECT_EQ(call.rect.right, 300);
    EXPECT_EQ(call.rect.bottom, 135);
    EXPECT_EQ(call.format, plat::kDtLeft | plat::kDtTop | plat::kDtSingleLine);
}

INSTANTIATE_TEST_SUITE_P(Ways, DigitsDrawn, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& way) {
                             return way.param ? "InPlace" : "ComposedOffScreen";
                         });

TEST_F(Display, DigitsKeepTheLastBackgroundWhenThePixelCannotBeRead) {
    Open();
    screen().SetPixel(10, 10, plat::Rgb(50, 60, 70));
    // This draw reads the pixel while it still can, which gives the next one a colour to fall back
    // on.
    dlg->DrawTime(u"00:01");
    screen().SetPixelReadFails(true);
    dlg->DrawTime(u"00:02");
    EXPECT_EQ(screen().Pixel(100, 100), plat::Rgb(50, 60, 70));
}

struct BarCase {
    int level;
    int chartWidth;
    int width;
};

TEST_F(Display, LevelBarShowsTheLevelOnATrackAsWideAsTheChart) {
    // One pixel stands for 20000 / chart width levels, rounded down: 40 at width 500, 33 at width
    // 600. So 19799 / 33 gives 599 and 19800 / 33 gives 600. Wider results are cut to the chart
    // width, as for 32767.
    const BarCase cases[] = {{0, 500, 0},       {39, 500, 0},      {40, 500, 1},
                             {19999, 500, 499}, {20000, 500, 500}, {32767, 500, 500},
                             {19799, 600, 599}, {19800, 600, 600}};
    Open();
    for (const BarCase& c : cases) {
        // The chart width follows from the client width less 140.
        dlg->m_rcClient.right = c.chartWidth + 140;
        dlg->DrawFrame();
        dlg->DrawLevelBar(c.level);
        const int y = kChartTop - 13;
        int yellow = 0;
        int black = 0;
        for (int x = 20; x < 20 + c.chartWidth; ++x) {
            yellow += screen().Pixel(x, y) == kYellow;
            black += screen().Pixel(x, y) == kBlack;
        }
        // The bar and the rest of the track each lose two columns to their own border. Level 40
        // gives width 1, all border, so no yellow and 497 black. The lower limit of 0 covers parts
        // too narrow to have an inside.
        EXPECT_EQ(yellow, std::max(0, c.width - 2)) << c.level << " on " << c.chartWidth;
        EXPECT_EQ(black, std::max(0, c.chartWidth - c.width - 2))
            << c.level << " on " << c.chartWidth;
        EXPECT_EQ(screen().Pixel(20, y), kDarkRed) << c.level;
        EXPECT_EQ(screen().Pixel(20 + c.chartWidth - 1, y), kDarkRed) << c.level;
        EXPECT_EQ(screen().Pixel(25, kChartTop - 20), kDarkRed) << c.level;
        EXPECT_EQ(screen().Pixel(25, kChartTop - 6), kDarkRed) << c.level;
        EXPECT_NE(screen().Pixel(25, kChartTop - 5), kDarkRed) << c.level;
    }
}

TEST_F(Display, LevelBarShrinksWithoutAnErase) {
    Open();
    dlg->DrawFrame();
    dlg->DrawLevelBar(32767);
    dlg->DrawLevelBar(4000);  // width 100
    // Column 150 was yellow under the full bar, so the second call itself must paint the remaining
    // track black.
    EXPECT_EQ(screen().Pixel(150, kChartTop - 13), kBlack);
    EXPECT_EQ(screen().Pixel(100, kChartTop - 13), kYellow);
}

}  // namespace
