#pragma once
// Stand-in for the trip route initializer of navigation until it lands here: the start of a
// session from waypoints, which calculates a route and then starts navigation (a negative speed)
// or a simulation on its first result. Nothing is calculated yet, so nothing is ever pending.
// Its owner replaces the bodies in this file.
#include <API/Listener.h>
#include <API/NavigationListener.h>
#include <API/ProgressListener.h>

namespace qor {
class ILandmark;
class IRoutePreferences;
template <class T> class IList;
} // namespace qor

class CTripRouteInitializer {
public:
    virtual ~CTripRouteInitializer() = default;
    // Replaces any pending request and starts calculating the route: the calculation's start
    // result. Until it lands nothing can be calculated (-4).
    virtual int StartRouteInit(const qor::IList<qor::ILandmark>& waypoints, const qor::IRoutePreferences& preferences,
                               qor::Listener<qor::INavigationListener> navigationListener,
                               qor::Listener<qor::IProgressListener> progressListener, float speedMultiplier)
    {
        return (void)waypoints, (void)preferences, (void)navigationListener, (void)progressListener,
               (void)speedMultiplier, -4;
    }
    // Cancels and drops the pending request; false when none is pending.
    virtual bool Cancel() { return false; }
    // A request is pending with a negative speed (navigation) / a speed of at least 0.
    virtual bool IsRunningForNavigation() const { return false; }
    virtual bool IsRunningForSimulation() const { return false; }
};
