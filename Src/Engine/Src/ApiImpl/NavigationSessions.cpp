// The navigation and simulation sessions of the routing-and-navigation service: starting on a
// computed route or from waypoints, the queries about the running session, and its end.
#include <Engine/ApiImpl/NavigationServiceImpl.h>

#include <API/DataSource.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/RoutePreferencesImpl.h>
#include <Engine/ApiImpl/SafeProgressListener.h>
#include <Engine/ApiImpl/SenseDataSource.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/MapOverlay/TrafficManager.h>
#include <Engine/SDK/Prompt.h>
#include <EventSource/DataSource/PlaybackDataSource.h>
#include <Platform/IO/Log.h>

namespace qorImpl {

// Named, not anonymous: the unity batches put other files' helpers beside these.
namespace nav_sessions {

constexpr int kSessionRunning = -10;
constexpr int kNotSupported = -4;
constexpr int kInvalidInput = -15;
constexpr int kNoWaypointLeft = -11;
constexpr int kNavigationCancelled = -3;
constexpr int kNoPosition = -17;
constexpr int kNoMemory = -14;
// The trip route initializer's speed for a navigation, as opposed to a simulation.
constexpr float kNavigationSpeed = -1.0f;
// A route's preferences: the full route, not a draft.
constexpr int kFullDetails = 0;
// The search re-armed by a start: not at once, after the first interval.
constexpr unsigned int kBetterRouteDelay = 1;

// The live route of a route to guide along: -15 for none, one not ready or not full, -4 for a
// public-transport route; 0 with live set.
int SessionRoute(const qor::IRoute& route, pz::shared_ptr<CRouteSys>& live)
{
    const CRoute* engineRoute = dynamic_cast<const CRoute*>(&route);
    live = engineRoute ? engineRoute->GetRoutePtr() : pz::shared_ptr<CRouteSys>();
    if (!live || !live->IsReady() || live->GetPreferences().GetResultDetails() != kFullDetails)
        return kInvalidInput;
    if (live->GetPreferences().GetTransportMode() == qor::ERouteTransportMode_PublicTransport)
        return kNotSupported;
    return 0;
}

// A copy of route from the SDK; the default route when none can be made.
qor::Route CopyOf(const qor::IRoute& route)
{
    qor::IRoute* made = qor::ApiFactory<qor::IRoute>(route);
    return made ? qor::Route(made, qor::AdoptTag{}) : qor::Route();
}

void LogSession(const char* format, const CRouteSys* route, const char* function)
{
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "SDK").LogA(format, "SDK", function, route);
}

// The identity of a listener handle: its live weak target, else its raw pointer.
const void* Identity(const qor::Listener<qor::INavigationListener>& listener) { return listener.getUid(); }

} // namespace nav_sessions

int CNavigationService::StartNavigation(const qor::IList<qor::ILandmark>& waypoints,
                                        const qor::IRoutePreferences& preferences,
                                        qor::Listener<qor::INavigationListener> navigationListener,
                                        qor::Listener<qor::IProgressListener> progressListener,
                                        std::shared_ptr<qor::sense::IDataSource> dataSource)
{
    if (preferences.GetTransportMode() == qor::ERouteTransportMode_PublicTransport || dataSource)
        return nav_sessions::kNotSupported;
    // The trip departs from where the vehicle is; a position without a fix places it nowhere.
    const pz::shared_ptr<esm::newdp::IPositionProvider> provider = SDK::GetDefPositionProvider();
    const pz::shared_ptr<esm::datatypes::IPosition> position =
        provider ? esm::newdp::CurrentImprovedPosition(*provider) : pz::shared_ptr<esm::datatypes::IPosition>();
    if (!position || position->GetFixQuality() == 0)
        return nav_sessions::kNoPosition;
    if (waypoints.GetCount() < 1)
        return nav_sessions::kInvalidInput;
    // The application's list stays as it was given: the departure goes into a copy.
    CObjListImpl<qor::ILandmark, CLandmark, qor::Landmark> trip;
    if (const int copied = trip.Assign(waypoints))
        return copied;
    qor::ILandmark* departure = trip.AddItem(0);
    if (!departure)
        return nav_sessions::kNoMemory;
    CCoordinates here;
    here.SetLatitude(position->GetLatitude());
    here.SetLongitude(position->GetLongitude());
    departure->SetCoordinates(here);
    // No test for a running session here either: the route start after the calculation makes it.
    CTripRouteInitializer* initializer = GetTripRouteInitializer();
    if (!initializer)
        return nav_sessions::kNotSupported;
    return initializer->StartRouteInit(trip, preferences, std::move(navigationListener), std::move(progressListener),
                                       nav_sessions::kNavigationSpeed);
}

