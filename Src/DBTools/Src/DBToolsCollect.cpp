// Link collection: every link record of the detailed tiles around a position or of a list of
// tiles, each decoded in place from one read of its tile's links section.
//
//   links section:  varint v ... (count += v >> 2 each; bit 0 set: another follows) | records
//   link id:        tile << 32 | record offset (from the first record)
#include <DBTools/DBTools.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>

#include <Platform/IO/Log.h>
#include <Platform/STL/stl_algo.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "LinkIds.h"
#include "MMTileShapes.h"
#include "SearchRadius.h"
#include "TileLinks.h"
#include "WholeSection.h"

namespace {

// A links section as read: its records and their number.
struct TLinksSection {
    uint8* records = nullptr;
    uint32 bytes = 0; // from records to the section's end
    uint32 count = 0;
};

// The record count of the header at the section's start. Region maps are downloaded: the header
// must end inside the section, where the records area the tile record gives starts, and count no more
// records than bytes remain (each record takes at least one). False for any other header.
bool DecodeLinksHeader(const DBReader::TTileData& tile, uint8* section, uint32 size, TLinksSection& out)
{
    uint32 at = 0;
    uint64 count = 0;
    for (bool more = true; more;) {
        uint64 value = 0;
        for (uint32 shift = 0;; shift += 7) {
            if (at >= size || shift > 63)
                return false;
            const uint8 b = section[at++];
            value |= uint64(b & 0x7F) << shift;
            if (!(b & 0x80))
                break;
        }
        count += value >> 2;
        if (count > size)
            return false;
        more = (value & 1) != 0;
    }
    // Link ids are offsets into the records area the tile record gives, which the by-id reads use:
    // the header must end exactly where it starts.
    if (at != tile.m_RecordsOffset || count > size - at)
        return false;
    out.records = section + at;
    out.bytes = size - at;
    out.count = uint32(count);
    return true;
}

void LogTile(const char* function, uint32 tileId)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
        .LogA("<%s><%s> Tile %u could not be read! ", "DBTools", function, tileId);
}

// The record lines: "<%s><%s> " then offset and tile.
constexpr const char* kDrawRecordLine = "<%s><%s> Link draw record at offset %u and tile %u could not be read !";
constexpr const char* kRouteRecordLine = "<%s><%s> Route record at offset %u, tile %u could not be read! ";

void LogRecord(const char* line, const char* function, uint32 offset, uint32 tileId)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E").LogA(line, "DBTools", function, offset, tileId);
}

// The rectangle grown by margin on every side, held at the int limits: a rectangle of the largest
// radius reaches them, and wrapped it would meet no tile.
pz::Envelope<int> Grown(const pz::Envelope<int>& rect, int margin)
{
    const auto held = [](int64 v) { return int(std::max<int64>(INT_MIN, std::min<int64>(INT_MAX, v))); };
    return pz::Envelope<int>(held(int64(rect.left) - margin), held(int64(rect.top) - margin),
                             held(int64(rect.right) + margin), held(int64(rect.bottom) + margin), false);
}

enum class ESection { eRead, eSkip, eFailed };

// Map matching reads the links of the tiles within this many map units of its rectangle.
constexpr int kMMTileMargin = 700;
constexpr uint16 kMMReadFlags = 0xC32;
// The points and the record's size only.
constexpr uint16 kMMShapeReadFlags = 0;

// Reads the tile's links section into buffer. eSkip for a tile that is not available or has no
// links (the caller then fails only while the input is suspended); eFailed logged.
// The tile the tile access holds, or null where it reports the tile not found.
const DBReader::TTileData* FoundTile(CDBTools& tools, uint32 tileId)
{
    DBReader::ITileAccess* access = tools.GetCustomization().tileAccess;
    if (!access)
        return nullptr;
    bool found = false;
    const DBReader::TTileData* tile = access->GetTile(tileId, found, tools.GetSlot());
    return tile && found && tile->m_Flags != 0 ? tile : nullptr;
}

