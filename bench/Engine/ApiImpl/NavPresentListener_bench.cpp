// The debug service's route presentation, one round per pair of links on a 20 x 20 street grid
// (tools/RoadNet written as a map by tools/MapWriter), in ms per round:
// - Present/ours/20x20: start, the calculation, the first route added to the view's collection,
//   framed and switched to the navigation presentation, then released (the route taken off);
// - Present/direct/20x20: the floor, the same CalculateRoute and AddRoute (and RemoveRoute) made
//   directly with a listener that does nothing;
// - Present/boost/20x20: Boost.Graph's dijkstra_shortest_paths over the same grid's edge-based
//   graph, stopped once no destination can improve: the calculation's share.
// The routing service calculates in CalculateRoute itself with the graph search over the map
// (the service's own calculation has not landed), and completes through the engine's progress
// notifier, as a calculation does on the API thread. The view has no scene, so its framing is
// its refusal of an invalid view; the route's presentation only counts its calls.
//
// One run on a shared machine (mean per round): ours 746 us, direct 770 us, boost 45.7 us;
// ours / direct 0.97, ours / boost 16.3. The presentation adds nothing measurable to its floor; the
// gap to Boost is the graph search's (perf of the direct rows): the search's hash table set up
// for every search (CRutHTCore::Init, 10 %), link records read and decoded from the map (record
// cache, ReadRoute, ReadCost: 13 %) and costs priced per link with spherical trigonometry (6 %),
// where Boost walks weights priced beforehand in memory; on a grid this small the fixed set-up
// weighs more than in ComputeRoute_bench's larger ones.
#include "support/BenchMain.h"
#include "support/FakeRouteSys.h"
#include "support/FakeSdkServices.h"
#include "support/RouteSearchBench.h"
#include "support/ShownRoutes.h"

#include <API/NavigationService.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/NavPresentListener.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/SafeProgressListener.h>
#include <Engine/Navigation/IRouteDataProvider.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using TPair = qorbench::TLinkPair;

roadnet::TGridOptions GridOptions()
{
    roadnet::TGridOptions o;
    o.seed = 7;
    o.unified = false;
    o.sphericalLengths = true;
    o.rows = o.columns = 20;
    o.minSpeed = 20;
    o.maxSpeed = 110;
    o.perDirection = true;
    o.maxTurn = 15;
    return o;
}

struct TNet : qorbench::TGridMap {
    std::unique_ptr<qortest::RoadNetOracle> oracle;
    std::vector<TPair> pairs;
    bool valid = false;

    TNet() : TGridMap("grid", GridOptions(), DBReader::eDBAccessRouting)
    {
        oracle = qorbench::PricedOracle(Net(), graph, map, tools.get(), prefs);
        if (!oracle) {
            std::fprintf(stderr, "grid: no search\n");
            return;
        }
        std::mt19937 gen(11);
        const uint32_t n = uint32_t(Net().links.size());
        while (pairs.size() < 50) {
            TPair p;
            p.start = uint32_t(gen() % n);
            p.dest = uint32_t(gen() % n);
            if (p.start != p.dest)
                pairs.push_back(p);
        }
        valid = true;
    }
};

// A computed route whose presentation counts the navigation presentations.
class CGridRoute : public qortest::FakeRouteSys {
public:
    class CPresentation : public IRouteDataProvider {
    public:
        void ShowTurnArrow(unsigned, qorImpl::CMapView*, pz::Vec2<int>&, double&) override {}
        void HideTurnArrow(unsigned, qorImpl::CMapView*) override {}
        const dp::CDataProvider* GetWaypointsDataProvider() const override { return nullptr; }
        bool IsTrafficRouteLink(unsigned, unsigned) const override { return false; }
        bool IsTrafficRouteTile(unsigned) const override { return false; }
        void AddToMapView(qorImpl::CMapView*, unsigned) override {}
        int SetNavigationPresentation() override { return ++m_presented, 0; }
        int m_presented = 0;
    };
    IRouteDataProvider* GetDataProvider() const override { return &m_presentation; }
    mutable CPresentation m_presentation;
};

// Calculates the current pair's route in CalculateRoute and completes at once.
class CGridRoutingService : public qor::IRoutingService {
public:
    explicit CGridRoutingService(TNet& net) : m_net(net) {}
    int CalculateRoute(qor::IList<qor::IRoute>& routes, const qor::IList<qor::ILandmark>&,
                       const qor::IRoutePreferences&, qor::Listener<qor::IProgressListener> listener) override
    {
        qorImpl::SafeProgressListener notifier(listener);
        notifier.NotifyStart(false);
        qorbench::TRouteSearch search;
        const bool found = search.Prepare(m_net.map, m_net.Net(), m_net.tools.get(), m_net.prefs, *m_pair) &&
                           search.search.ComputeRoute(0);
        m_failed += !found;
        if (found) {
            pz::shared_ptr<CGridRoute> route(new CGridRoute(), [](CGridRoute* r) { delete r; });
            routes.ToStd().push_back(qor::Route(new qorImpl::CRoute(route), qor::AdoptTag{}));
        }
        notifier.NotifyComplete(found ? 0 : -11, qor::String());
        return 0;
    }
    void CancelRoute(qor::Listener<qor::IProgressListener>) override {}
    int SetRouteRoadBlock(const qor::IRouteInstruction&) override { return -4; }
    void ResetRouteRoadBlocks() override {}
    int GetRouteStatus(qor::Listener<qor::IProgressListener>) const override { return 0; }
    int SetWaypointTrackData(qor::ILandmark&, const qor::IPath&) override { return -4; }
    int GetWaypointTrackData(const qor::ILandmark&, qor::IPath*&) override { return -4; }
    bool WaypointHasTrackData(const qor::ILandmark&) override { return false; }
    int ReverseWaypointTrackData(qor::ILandmark&) override { return -4; }
    int SetWaypointTrackDepartureAndDestination(qor::ILandmark&, const qor::ICoordinates&,
                                                const qor::ICoordinates&) override
    {
        return -4;
    }
    void GetBaseUniqueName(const qor::IList<qor::ILandmark>&, qor::IString&) override {}
    qor::ITransferStatistics* GetTransferStatistics() const override { return nullptr; }

