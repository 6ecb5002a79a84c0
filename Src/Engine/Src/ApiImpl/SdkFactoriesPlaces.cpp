// The SDK's factories of place information and projections.
#include "SdkFactories.h"

#include <Engine/ApiImpl/ExternalInfoImpl.h>
#include <Engine/ApiImpl/ProjectionImpl/Projections.h>
#include <Engine/SDK/SDKObject.h>

namespace qorImpl {

using sdk_factories::Made;

// The object comes from a function instead of a new expression here; Made still turns a null from
// it into -14.
int CSdk::Produce(qor::IExternalInfo*& out) { return Made(out, NewExternalInfo()); }
// Each call allocates a separate projection, so callers do not share one. Made assigns it straight
// to out, which requires the concrete type to convert implicitly to the interface asked for.
int CSdk::Produce(qor::IWGS84Projection*& out) { return Made(out, new TWGS84Projection()); }
int CSdk::Produce(qor::ILAMProjection*& out) { return Made(out, new TLAMProjection()); }
int CSdk::Produce(qor::IMGRSProjection*& out) { return Made(out, new TMGRSProjection()); }
int CSdk::Produce(qor::IGKProjection*& out) { return Made(out, new TGKProjection()); }
int CSdk::Produce(qor::IBNGProjection*& out) { return Made(out, new TBNGProjection()); }
int CSdk::Produce(qor::IUTMProjection*& out) { return Made(out, new TUTMProjection()); }
int CSdk::Produce(qor::IW3WProjection*& out) { return Made(out, new TWhatThreeWordsProjection()); }

} // namespace qorImpl
