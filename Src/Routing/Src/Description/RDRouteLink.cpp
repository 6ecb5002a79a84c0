// Makes the route description's route links (their filling from the map is RDRouteLinkFill.cpp);
// it stands alone in its object so that a test program's double can take its place at link time.
#include <Routing/Description/RouteDescriptionImpl.h>

#include <Platform/STL/shared_ptr.h>

pz::shared_ptr<IRDRouteLink> IRDRouteLink::Produce() { return pz::make_shared<CRDRouteLink>(); }
