// The end of a route's calculation in the routing-and-navigation service: the results published in
// their order, a recalculated navigation route handed on, better routes offered or rejected, a
// failed recalculation ending the session; and the trip stages the navigation reports.
#include <Engine/ApiImpl/NavigationServiceImpl.h>

#include <Engine/ApiImpl/LandmarkFormat.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/RoutePreferencesImpl.h>
#include <Engine/SDK/Prompt.h>
#include <Platform/IO/Log.h>
#include <Routing/WaypointsList.h>

#include <algorithm>

namespace qorImpl {

// Named, not anonymous: the unity batches put other files' helpers beside these.
namespace nav_end_route {

constexpr int kIdenticalCandidate = -5;
constexpr int kCancelled = -3;
constexpr int kTrafficUnchanged = -35;
constexpr int kRefusedOnCompare = -13;
constexpr int kNotNavigating = -11;
// A time gain the comparison could not measure, and what the listener is told instead.
constexpr int kUnknownGain = 0x7FFFFFFF;
constexpr int kUnknownGainReported = -1;
// The result type of a path, as opposed to a range.
constexpr int kPathResult = 0;

void LogError(const char* format, const char* function)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "SDK").LogA(format, "SDK", function);
}

// The route list's engine routes in list order; false when an item is not one of ours.
bool EngineRoutes(const qor::IList<qor::IRoute>& list, CNavigationService::TRouteList& out)
{
    for (int i = 0; i < list.GetCount(); ++i) {
        const CRoute* item = dynamic_cast<const CRoute*>(list.GetItem(i));
        if (!item)
            return false;
        out.push_back(item->GetRoutePtr());
    }
    return true;
}

// Puts route first in its result list, orders the list and numbers it so that the first route
// gets the highest order id.
void Publish(const pz::shared_ptr<CRouteSys>& route)
{
    const CNavigationService::TLiveRouteOps& ops = CNavigationService::LiveRouteOps();
    qor::IList<qor::IRoute>* list = ops.m_routesList ? ops.m_routesList(*route) : nullptr;
    if (!list)
        return;
    const int count = list->GetCount();
    if (list->AddItem(CRoute(route), 0) != 0) {
        // No copy could be made: the stand-in put in its place is no route of this calculation.
        if (list->GetCount() > count)
            list->RemoveItem(0);
        return;
    }
    if (list->GetCount() > 1 && route->GetResultType() == kPathResult) {
        CNavigationService::TRouteList routes;
        // Left as it is unless every item is a route we can order.
        if (EngineRoutes(*list, routes)) {
            CNavigationService::SortRoutes(routes, route->GetPreferences());
            for (size_t i = 0; i < routes.size(); ++i) {
                if (qor::IRoute* slot = list->GetItemAccess(int(i)))
                    slot->Assign(CRoute(routes[i]));
            }
        }
    }
    if (!ops.m_assignOrderId)
        return;
    for (int i = list->GetCount() - 1; i >= 0; --i) {
        const CRoute* item = dynamic_cast<const CRoute*>(list->GetItem(i));
        if (const pz::shared_ptr<CRouteSys> each = item ? item->GetRoutePtr() : pz::shared_ptr<CRouteSys>())
            ops.m_assignOrderId(*each);
    }
}

} // namespace nav_end_route

