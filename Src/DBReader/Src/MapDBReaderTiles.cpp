// Tile records: the header codec, GetTile, ReadMapData and the walks over tile ids.
#include <DBReader/DBStorage.h>
#include <DBReader/LocationHeaders.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/RecordReadScope.h>
#include <DBReader/Storage/Client/ListInstalledMaps.h>
#include <DBReader/Storage/Header/MapBaseValues.h>

#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeZonesDef.h>

#include <Platform/IO/Log.h>
#include <Platform/IO/VarInt.h>

#include <cstring>

namespace DBReader {

namespace {

// Reads the fields of a header from a byte range; every read fails once the range is used up.
class THeaderCursor {
public:
    THeaderCursor(const uint8* data, uint32 size) : m_pData(data), m_nSize(data ? size : 0) {}

    bool U8(uint32& v)
    {
        if (m_nPos >= m_nSize)
            return false;
        v = m_pData[m_nPos++];
        return true;
    }
    bool U32(uint32& v)
    {
        if (m_nSize - m_nPos < 4)
            return false;
        const uint8* p = m_pData + m_nPos;
        v = uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
        m_nPos += 4;
        return true;
    }
    // A number longer than 32 bits can hold is no header of ours.
    bool VarInt(uint32& v)
    {
        v = 0;
        unsigned int groups = 0;
        while (m_nPos < m_nSize) {
            const pz::VarIntStep step = pz::VarIntAddGroup(v, m_pData[m_nPos++], groups);
            if (step == pz::eVarIntLast)
                return true;
            if (step == pz::eVarIntTooLong)
                return false;
        }
        return false;
    }
    uint32 Consumed() const { return m_nPos; }

private:
    const uint8* m_pData;
    uint32 m_nSize;
    uint32 m_nPos = 0;
};

// The section sizes that are plain varints, in header order (the buildings and the detailed links
// have fields of their own).
const TTileSection kLeadingSections[] = {eTileSectionNames, eTileSectionAreas, eTileSectionUpperLinks, eTileSectionNodes};

// A tile record header is never longer, and is always read from the record's first bytes.
constexpr uint32 kMaxTileHeader = 128;

const qttools::CQTDef& GridOf(const CMapBaseValues* values)
{
    return values ? static_cast<const qttools::CQTDef&>(*values) : qttools::CQTOps::m_QTDefs;
}

// The columns and rows (both ends included) of the tiles of a level that meet the envelope;
// false when there is none.
struct TTileRange {
    uint32 x0, x1, y0, y1;
    uint32 Count() const { return (x1 - x0 + 1) * (y1 - y0 + 1); }
};

// The cells from (low - origin) / side to (high - origin - 1) / side, unsigned. A point or a line
// lies in the cell that holds it; false only when there is no cell: the far end on the map's edge
// (where the rule would wrap to about 2^32 / side cells) or on a cell boundary before the near end.
bool CellsBetween(int low, int high, int origin, uint32 side, uint32& first, uint32& last)
{
    const uint32 far = uint32(high) - uint32(origin);
    if (far == 0)
        return false;
    first = (uint32(low) - uint32(origin)) / side;
    last = (far - 1) / side;
    return last >= first;
}

bool TilesInEnvelope(const qttools::CQTDef& grid, const pz::Envelope<int>& envelope, uint32 level, TTileRange& range)
{
    if (level > qttools::TTileIdOps::MaxLevel)
        return false;
    const pz::Envelope<int> map = grid.GetMapRect();
    pz::Envelope<int> clip = envelope;
    if (!clip.SetIntersection(map))
        return false;
    const uint32 side = grid.GetTileSide(level);
    return CellsBetween(clip.left, clip.right, map.left, side, range.x0, range.x1) &&
           CellsBetween(clip.top, clip.bottom, map.top, side, range.y0, range.y1);
}

uint32 TileIdAt(uint32 x, uint32 y, uint32 level)
{
    return (y << (level + 4)) | (0x80000000u >> (24 - 2 * level)) | x;
}

// Decodes a tile header through in; the fields follow from the bytes in consumed, the tile id and
// the form alone, so the same bytes give the same fields.
bool DecodeTileHeader(TTileData& tile, THeaderCursor& in, bool cacheForm)
{
    uint32 id;
    if (!in.U32(id))
        return false;
    if (id != tile.m_uiID) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
            .LogA("<%s><%s> Invalid grid index TileData.m_uiID(%u) != nTileGridId(%u) ( from %s )", "DBReader",
                  PZ_FUNC_NAME, tile.m_uiID, id, cacheForm ? "online cache" : "cmap region");
        return false;
    }
    tile.m_Flags = 0;
    if (!in.VarInt(tile.m_Flags))
        return false;
    if (tile.m_Flags == 0)
        return true;

