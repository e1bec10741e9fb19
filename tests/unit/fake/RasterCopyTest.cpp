// Block copies move whole rows at a time; they must move exactly the pixels
// a copy one pixel at a time moves: the block read before any of it is
// written (a copy within one window may overlap itself), pixels outside
// either raster left alone, and one-bit sources and destinations coloured
// by GDI's rule. Each case is checked against such a pixel-at-a-time copy.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

#include "platform/fake/FakeGraphics.h"
#include "platform/fake/FakeSurface.h"

namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 30;
constexpr plat::Color kText = plat::Rgb(200, 10, 20);
constexpr plat::Color kBack = plat::Rgb(5, 150, 250);
constexpr plat::Color kBlack = plat::Rgb(0, 0, 0);
constexpr plat::Color kWhite = plat::Rgb(255, 255, 255);

enum class Source { Self, Colour, Mono };

struct CopyCase {
    const char* what;
    Source source;
    bool monoTarget;
    int x, y, width, height, sx, sy;
};

void PrintTo(const CopyCase& c, std::ostream* os) {
    *os << c.what;
}

// Every pixel a different colour, so a pixel copied from the wrong place
// shows; a one-bit raster gets an irregular black and white pattern.
void Paint(fake::FakeSurface& surface, int seed) {
    for (int y = 0; y < surface.Height(); ++y) {
        for (int x = 0; x < surface.Width(); ++x) {
            if (surface.IsMonochrome()) {
                surface.SetPixel(x, y, (x * 3 + y * 7 + seed) % 5 < 2 ? kBlack : kWhite);
            } else {
                surface.SetPixel(x, y, plat::Rgb(x * 6 + seed, y * 8, (x * y + seed) & 0xFF));
            }
        }
    }
    // One pixel of the source's background colour, which a copy into a
    // one-bit raster turns white.
    surface.SetPixel(7, 6, kBack);
}

std::vector<plat::Color> Pixels(const fake::FakeSurface& surface) {
    std::vector<plat::Color> out;
    for (int y = 0; y < surface.Height(); ++y)
        for (int x = 0; x < surface.Width(); ++x) out.push_back(surface.Pixel(x, y));
    return out;
}

class RasterCopy : public ::testing::TestWithParam<CopyCase> {
protected:
    // An off-screen surface with a bitmap of its own; a one-bit one is made
    // compatible with a memory surface that still holds its stock bitmap.
    fake::FakeSurface& OffScreen(bool monochrome) {
        surfaces.push_back(window.CreateCompatibleSurface());
        auto& surface = static_cast<fake::FakeSurface&>(*surfaces.back());
        bitmaps.push_back(monochrome ? surface.CreateCompatibleBitmap(kWidth, kHeight)
                                     : window.CreateCompatibleBitmap(kWidth, kHeight));
        selections.push_back(surface.Select(bitmaps.back()));
        return surface;
    }

    fake::FakeGraphics graphics;
    fake::FakeSurface window{kWidth, kHeight, kWhite, graphics.Counter()};
    std::vector<std::unique_ptr<plat::Surface>> surfaces;
    std::vector<plat::Bitmap> bitmaps;
    std::vector<plat::Selection> selections;
};

// The copy as it was done before rows: read the block pixel by pixel, then
// write it pixel by pixel.
std::vector<plat::Color> ExpectedCopy(const fake::FakeSurface& target,
                                      const fake::FakeSurface& source, const CopyCase& c) {
    std::vector<plat::Color> out = Pixels(target);
    std::vector<plat::Color> block;
    for (int j = 0; j < c.height; ++j)
        for (int i = 0; i < c.width; ++i) block.push_back(source.Pixel(c.sx + i, c.sy + j));
    for (int j = 0; j < c.height; ++j) {
        for (int i = 0; i < c.width; ++i) {
            plat::Color color = block[static_cast<std::size_t>(j * c.width + i)];
            const int x = c.x + i;
            const int y = c.y + j;
            if (color == plat::kInvalidColor) continue;
            if (x < 0 || y < 0 || x >= target.Width() || y >= target.Height()) continue;
            if (source.IsMonochrome() && !target.IsMonochrome()) {
                color = color == kBlack ? target.TextColor() : target.BkColor();
            } else if (!source.IsMonochrome() && target.IsMonochrome()) {
                color = color == source.BkColor() ? kWhite : kBlack;
            }
            out[static_cast<std::size_t>(y * target.Width() + x)] = color;
        }
    }
    return out;
}

