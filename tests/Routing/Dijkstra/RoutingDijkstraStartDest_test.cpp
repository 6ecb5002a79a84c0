// The first queue entries of a search: the waypoints' parts of their links, the access
// directions, the links nearest to a waypoint with their approaches, trips along one link, and
// the waypoints moved onto the candidates the optimal route used.
#include <MapWriter/RoutingMapWriter.h>
#include <Routing/Dijkstra/RoutingDijkstra.h>

#include "support/CaptureLog.h"
#include "support/CustomizationToolbox.h"
#include "support/DBReaderTestSupport.h"
#include "support/DijkstraTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/RoutingTrafficDoubles.h"
#include "support/TownTilePoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace qortest {
namespace {
namespace RoutingDijkstraStartDest_test {

using EAccess = IRoutePreferencesModule::EAccessDirection;

uint32 RoundHalfUp(double x)
{
    return uint32(std::floor(x + 0.5));
}

// Gives the named link of a town description an extra field (e.g. "\"drawType\": 12").
std::string WithField(std::string json, const std::string& link, const std::string& field)
{
    const std::string key = "{ \"name\": \"" + link + "\", ";
    const size_t at = json.find(key);
    if (at != std::string::npos)
        json.insert(at + key.size(), field + ", ");
    return json;
}

class StartDestTest : public DijkstraTest {
protected:
    // SetInfo, the first table and the entries of the waypoints, as ComputeRoute begins.
    bool Insert(uint32 methods = 0, EAccess access = IRoutePreferencesModule::eAccessBoth)
    {
        return Prepare(methods, 1, access) && m_search->InitMembers() && m_search->InsertStartDestEdges(methods);
    }
    std::vector<SQueuedEdge> Entries(bool forward)
    {
        std::vector<SQueuedEdge> out;
        CRutPriorityQueue* q = m_search->GetPQ(forward);
        for (uint32 i = 0; i < q->Size(); ++i)
            out.push_back((*q)[i]);
        return out;
    }
    // The side's entry of the named link in the direction; null when there is none.
    const SQueuedEdge* Find(const std::vector<SQueuedEdge>& entries, uint64 linkId, bool dirFlag)
    {
        for (const SQueuedEdge& e : entries)
            if (e.m_id.GetLinkId() == linkId && e.m_id.IsFirstToSecond() == dirFlag)
                return &e;
        return nullptr;
    }
    // The evaluator's cost of the whole link.
    uint32 LinkCost(const char* name, bool dirFlag = true)
    {
        return m_search->GetLinkEval()->GetLinkCost(*Route(name), dirFlag, true, ICostListener());
    }
    SEdgeDirID Directed(const char* name, bool dirFlag)
    {
        const uint64 id = Id(name);
        SEdgeDirID d;
        d.m_tileId = uint32(id >> 32);
        d.m_linkDir = uint32(id) | (dirFlag ? SEdgeDirID::kDirBit : 0u);
        return d;
    }
    // Whether the search's start and destination are still the fixture's waypoints: the flag
    // the search sets on its own start and destination shows where they point.
    void ExpectWaypointsRestored()
    {
        m_start.m_restrictedTransport = 0;
        m_dest.m_restrictedTransport = 0;
        m_search->InsertStartDestEdges_SetInfoForWP(true, kQueueInRestricted);
        m_search->InsertStartDestEdges_SetInfoForWP(false, kQueueInRestricted);
        EXPECT_TRUE(m_start.GetRestrictedTransport());
        EXPECT_TRUE(m_dest.GetRestrictedTransport());
    }
};

// Waypoints on two links of the ladder: each entry holds the part of its link between the
// waypoint and the end it leaves by (start) or arrives from (destination), rounded half up.
TEST_F(StartDestTest, EntriesHoldTheWaypointsPartsOfTheirLinks)
{
    PlaceStart("b", 0.25);
    PlaceDest("c", 0.25);
    ASSERT_TRUE(Insert());
    const std::vector<SQueuedEdge> fwd = Entries(true), bwd = Entries(false);
    ASSERT_EQ(2u, fwd.size());
    ASSERT_EQ(2u, bwd.size());
    const uint32 b = LinkCost("b"), c = LinkCost("c");
    ASSERT_EQ(230u, b); // 200 m at 50 km/h in 1/16 s
    ASSERT_EQ(346u, c);
    struct Case {
        bool forward;
        const char* link;
        bool dirFlag;
        double part;
    } const cases[] = {
        {true, "b", true, 0.75},  {true, "b", false, 0.25},
        {false, "c", true, 0.25}, {false, "c", false, 0.75},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.forward ? "start " : "destination ") + (k.dirFlag ? "with" : "against"));
        const SQueuedEdge* e = Find(k.forward ? fwd : bwd, Id(k.link), k.dirFlag);
        ASSERT_NE(nullptr, e);
        const uint32 expected = RoundHalfUp(LinkCost(k.link, k.dirFlag) * k.part);
        EXPECT_EQ(expected, e->m_cost);
        EXPECT_EQ(expected, e->m_key);
        EXPECT_EQ(nullptr, e->m_prev);
        EXPECT_EQ(kQueueLaterNotRestricted | kQueueLaterNotNoRouting | kQueueLaterNotAvoided, e->m_flags);
    }
    // The stop costs never fall below the dearest entry of a side.
    EXPECT_EQ(RoundHalfUp(b * 0.75) + 1, m_search->GetMeetTracker().m_startBoundFwd);
    EXPECT_EQ(RoundHalfUp(c * 0.75) + 1, m_search->GetMeetTracker().m_startBoundBwd);
    EXPECT_FALSE(m_start.GetRestrictedTransport());
    EXPECT_FALSE(m_dest.GetRestrictedTransport());
}

