// A part of a window's raster in the layout of the screen's own images, on
// its way to the screen: converted into one buffer reused from one part to
// the next, whose rows lie together, unlike the raster's.
#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>
#include <vector>

#include "platform/raster/Raster.h"

namespace plat::qt {

class ScreenPart {
public:
    // The pixels of `part` (inside the raster), as an image over the
    // buffer: valid until the next call.
    QImage Convert(const raster::Raster& raster, const QRect& part);

private:
    std::vector<std::uint32_t> pixels_;
};

}  // namespace plat::qt
