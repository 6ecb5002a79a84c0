/*
 * Builds the description tree bottom up, from links into elements, elements into one segment and
 * that segment into the route's own description, and only then derives the rest from it.
 * Everything is computed from the loop index, so equal arguments give equal input geometry, names
 * and ids.
 */
#pragma once
// A computed route of one leg for the route API's benchmarks: a departure, instructions - 2 turns
// right and left onto named roads in Germany (one short link each along 45 N from 5 E), an arrival;
// post-processed as the description module leaves it, with the legacy containers filled from it.
#include <QTreeTools/QTreeDef.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/Module/LegacyLayer.h>
#include <Routing/RoutingEngine.h>

#include <cmath>
#include <string>

namespace qorbench {

// The departure counts as an instruction: 4 gives departure, right, left, arrival. With 1 or less
// the loop is skipped, leaving a departure without links or an arrival.
inline pz::shared_ptr<CBaseRoute> TurnsRoute(int instructions, pz::deque<TPathSegmentData>& segments,
                                             pz::deque<TLinkPathData>& links)
{
    constexpr double kUnitsPerDegree = 3200000.0;
    constexpr double kLatitude = 45.0;
    pz::shared_ptr<CBaseRoute> computed = pz::make_shared<CBaseRoute>();
    CRouteDescription& description = static_cast<CRouteDescription&>(*computed->GetDescription());
    pz::shared_ptr<CRDSegment> segment = pz::make_shared<CRDSegment>();
    pz::shared_ptr<CRDRouteElement> departure = pz::make_shared<CRDRouteElement>();
    departure->m_guidance.m_guidanceDirection.m_eDirection = IRDGuidanceDirection::EDDeparture;
    departure->m_guidance.m_attributes.m_region = "DEU";
    segment->m_routeElements.push_back(departure);
    for (int i = 1; i < instructions; ++i) {
        pz::shared_ptr<CRDRouteElement> element = pz::make_shared<CRDRouteElement>();
        element->m_elementType = IRDRouteElement::EETRoute;
        element->m_guidance.m_guidanceDirection.m_eDirection =
            i + 1 == instructions ? IRDGuidanceDirection::EDArrival
                                  : (i % 2 ? IRDGuidanceDirection::EDRight : IRDGuidanceDirection::EDLeft);
        DBReader::TLinkName name;
        // The letter follows i % 26, so i = 1 gives "Road B", i = 26 "Road A", and names recur
        // after 26 elements.
        name.m_strName = pz::StringW((u"Road " + std::u16string(1, char16_t(u'A' + i % 26))).c_str());
        element->m_guidance.m_attributes.m_names.push_back(name);
        element->m_guidance.m_attributes.m_region = "DEU";
        // Works out to x = 16000000 + 320 * i, y = 144000000.
        const pz::Vec2<int> a(int(std::lround((5.0 + 0.0001 * i) * kUnitsPerDegree)),
                              int(std::lround(kLatitude * kUnitsPerDegree)));
        // 320 units is the 0.0001 degree step, so b is the next link's a: link 1 runs from
        // 16000320 to 16000640, where link 2 starts.
        const pz::Vec2<int> b(a.x + 320, a.y);
        pz::shared_ptr<CRDRouteLink> link = pz::make_shared<CRDRouteLink>();
        // The index in the low half keeps ids distinct for links that start in the same tile.
        link->m_uuid = (uint64(qttools::CQTOps::m_QTDefs.GetTileId(a, -1)) << 32) | uint64(i);
        link->m_linkType = 0;
        link->m_attributes.m_eClass = IRDRouteLinkAttributes::EClass(5);
        link->m_attributes.m_names.push_back(name);
        link->m_attributes.m_region = "DEU";
        link->m_timeDistance.Assign(1, 10);
        for (const pz::Vec2<int>& p : {a, b}) {
            CCoordinate* c = new CCoordinate;
            c->AssignN(p);
            link->m_geometryRaw.push_back(c);
        }
        element->m_routeLinks.push_back(link);
        segment->m_routeElements.push_back(element);
    }
    description.m_segments.push_back(segment);
    // Runs once the segment is attached, and before the legacy containers are made from the
    // processed description.
    description.PostProcess();
    CLegacyLayer::CreateLegacyContainers(computed.get(), segments, links, nullptr);
    return computed;
}

} // namespace qorbench
