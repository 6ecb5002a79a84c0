// Geometry of the live route and positions along it: the path between two distances, the track,
// the outline, enclosing boxes, the stretch inside an area against a densified walk, ferry and toll
// tests per instruction, routing coordinates, samples by distance and time against a walk of the
// links, and positions from the start and the destination. Routes are described from text and
// their legacy containers filled as the calculation fills them.
#include "support/DescribedRouteSys.h"
#include "support/PlatformFixture.h"
#include "support/SdkObjectTest.h"

#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/PathImpl.h>
#include <Engine/Navigation/RouteSys.h>

#include <Platform/Math/Math.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RoutePreferencesModule.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace RouteSysGeometry_test {

using qortest::At;
using qortest::Degrees;
using qortest::ThreeLinks;
using qortest::DescribedRouteSys;
using qortest::LinkText;
using qortest::Metres;
using qortest::RouteText;

// Integer units per degree: latitude 45.5 is 145600000 and longitude 10.25 is 32800000.
constexpr double kUnits = 3200000.0;

// A Degrees pair is (latitude, longitude) while the vector holds longitude in x and latitude in y,
// hence the swap. Rounding instead of cutting off matters because a product such as 45.001 times
// the scale may land just below its whole number.
pz::Vec2<int> Units(const Degrees& p)
{
    return pz::Vec2<int>(int(std::lround(p.second * kUnits)), int(std::lround(p.first * kUnits)));
}

// The SDK copies the coordinates the paths and samples hold.
class RouteGeometry : public qortest::SdkObjectTest {
protected:
    // The route's static data goes first, so that the base class finishes with none of it left.
    void TearDown() override
    {
        CRouteSys::ReleaseStaticData();
        SdkObjectTest::TearDown();
    }
    // EXPECT is used for the description because ASSERT returns without a value and cannot stand
    // in a function that returns one; a route that failed to describe is still handed back.
    pz::shared_ptr<DescribedRouteSys> Make(const std::vector<LinkText>& links = ThreeLinks())
    {
        pz::shared_ptr<DescribedRouteSys> route = pz::make_shared<DescribedRouteSys>();
        EXPECT_TRUE(route->Describe(RouteText(links)));
        return route;
    }
};

// The points of a path as (latitude, longitude).
std::vector<Degrees> PointsOf(const qor::IPath& path)
{
    std::vector<Degrees> out;
    // A path without a list yields no points, so the size check in ExpectNear reports it instead
    // of a crash.
    const qor::IList<qor::ICoordinates>* list = path.GetCoordinates();
    for (int i = 0; list && i < list->GetCount(); ++i)
        out.emplace_back(list->GetItem(i)->GetLatitude(), list->GetItem(i)->GetLongitude());
    return out;
}

// The point metres along a route of points, walked on its geometry, and the vertices strictly
// inside (from, to): what a path between two distances must hold.
struct Walk {
    // The two vectors run in parallel: at[k] is the distance of vertices[k] from the start, and it
    // never falls as k grows. Point and Path rely on both.
    std::vector<Degrees> vertices;
    std::vector<double> at; // metres from the start
    explicit Walk(const std::vector<LinkText>& links)
    {
        double d = 0.0;
        for (const LinkText& link : links)
            for (size_t k = 0; k < link.points.size(); ++k) {
                // Lengths are summed within a link only; the step from one link's end to the next
                // link's start adds nothing.
                if (k > 0)
                    d += Metres(link.points[k - 1], link.points[k]);
                // Neighbouring links share a point. It is kept once, as a path over the whole
                // route has to hold it once.
                if (!vertices.empty() && vertices.back() == link.points[k])
                    continue;
                vertices.push_back(link.points[k]);
                at.push_back(d);
            }
    }
    // Finds the first segment that ends at or after the distance and interpolates linearly in it:
    // 25 m into a segment running from 100 to 200 m gives the ratio 0.25. A distance past the end
    // gives the last vertex, which absorbs the rounding of the route's total.
    Degrees Point(double metres) const
    {
        for (size_t k = 1; k < vertices.size(); ++k)
            if (metres <= at[k]) {
                // Two vertices at the same distance would divide by zero; the ratio 0 takes the
                // earlier one.
                const double r = at[k] > at[k - 1] ? (metres - at[k - 1]) / (at[k] - at[k - 1]) : 0.0;
                return Degrees(vertices[k - 1].first + r * (vertices[k].first - vertices[k - 1].first),
                               vertices[k - 1].second + r * (vertices[k].second - vertices[k - 1].second));
            }
        return vertices.back();
    }
    std::vector<Degrees> Path(double from, double to) const
    {
        std::vector<Degrees> out{Point(from)};
        // The ends are added separately, so a vertex within a centimetre of one is left out. From
        // 0, the first vertex is therefore not listed twice.
        for (size_t k = 0; k < vertices.size(); ++k)
            if (at[k] > from + 0.01 && at[k] < to - 0.01)
                out.push_back(vertices[k]);
        out.push_back(Point(to));
        return out;
    }
};

void ExpectNear(const std::vector<Degrees>& actual, const std::vector<Degrees>& expected, double tolerance,
                const std::string& what)
{
    // The loop indexes both vectors, so unequal sizes must stop here. ASSERT leaves this helper
    // but not the calling test, which goes on with its next row.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].first, expected[i].first, tolerance) << what << " point " << i;
        EXPECT_NEAR(actual[i].second, expected[i].second, tolerance) << what << " point " << i;
    }
}

// --- the path between two distances ---

