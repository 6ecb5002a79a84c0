// The routing engine's calculation: the roads through the module pipeline and the publication of
// their results.
#include <Routing/RoutingEngine.h>

void CRoutingEngine::Execute() {}

void CRoutingEngine::Calculate() {}

bool CRoutingEngine::Execute_DoMultiSearchPath() { return false; }

bool CRoutingEngine::Execute_DoUpdatePath() { return false; }

bool CRoutingEngine::PublishCalculationResults() { return false; }

bool CRoutingEngine::CPreferencesSerializer::DecodeRouteLinks(TOrigRouteData*, pz::BinMem*) { return false; }
