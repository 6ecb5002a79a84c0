// Roadblocks during navigation: placing temporary roadblocks on a route instruction or on the
// navigated route, removing roadblocks, persistent roadblocks whose windows open and close, and
// the notices that tell the navigation, the traffic overlay, the live routes and the application
// of every change.
#include <Engine/ApiImpl/NavigationServiceImpl.h>

#include <API/LocalizationManager.h>
#include <DBTools/ProtoStrings.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/RouteInstructionImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/MapOverlay/TrafficManager.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/IO/Log.h>
#include <Routing/RoutingEngine.h>

namespace qorImpl {

// Named, not anonymous: the unity batches put other files' helpers beside these.
namespace nav_roadblocks {

constexpr int kTrafficNotUsed = -2;
// Also the answer when an instruction index lies outside the route's segments, or when no hook is
// set to find a link by distance.
constexpr int kNoRoute = -18;
constexpr int kRefused = -1;
// The vehicle has had no valid link yet.
constexpr int kNoLink = 0x7FFFFFFF;
// As a start distance, this asks for the roadblock to begin at the vehicle's last valid link
// instead of at a distance along the route.
constexpr int kVehiclePosition = -1;
// A route or a position not there yet is asked for again this much later (ms).
constexpr unsigned int kRetryMs = 1000;
// The traffic event of a persistent roadblock: class user roadblock, its code, the roadblock mark.
constexpr uint32 kRoadblockClass = 100;
constexpr uint32 kRoadblockCode = 401;
constexpr int32 kRoadblockDelay = -1;
// The translated names of the transport modes.
constexpr uint32 kCarTextId = 0x730f1ca8u;
constexpr uint32 kPedestrianTextId = 0x4ee59be7u;
constexpr uint32 kBikeTextId = 0xeed4218du;

// Empty when there is no traffic service, so callers test it. The shared pointer keeps the overlay
// alive during the call made on it.
pz::shared_ptr<CTrafficManager> TrafficOverlay()
{
    CTraffic* traffic = SDK::GetTraffic();
    return traffic ? traffic->GetTrafficOverlay() : pz::shared_ptr<CTrafficManager>();
}

// Without the hook no route is visited. The counter in TellFollowedRoute then stays 0, and
// UserRoadblockRemoved posts no traffic check.
void IterateLiveRoutes(const std::function<bool(const pz::shared_ptr<CRouteSys>&)>& visit)
{
    if (auto iterate = CNavigationService::LiveRouteOps().m_iterate)
        iterate(visit);
}

// Tells the navigation once for each live route it follows.
void TellFollowedRoute(CNavigationSys* navigation, unsigned& visited)
{
    const pz::shared_ptr<CRouteSys> followed = navigation ? navigation->GetRoutePtr() : pz::shared_ptr<CRouteSys>();
    IterateLiveRoutes([&](const pz::shared_ptr<CRouteSys>& route) {
        ++visited;
        // The counter above covers every visited route, but the navigation is told only for its
        // own. Testing followed first also guards navigation, because followed is empty when
        // navigation is null.
        if (followed && route == followed)
            navigation->UserRoadblocksOnRouteUpdated();
        return true;
    });
}

// The translated text of id in the interface language; fallback without a translation.
pz::StringW Translated(uint32 id, const char16_t* fallback)
{
    const CProtoStrings* strings = dynamic_cast<const CProtoStrings*>(SDK::GetLocalization());
    const char16_t* text = strings ? strings->GetString(id, true) : nullptr;
    // An empty translation counts as missing and gives way to the fallback too.
    return pz::StringW(text && *text ? text : fallback);
}

// The file and line in the entry are those of this helper, so the function name passed in is what
// identifies the caller.
void LogRefused(const char* function)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "SDK")
        .LogA_("<%s><%s> Error adding simulation roadblock", "SDK", function);
}

} // namespace nav_roadblocks