    uint32* sizes = tile.m_SectionSize;
    uint32* offsets = tile.m_SectionOffset;
    for (TTileSection s : kLeadingSections) {
        if (tile.HasSection(s)) {
            sizes[s] = 0;
            if (!in.VarInt(sizes[s]))
                return false;
        }
    }
    if (tile.HasSection(eTileSectionBuildings)) {
        const bool read = cacheForm ? in.U32(offsets[eTileSectionBuildings]) && in.U32(sizes[eTileSectionBuildings])
                                    : in.VarInt(sizes[eTileSectionBuildings]);
        if (!read)
            return false;
    }
    if (tile.HasSection(eTileSectionAdmin) && !in.VarInt(sizes[eTileSectionAdmin]))
        return false;
    if (tile.HasSection(eTileSectionLinks) && !(in.U8(tile.m_RecordsOffset) && in.VarInt(sizes[eTileSectionLinks])))
        return false;

    // Summed in 64 bits: a record whose sections would start past 4 GiB is broken, and wrapped
    // offsets would point back into the header.
    uint64 at[eTileSectionCount];
    at[eTileSectionNames] = in.Consumed();
    at[eTileSectionAreas] = at[eTileSectionNames] + sizes[eTileSectionNames];
    at[eTileSectionUpperLinks] = at[eTileSectionAreas] + sizes[eTileSectionAreas];
    at[eTileSectionNodes] = at[eTileSectionUpperLinks] + sizes[eTileSectionUpperLinks];
    uint64 end = at[eTileSectionNodes] + sizes[eTileSectionNodes];
    at[eTileSectionBuildings] = cacheForm ? offsets[eTileSectionBuildings] : end;
    if (!cacheForm)
        end += sizes[eTileSectionBuildings];
    at[eTileSectionAdmin] = end;
    at[eTileSectionLinks] = end + sizes[eTileSectionAdmin];
    for (uint64 offset : at)
        if (offset > 0xFFFFFFFFu)
            return false;
    for (uint32 s = 0; s < eTileSectionCount; ++s)
        offsets[s] = uint32(at[s]);
    return true;
}

// The last header this thread decoded in GetTile, with the bytes it was decoded from: a record's
// tile is mostly the one of the record before, and the bytes are read and compared every time,
// so a changed tile decodes anew.
struct TDecodedHeader {
    bool m_bValid = false;
    bool m_bCacheForm = false;
    uint32 m_nLength = 0;
    uint8 m_Bytes[kMaxTileHeader];
    TTileData m_Tile;
};
thread_local TDecodedHeader t_LastHeader;

} // namespace

bool CDBReader::ReadTileHeader(TTileData& tile, const uint8* data, uint32 size, bool cacheForm, bool)
{
    THeaderCursor in(data, size);
    return DecodeTileHeader(tile, in, cacheForm);
}

bool CDBReader::ReadTileHeader(TTileData& tile, const uint8* data, uint32 size, bool cacheForm)
{
    const bool extra = m_pMapBaseValues && m_pMapBaseValues->CheckExtendedMapCapability(EMC_SpeedsAndExtraInfo);
    return ReadTileHeader(tile, data, size, cacheForm, extra);
}

