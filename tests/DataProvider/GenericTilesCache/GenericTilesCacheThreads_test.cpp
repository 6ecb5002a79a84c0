#include <DataProvider/GenericTilesCache/GenericTilesCache.h>
#include <DataProvider/GenericTilesCache/GenericTilesCacheImpl.h>

#include "support/Eventually.h"
#include "support/GenericTilesCacheModel.h"
#include "support/GenericTilesCacheTestSupport.h"
#include "support/StartGate.h"

#include <QTreeTools/QTreeIdOps.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace GenericTilesCacheThreads_test {

using dp::cache::CGenericTilesCache;
using dp::cache::TCacheParams;
using Bytes = std::vector<unsigned char>;

constexpr int kThreads = 8;

using qortest::GtcModelMem;
using qortest::GtcModelSize;
using qortest::GtcModelVersion;

// A page file whose first read after a seek to a gated offset waits until the test opens it.
class GatedBinFile : public pz::BinFile {
public:
    void Gate(long offset)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Gated.push_back(offset);
    }
    bool Seek(long offset, PSeekPos origin) override
    {
        m_Offset = origin == eSeekStart ? offset : -1;
        return pz::BinFile::Seek(offset, origin);
    }
    unsigned long Read(void* dst, unsigned long n) override
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        auto at = std::find(m_Gated.begin(), m_Gated.end(), m_Offset);
        if (at != m_Gated.end()) {
            m_Gated.erase(at);
            m_Reached.push_back(m_Offset);
            m_Changed.notify_all();
            const long offset = m_Offset;
            m_Changed.wait(lock, [&] { return std::find(m_Opened.begin(), m_Opened.end(), offset) != m_Opened.end(); });
        }
        lock.unlock();
        return pz::BinFile::Read(dst, n);
    }
    // Whether a read at offset came to its gate within the deadline (which only bounds a hang).
    bool WaitReached(long offset)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Changed.wait_for(lock, std::chrono::seconds(20), [&] {
            return std::find(m_Reached.begin(), m_Reached.end(), offset) != m_Reached.end();
        });
    }
    void Open(long offset)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Opened.push_back(offset);
        m_Changed.notify_all();
    }

private:
    long m_Offset = -1; // under the cache's storage lock
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<long> m_Gated, m_Reached, m_Opened;
};

// What a thread's tiles hold: the payload version and the stamp; absent tiles are not listed.
struct TState {
    uint32 version;
    uint32 stamp;
    bool operator<(const TState& o) const { return version != o.version ? version < o.version : stamp < o.stamp; }
    bool operator==(const TState& o) const { return version == o.version && stamp == o.stamp; }
};

struct TModel {
    std::map<uint64, TState> tiles;
    std::map<uint64, std::set<TState>> history; // every state a tile ever had
    std::map<uint64, uint32> nextVersion;
};

class GenericTilesCacheThreads : public qortest::GenericTilesCacheTest {
protected:
    bool Open(CGenericTilesCache& c)
    {
        TCacheParams p = CGenericTilesCache::DefaultParams();
        p.m_pageSize = 1024;
        // More entries than threads, fewer than zones: lookups evict, and never find all pinned.
        p.m_zonesCacheSize = kThreads + 1;
        const std::u16string folder(m_Folder.begin(), m_Folder.end());
        return c.OpenCache(pz::StringW(folder.c_str()), pz::StringW(u"cache"), p);
    }
    static std::vector<uint64> TilesOf(int t) { return qortest::GtcModelTilesOf(t); }
    static bool Read(CGenericTilesCache& c, uint64 tile, Bytes& bytes, uint32& stamp)
    {
        return qortest::GtcModelRead(c, tile, bytes, stamp);
    }

