/*
 * Checks how a route turns a recorded path into track points, control points and elevations for
 * its preferences module, and how it fetches the map tiles of its waypoints. The track tests give
 * a path to Init, run Preprocess or Execute, then read the module; the expected values mostly come
 * from calling the path's splitter directly. The tile tests replace the download, the map service
 * state and the clock, so a test decides when a download ends and when a retry timer fires.
 */
#include "support/ApiThreadFixture.h"
#include "support/CaptureLog.h"
#include "support/FakeSdkFixture.h"
#include "support/LinkRouteTestSupport.h"
#include "support/RouteStateSupport.h"
#include <Engine/ApiImpl/PathImpl.h>
#include <Engine/Navigation/RouteSys.h>
#include <DBTools/DBTools.h>
#include <QTreeTools/QTreeDef.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RoutePreferencesModule.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
namespace RouteSysTrack_test {

class TrackRoute : public CRouteSys {
public:
    using CRoutingEngine::m_prefModule;
    using CRoutingEngine::m_state;
    using CRoutingEngine::m_waypoints;
    // Returned by reference, so that a test can put its own tools in the route before Preprocess
    // uses them.
    pz::shared_ptr<CDBTools>& EngineTools() { return CRoutingEngine::m_dbTools; }
};

TrackRoute& Open(const pz::shared_ptr<CRouteSys>& route) { return static_cast<TrackRoute&>(*route); }

using Points = std::vector<pz::Vec2<int>>;

// A path over the coordinates (latitude, longitude pairs) with those waypoint indexes.
pz::shared_ptr<qorImpl::CPath> MakePath(const std::vector<std::pair<double, double>>& coordinates,
                                        const std::vector<int>& waypoints)
{
    qorImpl::CPath::TCoordinateList list;
    for (const auto& c : coordinates)
        list.AppendItem(qorImpl::CCoordinates(c.first, c.second, 0.0));
    qorImpl::CListImpl<int, int> indexes;
    for (int w : waypoints)
        indexes.AppendItem(w);
    return qorImpl::CPath::Produce(list, &indexes, false);
}

// A straight walk north-east of n points about 110 m apart.
std::vector<std::pair<double, double>> Walk(int n)
{
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(48.0 + i * 0.001, 11.0 + i * 0.001);
    return out;
}

class RouteSysTrack : public qortest::FakeSdkTest {
protected:
    void TearDown() override
    {
        // The route's static data goes first, while the base fixture is still up.
        CRouteSys::ReleaseStaticData();
        qortest::FakeSdkTest::TearDown();
    }
    pz::shared_ptr<CRouteSys> MakeRoute(const qor::IPath* track, bool terrain = false)
    {
        qorImpl::CRoutePreferences preferences;
        preferences.SetBuildTerrainProfile(terrain, 0.0f);
        pz::shared_ptr<CRouteSys> route =
            CRouteSys::Create(qor::Listener<qor::IProgressListener>(), preferences, pz::shared_ptr<CRouteSys>(), false);
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failure is only
        // recorded here and the next step tests the pointer again.
        EXPECT_TRUE(route && route->Init(nullptr, track));
        // Tools the route already has are kept; only a route without them gets the unbound set.
        if (route && !Open(route).EngineTools())
            Open(route).EngineTools() = qortest::UnboundTools();
        return route;
    }
    static const IRoutePreferencesData& Data(const pz::shared_ptr<CRouteSys>& route)
    {
        // Preprocess leaves its results in this module, so the tests read them here and not from
        // the route.
        return Open(route).m_prefModule->data();
    }
    // What the splitter alone makes of one stretch.
    // The route's own choice of cutting (at loops, by default).
    static bool Split(const qorImpl::CPath& path, uint32 from, uint32 to, Points& points, std::vector<uint32>& cuts)
    {
        // Taken from default preferences, as MakeRoute's are, so that the expected cuts follow the
        // same setting as the route's.
        const bool accurate = qorImpl::CRoutePreferences().GetAccurateTrackMatch();
        pz::vector<pz::Vec2<int>> p;
        pz::vector<uint32> c;
        const pz::shared_ptr<CDBTools> tools = qortest::UnboundTools();
        // On failure the caller's vectors stay as they were.
        if (!qorImpl::CPath::SplitLoops(*path.GetCoordinates(), from, to, *tools, p, c, nullptr, accurate))
            return false;
        points.assign(p.begin(), p.end());
        cuts.assign(c.begin(), c.end());
        return true;
    }
};

TEST_F(RouteSysTrack, WithoutATrackNothingIsHandedOn)
{
    pz::shared_ptr<CRouteSys> route = MakeRoute(nullptr);
    route->Preprocess();
    EXPECT_EQ(Data(route).GetTrack(), nullptr);
    EXPECT_FALSE(route->IsOverTrack());
}

TEST_F(RouteSysTrack, TwoWaypointsMakeOneLegAsTheSplitterCutsIt)
{
    const pz::shared_ptr<qorImpl::CPath> path = MakePath(Walk(6), {0, 5});
    Points expectedPoints;
    std::vector<uint32> expectedCuts;
    ASSERT_TRUE(Split(*path, 0, 5, expectedPoints, expectedCuts));
    // Counted before Init. The route adds one reference and must give it back once Preprocess has
    // converted the track.
    const int32 references = path->GetRefCount();
    pz::shared_ptr<CRouteSys> route = MakeRoute(path.get());
    EXPECT_EQ(path->GetRefCount(), references + 1);
    route->Preprocess();
    ASSERT_NE(Data(route).GetTrack(), nullptr);
    EXPECT_EQ(Points(Data(route).GetTrack()->begin(), Data(route).GetTrack()->end()), expectedPoints);
    ASSERT_NE(Data(route).GetTrackCtrlPts(), nullptr);
    EXPECT_EQ(std::vector<uint32>(Data(route).GetTrackCtrlPts()->begin(), Data(route).GetTrackCtrlPts()->end()),
              expectedCuts);
    EXPECT_EQ(Data(route).GetTrackElevs(), nullptr) << "no terrain profile asked";
    EXPECT_FALSE(Data(route).IsTrackReached());
    EXPECT_EQ(route->GetTrack(), nullptr);
    EXPECT_EQ(path->GetRefCount(), references) << "the track is released";

    // A restart converts nothing again: the module keeps what it has.
    Open(route).m_prefModule->SetTrackData(nullptr, nullptr, nullptr, false);
    // The module was emptied by hand just before, so a track found after this second call could
    // only come from a second conversion.
    route->Preprocess();
    EXPECT_EQ(Data(route).GetTrack(), nullptr);
}

TEST_F(RouteSysTrack, ThreeWaypointsShareTheMiddlePointOnce)
{
    // The legs are 0..4 and 4..8, so coordinate 4 ends one and begins the other.
    const pz::shared_ptr<qorImpl::CPath> path = MakePath(Walk(9), {0, 4, 8});
    Points first, second;
    std::vector<uint32> firstCuts, secondCuts;
    ASSERT_TRUE(Split(*path, 0, 4, first, firstCuts));
    ASSERT_TRUE(Split(*path, 4, 8, second, secondCuts));
    pz::shared_ptr<CRouteSys> route = MakeRoute(path.get());
    route->Preprocess();
    ASSERT_NE(Data(route).GetTrack(), nullptr);
    const Points points(Data(route).GetTrack()->begin(), Data(route).GetTrack()->end());
    // Both stretches contain the shared point, so the joined track is one shorter than their sum:
    // two stretches of 5 points would give 9.
    ASSERT_EQ(points.size(), first.size() + second.size() - 1);
    EXPECT_EQ(points.front(), first.front());
    EXPECT_EQ(points.back(), second.back());
    EXPECT_EQ(std::count(points.begin(), points.end(), first.back()), 1) << "the shared point once";
    const std::vector<uint32> cuts(Data(route).GetTrackCtrlPts()->begin(), Data(route).GetTrackCtrlPts()->end());
    EXPECT_EQ(cuts.size(), firstCuts.size() + secondCuts.size() - 1)
        << "the first leg's last control point gives way to the second's first";
    // Control points are indexes into the joined track, so the last one must name its last point.
    // In a track of 9 points that is 8.
    EXPECT_EQ(cuts.back(), uint32(points.size() - 1));
}

TEST_F(RouteSysTrack, EdgeTracks)
{
    struct Case {
        const char* what;
        int coordinates;
        std::vector<int> waypoints;
        bool handed;              // track data reach the module
        Points points;            // when handed: expected points (empty: not checked)
        std::vector<uint32> cuts; // expected control points (empty: not checked)
    };
    // Swaps the order: the path takes latitude first, while engine points have longitude as x and
    // latitude as y.
    auto units = [](double latitude, double longitude) {
        return pz::Vec2<int>(qorImpl::DegreesToUnits(longitude), qorImpl::DegreesToUnits(latitude));
    };
    const Case cases[] = {
        {"no coordinates: released, no track data", 0, {}, false, {}, {}},
        {"no waypoint indexes: one leg over the whole track", 4, {}, true, {}, {}},
        {"one waypoint index: one leg over the whole track", 4, {2}, true, {}, {}},
        // The leg 2..9 lies beyond the four coordinates: the raw stretch 2..3, then 2 and 9.
        {"a failed split: raw coordinates and the two ends",
         4,
         {0, 2, 9},
         true,
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const pz::shared_ptr<qorImpl::CPath> path = MakePath(Walk(c.coordinates), c.waypoints);
        ASSERT_TRUE(path);
        const int32 references = path->GetRefCount();
        pz::shared_ptr<CRouteSys> route = MakeRoute(path.get());
        route->Preprocess();
        // Holds for the path without coordinates too: the reference is given back even when there
        // is nothing to convert.
        EXPECT_EQ(path->GetRefCount(), references);
        EXPECT_EQ(Data(route).GetTrack() != nullptr, c.handed);
        if (!c.handed)
            continue;
        const Points points(Data(route).GetTrack()->begin(), Data(route).GetTrack()->end());
        const std::vector<uint32> cuts(Data(route).GetTrackCtrlPts()->begin(), Data(route).GetTrackCtrlPts()->end());
        // Fewer than two indexes make no leg, so the whole track is expected as one, here 0..3.
        // The single index 2 leaves no cut of its own.
        if (c.waypoints.size() < 2) {
            Points whole;
            std::vector<uint32> wholeCuts;
            ASSERT_TRUE(Split(*path, 0, uint32(c.coordinates - 1), whole, wholeCuts));
            EXPECT_EQ(points, whole);
            EXPECT_EQ(cuts, wholeCuts);
        } else {
            Points first;
            std::vector<uint32> firstCuts;
            // The leg 0..2 can still be split, so its part of the expected result comes from the
            // splitter.
            ASSERT_TRUE(Split(*path, 0, 2, first, firstCuts));
            // Point 2 and its control point are dropped here because the failed leg brings them
            // again as its own start. Without this they would be expected twice.
            first.pop_back();
            firstCuts.pop_back();
            const std::vector<std::pair<double, double>> walk = Walk(4);
            // The failed leg asks for 2..9 but only coordinates 2 and 3 exist, so these two are
            // converted one by one.
            first.push_back(units(walk[2].first, walk[2].second));
            first.push_back(units(walk[3].first, walk[3].second));
            // For the failed leg the control points are its two waypoint indexes as given, 2 and
            // 9, although the path ends at 3.
            firstCuts.push_back(2);
            firstCuts.push_back(9);
            EXPECT_EQ(points, first);
            EXPECT_EQ(cuts, firstCuts);
        }
    }
}

TEST_F(RouteSysTrack, RawStretchRoundsHalfAwayFromZero)
{
    // 1/2048 degree is exactly 1562.5 engine units: the halves round away from zero.
    const double unit = 1.0 / 2048.0;
    // The leg 1..5 runs past the two coordinates, so its split fails and the raw conversion, whose
    // rounding is tested here, takes over.
    const pz::shared_ptr<qorImpl::CPath> path = MakePath({{-unit, 3 * unit}, {-3 * unit, unit}}, {0, 1, 5});
    pz::shared_ptr<CRouteSys> route = MakeRoute(path.get());
    route->Preprocess();
    ASSERT_NE(Data(route).GetTrack(), nullptr);
    const Points points(Data(route).GetTrack()->begin(), Data(route).GetTrack()->end());
    ASSERT_FALSE(points.empty());
    // Longitude 1/2048 degree is 1562.5 units. Rounding half to even would give 1562.
    EXPECT_EQ(points.back().x, 1563);
    // Latitude -3/2048 degree is -4687.5 units. Rounding half up would give -4687, so the two
    // checks together leave only rounding away from zero.
    EXPECT_EQ(points.back().y, -4688);
}

// Elevations only with the terrain profile asked and a map whose base values carry elevations.
TEST_F(RouteSysTrack, ElevationsNeedTheTerrainProfileAndAMapWithElevations)
{
    qortest::TRouteMapOptions options;
    options.speedsAndExtraInfo = true;
    options.elevationScale = 4;
    qortest::LinkRouteMap map(options);
    ASSERT_TRUE(map.IsValid());
    struct Case {
        bool terrain;
        bool elevationMap;
        bool expected;
    };
    // Only the first case has both the terrain profile and the map; each of the others lacks one
    // of them.
    const Case cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.terrain ? "terrain" : "no terrain") + (c.elevationMap ? ", elevations map" : ""));
        const pz::shared_ptr<qorImpl::CPath> path = MakePath(Walk(5), {0, 4});
        pz::shared_ptr<CRouteSys> route = MakeRoute(path.get(), c.terrain);
        // Without the elevations map the route keeps the tools that MakeRoute left in it.
        if (c.elevationMap) {
            Open(route).EngineTools() =
                CDBTools::CreateInstance(DBReader::eDBAccessDefault, map.Reader().shared_from_this());
        }
        route->Preprocess();
        // The track itself is converted in all three cases; only the elevations depend on the two
        // conditions.
        ASSERT_NE(Data(route).GetTrack(), nullptr);
        EXPECT_EQ(Data(route).GetTrackElevs() != nullptr, c.expected);
        if (c.expected) {
            // One elevation for each track point, so that both lists can be read with the same
            // index.
            EXPECT_EQ(Data(route).GetTrackElevs()->size(), Data(route).GetTrack()->size());
        }
    }
}

