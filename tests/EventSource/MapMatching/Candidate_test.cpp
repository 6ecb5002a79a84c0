// Match candidates: their state, copies and clearing, the tolerant order of route scores, the
// spline from the raw path, pruning behind the vehicle, the foot point on a route link with its
// smooth course, and the geometry questions asked of the spline.
#include <EventSource/MapMatching/Candidate.h>

#include "LinkFixture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <string>

namespace {
namespace Candidate_test {

using namespace esm::mm;
using linktest::Pos;

// Courses are radians clockwise from north, so east is pi / 2 and west 3 pi / 2. Due north can
// come back as 2 pi instead of 0, as the smooth course test expects.
constexpr float kEast = 1.5707964f;
constexpr float kWest = 4.712389f;

// East comes before north here, the reverse of Pos, which takes north first. Ex does the swap, so
// layouts in this order must go through it.
struct P {
    double east;
    double north;
    uint64 link;
};

TLatLonEx Ex(double east, double north, uint64 link = 1, bool forward = true)
{
    return TLatLonEx(Pos(north, east), link, forward);
}

// Replaces the spline alone: raw points, foot point, foot course and m_smoothed keep their values,
// so tests set those separately. Each point gets the forward direction.
void SetSpline(Candidate& c, std::initializer_list<P> points)
{
    c.m_spline.clear();
    for (const P& p : points)
        c.m_spline.push_back(Ex(p.east, p.north, p.link));
}

// Ten 10 m segments due east from (0, 0).
void EastSpline(Candidate& c, uint64 firstOfLink2 = 100)
{
    // The argument is a point index, not a distance: 5 puts link 2 from 50 m on, 0 puts the whole
    // spline on link 2, and the default 100 lies past the last index 10 and leaves everything on
    // link 1.
    c.m_spline.clear();
    for (int i = 0; i <= 10; ++i)
        c.m_spline.push_back(Ex(10.0 * i, 0, i >= int(firstOfLink2) ? 2 : 1));
}

// The elements stay at their defaults because only their number matters: ComputeRouteFootpoint
// falls back to the position when there are fewer than two raw points, even if the spline is
// complete.
void TwoRawPoints(Candidate& c)
{
    TPathElement e;
    c.m_rawPoints.push_back(e);
    c.m_rawPoints.push_back(e);
}

// The distance has no sign, so comparing longitudes supplies it: negative means west of the
// origin. The origin's latitude replaces the point's own, so that a northward offset does not add
// to the result.
double EastOf(const TLatLon& p) { return Pos(0, 0).DistanceTo(TLatLon(Pos(0, 0).m_lat, p.m_lon)) * (p.m_lon < Pos(0, 0).m_lon ? -1 : 1); }

// Candidates are locals of the test bodies and are therefore destroyed before the fixture's
// TearDown runs.
class CandidateTest : public qortest::PlatformTest {};

TEST_F(CandidateTest, StartsUnscoredAndCopiesEverything)
{
    Candidate c;
    EXPECT_TRUE(c.m_rawPoints.empty());
    EXPECT_TRUE(c.m_spline.empty());
    EXPECT_EQ(c.m_footpoint.m_lat, 0.0);
    EXPECT_EQ(c.m_footpoint.m_lon, 0.0);
    // All bits set means no link. A foot point in this state counts as absent, which the smooth
    // course test uses for its case without a foot point.
    EXPECT_EQ(c.m_footpoint.m_linkId, ~uint64(0));
    EXPECT_TRUE(c.m_footpoint.m_forward);
    EXPECT_EQ(c.m_footCourse, 0.0f);
    EXPECT_FALSE(c.m_smoothed);
    // This is FLT_MAX widened to double. An unscored candidate thus ranks behind scored ones
    // instead of looking like a perfect match with cost 0.
    EXPECT_EQ(c.m_probability, 3.4028234663852886e38);
    EXPECT_EQ(c.m_routeFactor, 1.0);
    EXPECT_EQ(c.m_geoFactor, 1.0);
    EXPECT_EQ(c.m_routePenalty, 0.0);
    EXPECT_EQ(c.m_roadTypePenalty, 0.0);
    EXPECT_FALSE(c.m_partOfRoute);
    EXPECT_FALSE(c.m_selected);

    // The fields are moved off their defaults, so a member forgotten by the copy constructor, the
    // assignment or clear() would show up below.
    TwoRawPoints(c);
    EastSpline(c);
    c.m_footpoint = Ex(5, 0, 3, false);
    c.m_footCourse = 1.25f;
    c.m_smoothed = c.m_partOfRoute = c.m_selected = true;
    c.m_probability = 2;
    c.m_routeFactor = 0.6;
    c.m_geoFactor = 1.5;
    c.m_routePenalty = 0.75;
    c.m_roadTypePenalty = 3;
    Candidate copy(c);
    Candidate assigned;
    assigned = c;
    for (const Candidate* d : {&copy, &assigned}) {
        EXPECT_EQ(d->m_rawPoints.size(), 2u);
        ASSERT_EQ(d->m_spline.size(), 11u);
        EXPECT_EQ(d->m_spline[10].m_lon, c.m_spline[10].m_lon);
        EXPECT_EQ(d->m_footpoint.m_linkId, 3u);
        EXPECT_FALSE(d->m_footpoint.m_forward);
        EXPECT_EQ(d->m_footCourse, 1.25f);
        EXPECT_TRUE(d->m_smoothed && d->m_partOfRoute && d->m_selected);
        // One comparison covers several terms at once: 2 * 1.5 * 0.6 + 3 + 0.75 = 5.55 needs the
        // probability, both factors and both penalties.
        EXPECT_EQ(d->GetRouteMatchScore(), c.GetRouteMatchScore());
        EXPECT_EQ(d->m_roadTypePenalty, 3.0);
    }

    // clear() must keep the buffers, so that a reused candidate can be refilled up to its former
    // size without new allocations.
    const size_t rawCapacity = c.m_rawPoints.capacity();
    const size_t splineCapacity = c.m_spline.capacity();
    c.clear();
    EXPECT_TRUE(c.m_rawPoints.empty());
    EXPECT_TRUE(c.m_spline.empty());
    EXPECT_EQ(c.m_rawPoints.capacity(), rawCapacity);
    EXPECT_EQ(c.m_spline.capacity(), splineCapacity);
    EXPECT_EQ(c.m_footpoint.m_linkId, ~uint64(0));
    EXPECT_EQ(c.m_footpoint.m_lat, 0.0);
    EXPECT_EQ(c.m_footCourse, 0.0f);
    EXPECT_FALSE(c.m_smoothed || c.m_partOfRoute || c.m_selected);
    EXPECT_EQ(c.m_probability, 3.4028234663852886e38);
    // Neutral values differ by kind: factors go back to 1 because they multiply the probability,
    // penalties to 0 because they are added.
    EXPECT_EQ(c.m_routeFactor * c.m_geoFactor, 1.0);
    EXPECT_EQ(c.m_routePenalty + c.m_roadTypePenalty, 0.0);
}

TEST_F(CandidateTest, ScoresAndTheirTolerantOrder)
{
    Candidate a;
    a.m_probability = 2;
    a.m_geoFactor = 1.5;
    a.m_routeFactor = 0.5;
    a.m_roadTypePenalty = 0.25;
    a.m_routePenalty = 0.125;
    // The track score is 3.25 and leaves out both route terms. The route score is 1.875: the
    // factors scale only the probability, while the penalties are added unscaled afterwards.
    EXPECT_DOUBLE_EQ(a.GetTrackMatchScore(), 2 * 1.5 + 0.25);
    EXPECT_DOUBLE_EQ(a.GetRouteMatchScore(), 2 * 1.5 * 0.5 + 0.25 + 0.125);

    // The two tolerances overlap. Less-than starts somewhere between 0.5e-5 and 1.5e-5, equality
    // ends between 1.5e-5 and 2.5e-5, so a gap of 1.5e-5 is equal and less at once. Code using
    // these operators must not take equality as the absence of an order.
    struct Case {
        double gap;
        bool equal, less;
    } cases[] = {{0.0, true, false}, {0.5e-5, true, false}, {1.5e-5, true, true}, {2.5e-5, false, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.gap);
        Candidate lo, hi;
        // With factors at 1 and penalties at 0 the route score is the probability itself, so the
        // gap between the scores is the gap written in the table.
        lo.m_probability = 1.0;
        hi.m_probability = 1.0 + k.gap;
        EXPECT_EQ(lo == hi, k.equal);
        EXPECT_EQ(hi == lo, k.equal);
        EXPECT_EQ(lo < hi, k.less);
        EXPECT_EQ(hi > lo, k.less);
        EXPECT_FALSE(hi < lo);
        EXPECT_FALSE(lo > hi);
    }
    Candidate fresh;
    EXPECT_EQ(fresh.GetTrackMatchScore(), 3.4028234663852886e38);
    EXPECT_TRUE(fresh > a);
    EXPECT_TRUE(a < fresh);
}

TEST_F(CandidateTest, SmoothBuildsTheSplineOnceUnlessForced)
{
    Candidate c;
    EXPECT_FALSE(c.Smooth(false)); // no raw points
    EXPECT_FALSE(c.m_smoothed);
    for (int i = 0; i < 3; ++i) {
        TPathElement e;
        e.m_pathPos = Ex(100.0 * i, 0, 4);
        c.m_rawPoints.push_back(e);
    }
    EXPECT_TRUE(c.Smooth(false));
    EXPECT_TRUE(c.m_smoothed);
    EXPECT_TRUE(c.HasSpline());
    // After smoothing, RawPointsSize agrees with the spline's size and not with the three raw
    // points, whatever its name suggests. The count of raw points comes from GetRawPoints().
    EXPECT_EQ(c.RawPointsSize(), c.m_spline.size());
    EXPECT_GT(c.RawPointsSize(), c.GetRawPoints().size());
    const size_t built = c.m_spline.size();
    // Dropping a point marks the spline: a call that leaves it alone keeps the shorter length, a
    // rebuild restores the full one.
    c.m_spline.pop_back();
    EXPECT_FALSE(c.Smooth(false)); // already smoothed: the spline stays
    EXPECT_EQ(c.m_spline.size(), built - 1);
    EXPECT_TRUE(c.Smooth(true));
    EXPECT_EQ(c.m_spline.size(), built);
    c.m_rawPoints.clear();
    // Forcing skips the check for raw points that made the first call fail. The old spline is
    // replaced by an empty one and the candidate still counts as smoothed, so m_smoothed alone
    // does not promise a usable spline.
    EXPECT_TRUE(c.Smooth(true)); // even from nothing
    EXPECT_FALSE(c.HasSpline());
    EXPECT_TRUE(c.m_smoothed);

    // A single point has no segment and hence no course, so HasSpline asks for at least two.
    SetSpline(c, {{0, 0, 1}});
    EXPECT_FALSE(c.HasSpline());
    SetSpline(c, {{0, 0, 1}, {1, 0, 1}});
    EXPECT_TRUE(c.HasSpline());
}

TEST_F(CandidateTest, ConstructionFromALinkTakesItsGeometry)
{
    // Link points are given north first: the link runs 40 m east, then 30 m north, 70 m in all.
    // Its id is 7.
    const pz::shared_ptr<TLink> link = linktest::Shared(linktest::Link({{0, 0}, {0, 40}, {30, 40}}));
    Candidate forward(link, true);
    ASSERT_EQ(forward.GetRawPoints().size(), 3u);
    EXPECT_EQ(forward.GetRawPoints()[0].m_pathPos.m_linkId, 7u);
    EXPECT_NEAR(forward.GetRawPoints()[0].m_pathPos.m_lon, Pos(0, 0).m_lon, 1e-12);
    // Going backward reverses the order of the points as well as the flag, so the first raw point
    // is the link's last one, 30 m north and 40 m east.
    Candidate backward(link, false);
    ASSERT_EQ(backward.GetRawPoints().size(), 3u);
    EXPECT_NEAR(backward.GetRawPoints()[0].m_pathPos.m_lat, Pos(30, 40).m_lat, 1e-12);
    EXPECT_FALSE(backward.GetRawPoints()[0].m_pathPos.m_forward);
    // From 10 % to 30 % of the 70 m link.
    Candidate part(link, 10.0f, 30.0f);
    // 10 % of 70 m is 7 m, which still lies on the eastward leg of 40 m, so the distance along the
    // link can be read off as the distance east.
    ASSERT_GE(part.GetRawPoints().size(), 2u);
    EXPECT_NEAR(EastOf(part.GetRawPoints()[0].m_pathPos), 7.0, 0.01);
    EXPECT_EQ(part.m_probability, 3.4028234663852886e38);
}

TEST_F(CandidateTest, CopyAttrTakesTheFootAndTheTermsOnly)
{
    Candidate from;
    EastSpline(from);
    from.m_footpoint = Ex(5, 1, 9, false);
    from.m_footCourse = 2.0f;
    from.m_probability = 4;
    from.m_routeFactor = 0.6;
    from.m_geoFactor = 2;
    from.m_routePenalty = 0.5;
    from.m_roadTypePenalty = 7;
    from.m_smoothed = from.m_partOfRoute = from.m_selected = true;
    Candidate to;
    // The target has raw points and no spline, the source the reverse. Copying either path would
    // therefore change a size checked below.
    TwoRawPoints(to);
    to.CopyAttr(from);
    EXPECT_EQ(to.m_footpoint.m_linkId, 9u);
    EXPECT_FALSE(to.m_footpoint.m_forward);
    EXPECT_EQ(to.m_footpoint.m_lat, from.m_footpoint.m_lat);
    EXPECT_EQ(to.m_footCourse, 2.0f);
    EXPECT_EQ(to.GetRouteMatchScore(), from.GetRouteMatchScore());
    EXPECT_EQ(to.GetTrackMatchScore(), from.GetTrackMatchScore());
    EXPECT_TRUE(to.m_spline.empty());
    EXPECT_EQ(to.m_rawPoints.size(), 2u);
    EXPECT_FALSE(to.m_smoothed || to.m_partOfRoute || to.m_selected);
}

// Which point is first after pruning the east spline (points every 10 m).
TEST_F(CandidateTest, PruneCutsBehindTheBestSegment)
{
    // Latitude and longitude 0 stand for no position and make Prune turn to the foot point.
    const TLatLon none(0, 0);
    // Prune keeps one segment before the best one: for a position at 55 m the best runs from 50 to
    // 60 m and the spline then starts at 40 m. A link id found earlier on the spline limits the
    // cut: with link 2 from 60 m, a position at 85 m would cut to 70 m, but the spline starts at
    // 50 m, one point before the link. Id 99 is not on the spline, so there the best segment alone
    // decides.
    struct Case {
        const char* name;
        TLatLon pos;
        float course;
        bool foot;          // footpoint at 75 m heading east
        uint64 firstOfLink2; // spline points from this index on lie on link 2
        unsigned long linkId;
        double firstEast;
    } cases[] = {
        {"the position decides", Ex(55, 2), kEast, true, 100, 99, 40},
        {"else the footpoint", none, kEast, true, 100, 99, 60},
        {"else the spline's start", none, kEast, false, 100, 99, 0},
        {"first point already on the link", Ex(85, 0), kEast, true, 0, 2, 0},
        {"stops at the first point of the link", Ex(85, 0), kEast, true, 6, 2, 50},
        {"the link's first point is the second", Ex(85, 0), kEast, true, 1, 2, 0},
        {"the best is the second segment", Ex(15, 0), kEast, true, 100, 99, 0},
        {"the best is the third segment", Ex(25, 0), kEast, true, 100, 99, 10},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Candidate c;
        EastSpline(c, k.firstOfLink2);
        // The foot point at 75 m disagrees with the position at 55 m on purpose: a first point at
        // 40 m instead of 60 m shows that the position takes precedence.
        if (k.foot) {
            c.m_footpoint = Ex(75, 0);
            c.m_footCourse = kEast;
        }
        c.Prune(k.linkId, k.pos, k.course);
        ASSERT_FALSE(c.m_spline.empty());
        EXPECT_NEAR(EastOf(c.m_spline[0]), k.firstEast, 0.01);
        // Pruning takes points from the front only; the path ahead stays whole.
        EXPECT_NEAR(EastOf(c.m_spline.back()), 100.0, 0.01);
    }

    // Out and back over the same road without a course: the earlier pass wins the tie.
    Candidate loop;
    // At 35 m the segments 30 to 40 and 40 to 30 are equally near. The earlier one has index 3, so
    // the cut keeps everything from index 2, which is 6 of the 8 points. Choosing the later one
    // would leave 5 and lose part of the way ahead.
    SetSpline(loop, {{0, 0, 1}, {10, 0, 1}, {20, 0, 1}, {30, 0, 1}, {40, 0, 1}, {30, 0, 1}, {20, 0, 1}, {10, 0, 1}});
    loop.Prune(99, Ex(35, 0), 0.0f);
    ASSERT_EQ(loop.m_spline.size(), 6u);
    EXPECT_NEAR(EastOf(loop.m_spline[0]), 20.0, 0.01);

    Candidate one;
    SetSpline(one, {{0, 0, 1}});
    one.Prune(99, Ex(0, 0), kEast);
    EXPECT_EQ(one.m_spline.size(), 1u);
}

// Route link 2 along the east spline from 50 m; link 3 elsewhere.
TEST_F(CandidateTest, RouteFootpointOnThePositionsLink)
{
    Candidate c;
    TwoRawPoints(c);
    EastSpline(c, 5);
    // The position is 72 m east and 3 m off the road. Its foot falls on the segment from 70 to 80
    // m, with the north offset gone and the course taken from that segment.
    EXPECT_TRUE(c.ComputeRouteFootpoint(Ex(72, 3, 2), kEast, false, 100));
    EXPECT_NEAR(EastOf(c.m_footpoint), 72.0, 0.01);
    EXPECT_NEAR(c.m_footpoint.m_lat, Pos(0, 0).m_lat, 1e-12);
    EXPECT_EQ(c.m_footpoint.m_linkId, 2u);
    EXPECT_NEAR(c.m_footCourse, kEast, 1e-4);
    // Unlike Prune, this cut keeps no segment before the foot: the points at 70, 80, 90 and 100 m
    // remain.
    ASSERT_EQ(c.m_spline.size(), 4u);
    EXPECT_NEAR(EastOf(c.m_spline[0]), 70.0, 0.01);

    // Not on the spline's links: beyond the search distance the position itself stands.
    struct Fallback {
        const char* name;
        TLatLonEx pos;
        float maxSearch;
        bool raw;
        uint64 firstOfLink2;
    } fallbacks[] = {
        {"link beyond the search distance", Ex(5, 3, 2), 30, true, 9},
        {"link not on the spline", Ex(5, 3, 3), 1000, true, 5},
        {"fewer than two raw points", Ex(72, 3, 2), 1000, false, 5},
    };
    for (const Fallback& f : fallbacks) {
        SCOPED_TRACE(f.name);
        Candidate d;
        if (f.raw) {
            TwoRawPoints(d);
        }
        EastSpline(d, f.firstOfLink2);
        // On failure the position and the given course are stored unchanged, although alignment is
        // requested, and the spline is not cut. Callers get a usable foot point even when the
        // result is false.
        EXPECT_FALSE(d.ComputeRouteFootpoint(f.pos, 0.5f, true, f.maxSearch));
        EXPECT_EQ(d.m_footpoint.m_lat, f.pos.m_lat);
        EXPECT_EQ(d.m_footpoint.m_linkId, f.pos.m_linkId);
        EXPECT_EQ(d.m_footCourse, 0.5f);
        EXPECT_EQ(d.m_spline.size(), 11u);
    }
    // Searched far enough, the link is found past 90 m.
    Candidate far;
    TwoRawPoints(far);
    EastSpline(far, 9);
    // The position at 5 m lies before the link's first segment, so the foot is clamped to that
    // segment's start at 90 m instead of lying on its extension.
    EXPECT_TRUE(far.ComputeRouteFootpoint(Ex(5, 3, 2), kEast, false, 1000));
    EXPECT_NEAR(EastOf(far.m_footpoint), 90.0, 0.01);
    EXPECT_EQ(far.m_spline.size(), 2u);

    Candidate single;
    TwoRawPoints(single);
    SetSpline(single, {{0, 0, 2}});
    single.m_footCourse = 1.0f;
    // A spline without a segment returns false before anything is stored, so the foot point and
    // course of an earlier call survive. This differs from the fallback above, which overwrites
    // both.
    EXPECT_FALSE(single.ComputeRouteFootpoint(Ex(0, 0, 2), kEast, false, 30));
    EXPECT_EQ(single.m_footCourse, 1.0f);
    EXPECT_EQ(single.m_footpoint.m_linkId, ~uint64(0));
}

// Once found, the walk stops where the path turns back towards the position or has gone 50 m away:
// the later pass of the link right through the position is never reached.
TEST_F(CandidateTest, RouteFootpointStopsAfterTheMatch)
{
    struct Case {
        const char* name;
        // The point arrays behind these lists live as long as the table because they are
        // brace-initialised in place. A list assigned to the member later would dangle.
        std::initializer_list<P> spline;
        double footNorth;
    } cases[] = {
        {"turning back", {{0, 0, 2}, {10, 0, 2}, {20, 0, 3}, {30, 0, 3}, {12, 1, 3}, {0, 4, 2}, {10, 4, 2}}, 0},
        {"50 m away", {{0, 0, 2}, {10, 0, 2}, {60, 0, 3}, {70, 0, 3}, {0, 4, 2}, {10, 4, 2}}, 0},
        {"neither", {{0, 0, 2}, {10, 0, 2}, {20, 0, 3}, {30, 0, 3}, {0, 4, 2}, {10, 4, 2}}, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Candidate c;
        TwoRawPoints(c);
        SetSpline(c, k.spline);
        // The first pass of link 2 is 4 m from the position, the second runs straight through it.
        // In the second case the point at 60 m is about 55 m away and ends the walk; in the last
        // case nothing ends it, so the nearer second pass replaces the first match.
        EXPECT_TRUE(c.ComputeRouteFootpoint(Ex(5, 4, 2), kEast, false, 30));
        EXPECT_NEAR(c.m_footpoint.m_lat, Pos(k.footNorth, 0).m_lat, 1e-10);
    }
}

TEST_F(CandidateTest, RouteFootpointAlignsANearlyOppositeCourse)
{
    // The threshold is 3 pi / 4, about 2.356: a difference of 2.3 keeps the segment's course, 2.4
    // does not. The result is then the given course itself, not the segment's course turned by pi,
    // which would be 4.712 in the last case.
    struct Case {
        float course;
        bool align;
        float expected;
    } cases[] = {
        {kWest, true, kWest},     // pi apart
        {kWest, false, kEast},
        {kEast + 2.3f, true, kEast}, // within 3 pi / 4
        {kEast + 2.4f, true, kEast + 2.4f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.course);
        Candidate c;
        TwoRawPoints(c);
        EastSpline(c, 0);
        EXPECT_TRUE(c.ComputeRouteFootpoint(Ex(32, 1, 2), k.course, k.align, 30));
        EXPECT_NEAR(c.m_footCourse, k.expected, 1e-4);
    }
}

// First segment east 20 m, second north: the foot course turns over the last 10 m before the bend.
TEST_F(CandidateTest, SmoothFootCourseBlendsIntoTheNextSegment)
{
    // The course turns linearly over the blend: at 15 m, 5 of the last 10 m remain, giving pi / 4,
    // halfway between east and north. A first segment shorter than 10 m shortens the blend to its
    // own length, so 2 m into a 4 m segment also gives pi / 4.
    struct Case {
        const char* name;
        std::initializer_list<P> spline;
        bool footValid;
        double footEast;
        float expected; // 1 when unchanged
    } cases[] = {
        {"far before the bend", {{0, 0, 1}, {20, 0, 1}, {20, 20, 1}}, true, 5, kEast},
        {"halfway through the blend", {{0, 0, 1}, {20, 0, 1}, {20, 20, 1}}, true, 15, 0.7853982f},
        {"at the bend: due north", {{0, 0, 1}, {20, 0, 1}, {20, 20, 1}}, true, 20, 6.2831855f},
        {"short first segment", {{0, 0, 1}, {4, 0, 1}, {4, 4, 1}}, true, 2, 0.7853982f},
        {"within 1.5 m beyond the segment", {{0, 0, 1}, {20, 0, 1}, {20, 20, 1}}, true, -1.4, kEast},
        {"farther back", {{0, 0, 1}, {20, 0, 1}, {20, 20, 1}}, true, -1.6, 1.0f},
        {"two points", {{0, 0, 1}, {20, 0, 1}}, true, 15, 1.0f},
        {"no footpoint", {{0, 0, 1}, {20, 0, 1}, {20, 20, 1}}, false, 15, 1.0f},
        {"no first segment", {{0, 0, 1}, {0, 0, 1}, {20, 20, 1}}, true, 0, 1.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Candidate c;
        SetSpline(c, k.spline);
        if (k.footValid) {
            c.m_footpoint = Ex(k.footEast, 0);
        }
        // The starting value matches none of the computed courses, so a course left alone can be
        // told from one recomputed as east.
        c.m_footCourse = 1.0f;
        c.SetSmoothFootCourse();
        EXPECT_NEAR(c.m_footCourse, k.expected, 2e-4);
    }

    // UpdateFootpointInfo: the foot point, then its smooth course.
    Candidate c;
    TwoRawPoints(c);
    SetSpline(c, {{0, 0, 2}, {20, 0, 2}, {20, 20, 2}});
    // The foot point alone would give the first segment's course, pi / 2. Getting pi / 4 shows
    // that the smoothing ran afterwards, on the spline and foot point the first step had left.
    c.UpdateFootpointInfo(Ex(15, 1, 2), kEast, false, 30);
    EXPECT_NEAR(c.m_footCourse, 0.7853982f, 2e-4);
}

TEST_F(CandidateTest, CurvatureUpToADistance)
{
    Candidate c;
    SetSpline(c, {{0, 0, 1}, {30, 0, 1}, {30, 40, 1}});
    c.m_footCourse = kEast;
    double k = 0, half = 0;
    // The target is the corner's far point (the sum passes 35 m there): 3-4-5 from the start.
    EXPECT_TRUE(c.ComputeCurvature(35, k, half));
    // The straight line to (30, 40) is 50 m long and leaves the eastward course by a sine of 40 /
    // 50 = 0.8, negative to the left. The divisor is the 70 m along the path, not the 50 m. The
    // second result is half the size and carries no sign.
    EXPECT_NEAR(k, 2 * -0.8 / 70, 2e-5);
    EXPECT_NEAR(half, 0.8 / 70, 1e-5);
    // Within the first segment the target is its end, straight ahead.
    EXPECT_TRUE(c.ComputeCurvature(10, k, half));
    EXPECT_NEAR(k, 0.0, 1e-6);
    // Beyond the spline: the last point and the whole length.
    EXPECT_TRUE(c.ComputeCurvature(500, k, half));
    EXPECT_NEAR(k, 2 * -0.8 / 70, 2e-5);

    for (std::initializer_list<P> pts : {std::initializer_list<P>{{0, 0, 1}}, std::initializer_list<P>{}}) {
        Candidate d;
        SetSpline(d, pts);
        // The return value is true even without a segment. Only FLT_MAX in both results tells the
        // caller that there is no curvature to use.
        EXPECT_TRUE(d.ComputeCurvature(10, k, half));
        EXPECT_EQ(k, double(FLT_MAX));
        EXPECT_EQ(half, double(FLT_MAX));
    }
}

TEST_F(CandidateTest, CollisionPathWithinTheCone)
{
    // The same last point (20, 10) passes at 100 m and fails at 5 m, so the distance matters as
    // well as the bearing. At 5 m the second point, straight ahead, would pass: the failure shows
    // that the last point is judged instead. An empty spline is reported as not clear, a single
    // point ahead as clear.
    struct Case {
        const char* name;
        std::initializer_list<P> spline;
        float dist;
        bool clear;
    } cases[] = {
        {"straight ahead", {{0, 0, 1}, {10, 0, 1}, {20, 0, 1}, {30, 0, 1}, {40, 0, 1}}, 25, true},
        {"bending within the cone", {{0, 0, 1}, {10, 0, 1}, {20, 0, 1}, {30, 10, 1}}, 25, true},
        {"bending out of it", {{0, 0, 1}, {10, 0, 1}, {20, 0, 1}, {30, 20, 1}}, 25, false},
        {"beyond the spline, the last point: inside", {{0, 0, 1}, {10, 0, 1}, {20, 10, 1}}, 100, true},
        {"short of the second point, the last point: outside", {{0, 0, 1}, {10, 0, 1}, {20, 10, 1}}, 5, false},
        {"one point", {{20, 0, 1}}, 30, true},
        {"no point", {}, 30, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Candidate c;
        SetSpline(c, k.spline);
        // SetSpline leaves the foot point and course at their defaults, so the vehicle is placed
        // at the origin heading east by hand.
        c.m_footpoint = Ex(0, 0);
        c.m_footCourse = kEast;
        EXPECT_EQ(c.CheckCollisionPath(k.dist), k.clear);
    }
}

// Turns of 45 degrees at the points at 20 m and (30, 10).
TEST_F(CandidateTest, RoadIsStraightWithinTheLookAhead)
{
    // The turns go left and then right, yet they add up to 1.571 instead of cancelling: a limit of
    // 1.6 passes and 1.0 fails. The legs after them end about 34 and 44 m along the path. A
    // look-ahead of 25 m counts neither turn, and 40 m counts only the first, whose 0.785 fails
    // against 0.7 and passes against 0.8.
    struct Case {
        float lookAhead, maxTurn;
        size_t points;
        bool straight;
    } cases[] = {
        {0, 0, 5, true}, {100, 0, 5, false}, {100, 3.2f, 5, true}, {100, 1.0f, 2, true},
        {100, 1.0f, 5, false}, {100, 1.6f, 5, true}, {15, 0.1f, 5, true}, {25, 0.1f, 5, true},
        {40, 0.7f, 5, false}, {40, 0.8f, 5, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.lookAhead) + " " + std::to_string(k.maxTurn));
        Candidate c;
        SetSpline(c, {{0, 0, 1}, {10, 0, 1}, {20, 0, 1}, {30, 10, 1}, {40, 10, 1}});
        // Cutting down to two points leaves one segment and no turn, which is straight under any
        // limit used here.
        c.m_spline.resize(k.points);
        EXPECT_EQ(c.RoadIsStraight_ThisRoad(Ex(0, 0), k.lookAhead, k.maxTurn), k.straight);
    }
}

TEST_F(CandidateTest, DistanceToThePathAndTheFirstOfTwoLinks)
{
    Candidate c;
    // Without a segment there is nothing to measure to, and FLT_MAX makes such a path the farthest
    // in a comparison.
    SetSpline(c, {{0, 0, 1}});
    EXPECT_EQ(c.DistToPoint(Ex(0, 5)), FLT_MAX);
    SetSpline(c, {{0, 0, 1}, {20, 0, 1}, {20, 20, 1}});
    // The nearest segment counts: the first point is 5 m beside the eastward leg, the second 3 m
    // beside the northward one.
    EXPECT_NEAR(c.DistToPoint(Ex(10, 5)), 5.0f, 1e-3);
    EXPECT_NEAR(c.DistToPoint(Ex(23, 12)), 3.0f, 1e-3);

    for (uint64 id : {5u, 5u, 7u, 9u}) {
        TPathElement e;
        e.m_pathPos.m_linkId = id;
        c.m_rawPoints.push_back(e);
    }
    // The order along the raw path decides, not the order of the arguments, so swapping 7 and 9
    // changes nothing.
    EXPECT_EQ(c.WhichLinkIsFirst(7, 9), 7u);
    EXPECT_EQ(c.WhichLinkIsFirst(9, 7), 7u);
    EXPECT_EQ(c.WhichLinkIsFirst(9, 5), 5u);
    // Link 1 is on the spline but not among the raw points, so the answer 0 shows that only the
    // raw path is searched. Not found is 0 here, unlike the all-bits-set id of an absent foot
    // point.
    EXPECT_EQ(c.WhichLinkIsFirst(1, 2), 0u);
}

} // namespace Candidate_test
} // namespace
