// The spoken-instruction driver and the phrasing both phrasers share, over a small navigation
// system whose route, status and voice prompt the test sets: the phraser by transport mode, the
// arrival sentences, the re-run gate, the distance phrase in the three unit systems, the arrival
// and warning ids, the stage-skip rules, the transcription check and the end of a spoken run.
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/FakeRouteSys.h"
#include "support/FakeSdkServices.h"
#include "support/PhraseRecordingPrompt.h"
#include "support/PlatformFixture.h"
#include <Engine/MapRes/WorldMapDB.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/SpeakTurns.h>
#include <Engine/Navigation/SpeakTurnsCommon.h>
#include <MapWriter/WorldMapWriter.h>
#include <Sound/TTS/ResTables.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace SpeakTurns_test {

using qortest::PhraseRecordingPrompt;
using TSide = pz::Geometry2D<int>::PPointPosToLine;
using TIds = std::vector<std::string>;

// A navigation system that follows the test's route and speaks through the test's prompt.
class PhraseNavSys : public CNavigationSys {
public:
    using CNavigationSys::m_gpsInfo;
    using CNavigationSys::m_navInfo;
    using CNavigationSys::m_voicePrompt;
    using CNavigationSys::m_waypointQueue;
    // The override returns null until a test calls Route(), which is how the driver can be run
    // with no route at all.
    pz::shared_ptr<CRouteSys> GetRoutePtr() override { return m_route; }
    pz::shared_ptr<qortest::FakeRouteSys> m_route;
};

// Wires one CSpeakTurnsCommon to a navigation system and a recording prompt. Tests change the
// inputs straight on m_pNav and m_pPrompt, then read the queued or announced items back from the
// prompt. The objects refer to each other by raw pointer, so the order in SetUp and TearDown
// matters.
class SpeakTurnsTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pRegistry.reset(new qortest::ScopedRegistry());
        // An ASSERT here ends SetUp early, so the members below stay null when the services are
        // not available.
        ASSERT_NE(m_pRegistry->UseOnlineServices(), nullptr);
        m_pPrompt.reset(new PhraseRecordingPrompt());
        m_pNav.reset(new PhraseNavSys());
        // The pointer is borrowed: m_pPrompt stays the owner and has to outlive the navigation
        // system that speaks through it.
        m_pNav->m_voicePrompt = m_pPrompt.get();
        m_pCommon.reset(new CSpeakTurnsCommon());
        m_pCommon->Init(m_pNav.get());
    }
    void TearDown() override
    {
        // Phone tables are static state of CResTables, so entries left here would still be
        // registered when the next test runs.
        Sound::TTS::CResTables::ClearPhoneTables();
        // Released in the reverse order of SetUp: the phrasing object holds the navigation
        // system's pointer, and the navigation system holds the prompt's.
        m_pCommon.reset();
        m_pNav.reset();
        m_pPrompt.reset();
        m_pRegistry.reset();
        qortest::PlatformTest::TearDown();
    }
    // Writes into the registry's settings object, so the unit system applies to the phrases built
    // after the call.
    void Units(qor::EUnitSystem unit) { m_pRegistry->m_pSettings->SetUnitSystem(unit); }
    // Each call installs a new route object, even for a mode that is already set. A test can
    // therefore change the route and keep the mode, or change both.
    void Route(int mode)
    {
        m_pNav->m_route = qortest::FakeRouteSys::New();
        m_pNav->m_route->GetPreferences().SetTransportMode(qor::ERouteTransportMode(mode));
    }
    // The ids of one distance phrase, and its error in err.
    TIds Distance(int metres, int& err)
    {
        Sound::ID ids[kSPEECH_IDS_LEN];
        // A start value other than 0 shows that GetDistSpeech sets the count itself; a count left
        // untouched would yield seven ids below.
        int count = 7;
        err = m_pCommon->GetDistSpeech(metres, ids, count);
        TIds out;
        for (int i = 0; i < count; ++i)
            out.push_back(std::to_string(ids[i]));
        // Checked for each distance: an empty phrase is marked by -1 in the first slot, and a
        // phrase with ids never starts with -1.
        EXPECT_EQ(ids[0] == -1, count == 0) << metres;
        return out;
    }

    std::unique_ptr<qortest::ScopedRegistry> m_pRegistry;
    std::unique_ptr<PhraseRecordingPrompt> m_pPrompt;
    std::unique_ptr<PhraseNavSys> m_pNav;
    std::unique_ptr<CSpeakTurnsCommon> m_pCommon;
};