// The waypoint tiles check after an online result, with a fake download and the main timer
// ticked by hand.
class WaypointTiles : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        qortest::ApiThreadTest::SetUp();
        // From here on the timers read the fixture's clock, which moves only in Elapse.
        pz::MultiTimer::SetNowFunc(&Now);
        s_now = 1000000;
        CRouteSys::TWaypointsTilesHook& hook = CRouteSys::WaypointsTilesHook();
        hook.m_mapServiceOnline = [this] { return m_online; };
        // The fake never finishes a download by itself. It keeps both callbacks and the shared
        // result until the test calls Report.
        hook.m_download = [this](const pz::vector<uint64>& tiles, const pz::procedure<void>& success,
                                 const pz::procedure<void>& failure, const pz::shared_ptr<int32>& result) {
            ++m_downloads;
            m_tiles.assign(tiles.begin(), tiles.end());
            m_success = success;
            m_failure = failure;
            m_result = result;
        };
        hook.m_updateDrawing = [this] { ++m_redraws; };
        m_route = CRouteSys::Create(qor::Listener<qor::IProgressListener>(), qorImpl::CRoutePreferences(),
                                    pz::shared_ptr<CRouteSys>(), false);
        ASSERT_TRUE(m_route);
    }
    void TearDown() override
    {
        // The order matters: the route and the kept callbacks go first, then the hooks, which
        // point into this fixture and must not outlive it. Timers still waiting then get 4 x 600
        // ms of fake time to run out, and only after that does the real clock return.
        m_route.reset();
        m_success = m_failure = pz::procedure<void>();
        m_result.reset();
        CRouteSys::WaypointsTilesHook() = CRouteSys::TWaypointsTilesHook();
        for (int i = 0; i < 4; ++i)
            Elapse(600);
        pz::MultiTimer::SetNowFunc(nullptr);
        CRouteSys::ReleaseStaticData();
        qortest::ApiThreadTest::TearDown();
    }
    static int64 Now() { return s_now; }
    void Elapse(int ms)
    {
        // The clock counts microseconds, so 499 ms adds 499000. It moves before the tick, so
        // timers due within the step fire in it.
        s_now += int64(ms) * 1000;
        Tick();
    }
    void AddWaypoint(const pz::Vec2<int>& at, const pz::Vec2<int>& onLink)
    {
        // The constructor takes the point on the link and the waypoint's own coordinate is set
        // afterwards. A test passes (0, 0) as the link point for a waypoint that has none.
        TWayPoint waypoint(onLink);
        waypoint.SetCoordinate(at);
        // Inserting at the current count appends, which keeps the waypoints in the order of the
        // calls.
        Open(m_route).m_waypoints.InsertWaypoint(waypoint, Open(m_route).m_waypoints.GetCount(), false);
    }
    // Reports the download's end the way the observer does: the result, then the callback.
    void Report(int32 result)
    {
        ASSERT_TRUE(m_result);
        *m_result = result;
        (result == 0 ? m_success : m_failure)();
    }

    // Static because the timer is given the plain function Now, which has no fixture object to
    // read from.
    static inline int64 s_now = 0;
    bool m_online = true;
    int m_downloads = 0;
    int m_redraws = 0;
    std::vector<uint64> m_tiles;
    pz::procedure<void> m_success, m_failure;
    pz::shared_ptr<int32> m_result;
    pz::shared_ptr<CRouteSys> m_route;
};

