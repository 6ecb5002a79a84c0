#pragma once
// How much of the map one search may read: a cap on the links read over both sides, chosen by
// the waypoint distance, and per-side counts of the links read per level. This form reads every
// level and never withdraws one; pedestrians and cyclists, and searches over a track, run with
// the limits switched off.
#include <Platform/Types.h>

class CDBTools;
class CRouteWaypoint;
class IRoutePreferencesData;

class CRoutingDijkstraLimits {
public:
    // 0 none, 1 twice the waypoint distance (at least 50 km), 2 the 1500 km row.
    enum THTAdjust { eAdjustNone = 0, eAdjustDoubleDistance = 1, eAdjustRow1500 = 2 };

    // One side's counts.
    struct _SDirLimits {
        // Slots 0..4 for levels 0..4, 5..7 for levels 255, 254, 253.
        uint32 m_linkCount[8];
        uint32 m_total;
        int16 m_maxLevel;
        int16 m_depth;
        int16 m_ufMarker;
    };

    // A distance row: waypoints closer than the threshold (km) may read at most maxLinks.
    struct TDistanceRow {
        uint32 m_distanceKm;
        uint32 m_maxLinks;
    };
    static const TDistanceRow kDistanceRows[7];

    CRoutingDijkstraLimits();

    // Resets the counts and picks the row; always true.
    bool SetInfo(CRouteWaypoint* start, CRouteWaypoint* dest, const IRoutePreferencesData* prefs, CDBTools* tools,
                 THTAdjust adjust);
    bool InitReadLimits(CRouteWaypoint* start, CRouteWaypoint* dest, THTAdjust adjust);

    uint32 GetMaxTotalLinksToCheck() const { return m_maxTotalLinks; }
    bool CanCheckUFLinks() const { return m_canCheckUFLinks; }
    // Links read over both sides.
    uint32 GetLinksRead() const { return m_linksRead; }
    // The cap is reached: nothing more is read (never with the limits switched off).
    bool IsLinksReadLimitReached() const { return !m_noLimits && m_linksRead >= m_maxTotalLinks; }
    // Whether a link of level may be read on the side; every level is.
    bool IsLevelAllowed(bool forward, uint8 level) const;
    // Counts one link read on the side at level.
    void OnReadLink(bool forward, uint8 level);
    // The level jumps, run every 128 links read; this form withdraws no level.
    void OnReadLink_CheckLevelJump() {}
    // No cap check, no level check, no shortcut links (searches over a track).
    void SwitchOff();
    bool IsSwitchedOff() const { return m_noLimits; }

    const _SDirLimits& GetSide(bool forward) const { return forward ? m_dirFwd : m_dirBwd; }
    uint32 GetDistanceThreshold() const { return m_distanceThreshold; }
    // Slot of a level in a side's counts.
    static uint32 LevelSlot(uint8 level) { return level <= 4 ? level : 5u + (255u - level); }

private:
    CDBTools* m_pTools = nullptr;
    _SDirLimits m_dirFwd;
    _SDirLimits m_dirBwd;
    uint32 m_distanceThreshold = 0;
    uint32 m_maxTotalLinks = 0;
    bool m_checkBwdNext = true;
    uint32 m_linksRead = 0;
    bool m_canCheckUFLinks = true;
    bool m_noLimits = false;
};
