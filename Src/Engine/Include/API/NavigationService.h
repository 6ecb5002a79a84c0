#pragma once
// The routing-and-navigation service as the API sees it: the SDK's one service answers both
// interfaces and stays the SDK's. The navigation operations come with the navigation sessions.
#include <API/Listener.h>
#include <API/ProgressListener.h>
#include <API/Shared.h>

namespace qor {

class ICoordinates;
class ILandmark;
class IPath;
class IRoute;
class IRouteInstruction;
class IRoutePreferences;
class IString;
class ITransferStatistics;
template <class T> class IList;

class IRoutingService : public ISdkOwner {
public:
    virtual ~IRoutingService() = default;
    // Starts calculating routes through waypoints into routes, reporting to listener: 0 when
    // launched, else the reason it was refused.
    virtual int CalculateRoute(IList<IRoute>& routes, const IList<ILandmark>& waypoints,
                               const IRoutePreferences& preferences, Listener<IProgressListener> listener) = 0;
    // Cancels every calculation started with listener.
    virtual void CancelRoute(Listener<IProgressListener> listener) = 0;
    // A temporary roadblock over the instruction's stretch of its route: an API result.
    virtual int SetRouteRoadBlock(const IRouteInstruction& instruction) = 0;
    // Removes the temporary roadblocks.
    virtual void ResetRouteRoadBlocks() = 0;
    // 0 idle (or no calculation of listener), 1 calculating, 2 waiting to retry, 3 ready, 4 error.
    virtual int GetRouteStatus(Listener<IProgressListener> listener) const = 0;
    // A waypoint's track to follow, kept in the waypoint's data: API results.
    virtual int SetWaypointTrackData(ILandmark& waypoint, const IPath& track) = 0;
    // track := a new path the caller owns.
    virtual int GetWaypointTrackData(const ILandmark& waypoint, IPath*& track) = 0;
    virtual bool WaypointHasTrackData(const ILandmark& waypoint) = 0;
    virtual int ReverseWaypointTrackData(ILandmark& waypoint) = 0;
    virtual int SetWaypointTrackDepartureAndDestination(ILandmark& waypoint, const ICoordinates& departure,
                                                        const ICoordinates& destination) = 0;
    // Appends a name made of the waypoints' positions to out.
    virtual void GetBaseUniqueName(const IList<ILandmark>& waypoints, IString& out) = 0;
    // The service's transfer counters; the service's own.
    virtual ITransferStatistics* GetTransferStatistics() const = 0;
};

class INavigationService : public ISdkOwner {
public:
    virtual ~INavigationService() = default;
};

} // namespace qor
