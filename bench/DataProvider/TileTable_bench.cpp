// The provider's tile table as the height queries and the layers read it: 10,000 look-ups of ids
// drawn at random from 4,096 loaded tiles and 512 absent ones, on one thread and on 8 at once,
// beside a std::unordered_map<id, std::shared_ptr> under a std::shared_mutex taken shared, each
// look-up handing out a held tile as the provider does.
#include "support/BenchMain.h"
#include <DataProvider/DataProvider.h>
#include <QTreeTools/QTreeIdOps.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace {

// A level 6 grid has 2^6 = 64 columns and rows, so the tiles fill the level: 64 x 64 = 4,096.
constexpr uint32 kSide = 64; // 64 x 64 tiles of one level
constexpr int kLookups = 10000;

// Decodes nothing, so a loaded tile is a bare entry and the look-ups measure the table alone.
class PlainProvider : public dp::CDataProvider {
public:
    void Process(dp::TTilePtr, const pz::BinMem&) const override {}
    dp::TTilePtr CreateTile(dp::TTileId id) override { return pz::make_shared<dp::ITile>(id); }
};

struct PeerTile {
    explicit PeerTile(dp::TTileId tileId) : id(tileId) {}
    dp::TTileId id;
};

struct Fixture {
    pz::shared_ptr<PlainProvider> provider = pz::make_shared<PlainProvider>();
    std::unordered_map<dp::TTileId, std::shared_ptr<PeerTile>> peer;
    mutable std::shared_mutex peerLock;
    std::vector<dp::TTileId> lookups;

    Fixture()
    {
        // Holds every handle until its load is done; the waiting starts only after all the loads
        // have been asked for.
        std::vector<dp::TTilePtr> loading;
        for (uint32 x = 0; x < kSide; ++x)
            for (uint32 y = 0; y < kSide; ++y) {
                const dp::TTileId id = qttools::TTileIdOps64::BuildID64(x, y, 6);
                loading.push_back(provider->LoadTile(id, nullptr, nullptr).first);
                peer.emplace(id, std::make_shared<PeerTile>(id));
            }
        for (const dp::TTilePtr& tile : loading)
            if (tile)
                tile->WaitForLoad();
        std::mt19937 random(7);
        // Columns run from 0 to 64 + 8 - 1 = 71, and 64 to 71 were never loaded: 8 x 64 = 512
        // absent ids, about one look-up in nine. Rows are wrapped back into 0 to 63, so a drawn 70
        // becomes row 6. The fixed seed keeps the draw the same from run to run.
        std::uniform_int_distribution<uint32> pick(0, kSide + kSide / 8 - 1);
        for (int i = 0; i < kLookups; ++i)
            lookups.push_back(qttools::TTileIdOps64::BuildID64(pick(random), pick(random) % kSide, 6));
    }
};

Fixture& Shared()
{
    // Built on the first call, which main makes while registering, so the loading stays out of the
    // timings and the benchmark threads find it ready.
    static Fixture fixture;
    return fixture;
}

void Ours(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
        for (dp::TTileId id : f.lookups)
            benchmark::DoNotOptimize(f.provider->GetCachedTile(id));
    // Counted per thread; the library adds the threads up, so 8 threads report 80,000 look-ups for
    // each iteration they all run.
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}

void Peer(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
        for (dp::TTileId id : f.lookups) {
            // Declared outside the locked block: the copy is taken under the lock, but the
            // reference is dropped after the lock is released.
            std::shared_ptr<PeerTile> tile;
            {
                std::shared_lock<std::shared_mutex> lock(f.peerLock);
                auto found = f.peer.find(id);
                if (found != f.peer.end())
                    tile = found->second;
            }
            benchmark::DoNotOptimize(tile);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "shared_mutex", "provider",
        [] {
            Shared();
            // The fixture is static and outlives main's call, so the provider is flushed and let
            // go in the closing callback instead of at static destruction.
            qorbench::RegisterOnOneAnd8Threads("TileTable", "10000 look-ups", "shared_mutex", "provider", Peer, Ours);
        },
        true, [] { Shared().provider->FlushData(); Shared().provider.reset(); });
}
