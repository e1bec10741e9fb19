/*
 * Turns template measures into pixels, with MulDiv doing the scaling and rounding for positions,
 * sizes and fonts alike. The base units must be measured from the dialog's font before any
 * position or size is converted.
 */
#include "platform/qt/DialogUnits.h"

#include <cstdint>

namespace plat::qt {

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    // Widened before multiplying, since the product of two ints can exceed 32 bits.
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const std::int64_t magnitude = product < 0 ? -product : product;
    const std::int64_t divisor = c < 0 ? -static_cast<std::int64_t>(c) : c;
    // Adding half the divisor to the magnitude rounds halves away from zero: 7 * 6 / 4 gives (42 +
    // 2) / 4 = 11, and -7 gives -11.
    const std::int64_t rounded = (magnitude + divisor / 2) / divisor;
    return static_cast<int>(negative ? -rounded : rounded);
}

int AverageCharWidth(int widthOf52Letters) {
    // Both divisions truncate: a width of 312 gives 12, then 13 / 2 = 6.
    return (widthOf52Letters / 26 + 1) / 2;
}

int HorizontalPixels(int dialogUnits, const BaseUnits& units) {
    return MulDiv(dialogUnits, units.averageWidth, 4);
}

int VerticalPixels(int dialogUnits, const BaseUnits& units) {
    return MulDiv(dialogUnits, units.height, 8);
}

Rect ToPixels(const DialogUnitsRect& rect, const BaseUnits& units) {
    // With an average width of 6, x = 1 and cx = 1 give edges 2 and 3, so the control is 1 pixel
    // wide, though cx scaled alone would give 2.
    return Rect{HorizontalPixels(rect.x, units), VerticalPixels(rect.y, units),
                HorizontalPixels(rect.x + rect.cx, units), VerticalPixels(rect.y + rect.cy, units)};
}

Size ClientSize(const DialogTemplate& dialog, const BaseUnits& units) {
    return Size{HorizontalPixels(dialog.cx, units), VerticalPixels(dialog.cy, units)};
}

int PointsToPixels(int points) {
    return MulDiv(points, 96, 72);
}

}  // namespace plat::qt
