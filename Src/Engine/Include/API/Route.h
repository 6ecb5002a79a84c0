#pragma once
// A calculated route and its shareable handle, with its public-transport view. The queries answer
// an empty route here; the engine's route object answers them for a calculated one.
#include <API/ApiObject.h>
#include <API/Landmark.h>
#include <API/List.h>
#include <API/Listener.h>
#include <API/NavigationListener.h>
#include <API/PTInformation.h>
#include <API/RouteBase.h>
#include <API/RouteSegment.h>
#include <API/Parameter.h>
#include <API/Path.h>
#include <API/TimeDistance.h>
#include <API/TrafficEvent.h>

#include <cstdint>

namespace qor {

class ICoordinates;
class IDataBuffer;
class IGeographicArea;
class ILandmark;
class IParameter;
class IPath;
class IRoute;
class IRoutePreferences;
class IRouteTerrainProfile;
class IRouteTrafficEvent;
class IString;
struct TimeDistanceCoordinate;

class IRoute : public IRouteBase {
public:
    using IRouteBase::GetTimeDistance;

    // Takes on the other route.
    virtual int Assign(const IRoute& other) = 0;
    // Whether both are the same route.
    virtual bool Equals(const IRoute& other) const { return &other == this; }
    // The public-transport view of a public-transport route; null otherwise.
    virtual const IPTInformationRoute* GetPTInformationRoute() const { return nullptr; }
    virtual void SetRouteListener(Listener<IRouteListener> listener) { (void)listener; }
    virtual Listener<IRouteListener> GetRouteListener() const { return Listener<IRouteListener>(); }
    // The whole route, or with activePart what remains while it is navigated; an empty route's
    // is all zeros.
    virtual TimeDistance GetTimeDistance(bool activePart) const { return (void)activePart, TimeDistance(); }
    // A new list of the traffic events along the route: 0; -18 and null for an empty route.
    virtual int GetTrafficEvents(IList<IRouteTrafficEvent>*& out) const { return out = nullptr, -18; }
    // Appends the route's segments.
    virtual void GetSegments(IList<IRouteSegment>& list) const { (void)list; }
    // The segment closest to the coordinates; -1 for an empty route.
    virtual int GetClosestSegment(const ICoordinates& coordinates) const { return (void)coordinates, -1; }
    virtual bool HasFerryConnections() const { return false; }
    virtual bool HasTollRoads() const { return false; }
    // 0 none, 1 calculating, 2 waiting to retry, 3 ready, 4 failed.
    virtual int GetStatus() const { return 0; }
    // A new buffer (the caller's) with the route in format: 0 GPX, 1 NMEA, 2 KML, 3 GeoJSON,
    // 4 coordinate lines. -18 for a route not ready, -14 when it cannot be written.
    virtual int Export(IDataBuffer*& out, int format) const { return (void)out, (void)format, -18; }
    // The route's terrain profile, borrowed from the route: 0; -11 when the route has none (out
    // untouched).
    virtual int GetTerrainProfile(const IRouteTerrainProfile*& out) const { return (void)out, -11; }
    // The coordinates distance metres from the start: 0; -18 for an empty route, -12 for a
    // distance off the route.
    virtual int GetCoordinateOnRoute(int distance, ICoordinates& out) const { return (void)distance, (void)out, -18; }
    // Metres from the start to where position lies on the route: 0; -18 for an empty route.
    virtual int GetDistanceOnRoute(int& out, const ICoordinates& position, bool activePart) const
    {
        return (void)out, (void)position, (void)activePart, -18;
    }
    // A new path of the route from from to to metres.
    virtual int GetPath(int from, int to, IPath*& out) const { return (void)from, (void)to, (void)out, -18; }
    // A new list of samples every step metres (byDistance) or seconds from from to to.
    virtual int GetTimeDistanceCoordinates(int from, int to, int step, bool byDistance,
                                           IList<TimeDistanceCoordinate>*& out) const
    {
        return (void)from, (void)to, (void)step, (void)byDistance, (void)out, -18;
    }
    // The names of the roads that carry most of the route, borrowed; null for none.
    virtual const IList<IString>* GetDominantRoads() const { return nullptr; }
    // The preferences the route was calculated with, borrowed; null for an empty route.
    virtual const IRoutePreferences* GetPreferences() const { return nullptr; }
    // The route as JSON into out: 0; -15 for an empty route.
    virtual int Dump(IDataBuffer& out) const { return (void)out, -15; }
    // A new path of the track the route follows: 0; -15 for none.
    virtual int GetRouteTrack(IPath*& out) const { return (void)out, -15; }
    // As GetWaypoints, relative to via.
    virtual int GetWaypointsVia(IList<ILandmark>*& out, const ILandmark& via) const
    {
        return (void)out, (void)via, -18;
    }
    virtual int GetExtraInfo(IList<IParameter>& out) const { return (void)out, -15; }
    virtual int SetExtraInfo(const IList<IParameter>& info) { return (void)info, -15; }
    // The public-transport values, as GetPTInformationRoute's view has them.
    virtual const IString& GetPTFare() const = 0;
    virtual int GetCountBuyTicketInformation() const { return 0; }
    virtual const IPTBuyTicketInformation* GetBuyTicketInformation(int index) const { return (void)index, nullptr; }
    virtual uint16_t GetPTFrequency() const { return 0; }
    virtual bool GetPTRespectsAllConditions() const { return false; }
};

// Until routes are made, an empty route handle holds null.
class Route : public ApiObject<IRoute, true> {
public:
    Route() = default;
    using ApiObject<IRoute, true>::ApiObject;
};

template <> struct ApiHandle<IRoute> {
    using type = Route;
};

} // namespace qor
