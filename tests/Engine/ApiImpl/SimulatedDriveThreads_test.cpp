// A simulated drive from end to end: a route calculated on the routing worker over a tools/RoadNet
// street grid opened as the SDK's world map, its simulation started through the navigation
// service, the engine's route reader played back, its positions matched to the roads by the map
// matching engine, published by the position service at each API tick and followed by the
// navigation, until the destination ends the session and the simulation leaves the stack. Every
// clock of the chain is the test's: the pipeline's controller and the API timer are ticked by
// hand, so nothing waits for the wall clock. Once more with the controller on its own thread, as
// in an application, each step then waiting for the playback to read the new time.
#include "support/FakeLandmark.h"
#include "support/RoadNetWorldMap.h"
#include "support/RouteStatesRig.h"
#include "support/SimulationSessionDoubles.h"

#include <API/Position.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SenseDataSource.h>
#include <Engine/ApiImpl/SenseDataSourceImpl/SenseDataAdapters.h>
#include <Engine/Navigation/NavigationSys.h>
#include <EventSource/DataSource/PlaybackDataSource.h>
#include <EventSource/DataTypes/MapMatchPosition.h>
#include <EventSource/ExecutionController/ExecutionController.h>
#include <EventSource/ExecutionController/Timer.h>
#include <EventSource/PositionProviders/PositionProvider.h>
#include <EventSource/RouteSimulator/RouteSimulator.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>
#include <RoadNet/Grid.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
namespace SimulatedDriveThreads_test {

using qortest::FakeLandmark;
using TLandmarks = qorImpl::CObjListImpl<qor::ILandmark, FakeLandmark, qor::Landmark>;
using TRoutes = qorImpl::CObjListImpl<qor::IRoute, qorImpl::CRoute, qor::Route>;

// The one clock of the test, in milliseconds of a fixed day.
std::atomic<int64> g_nowMs{1700000000000};
int64 NowMs() { return g_nowMs.load(); }
int64 NowUs() { return g_nowMs.load() * 1000; }

// The pipeline's controller is shared but its thread never starts: the test ticks it.
bool HoldStart(pz::ThreadTimer&, uint32) { return true; }

// The engine's playback over the test's clock; the clock it read last.
std::atomic<int64> g_readMs{0};
class ClockedPlayback : public esm::datasource::PlaybackDataSource {
public:
    using PlaybackDataSource::PlaybackDataSource;
    using PlaybackDataSource::GetTimer;

protected:
    int64 WallClockMillis() override
    {
        const int64 now = NowMs();
        g_readMs.store(now);
        return now;
    }
};
// The last playback made, while it lives.
pz::weak_ptr<ClockedPlayback> g_playback;

// The navigation on the test's clock: its gate of one accepted position a second reads it.
class ClockedNavigation : public CNavigationSys {
public:
    pz::Time NowUtc() const override { return pz::Time(NowUs()); }
    pz::Time NowLocal() const override { return pz::Time(NowUs()); }
    uint32 PlatformMs() const override { return uint32(NowMs() % 1000000000); }
};

class ClockedNavigationService : public qorImpl::CNavigationService {
protected:
    CNavigationSys* NewNavigationSys() override { return new ClockedNavigation(); }
};

// What the application hears of the session.
class DriveListener : public qortest::StatesNavigationListener {
public:
    void onNavigationStarted() override { m_events.push_back("started"); }
    void onNavigationInstructionUpdated(const qor::NavigationInstruction& instruction) override
    {
        const qor::TimeDistance left = instruction->GetRemainingTravelTimeDistance();
        m_remaining.push_back(int(left.unrestrictedDistance + left.restrictedDistance));
        m_indices.push_back(instruction->GetInstructionIndex());
    }
    void onDestinationReached(const qor::Landmark&) override { m_events.push_back("destination"); }
    void onNavigationError(int error) override { m_events.push_back("error " + std::to_string(error)); }
    std::vector<std::string> m_events;
    std::vector<int> m_remaining;
    std::vector<int> m_indices;
};

// Every improved position the position service publishes, with its map-match record.
class ImprovedJournal : public qor::IPositionListener {
public:
    void onNewPosition(std::weak_ptr<qor::sense::IDataSource> source,
                       std::shared_ptr<qor::sense::IPosition> position) override
    {
        m_sources.insert(source.lock().get());
        const pz::shared_ptr<esm::datatypes::IPosition> engine = qor2esm::toEsm(position);
        m_matches.push_back(engine ? engine->GetMapMatchPosition() : pz::shared_ptr<esm::datatypes::IMapMatchPosition>());
        m_kinds.insert(int(position->getType()));
    }
    std::set<const qor::sense::IDataSource*> m_sources;
    std::vector<pz::shared_ptr<esm::datatypes::IMapMatchPosition>> m_matches;
    std::set<int> m_kinds;
};

// The SDK's route lists are the engine's, as a trip calculated from waypoints makes one.
class WaypointSdk : public qortest::EngineRouteSdk {
public:
    using EngineRouteSdk::Produce;
    int Produce(qor::IList<qor::IRoute>*& out) override
    {
        out = new TRoutes();
        return 0;
    }
};

class SimulatedDriveTown : public qortest::RouteStatesTest {
protected:
    void SetUp() override
    {
        RouteStatesTest::SetUp();
        m_previousSdk = qor::SDKPtr;
        qor::SDKPtr = &m_sdk;
        pz::MultiTimer::SetNowFunc(&NowUs);
        sim::RouteSimulator::SetClock(&NowMs);
        esm::newdp::PositionProvider::SetWallClock(&NowUs);
        if (!m_ownThread)
            esm::ExecutionController::SetThreadTimerStart(&HoldStart);
        qorImpl::SenseEngineSeams::InstallEngine();
        qorImpl::SenseEngineSeams::TReaderPlayback::SetMaker([](pz::shared_ptr<esm::datastorage::ILogReader> reader) {
            const pz::shared_ptr<ClockedPlayback> playback = pz::make_shared<ClockedPlayback>(reader);
            g_playback = playback;
            return pz::shared_ptr<esm::datasource::IPlaybackDataSource>(playback);
        });

        roadnet::TGridOptions o;
        o.rows = o.columns = 4;
        o.dropOneIn = o.oneWayOneIn = 0;
        o.unified = false;
        m_net = roadnet::Grid(o).Network();
        std::string error;
        ASSERT_TRUE(m_roads.Open(m_net, m_registry->m_pWorldMap, error)) << error;
        // Map matching reads the roads through the process's map reader.
        DBReader::RegisterDBReaderSingleton(m_roads.world);

        m_positions = std::make_unique<qorImpl::CPositionService>();
        m_registry->Lend(m_registry->m_pPositionService, m_positions.get());
        m_navigation = std::make_unique<ClockedNavigationService>();
        m_registry->Lend(m_registry->m_pNavigationService, static_cast<qorImpl::CNavigationService*>(m_navigation.get()));
        ASSERT_TRUE(m_navigation->Initialize(m_positions.get()));
        ASSERT_EQ(m_positions->AddListener(qor::Listener<qor::IPositionListener>(&m_improved), qor::sense::ImprovedPosition),
                  0);
    }
    void TearDown() override
    {
        if (m_navigation && m_navigation->GetNavigationSys() && m_navigation->GetNavigationSys()->GetRoutePtr())
            m_navigation->StopNavigation(0);
        if (m_positions)
            m_positions->RemoveListener(qor::Listener<qor::IPositionListener>(&m_improved));
        m_improved.m_matches.clear();
        m_api.reset();
        m_route.reset();
        m_routes.RemoveAll();
        m_registry->Lend(m_registry->m_pNavigationService, &m_service);
        m_navigation.reset();
        m_registry->Lend(m_registry->m_pPositionService, static_cast<qorImpl::CPositionService*>(nullptr));
        // The service holds the simulation, which holds its playback and event sources.
        m_positions.reset();
        // Runs what the sources' ends posted.
        Tick();
        qorImpl::SenseEngineSeams::TReaderPlayback::RemoveMaker();
        g_playback.reset();
        qorImpl::SenseEngineSeams::UninstallEngine();
        esm::ExecutionController::SetThreadTimerStart(nullptr);
        esm::ExecutionController::FreeReleasedInTick();
        esm::newdp::PositionProvider::SetWallClock(nullptr);
        sim::RouteSimulator::SetClock(nullptr);
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        m_roads.Close(m_registry->m_pWorldMap);
        m_sdk.RunCleanups();
        qor::SDKPtr = m_previousSdk;
        RouteStatesTest::TearDown();
    }
    // One step of ms on every clock: the pipeline's tick, then the API's (the improved
    // positions, then what other threads posted to it).
    // With the pipeline on its own thread, the step waits (at most 20 s) until a running
    // playback has read the new time.
    void Tick(int64 ms = 0)
    {
        g_nowMs += ms;
        if (m_ownThread) {
            for (int i = 0; i < 200000 && g_readMs.load() < g_nowMs.load() && Running(); ++i)
                usleep(100);
        } else if (const pz::shared_ptr<esm::ExecutionController> pipeline = esm::ExecutionController::GetShared()) {
            pipeline->TimerEvent();
        }
        qorImpl::SDK::OnAPITimerEvent();
        pz::Platform::GetMainTimer(true)->TimerEvent();
    }
    // Whether the last playback made still runs its timer (from its start to its end).
    static bool Running()
    {
        const pz::shared_ptr<ClockedPlayback> playback = g_playback.lock();
        const pz::shared_ptr<esm::Timer> timer = playback ? playback->GetTimer() : pz::shared_ptr<esm::Timer>();
        return timer && timer->IsRunning();
    }
    // Landmarks at the middles of the grid's first straight link and its last.
    void AcrossTheGrid(TLandmarks& waypoints) const
    {
        const std::vector<uint32_t> straight = qortest::StraightLinks(m_net);
        ASSERT_GE(straight.size(), 8u);
        for (uint32_t link : {straight.front(), straight.back()}) {
            FakeLandmark landmark;
            landmark.SetCoordinates(qortest::LinkMiddle(m_net, link));
            waypoints.AppendItem(landmark);
        }
    }
    static qorImpl::CRoutePreferences Car()
    {
        qorImpl::CRoutePreferences preferences;
        preferences.SetUseTraffic(false);
        return preferences;
    }
    // Ticks the worker of the one computing route until no route computes (at most 20 s).
    void TickWorker()
    {
        const auto& computing = m_navigation->GetComputingRoutes();
        ASSERT_EQ(computing.size(), 1u);
        const pz::shared_ptr<CRouteSys::CExecutionController> worker = computing[0]->GetExecutionController();
        for (int i = 0; i < 20000 && !m_navigation->GetComputingRoutes().empty(); ++i) {
            worker->GetTimer().TimerEvent();
            usleep(1000);
        }
        ASSERT_TRUE(m_navigation->GetComputingRoutes().empty());
    }
    // The car route across the grid, calculated on the worker.
    void CalculateAcrossTheGrid()
    {
        TLandmarks waypoints;
        ASSERT_NO_FATAL_FAILURE(AcrossTheGrid(waypoints));
        qortest::StatesProgress progress;
        ASSERT_EQ(m_navigation->CalculateRoute(m_routes, waypoints, Car(), qor::Listener<qor::IProgressListener>(&progress)),
                  0);
        ASSERT_NO_FATAL_FAILURE(TickWorker());
        ASSERT_EQ(progress.m_events.back(), "complete 0");
        ASSERT_GE(m_routes.GetCount(), 1);
        const auto* item = dynamic_cast<const qorImpl::CRoute*>(m_routes.GetItem(0));
        ASSERT_TRUE(item && item->GetRoutePtr() && item->GetRoutePtr()->IsReady());
        m_route = item->GetRoutePtr();
        m_api = std::make_unique<qorImpl::CRoute>(m_route);
        ASSERT_GE(m_route->GetPathLinkObj()->size(), 3u) << "a route with turns";
    }
    // The simulation of the calculated route at twice its pace through the navigation service,
    // or of the route it calculates first from the landmarks across the grid.
    void Start(std::weak_ptr<qor::sense::IDataSource>& simulation, bool fromWaypoints = false)
    {
        if (fromWaypoints) {
            TLandmarks waypoints;
            ASSERT_NO_FATAL_FAILURE(AcrossTheGrid(waypoints));
            qortest::StatesProgress progress;
            ASSERT_EQ(m_navigation->StartSimulation(waypoints, Car(), qor::Listener<qor::INavigationListener>(&m_listener),
                                                    qor::Listener<qor::IProgressListener>(&progress), 2.0f),
                      0);
            ASSERT_NO_FATAL_FAILURE(TickWorker());
            ASSERT_EQ(progress.m_events.back(), "complete 0");
        } else {
            ASSERT_EQ(m_navigation->StartSimulation(*m_api, qor::Listener<qor::INavigationListener>(&m_listener),
                                                    qor::Listener<qor::IProgressListener>(), 2.0f),
                      0);
        }
        // The only source of the stack.
        ASSERT_TRUE(m_positions->IsSimulation());
        ASSERT_EQ(m_positions->GetActiveSourceCount(), 1u);
        simulation = m_positions->GetDataSource();
        ASSERT_TRUE(simulation.lock());
        ASSERT_TRUE(m_navigation->GetNavigationSys()->GetRoutePtr());
    }
    // Ticks in steps of 40 ms (80 ms of the drive, within the playback's resynchronisation
    // threshold) while the navigation follows a route and until done(), for at most ten minutes;
    // the path links the navigation found itself on, each change once.
    template <class Done> std::vector<int32> Drive(Done done)
    {
        CNavigationSys& navigation = *m_navigation->GetNavigationSys();
        std::vector<int32> nearest;
        for (int step = 0; step < 15000 && navigation.GetRoutePtr() && !done(); ++step) {
            Tick(40);
            const int32 link = navigation.GpsInfo().nNearestPathLinkID;
            if (link != int32(kNavNone) && (nearest.empty() || nearest.back() != link))
                nearest.push_back(link);
        }
        return nearest;
    }
    // The session is over: the simulation left the stack, nothing holds it any more and no
    // position reaches the listeners.
    void ExpectPopped(const std::weak_ptr<qor::sense::IDataSource>& simulation)
    {
        EXPECT_FALSE(m_navigation->GetNavigationSys()->GetRoutePtr());
        EXPECT_FALSE(m_positions->IsSimulation());
        EXPECT_EQ(m_positions->GetActiveSourceCount(), 0u);
        EXPECT_FALSE(m_positions->GetDataSource());
        const size_t heard = m_improved.m_matches.size();
        for (int step = 0; step < 50; ++step)
            Tick(40);
        EXPECT_TRUE(simulation.expired());
        EXPECT_EQ(m_improved.m_matches.size(), heard);
    }
    // A simulation started, driven and followed to its destination; previous, the simulation
    // before, becomes this one.
    void DriveToTheDestination(bool fromWaypoints, const qor::sense::IDataSource*& previous)
    {
        m_improved = ImprovedJournal();
        m_listener = DriveListener();
        std::weak_ptr<qor::sense::IDataSource> simulation;
        ASSERT_NO_FATAL_FAILURE(Start(simulation, fromWaypoints));
        EXPECT_NE(simulation.lock().get(), previous);
        previous = simulation.lock().get();
        const pz::shared_ptr<CRouteSys> followed = m_navigation->GetNavigationSys()->GetRoutePtr();
        const size_t n = followed->GetPathLinkObj()->size();
        const std::set<uint64> route = PathLinkIds(*followed);
        const std::vector<int32> nearest = Drive([] { return false; });

        // Improved positions of the simulation reached the navigation, matched to the route.
        ASSERT_GE(m_improved.m_matches.size(), 100u);
        EXPECT_EQ(m_improved.m_sources, (std::set<const qor::sense::IDataSource*>{previous}));
        EXPECT_EQ(m_improved.m_kinds, std::set<int>{9});
        size_t onRoute = 0;
        for (const auto& match : m_improved.m_matches)
            if (match && match->HasMatchedLink() && route.count(match->GetMatchedLink().GetLinkId()) &&
                match->HasRouteProgress() && match->GetRouteProgress().GetRouteLinkIndex() >= 0)
                ++onRoute;
        EXPECT_GE(onRoute * 10, m_improved.m_matches.size() * 9) << onRoute << " of " << m_improved.m_matches.size();

        // The navigation went link by link from the departure to the destination's link, its
        // instructions advancing with it and the distance left shrinking.
        ASSERT_FALSE(nearest.empty());
        EXPECT_EQ(nearest.front(), int32(n - 1));
        EXPECT_EQ(nearest.back(), 0);
        EXPECT_TRUE(std::is_sorted(nearest.rbegin(), nearest.rend())) << "never back along the route";
        ASSERT_GE(m_listener.m_indices.size(), 2u);
        EXPECT_GE(m_listener.m_indices.back(), m_listener.m_indices.front() + 2);
        EXPECT_TRUE(std::is_sorted(m_listener.m_indices.begin(), m_listener.m_indices.end()));
        EXPECT_TRUE(std::is_sorted(m_listener.m_remaining.rbegin(), m_listener.m_remaining.rend()));
        EXPECT_LT(m_listener.m_remaining.back(), m_listener.m_remaining.front() / 4);

        // The destination ended the session, and the simulation left the stack.
        EXPECT_EQ(m_listener.m_events, (std::vector<std::string>{"started", "destination"}));
        ExpectPopped(simulation);
    }
    // A route's path links by id.
    static std::set<uint64> PathLinkIds(const CRouteSys& route)
    {
        std::set<uint64> ids;
        for (const TLinkPathData& link : *route.GetPathLinkObj())
            ids.insert((uint64(uint32(link.m_linkIdHigh)) << 32) | (uint64(int64(link.m_linkIdLow)) & 0xFFFFFFFFull));
        return ids;
    }

