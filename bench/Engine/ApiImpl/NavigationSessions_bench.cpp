// Simulation sessions: 1,000 start and stop cycles of a simulation on one ready route through the
// routing-and-navigation service (route checks, a copy of the route, a simulated source installed
// in the position service, the listeners swapped, the start reported, the route handed to the
// navigation and taken back), beside the floor of that work: 1,000 hand-overs of a
// std::shared_ptr route to a fake navigation system that tells std::function listeners. Each
// iteration is 1,000 cycles; "us_per_cycle" gives the time of one. The log is hooked silent, so
// that the platform's log writing stays out of both.
#include "support/BenchMain.h"
#include "support/FakeSdkServices.h"
#include "support/SimulationSessionDoubles.h"

#include <API/DataSource.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/SenseDataSource.h>
#include <Engine/Navigation/RouteSys.h>
#include <Platform/IO/Log.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

// Both benchmarks loop this many times per iteration and PerCycle divides by it, so the two must
// stay in step. The "/1000" in the registered names is written by hand and has to follow a change
// here.
constexpr int kCycles = 1000;

class SilentLog : public pz::LogInterface {
public:
    void Log(int, char*, unsigned) override {}
    int GetLogLevel() const override { return pz::Log::kSilent; }
    bool UseSystemLog() const override { return false; }
};

class ReadyRoute : public CRouteSys {
public:
    ReadyRoute() : CRouteSys(qor::Listener<qor::IProgressListener>(), qorImpl::CRoutePreferences(), nullptr)
    {
        // The state is set directly, with no calculation behind it, so that StartSimulation can
        // take the route as a finished one.
        m_state = Ready;
    }
};

// Navigation counts as enabled exactly while a route is held: handing one over switches it on, and
// handing over null switches it off again.
class FollowingNavigation : public CNavigationSys {
public:
    bool IsNavigationEnabled() const override { return bool(m_route); }
    pz::shared_ptr<CRouteSys> GetRoutePtr() override { return m_route; }
    void SetRoutingObj(pz::shared_ptr<CRouteSys> route) override { m_route = route; }
    pz::shared_ptr<CRouteSys> m_route;
};

class BenchService : public qorImpl::CNavigationService {
public:
    CNavigationSys* GetNavigationSys() override { return &m_navigation; }
    FollowingNavigation m_navigation;
};

class Positions : public qorImpl::CPositionService {
public:
    // The source is only stored and never started, so installing it costs a pointer move, and 0 is
    // the answer for any source, null included.
    int SetDataSource(std::shared_ptr<qor::sense::IDataSource> source) override
    {
        m_source = std::move(source);
        return 0;
    }
    std::shared_ptr<qor::sense::IDataSource> GetDataSource() const override { return m_source; }
    std::shared_ptr<qor::sense::IDataSource> m_source;
};

class Listener : public qor::INavigationListener {
public:
    void onNavigationStarted() override {}
    using qor::INavigationListener::onNavigationInstructionUpdated;
    // This override alone would hide the base's other overloads of the same name; the
    // using-declaration above keeps them visible.
    void onNavigationInstructionUpdated(const qor::NavigationInstruction&) override {}
    void onWaypointReached(const qor::Landmark&) override {}
    void onDestinationReached(const qor::Landmark&) override {}
    void onNavigationError(int) override {}
    void onRouteUpdated(const qor::Route&) override {}
    void onNavigationSound(const qor::ISound&) override {}
    bool canPlayNavigationSound() override { return false; }
    void onBetterRouteDetected(const qor::Route&, int, int, int) override {}
};

class Progress : public qor::IProgressListener {
public:
    void notifyStart(bool) override { ++m_heard; }
    void notifyComplete(int, qor::String) override { ++m_heard; }
    void notifyStatusChanged(int) override {}
    // Starts and completions are counted and status changes are not; the total is read after the
    // loop so that the reports have a visible effect.
    int m_heard = 0;
};

