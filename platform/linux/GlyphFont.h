// One font at one size through FreeType, with the cell metrics a Windows
// font request gives and a cache of its glyphs rendered in two colours.
// The digits are drawn every second at 124 pixels; rendering each glyph
// from its outline once and keeping the bits makes that a copy.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Surface.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace lnx {

// Owns the FreeType library; every font opened from it must go first.
class FreeTypeLibrary {
public:
    FreeTypeLibrary();
    ~FreeTypeLibrary();
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
    bool IsOpen() const { return library_ != nullptr; }
    FT_LibraryRec_* Get() const { return library_; }

private:
    FT_LibraryRec_* library_ = nullptr;
};

// A glyph's ink, one byte per pixel (1 = text colour), placed relative to
// the pen position on the baseline.
struct Glyph {
    int left = 0;  // from the pen to the first column
    int top = 0;   // from the baseline up to the first row
    int width = 0;
    int rows = 0;
    int advance = 0;
    std::vector<std::uint8_t> ink;
};

// The cell of a font request as GDI computes it from the font's Windows
// ascent and descent: a positive height is the cell height, a negative one
// the em height.
struct CellMetrics {
    int pixelsPerEm = 0;
    int cellHeight = 0;
    int ascent = 0;
};
CellMetrics CellFor(int requestedHeight, int unitsPerEm, int winAscent, int winDescent);

class GlyphFont {
public:
    // Null when the file cannot be read or is no scalable font.
    static std::unique_ptr<GlyphFont> Open(const FreeTypeLibrary& library, const std::string& file,
                                           int requestedHeight);
    ~GlyphFont();
    GlyphFont(const GlyphFont&) = delete;
    GlyphFont& operator=(const GlyphFont&) = delete;

    int CellHeight() const { return metrics_.cellHeight; }
    int Ascent() const { return metrics_.ascent; }
    int PixelsPerEm() const { return metrics_.pixelsPerEm; }
    // Rendered on first use, then served from the cache.
    const Glyph& GlyphFor(char32_t codePoint);
    // Sum of the advances of a line of UTF-16 text.
    int TextWidth(const plat::WString& text);
    // Glyphs rendered from their outlines so far.
    int RenderedGlyphs() const { return rendered_; }

private:
    GlyphFont(FT_FaceRec_* face, CellMetrics metrics) : face_(face), metrics_(metrics) {}

    FT_FaceRec_* face_;
    CellMetrics metrics_;
    std::unordered_map<char32_t, Glyph> cache_;
    int rendered_ = 0;
};

}  // namespace lnx
