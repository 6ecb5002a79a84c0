// The next-instruction status: start values, the index and its failures, the walk ahead, the held
// instruction, the common values, the instruction details and the restart on a recalculated route.
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/NavigationSysRig.h"

#include <Routing/Description/RouteDescriptionImpl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace NavigationSysFillInfo_test {

using qortest::FakeRouteSys;
using qortest::LegacyRouteBuilder;

// The real fill, with the route status check recorded and the platform clock fixed.
class FillNavigation : public CNavigationSys {
public:
    using CNavigationSys::FillNavInfo;
    using CNavigationSys::m_gpsInfo;
    using CNavigationSys::m_navInfo;
    uint32 PlatformMs() const override { return 4242; }
    bool CheckNavigationRouteStatus(int index) override
    {
        m_checked.push_back(index);
        return true;
    }
    std::vector<int> m_checked;
};

// A link in driving order.
struct TLink {
    int32 metres;
    uint32 seconds = 0;
    uint8 level = 0; // intermediate level
    int32 cost = 0;  // turn cost, seconds
    uint8 type = 5;  // draw type, also the class
};
// An instruction whose turn leads onto driving link onto (the link count for the destination).
struct TTurn {
    int32 onto;
    uint32 kind;
};

// Five links of 100..500 m and 10..50 s: departure onto d0, right onto d2, left onto d3, right onto
// d4, destination. Links d0 and d1 lead to instruction 1, d2 to 2, d3 to 3, d4 to 4.
const std::vector<TLink> kLinks = {{100, 10}, {200, 20, 0, 3}, {300, 30, 0, 0, 7}, {400, 40}, {500, 50}};
const std::vector<TTurn> kTurns = {
    {0, eSE_Departure}, {2, eSE_Right}, {3, eSE_Left}, {4, eSE_Right}, {5, eSE_Waypoint}};

class FillNavInfoTest : public qortest::NavigationSysTest {
protected:
    void TearDown() override
    {
        m_fill.reset();
        NavigationSysTest::TearDown();
    }

    // The route of links and turns, with the legacy arrays as the route calculation leaves them,
    // followed by a new navigation.
    FillNavigation& Build(const std::vector<TLink>& links = kLinks, const std::vector<TTurn>& turns = kTurns)
    {
        m_route = FakeRouteSys::New();
        LegacyRouteBuilder builder(*m_route);
        std::vector<LegacyRouteBuilder::TLinkSpec> driving;
        int x = 0;
        for (const TLink& l : links) {
            LegacyRouteBuilder::TLinkSpec spec;
            spec.shape = {pz::Vec2<int>(x, 0), pz::Vec2<int>(x + l.metres, 0)};
            spec.metres = l.metres;
            spec.type = l.type;
            driving.push_back(spec);
            x += l.metres;
        }
        builder.Links(driving);
        m_count = int32(links.size());
        for (int32 d = 0; d < m_count; ++d) {
            CRDRouteLink& link = Link(d);
            link.m_timeDistance.Assign(links[size_t(d)].seconds, uint32(links[size_t(d)].metres));
            link.m_intermediate = links[size_t(d)].level;
            link.m_turnCost = links[size_t(d)].cost;
        }
        int32 from = 0;
        for (size_t k = 0; k < turns.size(); ++k) {
            std::vector<int32> stretch;
            uint32 seconds = 0, metres = 0, restSeconds = 0, restMetres = 0;
            for (int32 d = from; d < m_count; ++d) {
                if (d < turns[k].onto) {
                    stretch.push_back(d);
                    seconds += links[size_t(d)].seconds;
                    metres += uint32(links[size_t(d)].metres);
                    PathLink(d).m_elementIndex = int32(k);
                }
                restSeconds += links[size_t(d)].seconds;
                restMetres += uint32(links[size_t(d)].metres);
            }
            builder.Instruction(std::min(turns[k].onto, m_count - 1), turns[k].kind, 90.0, stretch);
            TPathSegmentData& segment = m_route->m_pathSegments.back();
            // The destination applies at the route's last path link.
            if (turns[k].onto >= m_count)
                segment.m_linkIndex = 0;
            segment.m_instruction = pz::StringW(("text " + std::to_string(k)).c_str());
            CRDRouteElement& element = Element(int32(k));
            element.m_timeDistance.Assign(seconds, metres);
            element.m_nextDestinationTD.Assign(restSeconds, restMetres);
            element.m_finalDestinationTD.Assign(restSeconds, restMetres);
            from = std::max(from, turns[k].onto);
        }
        m_fill = std::make_unique<FillNavigation>();
        m_fill->SetRoutingObj(m_route);
        return *m_fill;
    }

