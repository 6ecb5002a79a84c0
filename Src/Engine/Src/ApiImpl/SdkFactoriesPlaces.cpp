// The SDK's factories of place information and projections. Not built yet: nothing is made
// (null and -45) until they land here.
#include "SdkFactories.h"

#include <Engine/SDK/SDKObject.h>

namespace qorImpl {

using sdk_factories::Nothing;

int CSdk::Produce(qor::IExternalInfo*& out) { return Nothing(out); }
int CSdk::Produce(qor::IWGS84Projection*& out) { return Nothing(out); }
int CSdk::Produce(qor::ILAMProjection*& out) { return Nothing(out); }
int CSdk::Produce(qor::IMGRSProjection*& out) { return Nothing(out); }
int CSdk::Produce(qor::IGKProjection*& out) { return Nothing(out); }
int CSdk::Produce(qor::IBNGProjection*& out) { return Nothing(out); }
int CSdk::Produce(qor::IUTMProjection*& out) { return Nothing(out); }
int CSdk::Produce(qor::IW3WProjection*& out) { return Nothing(out); }

} // namespace qorImpl