// No traffic service reads as 0, the same as traffic not in use, and both methods that place
// temporary roadblocks then refuse with -2.
int CNavigationService::GetUseTraffic() const
{
    const CTraffic* traffic = SDK::GetTraffic();
    return traffic ? traffic->GetUseTraffic() : 0;
}

void CNavigationService::RefreshMapViews() { CMapView::RefreshAllActiveViews(); }

// The check runs from a zero-delay timer and not inside the caller, which may still be in the
// middle of its own changes. The hook is looked up when the timer fires, so one that is unset by
// then is skipped.
void CNavigationService::PostTrafficCheck()
{
    pz::EmulTimer::_SingleShotMaker(__FILE__, __LINE__)(0, pz::procedure<void>([]() {
                                                            if (auto check = LiveRouteOps().m_checkTrafficOnAllRoutes)
                                                                check();
                                                        }),
                                                        this);
}

// The shared last step of both temporary placements, to be called after the roadblock has been
// added. Persistent roadblocks go through UserRoadblockActivated instead.
void CNavigationService::RoadblockPlaced()
{
    PostTrafficCheck();
    if (CNavigationSys* navigation = GetNavigationSys())
        navigation->UserRoadblocksOnRouteUpdated();
    RefreshMapViews();
}

// Blocks the stretch that belongs to one instruction. An instruction that is not the engine's own
// class yields no route and ends with -18, as does an index outside the path segments.
int CNavigationService::SetRouteRoadBlock(const qor::IRouteInstruction& instruction)
{
    if (GetUseTraffic() == 0)
        return nav_roadblocks::kTrafficNotUsed;
    const CRouteInstruction* engine = dynamic_cast<const CRouteInstruction*>(&instruction);
    pz::shared_ptr<CRouteSys> route;
    unsigned index = CRouteInstruction::kNoInstruction;
    if (engine)
        engine->GetValues(route, index);
    if (!route)
        return nav_roadblocks::kNoRoute;
    const pz::deque<TPathSegmentData>& segments = *route->GetPathSegmentObj();
    if (index >= segments.size())
        return nav_roadblocks::kNoRoute;
    // The instruction's stretch runs from the link after its turn to the one after the next.
    const unsigned last = unsigned(segments[index].m_linkIndex);
    // The next instruction gives the lower bound and this one the upper. With link indices 40, 25
    // and 10, instruction 0 blocks 25 to 40; the last instruction has no next one and blocks 0 to
    // 10.
    const unsigned first = index + 1 < segments.size() ? unsigned(segments[index + 1].m_linkIndex) : 0u;
    CUserRoadblocks* roadblocks = GetUserRoadblocks();
    if (!roadblocks || !roadblocks->Add(*route, first, last)) {
        nav_roadblocks::LogRefused(__FUNCTION__);
        return nav_roadblocks::kRefused;
    }
    RoadblockPlaced();
    return 0;
}

// Places a roadblock of the given length on the navigated route. A result of 0 means either placed
// or postponed: while the route is not ready or the vehicle has no link, the request is repeated
// by timer. Each repeat makes all the checks again, so the chain ends once traffic is switched off
// or the route is gone.
int CNavigationService::SetNavigationRoadBlock(int length, int startDistance,
                                               qor::Listener<qor::INavigationListener> listener)
{
    if (GetUseTraffic() == 0)
        return nav_roadblocks::kTrafficNotUsed;
    CNavigationSys* navigation = GetNavigationSys();
    const pz::shared_ptr<CRouteSys> route = navigation ? navigation->GetRoutePtr() : pz::shared_ptr<CRouteSys>();
    if (!route)
        return nav_roadblocks::kNoRoute;
    // Each call keeps its own chain: a retry asks the service of that moment, which may differ.
    auto retry = [this, length, startDistance, &listener]() {
        // The timer's procedure copies its values because it runs after this call has returned.
        // The outer lambda may hold the listener by reference, as it is used only during the call.
        pz::EmulTimer::_SingleShotMaker(__FILE__, __LINE__)(
            nav_roadblocks::kRetryMs, pz::procedure<void>([length, startDistance, listener]() {
                if (CNavigationService* service = SDK::GetNavigationService())
                    (void)service->SetNavigationRoadBlock(length, startDistance, listener);
            }),
            this);
        // The caller gets 0 for a postponed request; the result of the later attempt is dropped.
        return 0;
    };
    if (!route->IsReady())
        return retry();
    int link = 0;
    if (startDistance == nav_roadblocks::kVehiclePosition) {
        // navigation cannot be null here, since the route was obtained from it.
        link = navigation->GetLastValidNavigationLinkId();
        if (link == nav_roadblocks::kNoLink)
            return retry();
    } else {
        const auto routeLink = LiveRouteOps().m_routeLink;
        link = routeLink ? routeLink(*route, startDistance) : nav_roadblocks::kNoRoute;
        // A negative link is an error code and goes to the caller unchanged; a missing hook
        // arrives here as -18.
        if (link < 0)
            return link;
    }
    CUserRoadblocks* roadblocks = GetUserRoadblocks();
    if (!roadblocks || !roadblocks->Add(*route, unsigned(link), navigation->GetGpsPos(), length)) {
        nav_roadblocks::LogRefused(__FUNCTION__);
        return nav_roadblocks::kRefused;
    }
    RoadblockPlaced();
    return 0;
}

