// The SDK's factory of style layer records' lists. Map styles are not built yet: nothing is made
// (null and -45) until they land here.
#include "SdkFactories.h"

#include <Engine/SDK/SDKObject.h>

namespace qorImpl {

using sdk_factories::Nothing;

int CSdk::Produce(qor::IList<qor::StyleLayerInfo>*& out) { return Nothing(out); }

} // namespace qorImpl
