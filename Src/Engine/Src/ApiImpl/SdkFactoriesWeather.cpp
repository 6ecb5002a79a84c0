// The SDK's factories of the weather records' lists. The records are not defined yet: nothing is
// made (null and -45) until weather lands here.
#include "SdkFactories.h"

#include <Engine/SDK/SDKObject.h>

namespace qorImpl {

using sdk_factories::Nothing;

int CSdk::Produce(qor::IList<qor::weather::Parameter>*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::weather::Conditions>*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::weather::LocationForecast>*& out) { return Nothing(out); }

} // namespace qorImpl
