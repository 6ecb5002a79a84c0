// The live route object: creation, the list of live routes, set-up, alternatives and the result
// list, map updates, map tools and destruction.
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <API/DataBuffer.h>
#include <Engine/ApiImpl/PathImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/Navigation/RouteDataProviderSys.h>
#include <Engine/Navigation/RouteSys.h>

#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/EVHelper.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/RoutingParams.h>

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using qortest::PlatformTest;

// The API route list: records the route object of every appended route.
// Route ranges set as an application sets them.
void SetRanges(qorImpl::CRoutePreferences& preferences, const std::vector<int>& values)
{
    // An empty vector gives an empty list, which the tables below use for a request without
    // ranges.
    qorImpl::CListImpl<int, int> ranges;
    ranges.ToStd() = values;
    preferences.SetRouteRanges(ranges, 100);
}

// Appending, counting and clearing are the operations with an effect. The remaining ones refuse
// with -1 or null, so a route that came to depend on them would fail its test.
class RecordingRouteList : public qor::IList<qor::IRoute> {
public:
    // Owned by the test: never freed by a release.
    int getPointerManagement() const override { return 2; }
    int Assign(const qor::IList<qor::IRoute>&) override { return -1; }
    // The preset is added to the count, so a list can claim to hold routes without the test having
    // to make any.
    int GetCount() const override { return int(m_routes.size()) + m_preset; }
    const qor::IRoute* GetItem(int) const override { return nullptr; }
    qor::IRoute* GetItemAccess(int) override { return nullptr; }
    int GetItem(qor::IRoute&, int) const override { return -1; }
    void RemoveAll() override { m_routes.clear(); }
    int RemoveItem(int) override { return -1; }
    int AppendItem(const qor::IRoute& item) override
    {
        // The API object is a wrapper, and the engine route is taken out of it. An item of another
        // class is recorded as an empty pointer, so the append still shows in the count.
        const qorImpl::CRoute* route = dynamic_cast<const qorImpl::CRoute*>(&item);
        m_routes.push_back(route ? route->GetRoutePtr() : pz::shared_ptr<CRouteSys>());
        return 0;
    }
    qor::IRoute* AppendItem() override { return nullptr; }
    int AddItem(const qor::IRoute&, int) override { return -1; }
    qor::IRoute* AddItem(int) override { return nullptr; }
    // The handles stay empty: appended routes are kept in m_routes and are not mirrored here.
    std::vector<Item>& ToStd() override { return m_handles; }
    const std::vector<Item>& ToStd() const override { return m_handles; }

    // Shared pointers, so a route handed over stays alive after its maker has dropped it.
    std::vector<pz::shared_ptr<CRouteSys>> m_routes;
    int m_preset = 0;

private:
    std::vector<Item> m_handles;
};

// Records the progress reports of one request.
class RecordingProgress : public qor::IProgressListener {
public:
    // The plus sign records that the start announced progress, which lets one string comparison
    // check both facts.
    void notifyStart(bool hasProgress) override { m_events.push_back(hasProgress ? "start+" : "start"); }
    void notifyComplete(int result, qor::String) override { m_events.push_back("complete " + std::to_string(result)); }
    void notifyStatusChanged(int status) override { m_events.push_back("status " + std::to_string(status)); }
    std::vector<std::string> m_events;
};

// Journal of what the route's data provider and alarms were told.
std::vector<std::string>& Journal()
{
    // One journal for all the fakes, so that the order of events between different objects can be
    // compared as a single sequence. The fixture empties it before each test.
    static std::vector<std::string> journal;
    return journal;
}

// Stands in for the map presentation of a route. It writes down what it is told, its own deletion
// included, and its Init succeeds or fails as the test chose.
class RecordingProvider : public CRouteDataProvider {
public:
    // The base gets an empty route pointer: the fake draws nothing and so needs no route.
    explicit RecordingProvider(bool initialises) : CRouteDataProvider(pz::shared_ptr<CRouteSys>()), m_ok(initialises) {}
    ~RecordingProvider() override { Journal().push_back("provider deleted"); }
    // The comma operator writes the entry first and then returns the chosen outcome, so a failing
    // Init leaves a trace as well.
    bool Init() override { return Journal().push_back("provider init"), m_ok; }
    void UpdateWaypoints() override { Journal().push_back("provider waypoints"); }
    void UpdateGeometry() override { Journal().push_back("provider geometry"); }
    void RemoveFromAllMapViews() override { Journal().push_back("provider removed"); }

private:
    bool m_ok;
};

// The same idea for the alarms: initialisation and deletion are recorded, and the outcome is
// chosen by the test.
class RecordingAlarms : public CRouteAlarms {
public:
    explicit RecordingAlarms(bool initialises) : m_ok(initialises) {}
    ~RecordingAlarms() override { Journal().push_back("alarms deleted"); }
    bool Init() override { return Journal().push_back("alarms init"), m_ok; }

private:
    bool m_ok;
};

// A computed route for the routes that need one.
pz::shared_ptr<IBaseRoute> Computed() { return pz::shared_ptr<IBaseRoute>(pz::make_shared<CBaseRoute>()); }

// A route of the tests: reaches the engine's protected state.
class TestRoute : public CRouteSys {
public:
    using CRoutingEngine::m_AltRoutes;
    using CRoutingEngine::m_baseRoute;
    using CRoutingEngine::m_prefModule;
    using CRoutingEngine::m_pathLinks;
    // Names the base class explicitly, because these are the engine's tools and not the ones
    // GetDBReader answers. Several tests check that the two are kept apart. A reference is
    // returned so that a test can also replace them.
    pz::shared_ptr<CDBTools>& EngineTools() { return CRoutingEngine::m_dbTools; }
    using CRoutingEngine::m_routingInfo;
    using CRoutingEngine::m_state;
    using CRoutingEngine::m_waypoints;
};

TestRoute& Open(const pz::shared_ptr<CRouteSys>& route) { return static_cast<TestRoute&>(*route); }

