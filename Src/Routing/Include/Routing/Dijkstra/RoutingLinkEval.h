#pragma once
// What a link costs and whether it may be entered, for one route request: the graph search knows
// nothing of vehicles and asks one link evaluator everything that depends on the transport mode,
// the route type and the preferences. One fresh evaluator per search (Produce), used on that
// search's thread only; some const queries keep per-call state, so it is never shared.
//
// Costs are unsigned 32-bit values in the evaluator's resolution: 1/16 s for time costs, metres
// for distance costs. Parameters in seconds are returned shifted left by 4.
#include <DBReader/LinkRoutingData.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>
#include <Routing/RoutingParameters.h>

class CRouteWaypoint;
class CRoutingCDMEval;
class IRoutePreferencesData;
class ITrafficHelper;
class IUserRoadblocks;
struct SEdgeDirID;
struct TRouteFavLink;
namespace DBReader {
class CMapBaseValues;
}

// Link attribute bits the car evaluators read.
enum : uint32 {
    kLinkNoTruck = 0x00000080,
    kLinkTruckNoRouting = 0x00000100,
    kLinkNoCar = 0x00000200,
    kLinkCarNoRouting = 0x00000400,
    kLinkToll = 0x00001000,
    kLinkFerry = 0x00002000,
    kLinkMotorway = 0x00004000,
    kLinkNoThroughTraffic = 0x00010000,
    kLinkEscapeFirstToSecond = 0x00200000,
    kLinkEscapeSecondToFirst = 0x00400000,
    kLinkCarpool = 0x00800000,
    kLinkUnpaved = 0x01000000,
    kLinkEmergencyOpen = 0x10000000,
    kLinkEmergencyOpen2 = 0x20000000,
};

// The cost context the search hands to GetLinkCost. The plain form is for links priced without
// a path (target links): entered from outside any roadblock, and nothing to mark.
class ICostListener {
public:
    virtual ~ICostListener() = default;
    // The link is entered from outside a user roadblock.
    virtual bool IsEnterUserRoadblock() const { return true; }
    // The link being priced lies in a user roadblock.
    virtual void SetUserRoadblock() const {}
};

class CRoutingLinkEval : public pzAlloc {
public:
    using TLinkRoutingData = DBReader::TLinkRoutingData;

    // The evaluator that fits the request, bound with SetInfo; empty when none fits, binding
    // fails or memory is short. traffic and roadblocks may be null.
    static pz::shared_ptr<CRoutingLinkEval> Produce(const CRouteWaypoint& start, const CRouteWaypoint& destination,
                                                    const IRoutePreferencesData* prefs,
                                                    const DBReader::CMapBaseValues* mapValues, ITrafficHelper* traffic,
                                                    IUserRoadblocks* roadblocks, CRoutingCDMEval* cdmEval,
                                                    bool closuresAsRoadblocks, bool overTrack);

    CRoutingLinkEval() = default;
    virtual ~CRoutingLinkEval() = default;
    CRoutingLinkEval(const CRoutingLinkEval&) = delete;
    CRoutingLinkEval& operator=(const CRoutingLinkEval&) = delete;