TEST_F(WaypointTiles, IdsInWaypointOrderOneOrTwoPerWaypoint)
{
    // Grid ids of level 12: column | row << 16 | the level marker.
    const pz::Vec2<int> a(36000000, 160000000), b(36000100, 160000100), c(-200000000, -100000000);
    AddWaypoint(a, b);                    // on link in the same tile: still two ids
    AddWaypoint(c, pz::Vec2<int>(0, 0)); // no coordinate on a link: one id
    AddWaypoint(a, c);
    CRouteSys::CheckAndDownloadWaypointsTilesForTest(m_route);
    ASSERT_EQ(m_downloads, 1);
    auto id = [](const pz::Vec2<int>& p) { return uint64(qttools::CQTOps::m_QTDefs.GetTileId(p, 12)); };
    // Two ids for the first waypoint, one for the second, two for the third. Tiles that come up
    // again are neither merged nor sorted.
    EXPECT_EQ(m_tiles, std::vector<uint64>({id(a), id(b), id(c), id(a), id(c)}));
    // Shows that the first two ids really are one tile listed twice, so the list above does prove
    // that repeats are kept.
    EXPECT_EQ(id(a), id(b));
    for (uint64 t : m_tiles)
        EXPECT_EQ(t & 0x80000000u, 0x80000000u);
    // The shared result starts at 0, before any end is reported.
    EXPECT_TRUE(m_result && *m_result == 0);
}

