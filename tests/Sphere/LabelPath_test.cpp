/*
 * Checks how a label path is built from a line of points and how it is then reversed, lengthened
 * and measured. In a path, item 0 holds the start point in its direction field, each later item
 * holds a direction and a length, and m_length has to equal the sum of those lengths. Set fills
 * the path, either cutting the line to the labeller's view rectangle or merging nearly straight
 * steps within a tolerance. Reverse, Inflate and GetPoint then work on the items and must keep
 * that layout. The last tests cover the vector and line-length arithmetic underneath.
 */
#include <Sphere/Labels/LabelPath.h>
#include <Sphere/Labels/NCLabeller.h>

#include <support/LabelPathBuilders.h>
#include <support/NullFontRenderer.h>
#include <support/PlatformFixture.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace {

TPointLine Line(std::initializer_list<pz::Vec2<float>> pts)
{
    TPointLine l;
    for (const auto& p : pts)
        l.push_back(p);
    return l;
}

// Start point then (dx, dy, length) steps.
NTLabelPath Path(pz::Vec2<float> start, std::initializer_list<TUnitVectorF> steps)
{
    // A path of n steps has n + 1 items, because the start point takes the first one.
    return qortest::MakeLabelPath(start, steps);
}

class LabelPathSet : public qortest::PlatformTest {};
class LabelPathOps : public qortest::PlatformTest {};
class LabelPathVectors : public qortest::PlatformTest {};

// Clipping needs a labeller for its view rectangle, here 100 wide and 50 high with its corner at
// the origin.
class LabelPathClip : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        labeller.reset(new NCLabeller);
        pz::Envelope<int> rect(0, 0, 100, 50, false);
        labeller->Init(nullptr, &fonts, rect, 96, 1);
    }
    void TearDown() override
    {
        // The labeller goes before the platform is torn down, and before the font renderer whose
        // address it was given.
        labeller.reset();
        PlatformTest::TearDown();
    }
    qortest::NullFontRenderer fonts;
    std::unique_ptr<NCLabeller> labeller;
};

TEST_F(LabelPathSet, FewerThanTwoPointsLeaveEverythingAlone)
{
    // The path already has content and the indices have marks, so a false answer can be shown to
    // leave all three as they were.
    for (int n : {0, 1}) {
        NTLabelPath path = Path({1, 2}, {TUnitVectorF(1, 0, 5)});
        TPointLine line;
        if (n == 1)
            line.push_back(pz::Vec2<float>(3, 3));
        int first = 7, last = 9;
        EXPECT_FALSE(path.Set(line, 0.0f, first, last, nullptr, false));
        EXPECT_EQ(first, 7);
        EXPECT_EQ(last, 9);
        ASSERT_EQ(path.m_items.size(), 2u);
        EXPECT_EQ(path.m_length, 5.0f);
    }
}

TEST_F(LabelPathClip, AllOutsideGivesTrueAndAnEmptyPath)
{
    NTLabelPath path;
    int first = -1, last = -1;
    // The first step runs from x = -5 to x = 120 and so crosses the rectangle, yet nothing is
    // kept: the points are tested, not the stretch between them. The answer is still true, so a
    // caller has to look at the items to learn that the path is empty.
    EXPECT_TRUE(path.Set(Line({{-5, 10}, {120, 10}, {130, 60}}), 0.0f, first, last, labeller.get(), true));
    EXPECT_TRUE(path.m_items.empty());
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);
}

TEST_F(LabelPathClip, EdgesOfTheViewRectangle)
{
    // The rectangle is half open: x = 0 and y = 0 are inside, x = 100 and y = 50 are outside.
    struct Case {
        pz::Vec2<float> p;
        bool inside;
    } cases[] = {{{0, 0}, true}, {{0, 49.9f}, true}, {{100, 10}, false}, {{10, 50}, false}, {{99.9f, 10}, true}};
    for (const Case& c : cases) {
        NTLabelPath path;
        int first = -1, last = -1;
        // The second point is well inside every time, so the result depends on the first alone. A
        // step is kept only if the point it starts from is inside.
        ASSERT_TRUE(path.Set(Line({c.p, {50, 25}}), 0.0f, first, last, labeller.get(), true));
        EXPECT_EQ(!path.m_items.empty(), c.inside) << c.p.x << "," << c.p.y;
    }
}

