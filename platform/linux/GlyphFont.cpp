// Implements GlyphFont: GDI's cell arithmetic and monochrome glyphs from
// FreeType, rendered once each.
#include "platform/linux/GlyphFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cstdlib>

#include "platform/linux/UnicodeText.h"

namespace lnx {
namespace {

// Rounds to the nearest whole number, halves away from zero: 7/2 gives 4 and -7/2 gives -4. A
// denominator of zero or less yields 0.
int RoundedRatio(long long numerator, long long denominator) {
    if (denominator <= 0) return 0;
    const long long half = denominator / 2;
    return static_cast<int>(numerator >= 0 ? (numerator + half) / denominator
                                           : -((-numerator + half) / denominator));
}

// The stock request height of zero draws a 12-pixel em, a readable default.
constexpr int kDefaultEm = 12;

}  // namespace

FreeTypeLibrary::FreeTypeLibrary() {
    FT_Library library = nullptr;
    // On failure the pointer stays null, which IsOpen reports and GlyphFont::Open checks before
    // using it.
    if (FT_Init_FreeType(&library) == 0) library_ = library;
}

FreeTypeLibrary::~FreeTypeLibrary() {
    if (library_ != nullptr) FT_Done_FreeType(library_);
}

// With 1000 units per em, ascent 900 and descent 350, a request of 20 gives a 20-pixel cell, an em
// of 20*1000/1250 = 16 and an ascent of 14.4, rounded to 14. A request of -16 starts from the em
// and reaches the same cell.
CellMetrics CellFor(int requestedHeight, int unitsPerEm, int winAscent, int winDescent) {
    CellMetrics metrics;
    const int units = winAscent + winDescent;
    // The zeroed metrics returned here make Open refuse the font.
    if (units <= 0 || unitsPerEm <= 0) return metrics;
    if (requestedHeight > 0) {
        metrics.cellHeight = requestedHeight;
        metrics.pixelsPerEm = RoundedRatio(1LL * requestedHeight * unitsPerEm, units);
    } else {
        metrics.pixelsPerEm = requestedHeight < 0 ? -requestedHeight : kDefaultEm;
        metrics.cellHeight = RoundedRatio(1LL * metrics.pixelsPerEm * units, unitsPerEm);
    }
    // Scaled from the cell height, so it must follow both branches above.
    metrics.ascent = RoundedRatio(1LL * winAscent * metrics.cellHeight, units);
    return metrics;
}

std::unique_ptr<GlyphFont> GlyphFont::Open(const FreeTypeLibrary& library, const std::string& file,
                                           int requestedHeight) {
    if (!library.IsOpen()) return nullptr;
    FT_Face face = nullptr;
    // From here until the GlyphFont takes the face, every early return has to release it.
    if (FT_New_Face(library.Get(), file.c_str(), 0, &face) != 0) return nullptr;
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return nullptr;
    }
    // Windows places text by the OS/2 table's Windows ascent and descent;
    // the hhea values can differ and would move every line.
    int winAscent = face->ascender;
    // FreeType gives the descender as negative below the baseline; the sign is flipped to match
    // usWinDescent.
    int winDescent = -face->descender;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
        winAscent = os2->usWinAscent;
        winDescent = os2->usWinDescent;
    }
    const CellMetrics metrics = CellFor(requestedHeight, face->units_per_EM, winAscent, winDescent);
    // A very small cell height can round to an em of zero, which is refused here.
    if (metrics.pixelsPerEm <= 0 ||
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(metrics.pixelsPerEm)) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    return std::unique_ptr<GlyphFont>(new GlyphFont(face, metrics));
}

GlyphFont::~GlyphFont() {
    FT_Done_Face(face_);
}

const Glyph& GlyphFont::GlyphFor(char32_t codePoint) {
    const auto found = cache_.find(codePoint);
    if (found != cache_.end()) return found->second;
    // Inserted before loading, so a glyph that fails to load stays cached as blank with no advance
    // and is not tried again. References into an unordered_map survive later insertions.
    Glyph& glyph = cache_[codePoint];
    ++rendered_;
    // Hinted for two colours and rendered in two colours, as GDI draws a
    // font without smoothing; a glyph the font lacks draws its .notdef box.
    if (FT_Load_Char(face_, codePoint, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) !=
        0) {
        return glyph;
    }
    const FT_GlyphSlot slot = face_->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    // The advance is in 64ths of a pixel; adding 32 rounds it, so 480 (7.5 pixels) becomes 8.
    glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    glyph.ink.assign(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.rows),
                     0);
    for (int y = 0; y < glyph.rows; ++y) {
        // Rows are pitch bytes apart, which padding can make more than the width needs.
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        for (int x = 0; x < glyph.width; ++x) {
            // Monochrome rows pack eight pixels to a byte, leftmost in the highest bit: x = 10
            // reads byte 1, shifted right by 5.
            const bool lit = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                                 ? ((row[x / 8] >> (7 - x % 8)) & 1) != 0
                                 : row[x] >= 128;  // an embedded grey bitmap
            glyph.ink[static_cast<std::size_t>(y * glyph.width + x)] = lit ? 1 : 0;
        }
    }
    return glyph;
}

// Measuring renders any glyph not yet cached, so later drawing reuses it. No kerning is added
// between glyphs.
int GlyphFont::TextWidth(const plat::WString& text) {
    int width = 0;
    for (char32_t c : CodePoints(text)) width += GlyphFor(c).advance;
    return width;
}

}  // namespace lnx
