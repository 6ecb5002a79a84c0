// The description's post-processing over small trees: the route's split flag, waypoint types and
// directions, boxes and coordinate counts, link and element remainders with turn costs, headings
// carried over waypoints, the timetable of the walks of a timed public-transport route, a second
// run, and the destination remainders read again after the tree changed.
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/RouteIteratorRLEx.h>
#include <Routing/Module/RouteWaypoint.h>

#include "support/PlatformFixture.h"
#include "support/RouteDescriptionFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace RouteDescriptionPostProcess_test {

constexpr size_t kWhole = IRouteDescription::kRLExWholeRoute;

// Prints time, then distance, each as unrestricted, restricted at the beginning, restricted at the
// end: "67,1,2s/600,5,7m". The flags add text only when they are off, so a plain result is both
// split and valid.
std::string TD(const IRDTimeDistance& td)
{
    const CRDTimeDistance& c = static_cast<const CRDTimeDistance&>(td);
    std::ostringstream out;
    out << c.m_nUnrestrictedTimeS << "," << c.m_nRestrictedBeginTimeS << "," << c.m_nRestrictedEndTimeS << "s/"
        << c.m_nUnrestrictedDistanceM << "," << c.m_nRestrictedBeginDistanceM << "," << c.m_nRestrictedEndDistanceM << "m"
        << (c.m_bSplit ? "" : " unsplit") << (c.m_bValid ? "" : " invalid");
    return out.str();
}

// The order is left, top, right, bottom. Top holds the smaller y here, because latitude grows
// upwards and the box keeps its minimum in top.
std::string Box(const pz::Envelope<int>& e)
{
    std::ostringstream out;
    out << "[" << e.left << "," << e.top << "," << e.right << "," << e.bottom << "]";
    return out.str();
}

// Owns one description tree at a time, read from a short text. S opens a segment with optional
// departure and destination waypoint indices, E an element with its direction, and L a link with
// time, distance, turn cost and shape. Waypoints and shape points give latitude before longitude.
class PostProcess : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        // The tree and its waypoints are released while the platform is still up.
        m_text.description.reset();
        m_text.waypoints.clear();
        qortest::PlatformTest::TearDown();
    }
    // Replaces the tree of the previous call, so references taken from that tree must not be used
    // after it.
    CRouteDescription& Load(const std::string& text)
    {
        m_text = qortest::DescriptionFromText(text);
        EXPECT_EQ(m_text.error, "");
        return *m_text.description;
    }
    CRouteDescription& D() { return *m_text.description; }
    // This and the two accessors below cast without a check and do not test the index, so a test
    // must ask only for nodes its text has created.
    CRDSegment& Segment(size_t s) { return static_cast<CRDSegment&>(*D().m_segments[s]); }
    CRDRouteElement& Element(size_t s, size_t e)
    {
        return static_cast<CRDRouteElement&>(*Segment(s).m_routeElements[e]);
    }
    CRDRouteLink& Link(size_t s, size_t e, size_t l)
    {
        return static_cast<CRDRouteLink&>(*Element(s, e).m_routeLinks[l]);
    }
    // Every number the post-processing writes, in tree order.
    std::string Dump()
    {
        std::ostringstream out;
        out << TD(D().m_timeDistance) << Box(D().m_envelope) << D().m_routeLinkMaxNumberOfCoordinates << "\n";
        for (size_t s = 0; s < D().m_segments.size(); ++s) {
            CRDSegment& segment = Segment(s);
            out << "S " << TD(segment.m_timeDistance) << Box(segment.m_envelope)
                << segment.m_ptInformation.m_departureTime.GetTime() << "-"
                << segment.m_ptInformation.m_arrivalTime.GetTime() << "\n";
            for (size_t e = 0; e < segment.m_routeElements.size(); ++e) {
                CRDRouteElement& element = Element(s, e);
                out << " E " << element.m_guidance.m_guidanceDirection.GetDirection() << " "
                    << element.m_guidance.m_heading << " " << TD(element.m_timeDistance) << " "
                    << TD(element.m_nextDestinationTD) << " " << TD(element.m_finalDestinationTD)
                    << Box(element.m_envelope) << "\n";
                for (size_t l = 0; l < element.m_routeLinks.size(); ++l)
                    out << "  L " << TD(Link(s, e, l).m_nextRouteElementTD) << Box(Link(s, e, l).m_envelope) << "\n";
            }
        }
        return out.str();
    }

    qortest::DescribedText m_text;
};

