// Conversions between the routing engine's legacy records and the pipeline's; the path arrays are
// built in RoutingLegacyLayer_Paths.cpp. A test program's fakes may take this object's place at
// link time.
#include <Routing/Module/LegacyLayer.h>
#include <Routing/Helpers/RoutingHelpers.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypointData.h>
#include <Routing/Module/RoutingInfo.h>
#include <Routing/RouteDescription.h>
#include <Routing/RoutingEngine.h>
#include <Routing/WaypointsList.h>

#include <Platform/Utils/System.h>

namespace {

// The icon of the waypoints a track or charging plan adds to the engine's list.
const unsigned int kGeneratedWaypointIcon = 6035;

// The access directions, the same both ways: 1 and 2 pass, anything else is either direction.
uint8 LegacyDirection(int value) { return value == 1 || value == 2 ? uint8(value) : 0; }

// What a calculation settled for a waypoint, into the engine's copy of it.
void CopyMatch(const IRouteWaypoint& from, IRouteWaypoint& to)
{
    to.SetCoordinateOnLink(from.GetCoordinateOnLink());
    to.SetLinkUUID(from.GetLinkUUID());
    to.SetPositionOnLink(from.GetPositionOnLink());
    to.SetHeadingOnLink(from.GetHeadingOnLink());
    to.SetType(from.GetType());
}

// The track and charging-plan copies: the waypoints the last calculation generated (generated)
// leave the list, the others take their results, and this calculation's generated ones go in at
// their places. A pipeline waypoint past the list's end has no entry to write and is left out.
void CopyGeneratedResults(const pz::shared_ptr<TRouteStateVector>& state, CWaypointsList* list,
                          IRouteWaypoint::EFlag generated, bool withCustomID)
{
    if (!state || !state->m_pWaypoints || !list)
        return;
    for (int i = list->GetCount() - 1; i >= 0; --i) {
        const pz::shared_ptr<IRouteWaypoint> r = list->GetWaypoint(i)->GetRouteWpt();
        if (r && r->GetCustomFlagSet(generated))
            list->DeleteWaypoint(i);
    }
    const pz::vector<pz::shared_ptr<IRouteWaypoint>>& waypoints = state->m_pWaypoints->GetWaypoints();
    for (size_t n = 0; n < waypoints.size(); ++n) {
        const IRouteWaypoint* w = waypoints[n].get();
        const int i = int(n);
        if (!w)
            continue;
        if (!w->GetCustomFlagSet(generated)) {
            TWayPoint* entry = list->GetWaypointRef(unsigned(i));
            const pz::shared_ptr<IRouteWaypoint> r = entry ? entry->GetRouteWpt() : pz::shared_ptr<IRouteWaypoint>();
            if (!r)
                continue;
            CopyMatch(*w, *r);
            if (withCustomID && r->GetCustomFlagSet(IRouteWaypoint::EFTrackEnd))
                r->SetCustomID(w->GetCustomID());
        } else if (i <= list->GetCount() && list->InsertWaypoint(TWayPoint(waypoints[n]), i, true)) {
            list->GetWaypointRef(unsigned(i))->SetIcon(kGeneratedWaypointIcon);
        }
    }
}

} // namespace

void CLegacyLayer::AssignFromLegacy(IRoutePreferencesModule* module, const TRoutingInfo* info)
{
    if (!module || !info)
        return;
    module->SetDepartureDirection(
        IRoutePreferencesModule::EAccessDirection(LegacyDirection(info->m_departureDirection)));
    module->SetDestinationDirection(
        IRoutePreferencesModule::EAccessDirection(LegacyDirection(info->m_destinationDirection)));
}

