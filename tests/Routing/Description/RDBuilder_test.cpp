// The description builder's shared steps: its state, the part of a link a waypoint leaves in
// use, a route link filled from its calculation link (terrain samples, surface, end points,
// junction models) and the junction models of waypoints.
#include <Routing/Description/RDBuilder.h>

#include <Routing/Helpers/RoutingHelpers.h>
#include <Routing/TerrainProfile.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/RouteLinkFillFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace RDBuilder_test {

using qortest::RouteLinkFillTest;

// Each test adds its own links to the route. Waypoint indices follow the order of the AddWaypoint
// calls, so index 0 means 30 % and index 1 means 80 %; the tests pass these numbers to AddLink.
class RDBuilderTest : public RouteLinkFillTest {
protected:
    void SetUp() override
    {
        RouteLinkFillTest::SetUp();
        Open(qortest::FillLinks());
        // Two waypoints on "e": 30 % and 80 % along it.
        AddWaypoint("e", 0.3, 45.1, 7.1);
        AddWaypoint("e", 0.8, 45.2, 7.2);
    }
    CRouteDescription& Description() { return *static_cast<CRouteDescription*>(m_route->GetDescription()); }
};

TEST_F(RDBuilderTest, TheConstructorKeepsEveryPointerInItsPlace)
{
    // Only the pointer's value is compared. The address just past m_preferences is non-null and
    // differs from &m_preferences, so two swapped members would show; nothing may be read through
    // it.
    CRouteProgressData* progress = reinterpret_cast<CRouteProgressData*>(&m_preferences + 1);
    const CRDBuilder builder(m_tools.get(), m_route.get(), &m_preferences, m_waypoints.get(), progress);
    EXPECT_EQ(builder.m_pRoute, m_route.get());
    EXPECT_EQ(builder.m_pDBTools, m_tools.get());
    EXPECT_EQ(builder.m_pLinkDD, nullptr);
    EXPECT_EQ(builder.m_pPreferences, &m_preferences);
    EXPECT_EQ(builder.m_pWaypoints, m_waypoints.get());
    EXPECT_EQ(builder.m_pProgress, progress);
    EXPECT_FALSE(builder.m_bUTurnAtWaypoint);
}

