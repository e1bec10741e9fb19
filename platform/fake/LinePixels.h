// The pixels GDI lights for a cosmetic one-pixel line: Bresenham's walk with
// the octant bias Windows uses to break ties, the end point left out.
#pragma once

#include <functional>

namespace fake {

// Calls plot(x, y) for each pixel from (x0, y0) up to, not including,
// (x1, y1), in drawing order. Equal points light nothing.
void ForEachLinePixel(int x0, int y0, int x1, int y1, const std::function<void(int, int)>& plot);

}  // namespace fake
