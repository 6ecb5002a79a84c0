#pragma once
// One leg of a computed route, between two consecutive waypoints, and its shareable handle. Only
// what the route object fills is declared here; the segment's queries join with the route API.
#include <API/ApiObject.h>

namespace qor {

class IRouteSegment : public IShared {
public:
    // Takes on the other segment; -45 (not available) until segments are made.
    virtual int Assign(const IRouteSegment& other) { return (void)other, -45; }
};

class RouteSegment : public ApiObject<IRouteSegment, true> {
public:
    RouteSegment() = default;
    using ApiObject<IRouteSegment, true>::ApiObject;
};

template <> struct ApiHandle<IRouteSegment> {
    using type = RouteSegment;
};

} // namespace qor
