// The description builder's own build: which description the preferences ask for, the order of
// the full build's steps, the calculation links cut into segments at waypoints and into route
// elements at junction models, raw legs, and the merge of a reroute into the followed route.
#include <Routing/Description/RDBuilder.h>

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <Routing/Module/RCLink.h>
#include <Routing/TerrainProfile.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/RouteBuildFixture.h"
#include "support/RouteDescriptionFixture.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

namespace {
namespace RDBuilderBuild_test {

using qortest::RecordingBuildSteps;
using qortest::RouteBuildTest;

const std::vector<std::string> kFullJournal = {"loader(50)",   "models", "models.Build",       "tree",
                                               "tree.Process", "~tree segments=1 models=0", "~models",
                                               "~loader"};

TEST_F(RouteBuildTest, BuildDescribesWhatTheResultDetailsAndCalculationTypeAsk)
{
    struct Case {
        int details, calculation;
        bool result;
        bool fullSteps;
        // Segments, and the elements of the first one (-1 none).
        size_t segments;
        int elements;
    };
    const Case cases[] = {
        {1, 4, false, false, 0, -1}, // a draft of ranges
        {2, 4, false, false, 0, -1}, // a path of ranges
        {1, 0, true, false, 1, 0},   // draft: segments without elements
        {2, 0, true, false, 1, 2},   // path: the departure and one element of every link
        {3, 0, true, false, 0, -1},  // nothing asked that is built
        {7, 4, true, false, 0, -1},
        {0, 4, false, false, 0, -1}, // the range, whose raw polygon was not asked for
        {0, 0, true, true, 1, 3},    // the full description
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.details) + "/" + std::to_string(c.calculation));
        TearDown();
        SetUp();
        TwoWaypointRoute();
        m_preferences.m_resultDetails = qor::ERouteResultDetails(c.details);
        m_preferences.m_calculationType = uint32(c.calculation);
        RecordingBuildSteps steps;
        m_builder->SetBuildSteps(&steps);
        EXPECT_EQ(m_builder->Build(), c.result);
        EXPECT_EQ(steps.journal, c.fullSteps ? kFullJournal : std::vector<std::string>());
        ASSERT_EQ(Description().m_segments.size(), c.segments);
        if (c.elements >= 0) {
            EXPECT_EQ(SegmentAt(Description(), 0).m_routeElements.size(), size_t(c.elements));
        }
    }
}

TEST_F(RouteBuildTest, TheFullBuildDescribesThenFreesTheModelsThenAddsTheRoadAfterEachGuidancePoint)
{
    Waypoint("a", 0.3);
    Waypoint("d", 0.6);
    RecordingBuildSteps steps;
    // The models come from the junction-model step: nothing hangs on the links before it.
    steps.attach = [this] {
        const std::vector<std::vector<uint32>> models = {{2}, {0, 0}, {}, {2}};
        for (size_t i = 0; i < models.size(); ++i)
            Hang(static_cast<CRCLink*>(Links()[i]), models[i]);
    };
    Link("a", {}, 0);
    Link("b");
    Link("c");
    Link("d", {}, 1);
    m_builder->SetBuildSteps(&steps);

    ASSERT_TRUE(m_builder->Build());
    EXPECT_EQ(steps.journal, kFullJournal);
    EXPECT_EQ(m_builder->m_pLinkDD, nullptr);
    for (IRCLink* link : Links())
        EXPECT_EQ(static_cast<CRCLink*>(link)->m_pAbstractGeometries, nullptr);
    // "b" held two models: the first ends an element there, the second is left over and freed.
    const CRDSegment& segment = SegmentAt(Description(), 0);
    EXPECT_EQ(Shape(segment), "|ab|cd");
    // The backward pass ran over the post-processed description: the guidance at the end of "b"
    // knows the road after it.
    const CRDGuidance& turn = ElementAt(segment, 1).m_guidance;
    ASSERT_EQ(turn.m_attributes.m_names.size(), 1u);
    EXPECT_EQ(QString::fromUtf16(turn.m_attributes.m_names[0].m_strName.GetString()), QString("Main"));
    EXPECT_GT(Description().m_timeDistance.GetDistanceM(IRDTimeDistance::ETDTUnrestricted), 0u);
}

