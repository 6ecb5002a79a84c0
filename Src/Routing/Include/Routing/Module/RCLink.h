#pragma once
// A calculation link: one map link of a computed route, in travel order, before the route is
// described. The path conversion of the graph search creates them and writes the members
// directly; everyone else reads them through IRCLink.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

class CRDAbstractGeometry;
class IEVChargingStation;

class IRCLink : public pzAlloc {
public:
    static constexpr uint16 kNoWaypoint = 0xFFFF;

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
    // The link's own geometry (engine coordinates in travel order, metres); null for none.
    virtual const pz::vector<pz::Vec2<int>>* GetCustomCoords() const = 0;
    virtual const pz::vector<float>* GetCustomElevs() const = 0;
    // The charging stops an electric-vehicle route makes here; null for none.
    virtual const pz::vector<IEVChargingStation*>* GetEVChargingStations() const = 0;
};

class CRCLink : public IRCLink {
public:
    // What the junction-model builder finds on a link whose attributes it has not copied.
    static constexpr uint16 kDefaultAccessFlags = 0x7000;
    static constexpr uint16 kNoRoutingAttr = 0xFFFF;

    CRCLink() = default;
    // Every member but the junction models: the copy starts without any.
    CRCLink(const CRCLink& other);
    CRCLink& operator=(const CRCLink&) = delete;
    // Deletes the junction models with their container.
    ~CRCLink() override;

    bool IsValid() const override { return m_uuid != ~uint64(0); }
    uint64 GetUUID() const override { return m_uuid; }
    int32 GetTurnCost() const override { return m_nTurnCost; }
    uint32 GetLengthM() const override { return m_nLengthM; }
    double GetSpeedMS() const override { return m_dSpeedMS; }
    bool GetInverse() const override { return m_bInverse; }
    bool HasWaypoint() const override { return m_nWaypointIndex != kNoWaypoint; }
    uint16 GetWaypointIndex() const override { return m_nWaypointIndex; }
    const pz::vector<pz::Vec2<int>>* GetCustomCoords() const override { return nullptr; }
    const pz::vector<float>* GetCustomElevs() const override { return nullptr; }
    const pz::vector<IEVChargingStation*>* GetEVChargingStations() const override { return nullptr; }

    // Appends model (owned from then on), making the container on first use.
    void AddAbstractGeometry(CRDAbstractGeometry* model);
    // lastOnly with more than one model: deletes the last one only. Otherwise deletes every model
    // and the container.
    void ReleaseAbstractGeometry(bool lastOnly);
    // Null until a junction model is attached.
    const pz::deque<CRDAbstractGeometry*>* GetAbstractGeometries() const { return m_pAbstractGeometries; }

    uint64 m_uuid = ~uint64(0);
    // Connection penalty of the path conversion into the next link.
    int32 m_nTurnCost = 0;
    // The link's routing speed value over 57.6.
    double m_dSpeedMS = 0.0;
    // Only the travelled fraction, rounded, where the route starts or ends at a waypoint.
    uint32 m_nLengthM = 0;
    bool m_bInverse = false;
    // Copied from the link's attributes by the junction-model builder.
    uint8 m_nRestrictedAccess = 0;
    uint16 m_nAccessFlags = kDefaultAccessFlags;
    // On links inside a collapsed manoeuvre.
    bool m_bInsideJunction = false;
    uint16 m_nWaypointIndex = kNoWaypoint;
    // A byte of the link's routing record, kept for the path conversion.
    uint16 m_nRoutingAttr = kNoRoutingAttr;
    // Owned with the models in it; null until the first is attached.
    pz::deque<CRDAbstractGeometry*>* m_pAbstractGeometries = nullptr;
    // The route description's decision mark.
    uint8 m_nDecisionMark = 0;
    // Intermediate turns passed on the link, copied into its route link.
    uint8 m_nIntermediateTurns = 0;
    // Metres from the end of the last link with a junction model to the end of this one.
    int32 m_nDistanceFromAGM = 0;
    // Turn cost plus length over speed, rounded; written only when the route is timed.
    int32 m_nTravelTimeS = 0;
    // Extra time traffic costs here; -1 when traffic closes the link.
    int32 m_nTrafficDelayMS = 0;
};

// One charging stop of an electric-vehicle route.
class IEVChargingStation : public pzAlloc {
public:
    virtual ~IEVChargingStation() = default;
    // Engine coordinates.
    virtual const pz::Vec2<int>& GetCoordinates() const = 0;
    virtual double GetArrivalSoC() const = 0;
    virtual double GetDepartureSoC() const = 0;
    // Seconds.
    virtual uint32 GetChargingTime() const = 0;
    // The leg, counted from 0 at the first waypoint, the station lies on.
    virtual int32 GetSegment() const = 0;
};

class CEVChargingStation : public IEVChargingStation {
public:
    CEVChargingStation(const pz::Vec2<int>& coordinates, double arrivalSoC, double departureSoC, uint32 chargingTime,
                       int32 segment)
        : m_coordinates(coordinates), m_dArrivalSoC(arrivalSoC), m_dDepartureSoC(departureSoC),
          m_nChargingTime(chargingTime), m_nSegment(segment)
    {
    }
    const pz::Vec2<int>& GetCoordinates() const override { return m_coordinates; }
    double GetArrivalSoC() const override { return m_dArrivalSoC; }
    double GetDepartureSoC() const override { return m_dDepartureSoC; }
    uint32 GetChargingTime() const override { return m_nChargingTime; }
    int32 GetSegment() const override { return m_nSegment; }

    pz::Vec2<int> m_coordinates;
    double m_dArrivalSoC;
    double m_dDepartureSoC;
    uint32 m_nChargingTime;
    int32 m_nSegment;
};

// A calculation link that also carries the charging stops of an electric-vehicle route; the
// route's first link, where the electric-vehicle pass leaves its plan.
class CRCLink_EVChargingStations : public CRCLink {
public:
    CRCLink_EVChargingStations() = default;
    // Every field of link, and no stations.
    explicit CRCLink_EVChargingStations(const CRCLink& link) : CRCLink(link) {}
    CRCLink_EVChargingStations(const CRCLink_EVChargingStations&) = delete;
    CRCLink_EVChargingStations& operator=(const CRCLink_EVChargingStations&) = delete;
    // Deletes the station records.
    ~CRCLink_EVChargingStations() override;
    const pz::vector<IEVChargingStation*>* GetEVChargingStations() const override
    {
        return m_stations.empty() ? nullptr : &m_stations;
    }

    // Owned.
    pz::vector<IEVChargingStation*> m_stations;
};

// A calculation link with its own geometry: the stretches of over-track and range routes that
// follow no map link.
class CRCLink_CustomGeometry : public CRCLink {
public:
    CRCLink_CustomGeometry() = default;
    // Every field of link, and no geometry.
    explicit CRCLink_CustomGeometry(const CRCLink& link) : CRCLink(link) {}
    CRCLink_CustomGeometry(const CRCLink_CustomGeometry&) = delete;
    CRCLink_CustomGeometry& operator=(const CRCLink_CustomGeometry&) = delete;
    ~CRCLink_CustomGeometry() override = default;

    const pz::vector<pz::Vec2<int>>* GetCustomCoords() const override
    {
        return m_customCoords.empty() ? nullptr : &m_customCoords;
    }
    const pz::vector<float>* GetCustomElevs() const override { return m_customElevs.empty() ? nullptr : &m_customElevs; }

    // Engine coordinates in travel order.
    pz::vector<pz::Vec2<int>> m_customCoords;
    // Metres.
    pz::vector<float> m_customElevs;
};
