// The car phraser over a small navigation system whose status, route and voice prompt the test
// sets: the announcement distances, the far, mid and near stages with their cancel and withdraw
// rules, the joining of two instructions, the instruction phrases and corrections, the
// follow-the-road sentence, the text-to-speech road, signpost and exit texts, and the ordinal
// roundabout exit that the map tools' strings spell.
#include "Platform/IO/FileTestUtil.h"
#include "support/CaptureLog.h"
#include "support/FakeRouteSys.h"
#include "support/FakeSdkServices.h"
#include "support/PhraseRecordingPrompt.h"
#include "support/PlatformFixture.h"
#include <DBTools/DBTools.h>
#include <Engine/ApiImpl/LocalizationImpl.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/SpeakTurnsCar.h>
#include <ResourceWriter/TranslationsWriter.h>
#include <Routing/RDSigns.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace SpeakTurnsCar_test {

using qortest::PhraseRecordingPrompt;
using TIds = std::vector<std::string>;

// Publishes inherited members with using declarations, so the tests write guidance and GPS status
// straight into the navigation object and the phraser reads them back through it. The overridden
// getters supply the route and the enabled state from plain fields.
class CarNavSys : public CNavigationSys {
public:
    using CNavigationSys::m_dbTools;
    using CNavigationSys::m_gpsInfo;
    using CNavigationSys::m_navInfo;
    using CNavigationSys::m_voicePrompt;
    using CNavigationSys::m_waypointQueue;
    pz::shared_ptr<CRouteSys> GetRoutePtr() override { return m_route; }
    bool IsNavigationEnabled() const override { return m_bEnabled; }
    pz::shared_ptr<qortest::FakeRouteSys> m_route;
    bool m_bEnabled = true;
};

// Turns a raw id array into decimal strings, the form in which the prompt records what was
// announced, so one TIds type serves for lists and announcements alike. A count of 0 gives an
// empty list and reads nothing through the pointer.
TIds IdsOf(const Sound::ID* ids, int count)
{
    TIds out;
    for (int i = 0; i < count; ++i)
        out.push_back(std::to_string(ids[i]));
    return out;
}

// Builds one phraser over one navigation object. The phraser is given a raw pointer to the
// navigation object, which in turn holds raw pointers to the prompt and, once Sign has run, to the
// signs. The fixture owns them all, and the order in SetUp and TearDown follows from these links.
class SpeakTurnsCarTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pRegistry.reset(new qortest::ScopedRegistry());
        ASSERT_NE(m_pRegistry->UseOnlineServices(), nullptr);
        m_pPrompt.reset(new PhraseRecordingPrompt());
        // Only these two prompts have a text with %s for a value. Tests later swap in a %d version
        // to show that the phraser then drops the sentence or falls back to ids.
        m_pPrompt->m_PromptTexts = {{120, u"follow the signposts towards %s"}, {124, u"Take the exit %s."}};
        m_pPrompt->m_Player.m_nLevel = 3;
        m_pNav.reset(new CarNavSys());
        m_pNav->m_voicePrompt = m_pPrompt.get();
        // Needs m_pNav, because Mode hangs the fake route on it, and comes before the phraser is
        // built so that a route is already there.
        Mode(0);
        CGPSInfo& gps = m_pNav->m_gpsInfo;
        gps.nTurnAnnouncedReset = 0;
        // Setting the reset time to now makes the road class count as just changed. In the
        // distance table that state gives a plain town street a far distance of 0, so tests on
        // such a road start without a far stage.
        gps.nTurnResetTimeMs = CSpeakTurnsCommon::PlatformMs();
        gps.nNextTurnSegID = 1;
        m_pCar.reset(new CSpeakTurnsCar(m_pNav.get()));
    }
    void TearDown() override
    {
        // The phraser goes first because it points at the navigation object, and that goes before
        // the signs and the prompt it points at. The registry follows its users, and the platform
        // is shut down last.
        m_pCar.reset();
        m_pNav.reset();
        m_pSigns.reset();
        m_pPrompt.reset();
        m_pRegistry.reset();
        qortest::PlatformTest::TearDown();
    }
    void Mode(int mode)
    {
        // Each call puts a new fake route in place, so a mode set earlier does not linger. The
        // distance test relies on this when it goes back from mode 3 to mode 0 between rows.
        m_pNav->m_route = qortest::FakeRouteSys::New();
        m_pNav->m_route->GetPreferences().SetTransportMode(qor::ERouteTransportMode(mode));
    }
    // The unit system is in the registry's settings, not in the navigation object, so it stays in
    // force until the next call. A test that has switched to imperial must go back to metric
    // itself before it expects metric values.
    void Units(qor::EUnitSystem unit) { m_pRegistry->m_pSettings->SetUnitSystem(unit); }
    // The road: speed, class of the current road and of the road after the next instruction.
    void Road(double kmh, uint8 drawType, uint8 nextDrawType = 3)
    {
        m_pNav->m_gpsInfo.dSpeedKmh = kmh;
        m_pNav->m_gpsInfo.nDrawType = drawType;
        m_pNav->m_gpsInfo.nNextDrawType = nextDrawType;
    }
    void Turns(uint32 next, uint32 nextNext, int32 gap)
    {
        // The turn types go into the guidance record, but the gap between the two turns goes into
        // the GPS status. An exit as second turn later shortens the phraser's working gap by 50 m,
        // so GetDistances().gap can differ from the value given here.
        m_pNav->m_navInfo.nNextTurnType = EStringEngineIds(next);
        m_pNav->m_navInfo.nNextNextTurnType = EStringEngineIds(nextNext);
        m_pNav->m_gpsInfo.nDistBetweenTurns = gap;
    }
    // A new next instruction on a town road at 50 km/h whose far and mid stages are done.
    void NearStageNext()
    {
        CGPSInfo& gps = m_pNav->m_gpsInfo;
        // With the far and mid stages marked done, a run at near distance can show only what the
        // near stage decides. The new segment ID goes with flags set by hand, since these tests do
        // not wait for a run to reset them.
        gps.nFarStageDone = gps.nMidStageDone = 1;
        gps.nNearStageDone = 0;
        ++gps.nNextTurnSegID;
        Road(50, 3);
    }
    // One run at d metres; what it handed on (empty when nothing).
    TIds Run(uint32 d)
    {
        m_pNav->m_gpsInfo.nDistToNextTurn = d;
        // The announcement count is taken before the run so that an announcement left from an
        // earlier run is not returned again. If a run were to hand on several, only the last would
        // be seen here.
        const size_t before = m_pPrompt->m_Announced.size();
        m_pCar->SpeakTurns();
        return m_pPrompt->m_Announced.size() > before ? m_pPrompt->m_Announced.back() : TIds();
    }
    // The instruction lists alone, as a run builds them before its stages.
    void Lists(uint32 d)
    {
        m_pNav->m_gpsInfo.nDistToNextTurn = d;
        // The order matters. The lists correct the distances just calculated, for example by
        // taking 50 m off an exit, and the lane hint may replace the second list, so it comes
        // after it. No stage is evaluated, so nothing is announced and no stage flag is needed.
        m_pCar->SpeakTurns_Init();
        m_pCar->CalculateDistances();
        m_pCar->MakeSpeechArrayForFirstInstruction();
        m_pCar->MakeSpeechArrayForSecondInstruction();
        m_pCar->MakeSpeechArrayForLaneHint();
    }
    TIds First()
    {
        // The count is an out parameter filled by the getter. The ids are copied into strings at
        // once, so the result does not depend on the phraser's array when the lists are built
        // again.
        int n = 0;
        const Sound::ID* ids = m_pCar->GetFirstIds(n);
        return IdsOf(ids, n);
    }
    TIds Second()
    {
        int n = 0;
        const Sound::ID* ids = m_pCar->GetSecondIds(n);
        return IdsOf(ids, n);
    }
    // A sign of the next instruction.
    void Sign(uint32 type, const char* phoneme, uint32 connection = 1, uint32 shield = 0, bool ambiguous = false)
    {
        // The sign container is made on first use, so a test that adds no sign leaves pNextSigns
        // unset. After m_pSigns.reset() the navigation object still holds the old address until
        // the next Sign call sets it again, so no run may come between the two.
        if (!m_pSigns) {
            m_pSigns.reset(new CRDSigns());
            m_pNav->m_navInfo.pNextSigns = m_pSigns.get();
        }
        CRDSign* sign = new CRDSign();
        // In these tests type 2 feeds the road number, types 1 and 7 feed the signpost sentence
        // and type 4 feeds the exit number.
        sign->m_nType = type;
        // The text may hold several parts split by the character \b: the written form first, then
        // the spoken form, which starts with a marker such as S[eng-lat]. TextPair takes the parts
        // apart.
        sign->m_strTextPhoneme = phoneme;
        sign->m_nConnectionInfo = connection;
        sign->m_nShieldType = shield;
        sign->m_bHasAmbiguity = ambiguous;
        m_pSigns->m_signs.push_back(sign);
    }
    void Waypoints(size_t count)
    {
        // Clearing first makes the queue length exact. The phraser's choice of words depends on
        // that length: with 1 entry the waypoint after a turn is the destination, with 2 it is an
        // intermediate stop.
        m_pNav->m_waypointQueue.clear();
        for (size_t i = 0; i < count; ++i)
            m_pNav->m_waypointQueue.push_back(pz::make_pair(int(i), pz::Geometry2D<int>::PosOnLine));
    }
    void Name(const char16_t* phoneme, uint32 kind)
    {
        // Names add up over calls within a test, and their order counts when the phraser looks for
        // one with a spoken form.
        DBReader::TLinkName name;
        name.m_strPhoneme = pz::StringW(phoneme);
        name.m_uiKind = kind;
        m_pNav->m_navInfo.vNextNames.push_back(name);
    }

    std::unique_ptr<qortest::ScopedRegistry> m_pRegistry;
    std::unique_ptr<PhraseRecordingPrompt> m_pPrompt;
    std::unique_ptr<CarNavSys> m_pNav;
    std::unique_ptr<CRDSigns> m_pSigns;
    std::unique_ptr<CSpeakTurnsCar> m_pCar;
};

