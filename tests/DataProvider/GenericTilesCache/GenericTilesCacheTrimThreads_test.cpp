#include <DataProvider/GenericTilesCache/GenericTilesCache.h>
#include <DataProvider/GenericTilesCache/GenericTilesCacheImpl.h>

#include "support/CaptureLog.h"
#include "support/GenericTilesCacheModel.h"
#include "support/GenericTilesCacheTestSupport.h"
#include "support/StartGate.h"

#include <QTreeTools/QTreeIdOps.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace GenericTilesCacheTrimThreads_test {

using dp::cache::CGenericTilesCache;
using dp::cache::TCacheParams;
using qttools::TTileIdOps64;
using Bytes = std::vector<unsigned char>;

constexpr int kThreads = 8;
constexpr uint32 kPage = 1024;
// Tiles of no thread, of one page each, so that the cache is large enough to be trimmed.
constexpr uint32 kFillers = 1400;

using qortest::CacheAccess;
using qortest::GtcModelMem;
using qortest::GtcModelSize;
using qortest::GtcModelVersion;

uint64 Filler(uint32 i) { return TTileIdOps64::BuildID64(i % 128, 64 + i / 128, 13); }

// A tile's last state; absent: known to be gone. A present tile may still have been trimmed.
struct TState {
    uint32 version = 0;
    uint32 stamp = 0;
    bool operator<(const TState& o) const { return version != o.version ? version < o.version : stamp < o.stamp; }
};

struct TModel {
    std::map<uint64, TState> tiles;             // may be present
    std::map<uint64, std::set<TState>> history; // every state a tile ever had
    std::map<uint64, uint32> nextVersion;
};

