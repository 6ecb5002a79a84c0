// Traffic monitoring along the routes: the sessions of a download and what their tiles and end
// do, the alignment of the better-route search with the downloads, the traffic check with its
// delay change, listener and rechecks, and the tiles in the traffic impact range. Routes are
// decoded from online answers the payload writer makes, along 48 N east of 11 E, with their
// traffic in the test tile cache; single shots run on the main timer at the test clock.
#include "support/BetterRouteRig.h"
#include "support/CaptureLog.h"
#include "support/VtableSlot.h"

#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/Navigation/RouteSysMonitorTraffic.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qor {
// One handle holding a plain pointer and a weak reference at once.
template <> struct ListenerTestAccess<IRouteListener> {
    // The public constructor takes the plain pointer and the weak reference is then put in beside
    // it, which gives tests a handle with both set. The handle owns neither listener.
    static Listener<IRouteListener> Both(IRouteListener* raw, const std::shared_ptr<IRouteListener>& weak)
    {
        Listener<IRouteListener> handle(raw);
        handle.m_weak = weak;
        return handle;
    }
};
} // namespace qor

namespace {
namespace RouteSysTrafficCheck_test {

using LinkSpec = qortest::TrafficLinkSpec;
using Route = pz::shared_ptr<qortest::TrafficEventsRoute>;
using MonitorSession = CRouteSys::TMonitorTrafficSession;

// Longitude step between route points, about 149 m at 48 N. The metres in a link spec are given
// separately and do not follow from it.
constexpr double kStepDegrees = 0.002;
// The test clock and RunTimers count in microseconds.
constexpr int64 kSecond = 1000000;

class RecordingRouteListener : public qor::IRouteListener {
public:
    bool onRouteTrafficEventsUpdated(int change) override
    {
        // Changes pile up over the whole test, so expectations compare the full history and also
        // catch a report that should not have come.
        m_changes.push_back(change);
        return m_adopt;
    }
    void onTrafficEventsAlongRouteChecked() override { ++m_checked; }
    std::vector<int> m_changes;
    // The answer given to the route: true lets it store the new link delays, false makes it keep
    // the ones it has.
    bool m_adopt = true;
    int m_checked = 0;
};

// Keeps the along-route default.
class DefaultRouteListener : public qor::IRouteListener {
public:
    bool onRouteTrafficEventsUpdated(int) override { return true; }
};

// Fixture that owns the routes under test and counts view redraws. The live list holds routes
// weakly, so a route lives only as long as m_routes or a test's own variable holds it.
class TrafficMonitoring : public qortest::BetterRouteTest {
protected:
    void SetUp() override
    {
        BetterRouteTest::SetUp();
        // Held for the whole test so that the list the static CRouteSys calls walk stays the one
        // Make fills.
        m_live = CRouteSys::TRoutesListSingleton::Get(true);
        m_refreshes = 0;
        // The seam stands in for the walk over the map views: a redraw request only raises the
        // counter, so no view is needed.
        qorImpl::CMapView::SetWalkSeam([this](const pz::function<bool, qorImpl::CMapView*>&) {
            ++m_refreshes;
            return true;
        });
    }
    void TearDown() override
    {
        // The seam's lambda captures this fixture, so it is removed before anything else is taken
        // down.
        qorImpl::CMapView::SetWalkSeam(nullptr);
        pz::EmulTimer::CancelSingleShot(nullptr);
        m_routes.clear();
        m_live.reset();
        BetterRouteTest::TearDown();
    }
    // A ready car route with traffic over links, in the live list.
    Route Make(const std::vector<LinkSpec>& links)
    {
        std::string error;
        Route route = qortest::MakeTrafficEventsRoute(links, kStepDegrees, *m_cache, kNow, m_ids, error);
        EXPECT_EQ(error, "");
        CarWithTraffic(*route);
        // The test enters the route in the live list itself; the static calls that gather sessions
        // and tiles find it there.
        m_live->m_routes.push_back(pz::weak_ptr<CRouteSys>(route));
        m_routes.push_back(route);
        return route;
    }
    // Caches link i of the last made route at speed (km/h; -1 no traffic) with event id.
    void SetTraffic(size_t i, int speed, uint32 eventId = 1)
    {
        // A link id packs the tile in its upper 32 bits and the link within the tile in its lower
        // 32. m_ids is refilled by each Make, so an index refers to the newest route only.
        const uint32 tile = uint32(m_ids[i] >> 32);
        std::vector<qortest::TrafficTileLink> links;
        // A negative speed leaves the list empty, and the empty tile is still stored, which
        // replaces traffic cached there earlier. Speed 0 is an entry of its own and means closed.
        if (speed >= 0)
            links.push_back({tile, uint32(m_ids[i]), true, uint16(speed), eventId, 0});
        m_cache->Put(tile, links, kNow);
    }
    // Makes the route the navigated one with a valid position. The link number counts back from
    // the end of the path: with 3 links, 2 is the first link and 0 the last, so a route of n links
    // starts at n - 1.
    void Navigate(const Route& route, int lastValidLink)
    {
        Nav().m_route = route;
        Nav().m_lastValidLink = lastValidLink;
        Nav().m_link = lastValidLink;
        Nav().m_gps = TrafficRouteAt(0.5);
        Nav().m_gpsValid = true;
    }
    static pz::Vec2<int> TrafficRouteAt(double step) { return qortest::TrafficRouteStep(step, kStepDegrees); }
    static size_t Count(const qortest::ScopedCaptureLog& log, const std::string& text) { return log.Matching(text).size(); }

public:

