// The routing worker's thread against the API thread: a restart waits for the job it replaces,
// and the jobs of all routes queue on the one worker.
#include "support/RoadNetWaypoints.h"
#include "support/RoutingMapReader.h"
#include "support/RouteStatesRig.h"

#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>
#include <DBTools/DBTools.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RouteStateVector.h>

#include <Routing/RoutingParams.h>
#include <Routing/Module/RoutePreferencesModule.h>

#include <gtest/gtest.h>

#include <cmath>
#include <pthread.h>
#include <sched.h>

namespace {
namespace RouteSysStatesThreads_test {

using qortest::RouteStatesTest;
using qortest::StateRoute;

class RouteSysStatesThreads : public RouteStatesTest {};

TEST_F(RouteSysStatesThreads, RestartDuringARunningJobWaitsForItBeforeReplacingItsState)
{
    for (const CRoutingEngine::TActions action : {CRoutingEngine::Restart, CRoutingEngine::Start}) {
        SCOPED_TRACE(int(action));
        pz::shared_ptr<StateRoute> route = StateRoute::Make(nullptr, qorImpl::CRoutePreferences());
        route->AddWaypoints(2);
        route->m_hold = true;
        route->DoTransition(CRoutingEngine::Start);
        route->WaitForTheJob();
        ASSERT_TRUE(route->m_jobStarted.load());
        const pz::shared_ptr<TRouteStateVector> first = route->m_stateVector;
        // The job reads the state vector until it sees the abort; the new start may replace the
        // vector only after that.
        route->m_routingInfo.m_updateMode = 0;
        route->DoTransition(action);
        EXPECT_TRUE(route->m_jobAborted.load()) << "the running job ended before the start returned";
        EXPECT_EQ(route->m_jobs.load(), 1);
        EXPECT_NE(route->m_stateVector, first);
        route->m_hold = false;
        route->TickUntilTheJobIsTaken();
        if (action == CRoutingEngine::Restart) {
            EXPECT_EQ(route->GetState(), CRoutingEngine::Ready);
            EXPECT_EQ(route->m_jobs.load(), 2);
        } else {
            // A start while calculating finds the engine busy.
            EXPECT_EQ(route->GetState(), CRoutingEngine::Failed);
            EXPECT_EQ(route->GetError(), 1);
        }
    }
}

TEST_F(RouteSysStatesThreads, JobsOfAllRoutesRunInTurnOnTheOneWorkerThread)
{
    pz::shared_ptr<StateRoute> a = StateRoute::Make(nullptr, qorImpl::CRoutePreferences(), {}, "a");
    pz::shared_ptr<StateRoute> b = StateRoute::Make(nullptr, qorImpl::CRoutePreferences(), {}, "b");
    a->AddWaypoints(2);
    b->AddWaypoints(2);
    a->m_hold = true;
    a->DoTransition(CRoutingEngine::Start);
    b->DoTransition(CRoutingEngine::Start);
    a->WaitForTheJob();
    for (int i = 0; i < 20; ++i) {
        a->TimerEvent();
        b->TimerEvent();
        usleep(1000);
    }
    EXPECT_FALSE(b->m_jobStarted.load()) << "behind a's job";
    EXPECT_EQ(b->GetState(), CRoutingEngine::Calculating);
    a->m_hold = false;
    const pz::shared_ptr<CRouteSys::CExecutionController> worker = a->GetExecutionController();
    for (int i = 0; i < 10000 && !(a->IsReady() && b->IsReady()); ++i) {
        worker->GetTimer().TimerEvent();
        usleep(1000);
    }
    EXPECT_TRUE(a->IsReady());
    EXPECT_TRUE(b->IsReady());
    const unsigned long thread = worker->GetWorkerThreadId();
    EXPECT_NE(thread, 0ul);
    EXPECT_EQ(thread, worker->GetThreadInfo(0));
    EXPECT_EQ(worker->GetThreadsCount(), 1u);
    EXPECT_EQ(a->m_jobThread.load(), thread);
    EXPECT_EQ(b->m_jobThread.load(), thread);
    EXPECT_NE(thread, static_cast<unsigned long>(pthread_self())) << "never on the API thread";
}

// Requests on a street grid written as a map and opened with the engine's map reader: it says
// whether the waypoints' tiles are on board, and the whole pipeline calculates on the worker.
class RouteSysStatesTown : public RouteStatesTest {
protected:
    void SetUp() override
    {
        RouteStatesTest::SetUp();
        roadnet::TGridOptions o;
        o.rows = o.columns = 8;
        o.seed = 3;
        m_grid.reset(new roadnet::Grid(o));
        std::string error;
        const std::string json = roadnet::RoutingDescription(m_grid->Network(), error);
        ASSERT_FALSE(json.empty()) << error;
        ASSERT_TRUE(qortest::OpenWithMapReader(m_map, json)) << m_map.Error();
    }
    void TearDown() override
    {
        m_map.Close();
        m_grid.reset();
        RouteStatesTest::TearDown();
    }
    std::unique_ptr<roadnet::Grid> m_grid;
    qortest::RoutingMapTree m_map;
};

// The engine's own calculation and tile check, not the rig's.
class TownRoute : public CRouteSys {
public:
    explicit TownRoute(qor::Listener<qor::IProgressListener> listener)
        : CRouteSys(listener, qorImpl::CRoutePreferences(), pz::shared_ptr<CRouteSys>())
    {
    }
    void Execute() override
    {
        m_jobThread = static_cast<unsigned long>(pthread_self());
        // Relaxed: the wait orders nothing between the two threads.
        while (m_hold.load(std::memory_order_relaxed))
            sched_yield();
        CRouteSys::Execute();
    }
    using CRoutingEngine::m_prefModule;
    using CRoutingEngine::m_stateVector;
    using CRoutingEngine::m_waypoints;
    std::atomic<unsigned long> m_jobThread{0};
    std::atomic<bool> m_hold{false};
};

// Two waypoints at either end of the town.
void PlaceWaypoints(TownRoute& route, const qortest::RoutingMapTree& map, const roadnet::Grid& grid)
{
    const uint32_t links = uint32_t(grid.Network().links.size());
    for (int i = 0; i < 2; ++i) {
        route.m_waypoints.Add(TWayPoint());
        qortest::PlaceOnNetworkLink(*route.m_waypoints.GetWaypoint(i)->GetRouteWpt(), map, grid.Network(),
                                    i == 0 ? 0 : links - 1, 0.5);
    }
}

// Ticks the route until its calculation has ended.
void TickUntilCalculated(TownRoute& route)
{
    const pz::shared_ptr<CRouteSys::CExecutionController> worker = route.GetExecutionController();
    for (int i = 0; i < 20000 && route.GetState() == CRoutingEngine::Calculating; ++i) {
        worker->GetTimer().TimerEvent();
        usleep(1000);
    }
}

// While the worker calculates, the API thread snaps a point with the route's map tools and the
// tools are re-centred: the calculation has tools of its own, taken with the plane they had when
// it was posted, and the API thread's tools take the new plane at once.
TEST_F(RouteSysStatesTown, TheCalculationHasMapToolsOfItsOwn)
{
    qortest::StatesProgress progress;
    pz::shared_ptr<TownRoute> route = pz::make_shared<TownRoute>(qor::Listener<qor::IProgressListener>(&progress));
    ASSERT_TRUE(route->Init(m_map.Reader().get(), nullptr));
    PlaceWaypoints(*route, m_map, *m_grid);
    route->m_hold = true;
    route->Calculate();
    ASSERT_EQ(route->GetState(), CRoutingEngine::Calculating);
    const pz::shared_ptr<CDBTools> tools = route->GetRoutingDBreader();
    ASSERT_TRUE(tools);
    ASSERT_TRUE(route->m_stateVector);
    const pz::shared_ptr<CDBTools> calculation = route->m_stateVector->GetDBReader();
    ASSERT_TRUE(calculation);
    EXPECT_NE(calculation, tools) << "the worker's calculation and this thread share no tools";
    const CWGS84Utils posted = tools->GetWGS84Utils();

    TWayPoint snapped;
    snapped.SetCoordinate(route->m_waypoints.GetWaypoint(1)->GetCoordinate());
    EXPECT_NE(CRoutingEngine::SetWaypointData(&snapped, tools.get(), nullptr, 0), 0u);
    CWGS84Utils moved;
    moved.Init(int(std::lround(60.0 * 3200000)), 0.0);
    route->WGSToolsUpdated(moved);
    EXPECT_EQ(tools->GetWGS84Utils().GetCosine(), moved.GetCosine());
    route->m_hold = false;

    TickUntilCalculated(*route);
    EXPECT_EQ(route->GetError(), 0);
    EXPECT_EQ(route->GetState(), CRoutingEngine::Ready);
    EXPECT_GT(route->GetPathLinkObj()->size(), 0u);
    EXPECT_EQ(calculation->GetWGS84Utils().GetCosine(), posted.GetCosine()) << "the plane it was posted with";
    EXPECT_EQ(calculation->GetWGS84Utils().GetLongitudeFactor(), posted.GetLongitudeFactor());
}

// The routing worker keeps what its calculations' searches leave for the next one; the API
// thread keeps nothing, and the kept memory goes with the worker (the leak check at exit).
TEST_F(RouteSysStatesTown, TheWorkerKeepsWhatItsSearchesLeave)
{
    for (int calculation = 0; calculation < 2; ++calculation) {
        qortest::StatesProgress progress;
        pz::shared_ptr<TownRoute> route = pz::make_shared<TownRoute>(qor::Listener<qor::IProgressListener>(&progress));
        ASSERT_TRUE(route->Init(m_map.Reader().get(), nullptr));
        PlaceWaypoints(*route, m_map, *m_grid);
        route->Calculate();
        TickUntilCalculated(*route);
        ASSERT_EQ(route->GetState(), CRoutingEngine::Ready) << calculation;
        ASSERT_TRUE(route->GetExecutionController());
        EXPECT_GT(route->GetExecutionController()->m_keptTables.HeldBytes(), 0u) << calculation;
        EXPECT_EQ(CRutKeptTables::OfThisThread(), nullptr);
    }
}

TEST_F(RouteSysStatesTown, WaypointsOnTheInstalledMapAreRoutedOnTheWorkerOneOutsideGoesOnline)
{
    for (const bool outside : {false, true}) {
        SCOPED_TRACE(outside ? "the destination outside the map" : "both on the map");
        qortest::StatesProgress progress;
        pz::shared_ptr<TownRoute> route = pz::make_shared<TownRoute>(qor::Listener<qor::IProgressListener>(&progress));
        ASSERT_TRUE(route->Init(m_map.Reader().get(), nullptr));
        // The parameters the calculation reads are the store the route keeps alive, not one freed
        // when the route's constructor returned.
        EXPECT_EQ(route->m_prefModule->data().GetRoutingParameters(), CRoutingParams::Instance().get());
        PlaceWaypoints(*route, m_map, *m_grid);
        if (outside) {
            CCoordinate far;
            far.AssignN(pz::Vec2<int>(-400000000, 100000000));
            route->m_waypoints.GetWaypoint(1)->GetRouteWpt()->SetCoordinate(far);
        }
        route->Calculate();
        if (outside) {
            EXPECT_EQ(route->GetState(), CRoutingEngine::OnlineNeeded);
            EXPECT_EQ(route->m_jobThread.load(), 0ul);
            continue;
        }
        EXPECT_EQ(route->GetState(), CRoutingEngine::Calculating);
        TickUntilCalculated(*route);
        EXPECT_NE(route->GetState(), CRoutingEngine::Calculating);
        EXPECT_EQ(route->m_jobThread.load(), route->GetExecutionController()->GetWorkerThreadId())
            << "the job ran on the worker";
        EXPECT_EQ(route->GetError(), 0);
        EXPECT_EQ(route->GetState(), CRoutingEngine::Ready);
        EXPECT_EQ(progress.m_events, (std::vector<std::string>{"start", "status 1", "status 3", "complete 0"}));
        EXPECT_GT(route->GetPathLinkObj()->size(), 0u);
    }
}

} // namespace RouteSysStatesThreads_test
} // namespace
