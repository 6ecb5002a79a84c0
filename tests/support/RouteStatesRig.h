/*
 * Runs a real route state machine with its surroundings replaced by scripted parts. A test makes a
 * StateRoute, sets its answers, starts it and ticks it; the job runs on a worker while publication
 * and the other steps are answered from plain fields. The route, listener, navigation service and
 * traffic manager write to one shared journal, so a test can check the order of calls across them.
 * The fixture installs the services and the send hook before each test and takes them out
 * afterwards in an order that lets routes go while the SDK still stands.
 */
#pragma once
// A route whose calculation job, publication and map tiles are scripted by the test, with a
// progress listener, a navigation service and a traffic manager that record what the route's
// state machine told them, inside a fake SDK whose online services the test switches.
#include "support/FakeSdkFixture.h"
#include "support/FakeSdkServices.h"

#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/RouteSys.h>

#include <DBTools/DBTools.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteStateVector.h>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qortest {

// What the rig's parts heard, in order.
inline std::vector<std::string>& StatesJournal()
{
    // One vector for the whole test program, so the fixture's SetUp clears it. It has no lock:
    // Execute, which runs on the worker, writes no entry itself and reports its thread, start,
    // abort and count through atomics.
    static std::vector<std::string> journal;
    return journal;
}

// Keeps each event twice: in m_events for what this listener alone heard, and in the journal for
// its place among the other parts' calls.
class StatesProgress : public qor::IProgressListener {
public:
    void notifyStart(bool hasProgress) override { Add(hasProgress ? "start+" : "start"); }
    void notifyComplete(int result, qor::String) override
    {
        // Recorded before the hook runs, so whatever m_onComplete sets off appears after the
        // completion in the journal.
        Add("complete " + std::to_string(result));
        if (m_onComplete)
            m_onComplete();
    }
    void notifyStatusChanged(int status) override { Add("status " + std::to_string(status)); }
    std::vector<std::string> m_events;
    std::function<void()> m_onComplete;

private:
    void Add(const std::string& event)
    {
        m_events.push_back(event);
        StatesJournal().push_back(event);
    }
};

