#pragma once
// What the traffic check, the traffic monitoring and the better-route search of a route all ask of
// the SDK: universal time, the traffic manager and the running navigation.
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/MapOverlay/TrafficManager.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Platform/DateTime/Time.h>

namespace route_traffic {

constexpr int64 kUsPerSecond = 1000000;

// Universal time: the traffic expiry, the search time and the download stamp are all kept in it.
inline pz::Time UtcNow()
{
    pz::Time now;
    now.SetUniversalTime();
    return now;
}

inline pz::shared_ptr<CTrafficManager> TrafficManager()
{
    qorImpl::CTraffic* traffic = qorImpl::SDK::GetTraffic();
    return traffic ? traffic->GetTrafficOverlay() : pz::shared_ptr<CTrafficManager>();
}

inline CNavigationSys* NavigationSystem()
{
    qorImpl::CNavigationService* service = qorImpl::SDK::GetNavigationService();
    return service ? service->GetNavigationSys() : nullptr;
}

// The navigation system while navigation runs; null otherwise.
inline CNavigationSys* ActiveNavigation()
{
    CNavigationSys* navigation = NavigationSystem();
    return navigation && navigation->IsNavigationEnabled() ? navigation : nullptr;
}

} // namespace route_traffic
