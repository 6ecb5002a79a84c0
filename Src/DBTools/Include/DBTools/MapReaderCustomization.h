#pragma once
// The tile access of a stand-alone map reader: decoded tile record headers kept in a bounded
// least-recently-used cache, read through the reader and never downloaded (every tile is local).
//
// No lock: one map reader with its customization serves one thread at a time.
#include <DBReader/DBReaderTypes.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/TileData.h>

#include <Platform/Alloc/MemMgr.h>
#include <Platform/Containers/data_cache.h>
#include <Platform/STL/shared_ptr.h>

namespace DBReader {

class CMapReaderCustomization : public ITileAccess, public pzAlloc {
public:
    // Keyed by the grid id; any entry may be evicted.
    class TTilesCache : public pz::data_cache<TTileData, 1, int, pz::_cache_hfnct<int>> {
    public:
        TTilesCache() : pz::data_cache<TTileData, 1, int, pz::_cache_hfnct<int>>(0, true, kLoadFactor) {}
        bool can_dismiss(const iterator&) override { return true; }
    };
    static constexpr uint32 kDefaultCapacity = 5000;
    // Index slots per header: half of them stay free, which keeps the probe runs short.
    static constexpr float kLoadFactor = 0.5f;

    // An empty cache without capacity (every GetTile fails until Init), held weakly to reader.
    CMapReaderCustomization(TDBAccessSlot slot, pz::shared_ptr<CDBReader> reader);
    ~CMapReaderCustomization() override = default;
    CMapReaderCustomization(const CMapReaderCustomization&) = delete;
    CMapReaderCustomization& operator=(const CMapReaderCustomization&) = delete;

    // Sizes the cache for capacity headers (0: the default), dropping what it held; false when
    // its memory cannot be had.
    bool Init(uint32 capacity);

    // All tiles are local: nothing to prepare or fetch.
    bool InitTileAccess(bool, TDBAccessSlot) override { return true; }
    bool RequestTiles(const pz::vector<uint32>&, TDBAccessSlot) override { return true; }
    // The tile's decoded header, valid until the cache recycles it; found false and null when
    // the tile cannot be read (absent, broken, reader gone) or the cache has no room.
    const TTileData* GetTile(uint32 tileId, bool& found, TDBAccessSlot) override;
    // Decodes the tile's record header into tile; false when the reader is gone or the record
    // cannot be read or decoded.
    bool ReadTile(TTileData& tile, uint32 tileId);
    // The reader the cache reads through, held weakly.
    void SetReader(pz::shared_ptr<CDBReader> reader) { m_pReader = reader; }
    TDBAccessSlot GetSlot() const { return m_Slot; }

private:
    TTilesCache m_TilesCache;
    // The headers of the last two lookups, compared before the cache: the section reads of one
    // tile (names, links, nodes) come one after another.
    TTileData* m_pLastTile = nullptr;
    TTileData* m_pPrevTile = nullptr;
    pz::weak_ptr<CDBReader> m_pReader;
    TDBAccessSlot m_Slot;
};

} // namespace DBReader
