#pragma once
// The car and truck evaluators. The fastest family prices travel time (1/16 s), the shortest
// family distance (metres); each comes plain, with live traffic, or with traffic closures only.
// Two decorators adapt any of the five: a truck's maximum speed and emergency vehicles.
#include <Routing/Dijkstra/RoutingCDMEval.h>
#include <Routing/Dijkstra/RoutingLinkEval.h>
#include <Routing/Dijkstra/RutSearchRecords.h>

class CAutoFastestRoutingLinkEval : public CNoThroughTrafficRoutingLinkEval<CRoutingLinkEval> {
public:
    // A priced cost the search never expands: a closed link, or one without a speed.
    static constexpr unsigned kClosedCost = 0x7FFFFF;

    float GetLinkSpeedKmH(const TLinkRoutingData& link, bool dir) const override;
    unsigned GetLinkCost(const TLinkRoutingData& link, bool dir, bool side,
                         const ICostListener& listener) const override;
    // The turn time, counted on the forward side when the connected link is queued.
    unsigned GetConnectionPenalty_ConnectToLink(bool side, const DBReader::TLinkConnectedLinks& conn) const override;
    // The turn time on the backward side, when the link is settled, plus ferry boarding: each
    // connection pays its time once whichever side crosses it.
    unsigned GetConnectionPenalty_ConnectFromLink(bool side, const DBReader::TLinkConnectedLinks& conn,
                                                  bool settledIsFerry, bool nextIsFerry) const override;
    unsigned GetConnectionPenalty_ToNoThroughTraffic(bool entering) const override;
    bool IsNoThroughTrafficEscape(const TLinkRoutingData& link, bool dir) const override;
    // 300 s.
    unsigned GetUTurnPenalty() const override;
    unsigned GetAstarCost(unsigned distanceM) const override;
    // Masks by transport mode and avoid bits by preference; false without routing parameters.
    bool SetInfo(const CRouteWaypoint& start, const CRouteWaypoint& destination, const IRoutePreferencesData* prefs,
                 const DBReader::CMapBaseValues* mapValues, ITrafficHelper* traffic, IUserRoadblocks* roadblocks,
                 CRoutingCDMEval* cdmEval, bool closuresAsRoadblocks) override;
    // Walking speed on a link the vehicle may not enter, else the link's speed for the direction.
    unsigned GetLinkCostSpeedI(const TLinkRoutingData& link, bool dir) const override;
    // Not used by cars: asserts and answers 0.
    float GetLinkCostSpeedF(const TLinkRoutingData& link, bool dir) const override;

    uint32 GetTransportMode() const { return m_transportMode; }

protected:
    // Length over speed in 1/16 s, rounded half away from zero; kClosedCost at 0 km/h.
    static unsigned LinkTime(uint32 lengthM, unsigned speedKmh);
    // The link's speed for the direction, or walking speed where the vehicle is banned.
    unsigned BaseSpeed(const TLinkRoutingData& link, bool dir) const;
    // When a user roadblock covers the link: marks it on the listener and sets cost to its
    // penalty (× 16 unless shortest). False where no roadblock (or no roadblock service) is.
    bool UserRoadblockCost(const TLinkRoutingData& link, bool dir, const ICostListener& listener, bool shortest,
                           unsigned& cost) const;
    // The node at which the directed link is left.
    static const pz::Vec2<int>& ExitPoint(const TLinkRoutingData& link, bool dir)
    {
        return dir ? link.ptEnd : link.ptStart;
    }
    static uint32 TileOf(const TLinkRoutingData& link) { return uint32(link.ullLinkId >> 32); }

    const uint32* m_restrictedLinkSpeed = nullptr;
    uint32 m_transportMode = 0;
    double m_astarSpeedMps = 0.0;
};

class CAutoFastestRoutingLinkEval_Traffic : public CAutoFastestRoutingLinkEval {
public:
    unsigned GetLinkCost(const TLinkRoutingData& link, bool dir, bool side,
                         const ICostListener& listener) const override;
    unsigned GetConnectionPenalty_ConnectToTraffic(SEdgeDirID& id, bool side, bool majorRoad,
                                                   const pz::Vec2<int>& point) const override;
    bool IsEnterTrafficPenaltyEnabled(bool motorway) const override;
    ITrafficHelper* GetTraffic() override { return m_traffic; }
    bool SetInfo(const CRouteWaypoint& start, const CRouteWaypoint& destination, const IRoutePreferencesData* prefs,
                 const DBReader::CMapBaseValues* mapValues, ITrafficHelper* traffic, IUserRoadblocks* roadblocks,
                 CRoutingCDMEval* cdmEval, bool closuresAsRoadblocks) override;

    // Bits of m_trafficFlags.
    enum : uint32 { kClosuresAsRoadblocks = 1, kOnMotorways = 2, kTrafficInForce = 4 };
    uint32 GetTrafficFlags() const { return m_trafficFlags; }
    unsigned GetLastAffectedSpeed() const { return m_lastAffectedSpeed; }
    unsigned GetLastLinkSpeed() const { return m_lastLinkSpeed; }

protected:
    // The cost of a link closed by traffic.
    unsigned ClosedCost() const;

