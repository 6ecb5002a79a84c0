// Bubble layout: margin, body and pin sizes, the orientation boxes and the order they are tried.
#include <Sphere/Labels/BubbleGeometry.h>
#include <Sphere/Labels/NCTROL.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

namespace {
namespace BubbleGeometry_test {

TEST(BubbleGeometry, TextBlockAt96DpiGivesTheBubbleAndTextureSizes)
{
    const int p = bubblegeometry::Margin(96.0f);
    EXPECT_EQ(p, 6);
    const int cw = 100 + p, ch = 40 + p;
    const TBubbleGeometry g = bubblegeometry::Compute(cw, ch);
    EXPECT_EQ(g.m_border, 1);
    EXPECT_EQ(g.m_bodyWidth, 109);
    EXPECT_EQ(g.m_bodyHeight, 49);
    EXPECT_EQ(g.m_pin, 12);
    EXPECT_EQ(g.m_width, 121);
    EXPECT_EQ(g.m_height, 61);
    const int w2 = bubblegeometry::TextureSide(g.m_width), h2 = bubblegeometry::TextureSide(g.m_height);
    EXPECT_EQ(w2, 128);
    EXPECT_EQ(h2, 64);
    EXPECT_FLOAT_EQ(float(g.m_width) / float(w2), 0.9453125f);
    EXPECT_FLOAT_EQ(float(g.m_height) / float(h2), 0.953125f);
}

TEST(BubbleGeometry, EmptyContentIsTheMarginSquare)
{
    const int p = bubblegeometry::Margin(96.0f);
    const TBubbleGeometry g = bubblegeometry::Compute(p, p);
    EXPECT_EQ(g.m_border, 0); // 0.18 rounds to 0
    EXPECT_EQ(g.m_bodyWidth, 6);
    EXPECT_EQ(g.m_pin, 2); // 1.5 rounds away from zero
    EXPECT_EQ(g.m_width, 8);
}

TEST(BubbleGeometry, ContentRectSitsBesideThePin)
{
    const TBubbleGeometry g = bubblegeometry::Compute(106, 46); // m = 1, F = 12
    struct Case {
        int orientation, left, top;
    };
    for (const Case& c : {Case{3, 1, 1}, Case{1, 13, 1}, Case{2, 1, 13}, Case{4, 13, 13}}) {
        const pz::Envelope<int> r = bubblegeometry::ContentRect(g, 106, 46, c.orientation);
        EXPECT_EQ(r.left, c.left) << c.orientation;
        EXPECT_EQ(r.top, c.top) << c.orientation;
        EXPECT_EQ(r.right, c.left + 106) << c.orientation;
        EXPECT_EQ(r.bottom, c.top + 46) << c.orientation;
    }
}

TEST(BubbleGeometry, BoxesAndPinCodesOfEachOrientation)
{
    const pz::Vec2<float> a(100, 200);
    struct Case {
        int orientation;
        float l, t, r, b;
        int pin;
    };
    const Case cases[] = {
        {1, 101, 169, 131, 199, 2},
        {2, 69, 201, 99, 231, 1},
        {3, 69, 169, 99, 199, 4},
        {4, 101, 201, 131, 231, 3},
    };
    for (const Case& c : cases) {
        const pz::Envelope<float> box = bubblegeometry::Box(a, 30, 30, c.orientation);
        EXPECT_EQ(box.left, c.l);
        EXPECT_EQ(box.top, c.t);
        EXPECT_EQ(box.right, c.r);
        EXPECT_EQ(box.bottom, c.b);
        EXPECT_EQ(bubblegeometry::PinCode(c.orientation), c.pin);
    }
    EXPECT_EQ(bubblegeometry::PinCode(0), 0);
}

TEST(BubbleGeometry, OrientationsAreTriedInOrderInsideTheClip)
{
    const pz::Envelope<int> clip(0, 0, 400, 300, false);
    pz::Envelope<float> box;
    // At the clip's top-left only "below right" fits.
    EXPECT_EQ(bubblegeometry::FirstFitting(pz::Vec2<float>(0, 0), 50, 40, clip, nullptr, box), 4);
    EXPECT_EQ(box.left, 1.0f);
    EXPECT_EQ(box.top, 1.0f);
    // In the middle the first one wins.
    EXPECT_EQ(bubblegeometry::FirstFitting(pz::Vec2<float>(200, 150), 50, 40, clip, nullptr, box), 1);
    // A mask that refuses everything right of the anchor leaves "below left" first.
    auto leftOnly = [](const pz::Envelope<float>& b) { return b.right < 200; };
    EXPECT_EQ(bubblegeometry::FirstFitting(pz::Vec2<float>(200, 150), 50, 40, clip, leftOnly, box), 2);
    // Too big for the clip anywhere: nothing, and the box stays as it was.
    pz::Envelope<float> untouched;
    EXPECT_EQ(bubblegeometry::FirstFitting(pz::Vec2<float>(200, 150), 500, 40, clip, nullptr, untouched), 0);
    EXPECT_EQ(untouched.right, 0.0f);
    // A box touching the clip's edge still fits (closed bounds).
    EXPECT_EQ(bubblegeometry::FirstFitting(pz::Vec2<float>(0, 41), 50, 40, clip, nullptr, box), 1);
}

using BubbleGeometryMask = qortest::PlatformTest;

// A label above right of the anchor pushes the bubble below left; without a mask (policies 2
// and 3) it goes above right regardless.
TEST_F(BubbleGeometryMask, OccupiedOrientationsAreSkippedOnlyWhenAMaskIsGiven)
{
    NCTROL mask;
    ASSERT_TRUE(mask.Create(pz::Envelope<int>(0, 0, 400, 300, false)));
    mask.DPIUpdate(96);
    mask.Reset();
    mask.Add(pz::Envelope<int>(210, 120, 240, 140, false));
    const pz::Envelope<int> clip(0, 0, 400, 300, false);
    const pz::Vec2<float> anchor(200, 150);
    pz::Envelope<float> box;
    EXPECT_EQ(bubblegeometry::FirstFitting(anchor, 50, 40, clip, bubblegeometry::FreeIn(&mask), box), 2);
    EXPECT_EQ(box.left, 149.0f);
    EXPECT_EQ(bubblegeometry::FirstFitting(anchor, 50, 40, clip, bubblegeometry::FreeIn(nullptr), box), 1);
    // An empty mask refuses nothing.
    NCTROL empty;
    ASSERT_TRUE(empty.Create(pz::Envelope<int>(0, 0, 400, 300, false)));
    empty.DPIUpdate(96);
    empty.Reset();
    EXPECT_EQ(bubblegeometry::FirstFitting(anchor, 50, 40, clip, bubblegeometry::FreeIn(&empty), box), 1);
}

} // namespace BubbleGeometry_test
} // namespace
