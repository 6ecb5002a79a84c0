// The route waypoint tiles of a 200-waypoint route spread over the world: the rebuild followed by
// making and filling every level-0 tile holding waypoints (ours), and the text style of each
// waypoint symbol read from the route's render settings in the current view (ours), beside one
// pass bucketing the same waypoints by level-0 tile in a std::unordered_multimap (the floor).
#include "support/BenchMain.h"
#include "support/FakeRouteSys.h"
#include "support/FakeSdkServices.h"
#include "support/ShownRoutes.h"
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/Navigation/RouteWaypointsDataProvider.h>
#include <Icon/IconImpl.h>
#include <Icon/IconService.h>
#include <QTreeTools/QTreeDef.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Sphere/Labels/LabelRecords.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

// Times how fast the provider builds its tiles and styles its symbols, with a plain bucketing pass
// as the yardstick. MakeWorld builds one world in g_world before the benchmarks are registered,
// and the three timed functions share it. The tile benchmark rebuilds the provider's tree in each
// pass, while the style benchmark works on the waypoints already there. DropWorld takes the world
// apart again, undoing the links between its objects before freeing them.
constexpr int kWaypoints = 200;

class View : public qorImpl::CMapView {
public:
    View() { Init(); }
    // Does nothing, because the unique_ptr in TWorld owns the view and deletes it.
    void Release() override {}
};

// An icon that deletes itself at its last release: an SDK would free the service's own icons,
// and this program runs none.
class OwnIcon : public icon::IconImpl {
public:
    using icon::IconImpl::IconImpl;
    int getPointerManagement() const override { return 1; }
};

// With checkOnly set no icon is made and the answer is null; otherwise each call makes a new
// object, even for an id seen before.
qor::IIcon* AnyIcon(unsigned id, bool checkOnly) { return checkOnly ? nullptr : new OwnIcon(id); }

// Members are destroyed in reverse order, so the provider goes before the route, the view before
// the icon service, and the registry last.
struct TWorld {
    std::unique_ptr<qortest::ScopedRegistry> registry;
    std::unique_ptr<icon::Service> icons;
    std::unique_ptr<View> view;
    pz::shared_ptr<qortest::FakeRouteSys> route;
    pz::shared_ptr<CRouteWaypointsDataProvider> provider;
    std::vector<pz::Vec2<int>> positions;
};
std::unique_ptr<TWorld> g_world;

void MakeWorld()
{
    g_world.reset(new TWorld());
    TWorld& w = *g_world;
    w.registry.reset(new qortest::ScopedRegistry());
    w.icons.reset(new icon::Service(&AnyIcon));
    w.registry->Lend(w.registry->m_pIconService, w.icons.get());
    w.view.reset(new View());
    // UpdateProperties finds the render settings through the current view, so StyleOurs depends on
    // this call.
    qorImpl::SDK::SetCurrentMapView(w.view.get(), false);
    w.route = qortest::FakeRouteSys::New();
    const pz::Envelope<int> world = qttools::CQTOps::m_QTDefs.GetMapRect();
    // The fixed seed gives the same positions in each program run, which keeps results comparable.
    std::mt19937 random(11);
    for (int i = 0; i < kWaypoints; ++i) {
        // The remainder is at most width - 1, so x stays in [left, right), and y likewise in [top,
        // bottom). Both extents must be above zero, or the remainder would divide by zero.
        const pz::Vec2<int> p(world.left + int(random() % uint32(world.right - world.left)),
                              world.top + int(random() % uint32(world.bottom - world.top)));
        TWayPoint waypoint;
        waypoint.SetCoordinate(p);
        waypoint.m_name = pz::StringW(u"waypoint");
        // Waypoint 0 gets type 0, waypoint 199 type 3 and the 198 between them type 1.
        waypoint.GetRouteWpt()->SetType(IRouteWaypoint::EType(i == 0 ? 0 : i + 1 == kWaypoints ? 3 : 1));
        // Sixteen icon ids repeat along the route, 1000 to 1015: waypoint 17 gets 1001 again.
        waypoint.GetRouteWpt()->SetIcon(uint32(1000 + i % 16));
        w.route->Waypoints()->InsertWaypoint(waypoint, i, false);
        // Read back from the waypoint, so that the floor buckets the coordinate the route really
        // holds.
        w.positions.push_back(waypoint.GetCoordinate());
    }
    qor::RouteRenderSettings settings;
    settings.waypointTextSizeMM = 3.0;
    settings.waypointTextInnerColor = qor::Rgba(10, 20, 30, 255);
    settings.waypointTextOuterColor = qor::Rgba(200, 200, 200, 255);
    qortest::ShowRoute(*w.view->RoutesCollection(), w.route, nullptr, nullptr, settings);
    w.provider = pz::make_shared<CRouteWaypointsDataProvider>(w.route);
    w.provider->Init(8, 4);
    // StyleOurs does not build the tree itself; this first build lets it run even when TilesOurs
    // is filtered out.
    w.provider->BuildQtree();
}