class StateRoute : public CRouteSys {
public:
    StateRoute(qor::Listener<qor::IProgressListener> listener, const qorImpl::CRoutePreferences& preferences,
               pz::shared_ptr<CRouteSys> previous, std::string name)
        : CRouteSys(listener, preferences, previous), m_name(std::move(name))
    {
        // Map tools without a map: the state vector of a start needs some.
        CRoutingEngine::m_dbTools = CDBTools::CreateInstance(DBReader::TDBAccessSlot(0), (DBReader::CDBReader*)nullptr);
    }
    // A null progress gives the route an empty listener. A failed Init is reported by EXPECT_TRUE
    // but does not stop the test, and the route is still returned.
    static pz::shared_ptr<StateRoute> Make(StatesProgress* progress, const qorImpl::CRoutePreferences& preferences,
                                           pz::shared_ptr<CRouteSys> previous = pz::shared_ptr<CRouteSys>(),
                                           const std::string& name = "route")
    {
        pz::shared_ptr<StateRoute> route = pz::make_shared<StateRoute>(
            progress ? qor::Listener<qor::IProgressListener>(progress) : qor::Listener<qor::IProgressListener>(),
            preferences, previous, name);
        EXPECT_TRUE(route->Init(nullptr, nullptr));
        return route;
    }
    // count waypoints a kilometre apart at 50 N.
    void AddWaypoints(int count)
    {
        for (int i = 0; i < count; ++i)
            m_waypoints.InsertWaypoint(TWayPoint(pz::Vec2<int>(i * 3200, 160000000)), i, false);
    }
    // Runs on the worker: the scripted error, after waiting while m_hold is set (giving up at an
    // abort).
    void Execute() override
    {
        // Stored before m_jobStarted, so a test that has seen the start can read the thread and
        // compare it with its own.
        m_jobThread = static_cast<unsigned long>(pthread_self());
        m_jobStarted = true;
        // Without a state vector there is no abort to see, and only clearing m_hold ends this
        // loop.
        while (m_hold.load() && !(m_stateVector && m_stateVector->m_pProgress->IsAbortOperation()))
            sched_yield();
        // The cast is unchecked: the state vector's preferences must really be a
        // CRoutePreferencesData.
        if (m_stateVector)
            static_cast<CRoutePreferencesData&>(*m_stateVector->m_pPreferences).m_optimalRoute = m_optimal;
        // An aborted job takes a while to wind down: who does not wait for it sees it still busy.
        if (m_stateVector && m_stateVector->m_pProgress->IsAbortOperation())
            usleep(20000);
        // Asked again after the wait, so an abort that came in the meantime is recorded too.
        m_jobAborted = m_stateVector && m_stateVector->m_pProgress->IsAbortOperation();
        SetRouteCalculationError(m_jobError);
        // Counted last: once m_jobs has gone up, the error of that job has been set.
        ++m_jobs;
    }
    // A refusal leaves m_publishError as the route's error; a success does not touch the error the
    // job left.
    bool PublishResults() override
    {
        StatesJournal().push_back("publish " + m_name);
        if (!m_publishes)
            SetRouteCalculationError(m_publishError);
        return m_publishes;
    }
    // With m_offBoard empty every tile counts as present; a test lists only the missing ones.
    bool IsTileOnBoard(uint32 tile) const override { return m_offBoard.count(tile) == 0; }
    bool CheckTraffic() override
    {
        StatesJournal().push_back("traffic " + m_name);
        return true;
    }
    pz::Vec2<int> GetBetterRouteStartPoint(const pz::Vec2<int>& gps, float speedKmh, unsigned int ahead,
                                           int& linkIndex) const override
    {
        // Written before linkIndex is replaced, so the entry shows the link the caller passed in.
        // The speed is cut to whole km/h: link 2, 72.9 km/h and 500 ahead give "start point 2 72
        // 500".
        StatesJournal().push_back("start point " + std::to_string(linkIndex) + " " + std::to_string(int(speedKmh)) +
                                  " " + std::to_string(ahead));
        // A negative m_startPointLink keeps the caller's link; 0 or more replaces it. The position
        // comes back unchanged either way.
        linkIndex = m_startPointLink < 0 ? linkIndex : m_startPointLink;
        return gps;
    }
    // Waits until the job runs on the worker (at most 10 s).
    void WaitForTheJob()
    {
        // Running out of time is not reported here; a test that depends on the start checks
        // m_jobStarted afterwards.
        for (int i = 0; i < 100000 && !m_jobStarted.load(); ++i)
            usleep(100);
    }
    // Ticks until the job has ended and its result is taken (at most 10 s).
    void TickUntilTheJobIsTaken()
    {
        // Returns at once when the route is not calculating. The state is looked at again after
        // each tick, so there is no sleep once the result is taken.
        for (int i = 0; i < 10000 && m_state == Calculating; ++i) {
            TimerEvent();
            if (m_state == Calculating)
                usleep(1000);
        }
    }

    using CRoutingEngine::m_AltRoutes;
    using CRoutingEngine::m_gpsWaypoint;
    using CRoutingEngine::m_pathLinks;
    using CRoutingEngine::m_pathSegments;
    using CRoutingEngine::m_prefModule;
    using CRoutingEngine::m_routingInfo;
    using CRoutingEngine::m_state;
    using CRoutingEngine::m_stateVector;
    using CRoutingEngine::m_waypoints;

    std::string m_name;
    // m_jobError and m_optimal are plain fields read on the worker, so set them before the job
    // starts. The flags a test watches or changes while the job runs are atomic.
    int m_jobError = 0;
    bool m_optimal = false;
    std::atomic<bool> m_hold{false};
    std::atomic<bool> m_jobStarted{false};
    std::atomic<bool> m_jobAborted{false};
    std::atomic<int> m_jobs{0};
    std::atomic<unsigned long> m_jobThread{0};
    bool m_publishes = true;
    int m_publishError = 0;
    std::set<uint32> m_offBoard;
    int m_startPointLink = -1;
};