// Gives each test an empty journal and the real producers of data providers and alarms. A test
// that wants fakes installs its own producer, and TearDown takes it out again.
class RouteSysTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        Journal().clear();
        // An empty seam means the real object is made, as the test of the real presentation relies
        // on.
        CRouteDataProvider::ProducerSeam() = nullptr;
        IRouteAlarms::ProducerSeam() = nullptr;
    }
    void TearDown() override
    {
        CRouteDataProvider::ProducerSeam() = nullptr;
        IRouteAlarms::ProducerSeam() = nullptr;
        // The worker is held by a static pointer and would otherwise last into the next test. By
        // now the routes local to the test body are gone, which matters because a worker still
        // held by a route is not dropped.
        CRouteSys::ReleaseStaticData();
        PlatformTest::TearDown();
    }

    // A route without a listener, without a start report and not yet initialised. Tests that need
    // the worker or its timer call Init themselves.
    static pz::shared_ptr<CRouteSys> Make(const qorImpl::CRoutePreferences& preferences = qorImpl::CRoutePreferences(),
                                          pz::shared_ptr<CRouteSys> previous = pz::shared_ptr<CRouteSys>())
    {
        return CRouteSys::Create(qor::Listener<qor::IProgressListener>(), preferences, previous, false);
    }
    static void AddWaypoints(const pz::shared_ptr<CRouteSys>& route, int count)
    {
        // The points differ in x by 1000 units and share one y, so no two waypoints coincide. Each
        // is inserted at its own index, which keeps them in order.
        for (int i = 0; i < count; ++i)
            Open(route).m_waypoints.InsertWaypoint(TWayPoint(pz::Vec2<int>(i * 1000, 160000000)), i, false);
    }
    static size_t LiveCount()
    {
        size_t n = 0;
        // The visitor counts and then answers true, since false would end the walk. Destroyed
        // routes are not visited, so this counts live ones.
        CRouteSys::IterateRouteList([&n](const pz::shared_ptr<CRouteSys>&) { return ++n, true; });
        return n;
    }
};

TEST_F(RouteSysTest, CreateReportsStartWithoutProgressOnlyWhenAsked)
{
    RecordingProgress progress;
    qorImpl::CRoutePreferences preferences;
    // The same listener serves both routes. It must still be empty after the first one, so the
    // single entry at the end can come from the second route alone.
    pz::shared_ptr<CRouteSys> quiet = CRouteSys::Create(qor::Listener<qor::IProgressListener>(&progress), preferences,
                                                        pz::shared_ptr<CRouteSys>(), false);
    ASSERT_TRUE(quiet);
    EXPECT_TRUE(progress.m_events.empty());
    pz::shared_ptr<CRouteSys> loud = CRouteSys::Create(qor::Listener<qor::IProgressListener>(&progress), preferences,
                                                       pz::shared_ptr<CRouteSys>(), true);
    ASSERT_TRUE(loud);
    // The entry has no plus sign: the start is reported as one without progress.
    EXPECT_EQ(progress.m_events, std::vector<std::string>({"start"}));
}

TEST_F(RouteSysTest, CreateCopiesPreferencesAndHandsThemToTheEngine)
{
    qorImpl::CRoutePreferences preferences;
    preferences.SetRouteType(qor::ERouteType_Shortest);
    preferences.SetTransportMode(qor::ERouteTransportMode_Bike);
    preferences.SetAlternativesSchema(qor::ERouteAlternativesSchema_Always);
    // The time is built from microseconds, while the engine's data is expected in seconds, so
    // 1700000000 must come back without the factor of a million.
    preferences.SetTimestamp(qorImpl::CTime(pz::Time(int64(1700000000) * 1000000)));
    pz::shared_ptr<CRouteSys> previous = Make();
    pz::shared_ptr<CRouteSys> route = Make(preferences, previous);
    ASSERT_TRUE(route);
    // Changing the caller's object after creation must not reach the route. It still answers Bike,
    // so it holds a copy.
    preferences.SetTransportMode(qor::ERouteTransportMode_Truck);
    EXPECT_EQ(route->GetPreferences().GetTransportMode(), qor::ERouteTransportMode_Bike);
    EXPECT_EQ(route->GetPreferences().GetRouteType(), 1);
    EXPECT_EQ(route->GetPreferences().GetAlternativesSchema(), 2);
    EXPECT_EQ(route->GetPreviousRoute(), previous);
    ASSERT_TRUE(Open(route).m_prefModule);
    // The same request seen from the engine's side, through the preferences module: the mode
    // arrives as 3, the value of Bike.
    const IRoutePreferencesData& data = Open(route).m_prefModule->data();
    EXPECT_EQ(data.GetTimeStampOffset(), 1700000000u);
    EXPECT_EQ(data.GetTransportMode(), 3);
    EXPECT_EQ(data.GetUnitSystem(), 0) << "metric without SDK settings";
    // The engine decides on the object's own copy: the route is routable with two waypoints.
    AddWaypoints(route, 2);
    EXPECT_TRUE(route->IsRoutingPossible());
}

TEST_F(RouteSysTest, LiveListIsSharedWeakAndGoesWithTheLastRoute)
{
    // The argument false only asks for the list and does not make one. With no route alive there
    // is none.
    EXPECT_FALSE(CRouteSys::TRoutesListSingleton::Get(false));
    pz::shared_ptr<CRouteSys> first = Make();
    pz::shared_ptr<CRouteSys> second = Make();
    // From here on the test holds the list as well, which matters further down when the last route
    // goes.
    pz::shared_ptr<CRouteSys::TRoutesListSingleton> list = CRouteSys::TRoutesListSingleton::Get(false);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->m_routes.size(), 2u);
    // Entries are in the order of creation.
    EXPECT_EQ(list->m_routes[0].lock(), first);
    EXPECT_EQ(list->m_routes[1].lock(), second);

    // The entry is weak: dropping the route destroys it and its entry goes.
    first.reset();
    EXPECT_EQ(list->m_routes.size(), 1u);
    EXPECT_EQ(list->m_routes[0].lock(), second);

    second.reset();
    EXPECT_TRUE(CRouteSys::TRoutesListSingleton::Get(false)) << "still held here";
    list.reset();
    // The list is owned by the routes and by whoever holds a pointer to it. Once both are gone it
    // disappears, and the static access finds nothing.
    EXPECT_FALSE(CRouteSys::TRoutesListSingleton::Get(false));

    pz::shared_ptr<CRouteSys> third = Make();
    const pz::shared_ptr<CRouteSys::TRoutesListSingleton> fresh = CRouteSys::TRoutesListSingleton::Get(false);
    ASSERT_TRUE(fresh);
    // The third route gets a list of its own with a single entry, so nothing of the earlier one
    // has come back.
    EXPECT_EQ(fresh->m_routes.size(), 1u);
}

// A route placed in the live list by the test, that records its aborts.
class ListedRoute : public CRouteSys {
public:
    // Built directly and not through Create, so it neither enters itself in the live list nor
    // holds that list. The state is set by hand, as no calculation is run.
    ListedRoute(const char* name, pz::shared_ptr<CRouteSys> previous, TStatus state)
        : CRouteSys(qor::Listener<qor::IProgressListener>(), qorImpl::CRoutePreferences(), previous), m_name(name)
    {
        m_state = state;
    }
    // Replaces the real abort by a journal entry with the route's name, which shows which routes
    // were cancelled and in what order.
    void Abort() override { Journal().push_back(std::string("abort ") + m_name); }

private:
    const char* m_name;
};

