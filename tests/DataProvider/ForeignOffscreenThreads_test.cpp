#include <DataProvider/ForeignOffscreenDataProvider.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/ApiThreadFixture.h"
#include "support/ForeignOffscreenTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

namespace {
namespace ForeignOffscreenThreads_test {

using dp::CForeignOffscreenDataProvider;
using qttools::TTileIdOps64;
using Tile = dp::COffscreenDataProvider::COffscreenTile;

constexpr auto kDeadline = std::chrono::seconds(10);
// Foreign tiles this small are converted by Qt on the calling thread: larger ones go to Qt's own
// thread pool, whose hand-overs the thread sanitizer cannot see in the uninstrumented library.
constexpr int kSide = 64;

class ForeignOffscreenThreadsTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        ASSERT_TRUE(m_Scope.Start());
        m_pProvider = pz::make_shared<CForeignOffscreenDataProvider>(dp::eForeignQtreeWgs2x1, unsigned(kSide), true);
        ASSERT_TRUE(m_pProvider);
        m_pProvider->Init(11, 2);
    }
    void TearDown() override
    {
        m_pProvider.reset();
        m_Scope.Stop();
        ApiThreadTest::TearDown();
    }
    // The foreign ids of an engine tile, row-major; each stored with its marked image.
    std::vector<uint64> StoreAll(uint64 engineId)
    {
        pz::Envelope<int> e;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(engineId, e);
        const CForeignOffscreenDataProvider::TGridEnvelope g = m_pProvider->GetGridEnvelope(e, nullptr, nullptr);
        std::vector<uint64> ids;
        for (int y = g.range.top; y < g.range.bottom; ++y)
            for (int x = g.range.left; x < g.range.right; ++x) {
                ids.push_back(CForeignOffscreenDataProvider::GetForeignTileId(uint32(x), uint32(y), g.level));
                m_Scope.Store(ids.back(), qortest::ScopedForeignOffscreen::TileImage(ids.back(), kSide));
            }
        return ids;
    }
    // Square index of each foreign id in the engine tile's mosaic holds its image.
    bool Holds(const dp::TTilePtr& tile, const std::vector<uint64>& ids)
    {
        pz::Envelope<int> e;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(tile->m_id, e);
        const CForeignOffscreenDataProvider::TGridEnvelope g = m_pProvider->GetGridEnvelope(e, nullptr, nullptr);
        const int cols = g.range.right - g.range.left;
        const pz::Offscreen& image = static_cast<Tile*>(tile.get())->GetOffscreen();
        for (size_t i = 0; i < ids.size(); ++i)
            if (!qortest::MosaicSquareHolds(image, int(i) % cols, int(i) / cols, 0,
                                            qortest::ScopedForeignOffscreen::TileImage(ids[i], kSide), kSide))
                return false;
        return true;
    }
    static void Load(CForeignOffscreenDataProvider& provider, const dp::TTilePtr& tile, std::atomic<int>& heard)
    {
        provider.SyncLoadTile(tile, dp::CDataProvider::LoadFinishCallback([&heard](dp::TTilePtr, bool ok) { heard = ok; }));
    }
    // Polls (a deadline that only bounds a hang) until the provider holds n components.
    bool WaitForComponents(size_t n)
    {
        const auto until = std::chrono::steady_clock::now() + kDeadline;
        while (m_pProvider->GetComponentsCount() != n && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_pProvider->GetComponentsCount() == n;
    }
    qortest::ScopedForeignOffscreen m_Scope;
    pz::shared_ptr<CForeignOffscreenDataProvider> m_pProvider;
};

// Two neighbours share a column of foreign tiles: the load that fetches a shared tile decodes it
// for both, the other waits for it.
TEST_F(ForeignOffscreenThreadsTest, TwoLoadsFetchASharedForeignTileOnce)
{
    const uint64 west = TTileIdOps64::BuildID64(20, 14, 3), east = TTileIdOps64::BuildID64(21, 14, 3);
    const std::vector<uint64> a = StoreAll(west), b = StoreAll(east);
    std::set<uint64> all(a.begin(), a.end());
    all.insert(b.begin(), b.end());
    // What the first has taken when it blocks on the shared tile, and what the second then adds.
    std::set<uint64> taken(b.begin(), b.end());
    uint64 shared = 0;
    for (const uint64 id : a) {
        if (shared)
            break;
        taken.insert(id);
        if (std::find(b.begin(), b.end(), id) != b.end())
            shared = id;
    }
    ASSERT_NE(shared, 0u) << "the tiles share a foreign tile";
    {
        std::lock_guard<std::mutex> lock(m_Scope.State().mutex);
        m_Scope.State().blocked.insert(shared);
    }
    dp::TTilePtr tileA = m_pProvider->CreateTile(west), tileB = m_pProvider->CreateTile(east);
    std::atomic<int> heardA{-1}, heardB{-1};
    std::thread first([&] { Load(*m_pProvider, tileA, heardA); });
    ASSERT_TRUE(m_Scope.State().WaitForWaitingGets(1));
    std::thread second([&] { Load(*m_pProvider, tileB, heardB); });
    // The second has taken every foreign tile it needs, the blocked one from the map.
    EXPECT_TRUE(WaitForComponents(taken.size()));
    EXPECT_EQ(heardB, -1) << "it waits for the shared tile";
    m_Scope.State().Release(shared);
    first.join();
    second.join();
    EXPECT_EQ(heardA, 1);
    EXPECT_EQ(heardB, 1);
    for (const uint64 id : all)
        EXPECT_EQ(m_Scope.State().Gets(id), 1) << std::hex << id;
    EXPECT_TRUE(Holds(tileA, a));
    EXPECT_TRUE(Holds(tileB, b));
}

// A clean-up while a load waits for its fetch empties the map; the load keeps its components
// and the next load fetches again.
TEST_F(ForeignOffscreenThreadsTest, CleanupEmptiesTheMapWhileLoadsKeepTheirComponents)
{
    const uint64 engineId = TTileIdOps64::BuildID64(20, 14, 3);
    const std::vector<uint64> ids = StoreAll(engineId);
    ASSERT_GE(ids.size(), 2u);
    const uint64 held = ids[1];
    {
        std::lock_guard<std::mutex> lock(m_Scope.State().mutex);
        m_Scope.State().blocked.insert(held);
    }
    dp::TTilePtr tile = m_pProvider->CreateTile(engineId);
    std::atomic<int> heard{-1};
    std::thread load([&] { Load(*m_pProvider, tile, heard); });
    ASSERT_TRUE(m_Scope.State().WaitForWaitingGets(1));
    m_pProvider->CleanupExpiredData();
    EXPECT_EQ(m_pProvider->GetComponentsCount(), 0u);
    m_Scope.State().Release(held);
    load.join();
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(Holds(tile, ids));
    // The components inserted after the clean-up stay until the next one.
    EXPECT_EQ(m_pProvider->GetComponentsCount(), ids.size() - 2);
    m_pProvider->CleanupExpiredData();
    std::atomic<int> again{-1};
    Load(*m_pProvider, tile, again);
    EXPECT_EQ(again, 1);
    EXPECT_EQ(m_Scope.State().Gets(held), 2);
    EXPECT_TRUE(Holds(tile, ids));
}

} // namespace ForeignOffscreenThreads_test
} // namespace
