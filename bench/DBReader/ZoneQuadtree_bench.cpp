// The zone quadtree and the zone cache beside std::unordered_map (libstdc++) on the same keys: a
// tile's zone and index (GetZoneId), a zone's tile (GetTileId), each against a map filled
// beforehand with the answers, and a zone lookup in a zone cache of 1,000 zones (GetZone, which
// also moves the zone to the most recently used place) against find. ns per call.
#include "support/BenchMain.h"

#include <DBReader/Storage/Client/QTreeZones.h>
#include <DBReader/Storage/Client/ZoneCache.h>

#include <benchmark/benchmark.h>

#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using DBReader::CQTreeZones;
using DBReader::TZoneInfoPtr;
using TZones = DBReader::TZoneCache<unsigned int, unsigned int, TZoneInfoPtr>;

// The number of prepared keys; the timed loops walk them in a circle, so no random numbers are
// drawn on the clock.
constexpr size_t kKeys = 4096;

const CQTreeZones& Zones()
{
    static CQTreeZones zones;
    // A static initialiser runs once, so the quadtree is set up on the first call and left alone
    // on later ones.
    static const bool configured = zones.Init(12, 3);
    (void)configured;
    return zones;
}

// Tiles of all levels, deep levels most often, as the reader asks for them.
const std::vector<uint32>& Tiles()
{
    static std::vector<uint32> tiles;
    if (!tiles.empty())
        return tiles;
    std::mt19937 gen(59);
    std::uniform_int_distribution<uint32> levels(0, 15);
    for (size_t i = 0; i < kKeys; ++i) {
        // Each call draws anew. A quarter of the keys take any level from 0 to 12, where 13 to 15
        // wrap to 0 to 2 (14 gives 1); the other three quarters take level 10, 11 or 12.
        const uint32 level = levels(gen) < 4 ? levels(gen) % 13 : 12 - levels(gen) % 3;
        // A level has 2^level cells a side: only cell 0 at level 0, cells 0 to 4095 at level 12.
        std::uniform_int_distribution<uint32> cell(0, (1u << level) - 1);
        tiles.push_back(Zones().BuildID(cell(gen), cell(gen), level));
    }
    return tiles;
}

// Entry k belongs to Tiles()[k], and the peers rely on that order when they fill their maps. The
// answers come from GetZoneId itself, so the runs compare speed and don't check results.
const std::vector<std::pair<uint32, uint32>>& ZoneIndexes()
{
    static std::vector<std::pair<uint32, uint32>> pairs;
    if (pairs.empty())
        for (uint32 tile : Tiles()) {
            uint32 index = 0;
            const uint32 zone = Zones().GetZoneId(tile, &index);
            pairs.emplace_back(zone, index);
        }
    return pairs;
}

uint64 PairKey(uint32 zone, uint32 index)
{
    // Zone 5 with index 7 gives 0x0000000500000007. The cast must come first, since shifting a
    // 32-bit value by 32 is undefined.
    return (uint64(zone) << 32) | index;
}

void ZoneIdOurs(benchmark::State& state)
{
    const std::vector<uint32>& tiles = Tiles();
    const CQTreeZones& zones = Zones();
    size_t i = 0;
    uint32 index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zones.GetZoneId(tiles[i], &index));
        // The index is a second result, written through the pointer, and has to count as used too.
        benchmark::DoNotOptimize(index);
        i = (i + 1) % tiles.size();
    }
}

// The map is filled before the timed loop. Low levels have few tiles, so keys repeat and the map
// ends up with fewer than 4096 entries; a repeated key just gets the same answer again.
void ZoneIdPeer(benchmark::State& state)
{
    std::unordered_map<uint32, std::pair<uint32, uint32>> answers;
    for (size_t k = 0; k < Tiles().size(); ++k)
        answers[Tiles()[k]] = ZoneIndexes()[k];
    const std::vector<uint32>& tiles = Tiles();
    size_t i = 0;
    for (auto _ : state) {
        // Read without a check against end(), because each key looked up here was inserted above.
        benchmark::DoNotOptimize(answers.find(tiles[i])->second);
        i = (i + 1) % tiles.size();
    }
}

// The way back: feeds the pairs that GetZoneId produced into GetTileId.
void TileIdOurs(benchmark::State& state)
{
    const std::vector<std::pair<uint32, uint32>>& pairs = ZoneIndexes();
    const CQTreeZones& zones = Zones();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zones.GetTileId(pairs[i].first, pairs[i].second));
        i = (i + 1) % pairs.size();
    }
}

