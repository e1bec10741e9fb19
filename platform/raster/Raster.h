// A pixel raster: what a window's client area or a bitmap holds, plus a
// record of the texts and icons drawn into it. The record travels with the
// pixels through block copies, so a test backend that draws no glyphs can
// still say which text ended up where; a backend that renders glyphs leaves
// it empty.
#pragma once

#include <vector>

#include "platform/Surface.h"
#include "platform/Types.h"

namespace raster {

// One DrawText call, with the font and colours in force when it was made.
struct TextCall {
    plat::WString text;
    plat::Rect rect;
    unsigned format = 0;
    plat::WString face;
    int height = 0;
    int weight = 0;
    plat::Color textColor = 0;
    plat::Color bkColor = 0;
    // True when the call reached this raster through BitBlt from another;
    // rect is then moved to where the copy put it.
    bool copied = false;
    // Where it may have drawn: rect, or less when it was clipped.
    plat::Rect within;
};

struct IconCall {
    int x = 0;
    int y = 0;
    plat::Icon icon;
    bool copied = false;
};

class Raster {
public:
    // A monochrome raster holds only black and white, as GDI's one-bit
    // bitmaps do; colours drawn into it go to the nearer of the two.
    Raster(int width, int height, plat::Color fill, bool monochrome = false);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Monochrome() const { return monochrome_; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    // kInvalidColor outside the raster.
    plat::Color Get(int x, int y) const {
        if (!Contains(x, y)) return plat::kInvalidColor;
        return pixels_[Index(x, y)] & kColorBits;
    }
    // Ignored outside the raster. Inline: lines are plotted pixel by pixel.
    void Set(int x, int y, plat::Color color) {
        if (!Contains(x, y)) return;
        pixels_[Index(x, y)] = (monochrome_ ? NearerOfBlackAndWhite(color) : color) | kOpaque;
    }
    // For drawing many pixels of one colour: the colour as this raster
    // stores it, then Put, which skips the one-bit rule per pixel.
    plat::Color Stored(plat::Color color) const {
        return monochrome_ ? NearerOfBlackAndWhite(color) : color;
    }
    void Put(int x, int y, plat::Color stored) {
        if (Contains(x, y)) pixels_[Index(x, y)] = stored | kOpaque;
    }
    void Fill(int left, int top, int right, int bottom, plat::Color color);

    // Whole rows, for copying blocks and showing the raster on a screen
    // without a call per pixel. A row holds Width() pixels, 0xFFBBGGRR:
    // the top byte is always set, so the memory reads as opaque R, G, B, X
    // bytes on a little-endian machine and a screen image can wrap it
    // without a copy; mask with kColorBits to compare with a plat::Color.
    // Writers must store Stored() colours with the top byte set. y must lie
    // inside the raster.
    static constexpr plat::Color kColorBits = 0x00FFFFFFu;
    static constexpr plat::Color kOpaque = 0xFF000000u;
    const plat::Color* Row(int y) const { return pixels_.data() + Index(0, y); }
    plat::Color* Row(int y) { return pixels_.data() + Index(0, y); }

    std::vector<TextCall> texts;
    std::vector<IconCall> icons;

private:
    static plat::Color NearerOfBlackAndWhite(plat::Color color);
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }

    int width_;
    int height_;
    bool monochrome_;
    std::vector<plat::Color> pixels_;
};

}  // namespace raster
