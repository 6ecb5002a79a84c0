#pragma once
// Stand-in for the engine's traffic events until traffic lands here: an event has no reference
// point and its route no direction. Its owner replaces the bodies in this file.
#include <API/TrafficEvent.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>

namespace qorImpl {

class CTrafficEvent {
public:
    virtual ~CTrafficEvent() = default;
    // Where the event is; without coordinates when unknown.
    virtual CCoordinates GetReferencePoint() const { return CCoordinates(); }
};

// A traffic event as it lies on a route, with the route's direction there.
class CRouteTrafficEvent : public CTrafficEvent {
public:
    // The bearing the route object stored with the event: radians clockwise from north, in single
    // precision.
    virtual float GetRouteBearing() const { return 0.f; }
};

} // namespace qorImpl
