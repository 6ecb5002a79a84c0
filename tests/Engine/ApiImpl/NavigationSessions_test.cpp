// The navigation and simulation sessions of the routing-and-navigation service: which starts are
// refused and what a refused one leaves alone, what a start hands over and reports, the end of a
// session, cancelling, the session queries and the simulation's speed bounds.
#include "support/CaptureLog.h"
#include "support/FakeSdkServices.h"
#include "support/RouteStatesRig.h"
#include "support/SimulationSessionDoubles.h"

#include <API/DataSource.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/SenseDataSource.h>
#include <Engine/MapOverlay/TrafficManager.h>
#include <Engine/SDK/Prompt.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace NavigationSessions_test {

using Journal = std::vector<std::string>;
using Waypoints = qorImpl::CObjListImpl<qor::ILandmark, qorImpl::CLandmark, qor::Landmark>;
using Points = std::vector<std::pair<double, double>>;

// Appends one waypoint and gives it coordinates. The return type has to be void because ASSERT_NE
// returns from this function on failure. It does not end the calling test, which then goes on with
// the item unset.
void AddWaypoint(Waypoints& list, double latitude, double longitude)
{
    qor::ILandmark* waypoint = list.AppendItem();
    ASSERT_NE(waypoint, nullptr);
    waypoint->SetCoordinates(qorImpl::CCoordinates(latitude, longitude, 0.0));
}

// One journal shared by all the doubles, so the order of calls on the route, the navigation, the
// prompt, the position service and the listeners can be compared in a single list. It outlives
// each test, which is why SetUp clears it and table tests clear it again between rows.
Journal& Events()
{
    static Journal events;
    return events;
}