    WaypointSdk m_sdk;
    qor::ISdk* m_previousSdk = nullptr;
    roadnet::TNetwork m_net;
    qortest::RoadNetWorld m_roads;
    std::unique_ptr<qorImpl::CPositionService> m_positions;
    std::unique_ptr<ClockedNavigationService> m_navigation;
    TRoutes m_routes;
    pz::shared_ptr<CRouteSys> m_route;
    std::unique_ptr<qorImpl::CRoute> m_api;
    DriveListener m_listener;
    ImprovedJournal m_improved;
    // The pipeline's controller runs its own thread, as in an application.
    bool m_ownThread = false;
};

TEST_F(SimulatedDriveTown, TheSimulationOfACalculatedRouteIsFollowedToItsDestination)
{
    ASSERT_NO_FATAL_FAILURE(CalculateAcrossTheGrid());
    const struct {
        const char* what;
        bool fromWaypoints;
    } cases[] = {
        {"the calculated route", false},
        // Again, afresh over a source of its own.
        {"the calculated route once more", false},
        {"the route calculated for the simulation from the landmarks", true},
    };
    const qor::sense::IDataSource* previous = nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(DriveToTheDestination(c.fromWaypoints, previous));
    }
}

class SimulatedDriveOwnThread : public SimulatedDriveTown {
protected:
    SimulatedDriveOwnThread() { m_ownThread = true; }
};

