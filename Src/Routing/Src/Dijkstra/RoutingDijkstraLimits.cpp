#include <Routing/Dijkstra/RoutingDijkstraLimits.h>

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteWaypoint.h>

#include <cstring>

const CRoutingDijkstraLimits::TDistanceRow CRoutingDijkstraLimits::kDistanceRows[7] = {
    {3, 12000},       {50, 1000000},    {150, 1500000},        {350, 2000000},
    {1500, 2500000},  {2000, 3000000},  {0xFFFFFFFFu, 10000000},
};

namespace {

// Where the search starts from: the matched position when there is one.
pz::Vec2<int> WaypointPosition(const CRouteWaypoint& wp)
{
    return wp.GetCoordinateOnLink().IsValid() ? wp.GetCoordinateOnLink().Vec2iN() : wp.GetCoordinate().Vec2iN();
}

int UnifiedLevelOf(CDBTools* tools)
{
    DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    const DBReader::CMapBaseValues* values = reader ? reader->MapBaseValues() : nullptr;
    return values ? int(values->MAP_DETAILED_LEVEL) - int(values->UF_LEVEL_SHIFT) : 0;
}

} // namespace

CRoutingDijkstraLimits::CRoutingDijkstraLimits()
{
    std::memset(&m_dirFwd, 0, sizeof m_dirFwd);
    std::memset(&m_dirBwd, 0, sizeof m_dirBwd);
}

bool CRoutingDijkstraLimits::SetInfo(CRouteWaypoint* start, CRouteWaypoint* dest, const IRoutePreferencesData* prefs,
                                     CDBTools* tools, THTAdjust adjust)
{
    m_pTools = tools;
    m_checkBwdNext = true;
    m_linksRead = 0;
    m_canCheckUFLinks = true;
    m_noLimits = false;
    const int16 below = int16(UnifiedLevelOf(tools) - 1);
    for (_SDirLimits* side : {&m_dirFwd, &m_dirBwd}) {
        std::memset(side->m_linkCount, 0, sizeof side->m_linkCount);
        side->m_total = 0;
        side->m_maxLevel = 4;
        side->m_depth = below;
        side->m_ufMarker = below;
    }
    const int mode = prefs ? prefs->GetTransportMode() : 0;
    if (mode == 2 || mode == 3) {
        m_canCheckUFLinks = false;
        m_noLimits = true;
    }
    return InitReadLimits(start, dest, adjust);
}

bool CRoutingDijkstraLimits::InitReadLimits(CRouteWaypoint* start, CRouteWaypoint* dest, THTAdjust adjust)
{
    uint32 km = 1500;
    if (adjust != eAdjustRow1500) {
        const uint32 metres = start && dest
                                  ? CWGS84Utils::GetGlobalDistMWGS84(WaypointPosition(*start), WaypointPosition(*dest))
                                  : 0;
        km = uint32((uint64(metres) + 500) / 1000);
        if (adjust == eAdjustDoubleDistance) {
            km *= 2;
            if (km < 49)
                km = 50;
        }
    }
    const TDistanceRow* row = &kDistanceRows[6];
    for (const TDistanceRow& r : kDistanceRows)
        if (r.m_distanceKm > km) {
            row = &r;
            break;
        }
    m_distanceThreshold = row->m_distanceKm;
    m_maxTotalLinks = row->m_maxLinks;
    if (m_noLimits)
        m_maxTotalLinks *= 4;
    return true;
}

bool CRoutingDijkstraLimits::IsLevelAllowed(bool, uint8) const
{
    return true;
}

void CRoutingDijkstraLimits::OnReadLink(bool forward, uint8 level)
{
    ++m_linksRead;
    _SDirLimits& side = forward ? m_dirFwd : m_dirBwd;
    const uint32 slot = LevelSlot(level);
    if (slot < 8)
        ++side.m_linkCount[slot];
    ++side.m_total;
    if ((m_linksRead & 127) == 0)
        OnReadLink_CheckLevelJump();
}

void CRoutingDijkstraLimits::SwitchOff()
{
    m_canCheckUFLinks = false;
    m_noLimits = true;
}
