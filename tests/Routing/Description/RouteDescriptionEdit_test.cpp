// Editing a description: positions completed to whole elements, link counts, cutting the
// travelled front (with its refusals leaving the tree whole) and appending another description.
#include <Routing/Description/RouteDescriptionImpl.h>

#include <Routing/Module/RouteIterator.h>
#include <Routing/Module/RouteWaypointData.h>
#include <Routing/TerrainProfile.h>

#include "support/AssertionLines.h"
#include "support/PlatformFixture.h"
#include "support/RouteDescriptionFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
namespace RouteDescriptionEdit_test {

// At(segment, element, link) gives an index with zero-based levels, and a link of -1 leaves that
// level unset. In kTwoSegments below, At(0, 1, 1) is link 2 and At(1, 1, 0) is link 4, since
// element 0 of each segment is the departure.
constexpr auto At = qortest::IndexAt;

// Links 1..5 of 100 m and 10 s each: a, b | c || d, e. Link 2 runs due east with a name beyond
// ASCII (the departure takes it as UTF-8), link 5 north.
const char* const kTwoSegments = R"(
    W 52.0 13.0
    W 52.002 13.001
    W 52.004 13.001
    S 0 1
    E 22
    E 10
    L 1 t=10,0,0 d=100,0,0 name=High_Street p=52.000,13.000 p=52.001,13.000
    L 2 t=10,0,0 d=100,0,0 name=Löw_Straße p=52.001,13.000 p=52.001,13.001
    E 24
    L 3 t=10,0,0 d=100,0,0 p=52.001,13.001 p=52.002,13.001
    S 1 2
    E 23
    E 25
    L 4 t=10,0,0 d=100,0,0 name=Ring p=52.002,13.001 p=52.003,13.001
    L 5 t=10,0,0 d=100,0,0 p=52.003,13.001 p=52.004,13.001
)";

// Each level is asked for its own valid flag, so an unset level prints as a dash instead of
// whatever number it holds.
std::string Text(const IRTIndex& i)
{
    auto level = [&](IRTIndex::ERTIValid flag, unsigned n) { return i.IsValid(flag) ? std::to_string(n) : "-"; };
    return "(" + level(IRTIndex::ERTISegment, i.GetSegment()) + "," + level(IRTIndex::ERTIRouteElement, i.GetRouteElement()) +
           "," + level(IRTIndex::ERTIRouteLink, i.GetRouteLink()) + ")";
}

// The tree as "direction:link ids" per element, segments apart by " | ".
std::string Tree(const CRouteDescription& d)
{
    // For kTwoSegments this gives "22 10:12 24:3 | 23 25:45", where 10:12 is direction 10 holding
    // links 1 and 2. The ids stand without a separator, which stays readable only while a test
    // keeps them to one digit.
    std::string out;
    for (const auto& s : d.GetSegments()) {
        if (!out.empty())
            out += " | ";
        // The segment's text is built on its own so that the check for a blank between elements
        // does not see the text of earlier segments.
        std::string segment;
        for (const auto& e : s->GetRouteElements()) {
            if (!segment.empty())
                segment += " ";
            segment += std::to_string(e->GetGuidance().GetGuidanceDirection().GetDirection());
            std::string ids;
            for (const auto& l : e->GetRouteLinks())
                ids += std::to_string(l->GetUUID());
            if (!ids.empty())
                segment += ":" + ids;
        }
        out += segment;
    }
    return out;
}