ESection ReadLinksSection(CDBTools& tools, uint32 tileId, DBReader::TBufferPtr& buffer, TLinksSection& out,
                          const char* recordLine, const char* function, DBReader::TTileData* tileOut = nullptr)
{
    const DBReader::TTileData* tile = FoundTile(tools, tileId);
    if (!tile || !tile->HasSection(DBReader::eTileSectionLinks))
        return ESection::eSkip;
    // The header names the records area: keep what GetTile gave before the read reuses its cache.
    const DBReader::TTileData held = *tile;
    if (tileOut)
        *tileOut = held;
    const uint32 size = held.m_SectionSize[DBReader::eTileSectionLinks];
    if (!buffer.Allocate(size ? size : 1))
        return ESection::eFailed;
    if (!dbtools::ReadWholeSection(tools, buffer.Get(), 0, size, DBReader::eMapDataLinks, tileId)) {
        LogTile(function, tileId);
        return ESection::eFailed;
    }
    if (!DecodeLinksHeader(held, buffer.Get(), size, out)) {
        LogRecord(recordLine, function, 0, tileId);
        return ESection::eFailed;
    }
    return ESection::eRead;
}

// Walks the links sections of tiles in their order: read(tile, offset, records) decodes the record
// at offset and gives its size (<= 0: it cannot be read, logged with recordLine), visit() hands it
// on. False when a tile or record cannot be read or visit says false.
template <class TRead, class TVisit>
bool VisitLinkTiles(CDBTools& tools, const CDBTools::TTilesList& tiles, CDBTools::TSearchInfo& info, const char* recordLine,
                    const char* function, TRead read, TVisit visit)
{
    DBReader::TBufferPtr buffer(tools.GetReaderPtr());
    for (size_t t = 0; t < tiles.size(); ++t) {
        const uint32 tileId = tiles[t];
        TLinksSection section;
        const ESection got = ReadLinksSection(tools, tileId, buffer, section, recordLine, function);
        if (got == ESection::eFailed)
            return false;
        if (got == ESection::eSkip) {
            if (tools.GetReader()->IsIOSuspended())
                return false;
            continue;
        }
        info.m_TileId = tileId;
        uint32 offset = 0;
        for (uint32 i = 0; i < section.count; ++i) {
            const int size = offset < section.bytes ? read(tileId, offset, section.records) : -1;
            if (size <= 0) {
                LogRecord(recordLine, function, offset, tileId);
                return false;
            }
            if (!visit())
                return false;
            offset += uint32(size);
        }
    }
    return true;
}

} // namespace

bool CDBTools::CollectLinks(pz::Vec2<int> position, pz::function<bool, DBReader::TLinkAllData&, TSearchInfo&> callback,
                            uint32 radiusMeters, uint32 readFlags)
{
    const DBReader::CMapBaseValues* values = m_pReader ? m_pReader->MapBaseValues() : nullptr;
    if (!values)
        return false;
    DBReader::TLinkAllDataEx record(m_pReader);
    TSearchInfo info;
    info.m_Position = m_WGS84Utils.TransformWGS84ToPixel(position);
    SetSearchRect(info.m_Position, dbtools::HalfMetresRadius(radiusMeters), false, info.m_SearchRect);
    m_CollectTiles.clear();
    if (!m_pReader->CollectTilesInEnvelope(info.m_SearchRect, m_CollectTiles, m_Customization, false,
                                           values->MAP_DETAILED_LEVEL))
        return false;
    return VisitLinkTiles(
        *this, m_CollectTiles, info, kDrawRecordLine, PZ_FUNC_NAME,
        [&](uint32 tileId, uint32 offset, uint8* records) {
            return m_pReader->ReadLinkDraw(tileId, offset, records, &record, uint16(readFlags), nullptr, m_Customization,
                                           uint8(m_TransportType));
        },
        [&]() { return callback(record, info); });
}