// Appends a route to the live list as a weak entry. The caller has to keep the returned pointer,
// or the entry is dead at once.
pz::shared_ptr<CRouteSys> List(pz::shared_ptr<CRouteSys::TRoutesListSingleton>& list, const char* name,
                               pz::shared_ptr<CRouteSys> previous, CRoutingEngine::TStatus state)
{
    pz::shared_ptr<CRouteSys> route = pz::make_shared<ListedRoute>(name, previous, state);
    list->m_routes.push_back(pz::weak_ptr<CRouteSys>(route));
    return route;
}

TEST_F(RouteSysTest, WalkSkipsDestroyedRoutesAndCancelAbortsTheFirstRunningBetterRouteOnly)
{
    // The one route here that is made the regular way. It brings the live list into being and
    // takes its first place.
    pz::shared_ptr<CRouteSys> base = Make();
    pz::shared_ptr<CRouteSys::TRoutesListSingleton> list = CRouteSys::TRoutesListSingleton::Get(false);
    ASSERT_TRUE(list);
    // A dead entry stays while its route is being destroyed: planted here as one of a route that
    // holds no list, so that its destructor leaves the entry.
    {
        pz::shared_ptr<CRouteSys> gone = pz::make_shared<ListedRoute>("gone", base, CRoutingEngine::Calculating);
        list->m_routes.push_back(pz::weak_ptr<CRouteSys>(gone));
    }
    // Cancelling needs both a previous route and a running state. Idle, failed and ready do not
    // run, and the plain one runs but has no previous route. So the first match is the one that
    // needs an online answer, and the walk ends before the second.
    const auto idle = List(list, "idle", base, CRoutingEngine::Idle);
    const auto plain = List(list, "plain", pz::shared_ptr<CRouteSys>(), CRoutingEngine::Calculating);
    const auto failed = List(list, "failed", base, CRoutingEngine::Failed);
    const auto ready = List(list, "ready", base, CRoutingEngine::Ready);
    const auto first = List(list, "first", base, CRoutingEngine::OnlineNeeded);
    const auto second = List(list, "second", base, CRoutingEngine::OnlineRequested);
    Journal().clear();

    // The addresses are collected in order of the visits, which checks the order and the skipping
    // of the dead entry in one comparison.
    std::vector<const CRouteSys*> seen;
    CRouteSys::IterateRouteList([&seen](const pz::shared_ptr<CRouteSys>& route) { return seen.push_back(route.get()), true; });
    EXPECT_EQ(seen, std::vector<const CRouteSys*>(
                        {base.get(), idle.get(), plain.get(), failed.get(), ready.get(), first.get(), second.get()}));
    seen.clear();
    CRouteSys::IterateRouteList([&seen](const pz::shared_ptr<CRouteSys>& route) { return seen.push_back(route.get()), false; });
    EXPECT_EQ(seen.size(), 1u) << "a visit answering false stops the walk";

    CRouteSys::CancelBetterRouteSearch();
    EXPECT_EQ(Journal(), std::vector<std::string>({"abort first"}));

    // A destroyed route removes the first dead entry, the planted one, and leaves its own dead.
    pz::shared_ptr<CRouteSys> victim = Make();
    ASSERT_TRUE(list->m_routes[1].expired());
    // Nine entries at this point: the base, the planted dead one, six named routes and the victim.
    // One of them must go, which leaves eight.
    const size_t before = list->m_routes.size();
    victim.reset();
    ASSERT_EQ(list->m_routes.size(), before - 1);
    // The idle route moves up from index 2 to index 1, into the place of the planted entry.
    EXPECT_EQ(list->m_routes[1].lock(), idle) << "the planted entry went";
    EXPECT_TRUE(list->m_routes.back().expired()) << "the destroyed route's own entry stays";
}

TEST_F(RouteSysTest, OrderIdsStartAtOneAndGrow)
{
    pz::shared_ptr<CRouteSys> a = Make();
    pz::shared_ptr<CRouteSys> b = Make();
    // Zero means that no number has been given yet. Making a route does not give it one.
    EXPECT_EQ(a->GetOrderId(), 0);
    // The counter is static and other tests may have advanced it, so the test reads the next value
    // instead of expecting 1.
    const int32 next = CRouteSys::TRoutesListSingleton::m_nCurrentOrderId;
    EXPECT_GE(next, 1);
    // The numbers follow the order of the calls, not of creation, and rise by one each time.
    a->AssignOrderId();
    b->AssignOrderId();
    EXPECT_EQ(a->GetOrderId(), next);
    EXPECT_EQ(b->GetOrderId(), next + 1);
}

TEST_F(RouteSysTest, CreateWithoutMemoryGivesNothingOrAListedRoute)
{
    // Each block Create asks for refused in turn: the route's own block and the live list give
    // an empty pointer and leave no list behind; a refusal deeper inside still lists the route.
    int empties = 0;
    // The number of blocks is not known here, so 64 is a generous upper end. Once k exceeds what
    // Create asks for, nothing is refused and a listed route is expected.
    for (uint64 k = 1; k <= 64; ++k) {
        pz::shared_ptr<CRouteSys> route;
        {
            // The plan is declared before the object that uses it and so outlives it.
            const pz::MemMgr::PFaultPlan plan = qortest::ScopedHeapFaults::Kth(k);
            // The refusals end with this block. The checks after it may need memory themselves and
            // must not be hit.
            qortest::ScopedHeapFaults faults(plan);
            route = Make();
        }
        if (!route) {
            ++empties;
            // A list made for a route that then failed would have no owner, so none may be left
            // over.
            EXPECT_FALSE(CRouteSys::TRoutesListSingleton::Get(false)) << k;
        } else {
            EXPECT_EQ(LiveCount(), 1u) << k;
        }
    }
    EXPECT_GE(empties, 2) << "the route's block and the list's";
    EXPECT_TRUE(Make()) << "a later request with memory succeeds";
}

