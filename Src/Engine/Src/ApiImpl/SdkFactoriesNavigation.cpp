// The SDK's factories of navigation: the routing-and-navigation service (one object through both
// interfaces), alarm services and navigation instructions. The application's instructions belong
// to no navigation: they are copies it takes by Assign, so their navigation queries answer -11.
#include "SdkFactories.h"

#include <Engine/ApiImpl/AlarmServiceImpl.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/SDKObject.h>

namespace qorImpl {

using sdk_factories::Made;

int CSdk::Produce(qor::INavigationService*& out) { return Made(out, SDK::GetNavigationService()); }
int CSdk::Produce(qor::IRoutingService*& out) { return Made(out, SDK::GetNavigationService()); }
int CSdk::Produce(qor::INavigationInstruction*& out) { return Made(out, new CNavigationInstruction(nullptr)); }

int CSdk::Produce(qor::IAlarmService*& out)
{
    CAlarmService* service = new CAlarmService();
    // Navigation reaches every alarm service through the list; one the list cannot hold still
    // works for the application.
    if (service)
        if (pz::vector<CAlarmService*>* services = SDK::GetAlarmServiceList())
            services->push_back(service);
    return Made(out, service);
}

} // namespace qorImpl