TEST_F(SpeakTurnsTest, PhraserFollowsTheTransportMode)
{
    CSpeakTurns speak(m_pNav.get());
    // Runs before the first Route() call, so GetRoutePtr() gives null here.
    speak.SpeakTurns();
    EXPECT_FALSE(speak.NavigationTypeKnown()) << "no route, no phraser";

    struct TCase {
        int mode;
        bool car, walk;
    };
    // Modes 0, 1 and 3 get the car phraser and mode 2 the walk phraser. Mode 4 gets neither, and
    // the type then counts as unknown although a route exists.
    for (const TCase& c : {TCase{0, true, false}, TCase{1, true, false}, TCase{3, true, false},
                           TCase{2, false, true}, TCase{4, false, false}}) {
        // A fresh driver per case keeps a phraser from the previous mode out of the result.
        CSpeakTurns driver(m_pNav.get());
        // The route is set after the driver is built, so the phraser has to be picked in
        // SpeakTurns() and not in the constructor.
        Route(c.mode);
        driver.SpeakTurns();
        EXPECT_EQ(driver.GetCarPhraser() != nullptr, c.car) << c.mode;
        EXPECT_EQ(driver.GetWalkPhraser() != nullptr, c.walk) << c.mode;
        EXPECT_EQ(driver.NavigationTypeKnown(), c.car || c.walk) << c.mode;
    }
    EXPECT_TRUE(m_pPrompt->m_Announced.empty()) << "nothing to announce without an instruction";
}

TEST_F(SpeakTurnsTest, SameModeKeepsItsPhraserAndAChangeStartsAfresh)
{
    CSpeakTurns speak(m_pNav.get());
    Route(0);
    speak.SpeakTurns();
    const CSpeakTurnsCar* car = speak.GetCarPhraser();
    ASSERT_NE(car, nullptr);
    Route(1);
    speak.SpeakTurns();
    // Only presence is checked. Comparing with the old pointer would prove nothing, because a new
    // object may be given the address of a freed one.
    EXPECT_NE(speak.GetCarPhraser(), nullptr);
    // A new route object with the mode unchanged: the pointer comparison below shows that the
    // mode, not the identity of the route, decides whether the phraser is kept.
    Route(1);
    const CSpeakTurnsCar* truck = speak.GetCarPhraser();
    speak.SpeakTurns();
    EXPECT_EQ(speak.GetCarPhraser(), truck) << "the same mode keeps its phraser";
    // Car to pedestrian frees the car phraser (the address sanitizer sees a leak or a double
    // free) and starts a walk phraser.
    Route(2);
    speak.SpeakTurns();
    EXPECT_EQ(speak.GetCarPhraser(), nullptr);
    EXPECT_NE(speak.GetWalkPhraser(), nullptr);
    Route(4);
    speak.SpeakTurns();
    EXPECT_FALSE(speak.NavigationTypeKnown());
}

TEST_F(SpeakTurnsTest, WaypointReachedSpeaksTheArrivalAndItsSide)
{
    // Texts by string id, for the two sides and the two kinds of waypoint. The prompt records a
    // spoken text as two parts joined by a bar, so "IL|IL" means the same text was passed for
    // both.
    m_pPrompt->m_StringTexts = {{0xB55F740F, u"IL"}, {0x4E5C2208, u"DL"}, {0xF6E56F14, u"IR"}, {0x7D7E803B, u"DR"}};
    struct TCase {
        bool intermediate;
        int side;
        bool tts;
        TIds spoken;
    };
    // Id 5 is spoken for an intermediate waypoint and 6 for the final one. With speech synthesis
    // on, sides 1 and 2 add a text: {true, 1, true} gives 5 and then IL, while {false, 2, true}
    // gives 6 and then DR. Sides 0 and 3 add none, and {false, 2, false} stays at the bare id
    // because recorded voices get no text.
    const TCase cases[] = {
        {true, 1, true, {"5", "IL|IL"}}, {false, 1, true, {"6", "DL|DL"}}, {true, 2, true, {"5", "IR|IR"}},
        {false, 2, true, {"6", "DR|DR"}}, {true, 0, true, {"5"}},         {false, 2, false, {"6"}},
        {true, 3, true, {"5"}},
    };
    CSpeakTurns speak(m_pNav.get());
    for (const TCase& c : cases) {
        m_pPrompt->Add(static_cast<unsigned short>(77)); // left over: the prompt is cleared first
        // This drops only the record of earlier announcements; the 77 just added remains in the
        // queue, so it would show up in the result if WaypointReached did not clear the queue.
        m_pPrompt->m_Announced.clear();
        m_pPrompt->SetTtsMode(c.tts);
        speak.WaypointReached(c.intermediate, TSide(c.side));
        // ASSERT rather than EXPECT, since the next line reads element 0.
        ASSERT_EQ(m_pPrompt->m_Announced.size(), 1u);
        EXPECT_EQ(m_pPrompt->m_Announced[0], c.spoken) << c.intermediate << " side " << c.side;
    }
    // An empty looked-up text adds nothing.
    m_pPrompt->m_StringTexts.clear();
    m_pPrompt->m_Announced.clear();
    m_pPrompt->SetTtsMode(true);
    // Side 1 with synthesis on would normally add a text, so the lone id 6 comes from the failed
    // lookup and not from the side or the mode.
    speak.WaypointReached(false, TSide(1));
    EXPECT_EQ(m_pPrompt->m_Announced.at(0), TIds{"6"});
}

