// The raster on a scaled screen: the drawing's pixels mapped to device
// pixels per axis, lines and borders round(scale) device pixels thick with
// their edges on device pixels, 500 one-pixel columns that stay in step,
// dotted grid lines whose dots grow with the scale, bitmaps and block copies
// in device pixels. The cases are the scales of the usual screen settings
// and the uneven one of the dialog at 144 dpi (918 x 553 for 642 x 352).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/fake/FakeGraphics.h"
#include "platform/fake/FakeSurface.h"

namespace {

constexpr plat::Color kPaper = plat::Rgb(240, 240, 240);
constexpr plat::Color kPen = plat::Rgb(255, 0, 0);
constexpr plat::Color kOtherPen = plat::Rgb(0, 0, 255);
constexpr plat::Color kGap = plat::Rgb(0, 0, 0);
constexpr plat::Color kFill = plat::Rgb(0, 255, 0);

struct ScaleCase {
    const char* name;
    plat::DeviceScale scale;
    int strokeWidth;
    int strokeHeight;
    int digitHeight;  // the digits' 124, at the text scale
    int labelHeight;  // the labels' 8
    int deviceWidth;  // of the 642 x 352 layout
    int deviceHeight;
};

const ScaleCase kScales[] = {
    {"1", {1.0, 1.0}, 1, 1, 124, 8, 642, 352},
    {"1_25", {1.25, 1.25}, 1, 1, 155, 10, 802, 440},
    {"1_5", {1.5, 1.5}, 2, 2, 186, 12, 963, 528},
    {"2", {2.0, 2.0}, 2, 2, 248, 16, 1284, 704},
    {"3", {3.0, 3.0}, 3, 3, 372, 24, 1926, 1056},
    // The dialog's client area at 144 dpi: the text takes the x axis's 1.43.
    {"dialog_144dpi", plat::DeviceScale::ForClient(918, 553), 1, 2, 177, 11, 918, 553},
};

std::string NameOf(const testing::TestParamInfo<ScaleCase>& info) {
    return info.param.name;
}

// A surface of the layout's size on a screen of the case's scale, with a
// red pen, a green brush and a black background colour.
class ScaledSurface : public testing::TestWithParam<ScaleCase> {
protected:
    void SetUp() override {
        const ScaleCase& c = GetParam();
        pens.reserve(4);  // the tests hold references to the pens
        surface.MovePixels(std::make_shared<fake::Raster>(c.deviceWidth, c.deviceHeight, kPaper),
                           c.scale);
        Use(plat::PenStyle::Solid, kPen);
        (void)surface.SelectObject(brush);
        surface.SetBkColor(kGap);
    }
    void Use(plat::PenStyle style, plat::Color color) {
        pens.push_back(graphics.CreatePen(style, 1, color));
        surface.SelectPen(pens.back());
    }
    const plat::DeviceScale& Scale() const { return GetParam().scale; }
    // The runs of one colour along device row y: [start, end) of each.
    std::vector<std::pair<int, int>> RunsOnRow(int y, plat::Color color) const {
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < surface.Width(); ++x) {
            if (surface.Pixel(x, y) != color) continue;
            if (!runs.empty() && runs.back().second == x)
                ++runs.back().second;
            else
                runs.push_back({x, x + 1});
        }
        return runs;
    }
    std::vector<std::pair<int, int>> RunsOnColumn(int x, plat::Color color) const {
        std::vector<std::pair<int, int>> runs;
        for (int y = 0; y < surface.Height(); ++y) {
            if (surface.Pixel(x, y) != color) continue;
            if (!runs.empty() && runs.back().second == y)
                ++runs.back().second;
            else
                runs.push_back({y, y + 1});
        }
        return runs;
    }
    int Count(plat::Color color) const {
        int n = 0;
        for (int y = 0; y < surface.Height(); ++y)
            for (int x = 0; x < surface.Width(); ++x) n += surface.Pixel(x, y) == color;
        return n;
    }

    fake::FakeGraphics graphics;
    fake::FakeSurface surface{1, 1, kPaper, graphics.Counter()};
    std::vector<plat::Pen> pens;
    plat::Brush brush = graphics.CreateSolidBrush(kFill);
};