    int32 PathIndex(int32 d) const { return m_count - 1 - d; }
    TLinkPathData& PathLink(int32 d) { return m_route->m_pathLinks[size_t(PathIndex(d))]; }
    CRDRouteLink& Link(int32 d) { return static_cast<CRDRouteLink&>(*PathLink(d).m_routeLink); }
    TPathSegmentData& Segment(int32 k) { return m_route->m_pathSegments[size_t(k)]; }
    CRDRouteElement& Element(int32 k) { return static_cast<CRDRouteElement&>(*Segment(k).m_routeElement); }
    CGPSInfo& G() { return m_fill->m_gpsInfo; }
    TNavigationInfo& Nav() { return m_fill->m_navInfo; }

    // On driving link d at progress percent, the match trusted.
    void At(int32 d, double progress = 0.0, bool trusted = true)
    {
        G().nNearestPathLinkID = PathIndex(d);
        G().ndProgressOnPolyline = progress;
        G().nFlags = uint8(trusted ? 0 : CGPSInfo::eNotTrusted);
    }
    // Guiding an announced route, the previous fill having shown instruction next at metres.
    void Guiding(int32 next, uint32 metres)
    {
        G().nNavState = CNavigationSys::eNavGuiding;
        G().nRouteAnnounceState = CNavigationSys::eAnnounceDone;
        G().nNextTurnSegID = next;
        G().nDistToNextTurn = metres;
    }

    std::unique_ptr<FillNavigation> m_fill;
    int32 m_count = 0;
};

pz::vector<DBReader::TLinkName> Names(const char* text)
{
    pz::vector<DBReader::TLinkName> names;
    names.resize(1);
    names[0].m_strName = pz::StringW(text);
    return names;
}

uint32 Metres(const pz::shared_ptr<IRDTimeDistance>& td) { return td->GetDistanceM(IRDTimeDistance::ETDTAll); }
uint32 Seconds(const pz::shared_ptr<IRDTimeDistance>& td) { return td->GetTimeS(IRDTimeDistance::ETDTAll); }

// --- Without a route ---

TEST_F(FillNavInfoTest, WithoutARouteOnlyTheCurrentRoadIsCopied)
{
    m_fill = std::make_unique<FillNavigation>();
    G().nDrawType = 3;
    G().vLinkNames = Names("Ring");
    G().strRegion = pz::StringW("DEU");
    G().bLeftDriveSide = true;
    G().nNextNextTurnSegID = 6;
    G().nPhraserDistance = 9;
    EXPECT_TRUE(m_fill->FillNavInfo());
    EXPECT_EQ(Nav().nCurrentDrawType, 3u);
    ASSERT_EQ(Nav().vCurrentNames.size(), 1u);
    EXPECT_EQ(Nav().strCurrentRegion.Compare(pz::StringW("DEU").GetPtr()), 0);
    EXPECT_TRUE(Nav().bLeftDriveSide);
    // No start values, no status check.
    EXPECT_EQ(G().nNextNextTurnSegID, 6);
    EXPECT_EQ(G().nPhraserDistance, 9);
    EXPECT_TRUE(m_fill->m_checked.empty());
}

// --- The main path ---

// While the route calculates from its current-position waypoint the waypoint stays where the
// calculation started; once it ended the waypoint follows the position again.
TEST_F(FillNavInfoTest, TheCurrentPositionWaypointStaysWhileTheRouteCalculates)
{
    Build();
    At(0, 25.0);
    m_route->Waypoints()->GetGPSWaypoint()->SetCoordinate(pz::Vec2<int>(10, 0));
    G().ptOnLink = pz::Vec2<int>(75, 0);
    for (CRoutingEngine::TStatus running : {CRoutingEngine::Calculating, CRoutingEngine::OnlineRequested}) {
        m_route->m_state = running;
        m_fill->FillNavInfo();
        EXPECT_EQ(m_route->Waypoints()->GetGPSWaypoint()->GetCoordinate(), pz::Vec2<int>(10, 0)) << running;
    }
    m_route->m_state = CRoutingEngine::Ready;
    m_fill->FillNavInfo();
    EXPECT_EQ(m_route->Waypoints()->GetGPSWaypoint()->GetCoordinate(), pz::Vec2<int>(75, 0));
}