// Everything an erase may touch, for comparing with the state before a refused one.
std::string State(const CRouteDescription& d)
{
    // States are compared as whole strings. std::to_string writes six decimals, so a smaller
    // change in a coordinate or heading would not show.
    std::string out = Tree(d) + " total=" + std::to_string(d.GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll));
    for (const auto& s : d.GetSegments()) {
        // Element 0 is read next, so a segment without elements has to be passed over.
        if (s->GetRouteElements().empty())
            continue;
        const IRDGuidance& g = s->GetRouteElements()[0]->GetGuidance();
        out += " dep=" + std::to_string(g.GetCoordinate().GetLatitude()) + "," + std::to_string(g.GetCoordinate().GetLongitude()) +
               "/" + std::to_string(g.GetHeading());
        if (s->GetDeparture())
            out += "/" + std::string(s->GetDeparture()->GetName().GetString());
    }
    // Only the number of samples goes in, not their heights. It comes after the last departure, so
    // a search for the last " dep=" would pick it up as well if a profile were set.
    if (d.GetTerrainProfile())
        out += " samples=" + std::to_string(d.GetTerrainProfile()->GetElevations().size());
    return out;
}

// The conditions of the assertions logged, in order.
std::vector<std::string> AssertionTexts(const qortest::ScopedCaptureLog& log)
{
    std::vector<std::string> texts;
    // What follows the first bar of a line is kept. Without a bar, find gives npos, and adding one
    // wraps to 0, so the whole line is kept.
    for (const std::string& line : qortest::AssertionLines(log))
        texts.push_back(line.substr(line.find('|') + 1));
    return texts;
}

class DescriptionEdit : public qortest::PlatformTest {
protected:
    // The reference is to the object behind the entry's description pointer, not to the entry in
    // the vector, so a test can hold one description while it loads a second. A parse error is
    // only an EXPECT, because gtest's fatal assertions need a function returning void.
    CRouteDescription& Load(const char* text)
    {
        m_texts.push_back(qortest::DescriptionFromText(text));
        EXPECT_EQ(m_texts.back().error, "");
        return *m_texts.back().description;
    }
    // The tree goes back to the platform's heap before the platform stops.
    void TearDown() override
    {
        m_texts.clear();
        qortest::PlatformTest::TearDown();
    }
    std::vector<qortest::DescribedText> m_texts;
};

// With atStart the missing link becomes the element's first, otherwise its last. A link already
// set is kept unless force is given: At(0, 1, 0) asked for the end stays at 0 without force and
// becomes 1 with it, as that element holds links 0 and 1.
TEST_F(DescriptionEdit, NormalizeCompletesTheLinkInsideTheElement)
{
    const CRouteDescription& d = Load(kTwoSegments);
    struct Case {
        IRTIndex index;
        bool atStart, force;
        const char* expected;
    } cases[] = {
        {At(0, 1, -1), true, false, "(0,1,0)"},
        {At(0, 1, -1), false, false, "(0,1,1)"},
        {At(0, 1, 0), false, false, "(0,1,0)"},
        {At(0, 1, 0), false, true, "(0,1,1)"},
        {At(0, 1, 1), true, true, "(0,1,0)"},
        {At(1, 1, 1), true, false, "(1,1,1)"},
        // The departure element has no last link: the level stays unset, also when forced.
        {At(0, 0, -1), false, false, "(0,0,-)"},
        {At(1, 0, 3), false, true, "(1,0,-)"},
    };
    for (const Case& c : cases) {
        // NormalizeIndex writes into its argument, so it gets a copy and the case keeps the
        // original for the failure message.
        IRTIndex i = c.index;
        d.NormalizeIndex(i, c.atStart, c.force);
        EXPECT_EQ(Text(i), c.expected) << Text(c.index) << " atStart=" << c.atStart << " force=" << c.force;
    }

    // The form with two indices also puts them in route order. The pair comes in reversed here;
    // the earlier one is then completed to its first link and the later one to its last.
    IRTIndex first = At(1, 1, -1), second = At(0, 1, -1);
    d.NormalizeIndex(first, second, false);
    EXPECT_EQ(Text(first) + Text(second), "(0,1,0)(1,1,1)");
    // With force the set link 1 of the first index is pulled back to 0. The second index keeps 0,
    // because element 2 holds a single link and its last is also its first.
    first = At(0, 1, 1), second = At(0, 2, 0);
    d.NormalizeIndex(first, second, true);
    EXPECT_EQ(Text(first) + Text(second), "(0,1,0)(0,2,0)");
}

