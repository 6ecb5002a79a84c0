#pragma once
// Stand-in for the engine object behind a public route until routes land here: it holds the live
// route object, which may be gone or not made yet, and has no area yet. The map view centres on
// routes and draws their terrain profiles through the queries below, which ask the route object
// through its interface of this library. Its owner grows the route's queries here.
#include <API/Coordinates.h>
#include <API/GeographicArea.h>
#include <API/Route.h>
#include <Engine/ApiImpl/RouteObject.h>
#include <Engine/Navigation/RouteSys.h>

#include <Platform/Math/Envelope.h>
#include <Platform/STL/shared_ptr.h>

namespace qorImpl {

class CRoute : public qor::IRoute {
public:
    explicit CRoute(pz::shared_ptr<CRouteSys> route = pz::shared_ptr<CRouteSys>()) : m_route(route) {}
    // Shares the other route's live object; -15 for a route not the engine's.
    int Assign(const qor::IRoute& other) override
    {
        const CRoute* engine = dynamic_cast<const CRoute*>(&other);
        if (engine == nullptr)
            return -15;
        m_route = engine->m_route;
        return 0;
    }
    // The route object's record: the whole route's, or with activePart what remains while it is
    // navigated; all zeros (ratio -1.0) without a route object.
    qor::TimeDistance GetTimeDistance(bool activePart) const override
    {
        return m_route ? Object()->GetTimeDistance(activePart) : qor::TimeDistance();
    }
    // -11 when there is no route object or it has no profile.
    int GetTerrainProfile(const qor::IRouteTerrainProfile*& out) const override
    {
        const qor::IRouteTerrainProfile* profile = m_route ? Object()->GetTerrainProfile() : nullptr;
        if (!profile)
            return -11;
        out = profile;
        return 0;
    }
    // The route object's position at distance (map units of 1 / 3,200,000 degree), or its error;
    // -18 without a route object.
    int GetCoordinateOnRoute(int distance, qor::ICoordinates& out) const override
    {
        if (!m_route)
            return -18;
        pz::Vec2<int> position;
        const int result = Object()->GetPositionOnRoute(distance, position, -1, true, nullptr);
        if (result != 0)
            return result;
        out.Assign(position.y / 3200000.0, position.x / 3200000.0, 0.0, 0);
        return 0;
    }
    // The live route object; empty when there is none.
    virtual pz::shared_ptr<CRouteSys> GetRoutePtr() const { return m_route; }
    // The same live route object; a route without one equals only itself.
    bool Equals(const qor::IRoute& other) const
    {
        if (&other == this)
            return true;
        const CRoute* engine = dynamic_cast<const CRoute*>(&other);
        return engine != nullptr && m_route && engine->m_route == m_route;
    }
    // Writes the route's bounding rectangle into area.
    virtual void GetGeographicArea(qor::IGeographicArea& area) const { (void)area; }
    // The envelope (map units) of the route path between points from and to; all zero when the
    // route is empty.
    virtual pz::Envelope<int> GetGeographicArea(unsigned int from, unsigned int to) const
    {
        return (void)from, (void)to, pz::Envelope<int>(0);
    }

private:
    // The route object as this library may call it.
    const IRouteObject* Object() const { return m_route.get(); }

    pz::shared_ptr<CRouteSys> m_route;
};

} // namespace qorImpl
