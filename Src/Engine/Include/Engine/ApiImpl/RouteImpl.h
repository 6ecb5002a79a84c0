#pragma once
// Stand-in for the engine object behind a public route until routes land here: it holds the live
// route object, which may be gone or not made yet. Its owner grows the route's queries here.
#include <Engine/Navigation/RouteSys.h>
#include <Platform/STL/shared_ptr.h>

namespace qorImpl {

class CRoute {
public:
    explicit CRoute(pz::shared_ptr<CRouteSys> route = pz::shared_ptr<CRouteSys>()) : m_route(route) {}
    // The live route object; empty when there is none.
    pz::shared_ptr<CRouteSys> GetRoutePtr() const { return m_route; }

private:
    pz::shared_ptr<CRouteSys> m_route;
};

} // namespace qorImpl