TEST_F(RouteSysTest, InitObservesTheWorkersTimerAndTakesTheTrackOnce)
{
    pz::shared_ptr<CRouteSys> route = Make();
    // The worker is not taken at construction: a route has none until Init.
    EXPECT_FALSE(route->GetExecutionController());
    ASSERT_TRUE(route->Init(nullptr, nullptr));
    const pz::shared_ptr<CRouteSys::CExecutionController> worker = route->GetExecutionController();
    ASSERT_TRUE(worker);
    // The route shares the static worker and does not make its own, which is what lets a second
    // route find the same one.
    EXPECT_EQ(worker, CRouteSys::CExecutionController::m_Ptr);
    EXPECT_EQ(worker->GetTimer().GetObserversCount(), 1u);
    EXPECT_EQ(worker->GetTimer().GetPeriod(), 50u);
    EXPECT_FALSE(worker->GetTimer().IsSingleShot());
    pz::shared_ptr<CRouteSys> other = Make();
    ASSERT_TRUE(other->Init(nullptr, nullptr));
    EXPECT_EQ(other->GetExecutionController(), worker) << "one worker, one timer for all routes";
    EXPECT_EQ(worker->GetTimer().GetObserversCount(), 2u);
    ASSERT_TRUE(route->Init(nullptr, nullptr));
    // Init may be called again. A second registration would make the timer call the route twice
    // per period.
    EXPECT_EQ(worker->GetTimer().GetObserversCount(), 2u) << "a second Init registers nothing more";
    // The timer is fired by hand with two routes registered and nothing to calculate. The call
    // just has to return.
    worker->GetTimer().TimerEvent();

    other.reset();
    // The route must take itself off the timer, which would otherwise call an object that no
    // longer exists.
    EXPECT_EQ(worker->GetTimer().GetObserversCount(), 1u) << "a destroyed route leaves the timer";
    EXPECT_NE(route->GetRoutingTraffic(), nullptr);
    // The session for electric vehicles is made on the first request and kept, so the pointer
    // stays valid for further calls.
    IEVHelper* ev = route->GetRoutingEV();
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(route->GetRoutingEV(), ev) << "one session per route";
    CRouteProgressData progress;
    EXPECT_EQ(ev->GetChargingStations(pz::deque<IRCLink*>(), 2000, 0, IEVHelper::TCollector(), progress), -2)
        << "no charging-stations overlay";
}

TEST_F(RouteSysTest, InitSwitchesTurnAroundOffForATrackOnlyAtItsDefault)
{
    struct Case {
        bool setBefore;
        bool valueBefore;
        bool withTrack;
        bool expected;
    };
    // A track makes turn-around avoidance go off, but only while the application has not set it.
    // In the second row it was set to true, and the value survives the track.
    const Case cases[] = {
        {false, false, true, false}, // default: switched off
        {true, true, true, true},    // chosen by the application: kept
        {false, false, false, false},
        {true, true, false, true},
    };
    for (const Case& c : cases) {
        qorImpl::CRoutePreferences preferences;
        if (c.setBefore)
            preferences.SetAvoidTurnAroundInstruction(c.valueBefore);
        qorImpl::CPath track;
        // The track lives on the stack, so its reference count is compared with this starting
        // value and not with a fixed number.
        const int32 references = track.GetRefCount();
        {
            // The route gets an inner block so that it is destroyed before the final check of the
            // count.
            pz::shared_ptr<CRouteSys> route = Make(preferences);
            EXPECT_EQ(route->GetTrack(), nullptr);
            ASSERT_TRUE(route->Init(nullptr, c.withTrack ? &track : nullptr));
            EXPECT_EQ(route->GetTrack(), c.withTrack ? &track : nullptr);
            // The route adds one reference while it holds the track, and none if it was given no
            // track.
            EXPECT_EQ(track.GetRefCount(), references + (c.withTrack ? 1 : 0));
            if (c.withTrack)
                EXPECT_EQ(route->GetPreferences().GetAvoidTurnAroundInstruction(), c.expected);
            else // untouched: the application's choice, or the car's rule while unset
                EXPECT_EQ(route->GetPreferences().GetAvoidTurnAroundInstruction(),
                          preferences.GetAvoidTurnAroundInstruction());
        }
        EXPECT_EQ(track.GetRefCount(), references) << "the reference goes with the route";
    }
}

TEST_F(RouteSysTest, InitFailsWithoutTrafficSourceOrWorker)
{
    // The worker must not exist yet. If it did, Init would not ask for a new one and the second
    // refusal would hit some other block.
    CRouteSys::ReleaseStaticData();
    ASSERT_FALSE(CRouteSys::CExecutionController::m_Ptr);
    struct Case {
        uint64 refused; // the refused block from Init's start: 1 the traffic session, 2 the worker
        const char* what;
    };
    // The first row stops Init before it gets to the worker, the second at the worker itself. In
    // both the route must end up without one.
    for (const Case& c : {Case{1, "traffic"}, Case{2, "worker"}}) {
        pz::shared_ptr<CRouteSys> route = Make();
        bool ok = true;
        {
            const pz::MemMgr::PFaultPlan plan = qortest::ScopedHeapFaults::Kth(c.refused);
            qortest::ScopedHeapFaults faults(plan);
            ok = route->Init(nullptr, nullptr);
        }
        EXPECT_FALSE(ok) << c.what;
        EXPECT_FALSE(route->GetExecutionController()) << c.what;
        // The failed attempt must leave the route in a state from which Init can be repeated, with
        // nothing half registered.
        EXPECT_TRUE(route->Init(nullptr, nullptr)) << c.what << ": a later Init with memory succeeds";
        // The order matters: while the route lives it holds the worker, and the static release
        // would leave it in place. The next row needs it gone.
        route.reset();
        CRouteSys::ReleaseStaticData();
    }
}

