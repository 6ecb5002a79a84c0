/*
 * Puts a base route, or just an id, behind the IRouteObject interface by making a
 * RouteObjectAdapter for it.
 */
#include <EventSource/RouteBuilder.h>

#include <EventSource/PositionProvider/RouteObjectAdapter.h>

namespace esm {
namespace newdp {

pz::shared_ptr<datatypes::IRouteObject> RouteBuilder::BuildEmptyRouteObject(unsigned long id)
{
    return pz::make_shared<datasource::RouteObjectAdapter>(id);
}

pz::shared_ptr<datatypes::IRouteObject> RouteBuilder::BuildRouteObject(pz::shared_ptr<IBaseRoute> route,
                                                                       datatypes::ETransportMode mode,
                                                                       unsigned long id)
{
    // A null route gives a null pointer; the object without links has to be asked for through
    // BuildEmptyRouteObject.
    if (!route)
        return pz::shared_ptr<datatypes::IRouteObject>();
    return pz::make_shared<datasource::RouteObjectAdapter>(std::move(route), mode, id);
}

} // namespace newdp
} // namespace esm