class GenericTilesCacheTrimThreads : public qortest::GenericTilesCacheTest {
protected:
    bool Open(CGenericTilesCache& c, const char16_t* name = u"cache")
    {
        TCacheParams p = CGenericTilesCache::DefaultParams();
        p.m_pageSize = kPage;
        // Room for the eight threads, the trim and the check: an add never finds all pinned.
        p.m_zonesCacheSize = 2 * kThreads;
        const std::u16string folder(m_Folder.begin(), m_Folder.end());
        return c.OpenCache(pz::StringW(folder.c_str()), pz::StringW(name), p);
    }
    static void AddFillers(CGenericTilesCache& c)
    {
        const Bytes b(kPage - 20, 0x33);
        for (uint32 i = 0; i < kFillers; ++i)
            c.AddCachedTile(Filler(i), GtcModelMem(b), static_cast<uint32>(b.size()), i);
    }
    static std::vector<uint64> TilesOf(int t) { return qortest::GtcModelTilesOf(t); }
    static bool Read(CGenericTilesCache& c, uint64 tile, Bytes& bytes, uint32& stamp)
    {
        return qortest::GtcModelRead(c, tile, bytes, stamp);
    }
    // Writes may be cut short and trims remove tiles, so any operation may find its tile gone;
    // a tile found must be exactly its last state.
    static void Run(CGenericTilesCache& c, int t, uint32 seed, int ops, TModel& model)
    {
        std::mt19937 rnd(seed);
        const std::vector<uint64> tiles = TilesOf(t);
        for (int i = 0; i < ops; ++i) {
            const uint64 tile = tiles[rnd() % tiles.size()];
            auto at = model.tiles.find(tile);
            const bool maybe = at != model.tiles.end();
            switch (rnd() % 6) {
            case 0:
            case 1: {
                const uint32 v = ++model.nextVersion[tile];
                const Bytes b = GtcModelVersion(tile, v);
                if (c.AddCachedTile(tile, GtcModelMem(b), static_cast<uint32>(b.size()), v)) {
                    model.tiles[tile] = {v, v};
                    model.history[tile].insert({v, v});
                } else if (maybe) {
                    model.tiles.erase(at);
                }
                break;
            }
            case 2: {
                Bytes b;
                uint32 stamp = 0;
                if (Read(c, tile, b, stamp)) {
                    ASSERT_TRUE(maybe) << tile;
                    EXPECT_EQ(stamp, at->second.stamp) << tile;
                    EXPECT_EQ(b, GtcModelVersion(tile, at->second.version)) << tile;
                } else if (maybe) {
                    model.tiles.erase(at);
                }
                break;
            }
            case 3: {
                const uint32 stamp = 1000000 + static_cast<uint32>(rnd() % 1000);
                if (c.UpdateCachedTileStamp(tile, stamp)) {
                    ASSERT_TRUE(maybe) << tile;
                    at->second.stamp = stamp;
                    model.history[tile].insert(at->second);
                } else if (maybe) {
                    model.tiles.erase(at);
                }
                break;
            }
            case 4:
                if (c.DelCachedTile(tile)) {
                    ASSERT_TRUE(maybe) << tile;
                }
                if (maybe)
                    model.tiles.erase(at);
                break;
            default: {
                int64 watch = -1;
                c.GetImpl()->RelCachedTile(tile, watch);
                break;
            }
            }
        }
    }
    // Reads every tile until a pass finds nothing broken (a broken tile's removal frees its
    // pages, which may break another); after a crash a found tile is one of its earlier states.
    static void Settle(CGenericTilesCache& c, std::vector<TModel>& models, bool crash)
    {
        for (int pass = 0; pass < 50; ++pass) {
            bool changed = false;
            for (int t = 0; t < kThreads; ++t) {
                TModel& model = models[static_cast<size_t>(t)];
                for (uint64 tile : TilesOf(t)) {
                    Bytes b;
                    uint32 stamp = 0;
                    auto at = model.tiles.find(tile);
                    if (!Read(c, tile, b, stamp)) {
                        if (at != model.tiles.end()) {
                            model.tiles.erase(at);
                            changed = true;
                        }
                        continue;
                    }
                    if (!crash) {
                        ASSERT_NE(at, model.tiles.end()) << tile;
                        EXPECT_EQ(stamp, at->second.stamp) << tile;
                        EXPECT_EQ(b, GtcModelVersion(tile, at->second.version)) << tile;
                        continue;
                    }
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
            for (uint32 i = 0; i < kFillers; ++i) {
                pz::BinMem out;
                uint32 stamp = 0;
                uint32 size = 0;
                if (c.IsTileCached(Filler(i), size, stamp) && !c.GetCachedTile(Filler(i), out, stamp))
                    changed = true;
            }
            if (!changed)
                return;
        }
        ADD_FAILURE() << "reads never settled";
    }
};

// Eight threads against their models while another trims on 1 ms budgets and a third checks the
// cache, with about one write in seven cut short; crashes and clean reopens between the rounds.
// At the end, with plain writes again, the cache is consistent.
TEST_F(GenericTilesCacheTrimThreads, TrimsAndChecksBesideWritersOnAFullingDisk)
{
    std::srand(7);
    std::vector<TModel> models(kThreads);
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    for (uint32 round = 0; round < 6; ++round) {
        AddFillers(c);
        c.RandomOutOfSpace(7);
        std::atomic<int> running{kThreads};
        std::atomic<int> trims{0};
        std::atomic<int> checks{0};
        qortest::StartGate gate(kThreads + 2);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                gate.Arrive();
                Run(c, t, round * 100 + static_cast<uint32>(t), 300, models[static_cast<size_t>(t)]);
                running.fetch_sub(1);
            });
        threads.emplace_back([&] {
            gate.Arrive();
            while (running.load() > 0 || trims.load() == 0) {
                const pz::pair<bool, unsigned long> r = c.TrimStorage(0.05, 1, false, true);
                if (r.first)
                    trims.fetch_add(1);
            }
        });
        threads.emplace_back([&] {
            gate.Arrive();
            while (running.load() > 0 || checks.load() == 0) {
                c.IntegrityCheck();
                checks.fetch_add(1);
            }
        });
        for (std::thread& th : threads)
            th.join();
        if (HasFailure())
            return;
        const bool crash = round % 2 == 1;
        if (crash)
            c.SuddenDeath();
        c.CloseCache();
        ASSERT_TRUE(Open(c)) << round;
        c.RandomOutOfSpace(0);
        Settle(c, models, crash);
    }
    c.CloseCache();
    ASSERT_TRUE(Open(c));
    EXPECT_TRUE(c.IntegrityCheck());
}

