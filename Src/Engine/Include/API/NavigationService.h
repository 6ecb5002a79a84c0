#pragma once
// The routing-and-navigation service as the API sees it: the SDK's one service answers both
// interfaces and stays the SDK's. At most one navigation or simulation session runs at a time,
// known by the application's navigation listener.
#include <API/Listener.h>
#include <API/NavigationListener.h>
#include <API/ProgressListener.h>
#include <API/Shared.h>

#include <memory>

namespace qor {

class ICoordinates;
class ILandmark;
class IPath;
class IRoute;
class IRouteInstruction;
class IRoutePreferences;
class INavigationInstruction;
class IString;
class ITransferStatistics;
template <class T> class IList;
namespace sense {
class IDataSource;
}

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
    // Guidance from the current position through waypoints: the route is calculated first and
    // guided along once ready. -4 public transport or a data source given, -17 no position with a
    // fix, -15 no waypoint, else the start of the calculation. A running session is not tested
    // here: the start on the calculated route refuses it.
    virtual int StartNavigation(const IList<ILandmark>& waypoints, const IRoutePreferences& preferences,
                                Listener<INavigationListener> navigationListener,
                                Listener<IProgressListener> progressListener,
                                std::shared_ptr<sense::IDataSource> dataSource) = 0;
    // Guidance along a computed route with the position service's positions: 0; -10 while a
    // session runs, -4 for a data source given (the position service's is used), a
    // public-transport route or a track route without accurate track match, -15 for a route
    // that is not the engine's, not ready or not full.
    virtual int StartNavigation(const IRoute& route, Listener<INavigationListener> navigationListener,
                                Listener<IProgressListener> progressListener,
                                std::shared_ptr<sense::IDataSource> dataSource) = 0;
    // Calculates a route through waypoints and then simulates it: -4 public transport, -15 a
    // speed outside the simulation bounds, else the start of the calculation.
    virtual int StartSimulation(const IList<ILandmark>& waypoints, const IRoutePreferences& preferences,
                                Listener<INavigationListener> navigationListener,
                                Listener<IProgressListener> progressListener, float speedMultiplier) = 0;
    // Guidance along positions simulated on the route at speedMultiplier times its pace (the
    // playback bounds the speed): the results of the route form of StartNavigation, or the
    // position service's negative result of installing the simulation.
    virtual int StartSimulation(const IRoute& route, Listener<INavigationListener> navigationListener,
                                Listener<IProgressListener> progressListener, float speedMultiplier) = 0;
    // Cancels a pending start quietly, or else ends the session with the error -3.
    virtual void CancelNavigation(Listener<INavigationListener> listener) = 0;
    // Whether a navigation (a simulation) runs or is pending; false for a listener that is not
    // the session's (an empty listener asks about any session).
    virtual bool IsNavigationActive(Listener<INavigationListener> listener) const = 0;
    virtual bool IsSimulationActive(Listener<INavigationListener> listener) const = 0;
    // 0 when the next intermediate waypoint was skipped; -11 when none is left.
    virtual int SkipNextIntermediateDestination(Listener<INavigationListener> listener) const = 0;
    // Announces the current instruction again.
    virtual void UpdateNavigationSound(Listener<INavigationListener> listener) = 0;
    // The navigation's current instruction (the service's); null without one.
    virtual const INavigationInstruction* GetNavigationInstruction(Listener<INavigationListener> listener) const = 0;
    // The position service's current data source.
    virtual std::shared_ptr<sense::IDataSource> GetDataSource(Listener<INavigationListener> listener) const = 0;
    // The bounds of a simulation's speed multiplier, both allowed: 0.001 and 10.
    virtual float GetSimulationMinSpeedMultiplier() const = 0;
    virtual float GetSimulationMaxSpeedMultiplier() const = 0;
};

} // namespace qor
