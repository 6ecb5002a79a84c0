// The link draw data loader: decoded links of the route description in a small LRU cache.
#include <Routing/Description/LinkDD.h>

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>

#include <cstring>
#include <memory>
#include <new>

namespace {

// Points, flags, class, names, signs, speed limits and lanes; not the country's code (0x2000),
// which would cost a look-up in the administrative data on every read.
constexpr uint16 kLinkDDReadMask = 0x147F;
// The link decoder refuses links of more points than this, whatever the map's header allows.
constexpr uint32 kDecoderMaxLinkPoints = 0xFFFF;

uint32 ReaderMaxLinkPoints(const CDBTools& tools)
{
    const DBReader::CDBReader* reader = tools.GetReader();
    const DBReader::CMapBaseValues* values = reader ? reader->MapBaseValues() : nullptr;
    if (!values)
        return 0;
    return values->LINK_MAX_SHAPE_POINTS < kDecoderMaxLinkPoints ? values->LINK_MAX_SHAPE_POINTS : kDecoderMaxLinkPoints;
}

uint32 PointCount(const DBReader::TLinkAllData& record)
{
    return record.m_nNumPoints > 0 && record.m_pPoints ? uint32(record.m_nNumPoints) : 0;
}

} // namespace

CLinkDD::CLinkDD(CDBTools& tools, unsigned int cacheSize)
    : m_allocator(false), m_cache(cacheSize, true, 0.6f), m_pTools(&tools), m_nCacheSize(cacheSize)
{
    // Once for the loader's life: no read allocates for the current record's points.
    const uint32 room = ReaderMaxLinkPoints(tools);
    if (room)
        m_pPoints = static_cast<pz::Vec2<int>*>(m_allocator.Malloc(room * uint32(sizeof(pz::Vec2<int>))));
    m_current.m_pPoints = m_pPoints;
}

CLinkDD::~CLinkDD() = default;

void CLinkDD::KeepCacheSize(TCache::iterator fresh)
{
    // The cache's table rounds its room up to a prime; the loader keeps the count it was given by
    // unbinding the least recently used entry, the first bound one after the head.
    if (m_cache.m_Index.size() <= m_nCacheSize || !m_cache.m_Head)
        return;
    TCache::iterator c = m_cache.m_Head->m_Next;
    while (c != m_cache.m_Head && c->m_Slot < 0)
        c = c->m_Next;
    if (c != fresh && c->m_Slot >= 0)
        m_cache.erase(c);
}

bool CLinkDD::LoadDD(uint32 offset, uint32 tileId, bool pointsOnly)
{
    if (!m_pPoints)
        return false;
    const unsigned long key = static_cast<unsigned long>(tileId) << 32 | offset;
    TCache::iterator entry = nullptr;
    if (m_cache.cache(key, entry, true)) {
        ++m_nHits;
        const DBReader::TLinkAllData& cached = entry->m_Value;
        if (!pointsOnly) {
            m_current = cached;
            m_current.m_pPoints = m_pPoints;
        }
        m_current.m_nNumPoints = cached.m_nNumPoints;
        if (const uint32 n = PointCount(cached))
            std::memcpy(m_pPoints, cached.m_pPoints, n * sizeof(pz::Vec2<int>));
        return true;
    }
    ++m_nMisses;
    if (entry)
        KeepCacheSize(entry);

    // Without an entry (the cache has no room at all) a points-only read needs a record of its
    // own, so that the current record's other fields stay.
    std::unique_ptr<DBReader::TLinkAllData> scratch;
    DBReader::TLinkAllData* target = &m_current;
    if (pointsOnly) {
        if (!entry) {
            scratch.reset(new (std::nothrow) DBReader::TLinkAllData);
            if (!scratch)
                return false;
        }
        target = entry ? &entry->m_Value : scratch.get();
    }
    target->m_pPoints = m_pPoints;
    if (!m_pTools->GetLinkDrawData(offset, target, tileId, kLinkDDReadMask)) {
        if (entry)
            m_cache.erase(entry);
        return false;
    }
    if (pointsOnly)
        m_current.m_nNumPoints = target->m_nNumPoints;
    if (!entry)
        return true;
    DBReader::TLinkAllData& record = entry->m_Value;
    if (!pointsOnly)
        record = m_current;
    // The read left the points in the buffer; the entry's copy lives in the pool until the loader
    // goes.
    record.m_pPoints = nullptr;
    if (const uint32 n = record.m_nNumPoints > 0 ? uint32(record.m_nNumPoints) : 0) {
        void* points = m_allocator.Malloc(n * uint32(sizeof(pz::Vec2<int>)));
        if (!points) {
            // The current record is whole; only the copy for later reads could not be kept.
            m_cache.erase(entry);
            return true;
        }
        std::memcpy(points, m_pPoints, n * sizeof(pz::Vec2<int>));
        record.m_pPoints = static_cast<pz::Vec2<int>*>(points);
    }
    return true;
}