TEST_F(SpeakTurnsTest, GateRunsAgainOnlyAfterProgressOrANewInstruction)
{
    // A reference, so each assignment below changes what the gate reads on its next call.
    CGPSInfo& gps = m_pNav->m_gpsInfo;
    gps.nNextTurnSegID = 4;
    gps.nDistToNextTurn = 500;
    EXPECT_TRUE(m_pCommon->ShouldProceed()) << "the first run always";
    gps.nDistToNextTurn = 480;
    EXPECT_FALSE(m_pCommon->ShouldProceed()) << "20 m nearer";
    // Measured from 500, the distance of the last accepted run. The limit is strict: exactly 25 m
    // of progress is still refused.
    gps.nDistToNextTurn = 475;
    EXPECT_FALSE(m_pCommon->ShouldProceed()) << "25 m nearer than the last run";
    // A refused call must not move the reference point. 500 - 474 is 26 and passes; had the
    // refusal at 475 become the new reference, the progress would be 1 m and the gate would stay
    // shut.
    gps.nDistToNextTurn = 474;
    EXPECT_TRUE(m_pCommon->ShouldProceed()) << "26 m nearer";
    // The accepted call just before made 474 the new reference, so the progress is now 0.
    EXPECT_FALSE(m_pCommon->ShouldProceed()) << "the same spot twice";
    gps.nNextTurnSegID = 5;
    EXPECT_TRUE(m_pCommon->ShouldProceed()) << "a new instruction at the same distance";
}

TEST_F(SpeakTurnsTest, UnitSystemOfTheSettingsValue)
{
    EXPECT_EQ(CSpeakTurnsCommon::GetUnitSystem(qor::EMetric), qor::EMetric);
    EXPECT_EQ(CSpeakTurnsCommon::GetUnitSystem(qor::EImperialUK), qor::EImperialUK);
    EXPECT_EQ(CSpeakTurnsCommon::GetUnitSystem(qor::EImperialUS), qor::EImperialUS);
    // A value outside the three known systems falls back to metric.
    EXPECT_EQ(CSpeakTurnsCommon::GetUnitSystem(qor::EUnitSystem(7)), qor::EMetric);
}

TEST_F(SpeakTurnsTest, DistancePhraseByUnitSystem)
{
    struct TCase {
        qor::EUnitSystem unit;
        int metres;
        bool tts;
        const char* language;
        TIds ids;
        int error;
    };
    const qor::EUnitSystem M = qor::EMetric, UK = qor::EImperialUK, US = qor::EImperialUS;
    // Each row gives the expected ids and the error for one distance. The paired rows sit on both
    // sides of a step: 74 m still gives 72 and 75 m gives 73; 349 m gives 77 and 350 m gives 78. A
    // distance with no fitting phrase, such as 39 m or 5001 m in metric, gives no ids and an error
    // of 2000. The language can change the unit id alone (100 becomes 101, 108 becomes 109), and
    // for some distances synthesis has its own id where recorded voices use 25.
    const TCase cases[] = {
        {M, 39, false, "", {}, 2000},
        {M, 40, false, "", {"72", "100"}, 50},
        {M, 74, false, "", {"72", "100"}, 50},
        {M, 75, false, "", {"73", "100"}, 50},
        {M, 349, false, "", {"77", "100"}, 50},
        {M, 350, false, "", {"78", "100"}, 50},
        {M, 949, false, "", {"83", "100"}, 50},
        // Exactly 950 still names the number with its unit.
        {M, 950, false, "", {"83", "100"}, 50},
        {M, 951, false, "", {"66"}, 0},
        {M, 1989, false, "", {"66"}, 0},
        {M, 2000, false, "", {"68", "102"}, 0},
        // The error measures the spoken value g, not the rounded number.
        {M, 2400, false, "", {"68", "102"}, 0},
        {M, 3500, false, "", {"70", "102"}, 0},
        {M, 5000, false, "", {"71", "102"}, 0},
        {M, 5001, false, "", {}, 2000},
        {M, 7500, false, "", {}, 2000},
        {M, 400, false, "ron", {"78", "101"}, 50},
        {US, 250, false, "", {"82", "108"}, 50},
        {US, 250, false, "ron-ROU", {"82", "109"}, 50},
        {US, 250, false, "eng", {"82", "108"}, 50},
        {US, 305, true, "", {"150"}, 0},
        {US, 305, false, "", {"25"}, 0},
        {US, 700, true, "", {"151"}, 0},
        {US, 1200, false, "", {"67"}, 0},
        {US, 4000, false, "", {"68", "106"}, 0},
        {US, 10000, false, "", {}, 2000},
        {UK, 1000, true, "", {"151"}, 0},
        {UK, 1000, false, "", {"25"}, 0},
        {UK, 1200, false, "", {"67"}, 0},
        {UK, 599, false, "", {"81", "104"}, 50},
        {UK, 30, false, "", {}, 2000},
    };
    for (const TCase& c : cases) {
        Units(c.unit);
        m_pPrompt->SetTtsMode(c.tts);
        m_pPrompt->m_Language = *c.language ? pz::TLanguageCode(c.language, pz::TLanguageCode::eNormalizeDefault)
                                            : pz::TLanguageCode();
        // Filled by Distance() through the reference, so the error may be compared only after that
        // call.
        int error = 0;
        EXPECT_EQ(Distance(c.metres, error), c.ids) << c.unit << " " << c.metres << " m";
        EXPECT_EQ(error, c.error) << c.unit << " " << c.metres << " m";
    }
}

