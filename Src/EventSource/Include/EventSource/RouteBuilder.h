#pragma once
// The route input of the simulated position source. Stand-in until the data sources land here:
// the record only carries the route and its travel mode. Its owner replaces this file's body.
#include <EventSource/DataTypes/TransportMode.h>
#include <Platform/STL/shared_ptr.h>

class IBaseRoute;

namespace esm {
namespace newdp {

struct TRouteObject {
    pz::shared_ptr<IBaseRoute> route;
    datatypes::ETransportMode mode = datatypes::ETransportMode_Unknown;
    unsigned long options = 0;
};

class RouteBuilder {
public:
    // Empty without a route or when memory is short.
    static pz::shared_ptr<TRouteObject> BuildRouteObject(pz::shared_ptr<IBaseRoute> route,
                                                         datatypes::ETransportMode mode, unsigned long options)
    {
        if (!route)
            return pz::shared_ptr<TRouteObject>();
        pz::shared_ptr<TRouteObject> object = pz::make_shared<TRouteObject>();
        if (object) {
            object->route = route;
            object->mode = mode;
            object->options = options;
        }
        return object;
    }
};

} // namespace newdp
} // namespace esm