TEST_F(RouteGeometry, PathOutsideTheRouteOrWithoutOneIsRefused)
{
    const pz::shared_ptr<DescribedRouteSys> route = Make();
    const int total = int(route->Total());
    // The refusals cover a negative end, a start or an end past the total, a reversed stretch and
    // an empty one. Even at the destination, total to total is empty and refused.
    const struct {
        int from, to;
    } cases[] = {{-1, 10}, {total + 1, total + 2}, {0, -1}, {50, 50}, {60, 50}, {0, total + 1}, {total, total}};
    for (const auto& c : cases) {
        qor::IPath* path = nullptr;
        EXPECT_EQ(route->GetPath(c.from, c.to, path), -12) << c.from << ".." << c.to;
        EXPECT_EQ(path, nullptr);
    }
    DescribedRouteSys empty;
    qor::IPath* path = nullptr;
    // Without a route the answer is -18 although 0 to 10 is a well-formed stretch.
    EXPECT_EQ(empty.GetPath(0, 10, path), -18);
    EXPECT_EQ(path, nullptr);
}

TEST_F(RouteGeometry, PathFollowsTheGeometryBetweenTheProjectedEnds)
{
    const std::vector<LinkText> links = ThreeLinks();
    const pz::shared_ptr<DescribedRouteSys> route = Make(links);
    // The walk is built from the described points alone and uses nothing of the route's own
    // lengths, so it is an independent measure of the result.
    const Walk walk(links);
    const int total = int(route->Total());
    const struct {
        int from, to;
        const char* what;
    } cases[] = {
        {0, total, "whole route: every point once"},
        {120, 300, "inside the bent link: two projected points and the bend between"},
        {30, 80, "inside the first link"},
        {50, total - 40, "from the first link into the last"},
        {150, 500, "from the bent link into the last"},
    };
    for (const auto& c : cases) {
        qor::IPath* path = nullptr;
        ASSERT_EQ(route->GetPath(c.from, c.to, path), 0) << c.what;
        // Stored lengths are rounded: the ends may lie up to a metre off (1e-5 degree).
        ExpectNear(PointsOf(*path), walk.Path(c.from, c.to), 1e-5, c.what);
        // The caller owns the path it was handed and must release it in every round.
        path->Release();
    }
}

TEST_F(RouteGeometry, PathHoldsTheOnlyReferenceOnItsList)
{
    const pz::shared_ptr<DescribedRouteSys> route = Make();
    qor::IPath* path = nullptr;
    ASSERT_EQ(route->GetPath(0, int(route->Total()), path), 0);
    // The reference count is read through the implementation's list type, hence the cast.
    const auto* list = dynamic_cast<const qorImpl::CPath::TCoordinateList*>(path->GetCoordinates());
    ASSERT_NE(list, nullptr);
    // One reference means that the path took over the list instead of adding its own count;
    // releasing the path then frees the list as well.
    EXPECT_EQ(list->GetRefCount(), 1);
    // Altitude 0 without one in the geometry.
    EXPECT_EQ(list->GetItem(0)->GetAltitude(), 0.0);
    path->Release();
}

TEST_F(RouteGeometry, PathOverALinkThatCannotBePlacedFailsAndShortOfMemoryGivesMinus14)
{
    // A link of one point cannot be matched.
    std::vector<LinkText> links = ThreeLinks();
    links.insert(links.begin() + 1, LinkText{{At(1)}, "d=40,0,0 t=4,0,0", 0});
    const pz::shared_ptr<DescribedRouteSys> route = Make(links);
    qor::IPath* path = nullptr;
    // Distance 120 lies beyond the first link of about 111 m and inside the inserted one, which is
    // described as 40 long. The range itself is valid, so the failure comes from placing the link.
    EXPECT_EQ(route->GetPath(10, 120, path), -1);
    EXPECT_EQ(path, nullptr);

    // No list, then no path (the last request of the query): neither is handed out. The link
    // walk's own state is not refused; it is no part of this query.
    const pz::shared_ptr<DescribedRouteSys> plain = Make();
    // A first, successful query counts the heap requests. Refusing the one with that number then
    // hits the last request, after the list has already been built.
    uint64 requests = 0;
    {
        qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
        ASSERT_EQ(plain->GetPath(0, int(plain->Total()), path), 0);
        requests = counting.Requests();
    }
    path->Release();
    path = nullptr;
    // The default plan makes the query fail at its list; the second lets the list succeed and
    // fails the path. In the second case the finished list must not be handed out either.
    for (const pz::MemMgr::PFaultPlan& plan : {pz::MemMgr::PFaultPlan{}, qortest::ScopedHeapFaults::Kth(requests)}) {
        int result;
        {
            // The faults end with this block, so the comparisons after it run with normal memory.
            qortest::ScopedHeapFaults faults(plan);
            result = plain->GetPath(0, int(plain->Total()), path);
            // Without this check a plan that refused nothing would go unnoticed as the cause of a
            // wrong result.
            EXPECT_GT(faults.Refused(), 0u);
        }
        EXPECT_EQ(result, -14);
        EXPECT_EQ(path, nullptr);
    }
}

// --- the track, the outline and the boxes ---

TEST_F(RouteGeometry, TrackInDegreesAtAltitudeZeroWithItsRepeatsAndMinus15WithoutOne)
{
    const pz::shared_ptr<DescribedRouteSys> route = Make();
    qor::IPath* path = nullptr;
    EXPECT_EQ(route->GetTrack(path), -15);
    route->m_prefModule = IRoutePreferencesModule::Produce(nullptr);
    ASSERT_TRUE(route->m_prefModule);
    // A preferences module alone is not enough; as long as it holds no track the answer stays -15.
    EXPECT_EQ(route->GetTrack(path), -15);
    // The first point is given twice on purpose. The last one is 3200 units east and 6400 north of
    // it, which is 0.001 and 0.002 degrees.
    TRouteTrackPoints track = {pz::Vec2<int>(32000000, 144000000), pz::Vec2<int>(32000000, 144000000),
                               pz::Vec2<int>(32003200, 144006400)};
    route->m_prefModule->SetTrackData(&track, nullptr, nullptr, false);
    ASSERT_EQ(route->GetTrack(path), 0);
    const qor::IList<qor::ICoordinates>* list = path->GetCoordinates();
    // Three items show that the repeated point is kept and not merged.
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_DOUBLE_EQ(list->GetItem(2)->GetLatitude(), 45.002);
    EXPECT_DOUBLE_EQ(list->GetItem(2)->GetLongitude(), 10.001);
    EXPECT_EQ(list->GetItem(2)->GetAltitude(), 0.0);
    path->Release();
}

