#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Layers/OneWayArrowPlacement.h>
#include <Sphere/Layers/RenderBufferData.h>

#include <support/PlatformFixture.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace owarrows;

namespace {

using Pts = std::vector<pz::Vec2<int>>;

pz::vector<TArrowMesh> Place(const Pts& pts, bool fromTo, int32 w = 1)
{
    pz::vector<TArrowMesh> out;
    PlaceArrows(pts.data(), uint32(pts.size()), fromTo, 1.0f, 1.0f, ArrowMetrics(w), out);
    return out;
}

using OneWayArrowPlacement = qortest::PlatformTest;
using OneWayArrowMask = qortest::PlatformTest;

} // namespace

TEST(OneWayArrowGeometry, MetricsFollowTheFixedPointFactors)
{
    struct Case {
        int32 w, a, b, L, s, D;
    } cases[] = {
        {1, 1576, 1781, 3357, 294, 53712},
        {4, 6304, 7124, 13428, 1179, 214848},
        {2, 3152, 3562, 6714, 589, 107424},
    };
    for (const Case& c : cases) {
        const TArrowMetrics m = ArrowMetrics(c.w);
        EXPECT_EQ(m.a, c.a) << c.w;
        EXPECT_EQ(m.b, c.b) << c.w;
        EXPECT_EQ(m.L, c.L) << c.w;
        EXPECT_EQ(m.s, c.s) << c.w;
        EXPECT_EQ(m.D, c.D) << c.w;
    }
}

TEST(OneWayArrowGeometry, WidthsBeyondThe32BitProductsAreDrawnAtTheLargestThatFits)
{
    // 589 x 3647488 no longer fits 32 bits: wider sizes (a style's wide line) stay at 588.
    const TArrowMetrics largest = ArrowMetrics(588);
    EXPECT_EQ(largest.b, 1047228);
    const TArrowMetrics wide = ArrowMetrics(1000);
    EXPECT_EQ(wide.a, largest.a);
    EXPECT_EQ(wide.b, largest.b);
    EXPECT_EQ(wide.D, largest.D);
    struct Case {
        double size;
        int32 w;
    } cases[] = {{2.9, 2}, {588.5, 588}, {1e12, 588}, {-3.0, 0}, {std::nan(""), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ArrowWidth(c.size), c.w) << c.size;
}

TEST(OneWayArrowGeometry, SizeRoundsHalvesAwayFromZeroAndAddsTwo)
{
    struct Case {
        double dpi, mm, size;
    } cases[] = {
        {96.0, 0.0, 2.0},  // a zero width still gives two pixels
        {25.4, 2.5, 5.0},  // 2.5 rounds up
        {25.4, 2.49, 4.0},
        {96.0, 0.6, 4.0},  // 2.27
        {25.4, -2.5, -1.0}, // -2.5 rounds away from zero
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ArrowSize(c.dpi, c.mm), c.size) << c.dpi << " " << c.mm;
}

TEST(OneWayArrowCount, ByTotalLength)
{
    const TArrowMetrics m = ArrowMetrics(1); // D = 53712, D / 3 = 17904
    struct Case {
        int64 T;
        int count;
    } cases[] = {
        {17903, 0}, {17904, 1}, {53711, 1}, {53712, 3}, {4 * 53712 - 1, 3},
        {4 * 53712, 4}, {8 * 53712, 8}, {100 * 53712, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ArrowCount(c.T, m), c.count) << c.T;
}

TEST_F(OneWayArrowPlacement, OneArrowCentredWithItsSevenVertices)
{
    // T = 500 x 64 = 32000: one arrow, gap 28643, tail at 14321.
    const auto arrows = Place({{0, 0}, {500, 0}}, true);
    ASSERT_EQ(arrows.size(), 1u);
    const pz::Vec2<int> expected[7] = {{252, -5}, {252, -14}, {276, 0}, {252, 13}, {252, 4}, {224, 4}, {224, -5}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(arrows[0].v[i].x, expected[i].x) << i;
        EXPECT_EQ(arrows[0].v[i].y, expected[i].y) << i;
    }
    const uint16 indices[9] = {0, 4, 6, 6, 4, 5, 1, 2, 3};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(kArrowIndices[i], indices[i]);
}

TEST_F(OneWayArrowPlacement, ThreeArrowsWithEqualGapsFirstHalfAGapIn)
{
    // T = 188032 (3.5 D): gap 59320, tails at 29660, 92337, 155014.
    const auto arrows = Place({{0, 0}, {2938, 0}}, true);
    ASSERT_EQ(arrows.size(), 3u);
    const int tails[3] = {463, 1443, 2422};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(arrows[i].v[5].x, tails[i]) << i;
        EXPECT_GT(arrows[i].v[2].x, arrows[i].v[5].x) << "points along the link";
    }
}

TEST_F(OneWayArrowPlacement, ToFromLinksAreWalkedFromTheLastVertex)
{
    const auto arrows = Place({{0, 0}, {2938, 0}}, false);
    ASSERT_EQ(arrows.size(), 3u);
    const int tails[3] = {2938 - 463, 2938 - 1443, 2938 - 2422};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(arrows[i].v[5].x, tails[i]) << i;
        EXPECT_LT(arrows[i].v[2].x, arrows[i].v[5].x) << "points towards the first vertex";
    }
}

