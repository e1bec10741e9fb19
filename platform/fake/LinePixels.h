// GDI's line pixels live with the shared software raster.
#pragma once

#include "platform/raster/LinePixels.h"

namespace fake {

using raster::ForEachLinePixel;

}  // namespace fake