TEST_F(RouteGeometry, PolygonAppendsEveryLinkPointSharedEndsTwice)
{
    const std::vector<LinkText> links = ThreeLinks();
    const pz::shared_ptr<DescribedRouteSys> route = Make(links);
    // The list starts with a point of its own, to show that GetPolygon appends and does not clear.
    pz::vector<pz::Vec2<double>> points = {pz::Vec2<double>(1.0, 2.0)};
    route->GetPolygon(points);
    // Every link contributes its points in full, so the point shared by two links appears twice,
    // unlike in GetPath. Each pair is turned round, since the polygon holds longitude in x.
    std::vector<pz::Vec2<double>> expected = {pz::Vec2<double>(1.0, 2.0)};
    for (const LinkText& link : links)
        for (const Degrees& p : link.points)
            expected.push_back(pz::Vec2<double>(p.second, p.first));
    ASSERT_EQ(points.size(), expected.size());
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR(points[i].y, expected[i].y, 1e-9) << i;
    }
    DescribedRouteSys empty;
    // Without a route the list passed in stays as it is.
    empty.GetPolygon(points);
    EXPECT_EQ(points.size(), expected.size());
}

// Widens a fresh box point by point; without points it returns the default box, which the tests
// below use as the empty answer.
pz::Envelope<int> BoxOf(const std::vector<Degrees>& points)
{
    pz::Envelope<int> box;
    for (const Degrees& p : points)
        box.Compute(Units(p));
    return box;
}

TEST_F(RouteGeometry, RectangleOfAPartHoldsItsPathAndNothingPastTheEnd)
{
    const std::vector<LinkText> links = ThreeLinks();
    const pz::shared_ptr<DescribedRouteSys> route = Make(links);
    const Walk walk(links);
    const int total = int(route->Total());
    // Without arguments the answer is the envelope stored in the description, in integer units,
    // and not a box computed from a stretch.
    EXPECT_EQ(route->GetRectEnclosePath(), route->Description().GetEnvelopeIN());
    // The stored first link is a whole metre long; a from at its end belongs to the next link.
    const int firstEnd = int(route->m_pathLinks.back().m_length);
    const struct {
        unsigned from, to;
        // Where the walk ends for the comparison: to itself, except in the last row, where to lies
        // 1000 m past the end and the walk stops at the total.
        double pathTo;
        const char* what;
    } cases[] = {
        {0, unsigned(total), double(total), "the whole route"},
        {120, 300, 300, "inside the bent link"},
        {30, 500, 500, "across links"},
        {unsigned(firstEnd), 200, 200, "from a link's end: the next link"},
        {150, unsigned(total) + 1000, double(total), "to past the end: every later link whole"},
    };
    for (const auto& c : cases) {
        const pz::Envelope<int> box = route->GetRectEnclosePath(c.from, c.to);
        const pz::Envelope<int> expected = BoxOf(walk.Path(c.from, c.pathTo));
        // A metre of rounding: about 30 units of latitude.
        EXPECT_NEAR(box.left, expected.left, 40) << c.what;
        EXPECT_NEAR(box.right, expected.right, 40) << c.what;
        EXPECT_NEAR(box.top, expected.top, 40) << c.what;
        EXPECT_NEAR(box.bottom, expected.bottom, 40) << c.what;
    }
    // A start at the total belongs to no link any more, since a link's end counts for the next
    // link and here there is none. The box stays empty.
    EXPECT_EQ(route->GetRectEnclosePath(unsigned(total), unsigned(total) + 10), pz::Envelope<int>());
    EXPECT_EQ(route->GetRectEnclosePath(unsigned(total) + 5, unsigned(total) + 10), pz::Envelope<int>());
    DescribedRouteSys empty;
    EXPECT_EQ(empty.GetRectEnclosePath(), pz::Envelope<int>());
    // Both forms answer the empty box when there is no route.
    EXPECT_EQ(empty.GetRectEnclosePath(0, 100), pz::Envelope<int>());
}

// --- the stretch inside an area ---

