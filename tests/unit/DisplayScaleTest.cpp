// The main dialog's drawing on scaled screens: the same calls, mapped by the
// window's surface to its device pixels. At every scale the chart, the box
// and the level bar keep their share of the client area, nothing is drawn
// over a control, and a move to a screen of another scale (kWmDpiChanged)
// takes the suggested place and draws everything again at the new scale.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/OrvaneDlg.h"
#include "platform/Messages.h"
#include "platform/fake/FakePlatform.h"
#include "tests/unit/ChartPixels.h"

namespace {

using namespace chart_pixels;

struct ScreenCase {
    const char* name;
    int deviceWidth;  // of the 642 x 352 client area
    int deviceHeight;
};

// 100 %, 125 %, 150 %, 200 % and 300 %, and the dialog at 144 dpi, whose
// layout grows 1.43 times across and 1.57 times down.
const ScreenCase kScreens[] = {
    {"1", 642, 352},  {"1_25", 803, 440}, {"1_5", 963, 528},
    {"2", 1284, 704}, {"3", 1926, 1056},  {"dialog_144dpi", 918, 553},
};

std::string NameOf(const testing::TestParamInfo<ScreenCase>& info) {
    return info.param.name;
}

// The visible controls of the main dialog at 96 dpi, in pixels of the
// client area (the template's dialog units at 7/4 across and 14/8 down, as
// the layout test of the Linux window holds them).
const plat::Rect kControls[] = {
    {543, 12, 630, 40},    // EXIT
    {530, 145, 613, 166},  // the level edit box
    {427, 86, 506, 117},   // REDRAW
    {303, 26, 387, 56},    // START
    {303, 56, 387, 86},    // STOP(Lap)
    {303, 86, 387, 117},   // RESET
    {389, 35, 434, 54},    // [CTRL]
    {389, 63, 436, 82},    // [ALT]
    {543, 333, 635, 352},  // the short label at the lower right
    {459, 32, 504, 56},    // first alarm
    {459, 60, 504, 84},    // second alarm
    {508, 35, 530, 53},    // 1st
    {509, 63, 532, 81},    // 2nd
};

constexpr plat::Color kBackground = fake::kDialogBackground;

class ScaledDialog : public testing::TestWithParam<ScreenCase> {
protected:
    void SetUp() override {
        platform.clock_.SetNow(fake::FakeClock::FromLocal(2026, 12, 16, 14, 30, 15));
        platform.waveIn_.SetDevices(1);
        platform.deviceClient = {GetParam().deviceWidth, GetParam().deviceHeight};
        wnd = &platform.Open(IDD_ORVANE_DIALOG, dlg);
        Repaint();
    }
    void TearDown() override {
        if (dlg.m_pRecorder != nullptr) dlg.OnReset();
    }
    void Repaint() {
        wnd->Invalidate();
        wnd->Pump();
    }
    // Loud blocks, alternately high and low, with a tick after each.
    void Record(int blocks) {
        for (int n = 0; n < blocks; ++n) {
            std::vector<std::int16_t> block(4410);
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = static_cast<std::int16_t>((i % 7 < 3 ? 1 : -1) * (n % 2 ? 32000 : 900));
            ASSERT_TRUE(platform.waveIn_.Deliver(block));
            wnd->Pump();
            platform.clock_.Advance(1);
            wnd->Tick();
        }
    }
    plat::DeviceScale Scale() { return wnd->Surface().Scale(); }
    plat::Color Device(int x, int y) { return wnd->Surface().Pixel(x, y); }