// The count is the number of steps from one link to the other, not the number of links touched.
// From link 1 to link 5 it is 4, and from link 3 to link 4 it is 1, because the second segment's
// departure lies between them but holds no link.
TEST_F(DescriptionEdit, LinkCountIsSymmetric)
{
    const CRouteDescription& d = Load(kTwoSegments);
    struct Case {
        IRTIndex a, b;
        uint32 expected;
    } cases[] = {
        {At(0, 1, 0), At(0, 1, 0), 0},
        {At(0, 1, 0), At(0, 1, 1), 1},
        {At(0, 2, 0), At(1, 1, 0), 1},
        {At(0, 1, 0), At(1, 1, 1), 4},
        // Unset links: from the first link of the earlier element, to the last of the later.
        {At(0, 1, -1), At(0, 1, -1), 1},
        {At(0, 1, -1), At(1, 1, -1), 4},
        {At(0, 2, -1), At(1, 1, 0), 1},
        // The route end counts nothing.
        {At(0, 1, 0), At(2, 1, 0), 0},
        {At(0, 1, 0), At(0, 3, 0), 0},
    };
    // Both orders are asked, so the result must not depend on which index lies further along the
    // route.
    for (const Case& c : cases) {
        EXPECT_EQ(d.GetRouteLinksCount(c.a, c.b), c.expected) << Text(c.a) << " " << Text(c.b);
        EXPECT_EQ(d.GetRouteLinksCount(c.b, c.a), c.expected) << Text(c.b) << " " << Text(c.a);
    }
}

// The index names the last link to go, and everything before it goes too. At(0, 1, 1) removes
// links 1 and 2 with their element, so 300 of the 500 m remain and the departure moves to where
// link 3 begins. When the cut falls on a segment boundary, the next segment keeps its own
// departure. Erasing the last link empties the tree but leaves the total at 500.
TEST_F(DescriptionEdit, EraseCutsTheTravelledFront)
{
    struct Case {
        const char* name;
        IRTIndex index;
        bool result;
        const char* tree;
        // The repaired departure: its coordinate's latitude and the waypoint's name; "" when the
        // first departure is to stay as it was.
        double departureLat;
        // Compared only where departureLat is not 0. In those rows an empty name means that the
        // new first link, 3 or 5, carries none.
        const char* departureName;
        uint32 total;
    } cases[] = {
        {"invalid index", IRTIndex(), false, "22 10:12 24:3 | 23 25:45", 0, "", 500},
        {"route end", At(2, 1, 0), false, "22 10:12 24:3 | 23 25:45", 0, "", 500},
        {"first link", At(0, 1, 0), true, "22 10:2 24:3 | 23 25:45", 52.001, "Löw Straße", 400},
        {"element's last link", At(0, 1, 1), true, "22 24:3 | 23 25:45", 52.001, "", 300},
        {"segment's last link", At(0, 2, 0), true, "23 25:45", 0, "", 200},
        {"inside the next segment", At(1, 1, 0), true, "23 25:5", 52.003, "", 100},
        {"last link", At(1, 1, 1), true, "", 0, "", 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRouteDescription& d = Load(kTwoSegments);
        d.PostProcess();
        // Taken after PostProcess, so that a refused erase is measured against the finished
        // description.
        const std::string before = State(d);
        // Holding a share keeps the waypoint alive through the erase, so the later comparison is
        // of the same object and not of an address used again.
        const pz::shared_ptr<IRouteWaypoint> secondDeparture = d.GetSegments()[1]->GetDeparture();
        // State writes one " dep=" part per segment, so the last one belongs to the second
        // segment. After the first segment is cut it is the only one left, and the two texts can
        // be compared directly.
        const std::string secondDepartureGuidance = State(d).substr(State(d).rfind(" dep="));
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(d.Erase(c.index, nullptr), c.result);
        EXPECT_EQ(Tree(d), c.tree);
        // An empty tree is left out of the shape check; it is the expected outcome of erasing the
        // last link.
        EXPECT_TRUE(d.GetSegments().empty() || d.CheckShape());
        EXPECT_EQ(d.GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll), c.total);
        if (!c.result) {
            EXPECT_EQ(State(d), before);
            // A refusal must log exactly one line at level 5. The count is an ASSERT because the
            // line is read right after it.
            const std::vector<qortest::LogLine> lines = log.Matching("<Routing><");
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].level, 5);
            EXPECT_NE(lines[0].text.find("> Invalid index"), std::string::npos) << lines[0].text;
            continue;
        }
        EXPECT_TRUE(qortest::AssertionLines(log).empty());
        // The checks below read segment 0, which is gone once the last link has been erased.
        if (d.GetSegments().empty())
            continue;
        const IRDSegment& first = *d.GetSegments()[0];
        const IRDGuidance& departure = first.GetRouteElements()[0]->GetGuidance();
        if (c.departureLat == 0) {
            // The next segment's departure as it was, post-processed only.
            EXPECT_EQ(first.GetDeparture(), secondDeparture);
            EXPECT_EQ(State(d).substr(State(d).rfind(" dep=")), secondDepartureGuidance);
            continue;
        }
        // Element 0 is the departure and has no links, so the route's new first link is the first
        // one of element 1.
        const IRDRouteLink& link = *first.GetRouteElements()[1]->GetRouteLinks()[0];
        EXPECT_DOUBLE_EQ(departure.GetCoordinate().GetLatitude(), c.departureLat);
        EXPECT_DOUBLE_EQ(departure.GetCoordinate().GetLatitude(), link.GetGeometryRaw()[0]->GetLatitude());
        EXPECT_DOUBLE_EQ(departure.GetCoordinate().GetLongitude(), link.GetGeometryRaw()[0]->GetLongitude());
        // The match leaves its result in the link, and the forward angle is read from there. It
        // therefore has to succeed before the heading can be compared.
        ASSERT_TRUE(link.Match(departure.GetCoordinate(), nullptr, 0x8));
        EXPECT_DOUBLE_EQ(departure.GetHeading(), link.GetMatchInformation().GetForwardAngle());
        EXPECT_EQ(std::string(first.GetDeparture()->GetName().GetString()), c.departureName);
    }
}

