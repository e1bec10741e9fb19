// What the window hands to the screen: only rectangles whose pixels differ
// from those it showed last, so a tick that redraws the same waveform and
// level bar costs no repaint.
#include <gtest/gtest.h>

#include <functional>

#include "platform/qt/ShownPixels.h"
#include "platform/raster/Raster.h"

namespace plat::qt {
namespace {

constexpr Color kGrey = Rgb(240, 240, 240);
constexpr Color kRed = Rgb(255, 0, 0);

struct ShowCase {
    const char* name;
    std::function<void(raster::Raster&)> draw;  // after the raster was shown whole
    Rect marked;
    bool expected;
};

class ShownPixelsTest : public ::testing::TestWithParam<ShowCase> {};

TEST_P(ShownPixelsTest, TellsWhetherTheMarkedRectangleReallyChanged) {
    raster::Raster raster(64, 48, kGrey);
    ShownPixels shown;
    shown.TakeAll(raster);
    GetParam().draw(raster);
    EXPECT_EQ(shown.TakeIfChanged(raster, GetParam().marked), GetParam().expected);
    // Whatever it answered, it now holds the rectangle as drawn.
    EXPECT_FALSE(shown.TakeIfChanged(raster, GetParam().marked));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownPixelsTest,
    ::testing::Values(
        ShowCase{"NothingDrawn", [](raster::Raster&) {}, {0, 0, 64, 48}, false},
        ShowCase{"TheSameColourDrawnAgain",
                 [](raster::Raster& r) { r.Fill(10, 10, 20, 20, kGrey); },
                 {10, 10, 20, 20},
                 false},
        ShowCase{"OnePixelChangedInside",
                 [](raster::Raster& r) { r.Put(19, 19, kRed); },
                 {10, 10, 20, 20},
                 true},
        ShowCase{"AChangeJustOutsideTheRectangle",
                 [](raster::Raster& r) { r.Put(20, 19, kRed); },
                 {10, 10, 20, 20},
                 false},
        ShowCase{"ARectanglePastTheEdgesIsClipped",
                 [](raster::Raster& r) { r.Put(63, 47, kRed); },
                 {50, 40, 90, 90},
                 true},
        ShowCase{"ARectangleWhollyOutside", [](raster::Raster&) {}, {70, 50, 90, 90}, false},
        ShowCase{
            "AnEmptyRectangle", [](raster::Raster& r) { r.Put(5, 5, kRed); }, {5, 5, 5, 6}, false}),
    [](const ::testing::TestParamInfo<ShowCase>& param) { return param.param.name; });

TEST(ShownPixels, AChangeOutsideOneRectangleIsFoundByTheNext) {
    raster::Raster raster(64, 48, kGrey);
    ShownPixels shown;
    shown.TakeAll(raster);
    raster.Put(30, 30, kRed);
    EXPECT_FALSE(shown.TakeIfChanged(raster, {0, 0, 10, 10}));
    EXPECT_TRUE(shown.TakeIfChanged(raster, {25, 25, 35, 35}));
}

TEST(ShownPixels, NothingIsShownBeforeTheFirstPaintOrAfterANewSize) {
    ShownPixels shown;
    raster::Raster raster(64, 48, kGrey);
    EXPECT_TRUE(shown.TakeIfChanged(raster, {0, 0, 1, 1}));
    raster::Raster larger(80, 60, kGrey);
    EXPECT_TRUE(shown.TakeIfChanged(larger, {0, 0, 1, 1}));
    EXPECT_FALSE(shown.TakeIfChanged(larger, {0, 0, 80, 60}));
}

TEST(ShownPixels, HoldsThePixelsInTheScreensOwnLayout) {
    raster::Raster raster(4, 2, kGrey);
    raster.Put(1, 1, Rgb(0x12, 0x34, 0x56));
    ShownPixels shown;
    shown.TakeAll(raster);
    ASSERT_NE(shown.Pixels(), nullptr);
    EXPECT_EQ(shown.Pixels()[0], 0xFFF0F0F0u);
    EXPECT_EQ(shown.Pixels()[4 + 1], 0xFF123456u);
    raster.Put(3, 0, Rgb(0xAB, 0xCD, 0xEF));
    EXPECT_TRUE(shown.TakeIfChanged(raster, {0, 0, 4, 2}));
    EXPECT_EQ(shown.Pixels()[3], 0xFFABCDEFu);
}

}  // namespace
}  // namespace plat::qt
