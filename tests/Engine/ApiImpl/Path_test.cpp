/*
 * Exercises CPath against the fake SDK: how it shares or copies a coordinate list, how length,
 * area and marker follow that list, and how CloneStartEnd and CloneReverse build new paths. Test
 * data is written as Geo triples in degrees, made into a reference-counted list by MakeList and
 * into a path by PathTest::Make, then read back through Read, Waypoints, NameOf and MarkerPoints.
 * Positions are mostly compared in integer engine units through Units, so floating-point noise in
 * degrees does not fail a test. Heap paths and clones are released by the test that asked for
 * them; paths declared as locals are not.
 */
#include "support/FakeSdkFixture.h"
#include <DBTools/WGS84Utils.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MarkerImpl.h>
#include <Engine/ApiImpl/PathImpl.h>

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace {
namespace Path_test {

using qorImpl::CCoordinates;
using qorImpl::CPath;
using Point = pz::Vec2<int>;
using CoordinateList = CPath::TCoordinateList;

constexpr double kUnits = 3200000.0;

struct Geo {
    double lat, lon, alt;
};

// The caller owns one reference to the returned list and must Release it, which it may do as soon
// as a path holds its own.
CoordinateList* MakeList(const std::vector<Geo>& points)
{
    auto* list = new CoordinateList();
    for (const Geo& g : points)
        list->AppendItem(CCoordinates(g.lat, g.lon, g.alt));
    return list;
}

// A path without a list gives an empty vector, because the loop tests the pointer before it asks
// for a count.
std::vector<Geo> Read(const qor::IPath& path)
{
    std::vector<Geo> out;
    const qor::IList<qor::ICoordinates>* list = path.GetCoordinates();
    for (int i = 0; list && i < list->GetCount(); ++i)
        out.push_back({list->GetItem(i)->GetLatitude(), list->GetItem(i)->GetLongitude(),
                       list->GetItem(i)->GetAltitude()});
    return out;
}

std::vector<int> Waypoints(const qor::IPath& path) { return path.GetWayPoints().ToStd(); }

// Longitude becomes x and latitude y, the reverse of their order in Geo.
Point Units(const Geo& g) { return Point(qorImpl::DegreesToUnits(g.lon), qorImpl::DegreesToUnits(g.lat)); }

std::string NameOf(const qor::IPath& path) { return path.GetName()->ConvertToString(0, -1); }

class PathTest : public qortest::FakeSdkTest {
protected:
    // A path sharing a list of its own making; the test keeps no reference to the list.
    CPath* Make(const std::vector<Geo>& points, const std::vector<int>& waypoints = {})
    {
        CoordinateList* list = MakeList(points);
        qorImpl::CListImpl<int, int> w;
        for (int i : waypoints)
            w.AppendItem(i);
        // The final true makes the path share the list, so the path holds its own reference and
        // MakeList's can be dropped on the next line. The caller of Make releases the path.
        auto* path = new CPath(*list, &w, true);
        list->Release();
        return path;
    }
};

TEST_F(PathTest, EqualsMeansTheSameListAndAssignSharesNameAndList)
{
    const std::vector<Geo> points{{48.0, 11.0, 0}, {48.001, 11.0, 0}};
    CPath* a = Make(points);
    CPath* b = Make(points);
    EXPECT_FALSE(a->Equals(*b)) << "equal values in separate lists";
    // A default path has no list at all, not an empty one: it is invalid and hands out null until
    // Assign gives it one.
    CPath c;
    EXPECT_FALSE(c.IsValid());
    EXPECT_EQ(c.GetCoordinates(), nullptr);
    EXPECT_EQ(c.Assign(*a), 0);
    EXPECT_TRUE(c.Equals(*a));
    EXPECT_EQ(c.GetCoordinates(), a->GetCoordinates());
    // The name is set once from each side, since a name copied by Assign would pass one direction
    // but not both.
    ASSERT_EQ(c.SetName(*qor::String("Ridge").getConst()), 0);
    EXPECT_EQ(NameOf(*a), "Ridge");
    ASSERT_EQ(a->SetName(*qor::String("Valley").getConst()), 0);
    EXPECT_EQ(NameOf(c), "Valley");
    a->Release();
    // The shared list outlives the path that made it.
    EXPECT_EQ(Read(c).size(), 2u);
    b->Release();
}

TEST_F(PathTest, SetSharesTheCallersListOrCopiesIt)
{
    CoordinateList* list = MakeList({{1.0, 2.0, 0}, {1.5, 2.5, 0}});
    CPath shared(*list, nullptr, true);
    CPath copied(*list, nullptr, false);
    EXPECT_EQ(shared.GetCoordinates(), list);
    EXPECT_NE(copied.GetCoordinates(), list);
    EXPECT_EQ(Read(copied).size(), 2u);
    // From here the sharing path's own reference is what keeps the list alive.
    list->Release();
    EXPECT_EQ(Read(shared).size(), 2u);
}

TEST_F(PathTest, AreaIsOrderedInEngineUnits)
{
    CPath* path = Make({{48.2, 11.5, 0}, {48.0, 11.0, 0}, {48.1, 11.7, 0}});
    const pz::Envelope<int> e = path->GetArea();
    // The order checks matter because the min and max below would hide swapped edges. Together
    // they fix top as the smallest latitude and bottom as the largest, here 48.0 and 48.2, so y
    // grows northwards.
    EXPECT_LE(e.left, e.right);
    EXPECT_LE(e.top, e.bottom);
    EXPECT_EQ(std::min(e.left, e.right), qorImpl::DegreesToUnits(11.0));
    EXPECT_EQ(std::max(e.left, e.right), qorImpl::DegreesToUnits(11.7));
    EXPECT_EQ(std::min(e.top, e.bottom), qorImpl::DegreesToUnits(48.0));
    EXPECT_EQ(std::max(e.top, e.bottom), qorImpl::DegreesToUnits(48.2));
    path->Release();
}

TEST_F(PathTest, LengthSumsRoundedSegmentsAndIsCached)
{
    // A single point has no segment, so its length is 0, the same as for a path without a list.
    CPath* one = Make({{48.0, 11.0, 0}});
    EXPECT_EQ(one->GetLength(), 0u);
    one->Release();
    CPath empty;
    EXPECT_EQ(empty.GetLength(), 0u);

    const std::vector<Geo> abc{{48.0, 11.0, 0}, {48.0005, 11.0003, 0}, {48.0012, 11.0001, 0}};
    CPath* path = Make(abc);
    // Each segment is measured in whole metres and then added, so the expected value must be built
    // the same way; rounding the exact total once could differ by a metre.
    const unsigned expected = CWGS84Utils::GetDistMFromWGS84(Units(abc[0]), Units(abc[1])) +
                              CWGS84Utils::GetDistMFromWGS84(Units(abc[1]), Units(abc[2]));
    EXPECT_EQ(path->GetLength(), expected);
    // Within the local plane's error of the ellipsoid's geodesics (and half a metre per segment).
    const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
    double s1 = 0, s2 = 0;
    g.Inverse(abc[0].lat, abc[0].lon, abc[1].lat, abc[1].lon, s1);
    g.Inverse(abc[1].lat, abc[1].lon, abc[2].lat, abc[2].lon, s2);
    // The two segments are about 60 m and 79 m, so the tolerance comes to roughly 1.7 m: half a
    // metre of rounding for each, plus 0.5 percent for the plane.
    EXPECT_NEAR(path->GetLength(), s1 + s2, 1.0 + 0.005 * (s1 + s2));
    // Asking again must give the same number, now that the length has already been worked out.
    EXPECT_EQ(path->GetLength(), expected);
    path->Release();
}

// A path over the application's list follows the list's edits: length and drawn coordinates.
TEST_F(PathTest, EditsOfASharedListRefreshLengthAndMarker)
{
    CoordinateList* list = MakeList({{48.0, 11.0, 0}, {48.001, 11.0, 0}});
    CPath path(*list, nullptr, true);
    // This first call matters: it leaves a computed length behind, which the append below has to
    // make stale.
    const unsigned before = path.GetLength();
    ASSERT_GT(before, 100u);
    list->AppendItem(CCoordinates(48.002, 11.0, 0));
    EXPECT_EQ(path.GetLength(), before + CWGS84Utils::GetDistMFromWGS84(Units({48.001, 11.0, 0}), Units({48.002, 11.0, 0})));
    EXPECT_EQ(path.GetArea().bottom > path.GetArea().top ? path.GetArea().bottom : path.GetArea().top,
              qorImpl::DegreesToUnits(48.002));
    // Changes an item in place, without adding or removing one, so the path must notice edits
    // inside the list's items too. The last segment grows from about 111 m to 222 m, making 333 m
    // in all against a bound of 2 * 111 + 100 = 322.
    list->GetItemAccess(2)->SetLatitude(48.003);
    EXPECT_GT(path.GetLength(), 2 * before + 100);
    const auto& parts = path.GetMarker()->GetCore()->m_parts;
    ASSERT_FALSE(parts.empty());
    // With fewer than three drawn points the value falls back to 0, which fails the comparison
    // instead of reading past the end.
    EXPECT_EQ(parts[0].coordinates.size() >= 3 ? parts[0].coordinates[2].y : 0, qorImpl::DegreesToUnits(48.003));
    list->Release();
}

// Metres north of (48, 11) at which the local plane says d metres.
double LatitudeAtMetres(unsigned d)
{
    const Point origin = Units({48.0, 11.0, 0});
    for (int u = 0; u < 20000; ++u)
        if (CWGS84Utils::GetDistMFromWGS84(origin, Point(origin.x, origin.y + u)) == d)
            return 48.0 + u / kUnits;
    ADD_FAILURE() << "no point at " << d << " m";
    return 48.0;
}

TEST_F(PathTest, CloneWithStartEqualToEndLoopsOrGoesOutAndBack)
{
    struct Case {
        unsigned endsApart;
        bool loop;
    };
    // The limit is inclusive: ends 50 m apart are joined into a loop, while 51 m apart the way
    // back retraces the path.
    for (const Case& c : {Case{50, true}, Case{51, false}}) {
        SCOPED_TRACE(c.endsApart);
        // A triangle east and back whose last point is endsApart metres north of the first.
        const std::vector<Geo> points{{48.0, 11.0, 0}, {48.0, 11.01, 100}, {48.005, 11.005, 200},
                                      {LatitudeAtMetres(c.endsApart), 11.0, 300}};
        CPath* path = Make(points);
        ASSERT_EQ(path->SetName(*qor::String("Loop").getConst()), 0);
        const CCoordinates start(48.0, 11.004, 0); // on segment 0
        qor::IPath* out = nullptr;
        ASSERT_EQ(path->CloneStartEnd(start, start, out), 0);
        ASSERT_NE(out, nullptr);
        const std::vector<Geo> got = Read(*out);
        const Point s = Units({48.0, 11.004, 0});
        // Both cases share the outward part. The loop then goes through point 0, giving 6 points;
        // the retraced way lists point 3 a second time and returns over 2 and 1, giving 8.
        std::vector<Point> want{s, Units(points[1]), Units(points[2]), Units(points[3])};
        if (c.loop)
            want.push_back(Units(points[0]));
        else
            want.insert(want.end(), {Units(points[3]), Units(points[2]), Units(points[1])});
        want.push_back(s);
        std::vector<Point> gotUnits;
        for (const Geo& g : got)
            gotUnits.push_back(Units(g));
        EXPECT_EQ(gotUnits, want);
        // The start lies 0.004 of 0.01 degrees along segment 0, whose altitude climbs from 0 to
        // 100, so 40 is interpolated. The altitude 0 passed in with start is not used.
        EXPECT_NEAR(got.front().alt, 40.0, 1e-3);
        EXPECT_NEAR(got.back().alt, 40.0, 1e-3);
        // The clone's waypoints are its first and last index: 0 and 5 for the loop, 0 and 7 for
        // the way out and back.
        EXPECT_EQ(Waypoints(*out), (std::vector<int>{0, static_cast<int>(got.size()) - 1}));
        EXPECT_EQ(NameOf(*out), "Loop");
        EXPECT_FALSE(out->Equals(*path));
        out->Release();
        path->Release();
    }
}

TEST_F(PathTest, CloneBetweenTwoPointsAndEndBeforeStart)
{
    const std::vector<Geo> open{{48.0, 11.0, 0}, {48.0, 11.01, 10}, {48.0, 11.02, 20}, {48.0, 11.03, 30}};
    CPath* path = Make(open);
    // Point a lies slightly north of the path and is projected onto it, so the clone starts at
    // latitude 48.0, not 48.0001.
    const CCoordinates a(48.0001, 11.005, 0), b(48.0, 11.025, 0);
    qor::IPath* out = nullptr;
    ASSERT_EQ(path->CloneStartEnd(a, b, out), 0);
    std::vector<Geo> got = Read(*out);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(Units(got[0]), Units({48.0, 11.005, 0}));
    EXPECT_EQ(Units(got[1]), Units(open[1]));
    EXPECT_EQ(Units(got[2]), Units(open[2]));
    EXPECT_EQ(Units(got[3]), Units({48.0, 11.025, 0}));
    EXPECT_NEAR(got[0].alt, 5.0, 1e-3);
    EXPECT_NEAR(got[3].alt, 25.0, 1e-3);
    out->Release();

    out = nullptr;
    // On an open path there is no way from a later start to an earlier end, so the call fails with
    // -15 and leaves out as it was.
    EXPECT_EQ(path->CloneStartEnd(b, a, out), -15);
    EXPECT_EQ(out, nullptr);
    path->Release();

    // Closed: the end before the start wraps through the path's end.
    const std::vector<Geo> closed{{48.0, 11.0, 0}, {48.0, 11.01, 0}, {48.01, 11.01, 0}, {48.01, 11.0, 0}, {48.0, 11.0, 0}};
    path = Make(closed);
    const CCoordinates late(48.01, 11.005, 0), early(48.0, 11.005, 0);
    ASSERT_EQ(path->CloneStartEnd(late, early, out), 0);
    got = Read(*out);
    std::vector<Point> gotUnits;
    for (const Geo& g : got)
        gotUnits.push_back(Units(g));
    // The closing point is listed twice, as closed[4] and again as closed[0], because the wrap
    // joins the tail of the path to its head without merging equal points.
    EXPECT_EQ(gotUnits, (std::vector<Point>{Units({48.01, 11.005, 0}), Units(closed[3]),
                                            Units(closed[4]), Units(closed[0]), Units({48.0, 11.005, 0})}));
    out->Release();
    path->Release();
}

TEST_F(PathTest, ClonesOfPathsWithoutSegmentsFail)
{
    const CCoordinates p(48.0, 11.0, 0);
    CPath empty;
    qor::IPath* out = nullptr;
    // A missing list and a list of one point are refused alike, as neither has a segment to
    // project onto.
    EXPECT_EQ(empty.CloneStartEnd(p, p, out), -15);
    EXPECT_EQ(empty.CloneReverse(out), -15);
    CPath* one = Make({{48.0, 11.0, 0}});
    EXPECT_EQ(one->CloneStartEnd(p, p, out), -15);
    EXPECT_EQ(out, nullptr);
    one->Release();
}

TEST_F(PathTest, CloneReverseKeepsWaypointsOnTheirCoordinates)
{
    std::vector<Geo> points;
    // The altitude stores the original index, so the reversed order can be read straight from it.
    for (int i = 0; i < 10; ++i)
        points.push_back({48.0 + i * 0.001, 11.0, double(i)});
    CPath* path = Make(points, {0, 5});
    ASSERT_EQ(path->SetName(*qor::String("Back").getConst()), 0);
    qor::IPath* out = nullptr;
    ASSERT_EQ(path->CloneReverse(out), 0);
    const std::vector<Geo> got = Read(*out);
    ASSERT_EQ(got.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(got[i].alt, 9 - i);
    // Index i moves to 9 - i: waypoint 0 becomes 9 and waypoint 5 becomes 4. They are then listed
    // in ascending order, not in the order they were mapped.
    EXPECT_EQ(Waypoints(*out), (std::vector<int>{4, 9}));
    EXPECT_EQ(NameOf(*out), "Back");
    out->Release();
    path->Release();
}

// The points the path's marker draws (its part 0), in engine units.
std::vector<Point> MarkerPoints(const CPath& path)
{
    std::vector<Point> out;
    const qorImpl::CMarker* marker = path.GetMarker();
    const qorImpl::CMarkerCore* core = marker ? marker->GetCore() : nullptr;
    if (core && !core->m_parts.empty())
        for (unsigned i = 0, n = core->m_parts[0].Size(); i < n; ++i)
            out.push_back(core->m_parts[0].coordinates[i]);
    return out;
}

// Each request of a clone refused in turn: a clone is handed out whole (its list, its marker's
// points and its name) or not at all with -14.
TEST_F(PathTest, ClonesWithoutMemoryFailAndLeaveOutUnset)
{
    CPath* path = Make({{48.0, 11.0, 0}, {48.0, 11.01, 0}, {48.0, 11.02, 0}}, {0, 2});
    ASSERT_EQ(path->SetName(*qor::String("Trail").getConst()), 0);
    const CCoordinates a(48.0, 11.005, 0), b(48.0, 11.015, 0);
    for (bool reverse : {false, true}) {
        qortest::RefusalSweep sweep;
        // Every step repeats the clone with another request refused, and the sweep ends when Next
        // returns false.
        while (sweep.Next()) {
            SCOPED_TRACE(std::string(reverse ? "reverse" : "start-end") + ", refused request " +
                         std::to_string(sweep.Step()));
            qor::IPath* out = nullptr;
            int result;
            {
                // The guard lives for this block alone, so the allocations made by the checks
                // below are not refused.
                auto refusing = sweep.Refusing();
                result = reverse ? path->CloneReverse(out) : path->CloneStartEnd(a, b, out);
            }
            if (result != 0) {
                EXPECT_EQ(result, -14);
                EXPECT_EQ(out, nullptr);
                // There is nothing to release here, since a failed clone leaves out null.
                continue;
            }
            ASSERT_NE(out, nullptr);
            const auto& clone = static_cast<const CPath&>(*out);
            std::vector<Point> listed;
            for (const Geo& g : Read(clone))
                listed.push_back(Units(g));
            // Three points are right for both kinds of clone: start, middle point and end for one,
            // the three reversed points for the other.
            EXPECT_EQ(listed.size(), 3u);
            EXPECT_EQ(MarkerPoints(clone), listed);
            EXPECT_EQ(NameOf(clone), "Trail");
            out->Release();
        }
        // Guards against a sweep that refused nothing and would therefore pass without testing a
        // failure.
        EXPECT_GT(sweep.RefusedSteps(), 0u);
    }
    path->Release();
}

} // namespace Path_test
} // namespace
