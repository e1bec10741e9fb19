// Implements Raster: pixel storage with clipping and the one-bit colour rule.
#include "platform/raster/Raster.h"

#include <algorithm>

namespace raster {

plat::Color Raster::NearerOfBlackAndWhite(plat::Color color) {
    const long r = color & 0xFF;
    const long g = (color >> 8) & 0xFF;
    const long b = (color >> 16) & 0xFF;
    const long toBlack = r * r + g * g + b * b;
    const long toWhite = (255 - r) * (255 - r) + (255 - g) * (255 - g) + (255 - b) * (255 - b);
    return toBlack < toWhite ? plat::Rgb(0, 0, 0) : plat::Rgb(255, 255, 255);
}

Raster::Raster(int width, int height, plat::Color fill, bool monochrome)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      monochrome_(monochrome),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_),
              (monochrome ? NearerOfBlackAndWhite(fill) : fill) | kOpaque) {}

void Raster::Fill(int left, int top, int right, int bottom, plat::Color color) {
    const int x0 = std::max(left, 0);
    const int y0 = std::max(top, 0);
    const int x1 = std::min(right, width_);
    const int y1 = std::min(bottom, height_);
    if (x0 >= x1) return;
    // Row by row, so the black boxes the program fills on every tick cost
    // what they cost on a real surface and not a call per pixel.
    const plat::Color stored = (monochrome_ ? NearerOfBlackAndWhite(color) : color) | kOpaque;
    const auto stride = static_cast<std::ptrdiff_t>(width_);
    plat::Color* row = pixels_.data() + static_cast<std::ptrdiff_t>(y0) * stride + x0;
    const int n = x1 - x0;
    // A scaled line is many runs a device pixel or two wide: those go down
    // their column without a fill call per row.
    if (n <= 2) {
        for (int y = y0; y < y1; ++y, row += stride) {
            row[0] = stored;
            if (n == 2) row[1] = stored;
        }
        return;
    }
    for (int y = y0; y < y1; ++y, row += stride) std::fill_n(row, n, stored);
}

}  // namespace raster