bool CNavigationService::EndRouteComputing(pz::shared_ptr<CRouteSys> route, int result)
{
    using namespace nav_end_route;
    const TLiveRouteOps& ops = LiveRouteOps();
    const pz::shared_ptr<CRouteSys> base = route ? route->GetPreviousRoute() : pz::shared_ptr<CRouteSys>();
    m_computingRoutes.erase(std::remove(m_computingRoutes.begin(), m_computingRoutes.end(), route),
                            m_computingRoutes.end());
    if (!route)
        return true;
    CNavigationSys* navigation = GetNavigationSys();
    const bool navigated = navigation && navigation->GetRoutePtr() == route;

    if (route->IsReady()) {
        if (ops.m_reinitDataProvider)
            ops.m_reinitDataProvider(*route);
        if (route->GetNavigationMark() != 0) {
            if (navigation)
                navigation->NavigationRouteUpdated();
        } else {
            Publish(route);
        }
        if (!base) {
            if (navigated)
                m_navigationListener.RouteUpdated(CRoute(route));
            RefreshMapViews();
        } else if (!m_navigationListener.GetListener().isEmpty()) {
            if (m_betterRouteCandidate && ops.m_identicalRoutes && ops.m_identicalRoutes(*m_betterRouteCandidate, *route)) {
                m_navigationListener.BetterRouteRejected(kIdenticalCandidate);
                LogError("<%s><%s> Better route rejected because is identical with existing route", __FUNCTION__);
            } else {
                unsigned travelTime = 0, delay = 0;
                int gain = 0;
                if (CompareRouteVsBetterRoute(base, route, travelTime, delay, gain, eBetterRouteDetection)) {
                    if (m_betterRouteCandidate)
                        m_navigationListener.BetterRouteInvalidated();
                    m_betterRouteCandidate = route;
                    m_betterRouteCheckTime = pz::Time::GetTimeOfDay(true);
                    m_navigationListener.BetterRouteDetected(CRoute(route), int(travelTime), int(delay),
                                                             gain == kUnknownGain ? kUnknownGainReported : gain);
                } else {
                    if (m_betterRouteCandidate) {
                        m_navigationListener.BetterRouteInvalidated();
                        m_betterRouteCandidate.reset();
                    }
                    m_navigationListener.BetterRouteRejected(kRefusedOnCompare);
                    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "SDK")
                        .LogA("<%s><%s> Better route rejected on compare phase: time diff %d", "SDK", __FUNCTION__,
                              gain);
                }
            }
        }
        if (ops.m_scheduleTrafficAlongAllRoutes)
            ops.m_scheduleTrafficAlongAllRoutes();
    } else if (base) {
        switch (result) {
        case kIdenticalCandidate:
            LogError("<%s><%s> Better route calculation aborted because it's identical with existing candidate",
                     __FUNCTION__);
            break;
        case kCancelled:
            LogError("<%s><%s> Better route cancelled", __FUNCTION__);
            break;
        case kTrafficUnchanged:
            LogError("<%s><%s> Better route calculation aborted because traffic conditions didn't changed",
                     __FUNCTION__);
            break;
        default:
            LogError("<%s><%s> Better route rejected because of too small time gain", __FUNCTION__);
            if (m_betterRouteCandidate) {
                m_navigationListener.BetterRouteInvalidated();
                m_betterRouteCandidate.reset();
            }
            break;
        }
        m_navigationListener.BetterRouteRejected(result);
    } else if (navigated && result != kCancelled) {
        StopNavigation(result);
    }

    const uint64 id = ops.m_uniqueLinkUUID ? ops.m_uniqueLinkUUID(*route) : 0;
    // The low half padded: unpadded, two different ids could print alike.
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "SDK")
        .LogA("<%s><%s> End route %p ( err: %d, unique id: 0x%x%08x )", "SDK", __FUNCTION__,
              static_cast<const void*>(route.get()), result, unsigned(id >> 32), unsigned(id & 0xffffffffu));
    return true;
}

void CNavigationService::TripNavigationStageCompleted(const TWayPoint& waypoint, bool isDestination)
{
    const pz::shared_ptr<IRouteWaypoint> routeWaypoint = waypoint.IsSet() ? waypoint.GetRouteWpt() : nullptr;
    const double longitude = routeWaypoint ? routeWaypoint->GetCoordinate().GetLongitude() : 0.0;
    const double latitude = routeWaypoint ? routeWaypoint->GetCoordinate().GetLatitude() : 0.0;
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "SDK")
        .LogA("<%s><%s> %s reached ( %.6f : %.6f )", "SDK", __FUNCTION__, isDestination ? "Destination" : "Intermediate",
              longitude, latitude);

    if (!m_navigationListener.GetListener().isEmpty()) {
        // The landmark lives in a list of one, the API's own landmark object.
        CObjListImpl<qor::ILandmark, CLandmark, qor::Landmark> reached;
        qor::ILandmark* landmark = reached.AppendItem();
        CNavigationSys* navigation = GetNavigationSys();
        if (landmark && navigation && navigation->GetRoutePtr() && waypoint.IsSet())
            CLandmarkFormat::ConvertWaypointToLandmark(*landmark, waypoint, true);
        // The listener may call back into the SDK; no tick runs meanwhile.
        SDK::SetAutoUpdateMode(false);
        if (landmark && isDestination)
            m_navigationListener.DestinationReached(*landmark);
        else if (landmark)
            m_navigationListener.WaypointReached(*landmark);
        SDK::SetAutoUpdateMode(true);
        if (isDestination) {
            if (Sound::Prompt* prompt = SDK::GetAudioPrompt())
                prompt->SetObserver(qor::Listener<qor::INavigationListener>());
            // Dropped before the session stops, so that the end tells nobody.
            m_navigationListener.SetListener(qor::Listener<qor::INavigationListener>());
        }
    }
    if (isDestination)
        StopNavigation(0);
}

int CNavigationService::GetNavigationRoute(qor::IRoute& route, qor::Listener<qor::INavigationListener> listener) const
{
    (void)listener;
    CNavigationSys* navigation = const_cast<CNavigationService*>(this)->GetNavigationSys();
    const pz::shared_ptr<CRouteSys> navigated = navigation ? navigation->GetRoutePtr() : pz::shared_ptr<CRouteSys>();
    if (!navigated)
        return nav_end_route::kNotNavigating;
    const CRoute engineRoute(navigated);
    return route.Assign(engineRoute);
}

} // namespace qorImpl
