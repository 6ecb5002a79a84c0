// The route traffic event handle: a traffic event handle that holds route events only.
#include <API/TrafficEvent.h>

namespace qor {

namespace {
using TRouteEventObject = ApiObject<IRouteTrafficEvent, true>;
}

RouteTrafficEvent::RouteTrafficEvent() : TrafficEvent(TRouteEventObject::get_default(), AdoptTag{}) {}

RouteTrafficEvent::RouteTrafficEvent(const IRouteTrafficEvent& source) : TrafficEvent(nullptr, AdoptTag{})
{
    if (!SDKPtr)
        return;
    IRouteTrafficEvent* copy = ApiFactory<IRouteTrafficEvent>(source);
    // A failed copy falls back to the default event, as in the constructor without arguments.
    m_ptr = copy ? copy : TRouteEventObject::get_default();
}

bool RouteTrafficEvent::isDefault() const
{
    const IRouteTrafficEvent* fallback = TRouteEventObject::peek_default();
    // Both sides are compared as ITrafficEvent pointers, since the address of a base part can
    // differ from that of the derived object.
    return fallback && m_ptr == static_cast<const ITrafficEvent*>(fallback);
}

ITrafficEvent* RouteTrafficEvent::factory(const ITrafficEvent& source) const
{
    // An event of another kind gives null, so no handle made here holds one.
    const IRouteTrafficEvent* route = dynamic_cast<const IRouteTrafficEvent*>(&source);
    return route ? ApiFactory<IRouteTrafficEvent>(*route) : nullptr;
}

} // namespace qor