void DropWorld()
{
    if (g_world) {
        // The provider lets go of the route first, then the route leaves the view, and the view
        // stops being current while it still exists.
        g_world->provider.reset();
        qortest::HideRoute(*g_world->view->RoutesCollection(), g_world->route);
        qorImpl::SDK::SetCurrentMapView(nullptr, false);
        // Takes the service out of the registry before g_world.reset() deletes it.
        g_world->registry->Lend(g_world->registry->m_pIconService, static_cast<icon::Service*>(nullptr));
    }
    g_world.reset();
    // The group minimum read the parameters resource.
    TrafficAndRoutingParams::ReleaseResource();
}

void TilesOurs(benchmark::State& state)
{
    CRouteWaypointsDataProvider& provider = *g_world->provider;
    size_t items = 0;
    for (auto _ : state) {
        provider.BuildQtree();
        // Restarted in each pass, so the counter below shows the waypoints of one pass and not a
        // running total.
        items = 0;
        for (uint32 id : provider.GetTileIds()) {
            const dp::TTilePtr tile = provider.CreateTile(id);
            // The buffer is empty: the tile is filled from the provider's own waypoints, not from
            // loaded data.
            provider.Process(tile, pz::BinMem());
            items += static_cast<CRouteWaypointsDataProvider::TTile&>(*tile).GetItemsCount(0);
        }
        benchmark::DoNotOptimize(items);
    }
    state.counters["waypoints"] = double(items);
}

void TilesFloor(benchmark::State& state)
{
    for (auto _ : state) {
        // Made and destroyed inside the loop, so its allocations are part of the floor's time. It
        // stores pointers into positions, which does not change while the benchmarks run.
        std::unordered_multimap<uint32, const pz::Vec2<int>*> byTile;
        for (const pz::Vec2<int>& p : g_world->positions)
            byTile.emplace(qttools::CQTOps::m_QTDefs.GetTileId(p, 0), &p);
        benchmark::DoNotOptimize(byTile.size());
    }
}

void StyleOurs(benchmark::State& state)
{
    // Fetched once outside the loop, so that the timing covers the styling alone.
    const pz::vector<pz::shared_ptr<CRouteWaypointsDataProvider::CWaypoint>> waypoints = g_world->provider->GetWaypoints();
    for (auto _ : state)
        for (const auto& waypoint : waypoints) {
            // A new object for each waypoint, so no property is left over from the one before.
            TSymbolProperties symbol;
            g_world->provider->UpdateProperties(*waypoint, 0, symbol);
            benchmark::DoNotOptimize(symbol.m_textSize);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(waypoints.size()));
}

void RegisterAll()
{
    MakeWorld();
    benchmark::RegisterBenchmark("WaypointTiles/bucketed/200waypoints", TilesFloor);
    benchmark::RegisterBenchmark("WaypointTiles/ours/200waypoints", TilesOurs);
    // The same floor again under the style family's name, so that the style benchmark also has a
    // bucketed partner.
    benchmark::RegisterBenchmark("WaypointStyle/bucketed/200waypoints", TilesFloor);
    benchmark::RegisterBenchmark("WaypointStyle/ours/200waypoints", StyleOurs);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "floor:bucketed", "ours", RegisterAll, true, DropWorld);
}
