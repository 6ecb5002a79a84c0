// The SDK's factory of map downloader services: a new service per call.
#include "SdkFactories.h"

#include <Engine/ApiImpl/MapDownloaderService.h>
#include <Engine/SDK/SDKObject.h>

namespace qorImpl {

using sdk_factories::Made;

int CSdk::Produce(qor::IMapDownloaderService*& out) { return Made(out, new CMapDownloaderService()); }

} // namespace qorImpl
