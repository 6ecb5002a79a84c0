// The traffic check of a live route: the route's traffic events evaluated again, stored when they
// changed, the route listener told by how much the delay changed, and on the navigated route a
// better-route search when the delay grew by the better-route time gain; short rechecks of the
// navigated route while its state does not allow a check.
#include <Engine/Navigation/RouteSys.h>

#include "RouteSysTrafficTools.h"

#include <Engine/ApiImpl/MapViewImpl.h>

#include <Platform/IO/Log.h>
#include <Routing/Module/BaseRoute.h>

#include <limits>

namespace traffic_check {

using route_traffic::ActiveNavigation;
using route_traffic::kUsPerSecond;
using route_traffic::TrafficManager;
using route_traffic::UtcNow;
constexpr const char* kComponent = "SDK";
// A sum of link delays that met a closed link.
constexpr int32 kClosedSum = 0x7FFFFFFF;
// The change reported when the old delays held a closure and the new do not.
constexpr int32 kNoLongerClosed = int32(0x80000000u);
// Rechecks of the navigated route: while its match is unknown, and while a user roadblock lies ahead.
constexpr unsigned kRecheckNoMatchMs = 500;
constexpr unsigned kRecheckRoadblockMs = 5000;

// The sum of the delays (1/32 s) of the links at most limit metres from the destination;
// kClosedSum once a closed link is met.
int64 DelaySum(const pz::deque<CRouteSys::TLinkDelay>& delays, uint32 limit)
{
    int64 sum = 0;
    for (const CRouteSys::TLinkDelay& d : delays) {
        if (d.m_distanceToDestination > limit)
            continue;
        if (d.m_delay == -1)
            return kClosedSum;
        sum += d.m_delay;
    }
    return sum;
}

const qorImpl::CTrafficEvent* EngineEvent(const qor::IRouteTrafficEvent* event)
{
    return event ? dynamic_cast<const qorImpl::CTrafficEvent*>(event) : nullptr;
}

// The same events in the same order: ids, kinds, places, lengths and delays.
bool SameEvents(const qor::IList<qor::IRouteTrafficEvent>& a, const qor::IList<qor::IRouteTrafficEvent>& b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (int i = 0; i < a.GetCount(); ++i) {
        const qorImpl::CTrafficEvent* x = EngineEvent(a.GetItem(i));
        const qorImpl::CTrafficEvent* y = EngineEvent(b.GetItem(i));
        if (!x || !y)
            return false;
        const qorImpl::CTrafficEvent::TValues& u = x->m_event;
        const qorImpl::CTrafficEvent::TValues& v = y->m_event;
        if (u.m_eventId != v.m_eventId || u.m_eventClass != v.m_eventClass || u.m_eventCode != v.m_eventCode ||
            u.m_distanceToDestination != v.m_distanceToDestination || u.m_length != v.m_length ||
            u.m_delay != v.m_delay)
            return false;
    }
    return true;
}

void RecheckTrafficOnNavigationRoute()
{
    CNavigationSys* navigation = ActiveNavigation();
    const pz::shared_ptr<CRouteSys> route = navigation ? navigation->GetRoutePtr() : pz::shared_ptr<CRouteSys>();
    if (route && TrafficManager())
        route->CheckTraffic();
}

// At most one recheck is pending: a new one replaces it.
void ScheduleRecheckTrafficOnNavigationRoute(unsigned int delayMs)
{
    const void* key = reinterpret_cast<const void*>(&RecheckTrafficOnNavigationRoute);
    pz::EmulTimer::CancelSingleShot(key);
    pz::EmulTimer::_SingleShotMaker(__FILE__, __LINE__)(
        delayMs, pz::procedure<void>([]() { RecheckTrafficOnNavigationRoute(); }), key);
}

} // namespace traffic_check

using namespace traffic_check;