int CNavigationService::StartNavigation(const qor::IRoute& route,
                                        qor::Listener<qor::INavigationListener> navigationListener,
                                        qor::Listener<qor::IProgressListener> progressListener,
                                        std::shared_ptr<qor::sense::IDataSource> dataSource)
{
    CNavigationSys* navigation = GetNavigationSys();
    // Before Initialize there is no navigation to hand a route to.
    if (!navigation)
        return nav_sessions::kNotSupported;
    if (navigation->IsNavigationEnabled())
        return nav_sessions::kSessionRunning;
    // Navigation always follows the position service's current source.
    if (dataSource)
        return nav_sessions::kNotSupported;
    pz::shared_ptr<CRouteSys> live;
    if (const int refused = nav_sessions::SessionRoute(route, live))
        return refused;
    if (live->IsOverTrack() && !live->GetPreferences().GetAccurateTrackMatch())
        return nav_sessions::kNotSupported;
    BeginSession(live, std::move(navigationListener), progressListener);
    nav_sessions::LogSession("<%s><%s> Navigation started on %p", live.get(), __FUNCTION__);
    return 0;
}

int CNavigationService::StartSimulation(const qor::IRoute& route,
                                        qor::Listener<qor::INavigationListener> navigationListener,
                                        qor::Listener<qor::IProgressListener> progressListener, float speedMultiplier)
{
    CNavigationSys* navigation = GetNavigationSys();
    if (!navigation)
        return nav_sessions::kNotSupported;
    if (navigation->IsNavigationEnabled())
        return nav_sessions::kSessionRunning;
    pz::shared_ptr<CRouteSys> live;
    if (const int refused = nav_sessions::SessionRoute(route, live))
        return refused;

    // The simulated positions come from a source over a copy of the route, which the source
    // keeps; on failure the copy and the source go here, before anything was changed.
    {
        const qor::Route copy = nav_sessions::CopyOf(route);
        std::shared_ptr<qor::sense::IDataSource> source;
        const int produced = SenseDataSource::ProduceSimulationDS(source, copy);
        // Without a source nothing would move along the route: no simulation to report started.
        if (!source)
            return qor::RecordResult(produced < 0 ? produced : nav_sessions::kNotSupported);
        CPositionService* positions = SDK::GetPositionService();
        if (!positions)
            return nav_sessions::kNotSupported;
        const int installed = positions->SetDataSource(source);
        if (installed < 0)
            return qor::RecordResult(installed);
        // The playback applies its own bounds to the speed.
        if (const std::shared_ptr<qor::sense::IDataSource> current = positions->GetDataSource()) {
            std::shared_ptr<qor::sense::IPlayback> hold;
            if (qor::sense::IPlayback* playback = current->getPlayback().getLockedPointer(hold))
                playback->setSpeedMultiplier(speedMultiplier);
        }
    }
    BeginSession(live, std::move(navigationListener), progressListener);
    nav_sessions::LogSession("<%s><%s> Simulation started on %p", live.get(), __FUNCTION__);
    return 0;
}

int CNavigationService::StartSimulation(const qor::IList<qor::ILandmark>& waypoints,
                                        const qor::IRoutePreferences& preferences,
                                        qor::Listener<qor::INavigationListener> navigationListener,
                                        qor::Listener<qor::IProgressListener> progressListener, float speedMultiplier)
{
    if (preferences.GetTransportMode() == qor::ERouteTransportMode_PublicTransport)
        return nav_sessions::kNotSupported;
    // Written so that a NaN fails too.
    if (!(speedMultiplier >= GetSimulationMinSpeedMultiplier() && speedMultiplier <= GetSimulationMaxSpeedMultiplier()))
        return nav_sessions::kInvalidInput;
    // No test for a running session here: the route start after the calculation makes it.
    CTripRouteInitializer* trip = GetTripRouteInitializer();
    if (!trip)
        return nav_sessions::kNotSupported;
    return trip->StartRouteInit(waypoints, preferences, std::move(navigationListener), std::move(progressListener),
                                speedMultiplier);
}

void CNavigationService::BeginSession(const pz::shared_ptr<CRouteSys>& route,
                                      qor::Listener<qor::INavigationListener> navigationListener,
                                      const qor::Listener<qor::IProgressListener>& progressListener)
{
    route->ConvertToNavigationRoute();
    route->SetNavigationMark(1);
    m_navigationListener.SetListener(std::move(navigationListener));
    route->SetProgressListener(progressListener);
    if (Sound::Prompt* prompt = SDK::GetAudioPrompt())
        prompt->SetObserver(m_navigationListener.GetListener());
    // From here on the navigation reports to the service's listener.
    GetNavigationSys()->SetRoutingObj(route);
    // The route is ready: its calculation, as the application sees it, completes at once.
    if (!progressListener.isEmpty()) {
        ProgressListenerTemplate<qor::Listener<qor::IProgressListener>> progress(progressListener);
        progress.NotifyStart(false, false);
        progress.NotifyComplete(0, qor::String(), false);
    }
    route->CheckAndEnablePeriodicalBetterRouteSearch(false, nav_sessions::kBetterRouteDelay);
    CTraffic* traffic = SDK::GetTraffic();
    CUserRoadblocks* roadblocks = GetUserRoadblocks();
    if (traffic && traffic->GetTrafficOverlay() && roadblocks) {
        const uint64 hash = roadblocks->GetEventsHashCode();
        if (route->GetUserRoadblockHashCode() != hash) {
            route->SetUserRoadblockHashCode(hash);
            GetNavigationSys()->UserRoadblocksOnRouteUpdated();
        }
    }
}