TEST_F(SpeakTurnsTest, DistancePhraseWithoutNavigationSystem)
{
    // Init() is never called on this object, so it has no navigation system to take settings or a
    // prompt from.
    CSpeakTurnsCommon alone;
    // Both outputs start with junk: on failure the function must still leave an empty list, with
    // -1 in the first slot and a count of 0, so a caller that ignores the result reads nothing
    // stale.
    Sound::ID ids[kSPEECH_IDS_LEN] = {7, 7};
    int count = 3;
    EXPECT_EQ(alone.GetDistSpeech(500, ids, count), -1);
    EXPECT_EQ(ids[0], -1);
    EXPECT_EQ(count, 0);
}

TEST_F(SpeakTurnsTest, ArrivalIdByWaypointsLeft)
{
    struct TCase {
        int waypoints;
        bool tts;
        Sound::ID id;
    };
    // With none or one waypoint left the id is 4 in either voice mode. From two on it is 5 for
    // recorded voices, and 115 with synthesis.
    for (const TCase& c : {TCase{0, true, 4}, TCase{1, false, 4}, TCase{1, true, 4}, TCase{2, true, 115},
                           TCase{2, false, 5}, TCase{3, false, 5}}) {
        m_pNav->m_waypointQueue.clear();
        for (int i = 0; i < c.waypoints; ++i)
            m_pNav->m_waypointQueue.push_back(pz::pair<int, TSide>(i, TSide(0)));
        m_pPrompt->SetTtsMode(c.tts);
        // One id is already in the list, so the new one has to land at index 1 and raise the count
        // to 2.
        Sound::ID ids[kSPEECH_IDS_LEN] = {66};
        int count = 1;
        m_pCommon->AddSpeech_Waypoint(ids, count);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(ids[0], 66) << "appended after what is there";
        EXPECT_EQ(ids[1], c.id) << c.waypoints << " tts " << c.tts;
    }
    m_pNav->m_waypointQueue.clear();
}

TEST_F(SpeakTurnsTest, RestrictedWarningOnceWhilePending)
{
    CGPSInfo& gps = m_pNav->m_gpsInfo;
    gps.nRestrictedWarnPending = 1;
    // The pending flag alone is not enough. It also has to survive this call, or the warning would
    // be lost once the destination turns out to be restricted.
    m_pCommon->AddSpeech_Warning();
    EXPECT_TRUE(m_pPrompt->Items().empty()) << "the destination is not restricted";
    EXPECT_EQ(gps.nRestrictedWarnPending, 1);
    m_pNav->m_navInfo.bDestinationRestricted = true;
    m_pCommon->AddSpeech_Warning();
    // The first call spoke id 8 and cleared the pending flag, so this second one adds nothing and
    // the queue holds a single 8.
    m_pCommon->AddSpeech_Warning();
    EXPECT_EQ(m_pPrompt->Items(), TIds{"8"});
    EXPECT_EQ(gps.nRestrictedWarnPending, 0);
}