bool CRouteSys::CheckTraffic()
{
    if (!TrafficManager())
        return false;
    m_nextTrafficCheckTime =
        pz::Time(UtcNow().GetTime() + int64(CTrafficParamsEx::Instance().GetMaxValidityInterval()) * kUsPerSecond);
    qorImpl::CNavigationService* service = qorImpl::SDK::GetNavigationService();
    const unsigned mode = unsigned(m_preferences.GetTransportMode());
    if (GetResultType() != 0 || m_preferences.GetResultDetails() == 1)
        return false;
    if (mode != 0 && mode != 1) {
        const CUserRoadblocks* roadblocks = service ? service->GetUserRoadblocks() : nullptr;
        if (!roadblocks || !roadblocks->HasRoadblocks(mode))
            return false;
    }

    CNavigationSys* navigation = ActiveNavigation();
    const pz::shared_ptr<CRouteSys> navigated = navigation ? navigation->GetRoutePtr() : pz::shared_ptr<CRouteSys>();
    const bool isNavigated = navigated.get() == this;
    int start = -1;
    if (isNavigated) {
        const int k = navigation->GetLastValidNavigationLinkId();
        const bool running = IsRunning();
        if (k < 0 || running || size_t(k) >= m_pathLinks.size() || !navigation->IsGpsPosValid()) {
            if (!running)
                pz::LogHelper(pz::Log::eWarning, __FILE__, __LINE__, kComponent)
                    .LogA_("<%s><%s> Invalid GPS match: re-schedule (%p)", kComponent, PZ_FUNC_NAME,
                           static_cast<const void*>(this));
            ScheduleRecheckTrafficOnNavigationRoute(kRecheckNoMatchMs);
            return false;
        }
        start = k;
    } else {
        if (!IsReady())
            return false;
        if (service && navigated && service->IsBetterRouteCandidate(this)) {
            // The vehicle's link on this candidate, counted in this route's path-link numbering.
            const int c = navigation->GetCurrentNavigationLinkId();
            const pz::deque<TLinkPathData>& theirs = *navigated->GetPathLinkObj();
            const IRouteDescription* description = m_baseRoute ? m_baseRoute->GetDescription() : nullptr;
            if (c >= 0 && size_t(c) < theirs.size() && description) {
                const TLinkPathData& at = theirs[size_t(c)];
                const uint64 id = uint64(uint32(at.m_linkIdHigh)) << 32 | uint32(at.m_linkIdLow);
                int index = int(m_pathLinks.size()) - 1;
                for (IRDIterRLEx it = description->beginRLEx(0, 1, 0),
                                 end = description->endRLEx(IRouteDescription::kRLExWholeRoute);
                     it != end && index >= 0; ++it, --index) {
                    if (it->GetUUID() == id) {
                        start = index;
                        break;
                    }
                }
            }
        }
    }

    TTrafficEventList events;
    pz::deque<TLinkDelay> delays;
    unsigned int total = 0;
    bool roadblockAhead = false;
    if (ComputeTrafficEvents(start, &events, total, &delays, &roadblockAhead) != 0)
        return true;
    const unsigned int increase = total > m_trafficCheckDelay ? total - m_trafficCheckDelay : 0u;

    if (SameEvents(events, m_trafficEvents)) {
        m_trafficCheckDelay = total;
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, kComponent)
            .LogA_("<%s><%s> RouteTrafficEventsUpdated : 0 sec (%p)", kComponent, PZ_FUNC_NAME,
                   static_cast<const void*>(this));
    } else {
        m_trafficEvents.Assign(events);
        m_trafficCheckDelay = total;
        qorImpl::CMapView::RefreshAllActiveViews();

        uint32 limit = 0xFFFFFFFFu;
        if (start != -1 && m_baseRoute && m_baseRoute->GetDescription()) {
            const IRouteDescription& description = *m_baseRoute->GetDescription();
            const IRDIterRLEx at = description.beginRLEx(0, 1, 0) + TranslatePathLinkIndex(unsigned(start));
            if (at != description.endRLEx(IRouteDescription::kRLExWholeRoute))
                limit = at.getDistanceToDest();
        }
        const int64 before = DelaySum(m_linkDelays, limit);
        const int64 after = DelaySum(delays, limit);
        int32 change = 0;
        if (before != after)
            change = before == kClosedSum ? kNoLongerClosed : after == kClosedSum ? kClosedSum : int32((after - before) / 32);
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, kComponent)
            .LogA_("<%s><%s> RouteTrafficEventsUpdated : %d sec (%p)", kComponent, PZ_FUNC_NAME, change,
                   static_cast<const void*>(this));

        // The listener may drop the route's last outside holder: the route stays for the call.
        const pz::shared_ptr<CRouteSys> self = shared_from_this();
        const qor::Listener<qor::IRouteListener> listener = m_routeListener;
        std::shared_ptr<qor::IRouteListener> hold;
        if (qor::IRouteListener* target = listener.getLockedPointer(hold)) {
            if (target->onRouteTrafficEventsUpdated(change))
                m_linkDelays.swap(delays);
        }
    }

    if (isNavigated) {
        if (roadblockAhead) {
            ScheduleRecheckTrafficOnNavigationRoute(kRecheckRoadblockMs);
        } else if (increase >= CTrafficParamsEx::Instance().GetBetterRouteTimeGain()) {
            pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, kComponent)
                .LogA_("<%s><%s> Delay %u sec triggered a better route (%p)", kComponent, PZ_FUNC_NAME, increase,
                       static_cast<const void*>(this));
            CheckAndEnablePeriodicalBetterRouteSearch(true, 0);
        }
    }
    return true;
}

void CRouteSys::CheckTrafficOnAllRoutes()
{
    if (!TrafficManager())
        return;
    IterateRouteList([](const pz::shared_ptr<CRouteSys>& route) {
        if (route->IsReady())
            route->CheckTraffic();
        return true;
    });
}

void CRouteSys::ScheduleDownloadAndCheckTrafficAlongAllRoutes() { m_LastTrafficAlongRoutesStamp = pz::Time(); }

unsigned int CRouteSys::GetTimeToNextMonitorTrafficAlongRouteSec()
{
    if (m_LastTrafficAlongRoutesStamp.GetTime() == 0)
        return 0xFFFFFFFFu;
    const int64 elapsed = (UtcNow().GetTime() - m_LastTrafficAlongRoutesStamp.GetTime()) / kUsPerSecond;
    const int64 left = int64(CTrafficParamsEx::Instance().GetUpdateInterval()) - elapsed;
    // An overdue download is due now.
    return left > 0 ? unsigned(left) : 0u;
}
