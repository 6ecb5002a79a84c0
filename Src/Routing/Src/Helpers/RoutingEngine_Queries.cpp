// The routing engine's alternatives and route queries.
#include <Routing/RoutingEngine.h>

bool CRoutingEngine::AddAlternativeRoute(pz::shared_ptr<CRoutingEngine>) { return false; }

void CRoutingEngine::PrepareAlternativeRoutes(IRoutingParameters&) {}

int CRoutingEngine::GetMaxAlternativesCount(unsigned int transportMode) { return transportMode == 4 ? 9 : 2; }

bool CRoutingEngine::RoutesSort(const CRoutingEngine*, const CRoutingEngine*, unsigned int, unsigned int, unsigned int)
{
    return false;
}

void CRoutingEngine::ComputeArcCosMedian() {}

float CRoutingEngine::GetArcCosMedian(bool) { return 0.6f; }

unsigned int CRoutingEngine::TranslatePathLinkIndex(unsigned int) const { return 0; }

bool CRoutingEngine::GetRouteLinks(int&, unsigned int, int& startIndex)
{
    startIndex = -1;
    return false;
}

int CRoutingEngine::GetElevation(int, float&) const { return -1; }
