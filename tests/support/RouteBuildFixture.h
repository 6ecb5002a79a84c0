#pragma once
// A route of calculation links over a small map of one tile (four links in a row going east, the
// third named "Main") for the description builder's own build: junction models hung on links by
// hand, waypoints with headings, and recording build steps that stand for the junction-model
// builder and the decision tree, writing each step to a journal.
#include <Routing/Description/RDBuilder.h>

#include <Routing/Module/RouteProgressData.h>
#include <Routing/RDAbstractGeometry.h>

#include "support/RouteLinkFillFixture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qortest {

// "a" to "d", 100 m each with samples every 100 m; "c" named "Main".
inline std::vector<TAGMapLink> RowLinks()
{
    const std::string speeds = "\"speeds\": [50, 50], \"elevation\": [10, 20], ";
    return {{"a", {{0, 0}, {100, 0}}, {}, {}, speeds},
            {"b", {{100, 0}, {200, 0}}, {}, {}, speeds},
            {"c", {{200, 0}, {300, 0}}, {}, {}, speeds + "\"label\": \"Main\", "},
            {"d", {{300, 0}, {400, 0}}, {}, {}, speeds}};
}

// Writes "loader(50)", "models", "models.Build", "tree", "tree.Process", "~tree", "~models" and
// "~loader" as the build makes, runs and destroys its helpers; "~tree" also tells how many
// segments the description had then and how many links still held junction models.
class RecordingBuildSteps : public CRDBuildSteps {
public:
    CLinkDD* NewLinkDD(CDBTools& tools, unsigned int cacheSize) override
    {
        journal.push_back("loader(" + std::to_string(cacheSize) + ")");
        return makeLoader ? CRDBuildSteps::NewLinkDD(tools, cacheSize) : nullptr;
    }
    CAGBuilder* NewAGBuilder(CRDBuilder& builder, CLinkDD* loader) override
    {
        journal.push_back(loader && loader == builder.m_pLinkDD ? "models" : "models without the loader");
        m_builder = &builder;
        return CRDBuildSteps::NewAGBuilder(builder, loader);
    }
    bool BuildAG(CAGBuilder&) override
    {
        journal.push_back("models.Build");
        if (attach)
            attach();
        return modelsResult;
    }
    CRDDecisionTree* NewDecisionTree(CRDBuilder& builder, CAGBuilder* models, CLinkDD* loader) override
    {
        journal.push_back(models && loader == builder.m_pLinkDD ? "tree" : "tree without its inputs");
        return CRDBuildSteps::NewDecisionTree(builder, models, loader);
    }
    bool Process(CRDDecisionTree&) override
    {
        journal.push_back("tree.Process");
        return treeResult;
    }
    void Delete(CRDDecisionTree* tree) override
    {
        size_t segments = 0, holding = 0;
        if (m_builder) {
            segments = m_builder->m_pRoute->GetDescription()->GetSegments().size();
            for (IRCLink* link : m_builder->m_pRoute->GetRouteCalculationLinks())
                if (static_cast<CRCLink*>(link)->m_pAbstractGeometries)
                    ++holding;
        }
        journal.push_back("~tree segments=" + std::to_string(segments) + " models=" + std::to_string(holding));
        CRDBuildSteps::Delete(tree);
    }
    void Delete(CAGBuilder* models) override
    {
        journal.push_back("~models");
        CRDBuildSteps::Delete(models);
    }
    void Delete(CLinkDD* loader) override
    {
        journal.push_back("~loader");
        CRDBuildSteps::Delete(loader);
    }

    std::vector<std::string> journal;
    bool makeLoader = true, modelsResult = true, treeResult = true;
    // Hangs the junction models on the links, as the junction-model builder would.
    std::function<void()> attach;

private:
    CRDBuilder* m_builder = nullptr;
};

class RouteBuildTest : public RouteLinkFillTest {
protected:
    void SetUp() override
    {
        RouteLinkFillTest::SetUp();
        Open(RowLinks());
        m_builder = std::make_unique<CRDBuilder>(m_tools.get(), m_route.get(), &m_preferences, m_waypoints.get(),
                                                 &m_progress);
    }
    void TearDown() override
    {
        m_builder.reset();
        RouteLinkFillTest::TearDown();
    }
    CRouteDescription& Description() { return *static_cast<CRouteDescription*>(m_route->GetDescription()); }
    // A link carrying the junction models of the given anchor types, in order (0 junction,
    // 2 waypoint).
    CRCLink* Link(const std::string& name, std::vector<uint32> anchors = {}, uint16 waypoint = IRCLink::kNoWaypoint,
                  bool inverse = false)
    {
        CRCLink* link = AddLink(name, inverse, waypoint);
        Hang(link, anchors);
        return link;
    }
    static void Hang(CRCLink* link, const std::vector<uint32>& anchors)
    {
        for (uint32 anchor : anchors) {
            CRDAbstractGeometry* model = new CRDAbstractGeometry;
            model->m_anchorType = anchor;
            link->AddAbstractGeometry(model);
        }
    }
    // A waypoint on the named link at position, heading along it, numbered in list order.
    CRouteWaypoint* Waypoint(const std::string& name, double position, double heading = 90.0)
    {
        const double longitude = 7.0 + 0.001 * double(m_waypoints->GetWaypoints().size());
        CRouteWaypoint* waypoint = AddWaypoint(name, position, 45.0, longitude);
        waypoint->m_enumeration = int32(m_waypoints->GetWaypoints().size() - 1);
        waypoint->SetHeadingOnLink(heading);
        return waypoint;
    }
    // The plain route of two waypoints: "a" (departure) to "d" (destination), a junction at the
    // end of "b".
    void TwoWaypointRoute()
    {
        Waypoint("a", 0.3);
        Waypoint("d", 0.6);
        Link("a", {2}, 0);
        Link("b", {0});
        Link("c");
        Link("d", {2}, 1);
    }
    static const CRDSegment& SegmentAt(const CRouteDescription& d, size_t i)
    {
        return static_cast<const CRDSegment&>(*d.m_segments[i]);
    }
    static const CRDRouteElement& ElementAt(const CRDSegment& s, size_t i)
    {
        return static_cast<const CRDRouteElement&>(*s.m_routeElements[i]);
    }
    // Each element's route links as the names of their map links, "|" between elements.
    std::string Shape(const CRDSegment& segment) const
    {
        std::string out;
        for (const pz::shared_ptr<IRDRouteElement>& element : segment.m_routeElements) {
            if (&element != &segment.m_routeElements.front())
                out += "|";
            for (const pz::shared_ptr<IRDRouteLink>& link : element->GetRouteLinks())
                out += NameOf(link->GetUUID());
        }
        return out;
    }
    std::string NameOf(uint64 id) const
    {
        for (const char* name : {"a", "b", "c", "d"})
            if (Id(name) == id)
                return name;
        return "?";
    }

    CRouteProgressData m_progress;
    std::unique_ptr<CRDBuilder> m_builder;
};

} // namespace qortest
