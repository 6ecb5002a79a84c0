// The graphic stash's lookups against a std::unordered_map<uint64_t, std::shared_ptr<T>> doing
// the same work: 10^5 GetComponentS hits and IsComponentLoaded calls over 200 loaded tiles, and
// OnNewZoneData over 2,000 entries (each entry's tile envelope against the zone) against the same
// walk of the unordered map. Reported per call.
#include "support/BenchMain.h"

#include <QTreeTools/QTreeDef.h>
#include <Sphere/Layers/CGraphicStash.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// The lookup loops index ids with i % kTiles, so one iteration of 100,000 calls goes round the 200
// tiles 500 times in the same order.
constexpr int kTiles = 200;
constexpr int kCalls = 100000;
constexpr int kZoneEntries = 2000;

// Uploading, buffer creation and rendering have empty bodies, so what gets timed is the
// container's own work and not that of its components.
class BenchComponent : public IGraphicComponent {
public:
    using IGraphicComponent::IGraphicComponent;
    void Upload() override {}
    // Counts the calls that ask for the GPU side to be released; a call with releaseGpu false
    // leaves the counter alone.
    void Release(bool releaseGpu) override { released += releaseGpu ? 1 : 0; }
    void CreateBuffers() override {}
    void Render(int) override {}
    int released = 0;
};

class BenchTile : public dp::ITile {
public:
    using dp::ITile::ITile;
};

// Tiles made at once; their loads finish without a cache.
class BenchProvider : public dp::CDataProvider {
public:
    void Process(dp::TTilePtr, const pz::BinMem&) const override {}
    dp::TTilePtr CreateTile(dp::TTileId id) override { return dp::TTilePtr(pz::make_shared<BenchTile>(id)); }
    void SyncLoadTile(dp::TTilePtr tile, LoadFinishCallback loaded) override
    {
        // The callback runs on the caller's thread before SyncLoadTile returns and reports
        // success. An empty callback is skipped.
        if (loaded)
            loaded(tile, true);
    }
};

// Level-12 tiles in a row from (10, 20) degrees.
std::vector<uint64> Tiles(int count)
{
    std::vector<uint64> ids;
    // Stepping by one tile side puts neighbouring points into neighbouring tiles, so the ids don't
    // repeat. Rows hold 50 tiles: i = 123 is column 23 of row 2, and 2,000 entries fill 40 rows.
    const int side = int(qttools::CQTOps::m_QTDefs.GetTileSide(12));
    for (int i = 0; i < count; ++i)
        ids.push_back(qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(
            pz::Vec2<int>(10 * 3200000 + (i % 50) * side, 20 * 3200000 + (i / 50) * side), 12));
    return ids;
}

// Holds a stash whose components are already there and whose tiles have finished loading, so that
// the timed loops start from hits. The ids stay beside it because the benchmarks ask with the same
// list.
struct StashSet {
    explicit StashSet(int count) : ids(Tiles(count))
    {
        provider = pz::make_shared<BenchProvider>();
        stash = pz::make_shared<CGraphicStash<BenchComponent>>(nullptr, nullptr, nullptr);
        // The provider has to be set before the loop below, whose look-ups need tiles to come from
        // somewhere.
        stash->SetDataProvider(provider);
        for (uint64 id : ids) {
            pz::shared_ptr<IGraphicComponent> out;
            // The first look-up of an id must hand back a component with a tile, since out->m_tile
            // is used on the next line whatever the call returns. The wait there keeps loading out
            // of the measured part.
            stash->GetComponentS(out, id, false);
            out->m_tile->WaitForLoad();
        }
    }
    std::vector<uint64> ids;
    pz::shared_ptr<BenchProvider> provider;
    pz::shared_ptr<CGraphicStash<BenchComponent>> stash;
};

// The plain counterpart of a component: the tile for the hit test, and two fields that the zone
// walk writes.
struct PeerEntry {
    std::shared_ptr<dp::ITile> tile;
    bool buffersRequested = false;
    int released = 0;
};
using PeerMap = std::unordered_map<uint64_t, std::shared_ptr<PeerEntry>>;

// Builds one entry per id, with the tile made directly and not through a provider. An id given
// twice would keep the later entry.
PeerMap MakePeer(const std::vector<uint64>& ids)
{
    PeerMap map;
    for (uint64 id : ids) {
        auto entry = std::make_shared<PeerEntry>();
        entry->tile = std::make_shared<BenchTile>(id);
        map[id] = entry;
    }
    return map;
}

