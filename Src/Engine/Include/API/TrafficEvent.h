#pragma once
// A traffic event (a jam, a closure, a user's roadblock) and the event as it lies on a route. Only
// what the handle conveniences call is declared here; the events' other operations join with
// traffic, in their slot order.
#include <API/ApiObject.h>
#include <API/List.h>

namespace qor {

class ITrafficEvent : public IShared {
public:
    virtual void Assign(const ITrafficEvent& other) = 0;
};

class IRouteTrafficEvent : public ITrafficEvent {
public:
    using ITrafficEvent::Assign;
    virtual void Assign(const IRouteTrafficEvent& other) = 0;
};

class TrafficEvent : public ApiObject<ITrafficEvent, true> {
public:
    TrafficEvent() = default;
    using ApiObject<ITrafficEvent, true>::ApiObject;
};

// Holds route events only: its empty value is the default route event, and its copies are route
// events.
class RouteTrafficEvent : public TrafficEvent {
public:
    RouteTrafficEvent();
    // A copy of source; the default route event when none can be made (null without an SDK).
    explicit RouteTrafficEvent(const IRouteTrafficEvent& source);
    // Takes over object's reference (the lists' own copies).
    RouteTrafficEvent(IRouteTrafficEvent* object, AdoptTag tag) : TrafficEvent(object, tag) {}

    bool isDefault() const override;
    // Null for an event that is no route event.
    ITrafficEvent* factory(const ITrafficEvent& source) const override;
};

template <> struct ApiHandle<ITrafficEvent> {
    using type = TrafficEvent;
};
template <> struct ApiHandle<IRouteTrafficEvent> {
    using type = RouteTrafficEvent;
};

} // namespace qor