TEST_F(DescriptionEdit, EraseTakesTheDepartureHeadingAlongTheNewFirstLink)
{
    // Link 2 runs east and link 4 north: the headings differ by about a quarter turn.
    CRouteDescription& east = Load(kTwoSegments);
    ASSERT_TRUE(east.Erase(At(0, 1, 0), nullptr));
    CRouteDescription& north = Load(kTwoSegments);
    // The first erase drops segment 0 whole and leaves the next departure as it was. The second
    // cuts link 4, which forces a repaired departure that takes its heading from link 5. The &&
    // keeps the two in this order.
    ASSERT_TRUE(north.Erase(At(0, 2, 0), nullptr) && north.Erase(At(0, 1, 0), nullptr));
    const double e = east.GetSegments()[0]->GetRouteElements()[0]->GetGuidance().GetHeading();
    const double n = north.GetSegments()[0]->GetRouteElements()[0]->GetGuidance().GetHeading();
    EXPECT_NEAR(std::fabs(e - n), 90.0, 1.0) << e << " " << n;
}

// Both trees are refused only after the index itself has been accepted. In the first, the cut
// would leave link 3 behind an element 0 with direction 10. In the second, the way to link 1 leads
// over element 1, which is empty; that logs an assertion whose condition text is "false".
TEST_F(DescriptionEdit, RefusedEraseLeavesTheDescriptionWhole)
{
    struct Case {
        const char* name;
        const char* text;
        IRTIndex index;
        const char* logged;
        bool assertion;
    } cases[] = {
        // The cut ends inside a segment whose element 0 is no departure.
        {"no departure to repair", R"(
            S
            E 22
            E 10
            L 1 d=100,0,0 p=52.0,13.0 p=52.001,13.0
            S
            E 10
            E 25
            L 2 d=100,0,0 p=52.001,13.0 p=52.002,13.0
            L 3 d=100,0,0 p=52.002,13.0 p=52.003,13.0
         )",
         At(1, 1, 0), "> Invalid structure", false},
        // An element on the way holds no link.
        {"element without links", R"(
            S
            E 22
            E 10
            E 25
            L 1 d=100,0,0 p=52.0,13.0 p=52.001,13.0
            L 2 d=100,0,0 p=52.001,13.0 p=52.002,13.0
         )",
         At(0, 2, 0), nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRouteDescription& d = Load(c.text);
        d.PostProcess();
        // The profile is there so that samples cut before the refusal would show: State must still
        // read samples=16 afterwards.
        d.m_terrainProfile = new CTerrainProfile(20, 0.0f);
        for (int i = 0; i < 16; ++i)
            d.m_terrainProfile->m_elevations.push_back(float(i));
        const std::string before = State(d);
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(d.Erase(c.index, nullptr));
        EXPECT_EQ(State(d), before);
        // A row without expected text relies on the assertion check below instead.
        if (c.logged) {
            const std::vector<qortest::LogLine> lines = log.Matching(c.logged);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].level, 5);
            EXPECT_NE(lines[0].text.find("<Routing><"), std::string::npos);
        }
        EXPECT_EQ(AssertionTexts(log), c.assertion ? std::vector<std::string>{"false"} : std::vector<std::string>{});
    }
}

