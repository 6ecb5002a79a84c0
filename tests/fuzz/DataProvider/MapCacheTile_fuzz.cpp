// A tile record from outside bytes through the map cache: its header looked up on the shared and
// a client's own slot, every param id's section read through the reader, and the best loadable
// tile asked for without requests. Input:
//
//   where (bit 0: the online cache, else a region) | record bytes
//
// A lookup always answers the tile's own id; a section read succeeds exactly when the header
// announces it and the record holds all of it, and then hands out exactly those bytes.
#include <DataProvider/Cache/MapCache.h>
#include <Platform/IO/MemStream.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/FuzzPlatform.h"
#include "support/TileStorageTestSupport.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

using qorfuzz::Check;

struct TWorld {
    TWorld()
    {
        reader = std::make_unique<qortest::TileReader>();
        reader->Storage().m_bKeepReads = false;
        DBReader::RegisterDBReaderSingleton(reader->Reader().shared_from_this());
        cache = dp::cache::CMapCache::Produce();
    }
    std::unique_ptr<qortest::TileReader> reader;
    pz::shared_ptr<dp::cache::CMapCache> cache;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TWorld* world = new TWorld();
    if (!world->reader->IsValid() || !world->cache || size < 1)
        return 0;
    const uint32 tileId = qttools::TTileIdOps::BuildID(1, 2, 12);
    const std::vector<uint8_t> record(data + 1, data + size);
    world->reader->Storage().Put(tileId, record,
                                 (data[0] & 1) ? DBReader::eLocationOnlineCache : DBReader::eLocationRegionMap);
    dp::cache::CMapCache& cache = *world->cache;
    cache.FlushCaches(); // the previous input's header goes

    bool valid = false;
    const DBReader::TTileData* shared = cache.GetTile(tileId, valid, DBReader::eDBAccessShared);
    Check(shared && shared->m_uiID == tileId);
    if (!valid)
        Check(shared->m_Flags == 0);
    Check(cache.InitTileAccess(false, DBReader::eDBAccessRouting));
    bool own = false;
    const DBReader::TTileData* routing = cache.GetTile(tileId, own, DBReader::eDBAccessRouting);
    Check(routing && routing->m_uiID == tileId && own == valid);

    const DBReader::TTileData header = *shared;
    for (uint32 param = 1; param <= 9; ++param) {
        uint32 offset = 0, length = 0;
        dp::cache::CMapCache::GetOffsetAndSize(header, param, offset, length);
        pz::BinMem out;
        const bool read = cache.GetTile(tileId, param, out, false);
        const bool whole = length != 0 && uint64(offset) + length <= record.size();
        Check(read == whole);
        if (read)
            Check(uint32(out.GetSize()) == length && std::memcmp(out.GetBuffer(), record.data() + offset, length) == 0);
        uint32 best = 0;
        const dp::TTileId id = cache.GetBestLoadableTileId(tileId, param, best, 4);
        Check(id == 0 || id == tileId || qttools::TTileIdOps::GetLevel(uint32(id)) < 12);
    }
    uint32 stamp = 1;
    Check(cache.IsTileCached(tileId, stamp, nullptr) == valid && stamp == 0);
    Check(!cache.IsDataExpected());
    return 0;
}
