// The description module stands for itself until the description builder lands: it describes
// nothing, so a calculation that reaches it fails cleanly with the state's error.
#include <Routing/Module/RouteDescriptionModule.h>

#include <DBTools/DBTools.h>
#include <Routing/Module/RouteStateVector.h>

bool CRouteDescriptionModule::DoTransition(const pz::shared_ptr<TRouteStateVector>&) { return false; }
