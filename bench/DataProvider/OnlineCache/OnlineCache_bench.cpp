// The online cache's queueing beside the same work on std::set under std::mutex: 10^5 look-ups
// of missing tiles (half of them repeats) queued, then sent as one batch (refused: no service
// URL, so each tile fails and leaves the in-flight set); and the best loadable tile of a missing
// level-17 tile (the tile and its 17 ancestors looked up), in ns. The cache's storage is the
// tests' in-memory one (std::map under std::mutex), so the peer's tile lookups use the same.
#include "support/BenchMain.h"

#include <DataProvider/DataLocation.h>
#include <DataProvider/DataProviderController.h>

#include "support/DataProviderTestSupport.h"
#include "support/FakeDataProviderSdk.h"
#include "support/OnlineCacheTestSupport.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint32 kStamp = 1700000000;
constexpr int kTiles = 100000;

struct TWorld {
    std::unique_ptr<qortest::ScopedFakeLocator> locator;
    pz::shared_ptr<dp::CDataProviderController> controller;
};

TWorld& World()
{
    static TWorld world;
    if (!world.controller) {
        world.locator = std::make_unique<qortest::ScopedFakeLocator>();
        world.locator->Locator().m_Available.insert(int(dp::CDataLocation::ServiceIdOf(6)));
        world.controller = dp::CDataProviderController::Produce();
    }
    return world;
}

pz::shared_ptr<qortest::MemoryOnlineCache> MakeCache()
{
    World();
    pz::shared_ptr<qortest::MemoryOnlineCache> cache = pz::make_shared<qortest::MemoryOnlineCache>(6);
    pz::Time expiry;
    expiry.SetUniversalTime();
    cache->SetStoredInfo(kStamp, expiry.GetTime() + 3600ll * 1000000, false);
    cache->Init();
    return cache;
}

// 50,000 level-12 tiles, each asked twice.
const std::vector<uint64>& Ids()
{
    static std::vector<uint64> ids;
    if (ids.empty())
        for (int i = 0; i < kTiles; ++i)
            ids.push_back(qttools::TTileIdOps64::BuildID64(uint32(i / 2) % 1024, uint32(i / 2) / 1024, 12));
    return ids;
}

void QueueOurs(benchmark::State& state)
{
    pz::shared_ptr<qortest::MemoryOnlineCache> cache = MakeCache();
    const std::vector<uint64>& ids = Ids();
    for (auto _ : state) {
        uint32 size = 0;
        for (uint64 id : ids)
            cache->IsTileLoadable(id, false, true, size);
        cache->TimerEvent();
        if (cache->IsDataExpected())
            state.SkipWithError("tiles left in flight");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTiles);
}

// The same: the stored-tile check, the source's online flag read before and after the clock is
// checked against the expiry, the in-flight set with the ordered queue, the zone's lookup on the
// same store; then one batch taken whole, encoded (id, hint, hash per tile) and drained tile by
// tile, as the refused downloader reports each one.
struct TPeerTile {
    uint64 id;
    uint32 hint;
    uint8 hash[32];
    bool operator>(const TPeerTile& o) const { return id > o.id; }
};

void QueuePeer(benchmark::State& state)
{
    std::map<uint64, uint32> stored, zones;
    std::mutex storeSync, sync;
    std::set<uint64> inFlight;
    std::set<TPeerTile, std::greater<TPeerTile>> queue;
    std::atomic<bool> online{true};
    const auto expiry = std::chrono::system_clock::now() + std::chrono::hours(1);
    const std::vector<uint64>& ids = Ids();
    for (auto _ : state) {
        for (uint64 id : ids) {
            {
                std::lock_guard<std::mutex> lock(storeSync);
                if (stored.count(id))
                    continue;
            }
            if (!online.load() || std::chrono::system_clock::now() >= expiry || !online.load())
                continue;
            {
                std::lock_guard<std::mutex> lock(sync);
                if (inFlight.insert(id).second)
                    queue.insert(TPeerTile{id, 0xFFFFFFFFu, {}});
            }
            std::lock_guard<std::mutex> lock(storeSync);
            benchmark::DoNotOptimize(zones.find(id | (1ull << 62)) != zones.end());
        }
        std::set<TPeerTile, std::greater<TPeerTile>> batch;
        {
            std::lock_guard<std::mutex> lock(sync);
            batch.swap(queue);
        }
        std::string body;
        for (const TPeerTile& t : batch) {
            body.append(reinterpret_cast<const char*>(&t.id), sizeof t.id);
            body.append(reinterpret_cast<const char*>(&t.hint), sizeof t.hint);
            body.append(reinterpret_cast<const char*>(t.hash), sizeof t.hash);
        }
        benchmark::DoNotOptimize(body.data());
        for (const TPeerTile& t : batch) {
            std::lock_guard<std::mutex> lock(sync);
            inFlight.erase(t.id);
        }
        benchmark::DoNotOptimize(batch.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTiles);
}

const uint64 kDeep = qttools::TTileIdOps64::BuildID64(70001, 40001, 17);

void BestOurs(benchmark::State& state)
{
    pz::shared_ptr<qortest::MemoryOnlineCache> cache = MakeCache();
    for (int i = 0; i < 10000; ++i)
        cache->PutTile(qttools::TTileIdOps64::BuildID64(uint32(i), 3, 14), kStamp, "D");
    for (auto _ : state) {
        uint32 size = 0;
        benchmark::DoNotOptimize(cache->GetBestLoadableTileId(kDeep, 0, size, 4));
    }
}

void BestPeer(benchmark::State& state)
{
    std::map<uint64, std::string> stored;
    std::mutex sync;
    for (int i = 0; i < 10000; ++i)
        stored[qttools::TTileIdOps64::BuildID64(uint32(i), 3, 14)] = "D";
    for (auto _ : state) {
        uint64 found = 0;
        for (int level = 17; level >= 0 && !found; --level) {
            const uint64 id = qttools::TTileIdOps64::BuildParentId64(kDeep, uint32(level));
            std::lock_guard<std::mutex> lock(sync);
            auto it = stored.find(id);
            if (it != stored.end() && !it->second.empty())
                found = id;
        }
        benchmark::DoNotOptimize(found);
    }
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("OnlineCache/std/queue100k+batch", QueuePeer)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OnlineCache/ours/queue100k+batch", QueueOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OnlineCache/std/bestLoadable17", BestPeer);
    benchmark::RegisterBenchmark("OnlineCache/ours/bestLoadable17", BestOurs);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "std", "ours", RegisterAll, true, [] {
        World().controller.reset();
        World().locator.reset();
    });
}