TEST_F(SimulatedDriveOwnThread, TheDriveHoldsWithThePipelineOnItsOwnThread)
{
    ASSERT_NO_FATAL_FAILURE(CalculateAcrossTheGrid());
    const qor::sense::IDataSource* previous = nullptr;
    ASSERT_NO_FATAL_FAILURE(DriveToTheDestination(false, previous));
}

TEST_F(SimulatedDriveTown, AStoppedSimulationLeavesTheStackAndIsHeardNoMore)
{
    ASSERT_NO_FATAL_FAILURE(CalculateAcrossTheGrid());
    const int32 halfWay = int32(m_route->GetPathLinkObj()->size() / 2);
    std::weak_ptr<qor::sense::IDataSource> simulation;
    ASSERT_NO_FATAL_FAILURE(Start(simulation));
    CNavigationSys& navigation = *m_navigation->GetNavigationSys();
    const std::vector<int32> nearest = Drive([&] { return navigation.GpsInfo().nNearestPathLinkID == halfWay; });
    ASSERT_FALSE(nearest.empty());
    ASSERT_EQ(nearest.back(), halfWay);
    ASSERT_FALSE(m_improved.m_matches.empty());

    m_navigation->CancelNavigation(qor::Listener<qor::INavigationListener>(&m_listener));
    EXPECT_EQ(m_listener.m_events, (std::vector<std::string>{"started", "error -3"}));
    ExpectPopped(simulation);
}

} // namespace SimulatedDriveThreads_test
} // namespace
