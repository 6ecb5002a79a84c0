#include <Routing/Dijkstra/RoutingLinkEval.h>

#include <Routing/Dijkstra/RoutingCDMEval.h>
#include <Routing/Dijkstra/RutSearchRecords.h>

bool CRoutingLinkEval::LinkIsRestrictedByType(const TLinkRoutingData& link, bool& restricted, bool& noRouting,
                                              bool& avoided) const
{
    // The conditional records are walked only when the plain attribute test is negative; the
    // destination-only kind is worked out even for a banned link, whose penalty the search takes
    // as the largest of the kinds present.
    restricted = (link.unAttributes & m_restrictedTypeMask) != 0 || m_cdmEval->CDMIsAccessNoRestrictionActive(link);
    noRouting = IsNoRouting(link) || m_cdmEval->CDMIsDestinationOnlyRestrictionActive(link);
    avoided = (link.unAttributes & m_avoidMask) != 0;
    return restricted || noRouting || avoided;
}

bool CRoutingLinkEval::LinkEntranceIsRestricted(bool side, const TLinkRoutingData& link, bool enteredAtFirst) const
{
    // Backward, the search runs against travel: entering at the first node there means the
    // vehicle leaves the link at its first node.
    switch (m_cdmEval->CDMGetDirection(link)) {
    case 1:
        return side ? !enteredAtFirst : enteredAtFirst;
    case 2:
        return side ? enteredAtFirst : !enteredAtFirst;
    default:
        return false;
    }
}

unsigned CRoutingLinkEval::GetConnectionPenalty_ConnectToTraffic(SEdgeDirID&, bool, bool, const pz::Vec2<int>&) const
{
    return 0;
}

unsigned CRoutingLinkEval::GetConnectionPenalty_ConnectToLink(bool, const DBReader::TLinkConnectedLinks&) const
{
    return 0;
}

unsigned CRoutingLinkEval::GetConnectionPenalty_ToNoThroughTraffic(bool) const
{
    return 0;
}

unsigned CRoutingLinkEval::GetConnectionPenalty_ToRestrictedLink(IRoutingParameters::TRestriction kind) const
{
    return m_params->GetPenaltyForEnteringRestrictedLinks(false, kind) << 4;
}

bool CRoutingLinkEval::IsNoThroughTrafficPenaltyApplied(bool) const
{
    return false;
}

void CRoutingLinkEval::DisableNoThroughTrafficPenalty(bool) {}

bool CRoutingLinkEval::IsNoThroughTraffic(const TLinkRoutingData& link) const
{
    return (link.unAttributes & m_noThroughTrafficMask) != 0;
}

bool CRoutingLinkEval::IsNoRouting(const TLinkRoutingData& link) const
{
    return (link.unAttributes & m_noRoutingMask) != 0;
}

bool CRoutingLinkEval::IsNoThroughTrafficEscape(const TLinkRoutingData&, bool) const
{
    return false;
}

int CRoutingLinkEval::GetCDMDirection(const TLinkRoutingData& link) const
{
    return m_cdmEval->CDMGetDirection(link);
}

bool CRoutingLinkEval::GetAllowedVisit(bool side, const TLinkRoutingData& link, int& visitFirst,
                                       int& visitSecond) const
{
    switch (m_cdmEval->CDMGetDirection(link)) {
    case 1:
        visitFirst = side ? 0 : 1;
        visitSecond = side ? 1 : 0;
        break;
    case 2:
        visitFirst = side ? 1 : 0;
        visitSecond = side ? 0 : 1;
        break;
    default:
        visitFirst = 1;
        visitSecond = 1;
        break;
    }
    return true;
}

bool CRoutingLinkEval::IsShortestRoute() const
{
    return false;
}

bool CRoutingLinkEval::IsEnterTrafficPenaltyEnabled(bool) const
{
    return false;
}

ITrafficHelper* CRoutingLinkEval::GetTraffic()
{
    return nullptr;
}

unsigned CRoutingLinkEval::UpdateCostWithResolution(unsigned value, bool toInternal) const
{
    return toInternal ? value << 4 : value >> 4;
}

bool CRoutingLinkEval::UseRestrictionsAndCDMs() const
{
    return true;
}

void CRoutingLinkEval::SetFavoriteLinks(const pz::vector<TRouteFavLink>&) {}

unsigned CRoutingLinkEval::GetConnectionPenalty_ConnectFromLink_NonFerryToFerry(bool side, bool settledIsFerry,
                                                                                bool nextIsFerry) const
{
    // In travel order: forward the settled entry's link comes first, backward the link being
    // settled does.
    const bool fromFerry = side ? settledIsFerry : nextIsFerry;
    const bool toFerry = side ? nextIsFerry : settledIsFerry;
    if (fromFerry || !toFerry)
        return 0;
    return m_params->GetPenaltyForEnteringFerryLinks() << 4;
}
