#pragma once
// Loader of link draw data for the junction model builder: decodes a link's record (points,
// flags, class, names, signs, speed limits, lanes, country) into its current record and keeps
// the decoded links in a small LRU cache keyed by the 64-bit link id. One loader per route
// description; not for two threads at once.
#include <DBReader/LinkAllData.h>
#include <Platform/Alloc/BlockAlloc.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Containers/data_cache.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Types.h>

class CDBTools;

class CLinkDD : public pzAlloc {
public:
    typedef pz::data_cache<DBReader::TLinkAllData, 1, unsigned long, pz::_cache_hfnct<unsigned long>> TCache;

    // cacheSize: the number of decoded links kept.
    CLinkDD(CDBTools& tools, unsigned int cacheSize);
    ~CLinkDD();
    CLinkDD(const CLinkDD&) = delete;
    CLinkDD& operator=(const CLinkDD&) = delete;

    // Makes link (tileId, offset) current; pointsOnly replaces only the point count and points and
    // keeps every other field of the previous full load. false when the link cannot be read.
    bool LoadDD(uint32 offset, uint32 tileId, bool pointsOnly);
    // Loads the cache answered and loads that went to the map, since the loader was made.
    uint64 Hits() const { return m_nHits; }
    uint64 Misses() const { return m_nMisses; }

    // The link read last; its points refer to m_pPoints.
    DBReader::TLinkAllData m_current;
    // Room for the reader's largest link.
    pz::Vec2<int>* m_pPoints = nullptr;
    // The point buffer and the cached records' points.
    pz::BlockAllocMgr::PAllocator m_allocator;
    TCache m_cache;
    CDBTools* m_pTools;
    // The number of entries kept: the cache's own room is rounded up.
    unsigned int m_nCacheSize;

private:
    void KeepCacheSize(TCache::iterator fresh);

    uint64 m_nHits = 0;
    uint64 m_nMisses = 0;
};