// The start's access direction picks its entries (1 with the flag only, 2 against it, 0 both),
// the preferences' destination direction the destination's.
TEST_F(StartDestTest, AccessDirectionsPickTheEntries)
{
    struct Case {
        EAccess access;
        int destination;
        std::vector<bool> fwd, bwd;
    } const cases[] = {
        {IRoutePreferencesModule::eAccessBoth, 0, {true, false}, {true, false}},
        {IRoutePreferencesModule::eAccessWithFlag, 2, {true}, {false}},
        {IRoutePreferencesModule::eAccessAgainstFlag, 1, {false}, {true}},
    };
    PlaceStart("a", 0.5);
    PlaceDest("d", 0.5);
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.access));
        m_prefs.destinationDirection = k.destination;
        ASSERT_TRUE(Insert(0, k.access));
        const std::vector<SQueuedEdge> fwd = Entries(true), bwd = Entries(false);
        ASSERT_EQ(k.fwd.size(), fwd.size());
        ASSERT_EQ(k.bwd.size(), bwd.size());
        for (bool dir : k.fwd)
            EXPECT_NE(nullptr, Find(fwd, Id("a"), dir));
        for (bool dir : k.bwd)
            EXPECT_NE(nullptr, Find(bwd, Id("d"), dir));
    }
    // The fallback that ignores the access direction gives the start both again.
    ASSERT_TRUE(Insert(kFallbackIgnoreAccessDir, IRoutePreferencesModule::eAccessWithFlag));
    EXPECT_EQ(2u, Entries(true).size());
}

TEST_F(StartDestTest, ValidateDirectionFollowsTheAccessDirection)
{
    EXPECT_TRUE(m_search->InsertStartDestEdges_ValidateDirection(IRoutePreferencesModule::eAccessBoth, true));
    EXPECT_TRUE(m_search->InsertStartDestEdges_ValidateDirection(IRoutePreferencesModule::eAccessBoth, false));
    EXPECT_TRUE(m_search->InsertStartDestEdges_ValidateDirection(IRoutePreferencesModule::eAccessWithFlag, true));
    EXPECT_FALSE(m_search->InsertStartDestEdges_ValidateDirection(IRoutePreferencesModule::eAccessWithFlag, false));
    EXPECT_FALSE(m_search->InsertStartDestEdges_ValidateDirection(IRoutePreferencesModule::eAccessAgainstFlag, true));
    EXPECT_TRUE(m_search->InsertStartDestEdges_ValidateDirection(IRoutePreferencesModule::eAccessAgainstFlag, false));
}