TEST_F(FillNavInfoTest, WalksFromTheRemainderOfTheCurrentLinkToTheNextInstruction)
{
    Build();
    At(0, 25.0);
    G().nPolylineSegment = 3;
    G().ptOnLink = pz::Vec2<int>(75, 0);
    G().nMajorJunction = G().nJoinedLink = 1;
    G().nPhraserDistance = 9;
    G().nNextRamp = 1;
    m_fill->FillNavInfo();

    EXPECT_EQ(m_fill->m_checked, std::vector<int>{PathIndex(0)});
    EXPECT_EQ(Nav().nLastPathLinkID, PathIndex(0));
    EXPECT_EQ(Nav().nLastPolylineSegment, 3);
    EXPECT_EQ(m_route->Waypoints()->GetGPSWaypoint()->GetCoordinate(), pz::Vec2<int>(75, 0));
    EXPECT_EQ(m_route->Waypoints()->GetGPSWaypoint()->GetCoordinateOnLink(), pz::Vec2<int>(75, 0));
    // 75 m and 7.5 s (rounded away from zero) of d0, then d1 with its 3 s of turn cost.
    EXPECT_EQ(G().nNextTurnSegID, 1);
    EXPECT_EQ(G().nDistToNextTurn, 275u);
    EXPECT_EQ(Metres(Nav().tdToNextTurn), 275u);
    EXPECT_EQ(Seconds(Nav().tdToNextTurn), 8u + 20u + 3u);
    EXPECT_EQ(G().nLeadIn, 275);
    EXPECT_EQ(G().nPlainLeadIn, 200);
    // Beyond it: d2 (draw type 7) to instruction 2, and the rest of the route.
    EXPECT_EQ(G().nNextNextTurnSegID, 2);
    EXPECT_EQ(G().nNextDrawType, 7u);
    EXPECT_EQ(G().nDistBetweenTurns, 300);
    EXPECT_EQ(Metres(Nav().tdBetweenTurns), 300u);
    EXPECT_EQ(Metres(Nav().tdToFinal), 275u + 1200u);
    EXPECT_EQ(Seconds(Nav().tdToFinal), 31u + 120u);
    EXPECT_EQ(Metres(Nav().tdToIntermediate), 1475u);
    EXPECT_EQ(G().nNoNextNextTurn, 0);
    // Start values where nothing else was written.
    EXPECT_EQ(G().nPhraserDistance, kNavNone);
    EXPECT_EQ(G().nJoinedLink, 0);
    EXPECT_EQ(G().nNextRamp, 0);
    EXPECT_EQ(G().nMajorJunction, 0);
    EXPECT_EQ(G().nDistFromTunnel, kNavNone);
    // Details of both instructions.
    EXPECT_EQ(Nav().nNextTurnType, uint32(eSE_Right));
    EXPECT_EQ(Nav().nNextNextTurnType, uint32(eSE_Left));
    EXPECT_EQ(Nav().strNextMessage.Compare(pz::StringW("text 1").GetPtr()), 0);
    EXPECT_EQ(Nav().strNextNextMessage.Compare(pz::StringW("text 2").GetPtr()), 0);
    EXPECT_EQ(Nav().pNextGeometry, &Element(1).m_guidance.GetAbstractGeometry(&Link(0)));
}

TEST_F(FillNavInfoTest, LeadInsCountTheLinksByIntermediateLevel)
{
    // d0 level 1 (current), d1 level 1, d2 level 0, d3 level 2, all leading to instruction 1.
    Build({{100, 10, 1}, {200, 20, 1}, {300, 30, 0}, {400, 40, 2}, {500, 50}},
          {{0, eSE_Departure}, {4, eSE_Right}, {5, eSE_Waypoint}});
    At(0, 50.0);
    m_fill->FillNavInfo();
    EXPECT_EQ(G().nDistToNextTurn, 50u + 900u);
    EXPECT_EQ(G().nLeadIn, 50 + 200);
    EXPECT_EQ(G().nPlainLeadIn, 300);
    EXPECT_EQ(G().nIntermediate, 1);
}

// --- The index and its failures ---

TEST_F(FillNavInfoTest, OffTheRouteAfterAResetGoesOnFromTheRememberedIndex)
{
    Build();
    Nav().nLastPathLinkID = PathIndex(2);
    Nav().nLastPolylineSegment = 4;
    m_fill->FillNavInfo();
    EXPECT_EQ(G().nNearestPathLinkID, PathIndex(2));
    EXPECT_EQ(G().nPolylineSegment, 4u);
    EXPECT_EQ(m_fill->m_checked, std::vector<int>{PathIndex(2)});
    EXPECT_EQ(G().nNextTurnSegID, 2);
}

