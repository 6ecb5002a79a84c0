// The navigation status records: their initial values and resets, the copy into the API
// instruction (leg and instruction index, intermediate icons, lanes) and the debug state.
#include "support/NavigationSysRig.h"

#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Routing/Description/RDTimeDistance.h>

#include <gtest/gtest.h>

#include <climits>

namespace {
namespace NavigationStatus_test {

using qortest::ImprovedAt;
using qortest::MatchOf;
using qortest::NavigationSysTest;
using qortest::PlatformTest;

// Checks the navigation records from three sides: built and reset directly, copied into the API
// instruction, and read back through the debug queries. The record tests need no route: they fill
// a TNavigationInfo or CGPSInfo with values unlike the reset ones, reset it, and check which
// fields changed and which stayed. The fill tests share one order: Make a navigation, usually
// Follow a route, overwrite m_gpsInfo or m_navInfo by hand, call Fill, then read Instruction().
// The overwriting has to come just before Fill, since those two records are what the copy reads.
class NavigationRecords : public PlatformTest {};

// Unset ids and distances start at INT_MAX or all ones, not 0, because 0 is a usable id: a zeroed
// nNextTurnSegID would show the first instruction.
TEST_F(NavigationRecords, InitialValues)
{
    // The constructor argument comes back as nTurnResetTimeMs; 123 tells it apart from a field
    // that was merely zeroed.
    const CGPSInfo g(123);
    EXPECT_EQ(g.nLinkUUID, ~uint64(0));
    EXPECT_EQ(g.nRouteLinkIdx, 0xFFFFFFFFu);
    // Compared exactly, so the f suffix matters: the double 0.00001 differs from the nearest
    // float, and the check would fail without it.
    EXPECT_EQ(g.fProgressRatio, 0.00001f);
    EXPECT_EQ(g.fAzimuth, 0.00001f);
    EXPECT_EQ(g.ptOnLink, pz::Vec2<int>(INT_MAX, INT_MAX));
    EXPECT_EQ(g.nNearestPathLinkID, INT_MAX);
    EXPECT_EQ(g.dSpeedLimitMS, -1.0);
    EXPECT_EQ(g.nFlags, 0x04) << "not trusted";
    EXPECT_EQ(g.ndProgressOnPolyline, -1.0);
    EXPECT_EQ(g.nDrawType, 0xFF);
    EXPECT_EQ(g.nNextDrawType, 0xFF);
    EXPECT_EQ(g.nNextTurnSegID, INT_MAX);
    EXPECT_EQ(g.nDistBetweenTurns, INT_MAX);
    EXPECT_EQ(g.nPhraserDistance, INT_MAX);
    EXPECT_EQ(g.nNextExitNumber, -1);
    EXPECT_EQ(g.nTurnAnnouncedReset, 1);
    EXPECT_EQ(g.nTurnResetTimeMs, 123u);
    EXPECT_EQ(g.nRestrictedNoticePending, 1);
    EXPECT_EQ(g.nNotifiedTurnSegID, INT_MAX);
    EXPECT_EQ(g.nProviderType, 3);
    EXPECT_TRUE(g.uturn.bCanActivate);
    EXPECT_FALSE(g.uturn.bSpeakPending);
    EXPECT_EQ(g.uturn.tLastActivation.GetTime(), 0);
    EXPECT_EQ(g.uturn.nCount, 0);

    qortest::NavJournal journal;
    const qortest::TestNavigation navigation(journal);
    const TNavigationInfo& n = navigation.NavInfo();
    EXPECT_TRUE(n.bWaitingRoute);
    EXPECT_FALSE(n.bWaitingGPS);
    EXPECT_EQ(n.nLastPathLinkID, INT_MAX);
    EXPECT_EQ(n.nLastPolylineSegment, INT_MAX);
    EXPECT_EQ(n.nNextTurnType, 0xEBAFF84Bu);
    EXPECT_EQ(n.nNextNextTurnType, 0xEBAFF84Bu);
    // The braced list copies the pointers, not the times behind them. ASSERT_TRUE ends the test on
    // a null one before it is dereferenced.
    for (const auto& td : {n.tdToNextTurn, n.tdBetweenTurns, n.tdToIntermediate, n.tdToFinal}) {
        ASSERT_TRUE(td);
        EXPECT_FALSE(td->IsValid());
    }
    EXPECT_EQ(navigation.GetCurrentNavigationLinkId(), INT_MAX);
    EXPECT_EQ(navigation.GpsInfo().nNavState, 0);
}

TEST_F(NavigationRecords, ResetAllKeepsTheKeptFields)
{
    TNavigationInfo n;
    n.tdToNextTurn = IRDTimeDistance::Produce(true);
    n.tdToFinal = IRDTimeDistance::Produce(false);
    n.tdToNextTurn->Assign(10, 100);
    n.tdToFinal->Assign(20, 200);
    // Remembers the object's address: ResetAll has to clear the time object itself, as a
    // replacement would leave other holders of the pointer with the old times.
    const IRDTimeDistance* kept = n.tdToNextTurn.get();
    // The address of n serves only as a non-null value. These pointers must never be followed, so
    // ResetAll may only set them to null.
    n.pNextSigns = reinterpret_cast<const IRDSigns*>(&n);
    n.pNextGeometry = n.pNextNextGeometry = reinterpret_cast<const IRDAbstractGeometry*>(&n);
    n.vCurrentNames.resize(1);
    n.vNextNames.resize(2);
    n.vNextNextNames.resize(3);
    n.strCurrentRegion.SetString(u"DEU");
    n.strNextRegion.SetString(u"FRA");
    n.nCurrentDrawType = 4;
    n.nNextDrawType = 5;
    n.nNextTurnType = n.nNextNextTurnType = 0x59D07587u;
    n.nNextTurnNumber = n.nNextNextTurnNumber = 2;
    n.nNextExitNumber = n.nNextNextExitNumber = 3;
    n.bDestinationRestricted = n.bLeftDriveSide = true;
    // Both waiting flags get the opposite of their initial values, so the checks below can tell a
    // kept flag from one set back to its default.
    n.bWaitingGPS = true;
    n.bWaitingRoute = false;
    n.nLastPathLinkID = 7;
    n.nLastPolylineSegment = 8;
    n.strNextMessage.SetString(u"turn");
    n.strNextNextMessage.SetString(u"then");

    n.ResetAll();
    EXPECT_EQ(n.pNextSigns, nullptr);
    EXPECT_EQ(n.pNextGeometry, nullptr);
    EXPECT_EQ(n.pNextNextGeometry, nullptr);
    EXPECT_TRUE(n.vCurrentNames.empty() && n.vNextNames.empty() && n.vNextNextNames.empty());
    EXPECT_TRUE(n.strCurrentRegion.IsEmpty());
    EXPECT_EQ(n.tdToNextTurn.get(), kept) << "reset in place";
    EXPECT_FALSE(n.tdToNextTurn->IsValid());
    EXPECT_EQ(n.tdToFinal->GetTimeS(IRDTimeDistance::ETDTAll), 0u);
    EXPECT_EQ(n.nNextTurnType, 0xEBAFF84Bu);
    EXPECT_EQ(n.nNextNextTurnType, 0xEBAFF84Bu);
    EXPECT_EQ(n.nNextTurnNumber + n.nNextNextTurnNumber, 0);
    // Exit numbers go back to -1, the value CGPSInfo's nNextExitNumber also starts with, whereas
    // turn numbers go back to 0.
    EXPECT_EQ(n.nNextExitNumber, -1);
    EXPECT_EQ(n.nNextNextExitNumber, -1);
    EXPECT_FALSE(n.bDestinationRestricted || n.bLeftDriveSide);
    EXPECT_TRUE(n.strNextMessage.IsEmpty() && n.strNextNextMessage.IsEmpty());
    // Kept.
    EXPECT_STREQ(pz::StringA(n.strNextRegion).GetPtr(), "FRA");
    // ResetAll does not give a blank record: it clears the current region but leaves the next
    // region, both draw types, the waiting flags and the last path position. Code that needs those
    // fresh must set them itself.
    EXPECT_EQ(n.nCurrentDrawType, 4u);
    EXPECT_EQ(n.nNextDrawType, 5);
    EXPECT_TRUE(n.bWaitingGPS);
    EXPECT_FALSE(n.bWaitingRoute);
    EXPECT_EQ(n.nLastPathLinkID, 7);
    EXPECT_EQ(n.nLastPolylineSegment, 8);
}

// Every guidance field at a marker value.
CGPSInfo Marked()
{
    // The reset time of 1 must survive the short reset and be replaced by the long one.
    CGPSInfo g(1);
    g.nNextTurnSegID = g.nNotifiedTurnSegID = 9;
    g.nHoldTurn = 1;
    g.nLastAnnounceTimeMs = 9;
    g.nNewInstruction = g.nNoNextNextTurn = 1;
    g.nIntermediate = g.nIntermediateBear = g.nNextIntermediate = g.nNextIntermediateFlag = 9;
    g.nDistFromTunnel = 9;
    g.nDistToNextTurn = 9;
    g.nMajorJunction = 1;
    g.nPhraserDistance = 9;
    // The marker here is 0 because the constructor and the long reset both set 1.
    g.nTurnAnnouncedReset = 0;
    g.nNearStageDone = g.nMidStageDone = g.nFarStageDone = g.nLaneHintDone = 1;
    g.nFollowRoadSaid = g.nFollowRoadSaidForTurn = 1;
    return g;
}

// Holds the checks common to both resets: the long reset must do all that the short one does
// before its own extra fields count.
void ExpectShortReset(const CGPSInfo& g)
{
    EXPECT_EQ(g.nNextTurnSegID, INT_MAX);
    EXPECT_EQ(g.nNotifiedTurnSegID, INT_MAX);
    EXPECT_EQ(g.nHoldTurn, 0);
    EXPECT_EQ(g.nLastAnnounceTimeMs, 0u);
    EXPECT_EQ(g.nNewInstruction, 0);
    EXPECT_EQ(g.nNoNextNextTurn, 0);
    // Marked gives each of the four a 9, a sum of 36; a single field missed by the reset would
    // leave 9.
    EXPECT_EQ(g.nIntermediate + g.nIntermediateBear + g.nNextIntermediate + g.nNextIntermediateFlag, 0);
    EXPECT_EQ(g.nDistFromTunnel, 0);
    EXPECT_EQ(g.nDistToNextTurn, 0u);
    EXPECT_EQ(g.nMajorJunction, 0);
    EXPECT_EQ(g.nPhraserDistance, INT_MAX);
}

TEST_F(NavigationRecords, GuidanceResetsFieldByField)
{
    CGPSInfo s = Marked();
    s.ShortGuidanceReset();
    ExpectShortReset(s);
    EXPECT_EQ(s.nTurnAnnouncedReset, 0) << "the short reset leaves the announced state";
    EXPECT_EQ(s.nTurnResetTimeMs, 1u);
    // Four flags still at 1 add up to 4, so one wrongly cleared flag gives 3.
    EXPECT_EQ(s.nNearStageDone + s.nMidStageDone + s.nFarStageDone + s.nLaneHintDone, 4);
    EXPECT_EQ(s.nFollowRoadSaidForTurn, 1);

    CGPSInfo l = Marked();
    l.LongGuidanceReset(555);
    ExpectShortReset(l);
    EXPECT_EQ(l.nTurnAnnouncedReset, 1);
    EXPECT_EQ(l.nTurnResetTimeMs, 555u);
    EXPECT_EQ(l.nNearStageDone + l.nMidStageDone + l.nFarStageDone + l.nLaneHintDone, 0);
    EXPECT_EQ(l.nFollowRoadSaidForTurn, 0);
    EXPECT_EQ(l.nFollowRoadSaid, 1) << "cleared only when a route is set";
}

// --- the instruction copy ---

class NavigationFill : public NavigationSysTest {
protected:
    // The cast lets a test preset indexes on the same object that FillNavigationInstruction
    // writes, which shows whether a fill overwrote or left them. It is fetched again on each call,
    // so it follows the current m_navigation.
    qorImpl::CNavigationInstruction& Instruction()
    {
        return const_cast<qorImpl::CNavigationInstruction&>(*m_navigation->GetCurrentInstruction());
    }
    // Path segments whose leg ends are legEnds, one per instruction.
    void Legs(const std::vector<int32>& legEnds)
    {
        // Replaces the route's segments, so m_route must already exist. With {2, 2, 2, 5, 5, 5},
        // segments 0 to 2 form the leg ending at 2, and segments 3 to 5 the leg ending at 5.
        m_route->m_pathSegments.clear();
        for (int32 end : legEnds) {
            TPathSegmentData segment;
            segment.m_legEnd = end;
            m_route->m_pathSegments.push_back(segment);
        }
    }
    void Fill(const std::shared_ptr<qor::sense::IPosition>& p = ImprovedAt(1.0, 50.0))
    {
        // The converted position stays in a local because the match is passed on as a raw pointer
        // and needs an owner during the call. If the conversion gives null, the match is null too.
        const pz::shared_ptr<esm::datatypes::IPosition> engine = qor2esm::toEsm(p);
        m_navigation->FillNavigationInstruction(p, engine ? engine->GetMapMatchPosition().get() : nullptr);
    }
};

TEST_F(NavigationFill, NoShownInstructionLeavesTheSegment)
{
    qortest::TestNavigation& navigation = Make();
    Follow(3);
    Instruction().SetCurrentSegmentIndex(7);
    navigation.m_gpsInfo.nNextTurnSegID = INT_MAX;
    Fill();
    EXPECT_EQ(Instruction().GetInstructionIndex(), INT_MAX);
    EXPECT_EQ(Instruction().GetSegmentIndex(), 7);
    navigation.m_gpsInfo.nNextTurnSegID = -4;
    // Overwrites the INT_MAX left by the first Fill; otherwise the last check would pass even if
    // the second Fill did nothing.
    Instruction().SetCurrentInstructionIndex(3);
    Fill();
    EXPECT_EQ(Instruction().GetInstructionIndex(), INT_MAX) << "negative ids show none too";
}

// j is the instruction id to show, held says whether it arrives as the held id or the next one,
// and leg and index are the expected results, with index counted within the leg.
struct LegCase {
    const char* name;
    std::vector<int32> legEnds;
    int32 j;
    bool held;
    int leg;
    int index;
};

// The expected index is the id minus the leg's first segment minus one, but not below 0. Id 4 in
// the leg 3 to 5 gives 4 - 3 - 1 = 0. Past the last leg the leg number still goes up by one, while
// the index keeps counting from the last leg's start: id 9 gives leg 2 and 9 - 3 - 1 = 5.
TEST_F(NavigationFill, LegAndInstructionIndex)
{
    const LegCase cases[] = {
        {"no segments, id 0", {}, 0, false, 0, 0},
        {"no segments, id 3", {}, 3, false, 1, 2},
        {"first leg", {2, 2, 2, 5, 5, 5}, 2, false, 0, 1},
        {"second leg", {2, 2, 2, 5, 5, 5}, 4, false, 1, 0},
        {"held id", {2, 2, 2, 5, 5, 5}, 5, true, 1, 1},
        {"beyond the last leg", {2, 2, 2, 5, 5, 5}, 9, false, 2, 5},
        // A leg recorded as ending before it starts ends the walk instead of looping.
        {"leg end not growing", {2, 2, 2, 1, 1, 1}, 5, false, 1, 1},
    };
    for (const LegCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case: the held case sets nHoldTurn, and nothing in the loop clears
        // it.
        qortest::TestNavigation& navigation = Make();
        Follow(3);
        Legs(c.legEnds);
        if (c.held) {
            navigation.m_gpsInfo.nHoldTurn = 1;
            navigation.m_gpsInfo.nHeldTurnSegID = c.j;
            // Id 0 would give leg 0, index 0, so the expected 1 and 1 prove that the held id wins
            // over the next one.
            navigation.m_gpsInfo.nNextTurnSegID = 0;
        } else {
            navigation.m_gpsInfo.nNextTurnSegID = c.j;
        }
        Fill();
        EXPECT_EQ(Instruction().GetSegmentIndex(), c.leg);
        EXPECT_EQ(Instruction().GetInstructionIndex(), c.index);
    }
}

TEST_F(NavigationFill, IntermediateIconOnlyForMarkersBeforeAnIntermediateWaypoint)
{
    struct Case {
        const char* name;
        uint32 type;
        uint32 finalSeconds;
        bool intermediate;
    } cases[] = {
        {"departure, waypoint ahead", CNavigationSys::kDepartureType, 200, true},
        {"departure, destination ahead", CNavigationSys::kDepartureType, 100, false},
        {"waypoint reached, waypoint ahead", CNavigationSys::kWaypointReachedType, 200, true},
        {"bear left", 0x59D07587u, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qortest::TestNavigation& navigation = Make();
        Follow(3);
        navigation.m_navInfo.nNextTurnType = c.type;
        // The distances are equal in every case, so only the times differ. A final time of 200 s
        // against 100 s puts a waypoint before the destination; 100 against 100 means the next
        // stop is the destination itself, and the icon must not appear.
        navigation.m_navInfo.tdToIntermediate->Assign(100, 1000);
        navigation.m_navInfo.tdToFinal->Assign(c.finalSeconds, 1000);
        Fill();
        EXPECT_EQ(Instruction().GetNextTurnIcon().GetUid() == int(qorImpl::CNavigationInstruction::kIntermediateWaypointIcon),
                  c.intermediate);
    }
}

TEST_F(NavigationFill, LanesExceptForPedestrians)
{
    for (qor::ERouteTransportMode mode : {qor::ERouteTransportMode_Car, qor::ERouteTransportMode_Pedestrian}) {
        SCOPED_TRACE(int(mode));
        Make();
        Follow(3);
        // Both modes get identical lane data, so the transport mode alone decides the result.
        m_route->GetPreferences().SetTransportMode(mode);
        auto p = ImprovedAt(1.0, 50.0);
        auto lanes = pz::make_shared<esm::datatypes::LanesData>();
        lanes->m_lanes.emplace_back();
        lanes->m_lanes[0].m_laneTypes.push_back(esm::datatypes::ELaneType(0));
        lanes->m_lanes[0].m_directions.push_back(esm::datatypes::LaneDirection(esm::datatypes::LD_Straight, true));
        lanes->m_displayable = true;
        // The lanes must be attached before Fill, which takes the match from the position it is
        // given.
        MatchOf(p).m_lanes = lanes;
        Fill(p);
        EXPECT_EQ(Instruction().HasLaneInfo(), mode == qor::ERouteTransportMode_Car);
    }
}

TEST_F(NavigationFill, WithoutARouteOnlyTheCurrentRoad)
{
    // Follow is left out, so no route is set, although the records below name a next turn.
    qortest::TestNavigation& navigation = Make();
    navigation.m_navInfo.strCurrentRegion.SetString(u"ITA");
    navigation.m_navInfo.nNextTurnType = CNavigationSys::kDepartureType;
    navigation.m_gpsInfo.nNextTurnSegID = 2;
    qortest::TFix fix;
    fix.speed = 7.5;
    auto p = ImprovedAt(1.0, 50.0, true, fix);
    Fill(p);
    EXPECT_EQ(Instruction().GetSpeedInMetersPerSecond(), 7.5f);
    // Compares pointers: the instruction must hold this very position object, not an equal one.
    EXPECT_EQ(Instruction().GetCurrentPosition(), p);
    // Differs from the INT_MAX given when a route exists but no instruction is shown.
    EXPECT_EQ(Instruction().GetInstructionIndex(), -1) << "no route: no index";
}

// --- debug state ---

TEST_F(NavigationSysTest, StateInfo)
{
    qortest::TestNavigation& navigation = Make();
    // The outputs start at 1, a value none of the first checks expect, so an output left unwritten
    // is noticed.
    uint32 since = 1;
    int32 until = 1, count = 1;
    ASSERT_EQ(navigation.GetStateInfo(0, &since, &until, &count), 0);
    EXPECT_EQ(since, 0xFFFFFFFFu) << "no U-turn yet";
    EXPECT_EQ(until, 0);
    EXPECT_EQ(count, 0);

    // The remaining time runs down from 20 s and needs a count of 2 here: 5 s after the activation
    // leaves 20 - 5 = 15, a count of 1 leaves 0, and after 25 s it stays at 0 instead of going
    // negative.
    struct Case {
        int32 count;
        int64 agoS;
        uint32 since;
        int32 until;
    } cases[] = {{2, 5, 5, 15}, {1, 5, 5, 0}, {2, 25, 25, 0}};
    for (const auto& c : cases) {
        navigation.m_gpsInfo.uturn.nCount = c.count;
        // Counted back in microseconds from the navigation's own m_nowUs, so the expected seconds
        // are exact.
        navigation.m_gpsInfo.uturn.tLastActivation = pz::Time(navigation.m_nowUs - c.agoS * 1000000);
        ASSERT_EQ(navigation.GetStateInfo(0, &since, &until, &count), 0);
        EXPECT_EQ(since, c.since);
        EXPECT_EQ(until, c.until) << "count " << c.count << ", " << c.agoS << " s ago";
        EXPECT_EQ(count, c.count);
    }

    navigation.m_gpsInfo.nLinkUUID = 0x1234;
    navigation.m_gpsInfo.nFlags = CGPSInfo::eFromReferenceNode;
    // An id other than the initial INT_MAX is what makes the query report being on the route.
    navigation.m_gpsInfo.nNearestPathLinkID = 3;
    uint64 link = 0;
    uint32 fromReference = 0;
    bool onRoute = false;
    ASSERT_EQ(navigation.GetStateInfo(1, &link, &fromReference, &onRoute), 0);
    EXPECT_EQ(link, 0x1234u);
    EXPECT_EQ(fromReference, 1u);
    EXPECT_TRUE(onRoute);

    // Overwrites the 0x1234 from the previous query, so the check below shows that an unknown kind
    // returns -11 and leaves its output alone.
    link = 9;
    EXPECT_EQ(navigation.GetStateInfo(7, &link), -11);
    EXPECT_EQ(link, 9u) << "nothing written";
}

} // namespace NavigationStatus_test
} // namespace
