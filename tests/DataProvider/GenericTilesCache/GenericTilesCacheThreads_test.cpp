#include <DataProvider/GenericTilesCache/GenericTilesCache.h>
#include <DataProvider/GenericTilesCache/GenericTilesCacheImpl.h>

#include "support/GenericTilesCacheModel.h"
#include "support/GenericTilesCacheTestSupport.h"
#include "support/StartGate.h"

#include <QTreeTools/QTreeIdOps.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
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

} // namespace GenericTilesCacheThreads_test
} // namespace