TEST_P(ScaledSurface, ScaleGivesStrokesTextAndTheLayoutsDeviceSize) {
    const ScaleCase& c = GetParam();
    EXPECT_EQ(Scale().StrokeWidth(), c.strokeWidth);
    EXPECT_EQ(Scale().StrokeHeight(), c.strokeHeight);
    EXPECT_EQ(Scale().TextHeight(124), c.digitHeight);
    EXPECT_EQ(Scale().TextHeight(8), c.labelHeight);
    EXPECT_EQ(Scale().DeviceX(plat::kLayoutWidth), c.deviceWidth);
    EXPECT_EQ(Scale().DeviceY(plat::kLayoutHeight), c.deviceHeight);
    EXPECT_EQ(Scale().IsOne(), c.scale.x == 1.0 && c.scale.y == 1.0);
}

TEST_P(ScaledSurface, VerticalLineIsStrokeWidthThickAndCoversItsRows) {
    surface.MoveTo(100, 10);
    surface.LineTo(100, 50);
    const auto across = RunsOnRow(Scale().DeviceY(30), kPen);
    ASSERT_EQ(across.size(), 1u);
    EXPECT_EQ(across[0].first, Scale().DeviceX(100));
    // The stroke, or the pixel's device columns where they are more.
    EXPECT_EQ(across[0].second - across[0].first,
              std::max(GetParam().strokeWidth, Scale().DeviceX(101) - Scale().DeviceX(100)));
    const auto along = RunsOnColumn(Scale().DeviceX(100), kPen);
    ASSERT_EQ(along.size(), 1u);
    // Up to, not including, the end point's edge.
    EXPECT_EQ(along[0], std::make_pair(Scale().DeviceY(10), Scale().DeviceY(50)));
}

TEST_P(ScaledSurface, HorizontalLineIsStrokeHeightThickAndCoversItsColumns) {
    surface.MoveTo(300, 200);
    surface.LineTo(40, 200);
    const auto across = RunsOnColumn(Scale().DeviceX(100), kPen);
    ASSERT_EQ(across.size(), 1u);
    EXPECT_EQ(across[0].first, Scale().DeviceY(200));
    EXPECT_EQ(across[0].second - across[0].first,
              std::max(GetParam().strokeHeight, Scale().DeviceY(201) - Scale().DeviceY(200)));
    // Drawn from the right: the device pixels of the pixels 41 to 300, the
    // start lit and the end left out as at one pixel to a pixel.
    const auto along = RunsOnRow(Scale().DeviceY(200), kPen);
    ASSERT_EQ(along.size(), 1u);
    EXPECT_EQ(along[0], std::make_pair(Scale().DeviceX(41), Scale().DeviceX(301)));
}

TEST_P(ScaledSurface, RectangleBordersAreStrokesEndingWhereTheirPixelsEnd) {
    surface.Rectangle(20, 30, 120, 90);
    const plat::DeviceScale& s = Scale();
    const int w = GetParam().strokeWidth;
    const int h = GetParam().strokeHeight;
    // The left and top bands end at the inside's first device pixel, the
    // right and bottom ones at the rectangle's outer device edge.
    const plat::Rect inside{s.DeviceX(21), s.DeviceY(31), s.DeviceX(120) - w, s.DeviceY(90) - h};
    const int row = s.DeviceY(60);
    const auto pen = RunsOnRow(row, kPen);
    ASSERT_EQ(pen.size(), 2u);
    EXPECT_EQ(pen[0], std::make_pair(inside.left - w, inside.left));
    EXPECT_EQ(pen[1], std::make_pair(s.DeviceX(120) - w, s.DeviceX(120)));
    EXPECT_EQ(RunsOnRow(row, kFill),
              (std::vector<std::pair<int, int>>{{inside.left, inside.right}}));
    const auto bands = RunsOnColumn(s.DeviceX(70), kPen);
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0], std::make_pair(inside.top - h, inside.top));
    EXPECT_EQ(bands[1], std::make_pair(s.DeviceY(90) - h, s.DeviceY(90)));
    // Nothing beyond the bands.
    EXPECT_EQ(Count(kPen) + Count(kFill),
              (s.DeviceX(120) - inside.left + w) * (s.DeviceY(90) - inside.top + h));
}