bool CDBReader::WriteTileHeader(TTileData& tile, pz::Stream& out)
{
    if (!out.Write(tile.m_uiID) || !pz::WriteVarInt_Unsigned(out, tile.m_Flags))
        return false;
    for (TTileSection s : kLeadingSections)
        if (tile.HasSection(s) && !pz::WriteVarInt_Unsigned(out, tile.m_SectionSize[s]))
            return false;
    if (tile.HasSection(eTileSectionBuildings) &&
        !(out.Write(tile.m_SectionOffset[eTileSectionBuildings]) && out.Write(tile.m_SectionSize[eTileSectionBuildings])))
        return false;
    if (tile.HasSection(eTileSectionAdmin) && !pz::WriteVarInt_Unsigned(out, tile.m_SectionSize[eTileSectionAdmin]))
        return false;
    if (tile.HasSection(eTileSectionLinks) &&
        !(out.Write(uint8(tile.m_RecordsOffset)) && pz::WriteVarInt_Unsigned(out, tile.m_SectionSize[eTileSectionLinks])))
        return false;
    return true;
}

TTileData* CDBReader::GetTile(uint32 tileId, TTileData& tile, bool& found, const TReaderCustomization& customization)
{
    tile = TTileData();
    tile.m_uiID = tileId;
    tile.m_Level = uint8(qttools::TTileIdOps::GetLevel(tileId));
    GridOf(m_pMapBaseValues).GetTileEnvelope(tileId, tile.m_Envelope);

    uint8 header[kMaxTileHeader];
    TDataLocation location = eLocationNone;
    const int32 read = ReadMapData(tileId, 0, header, kMaxTileHeader, eMapDataWholeTile, customization, &location);
    if (read < 1) {
        found = false;
        return &tile;
    }
    found = true;
    const bool cacheForm = location == eLocationOnlineCache;
    TDecodedHeader& last = t_LastHeader;
    if (last.m_bValid && last.m_Tile.m_uiID == tileId && last.m_bCacheForm == cacheForm &&
        last.m_nLength <= uint32(read) && std::memcmp(last.m_Bytes, header, last.m_nLength) == 0) {
        const pz::Envelope<int> envelope = tile.m_Envelope;
        tile = last.m_Tile;
        tile.m_Envelope = envelope;
        return &tile;
    }
    THeaderCursor in(header, uint32(read));
    last.m_bValid = false;
    if (!DecodeTileHeader(tile, in, cacheForm))
        return nullptr;
    last.m_bCacheForm = cacheForm;
    last.m_nLength = in.Consumed();
    std::memcpy(last.m_Bytes, header, last.m_nLength);
    last.m_Tile = tile;
    last.m_bValid = true;
    return &tile;
}

