/*
 * Scales sample levels to pixels, logarithmically for the chart and linearly for the bar.
 */
#include "view/LevelScale.h"

#include <cmath>

namespace {
constexpr int kLevelBarScale = 20000;
}

int LevelHeight(std::int32_t magnitude, int graphHeight) {
    const std::int32_t q = magnitude / (1000 / graphHeight);
    // The logarithm of zero is minus infinity, which no int can hold.
    if (q == 0) return 0;
    int height = static_cast<int>((std::log10(static_cast<double>(q)) - 0.8) * 52.0);
    if (height < 0) height = 0;
    if (height > graphHeight) height = graphHeight;
    return height;
}

int LevelBarWidth(std::int32_t level, int barMax) {
    if (barMax < 1 || barMax > kLevelBarScale) return 0;
    const int step = kLevelBarScale / barMax;
    const int width = level / step;
    // The step rounds down: for barMax 300 it is 66, so level 20000 would give 303.
    return width > barMax ? barMax : width;
}