TEST_F(RouteSysTest, SetRoutesListMakesAlternativesAsTheRequestAllows)
{
    // Schema, route type, mode and details are the numeric values of the API enumerations. An
    // empty list of ranges means an ordinary request.
    struct Case {
        const char* name;
        int schema, routeType, mode, details, waypoints;
        bool navigated, previous;
        std::vector<int> ranges;
        size_t expected;
    };
    // Under the default schema a fastest route gets two alternatives, or nine with public
    // transport. It gets none with a third waypoint, a previous route, a navigated route, a draft
    // or the economic type. A shortest route gets them for pedestrian, bike and public transport.
    // Schema 1 forbids them and schema 2 makes them in spite of those limits. With ranges there is
    // one route per range.
    const Case cases[] = {
        {"default fastest car", 0, 0, 0, 0, 2, false, false, {}, 2},
        {"default fastest public transport", 0, 0, 4, 0, 2, false, false, {}, 9},
        {"three waypoints", 0, 0, 0, 0, 3, false, false, {}, 0},
        {"navigated", 0, 0, 0, 0, 2, true, false, {}, 0},
        {"previous route", 0, 0, 0, 0, 2, false, true, {}, 0},
        {"draft", 0, 0, 0, 1, 2, false, false, {}, 0},
        {"economic", 0, 2, 0, 0, 2, false, false, {}, 0},
        {"shortest car", 0, 1, 0, 0, 2, false, false, {}, 0},
        {"shortest truck", 0, 1, 1, 0, 2, false, false, {}, 0},
        {"shortest pedestrian", 0, 1, 2, 0, 2, false, false, {}, 2},
        {"shortest bike", 0, 1, 3, 0, 2, false, false, {}, 2},
        {"shortest public transport", 0, 1, 4, 0, 2, false, false, {}, 9},
        {"schema 1", 1, 0, 0, 0, 2, false, false, {}, 0},
        {"always, three waypoints", 2, 0, 0, 0, 3, false, false, {}, 2},
        {"always, economic draft", 2, 2, 0, 1, 2, false, true, {}, 2},
        {"ranges: one per range", 0, 0, 0, 0, 1, false, false, {600, 1200, 1800}, 3},
    };
    for (const Case& c : cases) {
        qorImpl::CRoutePreferences preferences;
        preferences.SetAlternativesSchema(qor::ERouteAlternativesSchema(c.schema));
        preferences.SetRouteType(qor::ERouteType(c.routeType));
        preferences.SetTransportMode(qor::ERouteTransportMode(c.mode));
        preferences.SetResultDetails(qor::ERouteResultDetails(c.details));
        SetRanges(preferences, c.ranges);
        // Made as a local so that the previous route stays alive for the whole row.
        pz::shared_ptr<CRouteSys> previous = c.previous ? Make() : pz::shared_ptr<CRouteSys>();
        pz::shared_ptr<CRouteSys> route = Make(preferences, previous);
        ASSERT_TRUE(route) << c.name;
        AddWaypoints(route, c.waypoints);
        // A nonzero update mode is what makes the route count as navigated.
        if (c.navigated)
            Open(route).m_routingInfo.m_updateMode = 1;
        RecordingRouteList list;
        // The list is a local object that the route merely references, so the count is compared
        // before, during and after.
        const int32 references = list.GetRefCount();
        EXPECT_TRUE(route->SetRoutesList(&list)) << c.name;
        EXPECT_EQ(Open(route).m_AltRoutes.size(), c.expected) << c.name;
        EXPECT_EQ(list.GetRefCount(), references + 1) << c.name;
        for (const pz::shared_ptr<CRoutingEngine>& alternative : Open(route).m_AltRoutes) {
            const CRouteSys* made = static_cast<const CRouteSys*>(alternative.get());
            // Alternatives carry no previous route, even in the row where the main route has one.
            EXPECT_FALSE(made->GetPreviousRoute()) << c.name;
            // The main route has not been initialised in this test, so the worker seen here shows
            // that the alternatives were initialised by SetRoutesList.
            EXPECT_TRUE(made->GetExecutionController()) << c.name << ": initialised";
            EXPECT_EQ(made->GetPreferences().GetTransportMode(), c.mode) << c.name;
        }
        // Null releases the list and destroys the alternatives.
        EXPECT_TRUE(route->SetRoutesList(nullptr)) << c.name;
        EXPECT_TRUE(Open(route).m_AltRoutes.empty()) << c.name;
        EXPECT_EQ(list.GetRefCount(), references) << c.name;
    }
}

TEST_F(RouteSysTest, SetRoutesListFailsWhenAnAlternativeCannotBeMade)
{
    qorImpl::CRoutePreferences preferences;
    preferences.SetAlternativesSchema(qor::ERouteAlternativesSchema_Always);
    pz::shared_ptr<CRouteSys> route = Make(preferences);
    // Initialised first, so the worker already exists and the first block requested later is the
    // one the test means to refuse.
    ASSERT_TRUE(route->Init(nullptr, nullptr));
    // Counts the route itself too. A half-made alternative still in the list would raise the
    // number.
    const size_t live = LiveCount();
    RecordingRouteList list;
    bool ok = true;
    {
        // The first alternative's object: nothing is made, nothing is kept.
        const pz::MemMgr::PFaultPlan plan = qortest::ScopedHeapFaults::Kth(1);
        qortest::ScopedHeapFaults faults(plan);
        ok = route->SetRoutesList(&list);
    }
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Open(route).m_AltRoutes.empty());
    EXPECT_EQ(LiveCount(), live) << "no alternative left alive";
    // The list is declared after the route and so is destroyed before it. The route has to let go
    // of it while it still exists.
    route->SetRoutesList(nullptr);
}

TEST_F(RouteSysTest, GetRoutesListHandsOverOrderedAlternativesOnceWithTheRoadblockHash)
{
    qorImpl::CRoutePreferences preferences;
    preferences.SetAlternativesSchema(qor::ERouteAlternativesSchema_Always);
    pz::shared_ptr<CRouteSys> route = Make(preferences);
    ASSERT_TRUE(route->Init(nullptr, nullptr));
    // Set on the main route only. The alternatives must answer the same value once they are handed
    // over, so it has to be passed on to them.
    route->SetUserRoadblockHashCode(0xABCDEF0123456789ull);
    RecordingRouteList list;
    ASSERT_TRUE(route->SetRoutesList(&list));
    // The addresses are noted now, because the handover empties the route's own collection.
    std::vector<const CRoutingEngine*> made;
    for (const pz::shared_ptr<CRoutingEngine>& alternative : Open(route).m_AltRoutes)
        made.push_back(alternative.get());
    ASSERT_EQ(made.size(), 2u);

    EXPECT_EQ(route->GetRoutesList(), &list);
    ASSERT_EQ(list.m_routes.size(), 2u);
    for (const pz::shared_ptr<CRouteSys>& handed : list.m_routes) {
        ASSERT_TRUE(handed);
        // The handed routes are searched for and not compared by position, since the handover may
        // put them in another order.
        EXPECT_NE(std::find(made.begin(), made.end(), static_cast<const CRoutingEngine*>(handed.get())), made.end());
        EXPECT_EQ(handed->GetUserRoadblockHashCode(), 0xABCDEF0123456789ull);
    }
    EXPECT_TRUE(Open(route).m_AltRoutes.empty());
    // A second call finds no alternatives left. It answers the same list and appends nothing, so
    // asking twice does not double the result.
    EXPECT_EQ(route->GetRoutesList(), &list);
    EXPECT_EQ(list.m_routes.size(), 2u) << "handed over once";

    // A list that already holds routes gets nothing; the alternatives are dropped all the same.
    RecordingRouteList full;
    full.m_preset = 1;
    // Setting another list replaces the first and makes a new pair of alternatives.
    ASSERT_TRUE(route->SetRoutesList(&full));
    EXPECT_EQ(Open(route).m_AltRoutes.size(), 2u);
    route->GetRoutesList();
    EXPECT_TRUE(full.m_routes.empty());
    // The route does not keep the pair for a later call, although the list took neither of them.
    EXPECT_TRUE(Open(route).m_AltRoutes.empty());
    // Both lists are destroyed before the route, so it gives up its reference here.
    route->SetRoutesList(nullptr);
}

