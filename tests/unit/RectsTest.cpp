// The rectangle arithmetic the backends track their changed areas with.
#include <gtest/gtest.h>

#include "platform/Rects.h"

namespace {

using plat::Rect;

// Holds plat's rectangle functions to fixed answers, comparing all four edges through one helper.
// Each pair in the table runs as a test of its own, for the overlap and for the box round both,
// while the functions that take a single rectangle are checked apart.
bool Same(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct PairCase {
    const char* what;
    Rect a;
    Rect b;
    Rect intersection;
    Rect boundingUnion;
};

class RectPairs : public ::testing::TestWithParam<PairCase> {};

TEST_P(RectPairs, IntersectionAndBoundingUnion) {
    const PairCase& c = GetParam();
    const Rect in = plat::Intersection(c.a, c.b);
    // An empty overlap may come back with any coordinates: the rows write {} for it, and then
    // emptiness on both sides is enough.
    EXPECT_TRUE(Same(in, c.intersection) || (plat::IsEmpty(in) && plat::IsEmpty(c.intersection)))
        << c.what << ": " << in.left << "," << in.top << "," << in.right << "," << in.bottom;
    const Rect around = plat::BoundingUnion(c.a, c.b);
    EXPECT_TRUE(Same(around, c.boundingUnion)) << c.what;
    // The rows with an empty rectangle have it only as a, so the swap is what tries it as b.
    EXPECT_TRUE(Same(plat::BoundingUnion(c.b, c.a), c.boundingUnion)) << c.what << ", swapped";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RectPairs,
    ::testing::Values(
        PairCase{"overlapping", {0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, {0, 0, 20, 20}},
        PairCase{
            "one inside the other", {0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, {0, 0, 10, 10}},
        // Touching edges share no pixel.
        PairCase{"side by side", {0, 0, 10, 10}, {10, 0, 20, 10}, {}, {0, 0, 20, 10}},
        PairCase{"apart", {0, 0, 1, 1}, {5, 5, 6, 6}, {}, {0, 0, 6, 6}},
        // An empty rectangle, wherever it is, adds nothing to the box.
        PairCase{
            "with an empty one far away", {100, 100, 100, 200}, {0, 0, 5, 5}, {}, {0, 0, 5, 5}},
        PairCase{"with the default", {}, {-3, -4, 5, 6}, {}, {-3, -4, 5, 6}}));

TEST(Rects, NormalisedPutsTheCornersInOrderAndOffsetMovesBoth) {
    // Both axes are reversed here: left 10 and right 0 trade places, and so do top 20 and bottom
    // 5.
    EXPECT_TRUE(Same(plat::Normalised(Rect{10, 20, 0, 5}), Rect{0, 5, 10, 20}));
    EXPECT_TRUE(Same(plat::Normalised(Rect{1, 2, 3, 4}), Rect{1, 2, 3, 4}));
    EXPECT_TRUE(Same(plat::Offset(Rect{1, 2, 3, 4}, -1, 10), Rect{0, 12, 2, 14}));
    EXPECT_TRUE(plat::IsEmpty(Rect{5, 0, 5, 10}));
    // Reversed edges count as empty too, here top 10 against bottom 0.
    EXPECT_TRUE(plat::IsEmpty(Rect{0, 10, 5, 0}));
    EXPECT_FALSE(plat::IsEmpty(Rect{0, 0, 1, 1}));
}

}  // namespace