TEST_F(RouteBuildTest, AFailingStepEndsTheBuildAndDestroysTreeModelsAndLoaderInThatOrder)
{
    struct Case {
        const char* what;
        std::function<void(RecordingBuildSteps&, CRouteProgressData&)> arrange;
        std::vector<std::string> journal;
    };
    const Case cases[] = {
        {"no loader", [](RecordingBuildSteps& s, CRouteProgressData&) { s.makeLoader = false; }, {"loader(50)"}},
        {"the junction models",
         [](RecordingBuildSteps& s, CRouteProgressData&) { s.modelsResult = false; },
         {"loader(50)", "models", "models.Build", "~models", "~loader"}},
        {"the decision tree",
         [](RecordingBuildSteps& s, CRouteProgressData&) { s.treeResult = false; },
         {"loader(50)", "models", "models.Build", "tree", "tree.Process", "~tree segments=0 models=3", "~models",
          "~loader"}},
        // The segment was appended before the abort was seen: it stays.
        {"an abort",
         [](RecordingBuildSteps&, CRouteProgressData& p) { p.AbortOperation(); },
         {"loader(50)", "models", "models.Build", "tree", "tree.Process", "~tree segments=1 models=3", "~models",
          "~loader"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        TwoWaypointRoute();
        RecordingBuildSteps steps;
        c.arrange(steps, m_progress);
        m_builder->SetBuildSteps(&steps);
        EXPECT_FALSE(m_builder->Build());
        EXPECT_EQ(steps.journal, c.journal);
        EXPECT_EQ(m_builder->m_pLinkDD, nullptr);
    }
}

TEST_F(RouteBuildTest, TheDescriptionTakesTheMapsProviderAndFailsOnAnyOther)
{
    struct Case {
        uint16 provider;
        bool route, result;
        uint32 kept;
    };
    // The reader decodes by its provider: the other known ones are seen on a route of no links,
    // whose description is empty however it goes on.
    const Case cases[] = {{12, true, true, 12}, {1, false, false, 1}, {2, false, false, 2},
                          {3, true, false, 15}, {0, true, false, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.provider);
        TearDown();
        SetUp();
        m_map->Reader()->MapBaseValues()->MAP_PROVIDER = c.provider;
        m_builder->m_pLinkDD = m_linkDD.get();
        if (c.route)
            TwoWaypointRoute();
        EXPECT_EQ(m_builder->AddRouteDescription(), c.result);
        EXPECT_EQ(Description().m_mapProvider, c.kept);
        // An unknown provider fails before the first segment.
        EXPECT_EQ(Description().m_segments.size(), c.result ? 1u : 0u);
    }
}

TEST_F(RouteBuildTest, TheDescriptionStartsWithItsProfileTimeAndAnEmptyName)
{
    m_builder->m_pLinkDD = m_linkDD.get();
    TwoWaypointRoute();
    CRouteDescription& d = Description();
    d.m_name = "old";
    m_preferences.m_buildTerrainProfile = true;
    m_preferences.m_buildTerrainProfileMinVariation = 2.5f;
    CPTRoute& transit = const_cast<CPTRoute&>(m_route->GetPTRoute());
    transit.m_departureTime = pz::Time(int64(1234567));
    transit.m_valid = false;
    ASSERT_TRUE(m_builder->AddRouteDescription());
    EXPECT_STREQ(d.m_name.GetString(), "");
    // Only a valid public-transport summary gives its time.
    EXPECT_EQ(d.m_departureTime.GetTime(), 0);
    ASSERT_NE(d.m_terrainProfile, nullptr);
    EXPECT_EQ(d.m_terrainProfile->GetSpacing(), 100u);
    EXPECT_EQ(d.m_terrainProfile->GetMinVariation(), 2.5f);
    // The samples of the links' used parts (70 m, 100 m, 100 m, 60 m) are in, finished.
    EXPECT_EQ(d.m_terrainProfile->GetCoveredLength(), 330u);

    // A second description keeps the profile it has.
    const CTerrainProfile* kept = d.m_terrainProfile;
    d.m_segments.clear();
    transit.m_valid = true;
    for (IRCLink* link : Links())
        delete link;
    Links().clear();
    TwoWaypointRoute();
    ASSERT_TRUE(m_builder->AddRouteDescription());
    EXPECT_EQ(d.m_terrainProfile, kept);
    EXPECT_EQ(d.m_departureTime.GetTime(), 1234567);
}

TEST_F(RouteBuildTest, SegmentsEndAtWaypointModelsAndATurnBackAtTheWaypointTurnsTheNextDeparture)
{
    // Three waypoints; the route turns back on "c" at the middle one, or goes on along it.
    for (const bool back : {false, true}) {
        SCOPED_TRACE(back);
        TearDown();
        SetUp();
        m_builder->m_pLinkDD = m_linkDD.get();
        Waypoint("a", 0.3);
        Waypoint("c", 0.5, 80.0);
        Waypoint(back ? "b" : "d", 0.5);
        Link("a", {2}, 0);
        Link("b", {0});
        Link("c", {2}, 1);
        // The departure's model on the segment's first link: never the end of that segment.
        Link("c", {2}, 1, back);
        if (back) {
            Link("b", {2}, 2, true);
        } else {
            Link("d", {2}, 2);
        }
        ASSERT_TRUE(m_builder->AddRouteDescription());
        ASSERT_EQ(Description().m_segments.size(), 2u);
        const CRDSegment& first = SegmentAt(Description(), 0);
        const CRDSegment& second = SegmentAt(Description(), 1);
        EXPECT_EQ(Shape(first), "|ab|c");
        EXPECT_EQ(Shape(second), back ? "|cb" : "|cd");
        EXPECT_EQ(first.m_departure, m_waypoints->GetWaypoints()[0]);
        EXPECT_EQ(first.m_destination, m_waypoints->GetWaypoints()[1]);
        EXPECT_EQ(second.m_departure, m_waypoints->GetWaypoints()[1]);
        EXPECT_EQ(second.m_destination, m_waypoints->GetWaypoints()[2]);
        EXPECT_EQ(ElementAt(first, 0).m_guidance.m_heading, 90.0);
        EXPECT_EQ(ElementAt(second, 0).m_guidance.m_heading, back ? -100.0 : 80.0);
        EXPECT_EQ(m_builder->m_bUTurnAtWaypoint, back);
        // The departure element holds no link; the arrival its own direction.
        EXPECT_TRUE(ElementAt(second, 0).m_routeLinks.empty());
        EXPECT_TRUE(ElementAt(second, 0).m_guidance.m_guidanceDirection.IsDeparture());
        EXPECT_TRUE(ElementAt(second, 1).m_guidance.m_guidanceDirection.IsDestination());
    }
}

TEST_F(RouteBuildTest, ASegmentEndsAtItsSecondLinkAndTheDepartureSideIsOnlyItsFirstLink)
{
    m_builder->m_pLinkDD = m_linkDD.get();
    Waypoint("a", 0.3);
    Waypoint("b", 0.5);
    Link("a", {2, 0}, 0);
    Link("b", {2}, 1);
    ASSERT_TRUE(m_builder->AddRouteDescription());
    ASSERT_EQ(Description().m_segments.size(), 1u);
    const CRDSegment& segment = SegmentAt(Description(), 0);
    // "a" carries the departure and a junction: the first driving element ends on it.
    EXPECT_EQ(Shape(segment), "|a|b");
    const CRDRouteLink& a = static_cast<const CRDRouteLink&>(*ElementAt(segment, 1).m_routeLinks[0]);
    const CRDRouteLink& b = static_cast<const CRDRouteLink&>(*ElementAt(segment, 2).m_routeLinks[0]);
    const ICoordinate& departure = m_waypoints->GetWaypoints()[0]->GetCoordinateOnLink();
    EXPECT_EQ(a.m_geometryRaw.front()->GetLongitude(), departure.GetLongitude());
    // On the destination side "b" keeps its first shape point and ends at the destination.
    const ICoordinate& destination = m_waypoints->GetWaypoints()[1]->GetCoordinateOnLink();
    EXPECT_NE(b.m_geometryRaw.front()->GetLongitude(), destination.GetLongitude());
    EXPECT_EQ(b.m_geometryRaw.back()->GetLongitude(), destination.GetLongitude());
}

TEST_F(RouteBuildTest, ALegThatComesBackToItsOwnLinkLeavesOutTheLinkBeforeTheLast)
{
    m_builder->m_pLinkDD = m_linkDD.get();
    Waypoint("a", 0.2);
    Waypoint("a", 0.8);
    Link("a", {2}, 0);
    Link("b", {}, IRCLink::kNoWaypoint, true);
    Link("a", {2}, 1);
    ASSERT_TRUE(m_builder->AddRouteDescription());
    EXPECT_EQ(Shape(SegmentAt(Description(), 0)), "|aa");
}

TEST_F(RouteBuildTest, RestrictedLinksAreMarkedAtTheRoutesBeginUntilAnUnrestrictedOne)
{
    m_builder->m_pLinkDD = m_linkDD.get();
    Waypoint("a", 0.3);
    Waypoint("d", 0.6);
    const std::vector<uint16> words = {0x7000, 0x7020, 0, 0x7010};
    const std::vector<uint16> marked = {0x7010, 0x7010, 0, 0x7020};
    const std::vector<const char*> names = {"a", "b", "c", "d"};
    for (size_t i = 0; i < names.size(); ++i) {
        const bool end = i == 0 || i == 3;
        CRCLink* link = Link(names[i], end ? std::vector<uint32>{2} : std::vector<uint32>{},
                             end ? uint16(i == 0 ? 0 : 1) : IRCLink::kNoWaypoint);
        link->m_nAccessFlags = words[i];
    }
    ASSERT_TRUE(m_builder->AddRouteDescription());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(static_cast<CRCLink*>(Links()[i])->m_nAccessFlags, marked[i]) << names[i];
}

TEST_F(RouteBuildTest, BothEndsNotSignificantMakeTheSegmentNotSignificant)
{
    struct Case {
        bool departure, destination, significant;
    };
    for (const Case c : {Case{true, true, false}, Case{true, false, true}, Case{false, true, true}}) {
        TearDown();
        SetUp();
        m_builder->m_pLinkDD = m_linkDD.get();
        TwoWaypointRoute();
        if (c.departure)
            m_waypoints->GetWaypoints()[0]->SetCustomFlag(IRouteWaypoint::EFNotSignificant);
        if (c.destination)
            m_waypoints->GetWaypoints()[1]->SetCustomFlag(IRouteWaypoint::EFNotSignificant);
        ASSERT_TRUE(m_builder->AddRouteDescription());
        EXPECT_EQ(SegmentAt(Description(), 0).m_isSignificant, c.significant) << c.departure << c.destination;
    }
}

class RouteBuildRawTest : public RouteBuildTest {
protected:
    // A leg off the map network from waypoint index on, a short track where the waypoints are.
    CRCLink_CustomGeometry* RawLeg(uint16 index)
    {
        CRCLink_CustomGeometry* link = new CRCLink_CustomGeometry;
        link->m_nWaypointIndex = index;
        const pz::Vec2<int> from(7 * 3200000, 45 * 3200000);
        link->m_customCoords.push_back(from);
        link->m_customCoords.push_back(pz::Vec2<int>(from.x + 500, from.y));
        Links().push_back(link);
        return link;
    }
};

TEST_F(RouteBuildRawTest, ARawFirstLegDoesNotLetTheNextSegmentEndOnItsFirstLink)
{
    m_builder->m_pLinkDD = m_linkDD.get();
    m_preferences.m_calculationType = 3;
    Waypoint("a", 0.0);
    Waypoint("a", 0.3);
    Waypoint("d", 0.6);
    RawLeg(0);
    Link("a", {2}, 1);
    Link("b", {0});
    Link("d", {2}, 2);
    ASSERT_TRUE(m_builder->AddRouteDescription());
    ASSERT_EQ(Description().m_segments.size(), 2u);
    EXPECT_EQ(SegmentAt(Description(), 0).m_segmentType, 2u);
    EXPECT_EQ(Shape(SegmentAt(Description(), 1)), "|ab|d");
}

TEST_F(RouteBuildRawTest, AFinalStretchOffTheMapIsItsOwnSegmentOnlyWhenItsDepartureSaysSo)
{
    struct Case {
        bool flagged;
        uint16 index;
        size_t segments;
    };
    // The stretch from waypoint 1 to 2; one that names the last waypoint has nowhere to go and is
    // left out without a word.
    for (const Case c : {Case{false, 1, 1}, Case{true, 1, 2}, Case{true, 2, 1}}) {
        SCOPED_TRACE(std::to_string(c.flagged) + "/" + std::to_string(c.index));
        TearDown();
        SetUp();
        m_builder->m_pLinkDD = m_linkDD.get();
        m_preferences.m_calculationType = 3;
        TwoWaypointRoute();
        Waypoint("d", 1.0);
        for (const pz::shared_ptr<IRouteWaypoint>& w : m_waypoints->GetWaypoints())
            if (c.flagged)
                w->SetCustomFlag(IRouteWaypoint::EFTrackIntermediate);
        RawLeg(c.index);
        qortest::ScopedCaptureLog log;
        ASSERT_TRUE(m_builder->AddRouteDescription());
        for (const std::string& line : qortest::AssertionLines(log))
            EXPECT_EQ(line.find("CRDBuilder::AddRouteDescription|"), std::string::npos) << line;
        ASSERT_EQ(Description().m_segments.size(), c.segments);
        if (c.segments == 2) {
            EXPECT_EQ(SegmentAt(Description(), 1).m_segmentType, 2u);
        }
    }
}

TEST_F(RouteBuildRawTest, ALegOffTheMapWithoutAWaypointAfterItFailsTheBuildInsteadOfReadingPastTheList)
{
    struct Case {
        uint16 index;
        int calculation;
    };
    // The index of the last waypoint, none at all; over a track and as a public-transport leg.
    for (const Case c : {Case{1, 3}, Case{IRCLink::kNoWaypoint, 3}, Case{1, 0}}) {
        SCOPED_TRACE(c.index);
        TearDown();
        SetUp();
        m_builder->m_pLinkDD = m_linkDD.get();
        m_preferences.m_calculationType = uint32(c.calculation);
        Waypoint("a", 0.0);
        Waypoint("a", 0.3);
        RawLeg(c.index);
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(m_builder->AddRouteDescription());
        EXPECT_EQ(qortest::AssertionLines(log),
                  std::vector<std::string>{"CRDBuilder::AddRouteDescription|pRCLinkFirst->GetWaypointIndex() < "
                                           "m_pWaypoints->GetWaypoints().size() - 1"});
        EXPECT_TRUE(Description().m_segments.empty());
    }
}

TEST_F(RouteBuildRawTest, APublicTransportLegIsNotBuilt)
{
    m_builder->m_pLinkDD = m_linkDD.get();
    Waypoint("a", 0.0);
    Waypoint("a", 0.3);
    RawLeg(0);
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(m_builder->AddRouteDescription());
    EXPECT_EQ(qortest::AssertionLines(log),
              std::vector<std::string>{"CRDBuilder::AddRouteDescription|departure->GetSolutionPart() != nullptr && "
                                       "destination->GetSolutionPart() != nullptr"});
}

// ---- Merge ----

class RouteMergeTest : public qortest::PlatformTest {
protected:
    // The followed route: one segment of three links after its departure.
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_followed = qortest::DescriptionFromText(R"(
W 52.0 13.0
W 52.0 13.003
S 0 1
E 22
E 10
L 11 t=10,0,0 d=100,0,0 p=52.0,13.0 p=52.0,13.001
L 12 t=10,0,0 d=100,0,0 p=52.0,13.001 p=52.0,13.002
E 25
L 13 t=10,0,0 d=100,0,0 p=52.0,13.002 p=52.0,13.003
)");
        ASSERT_TRUE(m_followed.error.empty()) << m_followed.error;
        // The reroute's new route: a first link, then back on the followed route.
        const qortest::DescribedText fresh = qortest::DescriptionFromText(R"(
W 52.001 13.0
W 52.0 13.003
S 0 1
E 22
E 25
L 21 t=5,0,0 d=50,0,0 p=52.001,13.0 p=52.0,13.001
)");
        ASSERT_TRUE(fresh.error.empty()) << fresh.error;
        m_route = pz::make_shared<CBaseRoute>(uint8(0), 0u);
        Own().m_segments = fresh.description->m_segments;
        m_waypoints = pz::make_shared<CRouteWaypointData>();
        for (const pz::shared_ptr<IRouteWaypoint>& w : fresh.waypoints)
            m_waypoints->GetWaypoints().push_back(w);
    }
    void TearDown() override
    {
        m_followed.description.reset();
        m_followed.waypoints.clear();
        m_route.reset();
        m_waypoints.reset();
        PlatformTest::TearDown();
    }
    CRouteDescription& Own() { return *static_cast<CRouteDescription*>(m_route->GetDescription()); }
    std::string Links()
    {
        std::string out;
        for (const pz::shared_ptr<IRDSegment>& s : Own().m_segments) {
            out += "[";
            for (const pz::shared_ptr<IRDRouteElement>& e : s->GetRouteElements())
                for (const pz::shared_ptr<IRDRouteLink>& l : e->GetRouteLinks())
                    out += std::to_string(l->GetUUID()) + " ";
            out += "]";
        }
        return out;
    }

    qortest::DescribedText m_followed;
    pz::shared_ptr<CBaseRoute> m_route;
    pz::shared_ptr<CRouteWaypointData> m_waypoints;
};

TEST_F(RouteMergeTest, TheFollowedRouteAfterTheIndexContinuesTheNewOne)
{
    ASSERT_TRUE(CRDBuilder::Merge(m_route.get(), m_waypoints.get(), m_followed.description.get(),
                                  qortest::IndexAt(0, 1, 0), nullptr));
    EXPECT_EQ(Links(), "[21 12 13 ]");
    // Post-processed: the totals cover the spliced links.
    EXPECT_EQ(Own().m_timeDistance.GetDistanceM(IRDTimeDistance::ETDTUnrestricted), 250u);
}

TEST_F(RouteMergeTest, AnIndexAtTheEndOfASegmentAppendsTheRestAsSegmentsOfTheirOwn)
{
    // A second segment behind the followed one.
    const qortest::DescribedText more = qortest::DescriptionFromText(R"(
W 52.0 13.003
W 52.0 13.005
S 0 1
E 23
E 25
L 14 t=10,0,0 d=100,0,0 p=52.0,13.003 p=52.0,13.005
)");
    m_followed.description->m_segments.push_back(more.description->m_segments[0]);
    m_waypoints->GetWaypoints().push_back(more.waypoints[1]);
    ASSERT_TRUE(CRDBuilder::Merge(m_route.get(), m_waypoints.get(), m_followed.description.get(),
                                  qortest::IndexAt(0, 2, 0), nullptr));
    EXPECT_EQ(Links(), "[21 ][14 ]");
}

TEST_F(RouteMergeTest, AnIndexNamingNoSegmentOrElementChangesNothing)
{
    for (const IRTIndex& index : {qortest::IndexAt(1, 0, 0), qortest::IndexAt(0, 3, 0), IRTIndex()}) {
        EXPECT_FALSE(
            CRDBuilder::Merge(m_route.get(), m_waypoints.get(), m_followed.description.get(), index, nullptr));
        EXPECT_EQ(Links(), "[21 ]");
        EXPECT_EQ(m_followed.description->m_segments[0]->GetRouteElements().size(), 3u);
    }
}

TEST_F(RouteMergeTest, TheProfilesOfBothRoutesAreJoined)
{
    Own().m_terrainProfile = new CTerrainProfile(100, 1.0f);
    m_followed.description->m_terrainProfile = new CTerrainProfile(100, 1.0f);
    CTerrainProfile::TElvSample samples[2] = {{10.0f, 0.0f}, {20.0f, 100.0f}};
    Own().m_terrainProfile->Add(100, 0.0f, 50.0f, samples, 2);
    for (int i = 0; i < 3; ++i)
        m_followed.description->m_terrainProfile->Add(100, 0.0f, 100.0f, samples, 2);
    // The erase cuts the profile by the totals it had.
    ASSERT_TRUE(m_followed.description->PostProcess());
    ASSERT_TRUE(CRDBuilder::Merge(m_route.get(), m_waypoints.get(), m_followed.description.get(),
                                  qortest::IndexAt(0, 1, 0), nullptr));
    // 50 m of the new route, then the 200 m the erase left of the followed one.
    EXPECT_EQ(Own().m_terrainProfile->GetCoveredLength(), 250u);
}

} // namespace RDBuilderBuild_test
} // namespace