TEST_F(RouteSysTest, DataProviderAndAlarmsAreKeptOnlyWhenTheyInitialise)
{
    // The producers capture these flags by reference, so switching them later changes the outcome
    // for the same route.
    bool providerOk = false, alarmsOk = false;
    CRouteDataProvider::ProducerSeam() = [&providerOk](const CRouteSys*) { return new RecordingProvider(providerOk); };
    IRouteAlarms::ProducerSeam() = [&alarmsOk](const CRouteSys*) { return new RecordingAlarms(alarmsOk); };
    pz::shared_ptr<CRouteSys> route = Make();

    EXPECT_EQ(route->GetDataProvider(), nullptr) << "no computed route: nothing made";
    // An empty journal shows that the producers were not even called, as opposed to an object
    // having been made and thrown away.
    EXPECT_TRUE(Journal().empty());
    Open(route).m_baseRoute = Computed();
    EXPECT_EQ(route->GetDataProvider(), nullptr);
    EXPECT_EQ(route->GetAlarms(), nullptr);
    // An object whose Init fails is deleted at once, and the caller gets a null pointer.
    EXPECT_EQ(Journal(), std::vector<std::string>({"provider init", "provider deleted", "alarms init", "alarms deleted"}));

    Journal().clear();
    // The failure is not remembered: the next request makes a new object and now keeps it.
    providerOk = alarmsOk = true;
    IRouteDataProvider* provider = route->GetDataProvider();
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(route->GetDataProvider(), provider) << "made once";
    CRouteAlarms* alarms = route->GetAlarms();
    ASSERT_NE(alarms, nullptr);
    EXPECT_EQ(route->GetAlarms(), alarms);
    route->WaypointsUpdated();
    // One init per object although each was asked for twice. The change of waypoints is passed on
    // to the provider that was kept.
    EXPECT_EQ(Journal(), std::vector<std::string>({"provider init", "alarms init", "provider waypoints"}));
}

// The route is its own calculation: the map view's presentation of it (its geometry, traffic,
// waypoints and turn arrows) is made from the route's own path links, once it has any.
TEST_F(RouteSysTest, TheRealPresentationIsMadeFromTheRoutesOwnPathLinks)
{
    // No producer is installed here, so the real data provider is made.
    pz::shared_ptr<CRouteSys> route = Make();
    Open(route).m_baseRoute = Computed();
    EXPECT_EQ(route->GetDataProvider(), nullptr) << "no path links: nothing to show";
    TLinkPathData link;
    // Both lengths are set to the same 100, so the link has a nonzero length whichever of them is
    // read.
    link.m_length = link.m_length2 = 100;
    Open(route).m_pathLinks.push_back(link);
    // The earlier null answer does not stick. The first request after the links have appeared
    // succeeds.
    EXPECT_NE(route->GetDataProvider(), nullptr);
}

TEST_F(RouteSysTest, MapUpdatedDropsTheResultOnlyWhenTheWorldMapIsReplaced)
{
    CRouteDataProvider::ProducerSeam() = [](const CRouteSys*) { return new RecordingProvider(true); };
    struct Case {
        DBReader::IUpdateListener::TUpdType type;
        bool dropped;
    };
    // Replacing the world map is the one update of the three that takes away the data the result
    // was computed from. A refresh or an added map leaves the route as it is.
    for (const Case& c : {Case{DBReader::IUpdateListener::eUpdWorldMapReplacing, true},
                          Case{DBReader::IUpdateListener::eUpdRefreshed, false},
                          Case{DBReader::IUpdateListener::eUpdMapAdding, false}}) {
        Journal().clear();
        pz::shared_ptr<CRouteSys> route = Make();
        Open(route).m_baseRoute = Computed();
        Open(route).m_state = CRoutingEngine::Ready;
        // The provider is requested before the update so that there is something to drop.
        ASSERT_NE(route->GetDataProvider(), nullptr);
        route->MapUpdated(c.type);
        EXPECT_EQ(route->HasValidResult(), !c.dropped) << c.type;
        // A dropped result leaves the route failed and not idle, while the other updates leave it
        // ready.
        EXPECT_EQ(route->GetState(), c.dropped ? CRoutingEngine::Failed : CRoutingEngine::Ready) << c.type;
        // The provider is first taken out of the map views and then deleted, so the views are not
        // left with a deleted object. In the other rows the route is still alive here, hence no
        // deletion in the journal.
        if (c.dropped)
            EXPECT_EQ(Journal(), std::vector<std::string>({"provider init", "provider removed", "provider deleted"}));
        else
            EXPECT_EQ(Journal(), std::vector<std::string>({"provider init"})) << c.type;
    }
}

TEST_F(RouteSysTest, SmallQueriesOfARouteWithoutResult)
{
    pz::shared_ptr<CRouteSys> route = Make();
    pz::StringW text(u"kept");
    route->GetSummary(text);
    // The summary leaves the caller's text alone when there is nothing to summarise. It does not
    // clear it.
    EXPECT_EQ(std::u16string(text.GetPtr()), u"kept");
    EXPECT_FALSE(route->HasValidResult());
    EXPECT_FALSE(route->IsOnboardSolution());
    EXPECT_FALSE(route->IsOverTrack());
    EXPECT_FALSE(route->HasTransportModeRestrictions());
    EXPECT_FALSE(route->GetEventSourceRoute());
    // A plain buffer in memory. Setting data replaces the contents, which the export check at the
    // end depends on.
    class Buffer : public qor::IDataBuffer {
    public:
        int getPointerManagement() const override { return 2; }
        int GetSize() const override { return int(bytes.size()); }
        const void* GetBytes() const override { return bytes.data(); }
        void* GetBytes() override { return bytes.data(); }
        int SetData(const void* b, int n) override { return bytes.assign((const char*)b, (const char*)b + n), 0; }
        int Reserve(int n) override { return bytes.resize(size_t(n)), 0; }
        void ToString(qor::IString&) const override {}
        void FromString(const qor::IString&) override {}
        std::vector<char> bytes;
    } buffer;
    EXPECT_EQ(route->Dump(buffer), -15);
    Open(route).m_state = CRoutingEngine::Ready;
    // The state alone is not enough: the export also needs a computed route and gives the same -15
    // without one.
    EXPECT_EQ(route->Dump(buffer), -15) << "ready without a computed route";
    // Ready with a computed route: the export (format 3, a JSON document) replaces the bytes.
    Open(route).m_baseRoute = Computed();
    buffer.bytes.assign(3, 'x');
    ASSERT_EQ(route->Dump(buffer), 0);
    // The buffer held three x characters. A document appended to them would still start with an x,
    // so the brace shows that the bytes were replaced.
    ASSERT_FALSE(buffer.bytes.empty());
    EXPECT_EQ(buffer.bytes.front(), '{');
}