TEST_F(SpeakTurnsCarTest, DistancesFollowSpeedRoadClassAndMode)
{
    // One row holds the status before a calculation and the six distances expected from it, in
    // metres. Rows share one navigation object, so the loop writes every input again for each row.
    struct TCase {
        const char* what;
        double kmh;
        uint8 drawType;
        int mode;
        qor::EUnitSystem units;
        uint32 next;
        int32 gap;
        int32 multiLane, majorJunction, ramp;
        // Whole seconds since the road class changed. The loop adds half a second to any value but
        // 0, so 300 means 300.5 s and still counts as just changed, while 301 means 301.5 s and
        // brings the far distance to 700. The half second keeps the few milliseconds the test
        // takes from tipping a row over the limit.
        uint32 resetAgoS;
        // The town rows fit travel times: 50 km/h is 13.9 m/s, so 2.5 s gives reaction 34, 6 s
        // gives near 83 and 30 s gives mid 417. Near stays within 40 to 100 and metric mid within
        // 250 to 550, as the rows at 10 and 130 km/h show. On the motorway row the reaction is
        // longer: 25 m/s for 7.5 s gives 187.
        int32 reaction, nearD, mid, far, concat, limit;
    };
    const uint32 R = eSE_Right;
    // Neighbouring rows differ in few inputs, so each shows one rule. A gap of 250 at a major
    // junction keeps concat at 250 and the limit at 0, while a larger gap raises them to 350 and
    // 1000. At 130 km/h, imperial units lift mid to 900, and the far distance, 1000 in the metric
    // row, is then dropped to 0.
    const TCase cases[] = {
        {"motorway 90", 90, 0, 0, qor::EMetric, R, 2147483647, 0, 0, 0, 0, 187, 180, 550, 2000, 1000, 2000},
        {"town street just changed", 50, 3, 0, qor::EMetric, R, 2147483647, 0, 0, 0, 0, 34, 83, 417, 0, 250, 0},
        {"multi-lane major junction", 50, 3, 0, qor::EMetric, R, 2147483647, 1, 1, 0, 0, 34, 83, 417, 700, 350, 1000},
        {"multi-lane alone", 50, 3, 0, qor::EMetric, R, 2147483647, 1, 0, 0, 0, 34, 83, 417, 0, 250, 0},
        {"301 s after the change", 50, 3, 0, qor::EMetric, R, 2147483647, 0, 0, 0, 301, 34, 83, 417, 700, 250, 0},
        {"300 s after the change", 50, 3, 0, qor::EMetric, R, 2147483647, 0, 0, 0, 300, 34, 83, 417, 0, 250, 0},
        {"130 km/h", 130, 3, 0, qor::EMetric, R, 200, 0, 0, 0, 0, 90, 100, 550, 1000, 250, 0},
        {"an exit next", 50, 3, 0, qor::EMetric, eSE_Exit, 300, 0, 0, 0, 0, 34, 83, 417, 1000, 350, 1000},
        {"far and mid 150 m apart", 80, 3, 0, qor::EMetric, R, 200, 0, 0, 0, 0, 55, 100, 550, 0, 250, 0},
        {"imperial mid cap", 130, 3, 0, qor::EImperialUK, R, 200, 0, 0, 0, 0, 90, 100, 900, 0, 250, 0},
        {"slow: near floor", 10, 3, 0, qor::EMetric, R, 200, 0, 0, 0, 0, 6, 40, 250, 0, 250, 0},
        {"bike at any speed", 90, 0, 3, qor::EMetric, R, 200, 1, 1, 1, 0, 0, 25, 100, 0, 62, 0},
        {"ramp of draw type 2", 50, 2, 0, qor::EMetric, R, 200, 0, 0, 1, 0, 34, 83, 417, 0, 500, 0},
        {"ramp of draw type 3", 50, 3, 0, qor::EMetric, R, 200, 0, 0, 1, 0, 34, 83, 417, 0, 250, 0},
        {"major junction, gap at 250", 50, 3, 0, qor::EMetric, R, 250, 1, 1, 0, 0, 34, 83, 417, 700, 250, 0},
    };
    for (const TCase& c : cases) {
        Mode(c.mode);
        Units(c.units);
        Road(c.kmh, c.drawType);
        Turns(c.next, eSE_Left, c.gap);
        CGPSInfo& gps = m_pNav->m_gpsInfo;
        gps.nMultiLane = c.multiLane;
        gps.nMajorJunction = c.majorJunction;
        gps.nRamp = c.ramp;
        // Unsigned platform milliseconds: "ago" wraps like the clock does.
        gps.nTurnResetTimeMs = CSpeakTurnsCommon::PlatformMs() - c.resetAgoS * 1000u - (c.resetAgoS ? 500u : 0u);
        // 3000 m lies beyond every distance in the table, so no row starts inside one of its own
        // stages.
        gps.nDistToNextTurn = 3000;
        m_pCar->SpeakTurns_Init();
        // The calculation stops before the lists are built, so the exit row still shows mid 417.
        // It is the list step that moves an exit's mid point to 1000, which BearAndExitCorrections
        // covers.
        m_pCar->CalculateDistances();
        const CSpeakTurnsCar::TDistances d = m_pCar->GetDistances();
        EXPECT_EQ(d.reaction, c.reaction) << c.what;
        EXPECT_EQ(d.nearD, c.nearD) << c.what;
        EXPECT_EQ(d.mid, c.mid) << c.what;
        EXPECT_EQ(d.far, c.far) << c.what;
        EXPECT_EQ(d.concat, c.concat) << c.what;
        EXPECT_EQ(d.concatLimit, c.limit) << c.what;
    }
}

// A right turn with a left turn after it on a motorway at 90 km/h, approached run by run.
TEST_F(SpeakTurnsCarTest, StagesSpeakOnceEachAndJoinByTheGap)
{
    // Holds the gap to the second turn and what each of the three stages must say for it. The
    // approach itself is the same for every row.
    struct TCase {
        int32 gap;
        TIds far, mid, nearIds;
    };
    // The distances are those of the motorway row: reaction 187, near 180, mid 550, far 2000,
    // concat 1000. The gaps 100 and 200 are below concat and 1200 is above it.
    const TCase cases[] = {
        // Then immediately: every stage ends with it.
        {100, {"66", "92", "23", "93"}, {"79", "100", "92", "23", "93"}, {"92", "23", "93"}},
        // And then: only once the near stage is done.
        {200, {"66", "92"}, {"79", "100", "92"}, {"92", "22", "93"}},
        // Beyond the concatenation distance nothing is joined.
        {1200, {"66", "92"}, {"79", "100", "92"}, {"92"}},
    };
    for (const TCase& c : cases) {
        SetUp();
        Road(90, 0, 0);
        Turns(eSE_Right, eSE_Left, c.gap);
        // The far stage opens at 2000 + 187 = 2187 m, so 2500 is silent and 2150 speaks. The mid
        // stage opens at 550 + 187 = 737 m, so 1500 is silent because far is done and mid not yet
        // due. At 700 m, less the reaction of 187, 513 m remain, which is spoken as "After 500".
        EXPECT_EQ(Run(2500), TIds()) << "beyond reaction + far";
        EXPECT_EQ(Run(2150), c.far) << c.gap;
        EXPECT_EQ(Run(1500), TIds()) << c.gap;
        EXPECT_EQ(Run(700), c.mid) << c.gap;
        EXPECT_EQ(Run(400), TIds()) << c.gap;
        EXPECT_EQ(Run(170), c.nearIds) << c.gap;
        // The flag is 1 when the near announcement also named the second turn, which happens for
        // gaps 100 and 200, and 0 for 1200.
        EXPECT_EQ(m_pNav->m_gpsInfo.nNewInstruction, c.gap < 1000) << c.gap;
        EXPECT_EQ(Run(120), TIds()) << c.gap;
        // Three announcements over seven runs show that each stage spoke once and that the runs in
        // between handed on nothing.
        EXPECT_EQ(m_pPrompt->m_Announced.size(), 3u) << c.gap;
        TearDown();
    }
    // The loop has just torn the fixture down, and gtest calls TearDown again after the body, so a
    // live fixture is built for that call.
    SetUp();
}