TEST_P(ScaledSurface, OneColumnRectangleIsAllBorder) {
    // The level bar's lit part at width 1: GDI draws a column of pen.
    surface.Rectangle(20, 162, 21, 177);
    EXPECT_EQ(Count(kFill), 0);
    const auto pen = RunsOnRow(Scale().DeviceY(170), kPen);
    ASSERT_EQ(pen.size(), 1u);
    EXPECT_EQ(pen[0].second, Scale().DeviceX(21));
    EXPECT_EQ(pen[0].second - pen[0].first, GetParam().strokeWidth);
}

TEST_P(ScaledSurface, FiveHundredColumnsStayInStepWithTheLayout) {
    // As the history draws them: one vertical line per column, left to
    // right, here in two alternating colours so each column can be measured.
    Use(plat::PenStyle::Solid, kOtherPen);
    const plat::Pen& blue = pens.back();
    Use(plat::PenStyle::Solid, kPen);
    const plat::Pen& red = pens.back();
    for (int j = 0; j < 500; ++j) {
        surface.SelectPen(j % 2 == 0 ? red : blue);
        surface.MoveTo(20 + j, 331);
        surface.LineTo(20 + j, 200);
    }
    // Upwards, from the chart's bottom row: every column reaches the
    // bottom row's last device row.
    EXPECT_EQ(surface.Pixel(Scale().DeviceX(20), Scale().DeviceY(332) - 1), kPen);
    EXPECT_EQ(surface.Pixel(Scale().DeviceX(20), Scale().DeviceY(332)), kPaper);
    const int row = Scale().DeviceY(250);
    std::vector<int> widths;
    int x = Scale().DeviceX(20);
    const int end = Scale().DeviceX(520);
    while (x < end) {
        const plat::Color c = surface.Pixel(x, row);
        ASSERT_TRUE(c == kPen || c == kOtherPen) << "a gap at device x " << x;
        int next = x + 1;
        while (next < end && surface.Pixel(next, row) == c) ++next;
        widths.push_back(next - x);
        x = next;
    }
    ASSERT_EQ(widths.size(), 500u);
    const auto [narrowest, widest] = std::minmax_element(widths.begin(), widths.end());
    const double s = Scale().x;
    if (s == static_cast<int>(s)) {
        EXPECT_EQ(*narrowest, static_cast<int>(s));
        EXPECT_EQ(*widest, static_cast<int>(s));
    } else {
        EXPECT_LE(*widest - *narrowest, 1);
    }
    EXPECT_EQ(surface.Pixel(Scale().DeviceX(20) - 1, row), kPaper);
}

TEST_P(ScaledSurface, DottedLinesAreStrokeThickOnEveryPixel) {
    // Grid lines side by side at every x: each exactly the stroke's width,
    // wherever its pixel is wider.
    Use(plat::PenStyle::Dotted, kPen);
    for (int x = 40; x < 60; ++x) {
        surface.MoveTo(x, 100);
        surface.LineTo(x, 103);
        const int row = Scale().DeviceY(100);
        const int start = Scale().DeviceX(x);
        int width = 0;
        while (surface.Pixel(start + width, row) == kPen) ++width;
        EXPECT_EQ(width, GetParam().strokeWidth) << "x " << x;
        surface.FillSolidRect({0, 0, 642, 352}, kPaper);
        surface.SetBkColor(kGap);
    }
}

TEST_P(ScaledSurface, DottedGridLineStartsOnItsDeviceColumnAndItsDotsGrow) {
    Use(plat::PenStyle::Dotted, kPen);
    surface.MoveTo(53, 182);
    surface.LineTo(53, 335);
    const int column = Scale().DeviceX(53);
    const auto across = RunsOnRow(Scale().DeviceY(182), kPen);
    ASSERT_EQ(across.size(), 1u);
    EXPECT_EQ(across[0], std::make_pair(column, column + GetParam().strokeWidth));
    const auto dots = RunsOnColumn(column, kPen);
    const auto gaps = RunsOnColumn(column, kGap);
    ASSERT_GE(dots.size(), 2u);
    ASSERT_GE(gaps.size(), 1u);
    EXPECT_EQ(dots.front().first, Scale().DeviceY(182));
    // Three pixels of the drawing lit and three not, in device pixels.
    const double s = Scale().y;
    if (s == static_cast<int>(s)) {
        EXPECT_EQ(dots.front().second - dots.front().first, 3 * static_cast<int>(s));
        EXPECT_EQ(gaps.front().second - gaps.front().first, 3 * static_cast<int>(s));
    } else {
        EXPECT_NEAR(dots.front().second - dots.front().first, 3 * s, 1.0);
    }
    // 153 pixels of the drawing: the last 3 a dot, ending before the end point.
    EXPECT_EQ(dots.back().second, Scale().DeviceY(335));
    EXPECT_EQ(gaps.back().second, dots.back().first);
}