void GetOurs(benchmark::State& state)
{
    // The set is built outside the loop over state, so creating and loading the 200 tiles is not
    // timed.
    StashSet set(kTiles);
    for (auto _ : state) {
        // The pointer lives through all calls of an iteration, so each hit replaces the one before
        // it and the reference counting is part of the cost on both sides.
        pz::shared_ptr<IGraphicComponent> out;
        for (int i = 0; i < kCalls; ++i) {
            benchmark::DoNotOptimize(set.stash->GetComponentS(out, set.ids[size_t(i % kTiles)], false));
            benchmark::DoNotOptimize(out);
        }
    }
    // Counts calls and not iterations, which makes the reported rate one per look-up.
    state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
}

void GetPeer(benchmark::State& state)
{
    const std::vector<uint64> ids = Tiles(kTiles);
    PeerMap map = MakePeer(ids);
    for (auto _ : state) {
        std::shared_ptr<PeerEntry> out;
        for (int i = 0; i < kCalls; ++i) {
            // operator[] would insert a null entry for an unknown id, hence the test of entry
            // below. MakePeer has put in every id asked for here, so the map doesn't grow.
            std::shared_ptr<PeerEntry>& entry = map[ids[size_t(i % kTiles)]];
            const bool hit = entry && entry->tile && !entry->tile->IsUpdateNeeded();
            if (hit)
                out = entry;
            benchmark::DoNotOptimize(hit);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
}

void LoadedOurs(benchmark::State& state)
{
    StashSet set(kTiles);
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
            benchmark::DoNotOptimize(set.stash->IsComponentLoaded(set.ids[size_t(i % kTiles)], true));
    state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
}

void LoadedPeer(benchmark::State& state)
{
    const std::vector<uint64> ids = Tiles(kTiles);
    PeerMap map = MakePeer(ids);
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i) {
            // A plain find, as a question about loading must not add an entry. The tests run from
            // the iterator to the entry to its tile, so nothing null is dereferenced.
            const auto found = map.find(ids[size_t(i % kTiles)]);
            const bool loaded = found != map.end() && found->second && found->second->tile &&
                                !found->second->tile->IsUpdateNeeded();
            benchmark::DoNotOptimize(loaded);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
}

// A zone over one tile of the 2,000, not discarded and quiet: one release, every entry tested.
pz::Envelope<int> ZoneOf(uint64 tile)
{
    pz::Envelope<int> e;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(tile, e);
    // Pulled in by one unit on each side because the overlap test in ZonePeer counts touching
    // edges as overlap. If a tile ends at x = 500 and its neighbour starts there, the zone ends at
    // 499 and the neighbour stays out.
    return pz::Envelope<int>(e.left + 1, e.top + 1, e.right - 1, e.bottom - 1, false);
}

void ZoneOurs(benchmark::State& state)
{
    StashSet set(kZoneEntries);
    const pz::Envelope<int> zone = ZoneOf(set.ids[kZoneEntries / 2]);
    for (auto _ : state)
        set.stash->OnNewZoneData(zone, false, true);
    // One item is one whole walk over the 2,000 entries, not one entry.
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void ZonePeer(benchmark::State& state)
{
    const std::vector<uint64> ids = Tiles(kZoneEntries);
    PeerMap map = MakePeer(ids);
    const pz::Envelope<int> zone = ZoneOf(ids[kZoneEntries / 2]);
    for (auto _ : state)
        for (auto& entry : map) {
            pz::Envelope<int> e;
            qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(entry.first, e);
            // Two envelopes are apart when one lies wholly beyond a side of the other; the
            // negation leaves those that meet. The envelope is computed from the key each time, as
            // the entry stores none.
            if (!(e.left > zone.right || e.right < zone.left || e.top > zone.bottom || e.bottom < zone.top)) {
                ++entry.second->released;
                entry.second->buffersRequested = false;
            }
        }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

} // namespace

// The middle part of each benchmark name repeats one of the two labels given to RunWithPlatform,
// so the two should be changed together.
int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "unordered_map", "stash", [] {
        benchmark::RegisterBenchmark("GraphicStash/unordered_map/GetComponentS hits x1e5 over 200", GetPeer);
        benchmark::RegisterBenchmark("GraphicStash/stash/GetComponentS hits x1e5 over 200", GetOurs);
        benchmark::RegisterBenchmark("GraphicStash/unordered_map/IsComponentLoaded x1e5 over 200", LoadedPeer);
        benchmark::RegisterBenchmark("GraphicStash/stash/IsComponentLoaded x1e5 over 200", LoadedOurs);
        benchmark::RegisterBenchmark("GraphicStash/unordered_map/OnNewZoneData over 2000", ZonePeer);
        benchmark::RegisterBenchmark("GraphicStash/stash/OnNewZoneData over 2000", ZoneOurs);
    });
}
