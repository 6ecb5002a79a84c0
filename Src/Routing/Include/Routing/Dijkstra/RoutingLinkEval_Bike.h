#pragma once
// The bicycle evaluator: travel time in 1/16 s from the profile's surface speeds, the street
// class of the road type, lanes and footways, and the slopes with the user's hill penalties.
#include <Routing/Dijkstra/RoutingLinkEval_Pedestrian.h>

class CBikeRoutingLinkEval : public CNoThroughTrafficRoutingLinkEval<CRoutingLinkEvalWithElevation> {
public:
    ~CBikeRoutingLinkEval() override = default;

    // The priced speed through the slopes.
    float GetLinkSpeedKmH(const TLinkRoutingData& link, bool dir) const override;
    unsigned GetLinkCost(const TLinkRoutingData& link, bool dir, bool side,
                         const ICostListener& listener) const override;
    // Ferry boarding only.
    unsigned GetConnectionPenalty_ConnectFromLink(bool side, const DBReader::TLinkConnectedLinks& conn,
                                                  bool settledIsFerry, bool nextIsFerry) const override;
    unsigned GetConnectionPenalty_ToNoThroughTraffic(bool entering) const override;
    unsigned GetUTurnPenalty() const override;
    unsigned GetAstarCost(unsigned distanceM) const override;
    bool SetInfo(const CRouteWaypoint& start, const CRouteWaypoint& destination, const IRoutePreferencesData* prefs,
                 const DBReader::CMapBaseValues* mapValues, ITrafficHelper* traffic, IUserRoadblocks* roadblocks,
                 CRoutingCDMEval* cdmEval, bool closuresAsRoadblocks) override;
    // Cyclists price with float speeds only: asserts and answers 0.
    unsigned GetLinkCostSpeedI(const TLinkRoutingData& link, bool dir) const override;
    float GetLinkCostSpeedF(const TLinkRoutingData& link, bool dir) const override;

    const pz::vector<float>& GetSurfaceSpeeds() const { return m_surfaceSpeeds; }

protected:
    // The profile's speed on the link's surface; the walking speed where the profile pushes.
    float SurfaceSpeed(const TLinkRoutingData& link) const;
    // The pushing speed.
    float WalkSpeed() const { return float(m_pedParams->m_defaultSpeedKmh); }

    const IRoutingParameters::TPedestrianParams* m_pedParams = nullptr;
    const IRoutingParameters::TBikeParams* m_bikeParams = nullptr;
    const IRoutingParameters::TBikeProfileParams* m_profile = nullptr;
    pz::vector<float> m_surfaceSpeeds;
    double m_astarSpeedMps = 0.0;
};