class StatesNavigation : public CNavigationSys {
public:
    bool IsNavigationEnabled() const override { return m_enabled; }
    pz::shared_ptr<CRouteSys> GetRoutePtr() override { return m_route; }
    int GetCurrentNavigationLinkId() const override { return m_link; }
    float GetCurrentSpeedKmh() const override { return 72.0f; }
    // Engine units are 3200000 to the degree, so this is 1 E, 50 N.
    pz::Vec2<int> GetGpsPos() const override { return pz::Vec2<int>(3200000, 160000000); }
    bool IsGpsPosValid() const override { return m_gpsValid; }
    bool m_enabled = true;
    pz::shared_ptr<CRouteSys> m_route;
    int m_link = 2;
    bool m_gpsValid = true;
    // The answers back to their first values (a navigation is not copied).
    void Reset()
    {
        m_enabled = true;
        m_route.reset();
        m_link = 2;
        m_gpsValid = true;
    }
};

class StatesNavigationListener : public qor::INavigationListener {
public:
    void onNavigationStarted() override {}
    using qor::INavigationListener::onNavigationInstructionUpdated;
    // The using declaration above keeps the base class's other overloads of this name visible,
    // which this override alone would hide.
    void onNavigationInstructionUpdated(const qor::NavigationInstruction&) override {}
    void onWaypointReached(const qor::Landmark&) override {}
    void onDestinationReached(const qor::Landmark&) override {}
    void onNavigationError(int) override {}
    void onRouteUpdated(const qor::Route&) override {}
    void onNavigationSound(const qor::ISound&) override {}
    bool canPlayNavigationSound() override { return false; }
    void onBetterRouteDetected(const qor::Route&, int, int, int) override {}
};

class StatesService : public qorImpl::CNavigationService {
public:
    CNavigationSys* GetNavigationSys() override { return &m_navigation; }
    // Falls back to the service's own roadblocks while the test has set none.
    CUserRoadblocks* GetUserRoadblocks() override
    {
        return m_roadblocks ? m_roadblocks : qorImpl::CNavigationService::GetUserRoadblocks();
    }
    qor::Listener<qor::INavigationListener> GetListener() const override
    {
        // The cast is needed because this method is const while the listener handle takes a
        // mutable pointer. With m_listenerAlive false the caller gets an empty handle, as if
        // nobody listened.
        return m_listenerAlive ? qor::Listener<qor::INavigationListener>(const_cast<StatesNavigationListener*>(&m_listener))
                               : qor::Listener<qor::INavigationListener>();
    }
    bool EndRouteComputing(pz::shared_ptr<CRouteSys> route, int result) override
    {
        StatesJournal().push_back("end " + std::to_string(result));
        m_ended.push_back(route.get());
        return m_accepts;
    }
    // Starts no calculation and leaves routes as it came. The entry holds both list sizes and
    // whether anyone listens: no routes, two waypoints and a listener give "calculate 0 2 heard".
    // The first waypoint's latitude is kept so a test can tell where the request began.
    int CalculateRoute(qor::IList<qor::IRoute>& routes, const qor::IList<qor::ILandmark>& waypoints,
                       const qor::IRoutePreferences&, qor::Listener<qor::IProgressListener> listener,
                       pz::shared_ptr<CRouteSys> better) override
    {
        StatesJournal().push_back("calculate " + std::to_string(routes.GetCount()) + " " +
                                  std::to_string(waypoints.GetCount()) + (listener.isEmpty() ? " quiet" : " heard"));
        m_better = better.get();
        if (waypoints.GetCount() > 0) {
            const qor::ILandmark* first = waypoints.GetItem(0);
            const qorImpl::CCoordinates at(first->GetCoordinates());
            m_firstLatitude = at.GetLatitude();
        }
        return m_calculates;
    }
    bool GetBetterRouteCRC(uint64 linkId, bool inverse, uint32& count, uint32& distance, uint32& crc) const override
    {
        StatesJournal().push_back("crc " + std::to_string(linkId) + (inverse ? " inverse" : ""));
        // The three values are filled in even when m_candidate is false, so only the return value
        // tells whether there is a candidate.
        count = 4, distance = 900, crc = 0xABCD;
        return m_candidate;
    }
    // Restores the scripted answers and forgets what was recorded, but leaves m_roadblocks as the
    // test set it.
    void Reset()
    {
        m_navigation.Reset();
        m_listenerAlive = true;
        m_accepts = true;
        m_calculates = 0;
        m_candidate = true;
        m_ended.clear();
        m_better = nullptr;
        m_firstLatitude = 0.0;
    }
    StatesNavigation m_navigation;
    StatesNavigationListener m_listener;
    // The test's roadblocks in place of the service's own, when set.
    CUserRoadblocks* m_roadblocks = nullptr;
    bool m_listenerAlive = true;
    bool m_accepts = true;
    int m_calculates = 0;
    bool m_candidate = true;
    // Raw pointers, for comparing identity: they do not keep a route alive and must not be
    // followed once it may be gone. The same holds for m_better.
    std::vector<const CRouteSys*> m_ended;
    const CRouteSys* m_better = nullptr;
    double m_firstLatitude = 0.0;
};