TEST_P(ScaledSurface, BitmapsAndBlockCopiesSpeakDevicePixels) {
    // As the digits are composed: a bitmap of the area, filled and copied.
    std::unique_ptr<plat::Surface> memory = surface.CreateCompatibleSurface();
    EXPECT_EQ(memory->Scale().x, Scale().x);
    EXPECT_EQ(memory->Scale().y, Scale().y);
    const plat::Bitmap bitmap = surface.CreateCompatibleBitmap(300, 135);
    const plat::Selection selection = memory->Select(bitmap);
    memory->FillSolidRect({20, 6, 300, 135}, kFill);
    EXPECT_EQ(memory->GetPixel(299, 134), kFill);
    EXPECT_EQ(memory->GetPixel(19, 5), plat::Rgb(0, 0, 0));
    surface.BitBlt(20, 6, 280, 129, *memory, 20, 6);
    const plat::Rect d = Scale().DeviceRect({20, 6, 300, 135});
    EXPECT_EQ(Count(kFill), (d.right - d.left) * (d.bottom - d.top));
    EXPECT_EQ(surface.Pixel(d.left, d.top), kFill);
    EXPECT_EQ(surface.Pixel(d.right - 1, d.bottom - 1), kFill);
    EXPECT_EQ(surface.Pixel(d.right, d.top), kPaper);
    // A point of the drawing reads back the device pixel at its corner.
    EXPECT_EQ(surface.GetPixel(20, 6), kFill);
    EXPECT_EQ(surface.GetPixel(300, 6), kPaper);
}

TEST_P(ScaledSurface, SlantedLineIsWalkedAtDeviceResolution) {
    // A waveform segment: one pixel across, 40 down.
    surface.MoveTo(540, 200);
    surface.LineTo(541, 240);
    const int x0 = Scale().DeviceX(540);
    const int x1 = Scale().DeviceX(541);
    int lit = 0;
    for (int y = Scale().DeviceY(200); y < Scale().DeviceY(240); ++y) {
        const auto runs = RunsOnRow(y, kPen);
        ASSERT_EQ(runs.size(), 1u) << "device row " << y;
        EXPECT_EQ(runs[0].second - runs[0].first, GetParam().strokeWidth);
        EXPECT_GE(runs[0].first, x0);
        EXPECT_LE(runs[0].first, x1);
        ++lit;
    }
    EXPECT_EQ(Count(kPen), lit * GetParam().strokeWidth);
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledSurface, testing::ValuesIn(kScales), NameOf);

struct DrawingRectCase {
    plat::DeviceScale scale;
    plat::Rect device;
    plat::Rect drawing;
};

class DrawingRectTest : public testing::TestWithParam<DrawingRectCase> {};

TEST_P(DrawingRectTest, CoversTheDevicePixelsWithTheFewestPixelsOfTheDrawing) {
    const DrawingRectCase& c = GetParam();
    const plat::Rect r = c.scale.DrawingRect(c.device);
    EXPECT_EQ(r.left, c.drawing.left);
    EXPECT_EQ(r.top, c.drawing.top);
    EXPECT_EQ(r.right, c.drawing.right);
    EXPECT_EQ(r.bottom, c.drawing.bottom);
    const plat::Rect back = c.scale.DeviceRect(r);
    EXPECT_LE(back.left, c.device.left);
    EXPECT_LE(back.top, c.device.top);
    EXPECT_GE(back.right, c.device.right);
    EXPECT_GE(back.bottom, c.device.bottom);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, DrawingRectTest,
    testing::Values(DrawingRectCase{{1.0, 1.0}, {3, 4, 10, 20}, {3, 4, 10, 20}},
                    DrawingRectCase{{2.0, 2.0}, {3, 4, 10, 21}, {1, 2, 5, 11}},
                    // Edges at 0, 1, 3, 4, 6 (1.5 v rounded down).
                    DrawingRectCase{{1.5, 1.5}, {2, 3, 5, 6}, {1, 2, 4, 4}},
                    DrawingRectCase{{1.5, 1.5}, {1, 1, 4, 4}, {1, 1, 3, 3}}));

}  // namespace
