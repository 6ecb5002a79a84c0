// The whole description build over a hand-written town (tools/RoadNet's .osm reader, the routing
// map writer): the route follows networkx's shortest path, the junction-model builder and the
// decision tree are the real ones, and the result is set beside networkx's length, routino's
// shortest route over the same .osm and the turns and names read off the town by hand.
#include <Routing/Description/RDBuilder.h>

#include <DBTools/DBTools.h>
#include <RoadNet/Network.h>
#include <RoadNet/OsmXml.h>
#include <RoadNet/RoutingDescription.h>
#include <RoadNet/Terrain.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RouteWaypointData.h>
#include <Routing/TerrainProfile.h>

#include "support/HandTown.h"
#include "support/PlatformFixture.h"
#include "support/RoutingMapTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace RDBuilderTown_test {

struct TStep {
    uint32_t link;
    bool inverse;
};

// networkx's shortest path by length from node a to node b (indices into the network's nodes),
// as the links walked; empty when python3-networkx cannot be run. total gets its length.
std::vector<TStep> NetworkxPath(const roadnet::TNetwork& net, uint32_t a, uint32_t b, double& total)
{
    std::ostringstream edges;
    for (size_t i = 0; i < net.links.size(); ++i) {
        const roadnet::TLink& l = net.links[i];
        if (l.Allows(true))
            edges << l.from << ' ' << l.to << ' ' << l.length << ' ' << i << " 0\n";
        if (l.Allows(false))
            edges << l.to << ' ' << l.from << ' ' << l.length << ' ' << i << " 1\n";
    }
    const QString script = QString(
        "import sys, networkx as nx\n"
        "g = nx.DiGraph()\n"
        "for line in sys.stdin:\n"
        "    u, v, w, l, inv = line.split()\n"
        "    g.add_edge(int(u), int(v), weight=int(w), link=int(l), inv=int(inv))\n"
        "p = nx.shortest_path(g, %1, %2, weight='weight')\n"
        "print(nx.path_weight(g, p, 'weight'))\n"
        "for u, v in zip(p, p[1:]):\n"
        "    print(g[u][v]['link'], g[u][v]['inv'])\n").arg(a).arg(b);
    QProcess python;
    python.start("python3", {"-c", script});
    if (!python.waitForStarted(10000))
        return {};
    python.write(QByteArray::fromStdString(edges.str()));
    python.closeWriteChannel();
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {};
    std::istringstream out(python.readAllStandardOutput().toStdString());
    std::vector<TStep> steps;
    out >> total;
    uint32_t link = 0, inverse = 0;
    while (out >> link >> inverse)
        steps.push_back({link, inverse != 0});
    return steps;
}

// routino's shortest route between two nodes over the town's .osm, metres; negative when routino
// is not there or finds none.
double RoutinoShortestM(const std::string& osm, const roadnet::TPoint& a, const roadnet::TPoint& b)
{
    const char* const tagging = "/usr/share/routino/tagging.xml";
    QTemporaryDir dir;
    if (!QFile::exists(tagging) || !dir.isValid())
        return -1;
    const QString file = dir.filePath("town.osm");
    std::ofstream(file.toStdString(), std::ios::binary) << osm;
    QProcess split;
    split.start("planetsplitter", {"--prune-none", "--dir=" + dir.path(), QString("--tagging=") + tagging, file});
    if (!split.waitForFinished(60000) || split.exitCode() != 0)
        return -1;
    char position[160];
    std::snprintf(position, sizeof position, "--lat1=%.7f|--lon1=%.7f|--lat2=%.7f|--lon2=%.7f",
                  double(a.second) / 3.2e6, double(a.first) / 3.2e6, double(b.second) / 3.2e6,
                  double(b.first) / 3.2e6);
    QStringList arguments = {"--dir=" + dir.path(), "--profile=motorcar", "--shortest", "--quiet", "--output-text",
                             "--output-stdout"};
    arguments += QString(position).split('|');
    QProcess router;
    router.start("routino-router", arguments);
    if (!router.waitForFinished(60000) || router.exitCode() != 0)
        return -1;
    std::istringstream out(router.readAllStandardOutput().toStdString());
    double km = 0;
    bool any = false;
    for (std::string line; std::getline(out, line);) {
        double lat = 0, lon = 0, section = 0;
        if (!line.empty() && line[0] != '#' && std::sscanf(line.c_str(), "%lf %lf %lf", &lat, &lon, &section) == 3) {
            km += section;
            any = true;
        }
    }
    return any ? km * 1000.0 : -1;
}