    TNet& m_net;
    const TPair* m_pair = nullptr;
    int m_failed = 0;
};

class CBenchSdk : public qortest::RouteCollectionSdk {
public:
    int Produce(qor::IList<qor::IRoute>*& out) override
    {
        return out = new qorImpl::CObjListImpl<qor::IRoute, qorImpl::CRoute, qor::Route>(), 0;
    }
    int Produce(qor::IRoutingService*& out) override { return out = m_service, out ? 0 : -45; }
    using RouteCollectionSdk::Produce;
    qor::IRoutingService* m_service = nullptr;
};

class CView : public qorImpl::CMapView {
public:
    void Release() override {}
};

class CSilent : public qor::IProgressListener {
public:
    void notifyStart(bool) override {}
    void notifyComplete(int result, qor::String) override { m_last = result; }
    int m_last = 0;
};

struct TWorld {
    TWorld() : service(*net)
    {
        sdk.m_service = &service;
        qor::SDKPtr = &sdk;
        handle = std::make_shared<qor::MapView>(&view, qor::AdoptTag{});
        view.SetApiHandle(handle);
    }
    ~TWorld()
    {
        handle.reset();
        view.RoutesCollection()->RemoveAll();
    }
    std::unique_ptr<TNet> net{new TNet()};
    CGridRoutingService service;
    CBenchSdk sdk;
    qortest::ScopedRegistry registry;
    CView view;
    std::shared_ptr<qor::MapView> handle;
};

std::unique_ptr<TWorld>& World()
{
    static std::unique_ptr<TWorld> world;
    return world;
}

TWorld* Ready(benchmark::State& state)
{
    std::unique_ptr<TWorld>& world = World();
    if (!world)
        world.reset(new TWorld());
    if (!world->net->valid) {
        state.SkipWithError("no network");
        return nullptr;
    }
    return world.get();
}

qor::Landmark Waypoint()
{
    qor::Landmark landmark;
    return landmark;
}

void RunOurs(benchmark::State& state)
{
    TWorld* world = Ready(state);
    if (!world)
        return;
    const std::shared_ptr<CSilent> heard = std::make_shared<CSilent>();
    const qor::Landmark from = Waypoint(), to = Waypoint();
    int presented = 0;
    for (auto _ : state) {
        std::vector<double> ms;
        for (const TPair& p : world->net->pairs) {
            world->service.m_pair = &p;
            const auto t0 = Clock::now();
            {
                const std::shared_ptr<qorImpl::CNavPresentListener> presentation =
                    std::make_shared<qorImpl::CNavPresentListener>(world->handle,
                                                                   qor::Listener<qor::IProgressListener>(heard),
                                                                   qor::Animation());
                benchmark::DoNotOptimize(presentation->start(qor::ERouteTransportMode_Car, from, to));
                presented += heard->m_last == 0;
            }
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        qorbench::TimeCounters(state, ms);
    }
    state.counters["presented"] = presented;
    state.counters["failed"] = world->service.m_failed;
}

void RunDirect(benchmark::State& state)
{
    TWorld* world = Ready(state);
    if (!world)
        return;
    const std::shared_ptr<CSilent> heard = std::make_shared<CSilent>();
    qorImpl::CObjListImpl<qor::ILandmark, qorImpl::CLandmark, qor::Landmark> landmarks;
    landmarks.ToStd().push_back(Waypoint());
    landmarks.ToStd().push_back(Waypoint());
    qorImpl::CRoutesCollection& shown = *world->view.RoutesCollection();
    for (auto _ : state) {
        std::vector<double> ms;
        for (const TPair& p : world->net->pairs) {
            world->service.m_pair = &p;
            const auto t0 = Clock::now();
            {
                qorImpl::CRoutePreferences preferences;
                qorImpl::CObjListImpl<qor::IRoute, qorImpl::CRoute, qor::Route> routes;
                world->service.CalculateRoute(routes, landmarks, preferences,
                                              qor::Listener<qor::IProgressListener>(heard));
                if (routes.GetCount() > 0) {
                    shown.AddRoute(*routes.GetItem(0), qor::RouteRenderSettings(), nullptr, nullptr);
                    shown.RemoveRoute(*routes.GetItem(0));
                }
            }
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        qorbench::TimeCounters(state, ms);
    }
}

void RunBoost(benchmark::State& state)
{
    TWorld* world = Ready(state);
    if (!world)
        return;
    qorbench::CEarlyStopDijkstra boost(*world->net->oracle, world->net->graph);
    for (auto _ : state) {
        std::vector<double> ms;
        for (const TPair& p : world->net->pairs) {
            uint64_t examined = 0;
            const auto t0 = Clock::now();
            benchmark::DoNotOptimize(boost.Query(p.start, p.ps, p.dest, p.pd, examined));
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        qorbench::TimeCounters(state, ms);
    }
}

void Register(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "floor:direct,boost", "ours",
        [] {
            Register(benchmark::RegisterBenchmark("Present/direct/20x20", RunDirect));
            Register(benchmark::RegisterBenchmark("Present/boost/20x20", RunBoost));
            Register(benchmark::RegisterBenchmark("Present/ours/20x20", RunOurs));
        },
        false, [] {
            World().reset();
            qor::SDKPtr = nullptr;
        });
}