    fake::FakePlatform platform;
    COrvaneDlg dlg{platform};
    fake::FakeWindow* wnd = nullptr;
};

TEST_P(ScaledDialog, TheProgramStillSeesTheLayoutsClientArea) {
    EXPECT_EQ(dlg.m_rcClient.right, 642);
    EXPECT_EQ(dlg.m_rcClient.bottom, 352);
    EXPECT_EQ(wnd->Surface().Width(), GetParam().deviceWidth);
    EXPECT_EQ(wnd->Surface().Height(), GetParam().deviceHeight);
}

TEST_P(ScaledDialog, ChartBoxAndBarKeepTheirShareOfTheClientArea) {
    wnd->Click(IDC_START);
    Record(3);
    const plat::DeviceScale s = Scale();
    const int w = s.StrokeWidth();
    const int h = s.StrokeHeight();
    const int row = s.DeviceY(250);
    // The chart's border, one pixel outside x 20..521, and the box's,
    // outside 532..631: round(scale) device pixels, ending at the inside's
    // first device pixel on the left and top, at the outer edge on the
    // right and bottom.
    EXPECT_EQ(Device(s.DeviceX(20) - w, row), kDarkRed);
    EXPECT_EQ(Device(s.DeviceX(20) - 1, row), kDarkRed);
    EXPECT_EQ(Device(s.DeviceX(20) - w - 1, row), kBackground);
    EXPECT_EQ(Device(s.DeviceX(kChartRight + 1) - 1, row), kDarkRed);
    EXPECT_EQ(Device(s.DeviceX(kChartRight + 1), row), kBackground);
    EXPECT_EQ(Device(s.DeviceX(633) - 1, row), kDarkRed);
    EXPECT_EQ(Device(s.DeviceX(633), row), kBackground);
    const int column = s.DeviceX(600);
    EXPECT_EQ(Device(column, s.DeviceY(kBaseline + 1) - h), kDarkRed);
    EXPECT_EQ(Device(column, s.DeviceY(kBaseline + 1)), kBackground);
    EXPECT_EQ(Device(column, s.DeviceY(kChartTop) - h), kDarkRed);
    EXPECT_EQ(Device(column, s.DeviceY(kChartTop) - h - 1), kBackground);
    // The level bar's track, x 20..521, rows chart top - 20 to - 6.
    const int barRow = s.DeviceY(kChartTop - 12);
    // Its left border is pixel 20, whose band ends where that pixel ends.
    EXPECT_EQ(Device(s.DeviceX(21) - 1, barRow), kDarkRed);
    EXPECT_EQ(Device(s.DeviceX(21) - w - 1, barRow), kBackground);
    EXPECT_EQ(Device(s.DeviceX(kChartRight) - 1, barRow), kDarkRed);
    EXPECT_EQ(Device(s.DeviceX(kChartRight), barRow), kBackground);
    // The 15-minute chart's last grid line, minute 14 at x 486, inside it.
    EXPECT_EQ(Device(s.DeviceX(486), s.DeviceY(kChartTop)), kDotRed);
    // The first column's green reaches the chart's bottom device row.
    EXPECT_EQ(Device(s.DeviceX(20), s.DeviceY(kBaseline) - 1), kGreen);
}

TEST_P(ScaledDialog, NothingIsDrawnOverAControl) {
    wnd->Click(IDC_START);
    Record(6);
    wnd->Click(IDC_STOPLAP);
    Record(2);
    wnd->Click(IDC_REDRAW);
    Repaint();
    const plat::DeviceScale s = Scale();
    for (const plat::Rect& control : kControls) {
        const plat::Rect d = s.DeviceRect(control);
        for (int y = d.top; y < d.bottom; ++y) {
            for (int x = d.left; x < d.right; ++x) {
                ASSERT_EQ(Device(x, y), kBackground)
                    << "device pixel " << x << "," << y << " of the control at " << control.left
                    << "," << control.top;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ScaledDialog, testing::ValuesIn(kScreens), NameOf);

struct MoveCase {
    const char* name;
    plat::Rect suggested;  // the fake's: the new client area in device pixels
};

std::string MoveNameOf(const testing::TestParamInfo<MoveCase>& info) {
    return info.param.name;
}

class DialogMovedToAnotherScale : public testing::TestWithParam<MoveCase> {};

TEST_P(DialogMovedToAnotherScale, TakesTheSuggestedPlaceAndDrawsAgainAtTheNewScale) {
    fake::FakePlatform platform;
    platform.clock_.SetNow(fake::FakeClock::FromLocal(2026, 12, 16, 14, 30, 15));
    platform.waveIn_.SetDevices(1);
    COrvaneDlg dlg{platform};
    fake::FakeWindow& wnd = platform.Open(IDD_ORVANE_DIALOG, dlg);
    wnd.Invalidate();
    wnd.Pump();
    wnd.Click(IDC_START);
    ASSERT_TRUE(platform.waveIn_.Deliver(std::vector<std::int16_t>(4410, 20000)));
    wnd.Pump();
    wnd.Tick();

    const MoveCase& c = GetParam();
    const int paintsBefore = wnd.PaintCycles();
    wnd.Send(plat::kWmDpiChanged, 0, reinterpret_cast<plat::LParam>(&c.suggested));
    // The dialog manager saw it first, to scale the controls.
    ASSERT_FALSE(wnd.DefaultProcessed().empty());
    EXPECT_EQ(wnd.DefaultProcessed().back().id, plat::kWmDpiChanged);
    ASSERT_EQ(wnd.SuggestedPlaces().size(), 1u);
    EXPECT_EQ(wnd.SuggestedPlaces()[0].right, c.suggested.right);
    fake::FakeSurface& screen = wnd.Surface();
    ASSERT_EQ(screen.Width(), c.suggested.right);
    ASSERT_EQ(screen.Height(), c.suggested.bottom);
    // Drawn again in the handler, with no paint cycle to wait for.
    EXPECT_EQ(wnd.PaintCycles(), paintsBefore);
    const plat::DeviceScale s = screen.Scale();
    EXPECT_EQ(screen.Pixel(s.DeviceX(20) - 1, s.DeviceY(250)), kDarkRed);
    EXPECT_EQ(screen.Pixel(s.DeviceX(kChartRight + 1) - 1, s.DeviceY(250)), kDarkRed);
    // The recording's first column, loud, drawn again from the bottom row.
    EXPECT_EQ(screen.Pixel(s.DeviceX(20), s.DeviceY(kBaseline) - 1), kGreen);
    // The level bar's track and the digits, drawn again on the new pixels.
    EXPECT_EQ(screen.Pixel(s.DeviceX(kChartRight) - 1, s.DeviceY(kChartTop - 12)), kDarkRed);
    ASSERT_FALSE(screen.TextCalls().empty());
    EXPECT_EQ(screen.TextCalls().back().height, 124);
    EXPECT_EQ(screen.TextCalls().back().rect.left, 20);
    dlg.OnReset();
}

INSTANTIATE_TEST_SUITE_P(Screens, DialogMovedToAnotherScale,
                         testing::Values(MoveCase{"to_200", {0, 0, 1284, 704}},
                                         MoveCase{"to_150", {0, 0, 963, 528}},
                                         MoveCase{"to_144dpi_dialog", {0, 0, 918, 553}}),
                         MoveNameOf);

}  // namespace
