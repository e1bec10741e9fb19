// What the window hands to the screen: only the area whose pixels differ
// from those it showed last, so a tick that redraws the same waveform and
// level bar costs no repaint, and a changed digit costs its own area.
#include <gtest/gtest.h>

#include <functional>

#include "platform/qt/ShownPixels.h"
#include "platform/raster/Raster.h"

namespace plat::qt {
namespace {

// Each test draws on a small raster, shows it to a ShownPixels and checks which rectangle is
// reported as changed. TakeAll records the whole raster as the baseline; TakeChanges compares a
// marked rectangle with that baseline, returns the bounds of what differs and takes those pixels
// over, so the order of calls decides each answer. The table cases share one sequence, while the
// single tests cover state kept between calls, a first or resized raster and the stored pixel
// format.
constexpr Color kGrey = Rgb(240, 240, 240);
constexpr Color kRed = Rgb(255, 0, 0);
// Same compares all four edges, so "no change" has to come back as exactly these zeros; another
// empty rectangle such as {5, 5, 5, 6} would fail.
constexpr Rect kNone{0, 0, 0, 0};

bool Same(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

::testing::AssertionResult Changed(const Rect& got, const Rect& want) {
    if (Same(got, want)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "changed area " << got.left << ',' << got.top << ',' << got.right << ',' << got.bottom
           << ", expected " << want.left << ',' << want.top << ',' << want.right << ','
           << want.bottom;
}

// Right and bottom edges are exclusive: the single pixel (19, 19) is expected as {19, 19, 20, 20}.
struct ShowCase {
    const char* name;
    std::function<void(raster::Raster&)> draw;  // after the raster was shown whole
    Rect marked;
    Rect expected;  // all zero when nothing changed
};

class ShownPixelsTest : public ::testing::TestWithParam<ShowCase> {};

TEST_P(ShownPixelsTest, FindsWhatReallyChangedInTheMarkedRectangle) {
    raster::Raster raster(64, 48, kGrey);
    ShownPixels shown;
    // Without this baseline the first TakeChanges would report the whole 64 by 48 raster, whatever
    // draw did.
    shown.TakeAll(raster);
    GetParam().draw(raster);
    EXPECT_TRUE(Changed(shown.TakeChanges(raster, GetParam().marked), GetParam().expected));
    // Whatever it answered, it now holds the rectangle as drawn.
    EXPECT_TRUE(Changed(shown.TakeChanges(raster, GetParam().marked), kNone));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownPixelsTest,
    ::testing::Values(
        ShowCase{"NothingDrawn", [](raster::Raster&) {}, {0, 0, 64, 48}, kNone},
        ShowCase{"TheSameColourDrawnAgain",
                 [](raster::Raster& r) { r.Fill(10, 10, 20, 20, kGrey); },
                 {10, 10, 20, 20},
                 kNone},
        ShowCase{"OnePixelChangedInside",
                 [](raster::Raster& r) { r.Put(19, 19, kRed); },
                 {10, 10, 20, 20},
                 {19, 19, 20, 20}},
        ShowCase{"TheAreaHoldsEveryChangedPixel",
                 [](raster::Raster& r) {
                     // Columns 11 to 15 and rows 12 to 18 are touched, so one box around both
                     // pixels is {11, 12, 16, 19}.
                     r.Put(11, 12, kRed);
                     r.Put(15, 18, kRed);
                 },
                 {10, 10, 20, 20},
                 {11, 12, 16, 19}},
        ShowCase{"ChangesAtBothEndsOfARow",
                 [](raster::Raster& r) {
                     // The rectangle is 10 pixels wide, not a multiple of eight, so the pixels
                     // left over from a full run must be compared too.
                     r.Put(10, 15, kRed);
                     r.Put(19, 15, kRed);
                 },
                 {10, 10, 20, 20},
                 {10, 15, 20, 16}},
        // Rows are compared in runs of eight pixels: changes on the first
        // and the last pixel of a run.
        ShowCase{"ChangesAtTheEdgesOfARunOfEight",
                 [](raster::Raster& r) {
                     r.Put(8, 5, kRed);
                     r.Put(39, 5, kRed);
                 },
                 {0, 0, 64, 48},
                 {8, 5, 40, 6}},
        ShowCase{"AChangeJustOutsideTheRectangle",
                 [](raster::Raster& r) { r.Put(20, 19, kRed); },
                 {10, 10, 20, 20},
                 kNone},
        ShowCase{"ARectanglePastTheEdgesIsClipped",
                 [](raster::Raster& r) { r.Put(63, 47, kRed); },
                 {50, 40, 90, 90},
                 {63, 47, 64, 48}},
        ShowCase{"ARectangleWhollyOutside", [](raster::Raster&) {}, {70, 50, 90, 90}, kNone},
        ShowCase{
            "AnEmptyRectangle", [](raster::Raster& r) { r.Put(5, 5, kRed); }, {5, 5, 5, 6}, kNone}),
    [](const ::testing::TestParamInfo<ShowCase>& param) { return param.param.name; });

TEST(ShownPixels, AChangeOutsideOneRectangleIsFoundByTheNext) {
    raster::Raster raster(64, 48, kGrey);
    ShownPixels shown;
    shown.TakeAll(raster);
    raster.Put(30, 30, kRed);
    // This call must leave the change at (30, 30) unrecorded, or the next one would find nothing.
    EXPECT_TRUE(Changed(shown.TakeChanges(raster, {0, 0, 10, 10}), kNone));
    EXPECT_TRUE(Changed(shown.TakeChanges(raster, {25, 25, 35, 35}), {30, 30, 31, 31}));
}

TEST(ShownPixels, NothingIsShownBeforeTheFirstPaintOrAfterANewSize) {
    ShownPixels shown;
    raster::Raster raster(64, 48, kGrey);
    // A one-pixel mark still returns the full raster, since no earlier pixels exist to compare
    // with.
    EXPECT_TRUE(Changed(shown.TakeChanges(raster, {0, 0, 1, 1}), {0, 0, 64, 48}));
    raster::Raster larger(80, 60, kGrey);
    EXPECT_TRUE(Changed(shown.TakeChanges(larger, {0, 0, 1, 1}), {0, 0, 80, 60}));
    EXPECT_TRUE(Changed(shown.TakeChanges(larger, {0, 0, 80, 60}), kNone));
}

TEST(ShownPixels, HoldsThePixelsInTheScreensOwnLayout) {
    raster::Raster raster(4, 2, kGrey);
    raster.Put(1, 1, Rgb(0x12, 0x34, 0x56));
    ShownPixels shown;
    shown.TakeAll(raster);
    ASSERT_NE(shown.Pixels(), nullptr);
    EXPECT_EQ(shown.Pixels()[0], 0xFFF0F0F0u);
    // Pixels lie row by row, so (1, 1) in a raster 4 wide is index 4 + 1; the top byte is 0xFF,
    // then red, green and blue.
    EXPECT_EQ(shown.Pixels()[4 + 1], 0xFF123456u);
    raster.Put(3, 0, Rgb(0xAB, 0xCD, 0xEF));
    EXPECT_TRUE(Changed(shown.TakeChanges(raster, {0, 0, 4, 2}), {3, 0, 4, 1}));
    // TakeChanges refreshes the held copy as well as reporting the area.
    EXPECT_EQ(shown.Pixels()[3], 0xFFABCDEFu);
}

}  // namespace
}  // namespace plat::qt