// A route point's first and last distance inside visible, walked every 0.1 m.
pz::Interval<int> DensifiedWalk(const Walk& walk, const std::function<bool(const pz::Vec2<int>&)>& visible)
{
    const double total = walk.at.back();
    // Distance 0 is a valid hit, so -1 marks that nothing has been found yet.
    double first = -1.0, last = -1.0;
    // Adding 0.1 repeatedly gathers a small error, so the last step may fall just short of the
    // total; the callers allow a metre for it.
    for (double x = 0.0; x <= total; x += 0.1) {
        const Degrees p = walk.Point(x);
        if (visible(Units(p))) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    // The first and last hit are all that counts. If the route leaves the area and comes back, the
    // stretch outside in between is part of the interval.
    return first < 0 ? pz::Interval<int>() : pz::Interval<int>(int(std::lround(first)), int(std::lround(last)));
}

TEST_F(RouteGeometry, IntervalInsideAnAreaMatchesADensifiedWalk)
{
    const std::vector<LinkText> links = ThreeLinks();
    const pz::shared_ptr<DescribedRouteSys> route = Make(links);
    const Walk walk(links);
    const int total = int(route->Total());
    const auto box = [](const Degrees& a, const Degrees& b) { return pz::Envelope<int>(Units(a), Units(b)); };
    // Points of a disc: the area's box alone would take in more of the route.
    const auto disc = [](const Degrees& c, double radius) {
        const pz::Vec2<int> centre = Units(c);
        return [centre, radius](const pz::Vec2<int>& p) {
            // The radius is in degrees and is scaled to units. East and north have the same scale,
            // so the shape is round in units but not in metres.
            return std::hypot(double(p.x - centre.x), double(p.y - centre.y)) <= radius * kUnits;
        };
    };
    const struct {
        const char* what;
        pz::Envelope<int> area;
        std::function<bool(const pz::Vec2<int>&)> inside;
    } cases[] = {
        {"around the whole route", box(At(-1, -1), At(6, 2)), nullptr},
        {"the middle", box(At(1.5, -1), At(3.5, 2)), nullptr},
        {"the bend only", box(At(1.9, 0.1), At(2.1, 0.9)), nullptr},
        {"a disc inside a wide box", box(At(-1, -1), At(6, 2)), disc(At(2, 0.5), 0.0006)},
        {"off the route", box(At(10, 10), At(11, 11)), nullptr},
    };
    for (const auto& c : cases) {
        const pz::Envelope<int> area = c.area;
        // Rows without their own predicate use the closed box test, so points on the border count
        // as inside. Smaller y is the top here: top is the southern edge.
        const std::function<bool(const pz::Vec2<int>&)> inside =
            c.inside ? c.inside : [area](const pz::Vec2<int>& p) {
                return p.x >= area.left && p.x <= area.right && p.y >= area.top && p.y <= area.bottom;
            };
        const pz::Interval<int> expected = DensifiedWalk(walk, inside);
        // The route gets the area's box in addition to the predicate. In the disc row the box
        // takes in the whole route, so the predicate alone narrows the stretch.
        const pz::Interval<int> actual = route->GetRouteIntervalInsideArea(
            pz::function<bool, const pz::Vec2<int>&>([&inside](const pz::Vec2<int>& p) { return inside(p); }), area);
        // Holds for the empty answer as well, since the default interval is not reversed.
        EXPECT_LE(actual.low, actual.high) << c.what;
        if (expected == pz::Interval<int>()) {
            EXPECT_EQ(actual, pz::Interval<int>()) << c.what;
            continue;
        }
        // Samples every 5 m and metres rounded per link: the found stretch lies inside the true
        // one by less than a sample step.
        EXPECT_GE(actual.low, expected.low - 1) << c.what;
        // The search from the start can be late by one step of 5 m plus a metre of rounding; the
        // one from the destination can stop early by the same amount.
        EXPECT_LE(actual.low, expected.low + 6) << c.what;
        EXPECT_LE(actual.high, expected.high + 1) << c.what;
        EXPECT_GE(actual.high, expected.high - 6) << c.what;
    }
    const pz::Interval<int> whole = route->GetRouteIntervalInsideArea(
        pz::function<bool, const pz::Vec2<int>&>([](const pz::Vec2<int>&) { return true; }),
        box(At(-1, -1), At(6, 2)));
    // With nothing hidden the ends are exact: the whole stretch runs from 0 to the total without a
    // sampling gap.
    EXPECT_EQ(whole, pz::Interval<int>(0, total));
    // An area of the destination alone touches the last link's box at its corner: the closed test
    // samples that link, so the stretch is the whole last link.
    const pz::Envelope<int> corner = box(At(5, 1), At(5, 1));
    const pz::Interval<int> touching = route->GetRouteIntervalInsideArea(
        pz::function<bool, const pz::Vec2<int>&>([](const pz::Vec2<int>&) { return true; }), corner);
    // The stored links run from the destination back to the start, so front() is the last link
    // driven.
    EXPECT_EQ(touching, pz::Interval<int>(total - int(route->m_pathLinks.front().m_length), total));
}

TEST_F(RouteGeometry, IntervalPassesOverPointPairsUnderAMetre)
{
    // The route starts with a pair 0.5 m long, then runs on for 111 m.
    const std::vector<LinkText> links = {{{At(0), At(0.0045), At(1)}, "", 0}, {{At(1), At(2)}, "", 0}};
    const pz::shared_ptr<DescribedRouteSys> route = Make(links);
    const pz::Envelope<int> everywhere(Units(At(-1, -1)), Units(At(3, 1)));
    // Both points are exact vertices, and the predicate compares them for equality, so a sample
    // beside a vertex does not match.
    const pz::Vec2<int> start = Units(At(0)), end = Units(At(2));
    // Only the very first and last points: the first belongs to the short pair alone, which is
    // never sampled, and a forward scan stops short of the last; so nothing is found.
    const pz::Interval<int> ends = route->GetRouteIntervalInsideArea(
        pz::function<bool, const pz::Vec2<int>&>(
            [start, end](const pz::Vec2<int>& p) { return p == start || p == end; }),
        everywhere);
    EXPECT_EQ(ends, pz::Interval<int>());
    // North of 55.6 m: the samples of the second pair, 5 m apart from its start, first reach it at
    // 60 m, and the short pair's half metre is not counted.
    const int north = Units(At(0.5)).y;
    const pz::Interval<int> half = route->GetRouteIntervalInsideArea(
        pz::function<bool, const pz::Vec2<int>&>([north](const pz::Vec2<int>& p) { return p.y >= north; }),
        everywhere);
    // The sample 55 m into the second pair lies 55.5 m from the start, just south of the line at
    // 55.6 m. The next one, at 60 m, is the first hit and becomes the low end.
    EXPECT_EQ(half, pz::Interval<int>(60, int(route->Total())));
}

TEST_F(RouteGeometry, IntervalLeavesEveryGeometryAsItWasAndIsEmptyWithoutARoute)
{
    const pz::shared_ptr<DescribedRouteSys> route = Make();
    // The coordinates are copied as values. Copies of the pointers would follow any change made to
    // the points and compare equal after it.
    std::vector<std::vector<pz::Vec2<int>>> before;
    for (const CRDRouteLink* link : route->Links()) {
        before.emplace_back();
        for (const ICoordinate* c : link->GetGeometryRaw())
            before.back().push_back(c->Vec2iN());
    }
    // Nothing visible: both scans walk every link to its end.
    route->GetRouteIntervalInsideArea(
        pz::function<bool, const pz::Vec2<int>&>([](const pz::Vec2<int>&) { return false; }),
        pz::Envelope<int>(pz::Vec2<int>(0, 0), pz::Vec2<int>(INT_MAX, INT_MAX)));
    size_t i = 0;
    for (const CRDRouteLink* link : route->Links()) {
        std::vector<pz::Vec2<int>> after;
        for (const ICoordinate* c : link->GetGeometryRaw())
            after.push_back(c->Vec2iN());
        // Comparing in order also catches a geometry left reversed by the scan from the
        // destination, not just moved points.
        EXPECT_EQ(after, before[i++]);
    }
    DescribedRouteSys empty;
    EXPECT_EQ(empty.GetRouteIntervalInsideArea(
                  pz::function<bool, const pz::Vec2<int>&>([](const pz::Vec2<int>&) { return true; }),
                  pz::Envelope<int>(pz::Vec2<int>(0, 0), pz::Vec2<int>(INT_MAX, INT_MAX))),
              pz::Interval<int>());
}

// --- ferries and tolls ---

TEST_F(RouteGeometry, FerryAndTollPerInstructionTakeTheElementsLinksAfterItsFirstAndTheNextFirst)
{
    // Elements: links 0-1 | 2-3 | 4; instruction i covers its element's links after the first and
    // the next element's first.
    std::vector<LinkText> links = {{{At(0), At(1)}, "", 0}, {{At(1), At(2)}, "", 0}, {{At(2), At(3)}, "", 1},
                                   {{At(3), At(4)}, "", 0}, {{At(4), At(5)}, "", 1}};
    // The closing 1 of links 2 and 4 opens a new element there, which gives the split named above.
    const pz::shared_ptr<DescribedRouteSys> route = Make(links);
    const size_t instructions = route->m_pathSegments.size();
    // The cases expect instructions 0, 1 and 2, so there must be at least three.
    ASSERT_GE(instructions, 3u);
    std::vector<CRDRouteLink*> driving = route->Links();
    ASSERT_EQ(driving.size(), 5u);

    // Which instructions answer true with only driving link d marked.
    const auto marked = [&](size_t d, bool ferry) {
        // Every link is reset first, so that the mark of the call before cannot add an instruction
        // to this answer.
        for (CRDRouteLink* link : driving) {
            link->m_attributes.m_eClass = IRDRouteLinkAttributes::EClass(5);
            link->m_attributes.m_bTollway = false;
        }
        // Odd links get class 23 and even ones 24, so both are tried as ferries over the five
        // links; class 5 is the neutral one.
        if (ferry)
            driving[d]->m_attributes.m_eClass = IRDRouteLinkAttributes::EClass(d % 2 ? 23 : 24);
        else
            driving[d]->m_attributes.m_bTollway = true;
        std::vector<int> out;
        for (int i = 0; i < int(instructions); ++i)
            if (ferry ? route->HasFerryConnections(i) : route->HasTollRoads(i))
                out.push_back(i);
        // The index -1 asks about the whole route and must be true wherever the mark lies.
        EXPECT_TRUE(ferry ? route->HasFerryConnections(-1) : route->HasTollRoads(-1));
        // One past the last instruction answers false instead of reading beyond the list.
        EXPECT_FALSE(ferry ? route->HasFerryConnections(int(instructions)) : route->HasTollRoads(int(instructions)));
        return out;
    };
    // Instruction 0 is the departure (its element has no links: the next one's first), 1 covers
    // link 1 and link 2 that opens the next element, 2 covers links 3 and 4.
    const struct {
        size_t link;
        std::vector<int> instructions;
    } cases[] = {{0, {0}}, {1, {1}}, {2, {1}}, {3, {2}}, {4, {2}}};
    // Ferry and toll are asked with the same marks and must pick the same instruction, because
    // both go by the same span of links.
    for (const auto& c : cases) {
        EXPECT_EQ(marked(c.link, true), c.instructions) << "ferry on link " << c.link;
        EXPECT_EQ(marked(c.link, false), c.instructions) << "toll on link " << c.link;
    }
    for (CRDRouteLink* link : driving)
        link->m_attributes.m_bTollway = false;
    // With the tolls cleared on all links the question for the whole route turns false, so the
    // answer follows the links' current state and is not remembered.
    EXPECT_FALSE(route->HasTollRoads(-1));
    DescribedRouteSys empty;
    EXPECT_FALSE(empty.HasTollRoads(-1));
    EXPECT_FALSE(empty.HasFerryConnections(-1));
}

// --- routing coordinates ---

TEST_F(RouteGeometry, CoordinatesProducedInTheirThreeForms)
{
    // Degrees are given latitude first, whereas the form with a vector further down takes
    // longitude first.
    const pz::shared_ptr<ICoordinate> plain = ICoordinate::Produce(45.5, 10.25);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->IsValid());
    EXPECT_FALSE(plain->HasAltitude());
    // Without an altitude the getter returns -32640 and not 0, so HasAltitude has to be asked
    // before the value is used.
    EXPECT_EQ(plain->GetAltitude(), -32640.0);
    EXPECT_EQ(plain->GetLatitude(), 45.5);
    EXPECT_EQ(plain->GetLongitude(), 10.25);

    const pz::shared_ptr<ICoordinate> high = ICoordinate::Produce(45.5, 10.25, 812.0);
    ASSERT_TRUE(high);
    EXPECT_TRUE(high->HasAltitude());
    EXPECT_EQ(high->GetAltitude(), 812.0);

    // Divided by 3200000 per degree, x gives longitude 10.25 and y gives latitude 45.5.
    const pz::shared_ptr<ICoordinate> units = ICoordinate::Produce(pz::Vec2<int>(32800000, 145600000));
    ASSERT_TRUE(units);
    EXPECT_TRUE(units->IsValid());
    EXPECT_FALSE(units->HasAltitude());
    EXPECT_DOUBLE_EQ(units->GetLatitude(), 45.5);
    EXPECT_DOUBLE_EQ(units->GetLongitude(), 10.25);
}