    // Random operations on the thread's own tiles, each checked against its model.
    static void Run(CGenericTilesCache& c, int t, uint32 seed, int ops, TModel& model)
    {
        std::mt19937 rnd(seed);
        const std::vector<uint64> tiles = TilesOf(t);
        for (int i = 0; i < ops; ++i) {
            const uint64 tile = tiles[rnd() % tiles.size()];
            auto at = model.tiles.find(tile);
            const bool present = at != model.tiles.end();
            switch (rnd() % 6) {
            case 0:
            case 1: {
                const uint32 v = ++model.nextVersion[tile];
                const Bytes b = GtcModelVersion(tile, v);
                ASSERT_TRUE(c.AddCachedTile(tile, GtcModelMem(b), static_cast<uint32>(b.size()), v)) << tile;
                model.tiles[tile] = {v, v};
                model.history[tile].insert({v, v});
                break;
            }
            case 2: {
                Bytes b;
                uint32 stamp = 0;
                const bool found = Read(c, tile, b, stamp);
                ASSERT_EQ(found, present) << tile;
                if (found) {
                    EXPECT_EQ(stamp, at->second.stamp);
                    EXPECT_EQ(b, GtcModelVersion(tile, at->second.version)) << tile;
                }
                break;
            }
            case 3: {
                const uint32 stamp = 1000000 + static_cast<uint32>(rnd() % 1000);
                ASSERT_EQ(c.UpdateCachedTileStamp(tile, stamp), present) << tile;
                if (present) {
                    at->second.stamp = stamp;
                    model.history[tile].insert(at->second);
                }
                break;
            }
            case 4:
                ASSERT_EQ(c.DelCachedTile(tile), present) << tile;
                if (present)
                    model.tiles.erase(at);
                break;
            default: {
                int64 watch = -1;
                const uint32 pages = c.GetImpl()->RelCachedTile(tile, watch);
                const uint32 size = present ? GtcModelSize(tile, at->second.version) : 0;
                EXPECT_EQ(pages, dp::cache::CGenericTilesCacheImpl::GetTilePagesCount(size, 1024)) << tile;
                break;
            }
            }
        }
    }
    static void RunAll(CGenericTilesCache& c, uint32 round, int ops, std::vector<TModel>& models)
    {
        qortest::StartGate gate(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                gate.Arrive();
                Run(c, t, round * 100 + static_cast<uint32>(t), ops, models[static_cast<size_t>(t)]);
            });
        for (std::thread& th : threads)
            th.join();
    }
};

// Eight threads against a model, with clean reopens and crashes (no commit) in between: a tile
// reads back as last written, or after a crash as one of its earlier states or absent.
TEST_F(GenericTilesCacheThreads, RandomOperationsMatchTheModel)
{
    std::vector<TModel> models(kThreads);
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    for (uint32 round = 0; round < 8; ++round) {
        RunAll(c, round, 400, models);
        if (HasFailure())
            return;
        const bool crash = round % 2 == 1;
        if (crash)
            c.GetImpl()->CloseCache(false);
        c.CloseCache();
        ASSERT_TRUE(Open(c)) << round;
        for (int t = 0; t < kThreads; ++t) {
            TModel& model = models[static_cast<size_t>(t)];
            for (uint64 tile : TilesOf(t)) {
                Bytes b;
                uint32 stamp = 0;
                const bool found = Read(c, tile, b, stamp);
                auto at = model.tiles.find(tile);
                if (!crash) {
                    ASSERT_EQ(found, at != model.tiles.end()) << tile;
                    if (found) {
                        EXPECT_EQ(stamp, at->second.stamp) << tile;
                        EXPECT_EQ(b, GtcModelVersion(tile, at->second.version)) << tile;
                    }
                    continue;
                }
                if (!found) {
                    model.tiles.erase(tile);
                    continue;
                }
                // An earlier state, never a mixture: the payload names its version.
                bool known = false;
                for (const TState& s : model.history[tile])
                    if (s.stamp == stamp && b == GtcModelVersion(tile, s.version)) {
                        model.tiles[tile] = s;
                        known = true;
                        break;
                    }
                EXPECT_TRUE(known) << "tile " << tile << " stamp " << stamp << " size " << b.size();
            }
        }
    }
}

// Readers through the public object while another thread closes and reopens it: each call either
// finds the tile or fails as on a closed cache, and none runs on a released or missing object.
TEST_F(GenericTilesCacheThreads, OperationsRaceCloseAndReopen)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    const uint64 tile = TilesOf(0)[0];
    const Bytes b = GtcModelVersion(tile, 1);
    ASSERT_TRUE(c.AddCachedTile(tile, GtcModelMem(b), static_cast<uint32>(b.size()), 1));
    std::atomic<bool> done{false};
    std::atomic<int> found{0};
    qortest::StartGate gate(kThreads + 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            gate.Arrive();
            while (!done.load()) {
                Bytes got;
                uint32 stamp = 0, size = 0;
                const bool hit = t % 2 ? c.IsTileCached(tile, size, stamp) : Read(c, tile, got, stamp);
                if (hit) {
                    EXPECT_EQ(stamp, 1u);
                    if (t % 2 == 0) {
                        EXPECT_EQ(got, b);
                    }
                    found.fetch_add(1);
                }
            }
        });
    gate.Arrive();
    for (int round = 0; round < 200; ++round) {
        c.CloseCache();
        EXPECT_TRUE(Open(c)) << round;
    }
    // The readers saw the open cache at least once.
    qortest::Eventually([&] { return found.load() > 0; });
    done.store(true);
    for (std::thread& th : threads)
        th.join();
    EXPECT_GT(found.load(), 0);
}

