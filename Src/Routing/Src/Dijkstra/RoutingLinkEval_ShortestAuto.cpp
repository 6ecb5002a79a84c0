/*
 * Prices a route search by distance: a link costs its own length, and joining one link to the next
 * is free. Two evaluators do this. The first lets user roadblocks replace the length; the second
 * also asks traffic and replaces the length of a link whose affected speed is 0. Both report the
 * link's speed to the conditional-period evaluator before they price it. The second has no traffic
 * to ask until its SetInfo has succeeded.
 */
#include <Routing/Dijkstra/RoutingLinkEval_FastestAuto.h>

#include <Engine/Navigation/TrafficHelper.h>
#include <Engine/Navigation/UserRoadblocks.h>

// Distance costs: metres throughout, so parameters in metres go out unscaled, and neither turn
// times nor ferry boarding count.

unsigned CAutoShortestRoutingLinkEval::GetLinkCost(const TLinkRoutingData& link, bool dir, bool side,
                                                   const ICostListener& listener) const
{
    // The conditional periods estimate arrival times from the mean speed of the priced links.
    m_cdmEval->UpdateAverageSpeed(side, GetLinkCostSpeedI(link, dir));
    unsigned cost;
    // The variable cost is unset up to here and may be read only when this call returns true.
    if (UserRoadblockCost(link, dir, listener, true, cost))
        return cost;
    return link.unLength;
}

unsigned CAutoShortestRoutingLinkEval::GetConnectionPenalty_ConnectToLink(bool, const DBReader::TLinkConnectedLinks&) const
{
    return 0;
}

unsigned CAutoShortestRoutingLinkEval::GetConnectionPenalty_ConnectFromLink(bool, const DBReader::TLinkConnectedLinks&,
                                                                            bool, bool) const
{
    return 0;
}

unsigned CAutoShortestRoutingLinkEval::GetConnectionPenalty_ToNoThroughTraffic(bool entering) const
{
    return m_params->GetPenaltyForEnteringNoThroughTrafficLinks(true, entering);
}

unsigned CAutoShortestRoutingLinkEval::GetConnectionPenalty_ToRestrictedLink(IRoutingParameters::TRestriction kind) const
{
    return m_params->GetPenaltyForEnteringRestrictedLinks(true, kind);
}

unsigned CAutoShortestRoutingLinkEval::GetUTurnPenalty() const
{
    // A U-turn weighs as much as 3000 m of road, so a way round that is 2900 m longer still wins
    // over turning back.
    return 3000;
}

bool CAutoShortestRoutingLinkEval_Roadblock::SetInfo(const CRouteWaypoint& start, const CRouteWaypoint& destination,
                                                     const IRoutePreferencesData* prefs,
                                                     const DBReader::CMapBaseValues* mapValues, ITrafficHelper* traffic,
                                                     IUserRoadblocks* roadblocks, CRoutingCDMEval* cdmEval,
                                                     bool closuresAsRoadblocks)
{
    const bool bound = CAutoShortestRoutingLinkEval::SetInfo(start, destination, prefs, mapValues, traffic, roadblocks,
                                                             cdmEval, closuresAsRoadblocks);
    // A failed base binding leaves the traffic pointer and the closure flag as they were.
    if (bound) {
        m_traffic = traffic;
        m_closuresAsRoadblocks = closuresAsRoadblocks;
    }
    return bound;
}

unsigned CAutoShortestRoutingLinkEval_Roadblock::GetLinkCost(const TLinkRoutingData& link, bool dir, bool side,
                                                             const ICostListener& listener) const
{
    m_cdmEval->UpdateAverageSpeed(side, GetLinkCostSpeedI(link, dir));
    unsigned cost;
    // Tested before traffic, so a link priced by a user roadblock never reaches the traffic query.
    if (UserRoadblockCost(link, dir, listener, true, cost))
        return cost;
    // Only closures count; any other answer, no traffic included, leaves the length.
    if (!m_traffic || m_traffic->GetAffectedSpeed(link.unRecordOffset, TileOf(link), dir, 0, nullptr,
                                                  ExitPoint(link, dir)) != 0)
        return link.unLength;
    // A closure takes the roadblock price only if the flag is set and a roadblock object exists;
    // otherwise it falls to the fixed closed cost.
    if (m_closuresAsRoadblocks && m_roadblocks)
        return m_roadblocks->GetRoadblockPenalty(true, true);
    return kClosedCost;
}