void CLegacyLayer::AssignFromLegacy(IRouteWaypoint* waypoint, const TWayPoint* from, TRoutingInfo* pRoutingInfo,
                                    bool isStart)
{
    const pz::shared_ptr<IRouteWaypoint> r = from ? from->GetRouteWpt() : pz::shared_ptr<IRouteWaypoint>();
    if (!waypoint || !r)
        return;
    // Every text takes its place, empty or not, so that the fields can be told apart again.
    const pz::StringW* texts[] = {&from->m_name,         &from->m_street,     &from->m_city,   &from->m_postalCode,
                                  &from->m_description,  &from->m_district,   &from->m_settlement,
                                  &from->m_county,       &from->m_state,      &from->m_streetNumber,
                                  &from->m_country};
    pz::StringA name;
    for (size_t i = 0; i < sizeof(texts) / sizeof(texts[0]); ++i) {
        if (i > 0)
            name += '\t';
        name += pz::StringA(texts[i]->GetString()).GetString();
    }
    waypoint->SetName(name);
    waypoint->SetIcon(from->GetIcon());
    waypoint->SetCoordinate(r->GetCoordinate());
    waypoint->SetCoordinateOnLink(r->GetCoordinateOnLink());
    for (IRouteWaypoint::EFlag flag : {IRouteWaypoint::EFTrackStart, IRouteWaypoint::EFTrackEnd})
        if (r->GetCustomFlagSet(flag))
            waypoint->SetCustomFlag(flag);

    if (!pRoutingInfo) {
        waypoint->SetPositionOnLink(r->GetPositionOnLink());
    } else if (!isStart) {
        waypoint->SetCustomID(uint64(pRoutingInfo->m_endLink));
        waypoint->SetPositionOnLink(pRoutingInfo->m_endPosition);
    } else if (pRoutingInfo->m_startLink != -1) {
        PZ_ASSERT(pRoutingInfo->nfMatchPositionOnLinkStart != PZ_FLOAT_ERR);
        PZ_ASSERT(pRoutingInfo->nfMatchHeadingOnLinkStart != PZ_FLOAT_ERR);
        waypoint->SetCustomID(uint64(pRoutingInfo->m_startLink));
        waypoint->SetPositionOnLink(pRoutingInfo->nfMatchPositionOnLinkStart);
        waypoint->SetHeadingOnLink(pRoutingInfo->nfMatchHeadingOnLinkStart);
    }
}

void CLegacyLayer::AssignFromRouting(const pz::shared_ptr<TRouteStateVector>& state, const IBaseRoute& route,
                                     TRoutingInfo* info)
{
    if (!info)
        return;
    info->m_startLinkSkipCount = -1;
    info->m_startLink = -1;
    info->m_endLink = -1;
    info->nfMatchPositionOnLinkStart = PZ_FLOAT_ERR;
    info->nfMatchHeadingOnLinkStart = PZ_FLOAT_ERR;
    info->m_endPosition = PZ_FLOAT_ERR;
    info->m_endHeading = PZ_FLOAT_ERR;
    info->m_departureDirection = 0;
    info->m_destinationDirection = 0;
    info->m_updateMode = 0;
    info->m_error = 0;
    info->m_destinationRestriction = 0;
    info->m_departureRestriction = 0;
    if (state && state->m_pPreferences) {
        info->m_departureDirection = LegacyDirection(state->m_pPreferences->GetDepartureDirection());
        info->m_destinationDirection = LegacyDirection(state->m_pPreferences->GetDestinationDirection());
    }
    const IRouteDescription* description = route.GetDescription();
    if (!description || description->GetSegments().empty())
        return;
    const pz::deque<pz::shared_ptr<IRDSegment>>& segments = description->GetSegments();
    const IRouteWaypoint* departure = segments.front() ? segments.front()->GetDeparture().get() : nullptr;
    const IRouteWaypoint* destination = segments.back() ? segments.back()->GetDestination().get() : nullptr;
    if (departure)
        info->m_departureRestriction = departure->GetRestrictedTransport();
    if (destination)
        info->m_destinationRestriction = destination->GetRestrictedTransport();
}

void CLegacyLayer::CopyResultWaypointData(const pz::shared_ptr<TRouteStateVector>& state, CWaypointsList* list)
{
    if (!state || !state->m_pWaypoints || !list)
        return;
    unsigned int n = 0;
    for (const pz::shared_ptr<IRouteWaypoint>& w : state->m_pWaypoints->GetWaypoints()) {
        if (!w)
            continue;
        // The current position of a navigation route is the engine's own waypoint, not a list entry.
        const TWayPoint* target = w->GetType() == IRouteWaypoint::ETRouteDeparture && w->GetNavigationMode()
                                      ? list->GetGPSWaypoint()
                                      : list->GetWaypointRef(n++);
        if (const pz::shared_ptr<IRouteWaypoint> r = target ? target->GetRouteWpt() : pz::shared_ptr<IRouteWaypoint>())
            CopyMatch(*w, *r);
    }
}

void CLegacyLayer::CopyEVResultWaypointData(const pz::shared_ptr<TRouteStateVector>& state, CWaypointsList* list, bool)
{
    CopyGeneratedResults(state, list, IRouteWaypoint::EFChargingStation, false);
}

void CLegacyLayer::CopyTrackResultWaypointData(const pz::shared_ptr<TRouteStateVector>& state, CWaypointsList* list)
{
    CopyGeneratedResults(state, list, IRouteWaypoint::EFTrackIntermediate, true);
}
