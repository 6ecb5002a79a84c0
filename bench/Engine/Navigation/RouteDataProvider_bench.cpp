// 1,000 render-settings changes that toggle ShowTraffic of 20 routes shown on 4 map views, each
// followed by the route presentation's update of that view (ours), beside the same layer calls
// with the layer records in a std::map keyed by view and layer kind (the floor). Both read the
// changed settings from the view's routes collection; the views count their layer calls.
#include "support/BenchMain.h"
#include "support/FakeRouteSys.h"
#include "support/FakeSdkServices.h"
#include "support/LegacyRouteBuilder.h"
#include "support/ShownRoutes.h"
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/RoutesCollection.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/Navigation/RouteDataProviderSys.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kRoutes = 20;
constexpr int kViews = 4;
constexpr int kChanges = 1000;

class CountingView : public qorImpl::CMapView {
public:
    CountingView() { Init(); }
    void Release() override {}
    long CreateLayer(const ILayerCustomization& customization, long anchor) override
    {
        benchmark::DoNotOptimize(&customization);
        benchmark::DoNotOptimize(anchor);
        ++m_calls;
        return m_nextId++;
    }
    void RemoveLayer(unsigned long layerId) override
    {
        benchmark::DoNotOptimize(layerId);
        ++m_calls;
    }
    long m_nextId = 1;
    long m_calls = 0;
};

struct TWorld {
    std::unique_ptr<qortest::ScopedRegistry> registry;
    std::vector<std::unique_ptr<CountingView>> views;
    std::vector<pz::shared_ptr<qortest::FakeRouteSys>> routes;
    std::vector<std::unique_ptr<CRouteDataProvider>> providers;
    qor::RouteRenderSettings on, off;
};
std::unique_ptr<TWorld> g_world;

void MakeWorld()
{
    g_world.reset(new TWorld());
    TWorld& w = *g_world;
    w.registry.reset(new qortest::ScopedRegistry());
    w.off.options &= ~qor::RouteRenderSettings::ShowTraffic;
    for (int v = 0; v < kViews; ++v)
        w.views.emplace_back(new CountingView());
    for (int r = 0; r < kRoutes; ++r) {
        pz::shared_ptr<qortest::FakeRouteSys> route =
            qortest::FakeRouteSys::Make({{uint64(r) * 2 + 1, 100}, {uint64(r) * 2 + 2, 100}});
        qortest::LegacyRouteBuilder(*route).Links(qortest::LegacyRouteBuilder::Straight({100, 100}, 1));
        for (auto& view : w.views)
            qortest::ShowRoute(*view->RoutesCollection(), route, nullptr, nullptr, w.on, false);
        w.routes.push_back(route);
        w.providers.emplace_back(new CRouteDataProvider(route));
        w.providers.back()->Init();
        for (auto& view : w.views)
            w.providers.back()->AddToMapView(view.get(), 0);
    }
}

void DropWorld()
{
    if (g_world)
        for (auto& provider : g_world->providers)
            provider->RemoveFromAllMapViews();
    g_world.reset();
    // The parameters' record outlives its users until an SDK shuts down; this program runs none.
    TrafficAndRoutingParams::ReleaseResource();
}

// Change i: route i % 20 on view (i / 20) % 4, traffic on for even rounds of that pair.
void Change(int i, int& route, CountingView*& view)
{
    route = i % kRoutes;
    view = g_world->views[size_t((i / kRoutes) % kViews)].get();
    const bool traffic = (i / (kRoutes * kViews)) % 2 == 1;
    view->RoutesCollection()->SetRenderSettings(route, traffic ? g_world->on : g_world->off);
}

void ToggleOurs(benchmark::State& state)
{
    long calls = 0;
    for (auto _ : state) {
        for (int i = 0; i < kChanges; ++i) {
            int route = 0;
            CountingView* view = nullptr;
            Change(i, route, view);
            g_world->providers[size_t(route)]->AddToMapView(view, 3);
        }
    }
    for (auto& view : g_world->views)
        calls += view->m_calls;
    state.counters["layer_calls"] = double(calls);
}

void ToggleFloor(benchmark::State& state)
{
    // The traffic layer of each (view, route) pair.
    std::map<std::pair<const qorImpl::CMapView*, int>, long> layers;
    const pz::shared_ptr<CRouteTrafficGeometryDataProvider> customization = g_world->providers[0]->GetTrafficProvider();
    for (auto _ : state) {
        for (int i = 0; i < kChanges; ++i) {
            int route = 0;
            CountingView* view = nullptr;
            Change(i, route, view);
            const pz::shared_ptr<const qor::RouteRenderSettings> settings =
                view->RoutesCollection()->GetRenderSettings(g_world->routes[size_t(route)].get());
            const bool traffic = settings && settings->Has(qor::RouteRenderSettings::ShowTraffic);
            long& id = layers[std::make_pair(view, route)];
            if (traffic && id == 0) {
                id = view->CreateLayer(*customization, -1);
            } else if (!traffic && id != 0) {
                view->RemoveLayer((unsigned long)id);
                id = 0;
            }
        }
    }
}

void RegisterAll()
{
    MakeWorld();
    benchmark::RegisterBenchmark("ToggleTraffic/peer/1000x20routesx4views", ToggleFloor)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ToggleTraffic/ours/1000x20routesx4views", ToggleOurs)->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "peer", "ours", RegisterAll, true, DropWorld);
}