// Restricted parts are kept only where they lie at the very start or end of the route.
TEST_F(PostProcess, RouteSplitFlagFollowsRestrictionsAtInnerSegmentBoundaries)
{
    // Only boundaries between segments count. In the second case the 5 at the start of link 2 lies
    // inside the route, so the route total loses its split, while the same 5 on the very first
    // link does no harm.
    const struct {
        const char* name;
        const char* text;
        bool split;
    } cases[] = {
        {"one segment, restricted at both ends", "S\nE 22\nE 10\nL 1 d=10,5,0\nL 2 d=10,0,5\n", true},
        {"second segment starts restricted", "S\nE 22\nE 24\nL 1 d=10,0,0\nS\nE 23\nE 25\nL 2 d=10,5,0\n", false},
        {"first segment ends restricted", "S\nE 22\nE 24\nL 1 d=10,0,5\nS\nE 23\nE 25\nL 2 d=10,0,0\n", false},
        {"restricted only at the route's ends",
         "S\nE 22\nE 24\nL 1 d=10,5,0\nL 2 d=10,0,0\nS\nE 23\nE 25\nL 3 d=10,0,0\nL 4 d=10,0,5\n", true},
    };
    for (const auto& c : cases) {
        CRouteDescription& d = Load(c.text);
        ASSERT_TRUE(d.PostProcess()) << c.name;
        EXPECT_EQ(d.m_timeDistance.m_bSplit, c.split) << c.name;
        // A ratio of -1.0 is the answer of a total that is not split.
        EXPECT_EQ(d.GetTimeDistance().GetRestrictedBeginEndRatio() == -1.0, !c.split) << c.name;
        // Below the route level every total keeps its split.
        const CRDRouteElement& first = Element(0, 1);
        EXPECT_TRUE(first.m_timeDistance.m_bSplit && first.m_nextDestinationTD.m_bSplit) << c.name;
        EXPECT_TRUE(Segment(0).m_timeDistance.m_bSplit) << c.name;
        // This remainder runs to the end of the route and so takes over the route's flag, while
        // the one to the next destination stays within its segment and keeps the split.
        EXPECT_EQ(first.m_finalDestinationTD.m_bSplit, c.split) << c.name;
    }
}

// Legs with waypoints of their own, and legs sharing them as the pipeline hands them over: a
// shared waypoint ends as the next leg's departure, after the leg before it took its arrival form.
TEST_F(PostProcess, WaypointTypesAndWaypointDirections)
{
    using W = IRouteWaypoint;
    // The types are listed per leg, departure first and destination second, as they stand once the
    // whole run is over.
    const struct {
        const char* name;
        const char* legs;
        W::EType types[3][2];
    } cases[] = {
        {"own waypoints",
         "S 0 1",
         {{W::ETRouteDeparture, W::ETSegmentDestination},
          {W::ETSegmentDeparture, W::ETSegmentDestination},
          {W::ETSegmentDeparture, W::ETRouteDestination}}},
        {"shared waypoints",
         "S 0 0",
         {{W::ETRouteDeparture, W::ETSegmentDeparture},
          {W::ETSegmentDeparture, W::ETSegmentDeparture},
          {W::ETSegmentDeparture, W::ETRouteDestination}}},
    };
    for (const auto& c : cases) {
        const bool own = std::string(c.legs) == "S 0 1";
        std::string text;
        // Six waypoints are written in both cases. Legs of their own use all of them, and shared
        // legs use only 0 to 3.
        for (int w = 0; w < 6; ++w)
            text += "W 52." + std::to_string(w) + " 13.0\n";
        for (int leg = 0; leg < 3; ++leg) {
            // With own waypoints leg 1 runs from 2 to 3. With shared ones it runs from 1 to 2, and
            // waypoint 1 is also the destination of leg 0.
            const int from = own ? 2 * leg : leg, to = own ? 2 * leg + 1 : leg + 1;
            // Each leg is written as if it were a whole route, starting with 22 and ending with
            // 25. The post-processing has to rewrite the inner ends.
            text += "S " + std::to_string(from) + " " + std::to_string(to) + "\nE 22\nE 10\nL 1\nE 25\nL 2\n";
        }
        Load(text);
        ASSERT_TRUE(D().PostProcess());
        // Only the route's first departure keeps 22 and only its last arrival keeps 25. At the
        // inner waypoints the arrival becomes 24 and the departure 23.
        const std::vector<std::pair<uint32, uint32>> directions = {{22, 24}, {23, 24}, {23, 25}};
        for (size_t s = 0; s < 3; ++s) {
            EXPECT_EQ(Segment(s).m_departure->GetType(), c.types[s][0]) << c.name << " " << s;
            EXPECT_EQ(Segment(s).m_destination->GetType(), c.types[s][1]) << c.name << " " << s;
            EXPECT_EQ(uint32(Element(s, 0).m_guidance.m_guidanceDirection.GetDirection()), directions[s].first)
                << c.name << " " << s;
            EXPECT_EQ(uint32(Element(s, 2).m_guidance.m_guidanceDirection.GetDirection()), directions[s].second)
                << c.name << " " << s;
            EXPECT_EQ(uint32(Element(s, 1).m_guidance.m_guidanceDirection.GetDirection()), 10u) << "not a waypoint's";
        }
    }
}

