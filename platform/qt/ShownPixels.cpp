#include "platform/qt/ShownPixels.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "platform/qt/ScreenWords.h"

namespace plat::qt {

namespace {

std::size_t Index(int x, int y, int width) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x);
}

// Rows are compared eight pixels at a time: a fixed-size memcmp compiles to
// a few wide loads, where a pixel at a time costs a branch each.
constexpr std::size_t kStride = 8;
constexpr std::size_t kStrideBytes = kStride * sizeof(std::uint32_t);

// The index of the first pixel where a and b differ; n when none does.
std::size_t FirstDifference(const std::uint32_t* a, const std::uint32_t* b, std::size_t n) {
    std::size_t i = 0;
    while (i + kStride <= n && std::memcmp(a + i, b + i, kStrideBytes) == 0) i += kStride;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// One past the last pixel where a and b differ; 0 when none does.
std::size_t EndOfDifferences(const std::uint32_t* a, const std::uint32_t* b, std::size_t n) {
    std::size_t end = n;
    while (end >= kStride && std::memcmp(a + end - kStride, b + end - kStride, kStrideBytes) == 0)
        end -= kStride;
    while (end > 0 && a[end - 1] == b[end - 1]) --end;
    return end;
}

}  // namespace

Rect ShownPixels::TakeChanges(const raster::Raster& raster, const Rect& rect) {
    if (raster.Width() != width_ || raster.Height() != height_) {
        // A new size: nothing of it was shown yet.
        TakeAll(raster);
        return Rect{0, 0, width_, height_};
    }
    const int left = std::max(rect.left, 0);
    const int top = std::max(rect.top, 0);
    const int right = std::min(rect.right, width_);
    const int bottom = std::min(rect.bottom, height_);
    if (left >= right || top >= bottom) return Rect{0, 0, 0, 0};
    Rect changed{right, bottom, left, top};  // inside out until a pixel differs
    const auto span = static_cast<std::size_t>(right - left);
    row_.resize(span);
    for (int y = top; y < bottom; ++y) {
        // A whole row is converted at once, which the compiler turns into
        // vector instructions; most rows are unchanged.
        const Color* now = raster.Row(y) + left;
        std::transform(now, now + span, row_.begin(), ScreenWord);
        std::uint32_t* shown = pixels_.data() + Index(left, y, width_);
        const std::size_t first = FirstDifference(row_.data(), shown, span);
        if (first == span) continue;
        const std::size_t end = EndOfDifferences(row_.data(), shown, span);
        std::copy(row_.begin() + static_cast<std::ptrdiff_t>(first),
                  row_.begin() + static_cast<std::ptrdiff_t>(end), shown + first);
        changed.left = std::min(changed.left, left + static_cast<int>(first));
        changed.right = std::max(changed.right, left + static_cast<int>(end));
        changed.top = std::min(changed.top, y);
        changed.bottom = std::max(changed.bottom, y + 1);
    }
    if (changed.left >= changed.right) return Rect{0, 0, 0, 0};
    return changed;
}

void ShownPixels::TakeAll(const raster::Raster& raster) {
    width_ = raster.Width();
    height_ = raster.Height();
    pixels_.clear();
    if (width_ == 0 || height_ == 0) return;
    pixels_.reserve(Index(0, height_, width_));
    for (int y = 0; y < height_; ++y) {
        const Color* row = raster.Row(y);
        std::transform(row, row + width_, std::back_inserter(pixels_), ScreenWord);
    }
}

}  // namespace plat::qt