// A destination without a link leaves the backward queue empty.
TEST_F(StartDestTest, DestinationWithoutLinkHasNoBackwardEntries)
{
    PlaceStart("a", 0.5);
    m_dest.SetLinkUUID(~uint64(0));
    ASSERT_TRUE(Insert());
    EXPECT_EQ(2u, Entries(true).size());
    EXPECT_TRUE(Entries(false).empty());
}

// A waypoint link that cannot be read fails the insertion, logged; one of a tile the map does not
// hold reads as no link of that id and fails quietly.
TEST_F(StartDestTest, UnreadableWaypointLinksFail)
{
    const uint64 unreadable = (Id("a") >> 32) << 32 | 0x7000; // past the tile's records
    const uint64 missing = uint64(mapwriter::RoutingTileId(4003, 2003, 12)) << 32;
    const std::vector<std::string> logged = {"Fail to access link at " + std::to_string(unreadable)};
    struct Case {
        uint64 start, dest;
        bool logs;
        size_t forwardEntries;
    } const cases[] = {
        {unreadable, Id("d"), true, 0},
        {unreadable, unreadable, true, 0}, // the shared link's record is read first
        {Id("a"), unreadable, true, 2},
        {missing, Id("d"), false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.start) + " " + std::to_string(k.dest));
        m_start.SetLinkUUID(k.start);
        m_dest.SetLinkUUID(k.dest);
        ScopedCaptureLog log;
        EXPECT_FALSE(Insert());
        EXPECT_EQ(k.logs ? logged : std::vector<std::string>(), ComponentErrors(log, "Routing"));
        EXPECT_EQ(k.forwardEntries, Entries(true).size());
        EXPECT_TRUE(Entries(false).empty());
    }
}

// Restricted (no cars) and destination-only links: the entry's kinds and the waypoint's flag.
class StartDestKindsTest : public StartDestTest {
protected:
    std::string MapJson() const override
    {
        std::string json = WithField(TownJson(LadderTown()), "b", "\"attributes\": 512");
        return WithField(json, "c", "\"attributes\": 1024");
    }
};

TEST_F(StartDestKindsTest, RestrictedKindsOfTheWaypointLinks)
{
    PlaceStart("b", 0.5);
    PlaceDest("c", 0.5);
    ASSERT_TRUE(Insert());
    for (const SQueuedEdge& e : Entries(true))
        EXPECT_EQ(kQueueInRestricted | kQueueLaterNotNoRouting | kQueueLaterNotAvoided, e.m_flags);
    for (const SQueuedEdge& e : Entries(false))
        EXPECT_EQ(kQueueLaterNotRestricted | kQueueInNoRouting | kQueueLaterNotAvoided, e.m_flags);
    EXPECT_TRUE(m_start.GetRestrictedTransport());
    EXPECT_TRUE(m_dest.GetRestrictedTransport());
}

// A user roadblock on a waypoint's link prices the entry as one and marks it inside one.
TEST_F(StartDestTest, RoadblockOnTheStartLinkMarksItsEntry)
{
    PlaceStart("b", 0.5);
    PlaceDest("d", 0.5);
    RecordingRoadblocks roadblocks;
    const uint64 b = Id("b");
    roadblocks.Block(uint32(b), uint32(b >> 32), true, 0);
    ASSERT_TRUE(m_search->SetInfo(&m_start, &m_dest, &m_prefs, &m_collection, m_pTools.get(), m_progressInfo,
                                  nullptr, &roadblocks, 1, false, IRoutePreferencesModule::eAccessBoth, 0, false));
    ASSERT_TRUE(m_search->InitMembers());
    ASSERT_TRUE(m_search->InsertStartDestEdges(0));
    const std::vector<SQueuedEdge> fwd = Entries(true);
    const SQueuedEdge* with = Find(fwd, b, true);
    const SQueuedEdge* against = Find(fwd, b, false);
    ASSERT_NE(nullptr, with);
    ASSERT_NE(nullptr, against);
    EXPECT_EQ(RoundHalfUp((roadblocks.enterSeconds << 4) * 0.5), with->m_cost);
    EXPECT_TRUE(with->m_flags & kQueueInRoadblock);
    EXPECT_FALSE(against->m_flags & kQueueInRoadblock);
}

