#pragma once
// Stand-in for the routing-and-navigation service until navigation lands here: there are no
// routes to search again or waypoints to draw. Its owner replaces the bodies in this file.
#include <API/Listener.h>
#include <API/NavigationListener.h>
#include <API/NavigationService.h>
#include <Engine/ApiImpl/LandmarkFormat.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/RouteSys.h>

#include <Platform/Math/Envelope.h>
#include <Platform/STL/shared_ptr.h>

#include <functional>

class CUserRoadblocks;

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
    // The user's roadblocks the service owns; null until the service lands here.
    virtual CUserRoadblocks* GetUserRoadblocks() { return nullptr; }
    // mode := the transport mode of the preferences of the route being navigated; false while no
    // route is navigated.
    virtual bool GetNavigationRouteTransportMode(int& mode) const { return (void)mode, false; }
    // Whether route is a better-route candidate of the current navigation; none until navigation
    // lands here.
    virtual bool IsBetterRouteCandidate(const CRouteSys* route) const { return (void)route, false; }
    // The link count, length (metres) and CRC of the existing better-route candidate from the
    // link; false while there is none, and until the better-route comparison lands here.
    virtual bool GetBetterRouteCRC(uint64 linkId, bool inverse, uint32& count, uint32& distance, uint32& crc) const
    {
        return (void)linkId, (void)inverse, (void)count, (void)distance, (void)crc, false;
    }
    // The transport mode of the SDK's default route preferences: a car.
    virtual int GetDefaultRouteTransportMode() const { return 0; }
    // The application's navigation listener; empty until navigation lands here.
    virtual qor::Listener<qor::INavigationListener> GetListener() const { return qor::Listener<qor::INavigationListener>(); }
    // Takes a route whose computing ended with the API result; false when it refuses it. Until
    // navigation lands here every route is taken as it is.
    virtual bool EndRouteComputing(pz::shared_ptr<CRouteSys> route, int result)
    {
        return (void)route, (void)result, true;
    }
    // Starts calculating routes into routes through waypoints, reporting to listener, as a
    // better route of better when that is set: 0 when started. Until navigation lands here
    // nothing is started (-4).
    virtual int CalculateRoute(qor::IList<qor::IRoute>& routes, const qor::IList<qor::ILandmark>& waypoints,
                               const qor::IRoutePreferences& preferences,
                               qor::Listener<qor::IProgressListener> listener, pz::shared_ptr<CRouteSys> better)
    {
        return (void)routes, (void)waypoints, (void)preferences, (void)listener, (void)better, -4;
    }
    // Refreshes the drawing of the waypoints of every route in the routes list.
    static void UpdateWaypointsDrawing()
    {
        if (CNavigationService* service = SDK::GetNavigationService())
            service->RedrawRouteWaypoints();
    }

    // The display name of a route waypoint: the name of the landmark it converts to with flag.
    static bool FormatWaypointName(const TWayPoint& waypoint, pz::StringW& name, bool flag)
    {
        CLandmark landmark;
        CLandmarkFormat::ConvertWaypointToLandmark(landmark, waypoint, flag);
        name = landmark.GetName();
        return true;
    }

    // The envelope (map units) of the part where route b leaves route a: 0, or -15 when they
    // cannot be compared. Until route comparison lands here, only a comparer set on the seam
    // compares; without one no pair can be compared.
    using TRoutesDifference =
        std::function<int(const pz::shared_ptr<CRouteSys>&, const pz::shared_ptr<CRouteSys>&, pz::Envelope<int>&)>;
    static TRoutesDifference& RoutesDifferenceSeam()
    {
        static TRoutesDifference comparer;
        return comparer;
    }
    static int ComputeRoutesDifferenceArea(pz::shared_ptr<CRouteSys> a, pz::shared_ptr<CRouteSys> b,
                                           pz::Envelope<int>& out)
    {
        const TRoutesDifference& compare = RoutesDifferenceSeam();
        return compare && a && b ? compare(a, b, out) : -15;
    }

protected:
    // The routes list is the service's.
    virtual void RedrawRouteWaypoints() {}
};

} // namespace qorImpl