    uint32 m_trafficFlags = 0;
    // What the last GetLinkCost obtained, for the enter-traffic penalty that follows it.
    mutable unsigned m_lastAffectedSpeed = 0xFFFFFFFFu;
    mutable unsigned m_lastLinkSpeed = 0;
    ITrafficHelper* m_traffic = nullptr;
};

// Traffic closures only: slow-downs are ignored, and the traffic members keep their first values.
class CAutoFastestRoutingLinkEval_Roadblock : public CAutoFastestRoutingLinkEval_Traffic {
public:
    unsigned GetLinkCost(const TLinkRoutingData& link, bool dir, bool side,
                         const ICostListener& listener) const override;
    bool IsEnterTrafficPenaltyEnabled(bool motorway) const override;
};

class CAutoShortestRoutingLinkEval : public CAutoFastestRoutingLinkEval {
public:
    unsigned GetLinkCost(const TLinkRoutingData& link, bool dir, bool side,
                         const ICostListener& listener) const override;
    unsigned GetConnectionPenalty_ConnectToLink(bool side, const DBReader::TLinkConnectedLinks& conn) const override;
    unsigned GetConnectionPenalty_ConnectFromLink(bool side, const DBReader::TLinkConnectedLinks& conn,
                                                  bool settledIsFerry, bool nextIsFerry) const override;
    unsigned GetConnectionPenalty_ToNoThroughTraffic(bool entering) const override;
    unsigned GetConnectionPenalty_ToRestrictedLink(IRoutingParameters::TRestriction kind) const override;
    bool IsShortestRoute() const override { return true; }
    // Each priced link's speed feeds the conditional manoeuvres' average speed.
    bool PricingLeavesState() const override { return true; }
    // 3000 m.
    unsigned GetUTurnPenalty() const override;
    unsigned GetAstarCost(unsigned distanceM) const override { return distanceM; }
    // Metres have no sub-unit.
    unsigned UpdateCostWithResolution(unsigned value, bool) const override { return value; }
};

class CAutoShortestRoutingLinkEval_Roadblock : public CAutoShortestRoutingLinkEval {
public:
    unsigned GetLinkCost(const TLinkRoutingData& link, bool dir, bool side,
                         const ICostListener& listener) const override;
    bool IsEnterTrafficPenaltyEnabled(bool) const override { return false; }
    ITrafficHelper* GetTraffic() override { return m_traffic; }
    bool SetInfo(const CRouteWaypoint& start, const CRouteWaypoint& destination, const IRoutePreferencesData* prefs,
                 const DBReader::CMapBaseValues* mapValues, ITrafficHelper* traffic, IUserRoadblocks* roadblocks,
                 CRoutingCDMEval* cdmEval, bool closuresAsRoadblocks) override;

protected:
    bool m_closuresAsRoadblocks = false;
    ITrafficHelper* m_traffic = nullptr;
};

// A vehicle with a top speed: no link is priced faster than it.
template <class T> class CMaxAutoSpeedRoutingLinkEval : public T {
public:
    // maxSpeedKmh: whole km/h.
    explicit CMaxAutoSpeedRoutingLinkEval(uint32 maxSpeedKmh) : m_maxSpeedKmh(maxSpeedKmh) {}

    unsigned GetLinkCostSpeedI(const DBReader::TLinkRoutingData& link, bool dir) const override
    {
        if (link.unAttributes & this->m_restrictedTypeMask)
            return *this->m_restrictedLinkSpeed;
        // Link speeds are 8-bit; a larger maximum bounds nothing, and must not be cut to its
        // low byte (288 km/h would price every link at 32 km/h, 256 at 0).
        const uint8 top = uint8(m_maxSpeedKmh < 255 ? m_maxSpeedKmh : 255);
        const uint8 speed = uint8(dir ? link.nbSpeed : link.nbSpeedReverse);
        return speed < top ? speed : top;
    }
    uint32 GetMaxSpeedKmh() const { return m_maxSpeedKmh; }

protected:
    uint32 m_maxSpeedKmh;
};

// Emergency vehicles pass the bans they are exempt from and ignore no-through-traffic and
// destination-only rules; one-way rules still hold.
template <class T> class CEmergencyVehicleRoutingLinkEval : public T {
public:
    bool LinkIsRestrictedByType(const DBReader::TLinkRoutingData& link, bool& restricted, bool& noRouting,
                                bool& avoided) const override
    {
        restricted = false;
        noRouting = false;
        avoided = (link.unAttributes & this->m_avoidMask) != 0;
        if (!(link.unAttributes & (kLinkEmergencyOpen | kLinkEmergencyOpen2)))
            restricted = (link.unAttributes & this->m_restrictedTypeMask) != 0 ||
                         this->m_cdmEval->CDMIsAccessNoRestrictionActive(link);
        return restricted || avoided;
    }
    bool IsNoThroughTraffic(const DBReader::TLinkRoutingData&) const override { return false; }
    bool IsNoRouting(const DBReader::TLinkRoutingData&) const override { return false; }
};
