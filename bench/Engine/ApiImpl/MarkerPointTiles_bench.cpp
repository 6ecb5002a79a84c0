// One point tile of a marker collection rebuilt over 10^3, 10^4 and 10^5 markers inside it, with
// and without grouping (256-pixel tiles: 4 cells a side), beside the same points bucketed from a
// Boost.Geometry rtree: a window query, then the same grid, merge and sort for the groups, or the
// window's points as they come without grouping. Ours also reuses each point object it showed.
#include "support/BenchMain.h"
#include "support/TileSizeSceneView.h"
#include "support/FakeSdkServices.h"
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/MarkerCollectionCore.h>
#include <Engine/ApiImpl/MarkerDataProviders.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <QTreeTools/QTreeDef.h>
#include <Sphere/SceneView.h>

#include <benchmark/benchmark.h>
// GCC 12 sees the rtree's sorted element buffers as maybe uninitialised (they are filled before use).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using Point = pz::Vec2<int>;
using BoostPoint = bg::model::point<int, 2, bg::cs::cartesian>;
using BoostBox = bg::model::box<BoostPoint>;
using BoostValue = std::pair<BoostPoint, unsigned>;

// Times CDataProvider_Points::Process on one fixed tile against a hand-written equivalent over an
// rtree. Both sides take their input from Points(n), whose fixed seed gives them the same
// coordinates in the same order. Ours sets up a view, a collection and a provider, then processes
// one tile again and again; Peer queries a window, restores the collection order and, when
// grouping, buckets the hits into a small grid and merges close neighbours. Both report a
// "symbols" counter, which lets the two results be compared.
constexpr int kTileLevel = 12;
// The count takes in one margin cell at either edge, so the tile itself spans kSide - 2 = 2 cells
// each way and a cell is half a tile wide.
constexpr unsigned kSide = 4; // cells a side of a 256-pixel tile

using qorbench::TileSizeSceneView;

class TileView : public qorImpl::CMapView {
public:
    TileView()
    {
        // The render state keeps the level a detached view reports.
        Init();
        m_view = pz::make_shared<TileSizeSceneView>();
    }
    // Drops the scene view before the base class destructor runs. Release is empty because the
    // unique_ptr in TOurs owns the object.
    ~TileView() override { m_view.reset(); }
    void Release() override {}
};

pz::Envelope<int> TileEnvelope(dp::TTileId id)
{
    pz::Envelope<int> e;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(id, e);
    return e;
}

dp::TTileId TileId() { return qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(Point(1 << 22, 1 << 22), kTileLevel); }

// n points in the tile and its margin: half spread evenly, half around eight town centres.
std::vector<Point> Points(unsigned n)
{
    const pz::Envelope<int> e = TileEnvelope(TileId());
    const int w = e.right - e.left, h = e.bottom - e.top;
    std::vector<Point> out;
    // The state must not be 0, since shifts and xors of 0 stay 0. With a fixed seed a smaller n
    // yields the first points of a larger one.
    uint64_t s = 88172645463325252ull;
    const auto next = [&s] {
        s ^= s << 13, s ^= s >> 7, s ^= s << 17;
        return s;
    };
    for (unsigned i = 0; i < n; ++i) {
        if (i % 2 == 0) {
            // The range reaches half a tile beyond each edge, which is the one margin cell that
            // Peer's grouped window adds: for a tile from 0 to 1000, x runs from -500 to 1499.
            out.emplace_back(e.left - w / 2 + int(next() % uint64_t(2 * w)), e.top - h / 2 + int(next() % uint64_t(2 * h)));
        } else {
            const unsigned town = unsigned(next() % 8);
            // Towns stand in two rows of four. Town 6 is column 2, row 1: 5/8 of the width and 3/4
            // of the height. Its points lie up to 1000 units away on either axis.
            const Point centre(e.left + int(town % 4) * w / 4 + w / 8, e.top + int(town / 4) * h / 2 + h / 4);
            out.emplace_back(centre.x + int(next() % 2001) - 1000, centre.y + int(next() % 2001) - 1000);
        }
    }
    return out;
}

