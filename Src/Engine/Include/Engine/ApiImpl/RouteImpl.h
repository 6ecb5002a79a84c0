#pragma once
// The engine object behind a public route: a cheap value around the shared live route object,
// which answers every query; copies share it. A route without one answers the empty results. Its
// only state of its own is the public-transport summary, read from the live route once it is
// ready. The library reaches the live route through its interface here (RouteObject.h).
#include <API/Coordinates.h>
#include <API/GeographicArea.h>
#include <API/NavigationListener.h>
#include <API/Route.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/PTInformation.h>
#include <Engine/ApiImpl/RouteObject.h>
#include <Engine/Navigation/RouteSys.h>

#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/shared_ptr.h>

#include <memory>

namespace qorImpl {

// Carries the route-track notice of the navigation to the application's route listener.
template <class TListener> class RouteListenerBase {
public:
    explicit RouteListenerBase(const TListener& listener = TListener()) : m_listener(listener) {}
    const TListener& GetListener() const { return m_listener; }
    // Through the weak reference while its listener lives (kept alive for the call), else the
    // raw pointer; nothing when both are gone.
    void RouteTrackTrimmed() const
    {
        std::shared_ptr<qor::IRouteListener> hold;
        if (qor::IRouteListener* listener = m_listener.getLockedPointer(hold))
            listener->onRouteTrackTrimmed();
    }

private:
    TListener m_listener;
};

class CRoute : public qor::IRoute, public qor::IPTInformationRoute, public pzAlloc {
public:
    CRoute() = default;
    explicit CRoute(pz::shared_ptr<CRouteSys> route) : m_route(route) {}
    CRoute(const CRoute& other) : m_route(other.m_route) {}

    // IRouteBase.
    // A new list (the caller's) of every waypoint: 0; -18 without a live route, -14.
    int GetWaypoints(qor::IList<qor::ILandmark>*& out) const override;
    qor::TimeDistance GetTimeDistance() const override { return GetTimeDistance(true); }
    // Rectangles and circles take the box around the route, polygons its points, tile
    // collections the tiles it crosses; other kinds are left as they are.
    void GetGeographicArea(qor::IGeographicArea& area) const override;
    bool GetIncursCosts() const override;
    void GetSummary(qor::IString& out) const override;

    // IRoute. Shares the other route's live object; -15 for a route not the engine's.
    int Assign(const qor::IRoute& other) override;
    // The same live object (two routes without one are equal too).
    bool Equals(const qor::IRoute& other) const override;
    const qor::IPTInformationRoute* GetPTInformationRoute() const override;
    void SetRouteListener(qor::Listener<qor::IRouteListener> listener) override;
    qor::Listener<qor::IRouteListener> GetRouteListener() const override;
    qor::TimeDistance GetTimeDistance(bool activePart) const override;
    int GetTrafficEvents(qor::IList<qor::IRouteTrafficEvent>*& out) const override;
    // One segment per leg of a ready route; nothing for a range result.
    void GetSegments(qor::IList<qor::IRouteSegment>& list) const override;
    int GetClosestSegment(const qor::ICoordinates& coordinates) const override;
    bool HasFerryConnections() const override;
    bool HasTollRoads() const override;
    int GetStatus() const override;
    int Export(qor::IDataBuffer*& out, int format) const override;
    int GetTerrainProfile(const qor::IRouteTerrainProfile*& out) const override;
    int GetCoordinateOnRoute(int distance, qor::ICoordinates& out) const override;
    int GetDistanceOnRoute(int& out, const qor::ICoordinates& position, bool activePart) const override;
    int GetPath(int from, int to, qor::IPath*& out) const override;
    int GetTimeDistanceCoordinates(int from, int to, int step, bool byDistance,
                                   qor::IList<qor::TimeDistanceCoordinate>*& out) const override;
    const qor::IRoutePreferences* GetPreferences() const override;
    // The live route's labels; null without a live route.
    const qor::IList<qor::IString>* GetDominantRoads() const override;
    int Dump(qor::IDataBuffer& out) const override;
    int GetRouteTrack(qor::IPath*& out) const override;
    // As GetWaypoints, via inserted next to the leg it lies on. Where the live route cannot place
    // it, its error (-11 no leg near via, -12 past the waypoints) and out untouched.
    int GetWaypointsVia(qor::IList<qor::ILandmark>*& out, const qor::ILandmark& via) const override;
    int GetExtraInfo(qor::IList<qor::IParameter>& out) const override;
    int SetExtraInfo(const qor::IList<qor::IParameter>& info) override;

    // Both bases: the public-transport summary, read once the route is ready.
    const qor::IString& GetPTFare() const override;
    int GetCountBuyTicketInformation() const override;
    // The offer as the list stands (it does not read the summary); null outside 0..count-1.
    const qor::IPTBuyTicketInformation* GetBuyTicketInformation(int index) const override;
    uint16_t GetPTFrequency() const override;
    bool GetPTRespectsAllConditions() const override;

    // Engine side.
    bool IsPTRoute() const;
    // The live route object; empty when there is none.
    virtual pz::shared_ptr<CRouteSys> GetRoutePtr() const { return m_route; }
    // The envelope (map units) of the route path between points from and to; empty without a
    // route object.
    virtual pz::Envelope<int> GetGeographicArea(unsigned int from, unsigned int to) const;

private:
    // The route object as this library may call it.
    const IRouteObject* Object() const { return m_route.get(); }
    IRouteObject* Object() { return m_route.get(); }
    // Reads the summary while it has not been read from a ready route.
    void FillPTValues() const;

    pz::shared_ptr<CRouteSys> m_route;
    mutable bool m_ptFilled = false;
    mutable CString m_fare;
    mutable CPTBuyTicketInformationList m_offers;
    mutable uint16 m_frequency = 0;
    mutable bool m_respectsAllConditions = false;
    mutable bool m_isPT = false;
};

} // namespace qorImpl
