// The map query toolbox: the coil order of 1,000 random level-12 tiles around a position
// (SortTilesInCoil, envelope centres and squared distances included) against libstdc++'s
// std::make_heap with std::sort_heap over the same (tile, squared distance) pairs made the same
// way; and routing records of random links of the unified town read by id (ReadLinkRouteData)
// against CDBReader::ReadLinkRoute called directly with the same tile, offset and flags (the
// reader's own call: a floor row, not an outside peer).
#include "support/BenchMain.h"

#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <QTreeTools/QTreeIdOps.h>

#include <Platform/Math/Geometry2D.h>

#include "support/RoutingMapTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr uint32 kTiles = 1000;

// Made once, after the platform is up; released before it stops.
struct TSetup {
    qortest::RoutingMapTree map;
    pz::shared_ptr<CDBTools> tools;
    CDBTools::TTilesList tiles;
    pz::Vec2<int> position;
    std::vector<uint64> links;
    bool valid = false;

    TSetup()
    {
        if (!map.Open("unified_town"))
            return;
        tools = CDBTools::CreateInstance(DBReader::eDBAccessRouting, map.Reader());
        // The fixed seed gives each run the same tiles and links, so timings of separate runs can
        // be compared.
        std::mt19937 gen(75);
        // Both ranges include their ends, which makes 101 x 101 = 10,201 possible tiles. The draws
        // are independent, so a tile may occur more than once in the list.
        std::uniform_int_distribution<uint32> column(3000, 3100), row(1500, 1600);
        for (uint32 i = 0; i < kTiles; ++i)
            tiles.push_back(qttools::TTileIdOps::BuildID(column(gen), row(gen), 12));
        pz::Envelope<int> e;
        map.Reader()->MapBaseValues()->GetTileEnvelope(qttools::TTileIdOps::BuildID(3050, 1550, 12), e);
        // Tile (3050, 1550) is the middle of the two ranges, so the tiles lie on all sides of the
        // position. The small offsets move it off the tile's corner.
        position = pz::Vec2<int>(e.left + 17, e.top + 29);
        std::vector<uint64> detailed;
        // The upper 32 bits of a link id are its tile id and the lower 32 bits its offset. Only
        // links of level-12 tiles are kept.
        for (const auto& named : map.Tree().linkIds)
            if (qttools::TTileIdOps::GetLevel(uint32(named.second >> 32)) == 12)
                detailed.push_back(named.second);
        std::uniform_int_distribution<size_t> pick(0, detailed.size() - 1);
        // The count must stay a power of two: the route benchmarks wrap their index with & 4095,
        // so read 4096 takes entry 0 again.
        for (int i = 0; i < 4096; ++i)
            links.push_back(detailed[pick(gen)]);
        valid = tools && !detailed.empty();
    }
};

// Holds null until RegisterAll fills it. The benchmark functions dereference it unchecked, so they
// may run only between that call and the reset in main.
std::unique_ptr<TSetup>& Setup()
{
    static std::unique_ptr<TSetup> setup;
    return setup;
}

void CoilOurs(benchmark::State& state)
{
    TSetup& s = *Setup();
    pz::vector<pz::pair<unsigned int, unsigned long>> ordered;
    ordered.reserve(kTiles);
    for (auto _ : state) {
        ordered.clear();
        if (!SortTilesInCoil(s.position, s.tiles, ordered, s.map.Reader()->MapBaseValues()))
            state.SkipWithError("SortTilesInCoil failed");
        benchmark::DoNotOptimize(ordered[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTiles);
}

void CoilPeer(benchmark::State& state)
{
    TSetup& s = *Setup();
    const DBReader::CMapBaseValues* values = s.map.Reader()->MapBaseValues();
    std::vector<std::pair<unsigned int, unsigned long>> ordered;
    ordered.reserve(kTiles);
    // Compares distances alone, so tiles equally far away may come out in any order.
    const auto nearer = [](const std::pair<unsigned int, unsigned long>& a, const std::pair<unsigned int, unsigned long>& b) {
        return a.second < b.second;
    };
    for (auto _ : state) {
        ordered.clear();
        for (size_t i = 0; i < s.tiles.size(); ++i) {
            pz::Envelope<int> e;
            values->GetTileEnvelope(s.tiles[i], e);
            // Adding as uint32 avoids signed overflow, and the cast back to int32 must come before
            // the halving. For left -1000 and right -600 the sum wraps to 4294965696, which is
            // -1600 as int32 and gives -800; halving the unsigned sum would give 2147482848.
            const pz::Vec2<int> centre(int32(uint32(e.left) + uint32(e.right)) / 2, int32(uint32(e.top) + uint32(e.bottom)) / 2);
            ordered.emplace_back(s.tiles[i], (unsigned long)pz::Geometry2D<int>::SquareDistance(centre, s.position));
        }
        std::make_heap(ordered.begin(), ordered.end(), nearer);
        // Turns the max-heap into ascending order, so ordered[0] is the nearest tile.
        std::sort_heap(ordered.begin(), ordered.end(), nearer);
        benchmark::DoNotOptimize(ordered[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTiles);
}

void RouteOurs(benchmark::State& state)
{
    TSetup& s = *Setup();
    // Allocated once outside the loop, so the timing covers the read and not the allocation.
    std::unique_ptr<DBReader::TLinkRoutingData> record(new DBReader::TLinkRoutingData);
    size_t i = 0;
    for (auto _ : state) {
        if (!s.tools->ReadLinkRouteData(record.get(), int64(s.links[i++ & 4095])))
            state.SkipWithError("ReadLinkRouteData failed");
        benchmark::DoNotOptimize(record->unLength);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void RoutePeer(benchmark::State& state)
{
    TSetup& s = *Setup();
    DBReader::CDBReader& reader = *s.map.Reader();
    // Fetched before the loop, so its cost is not timed. The access mode is the one the toolbox
    // was created with.
    const DBReader::TReaderCustomization custom = reader.GetCustomRead(DBReader::eDBAccessRouting);
    std::unique_ptr<DBReader::TLinkRoutingData> record(new DBReader::TLinkRoutingData);
    size_t i = 0;
    for (auto _ : state) {
        const uint64 id = s.links[i++ & 4095];
        // Splits the id by hand: 0x1234567800000040 would give tile 0x12345678 and offset 0x40.
        // The index starts at 0 as in RouteOurs, so both read the links in the same order.
        if (!reader.ReadLinkRoute(uint32(id >> 32), uint32(id), nullptr, record.get(), 0x380, custom, 0))
            state.SkipWithError("ReadLinkRoute failed");
        benchmark::DoNotOptimize(record->unLength);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void RegisterAll()
{
    Setup().reset(new TSetup);
    // The setup object exists even when it is not valid, so the map's error text can still be read
    // here.
    if (!Setup()->valid) {
        std::fprintf(stderr, "the unified town could not be opened: %s\n", Setup()->map.Error().c_str());
        return;
    }
    benchmark::RegisterBenchmark("Coil/peer/1000", CoilPeer);
    benchmark::RegisterBenchmark("Coil/dbtools/1000", CoilOurs);
    benchmark::RegisterBenchmark("RouteById/reader/random", RoutePeer);
    benchmark::RegisterBenchmark("RouteById/dbtools/random", RouteOurs);
}

} // namespace

int main(int argc, char** argv)
{
    // The peer of the coil is std::make_heap with std::sort_heap, that of the reads ReadLinkRoute.
    return qorbench::RunWithPlatform(argc, argv, "peer,floor:reader", "dbtools", RegisterAll, true, [] { Setup().reset(); });
}
