#pragma once
// Several reads of one record (a search result's node data, its strings) as one: the strings lock
// and the storage lock are taken once, in the order every string read takes them, and each tile's
// header is looked up once. A read inside a chunk that an earlier scoped read of this thread used
// is answered from that chunk while the storage shows the change stamp it showed then (so a map
// changed between two records is read anew). Without it every read takes both locks and reads its
// tile's header.
#include <DBReader/DBReaderTypes.h>
#include <DBReader/DBStorage.h>
#include <DBReader/TileData.h>

namespace DBReader {

class CDBReader;
class CStorageSync;

class CRecordReadScope {
public:
    // Inert when the reads go through a tile access object: that may wait for the map cache,
    // which must not happen under the storage lock.
    CRecordReadScope(CDBReader* reader, const TReaderCustomization& customization);
    ~CRecordReadScope();
    CRecordReadScope(const CRecordReadScope&) = delete;
    CRecordReadScope& operator=(const CRecordReadScope&) = delete;

    // The scope this thread holds over reader's reads with customization, or null.
    static CRecordReadScope* Held(const CDBReader* reader, const TReaderCustomization& customization);
    // The header of tileId as GetTile gives it, read once in the scope; null on a failure.
    const TTileData* Tile(uint32 tileId, bool& found);
    // The tile's zone and its index there, as the reader's GetZoneId gives them; worked out once
    // for a tile of the scope (the storage lock held keeps the zones as they are).
    uint32 ZoneId(uint32 tileId, uint32* idInZone);
    // The storage's main-cache read of (zone, tile), and the location it names when location is
    // not null (eLocationNone when nothing was read).
    uint32 ReadData(uint32 zone, uint32 tileIndex, uint32 offset, uint8* buffer, uint32 size, TDataLocation* location);

private:
    // A record touches its node's tile and the tile of its strings, seldom more.
    static constexpr uint32 kTiles = 4;
    struct TEntry {
        TTileData m_Tile;
        const TTileData* m_pHeader = nullptr; // null: the lookup failed
        bool m_bFound = false;
        bool m_bZone = false; // m_nZone and m_nIndex worked out
        uint32 m_nZone = 0;
        uint32 m_nIndex = 0;
    };
    CDBReader* m_pReader = nullptr;
    TReaderCustomization m_Customization = {};
    CRecordReadScope* m_pOuter = nullptr;
    bool m_bActive = false;
    // The storage's change stamp as the scope began; without one no chunk is used again.
    bool m_bStamped = false;
    uint64 m_nStamp = 0;
    uint32 m_nCount = 0;
    uint32 m_nNext = 0; // the entry replaced next once all are in use
    TEntry m_Entries[kTiles];
};

} // namespace DBReader