TEST_F(WaypointTiles, NothingWhenOfflineOrGone)
{
    // A waypoint is present, so an empty list cannot be the reason that no download is asked.
    AddWaypoint(pz::Vec2<int>(1, 1), pz::Vec2<int>(2, 2));
    m_online = false;
    CRouteSys::CheckAndDownloadWaypointsTilesForTest(m_route);
    EXPECT_EQ(m_downloads, 0) << "the map service is offline";
    // Online again, so that only the missing route can stop the second request.
    m_online = true;
    pz::weak_ptr<CRouteSys> weak(m_route);
    m_route.reset();
    CRouteSys::CheckAndDownloadWaypointsTilesForTest(weak);
    EXPECT_EQ(m_downloads, 0) << "the route is gone";
}

TEST_F(WaypointTiles, SuccessWaitsWhileTheRouteRunsThenRedrawsOnce)
{
    AddWaypoint(pz::Vec2<int>(1, 1), pz::Vec2<int>(0, 0));
    CRouteSys::CheckAndDownloadWaypointsTilesForTest(m_route);
    ASSERT_EQ(m_downloads, 1);
    // Set before the report, so that the success callback finds the route still running and has to
    // wait.
    Open(m_route).m_state = CRoutingEngine::OnlineRequested;
    Report(0);
    EXPECT_EQ(m_redraws, 0);
    Elapse(499);
    EXPECT_EQ(m_redraws, 0) << "not before 500 ms";
    // A different running state than before, so the retry at 500 ms must wait on this one as well.
    Open(m_route).m_state = CRoutingEngine::OnlineNeeded;
    Elapse(1);
    EXPECT_EQ(m_redraws, 0) << "still running at the first retry";
    Open(m_route).m_state = CRoutingEngine::Ready;
    // The retry timer comes round again 500 ms after the first, finds the route ready and redraws.
    Elapse(500);
    EXPECT_EQ(m_redraws, 1);
    // Long enough for two more periods, so a timer that was left running would show up as another
    // redraw.
    Elapse(1000);
    EXPECT_EQ(m_redraws, 1) << "no further shots once done";
}

