// The SDK's factories of place information and projections. The external information is not
// built yet: nothing is made (null and -45) until it lands here.
#include "SdkFactories.h"

#include <Engine/ApiImpl/ProjectionImpl/Projections.h>
#include <Engine/SDK/SDKObject.h>

namespace qorImpl {

using sdk_factories::Made;
using sdk_factories::Nothing;

int CSdk::Produce(qor::IExternalInfo*& out) { return Nothing(out); }
int CSdk::Produce(qor::IWGS84Projection*& out) { return Made(out, new TWGS84Projection()); }
int CSdk::Produce(qor::ILAMProjection*& out) { return Made(out, new TLAMProjection()); }
int CSdk::Produce(qor::IMGRSProjection*& out) { return Made(out, new TMGRSProjection()); }
int CSdk::Produce(qor::IGKProjection*& out) { return Made(out, new TGKProjection()); }
int CSdk::Produce(qor::IBNGProjection*& out) { return Made(out, new TBNGProjection()); }
int CSdk::Produce(qor::IUTMProjection*& out) { return Made(out, new TUTMProjection()); }
int CSdk::Produce(qor::IW3WProjection*& out) { return Made(out, new TWhatThreeWordsProjection()); }

} // namespace qorImpl
