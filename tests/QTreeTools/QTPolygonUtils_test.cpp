/*
 * Exercises the polygon helpers the tiler stands on: ring envelopes, the test whether a ring is a
 * tile's rectangle, the ranking of rings by envelope size, and the clipper. A clip takes the ring,
 * its envelope and a tile, and gives a pointer with a point count; the pointer may lead to the
 * ring itself or into the clipper, and a negative count reports failure. The clipper keeps its
 * working buffers between calls, so several tests reuse one clipper.
 */
#include <QTreeTools/QTPolygonUtils.h>

#include "support/PlatformFixture.h"
#include "support/QTreePolygons.h"
#include "support/QTreeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {
namespace QTPolygonUtils_test {

namespace {

using qttools::CQTPolygonClipper;
using qttools::CQTPolygonUtils;
using Env = pz::Envelope<int>;
using Pt = pz::Vec2<int>;
using Ring = pz::vector<Pt>;

Ring Points(std::initializer_list<Pt> pts)
{
    Ring ring;
    for (const Pt& p : pts)
        ring.push_back(p);
    return ring;
}

const Ring& Square()
{
    static const Ring* square = new Ring(Points({Pt(0, 0), Pt(10, 0), Pt(10, 20), Pt(0, 20), Pt(0, 0)}));
    return *square;
}

class PolygonUtils : public qortest::PlatformTest {};

TEST_F(PolygonUtils, EnvelopeOfTheRingAndTheInvertedOneOfNothing)
{
    EXPECT_EQ(Env(0, 0, 10, 20, false), CQTPolygonUtils::GetPolygonEnvelope(Square()));
    // With no points the minimum stays at INT_MAX and the maximum at INT_MIN, so the result is
    // recognisably empty and not a box around the origin.
    EXPECT_EQ(Env(INT_MAX, INT_MAX, INT_MIN, INT_MIN, false), CQTPolygonUtils::GetPolygonEnvelope(Ring()));
    EXPECT_EQ(Env(-7, -3, 5, 9, false),
              CQTPolygonUtils::GetPolygonEnvelope(Points({Pt(5, -3), Pt(-7, 9), Pt(0, 0), Pt(5, -3)})));
}

TEST_F(PolygonUtils, RectiWhenEveryPointIsACorner)
{
    const Env env(0, 0, 10, 20, false);
    Ring notched = Square();
    notched[1] = Pt(5, 0);
    // A point on an edge but off the corners (x on a side, y in between) is not a corner.
    Ring onEdge = Square();
    onEdge[2] = Pt(10, 7);
    // A count of zero or less passes because no point contradicts it, even with a ring that fails
    // at 5, so a caller has to look at the count first.
    struct Case {
        const char* what;
        const Ring& ring;
        int count;
        bool recti;
    } const cases[] = {
        {"the square", Square(), 5, true},
        {"(5, 0) for (10, 0)", notched, 5, false},
        {"a point on the eastern edge", onEdge, 5, false},
        {"count 0", notched, 0, true},
        {"negative count", notched, -1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.recti, CQTPolygonUtils::PolygonIsRecti(c.ring.data(), c.count, env)) << c.what;
}

TEST_F(PolygonUtils, IdsRankEnvelopeDiagonalsLongestFirst)
{
    // Diagonals 5, 50 and 20.
    const Ring a = Points({Pt(0, 0), Pt(3, 4), Pt(0, 0)});
    const Ring b = Points({Pt(100, 100), Pt(130, 140), Pt(100, 140), Pt(100, 100)});
    const Ring c = Points({Pt(-12, 0), Pt(0, -16), Pt(-12, 0)});
    pz::vector<const Ring*> rings;
    rings.push_back(&a);
    rings.push_back(&b);
    rings.push_back(&c);
    const pz::vector<int> ids = CQTPolygonUtils::AssignEnvelopeIdsToPolygons(rings);
    // The vector is indexed like the input and holds ranks: the ring at index 1 has the longest
    // diagonal, 50, and gets 0, then 20 gets 1 and 5 gets 2.
    EXPECT_EQ((std::vector<int>{2, 0, 1}), std::vector<int>(ids.begin(), ids.end()));
    EXPECT_TRUE(CQTPolygonUtils::AssignEnvelopeIdsToPolygons(pz::vector<const Ring*>()).empty());

    // A null or empty ring ranks last; a diagonal past 2^31 saturates instead of wrapping negative.
    const Ring huge = Points({Pt(INT_MIN, INT_MIN), Pt(INT_MAX, INT_MAX), Pt(INT_MIN, INT_MIN)});
    const Ring empty;
    pz::vector<const Ring*> odd;
    odd.push_back(&empty);
    odd.push_back(&a);
    odd.push_back(nullptr);
    odd.push_back(&huge);
    const pz::vector<int> oddIds = CQTPolygonUtils::AssignEnvelopeIdsToPolygons(odd);
    ASSERT_EQ(4u, oddIds.size());
    EXPECT_EQ(0, oddIds[3]);
    EXPECT_EQ(1, oddIds[1]);
    // The empty and the null ring share ranks 2 and 3, and which one comes first is left open.
    EXPECT_GE(oddIds[0], 2);
    EXPECT_GE(oddIds[2], 2);
}

TEST_F(PolygonUtils, ClipperReturnsTheRingItselfNothingOrTheFiveCorners)
{
    CQTPolygonClipper clipper;
    const Ring& ring = Square();
    const Env ringEnv = CQTPolygonUtils::GetPolygonEnvelope(ring);

    // A ring within the tile is not copied: the pointer is the ring's own data, so the result
    // lives no longer than the ring.
    auto inside = clipper.ClipPolygon(ring, ringEnv, Env(-5, -5, 10, 30, false));
    EXPECT_EQ(ring.data(), inside.first);
    EXPECT_EQ(5, inside.second);

    EXPECT_EQ(0, clipper.ClipPolygon(ring, ringEnv, Env(11, 0, 20, 20, false)).second);

    const Env tile(2, 3, 8, 17, false);
    auto covered = clipper.ClipPolygon(ring, ringEnv, tile);
    ASSERT_EQ(5, covered.second);
    EXPECT_EQ(covered.first[0], covered.first[4]);
    EXPECT_TRUE(CQTPolygonUtils::PolygonIsRecti(covered.first, 5, tile));
    std::vector<Pt> corners(covered.first, covered.first + 4);
    for (const Pt& corner : {Pt(2, 3), Pt(8, 3), Pt(8, 17), Pt(2, 17)})
        EXPECT_EQ(1, std::count(corners.begin(), corners.end(), corner)) << corner.x << ", " << corner.y;
    EXPECT_EQ(clipper.m_result, covered.first);

    // A cut across: the closed part west of x = 4.
    auto cut = clipper.ClipPolygon(ring, ringEnv, Env(-1, -1, 4, 21, false));
    ASSERT_EQ(5, cut.second);
    // The cut leaves the rectangle from (0, 0) to (4, 20), also five points. Its corners on x = 0
    // are not corners of the tile, which starts at x = -1, so a count of 5 does not yet mean a
    // whole tile.
    EXPECT_FALSE(CQTPolygonUtils::PolygonIsRecti(cut.first, 5, Env(-1, -1, 4, 21, false)));
}

TEST_F(PolygonUtils, ClipperBuffersHoldTwiceThePointsOfEachRing)
{
    CQTPolygonClipper clipper;
    const qortest::TRing big = qortest::CountryRing(Pt(0, 0), 1000000, 600);
    const Env half(-2000000, -2000000, 0, 2000000, false);
    // A ring with more points than the last one grows the buffers; a smaller one never shrinks
    // them below its own need.
    for (const Ring* ring : {&Square(), &big, &Square()}) {
        const Env env = CQTPolygonUtils::GetPolygonEnvelope(*ring);
        // The windows are chosen to cut into the ring, because a ring lying inside the window
        // comes back untouched.
        clipper.ClipPolygon(*ring, env, ring == &big ? half : Env(2, 3, 8, 17, false));
        EXPECT_GE(clipper.m_buffer1.size(), 2 * ring->size());
        EXPECT_GE(clipper.m_buffer2.size(), 2 * ring->size());
    }
}

TEST_F(PolygonUtils, ClipperRefusesToRunOnBuffersItCouldNotGrow)
{
    CQTPolygonClipper clipper;
    const qortest::TRing big = qortest::CountryRing(Pt(0, 0), 1000000, 5000);
    const Env env = CQTPolygonUtils::GetPolygonEnvelope(big);
    pz::pair<const Pt*, int> clip;
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(2 * 5001 * sizeof(Pt)));
        clip = clipper.ClipPolygon(big, env, Env(-2000000, -2000000, 0, 2000000, false));
        EXPECT_GT(faults.Refused(), 0u);
    }
    // -1 sets a failed clip apart from 0, which means that nothing of the ring lies in the tile.
    EXPECT_EQ(-1, clip.second);
    EXPECT_EQ(nullptr, clip.first);
    // Once memory is back the same clip runs.
    EXPECT_GT(clipper.ClipPolygon(big, env, Env(-2000000, -2000000, 0, 2000000, false)).second, 0);
}

} // namespace

} // namespace QTPolygonUtils_test
} // namespace