TEST_F(DescriptionEdit, EraseCutsTheTerrainProfileWithTheRoute)
{
    CRouteDescription& d = Load(kTwoSegments);
    d.PostProcess();
    d.m_terrainProfile = new CTerrainProfile(20, 0.0f);
    // Samples 0 to 25 span the 500 m in 25 steps of 20 m. Each holds its own number, so the value
    // at the front tells how many were cut: 200 m go, which is 10 samples, and 26 - 10 = 16
    // remain.
    for (int i = 0; i <= 25; ++i)
        d.m_terrainProfile->m_elevations.push_back(float(i));
    // 500 m to 300 m at 20 m spacing: the first ten samples go.
    ASSERT_TRUE(d.Erase(At(0, 1, 1), nullptr));
    ASSERT_EQ(d.GetTerrainProfile()->GetElevations().size(), 16u);
    EXPECT_EQ(d.GetTerrainProfile()->GetElevations().front(), 10.0f);
}

TEST_F(DescriptionEdit, EraseLinkByLinkWalksTheWholeRoute)
{
    // The navigation pattern: the first link again and again, down to nothing.
    CRouteDescription& d = Load(kTwoSegments);
    // The same index works at each step because the front link sits in element 1 behind the
    // departure. Link 2 takes its element with it, link 3 its whole segment, and link 5 the rest
    // of the tree.
    const char* const expected[] = {"22 10:2 24:3 | 23 25:45", "22 24:3 | 23 25:45", "23 25:45", "23 25:5", ""};
    for (const char* tree : expected) {
        ASSERT_TRUE(d.Erase(At(0, 1, 0), nullptr));
        EXPECT_EQ(Tree(d), tree);
    }
    EXPECT_FALSE(d.IsValid());
    // Once nothing is left, the same call is refused, so a caller repeating it gets false as the
    // sign to stop.
    EXPECT_FALSE(d.Erase(At(0, 1, 0), nullptr));
}

const char* const kOneLeg = R"(
    W 52.0 13.0
    W 52.01 13.0
    S 0 1
    E 22
    E 10
    L 1
    E 25
    L 2
)";
// Direction 11 and links 3 and 4 do not occur in kOneLeg, so a joined tree shows which side each
// part came from.
const char* const kOtherLeg = R"(
    W 52.01 13.0
    W 52.02 13.0
    S 0 1
    E 22
    E 11
    L 3
    E 25
    L 4
)";

