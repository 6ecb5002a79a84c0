// The SDK's factory of map downloader services. The tile downloaders are not built yet: nothing
// is made (null and -45) until they land here.
#include "SdkFactories.h"

#include <Engine/SDK/SDKObject.h>

namespace qorImpl {

using sdk_factories::Nothing;

int CSdk::Produce(qor::IMapDownloaderService*& out) { return Nothing(out); }

} // namespace qorImpl