// Map units are degrees times 3,200,000, rounded half away from zero.
TEST_F(PostProcess, BoxesCoverWaypointsAndShapesAndAnEmptyElementWidensNothing)
{
    Load(R"(
        W 0.5 -0.25
        W 1.0 1.0
        S 0 1
        E 22
        E 10
        L 1 p=0.1,0.1 p=0.2,0.3 p=0.15,0.2
        L 2 p=0.2,0.3 p=0.4,0.5 p=0.3,0.3
        E 10
        E 25
        L 3 p=0.4,0.5 p=0.5,0.6 p=0.6,0.7 p=0.7,0.8 p=-0.1,0.9
    )");
    // An element without links stands between the two with links.
    ASSERT_TRUE(D().PostProcess());
    // The links have 3, 3 and 5 points, and the route keeps the largest count, not the sum.
    EXPECT_EQ(D().GetRouteLinkMaxNumberOfCoordinates(), 5u);
    // Longitudes 0.1 to 0.3 give x from 320000 to 960000, and latitudes 0.1 to 0.2 give y from
    // 320000 to 640000. The extremes come from the second point, not the last, so every point has
    // to be looked at.
    EXPECT_EQ(Box(Link(0, 1, 0).m_envelope), "[320000,320000,960000,640000]");
    EXPECT_EQ(Box(Element(0, 1).m_envelope), "[320000,320000,1600000,1280000]");
    EXPECT_EQ(Box(Element(0, 2).m_envelope), "[0,0,0,0]");
    EXPECT_EQ(TD(Element(0, 2).m_timeDistance), "0,0,0s/0,0,0m invalid");
    // x from -0.25 (waypoint 0) to 1.0, y from -0.1 (link 3) to 1.0.
    EXPECT_EQ(Box(Segment(0).m_envelope), "[-800000,-320000,3200000,3200000]");
    EXPECT_EQ(Box(D().m_envelope), Box(Segment(0).m_envelope));

    // Half a unit rounds away from zero either side.
    Load("W 0 0\nW 0 0\nS 0 1\nE 22\nE 25\nL 1 p=0.00000015625,-0.00000015625 p=0.0000005,0.0000005\n");
    ASSERT_TRUE(D().PostProcess());
    EXPECT_EQ(Box(Link(0, 1, 0).m_envelope), "[-1,1,2,2]");
}