// A lookup that finds its entry damaged upgrades its zone lock before removing the entry; a writer
// that stored a new version of the tile in that gap keeps it. The interleaving is forced: the
// damaged lookup waits in its read with a second reader behind it, the add queues for writing, and
// the second reader's gate opens once the first lookup has gone for its upgrade.
TEST_F(GenericTilesCacheThreads, ReplacementStoredDuringAnUpgradeStays)
{
    struct Case {
        const char* what;
        bool get;       // the damaged lookup: GetCachedTile (CRC mismatch) or IsTileCached (invalid entry)
        long damageAt;  // from the tile's first page: a payload byte or the CRC field
    };
    const Case cases[] = {{"invalid entry", false, 1024 - 20}, {"CRC mismatch", true, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CGenericTilesCache c;
        ASSERT_TRUE(Open(c));
        dp::cache::CGenericTilesCacheImpl& impl = *c.GetImpl();
        const uint64 tile = qttools::TTileIdOps64::BuildID64(0, 0, 13);
        const uint64 other = qttools::TTileIdOps64::BuildID64(1, 0, 13); // same zone
        const Bytes first = GtcModelVersion(tile, 1), second = GtcModelVersion(tile, 2), near = GtcModelVersion(other, 1);
        ASSERT_FALSE(first.empty() || second.empty() || near.empty());
        ASSERT_TRUE(c.AddCachedTile(tile, GtcModelMem(first), static_cast<uint32>(first.size()), 1));
        ASSERT_TRUE(c.AddCachedTile(other, GtcModelMem(near), static_cast<uint32>(near.size()), 1));
        dp::cache::TTZoneTilesInfo* zone = qortest::CacheAccess::CachedZone(impl, qortest::CacheAccess::ZoneOf(impl, tile));
        ASSERT_NE(zone, nullptr);
        long tilePage = -1, otherPage = -1;
        for (const dp::cache::TTileAccess& e : zone->m_entries)
            (e.m_tileId == tile ? tilePage : otherPage) = static_cast<long>(e.m_firstPage);
        auto* file = new GatedBinFile();
        ASSERT_TRUE(qortest::CacheAccess::Install(impl, file));
        {
            std::fstream bin(File("cache.bin"), std::ios::binary | std::ios::in | std::ios::out);
            bin.seekp(tilePage + k.damageAt);
            bin.put('\x5a');
        }
        const long lookupRead = k.get ? tilePage : tilePage + 1024 - 20;
        const long secondRead = otherPage + 1024 - 20;
        file->Gate(lookupRead);
        file->Gate(secondRead);
        qortest::ScopedCaptureLog log;

        std::thread lookup([&] {
            Bytes b;
            uint32 stamp = 0, size = 0;
            EXPECT_FALSE(k.get ? Read(c, tile, b, stamp) : c.IsTileCached(tile, size, stamp));
        });
        ASSERT_TRUE(file->WaitReached(lookupRead));
        std::thread reader([&] {
            uint32 stamp = 0, size = 0;
            EXPECT_TRUE(c.IsTileCached(other, size, stamp));
        });
        ASSERT_TRUE(qortest::Eventually([&] { return zone->m_pins.load() == 2; }));
        std::thread add([&] { EXPECT_TRUE(c.AddCachedTile(tile, GtcModelMem(second), static_cast<uint32>(second.size()), 2)); });
        // The add has its read hold and waits to write: new readers are held back now.
        ASSERT_TRUE(qortest::Eventually([&] {
            if (zone->m_pins.load() != 3 || zone->m_lock.TryLockForRead() == false)
                return zone->m_pins.load() == 3;
            zone->m_lock.Unlock();
            return false;
        }));
        file->Open(lookupRead);
        ASSERT_TRUE(file->WaitReached(secondRead));
        // The mismatch is logged just before the upgrade.
        if (k.get) {
            ASSERT_TRUE(qortest::Eventually([&] { return !log.Matching("toc crc").empty(); }));
        }
        file->Open(secondRead);
        lookup.join();
        reader.join();
        add.join();

        Bytes b;
        uint32 stamp = 0;
        ASSERT_TRUE(Read(c, tile, b, stamp));
        EXPECT_EQ(stamp, 2u);
        EXPECT_EQ(b, second);
    }
}

// A change to a zone that a running commit has already flushed keeps the pending count above 0,
// so the next timer tick writes it. Forced: the commit flushes the first zone and waits at the
// second (held by the test), while a lookup on the first zone, queued behind the commit, removes
// its damaged entry.
TEST_F(GenericTilesCacheThreads, ChangeDuringCommitStaysPending)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    dp::cache::CGenericTilesCacheImpl& impl = *c.GetImpl();
    impl.Stop();
    const uint64 tiles[] = {qttools::TTileIdOps64::BuildID64(0, 0, 13), qttools::TTileIdOps64::BuildID64(4, 0, 13)};
    dp::cache::TTZoneTilesInfo* zones[2];
    for (int i = 0; i < 2; ++i) {
        const Bytes b = GtcModelVersion(tiles[i], 1);
        ASSERT_TRUE(c.AddCachedTile(tiles[i], GtcModelMem(b), static_cast<uint32>(b.size()), 1));
        zones[i] = qortest::CacheAccess::CachedZone(impl, qortest::CacheAccess::ZoneOf(impl, tiles[i]));
        ASSERT_NE(zones[i], nullptr);
    }
    // The commit visits the entries in slot order.
    const int first = zones[0] < zones[1] ? 0 : 1;
    dp::cache::TTZoneTilesInfo& flushed = *zones[first];
    dp::cache::TTZoneTilesInfo& held = *zones[1 - first];
    const uint64 tile = tiles[first];
    long page = -1;
    for (const dp::cache::TTileAccess& e : flushed.m_entries)
        page = static_cast<long>(e.m_firstPage);
    impl.CommitCacheToStorage(true);
    ASSERT_EQ(qortest::CacheAccess::Pending(impl), 0u);

    auto* file = new GatedBinFile();
    ASSERT_TRUE(qortest::CacheAccess::Install(impl, file));
    {
        std::fstream bin(File("cache.bin"), std::ios::binary | std::ios::in | std::ios::out);
        bin.seekp(page);
        bin.put('\x5a');
    }
    file->Gate(page);
    qortest::ScopedCaptureLog log;
    held.m_lock.LockForRead();
    std::thread lookup([&] {
        Bytes b;
        uint32 stamp = 0;
        EXPECT_FALSE(Read(c, tile, b, stamp));
    });
    ASSERT_TRUE(file->WaitReached(page));
    flushed.m_lock.LockForRead(); // a second reader: the lookup's upgrade must queue
    std::thread commit([&] { impl.CommitCacheToStorage(true); });
    // The commit waits to write the first zone.
    ASSERT_TRUE(qortest::Eventually([&] {
        if (!flushed.m_lock.TryLockForRead())
            return true;
        flushed.m_lock.Unlock();
        return false;
    }));
    file->Open(page);
    ASSERT_TRUE(qortest::Eventually([&] { return !log.Matching("toc crc").empty(); }));
    flushed.m_lock.Unlock();
    lookup.join(); // its change came after the first zone's flush
    held.m_lock.Unlock();
    commit.join();

    EXPECT_GT(qortest::CacheAccess::Pending(impl), 0u);
    impl.TimerEvent();
    EXPECT_EQ(qortest::CacheAccess::Pending(impl), 0u);
    EXPECT_FALSE(flushed.m_dirty);
}