// Uses the motorway distances at 90 km/h with no second turn, so each announcement shows the stage
// and nothing joined to it.
TEST_F(SpeakTurnsCarTest, FarStageRules)
{
    Road(90, 0, 0);
    Turns(eSE_Right, eSE_NoInstruction, 3000);
    CGPSInfo& gps = m_pNav->m_gpsInfo;
    // Within 500 m the far stage is skipped, unless the route waits for its first announcement.
    EXPECT_EQ(Run(480), TIds({"77", "100", "92"})) << "the mid stage speaks";
    // The run at 480 m marked stages as done, so the flags are cleared by hand before the next
    // approach.
    gps.nFarStageDone = gps.nMidStageDone = 0;
    gps.nRouteAnnounceState = 3;
    gps.nNextTurnSegID = 2;
    // A new phraser drops whatever the old one kept between runs. The stage flags and the announce
    // state live in the navigation object and carry over, which is why they are set above.
    m_pCar.reset(new CSpeakTurnsCar(m_pNav.get()));
    EXPECT_EQ(Run(1200), TIds({"66", "92"})) << "far stage in state 3";
    // Speaking the first announcement moves the route from the waiting state 3 to 5, so later runs
    // no longer get the exception for waiting routes.
    EXPECT_EQ(gps.nRouteAnnounceState, 5);
    // Withdrawn when the mid point is near (mid 550 + 200): the mid stage speaks at once.
    gps.nFarStageDone = gps.nMidStageDone = 0;
    gps.nRouteAnnounceState = 0;
    gps.nNextTurnSegID = 3;
    // 737 is 550 + 187, exactly the opening of the mid stage, so the limit itself belongs to the
    // stage. The remaining 550 m is spoken with 80 where 513 m took 79: the number is rounded to
    // the nearest hundred.
    EXPECT_EQ(Run(737), TIds({"80", "100", "92"}));
    // The withdrawn far stage is still marked done, otherwise it could speak after the mid stage.
    EXPECT_TRUE(gps.nFarStageDone);
}

TEST_F(SpeakTurnsCarTest, MidDistanceForWarningsAndWaitingRoutes)
{
    CGPSInfo& gps = m_pNav->m_gpsInfo;
    Road(50, 3); // reaction 34, mid 417
    Turns(eSE_Right, eSE_NoInstruction, 3000);
    // A pending restricted-destination warning moves the mid point out to 550 m and is said once.
    m_pNav->m_navInfo.bDestinationRestricted = true;
    gps.nRestrictedWarnPending = 1;
    // Without the warning the mid stage opens at 417 + 34 = 451 m and 580 would be silent. With it
    // the limit is 550 + 34 = 584, so the run speaks and adds the warning as the last id.
    EXPECT_EQ(Run(580), TIds({"79", "100", "92", "8"}));
    EXPECT_EQ(gps.nRestrictedWarnPending, 0);
    // Cleared so that the rows below test the waiting states alone, without the longer mid
    // distance of the warning.
    m_pNav->m_navInfo.bDestinationRestricted = false;

    // Pairs an announce state and a number of roads before the turn with the expected words. An
    // empty list means that the run must stay silent.
    struct TCase {
        int32 state;
        uint8 intermediate;
        TIds said;
    };
    // A route waiting for its first announcement speaks the mid stage from 500 m, unless
    // intermediate roads lie before the turn; then only "Follow the course of the road.".
    const TCase cases[] = {{3, 0, {"79", "100", "92"}}, {2, 0, {"79", "100", "92"}}, {3, 1, {"27"}}, {0, 0, {}}};
    // At 520 m, 486 m remain after the reaction. That is beyond the usual 417 but within the 500
    // of a waiting route, so states 2 and 3 speak and state 0 does not.
    for (const TCase& c : cases) {
        gps.nFarStageDone = gps.nMidStageDone = gps.nNearStageDone = 0;
        gps.nRouteAnnounceState = c.state;
        gps.nIntermediate = c.intermediate;
        gps.nLeadIn = 100;
        gps.nNextTurnSegID++;
        EXPECT_EQ(Run(520), c.said) << c.state << " " << int(c.intermediate);
    }
}

TEST_F(SpeakTurnsCarTest, NearStageCancelRules)
{
    struct TCase {
        const char* what;
        uint32 next;
        uint8 intermediate, intermediateBear;
        // The lead-in fields are distances in metres. exitNumber is written to both the GPS status
        // and the guidance record, and -1 stands for a turn without an exit number.
        int32 circular, multiLane, leadIn, plainLeadIn, exitNumber, gap;
        uint32 d;
        TIds said;
        // Tells two kinds of silence apart. 1 with nothing said means that the stage was cancelled
        // for this turn; 0 means that it was withheld and stays open for a later, closer run.
        int32 nearDone;
    };
    // Rows come in groups that change one input at a time. An exit at 130 m is 80 m away after its
    // correction and so within near 83, yet off a single lane it waits until 120 m. The circular
    // rows turn silent with a gap of 500, a second road or a lead-in of 30. A turn with one road
    // before it gets the hint 29 at a lead-in of 25 but speaks plainly at 10.
    const TCase cases[] = {
        {"plain turn", eSE_Right, 0, 0, 0, 0, 0, 0, -1, 500, 80, {"92"}, 1},
        {"roundabout exit 3 to the right", eSE_RoundaboutLeaveRight, 0, 0, 1, 0, 0, 0, 3, 500, 80, {}, 1},
        {"roundabout exit 5 to the right", eSE_RoundaboutLeaveRight, 0, 0, 1, 0, 0, 0, 5, 500, 80, {"37"}, 1},
        {"exit off a single lane beyond 120 m", eSE_Exit, 0, 0, 0, 0, 0, 0, -1, 500, 130, {}, 0},
        {"exit off a single lane at 120 m", eSE_Exit, 0, 0, 0, 0, 0, 0, -1, 500, 120, {"37"}, 1},
        {"exit off a multi-lane road", eSE_Exit, 0, 0, 0, 1, 0, 0, -1, 500, 130, {"37"}, 1},
        {"circular, 1 road, wide gap", eSE_RoundaboutLeaveRight, 1, 0, 1, 0, 10, 10, 3, 500, 80, {}, 0},
        {"circular, 2 roads", eSE_RoundaboutLeaveRight, 2, 0, 1, 0, 10, 10, 3, 100, 80, {}, 0},
        {"circular, 1 road, long lead-in", eSE_RoundaboutLeaveRight, 1, 0, 1, 0, 30, 10, 3, 100, 80, {}, 0},
        {"circular, 1 road", eSE_RoundaboutLeaveRight, 1, 0, 1, 0, 10, 10, 3, 100, 80, {"39"}, 1},
        {"bear without roads, far", eSE_BearRight, 1, 0, 0, 0, 10, 10, -1, 500, 130, {}, 0},
        {"bear without roads, near", eSE_BearRight, 1, 0, 0, 0, 10, 10, -1, 500, 80, {"86"}, 1},
        {"bear with roads", eSE_BearRight, 1, 1, 0, 0, 10, 10, -1, 500, 80, {}, 0},
        {"turn, long plain lead-in", eSE_Right, 1, 0, 0, 0, 50, 50, -1, 500, 80, {}, 0},
        {"turn with the hint", eSE_Right, 1, 0, 0, 0, 25, 30, -1, 500, 80, {"29", "92"}, 1},
        {"turn, third road with the hint", eSE_Right, 2, 0, 0, 0, 25, 30, -1, 500, 80, {"30", "92"}, 1},
        {"turn, short lead-in, 1 road", eSE_Right, 1, 0, 0, 0, 10, 30, -1, 500, 80, {"92"}, 1},
        {"turn, short lead-in, 2 roads", eSE_Right, 2, 0, 0, 0, 10, 30, -1, 500, 80, {}, 0},
        {"three roads before", eSE_Right, 3, 0, 0, 0, 10, 10, -1, 500, 80, {}, 0},
        {"a waypoint", eSE_Waypoint, 0, 0, 0, 0, 0, 0, -1, 500, 80, {}, 0},
    };
    for (const TCase& c : cases) {
        CGPSInfo& gps = m_pNav->m_gpsInfo;
        // Called in every row because the previous run may have marked the near stage done, and a
        // done stage would make any row silent.
        NearStageNext();
        Turns(c.next, eSE_NoInstruction, c.gap);
        gps.nIntermediate = c.intermediate;
        gps.nIntermediateBear = c.intermediateBear;
        gps.nCircular = c.circular;
        gps.nMultiLane = c.multiLane;
        gps.nLeadIn = c.leadIn;
        gps.nPlainLeadIn = c.plainLeadIn;
        gps.nNextExitNumber = c.exitNumber;
        // The exit number is kept in two records, so both are set to the same value here to keep
        // them in agreement.
        m_pNav->m_navInfo.nNextExitNumber = c.exitNumber;
        // Near distance 83 m; exits are 50 m nearer after their correction.
        EXPECT_EQ(Run(c.d), c.said) << c.what;
        EXPECT_EQ(gps.nNearStageDone, c.nearDone) << c.what;
    }
}