TEST_F(LabelPathClip, StretchOutsideIsLeftOutAndTheRestJoins)
{
    NTLabelPath path;
    int first = -1, last = -1;
    // Point 2 lies outside: its step 2->3 is dropped, 3->4 continues from the end of step 1->2.
    ASSERT_TRUE(path.Set(Line({{-10, 10}, {10, 10}, {200, 10}, {30, 20}, {30, 40}}), 0.0f, first, last,
                         labeller.get(), true));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 4);
    ASSERT_EQ(path.m_items.size(), 3u);
    EXPECT_EQ(path.m_items[0].m_dir, pz::Vec2<float>(10, 10));
    // The step from (10, 10) to (200, 10) keeps its full length of 190 although it ends outside;
    // it is not cut at the edge.
    EXPECT_EQ(path.m_items[1].m_length, 190.0f);
    EXPECT_EQ(path.m_items[2].m_length, 20.0f);
    EXPECT_EQ(path.m_length, 210.0f);
    pz::Vec2<float> end;
    // A distance far past the end stops at the last point and returns the number of items, 3.
    EXPECT_EQ(path.GetPoint(1e9f, end), 3u);
    // The step 3->4 goes on from (200, 10), the end of the kept part, not from point 3.
    EXPECT_EQ(end, pz::Vec2<float>(200, 30));
}

TEST_F(LabelPathSet, RepeatedPointsMoveLastWithoutAZeroStep)
{
    NTLabelPath path;
    int first = -1, last = -1;
    ASSERT_TRUE(path.Set(Line({{0, 0}, {10, 0}, {10, 0}}), 0.0f, first, last, nullptr, false));
    EXPECT_EQ(first, 0);
    // The last index moves on to the repeated point while the path gains no item, so index and
    // item count need not agree.
    EXPECT_EQ(last, 2);
    ASSERT_EQ(path.m_items.size(), 2u);
    EXPECT_EQ(path.m_length, 10.0f);
}

// With a tolerance above 0 the steps are simplified, and the first and last indices are not
// written. The expected count includes the start item, so 2 means a single step.
TEST_F(LabelPathSet, SimplifyingMergesCollinearAndKeepsCorners)
{
    struct Case {
        TPointLine line;
        float tolerance;
        size_t steps;
    } cases[] = {
        {Line({{0, 0}, {5, 0}, {10, 0}}), 1.0f, 2},
        // A right angle: the chord between the directions is sqrt(2), so a leg of tol / sqrt(2) keeps it.
        {Line({{0, 0}, {2.1214f, 0}, {2.1214f, 5}}), 3.0f, 3},
        {Line({{0, 0}, {2.11f, 0}, {2.11f, 5}}), 3.0f, 2},
        {Line({{0, 0}, {0, 0}, {4, 0}}), 1.0f, 2},
    };
    for (const Case& c : cases) {
        NTLabelPath path;
        int first = 11, last = 12;
        ASSERT_TRUE(path.Set(c.line, c.tolerance, first, last, nullptr, false));
        EXPECT_EQ(path.m_items.size(), c.steps);
        EXPECT_EQ(first, 11);
        EXPECT_EQ(last, 12);
        // After merging, the stored total must match the steps that are left, not the length of
        // the original line.
        EXPECT_NEAR(path.m_length, NTLabelPath::GetLineLength(path), 1e-4f);
    }
}

