// Render settings looked up by route system, as the route layers do on the tile workers: 8
// threads over a view's collection of 10 and of 100 routes while the API thread keeps restyling
// them (ours), beside an unlocked std::map lookup of the same pointers with nobody writing (the
// floor: no lock, no copy handed out).
#include "support/ShownRoutes.h"
#include "support/BenchMain.h"
#include "support/FakeRouteSys.h"
#include "support/FakeSdkServices.h"
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/RoutesCollection.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

class TestView : public qorImpl::CMapView {
public:
    // The view is held by value in TWorld, so its life ends with the world and a Release call must
    // not free it.
    void Release() override {}
};

struct TWorld {
    explicit TWorld(int count)
    {
        for (int r = 0; r < count; ++r) {
            routes.push_back(qortest::FakeRouteSys::Make({{uint64(r + 1), 100}}));
            qor::RouteRenderSettings settings;
            settings.innerSizeMM = r;
            qortest::ShowRoute(*view.RoutesCollection(), routes.back(), nullptr, nullptr, settings);
            floor[routes.back().get()] = settings;
        }
    }
    // Empties the collection while the route systems are still alive: routes is declared after
    // view and so is destroyed before it. The changer must be joined by now, since destroying a
    // joinable std::thread ends the process.
    ~TWorld() { view.RoutesCollection()->RemoveAll(); }

    TestView view;
    std::vector<pz::shared_ptr<qortest::FakeRouteSys>> routes;
    std::map<const CRouteSys*, qor::RouteRenderSettings> floor;
    std::atomic<bool> stop{false};
    std::thread changer;
};

std::unique_ptr<qortest::ScopedRegistry> g_registry;
std::unique_ptr<TWorld> g_worlds[2];

TWorld& World(const benchmark::State& state) { return *g_worlds[state.range(0) == 10 ? 0 : 1]; }

// The API thread's part while ours runs: one route restyled after the other.
void StartChanger(const benchmark::State& state)
{
    TWorld& world = World(state);
    // Cleared before the thread starts, because the world is reused: a flag left true by an
    // earlier StopChanger would end the new loop at once.
    world.stop = false;
    world.changer = std::thread([&world] {
        qor::RouteRenderSettings settings;
        for (unsigned i = 0; !world.stop.load(std::memory_order_relaxed); ++i) {
            settings.outerSizeMM = double(i);
            // With 10 routes, i = 23 restyles route 3. Only the collection changes; floor is not
            // written after construction, so LookupFloor can read it from eight threads without a
            // lock.
            world.view.RoutesCollection()->SetRenderSettings(int(i % world.routes.size()), settings);
        }
    });
}
void StopChanger(const benchmark::State& state)
{
    TWorld& world = World(state);
    world.stop = true;
    // Must happen before the next StartChanger on this world, which assigns to changer: assigning
    // over a joinable std::thread ends the process.
    world.changer.join();
}

void LookupOurs(benchmark::State& state)
{
    TWorld& world = World(state);
    const qorImpl::CRoutesCollection& routes = *world.view.RoutesCollection();
    // Spreads the starting points: with 10 routes the eight threads begin at routes 0, 7, 4, 1, 8,
    // 5, 2 and 9, so no two start on the same one.
    size_t k = size_t(state.thread_index()) * 7;
    for (auto _ : state) {
        const pz::shared_ptr<const qor::RouteRenderSettings> settings =
            routes.GetRenderSettings(world.routes[k++ % world.routes.size()].get());
        benchmark::DoNotOptimize(settings.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void LookupFloor(benchmark::State& state)
{
    const TWorld& world = World(state);
    size_t k = size_t(state.thread_index()) * 7;
    for (auto _ : state) {
        const auto found = world.floor.find(world.routes[k++ % world.routes.size()].get());
        // Needs no check against end(): the constructor put every element of routes into floor.
        benchmark::DoNotOptimize(&found->second);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void RegisterAll()
{
    g_registry.reset(new qortest::ScopedRegistry());
    g_worlds[0].reset(new TWorld(10));
    g_worlds[1].reset(new TWorld(100));
    for (int count : {10, 100}) {
        const std::string detail = "/" + std::to_string(count) + "routes";
        benchmark::RegisterBenchmark(("lookup/std_map" + detail).c_str(), LookupFloor)->Arg(count)->Threads(8)->UseRealTime();
        // Setup and Teardown run once around the eight threads, not in each, so one changer serves
        // them all.
        benchmark::RegisterBenchmark(("lookup/collection" + detail).c_str(), LookupOurs)
            ->Arg(count)
            ->Threads(8)
            ->UseRealTime()
            ->Setup(StartChanger)
            ->Teardown(StopChanger);
    }
}

void DropAll()
{
    // The worlds go first, so the registry still exists while their destructors empty the
    // collections.
    g_worlds[0].reset();
    g_worlds[1].reset();
    g_registry.reset();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "floor:std_map", "collection", RegisterAll, true, DropAll);
}