TEST_F(PostProcess, LinkRemaindersAndTotalsCountTurnCosts)
{
    Load(R"(
        S
        E 22
        E 10
        L 1 t=10,1,0 d=100,5,0 cost=3
        L 2 t=20,0,0 d=200,0,0 cost=4
        L 3 t=30,0,2 d=300,0,7
        E 25
        L 4 t=5,0,0 d=50,0,0 cost=1
    )");
    ASSERT_TRUE(D().PostProcess());
    // Nothing follows the last link of an element, so its remainder is invalid, not merely zero.
    EXPECT_EQ(TD(Link(0, 1, 2).m_nextRouteElementTD), "0,0,0s/0,0,0m invalid") << "the last link";
    EXPECT_EQ(TD(Link(0, 1, 1).m_nextRouteElementTD), "30,0,2s/300,0,7m");
    // The element total minus the first link's time, distance and turn cost.
    EXPECT_EQ(TD(Link(0, 1, 0).m_nextRouteElementTD), "54,0,2s/500,0,7m");
    // The links take 10 + 20 + 30 = 60 seconds and the turn costs add 3 + 4 = 7. Costs go into the
    // unrestricted time only and leave the restricted parts and the distance alone.
    EXPECT_EQ(TD(Element(0, 1).m_timeDistance), "67,1,2s/600,5,7m");
    EXPECT_EQ(TD(Element(0, 2).m_timeDistance), "6,0,0s/50,0,0m");
    // The remainder at an element includes the element itself: 67 + 6 = 73 seconds and 600 + 50 =
    // 650 metres.
    EXPECT_EQ(TD(Element(0, 1).m_nextDestinationTD), "73,1,2s/650,5,7m");
    EXPECT_EQ(TD(Element(0, 2).m_finalDestinationTD), "6,0,0s/50,0,0m");
    EXPECT_EQ(TD(Segment(0).m_timeDistance), "73,1,2s/650,5,7m");
    EXPECT_EQ(TD(D().m_timeDistance), "73,1,2s/650,5,7m");
    EXPECT_EQ(TD(Element(0, 0).m_timeDistance), "0,0,0s/0,0,0m invalid") << "the departure holds no link";
}

TEST_F(PostProcess, HeadingsCarryOverWaypoints)
{
    // A heading of 1000.0 stands for a missing one. Arrival 0 and departure 1 are the two sides of
    // the same waypoint, and a known value on one side fills the other.
    const struct {
        const char* name;
        double departure0, arrival0, departure1, arrival1;
        double wantArrival0, wantDeparture1;
    } cases[] = {
        {"forward fills a departure", 10.0, 90.0, 1000.0, 30.0, 90.0, 90.0},
        {"backward fills an arrival", 10.0, 1000.0, 45.0, 30.0, 45.0, 45.0},
        {"both missing stay missing", 10.0, 1000.0, 1000.0, 30.0, 1000.0, 1000.0},
        {"both known stay", 10.0, 90.0, 45.0, 30.0, 90.0, 45.0},
    };
    for (const auto& c : cases) {
        Load("S\nE 22\nE 24\nL 1\nS\nE 23\nE 25\nL 2\n");
        Element(0, 0).m_guidance.m_heading = c.departure0;
        Element(0, 1).m_guidance.m_heading = c.arrival0;
        Element(1, 0).m_guidance.m_heading = c.departure1;
        Element(1, 1).m_guidance.m_heading = c.arrival1;
        ASSERT_TRUE(D().PostProcess());
        EXPECT_EQ(Element(0, 1).m_guidance.m_heading, c.wantArrival0) << c.name;
        EXPECT_EQ(Element(1, 0).m_guidance.m_heading, c.wantDeparture1) << c.name;
        // The route's own departure has no leg before it and keeps its value.
        EXPECT_EQ(Element(0, 0).m_guidance.m_heading, c.departure0) << c.name;
    }
}