class TownBuildTest : public qortest::PlatformTest {
protected:
    void SetUp() override { Open(false); }
    // The town, with elevation samples every 50 m on hills of up to 40 m when elevated.
    void Open(bool elevated)
    {
        PlatformTest::SetUp();
        std::string error;
        ASSERT_TRUE(roadnet::ReadOsmTown(qortest::kHandTown, m_net, error)) << error;
        if (elevated) {
            roadnet::TTerrainOptions terrain;
            terrain.stepM = 50;
            terrain.maxHeightM = 40;
            roadnet::AddTerrain(m_net, terrain);
        }
        const std::string json = qortest::LabelledRoutingDescription(m_net, error);
        ASSERT_FALSE(json.empty()) << error;
        ASSERT_TRUE(m_map.OpenJson(json)) << m_map.Error();
        m_tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_map.Reader());
        ASSERT_TRUE(m_tools);
        m_route = pz::make_shared<CBaseRoute>(uint8(0), 0u);
        m_waypoints = pz::make_shared<CRouteWaypointData>();
    }
    void TearDown() override
    {
        m_route.reset();
        m_waypoints.reset();
        m_tools.reset();
        m_map.Close();
        PlatformTest::TearDown();
    }
    // The node of the town at (lat, lon).
    uint32_t Node(double lat, double lon) const
    {
        const roadnet::TPoint p(std::llround(lon * 3.2e6), std::llround(lat * 3.2e6));
        for (uint32_t i = 0; i < m_net.nodes.size(); ++i)
            if (std::llabs(m_net.nodes[i].first - p.first) < 2 && std::llabs(m_net.nodes[i].second - p.second) < 2)
                return i;
        return ~0u;
    }
    // A waypoint at the start (departure) or the end of the step's link as driven.
    void AddWaypoint(const TStep& step, bool departure, CRCLink& link)
    {
        const roadnet::TLink& l = m_net.links[step.link];
        pz::shared_ptr<IRouteWaypoint> waypoint = IRouteWaypoint::Produce(0);
        CRouteWaypoint* w = static_cast<CRouteWaypoint*>(waypoint.get());
        const bool atFirst = departure != step.inverse;
        const roadnet::TPoint& at = m_net.nodes[atFirst ? l.from : l.to];
        CCoordinate place;
        place.AssignN(pz::Vec2<int>(int(at.first), int(at.second)));
        w->SetLinkUUID(link.m_uuid);
        w->SetPositionOnLink(atFirst ? 0.0 : 1.0);
        w->SetCoordinate(place);
        w->SetCoordinateOnLink(place);
        w->m_enumeration = int32(m_waypoints->GetWaypoints().size());
        link.m_nWaypointIndex = uint16(m_waypoints->GetWaypoints().size());
        m_waypoints->GetWaypoints().push_back(waypoint);
    }
    void Follow(const std::vector<TStep>& steps)
    {
        for (size_t i = 0; i < steps.size(); ++i) {
            const roadnet::TLink& l = m_net.links[steps[i].link];
            CRCLink* link = new CRCLink;
            link->m_uuid = m_map.Id(l.name);
            link->m_bInverse = steps[i].inverse;
            link->m_nLengthM = l.length;
            link->m_dSpeedMS = double(steps[i].inverse ? l.reverseSpeed : l.speed) / 3.6;
            m_route->GetRouteCalculationLinks().push_back(link);
            if (i == 0)
                AddWaypoint(steps[i], true, *link);
            if (i + 1 == steps.size())
                AddWaypoint(steps[i], false, *link);
        }
    }
    CRouteDescription& Description() { return *static_cast<CRouteDescription*>(m_route->GetDescription()); }

    roadnet::TNetwork m_net;
    qortest::RoutingMapTree m_map;
    pz::shared_ptr<CDBTools> m_tools;
    pz::shared_ptr<CBaseRoute> m_route;
    pz::shared_ptr<CRouteWaypointData> m_waypoints;
    CRoutePreferencesData m_preferences{nullptr};
    CRouteProgressData m_progress;
};

