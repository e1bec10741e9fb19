// Text on a scaled raster: FreeType renders the glyphs at the scaled size
// (the smaller axis's scale), in the text's device rectangle, so the digits
// and labels keep their shape and fill their areas; a glyph at scale 2 is
// drawn from its outline, not the glyph of scale 1 with its pixels doubled.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/Messages.h"
#include "platform/linux/LinuxGraphics.h"
#include "platform/linux/LinuxSurface.h"

namespace {

constexpr plat::Color kUntouched = plat::Rgb(1, 2, 3);
constexpr plat::Color kInk = plat::Rgb(30, 120, 0);
constexpr plat::Color kPaper = plat::Rgb(240, 240, 240);
constexpr unsigned kDigitFormat = plat::kDtLeft | plat::kDtTop | plat::kDtSingleLine;
constexpr plat::Rect kDigitArea{20, 6, 300, 135};

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    void Add(int x, int y) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
    }
    int Height() const { return bottom - top; }
};

// One text drawn on a surface of the layout's size at a scale.
class ScaledText {
public:
    ScaledText(lnx::LinuxGraphics& graphics, const plat::DeviceScale& scale,
               const plat::FontDescription& font, const std::u16string& text,
               const plat::Rect& rect, unsigned format)
        : surface(scale.DeviceX(plat::kLayoutWidth), scale.DeviceY(plat::kLayoutHeight), kUntouched,
                  graphics.Counter(), graphics.Fonts()) {
        surface.SetScale(scale);
        const plat::Font object = graphics.CreateFont(font);
        const plat::Selection selection = surface.Select(object);
        surface.SetTextColor(kInk);
        surface.SetBkColor(kPaper);
        surface.DrawText(text, rect, format);
        for (int y = 0; y < surface.Height(); ++y) {
            for (int x = 0; x < surface.Width(); ++x) {
                const plat::Color c = surface.Pixel(x, y);
                if (c == kInk) ink.Add(x, y);
                if (c == kInk || c == kPaper) cell.Add(x, y);
            }
        }
    }
    lnx::LinuxSurface surface;
    Box ink;
    Box cell;
};

struct TextScaleCase {
    const char* name;
    plat::DeviceScale scale;
};

const TextScaleCase kCases[] = {
    {"1", {1.0, 1.0}},   {"1_25", {1.25, 1.25}},
    {"1_5", {1.5, 1.5}}, {"2", {2.0, 2.0}},
    {"3", {3.0, 3.0}},   {"dialog_144dpi", plat::DeviceScale::ForClient(918, 553)},
};

std::string NameOf(const testing::TestParamInfo<TextScaleCase>& info) {
    return info.param.name;
}

class TextScaleTest : public testing::TestWithParam<TextScaleCase> {
protected:
    lnx::LinuxGraphics graphics;
};

TEST_P(TextScaleTest, DigitsAreLaidOutAtTheScaledSizeInTheirDeviceArea) {
    const plat::DeviceScale& s = GetParam().scale;
    const ScaledText one(graphics, {}, {u"Arial", 124, 700}, u"00:00", kDigitArea, kDigitFormat);
    const ScaledText scaled(graphics, s, {u"Arial", 124, 700}, u"00:00", kDigitArea, kDigitFormat);
    ASSERT_GT(one.ink.Height(), 0) << "no digit font";
    // The cell: the font's 124 at the text scale, from the area's corner.
    EXPECT_EQ(scaled.cell.left, s.DeviceX(kDigitArea.left));
    EXPECT_EQ(scaled.cell.top, s.DeviceY(kDigitArea.top));
    EXPECT_EQ(scaled.cell.Height(), s.TextHeight(124));
    EXPECT_LE(scaled.cell.right, s.DeviceX(kDigitArea.right));
    // The ink grows with the text scale, give or take the rounding of the
    // outline to whole pixels.
    EXPECT_NEAR(scaled.ink.Height(), one.ink.Height() * s.TextScale(), 2.0);
}

TEST_P(TextScaleTest, LabelsAreLaidOutAtTheScaledSize) {
    const plat::DeviceScale& s = GetParam().scale;
    // The minute label "15" below the chart, centred on x 520.
    const plat::Rect label{515, 335, 525, 345};
    const ScaledText scaled(graphics, s, {u"Arial", 8, 700}, u"15", label,
                            plat::kDtCenter | plat::kDtTop);
    ASSERT_GT(scaled.ink.Height(), 0);
    EXPECT_EQ(scaled.cell.top, s.DeviceY(label.top));
    EXPECT_EQ(scaled.cell.Height(), std::min(s.TextHeight(8), s.DeviceY(345) - s.DeviceY(335)));
    // Clipped to the label's device rectangle.
    EXPECT_GE(scaled.cell.left, s.DeviceX(label.left));
    EXPECT_LE(scaled.cell.right, s.DeviceX(label.right));
}

INSTANTIATE_TEST_SUITE_P(Scales, TextScaleTest, testing::ValuesIn(kCases), NameOf);

TEST(TextAtScaleTwo, IsRenderedFromTheOutlineNotDoubled) {
    lnx::LinuxGraphics graphics;
    const ScaledText one(graphics, {}, {u"Arial", 124, 700}, u"0", kDigitArea, kDigitFormat);
    const ScaledText two(graphics, {2.0, 2.0}, {u"Arial", 124, 700}, u"0", kDigitArea,
                         kDigitFormat);
    ASSERT_GT(one.ink.Height(), 0);
    // A glyph doubled has every 2 x 2 block of one colour; one rendered at
    // the size has its edges on single device pixels.
    int mixedBlocks = 0;
    int differing = 0;
    for (int y = 0; y + 1 < two.surface.Height(); y += 2) {
        for (int x = 0; x + 1 < two.surface.Width(); x += 2) {
            const plat::Color c = two.surface.Pixel(x, y);
            if (c != two.surface.Pixel(x + 1, y) || c != two.surface.Pixel(x, y + 1) ||
                c != two.surface.Pixel(x + 1, y + 1))
                ++mixedBlocks;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    differing +=
                        two.surface.Pixel(x + dx, y + dy) != one.surface.Pixel(x / 2, y / 2);
        }
    }
    EXPECT_GT(mixedBlocks, 50);
    EXPECT_GT(differing, 50);
}

}  // namespace