TEST_F(OneWayArrowPlacement, ShortLinksAndDegenerateInputGetNone)
{
    EXPECT_TRUE(Place({{0, 0}, {279, 0}}, true).empty()); // 17856 < D / 3
    EXPECT_TRUE(Place({{0, 0}}, true).empty());
    EXPECT_TRUE(Place({{5, 5}, {5, 5}}, true).empty());
    EXPECT_EQ(Place({{0, 0}, {280, 0}}, true).size(), 1u); // 17920
}

TEST_F(OneWayArrowPlacement, ASegmentAcrossMostOfTheWorldIsMeasuredWithoutOverflow)
{
    // 4e9 units: the vertex difference exceeds an int and its square (x 64) 64 bits. T = 2.56e11,
    // eight arrows, gap 31999996643, the first tail 15999998321 / 64 units in.
    const auto arrows = Place({{-2000000000, 0}, {2000000000, 0}}, true);
    ASSERT_EQ(arrows.size(), 8u);
    EXPECT_NEAR(double(arrows[0].v[5].x), -1750000026.0, 64.0);
    for (size_t i = 1; i < arrows.size(); ++i)
        EXPECT_NEAR(double(arrows[i].v[5].x) - double(arrows[i - 1].v[5].x), 500000000.0, 256.0) << i; // the x product is single precision
}

TEST_F(OneWayArrowPlacement, TailTooCloseToTheSegmentEndMovesToMidSegmentOthersStay)
{
    // First segment 30016 long: the first tail (29660) has 356 left, below 1.2 L, and the segment
    // exceeds 2 L, so the arrow moves to 15008; the others keep their along-link positions.
    const auto arrows = Place({{0, 0}, {469, 0}, {469, 2469}}, true);
    ASSERT_EQ(arrows.size(), 3u);
    EXPECT_EQ(arrows[0].v[5].x, 235); // 15008 / 64 = 234.5
    EXPECT_EQ(arrows[1].v[5].y, 973); // 92337 - 30016 = 62321 along the second segment
    EXPECT_EQ(arrows[2].v[5].y, 1953);
    EXPECT_EQ(arrows[1].v[5].x, 469 - 5); // the -s side of a segment running down lies at -x
}

TEST_F(OneWayArrowPlacement, TailTooCloseToTheEndOfAShortSegmentIsDropped)
{
    // The single arrow (tail 14321) lands 4337 into a 5056-long segment no longer than 2 L.
    const auto arrows = Place({{0, 0}, {156, 0}, {156, 79}, {421, 79}}, true);
    EXPECT_TRUE(arrows.empty());
}

TEST_F(OneWayArrowMask, ArrowReservesItsMappedBoxAndBlocksOverlaps)
{
    CTileTrolData mask(pz::Envelope<int>(0, 0, 1024, 1024, false), 256, nullptr);
    ASSERT_NE(mask.GetTrol(), nullptr);
    const pz::Envelope<int> tile(0, 0, 1024, 1024, false);
    auto arrows = Place({{100, 500}, {600, 500}}, true);
    ASSERT_EQ(arrows.size(), 1u);
    // Box (324, 486) - (376, 513) maps to cells (81, 121) - (94, 128), right and bottom exclusive.
    ASSERT_TRUE(ReserveArrow(mask, tile, arrows[0]));
    const NCTROL& trol = *mask.GetTrol();
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const bool taken = x >= 81 && x < 94 && y >= 121 && y < 128;
            ASSERT_EQ(trol.GetPixel(pz::Vec2<int>(x, y), false), taken ? 1 : 0) << x << "," << y;
        }
    EXPECT_FALSE(ReserveArrow(mask, tile, arrows[0])) << "cells already taken";
}

TEST_F(OneWayArrowMask, ArrowLeavingTheTileIsRefusedAndReservesNothing)
{
    CTileTrolData mask(pz::Envelope<int>(0, 0, 1024, 1024, false), 256, nullptr);
    const pz::Envelope<int> tile(0, 0, 1024, 1024, false);
    auto arrows = Place({{0, 0}, {500, 0}}, true); // y reaches -14
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_FALSE(ReserveArrow(mask, tile, arrows[0]));
    EXPECT_FALSE(mask.GetTrol()->Intersects(pz::Envelope<int>(0, 0, 256, 256, false)));
    // Touching the tile edge is inside.
    auto edge = Place({{0, 14}, {500, 14}}, true);
    ASSERT_EQ(edge.size(), 1u);
    EXPECT_TRUE(ReserveArrow(mask, tile, edge[0]));
}