TEST_F(LabelPathOps, ReverseMovesTheStartAndSwapsSteps)
{
    NTLabelPath one = Path({1, 1}, {TUnitVectorF(1, 0, 4)});
    one.Reverse(true);
    // The new start is the old end, (1, 1) + 4 x (1, 0) = (5, 1), and the direction is turned
    // round.
    EXPECT_EQ(one.m_items[0].m_dir, pz::Vec2<float>(5, 1));
    EXPECT_EQ(one.m_items[1].m_dir, pz::Vec2<float>(-1, 0));
    EXPECT_EQ(one.m_length, 4.0f);

    NTLabelPath three = Path({0, 0}, {TUnitVectorF(1, 0, 1), TUnitVectorF(0, 1, 2), TUnitVectorF(-1, 0, 3)});
    three.Reverse(true);
    // The path runs (0, 0), (1, 0), (1, 2), (-2, 2), so it now starts at (-2, 2) and the lengths
    // 1, 2, 3 are read as 3, 2, 1.
    EXPECT_EQ(three.m_items[0].m_dir, pz::Vec2<float>(-2, 2));
    EXPECT_EQ(three.m_items[1].m_length, 3.0f);
    EXPECT_EQ(three.m_items[1].m_dir, pz::Vec2<float>(1, 0));
    EXPECT_EQ(three.m_items[2].m_length, 2.0f);
    EXPECT_EQ(three.m_items[3].m_length, 1.0f);
    EXPECT_EQ(three.m_length, 6.0f);
}

TEST_F(LabelPathOps, InflateGrowsBothEnds)
{
    NTLabelPath path = Path({0.3f, 0.7f}, {TUnitVectorF(0.6f, 0.8f, 5), TUnitVectorF(1, 0, 2)});
    NTLabelPath same = path;
    same.Inflate(0.0f);
    ASSERT_EQ(same.m_items.size(), path.m_items.size());
    // Compared byte by byte: growing by 0 must not disturb even the last bit of a coordinate.
    EXPECT_EQ(std::memcmp(same.m_items.data(), path.m_items.data(), sizeof(TUnitVectorF) * path.m_items.size()), 0);
    path.Inflate(2.0f);
    // The start moves back along the first direction: 0.3 - 2 x 0.6 and 0.7 - 2 x 0.8, both -0.9.
    // The first and last steps gain 2 each, so the total goes from 7 to 11.
    EXPECT_FLOAT_EQ(path.m_items[0].m_dir.x, 0.3f - 1.2f);
    EXPECT_FLOAT_EQ(path.m_items[0].m_dir.y, 0.7f - 1.6f);
    EXPECT_EQ(path.m_items[1].m_length, 7.0f);
    EXPECT_EQ(path.m_items[2].m_length, 4.0f);
    EXPECT_EQ(path.m_length, 11.0f);

    NTLabelPath single = Path({0, 0}, {TUnitVectorF(1, 0, 3)});
    single.Inflate(1.0f);
    // A single step is both first and last, so it grows twice: 3 + 1 + 1 = 5.
    EXPECT_EQ(single.m_items[1].m_length, 5.0f);
    // No step: nothing to grow along, and no item 1 is read.
    NTLabelPath bare = Path({4, 4}, {});
    bare.Inflate(3.0f);
    EXPECT_EQ(bare.m_items[0].m_dir, pz::Vec2<float>(4, 4));
    EXPECT_EQ(bare.m_length, 0.0f);
    NTLabelPath empty;
    empty.Inflate(3.0f);
    EXPECT_TRUE(empty.m_items.empty());
}

// The result is the index of the item the point lies on. A distance that ends exactly on a joint
// belongs to the next step, so 10 gives 2, and 25 is past the total of 20 and gives the end point
// with index 3.
TEST_F(LabelPathOps, GetPointAlongTheSteps)
{
    const NTLabelPath path = Path({0, 0}, {TUnitVectorF(1, 0, 10), TUnitVectorF(0, 1, 10)});
    struct Case {
        float distance;
        pz::Vec2<float> point;
        unsigned index;
    } cases[] = {{0, {0, 0}, 1}, {4, {4, 0}, 1}, {10, {10, 0}, 2}, {15, {10, 5}, 2}, {25, {10, 10}, 3}};
    for (const Case& c : cases) {
        pz::Vec2<float> out(-1, -1);
        EXPECT_EQ(path.GetPoint(c.distance, out), c.index) << c.distance;
        EXPECT_EQ(out, c.point) << c.distance;
    }
    pz::Vec2<float> out(-1, -1);
    EXPECT_EQ(Path({3, 4}, {}).GetPoint(5, out), 1u);
    EXPECT_EQ(out, pz::Vec2<float>(3, 4));
    // Even a path without a start item answers 1, so the index alone does not prove that there is
    // an item to read.
    EXPECT_EQ(NTLabelPath().GetPoint(5, out), 1u);
}

