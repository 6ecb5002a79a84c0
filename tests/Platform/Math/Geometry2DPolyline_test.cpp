// Nearest points on polylines and point sets, the filtered search and the halfway point, for the
// three instances.
#include <Platform/Math/Geometry2D.h>

#include "support/PlatformFixture.h"
#include "support/PointLists.h"
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace {
namespace Geometry2DPolyline_test {

namespace {

using pz::Geometry2D;
using pz::Vec2;

// Larger than any index these tests expect, so an output that was left alone can be told from one
// that was written.
constexpr unsigned int kUnwritten = 77;

template <class T> Vec2<T> P(double x, double y) { return Vec2<T>(T(x), T(y)); }

template <class T> std::vector<Vec2<T>> Line(qortest::Points points) { return qortest::PointList<T>(points); }

// float carries 24 bits: far from the origin its points are compared to that precision.
template <class T> void ExpectPoint(const Vec2<T>& expected, const Vec2<T>& actual)
{
    // The tolerance is relative: at 5e8 it allows 500 units, and where a coordinate of 0 is
    // expected it allows nothing. int and double must match exactly.
    if (std::is_same<T, float>::value) {
        EXPECT_NEAR(expected.x, actual.x, std::fabs(expected.x) * 1e-6);
        EXPECT_NEAR(expected.y, actual.y, std::fabs(expected.y) * 1e-6);
        return;
    }
    EXPECT_EQ(expected.x, actual.x);
    EXPECT_EQ(expected.y, actual.y);
}

// The filter builds a pz::function, whose binder comes from the platform's memory manager.
template <class T> class Geometry2DPolyline : public qortest::PlatformTest {};
using Instances = ::testing::Types<int, float, double>;
TYPED_TEST_SUITE(Geometry2DPolyline, Instances);

// Segment 1 (y = 0) and segment 3 (y = 10) are both 5 from (5, 5); the others are farther.
template <class T> std::vector<Vec2<T>> TwoNearSegments()
{
    // Five vertices make the open segments 0 to 3. Segment 1 runs from (0, 0) to (10, 0) and
    // segment 3 from (30, 10) back to (0, 10).
    return Line<T>({{-10, -30}, {0, 0}, {10, 0}, {30, 10}, {0, 10}});
}

TYPED_TEST(Geometry2DPolyline, NearestPointTiesGoToTheLowestSegment)
{
    using G2 = Geometry2D<TypeParam>;
    const auto v = TwoNearSegments<TypeParam>();
    unsigned int segment = kUnwritten;
    ExpectPoint(P<TypeParam>(5, 0), G2::PolylinePoint(v.data(), 5, P<TypeParam>(5, 5), &segment, false));
    // Segment 3 is just as near, but a later segment replaces the best one only when it is
    // strictly nearer.
    EXPECT_EQ(1u, segment);
    // On the vertex shared by segments 1 and 2.
    ExpectPoint(P<TypeParam>(10, 0), G2::PolylinePoint(v.data(), 5, P<TypeParam>(10, 0), &segment, false));
    EXPECT_EQ(1u, segment);
    // Moved up to y = 9, the point is 1 from segment 3 and 9 from segment 1, so the later segment
    // wins.
    ExpectPoint(P<TypeParam>(5, 10), G2::PolylinePoint(v.data(), 5, P<TypeParam>(5, 9), &segment, false));
    EXPECT_EQ(3u, segment);
    // The segment output and the closed flag may be left out.
    ExpectPoint(P<TypeParam>(5, 0), G2::PolylinePoint(v.data(), 5, P<TypeParam>(5, 5)));
}

TYPED_TEST(Geometry2DPolyline, ClosingSegmentWinsOnlyWhenStrictlyNearer)
{
    using G2 = Geometry2D<TypeParam>;
    // Four vertices give the segments 0 to 2. The closing one, from (0, 10) back to (0, 0), takes
    // the next index, 3.
    const auto square = Line<TypeParam>({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    unsigned int segment = kUnwritten;
    // (2, 2) is 2 from segment 0 and 2 from the closing segment.
    ExpectPoint(P<TypeParam>(2, 0), G2::PolylinePoint(square.data(), 4, P<TypeParam>(2, 2), &segment, true));
    // The closing segment is looked at after the others, so in a tie it loses like any later
    // segment.
    EXPECT_EQ(0u, segment);
    // The closing segment is 1 away, against 5 for segments 0 and 2.
    ExpectPoint(P<TypeParam>(0, 5), G2::PolylinePoint(square.data(), 4, P<TypeParam>(1, 5), &segment, true));
    EXPECT_EQ(3u, segment);
    // Open, the left side does not exist.
    ExpectPoint(P<TypeParam>(0, 0), G2::PolylinePoint(square.data(), 4, P<TypeParam>(-1, 5), &segment, false));
    // Without the left side, (0, 0) on segment 0 and (0, 10) on segment 2 both have squared
    // distance 26, and the lower index wins again.
    EXPECT_EQ(0u, segment);
}

TYPED_TEST(Geometry2DPolyline, ShortPolylines)
{
    using G2 = Geometry2D<TypeParam>;
    // One vertex has no ordinary segment. When closed it still has the closing one, from the
    // vertex to itself, with index 0; when open there is no candidate and the result is (0, 0).
    const auto one = Line<TypeParam>({{3, 4}});
    for (bool closed : {false, true}) {
        unsigned int segment = kUnwritten;
        const auto q = G2::PolylinePoint(one.data(), 1, P<TypeParam>(9, 9), &segment, closed);
        ExpectPoint(closed ? P<TypeParam>(3, 4) : P<TypeParam>(0, 0), q);
        // With no candidate the output is not written, so a caller who needs to notice this has to
        // preset it.
        EXPECT_EQ(closed ? 0u : kUnwritten, segment);
        // No vertex at all: nothing is read, whatever the flag.
        segment = kUnwritten;
        ExpectPoint(P<TypeParam>(0, 0), G2::PolylinePoint(nullptr, 0, P<TypeParam>(9, 9), &segment, closed));
        EXPECT_EQ(kUnwritten, segment);
        int calls = 0;
        // The overload with a filter must behave the same on an empty line. The filter counts its
        // calls to show that it is not run without a candidate.
        const auto r = G2::PolylinePoint(
            nullptr, 0, P<TypeParam>(9, 9),
            [&](const Vec2<TypeParam>&, const Vec2<TypeParam>&, const Vec2<TypeParam>&, bool&) { return ++calls > 0; },
            &segment, closed);
        ExpectPoint(P<TypeParam>(0, 0), r.point);
        // The largest value of the distance type means that nothing was found; the point (0, 0)
        // alone could also be a real result.
        EXPECT_EQ(std::numeric_limits<typename G2::TSquareDistance>::max(), r.squareDistance);
        EXPECT_EQ(0, calls);
        EXPECT_EQ(kUnwritten, segment);
    }
    EXPECT_FALSE(G2::PointOnPolyline(nullptr, 0, P<TypeParam>(0, 0), TypeParam(100)));
    // The point equals the only vertex and the tolerance is wide, but without a segment there is
    // nothing to be on.
    EXPECT_FALSE(G2::PointOnPolyline(one.data(), 1, P<TypeParam>(3, 4), TypeParam(100)));
}

// Segment k runs along the x axis toward or away from the origin; its nearest point to the
// origin is the vertex nearer to it. Squared distances: 25, 9, 9, 16, 1.
template <class T> std::vector<Vec2<T>> Approach() { return Line<T>({{9, 0}, {5, 0}, {3, 0}, {8, 0}, {4, 0}, {1, 0}}); }

struct Call {
    unsigned int k;
    double qx;
};

// The filter is called only for a segment strictly nearer than the best one accepted so far. With
// squared distances 25, 9, 9, 16, 1 and no rejection, segments 0, 1 and 4 reach it: segment 2 only
// equals the 9 and segment 3 is farther. A rejected segment does not lower the bound for those
// after it.
TYPED_TEST(Geometry2DPolyline, FilterSeesOnlyStrictlyNearerCandidates)
{
    using G2 = Geometry2D<TypeParam>;
    const auto v = Approach<TypeParam>();
    struct Case {
        int reject; // the segment the filter turns down, -1 for none
        // The segments expected to reach the filter, in order.
        std::vector<unsigned int> calls;
        double x, squareDistance;
        unsigned int segment;
    } cases[] = {
        {-1, {0, 1, 4}, 1, 1, 4},
        {1, {0, 1, 2, 4}, 1, 1, 4}, // segment 2 now beats the accepted 25
        {4, {0, 1, 4}, 3, 9, 1},
    };
    for (const Case& c : cases) {
        // The filter holds this vector by reference, so the calls are recorded here even if the
        // search works on a copy of the filter.
        std::vector<unsigned int> calls;
        auto filter = [&](const Vec2<TypeParam>& a, const Vec2<TypeParam>& b, const Vec2<TypeParam>& q, bool& more) {
            unsigned int k = 0;
            // Finds the segment by its two ends. The loop has no bound of its own: it ends because
            // the filter gets neighbouring vertices in line order, and no pair occurs twice in
            // this line.
            while (!(v[k] == a && v[k + 1] == b))
                ++k;
            // The flag arrives set, so a filter that does not touch it lets the search go on.
            EXPECT_TRUE(more);
            // The third argument is the nearest point on this segment, already computed, so a
            // filter need not work it out again.
            EXPECT_EQ(q, G2::SegmentPoint(a, b, P<TypeParam>(0, 0)));
            calls.push_back(k);
            // With reject at -1 no index matches and each candidate is accepted.
            return int(k) != c.reject;
        };
        unsigned int segment = kUnwritten;
        const auto r = G2::PolylinePoint(v.data(), 6, P<TypeParam>(0, 0), filter, &segment, false);
        EXPECT_EQ(c.calls, calls) << c.reject;
        // When segment 4 is turned down, the result falls back to the best accepted one: (3, 0) on
        // segment 1, squared distance 9.
        ExpectPoint(P<TypeParam>(c.x, 0), r.point);
        EXPECT_EQ(typename G2::TSquareDistance(c.squareDistance), r.squareDistance);
        EXPECT_EQ(c.segment, segment);
    }
}

// Clearing the flag ends the search, but the return value of that same call still counts. The
// second call sees segment 1 with (3, 0): accepted, it becomes the result; rejected, (5, 0) from
// segment 0 remains.
TYPED_TEST(Geometry2DPolyline, ClearedContinueFlagStopsAtOnce)
{
    using G2 = Geometry2D<TypeParam>;
    const auto v = Approach<TypeParam>();
    for (bool acceptLast : {true, false}) {
        int calls = 0;
        auto filter = [&](const Vec2<TypeParam>&, const Vec2<TypeParam>&, const Vec2<TypeParam>&, bool& more) {
            // Stop in the second call; accept in it or not.
            if (++calls == 2) {
                more = false;
                return acceptLast;
            }
            return true;
        };
        unsigned int segment = kUnwritten;
        // Closed: the closing segment (1,0)-(9,0) would beat the result, but is never reached.
        const auto r = G2::PolylinePoint(v.data(), 6, P<TypeParam>(0, 0), filter, &segment, true);
        // Segment 4 and the closing segment would both have been nearer, so a search that went on
        // would make more calls.
        EXPECT_EQ(2, calls);
        ExpectPoint(acceptLast ? P<TypeParam>(3, 0) : P<TypeParam>(5, 0), r.point);
        EXPECT_EQ(acceptLast ? 1u : 0u, segment);
    }
    // Accepting the first candidate and stopping in the same call.
    int calls = 0;
    unsigned int segment = kUnwritten;
    const auto r = G2::PolylinePoint(
        v.data(), 6, P<TypeParam>(0, 0),
        [&](const Vec2<TypeParam>&, const Vec2<TypeParam>&, const Vec2<TypeParam>&, bool& more) {
            ++calls;
            more = false;
            return true;
        },
        &segment, true);
    EXPECT_EQ(1, calls);
    ExpectPoint(P<TypeParam>(5, 0), r.point);
    // The accepted distance is kept as well: 5 squared from segment 0, not the starting maximum.
    EXPECT_EQ(typename G2::TSquareDistance(25), r.squareDistance);
    EXPECT_EQ(0u, segment);
}

TYPED_TEST(Geometry2DPolyline, FilterOnTheClosingSegment)
{
    using G2 = Geometry2D<TypeParam>;
    const auto square = Line<TypeParam>({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // Collects both ends of each segment offered, two entries per call.
    std::vector<Vec2<TypeParam>> ends;
    auto filter = [&](const Vec2<TypeParam>& a, const Vec2<TypeParam>& b, const Vec2<TypeParam>&, bool&) {
        ends.push_back(a);
        ends.push_back(b);
        return true;
    };
    unsigned int segment = kUnwritten;
    // Segment 0 is offered first with squared distance 25. Segments 1 and 2, at 81 and 25, are not
    // nearer, so the closing segment at 1 is the last to be offered.
    const auto r = G2::PolylinePoint(square.data(), 4, P<TypeParam>(1, 5), filter, &segment, true);
    ExpectPoint(P<TypeParam>(0, 5), r.point);
    EXPECT_EQ(3u, segment);
    ASSERT_GE(ends.size(), 2u);
    // The closing segment reaches the filter as last vertex, then first vertex, keeping the
    // direction of the line.
    ExpectPoint(square[3], ends[ends.size() - 2]);
    ExpectPoint(square[0], ends.back());
}

TYPED_TEST(Geometry2DPolyline, FilterRejectingEverything)
{
    using G2 = Geometry2D<TypeParam>;
    const auto v = Approach<TypeParam>();
    unsigned int segment = kUnwritten;
    const auto r = G2::PolylinePoint(
        v.data(), 6, P<TypeParam>(0, 0),
        [](const Vec2<TypeParam>&, const Vec2<TypeParam>&, const Vec2<TypeParam>&, bool&) { return false; }, &segment,
        true);
    // The point asked for is (0, 0) too, so the point cannot show that nothing was found. The
    // distance and the untouched index in the next two checks do.
    ExpectPoint(P<TypeParam>(0, 0), r.point);
    EXPECT_EQ(std::numeric_limits<typename G2::TSquareDistance>::max(), r.squareDistance);
    EXPECT_EQ(kUnwritten, segment);
}

// The box around a segment grows by the tolerance on each side; its left and top edges belong to
// it, its right and bottom ones do not. For the flat line and tolerance 1 it covers x from -1 up
// to but not including 11, and y from -1 up to but not including 1. So (5, -1) and (10, 0) are on
// the line, (5, 1) and (11, 0) are not.
TYPED_TEST(Geometry2DPolyline, PointOnPolylineTestsTheHalfOpenBox)
{
    using G2 = Geometry2D<TypeParam>;
    const auto diagonal = Line<TypeParam>({{0, 0}, {10, 10}});
    const auto flat = Line<TypeParam>({{0, 0}, {10, 0}});
    struct Case {
        // Points at one of the two lines above, which must outlive the table.
        const std::vector<Vec2<TypeParam>>* line;
        double x, y, tolerance;
        bool on;
    } cases[] = {
        {&diagonal, 5, 5, 0, true},   {&diagonal, 0, 0, 0, true},
        {&diagonal, 10, 10, 0, false}, // right and bottom edges are outside
        {&flat, 5, 1, 1, false},      {&flat, 5, -1, 1, true},
        {&flat, 5, 0, 0, false}, // a horizontal box is empty without tolerance
        {&flat, 10, 0, 1, true},      {&flat, 11, 0, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.on, G2::PointOnPolyline(c.line->data(), unsigned(c.line->size()), P<TypeParam>(c.x, c.y),
                                            TypeParam(c.tolerance)))
            << c.x << "," << c.y << " tolerance " << c.tolerance;
    // No closing segment: (5, 5) lies on the chord from the last vertex back to the first.
    const auto corner = Line<TypeParam>({{0, 0}, {10, 0}, {10, 10}});
    EXPECT_FALSE(G2::PointOnPolyline(corner.data(), 3, P<TypeParam>(5, 5), TypeParam(1)));
    // The box of the second segment starts at x = 10 - 1 = 9, and its left edge is included.
    EXPECT_TRUE(G2::PointOnPolyline(corner.data(), 3, P<TypeParam>(9, 5), TypeParam(1)));
}

// The result is the point at half the total length, with the segment it lies on. For (0,0), (4,0),
// (10,0) half of 10 is 5, which is 1 past vertex 1, so (5, 0) on segment 1. A halfway point that
// falls on an inner vertex is reported with the segment that starts there.
TYPED_TEST(Geometry2DPolyline, MiddlePoint)
{
    using G2 = Geometry2D<TypeParam>;
    struct Case {
        std::vector<Vec2<TypeParam>> line;
        double x, y;
        unsigned int segment;
    } cases[] = {
        {Line<TypeParam>({{0, 0}, {10, 0}, {10, 10}}), 10, 0, 1}, // the walkers meet on vertex 1
        {Line<TypeParam>({{0, 0}, {4, 0}, {10, 0}}), 5, 0, 1},
        {Line<TypeParam>({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), 10, 5, 1},
        {Line<TypeParam>({{0, 0}, {0, 0}, {10, 0}}), 5, 0, 1},
        {Line<TypeParam>({{0, 0}, {10, 0}, {20, 0}, {20, 0}}), 10, 0, 1},
        // Total lengths beyond 2^31 units.
        {Line<TypeParam>({{0, 0}, {1e9, 0}, {0, 0}, {1e9, 0}, {0, 0}}), 0, 0, 2},
        {Line<TypeParam>({{0, 0}, {1e9, 0}, {0, 0}, {1e9, 0}}), 5e8, 0, 1},
        // Length 0: vertex 0.
        {Line<TypeParam>({{7, -7}, {7, -7}, {7, -7}}), 7, -7, 0},
        {Line<TypeParam>({{7, -7}, {7, -7}}), 7, -7, 0},
    };
    // In the long cases, lengths add up to 4e9 and 3e9. Half of 3e9 is 1.5e9: one full segment and
    // 5e8 along segment 1, which runs back from 1e9.
    for (const Case& c : cases) {
        unsigned int segment = kUnwritten;
        const auto q = G2::MiddlePoint(c.line.data(), unsigned(c.line.size()), &segment);
        ExpectPoint(P<TypeParam>(c.x, c.y), q);
        EXPECT_EQ(c.segment, segment) << c.x << "," << c.y;
    }
    // (0,0), (3,0): half of 3 is 1 for int.
    const auto three = Line<TypeParam>({{0, 0}, {3, 0}});
    unsigned int segment = kUnwritten;
    const auto q = G2::MiddlePoint(three.data(), 2, &segment);
    EXPECT_EQ(std::is_integral<TypeParam>::value ? TypeParam(1) : TypeParam(1.5), q.x);
    EXPECT_EQ(0u, segment);
    // Reset because the call above wrote 0; otherwise the last check could not show that the short
    // inputs leave the index alone.
    segment = kUnwritten;
    ExpectPoint(P<TypeParam>(0, 0), G2::MiddlePoint(three.data(), 1, &segment));
    ExpectPoint(P<TypeParam>(0, 0), G2::MiddlePoint(nullptr, 0, &segment));
    EXPECT_EQ(kUnwritten, segment);
}

TYPED_TEST(Geometry2DPolyline, PointSets)
{
    using G2 = Geometry2D<TypeParam>;
    // (5, 5) is there twice, at 2 and 5, so the search has to return the first.
    const auto v = Line<TypeParam>({{1, 1}, {2, 2}, {5, 5}, {3, 3}, {4, 4}, {5, 5}});
    EXPECT_EQ(2u, G2::FindPoint(v.data(), 6, P<TypeParam>(5, 5)));
    // All bits set stands for not found. An index must be compared with it before use.
    EXPECT_EQ(0xFFFFFFFFu, G2::FindPoint(v.data(), 6, P<TypeParam>(5, 6)));
    EXPECT_EQ(0xFFFFFFFFu, G2::FindPoint(nullptr, 0, P<TypeParam>(0, 0)));

    unsigned int index = kUnwritten;
    // (3,3) and (4,4) are both 1 from (3,4): the lower index wins.
    ExpectPoint(P<TypeParam>(3, 3), G2::PointsPoint(v.data(), 6, P<TypeParam>(3, 4), &index));
    EXPECT_EQ(3u, index);
    // A tie again, between (2, 2) and (3, 3), this time without the optional index output.
    ExpectPoint(P<TypeParam>(2, 2), G2::PointsPoint(v.data(), 6, P<TypeParam>(2, 3)));
    index = kUnwritten;
    ExpectPoint(P<TypeParam>(0, 0), G2::PointsPoint(nullptr, 0, P<TypeParam>(3, 2), &index));
    EXPECT_EQ(kUnwritten, index);

    // The offset (3, 4) has length exactly 5. The limit is inclusive here, unlike the right and
    // bottom edges of the box test for polylines.
    EXPECT_TRUE(G2::PointInPoints(v.data(), 6, P<TypeParam>(8, 9), TypeParam(5))); // (5,5) at exactly 5
    EXPECT_FALSE(G2::PointInPoints(v.data(), 6, P<TypeParam>(8, 9), TypeParam(4)));
    EXPECT_FALSE(G2::PointInPoints(nullptr, 0, P<TypeParam>(0, 0), TypeParam(1000)));
}

// ---------------------------------------------------------------------------------------------
// Instance differences

TEST(Geometry2DPolylineInt, PointsPointComparesRoundedDistances)
{
    // Distances 2.236 and 2.0 both round to 2: the first stays.
    const Vec2<int> pts[] = {{1, 2}, {2, 0}};
    unsigned int index = kUnwritten;
    // The second point is nearer in exact terms, squared distance 4 against 5, but after rounding
    // it is not strictly nearer, so it does not replace the first.
    EXPECT_EQ(Vec2<int>(1, 2), Geometry2D<int>::PointsPoint(pts, 2, Vec2<int>(0, 0), &index));
    EXPECT_EQ(0u, index);
    const Vec2<double> dpts[] = {{1, 2}, {2, 0}};
    // double keeps 2.236 and 2.0 apart, so the same points give the other answer.
    EXPECT_EQ(Vec2<double>(2, 0), Geometry2D<double>::PointsPoint(dpts, 2, Vec2<double>(0, 0), &index));
    EXPECT_EQ(1u, index);
}

TEST(Geometry2DPolylineFloat, FindPointComparesOrdered)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vec2<float> pts[] = {{nan, 1}, {-0.0f, 1}};
    // Entry 0 holds a NaN, which equals nothing, and -0.0 equals 0.0. A comparison of the bytes
    // would miss entry 1.
    EXPECT_EQ(1u, Geometry2D<float>::FindPoint(pts, 2, Vec2<float>(0.0f, 1)));
    // A NaN is not found even though entry 0 holds one.
    EXPECT_EQ(0xFFFFFFFFu, Geometry2D<float>::FindPoint(pts, 2, Vec2<float>(nan, 1)));
}

// The test below passes filters, so it needs the platform set up by the fixture. The other tests
// on single instances pass none and do without it.
class Geometry2DPolylineIntLimits : public qortest::PlatformTest {};

TEST_F(Geometry2DPolylineIntLimits, StartingBestDistances)
{
    // The only candidate lies 2^31 away on both axes: squared distance 2^63.
    const Vec2<int> v[] = {{5, 5}, {5, 5}};
    // 5 - (INT_MIN + 5) is 2^31, one more than INT_MAX, so the differences need more than 32 bits.
    // Each square is 2^62.
    const Vec2<int> far(INT_MIN + 5, INT_MIN + 5);
    unsigned int segment = kUnwritten;
    // The plain search starts at 2^63 - 1 and never takes it.
    EXPECT_EQ(Vec2<int>(0, 0), Geometry2D<int>::PolylinePoint(v, 2, far, &segment, false));
    EXPECT_EQ(kUnwritten, segment);
    // The filtered one starts at 2^64 - 1.
    const auto r = Geometry2D<int>::PolylinePoint(
        v, 2, far, [](const Vec2<int>&, const Vec2<int>&, const Vec2<int>&, bool&) { return true; }, &segment, false);
    EXPECT_EQ(Vec2<int>(5, 5), r.point);
    // 2^63 fits the unsigned distance type but not a signed 64-bit one.
    EXPECT_EQ(9223372036854775808u, r.squareDistance);
    EXPECT_EQ(0u, segment);
    // The segment output may be null in the filtered search too.
    const auto none = Geometry2D<int>::PolylinePoint(
        v, 2, far, [](const Vec2<int>&, const Vec2<int>&, const Vec2<int>&, bool&) { return false; }, nullptr, false);
    // With the only candidate rejected, the starting value comes back, which also shows that it is
    // 2^64 - 1.
    EXPECT_EQ(18446744073709551615u, none.squareDistance);
    const auto f = Geometry2D<float>::PolylinePoint(
        nullptr, 0, Vec2<float>(),
        [](const Vec2<float>&, const Vec2<float>&, const Vec2<float>&, bool&) { return true; });
    EXPECT_EQ(FLT_MAX, f.squareDistance);
}

TEST(Geometry2DPolylineInt, WideToleranceDoesNotWrap)
{
    // right + tolerance passes INT_MAX; the test still holds.
    const Vec2<int> v[] = {{0, 0}, {10, 0}};
    // The right edge is 10 + 2147483647. Wrapped to 32 bits it would be negative, the box would be
    // empty and the point would be missed.
    EXPECT_TRUE(Geometry2D<int>::PointOnPolyline(v, 2, Vec2<int>(2000000000, 0), INT_MAX));
    // The same on the left: the edge is at -2147483647, and -2000000000 lies inside it.
    EXPECT_TRUE(Geometry2D<int>::PointOnPolyline(v, 2, Vec2<int>(-2000000000, 5), INT_MAX));
}

} // namespace

} // namespace Geometry2DPolyline_test
} // namespace