// The memory count reads every zone's list room while adds grow the lists (ThreadSanitizer sees a
// read of a list being reallocated).
TEST_F(GenericTilesCacheThreads, MemSizeWhileAddsGrowTheLists)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    dp::cache::CGenericTilesCacheImpl& impl = *c.GetImpl();
    std::atomic<bool> done{false};
    std::thread adds([&] {
        for (uint32 i = 0; i < 2000; ++i) {
            const uint64 tile = qttools::TTileIdOps64::BuildID64(i % 64, i / 64, 17);
            const Bytes b = GtcModelVersion(tile, 1);
            EXPECT_TRUE(c.AddCachedTile(tile, GtcModelMem(b), static_cast<uint32>(b.size()), 1));
        }
        done.store(true);
    });
    std::size_t largest = 0;
    while (!done.load())
        largest = std::max(largest, qortest::CacheAccess::ZonesMemSize(impl));
    adds.join();
    EXPECT_GE(qortest::CacheAccess::ZonesMemSize(impl), largest);
}

// The zone root test reads the id functions of the open cache while another thread reopens it
// (ThreadSanitizer sees a read of the configuration being replaced).
TEST_F(GenericTilesCacheThreads, ZoneRootTestWhileReopening)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    const uint64 root = qttools::TTileIdOps64::BuildID64(0, 0, 11);
    ASSERT_TRUE(c.AddCachedTile(root, pz::BinMem(), 0, 1));
    std::atomic<bool> done{false};
    std::thread tests([&] {
        while (!done.load()) {
            uint64 zoneTile = 0;
            uint32 stamp = 0;
            if (c.IsTileZoneCached(qttools::TTileIdOps64::BuildID64(3, 2, 13), zoneTile, stamp)) {
                EXPECT_EQ(zoneTile, root);
            }
        }
    });
    for (int round = 0; round < 50; ++round)
        EXPECT_TRUE(Open(c)) << round;
    done.store(true);
    tests.join();
}

} // namespace GenericTilesCacheThreads_test
} // namespace
