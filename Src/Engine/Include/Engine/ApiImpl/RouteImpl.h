#pragma once
// qorImpl::CRoute: the engine object behind an API route. Stand-in until the route API lands
// here: a route has no live route object and no area yet. The map view centres on routes through
// the queries below; their owner replaces the bodies in this file.
#include <API/GeographicArea.h>
#include <API/Route.h>
#include <Engine/Navigation/RouteSys.h>

#include <Platform/Math/Envelope.h>
#include <Platform/STL/shared_ptr.h>

namespace qorImpl {

class CRoute : public qor::IRoute {
public:
    int Assign(const qor::IRoute& other) override { return (void)other, 0; }
    // The live route object; empty while the route has none.
    virtual pz::shared_ptr<CRouteSys> GetRoutePtr() const { return {}; }
    // Writes the route's bounding rectangle into area.
    virtual void GetGeographicArea(qor::IGeographicArea& area) const { (void)area; }
    // The envelope (map units) of the route path between points from and to; all zero when the
    // route is empty.
    virtual pz::Envelope<int> GetGeographicArea(unsigned int from, unsigned int to) const
    {
        return (void)from, (void)to, pz::Envelope<int>(0);
    }
};

} // namespace qorImpl
