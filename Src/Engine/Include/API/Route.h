#pragma once
// A calculated route and its shareable handle. Only what the handle, the records holding routes
// and the map view's terrain profile need is declared here; the routes' other queries join with
// the route objects, in their slot order (the base's five queries first, then those after Assign).
// The queries declared answer an empty route here.
#include <API/ApiObject.h>
#include <API/List.h>
#include <API/TimeDistance.h>

#include <cstdint>

namespace qor {

class ICoordinates;
class IRouteTerrainProfile;

class IRouteBase : public IShared {
};

class IRoute : public IRouteBase {
public:
    // Takes on the other route.
    virtual int Assign(const IRoute& other) = 0;
    // The whole route, or with activePart what remains while it is navigated; an empty route's
    // is all zeros.
    virtual TimeDistance GetTimeDistance(bool activePart) const { return (void)activePart, TimeDistance(); }
    // The route's terrain profile, borrowed from the route: 0; -11 when the route has none (out
    // untouched).
    virtual int GetTerrainProfile(const IRouteTerrainProfile*& out) const { return (void)out, -11; }
    // The coordinates distance metres from the start: 0; -18 for an empty route, -12 for a
    // distance off the route.
    virtual int GetCoordinateOnRoute(int distance, ICoordinates& out) const { return (void)distance, (void)out, -18; }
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
