// The pixels GDI lights for a cosmetic one-pixel line: Bresenham's walk with
// the octant bias Windows uses to break ties, the end point left out.
#pragma once

#include <cstdlib>

namespace raster {
namespace line_detail {

// Octants numbered 1 to 8 counter-clockwise from +x with y pointing down,
// splitting ties the way GDI does.
inline int Octant(long long dx, long long dy) {
    if (dy > 0) {
        if (dx > 0) return dx > dy ? 1 : 2;
        return -dx > dy ? 4 : 3;
    }
    if (dx < 0) return -dx > -dy ? 5 : 6;
    return dx > -dy ? 8 : 7;
}

}  // namespace line_detail

// Calls plot(x, y) for each pixel from (x0, y0) up to, not including,
// (x1, y1), in drawing order. Equal points light nothing. A template, so
// that plotting costs no indirect call per pixel.
template <typename Plot>
void ForEachLinePixel(int x0, int y0, int x1, int y1, Plot&& plot) {
    const long long dx = static_cast<long long>(x1) - x0;
    const long long dy = static_cast<long long>(y1) - y0;
    if (dx == 0 && dy == 0) return;
    const int octant = line_detail::Octant(dx, dy);
    // The bias decides which way a pixel exactly half-way goes; with it a line
    // and its reverse light the same pixels, except the excluded end.
    const long long bias = (octant == 3 || octant == 5 || octant == 6 || octant == 8) ? 1 : 0;
    const bool xMajor = octant == 1 || octant == 4 || octant == 5 || octant == 8;
    const int xStep = dx > 0 ? 1 : -1;
    const int yStep = dy > 0 ? 1 : -1;
    const long long major = xMajor ? std::llabs(dx) : std::llabs(dy);
    const long long minor = xMajor ? std::llabs(dy) : std::llabs(dx);
    long long error = 2 * minor - major;
    int x = x0;
    int y = y0;
    for (long long i = 0; i < major; ++i) {
        plot(x, y);
        if (error + bias > 0) {
            if (xMajor)
                y += yStep;
            else
                x += xStep;
            error += 2 * minor - 2 * major;
        } else {
            error += 2 * minor;
        }
        if (xMajor)
            x += xStep;
        else
            y += yStep;
    }
}

}  // namespace raster
