// The map cache's tile headers: one LRU cache per access slot with a two-entry shortcut in front,
// filled from the first bytes of each tile record.
#include <DataProvider/Cache/MapCache.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>

#include <utility>

namespace dp {
namespace cache {

namespace mapcacheheaders_detail {

// The records handed out for the shared slots: the shared cache's entry may be evicted and
// refilled by another thread as soon as its lock is released, a copy cannot. A reader holds one
// tile's header while it looks up others (a string tile, a sign's target), so each thread keeps a
// small ring keyed by cache and tile id, the least recently used record going first: a caller's
// pointer stays valid while it looks up at most kThreadHeaders - 1 other tiles.
constexpr size_t kThreadHeaders = 8;

struct TThreadHeaders {
    const CMapCache* owner[kThreadHeaders] = {};
    uint64 used[kThreadHeaders] = {};
    CMapCache::TTileHeader header[kThreadHeaders] = {};
    uint64 clock = 0;
};

CMapCache::TTileHeader& ThreadHeader(const CMapCache* cache, uint32 tileId)
{
    static thread_local TThreadHeaders ring;
    size_t oldest = 0;
    for (size_t i = 0; i < kThreadHeaders; ++i) {
        if (ring.owner[i] == cache && ring.header[i].m_uiID == tileId) {
            ring.used[i] = ++ring.clock;
            return ring.header[i];
        }
        if (ring.used[i] < ring.used[oldest])
            oldest = i;
    }
    ring.owner[oldest] = cache;
    ring.used[oldest] = ++ring.clock;
    return ring.header[oldest];
}

const DBReader::TReaderCustomization kOwnReads{DBReader::eDBAccessShared, nullptr, nullptr};

} // namespace mapcacheheaders_detail

uint32 CMapCache::GetLevel(uint32 tileId)
{
    uint32 level = 12;
    while (level > 0 && (tileId & 0x80000000u) == 0) {
        tileId <<= 2;
        --level;
    }
    return level;
}

void CMapCache::GetOffsetAndSize(const DBReader::TTileData& header, uint32 paramId, uint32& offset, uint32& size)
{
    offset = 0xFFFFFFFFu;
    size = 0;
    DBReader::TTileSection section;
    switch (paramId) {
    case 1:
    case 5:
    case 6:
    case 9:
        section = (header.m_Flags & 0x04u) ? DBReader::eTileSectionUpperLinks : DBReader::eTileSectionLinks;
        break;
    case 2:
    case 7:
        section = DBReader::eTileSectionAreas;
        break;
    case 3:
    case 8:
        section = DBReader::eTileSectionNodes;
        break;
    case 4:
        section = DBReader::eTileSectionBuildings;
        break;
    default:
        PZ_ASSERT(false);
        return;
    }
    if (!header.HasSection(section))
        return;
    offset = header.m_SectionOffset[section];
    size = header.m_SectionSize[section];
}

CMapCache::THeaderCache& CMapCache::CacheOf(DBReader::TDBAccessSlot slot) const
{
    switch (slot) {
    case DBReader::eDBAccessRouting:
        return m_headerCaches[1];
    case DBReader::eDBAccessSearch:
        return m_headerCaches[2];
    default:
        return m_headerCaches[0];
    }
}

void CMapCache::ClearCache(THeaderCache& cache)
{
    cache.lru.clear();
    cache.last = nullptr;
    cache.previous = nullptr;
}

void CMapCache::ReadTileHeader(uint32 tileId, TTileHeader& header) const
{
    header = TTileHeader();
    header.m_uiID = tileId;
    header.m_Level = uint8(GetLevel(tileId));
    const pz::shared_ptr<DBReader::CDBReader> reader = GetDBReader();
    bool found = false;
    // The reader's own header read: 128 bytes of the whole record, parsed in the cache layout
    // when they came from the online cache; id, level and envelope set first.
    const bool parsed = reader && reader->GetTile(tileId, header, found, mapcacheheaders_detail::kOwnReads) != nullptr;
    if (parsed && found) {
        header.m_HeaderFlags = 1;
        return;
    }
    // A record that could not be parsed announces no section.
    header.m_Flags = 0;
    header.m_HeaderFlags = 0;
}

const CMapCache::TTileHeader* CMapCache::FindTileHeader(THeaderCache& cache, uint32 tileId) const
{
    // A plain load first: the exchange is a locked instruction on every lookup otherwise.
    if (cache.flushPending.load(std::memory_order_acquire) && cache.flushPending.exchange(false))
        ClearCache(cache);
    if (cache.last && cache.last->m_Value.m_uiID == tileId)
        return &cache.last->m_Value;
    if (cache.previous && cache.previous->m_Value.m_uiID == tileId) {
        std::swap(cache.last, cache.previous);
        return &cache.last->m_Value;
    }
    const THeaderLru::iterator found = cache.lru.get(tileId, true);
    if (!found)
        return nullptr;
    cache.previous = cache.last;
    cache.last = found;
    return &found->m_Value;
}

const CMapCache::TTileHeader* CMapCache::GetTileHeader(THeaderCache& cache, uint32 tileId) const
{
    if (const TTileHeader* found = FindTileHeader(cache, tileId))
        return found;
    THeaderLru::iterator itCache = nullptr;
    const bool cached = cache.lru.cache(tileId, itCache, true);
    PZ_ASSERT(itCache != nullptr);
    if (!itCache)
        return nullptr;
    if (!cached)
        ReadTileHeader(tileId, itCache->m_Value);
    if (itCache != cache.last) {
        cache.previous = cache.last;
        cache.last = itCache;
    }
    return &itCache->m_Value;
}

bool CMapCache::CopyTileHeader(uint32 tileId, DBReader::TDBAccessSlot slot, TTileHeader& header) const
{
    THeaderCache& cache = CacheOf(slot);
    const TTileHeader* found = nullptr;
    if (&cache == &m_headerCaches[0]) {
        // A hit needs the header lock alone: lookups do not wait behind storage writes.
        {
            pz::ThreadSyncLock lock(m_headerSync);
            found = FindTileHeader(cache, tileId);
            if (found)
                header = *found;
        }
        if (!found) {
            // A miss reads under both, the reader's storage lock first: the storage tells of
            // deleted zones (which take the header lock) with its own lock held. The header may
            // have been read meanwhile: GetTileHeader looks again.
            const pz::shared_ptr<DBReader::CDBReader> reader = GetDBReader();
            DBReader::CStorageSync storage(reader.get());
            pz::ThreadSyncLock lock(m_headerSync);
            found = GetTileHeader(cache, tileId);
            if (found)
                header = *found;
        }
    } else {
        found = GetTileHeader(cache, tileId);
        if (found)
            header = *found;
    }
    if (found)
        return true;
    header = TTileHeader();
    header.m_uiID = tileId;
    header.m_Level = uint8(GetLevel(tileId));
    return false;
}

bool CMapCache::IsHeaderValid(uint32 tileId, DBReader::TDBAccessSlot slot) const
{
    TTileHeader header;
    return CopyTileHeader(tileId, slot, header) && header.IsValid();
}

const DBReader::TTileData* CMapCache::GetDBTileHeader(uint64 tileId) const
{
    TTileHeader& header = mapcacheheaders_detail::ThreadHeader(this, uint32(tileId));
    return CopyTileHeader(uint32(tileId), DBReader::eDBAccessShared, header) && header.IsValid() ? &header : nullptr;
}

bool CMapCache::InitTileAccess(bool large, DBReader::TDBAccessSlot slot)
{
    THeaderCache& cache = CacheOf(slot);
    bool sized;
    if (&cache == &m_headerCaches[0]) {
        pz::ThreadSyncLock lock(m_headerSync);
        cache.last = cache.previous = nullptr;
        sized = cache.lru.resize(large ? kLargeHeaderCache : kSmallHeaderCache, true, 0.5f, true);
    } else {
        // Resizing drops every entry: a pending flush is done with it.
        cache.flushPending.store(false);
        cache.last = cache.previous = nullptr;
        sized = cache.lru.resize(large ? kLargeHeaderCache : kSmallHeaderCache, true, 0.5f, true);
    }
    if (!sized)
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "DataProvider").LogA("<%s><%s> Failed", "DataProvider", PZ_FUNC_NAME);
    return sized;
}

const DBReader::TTileData* CMapCache::GetTile(uint32 tileId, bool& valid, DBReader::TDBAccessSlot slot)
{
    THeaderCache& cache = CacheOf(slot);
    if (&cache != &m_headerCaches[0]) {
        // Caches 1 and 2 belong to the calling thread: their entry stays until its next call.
        const TTileHeader* header = GetTileHeader(cache, tileId);
        valid = header && header->IsValid();
        return header;
    }
    TTileHeader& copy = mapcacheheaders_detail::ThreadHeader(this, tileId);
    const bool found = CopyTileHeader(tileId, slot, copy);
    valid = found && copy.IsValid();
    return found ? &copy : nullptr;
}

void CMapCache::DropTileHeader(uint32 tileId)
{
    pz::ThreadSyncLock lock(m_headerSync);
    THeaderCache& cache = m_headerCaches[0];
    if (cache.last && cache.last->m_Value.m_uiID == tileId) {
        cache.last = cache.previous;
        cache.previous = nullptr;
    } else if (cache.previous && cache.previous->m_Value.m_uiID == tileId) {
        cache.previous = nullptr;
    }
    TTileHeader* dropped = nullptr;
    cache.lru.erase(tileId, dropped);
}

void CMapCache::FlushCaches()
{
    {
        pz::ThreadSyncLock lock(m_requestSync);
        m_pendingTiles.clear();
        m_queuedTiles.clear();
    }
    {
        pz::ThreadSyncLock lock(m_headerSync);
        ClearCache(m_headerCaches[0]);
    }
    // Caches 1 and 2 are their client threads' alone: each empties its own at its next lookup.
    m_headerCaches[1].flushPending.store(true);
    m_headerCaches[2].flushPending.store(true);
}

} // namespace cache
} // namespace dp