TEST_F(SpeakTurnsTest, StageSkipRules)
{
    struct TCase {
        const char* what;
        bool ramp;
        uint8 drawType;
        int distance, gap;
        unsigned seconds;
        uint32 toTurn;
        bool mid, nearDone;
    };
    // The mid stage depends on the distance argument and needs a gap above 200 m. On a ramp of
    // draw type 0 it is skipped below 350 m: 349 passes, 350 does not. Types 1, 2, 8, 9 and 10
    // pass at 300 m too, while type 3 and roads off a ramp pass at 199 but not at 300. The near
    // stage reads the distance to the turn from the GPS data instead: under 10 s, from 1 to 79 m,
    // and again a gap above 200 m.
    const TCase cases[] = {
        {"major ramp below 350 m", true, 0, 349, 201, 60, 500, true, false},
        {"major ramp at 350 m", true, 0, 350, 201, 60, 500, false, false},
        {"ramp of draw type 8", true, 8, 300, 201, 60, 500, true, false},
        {"ramp of draw type 1", true, 1, 300, 201, 60, 500, true, false},
        {"ramp of draw type 9", true, 9, 300, 201, 60, 500, true, false},
        {"ramp of draw type 2", true, 2, 300, 201, 60, 500, true, false},
        {"ramp of draw type 10", true, 10, 300, 201, 60, 500, true, false},
        {"ramp of draw type 3", true, 3, 300, 201, 60, 500, false, false},
        {"ramp of draw type 3 below 200 m", true, 3, 199, 201, 60, 500, true, false},
        {"motorway off a ramp", false, 0, 300, 201, 60, 500, false, false},
        {"plain road below 200 m", false, 5, 199, 201, 60, 500, true, false},
        {"gap of 200 m", false, 5, 100, 200, 60, 500, false, false},
        {"unknown gap", false, 5, 100, 2147483647, 60, 500, true, false},
        {"near: 9 s, 79 m", false, 5, 500, 201, 9, 79, false, true},
        {"near: 10 s", false, 5, 500, 201, 10, 79, false, false},
        {"near: 80 m", false, 5, 500, 201, 9, 80, false, false},
        {"near: at the turn", false, 5, 500, 201, 9, 0, false, false},
        {"near: narrow gap", false, 5, 500, 200, 9, 50, false, false},
        {"both", false, 5, 50, 300, 2, 50, true, true},
    };
    CGPSInfo& gps = m_pNav->m_gpsInfo;
    for (const TCase& c : cases) {
        // A fresh structure per case, because stage flags set by one case would otherwise still be
        // set in the next.
        gps = CGPSInfo();
        // A new CGPSInfo has this flag at 1, and CheckAnnouncements does nothing while it is set,
        // so it is cleared before the rules can be tested.
        gps.nTurnAnnouncedReset = 0;
        gps.nNewInstruction = 1;
        gps.nRamp = c.ramp;
        gps.nDrawType = c.drawType;
        gps.nDistToNextTurn = c.toTurn;
        bool warn = false;
        m_pCommon->CheckAnnouncements(c.distance, c.gap, c.seconds, warn);
        EXPECT_EQ(gps.nMidStageDone, int(c.mid)) << c.what;
        EXPECT_EQ(gps.nNearStageDone, int(c.nearDone)) << c.what;
        EXPECT_EQ(gps.nTurnAnnouncedReset, 0) << c.what;
        // The new-instruction mark is used up by the call, whether or not a stage was skipped.
        EXPECT_EQ(gps.nNewInstruction, 0) << c.what;
        EXPECT_FALSE(warn) << c.what << ": the destination is not restricted";
    }
}

TEST_F(SpeakTurnsTest, StageSkipWaitsForTheResetAndWarnsOnlyWithBothFlags)
{
    CGPSInfo& gps = m_pNav->m_gpsInfo;
    // Everything else set here favours action: 1 s and 50 m meet the near rule, and the mid stage,
    // the pending flag and the restriction meet the warning rule. Only this flag holds both back.
    gps.nTurnAnnouncedReset = 1;
    gps.nNewInstruction = 1;
    gps.nDistToNextTurn = 50;
    gps.nMidStageDone = 1;
    gps.nRestrictedWarnPending = 1;
    m_pNav->m_navInfo.bDestinationRestricted = true;
    bool warn = false;
    m_pCommon->CheckAnnouncements(50, 500, 1, warn);
    EXPECT_FALSE(warn) << "nothing while the reset flag is set";
    EXPECT_EQ(gps.nNewInstruction, 1);
    EXPECT_EQ(gps.nNearStageDone, 0);

    struct TCase {
        bool restricted, pending, mid;
        bool warn;
    };
    // The warning needs a restricted destination, a pending flag and a finished stage together.
    // Each of the last three cases takes away one of them.
    for (const TCase& c : {TCase{true, true, true, true}, TCase{false, true, true, false},
                           TCase{true, false, true, false}, TCase{true, true, false, false}}) {
        gps = CGPSInfo();
        gps.nTurnAnnouncedReset = 0;
        gps.nMidStageDone = c.mid;
        gps.nRestrictedWarnPending = c.pending;
        m_pNav->m_navInfo.bDestinationRestricted = c.restricted;
        warn = false;
        // 5000 m and 100 s are beyond both skip rules, so the stage flags stay as the case set
        // them.
        m_pCommon->CheckAnnouncements(5000, 5000, 100, warn);
        EXPECT_EQ(warn, c.warn) << c.restricted << c.pending << c.mid;
    }
    // The near stage done by the rule above counts for the warning too.
    gps = CGPSInfo();
    gps.nTurnAnnouncedReset = 0;
    gps.nNewInstruction = 1;
    gps.nDistToNextTurn = 50;
    gps.nRestrictedWarnPending = 1;
    m_pNav->m_navInfo.bDestinationRestricted = true;
    warn = false;
    // The mid stage is not done and 5000 m cannot finish it. The near stage gets done inside this
    // call and the warning follows at once, so the stages have to be updated before the warning is
    // decided.
    m_pCommon->CheckAnnouncements(5000, 500, 1, warn);
    EXPECT_EQ(gps.nNearStageDone, 1);
    EXPECT_TRUE(warn);
}

