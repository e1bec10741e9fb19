// The window surface's record of what changed: each drawing call marks
// the rectangle it may have touched, and rectangles that meet are merged,
// so the window copies few, small regions to the screen.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/fake/FakeGraphics.h"
#include "platform/fake/FakeSurface.h"
#include "platform/qt/TrackedSurface.h"

namespace plat::qt {
namespace {

// One row of the table: draw runs on the fixture's surface, and expected is what TakeChanges must
// return afterwards. gtest builds a new fixture for each row, so no row sees marks left by
// another.
struct ChangeCase {
    const char* name;
    std::function<void(TrackedSurface&)> draw;
    std::vector<Rect> expected;  // in the order the record keeps them
};

class TrackedSurfaceTest : public ::testing::TestWithParam<ChangeCase> {
protected:
    // The surface takes ownership of the raster. Its 64 x 48 pixels hold every coordinate used in
    // the table, so clipping plays no part in the expected rectangles.
    TrackedSurface surface_{std::make_unique<fake::FakeSurface>(64, 48, Rgb(240, 240, 240))};
};

bool Same(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_P(TrackedSurfaceTest, RecordsWhatTheCallsMayHaveChanged) {
    GetParam().draw(surface_);
    // Taking the changes also clears them, so they are taken once and kept here for all the checks
    // below.
    const std::vector<Rect> changes = surface_.TakeChanges();
    // This has to stop the test on a mismatch: the loop indexes expected by the size of changes
    // and could read past its end. The comparison goes by index, so a different order fails too.
    ASSERT_EQ(changes.size(), GetParam().expected.size());
    for (std::size_t i = 0; i < changes.size(); ++i) {
        EXPECT_TRUE(Same(changes[i], GetParam().expected[i]))
            << i << ": " << changes[i].left << "," << changes[i].top << "," << changes[i].right
            << "," << changes[i].bottom;
    }
    EXPECT_FALSE(surface_.HasChanges()) << "taking the changes empties the record";
}

INSTANTIATE_TEST_SUITE_P(
    Calls, TrackedSurfaceTest,
    ::testing::Values(ChangeCase{"Nothing", [](TrackedSurface&) {}, {}},
                      ChangeCase{"Fill",
                                 [](TrackedSurface& s) {
                                     // Right and bottom are exclusive: the fill covers x 2..9 and
                                     // y 3..7, and the mark is the same rectangle.
                                     s.FillSolidRect({2, 3, 10, 8}, Rgb(1, 2, 3));
                                 },
                                 {{2, 3, 10, 8}}},
                      ChangeCase{"EmptyFillChangesNothing",
                                 [](TrackedSurface& s) {
                                     // Left equals right, so the width is zero and nothing is
                                     // marked, although the height is 4.
                                     s.FillSolidRect({5, 5, 5, 9}, Rgb(1, 2, 3));
                                 },
                                 {}},
                      // A line's rectangle covers both ends, whichever way it runs.
                      ChangeCase{"LineBackwards",
                                 [](TrackedSurface& s) {
                                     s.MoveTo(20, 30);
                                     // The ends (20, 30) and (4, 10) are sorted to 4..20 and
                                     // 10..30, then right and bottom grow by one to 21 and 31
                                     // because those edges are exclusive.
                                     s.LineTo(4, 10);
                                 },
                                 {{4, 10, 21, 31}}},
                      ChangeCase{"SwappedRectangle",
                                 [](TrackedSurface& s) { s.Rectangle(30, 20, 10, 5); },
                                 {{10, 5, 30, 20}}},
                      ChangeCase{"TextRectangle",
                                 [](TrackedSurface& s) {
                                     // The whole rectangle passed in is marked, however little of
                                     // it the two characters cover.
                                     s.DrawText(u"12", {1, 1, 40, 30}, 0);
                                 },
                                 {{1, 1, 40, 30}}},
                      ChangeCase{"ApartStayApart",
                                 [](TrackedSurface& s) {
                                     s.FillSolidRect({0, 0, 4, 4}, 0);
                                     // The first rectangle ends at 4 and this one starts at 10 on
                                     // both axes, so they don't meet and stay two entries in
                                     // drawing order.
                                     s.FillSolidRect({10, 10, 14, 14}, 0);
                                 },
                                 {{0, 0, 4, 4}, {10, 10, 14, 14}}},
                      ChangeCase{"TouchingMerge",
                                 [](TrackedSurface& s) {
                                     s.FillSolidRect({0, 0, 4, 4}, 0);
                                     // The two share only the edge x = 4 and no pixel, since right
                                     // is exclusive. Meeting at an edge is enough to merge.
                                     s.FillSolidRect({4, 0, 8, 4}, 0);
                                 },
                                 {{0, 0, 8, 4}}},
                      // A bridge between two apart rectangles leaves one.
                      ChangeCase{"BridgeMergesAll",
                                 [](TrackedSurface& s) {
                                     s.FillSolidRect({0, 0, 4, 4}, 0);
                                     s.FillSolidRect({20, 0, 24, 4}, 0);
                                     // This overlaps the first at x = 3 and the second at x = 20.
                                     // Joined with the first alone it spans 0..21, which still
                                     // meets 20..24, so one merge must lead on to the next to give
                                     // 0..24.
                                     s.FillSolidRect({3, 1, 21, 2}, 0);
                                 },
                                 {{0, 0, 24, 4}}},
                      // Many one-pixel columns side by side, as the history draws them.
                      ChangeCase{"ColumnsBecomeOneStrip",
                                 [](TrackedSurface& s) {
                                     for (int x = 5; x < 25; ++x) {
                                         s.MoveTo(x, 40);
                                         // Each pass marks {x, 30, x + 1, 41}. Its right edge is
                                         // the next column's left edge, so the twenty marks grow
                                         // into one strip from 5 to 25.
                                         s.LineTo(x, 30);
                                     }
                                 },
                                 {{5, 30, 25, 41}}}),
    [](const ::testing::TestParamInfo<ChangeCase>& param) {
        // gtest appends this to the test's name, so each row's name must be unique and hold only
        // letters, digits and underscores.
        return std::string(param.param.name);
    });

TEST(TrackedSurface, DrawsThroughToItsTargetAndCopiesFromAnotherTrackedSurface) {
    auto target = std::make_unique<fake::FakeSurface>(16, 16, Rgb(240, 240, 240));
    // Taken before the move below. The raster then belongs to window, and this pointer is good
    // only as long as window lives.
    fake::FakeSurface* pixels = target.get();
    TrackedSurface window(std::move(target));
    window.FillSolidRect({1, 1, 3, 3}, Rgb(255, 0, 0));
    EXPECT_EQ(pixels->Pixel(2, 2), Rgb(255, 0, 0));
    EXPECT_EQ(window.GetPixel(2, 2), Rgb(255, 0, 0));

    TrackedSurface other(std::make_unique<fake::FakeSurface>(16, 16, Rgb(0, 0, 255)));
    // Drops the mark of the red fill, so that only the copy's mark is left to be checked.
    window.TakeChanges();
    // The raster copies only from its own kind; the wrapper must unwrap.
    window.BitBlt(8, 8, 4, 4, other, 0, 0);
    EXPECT_EQ(pixels->Pixel(9, 9), Rgb(0, 0, 255));
    // The copy covers 8..11 on both axes, so (12, 12) is the first pixel beyond its corner and
    // keeps the background.
    EXPECT_EQ(pixels->Pixel(12, 12), Rgb(240, 240, 240));
    const std::vector<Rect> changes = window.TakeChanges();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(Same(changes[0], {8, 8, 12, 12}));
}

}  // namespace
}  // namespace plat::qt
