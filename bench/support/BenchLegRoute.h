#pragma once
// A computed route of one leg for the route object's benchmarks: a link between each pair of
// consecutive points (driving order), each of the given seconds, metres and speed, post-processed
// as the description module leaves it, with the legacy containers filled from it.
#include <QTreeTools/QTreeDef.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/LegacyLayer.h>
#include <Routing/RoutingEngine.h>

#include <vector>

namespace qorbench {

inline pz::shared_ptr<CBaseRoute> LegRoute(const std::vector<pz::Vec2<int>>& points, uint32 seconds, uint32 metres,
                                           double speed, pz::deque<TPathSegmentData>& segments,
                                           pz::deque<TLinkPathData>& links)
{
    pz::shared_ptr<CBaseRoute> computed = pz::make_shared<CBaseRoute>();
    CRouteDescription& description = static_cast<CRouteDescription&>(*computed->GetDescription());
    pz::shared_ptr<CRDSegment> segment = pz::make_shared<CRDSegment>();
    pz::shared_ptr<CRDRouteElement> departure = pz::make_shared<CRDRouteElement>();
    departure->m_guidance.m_guidanceDirection.m_eDirection = IRDGuidanceDirection::EDDeparture;
    pz::shared_ptr<CRDRouteElement> arrival = pz::make_shared<CRDRouteElement>();
    arrival->m_guidance.m_guidanceDirection.m_eDirection = IRDGuidanceDirection::EDArrival;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        pz::shared_ptr<CRDRouteLink> link = pz::make_shared<CRDRouteLink>();
        link->m_uuid = (uint64(qttools::CQTOps::m_QTDefs.GetTileId(points[i], -1)) << 32) | uint64(i);
        link->m_linkType = 0;
        link->m_attributes.m_eClass = IRDRouteLinkAttributes::EClass(5);
        link->m_attributes.m_dSpeedMS = speed;
        link->m_timeDistance.Assign(seconds, metres);
        for (const pz::Vec2<int>& p : {points[i], points[i + 1]}) {
            CCoordinate* c = new CCoordinate;
            c->AssignN(p);
            link->m_geometryRaw.push_back(c);
        }
        arrival->m_routeLinks.push_back(link);
    }
    segment->m_routeElements.push_back(departure);
    segment->m_routeElements.push_back(arrival);
    description.m_segments.push_back(segment);
    description.PostProcess();
    CLegacyLayer::CreateLegacyContainers(computed.get(), segments, links, nullptr);
    return computed;
}

} // namespace qorbench