std::string Address(const void* p)
{
    // A 64-bit address written as 0x and 16 digits takes 19 bytes with the terminator, so 32 is
    // enough, and snprintf would cut a longer text rather than overrun. The text is searched for
    // in log lines, so it has to match the way the log prints a pointer.
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

// A ready live route that tells what the session does to it.
class SessionRoute : public qortest::StateRoute {
public:
    using StateRoute::StateRoute;
    // Replaces the real abort: nothing is cancelled, the call is recorded and the state becomes
    // Failed, so the route no longer counts as calculating for whoever looks at its state next.
    void Abort() override
    {
        Events().push_back("abort " + m_name);
        m_state = CRoutingEngine::Failed;
    }
    // Only records the request and starts no search. The flag is written as "now" or "later", so a
    // call with false and 1 on route "a" reads "rearm a later 1".
    void CheckAndEnablePeriodicalBetterRouteSearch(bool avoidAreaChanged, unsigned int delay) override
    {
        Events().push_back("rearm " + m_name + (avoidAreaChanged ? " now " : " later ") + std::to_string(delay));
    }
    // Records the call first and then runs the real conversion, so a test can check the place of
    // the call in the journal and also the state that the conversion leaves on the route.
    void ConvertToNavigationRoute() override
    {
        Events().push_back("navigation " + m_name);
        CRouteSys::ConvertToNavigationRoute();
    }
    // Like the conversion above, this passes on to the real one and returns its result, so the
    // tests can read the navigation mark after a stop.
    bool ConvertToStaticRoute() override
    {
        Events().push_back("static " + m_name);
        return CRouteSys::ConvertToStaticRoute();
    }
    bool IsOverTrack() const override { return m_overTrack; }
    bool m_overTrack = false;
};

// The navigation: follows what it is given, skips waypoints while some are left.
class SessionNavigation : public CNavigationSys {
public:
    // A session counts as running exactly while a route is held here. Tests use this to end or
    // fake a session by assigning m_route directly, which leaves no event in the journal.
    bool IsNavigationEnabled() const override { return bool(m_route); }
    pz::shared_ptr<CRouteSys> GetRoutePtr() override { return m_route; }
    // An empty pointer means the navigation lets go of its route and is recorded as "detached".
    // The static_cast has no check at run time, so every route that reaches this double must be a
    // SessionRoute, as those made by Listed are.
    void SetRoutingObj(pz::shared_ptr<CRouteSys> route) override
    {
        Events().push_back(route ? "follow " + static_cast<const SessionRoute&>(*route).m_name : "detached");
        m_route = route;
    }
    // The count is tested before it is lowered: with 1 left the call succeeds and leaves 0, with 0
    // left it fails and leaves -1. After a failed skip, a test must therefore set the count afresh
    // before it can expect a success.
    bool SkipNextWaypoint() override
    {
        Events().push_back("skip");
        return m_waypointsLeft-- > 0;
    }
    void ResetTurnAnnounced() override { Events().push_back("announce again"); }
    void UserRoadblocksOnRouteUpdated() override { Events().push_back("roadblocks on route"); }
    pz::shared_ptr<CRouteSys> m_route;
    int m_waypointsLeft = 0;
};

// A pending start from waypoints: its speed, or none.
class SessionTrip : public CTripRouteInitializer {
public:
    // Stands in for the route calculation: it keeps what it was given and returns m_result. The
    // request becomes pending even when m_result is an error, so a test that needs a clean state
    // resets m_pending itself.
    int StartRouteInit(const qor::IList<qor::ILandmark>& waypoints, const qor::IRoutePreferences&,
                       qor::Listener<qor::INavigationListener> navigationListener,
                       qor::Listener<qor::IProgressListener> progressListener, float speed) override
    {
        // std::to_string writes a float with six decimals, so three waypoints at speed -1 give
        // "trip 3 -1.000000".
        Events().push_back("trip " + std::to_string(waypoints.GetCount()) + " " + std::to_string(speed));
        m_points.clear();
        // The coordinates are copied out as numbers, so they can still be compared after the start
        // has returned and the list that was passed in may be gone.
        for (int i = 0; i < waypoints.GetCount(); ++i) {
            const qorImpl::CCoordinates at(waypoints.GetItem(i)->GetCoordinates());
            m_points.push_back({at.GetLatitude(), at.GetLongitude()});
        }
        // The uids are kept as plain addresses for comparison only. They show which listeners were
        // handed on without keeping those listeners alive.
        m_navigationUid = navigationListener.getUid();
        m_progressUid = progressListener.getUid();
        m_pending = true;
        m_speed = speed;
        return m_result;
    }
    // Tells whether a request was pending, and the cancel tests depend on that answer: after true
    // nothing else happens, after false the running session is stopped. A second call in a row
    // returns false.
    bool Cancel() override
    {
        Events().push_back("trip cancel");
        const bool was = m_pending;
        m_pending = false;
        return was;
    }
    // The sign of the speed tells the two kinds of pending start apart. Below zero it is a
    // navigation, from zero upwards a simulation, so the two answers are never both true.
    bool IsRunningForNavigation() const override { return m_pending && m_speed < 0; }
    bool IsRunningForSimulation() const override { return m_pending && m_speed >= 0; }
    bool m_pending = false;
    float m_speed = 0;
    int m_result = 0;
    const void* m_navigationUid = nullptr;
    const void* m_progressUid = nullptr;
    std::vector<std::pair<double, double>> m_points;
};

// Each event goes to two places: the listener's own list shows who heard it, which matters when a
// route's old listener is replaced, and the shared journal shows when it came among the other
// calls.
class SessionProgress : public qor::IProgressListener {
public:
    void notifyStart(bool hasProgress) override { Add(hasProgress ? "start+" : "start"); }
    void notifyComplete(int result, qor::String hint) override
    {
        // Only the presence of a hint is recorded, not its text. A completion without one reads
        // "complete 0", so an unexpected hint makes an exact journal comparison fail.
        Add("complete " + std::to_string(result) + (hint->GetLength() == 0 ? "" : " with a hint"));
    }
    void notifyStatusChanged(int status) override { Add("status " + std::to_string(status)); }
    Journal m_events;

private:
    void Add(const std::string& event)
    {
        m_events.push_back(event);
        Events().push_back(event);
    }
};

// The service under test with its two collaborators replaced through virtual getters. Both doubles
// are held by value, so the pointers handed out stay valid as long as the service. The using lines
// let tests set the listener and the candidate without going through a start.
class SessionService : public qorImpl::CNavigationService {
public:
    using CNavigationService::m_betterRouteCandidate;
    using CNavigationService::m_navigationListener;
    CNavigationSys* GetNavigationSys() override { return &m_navigation; }
    CTripRouteInitializer* GetTripRouteInitializer() override { return &m_trip; }
    void ResetRouteRoadBlocks() override { Events().push_back("reset roadblocks"); }
    SessionNavigation m_navigation;
    SessionTrip m_trip;
};

class SessionListener : public qortest::StatesNavigationListener {
public:
    // Adds " quiet" when the automatic update mode is off at the moment of the report. "error -3
    // quiet" thus checks two things at once: the code, and that the mode was switched off before
    // the listener was called.
    void onNavigationError(int error) override
    {
        Events().push_back("error " + std::to_string(error) + (qorImpl::SDK::IsAutoUpdateMode() ? "" : " quiet"));
    }
    // No test expects this event. It is recorded so that an invalidation sent during a stop would
    // break the exact comparison of the journal.
    void onBetterRouteInvalidated() override { Events().push_back("invalidated"); }
};

class SessionPrompt : public Sound::Prompt {
public:
    // Keeps the observer in the base member, which the using line below makes readable, so tests
    // can check both that it was set or cleared and which listener it refers to.
    void SetObserver(qor::Listener<qor::INavigationListener> observer) override
    {
        Events().push_back(observer.isEmpty() ? "observer none" : "observer set");
        m_observer = observer;
    }
    using Sound::Prompt::m_observer;
};

class SessionSource : public qortest::PlaybackSource {
public:
    void setSpeedMultiplier(float multiplier) override { Events().push_back("speed " + std::to_string(multiplier)); }
};

class SessionPositions : public qorImpl::CPositionService {
public:
    // Wraps a provider that belongs to the fixture. The pointer stays null until PositionAt sets
    // it, which is how a test gets the case of no provider.
    pz::shared_ptr<esm::newdp::IPositionProvider> GetPositionProvider() const override
    {
        return qortest::UnownedProvider(m_provider);
    }
    esm::newdp::IPositionProvider* m_provider = nullptr;
    // m_installs is both the result and the switch. Zero or more stores the source, while a
    // negative value refuses it and keeps the one stored before. The journal shows the result too,
    // as in "install source -7".
    int SetDataSource(std::shared_ptr<qor::sense::IDataSource> source) override
    {
        Events().push_back(std::string("install ") + (source ? "source" : "nothing") + " " +
                           std::to_string(m_installs));
        if (m_installs >= 0)
            m_source = source;
        return m_installs;
    }
    std::shared_ptr<qor::sense::IDataSource> GetDataSource() const override { return m_source; }
    // Set by hand and independent of m_source: installing a source does not turn it on, so a test
    // that needs simulated positions has to set the flag itself.
    bool IsSimulation() const override { return m_simulation; }
    std::shared_ptr<qor::sense::IDataSource> m_source;
    int m_installs = 0;
    bool m_simulation = false;
};

class NavigationSessionsTest : public qortest::RouteStatesTest {
protected:
    void SetUp() override
    {
        RouteStatesTest::SetUp();
        Events().clear();
        // The SDK pointer is global. The previous value is kept and put back in TearDown so that
        // later tests do not reach this fixture's m_sdk after it is gone.
        m_previousSdk = qor::SDKPtr;
        qor::SDKPtr = &m_sdk;
        // From here on the service finds the prompt and the position service of the fixture in the
        // registry. A test may replace them later, as the one without an audio prompt does.
        m_registry->Lend(m_registry->m_pAudioPrompt, &m_prompt);
        m_registry->Lend(m_registry->m_pPositionService, &m_positions);
        // The list is held for the length of the test. Listed puts only weak references into it,
        // so the routes themselves are kept alive by m_routes.
        m_list = CRouteSys::TRoutesListSingleton::Get(true);
        // Called where the service would make a simulation source. The function captures this, so
        // it must not stay registered after the fixture ends, and TearDown removes it first.
        qorImpl::SenseDataSource::TSimulationSeam::SetMaker(
            [this](qorImpl::TDataSourcePtr& out, const qor::Route& route) {
                const auto* copy = dynamic_cast<const qorImpl::CRoute*>(route.getConst());
                // Kept as a bare address and only compared, never followed. Together with the next
                // line it tells the two levels apart: the API object must be a different one,
                // while the live route under it must be the same.
                m_copied = copy ? copy->GetRoutePtr().get() : nullptr;
                m_copyWasTheRoute = copy == m_api.get();
                Events().push_back("simulate copy");
                // A failure returns before out and m_made are touched, so the caller gets the code
                // and no source.
                if (m_simulationMade < 0)
                    return m_simulationMade;
                auto source = std::make_shared<SessionSource>();
                // m_made is a weak reference, so the fixture does not keep the source alive. Once
                // the start has returned, it shows whether anyone still holds the source.
                m_made = source;
                out = source;
                return 0;
            });
    }
    void TearDown() override
    {
        // The order matters here. The maker goes first, then every strong reference to routes and
        // sources, then the list. Only after that does m_sdk run its cleanups and the global
        // pointer go back, so routes are released while the fixture's SDK is still the current
        // one.
        qorImpl::SenseDataSource::TSimulationSeam::RemoveMaker();
        m_service.m_navigation.m_route.reset();
        m_service.m_betterRouteCandidate.reset();
        m_positions.m_source.reset();
        m_provider.Release();
        m_api.reset();
        m_routes.clear();
        m_list.reset();
        m_sdk.RunCleanups();
        qor::SDKPtr = m_previousSdk;
        RouteStatesTest::TearDown();
    }
    // A listed live route, ready and full unless the test changes it.
    pz::shared_ptr<SessionRoute> Listed(const std::string& name,
                                        CRoutingEngine::TStatus state = CRoutingEngine::Ready,
                                        pz::shared_ptr<CRouteSys> previous = pz::shared_ptr<CRouteSys>(),
                                        const qorImpl::CRoutePreferences& preferences = qorImpl::CRoutePreferences())
    {
        // Each route begins with m_oldProgress as its listener. A start that goes through has to
        // replace it and a refused one has to leave it, so its address tells the two apart.
        auto route = pz::make_shared<SessionRoute>(qor::Listener<qor::IProgressListener>(&m_oldProgress), preferences,
                                                   previous, name);
        route->m_state = state;
        route->AddWaypoints(2);
        // The list gets a weak reference and m_routes the strong one. Clearing m_routes between
        // rows therefore drops the fixture's hold on the old routes without touching the list.
        m_list->m_routes.push_back(pz::weak_ptr<CRouteSys>(route));
        m_routes.push_back(route);
        return route;
    }
    // The default provider's position: fix quality fix at latitude, longitude.
    void PositionAt(int fix, double latitude, double longitude)
    {
        m_provider.m_Position = qortest::FakeImprovedPosition(1000, fix, latitude, longitude);
        // The provider becomes visible to the service only here. Tests that never call PositionAt
        // run without a provider.
        m_positions.m_provider = &m_provider;
    }
    // The application's handle on the route.
    const qor::IRoute& Api(const pz::shared_ptr<CRouteSys>& route)
    {
        // There is one handle at a time: a new call destroys the previous object, so a reference
        // returned earlier must not be used again. The tests call this inside the argument list of
        // the start that needs it.
        m_api.reset(new qorImpl::CRoute(route));
        return *m_api;
    }
    // Nothing of the service, the route or the navigation changed.
    void ExpectUntouched(const SessionRoute& route, const std::string& what)
    {
        EXPECT_TRUE(m_service.GetListener().isEmpty()) << what;
        EXPECT_FALSE(m_service.m_navigation.m_route && m_service.m_navigation.m_route.get() != &route) << what;
        // A mark of 0 shows that the route was not turned into a navigation route, and the old
        // listener on the next line shows that its progress listener was not replaced.
        EXPECT_EQ(route.GetNavigationMark(), 0) << what;
        EXPECT_EQ(route.GetProgressListenerUid(), &m_oldProgress) << what;
        EXPECT_TRUE(m_prompt.m_observer.isEmpty()) << what;
    }

    qortest::EngineRouteSdk m_sdk;
    qor::ISdk* m_previousSdk = nullptr;
    SessionService m_service;
    SessionPrompt m_prompt;
    SessionPositions m_positions;
    qortest::FakePositionProvider m_provider;
    SessionListener m_listener;
    SessionProgress m_progress, m_oldProgress;
    std::unique_ptr<qorImpl::CRoute> m_api;
    pz::shared_ptr<CRouteSys::TRoutesListSingleton> m_list;
    std::vector<pz::shared_ptr<SessionRoute>> m_routes;
    const CRouteSys* m_copied = nullptr;
    bool m_copyWasTheRoute = false;
    int m_simulationMade = 0;
    std::weak_ptr<SessionSource> m_made;
};

// --- refused starts ---

TEST_F(NavigationSessionsTest, RefusedStartsOnARouteAndWhatTheyLeaveAlone)
{
    // Each row spoils one thing in a start that is otherwise valid, so the code returned can only
    // come from that. A route that is missing, not ready or only a draft gives -15; a data source,
    // public transport or a track without accurate match gives -4.
    const struct {
        const char* what;
        bool simulation;
        std::function<void(SessionRoute&, qorImpl::CRoutePreferences&)> prepare;
        bool withSource;
        bool noLiveRoute;
        int expected;
    } cases[] = {
        {"a data source given, all else valid", false, nullptr, true, false, -4},
        {"no live route", false, nullptr, false, true, -15},
        {"no live route, simulation", true, nullptr, false, true, -15},
        {"not ready", false, [](SessionRoute& r, qorImpl::CRoutePreferences&) { r.m_state = CRoutingEngine::Calculating; },
         false, false, -15},
        {"not ready, simulation", true,
         [](SessionRoute& r, qorImpl::CRoutePreferences&) { r.m_state = CRoutingEngine::Idle; }, false, false, -15},
        {"draft details", false, [](SessionRoute&, qorImpl::CRoutePreferences& p) { p.SetResultDetails(qor::ERouteResultDetails_Draft); }, false,
         false, -15},
        {"draft details, simulation", true,
         [](SessionRoute&, qorImpl::CRoutePreferences& p) { p.SetResultDetails(qor::ERouteResultDetails_Draft); }, false, false, -15},
        {"public transport", false,
         [](SessionRoute&, qorImpl::CRoutePreferences& p) {
             p.SetTransportMode(qor::ERouteTransportMode_PublicTransport);
         },
         false, false, -4},
        {"public transport, simulation", true,
         [](SessionRoute&, qorImpl::CRoutePreferences& p) {
             p.SetTransportMode(qor::ERouteTransportMode_PublicTransport);
         },
         false, false, -4},
        {"track without accurate match", false,
         [](SessionRoute& r, qorImpl::CRoutePreferences& p) {
             r.m_overTrack = true;
             p.SetAccurateTrackMatch(false);
         },
         false, false, -4},
    };
    for (const auto& c : cases) {
        Events().clear();
        m_routes.clear();
        pz::shared_ptr<SessionRoute> route = Listed("a");
        // Rows without a change hold an empty function, and calling an empty std::function throws,
        // hence the test. The preferences passed in are the route's own, so a change here is seen
        // by the start.
        if (c.prepare)
            c.prepare(*route, route->GetPreferences());
        const qor::IRoute& api = c.noLiveRoute ? Api(pz::shared_ptr<CRouteSys>()) : Api(route);
        qor::INavigationService& service = m_service;
        const int result =
            c.simulation ? service.StartSimulation(api, &m_listener, &m_progress, 1.0f)
                         : service.StartNavigation(api, &m_listener, &m_progress,
                                                   c.withSource ? std::make_shared<SessionSource>() : nullptr);
        EXPECT_EQ(result, c.expected) << c.what;
        // The empty journal shows that the refusal comes before the first side effect: no source
        // is made or installed, nothing is converted and the prompt is not told.
        EXPECT_TRUE(Events().empty()) << c.what << ": " << (Events().empty() ? "" : Events()[0]);
        EXPECT_TRUE(m_progress.m_events.empty()) << c.what;
        ExpectUntouched(*route, c.what);
    }
}

TEST_F(NavigationSessionsTest, ATrackRouteWithAccurateMatchIsNavigated)
{
    pz::shared_ptr<SessionRoute> route = Listed("track");
    // The counterpart of the last refused row: the route is over a track as before, but with
    // accurate matching on, the start is accepted.
    route->m_overTrack = true;
    route->GetPreferences().SetAccurateTrackMatch(true);
    EXPECT_EQ(m_service.StartNavigation(Api(route), &m_listener, &m_progress, nullptr), 0);
    EXPECT_EQ(m_service.m_navigation.m_route, route);
}

TEST_F(NavigationSessionsTest, ARunningSessionRefusesEveryRouteStartAndKeepsRunning)
{
    pz::shared_ptr<SessionRoute> simulated = Listed("simulated");
    pz::shared_ptr<SessionRoute> other = Listed("other");
    ASSERT_EQ(m_service.StartSimulation(Api(simulated), &m_listener, &m_progress, 2.0f), 0);
    Events().clear();
    // A second listener, different from the one of the running session, so that the uid check
    // below would notice if a refused start had replaced it.
    SessionListener second;
    EXPECT_EQ(m_service.StartNavigation(Api(other), &second, &m_progress, nullptr), -10);
    EXPECT_EQ(m_service.StartSimulation(Api(other), &second, &m_progress, 2.0f), -10);
    // Two reasons to refuse at once. A data source alone would give -4, so -10 shows that the
    // running session is tested before the source.
    EXPECT_EQ(m_service.StartNavigation(Api(simulated), &second, &m_progress, std::make_shared<SessionSource>()), -10)
        << "the running session is tested first";
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(m_service.m_navigation.m_route, simulated) << "the simulation keeps running";
    EXPECT_EQ(m_service.GetListener().getUid(), &m_listener);
    EXPECT_EQ(other->GetNavigationMark(), 0);
}

// --- a successful start ---

TEST_F(NavigationSessionsTest, NavigationStartHandsTheRouteOverAndCompletesAtOnce)
{
    const struct {
        const char* what;
        bool sharedProgress;
    } cases[] = {{"raw progress listener", false}, {"shared progress listener", true}};
    for (const auto& c : cases) {
        Events().clear();
        m_routes.clear();
        // A route left from the previous row would count as a running session and the start would
        // return -10. It is dropped directly, not through StopNavigation, so no stop events or log
        // lines are produced.
        m_service.m_navigation.m_route.reset();
        m_service.m_navigationListener.SetListener(qor::Listener<qor::INavigationListener>());
        // Made for both rows, even where the raw form is used, because the reference on the next
        // line is bound to one of the two objects.
        auto shared = std::make_shared<SessionProgress>();
        SessionProgress& progress = c.sharedProgress ? *shared : m_progress;
        progress.m_events.clear();
        const qor::Listener<qor::IProgressListener> handle =
            c.sharedProgress ? qor::Listener<qor::IProgressListener>(shared) : qor::Listener<qor::IProgressListener>(&m_progress);
        pz::shared_ptr<SessionRoute> route = Listed("a");
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(m_service.StartNavigation(Api(route), &m_listener, handle, nullptr), 0) << c.what;
        // The whole order is fixed here. The route is converted, the prompt gets its observer and
        // the navigation takes the route before the progress listener hears anything, and the
        // periodical search is set up after the completion.
        EXPECT_EQ(Events(), (Journal{"navigation a", "observer set", "follow a", "start", "complete 0", "rearm a later 1"}))
            << c.what;
        EXPECT_EQ(route->GetNavigationMark(), 1);
        EXPECT_EQ(m_service.GetListener().getUid(), &m_listener);
        EXPECT_EQ(m_prompt.m_observer.getUid(), &m_listener) << "the prompt observes a copy";
        EXPECT_EQ(route->GetProgressListenerUid(), progress.m_events.empty() ? nullptr : &progress) << c.what;
        EXPECT_EQ(route->GetProgressListener().GetState(), 0) << "the route's own notifier stays idle";
        EXPECT_EQ(progress.m_events, (Journal{"start", "complete 0"})) << c.what;
        // The listener the route had before the start is replaced without a word; it hears neither
        // a start nor a completion.
        EXPECT_TRUE(m_oldProgress.m_events.empty());
        const std::vector<qortest::LogLine> started = log.Matching("Navigation started on " + Address(route.get()));
        ASSERT_EQ(started.size(), 1u) << c.what;
        EXPECT_EQ(started[0].level, int(pz::Log::eInfo));
    }
}

TEST_F(NavigationSessionsTest, AnEmptyOrReleasedProgressListenerHearsNothing)
{
    auto released = std::make_shared<SessionProgress>();
    const qor::Listener<qor::IProgressListener> handles[] = {qor::Listener<qor::IProgressListener>(),
                                                            qor::Listener<qor::IProgressListener>(released)};
    // The second handle was built while the object lived and now outlasts it. This is the case of
    // an application that frees its listener before the start.
    released.reset();
    for (const auto& handle : handles) {
        Events().clear();
        m_routes.clear();
        // Only the route is dropped; the service still has the navigation listener of the first
        // turn. The second start succeeds all the same, so a leftover listener does not count as a
        // running session.
        m_service.m_navigation.m_route.reset();
        pz::shared_ptr<SessionRoute> route = Listed("a");
        EXPECT_EQ(m_service.StartNavigation(Api(route), &m_listener, handle, nullptr), 0);
        EXPECT_EQ(Events(), (Journal{"navigation a", "observer set", "follow a", "rearm a later 1"}));
        EXPECT_EQ(route->GetProgressListenerUid(), nullptr) << "replaced all the same";
    }
}

TEST_F(NavigationSessionsTest, ChangedRoadblocksAreStoredAndToldOnlyWithATrafficOverlay)
{
    // The hash of the roadblocks the service has now. Adding 1 gives a value that is certain to
    // differ, even if it wraps round, so a route storing current + 1 looks as if it was calculated
    // with other roadblocks.
    const unsigned long current = m_service.GetUserRoadblocks()->GetEventsHashCode();
    const struct {
        const char* what;
        bool overlay;
        uint64 stored;
        uint64 expected;
        bool told;
    } cases[] = {
        {"changed, overlay", true, current + 1, current, true},
        {"unchanged, overlay", true, current, current, false},
        {"changed, no overlay", false, current + 1, current + 1, false},
    };
    for (const auto& c : cases) {
        Events().clear();
        m_routes.clear();
        m_service.m_navigation.m_route.reset();
        // Without a manager there is no overlay. In that row the route keeps current + 1, so the
        // difference is neither stored nor told.
        m_traffic.m_manager = c.overlay ? pz::make_shared<qortest::StatesTrafficManager>() : nullptr;
        pz::shared_ptr<SessionRoute> route = Listed("a");
        route->SetUserRoadblockHashCode(c.stored);
        ASSERT_EQ(m_service.StartNavigation(Api(route), &m_listener, &m_progress, nullptr), 0) << c.what;
        EXPECT_EQ(route->GetUserRoadblockHashCode(), c.expected) << c.what;
        // The notice is the last event of a start, after the search is set up. In the rows where
        // nothing is told, the last event is "rearm a later 1".
        EXPECT_EQ(Events().back() == "roadblocks on route", c.told) << c.what;
    }
}

TEST_F(NavigationSessionsTest, WithoutAnAudioPromptTheStartGoesOn)
{
    // Puts a typed null in place of the prompt that SetUp lent, so that the service finds none.
    m_registry->Lend(m_registry->m_pAudioPrompt, static_cast<SessionPrompt*>(nullptr));
    pz::shared_ptr<SessionRoute> route = Listed("a");
    EXPECT_EQ(m_service.StartNavigation(Api(route), &m_listener, qor::Listener<qor::IProgressListener>(), nullptr), 0);
    // The journal of a normal start without "observer set". The start and complete events are
    // missing only because the progress listener is empty here.
    EXPECT_EQ(Events(), (Journal{"navigation a", "follow a", "rearm a later 1"}));
    // The stop has to cope with the missing prompt as well. Nothing is checked after it; it only
    // has to return.
    m_service.StopNavigation(0);
}

// --- simulation on a route ---

TEST_F(NavigationSessionsTest, SimulationInstallsASourceOverACopyAndSetsTheSpeedAsGiven)
{
    pz::shared_ptr<SessionRoute> route = Listed("a");
    qortest::ScopedCaptureLog log;
    qor::INavigationService& service = m_service;
    // 20 is above the maximum of 10 that the service reports, yet this form accepts it and passes
    // it on unchanged. The form from waypoints refuses 10.5.
    EXPECT_EQ(service.StartSimulation(Api(route), &m_listener, &m_progress, 20.0f), 0)
        << "the route form leaves the speed to the playback";
    // The source is made, installed and given its speed before the route is converted. That order
    // lets a failure of the source leave the route and the navigation as they were.
    EXPECT_EQ(Events(), (Journal{"simulate copy", "install source 0", "speed 20.000000", "navigation a", "observer set",
                                 "follow a", "start", "complete 0", "rearm a later 1"}));
    EXPECT_EQ(m_copied, route.get()) << "over the same live route";
    EXPECT_FALSE(m_copyWasTheRoute) << "a copy, not the application's route";
    EXPECT_EQ(m_positions.m_source, m_made.lock());
    EXPECT_EQ(route->GetNavigationMark(), 1);
    EXPECT_EQ(log.Matching("Simulation started on " + Address(route.get())).size(), 1u);
    EXPECT_TRUE(log.Matching("Navigation started").empty());
}

TEST_F(NavigationSessionsTest, AFailedSimulationSourceStartsNothingAndDropsTheSource)
{
    // The two rows fail at different steps. With -7 a source is made and then refused by the
    // position service; with -45 none is made, so the journal ends after "simulate copy".
    const struct {
        const char* what;
        int installs;
        int made;
        int expected;
        Journal events;
    } cases[] = {
        {"the position service refuses", -7, 0, -7, {"simulate copy", "install source -7"}},
        {"no simulation source can be made", 0, -45, -45, {"simulate copy"}},
    };
    for (const auto& c : cases) {
        Events().clear();
        m_routes.clear();
        m_positions.m_installs = c.installs;
        m_simulationMade = c.made;
        // Resets the last result, so that the value read after the start was written by this start
        // and not left from the row before.
        qor::RecordResult(0);
        pz::shared_ptr<SessionRoute> route = Listed("a");
        EXPECT_EQ(m_service.StartSimulation(Api(route), &m_listener, &m_progress, 1.0f), c.expected) << c.what;
        EXPECT_EQ(qor::TypedApiError<int>::apiError, c.expected) << c.what << ": the last result";
        EXPECT_EQ(Events(), c.events) << c.what;
        // In the first row this shows that the service keeps no reference to the refused source.
        // In the second no source was made, and the weak reference is still expired from the row
        // before.
        EXPECT_TRUE(m_made.expired()) << c.what << ": the source is dropped";
        EXPECT_TRUE(m_progress.m_events.empty()) << c.what;
        ExpectUntouched(*route, c.what);
    }
}

// --- simulation from waypoints ---

TEST_F(NavigationSessionsTest, WaypointSimulationChecksModeAndSpeedThenStartsTheTrip)
{
    // Every ordered comparison with NaN is false, so a test written only as "below the minimum or
    // above the maximum" would let it through. The table requires -15 for it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Both bounds are included: 0.001 and 10 start a trip, 0.0005 and 10.5 do not. Refusing -1
    // matters for more than the range, because a negative speed would make the trip count as a
    // navigation.
    const struct {
        qor::ERouteTransportMode mode;
        float speed;
        int expected; // 1: the trip's result
    } cases[] = {
        {qor::ERouteTransportMode_PublicTransport, 1.0f, -4}, {qor::ERouteTransportMode_Car, 0.0005f, -15},
        {qor::ERouteTransportMode_Car, nan, -15},             {qor::ERouteTransportMode_Car, 10.5f, -15},
        {qor::ERouteTransportMode_Car, -1.0f, -15},           {qor::ERouteTransportMode_Car, 0.001f, 1},
        {qor::ERouteTransportMode_Pedestrian, 10.0f, 1},
    };
    Waypoints waypoints;
    // Two items without coordinates are enough, since this test looks at their count and not at
    // their positions.
    waypoints.AppendItem();
    waypoints.AppendItem();
    // A value no check of the service returns in these tests, so a 7 coming back can only be the
    // trip's own result, passed on unchanged.
    m_service.m_trip.m_result = 7;
    for (const auto& c : cases) {
        Events().clear();
        m_service.m_trip.m_pending = false;
        qorImpl::CRoutePreferences preferences;
        preferences.SetTransportMode(c.mode);
        const int result = m_service.StartSimulation(waypoints, preferences, &m_listener, &m_progress, c.speed);
        const std::string what = std::to_string(int(c.mode)) + " at " + std::to_string(c.speed);
        if (c.expected != 1) {
            EXPECT_EQ(result, c.expected) << what;
            EXPECT_TRUE(Events().empty()) << what;
            continue;
        }
        EXPECT_EQ(result, 7) << what << ": the trip's result";
        EXPECT_EQ(Events(), (Journal{"trip 2 " + std::to_string(c.speed)})) << what;
        EXPECT_EQ(m_service.m_trip.m_navigationUid, &m_listener);
        EXPECT_EQ(m_service.m_trip.m_progressUid, &m_progress);
    }
}

// --- navigation from waypoints ---

TEST_F(NavigationSessionsTest, RefusedWaypointNavigationStartsNoTrip)
{
    const qor::ERouteTransportMode car = qor::ERouteTransportMode_Car;
    const qor::ERouteTransportMode transit = qor::ERouteTransportMode_PublicTransport;
    enum Position { NoProvider, NoPosition, Fix0, Fix1 };
    // Rows with two faults fix the order of the checks. Public transport without a provider gives
    // -4, so the mode comes before the position; no fix with an empty list gives -17, so the
    // position comes before the waypoints.
    const struct {
        const char* what;
        qor::ERouteTransportMode mode;
        bool withSource;
        Position position;
        int waypoints;
        int expected;
    } cases[] = {
        {"public transport", transit, false, Fix1, 1, -4},
        {"public transport before the position", transit, false, NoProvider, 1, -4},
        {"a data source given, all else valid", car, true, Fix1, 1, -4},
        {"no position provider", car, false, NoProvider, 1, -17},
        {"no position yet", car, false, NoPosition, 1, -17},
        {"a position without a fix", car, false, Fix0, 1, -17},
        {"no fix comes before an empty list", car, false, Fix0, 0, -17},
        {"no waypoint", car, false, Fix1, 0, -15},
    };
    for (const auto& c : cases) {
        Events().clear();
        // PositionAt sets the provider and nothing in the service clears it, so without this line
        // the rows for no provider would still see the one from the row before.
        m_positions.m_provider = nullptr;
        if (c.position != NoProvider)
            PositionAt(c.position == Fix1 ? 1 : 0, 48.0, 11.0);
        // PositionAt has already installed the provider, and only its position is taken away. This
        // is a provider that has nothing to report yet, as opposed to no provider at all.
        if (c.position == NoPosition)
            m_provider.m_Position.reset();
        Waypoints waypoints;
        for (int i = 0; i < c.waypoints; ++i)
            AddWaypoint(waypoints, 52.0, 13.0);
        qorImpl::CRoutePreferences preferences;
        preferences.SetTransportMode(c.mode);
        qor::INavigationService& service = m_service;
        EXPECT_EQ(service.StartNavigation(waypoints, preferences, &m_listener, &m_progress,
                                          c.withSource ? std::make_shared<SessionSource>() : nullptr),
                  c.expected)
            << c.what;
        EXPECT_TRUE(Events().empty()) << c.what << ": no trip";
        EXPECT_FALSE(m_service.m_trip.m_pending) << c.what;
        EXPECT_TRUE(m_service.GetListener().isEmpty()) << c.what;
        EXPECT_TRUE(m_progress.m_events.empty()) << c.what;
    }
}

TEST_F(NavigationSessionsTest, WaypointNavigationDepartsFromThePositionAndAsksForNavigation)
{
    PositionAt(2, 48.137, 11.575);
    Waypoints waypoints;
    AddWaypoint(waypoints, 52.52, 13.405);
    AddWaypoint(waypoints, 50.11, 8.68);
    qor::INavigationService& service = m_service;
    EXPECT_EQ(service.StartNavigation(waypoints, qorImpl::CRoutePreferences(), &m_listener, &m_progress, nullptr), 0);
    // Three points come from two waypoints, because the current position is put in front of them.
    // The -1 is what marks the request as a navigation for the trip.
    EXPECT_EQ(Events(), (Journal{"trip 3 -1.000000"})) << "a negative speed: navigation, not a simulation";
    EXPECT_EQ(m_service.m_trip.m_points, (Points{{48.137, 11.575}, {52.52, 13.405}, {50.11, 8.68}}))
        << "the position departs, the waypoints follow in order";
    EXPECT_EQ(m_service.m_trip.m_navigationUid, &m_listener);
    EXPECT_EQ(m_service.m_trip.m_progressUid, &m_progress);
    // The position must go in front of a copy. If it were inserted into the application's own
    // list, the count would be 3 and the first item would be the position.
    ASSERT_EQ(waypoints.GetCount(), 2) << "the application's list is left as given";
    const qorImpl::CCoordinates first(waypoints.GetItem(0)->GetCoordinates());
    EXPECT_EQ(first.GetLatitude(), 52.52);
    // No route is followed yet; the answer comes from the pending trip alone, and the negative
    // speed decides which of the two queries says yes.
    EXPECT_TRUE(service.IsNavigationActive({})) << "pending";
    EXPECT_FALSE(service.IsSimulationActive({}));
    EXPECT_TRUE(m_progress.m_events.empty()) << "the trip reports, not the start";

    // A refusal of the calculation is the start's result.
    m_service.m_trip.m_result = -20;
    // The first trip is still pending at this point, and the second start is not refused for it:
    // the call reaches the trip and returns its -20.
    EXPECT_EQ(service.StartNavigation(waypoints, qorImpl::CRoutePreferences(), &m_listener, &m_progress, nullptr), -20);
}

TEST_F(NavigationSessionsTest, AWaypointStartDoesNotTestForARunningSession)
{
    pz::shared_ptr<SessionRoute> route = Listed("a");
    ASSERT_EQ(m_service.StartNavigation(Api(route), &m_listener, &m_progress, nullptr), 0);
    Waypoints waypoints;
    // The list is empty here and the simulation still goes to the trip, whereas a navigation from
    // waypoints returns -15 for an empty list.
    EXPECT_EQ(m_service.StartSimulation(waypoints, qorImpl::CRoutePreferences(), &m_listener, &m_progress, 1.0f), 0);
    EXPECT_TRUE(m_service.m_trip.m_pending);
    // Cleared so that the pending check after the navigation start proves that this second start
    // reached the trip, and not the simulation before it.
    m_service.m_trip.m_pending = false;
    PositionAt(1, 48.0, 11.0);
    AddWaypoint(waypoints, 52.0, 13.0);
    EXPECT_EQ(m_service.StartNavigation(waypoints, qorImpl::CRoutePreferences(), &m_listener, &m_progress, nullptr), 0);
    EXPECT_TRUE(m_service.m_trip.m_pending);
    EXPECT_EQ(m_service.m_navigation.m_route, route) << "the running session goes on";
}

// --- the end of a session ---

class StopTest : public NavigationSessionsTest {
protected:
    // A navigation on route "nav" with a better-route search running from it and a candidate.
    pz::shared_ptr<SessionRoute> Navigate(qor::Listener<qor::INavigationListener> listener)
    {
        pz::shared_ptr<SessionRoute> route = Listed("nav");
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns a route.
        EXPECT_EQ(m_service.StartNavigation(Api(route), listener, &m_progress, nullptr), 0);
        // The search names the navigated route as its previous one and is still calculating, so a
        // stop has to abort it. The candidate below has the same previous route but is ready, so
        // the stop releases it without an abort.
        Listed("search", CRoutingEngine::Calculating, route);
        m_service.m_betterRouteCandidate = Listed("candidate", CRoutingEngine::Ready, route);
        m_candidate = m_service.m_betterRouteCandidate;
        // Drops the events of the start, so the tests compare only what the stop does.
        Events().clear();
        return route;
    }
    void TearDown() override
    {
        // The weak reference holds the route's memory, which goes back to the platform's heap.
        m_candidate.reset();
        NavigationSessionsTest::TearDown();
    }
    pz::weak_ptr<CRouteSys> m_candidate;
};

TEST_F(StopTest, StopUndoesTheStartAndReportsAnErrorToEitherListenerForm)
{
    // Both listener forms are run with an error and with 0. Only an error is reported; the rest of
    // the stop is the same in all four rows.
    const struct {
        const char* what;
        bool shared;
        int result;
        Journal heard;
    } cases[] = {
        {"raw listener, an error", false, -3, {"error -3 quiet"}},
        {"shared listener, an error", true, -13, {"error -13 quiet"}},
        {"raw listener, result 0", false, 0, {}},
        {"shared listener, result 0", true, 0, {}},
    };
    for (const auto& c : cases) {
        m_routes.clear();
        m_service.m_navigation.m_route.reset();
        auto shared = std::make_shared<SessionListener>();
        const qor::Listener<qor::INavigationListener> listener =
            c.shared ? qor::Listener<qor::INavigationListener>(shared) : qor::Listener<qor::INavigationListener>(&m_listener);
        pz::shared_ptr<SessionRoute> route = Navigate(listener);
        m_candidate = m_service.m_betterRouteCandidate;
        // This relies on Navigate listing the candidate last. If another route were listed after
        // it, the wrong one would be released and the expiry check would fail.
        m_routes.pop_back(); // the test lets go of the candidate; the service holds it
        qortest::ScopedCaptureLog log;
        // Switched on first, so that " quiet" in the journal proves the stop turned it off for the
        // report, and the check further down proves that it was turned on again.
        qorImpl::SDK::SetAutoUpdateMode(true);
        m_service.StopNavigation(c.result);
        Journal expected = {"static nav", "reset roadblocks", "observer none", "detached", "abort search"};
        // The error comes last, when the route, the roadblocks, the prompt, the navigation and the
        // search are already dealt with, so the listener is called with the session fully ended.
        expected.insert(expected.end(), c.heard.begin(), c.heard.end());
        EXPECT_EQ(Events(), expected) << c.what << ": no invalidation for the candidate";
        EXPECT_EQ(route->GetNavigationMark(), 0) << c.what;
        EXPECT_FALSE(m_service.m_navigation.m_route) << c.what;
        EXPECT_TRUE(m_candidate.expired()) << c.what << ": the candidate is released";
        EXPECT_TRUE(m_service.GetListener().isEmpty()) << c.what;
        EXPECT_TRUE(m_prompt.m_observer.isEmpty()) << c.what;
        EXPECT_TRUE(qorImpl::SDK::IsAutoUpdateMode()) << c.what << ": on again";
        const std::string line = "Navigation stopped on " + Address(route.get()) + " ( err: " + std::to_string(c.result) + " )";
        EXPECT_EQ(log.Matching(line).size(), 1u) << c.what;
        Events().clear();
    }
}

TEST_F(StopTest, ARunningRecalculationOfTheNavigatedRouteIsAborted)
{
    pz::shared_ptr<SessionRoute> route = Navigate(&m_listener);
    // Changed only after the start, because a route that is not ready would have been refused with
    // -15.
    route->m_state = CRoutingEngine::OnlineRequested;
    m_service.StopNavigation(-13);
    ASSERT_GE(Events().size(), 2u);
    // The calculation is aborted before the route becomes static. ASSERT_GE above guards the two
    // index accesses.
    EXPECT_EQ(Events()[0], "abort nav");
    EXPECT_EQ(Events()[1], "static nav");
}

TEST_F(StopTest, AReleasedListenerHearsNothingAndTheStopStillCompletes)
{
    auto shared = std::make_shared<SessionListener>();
    pz::shared_ptr<SessionRoute> route = Navigate(qor::Listener<qor::INavigationListener>(shared));
    // Released after the start, so the service is left with a handle whose object is gone. The
    // journal is that of any stop with an error, only without the error itself.
    shared.reset();
    m_service.StopNavigation(-3);
    EXPECT_EQ(Events(), (Journal{"static nav", "reset roadblocks", "observer none", "detached", "abort search"}));
    EXPECT_EQ(route->GetNavigationMark(), 0);
}

TEST_F(StopTest, WithoutASessionTheStopStillClearsAndReports)
{
    // Set directly, since without a start the service would have no listener to report to.
    m_service.m_navigationListener.SetListener(&m_listener);
    m_service.StopNavigation(-3);
    // "static nav" and "abort search" are missing because there is no route to convert or to
    // search from. The remaining steps run regardless, even "detached" for a navigation that
    // followed nothing.
    EXPECT_EQ(Events(), (Journal{"reset roadblocks", "observer none", "detached", "error -3 quiet"}));
}

TEST_F(StopTest, AMapUpdateEndsTheSessionWithMinusThirteen)
{
    // The returned route can be ignored, as m_routes keeps it alive for the rest of the test.
    Navigate(&m_listener);
    m_service.MapUpdated(DBReader::IUpdateListener::eUpdWorldMapReplacing);
    ASSERT_FALSE(Events().empty());
    EXPECT_EQ(Events().back(), "error -13 quiet");
    EXPECT_FALSE(m_service.m_navigation.m_route);
}

// --- cancelling ---

TEST_F(NavigationSessionsTest, CancelDropsAPendingStartQuietlyOtherwiseStopsWithMinusThree)
{
    Waypoints waypoints;
    AddWaypoint(waypoints, 52.0, 13.0);
    PositionAt(1, 48.0, 11.0);
    qor::INavigationService& service = m_service;
    for (const bool navigation : {false, true}) {
        const char* what = navigation ? "a navigation from waypoints" : "a simulation from waypoints";
        ASSERT_EQ(navigation ? service.StartNavigation(waypoints, qorImpl::CRoutePreferences(), &m_listener,
                                                       &m_progress, nullptr)
                             : service.StartSimulation(waypoints, qorImpl::CRoutePreferences(), &m_listener,
                                                       &m_progress, 1.0f),
                  0)
            << what;
        Events().clear();
        service.CancelNavigation(qor::Listener<qor::INavigationListener>());
        // A pending request is dropped and the cancel ends there: no StopNavigation steps run and
        // the listener is not told. An empty listener is enough to cancel.
        EXPECT_EQ(Events(), (Journal{"trip cancel"})) << what << ": no error, nothing stopped";
        EXPECT_FALSE(m_service.m_trip.m_pending) << what;
        EXPECT_FALSE(service.IsNavigationActive({}) || service.IsSimulationActive({})) << what;
    }

    pz::shared_ptr<SessionRoute> route = Listed("a");
    ASSERT_EQ(m_service.StartNavigation(Api(route), &m_listener, &m_progress, nullptr), 0);
    Events().clear();
    service.CancelNavigation(qor::Listener<qor::INavigationListener>());
    ASSERT_FALSE(Events().empty());
    // The trip is asked first even while a session runs. It has nothing pending and returns false,
    // and only then is the session stopped with -3.
    EXPECT_EQ(Events().front(), "trip cancel");
    EXPECT_EQ(Events().back(), "error -3 quiet");
    EXPECT_FALSE(m_service.m_navigation.m_route);
}

// --- queries ---

TEST_F(NavigationSessionsTest, ActiveQueriesByListenerPendingRequestAndPositionSource)
{
    auto sharedSession = std::make_shared<SessionListener>();
    auto stranger = std::make_shared<SessionListener>();
    auto released = std::make_shared<SessionListener>();
    // Has to be built while the object still lives. After the reset, the handle stands for a
    // listener that was given once and no longer exists.
    const qor::Listener<qor::INavigationListener> releasedHandle(released);
    released.reset();
    enum Session { None, Navigating, PendingNavigation, PendingSimulation };
    // A raw pointer to the session's listener matches although the service holds the shared form,
    // so listeners are compared by object and not by form. An empty or released handle matches any
    // session; another live listener matches none.
    const struct {
        const char* what;
        Session session;
        bool simulating;
        qor::Listener<qor::INavigationListener> asked;
        bool navigation, simulation;
    } cases[] = {
        {"nothing runs", None, false, {}, false, false},
        {"navigating, empty listener", Navigating, false, {}, true, false},
        {"navigating, the session's listener", Navigating, false, sharedSession.get(), true, false},
        {"navigating, another alive listener", Navigating, false, qor::Listener<qor::INavigationListener>(stranger),
         false, false},
        {"navigating, a released listener counts as empty", Navigating, false, releasedHandle, true, false},
        {"navigating on simulated positions", Navigating, true, {}, false, true},
        {"a pending navigation", PendingNavigation, false, {}, true, false},
        {"a pending simulation", PendingSimulation, false, {}, false, true},
        {"a pending simulation, another listener", PendingSimulation, false,
         qor::Listener<qor::INavigationListener>(stranger), false, false},
    };
    for (const auto& c : cases) {
        m_service.m_navigation.m_route.reset();
        // The trip's state is set directly, without a start, and the speed of -1 or 1 then selects
        // the kind of request. Each row overwrites the state of the one before.
        m_service.m_trip.m_pending = c.session == PendingNavigation || c.session == PendingSimulation;
        m_service.m_trip.m_speed = c.session == PendingNavigation ? -1.0f : 1.0f;
        m_service.m_navigationListener.SetListener(c.session == None ? qor::Listener<qor::INavigationListener>()
                                                                     : qor::Listener<qor::INavigationListener>(sharedSession));
        if (c.session == Navigating)
            m_service.m_navigation.m_route = Listed("a");
        // For a followed route this flag alone decides which query says yes: the same session is a
        // navigation with it off and a simulation with it on.
        m_positions.m_simulation = c.simulating;
        const qor::INavigationService& service = m_service;
        EXPECT_EQ(service.IsNavigationActive(c.asked), c.navigation) << c.what;
        EXPECT_EQ(service.IsSimulationActive(c.asked), c.simulation) << c.what;
    }
}

TEST_F(NavigationSessionsTest, SkipNeedsAWaypointLeftAndThenCancelsTheSearch)
{
    // No session is started; the route only serves as the previous one of the search. The skip is
    // passed to the navigation double all the same.
    pz::shared_ptr<SessionRoute> route = Listed("nav");
    Listed("search", CRoutingEngine::Calculating, route);
    const qor::INavigationService& service = m_service;
    EXPECT_EQ(service.SkipNextIntermediateDestination({}), -11);
    EXPECT_EQ(Events(), (Journal{"skip"})) << "the search goes on";
    Events().clear();
    // The failed skip has lowered the count to -1, so it is set to 1 to let the next one succeed.
    m_service.m_navigation.m_waypointsLeft = 1;
    EXPECT_EQ(service.SkipNextIntermediateDestination({}), 0);
    // The running search is aborted only after the skip has succeeded; the failed attempt above
    // left it alone.
    EXPECT_EQ(Events(), (Journal{"skip", "abort search"}));
}

TEST_F(NavigationSessionsTest, SoundDataSourceInstructionAndSpeedBounds)
{
    qor::INavigationService& service = m_service;
    service.UpdateNavigationSound({});
    EXPECT_EQ(Events(), (Journal{"announce again"}));
    m_positions.m_source = std::make_shared<SessionSource>();
    EXPECT_EQ(service.GetDataSource({}), m_positions.m_source);
    EXPECT_EQ(service.GetNavigationInstruction({}), nullptr) << "none before the first position";
    // The same limits that the waypoint simulation test runs into: 0.001 and 10 are the last
    // speeds accepted there.
    EXPECT_EQ(service.GetSimulationMinSpeedMultiplier(), 0.001f);
    EXPECT_EQ(service.GetSimulationMaxSpeedMultiplier(), 10.0f);
}

TEST_F(NavigationSessionsTest, BeforeInitializeNothingStarts)
{
    // The plain service, without the overridden getters and never initialized, so it has no
    // navigation and no trip of its own.
    qorImpl::CNavigationService bare;
    pz::shared_ptr<SessionRoute> route = Listed("a");
    // The route is ready and would be accepted by m_service, so -4 comes from the state of the
    // service. The skip below returns -11, the same code as when no waypoint is left.
    EXPECT_EQ(bare.StartNavigation(Api(route), &m_listener, &m_progress, nullptr), -4);
    EXPECT_EQ(bare.StartSimulation(Api(route), &m_listener, &m_progress, 1.0f), -4);
    EXPECT_EQ(bare.SkipNextIntermediateDestination({}), -11);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(route->GetNavigationMark(), 0);
}

} // namespace NavigationSessions_test
} // namespace