// --- samples by distance and time ---

struct Sample {
    double lat, lon;
    int distance, time;
};

// Copies the values out, so the tests can release the list before they check them.
std::vector<Sample> SamplesOf(const qor::IList<qor::TimeDistanceCoordinate>& list)
{
    std::vector<Sample> out;
    for (int i = 0; i < list.GetCount(); ++i) {
        const qor::TimeDistanceCoordinate* s = list.GetItem(i);
        out.push_back({s->coordinates->GetLatitude(), s->coordinates->GetLongitude(), s->distance, s->time});
    }
    return out;
}

// Per link (driving order): metres, speed (m/s) and turn cost; the time at a distance walked as
// the route reckons it: whole links with their turn cost, then the part of the link reached.
struct TimeWalk {
    struct Link {
        double metres, speed, cost;
    };
    std::vector<Link> links;
    double SecondsAt(double metres) const
    {
        double d = 0.0, t = 0.0;
        for (const Link& l : links) {
            // Skips the link together with its turn cost, so this walk fits samples by distance;
            // by time such a cost counts.
            if (l.metres == 0.0)
                continue;
            // A distance exactly at a link's end still belongs to that link, before its turn cost.
            // With the speeds below, 222 m gives 11.1 + 22.2 = 33.3 s, while a metre further on
            // the 3 s cost of the second link is included.
            if (metres <= d + l.metres)
                return t + (metres - d) / l.speed;
            d += l.metres;
            t += l.metres / l.speed + l.cost;
        }
        // Past the last link the full time is returned, including that link's cost.
        return t;
    }
};

