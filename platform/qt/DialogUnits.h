// Dialog units to pixels, as Windows lays out a dialog: the base units come
// from the dialog's font, a horizontal unit is a quarter of the average
// character width and a vertical unit an eighth of the font's height, and
// each value is scaled with MulDiv's rounding. Pure, so a table test can
// hold the main dialog to the 642 x 352 client it has on Windows.
#pragma once

#include <string_view>

#include "platform/Types.h"
#include "platform/qt/DialogTemplate.h"

namespace plat::qt {

struct BaseUnits {
    int averageWidth = 0;  // pixels
    int height = 0;        // pixels: ascent plus descent
};

// Windows' MulDiv: a * b / c rounded half away from zero; c == 0 gives -1.
int MulDiv(int a, int b, int c);

// The average width as Windows derives it from the width in pixels of the
// 52 letters A-Z a-z written in the font: (width / 26 + 1) / 2.
int AverageCharWidth(int widthOf52Letters);

int HorizontalPixels(int dialogUnits, const BaseUnits& units);
int VerticalPixels(int dialogUnits, const BaseUnits& units);

// A control's rectangle in pixels. Each edge is scaled on its own, so two
// controls that touch in dialog units touch in pixels too.
Rect ToPixels(const DialogUnitsRect& rect, const BaseUnits& units);
// The client area of a dialog template.
Size ClientSize(const DialogTemplate& dialog, const BaseUnits& units);

// Text of a template point size as a pixel size at 96 dpi.
int PointsToPixels(int points);

}  // namespace plat::qt