// Needs a 64-bit key, as a tile is found by zone and index together.
void TileIdPeer(benchmark::State& state)
{
    std::unordered_map<uint64, uint32> answers;
    for (size_t k = 0; k < Tiles().size(); ++k)
        answers[PairKey(ZoneIndexes()[k].first, ZoneIndexes()[k].second)] = Tiles()[k];
    const std::vector<std::pair<uint32, uint32>>& pairs = ZoneIndexes();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(answers.find(PairKey(pairs[i].first, pairs[i].second))->second);
        i = (i + 1) % pairs.size();
    }
}

// Takes every zone and keeps it: the disk cache's answers, without files.
class KeepAll : public TZones::TZoneCacheObserver {
public:
    bool LoadExternalZones() override { return true; }
    bool ZoneCached(const unsigned int&, TZoneInfoPtr&) override { return true; }
    void ZoneLoaded(const unsigned int&, TZoneInfoPtr&) override {}
    void CloseCache() override {}
    // Only drops the pointer: this observer allocates no zone data, so there is nothing to
    // release.
    void FreeZoneData(TZoneInfoPtr& ref) override { ref.m_pPtr = nullptr; }
    const char16_t* GetFileType() const override { return u"*.dat1"; }
    void GetFileName(const unsigned int&, pz::StringWBase& name) const override { name.Empty(); }
    // Recognises no file name and leaves the id untouched.
    bool GetZoneId(const char16_t*, unsigned int&) const override { return false; }
    void RemoveZone(const unsigned int&) override {}
    bool CanDismissZone(const unsigned int&, const TZoneInfoPtr&) const override { return false; }
    bool ExistZone(const unsigned int&) const override { return false; }
};

// The 1,000 zone roots of band A and B nearest the origin, looked up in a shuffled order.
const std::vector<uint32>& CachedZones()
{
    static std::vector<uint32> zones;
    if (!zones.empty())
        return zones;
    // 40 zones a row reach 1,000 after 25 rows, which ends both loops.
    for (uint32 y = 0; zones.size() < 1000; ++y)
        for (uint32 x = 0; x < 40 && zones.size() < 1000; ++x)
            zones.push_back(Zones().BuildID(x, y, y % 2 ? 6 : 3));
    return zones;
}

// Picks with repeats, about four lookups per zone on average, and is built ahead so the drawing
// stays off the clock.
std::vector<uint32> Lookups()
{
    std::vector<uint32> order;
    std::mt19937 gen(61);
    std::uniform_int_distribution<size_t> pick(0, CachedZones().size() - 1);
    for (size_t i = 0; i < kKeys; ++i)
        order.push_back(CachedZones()[pick(gen)]);
    return order;
}

void GetZoneOurs(benchmark::State& state)
{
    // The cache holds a pointer to the observer, so the observer is declared first and outlives
    // it.
    KeepAll observer;
    TZones cache(&observer);
    if (!cache.Create(u"/nonexistent", 1000, true)) {
        state.SkipWithError("Create failed");
        return;
    }
    // Brings each zone in once, so the timed loop asks only for zones already requested.
    for (uint32 zone : CachedZones())
        cache.GetZone(zone);
    const std::vector<uint32> order = Lookups();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.GetZone(order[i]));
        i = (i + 1) % order.size();
    }
}

// A plain find with no order of use to maintain, so it does less work per call than GetZone.
void GetZonePeer(benchmark::State& state)
{
    std::unordered_map<uint32, TZoneInfoPtr> cache;
    cache.reserve(1000);
    for (uint32 zone : CachedZones())
        cache[zone] = TZoneInfoPtr();
    const std::vector<uint32> order = Lookups();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.find(order[i]));
        i = (i + 1) % order.size();
    }
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("Zones/unordered_map/GetZoneId", ZoneIdPeer);
    benchmark::RegisterBenchmark("Zones/dbreader/GetZoneId", ZoneIdOurs);
    benchmark::RegisterBenchmark("Zones/unordered_map/GetTileId", TileIdPeer);
    benchmark::RegisterBenchmark("Zones/dbreader/GetTileId", TileIdOurs);
    benchmark::RegisterBenchmark("Zones/unordered_map/GetZone1000", GetZonePeer);
    benchmark::RegisterBenchmark("Zones/dbreader/GetZone1000", GetZoneOurs);
}

} // namespace

// The words "unordered_map" and "dbreader" match the middle part of the names registered above.
int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "unordered_map", "dbreader", RegisterAll, true);
}
