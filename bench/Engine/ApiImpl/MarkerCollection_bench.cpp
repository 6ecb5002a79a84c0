// A point collection shown in one view whose provider holds 50 loaded tiles: 10^4 markers added
// through the collection (each telling the tiles it touches), one group components query over the
// tiles rebuilt with them, and every marker deleted (the tiles dropped). Beside it the same points
// inserted into a Boost.Geometry rtree, the same group's cell queried, and the tree cleared.
// Rebuilding and reloading the tiles is the framework's work, left out of both timings.
#include "support/BenchMain.h"
#include "support/TileSizeSceneView.h"
#include "support/FakeSdkServices.h"
#include "support/LayerRecordingMapView.h"
#include "support/MarkerTestSupport.h"
#include <DataProvider/DataProviderController.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MarkerCollectionImpl.h>
#include <Engine/ApiImpl/MarkerDataProviders.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <QTreeTools/QTreeDef.h>
#include <Sphere/SceneView.h>

#include <benchmark/benchmark.h>
// GCC 12 sees the rtree's sorted element buffers as maybe uninitialised (they are filled before use).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <iterator>
#include <memory>
#include <vector>

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using Point = pz::Vec2<int>;
using BoostPoint = bg::model::point<int, 2, bg::cs::cartesian>;
using BoostBox = bg::model::box<BoostPoint>;
using BoostValue = std::pair<BoostPoint, unsigned>;

constexpr int kTileLevel = 12;
constexpr unsigned kMarkers = 10000;
constexpr int kOrigin = 1 << 22;

using qorbench::TileSizeSceneView;

class BenchView : public qortest::LayerRecordingMapView {
public:
    BenchView() : LayerRecordingMapView(10) { m_view = pz::make_shared<TileSizeSceneView>(); }
    ~BenchView() override { m_view.reset(); }
};

int TileSide()
{
    pz::Envelope<int> e;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(
        qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(Point(kOrigin, kOrigin), kTileLevel), e);
    return e.right - e.left;
}

// The markers over a block of 10 x 5 tiles; every tenth shares the centre of the first tile, so
// that marker 0 and its copies fall in one group.
std::vector<Point> Points()
{
    const int side = TileSide();
    std::vector<Point> out;
    uint64_t s = 88172645463325252ull;
    for (unsigned i = 0; i < kMarkers; ++i) {
        s ^= s << 13, s ^= s >> 7, s ^= s << 17;
        if (i % 10 == 0)
            out.emplace_back(kOrigin + side / 2, kOrigin + side / 2);
        else
            out.emplace_back(kOrigin + int(s % uint64_t(10 * side)), kOrigin + int((s >> 20) % uint64_t(5 * side)));
    }
    return out;
}

void LoadTiles(dp::CDataProvider& provider)
{
    const int side = TileSide();
    for (int i = 0; i < 50; ++i) {
        const Point p(kOrigin + (i % 10) * side + side / 2, kOrigin + (i / 10) * side + side / 2);
        const auto loaded =
            provider.LoadTile(qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(p, kTileLevel), nullptr, nullptr);
        if (loaded.first)
            loaded.first->WaitForLoad();
    }
}

void Ours(benchmark::State& state)
{
    qortest::ScopedRegistry registry;
    // The group's list copies its markers through the SDK.
    qortest::ScopedMatchSdk lists;
    BenchView view;
    view.SetZoomLevel({0, 0}, 10, 0);
    std::unique_ptr<qorImpl::CMarkerCollection> collection(qorImpl::CMarkerCollection::Produce(qor::MT_Point, nullptr));
    qor::MarkerCollectionRenderSettings settings(qor::Image(), 98, qor::Image(), 50, qor::Image(), 300, qor::Image());
    settings.buildPointsGroupConfig = true;
    collection->AddToMapView(&view, settings, false);
    qorImpl::SDK::SetCurrentMapView(&view, false);
    const pz::shared_ptr<qorImpl::CDataProvider_Points> points = collection->GetCore()->GetPointsProvider();
    if (!points) {
        state.SkipWithError("the collection is not shown");
        return;
    }
    const std::vector<Point> at = Points();
    std::vector<qorImpl::CMarker> markers(kMarkers);
    for (unsigned i = 0; i < kMarkers; ++i)
        markers[i].AddCoordinate(qorImpl::CCoordinates(at[i], 0.0), -1, 0);
    LoadTiles(*points);
    if (points->GetTiles().size() != 50)
        state.SkipWithError("the tiles did not load");
    qorImpl::CObjListImpl<qor::IMarker, qorImpl::CMarker, qor::Marker> group;
    size_t found = 0;
    for (auto _ : state) {
        for (unsigned i = 0; i < kMarkers; ++i)
            collection->AddMarker(markers[i], -1);
        state.PauseTiming();
        for (const dp::TTilePtr& tile : points->GetTiles())
            points->Process(tile, pz::BinMem());
        group.RemoveAll();
        // The head of marker 0's group: the cells choose it, not the index.
        qor::IMarker* head = nullptr;
        collection->GetPoinsGroupHead(collection->GetMarker(0)->GetId(), head);
        const long long headId = head ? head->GetId() : 0;
        state.ResumeTiming();
        collection->GetPointsGroupComponents(headId, group);
        collection->DelAllMarkers();
        state.PauseTiming();
        found = size_t(group.GetCount());
        LoadTiles(*points);
        state.ResumeTiming();
    }
    if (found == 0)
        state.SkipWithError("the query found no group");
    state.counters["grouped"] = double(found);
    state.SetItemsProcessed(state.iterations() * kMarkers);
    collection->RemoveFromMapView(&view);
    qorImpl::SDK::SetCurrentMapView(nullptr, false);
}

void Peer(benchmark::State& state)
{
    const std::vector<Point> at = Points();
    // The group's cell: a quarter tile around the shared coordinate.
    const int side = TileSide(), cell = side / 4;
    const Point centre(kOrigin + side / 2, kOrigin + side / 2);
    const BoostBox window(BoostPoint(centre.x - cell / 2, centre.y - cell / 2),
                          BoostPoint(centre.x + cell / 2 - 1, centre.y + cell / 2 - 1));
    bgi::rtree<BoostValue, bgi::rstar<16>> tree;
    std::vector<BoostValue> hits;
    for (auto _ : state) {
        for (unsigned i = 0; i < kMarkers; ++i)
            tree.insert(BoostValue(BoostPoint(at[i].x, at[i].y), i));
        hits.clear();
        tree.query(bgi::intersects(window), std::back_inserter(hits));
        benchmark::DoNotOptimize(hits.data());
        tree.clear();
    }
    state.counters["grouped"] = double(hits.size());
    state.SetItemsProcessed(state.iterations() * kMarkers);
}

} // namespace

int main(int argc, char** argv)
{
    pz::shared_ptr<dp::CDataProviderController> controller;
    return qorbench::RunWithPlatform(
        argc, argv, "rtree", "qor",
        [&controller] {
            controller = dp::CDataProviderController::Produce();
            benchmark::RegisterBenchmark("collection/rtree/10000", Peer);
            benchmark::RegisterBenchmark("collection/qor/10000", Ours);
        },
        true, [&controller] { controller.reset(); });
}
