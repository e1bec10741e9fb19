// The fake draws with the shared software raster's drawing objects; it adds
// to their count a log of every text drawn, which tests read.
#pragma once

#include <vector>

#include "platform/raster/DrawObjects.h"

namespace fake {

using raster::DrawState;
using raster::ObjectKind;
using FakeDrawObject = raster::DrawObject;
using FakePen = raster::PenObject;
using FakeBrush = raster::BrushObject;
using FakeFont = raster::FontObject;
using FakeBitmap = raster::BitmapObject;

// Shared by a FakeGraphics and every surface drawing for it.
struct ObjectCounter : raster::ObjectCounter {
    // Every DrawText on any of those surfaces, off-screen ones included,
    // in call order (user-interface thread only).
    std::vector<raster::TextCall> textLog;
    // Off-screen surfaces ever made (user-interface thread only).
    int offScreenMade = 0;
};

}  // namespace fake