    // Restricted (access ban), noRouting (destination only) and avoided; true when any is set.
    virtual bool LinkIsRestrictedByType(const TLinkRoutingData& link, bool& restricted, bool& noRouting,
                                        bool& avoided) const;
    // One-way rules: true refuses the link for this way through it.
    virtual bool LinkEntranceIsRestricted(bool side, const TLinkRoutingData& link, bool enteredAtFirst) const;
    virtual float GetLinkSpeedKmH(const TLinkRoutingData& link, bool dir) const = 0;
    virtual unsigned GetLinkCost(const TLinkRoutingData& link, bool dir, bool side,
                                 const ICostListener& listener) const = 0;
    // Passing into slower traffic from id, the link left behind, into the link priced last.
    virtual unsigned GetConnectionPenalty_ConnectToTraffic(SEdgeDirID& id, bool side, bool majorRoad,
                                                           const pz::Vec2<int>& point) const;
    virtual unsigned GetConnectionPenalty_ConnectToLink(bool side, const DBReader::TLinkConnectedLinks& conn) const;
    virtual unsigned GetConnectionPenalty_ConnectFromLink(bool side, const DBReader::TLinkConnectedLinks& conn,
                                                          bool settledIsFerry, bool nextIsFerry) const = 0;
    // entering: the path enters the area here, else it leaves it through an escape link.
    virtual unsigned GetConnectionPenalty_ToNoThroughTraffic(bool entering) const;
    virtual unsigned GetConnectionPenalty_ToRestrictedLink(IRoutingParameters::TRestriction kind) const;
    virtual bool IsNoThroughTrafficPenaltyApplied(bool side) const;
    virtual void DisableNoThroughTrafficPenalty(bool side);
    virtual bool IsNoThroughTraffic(const TLinkRoutingData& link) const;
    virtual bool IsNoRouting(const TLinkRoutingData& link) const;
    virtual bool IsNoThroughTrafficEscape(const TLinkRoutingData& link, bool dir) const;
    // 1 one-way first to second node, 2 second to first, anything else both ways.
    virtual int GetCDMDirection(const TLinkRoutingData& link) const;
    // Whether the connections at the first and at the second node may be followed (1) on the side.
    virtual bool GetAllowedVisit(bool side, const TLinkRoutingData& link, int& visitFirst, int& visitSecond) const;
    virtual bool IsShortestRoute() const;
    virtual bool IsEnterTrafficPenaltyEnabled(bool motorway) const;
    virtual unsigned GetUTurnPenalty() const = 0;
    // Lower bound of the cost of distanceM metres in a straight line.
    virtual unsigned GetAstarCost(unsigned distanceM) const = 0;
    virtual ITrafficHelper* GetTraffic();
    // Whole seconds or metres to the internal resolution (toInternal) and back.
    virtual unsigned UpdateCostWithResolution(unsigned value, bool toInternal) const;
    virtual bool UseRestrictionsAndCDMs() const;
    // Whether pricing a link leaves state that later answers depend on (the average speed the
    // conditional manoeuvres take, the favourite the attribute tests ask after): the search then
    // prices every popped entry, even one it could tell from its start cost will not improve.
    virtual bool PricingLeavesState() const { return false; }
    virtual void SetFavoriteLinks(const pz::vector<TRouteFavLink>& links);
    // Binds to the request once, before any use; false discards the evaluator.
    virtual bool SetInfo(const CRouteWaypoint& start, const CRouteWaypoint& destination,
                         const IRoutePreferencesData* prefs, const DBReader::CMapBaseValues* mapValues,
                         ITrafficHelper* traffic, IUserRoadblocks* roadblocks, CRoutingCDMEval* cdmEval,
                         bool closuresAsRoadblocks) = 0;
    virtual unsigned GetLinkCostSpeedI(const TLinkRoutingData& link, bool dir) const = 0;
    virtual float GetLinkCostSpeedF(const TLinkRoutingData& link, bool dir) const = 0;

    // The ferry boarding penalty of the connection, paid once when a land link leads onto a ferry.
    unsigned GetConnectionPenalty_ConnectFromLink_NonFerryToFerry(bool side, bool settledIsFerry,
                                                                  bool nextIsFerry) const;

    // The user's roadblocks the evaluator prices with; null when none.
    IUserRoadblocks* GetRoadblocks() const { return m_roadblocks; }
    uint32 GetRestrictedTypeMask() const { return m_restrictedTypeMask; }
    uint32 GetAvoidMask() const { return m_avoidMask; }
    uint32 GetNoThroughTrafficMask() const { return m_noThroughTrafficMask; }
    uint32 GetNoRoutingMask() const { return m_noRoutingMask; }

protected:
    IUserRoadblocks* m_roadblocks = nullptr;
    const IRoutingParameters* m_params = nullptr;
    CRoutingCDMEval* m_cdmEval = nullptr;
    uint32 m_restrictedTypeMask = 0;
    uint32 m_avoidMask = 0;
    uint32 m_noThroughTrafficMask = 0;
    uint32 m_noRoutingMask = 0;
};

// Adds the per-side switch of the no-through-traffic penalty; the search's waypoint insertion
// turns a side off, and nothing turns it on again.
template <class T> class CNoThroughTrafficRoutingLinkEval : public T {
public:
    bool IsNoThroughTrafficPenaltyApplied(bool side) const override { return m_nttPenaltyApplied[side ? 1 : 0]; }
    void DisableNoThroughTrafficPenalty(bool side) override { m_nttPenaltyApplied[side ? 1 : 0] = false; }

protected:
    // Index 1 the forward side, 0 the backward side.
    bool m_nttPenaltyApplied[2] = {true, true};
};