TEST_F(RouteSysTest, TransportModeRestrictionsNeedAReadyRouteWithARestrictedSegment)
{
    struct Case {
        const char* name;
        bool ready;
        std::vector<uint32> restricted; // per segment, metres at the route's end
        bool expected;
    };
    // One restricted segment is enough, whichever place it has. Without a ready state the same
    // segments do not count, and a route without segments has no restrictions.
    const Case cases[] = {
        {"none restricted", true, {0, 0}, false},
        {"the second restricted", true, {0, 40}, true},
        {"not ready", false, {0, 40}, false},
        {"no segment", true, {}, false},
    };
    for (const Case& c : cases) {
        pz::shared_ptr<CRouteSys> route = Make();
        pz::shared_ptr<CBaseRoute> computed = pz::make_shared<CBaseRoute>();
        // The getter answers the interface. The cast to the implementation gives access to the
        // segment list that the test fills.
        CRouteDescription& description = static_cast<CRouteDescription&>(*computed->GetDescription());
        for (uint32 metres : c.restricted) {
            pz::shared_ptr<CRDSegment> segment = pz::make_shared<CRDSegment>();
            segment->m_timeDistance.Assign(60, 1000);
            // A distance of 0 is written too, so the segments of the first row carry the entry
            // without being restricted.
            segment->m_timeDistance.SetDistanceM(metres, CRDTimeDistance::ETDSRestrictedEnd);
            description.m_segments.push_back(segment);
        }
        Open(route).m_baseRoute = computed;
        Open(route).m_state = c.ready ? CRoutingEngine::Ready : CRoutingEngine::Idle;
        EXPECT_EQ(route->HasTransportModeRestrictions(), c.expected) << c.name;
    }
}

