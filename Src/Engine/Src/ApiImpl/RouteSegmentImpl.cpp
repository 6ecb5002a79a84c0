/*
 * Describes one leg of a route by combining values stored when the leg was set with questions put
 * to the shared route. SetValues stores the values, and copying goes through it. Public transport
 * details are fetched from the route on first need and dropped from use whenever the leg is set
 * again. The segment index selects waypoints, instructions and live distance, while the route item
 * index selects the per-item properties, so the two must not be swapped.
 */
#include <Engine/ApiImpl/RouteSegmentImpl.h>

#include <API/RouteInstruction.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/RouteObject.h>
#include <Engine/Navigation/RouteSys.h>

namespace qorImpl {

namespace {

using TLandmarkList = CObjListImpl<qor::ILandmark, CLandmark, qor::Landmark>;

const IRouteObject* SegmentRoute(const pz::shared_ptr<CRouteSys>& route) { return route.get(); }

} // namespace

void CRouteSegment::SetValues(const pz::shared_ptr<CRouteSys>& route, unsigned segmentIndex,
                              const CRectangleGeographicArea& area, bool incursCosts, const CString& summary,
                              int routeItemIndex, const qor::TimeDistance& td)
{
    m_route = route;
    m_segmentIndex = segmentIndex;
    m_area.Assign(area);
    m_incursCosts = incursCosts;
    m_summary.Assign(summary);
    m_routeItemIndex = routeItemIndex;
    m_timeDistance = td;
    // Makes Filled ask the new route; until then the members still hold the details of the
    // previous leg.
    m_ptFilled = false;
}

void CRouteSegment::GetValues(pz::shared_ptr<CRouteSys>& route, unsigned& segmentIndex, CRectangleGeographicArea& area,
                              bool& incursCosts, CString& summary, int& routeItemIndex, qor::TimeDistance& td) const
{
    route = m_route;
    segmentIndex = m_segmentIndex;
    area.Assign(m_area);
    incursCosts = m_incursCosts;
    summary.Assign(m_summary);
    routeItemIndex = m_routeItemIndex;
    td = m_timeDistance;
}

// The public transport details are not copied but fetched again from the route. Taking from itself
// changes no stored value and only forces that fetch.
void CRouteSegment::Take(const CRouteSegment& other)
{
    if (&other != this)
        SetValues(other.m_route, other.m_segmentIndex, other.m_area, other.m_incursCosts, other.m_summary,
                  other.m_routeItemIndex, other.m_timeDistance);
    m_ptFilled = false;
}

int CRouteSegment::Assign(const qor::IRouteSegment& other)
{
    const CRouteSegment* engine = dynamic_cast<const CRouteSegment*>(&other);
    if (!engine)
        return -15;
    Take(*engine);
    return 0;
}

// Creates a list and hands it over through out, keeping no reference to it. A leg without a route
// gives an empty list and 0. On -14 out is left untouched.
int CRouteSegment::GetWaypoints(qor::IList<qor::ILandmark>*& out) const
{
    TLandmarkList* list = new TLandmarkList();
    if (!list)
        return -14;
    if (m_route)
        SegmentRoute(m_route)->GetWaypoints(*list, int(m_segmentIndex));
    out = list;
    return 0;
}

qor::TimeDistance CRouteSegment::GetTimeDistance() const
{
    if (!m_route)
        return m_timeDistance;
    // Before navigation reaches the leg the live value has no time: the leg's own stands.
    const qor::TimeDistance live = SegmentRoute(m_route)->GetDistanceToNextWaypoint(m_segmentIndex);
    // The sum is formed in 64 bits, so that adding two large 32-bit times cannot wrap to 0. Live
    // times of 30 and 0 select the live value; 0 and 0 select the stored one, even if the live
    // value has a distance.
    return uint64_t(live.unrestrictedTime) + live.restrictedTime == 0 ? m_timeDistance : live;
}

void CRouteSegment::GetGeographicArea(qor::IGeographicArea& area) const
{
    // The cast relies on this type test. An area of another type is left as the caller passed it.
    if (area.Type() == qor::EGAT_Rectangle)
        static_cast<qor::IRectangleGeographicArea&>(area).Assign(m_area);
}

void CRouteSegment::GetInstructions(qor::IList<qor::IRouteInstruction>& list) const
{
    // kNoSegment marks an item without a segment of its own, for which the list is left as it
    // came.
    if (m_route && m_segmentIndex != kNoSegment)
        SegmentRoute(m_route)->PopulateSegmentInstructions(list, m_segmentIndex);
}

bool CRouteSegment::IsCommon() const
{
    return m_route && SegmentRoute(m_route)->IsCommonSegment(unsigned(m_routeItemIndex));
}

bool CRouteSegment::IsSignificant() const
{
    if (!m_route)
        return false;
    // Starts as true, so a route that writes no answer leaves the item significant.
    bool significant = true;
    SegmentRoute(m_route)->GetIsSignificant(unsigned(m_routeItemIndex), significant);
    m_significant = significant;
    return m_significant;
}

bool CRouteSegment::IsStationWalk() const
{
    return m_route && SegmentRoute(m_route)->IsStationWalk(unsigned(m_routeItemIndex));
}

// Fetches the details at most once per successful answer. After a refusal m_ptFilled stays false
// and the next call asks again. Returns this object so that an accessor can read a member directly
// from the call.
const CRouteSegment& CRouteSegment::Filled() const
{
    if (m_ptFilled || !m_route)
        return *this;
    // The route appends the alerts: a segment asked again after a refusal starts from none.
    m_alerts.Clear();
    m_ptFilled = SegmentRoute(m_route)->GetPTInformation(
        m_routeItemIndex, m_name, m_shortName, m_routeUrl, m_agencyName, m_agencyPhone, m_agencyUrl, m_agencyFareUrl,
        m_lineFrom, m_lineTowards, m_arrivalTime, m_arrivalDelay, m_departureTime, m_departureDelay, m_wheelchair,
        m_bicycle, m_staySameTransit, m_lineBlockId, m_lineColor, m_lineTextColor, m_transitType, m_realtimeStatus,
        m_alerts);
    return *this;
}

} // namespace qorImpl
