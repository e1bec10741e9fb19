// The fake surface draws the pixels GDI draws. The expected pixels of the
// line, dot and rectangle tables were read back with GetPixel from GDI
// under Wine, drawing the same calls into a memory DC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/FakeGraphics.h"
#include "platform/fake/FakeSurface.h"

namespace {

// Draws lines, rectangles, fills, text and bitmap copies on an in-memory surface and compares what
// was left behind with expected values. The two table tests wipe the raster to white, choose pen,
// brush and background through the fixture, draw, and turn the whole raster into one string, so a
// stray pixel fails a case just as a missing one does. The remaining tests read single pixels, the
// selected objects, and the lists of text calls and errors. Objects and surfaces share one
// counter, which lets the off-screen test check that both are released.
constexpr plat::Color kWhite = plat::Rgb(255, 255, 255);
constexpr plat::Color kPen = plat::Rgb(255, 0, 0);
constexpr plat::Color kGap = plat::Rgb(0, 0, 255);
constexpr plat::Color kFill = plat::Rgb(0, 255, 0);

// A white 120 x 120 surface with a red pen, a green brush and a blue
// background colour, so every pixel tells which of them painted it.
class Surface : public ::testing::Test {
protected:
    void Use(plat::PenStyle style) {
        pen = graphics.CreatePen(style, 1, kPen);
        surface.SelectPen(pen);
        (void)surface.SelectObject(brush);
        // This has to come after any FillSolidRect that wipes the surface, because a fill makes
        // its own colour the background. Otherwise the gaps of a dotted line would be white and
        // Painted would skip them.
        surface.SetBkColor(kGap);
    }
    // Every painted pixel in scan order as "x,y" plus P (pen), K (gap) or
    // F (brush).
    std::string Painted() const {
        std::string out;
        // Rows form the outer loop, so a rectangle's expected string runs row by row. Every entry
        // ends with a space, the last one too, which is why the non-empty table strings end with
        // one.
        for (int y = 0; y < surface.Height(); ++y) {
            for (int x = 0; x < surface.Width(); ++x) {
                const plat::Color c = surface.Pixel(x, y);
                if (c == kWhite) continue;
                // A colour that is none of the three shows up as '?', so it makes the comparison
                // fail instead of being dropped.
                const char kind = c == kPen ? 'P' : c == kGap ? 'K' : c == kFill ? 'F' : '?';
                out += std::to_string(x) + "," + std::to_string(y) + kind + " ";
            }
        }
        return out;
    }

