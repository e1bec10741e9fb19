// The fake draws on the shared software raster; these names keep the
// fake's spelling of it for the tests that read pixels and text records.
#pragma once

#include "platform/raster/Raster.h"

namespace fake {

using raster::IconCall;
using raster::Raster;
using raster::TextCall;

}  // namespace fake
