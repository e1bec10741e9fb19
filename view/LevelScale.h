// Pure mappings of the display: the level scale and the level bar's width.
#pragma once

#include <cstdint>

// Height in pixels above the baseline for a sample magnitude: a log scale
// with 100, 1000 and 10000 at 21, 73 and 125 pixels for a 150-pixel chart.
int LevelHeight(std::int32_t magnitude, int graphHeight);

// Width of the lit part of the level bar for a peak level, 0..barMax.
// A bar narrower than one pixel or wider than the scale constant has no
// meaningful step; it shows nothing lit.
int LevelBarWidth(std::int32_t level, int barMax);