TEST_F(LabelPathVectors, UnitVectorsAndAngles)
{
    // Two equal points must give a zero direction, not a division by zero, and moving along such a
    // vector then changes nothing.
    const TUnitVectorF same(pz::Vec2<float>(2, 3), pz::Vec2<float>(2, 3));
    EXPECT_EQ(same.m_dir, pz::Vec2<float>(0, 0));
    EXPECT_EQ(same.m_length, 0.0f);
    pz::Vec2<float> p(5, 6);
    same.MoveUp(p, 3.0f);
    EXPECT_EQ(p, pz::Vec2<float>(5, 6));
    // MoveUp shifts sideways, by (dy, -dx) times the distance. Direction (0, 1) and distance 2
    // take (5, 6) to (7, 6); (0.6, 0.8) and 5 then add (4, -3), giving (11, 3).
    TUnitVectorF(0, 1, 1).MoveUp(p, 2.0f);
    EXPECT_EQ(p, pz::Vec2<float>(7, 6));
    TUnitVectorF(0.6f, 0.8f, 1).MoveUp(p, 5.0f);
    EXPECT_FLOAT_EQ(p.x, 11.0f);
    EXPECT_FLOAT_EQ(p.y, 3.0f);

    // The angle is signed and kept to the short way round. From 90 to 225 degrees is 135 degrees,
    // or 2.356; swapping the two vectors changes the sign.
    EXPECT_NEAR(TUnitVectorF(0, 1, 1).AngleTo(TUnitVectorF(-0.7071f, -0.7071f, 1)), 2.356f, 1e-3f);
    EXPECT_NEAR(TUnitVectorF(-0.7071f, -0.7071f, 1).AngleTo(TUnitVectorF(0, 1, 1)), -2.356f, 1e-3f);
    // The chord between the two directions, sqrt(2), times 3, the length of the vector passed in.
    EXPECT_NEAR(TUnitVectorF(1, 0, 1).Deviation(TUnitVectorF(0, 1, 3)), 3.0f * std::sqrt(2.0f), 1e-5f);

    struct Case {
        pz::Vec2<int> to;
        float length;
    } cases[] = {{{0, 0}, 0}, {{10, 1}, 10}, {{1, 10}, 10}, {{8, 6}, 10}, {{6, 8}, 10}, {{-16, 0}, 16}};
    for (const Case& c : cases) {
        // This form yields a whole length: (10, 1) is really about 10.05 long but gives 10. The
        // direction is divided by that same length, so its x is exactly 1 there.
        const TUnitVectorF v(pz::Vec2<int>(0, 0), c.to, true);
        EXPECT_EQ(v.m_length, c.length) << c.to.x << "," << c.to.y;
        if (c.length != 0) {
            EXPECT_FLOAT_EQ(v.m_dir.x, float(c.to.x) / c.length);
        }
    }
}

TEST_F(LabelPathVectors, LineLengthsClampTheirRange)
{
    // The three stretches measure 5, 4 and 5, together 14.
    const TPointLine line = Line({{0, 0}, {3, 4}, {3, 8}, {6, 12}});
    EXPECT_DOUBLE_EQ(line.GetLength(), 14.0);
    // Indices outside the line are pulled back to its ends, so this range covers the whole line.
    EXPECT_DOUBLE_EQ(line.GetLength(-5, 1000), line.GetLength());
    EXPECT_DOUBLE_EQ(line.GetLength(1, 2), 4.0);
    EXPECT_DOUBLE_EQ(line.GetLength(2, 2), 0.0);
    EXPECT_DOUBLE_EQ(TPointLine().GetLength(), 0.0);
    TCoordLine coords;
    for (auto p : {pz::Vec2<int>(0, 0), pz::Vec2<int>(30, 40), pz::Vec2<int>(30, 50)})
        coords.push_back(p);
    EXPECT_FLOAT_EQ(coords.GetLength(-1, 9), 60.0f);
    // A range whose start lies after its end measures 0, not a negative length.
    EXPECT_FLOAT_EQ(coords.GetLength(2, 1), 0.0f);
}

} // namespace