// Readers and writers run while the cache is dropped again and again: the drop waits for the
// operations that pin zones, and they find the cache reopened (or briefly empty), never freed.
TEST_F(GenericTilesCacheTrimThreads, DropWaitsForRunningOperations)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    const Bytes info(100, 9);
    ASSERT_TRUE(c.AddCachedTile(1, GtcModelMem(info), 100, 77));
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const std::vector<uint64> tiles = TilesOf(t);
            for (uint32 i = 0; !stop.load(); ++i) {
                const uint64 tile = tiles[i % tiles.size()];
                const Bytes b = GtcModelVersion(tile, i);
                c.AddCachedTile(tile, GtcModelMem(b), static_cast<uint32>(b.size()), i);
                Bytes got;
                uint32 stamp = 0;
                if (Read(c, tile, got, stamp)) {
                    EXPECT_EQ(got, GtcModelVersion(tile, stamp)) << tile;
                }
            }
        });
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(c.GetImpl()->DropCache()) << i;
    stop.store(true);
    for (std::thread& th : threads)
        th.join();
    Bytes got;
    uint32 stamp = 0;
    ASSERT_TRUE(Read(c, 1, got, stamp));
    EXPECT_EQ(got, info);
    EXPECT_EQ(stamp, 77u);
}

// A writer appends level-2 tiles (a zone no trim selects) while trims end again and again: the
// cut at a trim's end never takes a page the writer appended meanwhile, nor does the rollback
// of a write cut short on a filling disk.
TEST_F(GenericTilesCacheTrimThreads, FinalCutNeverTakesAnAppendedPage)
{
    const struct {
        const char16_t* name;
        uint32 outOfSpace;
    } cases[] = {{u"cache0", 0}, {u"cache1", 0}, {u"cache2", 3}, {u"cache3", 3}, {u"cache4", 3}, {u"cache5", 3}};
    for (const auto& k : cases) {
        CGenericTilesCache c;
        ASSERT_TRUE(Open(c, k.name));
        AddFillers(c);
        c.RandomOutOfSpace(k.outOfSpace);
        qortest::ScopedCaptureLog log;
        std::atomic<bool> done{false};
        std::vector<uint64> written;
        std::thread writer([&] {
            for (uint32 y = 0; y < 12; ++y)
                for (uint32 x = 0; x < 24; ++x) {
                    const uint64 tile = TTileIdOps64::BuildID64(x, y, 2);
                    const Bytes b(kPage - 20, static_cast<unsigned char>(x + y));
                    if (c.AddCachedTile(tile, GtcModelMem(b), static_cast<uint32>(b.size()), x + 100 * y))
                        written.push_back(tile);
                }
            done.store(true);
        });
        int trims = 0;
        while (!done.load() || trims == 0) {
            // Every trim starts with free pages at the end and cuts them at its end.
            for (uint32 i = 0; i < 8; ++i)
                c.DelCachedTile(Filler(kFillers - 1 - (static_cast<uint32>(trims) * 8 + i) % kFillers));
            if (c.TrimStorage(0.01, 0, false, true).first)
                ++trims;
        }
        writer.join();
        if (!k.outOfSpace) {
            EXPECT_EQ(written.size(), 288u);
        }
        // A relocation cut short on the full disk drops its tile, as it must.
        std::set<uint64> dropped;
        for (const qortest::LogLine& line : log.Snapshot()) {
            const std::size_t at = line.text.find("could not update tile ");
            if (at != std::string::npos)
                dropped.insert(std::strtoull(line.text.c_str() + at + 22, nullptr, 10));
        }
        for (uint64 tile : written) {
            if (dropped.count(tile))
                continue;
            Bytes got;
            uint32 stamp = 0;
            EXPECT_TRUE(Read(c, tile, got, stamp)) << tile;
        }
    }
}