TEST_F(RDBuilderTest, ProcessWaypointNarrowsTheLinkToTheUsedPart)
{
    struct Link {
        const char* name;
        bool inverse;
        uint16 waypoint;
    };
    const uint16 none = IRCLink::kNoWaypoint;
    struct Case {
        const char* what;
        std::vector<Link> route;
        // Position of the link under test within route. Its neighbours matter: a departure looks
        // at the link after it, a destination at the link before it.
        size_t at;
        bool departure;
        // Percentages in the digitised direction, given in driving order, so on an inverse link
        // start is the larger one: departing from waypoint 1 on "e" driven back gives 80 to 0.
        double start, end;
        // The waypoint whose coordinate each end gets, -1 none.
        int startFrom, endFrom;
        const char* assertion;
    };
    // A neighbour on the same link with a waypoint cuts the other end too: waypoints 0 and 1 on
    // "e" leave 30 to 80. Index 7 is past the two existing waypoints. On the link after a
    // departure it is passed over without a log line and the end stays 100; as the destination's
    // own waypoint it is logged and the link keeps its full 0 to 100, even though the link before
    // carries waypoint 0.
    const Case cases[] = {
        {"no waypoint", {{"p", false, none}}, 0, true, 0, 100, -1, -1, nullptr},
        {"no waypoint, inverse", {{"p", true, none}}, 0, false, 100, 0, -1, -1, nullptr},
        {"departure, the next link the same with a waypoint", {{"e", false, 0}, {"e", false, 1}}, 0, true, 30, 80, 0, 1,
         nullptr},
        {"departure", {{"e", false, 0}, {"p", false, none}}, 0, true, 30, 100, 0, -1, nullptr},
        {"departure, inverse", {{"e", true, 1}, {"p", false, none}}, 0, true, 80, 0, 1, -1, nullptr},
        {"departure, the next waypoint missing", {{"e", false, 0}, {"e", false, 7}}, 0, true, 30, 100, 0, -1, nullptr},
        {"destination, the previous link the same with a waypoint", {{"e", false, 0}, {"e", false, 1}}, 1, false, 30,
         80, 0, 1, nullptr},
        {"destination", {{"p", false, none}, {"e", false, 1}}, 1, false, 0, 80, -1, 1, nullptr},
        {"destination, inverse", {{"p", false, none}, {"e", true, 0}}, 1, false, 100, 30, -1, 0, nullptr},
        // Inconsistent routes: logged, then the row without a neighbour.
        {"departure on the last link", {{"p", false, none}, {"e", false, 0}}, 1, true, 30, 100, 0, -1,
         "itRCL < pRouteBase->GetRouteCalculationLinks().end() - 1"},
        {"destination on the first link", {{"e", false, 1}, {"e", false, 0}}, 0, false, 0, 80, -1, 1,
         "itRCL > pRouteBase->GetRouteCalculationLinks().begin()"},
        {"destination waypoint missing", {{"e", false, 0}, {"e", false, 7}}, 1, false, 0, 100, -1, -1,
         "pWayPoint2 != nullptr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list holds raw pointers, so clear() alone would leak the links of the previous row.
        for (IRCLink* l : Links())
            delete l;
        Links().clear();
        for (const Link& l : c.route)
            AddLink(l.name, l.inverse, l.waypoint);
        // -1 is outside 0 to 100, so an end that ProcessWaypoint leaves unwritten fails the
        // comparison.
        double start = -1, end = -1;
        CCoordinate startCoordinate, endCoordinate;
        qortest::ScopedCaptureLog log;
        // Has to point into the route's own list, because ProcessWaypoint steps from it to the
        // neighbours and compares it with begin() and end().
        const CRDBuilder::iter link = Links().begin() + std::ptrdiff_t(c.at);
        CRDBuilder::ProcessWaypoint(link, c.departure, m_route.get(), m_waypoints.get(), start, end, startCoordinate,
                                    endCoordinate);
        EXPECT_DOUBLE_EQ(start, c.start);
        EXPECT_DOUBLE_EQ(end, c.end);
        const auto expectAt = [&](const CCoordinate& got, int from) {
            if (from < 0) {
                EXPECT_FALSE(got.IsValid());
                return;
            }
            const ICoordinate& want = m_waypoints->GetWaypoints()[size_t(from)]->GetCoordinateOnLink();
            EXPECT_TRUE(got.IsValid());
            EXPECT_DOUBLE_EQ(got.GetLatitude(), want.GetLatitude());
            EXPECT_DOUBLE_EQ(got.GetLongitude(), want.GetLongitude());
        };
        expectAt(startCoordinate, c.startFrom);
        expectAt(endCoordinate, c.endFrom);
        const std::vector<std::string> lines = qortest::AssertionLines(log);
        if (!c.assertion) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.assertion), std::string::npos) << lines[0];
    }
}