// Navigation mode starts switched on, so that a test can see which waypoints the append switches
// off.
pz::shared_ptr<IRouteWaypoint> Waypoint(uint32 id)
{
    pz::shared_ptr<CRouteWaypoint> w = pz::make_shared<CRouteWaypoint>(id);
    w->SetNavigationMode(true);
    return w;
}

TEST_F(DescriptionEdit, AppendEmptyOnEitherSide)
{
    CRouteDescription empty;
    const CRouteDescription& leg = Load(kOneLeg);
    // Appending to a description without segments is refused, and it stays empty instead of taking
    // over the other's content.
    EXPECT_FALSE(empty.AppendDescription(leg, nullptr, true));
    EXPECT_FALSE(empty.IsValid());
    CRouteDescription& target = Load(kOneLeg);
    CRouteWaypointData waypoints;
    waypoints.m_waypoints = {Waypoint(7), Waypoint(8)};
    // One target serves both modes, because appending an empty description reports success and
    // changes nothing.
    for (bool separate : {true, false}) {
        EXPECT_TRUE(target.AppendDescription(empty, &waypoints, separate));
        EXPECT_EQ(Tree(target), "22 10:1 25:2");
        // The target was loaded last, so m_texts.back() is its text. The segment still departs
        // from that text's waypoint and not from waypoint 7 of the list passed in.
        EXPECT_EQ(target.GetSegments()[0]->GetDeparture(), m_texts.back().waypoints[0]);
        EXPECT_TRUE(waypoints.m_waypoints[1]->GetNavigationMode());
    }
}

TEST_F(DescriptionEdit, AppendSeparateSegmentsSharesThem)
{
    CRouteDescription& d = Load(kOneLeg);
    const CRouteDescription& other = Load(kOtherLeg);
    CRouteWaypointData waypoints;
    // Segment k runs from waypoint k to waypoint k + 1, so two segments need three waypoints.
    waypoints.m_waypoints = {Waypoint(0), Waypoint(1), Waypoint(2)};
    qortest::ScopedCaptureLog log;
    ASSERT_TRUE(d.AppendDescription(other, &waypoints, true));
    EXPECT_TRUE(qortest::AssertionLines(log).empty());
    EXPECT_EQ(Tree(d), "22 10:1 25:2 | 22 11:3 25:4");
    // The segment is shared and not copied. The waypoints set on it through d are therefore seen
    // through the other description too.
    EXPECT_EQ(d.GetSegments()[1], other.GetSegments()[0]);
    EXPECT_EQ(Tree(other), "22 11:3 25:4");
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(d.GetSegments()[k]->GetDeparture(), waypoints.m_waypoints[k]) << k;
        EXPECT_EQ(d.GetSegments()[k]->GetDestination(), waypoints.m_waypoints[k + 1]) << k;
    }
    // Only the route's start keeps navigating.
    const bool expected[] = {true, false, false};
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(waypoints.m_waypoints[k]->GetNavigationMode(), expected[k]) << k;
}

TEST_F(DescriptionEdit, AppendJoinsTheOtherFirstSegment)
{
    CRouteDescription& d = Load(kOneLeg);
    const CRouteDescription& other = Load(kOtherLeg);
    // Fetched before the append, because the join is expected to put this waypoint into the list
    // in place of the second entry.
    const pz::shared_ptr<IRouteWaypoint> destination = other.GetSegments()[0]->GetDestination();
    CRouteWaypointData waypoints;
    waypoints.m_waypoints = {Waypoint(0), Waypoint(1)};
    const pz::shared_ptr<IRouteWaypoint> start = waypoints.m_waypoints[0];
    qortest::ScopedCaptureLog log;
    ASSERT_TRUE(d.AppendDescription(other, &waypoints, false));
    EXPECT_TRUE(qortest::AssertionLines(log).empty());
    // This one's elements without its arrival, then the other's without its departure; the
    // arrival's links lead into the other's first element.
    EXPECT_EQ(Tree(d), "22 10:1 11:23 25:4");
    EXPECT_TRUE(d.CheckShape());
    ASSERT_EQ(d.GetSegments().size(), 1u);
    // The element is the other description's own object. Link 2, put in front of link 3 here,
    // therefore shows in the other tree as well.
    EXPECT_EQ(d.GetSegments()[0]->GetRouteElements()[2], other.GetSegments()[0]->GetRouteElements()[1]);
    EXPECT_EQ(waypoints.m_waypoints[0], start);
    EXPECT_EQ(waypoints.m_waypoints[1], destination);
    EXPECT_EQ(d.GetSegments()[0]->GetDeparture(), start);
    EXPECT_EQ(d.GetSegments()[0]->GetDestination(), destination);
    EXPECT_TRUE(start->GetNavigationMode());
    EXPECT_FALSE(destination->GetNavigationMode());
}

