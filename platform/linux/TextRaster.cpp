// Implements DrawTextOnRaster: placement, the opaque cell and the glyphs.
#include "platform/linux/TextRaster.h"

#include <algorithm>
#include <vector>

#include "platform/Messages.h"
#include "platform/Rects.h"
#include "platform/linux/UnicodeText.h"

namespace lnx {
namespace {

// DT_VCENTER and DT_BOTTOM, which only a single line honours.
constexpr unsigned kDtVCenter = 0x4;
constexpr unsigned kDtBottom = 0x8;

}  // namespace

Point TextOrigin(const plat::Rect& rect, unsigned format, int textWidth, int cellHeight) {
    Point origin{rect.left, rect.top};
    // Integer division towards zero, so a text wider than its rectangle
    // overhangs both sides by the same amount, give or take a pixel.
    if ((format & plat::kDtCenter) != 0)
        origin.x = rect.left + (rect.right - rect.left - textWidth) / 2;
    else if ((format & plat::kDtRight) != 0)
        origin.x = rect.right - textWidth;
    if ((format & plat::kDtSingleLine) != 0) {
        if ((format & kDtVCenter) != 0)
            origin.y = rect.top + (rect.bottom - rect.top - cellHeight) / 2;
        else if ((format & kDtBottom) != 0)
            origin.y = rect.bottom - cellHeight;
    }
    return origin;
}

namespace {

// The text's code points, each with the index of its first UTF-16 unit.
struct Placed {
    char32_t point;
    std::size_t unit;
};

std::vector<Placed> PlacedPoints(const plat::WString& text) {
    std::vector<Placed> placed;
    std::size_t unit = 0;
    for (char32_t c : CodePoints(text)) {
        placed.push_back({c, unit});
        unit += c >= 0x10000 ? 2 : 1;
    }
    return placed;
}

// The line as DrawText places it: its cell's top-left corner and width.
struct Line {
    std::vector<Placed> points;
    Point origin;
    int width = 0;
};

Line LayOut(GlyphFont& font, const plat::WString& text, const plat::Rect& rect, unsigned format) {
    Line line;
    line.points = PlacedPoints(text);
    for (const Placed& p : line.points) line.width += font.GlyphFor(p.point).advance;
    line.origin = TextOrigin(rect, format, line.width, font.CellHeight());
    return line;
}

}  // namespace

int TextWidthOnRaster(GlyphFont& font, const plat::WString& text) {
    return LayOut(font, text, plat::Rect{}, 0).width;
}

plat::Rect TextInkOnRaster(GlyphFont& font, const plat::WString& text, const plat::Rect& rect,
                           unsigned format, std::size_t first, std::size_t last) {
    const Line line = LayOut(font, text, rect, format);
    const int baseline = line.origin.y + font.Ascent();
    plat::Rect ink{};
    int pen = line.origin.x;
    for (const Placed& p : line.points) {
        const Glyph& glyph = font.GlyphFor(p.point);
        if (p.unit >= first && p.unit < last && glyph.width > 0 && glyph.rows > 0) {
            const plat::Rect box{pen + glyph.left, baseline - glyph.top,
                                 pen + glyph.left + glyph.width, baseline - glyph.top + glyph.rows};
            ink = plat::BoundingUnion(ink, box);
        }
        pen += glyph.advance;
    }
    return ink;
}

void DrawTextOnRaster(raster::Raster& target, GlyphFont& font, const plat::WString& text,
                      const plat::Rect& rect, unsigned format, TextColors colors,
                      const plat::Rect& clip) {
    const Line line = LayOut(font, text, rect, format);
    const Point origin = line.origin;

    const plat::Rect drawn = plat::Intersection(
        plat::Intersection(rect, clip), plat::Rect{0, 0, target.Width(), target.Height()});
    if (plat::IsEmpty(drawn)) return;

    const plat::Rect cell = plat::Intersection(
        drawn, plat::Rect{origin.x, origin.y, origin.x + line.width, origin.y + font.CellHeight()});
    target.Fill(cell.left, cell.top, cell.right, cell.bottom, colors.background);

    const plat::Color ink = target.Stored(colors.text) | raster::Raster::kOpaque;
    const int baseline = origin.y + font.Ascent();
    int pen = origin.x;
    for (const Placed& p : line.points) {
        const Glyph& glyph = font.GlyphFor(p.point);
        const int left = pen + glyph.left;
        const int top = baseline - glyph.top;
        const int x0 = std::max(left, drawn.left);
        const int x1 = std::min(left + glyph.width, drawn.right);
        const int y0 = std::max(top, drawn.top);
        const int y1 = std::min(top + glyph.rows, drawn.bottom);
        for (int y = y0; y < y1; ++y) {
            // Clipped above, so a row at a time and without a test per
            // pixel: a speaker's digits fill a screen.
            const std::uint8_t* coverage =
                glyph.ink.data() + static_cast<std::ptrdiff_t>(y - top) * glyph.width;
            plat::Color* pixels = target.Row(y) + left;
            for (int x = x0 - left; x < x1 - left; ++x)
                pixels[x] = coverage[x] != 0 ? ink : pixels[x];
        }
        pen += glyph.advance;
    }
}

}  // namespace lnx
