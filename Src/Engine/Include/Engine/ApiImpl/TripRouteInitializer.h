#pragma once
// The start of a navigation or simulation from waypoints: a route is calculated through them, and
// once it is ready the session starts on its first result. One run at a time per service.
//
// The run is the calculation's progress listener only through a weak reference, so that a
// notification still queued for a run that was cancelled or replaced finds nobody instead of
// freed memory.
#include <API/Listener.h>
#include <API/NavigationListener.h>
#include <API/ProgressListener.h>
#include <Engine/ApiImpl/NavigationListenerBase.h>
#include <Engine/ApiImpl/SafeProgressListener.h>
#include <Platform/Alloc/MemMgr.h>

#include <memory>

namespace qor {
class ILandmark;
class IRoute;
class IRoutePreferences;
template <class T> class IList;
} // namespace qor

namespace qorImpl {
class CNavigationService;
}

class CTripRouteInitializer {
public:
    // One start: the calculation's listener while the route is computed (state 1), then the
    // session start's (state 2).
    class CRouteInit : public qor::IProgressListener,
                       public pzAlloc,
                       public std::enable_shared_from_this<CRouteInit> {
    public:
        enum EState : int { eCreated = 0, eCalculating = 1, eStarting = 2 };

        CRouteInit(qorImpl::CNavigationService* service, CTripRouteInitializer* owner);
        // Releases the route list.
        ~CRouteInit() override;

        void notifyStart(bool hasProgress) override;
        // At once, without the thinning of the other reports.
        void notifyProgress(int percent) override;
        void notifyStatusChanged(int status) override;
        void notifyComplete(int error, qor::String hint) override;

        qorImpl::CNavigationService* m_service = nullptr;
        qor::IList<qor::IRoute>* m_routes = nullptr;
        qorImpl::NavigationListenerBase<qor::Listener<qor::INavigationListener>> m_navigationListener;
        qorImpl::ProgressListenerTemplate<qor::Listener<qor::IProgressListener>> m_progressListener{
            qor::Listener<qor::IProgressListener>()};
        int m_state = eCreated;
        float m_speedMultiplier = -1.0f;
        CTripRouteInitializer* m_owner = nullptr;
    };

    CTripRouteInitializer() = default;
    // Deletes the current run.
    virtual ~CTripRouteInitializer();
    CTripRouteInitializer(const CTripRouteInitializer&) = delete;
    CTripRouteInitializer& operator=(const CTripRouteInitializer&) = delete;

    // Cancels any run in progress and starts calculating the route: 0 once the calculation was
    // launched; -1 without a routing service, -14 without a route list, else the request's
    // refusal, and then no run is left.
    virtual int StartRouteInit(const qor::IList<qor::ILandmark>& waypoints, const qor::IRoutePreferences& preferences,
                               qor::Listener<qor::INavigationListener> navigationListener,
                               qor::Listener<qor::IProgressListener> progressListener, float speedMultiplier);
    // Cancels the calculation of the current run and deletes it; false when there is none.
    virtual bool Cancel();
    // A run exists with a negative speed (navigation) / a speed of at least 0 (simulation).
    virtual bool IsRunningForNavigation() const { return m_run && m_run->m_speedMultiplier < 0; }
    virtual bool IsRunningForSimulation() const { return m_run && m_run->m_speedMultiplier >= 0; }
    // The current run; null when none.
    const CRouteInit* GetRun() const { return m_run.get(); }

private:
    // Ends run if it is still the current one.
    void Finish(const CRouteInit* run);

    std::shared_ptr<CRouteInit> m_run;
};