void CNavigationService::StopNavigation(int result)
{
    CNavigationSys* navigation = GetNavigationSys();
    if (const pz::shared_ptr<CRouteSys> route = navigation ? navigation->GetRoutePtr() : pz::shared_ptr<CRouteSys>()) {
        // Abort on a route that does not calculate would mark its result cancelled.
        if (route->IsRunning())
            route->Abort();
        route->ConvertToStaticRoute();
        route->SetNavigationMark(0);
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "SDK")
            .LogA("<%s><%s> Navigation stopped on %p ( err: %d )", "SDK", __FUNCTION__,
                  static_cast<const void*>(route.get()), result);
    }
    ResetRouteRoadBlocks();
    if (Sound::Prompt* prompt = SDK::GetAudioPrompt())
        prompt->SetObserver(qor::Listener<qor::INavigationListener>());
    if (navigation)
        navigation->SetRoutingObj(pz::shared_ptr<CRouteSys>());
    CancelBetterRoute();
    // Released without a word: the session it would better is gone.
    m_betterRouteCandidate.reset();
    const TNavigationListener taken(m_navigationListener.GetListener());
    m_navigationListener.SetListener(qor::Listener<qor::INavigationListener>());
    if (result != 0) {
        // The listener may call back into the SDK; no tick runs meanwhile.
        SDK::SetAutoUpdateMode(false);
        taken.NavigationError(result);
        SDK::SetAutoUpdateMode(true);
    }
}

void CNavigationService::CancelNavigation(qor::Listener<qor::INavigationListener> listener)
{
    (void)listener;
    CTripRouteInitializer* trip = GetTripRouteInitializer();
    if (trip && trip->Cancel())
        return;
    StopNavigation(nav_sessions::kNavigationCancelled);
}

bool CNavigationService::IsSessionActive(const qor::Listener<qor::INavigationListener>& listener,
                                         bool simulation) const
{
    const void* session = nav_sessions::Identity(m_navigationListener.GetListener());
    if (!listener.isEmpty() && nav_sessions::Identity(listener) != session)
        return false;
    if (const CTripRouteInitializer* trip = GetTripRouteInitializer()) {
        if (simulation ? trip->IsRunningForSimulation() : trip->IsRunningForNavigation())
            return true;
    }
    CNavigationSys* navigation = const_cast<CNavigationService*>(this)->GetNavigationSys();
    if (navigation && navigation->IsNavigationEnabled()) {
        const CPositionService* positions = SDK::GetPositionService();
        const bool simulated = positions && positions->IsSimulation();
        return simulated == simulation;
    }
    return false;
}

bool CNavigationService::IsNavigationActive(qor::Listener<qor::INavigationListener> listener) const
{
    return IsSessionActive(listener, false);
}

bool CNavigationService::IsSimulationActive(qor::Listener<qor::INavigationListener> listener) const
{
    return IsSessionActive(listener, true);
}

int CNavigationService::SkipNextIntermediateDestination(qor::Listener<qor::INavigationListener> listener) const
{
    (void)listener;
    CNavigationSys* navigation = const_cast<CNavigationService*>(this)->GetNavigationSys();
    if (!navigation || !navigation->SkipNextWaypoint())
        return nav_sessions::kNoWaypointLeft;
    // A better route found for the skipped waypoint leads the wrong way.
    CancelBetterRoute();
    return 0;
}

void CNavigationService::UpdateNavigationSound(qor::Listener<qor::INavigationListener> listener)
{
    (void)listener;
    if (CNavigationSys* navigation = GetNavigationSys())
        navigation->ResetTurnAnnounced();
}

const qor::INavigationInstruction* CNavigationService::GetNavigationInstruction(
    qor::Listener<qor::INavigationListener> listener) const
{
    (void)listener;
    const CNavigationSys* navigation = const_cast<CNavigationService*>(this)->GetNavigationSys();
    return navigation ? navigation->GetCurrentInstruction() : nullptr;
}

std::shared_ptr<qor::sense::IDataSource> CNavigationService::GetDataSource(
    qor::Listener<qor::INavigationListener> listener) const
{
    (void)listener;
    const CPositionService* positions = SDK::GetPositionService();
    return positions ? positions->GetDataSource() : std::shared_ptr<qor::sense::IDataSource>();
}

float CNavigationService::GetSimulationMinSpeedMultiplier() const
{
    return float(esm::datasource::IPlaybackDataSource::GetPlaybackMinSpeedMultiplier());
}

float CNavigationService::GetSimulationMaxSpeedMultiplier() const
{
    return float(esm::datasource::IPlaybackDataSource::GetPlaybackMaxSpeedMultiplier());
}

} // namespace qorImpl