std::string Utf8(const pz::StringW& text) { return QString::fromUtf16(text.GetString()).toStdString(); }

TEST_F(TownBuildTest, TheShortestWayThroughTheTownIsDescribedWithItsTurnsAndStreets)
{
    struct Case {
        double fromLat, fromLon, toLat, toLon;
        std::vector<std::string> links;
        // Each element's direction and the first name of the road after its guidance point.
        std::vector<std::string> turns;
        // routino's car profile does not take the ferry: it has no route to compare there.
        bool routino = true;
        // A toll road on the way: the description and its (last) segment incur costs.
        bool incursCosts = false;
    };
    const Case cases[] = {
        // Left at the crossroads; the bend onto Park Row is no decision.
        {51.500, -0.100, 51.503, -0.094, {"King Street.1", "Queen Road.2", "Park Row.1"},
         {"22 King Street", "3 Queen Road", "25 -"}},
        // On past the top of Tower Lane onto the ferry.
        {51.500, -0.100, 51.503, -0.091, {"King Street.1", "Queen Road.2", "Park Row.1", "Ferry.1"},
         {"22 King Street", "3 Queen Road", "20 Ferry", "25 -"}, false},
        // Into the ring, told to take its second exit, and out there.
        {51.500, -0.100, 51.500, -0.090,
         {"King Street.1", "King Street.2", "Mill Road.1", "Ring.1", "Ring.2", "East Lane.1"},
         {"22 King Street", "15/2 East Lane", "17 East Lane", "25 -"}},
        // Off the motorway by its ramp, which leaves about 28 degrees to the right: bear right,
        // with the ramp's sign.
        {51.496, -0.0975, 51.495, -0.092, {"M2.1", "Exit 5.1", "Harbour Road.1"},
         {"22 M2", "8 Exit 5 towards Harbour", "25 -"}},
        // North up Queen Road, right at the crossroads to the T-junction.
        {51.498, -0.097, 51.500, -0.094, {"Queen Road.1", "King Street.2"},
         {"22 Queen Road", "10 King Street", "25 -"}},
        // Off the motorway and on past the end of Harbour Road onto the toll road.
        {51.496, -0.0975, 51.495, -0.089, {"M2.1", "Exit 5.1", "Harbour Road.1", "Harbour Toll.1"},
         {"22 M2", "8 Exit 5 towards Harbour", "25 -"}, true, true},
        // East on Dock Road and back west through the gap between its carriageways: the gap lies
        // within the junction, so the turn back is one instruction, left and at once left again,
        // with nothing said where the gap meets the westbound carriageway.
        {51.506, -0.100, 51.5061, -0.100, {"Dock Road.1", "Dock Road Gap.1", "Dock Road@116.2"},
         {"22 Dock Road", "1 Dock Road", "25 -"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.links.front());
        TearDown();
        SetUp();
        const uint32_t from = Node(c.fromLat, c.fromLon), to = Node(c.toLat, c.toLon);
        ASSERT_NE(from, ~0u);
        ASSERT_NE(to, ~0u);
        double length = 0;
        const std::vector<TStep> steps = NetworkxPath(m_net, from, to, length);
        if (steps.empty())
            GTEST_SKIP() << "python3-networkx is not installed";
        std::vector<std::string> names;
        for (const TStep& s : steps)
            names.push_back(m_net.links[s.link].name);
        ASSERT_EQ(names, c.links);
        Follow(steps);

        CRDBuilder builder(m_tools.get(), m_route.get(), &m_preferences, m_waypoints.get(), &m_progress);
        ASSERT_TRUE(builder.Build());
        const CRouteDescription& d = Description();
        EXPECT_EQ(d.GetMapProvider(), 2u);
        EXPECT_EQ(d.GetIncursCosts(), c.incursCosts);
        EXPECT_EQ(double(d.GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll)), length);
        for (IRCLink* link : m_route->GetRouteCalculationLinks())
            EXPECT_EQ(static_cast<CRCLink*>(link)->m_pAbstractGeometries, nullptr);

        ASSERT_EQ(d.m_segments.size(), 1u);
        EXPECT_EQ(static_cast<const CRDSegment&>(*d.m_segments[0]).m_incursCosts, c.incursCosts);
        std::vector<std::string> turns;
        for (const pz::shared_ptr<IRDRouteElement>& element : d.m_segments[0]->GetRouteElements()) {
            const CRDGuidance& guidance = static_cast<const CRDGuidance&>(element->GetGuidance());
            const pz::vector<DBReader::TLinkName>& after = guidance.m_attributes.m_names;
            const IRDGuidanceDirection& direction = guidance.GetGuidanceDirection();
            const std::string exit =
                direction.GetRoundaboutExit() ? "/" + std::to_string(direction.GetRoundaboutExit()) : "";
            const std::string towards =
                guidance.HasSigns() ? std::string(" towards ") + guidance.m_signs.GetDescription(false).GetPtr() : "";
            turns.push_back(std::to_string(direction.GetDirection()) + exit + " " +
                            (after.empty() ? std::string("-") : Utf8(after.front().m_strName)) + towards);
        }
        EXPECT_EQ(turns, c.turns);

        if (!c.routino)
            continue;
        const double routino = RoutinoShortestM(roadnet::OsmXml(m_net), m_net.nodes[from], m_net.nodes[to]);
        if (routino < 0)
            GTEST_SKIP() << "routino cannot route over the town";
        EXPECT_NEAR(length, routino, routino * 0.01);
    }
}