TEST_F(SpeakTurnsTest, TranscriptionSupportByLevelAndKind)
{
    qortest::PhraseTtsPlayer& player = m_pPrompt->m_Player;
    player.UseLanguage("eng");
    // The only phoneme table registered: language eng, code x01, format 4. The 'P' rows below are
    // answered from it.
    Sound::TTS::CResTables::AddPhoneTable(qorImpl::CString(u"eng", 3), qorImpl::CString(u"x01", 3), 4);
    struct TCase {
        const char16_t* name;
        int level;
        bool anyLevel;
        bool supported;
    };
    // The first letter must be a capital S, P or R. Without anyLevel, 'S' needs player level 2 and
    // 'P' and 'R' need 3; with anyLevel, level 1 is enough but level 0 is not. At level 3,
    // "Pname[eng-x01]" is found in the phoneme table, while x02 and deu are not, even at a higher
    // level. A malformed tag is refused whatever the level or the flag.
    const TCase cases[] = {
        {u"", 3, false, false},
        {u"Xname[eng-x01]", 3, false, false},
        {u"sname[eng-x01]", 3, false, false},
        {u"Sname[eng-x01]", 3, false, true},
        {u"Sname[eng-x01]", 2, false, true},
        {u"Pname[eng-x01]", 2, false, false},
        {u"Rname[eng-x01]", 2, false, false},
        {u"Sname[eng-x01]", 1, false, false},
        {u"Sname[eng-x01]", 0, false, false},
        {u"Pname[eng-x01]", 0, true, false},
        {u"Pname[eng-x01]", 1, true, true},
        {u"Rname[eng-x01]", 2, true, true},
        // 'P' by the phoneme table of the language, the code and the phoneme format (4: mime 5).
        {u"Pname[eng-x01]", 3, false, true},
        {u"Pname[eng-x02]", 3, false, false},
        {u"Pname[deu-x01]", 4, false, false},
        // 'R' without a map of format level 2: well-formed is enough.
        {u"Rname[deu-x01]", 3, false, true},
        // Malformed tags: no brackets, the bracket first, reversed, too short for either code.
        {u"Sname", 3, true, false},
        {u"[eng-x01]", 3, true, false},
        {u"Sname]eng-x01[", 3, true, false},
        {u"Sname[en]", 3, true, false},
        {u"Sname[eng-x1]", 3, true, false},
        {u"Sname[eng-x01", 3, true, false},
        {u"S[", 3, true, false},
        {u"Sname[eng-x01", 3, false, false},
    };
    // Fixed for all cases, since the playable types decide which phoneme format a 'P' name is
    // looked up with.
    player.m_MimeTypes = {5, 4};
    for (const TCase& c : cases) {
        player.m_nLevel = c.level;
        EXPECT_EQ(m_pCommon->TTSSupported(pz::StringW(c.name), c.anyLevel), c.supported)
            << PhraseRecordingPrompt::Narrow(pz::StringW(c.name)) << " level " << c.level << " any " << c.anyLevel;
    }
    // The codes reach the player from between the brackets, each question with its own codes
    // however the languages and codes of names follow one another.
    player.m_Asked.clear();
    m_pCommon->TTSSupported(pz::StringW(u"Sx[abc-def]"), true);
    EXPECT_EQ(player.m_Asked, TIds{"abc/def"});
    player.m_Asked.clear();
    // Neighbours differ in the language only, then in the code only, then an earlier pair returns,
    // and last both change with abc now as the code. An answer kept from the previous name would
    // show up as a wrong or missing entry in m_Asked.
    const char16_t* names[] = {u"Sx[abc-def]", u"Sy[abd-def]", u"Sz[abd-deg]", u"Sx[abc-def]", u"S[xyz-abc]"};
    for (const char16_t* name : names)
        m_pCommon->TTSSupported(pz::StringW(name), true);
    // A unit 0 inside a tag of a length-bounded value ends that code there.
    const char16_t zero[] = {u'S', u'[', u'a', 0, u'c', u'-', u'd', u'e', u'f', u']'};
    // The length is passed because the array has no terminator and holds a 0 at index 3. The
    // language is cut to "a", yet the code behind the dash is still read in full.
    m_pCommon->TTSSupported(zero, 10, true);
    // Follows the shortened code directly, so characters left over from it, or a length that was
    // not restored, would spoil this entry.
    m_pCommon->TTSSupported(pz::StringW(u"Sx[abc-def]"), true);
    EXPECT_EQ(player.m_Asked, TIds({"abc/def", "abd/def", "abd/deg", "abc/def", "xyz/abc", "a/def", "abc/def"}));
}