    pz::shared_ptr<CRouteSys::TRoutesListSingleton> m_live;
    std::vector<Route> m_routes;
    std::vector<uint64> m_ids;
    int m_refreshes = 0;
};

// Slots count from 0. A virtual method added or moved ahead of these shifts the numbers and breaks
// callers that were built against the old order.
TEST(RouteListenerSlots, TheTrafficOperationsComeRightBeforeTheTrackTrimmed)
{
    // After the destructor's two entries.
    EXPECT_EQ(qortest::SlotOf(&qor::IRouteListener::onRouteTrafficEventsUpdated), 2u);
    EXPECT_EQ(qortest::SlotOf(&qor::IRouteListener::onTrafficEventsAlongRouteChecked), 3u);
    EXPECT_EQ(qortest::SlotOf(&qor::IRouteListener::onRouteTrackTrimmed), 4u);
}

TEST_F(TrafficMonitoring, SessionsCoverReadyCarAndTruckRoutesAndWatchTheNavigatedOnesArea)
{
    Route navigated = Make({{}, {}});
    Route truck = Make({{}, {}});
    truck->GetPreferences().SetTransportMode(qor::ERouteTransportMode_Truck);
    Route bike = Make({{}, {}});
    bike->GetPreferences().SetTransportMode(qor::ERouteTransportMode_Bike);
    Route calculating = Make({{}, {}});
    calculating->m_state = CRoutingEngine::Calculating;
    Navigate(navigated, 1);

    // Four routes are in the list, but the bike and the one still calculating get no session. The
    // two left come in the order the routes were made, which the indexes below rely on.
    const COpenLR_Downloader::TListenerList sessions = CRouteSys::GetMonitorTrafficSessions();
    ASSERT_EQ(sessions.size(), 2u);
    const MonitorSession* own = dynamic_cast<const MonitorSession*>(sessions[0].get());
    const MonitorSession* other = dynamic_cast<const MonitorSession*>(sessions[1].get());
    ASSERT_TRUE(own && other);
    // The expected area is computed from the same position the session was given, so the test
    // fixes where the rectangle comes from and not its numbers.
    const pz::Envelope<int> area = navigated->GetAvoidTrafficGridRect(Nav().m_gps, false, false);
    EXPECT_GT(area.right, area.left);
    EXPECT_EQ(own->GetRectangle(), area);
    // The truck route is monitored too, but it is not navigated and so has no area to watch.
    EXPECT_EQ(other->GetRectangle(), pz::Envelope<int>(0));
    EXPECT_FALSE(own->IsUpdated());

    DropTrafficManager();
    EXPECT_EQ(dynamic_cast<const MonitorSession*>(navigated->GetMonitorTrafficSession().get())->GetRectangle(),
              pz::Envelope<int>(0))
        << "no area without a traffic manager";
}

// Each case sends one tile and then the end of the download. The avoid-area flag is set when the
// tile arrives, while the traffic check depends on the download's result, so the two are expected
// separately.
TEST_F(TrafficMonitoring, DetailedTilesFlagTheAvoidAreaAndASuccessfulDownloadChecksOnce)
{
    struct Case {
        const char* what;
        std::function<uint32(uint32 inside, const pz::Envelope<int>& area)> tile;
        bool f1, f2;
        int result;
        // Whether the tile marks the avoid area as changed. A failed download still has this set,
        // because the tile came before the failure was known.
        bool flagged;
        // Whether the end of the download leads to a traffic check. A detailed tile with flow
        // outside the area is enough for that.
        bool checked;
    };
    const auto same = [](uint32 t, const pz::Envelope<int>&) { return t; };
    // The first column east of the area (right is exclusive).
    const auto outside = [](uint32 t, const pz::Envelope<int>& area) { return (t & ~0xFFFFu) | uint32(area.right); };
    const Case cases[] = {
        {"flow inside the area", same, true, false, 0, true, true},
        {"events inside the area", same, false, true, 0, true, true},
        {"flow outside the area", outside, true, false, 0, false, true},
        {"neither flow nor events", same, false, false, 0, false, false},
        {"an upper-level tile", [](uint32, const pz::Envelope<int>&) { return OpenLR_UFTileUniqueId(10, 10); }, true, true, 0, false, false},
        {"a roadblock tile", [](uint32, const pz::Envelope<int>&) { return OpenLR_RBTileUniqueId(10, 10); }, true, true, 0, false, false},
        {"a failed download", same, true, false, -3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Route route = Make({{}, {}});
        Navigate(route, 1);
        const pz::shared_ptr<COpenLR_Downloader::IListener> session = route->GetMonitorTrafficSession();
        // The owner is navigated no more when the tile comes.
        Nav().m_route.reset();
        session->Started();
        const pz::Envelope<int> area = dynamic_cast<const MonitorSession&>(*session).GetRectangle();
        // The area was taken while the route was navigated and must survive the reset above; an
        // empty one would make the inside cases meaningless.
        ASSERT_GT(area.right, area.left);
        session->TileUpdated(c.tile(Tile12(Centre()), area), nullptr, 0, c.f1, c.f2, false, false, 60, pz::Time());
        EXPECT_EQ(route->GetAvoidAreaChanged(), c.flagged);
        qortest::ScopedCaptureLog log;
        session->Finished(c.result, nullptr);
        // The check is posted to the main timer, so it needs this run even though no time passes.
        RunTimers(0);
        EXPECT_EQ(Count(log, "RouteTrafficEventsUpdated"), c.checked ? 1u : 0u);
        RunTimers(kSecond);
        EXPECT_EQ(Count(log, "RouteTrafficEventsUpdated"), c.checked ? 1u : 0u) << "one check only";
        m_routes.clear();
    }
}

TEST_F(TrafficMonitoring, StartedForgetsTheLastDownloadsTilesAndADroppedRouteIsSkipped)
{
    Route route = Make({{}, {}});
    const pz::shared_ptr<COpenLR_Downloader::IListener> session = route->GetMonitorTrafficSession();
    // This tile comes before Started, so it belongs to the previous download and must not count
    // towards the next Finished.
    session->TileUpdated(Tile12(Centre()), nullptr, 0, true, false, false, false, 60, pz::Time());
    session->Started();
    qortest::ScopedCaptureLog log;
    session->Finished(0, nullptr);
    RunTimers(0);
    EXPECT_EQ(Count(log, "RouteTrafficEventsUpdated"), 0u) << "nothing arrived in this download";

    // Leaves both a check and an alignment pending at the moment the route goes.
    session->TileUpdated(Tile12(Centre()), nullptr, 0, true, false, false, false, 60, pz::Time());
    session->Finished(0, nullptr);
    session->ValidityUpdated(60);
    pz::weak_ptr<CRouteSys> weak(route);
    route.reset();
    m_routes.clear();
    // The session is still held here, so this also proves that a session does not keep its route
    // alive.
    ASSERT_TRUE(weak.expired());
    RunTimers(0);
    EXPECT_EQ(Count(log, "RouteTrafficEventsUpdated"), 0u);
}

// With a 120 s update interval the required gap is 30 s. Each case places the search 100 s ahead,
// sets the data's expiry and the next download relative to it, and reads both times after the
// alignment.
TEST_F(TrafficMonitoring, TheSearchAndTheDownloadAreKeptAQuarterIntervalApart)
{
    m_params->Settings().m_updateInterval = 120;
    m_params->Settings().m_betterRouteSearchInterval = 600;
    struct Case {
        const char* what;
        bool armed;
        int64 expiryAfterSearch; // s, of the data's validity against the next search
        int64 downloadAfterSearch; // s
        unsigned searchIn, downloadIn; // s, afterwards; the search comes in 100 s
    };
    // The expiry repeats with the update interval. At -100 it falls 0 s from now, so the next
    // cycle's is at 120 s, 20 s after the search, which therefore moves from 100 to 70. At -80 the
    // next one is at 140 s, 40 s after, and the search stays. The download cases use 200, which
    // leaves 80 s to the expiry before it and so never moves the search.
    const Case cases[] = {
        {"a search 20 s before the expiry comes 30 s earlier", true, 20, 300, 70, 400},
        {"one 40 s before stays", true, 40, 300, 100, 400},
        {"one 20 s before the next cycle's expiry comes earlier", true, -100, 300, 70, 400},
        {"one 40 s before it stays", true, -80, 300, 100, 400},
        {"a download 10 s after the search goes to 30 s after", true, 200, 10, 100, 130},
        {"a download 10 s before the search goes to 30 s before", true, 200, -10, 100, 70},
        {"a download 30 s after stays", true, 200, 30, 100, 130},
        {"a disarmed search changes nothing", false, 20, 10, 0xFFFFFFFFu, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Route route = Make({{}, {}});
        if (c.armed)
            Navigate(route, 1);
        // Arms the search only while the route is the navigated one, which is why the disarmed
        // case skips Navigate.
        route->CheckAndEnablePeriodicalBetterRouteSearch(false, 100);
        Nav().m_route.reset();
        const int64 now = qortest::TrafficTestNow();
        // The next download is due one interval after this stamp. For 10 s after the search the
        // stamp is now - 10 s, which makes the download due in 110 s, and the alignment then moves
        // it to 130.
        CRouteSys::m_LastTrafficAlongRoutesStamp = pz::Time(now + (100 + c.downloadAfterSearch - 120) * kSecond);
        const pz::shared_ptr<COpenLR_Downloader::IListener> session = route->GetMonitorTrafficSession();
        // The validity is given in seconds from now, so the search's 100 s are added to the case's
        // offset.
        session->ValidityUpdated(unsigned(100 + c.expiryAfterSearch));
        RunTimers(0);
        EXPECT_EQ(route->GetTimeToNextBetterRouteSec(), c.searchIn);
        EXPECT_EQ(CRouteSys::GetTimeToNextMonitorTrafficAlongRouteSec(), c.downloadIn);
        m_routes.clear();
    }
    CRouteSys::ScheduleDownloadAndCheckTrafficAlongAllRoutes();
    EXPECT_EQ(CRouteSys::GetTimeToNextMonitorTrafficAlongRouteSec(), 0xFFFFFFFFu) << "due at once";
}

// Each case changes one thing on a route that would otherwise be checked. The expiry is set even
// when the check is refused, except without a traffic manager.
TEST_F(TrafficMonitoring, TheCheckRunsOnlyOnDrivenRoutesWithTrafficAndSetsTheExpiry)
{
    struct Case {
        const char* what;
        // Gets the fixture as well, since the roadblock case needs the roadblock store and the
        // link ids.
        std::function<void(TrafficMonitoring&, CRouteSys&)> change;
        bool runs;
    };
    const Case cases[] = {
        {"a car route", [](TrafficMonitoring&, CRouteSys&) {}, true},
        {"a draft", [](TrafficMonitoring&, CRouteSys& r) { r.GetPreferences().SetResultDetails(qor::ERouteResultDetails(1)); }, false},
        {"a range", [](TrafficMonitoring&, CRouteSys& r) {
             qorImpl::CListImpl<int, int> ranges;
             ranges.AddItem(-1);
             r.GetPreferences().SetRouteRanges(ranges, 0);
         }, false},
        {"a bike without roadblocks", [](TrafficMonitoring&, CRouteSys& r) {
             r.GetPreferences().SetTransportMode(qor::ERouteTransportMode_Bike);
         }, false},
        {"a bike with a bike roadblock", [](TrafficMonitoring& t, CRouteSys& r) {
             r.GetPreferences().SetTransportMode(qor::ERouteTransportMode_Bike);
             // The roadblock lies on the route's first link and is made for bikes; it alone turns
             // the refused bike route into a checked one.
             t.Roadblocks().Add(41, unsigned(qor::ERouteTransportMode_Bike),
                                 {COpenLR_RoutingSession::LinkKey(uint32(t.m_ids[0] >> 32), uint32(t.m_ids[0]), true)});
         }, true},
        {"a route not ready", [](TrafficMonitoring&, CRouteSys& r) { static_cast<qortest::TrafficEventsRoute&>(r).m_state = CRoutingEngine::Failed; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A full restart per case keeps roadblocks and cached traffic from reaching the next one.
        // SetUp has to follow at once, because the framework runs its own TearDown at the end.
        TearDown();
        SetUp();
        // The second link is 1000 m at 25 m/s, which is 90 km/h, with traffic at 30 km/h under
        // event 7.
        Route route = Make({{}, {1000, 25.0, 30, 7}});
        c.change(*this, *route);
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(route->CheckTraffic(), c.runs);
        EXPECT_EQ(Count(log, "RouteTrafficEventsUpdated"), c.runs ? 1u : 0u);
        EXPECT_EQ(route->GetTrafficExpiry().GetTime(), qortest::TrafficTestNow() + 240 * kSecond) << "set first";
        route.reset();
        m_routes.clear();
    }
    Route route = Make({{}, {}});
    DropTrafficManager();
    EXPECT_FALSE(route->CheckTraffic());
    EXPECT_EQ(route->GetTrafficExpiry().GetTime(), 0) << "nothing set without a traffic manager";
}

// The steps build on each other: each starts from the events and delays the previous one left, so
// they cannot be reordered or run alone.
TEST_F(TrafficMonitoring, ChangedEventsAreStoredAndTheirDelayChangeReportedUnchangedOnesAreNot)
{
    Route route = Make({{}, {}, {}});
    auto listener = std::make_shared<RecordingRouteListener>();
    route->SetRouteListener(qor::Listener<qor::IRouteListener>(listener));
    struct Step {
        const char* what;
        int speed; // of link 1, km/h; -1 no traffic, 0 closed
        bool adopt;
        std::vector<int> changes; // heard so far
        int refreshes;
        size_t delays; // stored link delays afterwards
    };
    // 30 km/h on 1000 m of 90 km/h is 80 s of delay, 45 km/h 40 s.
    const Step steps[] = {
        {"a new jam", 30, true, {80}, 1, 1},
        {"the same jam", 30, true, {80}, 1, 1},
        {"it eases; the listener keeps the old delays", 45, false, {80, -40}, 2, 1},
        {"the same again", 45, false, {80, -40}, 2, 1},
        {"back to the kept delays", 30, true, {80, -40, 0}, 3, 1},
        {"closed", 0, true, {80, -40, 0, 0x7FFFFFFF}, 4, 1},
        {"open again", 30, true, {80, -40, 0, 0x7FFFFFFF, int(0x80000000u)}, 5, 1},
        {"clear", -1, true, {80, -40, 0, 0x7FFFFFFF, int(0x80000000u), -80}, 6, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // The event id stays 7 throughout, so a change of speed alone has to count as changed
        // events.
        SetTraffic(1, s.speed, 7);
        listener->m_adopt = s.adopt;
        qortest::ScopedCaptureLog log;
        EXPECT_TRUE(route->CheckTraffic());
        EXPECT_EQ(listener->m_changes, s.changes);
        EXPECT_EQ(m_refreshes, s.refreshes) << "views redrawn on a change only";
        EXPECT_EQ(route->GetLinkDelays().size(), s.delays);
        // The events are stored whatever the listener answers; its answer decides about the delays
        // only. That is why the second check at 45 km/h finds nothing new although the delays were
        // declined.
        EXPECT_EQ(route->GetStoredTrafficEvents().GetCount(), s.speed < 0 ? 0 : 1);
        // A step is unchanged when it expects no further report than the step before it. The first
        // step has no predecessor, and the address test keeps the lookup inside the array.
        const bool unchanged = &s != steps && s.changes.size() == (&s - 1)->changes.size();
        // The line with 0 sec appears for unchanged events and also for changed ones whose delay
        // came out equal.
        EXPECT_EQ(Count(log, "RouteTrafficEventsUpdated : 0 sec"), unchanged || s.changes.back() == 0 ? 1u : 0u);
    }

    // A listener held by a plain pointer is told too; a listener gone is skipped.
    RecordingRouteListener plain;
    route->SetRouteListener(qor::Listener<qor::IRouteListener>(&plain));
    SetTraffic(1, 45, 7);
    EXPECT_TRUE(route->CheckTraffic());
    // The last step cleared the traffic and its delays were adopted, so 45 km/h counts from
    // nothing and gives the full 40 s.
    EXPECT_EQ(plain.m_changes, std::vector<int>{40});
    auto gone = std::make_shared<RecordingRouteListener>();
    route->SetRouteListener(qor::Listener<qor::IRouteListener>(gone));
    gone.reset();
    SetTraffic(1, 30, 7);
    EXPECT_TRUE(route->CheckTraffic());
    EXPECT_EQ(route->GetLinkDelays().size(), 1u) << "kept, since nobody accepted the new ones";
}

// One listener is called per change, never both. A living weak listener that declines is final:
// the plain one is not asked for a second opinion.
TEST_F(TrafficMonitoring, AHandleHoldingBothCallsTheWeakListenerWhileItLivesThenThePlainOne)
{
    struct Case {
        const char* what;
        bool weakLives;
        bool weakAdopts, rawAdopts;
        bool weakHeard, rawHeard;
        // The route starts without delays, so 0 means the new ones were declined and 1 that they
        // were stored.
        size_t delays; // stored afterwards: the answer of the listener called decides
    };
    const Case cases[] = {
        {"weak lives and keeps the old delays", true, false, true, true, false, 0},
        {"weak lives and adopts", true, true, false, true, false, 1},
        {"weak gone: the plain one adopts", false, false, true, false, true, 1},
        {"weak gone: the plain one keeps", false, true, false, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Route route = Make({{}, {}, {}});
        RecordingRouteListener plain;
        plain.m_adopt = c.rawAdopts;
        auto weak = std::make_shared<RecordingRouteListener>();
        weak->m_adopt = c.weakAdopts;
        route->SetRouteListener(qor::ListenerTestAccess<qor::IRouteListener>::Both(&plain, weak));
        std::vector<int> weakChanges;
        if (!c.weakLives) {
            // Reset after the handle was made, so the handle holds an expired reference next to a
            // valid plain pointer.
            weak.reset();
        }
        SetTraffic(1, 30, 7);
        EXPECT_TRUE(route->CheckTraffic());
        // With the weak listener gone there is nothing to read, and the empty list matches what
        // the case expects.
        if (weak)
            weakChanges = weak->m_changes;
        EXPECT_EQ(weakChanges, c.weakHeard ? std::vector<int>{80} : std::vector<int>{});
        EXPECT_EQ(plain.m_changes, c.rawHeard ? std::vector<int>{80} : std::vector<int>{});
        EXPECT_EQ(route->GetLinkDelays().size(), c.delays);
        // The plain listener is declared after the route and is destroyed before it, so the route
        // must drop the handle first.
        route->SetRouteListener(qor::Listener<qor::IRouteListener>());
        route.reset();
        m_routes.clear();
    }
}

// A check that cannot run for lack of a usable match returns false and tries again 500 ms later. A
// running calculation is retried the same way but without the warning.
TEST_F(TrafficMonitoring, TheNavigatedRouteWithoutAMatchIsRecheckedAfterHalfASecond)
{
    struct Case {
        const char* what;
        std::function<void(TrafficMonitoring&, qortest::TrafficEventsRoute&)> change;
        bool logged;
    };
    const Case cases[] = {
        {"no link matched yet", [](TrafficMonitoring& t, qortest::TrafficEventsRoute&) { t.Nav().m_lastValidLink = -1; }, true},
        {"a link past the path", [](TrafficMonitoring& t, qortest::TrafficEventsRoute&) { t.Nav().m_lastValidLink = 3; }, true},
        {"no position", [](TrafficMonitoring& t, qortest::TrafficEventsRoute&) { t.Nav().m_gpsValid = false; }, true},
        {"a calculation running", [](TrafficMonitoring&, qortest::TrafficEventsRoute& r) { r.m_state = CRoutingEngine::Calculating; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Route route = Make({{}, {1000, 25.0, 30, 7}, {}});
        Navigate(route, 2);
        c.change(*this, *route);
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(route->CheckTraffic());
        // Both calls log their warning, yet a single recheck is left on the timer, as the counts
        // further down show.
        EXPECT_FALSE(route->CheckTraffic()) << "a second recheck replaces the first";
        const std::vector<qortest::LogLine> lines = log.Matching("Invalid GPS match: re-schedule");
        EXPECT_EQ(lines.size(), c.logged ? 2u : 0u);
        if (!lines.empty()) {
            EXPECT_EQ(lines[0].level, int(pz::Log::eWarning));
        }
        // Repairs the match and the state before the timer fires, so the recheck succeeds and
        // schedules no other.
        Navigate(route, 2);
        route->m_state = CRoutingEngine::Ready;
        // Stops 1 ms short of the half second; the next run supplies that millisecond.
        RunTimers(499 * 1000);
        EXPECT_EQ(Count(log, "RouteTrafficEventsUpdated"), 0u);
        RunTimers(1000);
        EXPECT_EQ(Count(log, "RouteTrafficEventsUpdated"), 1u) << "one recheck";
        RunTimers(kSecond);
        EXPECT_EQ(Count(log, "RouteTrafficEventsUpdated"), 1u);
        Nav().m_route.reset();
        m_routes.clear();
    }
}

TEST_F(TrafficMonitoring, AGrownDelayOfTheTimeGainOnTheNavigatedRouteStartsASearch)
{
    // 30 km/h on a link of 90 km/h delays it by 2.56 x its metres in 1/32 s: 3750 m make 300 s,
    // 3740 m 299 s; the route had no traffic before.
    struct Case {
        const char* what;
        uint32 metres;
        bool roadblock;
        unsigned increase;
        bool searches;
    };
    // 3750 x 2.56 = 9600 units of 1/32 s, exactly 300 s. 3740 x 2.56 = 9574, which is 299 whole
    // seconds and below the gain.
    const Case cases[] = {
        {"an increase of the 300 s gain", 3750, false, 300, true},
        {"one second less", 3740, false, 299, false},
        {"a user roadblock ahead", 3750, true, 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The metres above are worked out for a gain of 300 s, so a different setting stops the
        // test here instead of failing in a confusing way.
        ASSERT_EQ(m_params->GetBetterRouteTimeGain(), 300u) << "the shipped gain";
        Route route = Make({{}, {c.metres, 25.0, -1, 0}, {}});
        SetTraffic(1, -1);
        Navigate(route, 2);
        // This first check, on a clear road, stores the zero delay that the later growth is
        // measured against.
        EXPECT_TRUE(route->CheckTraffic());
        EXPECT_EQ(route->GetTimeToNextBetterRouteSec(), 0xFFFFFFFFu) << "nothing grew";
        SetTraffic(1, 30, 7);
        unsigned delay = 0;
        ASSERT_EQ(route->GetTrafficDelay(-1, delay), 0);
        // Confirms the delay arithmetic on its own before the search decision that depends on it.
        ASSERT_EQ(delay, c.increase);
        // On the last link, while the vehicle is on the first, so the roadblock lies ahead and is
        // not the jammed link.
        if (c.roadblock)
            Roadblocks().Add(41, 0, {COpenLR_RoutingSession::LinkKey(uint32(m_ids[2] >> 32), uint32(m_ids[2]), true)});
        qortest::ScopedCaptureLog log;
        EXPECT_TRUE(route->CheckTraffic());
        EXPECT_EQ(Count(log, "Delay 300 sec triggered a better route"), c.searches ? 1u : 0u);
        // 0 means the search is due now, and the largest unsigned value that none is armed.
        EXPECT_EQ(route->GetTimeToNextBetterRouteSec(), c.searches ? 0u : 0xFFFFFFFFu);
        EXPECT_EQ(route->GetAvoidAreaChanged(), c.searches);
        // Later counts are taken relative to this one, because the check just made has already
        // logged its own line.
        const size_t before = Count(log, "RouteTrafficEventsUpdated");
        RunTimers(4999 * 1000);
        EXPECT_EQ(Count(log, "RouteTrafficEventsUpdated"), before);
        RunTimers(1000);
        EXPECT_EQ(Count(log, "RouteTrafficEventsUpdated"), before + (c.roadblock ? 1u : 0u))
            << "a roadblock ahead is rechecked every 5 s";
        if (c.roadblock)
            Roadblocks().RemoveAll(CUserRoadblocks::eRemoveAll);
        // The roadblock case rechecks repeatedly, so a shot may still be pending and must not run
        // into the next case.
        pz::EmulTimer::CancelSingleShot(nullptr);
        Nav().m_route.reset();
        m_routes.clear();
    }
}

// The range covers nine links: eight span just under 60 km, so the ninth still begins inside the
// radius. It starts at the first link, or at the vehicle's link on the navigated route.
TEST_F(TrafficMonitoring, TilesInRangeRunFromTheVehicleToTheUpdateRadius)
{
    // Links 0.1 degree (7.4 km) long: the 60 km radius holds nine of them.
    std::vector<LinkSpec> links(20);
    std::string error;
    Route route = qortest::MakeTrafficEventsRoute(links, 0.1, *m_cache, kNow, m_ids, error);
    ASSERT_EQ(error, "");
    CarWithTraffic(*route);
    // Make works with the short step, so this test builds its route directly and has to enter it
    // in the live list itself. The local variable alone keeps it alive.
    m_live->m_routes.push_back(pz::weak_ptr<CRouteSys>(route));
    auto listener = std::make_shared<RecordingRouteListener>();
    route->SetRouteListener(qor::Listener<qor::IRouteListener>(listener));
    // Tiles of the links from the first index up to but not including the second. Links that share
    // a tile collapse into one entry, as they do in the result.
    const auto tilesOf = [this](size_t from, size_t to) {
        pz::set<unsigned int> tiles;
        for (size_t i = from; i < to; ++i)
            tiles.insert(unsigned(m_ids[i] >> 32));
        return tiles;
    };
    EXPECT_EQ(CRouteSys::GetRoutesTileListInTrafficImpactRange(), tilesOf(0, 9));
    EXPECT_EQ(listener->m_checked, 1);
    // Counted from the end, 14 of 20 links is index 5, so the nine links in range are 5 to 13.
    Navigate(route, 20 - 1 - 5);
    EXPECT_EQ(CRouteSys::GetRoutesTileListInTrafficImpactRange(), tilesOf(5, 14)) << "from the vehicle's link";
    Nav().m_route.reset();

    // This listener does not override the along-route call, so the base class's own version must
    // be there to take it.
    auto quiet = std::make_shared<DefaultRouteListener>();
    route->SetRouteListener(qor::Listener<qor::IRouteListener>(quiet));
    route->GetPreferences().SetResultDetails(qor::ERouteResultDetails(1));
    EXPECT_TRUE(CRouteSys::GetRoutesTileListInTrafficImpactRange().empty()) << "a draft";
    // Two calls reached the recording listener, one for each range query made while it was set;
    // the replaced listener hears nothing more.
    EXPECT_EQ(listener->m_checked, 2);
}

} // namespace RouteSysTrafficCheck_test
} // namespace