TEST_F(SpeakTurnsCarTest, MidHintAndWithdrawal)
{
    // One approach to the mid stage per row. circular also selects the speed and the distance of
    // the run, so the two kinds of row have different thresholds.
    struct TCase {
        const char* what;
        uint32 next;
        uint8 intermediate;
        // The lead-in limits differ by kind of turn: 200 m is enough for an exit and 150 is not,
        // 100 for a circular road and 90 is not, 80 for a plain turn, where 79 is silent. A plain
        // lead-in of 125 m lets the turn be spoken without a road hint even when the lead-in
        // itself is 10.
        int32 circular, leadIn, plainLeadIn;
        TIds said;
    };
    // At 50 km/h on a town road: reaction 34, mid 417; 430 m speaks "After 400".
    const TCase cases[] = {
        {"no intermediate road", eSE_Right, 0, 0, 0, 0, {"78", "100", "92"}},
        {"exit with 150 m lead-in", eSE_Exit, 1, 0, 150, 150, {}},
        {"exit with 200 m lead-in", eSE_Exit, 1, 0, 200, 0, {"78", "100", "39"}},
        {"circular with 90 m", eSE_RoundaboutLeaveRight, 1, 1, 90, 0, {}},
        {"circular with 100 m", eSE_RoundaboutLeaveRight, 1, 1, 100, 0, {"79", "100", "39"}},
        {"125 m plain lead-in", eSE_Right, 1, 0, 10, 125, {"78", "100", "92"}},
        {"lead-in below 80 m", eSE_Right, 1, 0, 79, 0, {}},
        {"three roads", eSE_Right, 3, 0, 100, 0, {}},
        {"second road", eSE_Right, 1, 0, 100, 0, {"78", "100", "29", "92"}},
        {"third road", eSE_Right, 2, 0, 100, 0, {"78", "100", "30", "92"}},
    };
    // Starts above the ID given in SetUp, so the first row too is a new instruction.
    int seg = 10;
    for (const TCase& c : cases) {
        CGPSInfo& gps = m_pNav->m_gpsInfo;
        gps.nFarStageDone = gps.nMidStageDone = gps.nNearStageDone = 0;
        gps.nNextTurnSegID = ++seg;
        // Zeroed so that the check below can tell a withdrawn run, which leaves it at 0, from one
        // that spoke.
        gps.nLastAnnounceTimeMs = 0;
        // Below 550 m a roundabout has no mid stage: at 80 km/h (reaction 55, mid 550) 560 m
        // speaks "After 500".
        Road(c.circular ? 80 : 50, 3, 3);
        Turns(c.next, eSE_NoInstruction, 2000);
        gps.nIntermediate = c.intermediate;
        gps.nCircular = c.circular;
        gps.nLeadIn = c.leadIn;
        gps.nPlainLeadIn = c.plainLeadIn;
        // Exits are 50 m nearer after their correction.
        EXPECT_EQ(Run(c.circular ? 560 : c.next == eSE_Exit ? 480 : 430), c.said) << c.what;
        // A withdrawn mid stage is not marked done, so a later run may still speak it.
        EXPECT_EQ(gps.nMidStageDone, !c.said.empty()) << c.what;
        if (c.said.empty()) {
            EXPECT_EQ(gps.nLastAnnounceTimeMs, 0u) << c.what << ": a withdrawn run leaves the state";
        }
    }
}

TEST_F(SpeakTurnsCarTest, FirstInstructionList)
{
    // Maps one instruction type to the ids of its phrase, taken from the first list with no roads
    // in between and no second turn.
    struct TCase {
        uint32 type;
        TIds ids;
    };
    // Both U-turn types share one phrase, and departure and no instruction give an empty list
    // rather than a default phrase. The plain exit uses 37; the forms that count roads are covered
    // by the correction and second-list tests.
    const TCase cases[] = {
        {eSE_UTurn, {"61"}},        {eSE_UTurnLeft, {"61"}},   {eSE_LeftLeft, {"134"}},  {eSE_SharpLeft, {"89"}},
        {eSE_SharpRight, {"88"}},   {eSE_Left, {"93"}},        {eSE_Right, {"92"}},      {eSE_LeftRight, {"97"}},
        {eSE_RightLeft, {"96"}},    {eSE_RightRight, {"135"}}, {eSE_HalfLeft, {"91"}},   {eSE_HalfRight, {"90"}},
        {eSE_BearLeft, {"87"}},     {eSE_BearRight, {"86"}},   {eSE_Straight, {"85"}},   {eSE_Ferry, {"98"}},
        {eSE_CarTrain, {"99"}},     {eSE_Waypoint, {"4"}},     {eSE_Departure, {}},      {eSE_NoInstruction, {}},
        {eSE_Exit, {"37"}},         {eSE_RoundaboutExitNumber, {"62"}}, {eSE_RoundaboutLeaveLeft, {"38"}},
    };
    for (const TCase& c : cases) {
        Turns(c.type, eSE_NoInstruction, 2000);
        Lists(1000);
        EXPECT_EQ(First(), c.ids) << std::hex << c.type;
    }
}

TEST_F(SpeakTurnsCarTest, BearAndExitCorrections)
{
    // Shows how the first list changes the distances as well as the words. d is what remains of
    // the 1000 m given to Lists, so 850 means a correction of 150 m.
    struct TCase {
        const char* what;
        uint32 type;
        uint8 drawType, nextDrawType;
        int32 nextRamp;
        uint8 intermediate;
        // The units matter here because an imperial exit off a road other than a motorway has its
        // mid point at 1050 instead of 1000.
        qor::EUnitSystem units;
        // The correction grows with the road the turn leads to. An exit straight onto a motorway
        // takes 300 m (1000 to 700), onto class 9 150 m, and onto a ramp or a smaller road 50 m. A
        // bear takes 150 m onto classes 0 and 8 and none onto class 2, where mid stays 417.
        int32 d, mid;
        // Roads passed before an exit choose the id: none gives 37, 1 gives 39 and 6 gives 44.
        // From 7 on there is no counted phrase, and the plain right or left turn, 92 or 93, is
        // used.
        TIds ids;
    };
    // 50 km/h: mid 417 before any correction.
    const TCase cases[] = {
        {"bear onto a motorway", eSE_BearRight, 3, 0, 0, 0, qor::EMetric, 850, 550, {"86"}},
        {"bear onto class 8", eSE_BearLeft, 3, 8, 0, 0, qor::EMetric, 850, 550, {"87"}},
        {"bear onto class 2", eSE_BearRight, 3, 2, 0, 0, qor::EMetric, 1000, 417, {"86"}},
        {"exit to a motorway", eSE_Exit, 3, 0, 0, 0, qor::EMetric, 700, 1000, {"37"}},
        {"exit to a motorway ramp", eSE_Exit, 3, 0, 1, 1, qor::EMetric, 950, 1000, {"39"}},
        {"exit to class 9", eSE_Exit, 3, 9, 0, 6, qor::EMetric, 850, 1000, {"44"}},
        {"exit to class 1 ramp", eSE_Exit, 3, 1, 1, 7, qor::EMetric, 950, 1000, {"92"}},
        {"left exit, 7 roads", eSE_ExitLeft, 3, 4, 0, 7, qor::EMetric, 950, 1000, {"93"}},
        {"imperial off a motorway", eSE_Exit, 3, 4, 0, 0, qor::EImperialUS, 950, 1050, {"37"}},
        {"imperial on a motorway", eSE_Exit, 0, 4, 0, 0, qor::EImperialUS, 950, 1000, {"37"}},
    };
    for (const TCase& c : cases) {
        Units(c.units);
        Road(50, c.drawType, c.nextDrawType);
        m_pNav->m_gpsInfo.nNextRamp = c.nextRamp;
        m_pNav->m_gpsInfo.nIntermediate = c.intermediate;
        Turns(c.type, eSE_NoInstruction, 2000);
        Lists(1000);
        EXPECT_EQ(m_pCar->GetDistances().d, c.d) << c.what;
        // The row that drives on a motorway has a different base distance, so its mid value is not
        // compared.
        if (c.drawType != 0) {
            EXPECT_EQ(m_pCar->GetDistances().mid, c.mid) << c.what;
        }
        EXPECT_EQ(First(), c.ids) << c.what;
    }
    // A correction beyond the instruction leaves d at 0.
    Units(qor::EMetric);
    Road(50, 3, 0);
    Turns(eSE_Exit, eSE_NoInstruction, 2000);
    // The exit onto a motorway takes 300 m off, more than the 200 given. The result is held at 0
    // instead of -100.
    Lists(200);
    EXPECT_EQ(m_pCar->GetDistances().d, 0);
}

