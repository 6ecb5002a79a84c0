#pragma once
// Builds the legacy containers of a FakeRouteSys as the route calculation fills them: route links
// given in driving order with their shape, metres, draw type, joined flag and waypoint, stored from
// the destination backwards (path link 0 is the route's last link), and instructions naming the
// link after their turn by its driving index, each with a route element over the links it names.
//
// DescribedRoute makes a computed route from a description text (RouteDescriptionFixture.h),
// post-processed as the description module leaves it, and fills the legacy containers from it
// with the route calculation's own CreateLegacyContainers.
#include "support/FakeRouteSys.h"
#include "support/RouteDescriptionFixture.h"

#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/LegacyLayer.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace qortest {

class LegacyRouteBuilder {
public:
    struct TLinkSpec {
        std::vector<pz::Vec2<int>> shape;
        int32 metres = 0;
        uint8 type = 5;
        bool joined = false;
        int16 waypoint = 0x7FFF;
    };

    explicit LegacyRouteBuilder(FakeRouteSys& route) : m_route(route) {}

    // Straight links along x from x0, unitsPerMetre engine units a metre, in driving order.
    static std::vector<TLinkSpec> Straight(const std::vector<int32>& metres, int unitsPerMetre, int x0 = 0, int y = 0)
    {
        std::vector<TLinkSpec> links;
        int x = x0;
        for (int32 m : metres) {
            TLinkSpec spec;
            spec.shape = {pz::Vec2<int>(x, y), pz::Vec2<int>(x + m * unitsPerMetre, y)};
            spec.metres = m;
            links.push_back(spec);
            x += m * unitsPerMetre;
        }
        return links;
    }

    // Replaces the path links by these, in driving order.
    void Links(const std::vector<TLinkSpec>& driving)
    {
        m_route.m_pathLinks.clear();
        m_driving.clear();
        for (auto it = driving.rbegin(); it != driving.rend(); ++it) {
            // The path link owns its route link, as the engine's path links do; the link's address
            // is its id.
            const pz::shared_ptr<CRDRouteLink> link = pz::make_shared<CRDRouteLink>();
            link->m_uuid = uint64(uintptr_t(link.get()));
            link->m_linkType = 0;
            for (const pz::Vec2<int>& p : it->shape) {
                CCoordinate* c = new CCoordinate;
                c->AssignN(p);
                link->m_geometryRaw.push_back(c);
            }
            link->m_attributes.SetClassFromLegacy(it->type);
            link->m_attributes.m_bJoinedLink = it->joined;
            TLinkPathData data;
            data.m_length = it->metres;
            data.m_length2 = it->metres;
            data.m_routeLink = link;
            data.m_waypointIndex = it->waypoint;
            data.m_mapDrawType = it->type;
            m_route.m_pathLinks.push_back(data);
            m_driving.insert(m_driving.begin(), link);
        }
    }
    // Path link index of the link at driving index d.
    int32 PathIndex(int32 d) const { return int32(m_route.m_pathLinks.size()) - 1 - d; }
    // An instruction whose turn leads onto driving link d; its element runs over the driving
    // links elementLinks. Returns its index.
    uint32 Instruction(int32 d, uint32 kind = 0, double heading = 90.0, std::vector<int32> elementLinks = {},
                       pz::Vec2<int> position = pz::Vec2<int>(0, 0))
    {
        const pz::shared_ptr<CRDRouteElement> element = pz::make_shared<CRDRouteElement>();
        element->m_guidance.m_heading = heading;
        for (int32 e : elementLinks)
            element->m_routeLinks.push_back(m_driving[size_t(e)]);
        TPathSegmentData segment;
        segment.m_position = position;
        segment.m_linkIndex = PathIndex(d);
        segment.m_kind = kind;
        segment.m_routeElement = element;
        m_route.m_pathSegments.push_back(segment);
        return uint32(m_route.m_pathSegments.size() - 1);
    }

private:
    FakeRouteSys& m_route;
    std::vector<pz::shared_ptr<IRDRouteLink>> m_driving;
};

// The computed route of text with its legacy containers; empty, with error set, when the text
// cannot be read or the containers cannot be made.
inline pz::shared_ptr<CBaseRoute> DescribedRoute(const std::string& text, pz::deque<TPathSegmentData>& segments,
                                                 pz::deque<TLinkPathData>& links, std::string* error = nullptr)
{
    DescribedText described = DescriptionFromText(text);
    if (!described.error.empty()) {
        if (error)
            *error = described.error;
        return pz::shared_ptr<CBaseRoute>();
    }
    pz::shared_ptr<CBaseRoute> computed = pz::make_shared<CBaseRoute>();
    CRouteDescription& description = static_cast<CRouteDescription&>(*computed->GetDescription());
    description.m_segments = described.description->m_segments;
    description.PostProcess();
    if (!CLegacyLayer::CreateLegacyContainers(computed.get(), segments, links, nullptr)) {
        if (error)
            *error = "the legacy containers were not made";
        return pz::shared_ptr<CBaseRoute>();
    }
    return computed;
}

// Map tools without a map whose local plane is that of latitude (degrees), for the queries on a
// described route.
inline pz::shared_ptr<CDBTools> PlaneToolsAt(double latitude)
{
    pz::shared_ptr<CDBTools> tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, (DBReader::CDBReader*)nullptr);
    CWGS84Utils utils;
    utils.Init(INT_MAX, std::cos(latitude * M_PI / 180.0));
    tools->SetWGS84Utils(utils);
    return tools;
}

} // namespace qortest
