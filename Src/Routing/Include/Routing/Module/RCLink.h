#pragma once
// A calculation link: one map link of a computed route, in travel order, before the route is
// described. The path conversion of the graph search creates them and writes the members
// directly; everyone else reads them through IRCLink.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Types.h>

class IRCLink : public pzAlloc {
public:
    virtual ~IRCLink() = default;
    // The link id is not all ones.
    virtual bool IsValid() const = 0;
    // Tile grid id in the high word, link record in the low word.
    virtual uint64 GetUUID() const = 0;
    // Seconds spent turning from this link into the next.
    virtual int32 GetTurnCost() const = 0;
    // Metres travelled on this link: only the travelled fraction on a waypoint's link.
    virtual uint32 GetLengthM() const = 0;
    virtual double GetSpeedMS() const = 0;
    // Travelled against the link's digitised direction.
    virtual bool GetInverse() const = 0;
    virtual bool HasWaypoint() const = 0;
    // The waypoint this link reaches; kNoWaypoint for none.
    virtual uint16 GetWaypointIndex() const = 0;

    static constexpr uint16 kNoWaypoint = 0xFFFF;
};

class CRCLink : public IRCLink {
public:
    bool IsValid() const override { return m_uuid != ~uint64(0); }
    uint64 GetUUID() const override { return m_uuid; }
    int32 GetTurnCost() const override { return m_nTurnCost; }
    uint32 GetLengthM() const override { return m_nLengthM; }
    double GetSpeedMS() const override { return m_dSpeedMS; }
    bool GetInverse() const override { return m_bInverse; }
    bool HasWaypoint() const override { return m_nWaypointIndex != kNoWaypoint; }
    uint16 GetWaypointIndex() const override { return m_nWaypointIndex; }

    uint64 m_uuid = ~uint64(0);
    int32 m_nTurnCost = 0;
    double m_dSpeedMS = 0.0;
    uint32 m_nLengthM = 0;
    bool m_bInverse = false;
    uint16 m_nWaypointIndex = kNoWaypoint;
    // The road type byte of the link's routing record.
    uint16 m_nRoutingAttr = 0xFFFF;
    // Turn cost plus length over speed, rounded; written only when the route is timed.
    int32 m_nTravelTimeS = 0;
    // Extra time traffic costs here; -1 when traffic closes the link.
    int32 m_nTrafficDelayMS = 0;
};