TEST_F(TownBuildTest, AnIntermediateWaypointCutsTheRouteAndATurnBackThereTurnsTheDepartureRound)
{
    // Waypoint 1 halfway up Queen Road's northern link (heading north); from there on to Park Row,
    // or back down to the crossroads and east along King Street.
    for (const bool back : {false, true}) {
        SCOPED_TRACE(back);
        TearDown();
        SetUp();
        const auto link = [this](const std::string& name) {
            for (uint32_t i = 0; i < m_net.links.size(); ++i)
                if (m_net.links[i].name == name)
                    return i;
            return ~0u;
        };
        const uint32_t king1 = link("King Street.1"), queen2 = link("Queen Road.2");
        const uint32_t last = back ? link("King Street.2") : link("Park Row.1");
        const roadnet::TLink& q = m_net.links[queen2];
        const uint32_t half = q.length / 2;
        const std::vector<std::pair<TStep, uint32_t>> route = {
            {{king1, false}, m_net.links[king1].length}, {{queen2, false}, half},
            {{queen2, back}, q.length - half}, {{last, false}, m_net.links[last].length}};
        for (size_t i = 0; i < route.size(); ++i) {
            CRCLink* rc = new CRCLink;
            rc->m_uuid = m_map.Id(m_net.links[route[i].first.link].name);
            rc->m_bInverse = route[i].first.inverse;
            rc->m_nLengthM = route[i].second;
            rc->m_dSpeedMS = 10.0;
            m_route->GetRouteCalculationLinks().push_back(rc);
            if (i == 0)
                AddWaypoint(route[i].first, true, *rc);
            if (i == 1) {
                // Halfway along the link.
                pz::shared_ptr<IRouteWaypoint> waypoint = IRouteWaypoint::Produce(0);
                CRouteWaypoint* w = static_cast<CRouteWaypoint*>(waypoint.get());
                const roadnet::TPoint &a = m_net.nodes[q.from], &b = m_net.nodes[q.to];
                CCoordinate place;
                place.AssignN(pz::Vec2<int>(int((a.first + b.first) / 2), int((a.second + b.second) / 2)));
                w->SetLinkUUID(rc->m_uuid);
                w->SetPositionOnLink(0.5);
                w->SetHeadingOnLink(0.0);
                w->SetCoordinate(place);
                w->SetCoordinateOnLink(place);
                w->m_enumeration = 1;
                m_waypoints->GetWaypoints().push_back(waypoint);
            }
            if (i == 1 || i == 2)
                rc->m_nWaypointIndex = 1;
            if (i == 3)
                AddWaypoint(route[i].first, false, *rc);
        }

        CRDBuilder builder(m_tools.get(), m_route.get(), &m_preferences, m_waypoints.get(), &m_progress);
        ASSERT_TRUE(builder.Build());
        const CRouteDescription& d = Description();
        ASSERT_EQ(d.m_segments.size(), 2u);
        std::vector<std::string> directions;
        for (const pz::shared_ptr<IRDSegment>& segment : d.m_segments) {
            std::string text;
            for (const pz::shared_ptr<IRDRouteElement>& element : segment->GetRouteElements())
                text += std::to_string(element->GetGuidance().GetGuidanceDirection().GetDirection()) + " ";
            directions.push_back(text);
        }
        // Left at the crossroads to the waypoint; then on, or back south to the crossroads and
        // left again, east.
        EXPECT_EQ(directions, (std::vector<std::string>{"22 3 24 ", back ? "23 3 25 " : "23 25 "}));
        EXPECT_EQ(d.m_segments[0]->GetDestination(), m_waypoints->GetWaypoints()[1]);
        EXPECT_EQ(d.m_segments[1]->GetDeparture(), m_waypoints->GetWaypoints()[1]);
        const double heading = d.m_segments[1]->GetRouteElements()[0]->GetGuidance().GetHeading();
        EXPECT_EQ(heading, back ? -180.0 : 0.0);
        uint32 total = 0;
        for (const std::pair<TStep, uint32_t>& step : route)
            total += step.second;
        EXPECT_EQ(d.GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll), total);
    }
}