bool CDBTools::CollectLinks(TTilesList tiles,
                            pz::function<bool, DBReader::TLinkAllData&, DBReader::TLinkRoutingData&, TSearchInfo&> callback,
                            uint32 readFlags)
{
    if (!m_pReader)
        return false;
    DBReader::TLinkAllDataEx record(m_pReader);
    DBReader::TLinkRoutingDataEx route(m_pReader);
    TSearchInfo info;
    return VisitLinkTiles(
        *this, tiles, info, kDrawRecordLine, PZ_FUNC_NAME,
        [&](uint32 tileId, uint32 offset, uint8* records) {
            // The routing record first: a tile gone in between reads as a record that cannot be read.
            if (!m_pReader->ReadLinkRoute(tileId, offset, records, &route, uint16(readFlags), m_Customization,
                                          uint8(m_TransportType)) ||
                !m_pReader->IsTileFound())
                return -1;
            return m_pReader->ReadLinkDraw(tileId, offset, records, &record, uint16(readFlags), nullptr, m_Customization,
                                           uint8(m_TransportType));
        },
        [&]() { return callback(record, route, info); });
}

bool CDBTools::GetMMLinksAroundPosition(
    pz::Vec2<int> position, uint32 radiusMeters,
    pz::function<bool, unsigned long, DBReader::TLinkAllDataEx const*, DBReader::TLinkRoutingData const*> callback)
{
    const DBReader::CMapBaseValues* values = m_pReader ? m_pReader->MapBaseValues() : nullptr;
    if (!values)
        return false;
    // MAP_FACTOR: the map's metres per local pixel.
    const int r = dbtools::LocalPixelsRadius(radiusMeters, values->MAP_FACTOR);
    TSearchInfo info;
    SetSearchRect(position, r, true, info.m_SearchRect);
    if (info.m_SearchRect.Width() == 0 || info.m_SearchRect.Height() == 0)
        return true;
    info.m_Position = m_WGS84Utils.TransformWGS84ToPixel(position);
    const pz::Envelope<int> grown = Grown(info.m_SearchRect, kMMTileMargin);
    // Missing tiles are requested from the tile access; they are passed over below.
    if (!m_pReader->CollectTilesInEnvelope(grown, m_CollectTiles, m_Customization, true, values->MAP_DETAILED_LEVEL))
        return false;
    // Only the tiles at hand are visited: a requested one is not there yet, even while suspended.
    m_CollectTiles.erase(std::remove_if(m_CollectTiles.begin(), m_CollectTiles.end(),
                                        [this](uint32 t) { return !FoundTile(*this, t); }),
                         m_CollectTiles.end());
    DBReader::TLinkAllDataEx record(m_pReader);
    DBReader::TLinkRoutingDataEx route(m_pReader);
    // Ascending: a link is handed on once even where a tile comes twice.
    pz::vector<uint64> visited;
    // Detailed tiles are the unified level only without a level shift; their routing records are
    // then looked up by id, else decoded from the section already read.
    const bool unified = values->UF_LEVEL_SHIFT == 0 && values->UF_ID_SELECTOR != 0;
    uint8* sectionRecords = nullptr;
    const uint8 transport = uint8(m_TransportType);
    const auto readRoute = [&](uint64 id) {
        if (unified)
            return ReadLinkRouteData(&route, int64(id));
        if (!m_pReader->ReadLinkRoute(dbtools::HighWord(id), dbtools::LowWord(id), sectionRecords, &route,
                                      dbtools::kRouteReadFlags, m_Customization, transport)) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
                .LogA("<%s><%s> Route record at index %u and tile %u could not be read! ", "DBTools", PZ_FUNC_NAME,
                      dbtools::LowWord(id), dbtools::HighWord(id));
            return false;
        }
        route.ullLinkId = m_pReader->IsTileFound() ? id : dbtools::kNotAvailable;
        return true;
    };
    // A link whose box (grown by one map unit) meets the square is decoded whole with the walk's
    // flags, its routing record read, and handed on.
    const auto visit = [&](uint32 tileId, uint32 offset, const pz::Envelope<int>& box) {
        if (!box.Intersect(info.m_SearchRect))
            return true;
        const uint64 id = uint64(tileId) << 32 | offset;
        const auto at = pz::lower_bound(visited.begin(), visited.end(), id);
        if (at != visited.end() && *at == id)
            return true;
        if (m_pReader->ReadLinkDraw(tileId, offset, sectionRecords, &record, kMMReadFlags, nullptr, m_Customization,
                                    transport) <= 0) {
            LogRecord(kRouteRecordLine, PZ_FUNC_NAME, offset, tileId);
            return false;
        }
        if (!readRoute(id)) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
                .LogA("<%s><%s> Route record at offset %llu could not be read! ", "DBTools", PZ_FUNC_NAME,
                      (unsigned long long)id);
            return false;
        }
        visited.insert(at, id);
        return callback((unsigned long)id, &record, &route);
    };
    // Most links of the tiles met lie outside the square: each record is first walked for its size
    // and points only (no country, attributes or lanes, no routing record), and what that gives is
    // kept for the tile's next walk.
    if (!m_MMTileShapes)
        m_MMTileShapes = pz::make_shared<dbtools::CMMTileShapes>();
    DBReader::TLinkAllDataEx shape(m_pReader);
    pz::vector<dbtools::CMMTileShapes::TRecord> walked;
    DBReader::TBufferPtr buffer(GetReaderPtr());
    for (const uint32 tileId : m_CollectTiles) {
        TLinksSection section;
        DBReader::TTileData held;
        const ESection got = ReadLinksSection(*this, tileId, buffer, section, kRouteRecordLine, PZ_FUNC_NAME, &held);
        if (got == ESection::eFailed)
            return false;
        if (got == ESection::eSkip) {
            if (m_pReader->IsIOSuspended())
                return false;
            continue;
        }
        info.m_TileId = tileId;
        sectionRecords = section.records;
        if (const pz::vector<dbtools::CMMTileShapes::TRecord>* kept =
                m_MMTileShapes ? m_MMTileShapes->Find(m_pReader, held, section.records, section.bytes) : nullptr) {
            for (const dbtools::CMMTileShapes::TRecord& r : *kept)
                if (!visit(tileId, r.offset, r.box))
                    return false;
            continue;
        }
        walked.clear();
        uint32 offset = 0;
        for (uint32 i = 0; i < section.count; ++i) {
            const int size = offset < section.bytes
                                 ? m_pReader->ReadLinkDraw(tileId, offset, section.records, &shape, kMMShapeReadFlags,
                                                           nullptr, m_Customization, transport)
                                 : -1;
            if (size <= 0) {
                LogRecord(kRouteRecordLine, PZ_FUNC_NAME, offset, tileId);
                return false;
            }
            pz::Envelope<int> box(shape.m_pPoints, uint32(shape.m_nNumPoints > 0 ? shape.m_nNumPoints : 0));
            box.Inflate(1, 1);
            walked.push_back(dbtools::CMMTileShapes::TRecord{offset, box});
            if (!visit(tileId, offset, box))
                return false;
            offset += uint32(size);
        }
        if (m_MMTileShapes && walked.size() == section.count)
            m_MMTileShapes->Keep(m_pReader, held, section.records, section.bytes, walked);
    }
    return true;
}

namespace dbtools {

int ReadTileLinks(CDBTools& tools, uint32 tileId, DBReader::TBufferPtr& buffer, TTileLinks& out, const char* function)
{
    TLinksSection section;
    const ESection got = ReadLinksSection(tools, tileId, buffer, section, kDrawRecordLine, function);
    out.records = section.records;
    out.bytes = section.bytes;
    out.count = section.count;
    return got == ESection::eRead ? 0 : got == ESection::eSkip ? 1 : -1;
}

} // namespace dbtools