TEST_F(RouteSysTest, EventSourceModes)
{
    // Pairs of transport mode and source mode. Modes 2 and 4 share the value 1, and modes outside
    // the known range, 5 and -1, give 0.
    const std::pair<int, int> cases[] = {{0, 4}, {1, 8}, {2, 1}, {3, 2}, {4, 1}, {5, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(int(CRouteSys::EventSourceMode(c.first)), c.second) << c.first;
}

TEST_F(RouteSysTest, UpdateWaypointsAddressOnlyUpToTheGroupCount)
{
    CRouteDataProvider::ProducerSeam() = [](const CRouteSys*) { return new RecordingProvider(true); };
    const pz::shared_ptr<CRoutingParams> parameters = CRoutingParams::Instance();
    ASSERT_TRUE(parameters);
    // The limit is taken from the live parameters, so the test keeps working if the value changes.
    const int limit = int(parameters->GetGroupWaypointsMinCount());
    // The two sides of the border: exactly the limit still updates the addresses, one waypoint
    // more does not.
    for (int count : {limit, limit + 1}) {
        Journal().clear();
        pz::shared_ptr<CRouteSys> route = Make();
        AddWaypoints(route, count);
        Open(route).m_baseRoute = Computed();
        ASSERT_NE(route->GetDataProvider(), nullptr);
        // Cleared a second time, because making the provider has written its own entry. What
        // follows can come from the address update alone.
        Journal().clear();
        route->UpdateWaypointsAddress();
        EXPECT_EQ(Journal().size(), count <= limit ? 1u : 0u) << count;
    }
}

// While the route calculates, the worker reads tools of its own: the route's are re-centred,
// the engine's not until the route is ready.
TEST_F(RouteSysTest, RefreshWGSToolsHoldsTheFactorNearThePolesAndReachesTheEngineWhenReady)
{
    struct Case {
        double degrees;
        CRoutingEngine::TStatus state;
        double factor;
        int scaled; // the factor times the tools' latitude unit, rounded
    };
    // The factor is the cosine of the latitude, but not less than 0.34. At 80 degrees the cosine
    // is about 0.17, so the limit applies, and 0.34 * 18661130 rounds to 6344784. At 60 degrees
    // 0.5 gives 9330565. The south behaves like the north.
    const Case cases[] = {
        {80.0, CRoutingEngine::Idle, 0.34, 6344784},
        {80.0, CRoutingEngine::Ready, 0.34, 6344784},
        {-80.0, CRoutingEngine::Ready, 0.34, 6344784},
        {60.0, CRoutingEngine::Ready, 0.5, 9330565},
        {0.0, CRoutingEngine::Ready, 1.0, 18661130},
        {60.0, CRoutingEngine::Calculating, 0.5, 9330565},
    };
    for (const Case& c : cases) {
        pz::shared_ptr<CRouteSys> route = Make();
        // The engine's tools are made by hand, without a map reader, because no calculation has
        // created them here.
        Open(route).EngineTools() = CDBTools::CreateInstance(DBReader::eDBAccessShared, (DBReader::CDBReader*)nullptr);
        Open(route).m_state = c.state;
        const pz::shared_ptr<CDBTools> tools = route->GetDBReader();
        ASSERT_TRUE(tools);
        // Noted before the call, so that the rows that are not ready can show that nothing was
        // written.
        const double engineBefore = Open(route).EngineTools()->GetWGS84Utils().GetCosine();
        // Engine units are 3200000 per degree, so 80 degrees is passed as 256000000. Rounding
        // avoids being one unit off through the floating-point product.
        route->RefreshWGSTools(int(std::lround(c.degrees * 3200000)));
        const CWGS84Utils& engine = Open(route).EngineTools()->GetWGS84Utils();
        EXPECT_NEAR(tools->GetWGS84Utils().GetCosine(), c.factor, 1e-9) << c.degrees;
        EXPECT_EQ(tools->GetWGS84Utils().GetLongitudeFactor(), c.scaled) << c.degrees;
        if (c.state == CRoutingEngine::Ready) {
            EXPECT_NEAR(engine.GetCosine(), c.factor, 1e-9) << c.degrees;
            EXPECT_EQ(engine.GetLongitudeFactor(), c.scaled) << c.degrees;
        } else {
            // Compared exactly and not within a tolerance, since the value must be untouched and
            // not just recomputed to something close.
            EXPECT_EQ(engine.GetCosine(), engineBefore) << "not ready: the engine's tools stay";
        }
    }
}

TEST_F(RouteSysTest, MapToolsArePerThread)
{
    pz::shared_ptr<CRouteSys> route = Make();
    ASSERT_TRUE(route->Init(nullptr, nullptr));
    pz::shared_ptr<CDBTools>& engine = Open(route).EngineTools();
    // The engine's tools use slot 0 and the route's own the shared slot, so the slot number tells
    // which of the two an answer is.
    engine = CDBTools::CreateInstance(DBReader::TDBAccessSlot(0), (DBReader::CDBReader*)nullptr);
    // A latitude of 60 degrees gives the engine a factor that the route's tools could not have by
    // chance.
    engine->SetWGS84Latitude(int(60.0 * 3200000));

    // Another thread than the worker's: the route's own slot-3 tools, made once, with the
    // engine's longitude factor.
    const pz::shared_ptr<CDBTools> shared = route->GetRoutingDBreader();
    ASSERT_TRUE(shared);
    // A thread other than the worker must not get the engine's object, which the worker may be
    // using at that moment.
    EXPECT_NE(shared, engine);
    EXPECT_EQ(shared->GetSlot(), DBReader::eDBAccessShared);
    EXPECT_EQ(shared->GetWGS84Utils().GetLongitudeFactor(), engine->GetWGS84Utils().GetLongitudeFactor());
    EXPECT_EQ(route->GetRoutingDBreader(), shared);

    // The worker thread gets the engine's own.
    route->GetExecutionController()->PublishWorkerThreadId(static_cast<unsigned long>(pthread_self()));
    // The test thread has just been published as the worker, so the same call from the same thread
    // now gets the other object.
    EXPECT_EQ(route->GetRoutingDBreader(), engine);
    // Zero withdraws the claim, and the tools made earlier come back instead of new ones.
    route->GetExecutionController()->PublishWorkerThreadId(0);
    EXPECT_EQ(route->GetRoutingDBreader(), shared);

    // The engine's new plane reaches the route's tools.
    CWGS84Utils moved;
    // A latitude of 20 degrees, so the new factor clearly differs from the one for 60 degrees that
    // was copied before.
    moved.Init(int(20.0 * 3200000), 0.0);
    route->WGSToolsUpdated(moved);
    EXPECT_EQ(shared->GetWGS84Utils().GetLongitudeFactor(), moved.GetLongitudeFactor());
}

TEST_F(RouteSysTest, RangeOrderComparesTimeForFastestAndLengthOtherwise)
{
    // Two range results with given totals; a shared fake answers each route's record.
    class Ranged : public CRouteSys {
    public:
        // Constructed directly, so these objects can live on the stack and stay out of the live
        // list.
        explicit Ranged(const qorImpl::CRoutePreferences& preferences)
            : CRouteSys(qor::Listener<qor::IProgressListener>(), preferences, pz::shared_ptr<CRouteSys>())
        {
        }
        // Replaces the computed totals by values the test sets, so no calculation is needed for
        // the comparison.
        TTimeDistance GetTimeDistance(bool) const override { return td; }
        TTimeDistance td;
    };
    struct Case {
        int routeType;
        uint32 timeA, lengthA, timeB, lengthB;
        bool lower;
    };
    // In the first four rows time and length point in opposite directions, so the answer reveals
    // which one was used. Type 0 looks at the time, where 100 is below 200. Type 1 looks at the
    // length, where 900 is not below 100. In the last row a signed comparison would take
    // 0x80000000 for a negative number and wrongly call it lower.
    const Case cases[] = {
        {0, 100, 900, 200, 100, true},
        {0, 200, 100, 100, 900, false},
        {1, 100, 900, 200, 100, false},
        {1, 200, 100, 100, 900, true},
        {0, 0x80000000u, 0, 0x7FFFFFFFu, 0, false}, // unsigned sums
    };
    for (const Case& c : cases) {
        qorImpl::CRoutePreferences preferences;
        preferences.SetRouteType(qor::ERouteType(c.routeType));
        SetRanges(preferences, {600});
        Ranged a(preferences);
        Ranged b(preferences);
        // The time of a is split over both parts, and the length of b is put into the restricted
        // part. The expected order holds only if the parts are added, not if one of them is read
        // alone.
        a.td.unrestrictedTime = c.timeA / 2;
        a.td.restrictedTime = c.timeA - c.timeA / 2;
        a.td.unrestrictedDistance = c.lengthA;
        b.td.unrestrictedTime = c.timeB;
        b.td.restrictedDistance = c.lengthB;
        EXPECT_EQ(a.IsRangeLower(b), c.lower) << c.routeType << " " << c.timeA;
    }
    qorImpl::CRoutePreferences one, other;
    SetRanges(one, {600});
    SetRanges(other, {900});
    Ranged a(one);
    Ranged b(other);
    // With b at 1000 and a given no time, a would be the lower one if the two were compared. The
    // false is therefore due to the differing ranges of 600 and 900.
    b.td.unrestrictedTime = 1000;
    EXPECT_FALSE(a.IsRangeLower(b)) << "different ranges never compare";
}

TEST_F(RouteSysTest, DestructionLogsAbortsAndReleasesInOrder)
{
    CRouteDataProvider::ProducerSeam() = [](const CRouteSys*) { return new RecordingProvider(true); };
    IRouteAlarms::ProducerSeam() = [](const CRouteSys*) { return new RecordingAlarms(true); };
    // A second route that stays alive, so that the live list still exists for the check at the
    // end.
    pz::shared_ptr<CRouteSys> keep = Make();
    pz::shared_ptr<CRouteSys> route = Make();
    ASSERT_TRUE(route->Init(nullptr, nullptr));
    Open(route).m_baseRoute = Computed();
    ASSERT_TRUE(route->GetDataProvider());
    ASSERT_TRUE(route->GetAlarms());
    // Held by the test so that its timer can still be asked after the route has gone.
    const pz::shared_ptr<CRouteSys::CExecutionController> worker = route->GetExecutionController();
    Journal().clear();
    // The address is noted now because the log line to look for contains it.
    const void* address = route.get();
    // A computed path and waypoints: the route drops them while it is whole, so that its data
    // provider still hears the route go, once; the engine's own teardown has nothing left to tell.
    Open(route).m_pathLinks.push_back(TLinkPathData());
    AddWaypoints(route, 2);
    // Cleared again after the waypoints were added, so the journal below holds the destruction
    // alone.
    Journal().clear();
    qortest::ScopedCaptureLog log;
    route.reset();
    // The provider hears of the emptied geometry while it still exists. Then the alarms go, and
    // the provider goes last.
    EXPECT_EQ(Journal(), std::vector<std::string>({"provider geometry", "alarms deleted", "provider deleted"}));
    char expected[64];
    // Uses %p as well, so the address is written the way the platform prints pointers and not in a
    // form fixed by the test.
    std::snprintf(expected, sizeof expected, "Route %p destroyed", address);
    const std::vector<qortest::LogLine> lines = log.Matching(expected);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("<SDK><"), std::string::npos);
    // The other route was not initialised and so did not register, which makes zero the right
    // count once this one has left.
    EXPECT_EQ(worker->GetTimer().GetObserversCount(), 0u);
    const pz::shared_ptr<CRouteSys::TRoutesListSingleton> list = CRouteSys::TRoutesListSingleton::Get(false);
    ASSERT_TRUE(list);
    // The entry of the destroyed route is gone and the remaining one belongs to the route still
    // alive.
    ASSERT_EQ(list->m_routes.size(), 1u);
    EXPECT_EQ(list->m_routes[0].lock(), keep);
}

TEST_F(RouteSysTest, ReleaseStaticDataDropsTheWorkerOnlyWhenNoRouteHoldsIt)
{
    pz::shared_ptr<CRouteSys> route = Make();
    ASSERT_TRUE(route->Init(nullptr, nullptr));
    // Called through the interface class, which must reach the same static worker as the concrete
    // class.
    IRouteObject::ReleaseStaticData();
    EXPECT_TRUE(CRouteSys::CExecutionController::m_Ptr) << "held by the route";
    route.reset();
    IRouteObject::ReleaseStaticData();
    // With the route gone the static pointer is the last owner, so the same call now drops the
    // worker.
    EXPECT_FALSE(CRouteSys::CExecutionController::m_Ptr);
}

} // namespace
