#include <Engine/MapOverlay/TrafficDownloader.h>

#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/OnlineServicesController.h>

namespace {

constexpr uint32 kTrafficService = 5;

} // namespace

bool CTrafficDownloader::IsOnline()
{
    const COnlineServicesController* services = qorImpl::SDK::GetOnlineServices();
    return services && services->IsOnline(pz::TServicesIDs(kTrafficService), nullptr);
}