TEST_F(SpeakTurnsCarTest, ExitFarAwaySaysThePlainExit)
{
    Road(50, 3, 3);
    m_pNav->m_gpsInfo.nIntermediate = 1;
    // A lead-in of 150 m withdraws an exit in the mid-stage table and 200 does not, so 300 keeps
    // that rule out of this test.
    m_pNav->m_gpsInfo.nLeadIn = 300;
    Turns(eSE_Exit, eSE_NoInstruction, 5000);
    // The mid distance of exits is 1000 m: 1040 m (990 after the correction) names the exit.
    EXPECT_EQ(Run(1040), TIds({"66", "39"}));
    // The first run marked its stages done. Clearing them and giving a new segment ID lets the
    // same exit be spoken again from a different distance.
    m_pNav->m_gpsInfo.nMidStageDone = m_pNav->m_gpsInfo.nFarStageDone = 0;
    m_pNav->m_gpsInfo.nNextTurnSegID = 2;
    EXPECT_EQ(Run(1070), TIds({"66", "37"})) << "1020 m after the correction";
}

TEST_F(SpeakTurnsCarTest, SecondInstructionList)
{
    // Covers the second list, which depends on the first turn as well as on the second, the exit
    // numbers and the length of the waypoint queue.
    struct TCase {
        const char* what;
        uint32 next, nextNext;
        // exitNumber goes into the GPS status, the other two into the guidance record. The row
        // with exit 2 in the guidance record and -1 in the status shows that the two are read
        // separately.
        int32 exitNumber, navExitNumber, nextNextExit;
        uint8 nextIntermediate;
        size_t waypoints;
        TIds first, second;
        // Metres taken off the gap by building the list. With an exit as second turn the gap of
        // 300 becomes 250; in all other rows it is unchanged.
        int32 gapLoss;
    };
    // The largest int32 marks an exit number that is not known. It must not be taken for a real
    // exit, so the second list falls back to the plain turn.
    const int32 kUnknown = 2147483647;
    // A double turn in second place is reduced to its first half, so right-left gives 92 and
    // left-left gives 93. As first turn, right-left already names both sides and leaves the second
    // list empty. Exit 3 has its own id, 40; exit 9 has none, so the recorded phrase is just the
    // turn.
    const TCase cases[] = {
        {"right", eSE_Right, eSE_Right, -1, -1, -1, 0, 0, {"92"}, {"92"}, 0},
        {"right then left", eSE_Right, eSE_RightLeft, -1, -1, -1, 0, 0, {"92"}, {"92"}, 0},
        {"left then left", eSE_Right, eSE_LeftLeft, -1, -1, -1, 0, 0, {"92"}, {"93"}, 0},
        {"U-turn", eSE_Right, eSE_UTurnLeft, -1, -1, -1, 0, 0, {"92"}, {"61"}, 0},
        {"sharp left", eSE_Right, eSE_SharpLeft, -1, -1, -1, 0, 0, {"92"}, {"89"}, 0},
        {"half right", eSE_Right, eSE_HalfRight, -1, -1, -1, 0, 0, {"92"}, {"90"}, 0},
        {"bear left", eSE_Right, eSE_BearLeft, -1, -1, -1, 0, 0, {"92"}, {"87"}, 0},
        {"straight", eSE_Right, eSE_Straight, -1, -1, -1, 0, 0, {"92"}, {"85"}, 0},
        {"ferry", eSE_Right, eSE_Ferry, -1, -1, -1, 0, 0, {"92"}, {"98"}, 0},
        {"exit", eSE_Right, eSE_Exit, -1, -1, -1, 0, 0, {"92"}, {"37"}, 50},
        {"second exit", eSE_Right, eSE_Exit, -1, -1, -1, 1, 0, {"92"}, {"39"}, 50},
        {"left exit, 7 on", eSE_Right, eSE_ExitLeft, -1, -1, -1, 7, 0, {"92"}, {"93"}, 50},
        {"numbered roundabout", eSE_Right, eSE_RoundaboutExitNumber, -1, -1, 2, 0, 0, {"92"}, {"62"}, 0},
        {"roundabout leave left", eSE_Right, eSE_RoundaboutLeaveLeft, -1, -1, -1, 0, 0, {"92"}, {"93"}, 0},
        {"roundabout leave, exit 2", eSE_Right, eSE_RoundaboutLeaveRight, -1, 2, -1, 0, 0, {"92"}, {"39"}, 0},
        {"roundabout after the turn", eSE_Right, eSE_Left, 3, 3, -1, 0, 0, {"92"}, {"40", "93"}, 0},
        {"roundabout 9 after the turn", eSE_Right, eSE_RoundaboutLeaveRight, 9, 9, -1, 0, 0, {"92"}, {"92"}, 0},
        {"numbered exit 3, then left", eSE_RoundaboutExitNumber, eSE_Left, 3, 3, -1, 0, 0, {"62"}, {"40", "93"}, 0},
        {"numbered exit 3, then leave", eSE_RoundaboutExitNumber, eSE_RoundaboutLeaveLeft, 3, 3, -1, 0, 0, {"62"}, {"40"}, 0},
        {"numbered exit unknown", eSE_RoundaboutExitNumber, eSE_Left, kUnknown, kUnknown, -1, 0, 0, {"62"}, {"93"}, 0},
        {"numbered exit 9, recorded", eSE_RoundaboutExitNumber, eSE_RoundaboutLeaveRight, 9, 9, -1, 0, 0, {"62"}, {"92"}, 0},
        {"destination", eSE_Right, eSE_Waypoint, -1, -1, -1, 0, 1, {"92"}, {"6"}, 0},
        {"intermediate", eSE_Right, eSE_Waypoint, -1, -1, -1, 0, 2, {"92"}, {"5"}, 0},
        {"waypoint then destination", eSE_Waypoint, eSE_Waypoint, -1, -1, -1, 0, 2, {"5"}, {"6"}, 0},
        {"waypoint then waypoint", eSE_Waypoint, eSE_Departure, -1, -1, -1, 0, 3, {"5"}, {"5"}, 0},
        {"double turn names both", eSE_RightLeft, eSE_Left, -1, -1, -1, 0, 0, {"96"}, {}, 0},
        {"same-side double turn joins", eSE_RightRight, eSE_Left, -1, -1, -1, 0, 0, {"135"}, {"93"}, 0},
    };
    for (const TCase& c : cases) {
        Road(50, 3);
        Turns(c.next, c.nextNext, 300);
        CGPSInfo& gps = m_pNav->m_gpsInfo;
        gps.nNextExitNumber = c.exitNumber;
        m_pNav->m_navInfo.nNextExitNumber = c.navExitNumber;
        m_pNav->m_navInfo.nNextNextExitNumber = c.nextNextExit;
        gps.nNextIntermediate = c.nextIntermediate;
        // Set in every row, also to 0, because a queue left from a waypoint row would change the
        // words of the next one.
        Waypoints(c.waypoints);
        Lists(1000);
        EXPECT_EQ(First(), c.first) << c.what;
        EXPECT_EQ(Second(), c.second) << c.what;
        EXPECT_EQ(m_pCar->GetDistances().gap, 300 - c.gapLoss) << c.what;
    }
    m_pNav->m_waypointQueue.clear();
}

TEST_F(SpeakTurnsCarTest, LaneStayHintReplacesTheSecondInstruction)
{
    // Each row gives the road class, the junction flag and the gap, and expects either the lane
    // hint (95 for left, 94 for right) or the ordinary second turn.
    struct TCase {
        const char* what;
        uint8 drawType;
        int32 majorJunction, gap;
        uint32 nextNext;
        TIds second;
        // The hint needs to pass the joining test, so concat is raised to one metre more than the
        // gap: 400 gives 401. The exit row starts at 450 and loses 50 m to its correction, so it
        // gives 401 as well. Where no hint applies, concat keeps its value of 350 or 250.
        int32 concat;
    };
    // Major junction at 50 km/h: concatenation 350, limit 1000.
    const TCase cases[] = {
        {"left on class 1", 1, 1, 400, eSE_Left, {"95"}, 401},
        {"right exit on class 9", 9, 1, 450, eSE_Exit, {"94"}, 401},
        {"class 2", 2, 1, 400, eSE_Left, {"93"}, 350},
        {"no major junction", 1, 0, 400, eSE_Left, {"93"}, 250},
        {"gap at the limit", 1, 1, 1000, eSE_Left, {"93"}, 350},
        {"gap within joining", 1, 1, 300, eSE_Left, {"93"}, 350},
    };
    for (const TCase& c : cases) {
        Road(50, c.drawType);
        m_pNav->m_gpsInfo.nMajorJunction = c.majorJunction;
        Turns(eSE_Right, c.nextNext, c.gap);
        // The lane hint is decided while the lists are built, so no run is needed to see it
        // replace the second list.
        Lists(2000);
        EXPECT_EQ(Second(), c.second) << c.what;
        EXPECT_EQ(m_pCar->GetDistances().concat, c.concat) << c.what;
    }
    // An unknown gap (negative after the exit correction) becomes half the status gap.
    m_pNav->m_gpsInfo.nMajorJunction = 0;
    // The exit correction takes 50 m off a gap of 30, which would leave -20. Half of the original
    // 30 is used instead, so 15 is expected.
    Turns(eSE_Right, eSE_Exit, 30);
    Lists(2000);
    EXPECT_EQ(m_pCar->GetDistances().gap, 15);
}

