// One point moved per marker (UpdCoordinate) while a point and a polyline collection hold every
// marker and each of their providers has 50 loaded tiles, beside moving the same points in a
// Boost.Geometry rtree (remove, then insert). Ours also tells the tiles which envelope changed.
#include "support/BenchMain.h"
#include <DataProvider/DataProviderController.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/MarkerCollectionCore.h>
#include <Engine/ApiImpl/MarkerDataProviders.h>
#include <QTreeTools/QTreeDef.h>

#include <benchmark/benchmark.h>
// GCC 12 sees the rtree's sorted element buffers as maybe uninitialised (they are filled before use).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <cstdio>
#include <vector>

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using Point = pz::Vec2<int>;
using BoostPoint = bg::model::point<int, 2, bg::cs::cartesian>;
using BoostValue = std::pair<BoostPoint, unsigned>;

// Point 1 is the one that moves; the others stay put, so for 1000 markers the rtree holds 4000
// values and 1000 of them ever change.
constexpr int kPointsPerMarker = 4;
constexpr int kTileLevel = 12;
// The markers lie in a square of 50 tiles' width around the origin of the grid.
constexpr int kSpread = 1 << 20;

// Keeps a provider's tile table and change handling but makes plain tiles and fills them with
// nothing, so building tile content doesn't enter the timing.
template <class Base> class Idle : public Base {
public:
    using Base::Base;
    dp::TTilePtr CreateTile(dp::TTileId id) override { return pz::make_shared<dp::ITile>(id); }

protected:
    void BuildTile(const dp::TTilePtr&, const qorImpl::CMarkerCollectionCore&) const override {}
};
// Fixes the base constructor's second argument, so a collection core is enough to make one.
class IdlePolylines : public Idle<qorImpl::CDataProvider_Polylines> {
public:
    explicit IdlePolylines(const pz::shared_ptr<qorImpl::CMarkerCollectionCore>& core)
        : Idle<qorImpl::CDataProvider_Polylines>(core, false)
    {
    }
};

// Depends on its arguments alone, so both benchmarks get identical points and can recompute a
// marker's starting place at any time. The product wraps modulo 2^32. Marker 0 gives (0, 0), (40,
// 25), (80, 50), (120, 75); marker 1 starts at (489905, 931705).
Point PointOf(unsigned marker, int k)
{
    const unsigned h = marker * 2654435761u;
    return Point(int(h % kSpread) + k * 40, int((h >> 8) % kSpread) + k * 25);
}

// Loads 50 tiles over the markers' square into the provider's table.
void LoadTiles(dp::CDataProvider& provider)
{
    for (int i = 0; i < 50; ++i) {
        // Ten columns by five rows: i = 9 gives (943713, 0) and i = 49 gives (943713, 838860).
        // Each point has to fall in a tile of its own for the count of 50 to be reached.
        const Point p((i % 10) * (kSpread / 10), (i / 10) * (kSpread / 5));
        const auto loaded = provider.LoadTile(qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(p, kTileLevel), nullptr,
                                              nullptr);
        // Waiting here keeps unfinished loads out of the timed loop.
        if (loaded.first)
            loaded.first->WaitForLoad();
    }
}

void Ours(benchmark::State& state)
{
    const unsigned n = static_cast<unsigned>(state.range(0));
    auto points = qorImpl::CMarkerCollectionCore::Create(qor::MT_Point);
    auto lines = qorImpl::CMarkerCollectionCore::Create(qor::MT_Polyline);
    std::vector<qorImpl::CMarker> markers(n);
    for (unsigned i = 0; i < n; ++i) {
        for (int k = 0; k < kPointsPerMarker; ++k)
            markers[i].AddCoordinate(qorImpl::CCoordinates(PointOf(i, k), 0.0), -1, 0);
        // The same marker goes into both collections, so a single UpdCoordinate concerns all three
        // providers set below.
        points->AddMarker(markers[i]);
        lines->AddMarker(markers[i]);
    }
    auto pointTiles = pz::make_shared<Idle<qorImpl::CDataProvider_Points>>(points);
    auto lineTiles = pz::make_shared<IdlePolylines>(lines);
    auto linePoints = pz::make_shared<Idle<qorImpl::CDataProvider_Points>>(lines);
    points->SetProviders(pointTiles, nullptr, nullptr);
    lines->SetProviders(linePoints, lineTiles, nullptr);
    for (dp::CDataProvider* p : {static_cast<dp::CDataProvider*>(pointTiles.get()),
                                 static_cast<dp::CDataProvider*>(lineTiles.get()),
                                 static_cast<dp::CDataProvider*>(linePoints.get())})
        LoadTiles(*p);
    // An error set before the loop makes the benchmark library skip its body, so no time is
    // reported for a half-loaded table.
    if (pointTiles->GetTiles().size() != 50)
        state.SkipWithError("the tiles did not load");

    unsigned i = 0;
    int step = 1;
    for (auto _ : state) {
        // The offset is taken from the starting place, not from the last position, so markers
        // don't drift however long the run is.
        const Point p = PointOf(i, 1);
        markers[i].UpdCoordinate(qorImpl::CCoordinates(Point(p.x + step, p.y), 0.0), 1, 0);
        if (++i == n) {
            i = 0;
            // Steps run 1, -1, 2, -2, 3 and so on, one per pass over the markers, so every update
            // really changes the coordinate.
            step = -step + (step > 0 ? 0 : 1);
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void Peer(benchmark::State& state)
{
    const unsigned n = static_cast<unsigned>(state.range(0));
    std::vector<BoostValue> values;
    for (unsigned i = 0; i < n; ++i)
        for (int k = 0; k < kPointsPerMarker; ++k) {
            const Point p = PointOf(i, k);
            values.emplace_back(BoostPoint(p.x, p.y), i);
        }
    bgi::rtree<BoostValue, bgi::rstar<16>> tree(values.begin(), values.end());
    // Where each marker's moving point now lies in the tree. The rtree removes by equal value,
    // point and marker number together, so an outdated entry would remove nothing and the tree
    // would grow with each insert.
    std::vector<Point> current(n);
    for (unsigned i = 0; i < n; ++i)
        current[i] = PointOf(i, 1);
    unsigned i = 0;
    int step = 1;
    for (auto _ : state) {
        const Point p = PointOf(i, 1);
        const Point moved(p.x + step, p.y);
        tree.remove(BoostValue(BoostPoint(current[i].x, current[i].y), i));
        tree.insert(BoostValue(BoostPoint(moved.x, moved.y), i));
        current[i] = moved;
        if (++i == n) {
            i = 0;
            step = -step + (step > 0 ? 0 : 1);
        }
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char** argv)
{
    // Declared outside the callbacks because both use it: the first creates the controller before
    // the benchmarks are registered, the last lets it go.
    pz::shared_ptr<dp::CDataProviderController> controller;
    return qorbench::RunWithPlatform(
        argc, argv, "rtree", "qor",
        [&controller] {
            controller = dp::CDataProviderController::Produce();
            for (long n : {1000L, 10000L, 100000L}) {
                const std::string size = std::to_string(n);
                benchmark::RegisterBenchmark(("move/rtree/" + size).c_str(), Peer)->Arg(n);
                benchmark::RegisterBenchmark(("move/qor/" + size).c_str(), Ours)->Arg(n);
            }
        },
        true, [&controller] { controller.reset(); });
}
