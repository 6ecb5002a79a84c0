// The SDK's factories of the debug, statistics and timezone subsystem's objects: the permissions
// helper and timezone results. Not built yet: nothing is made (null and -45) until it lands here.
#include "SdkFactories.h"

#include <Engine/SDK/SDKObject.h>

namespace qorImpl {

using sdk_factories::Nothing;

int CSdk::Produce(qor::IPermissionsHelper*& out) { return Nothing(out); }
int CSdk::Produce(qor::ITimezoneResult*& out) { return Nothing(out); }

} // namespace qorImpl