TEST_F(RDBuilderTest, WaypointModelsHoldTheArrowAndTheSideMark)
{
    // With the two waypoints from SetUp this makes three, so enumeration 1 is an intermediate stop
    // and 2 is the destination. With only two, 1 would already be the last and the intermediate
    // arrival row would no longer fit.
    AddWaypoint("p", 0.5, 45.3, 7.3);
    struct Item {
        uint32 form, arrow;
        uint8 begin, end;
    };
    struct Case {
        const char* what;
        bool departure;
        int32 enumeration, orientation;
        std::vector<Item> items;
    };
    // The arrow runs from slot 6 to slot 12, with 0xFF for the begin at the route's start and for
    // the end at its destination. On arrival, orientation 1 or 2 adds a second item of form 2 that
    // begins at slot 9 or 3 and has no end slot.
    const Case cases[] = {
        {"departure from the start", true, 0, 0, {{0, 2, 0xFF, 12}}},
        {"departure from an intermediate", true, 1, 0, {{0, 2, 6, 12}}},
        {"arrival at an intermediate, right side", false, 1, 1, {{0, 1, 6, 12}, {2, 0, 9, 0xFF}}},
        {"arrival at the destination, left side", false, 2, 2, {{0, 1, 6, 0xFF}, {2, 0, 3, 0xFF}}},
        {"another orientation adds no mark", true, 2, 3, {{0, 2, 6, 12}}},
    };
    CRDBuilder builder(m_tools.get(), m_route.get(), &m_preferences, m_waypoints.get(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRouteWaypoint waypoint(0);
        waypoint.m_enumeration = c.enumeration;
        waypoint.m_orientationOnLink = c.orientation;
        CRDAbstractGeometry model;
        EXPECT_TRUE(builder.GetAGForWaypoints(waypoint, c.departure, model));
        EXPECT_EQ(model.GetAnchorType(), 2);
        ASSERT_EQ(model.GetItems().size(), c.items.size());
        for (size_t i = 0; i < c.items.size(); ++i) {
            const IRDAbstractGeometryItem& got = *model.GetItems()[i];
            EXPECT_EQ(got.GetShapeForm(), int32(c.items[i].form)) << i;
            EXPECT_EQ(got.GetShapeType(), 0) << i;
            EXPECT_EQ(got.GetArrowType(), int32(c.items[i].arrow)) << i;
            // The casts make a slot stored as a signed -1 compare equal to 0xFF.
            EXPECT_EQ(uint8(got.GetBeginSlot(false)), c.items[i].begin) << i;
            EXPECT_EQ(uint8(got.GetEndSlot(false)), c.items[i].end) << i;
            EXPECT_EQ(uint8(got.GetBeginSlot(true)), 0xFF) << i;
            EXPECT_EQ(uint8(got.GetEndSlot(true)), 0xFF) << i;
            EXPECT_EQ(got.GetSlotAllocation(), 1) << i;
        }
    }
}

// All fills of a test feed the same terrain profile. Samples and covered length carry on from call
// to call, so the expected sizes are running totals.
class RDBuilderFill : public RDBuilderTest {
protected:
    void SetUp() override
    {
        RDBuilderTest::SetUp();
        // The profile takes one height every 100 m. Link "e" is 250 m long and so uses 50 m of the
        // next step, and the following link gives its first height 50 m in.
        Description().m_terrainProfile = new CTerrainProfile(100, 0.0f);
        m_builder = std::make_unique<CRDBuilder>(m_tools.get(), m_route.get(), &m_preferences, m_waypoints.get(),
                                                 nullptr);
        m_owner = std::make_unique<CRDRouteLink>();
        m_link = m_owner.get();
        m_elementOwner = std::make_unique<CRDRouteElement>();
        m_element = m_elementOwner.get();
    }
    void TearDown() override
    {
        // Freed here because members would otherwise live until the fixture is destroyed, which is
        // after the base class has torn down.
        m_owner.reset();
        m_elementOwner.reset();
        RDBuilderTest::TearDown();
    }
    // Clears the link but neither the element nor the profile, so a second call starts with an
    // empty link and a longer profile.
    bool Fill(size_t at, bool departure, bool terrain = true)
    {
        m_link->Reset();
        return m_builder->FillRouteLinkData(Links().begin() + std::ptrdiff_t(at), departure, *m_link, *m_element, terrain);
    }
    const pz::deque<float>& Elevations() { return Description().m_terrainProfile->GetElevations(); }
    std::unique_ptr<CRDBuilder> m_builder;
    std::unique_ptr<CRDRouteLink> m_owner;
    CRDRouteLink* m_link = nullptr;
    std::unique_ptr<CRDRouteElement> m_elementOwner;
    CRDRouteElement* m_element = nullptr;
};

TEST_F(RDBuilderFill, TerrainSamplesComeInDrivingOrder)
{
    AddLink("e");
    AddLink("e", true);
    ASSERT_TRUE(Fill(0, true));
    // The heights of "e" are 10, 20, 40 and 70 m at 0, 100, 200 and 250 m. The steps at 0, 100 and
    // 200 m are taken; the 70 m at the end falls between two steps.
    ASSERT_EQ(Elevations().size(), 3u);
    EXPECT_FLOAT_EQ(Elevations()[0], 10.0f);
    EXPECT_FLOAT_EQ(Elevations()[1], 20.0f);
    EXPECT_FLOAT_EQ(Elevations()[2], 40.0f);
    EXPECT_EQ(m_link->m_attributes.GetSurfaceType(), 3u);
    // Driven back the samples lie at 0 (70 m), 50 (40 m), 150 (20 m) and 250 m (10 m); the profile
    // carries 50 m over from the first link, so it takes 50 and 150 m.
    ASSERT_TRUE(Fill(1, true));
    ASSERT_EQ(Elevations().size(), 5u);
    EXPECT_FLOAT_EQ(Elevations()[3], 40.0f);
    EXPECT_FLOAT_EQ(Elevations()[4], 20.0f);
    EXPECT_EQ(Description().m_terrainProfile->GetCoveredLength(), 500);
}

// Departing at 80 % of a link driven back uses its first 200 m in the digitised direction: in
// driving order the profile runs from 50 m (40 m high) to the link's end.
TEST_F(RDBuilderFill, APartOfALinkDrivenBackStartsAtTheWaypoint)
{
    AddLink("e", true, 1);
    // A link has to follow, because a departure waypoint on the last link is logged as
    // inconsistent.
    AddLink("p");
    ASSERT_TRUE(Fill(0, true));
    // The used part is 200 m long: 0 and 100 m of it fall on the digitised 200 and 100 m marks, 40
    // and 20 m high. The step that falls exactly on the end is not entered by this link.
    ASSERT_EQ(Elevations().size(), 2u);
    EXPECT_FLOAT_EQ(Elevations()[0], 40.0f);
    EXPECT_FLOAT_EQ(Elevations()[1], 20.0f);
    EXPECT_EQ(Description().m_terrainProfile->GetCoveredLength(), 200);
}

TEST_F(RDBuilderFill, LinksWithoutSamplesAddZeros)
{
    AddLink("e");
    AddLink("p");
    AddLink("z");
    ASSERT_TRUE(Fill(0, true));
    // After "e" the profile stands at 70 m: the zeros of "p" show against it.
    ASSERT_TRUE(Fill(1, true));
    ASSERT_EQ(Elevations().size(), 5u);
    for (size_t i = 3; i < 5; ++i)
        EXPECT_FLOAT_EQ(Elevations()[i], 0.0f) << i;
    // Puts the profile back on the heights of "e", none of which is 0, so the 0 read below comes
    // from "z" and not from "p".
    ASSERT_TRUE(Fill(0, true));
    // A link of length 0 brings its one sample 0 as the elevation reached.
    ASSERT_TRUE(Fill(2, true));
    Description().m_terrainProfile->Finish();
    EXPECT_FLOAT_EQ(Elevations().back(), 0.0f);
    // Without the profile step nothing is added and the surface stays unset.
    const size_t before = Elevations().size();
    ASSERT_TRUE(Fill(0, true, false));
    EXPECT_EQ(Elevations().size(), before);
    EXPECT_EQ(m_link->m_attributes.GetSurfaceType(), 255u);
}

TEST_F(RDBuilderFill, WaypointCoordinatesReplaceTheEndPointsAndTheFirstModelMoves)
{
    CRCLink* link = AddLink("e", false, 0);
    AddLink("e", false, 1);
    CRDAbstractGeometry* first = new CRDAbstractGeometry;
    // The anchor type and the single item tell this model from the second one, which keeps anchor
    // type 0 and no items.
    first->m_anchorType = 1;
    first->m_items.push_back(new CRDAbstractGeometryItem);
    link->AddAbstractGeometry(first);
    link->AddAbstractGeometry(new CRDAbstractGeometry);
    ASSERT_TRUE(Fill(0, true));
    const pz::vector<ICoordinate*>& raw = m_link->GetGeometryRaw();
    ASSERT_EQ(raw.size(), 3u);
    EXPECT_DOUBLE_EQ(raw.front()->GetLatitude(), 45.1);
    EXPECT_DOUBLE_EQ(raw.front()->GetLongitude(), 7.1);
    EXPECT_DOUBLE_EQ(raw.back()->GetLatitude(), 45.2);
    EXPECT_DOUBLE_EQ(raw.back()->GetLongitude(), 7.2);
    // The link keeps its own altitude at the replaced points.
    EXPECT_TRUE(raw.front()->HasAltitude());
    EXPECT_EQ(m_element->m_guidance.m_abstractGeometry.GetAnchorType(), 1);
    EXPECT_EQ(m_element->m_guidance.m_abstractGeometry.GetItems().size(), 1u);
    ASSERT_EQ(link->GetAbstractGeometries()->size(), 1u);
    EXPECT_EQ(link->GetAbstractGeometries()->front()->GetAnchorType(), 0);

    // A draft moves no model.
    m_preferences.m_resultDetails = qor::ERouteResultDetails(1);
    // A fresh element, as m_element already holds the moved model. Fill() would pass m_element, so
    // the builder is called directly and the link is reset by hand. The builder reads
    // m_preferences through its pointer and sees the draft setting at once.
    CRDRouteElement draftElement;
    m_link->Reset();
    ASSERT_TRUE(m_builder->FillRouteLinkData(Links().begin(), true, *m_link, draftElement, false));
    EXPECT_TRUE(m_link->GetGeometryRaw().empty());
    EXPECT_EQ(link->GetAbstractGeometries()->size(), 1u);
    EXPECT_TRUE(draftElement.m_guidance.m_abstractGeometry.GetItems().empty());
}

TEST_F(RDBuilderFill, AnUnreadableLinkFails)
{
    CRCLink* link = AddLink("e");
    // Keeps the upper 32 bits and replaces the lower 32 with an id under which no link can be
    // read.
    link->m_uuid = (link->m_uuid >> 32) << 32 | 0xFFFFF0u;
    EXPECT_FALSE(Fill(0, true));
    EXPECT_TRUE(Elevations().empty());
}

} // namespace RDBuilder_test
} // namespace
