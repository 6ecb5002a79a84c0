#pragma once
// Stand-in for the routing-and-navigation service until navigation lands here: there are no
// routes to search again or waypoints to draw. Its owner replaces the bodies in this file.
#include <API/NavigationService.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/Navigation/NavigationSys.h>

namespace qorImpl {

class CPositionService;

class CNavigationService : public qor::INavigationService, public qor::IRoutingService {
public:
    ~CNavigationService() override = default;
    // Connects to the position service; false on failure.
    virtual bool Initialize(CPositionService* positions) { return (void)positions, true; }
    // Better-route search of every listed route again, and the online part in online mode.
    virtual void InitOnlineMode() {}
    // The navigation system; null until navigation lands here.
    virtual CNavigationSys* GetNavigationSys() { return nullptr; }
    // mode := the transport mode of the preferences of the route being navigated; false while no
    // route is navigated.
    virtual bool GetNavigationRouteTransportMode(int& mode) const { return (void)mode, false; }
    // The transport mode of the SDK's default route preferences: a car.
    virtual int GetDefaultRouteTransportMode() const { return 0; }
    // Refreshes the drawing of the waypoints of every route in the routes list.
    static void UpdateWaypointsDrawing()
    {
        if (CNavigationService* service = SDK::GetNavigationService())
            service->RedrawRouteWaypoints();
    }

protected:
    // The routes list is the service's.
    virtual void RedrawRouteWaypoints() {}
};

} // namespace qorImpl
