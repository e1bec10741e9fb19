// The colours the chart is drawn in and where it lies on the fake window's
// 642 x 352 client area, for the pixel checks of the display tests.
#pragma once

#include "platform/Types.h"

namespace chart_pixels {

constexpr plat::Color kBlack = plat::Rgb(0, 0, 0);
constexpr plat::Color kDarkRed = plat::Rgb(160, 48, 48);
constexpr plat::Color kDotRed = plat::Rgb(255, 64, 64);
constexpr plat::Color kYellow = plat::Rgb(255, 255, 0);
constexpr plat::Color kGreen = plat::Rgb(64, 255, 64);
constexpr plat::Color kOrange = plat::Rgb(255, 160, 0);
constexpr plat::Color kWhite = plat::Rgb(255, 255, 255);

// Baseline 332 and chart top 182; chart x 20..521, waveform box x 532..631.
constexpr int kBaseline = 332;
constexpr int kChartTop = 182;
constexpr int kChartRight = 522;
constexpr int kBoxLeft = 532;

}  // namespace chart_pixels