// walk 60 s | ride 10:00:00-10:20:00 | walk 30 s | ride 10:25:00-10:40:00 | walk 20 s, leaving at
// 09:58:00.
TEST_F(PostProcess, TimedPublicTransportGivesTheWalksTheTimetable)
{
    Load(R"(
        S
        E 22
        E 24
        L 1 t=60,0,0 d=80,0,0
        S
        E 23 type=1
        E 24 type=1
        L 2 t=1,0,0 d=9000,0,0
        S
        E 23
        E 24
        L 3 t=30,0,0 d=40,0,0
        S
        E 23 type=1
        E 24 type=1
        L 4 t=1,0,0 d=7000,0,0
        S
        E 23
        E 25
        L 5 t=20,0,0 d=25,0,0
    )");
    // Times are counted in microseconds. The hours and minutes given to at() are offsets from t0,
    // not real times of day, and only their differences matter below.
    const int64 s = 1000000, t0 = int64(1800000000) * s;
    auto at = [&](int h, int m) { return pz::Time(int64(t0 + (h * 3600 + m * 60) * s)); };
    D().m_departureTime = at(9, 58);
    // Type 1 marks the rides and 0 the walks. The walks get no times here, since filling them in
    // is what the run is tested for.
    const uint32 types[] = {0, 1, 0, 1, 0};
    for (size_t k = 0; k < 5; ++k)
        Segment(k).m_segmentType = types[k];
    Segment(1).m_ptInformation.m_departureTime = at(10, 0);
    Segment(1).m_ptInformation.m_arrivalTime = at(10, 20);
    Segment(3).m_ptInformation.m_departureTime = at(10, 25);
    Segment(3).m_ptInformation.m_arrivalTime = at(10, 40);
    // The builder's own figures of the rides, kept and summed into the route's distance.
    Segment(1).m_timeDistance.Assign(1200, 9000);
    Segment(3).m_timeDistance.Assign(900, 7000);
    ASSERT_TRUE(D().PostProcess());

    auto times = [&](size_t k) {
        return std::make_pair(Segment(k).m_ptInformation.m_departureTime.GetTime(),
                              Segment(k).m_ptInformation.m_arrivalTime.GetTime());
    };
    // The walk is placed backwards from the ride it leads to, so it starts at 09:59:00 and not at
    // the route's departure of 09:58:00.
    EXPECT_EQ(times(0), std::make_pair(at(10, 0).GetTime() - 60 * s, at(10, 0).GetTime())) << "first walk";
    // The ride before ends at 10:20:00, yet this walk runs from 10:24:30 to 10:25:00. The waiting
    // time therefore lies before the walk, not after it.
    EXPECT_EQ(times(2), std::make_pair(at(10, 25).GetTime() - 30 * s, at(10, 25).GetTime())) << "middle walk";
    // No ride follows the last walk, so it is placed forwards from the arrival of the ride before
    // it.
    EXPECT_EQ(times(4), std::make_pair(at(10, 40).GetTime(), at(10, 40).GetTime() + 20 * s)) << "last walk";

    // 60 s + 40 min + 20 s; the distance sums every segment.
    EXPECT_EQ(D().GetTimeDistance().GetTimeS(IRDTimeDistance::ETDTAll), 60u + 2400u + 20u);
    EXPECT_EQ(D().GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll), 80u + 9000u + 40u + 7000u + 25u);
    // Remainders follow the timetable: from the first ride's start 40 min + 20 s are left, from
    // the second's 15 min + 20 s, and the last walk's own 20 s at its start.
    EXPECT_EQ(Element(0, 1).m_finalDestinationTD.GetTimeS(IRDTimeDistance::ETDTAll), 2480u);
    EXPECT_EQ(Element(1, 0).m_finalDestinationTD.GetTimeS(IRDTimeDistance::ETDTAll), 2420u);
    EXPECT_EQ(Element(3, 0).m_finalDestinationTD.GetTimeS(IRDTimeDistance::ETDTAll), 920u);
    EXPECT_EQ(Element(4, 1).m_finalDestinationTD.GetTimeS(IRDTimeDistance::ETDTAll), 20u);
    EXPECT_EQ(Element(4, 1).m_nextDestinationTD.GetTimeS(IRDTimeDistance::ETDTAll), 20u);
}