class RouteSamples : public RouteGeometry {
protected:
    // Five straight links of 111 m, speeds 10, 5, 20, 10, 8 m/s, turn costs 0, 3, 0, 7, 0 s.
    pz::shared_ptr<DescribedRouteSys> Timed(TimeWalk& walk)
    {
        // The links meet end to end on one meridian, so latitude rises evenly with distance, which
        // the distance test uses.
        std::vector<LinkText> links;
        for (int k = 0; k < 5; ++k)
            links.push_back({{At(k), At(k + 1)}, "", 0});
        const pz::shared_ptr<DescribedRouteSys> route = Make(links);
        const double speeds[] = {10, 5, 20, 10, 8}, costs[] = {0, 3, 0, 7, 0};
        size_t i = 0;
        // Links() returns driving order, so speeds[i] and costs[i] go to the i-th link from the
        // start.
        for (CRDRouteLink* link : route->Links()) {
            link->m_attributes.m_dSpeedMS = speeds[i];
            link->m_turnCost = int32(costs[i]);
            // The walk takes the length from the route's link and not from the geometry, so both
            // reckon with the same rounding and the tolerances can stay small.
            walk.links.push_back({double(link->GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll)), speeds[i],
                                  costs[i]});
            ++i;
        }
        return route;
    }
};

TEST_F(RouteSamples, ByDistanceEveryStepWithTheLastAtToAndTimesWithTurnCosts)
{
    TimeWalk times;
    const pz::shared_ptr<DescribedRouteSys> route = Timed(times);
    const int total = int(route->Total());
    // The steps range from one metre to longer than the stretch. From 150 to 160 by 100 leaves two
    // samples, the start and the end; 37 to 420 by 50 gives 37, 87 and so on to 387, then 420.
    const struct {
        int from, to, step;
    } cases[] = {{0, total, 100}, {37, 420, 50}, {150, 160, 100}, {0, total, 1}, {10, total, 111}};
    for (const auto& c : cases) {
        qor::IList<qor::TimeDistanceCoordinate>* list = nullptr;
        ASSERT_EQ(route->GetTimeDistanceCoordinates(c.from, c.to, c.step, true, list), 0) << c.from;
        ASSERT_NE(list, nullptr);
        const std::vector<Sample> samples = SamplesOf(*list);
        list->Release();
        // Every step from from, then to itself.
        std::vector<int> expected;
        // The comparison is strict, so an end that falls on a step is not listed twice.
        for (int x = c.from; x < c.to; x += c.step)
            expected.push_back(x);
        expected.push_back(c.to);
        ASSERT_EQ(samples.size(), expected.size()) << c.from << ".." << c.to << " by " << c.step;
        for (size_t i = 0; i < samples.size(); ++i) {
            EXPECT_NEAR(samples[i].distance, expected[i], 1) << i;
            EXPECT_NEAR(samples[i].time, times.SecondsAt(expected[i]), 1.0) << i;
            // Five equal links cover 0.005 degrees in all, so the latitude is the share of the
            // total: halfway it is 45.0025.
            EXPECT_NEAR(samples[i].lat, 45.0 + 0.001 * expected[i] / (double(total) / 5.0), 2e-5) << i;
        }
        // Earlier samples may be a metre off through rounding, but the last one has to carry the
        // requested end exactly.
        EXPECT_EQ(samples.back().distance, c.to);
    }
}