// Inconsistent input is reported through assertions, but the append still goes through and returns
// true. In the first row 23:23 means direction 23 with links 2 and 3. In the last row one waypoint
// cannot supply both ends of the joined segment, so two conditions fail.
TEST_F(DescriptionEdit, AppendReportsInconsistentInput)
{
    struct Case {
        const char* name;
        const char* self;
        const char* other;
        size_t waypoints;
        const char* tree;
        std::vector<std::string> assertions;
    } cases[] = {
        {"other's second element departs", kOneLeg, "S\nE 22\nE 23\nL 3\nE 25\nL 4\n", 2, "22 10:1 23:23 25:4",
         {"!pFirstElementOld->GetGuidance().GetGuidanceDirection().IsDeparture()"}},
        {"this one's element before the arrival arrives", "S\nE 22\nE 24\nL 1\nE 25\nL 2\n", kOtherLeg, 2,
         "22 24:1 11:23 25:4", {"!pLastElementNew->GetGuidance().GetGuidanceDirection().IsDestination()"}},
        {"one waypoint", kOneLeg, kOtherLeg, 1, "22 10:1 11:23 25:4",
         {"pWaypoints->GetWaypoints().size() > 1", "unWpNum < pWaypoints->GetWaypoints().size()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRouteDescription& d = Load(c.self);
        const CRouteDescription& other = Load(c.other);
        CRouteWaypointData waypoints;
        for (size_t k = 0; k < c.waypoints; ++k)
            waypoints.m_waypoints.push_back(Waypoint(uint32(k)));
        qortest::ScopedCaptureLog log;
        EXPECT_TRUE(d.AppendDescription(other, &waypoints, false));
        EXPECT_EQ(Tree(d), c.tree);
        EXPECT_EQ(AssertionTexts(log), c.assertions);
    }

    // Two segments onto one with two waypoints: the second segment's destination is missing.
    CRouteDescription& d = Load(kOneLeg);
    // The joined string is a temporary that lives until the end of this statement, which is enough
    // because Load has parsed it by then.
    const CRouteDescription& other = Load((std::string(kOtherLeg) + "S 1 0\nE 23\nE 25\nL 5\n").c_str());
    CRouteWaypointData waypoints;
    waypoints.m_waypoints = {Waypoint(0), Waypoint(1)};
    qortest::ScopedCaptureLog log;
    EXPECT_TRUE(d.AppendDescription(other, &waypoints, false));
    // Only the other's first segment is joined; its second follows as a segment of its own. The
    // two segments would need three waypoints, so one assertion is logged, while the second
    // departure still gets the last waypoint given.
    EXPECT_EQ(Tree(d), "22 10:1 11:23 25:4 | 23 25:5");
    EXPECT_EQ(AssertionTexts(log), std::vector<std::string>{"unWpNum < pWaypoints->GetWaypoints().size()"});
    EXPECT_EQ(d.GetSegments()[1]->GetDeparture(), waypoints.m_waypoints[1]);
}

} // namespace RouteDescriptionEdit_test
} // namespace
