#include <Routing/Dijkstra/RoutingDjkAStar.h>

#include <Routing/Dijkstra/RutSearchRecords.h>

#include "RoutingDjkEdgeChain.h"

pz::shared_ptr<CRoutingDjkAStar> CRoutingDjkAStar::Produce(const IRoutePreferencesData*, CDBTools* tools,
                                                           const CRouteWaypoint* start, const CRouteWaypoint* dest,
                                                           const CRoutingLinkEval* eval, uint32)
{
    // The distance-based variants come later; until then one switched-off object serves every
    // error percent and path algorithm.
    pz::shared_ptr<CRoutingDjkAStar> aStar(pz::make_shared<CRoutingDjkAStar>());
    if (aStar && !aStar->SetInfo(tools, start, dest, eval))
        aStar.reset();
    return aStar;
}

uint32 CRoutingDjkAStar::GetHeuristicErrorPercent(uint32, DBReader::TLinkRoutingData*) const
{
    return 0;
}

uint32 CRoutingDjkAStar::GetAstarCost(bool, const DBReader::TLinkRoutingData&, bool) const
{
    return 0;
}

bool CRoutingDjkAStar::SetInfo(CDBTools* tools, const CRouteWaypoint*, const CRouteWaypoint*,
                               const CRoutingLinkEval* eval)
{
    m_pDBTools = tools;
    m_pLinkEval = eval;
    m_disabled = true;
    return true;
}

bool CRoutingDjkAStar::GetEdgeInfo(SSetlEdge* edge, uint32& keyFwd, uint32& keyBwd)
{
    if (!edge)
        return false;
    if (m_pDBTools) {
        DBReader::TLinkRoutingData record;
        if (!djkchain::ReadEdgeLink(*m_pDBTools, *edge, record))
            return false;
    }
    // Switched off, the estimate adds nothing: a key is the side's cost itself.
    const auto key = [](uint32 cost) { return cost > 0x7FFFFFFEu ? 0u : cost; };
    keyFwd = key(edge->GetCost(true));
    keyBwd = key(edge->GetCost(false));
    return true;
}