TEST_F(PostProcess, UntimedPublicTransportKeepsTheRidesOutOfTheTotals)
{
    Load("S\nE 22\nE 24\nL 1 t=60,0,0 d=80,0,0\nS\nE 23 type=1\nE 25 type=1\nL 2 t=1,0,0 d=9000,0,0\n");
    Segment(0).m_segmentType = 0;
    Segment(1).m_segmentType = 1;
    Segment(1).m_timeDistance.Assign(1200, 9000);
    ASSERT_TRUE(D().PostProcess());
    // Without a timetable the route total is the walk alone. Neither the 1200 seconds set on the
    // ride nor the 1 second of its link is counted.
    EXPECT_EQ(TD(D().m_timeDistance), "60,0,0s/80,0,0m");
    EXPECT_EQ(TD(Segment(1).m_timeDistance), "1200,0,0s/9000,0,0m") << "the builder's figures stay";
    // The walk is given no times either, as there is no ride time to place it by.
    EXPECT_EQ(Segment(0).m_ptInformation.m_arrivalTime.GetTime(), 0);
}

TEST_F(PostProcess, ASecondRunGivesTheSameTreeAndNothingIsAllocated)
{
    Load(R"(
        W 52.0 13.0
        W 52.1 13.1
        W 52.2 13.2
        S 0 1
        E 22
        E 10
        L 1 t=10,1,0 d=100,5,0 cost=3 p=52.0,13.0 p=52.05,13.05
        E 25
        L 2 t=20,0,0 d=200,0,0 p=52.05,13.05 p=52.1,13.1
        S 1 2
        E 22
        E 25
        L 3 t=30,0,2 d=300,0,7 p=52.1,13.1 p=52.2,13.2
    )");
    // Both sides of the inner waypoint lack a heading and must still lack it after two runs, and
    // the 80 at the route's end must not move backwards. The directions, in contrast, are already
    // rewritten when the second run starts.
    Element(0, 2).m_guidance.m_heading = 1000.0;
    Element(1, 0).m_guidance.m_heading = 1000.0;
    Element(1, 1).m_guidance.m_heading = 80.0;
    ASSERT_TRUE(D().PostProcess());
    const std::string once = Dump();
    {
        // Only the second run is counted, as the first may still need memory that it then keeps.
        // The scope closes before Dump, whose strings allocate on their own.
        qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
        ASSERT_TRUE(D().PostProcess());
        EXPECT_EQ(counting.Requests(), 0u);
    }
    EXPECT_EQ(Dump(), once);
}

// The remainders behind the destination values are derived once and cached; after the tree
// changed and was post-processed again, navigation must read the new distances.
TEST_F(PostProcess, DestinationValuesFollowTheTreeAfterAChange)
{
    Load(R"(
        S
        E 22
        E 10
        L 1 t=10,0,0 d=100,0,0
        E 25
        L 2 t=20,0,0 d=200,0,0
    )");
    ASSERT_TRUE(D().PostProcess());
    // Reading the values here matters: it fills the cache from the first tree, so the checks after
    // the changes would show a cache that was not renewed.
    EXPECT_EQ(D().beginRLEx(0, 1, 0).getDistanceToDest(), 300u);
    EXPECT_EQ(D().beginRLEx(0, 2, 0).getDistanceToDest(), 200u);

    // A further leg behind the route: every element's distance to the destination grows.
    qortest::DescribedText more = qortest::DescriptionFromText("S\nE 23\nE 25\nL 3 t=5,0,0 d=50,0,0\n");
    ASSERT_EQ(more.error, "");
    // The segment is now held by both descriptions, and the next run writes into that same object.
    D().m_segments.push_back(more.description->m_segments.front());
    ASSERT_TRUE(D().PostProcess());
    // 100 + 200 + 50 metres, and 10 + 20 + 5 seconds below.
    EXPECT_EQ(D().beginRLEx(0, 1, 0).getDistanceToDest(), 350u);
    EXPECT_EQ(D().beginRLEx(0, 1, 0).getTimeToDest(), 35u);

    // The first link cut away, as the erase of a driven part does.
    Segment(0).m_routeElements.erase(Segment(0).m_routeElements.begin() + 1);
    ASSERT_TRUE(D().PostProcess());
    // 200 metres of link 2 and 50 of the added leg are left.
    EXPECT_EQ(D().beginRLEx(0, 1, 0).getDistanceToDest(), 250u);
    // At the end of segment 0 only the added leg is still ahead.
    EXPECT_EQ(D().endRLEx(0).getDistanceToDest(), 50u);
    more.description.reset();
}

} // namespace RouteDescriptionPostProcess_test
} // namespace