TEST_F(FillNavInfoTest, OffTheRouteTakesTheOffRouteRoad)
{
    struct Case {
        const char* name;
        int32 index;        // nNearestPathLinkID
        uint32 toFinal;     // metres left to the destination
        int32 remembered;   // nLastPathLinkID
        int32 instruction;  // instruction id of the current link, -2 as built
        const char* logged; // error line, or ""
    };
    const Case cases[] = {
        {"off route, distance left", kNavNone, 10, 2, -2, ""},
        {"off route, remembered beyond", kNavNone, 0, 5, -2, ""},
        {"index at N", 5, 0, 0, -2, "nNearestPathLinkID(5) >= m_RoutePtr->GetPathLinkSize(5)!"},
        {"negative index", -1, 0, 0, -2, "nNearestPathLinkID(-1) >= m_RoutePtr->GetPathLinkSize(5)!"},
        {"instruction past S", 2, 0, 0, 5, "FillNavInfo: nNextTurnSegID(5) > m_RoutePtr->GetPathSegmentSize(5)!"},
        {"negative instruction", 2, 0, 0, -1, "FillNavInfo: nNextTurnSegID(-1) > m_RoutePtr->GetPathSegmentSize(5)!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        G().nNearestPathLinkID = c.index;
        Nav().tdToFinal->Assign(0, c.toFinal);
        Nav().nLastPathLinkID = c.remembered;
        if (c.instruction != -2)
            m_route->m_pathLinks[2].m_elementIndex = c.instruction;
        G().nCircular = 1;
        G().nTurnAnnouncedReset = 0;
        G().nNearStageDone = 1;
        G().nNextNextTurnSegID = 3;
        G().nDistBetweenTurns = 10;
        G().nNextDrawType = 4;
        G().nNextRamp = G().nNextMultiLane = G().nMajorJunction = 1;
        G().nPhraserDistance = 9;
        qortest::ScopedCaptureLog log;
        m_fill->FillNavInfo();
        ASSERT_FALSE(m_fill->m_checked.empty());
        EXPECT_EQ(m_fill->m_checked.back(), kNavNone);
        EXPECT_EQ(G().nNextTurnSegID, kNavNone);
        // The start values of every fill on a route.
        EXPECT_EQ(G().nNextNextTurnSegID, -1);
        EXPECT_EQ(G().nDistBetweenTurns, kNavNone);
        EXPECT_EQ(G().nNextDrawType, 0x7Fu);
        EXPECT_EQ(G().nNextRamp + G().nNextMultiLane + G().nMajorJunction, 0);
        EXPECT_EQ(G().nPhraserDistance, kNavNone);
        // On a roundabout the stages are due again.
        EXPECT_EQ(G().nTurnAnnouncedReset, 1);
        EXPECT_EQ(G().nTurnResetTimeMs, 4242u);
        EXPECT_EQ(G().nNearStageDone, 0);
        if (*c.logged) {
            EXPECT_EQ(log.Matching(c.logged).size(), 1u);
        }
    }
}

TEST_F(FillNavInfoTest, ALinkOfUnknownLengthIsReportedAndTheFillGoesOn)
{
    Build();
    PathLink(0).m_length2 = kNavNone;
    PathLink(1).m_length2 = kNavNone;
    At(0);
    qortest::ScopedCaptureLog log;
    m_fill->FillNavInfo();
    EXPECT_EQ(log.Matching("FillNavInfo: m_nLinkDist == PZ_LONG_MAX").size(), 1u);
    const std::vector<std::string> asserted = qortest::AssertionLines(log);
    ASSERT_EQ(asserted.size(), 2u);
    EXPECT_NE(asserted[0].find("|pathLink.m_nLinkDist != PZ_LONG_MAX"), std::string::npos);
    EXPECT_NE(asserted[1].find("|m_RoutePtr->GetPathLink(zz).m_nLinkDist != PZ_LONG_MAX"), std::string::npos);
    EXPECT_EQ(G().nNextTurnSegID, 1);
    // The unknown length keeps the lead-in unknown instead of wrapping it.
    EXPECT_EQ(G().nPlainLeadIn, kNavNone);
}

// --- Markers ---

TEST_F(FillNavInfoTest, MarkersMoveTheInstructionsFound)
{
    struct Case {
        const char* name;
        uint32 kind0, kind1;  // instructions 0 and 1
        int32 next, nextNext; // expected
        uint32 toNext;        // metres from d0 at 0 %
    };
    const Case cases[] = {
        {"departure marker: the one before it", eSE_Right, eSE_Departure, 0, 2, 300},
        {"two departure markers: itself", eSE_Departure, eSE_Departure, 1, 2, 300},
        // The links of the instruction after a reached waypoint count towards it.
        {"waypoint reached: its links and the next ones", eSE_Departure, eSE_Waypoint, 1, 3, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        Segment(0).m_kind = c.kind0;
        Segment(1).m_kind = c.kind1;
        At(0);
        m_fill->FillNavInfo();
        EXPECT_EQ(G().nNextTurnSegID, c.next);
        EXPECT_EQ(G().nNextNextTurnSegID, c.nextNext);
        EXPECT_EQ(G().nDistToNextTurn, c.toNext);
    }
}

// --- Holding the shown instruction ---

TEST_F(FillNavInfoTest, HoldAndRelease)
{
    struct Case {
        const char* name;
        int32 state;
        bool trusted, joined;
        uint32 kind;     // of instruction 2, the next one from d2
        int32 previous;  // nNextTurnSegID of the previous fill
        uint32 metres;   // nDistToNextTurn of the previous fill
        bool held;       // already holding instruction 1
        int32 shown;     // -1: not holding, else the held id
        bool reset;      // ResetTurnAnnounced in this fill
    };
    const Case cases[] = {
        {"moved on, untrusted: holds the old one", 7, false, false, eSE_Left, 1, 500, false, 1, false},
        {"moved on, trusted: released at once", 7, true, false, eSE_Left, 1, 500, false, -1, true},
        {"untrusted below the skip distance: holds", 7, false, false, eSE_Left, 2, 19, false, 2, false},
        {"untrusted at the skip distance: no hold", 7, false, false, eSE_Left, 2, 20, false, -1, false},
        {"joined, a bear below the near distance: released", 7, true, true, eSE_BearLeft, 1, 79, false, -1, true},
        {"joined, a bear at the near distance: holds", 7, true, true, eSE_BearRight, 1, 80, false, 1, false},
        {"joined, no bear: holds", 7, true, true, eSE_Left, 1, 10, false, 1, false},
        {"not guiding, holding untrusted: keeps it", 6, false, false, eSE_Left, 2, 500, true, 1, false},
        {"not guiding, holding trusted: released", 6, true, false, eSE_Left, 2, 500, true, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build({{100, 10}, {200, 20}, {300, 30, 2}, {400, 40}, {500, 50}});
        Segment(2).m_kind = c.kind;
        Link(2).m_attributes.m_bJoinedLink = c.joined;
        At(2, 0.0, c.trusted);
        Guiding(c.previous, c.metres);
        G().nNavState = c.state;
        G().nHoldTurn = c.held ? 1 : 0;
        G().nHeldTurnSegID = c.held ? 1 : kNavNone;
        G().nTurnAnnouncedReset = 0;
        G().nTurnResetTimeMs = 1;
        G().nNearStageDone = 1;
        Nav().nNextTurnType = 0x1234;
        Nav().strNextMessage = pz::StringW("held");
        m_fill->FillNavInfo();
        EXPECT_EQ(G().nNextTurnSegID, 2);
        EXPECT_EQ(G().nHoldTurn, c.shown >= 0 ? 1 : 0);
        EXPECT_EQ(m_fill->GetArrowID(), c.shown >= 0 ? c.shown : 2);
        EXPECT_EQ(G().nTurnResetTimeMs, c.reset ? 4242u : 1u);
        EXPECT_EQ(G().nNearStageDone, c.reset ? 0 : 1);
        if (c.shown >= 0) {
            EXPECT_EQ(G().nHeldTurnSegID, c.shown);
            // The held instruction's details stay; the intermediate bytes read 0.
            EXPECT_EQ(Nav().nNextTurnType, 0x1234u);
            EXPECT_EQ(Nav().strNextMessage.Compare(pz::StringW("held").GetPtr()), 0);
            EXPECT_EQ(G().nIntermediate + G().nIntermediateBear + G().nNextIntermediate + G().nNextIntermediateFlag, 0);
        } else {
            EXPECT_EQ(Nav().nNextTurnType, c.kind);
            EXPECT_EQ(G().nIntermediate, 2);
        }
    }
}

// --- Common values ---

TEST_F(FillNavInfoTest, NumberedRoundaboutExitTakesTheSignpostAndNamesOfTheInstructionAfterIt)
{
    struct Case {
        const char* name;
        const char* exitName; // names of instruction 1 (the exit)
        bool ownSigns;
        bool nextRoadIsExit;
    };
    const Case cases[] = {
        {"new names: the exit names the road", "Exit Road", false, true},
        {"the current road's names: the next instruction does", "Ring", false, false},
        {"the next instruction's names: it does", "Main Street", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        Segment(1).m_kind = eSE_RoundaboutExitNumber;
        Segment(1).m_region = pz::StringW("AUT");
        Segment(2).m_region = pz::StringW("CHE");
        Element(1).m_guidance.m_attributes.m_names = Names(c.exitName);
        Element(2).m_guidance.m_attributes.m_names = Names("Main Street");
        Element(3).m_guidance.m_attributes.m_names = Names("Far Road");
        Element(2).m_guidance.m_signs.m_signs.push_back(new CRDSign());
        if (c.ownSigns)
            Element(1).m_guidance.m_signs.m_signs.push_back(new CRDSign());
        G().vLinkNames = Names("Ring");
        At(0);
        m_fill->FillNavInfo();
        EXPECT_EQ(Nav().pNextSigns, c.ownSigns ? &Element(1).m_guidance.m_signs : &Element(2).m_guidance.m_signs);
        ASSERT_EQ(Nav().vNextNames.size(), 1u);
        EXPECT_EQ(Nav().vNextNames[0].m_strName.Compare(pz::StringW(c.nextRoadIsExit ? c.exitName : "Main Street").GetPtr()), 0);
        EXPECT_EQ(Nav().strNextRegion.Compare(pz::StringW(c.nextRoadIsExit ? "AUT" : "CHE").GetPtr()), 0);
        ASSERT_EQ(Nav().vNextNextNames.size(), 1u);
        EXPECT_EQ(Nav().vNextNextNames[0].m_strName.Compare(pz::StringW("Main Street").GetPtr()), 0);
        // An empty current region takes the instruction's.
        EXPECT_EQ(Nav().strCurrentRegion.Compare(pz::StringW("AUT").GetPtr()), 0);
    }
}

TEST_F(FillNavInfoTest, TheDistanceAfterATunnel)
{
    struct Case {
        const char* name;
        bool currentInTunnel, waitingGps;
        std::vector<bool> tunnels; // d0..d4; the walk runs from d0 to d3 (before instruction 4)
        std::vector<int32> metres;
        int32 fromTunnel;
    };
    const Case cases[] = {
        {"in a tunnel: the links after the last one", true, false, {true, false, true, false, false},
         {100, 200, 300, 400, 500}, 400},
        {"waiting for GPS, tunnel within the mid distance", false, true, {false, false, true, false, false},
         {300, 200, 300, 400, 500}, 400},
        {"waiting for GPS, tunnel beyond the mid distance", false, true, {false, false, true, false, false},
         {300, 300, 300, 400, 500}, kNavNone},
        {"outside a tunnel with a position: no walk", false, false, {false, true, false, false, false},
         {100, 200, 300, 400, 500}, kNavNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TLink> links;
        for (int32 m : c.metres)
            links.push_back(TLink{m});
        Build(links, {{0, eSE_Departure}, {4, eSE_Right}, {5, eSE_Waypoint}});
        for (int32 d = 0; d < 5; ++d)
            Link(d).m_attributes.m_bTunnel = c.tunnels[size_t(d)];
        Link(0).m_attributes.m_bTunnel = c.currentInTunnel;
        Nav().bWaitingGPS = c.waitingGps;
        At(0);
        m_fill->FillNavInfo();
        EXPECT_EQ(G().nDistFromTunnel, c.fromTunnel);
    }
}

TEST_F(FillNavInfoTest, MajorJunctionBetweenTwoCloseInstructions)
{
    // From d0: instruction 1 onto d1, then either instruction 2 onto d4 (path link 0) before the
    // destination, or the destination itself (also applying at path link 0).
    struct Case {
        const char* name;
        bool destination;        // the instruction after next is the last one
        int32 toNext, gap;       // metres of d0, of d1 and d2 each
        std::vector<int> lanes;  // d1..d4: 0 single, 1 multi, 2 part of an intersection (single)
        int32 expected;
    };
    const Case cases[] = {
        {"multi-lane throughout", false, 300, 100, {1, 1, 1, 1}, 1},
        {"an intersection link is passed over", false, 300, 100, {1, 2, 1, 1}, 1},
        {"a single-lane link ends it", false, 300, 100, {1, 0, 1, 1}, 0},
        {"close in distance only", false, 300, 400, {1, 1, 1, 1}, 1},
        {"close in gap only", false, 400, 100, {1, 1, 1, 1}, 1},
        {"too far apart and too far ahead", false, 400, 400, {1, 1, 1, 1}, 0},
        {"the link of the instruction after next is not walked", false, 300, 100, {1, 1, 1, 0}, 1},
        {"the destination's link is", true, 300, 100, {1, 1, 1, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TTurn> turns = {{0, eSE_Departure}, {1, eSE_Right}};
        if (!c.destination)
            turns.push_back({4, eSE_Left});
        turns.push_back({5, eSE_Waypoint});
        Build({{c.toNext}, {c.gap}, {c.gap}, {100}, {100}}, turns);
        for (int32 d = 1; d < 5; ++d) {
            Link(d).m_attributes.m_bMultiLane = c.lanes[size_t(d - 1)] == 1;
            Link(d).m_attributes.m_bPartOfIntersection = c.lanes[size_t(d - 1)] == 2;
        }
        At(0);
        m_fill->FillNavInfo();
        EXPECT_EQ(G().nNextNextTurnSegID, 2);
        EXPECT_EQ(G().nNoNextNextTurn, 1);
        EXPECT_EQ(G().nMajorJunction, c.expected);
    }
}

TEST_F(FillNavInfoTest, NoInstructionAfterNextWhenItStartsAtTheLastLink)
{
    Build();
    At(3);
    m_fill->FillNavInfo();
    EXPECT_EQ(G().nNextTurnSegID, 3);
    EXPECT_EQ(G().nNextNextTurnSegID, 4);
    EXPECT_EQ(G().nNoNextNextTurn, 1);
    // From the last instruction on there is none after it.
    At(4);
    m_fill->FillNavInfo();
    EXPECT_EQ(G().nNextTurnSegID, 4);
    EXPECT_EQ(G().nNextNextTurnSegID, -1);
    EXPECT_EQ(G().nNoNextNextTurn, 1);
    EXPECT_EQ(G().nDistBetweenTurns, kNavNone);
}

// --- Instruction details ---

TEST_F(FillNavInfoTest, RestrictedDestinationLooksAtTheLaterInstructions)
{
    struct Case {
        const char* name;
        bool nextRestricted;
        bool laterOpen;      // instruction 3 not restricted (instruction 4 is the destination)
        bool restricted;     // bDestinationRestricted
        int32 warnPending;
    };
    const Case cases[] = {
        {"open next instruction", false, true, false, 1},
        {"restricted, an open one later", true, true, false, 0},
        {"restricted up to the destination", true, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        Element(1).m_guidance.m_attributes.m_bRestrictedAccess = c.nextRestricted;
        Element(2).m_guidance.m_attributes.m_bRestrictedAccess = true;
        Element(3).m_guidance.m_attributes.m_bRestrictedAccess = !c.laterOpen;
        // The destination's guidance never counts as open.
        Element(4).m_guidance.m_guidanceDirection.m_eDirection = IRDGuidanceDirection::EDArrival;
        At(0);
        m_fill->FillNavInfo();
        EXPECT_EQ(Nav().bDestinationRestricted, c.restricted);
        EXPECT_EQ(G().nRestrictedWarnPending, c.warnPending);
    }
}

TEST_F(FillNavInfoTest, ExitNumbersReachBothRecords)
{
    Build();
    Segment(1).m_roundaboutExit = 3;
    Segment(2).m_roundaboutExit = 2;
    At(0);
    m_fill->FillNavInfo();
    EXPECT_EQ(Nav().nNextExitNumber, 3);
    EXPECT_EQ(G().nNextExitNumber, 3);
    EXPECT_EQ(Nav().nNextNextExitNumber, 2);
}

TEST_F(FillNavInfoTest, PassingTheFirstIntermediateRoadAtSpeedDropsTheCount)
{
    struct Case {
        double kmh;
        double progress; // of the 100 m current link
        int32 number;
    };
    // Level 2 on d0 only: the lead-in is what remains of d0.
    const Case cases[] = {{16.0, 75.0, 1}, {15.0, 75.0, 2}, {16.0, 74.0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kmh) + " km/h at " + std::to_string(c.progress) + " %");
        Build({{100, 10, 2}, {200, 20}, {300, 30}, {400, 40}, {500, 50}});
        At(0, c.progress);
        G().dSpeedKmh = c.kmh;
        m_fill->FillNavInfo();
        EXPECT_EQ(Nav().nNextTurnNumber, c.number);
        EXPECT_EQ(G().nIntermediate, c.number);
    }
}

TEST_F(FillNavInfoTest, WaypointMessageNamesTheWaypointReached)
{
    struct Case {
        const char* name;
        int32 at;         // path link index of the waypoint-reached instruction
        int16 waypoint;   // waypoint index of that link
        const char* message;
    };
    const Case cases[] = {
        {"a named waypoint", 1, 1, "Depot"},
        {"no waypoint index", 1, 0x7FFF, ""},
        {"a waypoint the route does not have", 1, 7, ""},
        {"the last path link", 4, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        Segment(1).m_kind = eSE_Waypoint;
        Segment(1).m_linkIndex = c.at;
        m_route->m_pathLinks[size_t(c.at)].m_waypointIndex = c.waypoint;
        for (const char* n : {"Home", "Depot"}) {
            TWayPoint waypoint;
            waypoint.SetName(pz::StringW(n));
            ASSERT_TRUE(m_route->Waypoints()->InsertWaypoint(waypoint, m_route->Waypoints()->GetCount(), false));
        }
        At(1);
        m_fill->FillNavInfo();
        EXPECT_EQ(G().nNextTurnSegID, 1);
        EXPECT_EQ(Nav().strNextMessage.Compare(pz::StringW(c.message).GetPtr()), 0);
    }
}

TEST_F(FillNavInfoTest, FarInstructionsShowNoCount)
{
    struct Case {
        const char* name;
        uint8 type;       // draw type of the current link: 0 motorway
        uint32 kind;      // of the next instruction
        uint8 aheadLevel; // intermediate level of the link after the current one (the current: 1)
        int32 ahead;      // metres of that link, leading to the next instruction
        int32 between;    // metres from the next instruction to the one after
        int32 next, nextNext;
    };
    // The counts are 1 unless they drop.
    const Case cases[] = {
        {"near", 5, eSE_Right, 0, 300, 400, 1, 1},
        {"lead-in beyond the motorway distance", 0, eSE_Right, 1, 1000, 400, 0, 1},
        {"lead-in at the motorway distance", 0, eSE_Right, 1, 999, 400, 1, 1},
        {"plain lead-in beyond the ramp distance", 5, eSE_Right, 0, 501, 400, 0, 1},
        {"... on a motorway", 0, eSE_Right, 0, 501, 400, 1, 1},
        {"... before an exit", 5, eSE_Exit, 0, 501, 400, 1, 1},
        {"after next beyond the ramp distance", 5, eSE_Right, 0, 300, 501, 1, 0},
        {"... on a motorway", 0, eSE_Right, 0, 300, 1000, 1, 1},
        {"... beyond the motorway distance", 0, eSE_Right, 0, 300, 1001, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 1 m of the current link remains.
        Build({{100, 10, 1, 0, c.type}, {c.ahead, 20, c.aheadLevel}, {c.between, 30, 1}, {400, 40, 1}, {500, 50, 1}});
        Segment(1).m_kind = c.kind;
        At(0, 99.0);
        m_fill->FillNavInfo();
        EXPECT_EQ(Nav().nNextTurnNumber, c.next);
        EXPECT_EQ(Nav().nNextNextTurnNumber, c.nextNext);
    }
}

// --- Restart on a recalculated route ---

TEST_F(FillNavInfoTest, RestartsTheGuidanceOnceTheNextInstructionIsAReactionTimeAway)
{
    struct Case {
        const char* name;
        int32 provider;
        double kmh;
        bool multiLane, joined, trusted;
        int32 toNext; // metres of d1, the whole way to instruction 1
        int32 state;
    };
    const Case cases[] = {
        {"simulation: at once", 2, 72.0, false, false, true, 1, 6},
        {"72 km/h, 99 m", 0, 72.0, false, false, true, 99, 5},
        {"72 km/h, 100 m", 0, 72.0, false, false, true, 100, 6},
        {"36 km/h single lane, 19 m", 0, 36.0, false, false, true, 19, 5},
        {"36 km/h single lane, 20 m", 0, 36.0, false, false, true, 20, 6},
        {"36 km/h multi-lane, 49 m", 0, 36.0, true, false, true, 49, 5},
        {"untrusted", 2, 36.0, false, false, false, 1000, 5},
        {"joined link", 2, 36.0, false, true, true, 1000, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build({{100, 10}, {c.toNext, 20}, {300, 30}, {400, 40}, {500, 50}});
        Link(0).m_attributes.m_bMultiLane = c.multiLane;
        Link(0).m_attributes.m_bJoinedLink = c.joined;
        At(0, 100.0, c.trusted);
        G().nNavState = CNavigationSys::eNavOnRoute;
        G().nProviderType = c.provider;
        G().dSpeedKmh = c.kmh;
        m_fill->FillNavInfo();
        EXPECT_EQ(G().nNavState, c.state);
    }
}

} // namespace NavigationSysFillInfo_test
} // namespace
