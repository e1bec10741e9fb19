// What the screen was last given of the window's raster. Drawing calls
// mark the rectangles they may have changed, but most ticks redraw the
// same pixels (a silent waveform, an unchanged level bar); handing those
// to the window system anyway costs a repaint, an upload to the X server
// and the wake-ups that come with it, ten times a second. This keeps a
// copy of the pixels last shown and tells which marked rectangles really
// differ from it.
//
// The copy is kept in the layout of the screen's own images (ScreenWords.h),
// so the window paints from it with a plain copy.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Types.h"
#include "platform/raster/Raster.h"

namespace plat::qt {

class ShownPixels {
public:
    // The smallest rectangle holding every pixel inside `rect` (clipped to
    // the raster) where the raster differs from what was shown, empty when
    // none does; the copy then takes the new pixels.
    Rect TakeChanges(const raster::Raster& raster, const Rect& rect);
    bool TakeIfChanged(const raster::Raster& raster, const Rect& rect) {
        const Rect changed = TakeChanges(raster, rect);
        return changed.left < changed.right;
    }
    // The whole raster was shown.
    void TakeAll(const raster::Raster& raster);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Width() words a row, 0xFFRRGGBB; null while nothing was taken.
    const std::uint32_t* Pixels() const { return pixels_.empty() ? nullptr : pixels_.data(); }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
    std::vector<std::uint32_t> row_;  // one row of the raster, converted
};

}  // namespace plat::qt