TEST_F(RouteSamples, ByTimeEveryStepSecondsOfTheWalk)
{
    TimeWalk times;
    const pz::shared_ptr<DescribedRouteSys> route = Timed(times);
    const int total = int(route->Total());
    qor::IList<qor::TimeDistanceCoordinate>* list = nullptr;
    // The range stays in metres; with false only the step changes its meaning, to 10 seconds.
    ASSERT_EQ(route->GetTimeDistanceCoordinates(0, total, 10, false, list), 0);
    const std::vector<Sample> samples = SamplesOf(*list);
    list->Release();
    // Sample k lies k x 10 s into the links' travel times, each with its turn cost: spread over
    // the link it ends, so the sample's own time is that of the driving part reached.
    std::vector<std::pair<int, double>> expected; // metres, seconds
    double before = 0.0, metres = 0.0, seconds = 0.0;
    for (const TimeWalk::Link& l : times.links) {
        // The turn cost counts as part of the link's span: the second link takes 22.2 s of driving
        // plus 3 s, 25.2 s together.
        const double measure = l.metres / l.speed + l.cost;
        // Starts at the first multiple of 10 not before the link. The second link begins at 11.1
        // s, so its first sample is the one at 20 s.
        for (double at = std::ceil(before / 10.0) * 10.0; at < before + measure; at += 10.0) {
            // For that sample the ratio is 8.9 / 25.2, about 0.353, so it lies 39 m into the link.
            // Driving there takes 7.8 s, so its own time is about 18.9 s and not 20.
            const double ratio = (at - before) / measure;
            expected.emplace_back(int(std::lround(metres + ratio * l.metres)), seconds + ratio * l.metres / l.speed);
        }
        before += measure;
        metres += l.metres;
        seconds += measure;
    }
    // The end of the stretch is always the last sample, whatever the step.
    expected.emplace_back(total, times.SecondsAt(total));
    ASSERT_EQ(samples.size(), expected.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        EXPECT_NEAR(samples[i].distance, expected[i].first, 1) << i;
        EXPECT_NEAR(samples[i].time, expected[i].second, 1.0) << i;
    }
}

TEST_F(RouteSamples, AZeroLengthLinkIsSkippedByDistanceButItsCostCountsByTime)
{
    std::vector<LinkText> links = {{{At(0), At(1)}, "", 0},
                                   {{At(1), At(1, 0.0001)}, "d=0,0,0 t=0,0,0 cost=60", 0},
                                   {{At(1, 0.0001), At(2, 0.0001)}, "", 0}};
    const pz::shared_ptr<DescribedRouteSys> route = Make(links);
    for (CRDRouteLink* link : route->Links())
        link->m_attributes.m_dSpeedMS = 10.0;
    const int total = int(route->Total());
    qor::IList<qor::TimeDistanceCoordinate>* list = nullptr;
    // The step is longer than the route, which leaves the start and the end.
    ASSERT_EQ(route->GetTimeDistanceCoordinates(0, total, 1000, true, list), 0);
    std::vector<Sample> samples = SamplesOf(*list);
    list->Release();
    ASSERT_EQ(samples.size(), 2u);
    // About 222 m at 10 m/s make 22 s; the 60 s of the link without length do not appear.
    EXPECT_NEAR(samples[1].time, total / 10.0, 1.0);

    ASSERT_EQ(route->GetTimeDistanceCoordinates(0, total, 1000, false, list), 0);
    samples = SamplesOf(*list);
    list->Release();
    ASSERT_EQ(samples.size(), 2u);
    // The same request by time yields about 82 s for the same end point, so the two modes differ
    // here by design.
    EXPECT_NEAR(samples[1].time, total / 10.0 + 60.0, 1.0);
}

TEST_F(RouteSamples, ALinkWithoutSpeedTakesItsTurnCostAlone)
{
    std::vector<LinkText> links = {{{At(0), At(1)}, "", 0}, {{At(1), At(2)}, "cost=4", 0}, {{At(2), At(3)}, "", 0}};
    const pz::shared_ptr<DescribedRouteSys> route = Make(links);
    std::vector<CRDRouteLink*> driving = route->Links();
    driving[0]->m_attributes.m_dSpeedMS = 10.0;
    // At speed 0 a plain division of length by speed would be infinite; such a link must add its 4
    // s and nothing for its length.
    driving[1]->m_attributes.m_dSpeedMS = 0.0;
    driving[2]->m_attributes.m_dSpeedMS = 10.0;
    const int total = int(route->Total());
    // The middle link's length is not needed, because its driving time must not count.
    const double first = driving[0]->GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll);
    const double third = driving[2]->GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll);
    for (const bool byDistance : {true, false}) {
        qor::IList<qor::TimeDistanceCoordinate>* list = nullptr;
        ASSERT_EQ(route->GetTimeDistanceCoordinates(0, total, 100000, byDistance, list), 0) << byDistance;
        const std::vector<Sample> samples = SamplesOf(*list);
        list->Release();
        ASSERT_FALSE(samples.empty());
        // About 11.1 + 4 + 11.1 = 26.2 s at the destination in both modes.
        EXPECT_NEAR(samples.back().time, first / 10.0 + 4.0 + third / 10.0, 1.0) << byDistance;
    }
}

