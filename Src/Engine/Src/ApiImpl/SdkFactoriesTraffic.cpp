// The SDK's factories of traffic events. Route events and their lists are the routes' own; the
// traffic service's events are not built yet: nothing is made (null and -45) until they land here.
#include "SdkFactories.h"

#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/TrafficEventImpl.h>
#include <Engine/SDK/SDKObject.h>

namespace qorImpl {

using sdk_factories::Made;
using sdk_factories::Nothing;

int CSdk::Produce(qor::ITrafficEvent*& out) { return Nothing(out); }
int CSdk::Produce(qor::IRouteTrafficEvent*& out) { return Made(out, new CRouteTrafficEvent()); }
int CSdk::Produce(qor::IList<qor::ITrafficEvent>*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::IRouteTrafficEvent>*& out)
{
    return Made(out, new CObjListImpl<qor::IRouteTrafficEvent, CTrafficEvent, qor::RouteTrafficEvent>());
}

} // namespace qorImpl
