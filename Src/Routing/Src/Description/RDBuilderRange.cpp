// The description of a range (its raw polygon as one route link) and the public-transport legs,
// which this system does not build.
#include <Routing/Description/RDBuilder.h>

#include "RDBuilderPaths.h"

#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RouteWaypointData.h>

namespace {

// Packs the polygon of a range calculation into the same shape as a route: one segment with two
// elements, the first without links and the second with a single route link that carries the
// polygon. Build comes here for a full-detail range, and the description is not touched until the
// parts are made and filled. The two leg functions at the end serve AddRouteDescription, which
// gives up when they return false.
constexpr uint32 kRangeLinkType = 5;

} // namespace

bool CRDBuilder::BuildRangeRouteDesc()
{
    if (!m_pPreferences || !m_pPreferences->GetRouteRangesRawPolygonReturn() || !m_pRoute || !m_pRoute->HasRCData())
        return false;
    const pz::deque<IRCLink*>& links = m_pRoute->GetRouteCalculationLinks();
    // The polygon travels as the custom coordinates of the first calculation link; further links
    // are not read. The list is tested for being empty before front() is used.
    const pz::vector<pz::Vec2<int>>* polygon =
        links.empty() || !links.front() ? nullptr : links.front()->GetCustomCoords();
    if (!polygon)
        return false;

    pz::shared_ptr<IRDSegment> segmentHolder = pz::make_shared<CRDSegment>();
    pz::shared_ptr<IRDRouteElement> firstHolder = pz::make_shared<CRDRouteElement>();
    pz::shared_ptr<IRDRouteElement> secondHolder = pz::make_shared<CRDRouteElement>();
    pz::shared_ptr<IRDRouteLink> linkHolder = pz::make_shared<CRDRouteLink>();
    CRDSegment* segment = static_cast<CRDSegment*>(segmentHolder.get());
    CRDRouteElement* first = static_cast<CRDRouteElement*>(firstHolder.get());
    CRDRouteElement* second = static_cast<CRDRouteElement*>(secondHolder.get());
    CRDRouteLink* routeLink = static_cast<CRDRouteLink*>(linkHolder.get());
    if (!segment || !first || !second || !routeLink)
        return false;

    // The range's value stands in both numbers: the readers of a range take it from either.
    const uint32 value = links.front()->GetLengthM();
    CRDTimeDistance measure;
    measure.Assign(value, value);

    // All bits set stands for no map link, the same value by which the path builder knows a
    // calculation link without one.
    routeLink->m_uuid = ~uint64(0);
    routeLink->m_linkType = kRangeLinkType;
    routeLink->m_attributes.m_eClass = IRDRouteLinkAttributes::eClassNone;
    routeLink->m_inverse = false;
    for (const pz::Vec2<int>& point : *polygon) {
        CCoordinate* coordinate = new CCoordinate;
        if (!coordinate)
            return false;
        // Latitude and longitude only: the altitude keeps its unset value.
        coordinate->AssignN(point);
        routeLink->m_geometryRaw.push_back(coordinate);
    }
    routeLink->m_envelope.Compute(polygon->data(), unsigned(polygon->size()));
    // The link itself gets time 0 and length 1; the range's value is kept on the segment and the
    // description.
    routeLink->m_timeDistance.Assign(0, 1);

    CRouteDescription& description = *static_cast<CRouteDescription*>(m_pRoute->GetDescription());
    // A range starts and ends at the first waypoint, so this one pointer serves as departure and
    // destination. It is empty when there are no waypoints.
    const pz::shared_ptr<IRouteWaypoint> origin =
        m_pWaypoints && !m_pWaypoints->GetWaypoints().empty() ? m_pWaypoints->GetWaypoints().front()
                                                              : pz::shared_ptr<IRouteWaypoint>();
    description.m_timeDistance = measure;
    segment->m_timeDistance = measure;
    segment->m_segmentType = 4;
    segment->m_isSignificant = true;
    segment->m_departure = origin;
    segment->m_destination = origin;
    first->m_elementType = IRDRouteElement::EETRange;
    second->m_elementType = IRDRouteElement::EETRange;
    segment->m_routeElements.push_back(firstHolder);
    segment->m_routeElements.push_back(secondHolder);
    description.m_segments.push_back(segmentHolder);
    second->m_routeLinks.push_back(linkHolder);
    // The box is passed upwards from link to element to description, so the link's box has to be
    // computed by now. An all-zero box would widen nothing.
    RDBuilderPaths::Unite(second->m_envelope, routeLink->m_envelope);
    RDBuilderPaths::Unite(description.m_envelope, second->m_envelope);
    return !second->m_routeLinks.empty();
}

// A false here makes AddRouteDescription fail as a whole, so a route with such a leg gets no
// usable description.
bool CRDBuilder::AddStationWalk(const pz::shared_ptr<IRouteWaypoint>&, const pz::shared_ptr<IRouteWaypoint>&,
                                CRouteDescription*)
{
    return false;
}

bool CRDBuilder::AddPTSegment(const pz::shared_ptr<IRouteWaypoint>&, const pz::shared_ptr<IRouteWaypoint>&,
                              CRouteDescription*, pz::vector<pz::Vec2<int>>&, pz::vector<pz::Vec2<int>>&)
{
    return false;
}