// Members are destroyed from the last to the first, so the registry outlives the view, the
// collection and the markers.
struct TOurs {
    std::unique_ptr<qortest::ScopedRegistry> registry;
    std::unique_ptr<TileView> view;
    pz::shared_ptr<qorImpl::CMarkerCollectionCore> core;
    pz::shared_ptr<qorImpl::CDataProvider_Points> provider;
    std::vector<qorImpl::CMarker> markers;
};

void Ours(benchmark::State& state, bool grouping)
{
    const unsigned n = static_cast<unsigned>(state.range(0));
    TOurs ours;
    ours.registry = std::make_unique<qortest::ScopedRegistry>();
    ours.view = std::make_unique<TileView>();
    ours.core = qorImpl::CMarkerCollectionCore::Create(qor::MT_Point);
    ours.markers.resize(n);
    const std::vector<Point> points = Points(n);
    for (unsigned i = 0; i < n; ++i) {
        ours.markers[i].AddCoordinate(qorImpl::CCoordinates(points[i], 0.0), -1, 0);
        ours.core->AddMarker(ours.markers[i]);
    }
    ours.provider = pz::make_shared<qorImpl::CDataProvider_Points>(ours.core);
    qorImpl::TMapViewState shown;
    // Threshold and zoom level are chosen together to switch grouping: 98 with zoom 10 turns it
    // on, 0 with zoom 20 off. The check after CreateTile confirms that the tile came out as asked.
    shown.renderSettings.pointsGroupingZoomLevel = grouping ? 98 : 0;
    ours.view->SetZoomLevel({0, 0}, grouping ? 10 : 20, 0);
    ours.core->SetViewState(ours.view.get(), shown);
    qorImpl::SDK::SetCurrentMapView(ours.view.get(), false);
    dp::TTilePtr tile = ours.provider->CreateTile(TileId());
    auto* own = static_cast<qorImpl::CDataProvider_Points::TTile*>(tile.get());
    if (own->IsGrouping() != grouping)
        state.SkipWithError("the tile's grouping flag is not the benchmark's");
    for (auto _ : state) {
        // The same tile is used each pass, so passes after the first rebuild one that is already
        // filled.
        ours.provider->Process(tile, pz::BinMem());
        benchmark::DoNotOptimize(own->GetItemsCount(0));
    }
    state.counters["symbols"] = double(own->GetItemsCount(0));
    // An item is one rebuilt tile, not one marker, here and in Peer.
    state.SetItemsProcessed(state.iterations());
    // The view dies with this function, so the SDK has to let go of it first.
    qorImpl::SDK::SetCurrentMapView(nullptr, false);
    ours.provider.reset();
    ours.core.reset();
}

// A count of 0 marks a cell that is empty or was merged into another.
struct TPeerHead {
    Point position;
    unsigned count;
};