// A queue that cannot grow ends the insertion with error 7.
TEST_F(StartDestTest, QueueThatCannotGrowGivesError7)
{
    PlaceStart("a", 0.5);
    PlaceDest("d", 0.5);
    // A first search reads the tiles in, so that the heap is asked only for the new queues.
    ASSERT_TRUE(Insert());
    m_search.reset(new CRoutingDijkstra());
    ASSERT_TRUE(Prepare());
    ASSERT_TRUE(m_search->InitMembers());
    bool inserted = true;
    {
        ScopedHeapFaults faults(ScopedHeapFaults::AtLeast(0));
        inserted = m_search->InsertStartDestEdges(0);
    }
    EXPECT_FALSE(inserted);
    EXPECT_EQ(kRouteErrNoMemory, Error());
    EXPECT_TRUE(Entries(true).empty());
}

// ---- Trips along one link -------------------------------------------------------------------

// A triangle: "s" from P to Q (1000 m), the way round from P over R to Q by "x" and "y".
std::vector<TownLink> Triangle(unsigned roundLength, unsigned oneWay)
{
    std::vector<TownLink> links = {
        {"s", 1000, {{0, 0}, {10000, 0}}, {"x"}, {"y"}},
        {"x", roundLength, {{0, 0}, {5000, 5000}}, {"s"}, {"y"}},
        {"y", roundLength, {{5000, 5000}, {10000, 0}}, {"x"}, {"s"}},
    };
    links[0].oneWay = oneWay;
    return links;
}

class SameLinkTest : public StartDestTest {
protected:
    std::vector<TownLink> Town() const override { return Triangle(1000, 0); }
};

// Start and destination on "s": the entries running from start to destination hold the stretch
// between them, and that directed link is the only meet without predecessors; the other way
// takes the ordinary parts.
TEST_F(SameLinkTest, TheTripsDirectionHoldsTheStretch)
{
    struct Case {
        double start, dest;
        bool trip; // the direction flag of the way from start to destination
        double fwdWith, fwdAgainst, bwdWith, bwdAgainst;
    } const cases[] = {
        {0.2, 0.9, true, 0.7, 0.2, 0.7, 0.1},
        {0.9, 0.2, false, 0.1, 0.7, 0.2, 0.7},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.start) + " to " + std::to_string(k.dest));
        PlaceStart("s", k.start);
        PlaceDest("s", k.dest);
        ASSERT_TRUE(Insert());
        const uint32 l = LinkCost("s");
        ASSERT_EQ(1152u, l);
        const std::vector<SQueuedEdge> fwd = Entries(true), bwd = Entries(false);
        ASSERT_EQ(2u, fwd.size());
        ASSERT_EQ(2u, bwd.size());
        EXPECT_EQ(RoundHalfUp(l * k.fwdWith), Find(fwd, Id("s"), true)->m_cost);
        EXPECT_EQ(RoundHalfUp(l * k.fwdAgainst), Find(fwd, Id("s"), false)->m_cost);
        EXPECT_EQ(RoundHalfUp(l * k.bwdWith), Find(bwd, Id("s"), true)->m_cost);
        EXPECT_EQ(RoundHalfUp(l * k.bwdAgainst), Find(bwd, Id("s"), false)->m_cost);
        const CRoutingDjkBidiMeetTraker& tracker = m_search->GetMeetTracker();
        EXPECT_TRUE(tracker.m_bAllowDirectMeet);
        EXPECT_EQ(Directed("s", k.trip), tracker.m_directMeetEdgeId);
    }
}

// The way the link may not be travelled is no direct meet, and both of its entries then take
// the ordinary parts.
class SameOneWayTest : public StartDestTest {
protected:
    std::vector<TownLink> Town() const override { return Triangle(1000, 2); }
};