TEST_F(WaypointTiles, ARouteReleasedBeforeTheReportRedrawsNothing)
{
    AddWaypoint(pz::Vec2<int>(1, 1), pz::Vec2<int>(0, 0));
    CRouteSys::CheckAndDownloadWaypointsTilesForTest(m_route);
    // The success callback is still held by the fixture, so it runs after the route has gone and
    // must cope with that.
    m_route.reset();
    Report(0);
    Elapse(1000);
    EXPECT_EQ(m_redraws, 0);
}

TEST_F(WaypointTiles, FailureLogsAllButNothingToDo)
{
    struct Case {
        int32 result;
        size_t lines;
    };
    const Case cases[] = {{-35, 0}, {-24, 1}, {-1, 1}};
    AddWaypoint(pz::Vec2<int>(1, 1), pz::Vec2<int>(0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        // Asked anew for each case, which gives Report a fresh result and fresh callbacks.
        CRouteSys::CheckAndDownloadWaypointsTilesForTest(m_route);
        // Starts after the request, so only lines written during the report are counted.
        qortest::ScopedCaptureLog log;
        Report(c.result);
        const auto lines = log.Matching("waypoints tiles download failed ( " + std::to_string(c.result) + " )");
        EXPECT_EQ(lines.size(), c.lines);
        // The same count for this wider pattern means that no other line with this mark was
        // written beside the expected one.
        EXPECT_EQ(log.Matching("<SDK><").size(), c.lines);
        EXPECT_EQ(m_redraws, 0);
    }
}

// The worker's job is Execute: its first step converts the track, whatever the calculation
// after it makes of the request.
TEST_F(RouteSysTrack, ExecuteConvertsTheTrackBeforeTheCalculation)
{
    const pz::shared_ptr<qorImpl::CPath> path = MakePath(Walk(6), {0, 5});
    const int32 references = path->GetRefCount();
    pz::shared_ptr<CRouteSys> route = MakeRoute(path.get());
    // Called directly on the test's thread, so it has finished when the checks begin. What the
    // calculation returns is left unchecked.
    route->Execute();
    ASSERT_NE(Data(route).GetTrack(), nullptr);
    EXPECT_FALSE(Data(route).GetTrack()->empty());
    EXPECT_EQ(route->GetTrack(), nullptr);
    EXPECT_EQ(path->GetRefCount(), references) << "released by the worker's step";
}

} // namespace RouteSysTrack_test
} // namespace
