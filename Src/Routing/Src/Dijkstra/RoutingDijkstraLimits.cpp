#include <Routing/Dijkstra/RoutingDijkstraLimits.h>

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteWaypoint.h>

#include <cstring>

namespace {

// The same jump rules in every row, by block: levels 0..4, then 255 (which never jumps further),
// 254 and 253.
const CRoutingDijkstraLimits::TJumpRule kJumpRules[CRoutingDijkstraLimits::kBlocks]
                                                  [CRoutingDijkstraLimits::kRulesPerBlock] = {
    {{1000, 5000, 50}, {2000, 2500, 20}, {4000, 50, 0}, {0, 0, 0}},
    {{2000, 4000, 50}, {4000, 2000, 20}, {6000, 50, 0}, {0, 0, 0}},
    {{3000, 3000, 50}, {4500, 1500, 20}, {6000, 50, 0}, {0, 0, 0}},
    {{1500, 2000, 50}, {2500, 1000, 20}, {4000, 50, 0}, {0, 0, 0}},
    {{4000, 1000, 50}, {6000, 500, 20}, {8000, 50, 0}, {0, 0, 0}},
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {{5000, 2500, 50}, {10000, 1000, 20}, {20000, 50, 0}, {0, 0, 0}},
    {{5000, 2500, 50}, {10000, 1000, 20}, {20000, 50, 0}, {0, 0, 0}},
};

} // namespace

const CRoutingDijkstraLimits::TDistanceRow CRoutingDijkstraLimits::m_arStaticJumpInfo[7] = {
    {3, 12000, kJumpRules},     {50, 1000000, kJumpRules},   {150, 1500000, kJumpRules},
    {350, 2000000, kJumpRules}, {1500, 2500000, kJumpRules}, {2000, 3000000, kJumpRules},
    {0xFFFFFFFFu, 10000000, kJumpRules},
};

namespace {

// Where the search starts from: the matched position when there is one.
pz::Vec2<int> WaypointPosition(const CRouteWaypoint& wp)
{
    return wp.GetCoordinateOnLink().IsValid() ? wp.GetCoordinateOnLink().Vec2iN() : wp.GetCoordinate().Vec2iN();
}

// The map's unified-level value: the number of its shortcut networks (selectors 0 .. n - 1, whose
// links carry the levels 255 .. 256 - n), not the tile level of its shortcut tiles. Minus 1 it is
// the depth below level 0 each side starts with, so that a side reads every network the map has
// and its jumps land on levels that have a count; 0 (no shortcuts) reads no level below 0.
int ShortcutNetworksOf(CDBTools* tools)
{
    DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    const DBReader::CMapBaseValues* values = reader ? reader->MapBaseValues() : nullptr;
    return values ? int(values->UF_ID_SELECTOR & 3u) : 0;
}

} // namespace

CRoutingDijkstraLimits::CRoutingDijkstraLimits()
{
    std::memset(&m_dirFwd, 0, sizeof m_dirFwd);
    std::memset(&m_dirBwd, 0, sizeof m_dirBwd);
    std::memset(m_jumpRules, 0, sizeof m_jumpRules);
}

bool CRoutingDijkstraLimits::SetInfo(CRouteWaypoint* start, CRouteWaypoint* dest, const IRoutePreferencesData* prefs,
                                     CDBTools* tools, THTAdjust adjust)
{
    m_pTools = tools;
    m_checkBwdNext = true;
    m_linksRead = 0;
    m_canCheckUFLinks = true;
    m_noLimits = false;
    const int16 below = int16(ShortcutNetworksOf(tools) - 1);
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
    const TDistanceRow* row = &m_arStaticJumpInfo[6];
    for (const TDistanceRow& r : m_arStaticJumpInfo)
        if (r.m_distanceKm > km) {
            row = &r;
            break;
        }
    m_distanceThreshold = row->m_distanceKm;
    m_maxTotalLinks = row->m_maxLinks;
    std::memcpy(m_jumpRules, row->m_rules, sizeof m_jumpRules);
    if (m_noLimits)
        m_maxTotalLinks *= 4;
    return true;
}

uint32 CRoutingDijkstraLimits::GetLinksVisited(const _SDirLimits& side, uint32 level, bool cumulative) const
{
    if (!cumulative) {
        const int slot = LevelSlot(level);
        return slot >= 0 ? side.m_linkCount[slot] : 0;
    }
    uint32 sum = 0;
    if (level <= 5) {
        for (int below = 0; below < 3; ++below)
            if (side.m_depth >= below)
                sum += side.m_linkCount[5 + below];
        for (uint32 l = 0; l <= level && l <= 4; ++l)
            sum += side.m_linkCount[l];
        return sum;
    }
    sum = side.m_linkCount[5];
    if (level != 255)
        sum += side.m_linkCount[6];
    if (level != 255 && level != 254)
        sum += side.m_linkCount[7];
    return sum;
}

bool CRoutingDijkstraLimits::CheckLayerLimitExceeded(const _SDirLimits& side, uint32 level, uint32 target) const
{
    // Blocks 0..5 for levels 0..5, 5..7 for levels 255..253; a level deeper than 253 has none.
    const uint32 block = level <= 5 ? level : 5 + (255 - level);
    if (block >= kBlocks)
        return false;
    const uint32 atLevel = GetLinksVisited(side, level, false);
    for (const TJumpRule& rule : m_jumpRules[block]) {
        if (rule.m_minLinksAtLevel == 0)
            return false;
        if (atLevel < rule.m_minLinksAtLevel)
            continue;
        // A target deeper than 253 has no count of its own: nothing is read there.
        if (GetLinksVisited(side, target, true) >= rule.m_minLinksUpToTarget &&
            GetLinksVisited(side, target, false) >= rule.m_minLinksAtTarget)
            return true;
    }
    return false;
}

void CRoutingDijkstraLimits::Jump(_SDirLimits& side, int level)
{
    if (level > 4) {
        side.m_maxLevel = -1;
        side.m_ufMarker = 0;
        side.m_depth = int16(255 - level);
        return;
    }
    side.m_maxLevel = int16(level);
    if (level != 4)
        side.m_ufMarker = 0;
}

void CRoutingDijkstraLimits::SetMinLevelLinksToRead(bool forward, int level)
{
    Jump(GetSide(forward), level);
}

void CRoutingDijkstraLimits::OnReadLink_CheckLevelJump()
{
    _SDirLimits& side = m_checkBwdNext ? m_dirBwd : m_dirFwd;
    m_checkBwdNext = !m_checkBwdNext;
    if (side.m_maxLevel >= 0) {
        for (int c = side.m_maxLevel; c >= 0; --c) {
            const int target = c >= 4 ? c - 1 : c >= 2 ? 255 - side.m_depth : 256 - side.m_depth;
            // Past 255 there is no level to narrow to (from levels 0 and 1 of a map with one
            // shortcut network, from 0 to 3 of one with none): a jump there would leave the side
            // nothing to read.
            if (target > 255)
                continue;
            if (CheckLayerLimitExceeded(side, uint32(c), uint32(target))) {
                Jump(side, target);
                return;
            }
        }
        return;
    }
    if (side.m_depth > 0)
        for (int t = 256 - side.m_depth; t <= 255; ++t)
            if (CheckLayerLimitExceeded(side, uint32(t - 1), uint32(t))) {
                Jump(side, t);
                return;
            }
}

void CRoutingDijkstraLimits::SwitchOff()
{
    m_canCheckUFLinks = false;
    m_noLimits = true;
}