// Takes away the unscheduled roadblocks and leaves the persistent ones. As in the other removal
// methods, notices go out only when the removal reports that it did something.
void CNavigationService::ResetRouteRoadBlocks()
{
    CUserRoadblocks* roadblocks = GetUserRoadblocks();
    if (roadblocks && roadblocks->RemoveAll(CUserRoadblocks::eRemoveUnscheduled))
        UserRoadblockRemoved();
}

void CNavigationService::RemoveUserRoadblock(unsigned id)
{
    CUserRoadblocks* roadblocks = GetUserRoadblocks();
    if (roadblocks && roadblocks->Remove(id))
        UserRoadblockRemoved();
}

void CNavigationService::RemovePersistentRoadblock(const pz::Vec2<int>& position)
{
    CUserRoadblocks* roadblocks = GetUserRoadblocks();
    if (roadblocks && roadblocks->RemovePersistent(position))
        UserRoadblockRemoved();
}

// The counterpart of ResetRouteRoadBlocks: it removes the scheduled roadblocks and leaves the
// temporary ones.
void CNavigationService::RemoveAllPersistentRoadblocks()
{
    CUserRoadblocks* roadblocks = GetUserRoadblocks();
    if (roadblocks && roadblocks->RemoveAll(CUserRoadblocks::eRemoveScheduled))
        UserRoadblockRemoved();
}

// The ids are not used, as the notices concern the roadblocks as a whole. Unlike after a removal,
// the traffic check is posted even when no live route was visited.
void CNavigationService::UserRoadblockActivated(const unsigned* ids, unsigned count)
{
    (void)ids, (void)count;
    unsigned visited = 0;
    nav_roadblocks::TellFollowedRoute(GetNavigationSys(), visited);
    if (const pz::shared_ptr<CTrafficManager> overlay = nav_roadblocks::TrafficOverlay())
        overlay->UserRoadblockConfigUpdated();
    PostTrafficCheck();
}

void CNavigationService::UserRoadblockRemoved()
{
    if (const pz::shared_ptr<CTrafficManager> overlay = nav_roadblocks::TrafficOverlay())
        overlay->UserRoadblockConfigUpdated();
    unsigned visited = 0;
    nav_roadblocks::TellFollowedRoute(GetNavigationSys(), visited);
    // With no live route there is nothing to check against the traffic.
    if (visited > 0)
        PostTrafficCheck();
}