int32 CDBReader::ReadMapData(uint32 tileId, TOffset offset, uint8* buffer, uint32 size, TMapDataTypes type,
                             const TReaderCustomization& customization, TDataLocation* location)
{
    // Inside a record scope this thread holds the lock already, and the scope knows the headers.
    CRecordReadScope* scope = CRecordReadScope::Held(this, customization);
    CStorageSync sync(scope ? nullptr : this);
    if (IsLocationDataType(type))
        return ReadLocationData(tileId, offset, buffer, size, type, location, scope);
    TTileSection section = eTileSectionNames;
    switch (type) {
    case eMapDataWholeTile:
        break;
    case eMapDataLinks:
        section = eTileSectionLinks;
        break;
    case eMapDataNodes:
        section = eTileSectionNodes;
        break;
    case eMapDataStrings:
        section = eTileSectionNames;
        break;
    case eMapDataAdmin:
        section = eTileSectionAdmin;
        break;
    case eMapDataUnified:
        break;
    default:
        PZ_ASSERT(false);
        return -1;
    }
    if (type == eMapDataUnified ||
        (type == eMapDataLinks && m_pMapBaseValues &&
         qttools::TTileIdOps::GetLevel(tileId) == uint32(m_pMapBaseValues->MAP_DETAILED_LEVEL) - m_pMapBaseValues->UF_LEVEL_SHIFT)) {
        // Unified data lives in the region that the selector's table names (the low two bits of
        // the size), at an absolute offset of its file.
        if (!m_pStorage)
            return 0;
        uint32 region = 0;
        // Under the storage lock, so that the region index and the read belong to one map list.
        if (!GetUnifiedCmapInx(size & 3, tileId, region))
            return 0;
        return int32(ReadStorage(scope, m_pStorage->GetExtendedZoneId(), region, offset, buffer, size >> 2, location));
    }
    if (!m_pStorage)
        return 0;
    if (type != eMapDataWholeTile) {
        bool found = false;
        const TTileData* header;
        TTileData own;
        if (customization.tileAccess) {
            // The tile access object may read through this reader or wait for the map cache.
            sync.Pause();
            header = customization.tileAccess->GetTile(tileId, found, customization.slot);
            sync.Resume();
        } else if (scope) {
            header = scope->Tile(tileId, found);
        } else {
            header = GetTile(tileId, own, found, customization);
        }
        if (!header)
            return -1;
        if (!found)
            return 0;
        // Names, nodes and administrative records are read in windows of a fixed size: a window
        // stops at the section's end, and an offset from file data past it reads nothing rather
        // than the bytes of the section after it.
        if (type != eMapDataLinks) {
            const uint32 sectionSize = header->HasSection(section) ? header->m_SectionSize[section] : 0;
            if (offset >= sectionSize)
                return 0;
            size = std::min(size, sectionSize - uint32(offset));
        }
        // Summed in 64 bits: the caller's offset comes from file data too, and a sum that wrapped
        // would read the header or another section as this one.
        const uint64 at = uint64(offset) + header->m_SectionOffset[section];
        if (at > 0xFFFFFFFFu)
            return 0;
        offset = TOffset(at);
    }
    uint32 index;
    const uint32 zone = scope ? scope->ZoneId(tileId, &index) : GetZoneId(tileId, &index);
    return int32(ReadStorage(scope, zone, index, offset, buffer, size, location));
}

uint32 CDBReader::ReadStorage(CRecordReadScope* scope, uint32 zone, uint32 index, uint32 offset, uint8* buffer,
                              uint32 size, TDataLocation* location)
{
    if (scope)
        return scope->ReadData(zone, index, offset, buffer, size, location);
    const uint32 count = m_pStorage->ReadData(zone, index, offset, buffer, size, true);
    if (location)
        *location = count != 0 ? m_pStorage->GetLastReadLocation() : eLocationNone;
    return count;
}

int32 CDBReader::ReadLocationData(uint32 mapIndex, TOffset offset, uint8* buffer, uint32 size, TMapDataTypes type,
                                  TDataLocation* location, CRecordReadScope* scope)
{
    CInstalledMapsList* maps = m_pStorage ? m_pStorage->GetMapList() : nullptr;
    const CInstalledMapsList::TRegion* region = maps ? maps->GetRegion(mapIndex) : nullptr;
    const TLocationHead* head = LocHeader(mapIndex);
    uint64 start = 0;
    if (!region || !head || !GetLocationDataStart(*head, type, start))
        return -1;
    // The start comes from the file: a position past 4 GiB is in no region file, so nothing is
    // read there (cut to 32 bits it would read other data).
    const uint64 at = uint64(region->m_LocOffset) + start + offset;
    if (at > 0xFFFFFFFFu) {
        if (location)
            *location = eLocationNone;
        return 0;
    }
    return int32(ReadStorage(scope, m_pStorage->GetExtendedZoneId(), mapIndex, uint32(at), buffer, size, location));
}