TEST_F(SameOneWayTest, AForbiddenTripIsNoDirectMeet)
{
    PlaceStart("s", 0.2);
    PlaceDest("s", 0.9);
    ASSERT_TRUE(Insert());
    const uint32 l = LinkCost("s");
    EXPECT_FALSE(m_search->GetMeetTracker().m_bAllowDirectMeet);
    EXPECT_EQ(RoundHalfUp(l * 0.8), Find(Entries(true), Id("s"), true)->m_cost);
    EXPECT_EQ(RoundHalfUp(l * 0.9), Find(Entries(false), Id("s"), true)->m_cost);

    // Backwards along the one-way the trip is allowed.
    PlaceStart("s", 0.9);
    PlaceDest("s", 0.2);
    ASSERT_TRUE(Insert());
    EXPECT_TRUE(m_search->GetMeetTracker().m_bAllowDirectMeet);
    EXPECT_EQ(Directed("s", false), m_search->GetMeetTracker().m_directMeetEdgeId);
}

// Whole searches on the triangle: the trip along "s" costs its stretch, a cheaper way round wins,
// and a one-way "s" sends the trip round. Expected costs from the evaluator's link costs.
struct TripCase {
    double start, dest;
    unsigned roundLength, oneWay;
    bool direct;
};

void PrintTo(const TripCase& k, std::ostream* os)
{
    *os << k.start << " to " << k.dest << ", way round " << k.roundLength << " m, one-way " << k.oneWay;
}

class SameLinkSearchTest : public StartDestTest, public ::testing::WithParamInterface<TripCase> {
protected:
    std::vector<TownLink> Town() const override { return Triangle(GetParam().roundLength, GetParam().oneWay); }
};

TEST_P(SameLinkSearchTest, BestMeetCostsTheTrip)
{
    const TripCase& k = GetParam();
    PlaceStart("s", k.start);
    PlaceDest("s", k.dest);
    ASSERT_TRUE(Compute()) << Error();
    const uint32 s = LinkCost("s"), x = LinkCost("x"), y = LinkCost("y");
    const bool forwardTrip = k.dest > k.start;
    // The way round leaves "s" by the node behind the start and enters it again at the node
    // behind the destination.
    const uint32 round = RoundHalfUp(s * (forwardTrip ? k.start : 1.0 - k.start)) + x + y +
                         RoundHalfUp(s * (forwardTrip ? 1.0 - k.dest : k.dest));
    const uint32 expected = k.direct ? RoundHalfUp(s * std::fabs(k.dest - k.start)) : round;
    EXPECT_EQ(expected, m_search->GetMeetTracker().m_bestMeetCost);
    ASSERT_EQ(0u, m_search->GetRoute(true, m_route));
    const pz::deque<SEdgeDirID>& path = m_search->GetPathArrayGen().GetLastLinks();
    if (k.direct) {
        // A path of one link names it twice.
        ASSERT_EQ(2u, path.size());
        EXPECT_EQ(Directed("s", forwardTrip), path.front());
        EXPECT_EQ(Directed("s", forwardTrip), path.back());
    } else {
        ASSERT_EQ(4u, path.size());
        EXPECT_EQ(Directed("s", !forwardTrip), path.front());
        EXPECT_EQ(Directed("s", !forwardTrip), path.back());
    }
}

INSTANTIATE_TEST_SUITE_P(Trips, SameLinkSearchTest,
                         ::testing::Values(TripCase{0.2, 0.9, 1000, 0, true}, TripCase{0.9, 0.2, 1000, 0, true},
                                           TripCase{0.2, 0.9, 50, 0, false}, TripCase{0.9, 0.2, 50, 0, false},
                                           TripCase{0.2, 0.9, 1000, 2, false}, TripCase{0.9, 0.2, 1000, 1, false}));

// ---- Candidate links ------------------------------------------------------------------------

