#pragma once
// The zones of a generic tiles cache: the definition that names a tile's zone, and the fixed-size
// cache of the tile lists of recently used zones, whose entries running operations pin.
#include <DataProvider/GenericTilesCache/CacheParams.h>
#include <DataProvider/GenericTilesCache/TileAccess.h>
#include <Platform/Containers/data_cache.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/Threads/ReadWriteThreadSafe.h>
#include <QTreeTools/QTreeZonesDef.h>

namespace dp {
namespace cache {

class CGenericTilesCacheImpl;

// Zones over the configuration's tile ids: roots at levels 0, 3, 7 and 11.
class CQTreeZones : public qttools::CQTreeZonesDef<unsigned long> {
public:
    CQTreeZones() = default;
    void Setup(const TCacheParams& params);

    unsigned long BuildID(uint32 column, uint32 row, uint32 level) const override;
    void UnbuildID(unsigned long id, uint32& column, uint32& row, uint32& level) const override;
    uint32 GetLevel(unsigned long id) const override;

    // The zone level of a tile level: levels below 11 by band, 11 and deeper all at 11.
    static uint32 ZoneLevel(uint32 level);
    // The tile's zone: tile id 1 is zone 1 by itself; 0 for a value that is no tile.
    unsigned long ZoneOf(uint64 tileId) const;

private:
    TCacheParams::TBuildId m_buildId = nullptr;
    TCacheParams::TUnbuildId m_unbuildId = nullptr;
    TCacheParams::TGetLevel m_getLevel = nullptr;
};

class CZonesCache : public pz::data_cache<TTZoneTilesInfo, 1, unsigned long, pz::_cache_hfnct<unsigned long>> {
public:
    using TBase = pz::data_cache<TTZoneTilesInfo, 1, unsigned long, pz::_cache_hfnct<unsigned long>>;
    // The zone lock held and the entry it locks (null: none).
    using LockedIterator = pz::pair<pz::ReadWriteThreadSafe::PRWSync, iterator>;

    // size zones, the index at a load factor of 0.5.
    CZonesCache(CGenericTilesCacheImpl& owner, uint32 size);
    ~CZonesCache() override = default;

    // Under the owner's zones lock. True: the zone was cached, its entry now pinned and locked for
    // reading. False with an entry: bound to the zone for the caller to load, pinned and locked
    // for writing. False without one: every entry is pinned or could not be flushed.
    bool cache(unsigned long zoneId, LockedIterator& it);
    // A pinned entry stays; an unpinned one goes once its changes are flushed.
    bool can_dismiss(const iterator& it) override;
    // The hash index, the entries and the tile lists' reserved room, in bytes; under the zones lock.
    std::size_t mem_size() const;

    bool IsUsable() const { return m_Head != nullptr; }
    unsigned long KeyOf(const iterator& it) const { return m_Index.m_Slots[static_cast<std::size_t>(it->m_Slot)].first; }

private:
    CGenericTilesCacheImpl& m_owner;
};

} // namespace cache
} // namespace dp
