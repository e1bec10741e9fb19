#include "platform/qt/ShownPixels.h"

#include <algorithm>
#include <cstddef>

namespace plat::qt {

namespace {

std::size_t Index(int x, int y, int width) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x);
}

}  // namespace

bool ShownPixels::TakeIfChanged(const raster::Raster& raster, const Rect& rect) {
    if (raster.Width() != width_ || raster.Height() != height_) {
        // A new size: nothing of it was shown yet.
        TakeAll(raster);
        return true;
    }
    const int left = std::max(rect.left, 0);
    const int top = std::max(rect.top, 0);
    const int right = std::min(rect.right, width_);
    const int bottom = std::min(rect.bottom, height_);
    if (left >= right || top >= bottom) return false;
    const auto count = static_cast<std::size_t>(right - left);
    bool changed = false;
    for (int y = top; y < bottom; ++y) {
        const Color* now = raster.Row(y) + left;
        Color* shown = pixels_.data() + Index(left, y, width_);
        if (!std::equal(now, now + count, shown)) {
            std::copy(now, now + count, shown);
            changed = true;
        }
    }
    return changed;
}

void ShownPixels::TakeAll(const raster::Raster& raster) {
    width_ = raster.Width();
    height_ = raster.Height();
    if (width_ == 0 || height_ == 0) {
        pixels_.clear();
        return;
    }
    pixels_.assign(raster.Row(0), raster.Row(0) + Index(0, height_, width_));
}

}  // namespace plat::qt
