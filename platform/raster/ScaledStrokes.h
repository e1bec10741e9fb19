// The device pixels a line or a rectangle's border lights on a scaled
// surface (plat::DeviceScale), as runs of device pixels: the software raster
// fills them into its pixels and GDI fills them as rectangles, so both
// backends draw the same pixels at every scale.
//
// A line is walked between its end points mapped to device pixels, by the
// same walk as a one-pixel line (so a slanted line, the waveform, is drawn
// at the device's resolution), and each pixel of the walk is stretched
// across the line to the stroke's thickness: a vertical line at x covers
// DeviceX(x) and the StrokeWidth() - 1 device columns after it, whichever
// pixels of the drawing those are. A solid upright or level line is also
// never narrower than its pixel: lines side by side tile, where a dotted one
// (a grid line) keeps to the stroke's thickness. A dotted pen's
// pattern (3 pixels lit, 3 not) counts pixels of the drawing, so its dots
// grow with the scale.
#pragma once

#include <algorithm>
#include <cstdlib>

#include "platform/Surface.h"
#include "platform/raster/LinePixels.h"

namespace raster {

constexpr int kDotOn = 3;
constexpr int kDotPeriod = 6;

namespace stroke_detail {

// Whether the device pixel `step` pixels along a dotted stroke is lit, at
// `scale` device pixels to a pixel of the drawing.
inline bool DotLit(long long step, double scale) {
    // The tiny addition makes a quotient that is a whole number in exact
    // arithmetic one on every processor: the 32-bit build's x87 registers
    // round it otherwise than SSE does, a dot a pixel longer or shorter.
    const auto drawn = static_cast<long long>(static_cast<double>(step) / scale + 1e-9);
    return drawn % kDotPeriod < kDotOn;
}

// Splits the device pixels [from, to) of a band into runs of one dot state.
template <typename Emit>
void BandRuns(int from, int to, double scale, bool dotted, Emit&& emit) {
    if (from >= to) return;
    if (!dotted) {
        emit(from, to, true);
        return;
    }
    int start = from;
    bool lit = DotLit(0, scale);
    for (int p = from + 1; p < to; ++p) {
        const bool now = DotLit(p - from, scale);
        if (now == lit) continue;
        emit(start, p, lit);
        start = p;
        lit = now;
    }
    emit(start, to, lit);
}

// The pixels ForEachLinePixel lights, as runs along the major axis: calls
// run(x, y, last) with the run's first pixel and the major coordinate of
// its last one, for each stretch of the walk between two steps across.
template <typename Run>
void ForEachSolidRun(int x0, int y0, int x1, int y1, bool xMajor, Run&& run) {
    bool open = false;
    int startX = 0, startY = 0, last = 0;
    ForEachLinePixel(x0, y0, x1, y1, [&](int x, int y) {
        if (open && (xMajor ? y == startY : x == startX)) {
            last = xMajor ? x : y;
            return;
        }
        if (open) run(startX, startY, last);
        open = true;
        startX = x;
        startY = y;
        last = xMajor ? x : y;
    });
    if (open) run(startX, startY, last);
}

}  // namespace stroke_detail

// Calls emit(rect, lit) for the device pixels of the line from (x0, y0) up
// to, not including, (x1, y1), in the drawing's pixels; lit is false for a
// dotted pen's gaps, which take the background colour. Runs of the walk on
// one device column or row with the same dot state come as one rectangle.
template <typename Emit>
void ForEachScaledLineRun(const plat::DeviceScale& scale, int x0, int y0, int x1, int y1,
                          bool dotted, Emit&& emit) {
    // A pixel of the drawing is the device pixels between its edges. Walked
    // forwards, a line starts at its start pixel's first device pixel and
    // stops before its end pixel's; walked backwards, from the start pixel's
    // last device pixel to the end pixel's last one, so either way it covers
    // the device pixels of the pixels the one-pixel line covers.
    const auto cornerX = [&](int v, bool back) {
        return back ? scale.DeviceX(v + 1) - 1 : scale.DeviceX(v);
    };
    const auto cornerY = [&](int v, bool back) {
        return back ? scale.DeviceY(v + 1) - 1 : scale.DeviceY(v);
    };
    const bool left = x1 < x0;
    const bool up = y1 < y0;
    const int dx0 = cornerX(x0, left);
    const int dy0 = cornerY(y0, up);
    const int dx1 = cornerX(x1, left);
    const int dy1 = cornerY(y1, up);
    int width = scale.StrokeWidth();
    int height = scale.StrokeHeight();
    // A solid upright or level line covers all of its pixels' device
    // pixels too, so one-pixel lines side by side (the history's columns)
    // tile without gaps where a pixel is wider than the stroke.
    if (!dotted && x0 == x1) width = std::max(width, scale.DeviceX(x0 + 1) - scale.DeviceX(x0));
    if (!dotted && y0 == y1) height = std::max(height, scale.DeviceY(y0 + 1) - scale.DeviceY(y0));
    const bool xMajor = std::llabs(static_cast<long long>(dx1) - dx0) >
                        std::llabs(static_cast<long long>(dy1) - dy0);
    // Across the line the stroke grows into the pixel's own device pixels:
    // from its first one forwards, from its last one backwards.
    const int acrossX = left ? 1 - width : 0;
    const int acrossY = up ? 1 - height : 0;
    const double along = xMajor ? scale.x : scale.y;
    // The run being gathered: pixels of one column (a steep line) or one
    // row (a flat one) of the walk, with one dot state.
    bool open = false;
    int runX = 0, runY = 0, runEnd = 0;
    bool runLit = true;
    long long step = 0;
    auto flush = [&] {
        if (!open) return;
        if (xMajor) {
            const int first = runX < runEnd ? runX : runEnd;
            const int last = (runX < runEnd ? runEnd : runX) + 1;
            emit(plat::Rect{first, runY + acrossY, last, runY + acrossY + height}, runLit);
        } else {
            const int first = runY < runEnd ? runY : runEnd;
            const int last = (runY < runEnd ? runEnd : runY) + 1;
            emit(plat::Rect{runX + acrossX, first, runX + acrossX + width, last}, runLit);
        }
        open = false;
    };
    if (!dotted) {
        // Solid, the waveform's every segment on every tick: the walk's runs
        // straight from its steps, one rectangle per step across the line.
        stroke_detail::ForEachSolidRun(dx0, dy0, dx1, dy1, xMajor, [&](int x, int y, int last) {
            if (xMajor) {
                emit(plat::Rect{std::min(x, last), y + acrossY, std::max(x, last) + 1,
                                y + acrossY + height},
                     true);
            } else {
                emit(plat::Rect{x + acrossX, std::min(y, last), x + acrossX + width,
                                std::max(y, last) + 1},
                     true);
            }
        });
        return;
    }
    ForEachLinePixel(dx0, dy0, dx1, dy1, [&](int x, int y) {
        const bool lit = !dotted || stroke_detail::DotLit(step, along);
        ++step;
        const bool continues = open && lit == runLit && (xMajor ? y == runY : x == runX);
        if (continues) {
            runEnd = xMajor ? x : y;
            return;
        }
        flush();
        open = true;
        runX = x;
        runY = y;
        runEnd = xMajor ? x : y;
        runLit = lit;
    });
    flush();
}

// Calls emit(rect, lit) for the border of the rectangle (left, top, right,
// bottom) in the drawing's pixels, corners in order and not empty, and
// returns the device rectangle inside the border (empty when the border
// fills it all), which takes the brush.
template <typename Emit>
plat::Rect ForEachScaledBorderRun(const plat::DeviceScale& scale, int left, int top, int right,
                                  int bottom, bool dotted, Emit&& emit) {
    const int w = scale.StrokeWidth();
    const int h = scale.StrokeHeight();
    // Each band ends where its pixel of the drawing ends: the left and top
    // ones at the inside's first device pixel, so what is drawn inside
    // keeps every device pixel it has without the border; the right and
    // bottom ones at the rectangle's outer device edge, so nothing crosses
    // it towards the controls beside and below.
    const int innerLeft = scale.DeviceX(left + 1);
    const int innerTop = scale.DeviceY(top + 1);
    const int r = scale.DeviceX(right);
    const int b = scale.DeviceY(bottom);
    const int l = std::min(innerLeft - w, r - w);
    const int t = std::min(innerTop - h, b - h);
    const int innerRight = std::max(r - w, innerLeft);
    const int innerBottom = std::max(b - h, innerTop);
    using stroke_detail::BandRuns;
    BandRuns(l, r, scale.x, dotted, [&](int a, int z, bool lit) {
        emit(plat::Rect{a, t, z, t + h}, lit);
    });
    BandRuns(l, r, scale.x, dotted, [&](int a, int z, bool lit) {
        emit(plat::Rect{a, b - h, z, b}, lit);
    });
    BandRuns(t + h, b - h, scale.y, dotted, [&](int a, int z, bool lit) {
        emit(plat::Rect{l, a, l + w, z}, lit);
    });
    BandRuns(t + h, b - h, scale.y, dotted, [&](int a, int z, bool lit) {
        emit(plat::Rect{r - w, a, r, z}, lit);
    });
    return plat::Rect{innerLeft, innerTop, innerRight, innerBottom};
}

}  // namespace raster
