#include <DataProvider/Cache/MapCache.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/MapCacheTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {
namespace MapCacheThreads_test {

using qttools::TTileIdOps;

class MapCacheThreadsTest : public qortest::MapCacheFixture {
};

// Reader clients on slots 0, 1 and 3 look headers up and request the missing ones while another
// thread flushes and the API thread sends batches and takes the storage's notifications: every
// lookup answers its own tile with the right validity.
TEST_F(MapCacheThreadsTest, ReadersRequestsAndNotificationsTogether)
{
    constexpr uint32 kKnown = 40, kAll = 80, kRounds = 3000;
    std::vector<uint32> ids;
    for (uint32 i = 0; i < kAll; ++i) {
        ids.push_back(TTileIdOps::BuildID(i, 3, 12));
        if (i < kKnown)
            Put(ids.back(), qortest::MapCacheRecord(ids.back(), false));
    }
    std::atomic<int> wrong{0}, done{0};
    auto reader = [&](DBReader::TDBAccessSlot slot) {
        if (!m_pCache->InitTileAccess(false, slot))
            ++wrong;
        for (uint32 i = 0; i < kRounds; ++i) {
            const uint32 at = (i * 7 + slot) % kAll;
            bool valid = false;
            const DBReader::TTileData* header = m_pCache->GetTile(ids[at], valid, slot);
            if (!header || header->m_uiID != ids[at] || valid != (at < kKnown))
                ++wrong;
            if (!valid)
                m_pCache->RequestTiles(pz::vector<uint32>{ids[at]}, slot);
            if (slot == DBReader::eDBAccessShared && i % 500 == 0)
                m_pCache->TileDiscarded(ids[at]);
        }
        ++done;
    };
    std::vector<std::thread> threads;
    for (DBReader::TDBAccessSlot slot :
         {DBReader::eDBAccessRouting, DBReader::eDBAccessSearch, DBReader::eDBAccessShared})
        threads.emplace_back(reader, slot);
    threads.emplace_back([&] {
        for (int i = 0; i < 200; ++i) {
            m_pCache->FlushCaches();
            std::this_thread::yield();
        }
        ++done;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (uint32 k = 0; done.load() < 4 && std::chrono::steady_clock::now() < deadline; ++k) {
        Elapse(5);
        m_pCache->NewTileFinished(ids[k % kAll], (k & 1) != 0, 10);
        m_pCache->NewTileCancelled(ids[(k + 1) % kAll], true);
        m_pCache->IsDataExpected();
    }
    for (std::thread& t : threads)
        t.join();
    Tick();
    EXPECT_EQ(done.load(), 4);
    EXPECT_EQ(wrong.load(), 0);
}

// The storage tells of a deleted zone with its lock held, while a reader client's lookup waits
// for that lock to read a missing header: the lookup must not hold the header lock meanwhile.
TEST_F(MapCacheThreadsTest, ZoneDeletedUnderTheStorageLockBesideALookup)
{
    const uint32 tile = TTileIdOps::BuildID(1234, 2345, 12);
    Storage().LockStorage(); // as the storage's zone clean-up does
    std::thread lookup([&] {
        bool valid = true;
        m_pCache->GetTile(tile, valid, DBReader::eDBAccessShared);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Storage().m_nLockWaits.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(Storage().m_nLockWaits.load(), 1) << "the lookup waits for the storage";
    m_pCache->ZoneDeleted(TTileIdOps::BuildParentId(tile, 8));
    Storage().UnlockStorage();
    lookup.join();
    EXPECT_EQ(Storage().m_nLockTimeouts.load(), 0) << "the lookup held the header lock while it waited";
}

// A header the shared cache holds is answered beside a storage write (the storage lock held
// elsewhere): only a miss waits for the storage.
TEST_F(MapCacheThreadsTest, AHitDoesNotWaitForTheStorage)
{
    const uint32 tile = TTileIdOps::BuildID(1234, 2345, 12);
    const uint32 other = TTileIdOps::BuildID(1235, 2345, 12);
    const uint32 third = TTileIdOps::BuildID(1236, 2345, 12);
    for (uint32 id : {tile, other, third})
        Put(id, qortest::MapCacheRecord(id, false));
    bool valid = false;
    // third leaves the shortcut: its next lookup is an LRU hit.
    for (uint32 id : {third, tile, other})
        m_pCache->GetTile(id, valid, DBReader::eDBAccessShared);
    Storage().LockStorage();
    std::atomic<int> wrong{0};
    std::thread lookup([&] {
        for (uint32 id : {tile, other, third, tile}) {
            bool v = false;
            const DBReader::TTileData* h = m_pCache->GetTile(id, v, DBReader::eDBAccessShared);
            if (!h || h->m_uiID != id || !v)
                ++wrong;
            uint32 stamp = 0;
            if (!m_pCache->IsTileCached(id, stamp, nullptr))
                ++wrong;
        }
    });
    lookup.join();
    Storage().UnlockStorage();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(Storage().m_nLockWaits.load(), 0) << "a hit waited for the storage lock";
}

} // namespace MapCacheThreads_test
} // namespace