// Handles the windows that opened or closed since the last call. The engine's own notices go out
// once per group, expired before activated, and before the listener hears of that group, so the
// listener finds the engine already informed.
void CNavigationService::CheckPersistentRoadblocks()
{
    CUserRoadblocks* roadblocks = GetUserRoadblocks();
    if (!roadblocks)
        return;
    pz::vector<unsigned> activated, expired;
    roadblocks->CheckPersistentRoadblock(activated, expired);
    if (!expired.empty())
        UserRoadblockRemoved();
    // A copy: a listener may set another one while it is called.
    const qor::Listener<qor::IPersistentRoadblockListener> listener = m_persistentRoadblockListener;
    std::shared_ptr<qor::IPersistentRoadblockListener> hold;
    if (!activated.empty()) {
        UserRoadblockActivated(activated.data(), unsigned(activated.size()));
        // The listener is locked again for each id, so one that goes away between two calls is not
        // called any more; hold keeps it alive during the call.
        for (unsigned id : activated)
            if (qor::IPersistentRoadblockListener* l = listener.getLockedPointer(hold))
                l->onRoadblockActivated(id);
    }
    for (unsigned id : expired)
        if (qor::IPersistentRoadblockListener* l = listener.getLockedPointer(hold))
            l->onRoadblockExpired(id);
}

// Registers the roadblock first and then fills event to describe it. An error from AddPersistent
// returns before event is touched. The description becomes the name of the transport mode.
int CNavigationService::AddPersistentRoadblock(const pz::vector<pz::Vec2<int>>& coordinates, const pz::Time& start,
                                               const pz::Time& end, CTrafficEvent& event, unsigned transportMode)
{
    CUserRoadblocks* roadblocks = GetUserRoadblocks();
    if (!roadblocks)
        return nav_roadblocks::kRefused;
    unsigned ids[2] = {0, 0};
    if (const int error = roadblocks->AddPersistent(coordinates, start, end, ids, transportMode))
        return error;
    // Either of the two ids may be 0, meaning none; the first that is set stands for the
    // roadblock, so {0, 7} gives 7.
    const unsigned id = ids[0] != 0 ? ids[0] : ids[1];
    // A window that is already open is announced at once; one that opens later is announced by
    // CheckPersistentRoadblocks.
    if (roadblocks->IsEventActive(id))
        UserRoadblockActivated(ids, 2);

    CTrafficEvent::TValues& values = event.m_event;
    values.m_eventClass = nav_roadblocks::kRoadblockClass;
    values.m_eventCode = nav_roadblocks::kRoadblockCode;
    values.m_icon = CTrafficParamsEx::Instance().GetIconId(nav_roadblocks::kRoadblockClass,
                                                           nav_roadblocks::kRoadblockCode);
    values.m_delay = nav_roadblocks::kRoadblockDelay;
    values.m_length = roadblocks->GetEventLength(id);
    values.m_severity = 0;
    values.m_userRoadblockId = id;
    // Without coordinates the event keeps the reference point it came with.
    if (!coordinates.empty())
        event.m_referencePoint = CCoordinates(coordinates[0], 0.0);
    event.m_boundingBox.Assign(CRectangleGeographicArea(roadblocks->GetEventEnvelope(id)));
    // The corners are read from the box, so the box has to be assigned first.
    event.m_boundingBox.GetTopLeft(event.m_topLeft);
    event.m_boundingBox.GetBottomRight(event.m_bottomRight);
    event.m_description = GetTransportModeName(transportMode);
    event.m_previewUrl = pz::StringW();
    RefreshMapViews();
    return 0;
}

// Modes 0, 2 and 3 are looked up in the interface language with an English fallback; a number
// above 3 gives "Unknown" rather than an error.
pz::StringW CNavigationService::GetTransportModeName(unsigned transportMode)
{
    switch (transportMode) {
    case 0:
        return nav_roadblocks::Translated(nav_roadblocks::kCarTextId, u"Car");
    case 1:
        // Not translated: the same word in every language.
        return pz::StringW(u"Lorry");
    case 2:
        return nav_roadblocks::Translated(nav_roadblocks::kPedestrianTextId, u"Pedestrian");
    case 3:
        return nav_roadblocks::Translated(nav_roadblocks::kBikeTextId, u"Bike");
    default:
        return pz::StringW(u"Unknown");
    }
}

} // namespace qorImpl