TEST_F(RouteSamples, BadRequestsLeaveTheListNull)
{
    TimeWalk times;
    const pz::shared_ptr<DescribedRouteSys> route = Timed(times);
    const int total = int(route->Total());
    // A bad range answers -12 and a step of zero or less answers -15. Such a step would never
    // reach the end of the stretch.
    const struct {
        int from, to, step, result;
    } cases[] = {{100, 100, 10, -12}, {-1, 50, 10, -12}, {0, total + 1, 10, -12}, {60, 50, 10, -12},
                 {0, 100, 0, -15},    {0, 100, -5, -15}};
    for (const auto& c : cases)
        for (const bool byDistance : {true, false}) {
            // The pointer starts with a value that is not null and is never followed. It shows
            // that the call sets the output to null itself when it refuses.
            auto* list = reinterpret_cast<qor::IList<qor::TimeDistanceCoordinate>*>(1);
            EXPECT_EQ(route->GetTimeDistanceCoordinates(c.from, c.to, c.step, byDistance, list), c.result)
                << c.from << ".." << c.to << " by " << c.step;
            EXPECT_EQ(list, nullptr);
        }
    DescribedRouteSys empty;
    qor::IList<qor::TimeDistanceCoordinate>* list = nullptr;
    EXPECT_EQ(empty.GetTimeDistanceCoordinates(0, 10, 1, true, list), -18);

    // A link that cannot be placed: -1.
    std::vector<LinkText> links = ThreeLinks();
    links.insert(links.begin() + 1, LinkText{{At(1)}, "d=40,0,0 t=4,0,0", 0});
    const pz::shared_ptr<DescribedRouteSys> broken = Make(links);
    // The stretch covers the whole route, so the link with one point has to be placed and the
    // query fails there.
    EXPECT_EQ(broken->GetTimeDistanceCoordinates(0, int(broken->Total()), 10, true, list), -1);
    EXPECT_EQ(list, nullptr);

    {
        // The arguments are valid here, so the refused memory is what leads to -14.
        qortest::ScopedHeapFaults faults(pz::MemMgr::PFaultPlan{});
        EXPECT_EQ(route->GetTimeDistanceCoordinates(0, total, 10, true, list), -14);
    }
    EXPECT_EQ(list, nullptr);
}

// --- positions from the start and from the destination ---

TEST_F(RouteSamples, PositionsByDistanceAndTimeAndFromTheDestination)
{
    const std::vector<LinkText> links = ThreeLinks();
    const pz::shared_ptr<DescribedRouteSys> route = Make(links);
    const Walk walk(links);
    const int total = int(route->Total());
    // The whole travel time is the upper limit for requests by time, as the total length is for
    // those by distance.
    const int seconds = int(route->Description().GetTimeDistance().GetTimeS(IRDTimeDistance::ETDTAll));
    const uint32 count = route->Description().GetRouteLinksCount();

    pz::Vec2<int> point;
    // No answer below holds 99, so a pair the call had not filled in would be noticed.
    pz::pair<uint32, uint32> where(99, 99);
    // The third argument is the link to count from; -1 means the start of the route.
    ASSERT_EQ(route->GetPositionOnRoute(total, point, -1, true, &where), 0);
    EXPECT_EQ(point, Units(links.back().points.back()));
    // The pair holds the number of links passed and the segment within the link reached. At the
    // destination that is still the last link, not one past it.
    EXPECT_EQ(where.first, count - 1);
    EXPECT_EQ(where.second, 0u);

    ASSERT_EQ(route->GetPositionOnRoute(0, point, -1, false, &where), 0);
    EXPECT_EQ(point, Units(links.front().points.front()));
    EXPECT_EQ(where, (pz::pair<uint32, uint32>(0, 0)));

    // Inside the bent link: its third segment, one link walked.
    const int intoBend = int(route->m_pathLinks.back().m_length) + 250;
    ASSERT_EQ(route->GetPositionOnRoute(intoBend, point, -1, true, &where), 0);
    // The tolerance of 40 units is about a metre, the rounding of the stored lengths.
    EXPECT_NEAR(point.x, Units(walk.Point(intoBend)).x, 40);
    EXPECT_NEAR(point.y, Units(walk.Point(intoBend)).y, 40);
    EXPECT_EQ(where, (pz::pair<uint32, uint32>(1, 2)));
    // Counted from link 1: the same point 1 link earlier.
    ASSERT_EQ(route->GetPositionOnRoute(250, point, 1, true, &where), 0);
    EXPECT_NEAR(point.y, Units(walk.Point(intoBend)).y, 40);
    // The link number is relative to the link counted from, so it is 0 here, while the segment
    // within the link is unchanged.
    EXPECT_EQ(where, (pz::pair<uint32, uint32>(0, 2)));

    // The rows go past the length, past the travel time and past the last link. In the last row
    // the value fits the route but not what remains of it from link 2 on.
    const struct {
        int value, firstLink;
        bool byDistance;
        int result;
    } errors[] = {{-1, -1, true, -12}, {total + 1, -1, true, -12}, {seconds + 1, -1, false, -12},
                  {10, int(count), true, -12}, {10, int(count) + 5, true, -12}, {total, 2, true, -12}};
    // Passing null for the pair is allowed when the caller needs just the point.
    for (const auto& e : errors)
        EXPECT_EQ(route->GetPositionOnRoute(e.value, point, e.firstLink, e.byDistance, nullptr), e.result)
            << e.value << " from link " << e.firstLink;

    // Counting runs from the destination: 0 is the last point and the total is the first.
    ASSERT_EQ(route->GetReversePositionOnRoute(0, point), 0);
    EXPECT_EQ(point, Units(links.back().points.back()));
    ASSERT_EQ(route->GetReversePositionOnRoute(total, point), 0);
    EXPECT_EQ(point, Units(links.front().points.front()));
    // Total minus a distance from the start names the same point as that distance, which ties this
    // method to GetPositionOnRoute.
    ASSERT_EQ(route->GetReversePositionOnRoute(total - intoBend, point), 0);
    EXPECT_NEAR(point.y, Units(walk.Point(intoBend)).y, 40);
    // Values outside 0 to the total are refused and not moved to the nearer end.
    EXPECT_EQ(route->GetReversePositionOnRoute(-1, point), -12);
    EXPECT_EQ(route->GetReversePositionOnRoute(total + 1, point), -12);

    DescribedRouteSys empty;
    EXPECT_EQ(empty.GetPositionOnRoute(0, point, -1, true, nullptr), -18);
    EXPECT_EQ(empty.GetReversePositionOnRoute(0, point), -18);
}

} // namespace RouteSysGeometry_test
} // namespace