class StatesTrafficManager : public CTrafficManager {
public:
    void DownloadRoutingData(CRouteSys&) override { StatesJournal().push_back("download routing"); }
    // m_starts is the answer given to the caller; nothing is downloaded.
    bool DownloadAlongRoutesData() override
    {
        StatesJournal().push_back("download along routes");
        return m_starts;
    }
    bool m_starts = true;
};

class StatesTraffic : public qorImpl::CTraffic {
public:
    // Empty until the test puts a manager in m_manager.
    pz::shared_ptr<CTrafficManager> GetTrafficOverlay() const override { return m_manager; }
    pz::shared_ptr<CTrafficManager> m_manager;
};

// The rig's SDK: the fake SDK with a registry holding the test's services, online routing on.
class RouteStatesTest : public FakeSdkTest {
protected:
    void SetUp() override
    {
        FakeSdkTest::SetUp();
        StatesJournal().clear();
        m_registry = std::make_unique<ScopedRegistry>();
        m_online = m_registry->UseOnlineServices();
        // Stops SetUp on failure, since SetOnline below goes through this pointer.
        ASSERT_NE(m_online, nullptr);
        // The lent services are members of the fixture, so they still exist when TearDown drops
        // the registry.
        m_registry->Lend(m_registry->m_pNavigationService, &m_service);
        m_registry->Lend(m_registry->m_pTraffic, &m_traffic);
        SetOnline(true);
        // The hook is static and captures this fixture, so TearDown has to clear it. m_sendAnswer
        // is read at each send, and a test may change it between two sends.
        CRouteSys::RequestSeam() = [this](const pz::shared_ptr<pz::BinMem>&) {
            StatesJournal().push_back("send");
            return m_sendAnswer;
        };
        // The stamp is static too; without this, one test's download time would carry over into
        // the next.
        CRouteSys::m_LastTrafficAlongRoutesStamp = pz::Time();
    }
    void TearDown() override
    {
        // The route and the manager are released first, while the registry and the SDK are still
        // in place. The hook and the clock are then cleared, as both outlive the fixture.
        m_service.m_navigation.m_route.reset();
        m_traffic.m_manager.reset();
        CRouteSys::RequestSeam() = nullptr;
        pz::MultiTimer::SetNowFunc(nullptr);
        m_registry.reset();
        CRouteSys::ReleaseStaticData();
        FakeSdkTest::TearDown();
    }
public:
    // Online routing: unrestricted with an address, or with the given restriction bits.
    void SetOnline(bool online, uint32 restriction = 1)
    {
        // All bits are cleared first so that restrictions of earlier calls do not add up:
        // SetOnline(false, 2) after SetOnline(false) leaves 2, not 3.
        m_online->SetServiceRestriction(pz::TServicesIDs(7), 0xFFFFFFFFu, false);
        m_online->m_Urls[7] = "https://routing.test";
        if (!online)
            m_online->SetServiceRestriction(pz::TServicesIDs(7), restriction, true);
    }

    StatesService m_service;
    StatesTraffic m_traffic;
    std::unique_ptr<ScopedRegistry> m_registry;
    // Comes from m_registry, so do not use it after TearDown has reset that.
    FakeOnlineServices* m_online = nullptr;
    int m_sendAnswer = 0;
};

} // namespace qortest
