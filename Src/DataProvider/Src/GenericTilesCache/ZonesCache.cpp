// The zone definition and the zones cache of the generic tiles cache.
#include <DataProvider/GenericTilesCache/GenericTilesCacheImpl.h>
#include <DataProvider/GenericTilesCache/ZonesCache.h>

namespace dp {
namespace cache {

void CQTreeZones::Setup(const TCacheParams& params)
{
    m_buildId = params.m_buildId;
    m_unbuildId = params.m_unbuildId;
    m_getLevel = params.m_getLevel;
    SetBand(0, 11, 17);
    SetBand(1, 7, 10);
    SetBand(2, 3, 6);
    SetBand(3, 0, 2);
}

unsigned long CQTreeZones::BuildID(uint32 column, uint32 row, uint32 level) const
{
    return static_cast<unsigned long>(m_buildId(column, row, level));
}

void CQTreeZones::UnbuildID(unsigned long id, uint32& column, uint32& row, uint32& level) const
{
    m_unbuildId(id, column, row, level);
}

uint32 CQTreeZones::GetLevel(unsigned long id) const { return m_getLevel(id); }

uint32 CQTreeZones::ZoneLevel(uint32 level)
{
    return level >= 11 ? 11 : level >= 7 ? 7 : level >= 3 ? 3 : 0;
}

unsigned long CQTreeZones::ZoneOf(uint64 tileId) const
{
    if (tileId == 1)
        return 1;
    uint32 column = 0, row = 0, level = qttools::TTileIdOps64::InvalidLevel;
    UnbuildID(static_cast<unsigned long>(tileId), column, row, level);
    // Deeper than any id can be: no tile (and the shifts below would be undefined).
    if (level > 31)
        return 0;
    const uint32 g = ZoneLevel(level);
    return BuildID(column >> (level - g), row >> (level - g), g);
}

CZonesCache::CZonesCache(CGenericTilesCacheImpl& owner, uint32 size) : TBase(size, true, 0.5f), m_owner(owner)
{
    // The container rounds its room up (a prime number of index slots times the load factor):
    // only the first size entries join the ring, so that exactly size zones are held.
    if (m_Head && m_Chunks.size() > size)
        m_Head = _ring::link_fresh(m_Chunks.data(), size, sizeof(_chunk_data));
}

bool CZonesCache::cache(unsigned long zoneId, LockedIterator& it)
{
    iterator entry = nullptr;
    const bool hit = TBase::cache(zoneId, entry, true);
    it.first.Release();
    it.second = entry;
    if (!entry)
        return false;
    TTZoneTilesInfo& zone = entry->m_Value;
    // Pinned before it is locked: while this thread waits for the lock the entry must stay.
    zone.m_pins.fetch_add(1);
    if (hit)
        it.first.LockForRead(zone.m_lock);
    else
        it.first.LockForWrite(zone.m_lock);
    return hit;
}

bool CZonesCache::can_dismiss(const iterator& it)
{
    TTZoneTilesInfo& zone = it->m_Value;
    if (zone.m_pins.load() > 0)
        return false;
    zone.m_lock.LockForWrite();
    bool ok = true;
    if (zone.m_dirty || zone.m_flushTime < zone.m_accessTime.load())
        ok = m_owner.FlushZoneEntry(KeyOf(it), zone);
    zone.m_lock.Unlock();
    return ok;
}

std::size_t CZonesCache::mem_size() const
{
    std::size_t bytes = m_Index.slot_count() * sizeof(typename _ring::slot_type) + m_Chunks.size() * sizeof(_chunk_data);
    for (const _chunk_data& c : m_Chunks)
        if (c.m_Slot >= 0) {
            // A writer of the zone may be growing its list: read the room under the zone's lock.
            pz::ReadWriteSync& lock = const_cast<pz::ReadWriteSync&>(c.m_Value.m_lock);
            lock.LockForRead();
            bytes += c.m_Value.m_entries.capacity() * sizeof(TTileAccess);
            lock.Unlock();
        }
    return bytes;
}

} // namespace cache
} // namespace dp
