// The tile-id operations of the map grid: ns per GetTileId, GetTileEnvelope, BuildID64 with
// UnbuildID64, and GetZoneId with GetTileId over 64-bit ids, each run under a fault plan that
// refuses every heap request (the "refused" counter must stay 0). Then the slippy grid's tile
// ranges beside libosmium's osmium::geom::Tile on the same Web Mercator areas: the range of a
// level from the two corners of each area; the summary gives qttools/osmium.
#include "support/BenchMain.h"
#include <Platform/Alloc/MemMgr.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeDef_Slippy.h>
#include <QTreeTools/QTreeZonesDef.h>
#include "support/QTreeTestSupport.h"
#include <benchmark/benchmark.h>
#include <osmium/geom/tile.hpp>

#include <random>
#include <vector>

namespace {

using qttools::CQTOps;
using qttools::TTileIdOps64;
using Pt = pz::Vec2<int>;

constexpr std::size_t kCount = 4096; // a power of two: the index wraps with a mask

std::vector<Pt> MapPoints()
{
    std::mt19937 gen(17);
    std::uniform_int_distribution<int> xs(-576000000, 576122879), ys(-288000000, 288061439);
    std::vector<Pt> pts(kCount);
    for (Pt& p : pts)
        p = Pt(xs(gen), ys(gen));
    return pts;
}

// Refuses every heap request while it lives; the run fails if one was made.
class RefuseAll {
public:
    explicit RefuseAll(benchmark::State& state) : m_State(state) { pz::MemMgr::SetFaultPlan(&m_Plan); }
    ~RefuseAll()
    {
        const uint64 refused = pz::MemMgr::GetRefusedCount();
        pz::MemMgr::SetFaultPlan(nullptr);
        m_State.counters["refused"] = double(refused);
        if (refused != 0)
            m_State.SkipWithError("a tile-id operation asked the heap");
    }

private:
    benchmark::State& m_State;
    pz::MemMgr::PFaultPlan m_Plan;
};

void GetTileId(benchmark::State& state)
{
    const std::vector<Pt> pts = MapPoints();
    const int level = int(state.range(0));
    std::size_t i = 0;
    RefuseAll faults(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(CQTOps::m_QTDefs.GetTileId(pts[i++ & (kCount - 1)], level));
}

void GetTileEnvelope(benchmark::State& state)
{
    std::vector<uint32> ids;
    for (const Pt& p : MapPoints())
        ids.push_back(CQTOps::m_QTDefs.GetTileId(p, int(state.range(0))));
    std::size_t i = 0;
    pz::Envelope<int> box;
    RefuseAll faults(state);
    for (auto _ : state) {
        CQTOps::m_QTDefs.GetTileEnvelope(ids[i++ & (kCount - 1)], box);
        benchmark::DoNotOptimize(box);
    }
}

void BuildUnbuildID64(benchmark::State& state)
{
    const uint32 level = uint32(state.range(0));
    std::mt19937 gen(19);
    std::uniform_int_distribution<uint32> cs(0, (6u << level) - 1), rs(0, (3u << level) - 1);
    std::vector<std::pair<uint32, uint32>> tiles(kCount);
    for (auto& t : tiles)
        t = {cs(gen), rs(gen)};
    std::size_t i = 0;
    RefuseAll faults(state);
    for (auto _ : state) {
        const auto& t = tiles[i++ & (kCount - 1)];
        uint32 c, r, l;
        TTileIdOps64::UnbuildID64(TTileIdOps64::BuildID64(t.first, t.second, level), c, r, l);
        benchmark::DoNotOptimize(c + r + l);
    }
}

void ZoneRoundTrip(benchmark::State& state)
{
    const auto zones = qortest::VolatileCacheZones();
    std::vector<uint64> ids;
    for (const Pt& p : MapPoints())
        ids.push_back(CQTOps::m_QTDefs.GetTileId64_Shifted(p, int(state.range(0))));
    std::size_t i = 0;
    RefuseAll faults(state);
    for (auto _ : state) {
        uint32 index;
        const uint64 zone = zones.GetZoneId(ids[i++ & (kCount - 1)], &index);
        benchmark::DoNotOptimize(zones.GetTileId(zone, index));
    }
}

// Small Web Mercator areas (up to a level-10 tile wide) over the world.
std::vector<pz::Envelope<double>> MercatorAreas()
{
    const double half = 20037508.342789244;
    std::mt19937 gen(23);
    std::uniform_real_distribution<double> xs(-half + 50000, half - 50000), size(1.0, 39135.0);
    std::vector<pz::Envelope<double>> areas(kCount);
    for (auto& a : areas) {
        const double x = xs(gen), y = xs(gen);
        a = pz::Envelope<double>(x, y, x + size(gen), y + size(gen), false);
    }
    return areas;
}

void SlippyRangeQttools(benchmark::State& state)
{
    const auto areas = MercatorAreas();
    const uint32 level = uint32(state.range(0));
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(qttools::CQTOps_Slippy::GetGridEnvelope(areas[i++ & (kCount - 1)], level));
}

void SlippyRangeOsmium(benchmark::State& state)
{
    const auto areas = MercatorAreas();
    const uint32 level = uint32(state.range(0));
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& a = areas[i++ & (kCount - 1)];
        const osmium::geom::Tile nw(level, osmium::geom::Coordinates(a.left, a.bottom));
        const osmium::geom::Tile se(level, osmium::geom::Coordinates(a.right, a.top));
        pz::Envelope<int> range(int(nw.x), int(nw.y), int(se.x) + 1, int(se.y) + 1, false);
        benchmark::DoNotOptimize(range);
    }
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("GetTileId", GetTileId)->Arg(0)->Arg(12);
    benchmark::RegisterBenchmark("GetTileEnvelope", GetTileEnvelope)->Arg(0)->Arg(12);
    benchmark::RegisterBenchmark("BuildID64+UnbuildID64", BuildUnbuildID64)->Arg(12)->Arg(17)->Arg(26);
    benchmark::RegisterBenchmark("GetZoneId+GetTileId", ZoneRoundTrip)->Arg(2)->Arg(9)->Arg(17);
    for (int level : {5, 12, 18}) {
        benchmark::RegisterBenchmark("SlippyRange/osmium/level", SlippyRangeOsmium)->Arg(level);
        benchmark::RegisterBenchmark("SlippyRange/qttools/level", SlippyRangeQttools)->Arg(level);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "osmium", "qttools", RegisterAll, true);
}
