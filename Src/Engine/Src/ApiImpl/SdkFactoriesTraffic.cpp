// The SDK's factories of traffic events. Traffic is not built yet: nothing is made (null and
// -45) until it lands here.
#include "SdkFactories.h"

#include <Engine/SDK/SDKObject.h>

namespace qorImpl {

using sdk_factories::Nothing;

int CSdk::Produce(qor::ITrafficEvent*& out) { return Nothing(out); }
int CSdk::Produce(qor::IRouteTrafficEvent*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::ITrafficEvent>*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::IRouteTrafficEvent>*& out) { return Nothing(out); }

} // namespace qorImpl
