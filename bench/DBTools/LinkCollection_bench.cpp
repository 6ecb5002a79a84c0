// Link collection over a dense grid: 1,024 two-point links on a 32 x 32 lattice in one byte-coded
// detailed tile of the tests' in-memory storage. CollectLinks around the tile's centre (every
// link, links per second), and GetMMLinksAroundPosition at 50 m and 100 m around a lattice point
// (latency); against a Boost.Geometry R-tree (quadratic, 16 per node) over the boxes of the same
// segments held in memory, queried with the same rectangles.
//
// Ratios are ours / peer in real time (about 40 for the collection on one machine). The links
// section has no spatial index: the collection decodes every record of every tile it visits
// (routing block, road attributes, points), where the tree only compares boxes. Map matching
// walks each record for its size and points only, keeps those boxes for the tile's next walk
// (the same section bytes), and decodes whole, with its routing record, only a link whose box
// meets the square: on a loaded machine (load 11) 50 m took 52.6 us against 241 us before (220
// links), 100 m 168 us against 258 us (736 links, whose whole decoding is most of it).
#include "support/BenchMain.h"

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <MapWriter/DetailedLinkWriter.h>

#include "support/CustomizationToolbox.h"
#include "support/LinkDrawTestSupport.h"

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
typedef bg::model::point<int, 2, bg::cs::cartesian> TPoint;
typedef bg::model::box<TPoint> TBox;
typedef std::pair<TBox, uint64_t> TEntry;
typedef bgi::rtree<TEntry, bgi::quadratic<16>> TTree;

constexpr uint32_t kSide = 32;

// The map, the toolbox over it and the segments as decoded, for one run.
struct TGrid {
    TGrid() : map(qortest::TRouteMapOptions{false}), tile(map)
    {
        if (!map.IsValid())
            return;
        map.Storage().m_bKeepReads = false;
        std::vector<std::vector<uint8_t>> records;
        for (uint32_t row = 0; row < kSide; ++row)
            for (uint32_t column = 0; column < kSide; ++column) {
                mapwriter::TDetailedLinkDesc d;
                d.route = qortest::PlainRoute();
                d.route.kind = 2;
                const int32_t x = int32_t(100 + column * 250), y = int32_t(100 + row * 250);
                d.points = {{x, y}, {x + 80, y + 40}};
                records.push_back(mapwriter::EncodeDetailedLink(d, nullptr));
            }
        if (!tile.Put(qortest::DetailedLinksSection({{uint32_t(records.size()), false}}, records)) ||
            !toolbox.Open(map.Reader().weak_from_this().lock()))
            return;
        pz::Envelope<int> e;
        map.Reader().MapBaseValues()->GetTileEnvelope(qortest::DetailedLinksTile::Tile(), e);
        centre = pz::Vec2<int>((e.left + e.right) / 2, (e.top + e.bottom) / 2);
        std::vector<TEntry> entries;
        toolbox.Tools().CollectLinks(
            centre,
            [&](DBReader::TLinkAllData& l, CDBTools::TSearchInfo&) {
                const pz::Envelope<int> box(l.m_pPoints, uint32_t(l.m_nNumPoints));
                entries.emplace_back(TBox(TPoint(box.left, box.top), TPoint(box.right, box.bottom)),
                                     uint64_t(l.m_uiTileID) << 32 | l.m_uiOffset);
                if (entries.size() == 16 * kSide + kSide / 2)
                    probe = l.m_pPoints[0];
                return true;
            },
            5000, 0x001A);
        tree = TTree(entries.begin(), entries.end());
        ok = entries.size() == kSide * kSide;
    }
    // The rectangle map matching uses for meters around at.
    TBox Rect(pz::Vec2<int> at, uint32_t meters)
    {
        pz::Envelope<int> r;
        const int pixels = int(double(meters) / map.Reader().MapBaseValues()->MAP_FACTOR + 0.5);
        toolbox.Tools().SetSearchRect(at, pixels, true, r);
        return TBox(TPoint(r.left, r.top), TPoint(r.right, r.bottom));
    }

    qortest::LinkRouteMap map;
    qortest::DetailedLinksTile tile;
    qortest::CustomizationToolbox toolbox;
    pz::Vec2<int> centre, probe;
    TTree tree;
    bool ok = false;
};

void PeerCollect(benchmark::State& state)
{
    TGrid grid;
    if (!grid.ok) {
        state.SkipWithError("no map");
        return;
    }
    const TBox all = grid.Rect(grid.centre, 5000);
    std::vector<TEntry> found;
    uint64_t total = 0;
    for (auto _ : state) {
        found.clear();
        grid.tree.query(bgi::intersects(all), std::back_inserter(found));
        total += found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["links/s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
}

void OursCollect(benchmark::State& state)
{
    TGrid grid;
    if (!grid.ok) {
        state.SkipWithError("no map");
        return;
    }
    uint64_t total = 0;
    for (auto _ : state) {
        grid.toolbox.Tools().CollectLinks(
            grid.centre,
            [&](DBReader::TLinkAllData& l, CDBTools::TSearchInfo&) {
                ++total;
                benchmark::DoNotOptimize(l.m_pPoints[1]);
                return true;
            },
            5000, 0x001A);
    }
    state.counters["links/s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
}

void PeerAround(benchmark::State& state, uint32_t meters)
{
    TGrid grid;
    if (!grid.ok) {
        state.SkipWithError("no map");
        return;
    }
    const TBox rect = grid.Rect(grid.probe, meters);
    std::vector<TEntry> found;
    for (auto _ : state) {
        found.clear();
        grid.tree.query(bgi::intersects(rect), std::back_inserter(found));
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["links"] = double(found.size());
}

void OursAround(benchmark::State& state, uint32_t meters)
{
    TGrid grid;
    if (!grid.ok) {
        state.SkipWithError("no map");
        return;
    }
    size_t links = 0;
    for (auto _ : state) {
        links = 0;
        grid.toolbox.Tools().GetMMLinksAroundPosition(
            grid.probe, meters, [&](unsigned long id, DBReader::TLinkAllDataEx const*, DBReader::TLinkRoutingData const*) {
                benchmark::DoNotOptimize(id);
                ++links;
                return true;
            });
    }
    state.counters["links"] = double(links);
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("CollectLinksVsRtree/peer/1024links", PeerCollect)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("CollectLinksVsRtree/dbtools/1024links", OursCollect)->Unit(benchmark::kMicrosecond);
    for (uint32_t meters : {50u, 100u}) {
        const std::string m = std::to_string(meters) + "m";
        benchmark::RegisterBenchmark(("MMLinksVsRtree/peer/" + m).c_str(), [meters](benchmark::State& s) { PeerAround(s, meters); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("MMLinksVsRtree/dbtools/" + m).c_str(),
                                     [meters](benchmark::State& s) { OursAround(s, meters); })
            ->Unit(benchmark::kMicrosecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "peer", "dbtools", RegisterAll, true);
}
