#pragma once
// The planned route as the positioning pipeline reads it: the routing engine's computed route
// adapted without copying (EventSource/PositionProvider/RouteObjectAdapter.h), or an empty route
// object when no route is planned.
#include <EventSource/DataTypes/IRouteObject.h>
#include <EventSource/DataTypes/TransportMode.h>
#include <Platform/STL/shared_ptr.h>

class IBaseRoute;

namespace esm {
namespace newdp {

class RouteBuilder {
public:
    // id, transport mode 0, no links; empty only when memory is short.
    static pz::shared_ptr<datatypes::IRouteObject> BuildEmptyRouteObject(unsigned long id);
    // The adapter of route with mode and id; empty without a route or when memory is short.
    static pz::shared_ptr<datatypes::IRouteObject> BuildRouteObject(pz::shared_ptr<IBaseRoute> route,
                                                                    datatypes::ETransportMode mode, unsigned long id);
};

} // namespace newdp
} // namespace esm
