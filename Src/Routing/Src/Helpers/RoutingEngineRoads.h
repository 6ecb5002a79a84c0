#pragma once
// What the engine's roads through the module pipeline share: the regular and the electric-vehicle
// roads hand the request's waypoints over alike and end with the same description step.
#include <Platform/STL/shared_ptr.h>
#include <Routing/Module/RouteWaypoint.h>

class CRoutingEngine;
class CWaypointsList;
class IRoutePreferencesData;
struct TRouteStateVector;
namespace qor {
class IRoutePreferences;
}

namespace engine_roads {

// The pipeline's error becomes the engine's; always false, for the failing road to answer.
bool TakePipelineError(CRoutingEngine& engine, const TRouteStateVector& state);
// The departure of the first waypoint: the start link the preferences name, reached from the end
// the start direction asks for, or else the departure heading when there is one.
void PrepareDeparture(IRouteWaypoint& waypoint, const IRoutePreferencesData& prefs,
                      const qor::IRoutePreferences* preferences);
// The description of the computed routes; its failure keeps an error 23 the engine holds.
bool Describe(CRoutingEngine& engine, const pz::shared_ptr<TRouteStateVector>& state);
// One module-layer waypoint per engine waypoint, the departure on the first, through a new
// waypoint module into the state; false when a module or waypoint cannot be made or the
// transition fails.
bool HandRequestWaypoints(const CWaypointsList& list, const IRoutePreferencesData& prefs,
                          const qor::IRoutePreferences* preferences, const pz::shared_ptr<TRouteStateVector>& state);

} // namespace engine_roads
