// One line of text on the software raster as GDI's DrawText puts it: the
// cell placed in the rectangle by the alignment flags, filled with the
// background colour (opaque mode), the glyphs in the text colour, all of
// it clipped to the rectangle.
#pragma once

#include <cstddef>

#include "platform/Types.h"
#include "platform/linux/GlyphFont.h"
#include "platform/raster/Raster.h"

namespace lnx {

struct TextColors {
    plat::Color text = 0;
    plat::Color background = 0;
};

// Top-left corner of the text's cell in rect for the DrawText flags (left,
// centre or right; top, vertical centre or bottom), as GDI rounds it.
struct Point {
    int x = 0;
    int y = 0;
};
Point TextOrigin(const plat::Rect& rect, unsigned format, int textWidth, int cellHeight);

// The bounding box of the glyphs' ink of text[first, last) (UTF-16 units),
// laid out in rect as DrawTextOnRaster lays it out; empty for none.
plat::Rect TextInkOnRaster(GlyphFont& font, const plat::WString& text, const plat::Rect& rect,
                           unsigned format, std::size_t first, std::size_t last);

// The width of the text's line: the sum of its glyphs' advances.
int TextWidthOnRaster(GlyphFont& font, const plat::WString& text);

// Lays the text out in rect and draws it where rect and clip meet.
void DrawTextOnRaster(raster::Raster& target, GlyphFont& font, const plat::WString& text,
                      const plat::Rect& rect, unsigned format, TextColors colors,
                      const plat::Rect& clip);

}  // namespace lnx
