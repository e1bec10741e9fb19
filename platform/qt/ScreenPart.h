// Parts of a window's raster in the layout of the screen's own images, on
// their way to the screen: written straight into an image of the screen's
// layout, or converted into one buffer reused from one part to the next,
// whose rows lie together, unlike the raster's.
#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>
#include <vector>

#include "platform/raster/Raster.h"

namespace plat::qt {

// True when `image` holds pixels in the screen's layout word for word, one
// device pixel to a pixel: RGB32, or premultiplied ARGB32, since the
// raster's pixels are opaque.
bool TakesScreenWords(const QImage& image);
// Writes the pixels of `part` (inside the raster) into `target`
// (TakesScreenWords, with room for them) with their corner at `at`.
void WriteScreenWords(const raster::Raster& raster, const QRect& part, QImage& target,
                      const QPoint& at);

class ScreenPart {
public:
    // The pixels of `part` (inside the raster), as an image over the
    // buffer: valid until the next call.
    QImage Convert(const raster::Raster& raster, const QRect& part);

private:
    std::vector<std::uint32_t> pixels_;
};

}  // namespace plat::qt
