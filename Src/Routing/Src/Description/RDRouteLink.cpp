// Stands for the route description's route links until they land: a route link can be made but
// not yet filled from the map, so callers keep what they had. The route description
// replaces these bodies; they stand alone in their object so that a test program's doubles can
// take their place at link time.
#include <Routing/Description/RouteDescriptionImpl.h>

#include <Platform/STL/shared_ptr.h>

pz::shared_ptr<IRDRouteLink> IRDRouteLink::Produce() { return pz::make_shared<CRDRouteLink>(); }