TEST_F(SpeakTurnsCarTest, JoiningRows)
{
    // Looks at the joined words as spoken, which differ from the bare second list. A destination
    // is 6 in the list but is spoken as 21, 4, and a numbered roundabout gets its exit phrase
    // added after 62.
    struct TCase {
        const char* what;
        uint32 nextNext;
        int32 gap;
        // Roads before the second turn matter in three ways. One or two put the hint 29 or 30
        // before a plain turn and, even at a gap of 100, use 22 in place of 23. A bear takes no
        // hint. Three roads prevent the joining.
        uint8 nextIntermediate;
        size_t waypoints;
        int32 nextNextExit;
        TIds said;
    };
    // Near announcements at 50 km/h on a town road (concatenation 250).
    const TCase cases[] = {
        {"and then, second road", eSE_Left, 200, 1, 0, -1, {"92", "22", "29", "93"}},
        {"and then, third road", eSE_Left, 200, 2, 0, -1, {"92", "22", "30", "93"}},
        {"and then, bear: no road hint", eSE_BearLeft, 200, 1, 0, -1, {"92", "22", "87"}},
        {"and then, exit: no road hint", eSE_Exit, 250, 1, 0, -1, {"92", "22", "39"}},
        {"and then, destination", eSE_Waypoint, 200, 0, 1, -1, {"92", "21", "4"}},
        {"and then, intermediate", eSE_Waypoint, 200, 0, 2, -1, {"92", "21", "5"}},
        {"and then, roundabout", eSE_RoundaboutExitNumber, 200, 0, 0, 2, {"92", "22", "62", "39"}},
        {"immediately, second road", eSE_Left, 100, 1, 0, -1, {"92", "22", "29", "93"}},
        {"immediately, bear", eSE_BearLeft, 100, 1, 0, -1, {"92", "23", "87"}},
        {"immediately, exit", eSE_Exit, 150, 1, 0, -1, {"92", "22", "39"}},
        {"immediately, roundabout", eSE_RoundaboutExitNumber, 100, 0, 0, 9, {"92", "23", "62", "27"}},
        {"immediately, destination", eSE_Waypoint, 100, 0, 1, -1, {"92", "21", "4"}},
        {"three roads: never", eSE_Left, 100, 3, 0, -1, {"92"}},
    };
    for (const TCase& c : cases) {
        CGPSInfo& gps = m_pNav->m_gpsInfo;
        NearStageNext();
        Turns(eSE_Right, c.nextNext, c.gap);
        gps.nNextIntermediate = c.nextIntermediate;
        m_pNav->m_navInfo.nNextNextExitNumber = c.nextNextExit;
        Waypoints(c.waypoints);
        // 80 m is within the near distance of 83, the stage in which both the "and then" and the
        // "immediately" forms can be spoken.
        EXPECT_EQ(Run(80), c.said) << c.what;
    }
    m_pNav->m_waypointQueue.clear();
}

TEST_F(SpeakTurnsCarTest, NumberedRoundaboutSentence)
{
    CGPSInfo& gps = m_pNav->m_gpsInfo;
    Road(50, 3);
    // A known exit number: the exit phrase, then the next-but-one instruction.
    Turns(eSE_RoundaboutExitNumber, eSE_Left, 100);
    // Exit 2 is spoken with 39, the second exit, and the left turn 100 m further on is close
    // enough for 23.
    gps.nNextExitNumber = 2;
    gps.nFarStageDone = gps.nMidStageDone = 1;
    EXPECT_EQ(Run(80), TIds({"62", "39", "23", "93"}));
    // Without an exit number the gap phrase (300 - 34 m) comes first.
    gps.nNextExitNumber = 2147483647;
    // The far and mid flags stay done from the first half, so opening the near stage and changing
    // the segment ID is enough for a second announcement.
    gps.nNearStageDone = 0;
    gps.nNextTurnSegID = 7;
    Turns(eSE_RoundaboutExitNumber, eSE_Left, 300);
    // With no exit to name, the distance between the turns takes its place: 300 less the reaction
    // of 34 leaves 266 m, spoken before the left turn.
    EXPECT_EQ(Run(80), TIds({"62", "76", "100", "93"}));
}

// Two flags guard this sentence. With both clear it is spoken in full, with just the one for the
// turn cleared a short form is used, and with both set it is silent.
TEST_F(SpeakTurnsCarTest, FollowTheCourseOfTheRoad)
{
    CGPSInfo& gps = m_pNav->m_gpsInfo;
    Road(50, 3);
    Turns(eSE_Right, eSE_NoInstruction, 5000);
    EXPECT_EQ(Run(5000), TIds()) << "nothing up to 5000 m";
    EXPECT_EQ(Run(6000), TIds({"28"})) << "recorded voices";
    // Both flags are set by a single announcement, which is why the run 30 m further out stays
    // silent.
    EXPECT_TRUE(gps.nFollowRoadSaid && gps.nFollowRoadSaidForTurn);
    EXPECT_EQ(Run(6030), TIds()) << "once";
    // After the long reset of a new route only the second flag is cleared.
    gps.nFollowRoadSaidForTurn = 0;
    m_pPrompt->SetTtsMode(true);
    EXPECT_EQ(Run(6100), TIds({"10"}));

    // Rows vary the units and the language of the number in the full text-to-speech sentence. Each
    // expected pair has the spoken form first and the written form after the bar.
    struct TCase {
        qor::EUnitSystem units;
        const char* language;
        uint32 d;
        TIds said;
    };
    // 6000 m is 3.7 miles, so both imperial systems give the same number and the unit id changes
    // from 129 to 131. Romanian puts "de" between a number from 20 up and its noun, so 25 gets it
    // and 6 does not.
    const TCase cases[] = {
        {qor::EMetric, "eng", 6000, {"119", "6|6", "129"}},
        {qor::EImperialUK, "eng", 6000, {"119", "3.7|3.7", "131"}},
        {qor::EImperialUS, "eng", 6000, {"119", "3.7|3.7", "131"}},
        {qor::EMetric, "ron", 25000, {"119", "25 de|25 de", "129"}},
        {qor::EMetric, "ron", 6000, {"119", "6|6", "129"}},
    };
    for (const TCase& c : cases) {
        Units(c.units);
        m_pPrompt->m_Language = pz::TLanguageCode(c.language, pz::TLanguageCode::eNormalizeDefault);
        // Both flags are cleared in each row, otherwise the second row would get the short form or
        // nothing.
        gps.nFollowRoadSaid = gps.nFollowRoadSaidForTurn = 0;
        gps.nNextTurnSegID++;
        EXPECT_EQ(Run(c.d), c.said) << c.units << " " << c.language << " " << c.d;
    }
    // Routes that wait for their first announcement: the flags only, close to the far point.
    Units(qor::EMetric);
    // The last row left the language on Romanian, so it goes back to the default before the
    // waiting routes are tested.
    m_pPrompt->m_Language = pz::TLanguageCode();
    gps.nFollowRoadSaid = gps.nFollowRoadSaidForTurn = 0;
    gps.nRouteAnnounceState = 2;
    gps.nNextTurnSegID++;
    // At 130 km/h the far distance is 1000 m (reaction 90): 1300 m lies within far + 500.
    Road(130, 3);
    EXPECT_EQ(Run(1300), TIds({"27"})) << "the flags only, then the waiting route's own 27";
    EXPECT_TRUE(gps.nFollowRoadSaid && gps.nFollowRoadSaidForTurn);
    // Back at 50 km/h on a street whose class has just changed, the far distance is 0. So 1200 m
    // lies beyond far + 500 and the sentence is spoken in full, unlike at 1300 m before.
    Road(50, 3);
    gps.nFollowRoadSaid = gps.nFollowRoadSaidForTurn = 0;
    gps.nRouteAnnounceState = 2;
    gps.nNextTurnSegID++;
    EXPECT_EQ(Run(1200), TIds({"119", "1.2|1.2", "129"}));
    EXPECT_EQ(gps.nRouteAnnounceState, 4) << "no U-turn recorded";
    gps.nFollowRoadSaid = gps.nFollowRoadSaidForTurn = 0;
    gps.nRouteAnnounceState = 3;
    gps.nNextTurnSegID++;
    // With recorded voices the sentence is the single id 28 even for a route in state 3, since no
    // number can be inserted.
    m_pPrompt->SetTtsMode(false);
    EXPECT_EQ(Run(7000), TIds({"28"}));
}