TEST_F(SpeakTurnsTest, PhonemeFormatByPlayableMimeTypes)
{
    qortest::PhraseTtsPlayer& player = m_pPrompt->m_Player;
    player.m_nLevel = 3;
    struct TCase {
        std::set<int> mimes;
        int format;
    };
    // Format 4 is used when type 5 is playable, with or without 4; type 4 alone gives format 2,
    // and no type at all gives format 1. Each case registers the table under that one format, so a
    // true answer proves which format was looked up.
    for (const TCase& c : {TCase{{5, 4}, 4}, TCase{{5}, 4}, TCase{{4}, 2}, TCase{{}, 1}}) {
        // Without this, the table of an earlier case could satisfy the lookup and hide a wrong
        // format.
        Sound::TTS::CResTables::ClearPhoneTables();
        Sound::TTS::CResTables::AddPhoneTable(qorImpl::CString(u"eng", 3), qorImpl::CString(u"x01", 3), c.format);
        player.m_MimeTypes = c.mimes;
        EXPECT_TRUE(m_pCommon->TTSSupported(pz::StringW(u"Pn[eng-x01]"), false)) << c.format;
    }
    // The counter-check: type 4 alone asks for format 2, but only a format 4 table exists, so the
    // name is refused.
    player.m_MimeTypes = {4};
    Sound::TTS::CResTables::ClearPhoneTables();
    Sound::TTS::CResTables::AddPhoneTable(qorImpl::CString(u"eng", 3), qorImpl::CString(u"x01", 3), 4);
    EXPECT_FALSE(m_pCommon->TTSSupported(pz::StringW(u"Pn[eng-x01]"), false));
    // Without a player nothing is readable.
    m_pPrompt->m_bHasPlayer = false;
    // An 'S' name with anyLevel is the easiest request to grant, so the refusal can come only from
    // the missing player.
    EXPECT_FALSE(m_pCommon->TTSSupported(pz::StringW(u"Sn[eng-x01]"), true));
}

TEST_F(SpeakTurnsTest, RTranscriptionOnFormatLevelTwoNeedsThePlayersLanguage)
{
    qortest::ScopedFakeStorage storage;
    qortest::WorldMapFolder folder;
    mapwriter::CWorldMapWriter map;
    mapwriter::TBaseValuesDesc values = qortest::PlainBaseValues();
    values.provider = 2;
    map.Section(0, mapwriter::EncodeBaseValues(values));
    // The map is reached through the registry. Once it is open, an 'R' name is accepted only if
    // its language matches the player's, whereas without it "Rname[deu-x01]" passes at level 3.
    m_pRegistry->m_pWorldMap = pz::make_shared<CWorldMapDB>();
    // The test stops here if the map cannot be opened, because the 'R' checks below rest on its
    // contents.
    ASSERT_TRUE(m_pRegistry->m_pWorldMap->DBReader::CDBReader::Create(folder.Write("WM_1.map", map.Bytes()).c_str(),
                                                                       nullptr));
    qortest::PhraseTtsPlayer& player = m_pPrompt->m_Player;
    player.m_nLevel = 3;
    player.UseLanguage("eng");
    EXPECT_TRUE(m_pCommon->TTSSupported(pz::StringW(u"Rn[eng-x01]"), false));
    EXPECT_FALSE(m_pCommon->TTSSupported(pz::StringW(u"Rn[deu-x01]"), false));
    EXPECT_TRUE(m_pCommon->TTSSupported(pz::StringW(u"Sn[deu-x01]"), false)) << "only 'R' names";
    player.UseLanguage("");
    EXPECT_FALSE(m_pCommon->TTSSupported(pz::StringW(u"Rn[eng-x01]"), false)) << "no player language";
    // Lets go of the map while the folder and the fake storage still exist. Both are locals and
    // are gone before TearDown resets the registry.
    m_pRegistry->m_pWorldMap.reset();
}

