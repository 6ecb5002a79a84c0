// Rebuilding the labels of three routes of 10^4 links each that share their first half: each
// route's provider takes the other two as siblings and labels its own stretch (ours), beside
// GEOS computing each route's difference with the other two lines, merging the pieces into
// stretches and interpolating a half, a quarter and three quarters of each (the peer).
#include "support/ShownRoutes.h"
#include "support/BenchMain.h"
#include "support/FakeRouteSys.h"
#include "support/FakeSdkServices.h"
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/RoutesCollection.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/Navigation/RouteDataProviderSys.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <memory>
#include <vector>

namespace {

constexpr int kRoutes = 3;
constexpr uint32 kLinks = 10000;
constexpr uint32 kShared = kLinks / 2;
constexpr uint32 kMetres = 10;

// Vertex k of route r: along x over the shared half, then away from the others with slope r + 1.
pz::Vec2<int> Vertex(int r, uint32 k)
{
    // Vertex kShared ends the last shared link and starts the first own one. Both branches give
    // (50000, 0) there, so the line has no gap.
    if (k <= kShared)
        return pz::Vec2<int>(int(k * kMetres), 0);
    const int j = int(k - kShared);
    // All routes step by 10 in x and part only in y: vertex 5,001 is (50010, 10) on route 0 and
    // (50010, 30) on route 2.
    return pz::Vec2<int>(int(kShared * kMetres) + j * int(kMetres), j * int(kMetres) * (r + 1));
}

class TestView : public qorImpl::CMapView {
public:
    // Does nothing because the unique_ptr in TOurs deletes the view.
    void Release() override {}
};

// Members are destroyed in reverse order, so the providers are released before the routes and the
// view, and the registry goes last.
struct TOurs {
    std::unique_ptr<qortest::ScopedRegistry> registry;
    std::unique_ptr<TestView> view;
    std::vector<pz::shared_ptr<qortest::FakeRouteSys>> routes;
    std::vector<pz::shared_ptr<CRouteLabelDataProvider>> providers;
};
std::unique_ptr<TOurs> g_ours;

void MakeOurs()
{
    g_ours.reset(new TOurs());
    g_ours->registry.reset(new qortest::ScopedRegistry());
    g_ours->view.reset(new TestView());
    qorImpl::SDK::SetCurrentMapView(g_ours->view.get(), false);
    for (int r = 0; r < kRoutes; ++r) {
        auto route = qortest::FakeRouteSys::New();
        for (uint32 k = 0; k < kLinks; ++k) {
            // Shared links get ids 1 to 5,000 on every route. Own links carry r + 1 in the upper
            // 32 bits, so link 5,000 of route 0 is 0x100001388 and no other route has that id.
            const uint64 id = k < kShared ? k + 1 : uint64(r + 1) << 32 | k;
            route->m_links.emplace_back(id, kMetres, Vertex(r, k), Vertex(r, k + 1));
        }
        qortest::ShowRoute(*g_ours->view->RoutesCollection(), route, u"label");
        g_ours->routes.push_back(route);
        g_ours->providers.push_back(pz::make_shared<CRouteLabelDataProvider>(route));
    }
}

// The SDK is given only a raw pointer to the view, so it is cleared before the reset deletes the
// view.
void DropOurs()
{
    qorImpl::SDK::SetCurrentMapView(nullptr, false);
    g_ours.reset();
}

void RebuildOurs(benchmark::State& state)
{
    size_t labels = 0;
    for (auto _ : state) {
        // Starting from zero in each iteration makes the counter the labels of one rebuild,
        // whatever the number of iterations.
        labels = 0;
        for (const auto& provider : g_ours->providers) {
            provider->CheckSiblingsConfig(true);
            labels += provider->GetLabels().size();
        }
        benchmark::DoNotOptimize(labels);
    }
    state.counters["labels"] = double(labels);
}

void RebuildGeos(benchmark::State& state)
{
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> lines;
    for (int r = 0; r < kRoutes; ++r) {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, kLinks + 1, 2);
        for (uint32 k = 0; k <= kLinks; ++k) {
            const pz::Vec2<int> v = Vertex(r, k);
            GEOSCoordSeq_setXY_r(h, seq, k, v.x, v.y);
        }
        // The line string takes ownership of the sequence, so only the line is destroyed later.
        lines.push_back(GEOSGeom_createLineString_r(h, seq));
    }
    size_t labels = 0;
    for (auto _ : state) {
        labels = 0;
        for (int r = 0; r < kRoutes; ++r) {
            GEOSGeometry* others[kRoutes - 1];
            int n = 0;
            for (int o = 0; o < kRoutes; ++o)
                if (o != r)
                    others[n++] = GEOSGeom_clone_r(h, lines[size_t(o)]);
            // The collection takes ownership of its members, hence the clones: the lines are
            // needed again in the next round. Destroying siblings frees the clones too.
            GEOSGeometry* siblings = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, others, unsigned(n));
            GEOSGeometry* own = GEOSDifference_r(h, lines[size_t(r)], siblings);
            // The difference may come back in pieces. Merging them first places the points along a
            // whole stretch and not along each piece.
            GEOSGeometry* stretches = GEOSLineMerge_r(h, own);
            const int count = GEOSGetNumGeometries_r(h, stretches);
            for (int i = 0; i < count; ++i) {
                // Points into stretches, which still owns it, so it is not destroyed by itself.
                const GEOSGeometry* stretch = GEOSGetGeometryN_r(h, stretches, i);
                double length = 0;
                GEOSLength_r(h, stretch, &length);
                for (double share : {0.5, 0.25, 0.75}) {
                    // Takes a distance along the line, not a share. Route 0's own stretch is 5,000
                    // steps of 10 by 10, about 70,711 long, so its middle point lies 35,355 along
                    // it.
                    GEOSGeometry* point = GEOSInterpolate_r(h, stretch, length * share);
                    labels += point != nullptr;
                    GEOSGeom_destroy_r(h, point);
                }
            }
            GEOSGeom_destroy_r(h, stretches);
            GEOSGeom_destroy_r(h, own);
            GEOSGeom_destroy_r(h, siblings);
        }
        benchmark::DoNotOptimize(labels);
    }
    state.counters["labels"] = double(labels);
    for (GEOSGeometry* g : lines)
        GEOSGeom_destroy_r(h, g);
    GEOS_finish_r(h);
}

// The routes are made before anything is registered because RebuildOurs uses g_ours without a
// check. RebuildGeos needs only Vertex.
void RegisterAll()
{
    MakeOurs();
    benchmark::RegisterBenchmark("Rebuild/peer/3x10000links", RebuildGeos)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Rebuild/ours/3x10000links", RebuildOurs)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "peer", "ours", RegisterAll, true, DropOurs);
}