TEST_F(SpeakTurnsCarTest, TextPairRule)
{
    // One raw text and the spoken and written parts TextPair must fill in. Two empty strings mean
    // that the text has nothing the voice can read.
    struct TCase {
        const char16_t* text;
        const char* speech;
        const char* written;
    };
    // The spoken part is recognised by its S[...] marker. If the first part already has the
    // marker, it serves for both outputs and the rest is ignored. An empty first part, or no
    // marker anywhere, leaves both empty, so a caller can test for emptiness.
    const TCase cases[] = {
        {u"A7\bS[eng-lat]ay seven", "S[eng-lat]ay seven", "A7"},
        {u"S[eng-lat]A7\bA7", "S[eng-lat]A7", "S[eng-lat]A7"},
        {u"S[eng-lat]A7", "S[eng-lat]A7", "S[eng-lat]A7"},
        {u"\bS[eng-lat]A7", "", ""},
        {u"A7\bay seven", "", ""},
        {u"", "", ""},
    };
    for (const TCase& c : cases) {
        // Fresh strings for each row, so an empty result comes from the call and not from the row
        // before.
        pz::StringW s, w;
        m_pCar->TextPair(pz::StringW(c.text), s, w);
        EXPECT_EQ(PhraseRecordingPrompt::Narrow(s), c.speech) << PhraseRecordingPrompt::Narrow(pz::StringW(c.text));
        EXPECT_EQ(PhraseRecordingPrompt::Narrow(w), c.written);
    }
}

TEST_F(SpeakTurnsCarTest, TtsExtensionRoadNumberAndSignposts)
{
    m_pPrompt->SetTtsMode(true);
    Turns(eSE_Right, eSE_NoInstruction, 5000);
    Sign(1, "Kiel\bS[eng-lat]Kiel", 0, 0, true); // ambiguous destination: skipped
    Sign(2, "A7\bS[eng-lat]ay seven", 1, 1);
    Sign(2, "B4\bS[eng-lat]bee four", 1, 2);
    Sign(7, "S[eng-lat]Northgate (East)");
    // Agrees with the second road sign, both in the spoken text and in the number 2. That is why
    // B4 is announced although A7 comes first.
    Name(u"S[eng-lat]bee four", 2);
    m_pCar->TTSExtension();
    // 34 is the "and" between road number and signpost sentence. Each parenthesis in the
    // destination is replaced by one space, hence the two spaces before East and the one after it.
    EXPECT_EQ(m_pPrompt->Items(), TIds({"153", "121", "S[eng-lat]bee four|B4", "34",
                                        "follow the signposts towards S[eng-lat]Northgate  East |"
                                        "follow the signposts towards S[eng-lat]Northgate  East "}));

    // A translation with another conversion drops the signpost sentence and its "and".
    m_pPrompt->Clear();
    // The sentence can take a string only through %s. With %d the phraser leaves out the whole
    // signpost part and does not hand a string to a number conversion.
    m_pPrompt->m_PromptTexts[120] = u"follow %d";
    m_pCar->TTSExtension();
    EXPECT_EQ(m_pPrompt->Items(), TIds({"153", "121", "S[eng-lat]bee four|B4"}));
}

TEST_F(SpeakTurnsCarTest, SignpostSentenceTakesEachValueAlone)
{
    // The spoken value lies between two separators and the written one before the first: each
    // sentence holds its value only.
    m_pPrompt->SetTtsMode(true);
    Turns(eSE_Right, eSE_NoInstruction, 5000);
    // The third part, NG, must appear in neither sentence. The parentheses are replaced in the
    // written value too, so cleaning does not depend on which part is used.
    Sign(1, "Northgate (East)\bS[eng-lat]north gate\bNG");
    m_pCar->TTSExtension();
    EXPECT_EQ(m_pPrompt->Items(), TIds({"34", "follow the signposts towards S[eng-lat]north gate|"
                                              "follow the signposts towards Northgate  East "}));
    EXPECT_EQ(PhraseRecordingPrompt::Narrow(m_pCar->GetSpeechText()),
              "follow the signposts towards S[eng-lat]north gate");
}

TEST_F(SpeakTurnsCarTest, TtsExtensionValuesOfEveryLengthAndPlace)
{
    // Values at the start, between separators and at the end of their texts; destinations long
    // enough that their parentheses lie both in whole blocks of units and in the rest, next to
    // the units around them ('\'' and '*').
    struct TCase {
        // Two raw sign texts followed by the road pair and the two destination values expected
        // from them. The loop adds the common beginning of the sentence.
        const char* road;
        const char* destination;
        const char* roadPair;
        const char* speechSentence;
        const char* writtenSentence;
    };
    // Each parenthesis becomes exactly one space, so lengths are kept: nine in the written part
    // give nine spaces and eight in the spoken part give eight. The characters ' and * sit
    // directly below and above the parentheses in the character table, so a range that is one too
    // wide would show up in the third row.
    const TCase cases[] = {
        {"A1\bS[eng-lat]ay one\bthird", "Kiel\bS[eng-lat]Kiel\bKI", "S[eng-lat]ay one|A1", "S[eng-lat]Kiel", "Kiel"},
        {"S[eng-lat]A7\bA7", "S[eng-lat]Ring (Nord)", "S[eng-lat]A7|S[eng-lat]A7", "S[eng-lat]Ring  Nord ",
         "S[eng-lat]Ring  Nord "},
        {"S[eng-lat]A7", "(Upper)'*North-(gate)x(East))*'(\bS[eng-lat](Upper)'*North-(gate)x(East))*'(",
         "S[eng-lat]A7|S[eng-lat]A7", "S[eng-lat] Upper '*North- gate x East  *' ",
         " Upper '*North- gate x East  *' "},
        {"A12345678901234567\bS[eng-lat]ay one two three four five", "(((((((((\bS[eng-lat]((((((((",
         "S[eng-lat]ay one two three four five|A12345678901234567", "S[eng-lat]        ", "         "},
    };
    m_pPrompt->SetTtsMode(true);
    Turns(eSE_Right, eSE_NoInstruction, 5000);
    for (const TCase& c : cases) {
        // Drops the signs of the row before. The Sign call that follows makes a new container and
        // points the navigation object at it before anything reads it.
        m_pSigns.reset();
        Sign(2, c.road, 1, 0);
        Sign(1, c.destination);
        m_pPrompt->Clear();
        m_pCar->TTSExtension();
        const std::string towards = "follow the signposts towards ";
        EXPECT_EQ(m_pPrompt->Items(), TIds({"153", "121", c.roadPair, "34",
                                            towards + c.speechSentence + "|" + towards + c.writtenSentence}))
            << c.road << " / " << c.destination;
        EXPECT_EQ(PhraseRecordingPrompt::Narrow(m_pCar->GetSpeechText()), towards + c.speechSentence);
    }
}

TEST_F(SpeakTurnsCarTest, TtsPhrasesReuseTheirBuffersAcrossRuns)
{
    m_pPrompt->SetTtsMode(true);
    Turns(eSE_Right, eSE_NoInstruction, 5000);
    Sign(2, "A17\bS[eng-lat]ay seventeen", 1, 0);
    Sign(1, "Northgate (East)\bS[eng-lat]Northgate (East)");
    m_pCar->TTSExtension();
    // A copy of the items, so the repeated sentence can be compared after the prompt has been
    // cleared.
    const TIds first = m_pPrompt->Items();
    EXPECT_EQ(first, TIds({"153", "121", "S[eng-lat]ay seventeen|A17", "34",
                           "follow the signposts towards S[eng-lat]Northgate  East |"
                           "follow the signposts towards Northgate  East "}));
    // The same sentence once more asks nothing of the heap and says the same.
    m_pPrompt->Clear();
    {
        // Counts heap requests without making any fail. The scope holds just the call under test,
        // since Items() builds a vector of strings and would be counted too. For the result to be
        // 0, the buffers grown by the first call must be kept and used again.
        qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
        m_pCar->TTSExtension();
        EXPECT_EQ(counting.Requests(), 0u);
    }
    EXPECT_EQ(m_pPrompt->Items(), first);
    // Shorter texts in the grown buffers and prompt slots keep nothing of the longer ones.
    m_pSigns.reset(new CRDSigns());
    // Set by hand because Sign does this only when it makes the container itself.
    m_pNav->m_navInfo.pNextSigns = m_pSigns.get();
    Sign(2, "A1\bS[eng-lat]ay one", 1, 0);
    Sign(1, "Kiel\bS[eng-lat]Kiel");
    m_pPrompt->Clear();
    m_pCar->TTSExtension();
    EXPECT_EQ(m_pPrompt->Items(), TIds({"153", "121", "S[eng-lat]ay one|A1", "34",
                                        "follow the signposts towards S[eng-lat]Kiel|follow the signposts towards Kiel"}));
    // The spoken text comes from the phraser's own buffer, so this shows that the shorter sentence
    // also ended correctly there, not just in the prompt.
    EXPECT_EQ(PhraseRecordingPrompt::Narrow(m_pCar->GetSpeechText()), "follow the signposts towards S[eng-lat]Kiel");
}

