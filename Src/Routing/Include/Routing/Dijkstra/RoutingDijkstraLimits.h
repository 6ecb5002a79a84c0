#pragma once
// How much of the map one search may read, and which road levels each side still reads: a cap on
// the links read over both sides, chosen with the jump rules by the waypoint distance, per-side
// counts of the links read per level, and level jumps that withdraw the less important levels
// from a side as its counts grow, so that a long search narrows to the coarse network.
// Pedestrians and cyclists, and searches over a track, run with the limits switched off.
#include <Platform/Types.h>

class CDBTools;
class CRouteWaypoint;
class IRoutePreferencesData;

class CRoutingDijkstraLimits {
public:
    // 0 none, 1 twice the waypoint distance (at least 50 km), 2 the 1500 km row.
    enum THTAdjust { eAdjustNone = 0, eAdjustDoubleDistance = 1, eAdjustRow1500 = 2 };

    // One side's counts and the levels it still reads.
    struct _SDirLimits {
        // Slots 0..4 for levels 0..4, 5..7 for levels 255, 254, 253.
        uint32 m_linkCount[8];
        uint32 m_total;
        // Highest level 0..4 still read; -1 when none of them is.
        int16 m_maxLevel;
        // Levels 255 .. 255 - m_depth below 0 are read.
        int16 m_depth;
        // Shortcuts are decomposed from an entry of level at most 5 while this is at most 255 - level.
        int16 m_ufMarker;
    };

    // A level's jump rule: once minLinksAtLevel links of the level are read, the side jumps when
    // minLinksUpToTarget are read up to the target and minLinksAtTarget at it. A rule with
    // minLinksAtLevel 0 ends its block.
    struct TJumpRule {
        uint32 m_minLinksAtLevel;
        uint32 m_minLinksUpToTarget;
        uint32 m_minLinksAtTarget;
    };
    static constexpr uint32 kRulesPerBlock = 4;
    static constexpr uint32 kBlocks = 8;

    // A distance row: waypoints closer than the threshold (km) read at most maxLinks, with the
    // jump rules of blocks 0..4 for levels 0..4 and 5..7 for levels 255, 254, 253.
    struct TDistanceRow {
        uint32 m_distanceKm;
        uint32 m_maxLinks;
        const TJumpRule (*m_rules)[kRulesPerBlock];
    };
    static const TDistanceRow m_arStaticJumpInfo[7];

    CRoutingDijkstraLimits();

    // Resets both sides and picks the row; always true.
    bool SetInfo(CRouteWaypoint* start, CRouteWaypoint* dest, const IRoutePreferencesData* prefs, CDBTools* tools,
                 THTAdjust adjust);
    bool InitReadLimits(CRouteWaypoint* start, CRouteWaypoint* dest, THTAdjust adjust);

    uint32 GetMaxTotalLinksToCheck() const { return m_maxTotalLinks; }
    bool CanCheckUFLinks() const { return m_canCheckUFLinks; }
    // Whether a shortcut may be decomposed from an entry of level on the side.
    bool CanDecomposeUFLink(bool forward, uint8 level) const
    {
        return m_canCheckUFLinks && level <= 5 && GetSide(forward).m_ufMarker <= 255 - level;
    }
    // Links read over both sides.
    uint32 GetLinksRead() const { return m_linksRead; }
    // The cap is reached: nothing more is read (never with the limits switched off).
    bool IsLinksReadLimitReached() const { return !m_noLimits && m_linksRead >= m_maxTotalLinks; }
    // Whether a link of level may be read on the side (always with the limits switched off).
    // Levels without a slot (5..252) are not limited.
    bool IsLevelAllowed(bool forward, uint8 level) const
    {
        if (m_noLimits)
            return true;
        const _SDirLimits& side = GetSide(forward);
        if (level <= 4)
            return level <= side.m_maxLevel;
        if (level >= 253)
            return 255 - level <= side.m_depth;
        return true;
    }
    // Counts one link read on the side at level; every 128 links the level jumps are checked.
    void OnReadLink(bool forward, uint8 level)
    {
        ++m_linksRead;
        _SDirLimits& side = GetSide(forward);
        const int slot = LevelSlot(level);
        if (slot >= 0)
            ++side.m_linkCount[slot];
        ++side.m_total;
        if ((m_linksRead & 127) == 0)
            OnReadLink_CheckLevelJump();
    }
    // One side's jump check, the backward side first and then alternating.
    void OnReadLink_CheckLevelJump();
    // The side reads level and the more important ones only (x > 4: only levels 255 .. x).
    void SetMinLevelLinksToRead(bool forward, int level);

    // Without cumulative the count of level's slot; with it, for levels 0..5 the counts of the
    // levels below 0 still read plus those of levels 0 .. level, for a level below 0 the counts
    // from 255 down to it.
    uint32 GetLinksVisited(const _SDirLimits& side, uint32 level, bool cumulative) const;
    // Whether a rule of level's block says the side has read enough to jump to target.
    bool CheckLayerLimitExceeded(const _SDirLimits& side, uint32 level, uint32 target) const;

    // No cap, no level check, no shortcut decomposition (searches over a track, range searches).
    void SwitchOff();
    bool IsSwitchedOff() const { return m_noLimits; }

    const _SDirLimits& GetSide(bool forward) const { return forward ? m_dirFwd : m_dirBwd; }
    _SDirLimits& GetSide(bool forward) { return forward ? m_dirFwd : m_dirBwd; }
    uint32 GetDistanceThreshold() const { return m_distanceThreshold; }
    // Slot of a level in a side's counts; -1 for the levels that have none (5..252).
    static int LevelSlot(uint32 level)
    {
        return level <= 4 ? int(level) : level >= 253 && level <= 255 ? int(260 - level) : -1;
    }

private:
    void Jump(_SDirLimits& side, int level);

    CDBTools* m_pTools = nullptr;
    _SDirLimits m_dirFwd;
    _SDirLimits m_dirBwd;
    uint32 m_distanceThreshold = 0;
    uint32 m_maxTotalLinks = 0;
    TJumpRule m_jumpRules[kBlocks][kRulesPerBlock];
    bool m_checkBwdNext = true;
    uint32 m_linksRead = 0;
    bool m_canCheckUFLinks = true;
    bool m_noLimits = false;
};