// Readers on four threads beside a writer that deletes and re-adds tiles and a thread that trims
// on 1 ms budgets (the reads run side by side, not under the storage lock): every read of a tile
// that no one deletes finds it whole, wherever the trim has moved it, and a tile of the writer
// that is found reads as written. The kept tiles lie in the zone of the first levels, which no
// trim selects, and are added last, at the end of the file, so that the trims move them.
TEST_F(GenericTilesCacheTrimThreads, ReadersBesideAWriterAndTrimsReadWholeTiles)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    // One or two pages, the same bytes whenever the writer adds the tile again.
    const auto fillerBytes = [](uint32 i) { return Bytes(kPage - 20 + (i % 2) * 500, static_cast<unsigned char>(i * 7 + 1)); };
    for (uint32 i = 0; i < kFillers; ++i) {
        const Bytes b = fillerBytes(i);
        ASSERT_TRUE(c.AddCachedTile(Filler(i), GtcModelMem(b), static_cast<uint32>(b.size()), i));
    }
    // The 21 tiles of levels 0 to 2, of two to nine pages each.
    std::vector<uint64> kept;
    for (uint32 level = 0; level <= 2; ++level)
        for (uint32 y = 0; y < (1u << level); ++y)
            for (uint32 x = 0; x < (1u << level); ++x)
                kept.push_back(TTileIdOps64::BuildID64(x, y, level));
    const auto keptBytes = [](std::size_t k) { return Bytes(1500 + 1000 * (k % 8), static_cast<unsigned char>(k * 13 + 5)); };
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const Bytes b = keptBytes(k);
        ASSERT_TRUE(c.AddCachedTile(kept[k], GtcModelMem(b), static_cast<uint32>(b.size()), static_cast<uint32>(k)));
    }
    c.GetImpl()->CommitCacheToStorage(false);

    std::atomic<bool> done{false};
    std::atomic<uint32> relocated{0};
    std::thread trimmer([&] {
        for (int trims = 0; trims < 6;) {
            if (c.TrimStorage(0.03, 1, false, true).first) {
                ++trims;
                relocated += c.GetImpl()->GetTrimData().m_relocatedPages;
            }
        }
        done.store(true);
    });
    std::thread writer([&] {
        std::mt19937 rnd(7);
        while (!done.load()) {
            const uint32 i = static_cast<uint32>(rnd() % kFillers);
            uint32 size = 0, stamp = 0;
            if (rnd() % 3 == 0) {
                c.DelCachedTile(Filler(i));
            } else if (!c.IsTileCached(Filler(i), size, stamp)) {
                const Bytes b = fillerBytes(i);
                c.AddCachedTile(Filler(i), GtcModelMem(b), static_cast<uint32>(b.size()), i);
            }
        }
    });
    std::vector<std::thread> readers;
    std::atomic<int> keptMissing{0}, keptWrong{0}, fillersWrong{0};
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            std::mt19937 rnd(100 + static_cast<uint32>(t));
            while (!done.load()) {
                Bytes b;
                uint32 stamp = 0;
                const std::size_t k = rnd() % kept.size();
                if (!Read(c, kept[k], b, stamp))
                    ++keptMissing;
                else if (stamp != k || b != keptBytes(k))
                    ++keptWrong;
                const uint32 i = static_cast<uint32>(rnd() % kFillers);
                if (Read(c, Filler(i), b, stamp) && (stamp != i || b != fillerBytes(i)))
                    ++fillersWrong;
            }
        });
    trimmer.join();
    writer.join();
    for (std::thread& r : readers)
        r.join();
    EXPECT_EQ(keptMissing.load(), 0);
    EXPECT_EQ(keptWrong.load(), 0);
    EXPECT_EQ(fillersWrong.load(), 0);
    EXPECT_GT(relocated.load(), 0u);
    for (std::size_t k = 0; k < kept.size(); ++k) {
        Bytes b;
        uint32 stamp = 0;
        EXPECT_TRUE(Read(c, kept[k], b, stamp) && stamp == k && b == keptBytes(k)) << k;
    }
    c.GetImpl()->CommitCacheToStorage(false);
    EXPECT_TRUE(c.IntegrityCheck());
}

// Changing the page file stream waits for an operation under way, which may use the old one.
TEST_F(GenericTilesCacheTrimThreads, StreamChangeWaitsForRunningOperations)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    dp::cache::CGenericTilesCacheImpl& impl = *c.GetImpl();
    pz::ReadWriteSync& gate = CacheAccess::Gate(impl);
    const pz::BinFile* before = &CacheAccess::Storage(impl);
    gate.LockForRead(); // an operation under way
    std::thread change([&] { c.RandomOutOfSpace(3); });
    // A read hold is refused once a writer waits; the deadline only bounds a hang.
    bool waiting = false;
    for (int i = 0; i < 10000 && !waiting; ++i) {
        if (gate.TryLockForRead())
            gate.Unlock();
        else
            waiting = true;
        if (!waiting)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(waiting);
    EXPECT_EQ(&CacheAccess::Storage(impl), before);
    gate.Unlock();
    change.join();
    EXPECT_NE(&CacheAccess::Storage(impl), before);
    c.RandomOutOfSpace(0);
}

} // namespace GenericTilesCacheTrimThreads_test
} // namespace
