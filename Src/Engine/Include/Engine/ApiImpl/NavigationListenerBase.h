#pragma once
// The routing-and-navigation service's handle on the application's navigation listener: each
// event goes to the live weak target, else to the raw pointer, and nowhere when both are empty.
// Engine objects go out as borrowing handles; the listener copies what it keeps.
#include <API/Landmark.h>
#include <API/Listener.h>
#include <API/NavigationListener.h>
#include <API/Route.h>

#include <memory>
#include <utility>

namespace qorImpl {

template <class TListener> class NavigationListenerBase {
public:
    NavigationListenerBase() = default;
    explicit NavigationListenerBase(TListener listener) : m_listener(std::move(listener)) {}

    const TListener& GetListener() const { return m_listener; }
    void SetListener(TListener listener) { m_listener = std::move(listener); }

    void NavigationInstructionUpdated(const qor::NavigationInstruction& instruction, int events) const
    {
        Tell([&](qor::INavigationListener& l) { l.onNavigationInstructionUpdated(instruction, events); });
    }
    void RouteUpdated(const qor::IRoute& route) const
    {
        Tell([&](qor::INavigationListener& l) { l.onRouteUpdated(qor::ApiRef<qor::Route>(&route)); });
    }
    void BetterRouteDetected(const qor::IRoute& route, int travelTime, int delay, int timeGain) const
    {
        Tell([&](qor::INavigationListener& l) {
            l.onBetterRouteDetected(qor::ApiRef<qor::Route>(&route), travelTime, delay, timeGain);
        });
    }
    // reason: -5 identical to the followed route, -13 no time gained.
    void BetterRouteRejected(int reason) const
    {
        Tell([&](qor::INavigationListener& l) { l.onBetterRouteRejected(reason); });
    }
    void NavigationError(int error) const
    {
        Tell([error](qor::INavigationListener& l) { l.onNavigationError(error); });
    }
    void BetterRouteInvalidated() const
    {
        Tell([](qor::INavigationListener& l) { l.onBetterRouteInvalidated(); });
    }
    void WaypointReached(const qor::ILandmark& landmark) const
    {
        Tell([&](qor::INavigationListener& l) { l.onWaypointReached(qor::ApiRef<qor::Landmark>(&landmark)); });
    }
    void DestinationReached(const qor::ILandmark& landmark) const
    {
        Tell([&](qor::INavigationListener& l) { l.onDestinationReached(qor::ApiRef<qor::Landmark>(&landmark)); });
    }

private:
    // The weak target is held for the call, so that a listener released inside it stays valid.
    template <class F> void Tell(F call) const
    {
        std::shared_ptr<qor::INavigationListener> hold;
        if (qor::INavigationListener* listener = m_listener.getLockedPointer(hold))
            call(*listener);
    }

    TListener m_listener;
};

} // namespace qorImpl