TEST_F(SpeakTurnsTest, SpokenRunStepsTheAnnouncementState)
{
    CGPSInfo& gps = m_pNav->m_gpsInfo;
    const int64 uturn = 1000000000;
    struct TCase {
        int32 before;
        int64 sinceUturn;
        int32 after;
    };
    // State 2 becomes 4 when at least 4000000 us have passed since the U-turn, and 5 when fewer
    // have, so 3999999 already gives 5. States 3 and 4 go to 5 whatever the time; 0, 1 and 5 stay
    // as they are.
    const TCase cases[] = {
        {2, 4000000, 4}, {2, 3999999, 5}, {2, 0, 5}, {3, 0, 5}, {4, 9000000, 5}, {0, 0, 0}, {1, 0, 1}, {5, 0, 5},
    };
    for (const TCase& c : cases) {
        gps = CGPSInfo();
        gps.uturn.tLastActivation = pz::Time(uturn);
        gps.nRouteAnnounceState = c.before;
        m_pPrompt->Clear();
        // One queued item is needed: with an empty prompt FinishRun returns false and leaves the
        // state alone.
        m_pPrompt->Add(static_cast<unsigned short>(86));
        m_pPrompt->m_Announced.clear();
        EXPECT_TRUE(m_pCommon->FinishRun(pz::Time(uturn + c.sinceUturn), 123456u));
        EXPECT_EQ(gps.nRouteAnnounceState, c.after) << c.before << " after " << c.sinceUturn << " us";
        // A spoken run clears the flag that keeps CheckAnnouncements idle, so the stage-skip rules
        // can apply from the next call on.
        EXPECT_EQ(gps.nTurnAnnouncedReset, 0);
        EXPECT_EQ(gps.nLastAnnounceTimeMs, 123456u);
        EXPECT_EQ(m_pPrompt->m_Announced.size(), 1u);
    }
    // A run that said nothing changes nothing; without a U-turn ever the route counts as announced
    // well after one.
    gps = CGPSInfo();
    gps.nRouteAnnounceState = 2;
    m_pPrompt->Clear();
    m_pPrompt->m_Announced.clear();
    EXPECT_FALSE(m_pCommon->FinishRun());
    EXPECT_EQ(gps.nRouteAnnounceState, 2);
    // The flag keeps its initial 1, since only a run that spoke clears it.
    EXPECT_EQ(gps.nTurnAnnouncedReset, 1);
    EXPECT_TRUE(m_pPrompt->m_Announced.empty());
    m_pPrompt->Add(static_cast<unsigned short>(86));
    EXPECT_TRUE(m_pCommon->FinishRun());
    EXPECT_EQ(gps.nRouteAnnounceState, 4);
}

TEST_F(SpeakTurnsTest, OverfullPromptIsReportedAndStillHandedOn)
{
    // The limit is strict: a count equal to kMAX_NUM_SPEECH_SENTENCES is already reported.
    for (unsigned items : {19u, 20u}) {
        m_pPrompt->Clear();
        m_pPrompt->m_Announced.clear();
        for (unsigned i = 0; i < items; ++i)
            m_pPrompt->Add(static_cast<unsigned short>(72 + i % 10));
        // Created anew in each pass, so the assertion lines read below belong to this run only.
        qortest::ScopedCaptureLog log;
        EXPECT_TRUE(m_pCommon->FinishRun(pz::Time(int64(0)), 1u));
        const std::vector<std::string> assertions = qortest::AssertionLines(log);
        if (items < kMAX_NUM_SPEECH_SENTENCES)
            EXPECT_TRUE(assertions.empty());
        else
            EXPECT_EQ(assertions, std::vector<std::string>{"CSpeakTurnsCommon::FinishRun|m_pNavSys->GetAudioPrompt()->"
                                                           "GetItemsCount() < kMAX_NUM_SPEECH_SENTENCES"});
        ASSERT_EQ(m_pPrompt->m_Announced.size(), 1u);
        // The report does not shorten the prompt; every queued item still reaches the
        // announcement.
        EXPECT_EQ(m_pPrompt->m_Announced[0].size(), items);
    }
}

TEST_F(SpeakTurnsTest, PromptStandInKeepsItsQueue)
{
    Sound::Prompt& prompt = *m_pPrompt;
    const Sound::ID ids[] = {21, 134, 135};
    // A count of 0 and a null array must both leave the queue empty, even when the other argument
    // looks usable.
    prompt.Add(ids, 0);
    prompt.Add(nullptr, 3);
    EXPECT_EQ(prompt.GetItemsCount(), 0u);
    prompt.SetTtsMode(false);
    prompt.Add(ids, 3);
    prompt.Add(pz::StringW(u"a"), pz::StringW(u"b"));
    // For recorded voices 134 is queued as 89 and 135 as 88, while 21 passes unchanged.
    EXPECT_EQ(m_pPrompt->Items(), (TIds{"21", "89", "88", "a|b"})) << "recorded voices have no 134 and 135";
    EXPECT_EQ(prompt.GetID(1), 89);
    // Index 3 holds a text, which has no id, and index 4 lies past the end; both give 0xFFFF, so a
    // caller cannot tell the two apart by the id.
    EXPECT_EQ(prompt.GetID(3), 0xFFFF);
    EXPECT_EQ(prompt.GetID(4), 0xFFFF);
    prompt.Clear();
    prompt.SetTtsMode(true);
    prompt.Add(ids, 3);
    // With synthesis on, the same three ids are queued without any replacement.
    EXPECT_EQ(m_pPrompt->Items(), (TIds{"21", "134", "135"}));
}

} // namespace SpeakTurns_test
} // namespace