TEST_F(TownBuildTest, AnElevatedTownGivesAProfileOverTheWholeRoute)
{
    TearDown();
    Open(true);
    const uint32_t from = Node(51.500, -0.100), to = Node(51.503, -0.094);
    double length = 0;
    const std::vector<TStep> steps = NetworkxPath(m_net, from, to, length);
    if (steps.empty())
        GTEST_SKIP() << "python3-networkx is not installed";
    Follow(steps);
    m_preferences.m_buildTerrainProfile = true;
    m_preferences.m_buildTerrainProfileMinVariation = 1.0f;
    CRDBuilder builder(m_tools.get(), m_route.get(), &m_preferences, m_waypoints.get(), &m_progress);
    ASSERT_TRUE(builder.Build());
    const CRouteDescription& d = Description();
    // A map with terrain profiles is of the provider that carries them.
    EXPECT_EQ(d.GetMapProvider(), 12u);
    const CTerrainProfile* profile = d.GetTerrainProfile();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->GetSpacing(), 50u);
    EXPECT_EQ(double(profile->GetCoveredLength()), length);
    // The profile's samples, 50 m apart from the route's start, lie between the lowest and the
    // highest sample of the links driven, within a metre of each.
    float low = 1e9f, high = -1e9f;
    for (const TStep& s : steps)
        for (const float e : m_net.links[s.link].elevations) {
            low = std::min(low, e);
            high = std::max(high, e);
        }
    EXPECT_GE(profile->GetMinElevation(), low - 0.1f);
    EXPECT_LE(profile->GetMinElevation(), low + 1.0f);
    EXPECT_LE(profile->GetMaxElevation(), high + 0.1f);
    EXPECT_GE(profile->GetMaxElevation(), high - 1.0f);
}

} // namespace RDBuilderTown_test
} // namespace