void Peer(benchmark::State& state, bool grouping)
{
    const unsigned n = static_cast<unsigned>(state.range(0));
    const std::vector<Point> points = Points(n);
    std::vector<BoostValue> values;
    for (unsigned i = 0; i < n; ++i)
        values.emplace_back(BoostPoint(points[i].x, points[i].y), i);
    bgi::rtree<BoostValue, bgi::rstar<16>> tree(values.begin(), values.end());
    const pz::Envelope<int> e = TileEnvelope(TileId());
    const int cellW = (e.right - e.left) / int(kSide - 2), cellH = (e.bottom - e.top) / int(kSide - 2);
    const int grow = grouping ? 1 : 0;
    // The rtree's boxes are closed: the window keeps its last unit only.
    const BoostBox window(BoostPoint(e.left - grow * cellW, e.top - grow * cellH),
                          BoostPoint(e.right + grow * cellW - 1, e.bottom + grow * cellH - 1));
    // Three quarters of the shorter cell side, multiplied before dividing to lose less: 500 gives
    // 375. Heads 300 and 200 apart merge (130000 < 140625), 300 and 300 do not (180000).
    const uint64_t d = uint64_t(3) * uint64_t(std::min(cellW, cellH)) / 4;
    std::vector<BoostValue> hits;
    std::vector<TPeerHead> out;
    for (auto _ : state) {
        hits.clear();
        out.clear();
        tree.query(bgi::intersects(window), std::back_inserter(hits));
        // The query answers in the tree's order: the collection order is restored for both.
        std::sort(hits.begin(), hits.end(), [](const BoostValue& a, const BoostValue& b) { return a.second < b.second; });
        if (!grouping) {
            for (const BoostValue& v : hits)
                out.push_back({Point(bg::get<0>(v.first), bg::get<1>(v.first)), 1});
        } else {
            TPeerHead cells[kSide * kSide] = {};
            for (const BoostValue& v : hits) {
                const Point p(bg::get<0>(v.first), bg::get<1>(v.first));
                // Cells are counted from the window's left edge. The cell width is rounded down,
                // so an odd tile needs the clamp: with width 1001 and cells of 500, x = 1500 gives
                // 2000 / 500 = 4, which becomes 3.
                const unsigned c = std::min(unsigned(p.x - (e.left - cellW)) / unsigned(cellW), kSide - 1);
                const unsigned r = std::min(unsigned(p.y - (e.top - cellH)) / unsigned(cellH), kSide - 1);
                TPeerHead& cell = cells[r * kSide + c];
                // The first hit in collection order fixes the head's position; later ones only
                // raise the count. This is why the hits are sorted before.
                if (cell.count++ == 0)
                    cell.position = p;
            }
            const auto merge = [&](unsigned index) {
                if (!cells[index].count)
                    return;
                // Looks right, below and diagonally below. Callers pass rows and columns up to 2,
                // so index + 1 does not wrap into the next row, and the largest index, 10, reaches
                // 15 at most.
                for (unsigned offset : {1u, kSide, kSide + 1}) {
                    TPeerHead& next = cells[std::min(index + offset, kSide * kSide - 1)];
                    if (index + offset >= kSide * kSide || !next.count)
                        continue;
                    const int64_t dx = next.position.x - cells[index].position.x;
                    const int64_t dy = next.position.y - cells[index].position.y;
                    if (uint64_t(dx * dx + dy * dy) < d * d) {
                        // The absorbing cell keeps its own position and takes the whole count,
                        // including what the neighbour absorbed earlier.
                        cells[index].count += next.count;
                        next.count = 0;
                    }
                }
            };
            // The order decides the groups. The last tile row and column go first and absorb the
            // right and bottom margins, so their counts are complete when the remaining cells may
            // absorb them.
            const unsigned g = kSide - 2;
            merge(g * kSide + g);
            for (unsigned r = 0; r < g; ++r)
                merge(r * kSide + g);
            for (unsigned c = 0; c < g; ++c)
                merge(g * kSide + c);
            for (unsigned r = 0; r < g; ++r)
                for (unsigned c = 0; c < g; ++c)
                    merge(r * kSide + c);
            // Only the tile's own cells are shown. A group absorbed by a margin cell, such as cell
            // 5 by cell 0, does not appear in this tile.
            for (unsigned r = 1; r <= g; ++r)
                for (unsigned c = 1; c <= g; ++c)
                    if (cells[r * kSide + c].count)
                        out.push_back(cells[r * kSide + c]);
            std::sort(out.begin(), out.end(), [](const TPeerHead& a, const TPeerHead& b) { return a.count > b.count; });
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["symbols"] = double(out.size());
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "rtree", "qor",
        [] {
            for (long n : {1000L, 10000L, 100000L}) {
                const std::string size = std::to_string(n);
                for (bool grouping : {false, true}) {
                    const std::string kind = grouping ? "grouped" : "plain";
                    // The trailing argument is handed to the function as its grouping parameter,
                    // while n arrives through state.range(0).
                    benchmark::RegisterBenchmark(("tile/" + kind + "/rtree/" + size).c_str(), Peer, grouping)->Arg(n);
                    benchmark::RegisterBenchmark(("tile/" + kind + "/qor/" + size).c_str(), Ours, grouping)->Arg(n);
                }
            }
        },
        true);
}