uint32 CDBReader::GetZoneId(uint32 tileId, uint32* idInZone) const
{
    const qttools::CQTreeZonesDef<unsigned int>* zones = m_pStorage ? m_pStorage->GetQTZone() : nullptr;
    if (!zones) {
        if (idInZone)
            *idInZone = ~0u;
        return 0;
    }
    return zones->GetZoneId(tileId, idInZone);
}

bool CDBReader::CollectTilesInEnvelope(const pz::Envelope<int>& envelope, pz::vector<uint32>& tileIds,
                                       const TReaderCustomization& customization, bool requestMissing, uint32 level)
{
    tileIds.clear();
    TTileRange range;
    if (!TilesInEnvelope(GridOf(m_pMapBaseValues), envelope, level, range))
        return true;
    tileIds.reserve(range.Count());
    ITileAccess* access = requestMissing ? customization.tileAccess : nullptr;
    pz::vector<uint32> missing;
    for (uint32 y = range.y0; y <= range.y1; ++y) {
        for (uint32 x = range.x0; x <= range.x1; ++x) {
            const uint32 id = TileIdAt(x, y, level);
            tileIds.push_back(id);
            if (access) {
                bool found = false;
                access->GetTile(id, found, customization.slot);
                if (!found)
                    missing.push_back(id);
            }
        }
    }
    if (!missing.empty())
        access->RequestTiles(missing, customization.slot);
    return true;
}

bool CDBReader::CollectTilesInEnvelope(const pz::Envelope<int>& envelope, pz::function<bool, uint32, uint32> visit, uint32 level)
{
    TTileRange range;
    if (!TilesInEnvelope(GridOf(m_pMapBaseValues), envelope, level, range))
        return true;
    const uint32 count = range.Count();
    for (uint32 y = range.y0; y <= range.y1; ++y)
        for (uint32 x = range.x0; x <= range.x1; ++x)
            if (!visit(TileIdAt(x, y, level), count))
                return false;
    return true;
}

bool CDBReader::CollectZoneTiles(uint32 zoneId, pz::function<bool, uint32> visit)
{
    const qttools::CQTreeZonesDef<unsigned int>* zones = m_pStorage ? m_pStorage->GetQTZone() : nullptr;
    // An id that is no zone's root, or has no marker, has no tiles: every index would give 0.
    if (!zones || zones->GetTileId(zoneId, 0) == 0)
        return true;
    const uint32 count = zones->GetZoneTileCount(zones->GetLevel(zoneId));
    bool goOn = true;
    for (uint32 i = 0; i < count && goOn; ++i)
        goOn = visit(zones->GetTileId(zoneId, i));
    return goOn;
}

void AdjustTileGridID(uint8 mode, uint8 dx, uint8 dy, uint32& tileId)
{
    int32 stepX, stepY;
    if (mode == 1) {
        stepX = (dx & 1) ? 1 : (dx & 2) ? -1 : 0;
        stepY = (dy & 1) ? 1 : (dy & 2) ? -1 : 0;
    } else if (mode == 2) {
        stepX = (dx & 1) ? -int32((dx >> 1) & 7) : int32((dx >> 1) & 7);
        stepY = (dy & 1) ? -int32((dy >> 1) & 7) : int32((dy >> 1) & 7);
    } else {
        return;
    }
    const uint32 level = qttools::TTileIdOps::GetLevel(tileId);
    if (level == qttools::TTileIdOps::InvalidLevel)
        return;
    // The column takes bits 0..L+3, the row the bits from L+4 up to below the marker: a step off
    // either field must not borrow from or carry into its neighbour.
    const uint32 marker = qttools::TTileIdOps::Marker(level);
    const uint32 xMask = (1u << (level + 4)) - 1u;
    const uint32 yMask = (marker - 1u) >> (level + 4);
    const uint32 x = (tileId & xMask) + uint32(stepX);
    const uint32 y = ((tileId & (marker - 1u)) >> (level + 4)) + uint32(stepY);
    tileId = marker | (x & xMask) | ((y & yMask) << (level + 4));
}

} // namespace DBReader