// Two parallel streets "n" (south) and "m" (north) joined at their east ends by "e", and "d" on
// from there; "far", three tiles east, lies beyond the candidates' radius. All drawn as minor
// roads, so that each is a candidate of its own.
std::vector<TownLink> CandidateTown()
{
    return {
        {"n", 300, {{0, 10000}, {20000, 10000}}, {}, {"e", "d"}},
        {"m", 300, {{0, 30000}, {20000, 30000}}, {}, {"e"}},
        {"e", 100, {{20000, 10000}, {20000, 30000}}, {"n", "d"}, {"m"}},
        {"d", 200, {{20000, 10000}, {30000, 10000}}, {"n", "e"}, {}},
    };
}

class CandidatesTest : public StartDestTest {
protected:
    std::vector<TownLink> Town() const override { return CandidateTown(); }
    std::string MapJson() const override
    {
        TownTile near, far;
        near.links = Town();
        far.column = 4003;
        far.links = {{"far", 100, {{0, 10000}, {20000, 10000}}, {}, {}}};
        std::string json = TownJson(std::vector<TownTile>{near, far});
        for (const char* name : {"n", "m", "e", "d", "far"})
            json = WithField(json, name, "\"drawType\": 12");
        return json;
    }
    CustomizationToolbox m_Toolbox;
    void SetUp() override
    {
        StartDestTest::SetUp();
        if (HasFatalFailure())
            return;
        // The nearest-link collection walks tiles through a reader customization.
        ASSERT_TRUE(m_Toolbox.Open(m_Map.Reader()));
        m_pTools = m_Toolbox.m_pTools;
        PlaceDest("d", 0.5);
        // The start off the roads, nearer "n" than "m".
        PlaceStart("n", 0.5);
        SetCoordinate(m_start, 5000, 15000);
    }
    void TearDown() override
    {
        m_search.reset();
        m_pTools.reset();
        m_Toolbox.Close();
        StartDestTest::TearDown();
    }
    static void SetCoordinate(CRouteWaypoint& wp, int x, int y)
    {
        CCoordinate c;
        c.AssignN(TownTilePoint(x, y));
        wp.SetCoordinate(c);
    }
    // The toolbox's candidates around the start, as the search asks for them.
    std::vector<CDBTools::TMapObject> Candidates(unsigned radius = 1500)
    {
        pz::vector<CDBTools::TMapObject> list;
        EXPECT_TRUE(m_pTools->CollectNearestLinks(m_start.GetCoordinate().Vec2iN(), radius, 100, list));
        return std::vector<CDBTools::TMapObject>(list.begin(), list.end());
    }
    // The entry of a candidate: its part of the link plus the approach, a link of four times the
    // candidate's distance value that no car may use.
    uint32 CandidateCost(const CDBTools::TMapObject& c, bool dirFlag)
    {
        const uint64 id = uint64(c.uiTileId) << 32 | c.uiLinkOffset;
        DBReader::TLinkRoutingData record = *FilledRouting();
        EXPECT_TRUE(m_pTools->ReadLinkRouteData(&record, int64(id)));
        const CRoutingLinkEval* eval = m_search->GetLinkEval();
        const uint32 l = eval->GetLinkCost(record, dirFlag, true, ICostListener());
        record.unAttributes |= kLinkNoCar;
        record.unLength = c.uiDistance * 4;
        record.pElvSamples = nullptr;
        record.unElvSampleCount = 0;
        const uint32 approach = eval->GetLinkCost(record, dirFlag, true, ICostListener());
        return RoundHalfUp(l * (dirFlag ? 1.0 - c.dPositionOnLink : c.dPositionOnLink)) + approach;
    }
};