void PerCycle(benchmark::State& state)
{
    // kIsRate divides the value by the elapsed seconds and kInvert takes the reciprocal, which
    // leaves microseconds per cycle. Ten iterations in 0.05 s give 10 * 1000 * 1e-6 = 0.01, then
    // 0.01 / 0.05 = 0.2, inverted 5 us.
    state.counters["us_per_cycle"] =
        benchmark::Counter(double(state.iterations()) * kCycles * 1e-6, benchmark::Counter::kIsRate |
                                                                            benchmark::Counter::kInvert);
}

void CyclesOurs(benchmark::State& state)
{
    qortest::EngineRouteSdk sdk;
    qor::ISdk* const previousSdk = qor::SDKPtr;
    qor::SDKPtr = &sdk;
    {
        // The inner block ends before the SDK pointer is put back, so the route, the service and
        // the registry are destroyed while qor::SDKPtr still points at sdk.
        qortest::ScopedRegistry registry;
        Positions positions;
        registry.Lend(registry.m_pPositionService, &positions);
        // The maker is static state shared by the whole process. It answers any route with a fresh
        // PlaybackSource, and it has to be removed after the loop so that it does not reach later
        // code.
        qorImpl::SenseDataSource::TSimulationSeam::SetMaker([](qorImpl::TDataSourcePtr& out, const qor::Route&) {
            out = std::make_shared<qortest::PlaybackSource>();
            return 0;
        });
        BenchService service;
        Listener listener;
        Progress progress;
        // One route serves all cycles, so its construction stays out of the timed loop.
        const pz::shared_ptr<CRouteSys> live = pz::make_shared<ReadyRoute>();
        const qorImpl::CRoute route(live);
        for (auto _ : state) {
            for (int i = 0; i < kCycles; ++i) {
                if (service.StartSimulation(route, &listener, &progress, 2.0f) != 0) {
                    state.SkipWithError("the simulation did not start");
                    break;
                }
                // Each start is undone before the next, so every cycle begins with no route in the
                // navigation.
                service.StopNavigation(0);
            }
        }
        benchmark::DoNotOptimize(progress.m_heard);
        PerCycle(state);
        qorImpl::SenseDataSource::TSimulationSeam::RemoveMaker();
        // Positions still holds the last source it was given; it is released here, while the
        // registry and the SDK are in place.
        positions.m_source.reset();
    }
    sdk.RunCleanups();
    qor::SDKPtr = previousSdk;
}

// The floor: the route and the listener handed over and taken back, each hand-over told.
struct FloorNavigation {
    // The new route is stored before the listener is told, so a listener that looks at the route
    // sees the current one. Null reports false, and an empty listener is skipped.
    void SetRoute(std::shared_ptr<const int> next)
    {
        route = std::move(next);
        if (onRoute)
            onRoute(bool(route));
    }
    std::shared_ptr<const int> route;
    std::function<void(bool)> onRoute;
};

void CyclesFloor(benchmark::State& state)
{
    const auto route = std::make_shared<const int>(1);
    FloorNavigation navigation;
    int heard = 0;
    for (auto _ : state) {
        for (int i = 0; i < kCycles; ++i) {
            // The listener is set before the hand-over and cleared after the route is taken back,
            // so it hears both calls: 1 for the route and 2 for null, 3 per cycle and 3000 per
            // iteration.
            navigation.onRoute = [&heard](bool following) { heard += following ? 1 : 2; };
            navigation.SetRoute(route);
            navigation.SetRoute(nullptr);
            navigation.onRoute = nullptr;
        }
        benchmark::DoNotOptimize(heard);
    }
    PerCycle(state);
}

void RegisterAll()
{
    // The hook goes in at registration, before any run, so it covers both benchmarks alike.
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new SilentLog);
    benchmark::RegisterBenchmark("SimulationCycles/handover/1000", CyclesFloor);
    benchmark::RegisterBenchmark("SimulationCycles/ours/1000", CyclesOurs);
}

void ReleaseParameters() { TrafficAndRoutingParams::ReleaseResource(); }

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "floor:handover", "ours", RegisterAll, true, ReleaseParameters);
}
