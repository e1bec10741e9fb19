// What the screen was last given of the window's raster. Drawing calls
// mark the rectangles they may have changed, but most ticks redraw the
// same pixels (a silent waveform, an unchanged level bar); handing those
// to the window system anyway costs a repaint, an upload to the X server
// and the wake-ups that come with it, ten times a second. This keeps a
// copy of the pixels last shown and tells which marked rectangles really
// differ from it.
#pragma once

#include <vector>

#include "platform/Types.h"
#include "platform/raster/Raster.h"

namespace plat::qt {

class ShownPixels {
public:
    // True when the raster differs from what was shown anywhere inside
    // `rect` (clipped to the raster); the copy then takes the new pixels.
    bool TakeIfChanged(const raster::Raster& raster, const Rect& rect);
    // The whole raster was shown.
    void TakeAll(const raster::Raster& raster);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Color> pixels_;
};

}  // namespace plat::qt