    fake::FakeGraphics graphics;
    // Takes its counter from graphics, so graphics must be declared, and thereby constructed,
    // before it.
    fake::FakeSurface surface{120, 120, kWhite, graphics.Counter()};
    plat::Pen pen;
    plat::Brush brush = graphics.CreateSolidBrush(kFill);
};

struct LineCase {
    const char* what;
    plat::PenStyle style;
    std::vector<std::pair<int, int>> points;  // MoveTo the first, LineTo the rest
    const char* painted;
};

// A line is half open: from 2,1 to 6,1 it paints x 2 to 5, and the other way round x 6 down to 3.
// Equal points therefore paint nothing.
TEST_F(Surface, LinesLightTheirStartAndStopBeforeTheirEnd) {
    using enum plat::PenStyle;
    // On a diagonal an exact half goes to the smaller coordinate: from 0,0 to 10,3 the height at x
    // 5 is 1.5 and the pixel is 5,1, while at x 2 it is 0.6 and gives 2,1. Dots are three pen
    // pixels, then three gap pixels, one step per pixel along the longer axis.
    const LineCase cases[] = {
        {"equal points", Solid, {{3, 3}, {3, 3}}, ""},
        {"horizontal", Solid, {{2, 1}, {6, 1}}, "2,1P 3,1P 4,1P 5,1P "},
        {"horizontal reversed", Solid, {{6, 1}, {2, 1}}, "3,1P 4,1P 5,1P 6,1P "},
        {"vertical", Solid, {{4, 0}, {4, 3}}, "4,0P 4,1P 4,2P "},
        {"vertical reversed", Solid, {{4, 3}, {4, 0}}, "4,1P 4,2P 4,3P "},
        {"shallow diagonal",
         Solid,
         {{0, 0}, {10, 3}},
         "0,0P 1,0P 2,1P 3,1P 4,1P 5,1P 6,2P 7,2P 8,2P 9,3P "},
        {"steep reversed", Solid, {{3, 6}, {0, 0}}, "0,1P 1,2P 1,3P 2,4P 2,5P 3,6P "},
        {"off the raster", Solid, {{-3, 2}, {2, 2}}, "0,2P 1,2P "},
        {"dots",
         Dotted,
         {{0, 0}, {14, 0}},
         "0,0P 1,0P 2,0P 3,0K 4,0K 5,0K 6,0P 7,0P 8,0P 9,0K 10,0K 11,0K 12,0P 13,0P "},
        {"dots from the start point",
         Dotted,
         {{5, 0}, {12, 0}},
         "5,0P 6,0P 7,0P 8,0K 9,0K 10,0K 11,0P "},
        {"dots reversed", Dotted, {{8, 0}, {0, 0}}, "1,0P 2,0P 3,0K 4,0K 5,0K 6,0P 7,0P 8,0P "},
        {"dots restart at each LineTo",
         Dotted,
         {{0, 0}, {4, 0}, {8, 0}},
         "0,0P 1,0P 2,0P 3,0K 4,0P 5,0P 6,0P 7,0K "},
        {"dots count the major axis",
         Dotted,
         {{0, 0}, {12, 5}},
         "0,0P 1,0P 2,1P 3,1K 4,2K 5,2K 6,2P 7,3P 8,3P 9,4K 10,4K 11,5K "},
    };
    for (const LineCase& c : cases) {
        surface.FillSolidRect({0, 0, 120, 120}, kWhite);
        Use(c.style);
        // LineTo carries the current position on, so one MoveTo serves a whole chain. In the
        // three-point case the second line begins at 4,0, the pixel the first one stopped short
        // of, and starts with pen again.
        surface.MoveTo(c.points[0].first, c.points[0].second);
        for (std::size_t i = 1; i < c.points.size(); ++i)
            surface.LineTo(c.points[i].first, c.points[i].second);
        EXPECT_EQ(Painted(), c.painted) << c.what;
    }
}

struct RectCase {
    const char* what;
    plat::PenStyle style;
    plat::Rect rect;
    const char* painted;
};

// Right and bottom are exclusive and the corners may come in either order. Left 20 with right 19
// is taken as 19 to 20 and so covers column 19 alone.
TEST_F(Surface, RectanglesCoverLeftToRightMinusOne) {
    using enum plat::PenStyle;
    // The dotted 6 by 5 outline reads as one walk from the top right corner, leftwards, down,
    // right and up: 5,0 to 3,0 pen, 2,0 to 0,0 gap, 0,1 to 0,3 pen, and so on through 18 pixels.
    // In the one-wide case the walk goes down the column and back up, so the gap pixels of the
    // return replace the pen at rows 12 and 11.
    const RectCase cases[] = {
        {"zero width draws nothing", Solid, {20, 10, 20, 14}, ""},
        {"zero height draws nothing", Solid, {20, 10, 25, 10}, ""},
        {"one wide is a pen column", Solid, {20, 10, 21, 14}, "20,10P 20,11P 20,12P 20,13P "},
        {"one high is a pen row", Solid, {20, 10, 23, 11}, "20,10P 21,10P 22,10P "},
        {"two wide is all border", Solid, {20, 10, 22, 12}, "20,10P 21,10P 20,11P 21,11P "},
        {"three wide has an inside",
         Solid,
         {20, 10, 23, 13},
         "20,10P 21,10P 22,10P 20,11P 21,11F 22,11P 20,12P 21,12P 22,12P "},
        {"swapped corners",
         Solid,
         {23, 13, 20, 10},
         "20,10P 21,10P 22,10P 20,11P 21,11F 22,11P 20,12P 21,12P 22,12P "},
        {"right left of left", Solid, {20, 10, 19, 12}, "19,10P 19,11P "},
        {"dotted outline runs on around the corners",
         Dotted,
         {0, 0, 6, 5},
         "0,0K 1,0K 2,0K 3,0P 4,0P 5,0P 0,1P 1,1F 2,1F 3,1F 4,1F 5,1K 0,2P 1,2F 2,2F 3,2F 4,2F "
         "5,2K "
         "0,3P 1,3F 2,3F 3,3F 4,3F 5,3K 0,4K 1,4K 2,4K 3,4P 4,4P 5,4P "},
        {"dotted one wide", Dotted, {20, 10, 21, 14}, "20,10P 20,11K 20,12K 20,13K "},
    };
    for (const RectCase& c : cases) {
        surface.FillSolidRect({0, 0, 120, 120}, kWhite);
        Use(c.style);
        surface.Rectangle(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
        EXPECT_EQ(Painted(), c.painted) << c.what;
    }
}

TEST_F(Surface, FillSolidRectFillsAndBecomesTheBackground) {
    Use(plat::PenStyle::Dotted);
    surface.FillSolidRect({10, 10, 12, 11}, kFill);
    EXPECT_EQ(surface.BkColor(), kFill);
    EXPECT_EQ(Painted(), "10,10F 11,10F ");
    // The next dotted line's gaps take the fill colour.
    surface.MoveTo(0, 0);
    // Paints x 0 to 4: three pen pixels, then gaps from x 3 on, which makes 3,0 the first pixel to
    // show the background colour.
    surface.LineTo(5, 0);
    EXPECT_EQ(surface.Pixel(3, 0), kFill);
}

TEST_F(Surface, PixelsOutsideTheRasterAreInvalid) {
    EXPECT_EQ(surface.GetPixel(-1, 0), plat::kInvalidColor);
    EXPECT_EQ(surface.GetPixel(120, 5), plat::kInvalidColor);
    EXPECT_EQ(surface.GetPixel(119, 119), kWhite);
    // The scripted failure makes even a pixel inside the raster report the invalid colour.
    surface.SetPixelReadFails(true);
    EXPECT_EQ(surface.GetPixel(5, 5), plat::kInvalidColor);
}

TEST_F(Surface, SelectionTokensPutBackThePreviousObject) {
    const plat::Pen red = graphics.CreatePen(plat::PenStyle::Solid, 1, kPen);
    const plat::Pen dots = graphics.CreatePen(plat::PenStyle::Dotted, 1, kGap);
    // Each token stands for the object that was displaced, so tokens are given back in reverse
    // order: first brings back red, stock brings back the black default pen.
    const std::uintptr_t stock = surface.SelectObject(red);
    const std::uintptr_t first = surface.SelectObject(dots);
    EXPECT_TRUE(surface.IsSelected(dots));
    surface.RestoreObject(first);
    EXPECT_TRUE(surface.IsSelected(red));
    surface.RestoreObject(stock);
    EXPECT_EQ(surface.Selected(fake::ObjectKind::Pen).color, plat::Rgb(0, 0, 0));
    {
        const plat::Font font = graphics.CreateFont({u"Arial", 8, 700});
        // Declared after the font, so it is destroyed first and the font is no longer selected
        // when it goes away. The text drawn after the block must then show another face.
        const plat::Selection selection = surface.Select(font);
        surface.DrawText(u"x", {0, 0, 10, 10}, 0);
    }
    surface.DrawText(u"y", {0, 0, 10, 10}, 0);
    ASSERT_EQ(surface.TextCalls().size(), 2u);
    EXPECT_EQ(surface.TextCalls()[0].face, u"Arial");
    EXPECT_NE(surface.TextCalls()[1].face, u"Arial");
    EXPECT_TRUE(surface.Errors().empty());
    // No SelectObject call here returned this token, and restoring it is recorded as an error.
    surface.RestoreObject(12345);
    EXPECT_EQ(surface.Errors().size(), 1u);
}

TEST_F(Surface, OffScreenDrawingReachesTheWindowOnlyThroughBitBlt) {
    // The fixture already owns a brush, so the counts are compared with this starting value and
    // not with zero.
    const int before = graphics.LiveObjects();
    {
        auto memory = surface.CreateCompatibleSurface();
        auto& off = static_cast<fake::FakeSurface&>(*memory);
        // Before a bitmap is selected it is GDI's one-pixel monochrome one.
        EXPECT_EQ(off.Width(), 1);
        EXPECT_TRUE(off.IsMonochrome());
        const plat::Bitmap bitmap = surface.CreateCompatibleBitmap(50, 40);
        EXPECT_EQ(graphics.LiveObjects(), before + 1);
        // Last of the three locals, so at the end of the block the bitmap is deselected while both
        // it and the memory surface still exist.
        const plat::Selection selected = memory->Select(bitmap);
        EXPECT_EQ(off.Width(), 50);
        EXPECT_FALSE(off.IsMonochrome());
        EXPECT_EQ(off.Pixel(0, 0), plat::Rgb(0, 0, 0));  // a new bitmap is black
        memory->SetTextColor(kPen);
        memory->FillSolidRect({10, 10, 30, 20}, kFill);
        memory->DrawText(u"12", {10, 10, 30, 20}, 0);
        EXPECT_EQ(surface.Pixel(15, 15), kWhite);
        // Copies source 10,10 to 14,13 onto 12,12 to 16,15. The pixel checks after the block sit
        // just inside and just outside those edges.
        surface.BitBlt(12, 12, 5, 4, *memory, 10, 10);
    }
    EXPECT_EQ(graphics.LiveObjects(), before);
    EXPECT_EQ(graphics.LiveSurfaces(), 0);
    EXPECT_EQ(surface.Pixel(11, 12), kWhite);
    EXPECT_EQ(surface.Pixel(12, 12), kFill);
    EXPECT_EQ(surface.Pixel(16, 15), kFill);
    EXPECT_EQ(surface.Pixel(17, 15), kWhite);
    EXPECT_EQ(surface.Pixel(16, 16), kWhite);
    ASSERT_EQ(surface.TextCalls().size(), 1u);
    EXPECT_TRUE(surface.TextCalls()[0].copied);
    EXPECT_EQ(surface.TextCalls()[0].textColor, kPen);
    EXPECT_EQ(surface.TextCalls()[0].bkColor, kFill);
    EXPECT_EQ(surface.TextCalls()[0].rect.left, 12);
    // The text rectangle moves with the copy and is cut to it: 10 to 30 becomes 12 to 32, and the
    // copied width of 5 ends it at 17.
    EXPECT_EQ(surface.TextCalls()[0].rect.right, 17);
    // The shared log holds the text once, although it was drawn off screen and then copied to the
    // window.
    EXPECT_EQ(graphics.Counter()->textLog.size(), 1u);
}

// As in GDI, a bitmap can be selected only into a memory surface. The refusal returns token 0,
// keeps the size and records one error.
TEST_F(Surface, ABitmapCannotGoIntoAWindowSurface) {
    const plat::Bitmap bitmap = surface.CreateCompatibleBitmap(4, 4);
    EXPECT_EQ(surface.SelectObject(bitmap), 0u);
    EXPECT_EQ(surface.Width(), 120);
    EXPECT_EQ(surface.Errors().size(), 1u);
}

}  // namespace
