#include <DataProvider/AreaDataProvider.h>
#include <DataProvider/Cache/MapCache.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/StringReader.h>
#include <DBReader/TileData.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/System.h>

#include "ArenaItems.h"
#include "HitTest.h"
#include "MapSection.h"
#include "TileItemGeometry.h"

#include <cstring>
#include <new>

namespace dp {

namespace {

using CAreaTile = CAreaDataProvider::CAreaTile;
using CAreaData = CAreaTile::CAreaData;

using arena_items::ArenaOf;

constexpr uint32 kNoName = 0xFFFFFFFFu;

// What an empty name views: never written, since a name is kept in a new view.
wchar g_noAreaName[1] = {0};

// The answer when no name is kept. It is shared and never written, so a caller may keep reading
// it while another thread fills the area's name.
const pz::StringWS& NoAreaName()
{
    static const pz::StringWS s_noName(g_noAreaName, 0);
    return s_noName;
}

} // namespace

// --- CAreaData ---

CAreaData::CAreaData(CAreaTile* tile, bool polyline)
    : m_tile(tile), m_name(g_noAreaName, 0), m_areaFlags(polyline ? 1u : 0u)
{
    // The reader's record starts with its own defaults; here every field is 0 but the two ids.
    m_area.m_uiType = 0;
    m_area.m_uiNameID = kNoName;
    m_area.m_uiTileID = kNoName;
}

CAreaData::CAreaData(const CAreaData& other)
    : CPolygon(), m_area(other.m_area), m_tile(other.m_tile),
      m_name(const_cast<wchar*>(other.m_name.GetPtr()), other.m_name.GetCapacity()), m_areaFlags(other.m_areaFlags),
      m_nameKept(other.m_nameKept.load(std::memory_order_relaxed))
{
}

const pz::StringWS& CAreaData::GetName()
{
    if (m_area.m_uiNameID == kNoName) {
        // The condition as the name record states it: the id of "no name" is -1.
        pz::System::Assert(false, "m_area.m_uiNameID != -1", pz::ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__),
                           __FILE__, __LINE__);
        return NoAreaName();
    }
    if (m_nameKept.load(std::memory_order_acquire))
        return m_name;
    // Label collectors ask on other threads: the check, the read into the reader's buffer of the
    // shared slot and its copy are one critical section.
    DBReader::CStringsLockHolder strings = DBReader::GetStringsLocker();
    if (m_nameKept.load(std::memory_order_relaxed))
        return m_name;
    pz::shared_ptr<DBReader::CDBReader> reader = cache::CMapCache::GetDBReader();
    if (!reader)
        return NoAreaName();
    const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, nullptr, nullptr};
    const wchar* text = reader->ReadString(m_area.m_uiNameID, m_area.m_uiTileID, true, custom, 0, DBReader::eMapDataStrings);
    const uint32 length = text ? uint32(pz::wcslen(text)) : 0u;
    // An empty text is not kept: the next call reads again.
    if (length == 0)
        return NoAreaName();
    wchar* chars = static_cast<wchar*>(m_tile->Alloc((length + 1) * uint32(sizeof(wchar))));
    if (!chars)
        return NoAreaName();
    std::memset(chars, 0, (length + 1) * sizeof(wchar));
    m_name.~StringWS();
    ::new (static_cast<void*>(&m_name)) pz::StringWS(chars, length + 1);
    m_name.SetString(text, length);
    m_nameKept.store(true, std::memory_order_release);
    return m_name;
}

// --- CAreaTile ---

CAreaTile::CAreaTile(TTileId id) : CPolygonTile(id), m_allocator(false), m_areas(ArenaOf(&m_allocator)) {}

CAreaTile::~CAreaTile()
{
    m_areasByDrawType.clear();
    m_areas.clear();
    m_allocator.Free();
}

const pz::vector<uint32>* CAreaTile::GetPositionsVectorOfAreasWithId(int drawType) const
{
    auto found = m_areasByDrawType.find(drawType);
    return found == m_areasByDrawType.end() ? nullptr : &found->second;
}

bool CAreaTile::IsLayerSelected(pz::Envelope<int> envelope, uint32 drawType)
{
    const pz::vector<uint32>* positions = GetPositionsVectorOfAreasWithId(int(drawType));
    if (!positions || positions->empty())
        return false;
    const double tolerance = hit::Width(envelope);
    const pz::Vec2<int> centre = hit::Centre(envelope);
    pz::vector<pz::Vec2<double>> scratch;
    for (uint32 position : *positions) {
        if (position >= m_areas.size())
            continue;
        const CAreaData& area = m_areas[position];
        const pz::Envelope<int> box = item_geometry::Box(area);
        if (area.IsPolyline()) {
            if (hit::Meets(box, envelope) && item_geometry::DistanceToPolyline(area, centre, scratch) < tolerance)
                return true;
        } else if (hit::HoldsHalfOpen(box, centre) && item_geometry::OutlineHolds(area, centre, scratch)) {
            return true;
        }
    }
    return false;
}

bool CAreaTile::Resize(uint32 count) { return arena_items::Reserve(m_areas, count); }

DBReader::TDrawArea* CAreaTile::GetArea(uint32, bool)
{
    PZ_ASSERT(false);
    return nullptr;
}

DBReader::TDrawArea* CAreaTile::GetStartArea(bool)
{
    PZ_ASSERT(false);
    return nullptr;
}

DBReader::TDrawArea* CAreaTile::GetNextArea(bool polyline)
{
    // The room is the reader's Resize: a full array never grows here.
    CAreaData* area = arena_items::Append(m_areas, this, polyline);
    return area ? &area->m_area : nullptr;
}

void CAreaTile::Finished(DBReader::TDrawArea* area)
{
    if (!area || m_areas.empty())
        return;
    m_areasByDrawType[int(area->m_uiType)].push_back(uint32(m_areas.size() - 1));
}

// --- CAreaDataProvider ---

TTilePtr CAreaDataProvider::CreateTile(TTileId id) { return TTilePtr(pz::make_shared<CAreaTile>(id)); }

void CAreaDataProvider::Process(TTilePtr tile, const pz::BinMem& data) const
{
    CAreaTile* areas = dynamic_cast<CAreaTile*>(tile.get());
    if (!areas)
        return;
    pz::shared_ptr<DBReader::CDBReader> reader;
    const DBReader::TTileData* tileData =
        map_section::Header(GetCache(), tile->m_id, DBReader::eTileSectionAreas, data, reader);
    if (!tileData)
        return;
    const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, areas, nullptr};
    // The result is not used: what the reader delivered before a failure stays in the tile.
    reader->LoadTileAreas(*tileData, data.GetBuffer(), custom, *areas);
}

} // namespace dp