TEST_F(CandidatesTest, EveryCandidateQueuedWithItsApproach)
{
    const std::vector<CDBTools::TMapObject> candidates = Candidates();
    ASSERT_GE(candidates.size(), 2u);
    // "far" is found by a wider search only: the radius keeps it out.
    const auto hasFar = [this](const std::vector<CDBTools::TMapObject>& list) {
        for (const CDBTools::TMapObject& c : list)
            if ((uint64(c.uiTileId) << 32 | c.uiLinkOffset) == Id("far"))
                return true;
        return false;
    };
    ASSERT_TRUE(hasFar(Candidates(10000)));
    ASSERT_FALSE(hasFar(candidates));
    ASSERT_TRUE(Insert(kFallbackStartCandidates));
    const std::vector<SQueuedEdge> fwd = Entries(true);
    ASSERT_EQ(2 * candidates.size(), fwd.size());
    for (const CDBTools::TMapObject& c : candidates) {
        const uint64 id = uint64(c.uiTileId) << 32 | c.uiLinkOffset;
        for (bool dir : {true, false}) {
            SCOPED_TRACE(std::to_string(id) + (dir ? " with" : " against"));
            const SQueuedEdge* e = Find(fwd, id, dir);
            ASSERT_NE(nullptr, e);
            EXPECT_GT(c.uiDistance, 0u);
            EXPECT_EQ(CandidateCost(c, dir), e->m_cost);
            EXPECT_EQ(kQueueLaterNotRestricted | kQueueLaterNotNoRouting | kQueueLaterNotAvoided, e->m_flags);
        }
    }
    // The destination keeps its own link; no meet without predecessors between candidates.
    EXPECT_EQ(2u, Entries(false).size());
    EXPECT_FALSE(m_search->GetMeetTracker().m_bAllowDirectMeet);
    ExpectWaypointsRestored();
}

// The candidates are looked up once per search object: a retry reuses them even when the start
// has moved out of reach; a fresh search finds none there and fails with error 15.
TEST_F(CandidatesTest, RetryReusesTheCandidatesAndNoneGivesError15)
{
    ASSERT_TRUE(Insert(kFallbackStartCandidates));
    const size_t first = Entries(true).size();
    // A tenth of a degree north.
    CCoordinate far;
    far.Assign(m_start.GetCoordinate().Vec2d() + pz::Vec2<double>(0.0, 0.1));
    m_start.SetCoordinate(far);
    ASSERT_TRUE(Insert(kFallbackStartCandidates));
    EXPECT_EQ(first, Entries(true).size());

    m_search.reset(new CRoutingDijkstra());
    EXPECT_FALSE(Insert(kFallbackStartCandidates));
    EXPECT_EQ(kRouteErrMissingData, Error());
    ExpectWaypointsRestored();
    // The same for the destination's side, after the start's candidates went in.
    m_dest.SetCoordinate(far);
    SetCoordinate(m_start, 5000, 15000);
    m_search.reset(new CRoutingDijkstra());
    EXPECT_FALSE(Insert(kFallbackDestCandidates | kFallbackStartCandidates));
    EXPECT_EQ(kRouteErrMissingData, Error());
    EXPECT_FALSE(Entries(true).empty());
    ExpectWaypointsRestored();
}

// The destination's candidates feed the backward queue, the start keeps its link.
TEST_F(CandidatesTest, DestinationCandidates)
{
    PlaceStart("d", 0.5);
    SetCoordinate(m_dest, 5000, 15000);
    ASSERT_TRUE(Insert(kFallbackDestCandidates));
    EXPECT_EQ(2u, Entries(true).size());
    EXPECT_GE(Entries(false).size(), 4u);
    ExpectWaypointsRestored();
}

// After the search the start moves onto the candidate the optimal route starts on; a side whose
// optimal first link is no candidate is error 1.
TEST_F(CandidatesTest, StartMovesOntoTheOptimalCandidate)
{
    ASSERT_TRUE(Compute(kFallbackStartCandidates)) << Error();
    const SSetlEdge* first = m_search->GetAlternativeGen().GetOptimalStartEdge(true);
    ASSERT_NE(nullptr, first);
    const CDBTools::TMapObject* used = nullptr;
    const std::vector<CDBTools::TMapObject> candidates = Candidates();
    for (const CDBTools::TMapObject& c : candidates)
        if ((uint64(c.uiTileId) << 32 | c.uiLinkOffset) == first->m_id.GetLinkId())
            used = &c;
    ASSERT_NE(nullptr, used);
    EXPECT_EQ(first->m_id.GetLinkId(), m_start.GetLinkUUID());
    EXPECT_DOUBLE_EQ(used->dPositionOnLink, m_start.GetPositionOnLink());
    EXPECT_DOUBLE_EQ(used->dHeading, m_start.GetHeadingOnLink());
    EXPECT_EQ(int32(used->uiSide), m_start.GetOrientationOnLink());
    const pz::Vec2<int> at = m_pTools->GetWGS84Utils().TransformPixelToWGS84(used->vPosition);
    EXPECT_EQ(at, m_start.GetCoordinate().Vec2iN());
    EXPECT_FALSE(m_start.GetRestrictedTransport());

    // No destination candidates were collected.
    EXPECT_FALSE(m_search->DoDijkstra_SetWaypointsFromBestMapObjectCandidates(kFallbackDestCandidates));
    EXPECT_EQ(kRouteErrNoPath, Error());
}

