#include <Engine/ApiImpl/TripRouteInitializer.h>

#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/RoutePreferencesImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>

namespace trip_route_init {

constexpr int kNoService = -1;
constexpr int kNoMemory = -14;
// A calculation that ended without a route to start on.
constexpr int kNoRoute = -18;

// The first route of the list; null when the list holds none.
const qor::IRoute* FirstRoute(const qor::IList<qor::IRoute>* routes)
{
    return routes && routes->GetCount() > 0 ? routes->GetItem(0) : nullptr;
}

} // namespace trip_route_init

CTripRouteInitializer::CRouteInit::CRouteInit(qorImpl::CNavigationService* service, CTripRouteInitializer* owner)
    : m_service(service), m_owner(owner)
{
}

CTripRouteInitializer::CRouteInit::~CRouteInit()
{
    if (m_routes)
        m_routes->Release();
}

void CTripRouteInitializer::CRouteInit::notifyStart(bool hasProgress)
{
    if (m_state == eCalculating)
        m_progressListener.NotifyStart(hasProgress, false);
}

void CTripRouteInitializer::CRouteInit::notifyProgress(int percent)
{
    std::shared_ptr<qor::IProgressListener> hold;
    if (qor::IProgressListener* listener = m_progressListener.GetListener().getLockedPointer(hold))
        listener->notifyProgress(percent);
}

void CTripRouteInitializer::CRouteInit::notifyStatusChanged(int status)
{
    m_progressListener.NotifyStatusChanged(status, false);
}

void CTripRouteInitializer::CRouteInit::notifyComplete(int error, qor::String hint)
{
    // Held for the call: ending the run below must not free this object under our feet.
    const std::shared_ptr<CRouteInit> self = shared_from_this();
    if (m_state == eCalculating) {
        if (error != 0) {
            m_progressListener.NotifyComplete(error, hint, false);
            m_navigationListener.NavigationError(error);
            m_owner->Finish(this);
            return;
        }
        m_state = eStarting;
        const qor::IRoute* first = trip_route_init::FirstRoute(m_routes);
        // The session start reports its completion back here (state 2) before it returns.
        const qor::Listener<qor::IProgressListener> me{std::shared_ptr<qor::IProgressListener>(self)};
        int started = trip_route_init::kNoRoute;
        if (first && m_service) {
            if (m_speedMultiplier >= 0)
                started = m_service->StartSimulation(*first, m_navigationListener.GetListener(), me, m_speedMultiplier);
            else
                started = m_service->StartNavigation(*first, m_navigationListener.GetListener(), me,
                                                     std::shared_ptr<qor::sense::IDataSource>());
        }
        // A start that failed (a session already running, a route it refuses) would otherwise
        // leave the application waiting: it is told as a failed calculation is.
        if (started != 0) {
            m_progressListener.NotifyComplete(started, qor::String(), false);
            m_navigationListener.NavigationError(started);
        }
        m_owner->Finish(this);
        return;
    }
    if (m_state != eStarting)
        return;
    const qor::IRoute* first = trip_route_init::FirstRoute(m_routes);
    if (!m_progressListener.GetListener().isEmpty()) {
        m_progressListener.NotifyComplete(error, hint, false);
        // Later recalculations of the navigated route report to the application directly.
        const qorImpl::CRoute* engineRoute = dynamic_cast<const qorImpl::CRoute*>(first);
        if (const pz::shared_ptr<CRouteSys> live = engineRoute ? engineRoute->GetRoutePtr() : pz::shared_ptr<CRouteSys>())
            live->SetProgressListener(m_progressListener.GetListener(), true);
    }
    if (first)
        m_navigationListener.RouteUpdated(*first);
}

CTripRouteInitializer::~CTripRouteInitializer() { m_run.reset(); }

int CTripRouteInitializer::StartRouteInit(const qor::IList<qor::ILandmark>& waypoints,
                                          const qor::IRoutePreferences& preferences,
                                          qor::Listener<qor::INavigationListener> navigationListener,
                                          qor::Listener<qor::IProgressListener> progressListener,
                                          float speedMultiplier)
{
    // A run still waiting for its route must hear nothing more of that calculation.
    Cancel();
    qorImpl::CNavigationService* service = qorImpl::SDK::GetNavigationService();
    m_run = std::shared_ptr<CRouteInit>(new CRouteInit(service, this));
    const std::shared_ptr<CRouteInit> run = m_run;
    int result = 0;
    if (!service) {
        result = trip_route_init::kNoService;
    } else {
        run->m_routes =
            qor::ApiFactory<qor::IList<qor::IRoute>>(static_cast<const qor::IList<qor::IRoute>*>(nullptr));
        if (!run->m_routes)
            result = trip_route_init::kNoMemory;
    }
    if (result == 0) {
        run->m_navigationListener.SetListener(std::move(navigationListener));
        run->m_progressListener = qorImpl::ProgressListenerTemplate<qor::Listener<qor::IProgressListener>>(
            std::move(progressListener));
        run->m_progressListener.StartIntervalNow();
        run->m_state = CRouteInit::eCalculating;
        // The session drives from the first route only: alternatives would be computed for nothing.
        qorImpl::CRoutePreferences copy;
        result = copy.Assign(preferences);
        if (result == 0) {
            copy.SetAlternativesSchema(qor::ERouteAlternativesSchema_Never);
            run->m_speedMultiplier = speedMultiplier;
            const qor::Listener<qor::IProgressListener> listener{std::shared_ptr<qor::IProgressListener>(run)};
            result = service->CalculateRoute(*run->m_routes, waypoints, copy, listener);
        }
    }
    if (result != 0)
        Finish(run.get());
    return result;
}

bool CTripRouteInitializer::Cancel()
{
    if (!m_run)
        return false;
    const std::shared_ptr<CRouteInit> run = std::move(m_run);
    // Whatever the abort still reports reaches nobody: the application cancelled, it is not told.
    run->m_state = CRouteInit::eCreated;
    run->m_navigationListener.SetListener(qor::Listener<qor::INavigationListener>());
    run->m_progressListener =
        qorImpl::ProgressListenerTemplate<qor::Listener<qor::IProgressListener>>(qor::Listener<qor::IProgressListener>());
    if (run->m_service)
        run->m_service->CancelRoute(qor::Listener<qor::IProgressListener>(std::shared_ptr<qor::IProgressListener>(run)));
    return true;
}

void CTripRouteInitializer::Finish(const CRouteInit* run)
{
    if (m_run.get() == run)
        m_run.reset();
}