TEST_F(SpeakTurnsCarTest, TtsExtensionFallsBackToTheRoadName)
{
    m_pPrompt->SetTtsMode(true);
    Turns(eSE_Right, eSE_NoInstruction, 5000);
    Sign(2, "A7\bay seven", 1, 0); // no value the voice reads
    // This name has no spoken form and is passed over; the next one, with the same written text,
    // is used.
    Name(u"High Street", 0);
    Name(u"High Street\bS[eng-lat]high street", 0);
    m_pCar->TTSExtension();
    EXPECT_EQ(m_pPrompt->Items(), TIds({"153", "121", "S[eng-lat]high street|High Street"}));

    m_pPrompt->Clear();
    // The road sign and names are still set, so the silence comes from the turn type alone.
    Turns(eSE_Waypoint, eSE_NoInstruction, 5000);
    m_pCar->TTSExtension();
    EXPECT_EQ(m_pPrompt->Items(), TIds()) << "not before a waypoint";
}

TEST_F(SpeakTurnsCarTest, ExitNumberFromTheLastSpeakableSign)
{
    m_pPrompt->SetTtsMode(true);
    pz::StringW s, w;
    m_pCar->TTSGetExitNumber(s, w);
    EXPECT_TRUE(s.IsEmpty() && w.IsEmpty()) << "no signs";
    // Three signs test the search from the end: 12a has no spoken form, the type 1 sign is not an
    // exit number, and so the first sign gives the answer.
    Sign(4, "12\bS[eng-lat]twelve");
    Sign(1, "S[eng-lat]Kiel");
    Sign(4, "12a"); // unspeakable: an earlier exit sign answers
    m_pCar->TTSGetExitNumber(s, w);
    EXPECT_EQ(PhraseRecordingPrompt::Narrow(s), "S[eng-lat]twelve");
    EXPECT_EQ(PhraseRecordingPrompt::Narrow(w), "12");

    // The exit instruction then says "Take the exit %s." in place of the ids.
    Road(50, 3, 3);
    Turns(eSE_Exit, eSE_NoInstruction, 5000);
    m_pNav->m_gpsInfo.nFarStageDone = m_pNav->m_gpsInfo.nMidStageDone = 1;
    // 120 m is 70 m after the exit correction, within near 83, and also meets the 120 m limit for
    // an exit off a single lane.
    EXPECT_EQ(Run(120), TIds({"Take the exit S[eng-lat]twelve.|Take the exit 12."}));
    // A translation with another conversion falls back to the exit ids.
    m_pPrompt->m_PromptTexts[124] = u"Take the exit %d.";
    // The near stage is done from the run before, so it is opened again and the exit gets a new
    // segment ID.
    m_pNav->m_gpsInfo.nNearStageDone = 0;
    m_pNav->m_gpsInfo.nNextTurnSegID = 9;
    EXPECT_EQ(Run(120), TIds({"37"}));
}

// The interface localization over a translations file the test writes: the texts the world map
// hands to the map tools.
class ScratchLocalization : public qorImpl::CLocalization {
public:
    // Sends the localization to the scratch folder, so Create reads the file the test has written
    // there. The file must therefore exist before Create is called.
    bool GetResPath(pz::StringW& path) override
    {
        return path.SetString(qortest::U16(m_Scratch / "Translations.proto").c_str());
    }
    qortest::FileScratch m_Scratch;
};

// The navigation's map tools over a world map whose strings are the SDK localization's, as the
// navigation system makes them for the open map.
class SpeakTurnsCarMapStrings : public SpeakTurnsCarTest {
protected:
    // The ordinal "%d." and "take the %s exit." of an English translation.
    void Strings(const char* ordinal, const char* sentence)
    {
        // The map tools are released first, and the registry stops lending the old localization
        // before that object is replaced, so neither is left with a pointer to it. This lets a
        // test call Strings several times.
        m_pNav->m_dbTools.reset();
        m_pRegistry->Lend(m_pRegistry->m_pLocalization, static_cast<qorImpl::CLocalization*>(nullptr));
        m_pStrings.reset(new ScratchLocalization());
        resourcewriter::TTranslations resource;
        // The ids and the strings below are matched by position: the first id gets the ordinal,
        // the second the sentence.
        resource.ids = {0x42EA23BBu, 0xABB51D9Cu};
        resource.translations.emplace_back("eng", "English", std::vector<std::string>{ordinal, sentence});
        const std::string bytes = resourcewriter::WriteTranslations(resource);
        qortest::WriteText(m_pStrings->m_Scratch / "Translations.proto", bytes);
        ASSERT_TRUE(m_pStrings->Create("eng"));
        // Lent before the map is made, because the world map takes its strings from the
        // localization in the registry.
        m_pRegistry->Lend(m_pRegistry->m_pLocalization, m_pStrings.get());
        m_pMap = pz::make_shared<CWorldMapDB>();
        m_pNav->m_dbTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_pMap);
        ASSERT_TRUE(m_pNav->m_dbTools);
    }
    // A numbered roundabout exit as the next instruction, leaving it to the right after it.
    void Roundabout(int32 exitNumber)
    {
        Road(50, 3);
        Turns(eSE_RoundaboutExitNumber, eSE_RoundaboutLeaveRight, 300);
        // The phraser reads the exit number from both records, so both get the same value.
        m_pNav->m_gpsInfo.nNextExitNumber = exitNumber;
        m_pNav->m_navInfo.nNextExitNumber = exitNumber;
    }
    void TearDown() override
    {
        // The strings and the map live on the platform's heap.
        m_pNav->m_dbTools.reset();
        // The map goes before the localization its strings come from. The base TearDown then
        // releases the registry and the platform, so everything here must be gone by that time.
        m_pMap.reset();
        m_pRegistry->Lend(m_pRegistry->m_pLocalization, static_cast<qorImpl::CLocalization*>(nullptr));
        m_pStrings.reset();
        SpeakTurnsCarTest::TearDown();
    }

    std::unique_ptr<ScratchLocalization> m_pStrings;
    pz::shared_ptr<CWorldMapDB> m_pMap;
};

TEST_F(SpeakTurnsCarMapStrings, OrdinalExitTextReadThroughTheMapTools)
{
    // Each row writes its own translation and expects either a finished sentence in text or, when
    // that is empty, recorded ids in second.
    struct TCase {
        const char* what;
        bool tts;
        const char* ordinal;
        const char* sentence;
        int32 exitNumber;
        const char* text; // the pair's text, empty when the ids speak
        TIds second;
        // A translation with the wrong conversion is reported with one log line. Recorded voices
        // expect none, as they have no use for the sentence.
        size_t logLines;
    };
    // Exit 9 has no recorded ordinal, so the text is built in two steps: "%d." gives "9.", and
    // that goes into "take the %s exit." to make "take the 9. exit.". If either conversion is
    // wrong, the second list falls back to the plain right turn, 92.
    const TCase cases[] = {
        {"exit 9", true, "%d.", "take the %s exit.", 9, "take the 9. exit.", {}, 0},
        {"exit 12", true, "%d.", "take the %s exit.", 12, "take the 12. exit.", {}, 0},
        {"ordinal without %d", true, "%s.", "take the %s exit.", 9, "", {"92"}, 1},
        {"sentence with %d", true, "%d.", "take the %d exit.", 9, "", {"92"}, 1},
        {"recorded voices", false, "%d.", "take the %s exit.", 9, "", {"92"}, 0},
    };
    for (const TCase& c : cases) {
        Strings(c.ordinal, c.sentence);
        m_pPrompt->SetTtsMode(c.tts);
        Roundabout(c.exitNumber);
        // Capturing starts after the translation has been loaded, so the count covers just what
        // building the lists writes.
        qortest::ScopedCaptureLog log;
        Lists(1000);
        EXPECT_EQ(First(), TIds({"62"})) << c.what;
        EXPECT_EQ(Second(), c.second) << c.what;
        EXPECT_EQ(PhraseRecordingPrompt::Narrow(m_pCar->GetSpeechText()), c.text) << c.what;
        EXPECT_EQ(PhraseRecordingPrompt::Narrow(m_pCar->GetWrittenText()), c.text) << c.what;
        EXPECT_EQ(log.lines().size(), c.logLines) << c.what;
    }

    // A run speaks the ordinal sentence as one pair after "At the roundabout".
    Strings("%d.", "take the %s exit.");
    m_pPrompt->SetTtsMode(true);
    Roundabout(9);
    m_pNav->m_gpsInfo.nFarStageDone = m_pNav->m_gpsInfo.nMidStageDone = 1;
    // The ordinal sentence has no separate spoken form, so both halves of the pair are the same
    // text.
    EXPECT_EQ(Run(60), TIds({"62", "take the 9. exit.|take the 9. exit."}));
}

} // namespace SpeakTurnsCar_test
} // namespace
