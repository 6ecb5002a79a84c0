// The SDK's factories of overlay categories and items. Overlays are not built yet (null and
// -45); social-report categories are not supported (-4, out left as it was).
#include "SdkFactories.h"

#include <Engine/SDK/SDKObject.h>

namespace qorImpl {

using sdk_factories::Nothing;

int CSdk::Produce(qor::IOverlayCategory*& out) { return Nothing(out); }
int CSdk::Produce(qor::ISocialReportsOverlayCategory*&) { return -4; }
int CSdk::Produce(qor::IOverlayItem*& out) { return Nothing(out); }
int CSdk::Produce(qor::IOverlayItemPosition*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::IOverlayCategory>*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::ISocialReportsOverlayCategory>*&) { return -4; }
int CSdk::Produce(qor::IList<qor::IOverlayItem>*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::IOverlayItemPosition>*& out) { return Nothing(out); }

} // namespace qorImpl
