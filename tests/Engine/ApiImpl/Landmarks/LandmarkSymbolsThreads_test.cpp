// Map workers building a store's tiles while the API thread writes landmarks of the same tiles:
// every storage operation holds the store's one storage lock, and the entries a built tile points
// at do not change under its readers.
#include "LandmarkStoreSupport.h"

#include <Engine/ApiImpl/LandmarkSymbolsDataProvider.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace qorImpl;
using TProvider = CLandmarkStore::CLmkSymbolsDataProvider;

namespace qortest {
namespace {

using LandmarkSymbolsThreads = LandmarkStoreTest;

// Three workers keep building and reading the same tile while this thread adds, renames, removes
// and bulk-adds landmarks in it. Most of the check is that this runs through without a crash or a
// failed call; the symbol count is compared only once the workers have stopped.
TEST_F(LandmarkSymbolsThreads, WorkersBuildTilesWhileTheApiThreadWrites)
{
    CLandmarkStore* store = Store();
    ASSERT_NE(store, nullptr);
    store->InitDataProvider();
    TProvider* provider = store->GetDataProvider().get();
    ASSERT_NE(provider, nullptr);
    // Every position written below falls in this one level 5 tile, which is what lets the last
    // check compare its symbols with the count for the whole store.
    const uint32 tileId = qttools::CQTOps::m_QTDefs.GetTileId(Landmark("", 40.5, 20.5).GetPosition(), 5);
    for (int i = 0; i < 20; ++i) {
        CLandmark l = Landmark("seed", 40.5 + i * 0.001, 20.5);
        ASSERT_EQ(store->AddLandmark(l, -1), 0);
    }

    std::atomic<bool> stop{false};
    std::atomic<int> built{0};
    std::atomic<size_t> read{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w) {
        workers.emplace_back([&] {
            while (!stop.load()) {
                const dp::TTilePtr tile = provider->CreateTile(dp::TTileId(tileId));
                auto* own = static_cast<TProvider::TTile*>(tile.get());
                // The second pass processes a tile that already has symbols, so the refresh path
                // runs against the writes as well as the first build.
                for (int pass = 0; pass < 2; ++pass) {
                    provider->Process(tile, pz::BinMem());
                    for (const auto& symbol : own->m_Symbols) {
                        // Reading position and text touches the data behind each symbol while the
                        // other thread may be replacing it.
                        read += size_t(symbol->GetPos().x != 0) + pz::StringW(symbol->GetText()).GetLength();
                    }
                }
                ++built;
            }
        });
    }

    std::vector<int> ids;
    for (int round = 0; round < 30; ++round) {
        CLandmark added = Landmark("added", 40.52 + round * 0.0001, 20.51);
        ASSERT_EQ(store->AddLandmark(added, -1), 0);
        ids.push_back(added.GetLandmarkId());
        added.SetName(CString("renamed", -1));
        EXPECT_EQ(store->UpdateLandmark(added), 0);
        // Rounds 2, 5, ... 29 remove the oldest id, so 20 of the 30 stay. With 20 seeds and 3 bulk
        // runs of 5, that makes 55.
        if (round % 3 == 2) {
            EXPECT_EQ(store->RemoveLandmark(ids.front()), 0);
            ids.erase(ids.begin());
        }
        if (round % 10 == 9) {
            ASSERT_EQ(store->StartFastUpdateMode(), 0);
            for (int i = 0; i < 5; ++i) {
                CLandmark bulk = Landmark("bulk", 40.53 + i * 0.0001, 20.52);
                EXPECT_EQ(store->AddLandmark(bulk, -1), 0);
            }
            EXPECT_EQ(store->StopFastUpdateMode(false), 0);
        }
    }
    // The writes may end before the workers have got going, so wait for ten finished builds before
    // stopping them.
    while (built.load() < 10)
        std::this_thread::yield();
    stop = true;
    // The workers use this function's locals by reference, so they must end before it returns.
    for (std::thread& t : workers)
        t.join();

    // Built after the writes: every landmark of the tile has its symbol.
    const dp::TTilePtr tile = provider->CreateTile(dp::TTileId(tileId));
    provider->Process(tile, pz::BinMem());
    int count = 0;
    ASSERT_EQ(store->GetLandmarksCount(count, -2), 0);
    EXPECT_EQ(static_cast<TProvider::TTile*>(tile.get())->m_Symbols.size(), size_t(count));
    EXPECT_GT(read.load(), 0u);
}

} // namespace
} // namespace qortest
