// The routing engine's exports: route files, the JSON route and the formatted route texts.
#include <Routing/RoutingEngine.h>

bool CRoutingEngine::Export(pz::BinMem&, int) { return false; }

bool CRoutingEngine::ExportV2(pz::Stream&, int, unsigned) { return false; }

bool CRoutingEngine::GetFormattedRouteItem(pz::StringW&, TFormattedRouteItem, int) const { return false; }

bool CRoutingEngine::GetTurnInstruction(pz::StringW&, unsigned int) const { return false; }

void CRoutingEngine::GetFollowRoadInstruction(pz::StringW&, unsigned) const {}

void CRoutingEngine::GetSignpostInstruction(pz::StringW&, unsigned) const {}