TEST_P(RasterCopy, MovesThePixelsACopyPixelByPixelMoves) {
    const CopyCase& c = GetParam();
    fake::FakeSurface& target = c.monoTarget ? OffScreen(true) : window;
    fake::FakeSurface& source = c.source == Source::Self   ? target
                                : c.source == Source::Mono ? OffScreen(true)
                                                           : OffScreen(false);
    Paint(target, 0);
    if (&source != &target) Paint(source, 17);
    target.SetTextColor(kText);
    target.SetBkColor(kBack);
    source.SetBkColor(kBack);
    ASSERT_EQ(target.IsMonochrome(), c.monoTarget);
    ASSERT_EQ(source.IsMonochrome(),
              c.source == Source::Mono || (c.source == Source::Self && c.monoTarget));

    const std::vector<plat::Color> expected = ExpectedCopy(target, source, c);
    const std::vector<plat::Color> before = Pixels(target);
    target.BitBlt(c.x, c.y, c.width, c.height, source, c.sx, c.sy);
    const std::vector<plat::Color> after = Pixels(target);

    EXPECT_NE(after, before) << "the case copies nothing visible";
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const auto at = static_cast<std::size_t>(y * kWidth + x);
            ASSERT_EQ(after[at], expected[at]) << "pixel " << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RasterCopy,
    ::testing::Values(
        CopyCase{"self, down and right, overlapping", Source::Self, false, 5, 4, 20, 15, 3, 2},
        CopyCase{"self, up and left, overlapping", Source::Self, false, 3, 2, 20, 15, 5, 4},
        CopyCase{"self, one row one pixel right", Source::Self, false, 6, 5, 20, 1, 5, 5},
        CopyCase{"self, one row one pixel left", Source::Self, false, 4, 5, 20, 1, 5, 5},
        CopyCase{"self, larger than the raster", Source::Self, false, -3, -2, 50, 40, 2, 1},
        CopyCase{"colour, source partly outside", Source::Colour, false, -5, 25, 30, 10, -2, 20},
        CopyCase{"colour, target partly outside", Source::Colour, false, 30, -4, 20, 12, 0, 0},
        CopyCase{"colour, source mostly outside", Source::Colour, false, 0, 0, 10, 10, 35, 0},
        CopyCase{"one-bit into colour", Source::Mono, false, 2, 3, 30, 20, 1, 0},
        CopyCase{"colour into one-bit", Source::Colour, true, 0, 0, 25, 25, 3, 2},
        CopyCase{"one-bit into one-bit", Source::Mono, true, 10, 1, 25, 25, 0, 3},
        CopyCase{"one-bit self, overlapping", Source::Self, true, 1, 0, 30, 20, 0, 0}),
    [](const ::testing::TestParamInfo<CopyCase>& param) {
        return "case" + std::to_string(param.index);
    });

// A window's screen image reads the raster's rows where they lie, as
// opaque R, G, B bytes: every way of drawing must leave the top byte set
// and the colour in the low three bytes.
TEST(RasterRows, HoldOpaqueRgbBytesWhateverDrewThem) {
    fake::FakeGraphics graphics;
    fake::FakeSurface surface{20, 10, plat::Rgb(1, 2, 3), graphics.Counter()};
    surface.SetPixel(4, 1, plat::Rgb(10, 20, 30));
    surface.FillSolidRect({6, 2, 9, 5}, plat::Rgb(40, 50, 60));
    const plat::Pen pen = graphics.CreatePen(plat::PenStyle::Solid, 1, plat::Rgb(70, 80, 90));
    surface.SelectPen(pen);
    surface.MoveTo(0, 8);
    surface.LineTo(15, 8);
    const raster::Raster& raster = *surface.SharedRaster();
    for (int y = 0; y < raster.Height(); ++y) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(raster.Row(y));
        for (int x = 0; x < raster.Width(); ++x) {
            const plat::Color color = surface.Pixel(x, y);
            const unsigned char* p = bytes + 4 * x;
            ASSERT_EQ(p[0], color & 0xFF) << x << "," << y;
            ASSERT_EQ(p[1], (color >> 8) & 0xFF) << x << "," << y;
            ASSERT_EQ(p[2], (color >> 16) & 0xFF) << x << "," << y;
            ASSERT_EQ(p[3], 0xFF) << x << "," << y;
        }
    }
    EXPECT_EQ(surface.Pixel(4, 1), plat::Rgb(10, 20, 30));
    EXPECT_EQ(surface.Pixel(7, 3), plat::Rgb(40, 50, 60));
    EXPECT_EQ(surface.Pixel(3, 8), plat::Rgb(70, 80, 90));
    EXPECT_EQ(surface.Pixel(0, 0), plat::Rgb(1, 2, 3));
}

}  // namespace