// A hundred and ten short minor streets side by side: a waypoint's candidates are the hundred
// nearest.
class ManyCandidatesTest : public CandidatesTest {
protected:
    std::vector<TownLink> Town() const override
    {
        std::vector<TownLink> links;
        for (int i = 0; i < 110; ++i)
            links.push_back({"k" + std::to_string(i), 50, {{1000 + 300 * i, 12000}, {1000 + 300 * i, 13000}}, {}, {}});
        links.push_back({"d", 200, {{20000, 10000}, {30000, 10000}}, {}, {}});
        return links;
    }
    std::string MapJson() const override
    {
        std::string json = TownJson(Town());
        for (const TownLink& l : Town())
            json = WithField(json, l.name, "\"drawType\": 12");
        return json;
    }
};

TEST_F(ManyCandidatesTest, AHundredCandidatesAtMost)
{
    pz::vector<CDBTools::TMapObject> all;
    ASSERT_TRUE(m_pTools->CollectNearestLinks(m_start.GetCoordinate().Vec2iN(), 1500, 1000, all));
    ASSERT_GT(all.size(), 100u);
    ASSERT_TRUE(Insert(kFallbackStartCandidates));
    EXPECT_EQ(200u, Entries(true).size());
}

// ---- Sets of waypoints ----------------------------------------------------------------------

// Every waypoint of both sets gets its two entries without access directions; the largest entry
// comes back. Many-to-many entries add the approach from the waypoint to its place on the link.
TEST_F(StartDestTest, SetsQueueEveryWaypoint)
{
    CRouteWaypoint a(0), b(0), d(0);
    Place(a, "a", 0.5);
    Place(b, "b", 0.25);
    Place(d, "d", 0.5);
    PlaceStart("a", 0.5);
    PlaceDest("d", 0.5);
    m_prefs.calculationType = 1;
    ASSERT_TRUE(Prepare());
    ASSERT_TRUE(m_search->InitMembers());
    // b's own position lies off its link.
    CCoordinate off;
    off.AssignN(b.GetCoordinateOnLink().Vec2iN() + pz::Vec2<int>(0, 2000));
    b.SetCoordinate(off);
    const uint32 approach =
        RoundHalfUp(CWGS84Utils::EarthDistFromWGS(off.Vec2iN(), b.GetCoordinateOnLink().Vec2iN()));
    ASSERT_GT(approach, 0u);
    pz::deque<CRouteWaypoint*> starts, dests;
    starts.push_back(&a);
    starts.push_back(&b);
    dests.push_back(&d);
    uint32 maxCost = 0;
    ASSERT_TRUE(m_search->InsertStartDestEdges(starts, dests, maxCost));
    const std::vector<SQueuedEdge> fwd = Entries(true), bwd = Entries(false);
    EXPECT_EQ(4u, fwd.size());
    EXPECT_EQ(2u, bwd.size());
    DBReader::TLinkRoutingData record = *Route("b");
    record.unLength = approach;
    record.pElvSamples = nullptr;
    record.unElvSampleCount = 0;
    const uint32 bApproach = m_search->GetLinkEval()->GetLinkCost(record, true, true, ICostListener());
    const uint32 bWith = RoundHalfUp(LinkCost("b") * 0.75) + bApproach;
    EXPECT_EQ(bWith, Find(fwd, Id("b"), true)->m_cost);
    EXPECT_EQ(bWith, maxCost);
    ExpectWaypointsRestored();
}

} // namespace RoutingDijkstraStartDest_test
} // namespace
} // namespace qortest
