// The walk phraser over a small navigation system whose status, junction model, names and voice
// prompt the test sets: the run counter, the first-instruction ids, the mid and near stages, the
// junction and street rules, the street names and the trip summary in the three unit systems.
#include "support/CommaLocale.h"
#include "support/FakeSdkServices.h"
#include "support/PhraseRecordingPrompt.h"
#include "support/SpeechWordsLocalization.h"
#include "support/PlatformFixture.h"
#include "support/ParallelStreetsMap.h"
#include <API/LocalizationManager.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/SpeakTurnsWalk.h>
#include <Engine/Navigation/SpeakTurnsWalkSummary.h>
#include <Routing/Description/RDTimeDistance.h>
#include <Routing/RDAbstractGeometry.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace SpeakTurnsWalk_test {

using qortest::PhraseRecordingPrompt;
using TIds = std::vector<std::string>;

// Instruction types.
constexpr uint32 kStraight = 0x3DC6328D, kTurnRight = 0x8A849B69, kTurnLeft = 0xEBAEE91A,
                 kLeftRight = 0x1007C084, kRightRight = 0x810DC9F7, kLeftLeft = 0xCEF5349F,
                 kRightLeft = 0xE31EB0CC, kFerry = 0x36430A87, kCarTrain = 0x65C49B75, kWaypoint = 0x066A21B6,
                 kDeparture = 0xC6D9E12E, kUturn = 0xE908D801, kUturnLeft = 0x93E4B982, kSharpLeft = 0x3680C9DE,
                 kBearLeft = 0x59D07587, kSharpRight = 0x99EED325, kHalfLeft = 0xBD10390A,
                 kBearRight = 0xE0949C9C, kHalfRight = 0xE54D4979;

class WalkNavSys : public CNavigationSys {
public:
    using CNavigationSys::m_dbTools;
    using CNavigationSys::m_gpsInfo;
    using CNavigationSys::m_navInfo;
    using CNavigationSys::m_voicePrompt;
    using CNavigationSys::m_waypointQueue;
    bool IsNavigationEnabled() const override { return m_bEnabled; }
    pz::Vec2<int> GetGpsPos() const override { return m_Position; }
    bool m_bEnabled = false;
    pz::Vec2<int> m_Position{0, 0};
};

DBReader::TLinkName Name(const char16_t* written, const char16_t* transcription)
{
    DBReader::TLinkName name;
    name.m_strName.SetString(written);
    name.m_strPhoneme.SetString(transcription);
    return name;
}

// A street name with an 'S' transcription.
DBReader::TLinkName Street(const char16_t* written) { return Name(written, u"S[eng-LAT]x"); }

pz::shared_ptr<IRDTimeDistance> TimeDistance(uint32 timeS, uint32 distanceM)
{
    pz::shared_ptr<IRDTimeDistance> td = IRDTimeDistance::Produce(false);
    td->Assign(timeS, distanceM);
    return td;
}

class SpeakTurnsWalkTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pRegistry.reset(new qortest::ScopedRegistry());
        ASSERT_NE(m_pRegistry->UseOnlineServices(), nullptr);
        m_pWords.reset(new qortest::SpeechWordsLocalization());
        m_pRegistry->Lend(m_pRegistry->m_pTTSLocalization, m_pWords.get());
        m_pPrompt.reset(new PhraseRecordingPrompt());
        m_pPrompt->SetTtsMode(true);
        m_pPrompt->m_PromptTexts[136] = u"Distance is %s, time is %s.";
        m_pNav.reset(new WalkNavSys());
        m_pNav->m_voicePrompt = m_pPrompt.get();
        m_pNav->m_gpsInfo.nNearestPathLinkID = 7;
        m_pWalk.reset(new CSpeakTurnsWalk(m_pNav.get()));
    }
    void TearDown() override
    {
        m_pWalk.reset();
        m_pNav.reset();
        m_Junction.reset();
        m_pPrompt.reset();
        m_pRegistry.reset();
        m_pWords.reset();
        qortest::PlatformTest::TearDown();
    }
    // One run for a new next instruction of this type at metres; the announcement it handed
    // on, empty when it said nothing.
    TIds Run(uint32 metres, uint32 type = kTurnRight)
    {
        CGPSInfo& gps = m_pNav->m_gpsInfo;
        gps.nNextTurnSegID = ++m_nSegment;
        gps.nDistToNextTurn = metres;
        m_pNav->m_navInfo.nNextTurnType = type;
        const size_t before = m_pPrompt->m_Announced.size();
        m_pWalk->SpeakTurns(m_Now, m_nNowMs);
        return m_pPrompt->m_Announced.size() > before ? m_pPrompt->m_Announced.back() : TIds();
    }
    // Two runs far from the instruction, so that the next one may announce.
    void JoinRoute()
    {
        Run(500);
        Run(500);
    }
    // A junction model with arms at these end slots (255 ends take the begin slot beside).
    void Junction(const std::vector<std::pair<uint8, uint8>>& slots)
    {
        m_Junction.reset(new CRDAbstractGeometry());
        for (const auto& s : slots) {
            CRDAbstractGeometryItem* arm = new CRDAbstractGeometryItem();
            arm->m_endSlot = s.first;
            arm->m_beginSlot = s.second;
            m_Junction->m_items.push_back(arm);
        }
        m_pNav->m_navInfo.pNextGeometry = m_Junction.get();
    }
    void Junction(const std::vector<uint8>& endSlots)
    {
        std::vector<std::pair<uint8, uint8>> slots;
        for (uint8 s : endSlots)
            slots.emplace_back(s, 255);
        Junction(slots);
    }
    void Names(const char16_t* current, const char16_t* next)
    {
        m_pNav->m_navInfo.vCurrentNames.clear();
        m_pNav->m_navInfo.vNextNames.clear();
        if (*current)
            m_pNav->m_navInfo.vCurrentNames.push_back(Street(current));
        if (*next)
            m_pNav->m_navInfo.vNextNames.push_back(Street(next));
    }
    static std::string Narrow(const pz::StringW& s) { return PhraseRecordingPrompt::Narrow(s); }

    std::unique_ptr<qortest::ScopedRegistry> m_pRegistry;
    std::unique_ptr<qortest::SpeechWordsLocalization> m_pWords;
    std::unique_ptr<PhraseRecordingPrompt> m_pPrompt;
    std::unique_ptr<WalkNavSys> m_pNav;
    std::unique_ptr<CSpeakTurnsWalk> m_pWalk;
    std::unique_ptr<CRDAbstractGeometry> m_Junction;
    pz::Time m_Now;
    uint32 m_nNowMs = 100000;
    int32 m_nSegment = 0;
};

// Two runs after joining the route only summarise the trip; the third announces; a position off
// the route starts the count again. The mid phrase names the distance itself ("After 50").
TEST_F(SpeakTurnsWalkTest, ThreeRunsOnTheRouteBeforeSpeaking)
{
    m_pNav->m_bEnabled = true;
    m_pNav->m_navInfo.tdToFinal = TimeDistance(95, 1500);
    EXPECT_EQ(Run(300), (TIds{"Distance is 1.5 kilometers, time is 2 minutes.|Distance is 1.5 kilometers, time is 2 minutes."}));
    EXPECT_EQ(Run(50), TIds()) << "second run";
    EXPECT_EQ(m_pWalk->GetOnRouteRuns(), 2);
    EXPECT_EQ(Run(50), (TIds{"72", "100", "92"}));

    m_pNav->m_gpsInfo.nNearestPathLinkID = 2147483647;
    m_pNav->m_gpsInfo.nMidStageDone = 0;
    EXPECT_EQ(Run(50), TIds());
    EXPECT_EQ(m_pWalk->GetOnRouteRuns(), 0);
    m_pNav->m_gpsInfo.nNearestPathLinkID = 7;
    EXPECT_EQ(Run(50), TIds());
    EXPECT_EQ(Run(50), TIds());
    EXPECT_EQ(Run(50), (TIds{"72", "100", "92"}));
}

// The ids of the next instruction, spoken at the near stage (or the mid stage where the near
// stage is silent), in both kinds of voice.
TEST_F(SpeakTurnsWalkTest, FirstInstructionIds)
{
    const struct {
        uint32 type;
        bool tts;
        uint32 metres;
        TIds ids;
    } cases[] = {
        {kTurnRight, true, 10, {"92"}},          {kTurnLeft, true, 10, {"93"}},
        {kSharpLeft, true, 10, {"89"}},          {kBearLeft, true, 10, {"87"}},
        {kSharpRight, true, 10, {"88"}},         {kHalfLeft, true, 10, {"91"}},
        {kBearRight, true, 10, {"86"}},          {kHalfRight, true, 10, {"90"}},
        {kUturn, true, 10, {"61"}},              {kUturnLeft, false, 10, {"61"}},
        {kFerry, true, 10, {"98"}},              {kCarTrain, false, 10, {"99"}},
        {kLeftRight, true, 10, {"97"}},          {kRightRight, true, 10, {"135"}},
        {kLeftLeft, true, 10, {"134"}},          {kRightLeft, true, 10, {"96"}},
        {kLeftRight, false, 10, {"93", "21", "92"}}, {kRightRight, false, 10, {"92", "21", "92"}},
        {kLeftLeft, false, 10, {"93", "21", "93"}},  {kRightLeft, false, 10, {"92", "21", "93"}},
        {kDeparture, true, 10, {}},              {kWaypoint, true, 50, {"72", "100", "4"}},
        {kWaypoint, true, 10, {}},
    };
    for (const auto& c : cases) {
        m_pPrompt->SetTtsMode(c.tts);
        m_pNav->m_gpsInfo.nMidStageDone = m_pNav->m_gpsInfo.nNearStageDone = 0;
        JoinRoute();
        m_pNav->m_gpsInfo.nMidStageDone = m_pNav->m_gpsInfo.nNearStageDone = 0;
        EXPECT_EQ(Run(c.metres, c.type), c.ids) << std::hex << c.type << " tts " << c.tts;
    }
    // A waypoint with more than one left ahead is an intermediate destination.
    m_pNav->m_waypointQueue.push_back({1, pz::Geometry2D<int>::PosLeftOfLine});
    m_pNav->m_waypointQueue.push_back({2, pz::Geometry2D<int>::PosLeftOfLine});
    m_pNav->m_gpsInfo.nMidStageDone = 0;
    EXPECT_EQ(Run(50, kWaypoint), (TIds{"72", "100", "115"}));
}

// Straight ahead is said only at an intersection; the ferry, the train and a waypoint take no
// street name; a turn at the far end of the mid stage names the next street.
TEST_F(SpeakTurnsWalkTest, StraightAheadAndStreetAfterTheInstruction)
{
    Names(u"", u"Oak St");
    m_pNav->m_navInfo.nNextDrawType = 4;
    const struct {
        uint32 type;
        bool intersection;
        TIds ids;
    } cases[] = {
        {kStraight, false, {}},
        {kStraight, true, {"141", "85", "34", "133", "Oak St|Oak St"}},
        {kTurnRight, false, {"72", "100", "92", "34", "133", "Oak St|Oak St"}},
        {kFerry, false, {"72", "100", "98"}},
        {kCarTrain, false, {"72", "100", "99"}},
        {kWaypoint, false, {"72", "100", "4"}},
    };
    for (const auto& c : cases) {
        if (c.intersection)
            Junction(std::vector<uint8>{0, 3, 9});
        else
            m_pNav->m_navInfo.pNextGeometry = nullptr;
        JoinRoute();
        m_pNav->m_gpsInfo.nMidStageDone = m_pNav->m_gpsInfo.nNearStageDone = 0;
        EXPECT_EQ(Run(55, c.type), c.ids) << std::hex << c.type;
    }
}

// The mid stage: only within 55 m with a usable distance phrase, once per instruction; at an
// intersection or the end of a street a text-to-speech voice says so instead of the distance.
TEST_F(SpeakTurnsWalkTest, MidStage)
{
    const struct {
        const char* what;
        uint32 metres, type;
        std::vector<uint8> slots;
        const char16_t *current, *next;
        uint32 drawType;
        bool tts;
        TIds ids;
    } cases[] = {
        {"beyond the mid distance", 56, kTurnRight, {}, u"", u"", 4, true, {}},
        {"no distance phrase under 40 m", 30, kTurnRight, {}, u"", u"", 4, true, {}},
        {"distance phrase", 45, kTurnRight, {}, u"", u"", 4, true, {"72", "100", "92"}},
        {"intersection", 50, kTurnRight, {0, 3, 9}, u"", u"", 4, true, {"141", "92"}},
        {"intersection, recorded", 50, kTurnRight, {0, 3, 9}, u"", u"", 4, false, {"72", "100", "92"}},
        {"end of the street", 50, kTurnRight, {3, 9}, u"Main St", u"Side St", 4, true, {"142", "143", "92"}},
        {"end of the road", 50, kTurnLeft, {3, 9}, u"Main St", u"", 1, true, {"142", "144", "93"}},
        {"end of the trail", 50, kTurnLeft, {3, 9}, u"", u"", 15, true, {"142", "145", "93"}},
        {"end of the steps", 50, kTurnLeft, {3, 9}, u"", u"", 22, true, {"142", "147", "93"}},
        {"a street needs a name", 50, kTurnLeft, {3, 9}, u"M", u"Side", 4, true, {"72", "100", "93"}},
        {"no street type", 50, kTurnLeft, {3, 9}, u"Main", u"Side", 8, true, {"72", "100", "93"}},
        {"same street in other letters", 50, kTurnRight, {3, 9}, u"Main St", u"MAIN ST", 4, true, {"72", "100", "92"}},
        {"double turn", 50, kLeftRight, {3, 9}, u"Main St", u"Side St", 4, true, {"72", "100", "97"}},
        {"end of the street, recorded", 50, kTurnRight, {3, 9}, u"Main St", u"Side St", 4, false, {"72", "100", "92"}},
    };
    for (const auto& c : cases) {
        m_pPrompt->SetTtsMode(c.tts);
        if (c.slots.empty())
            m_pNav->m_navInfo.pNextGeometry = nullptr;
        else
            Junction(c.slots);
        Names(c.current, c.next);
        m_pNav->m_navInfo.nCurrentDrawType = c.drawType;
        m_pNav->m_navInfo.nNextDrawType = int32(c.drawType);
        JoinRoute();
        m_pNav->m_gpsInfo.nMidStageDone = 0;
        EXPECT_EQ(Run(c.metres, c.type), c.ids) << c.what;
    }
    // Once spoken, the mid stage stays silent for the instruction.
    m_pNav->m_navInfo.pNextGeometry = nullptr;
    m_pNav->m_gpsInfo.nMidStageDone = 0;
    EXPECT_EQ(Run(50), (TIds{"72", "100", "92"}));
    EXPECT_EQ(m_pNav->m_gpsInfo.nMidStageDone, 1);
    EXPECT_EQ(Run(45), TIds());
}

// The near stage within 12 m: the instruction alone, not for straight ahead, more than two side
// roads before the turn, or a waypoint; it sets both stage flags.
TEST_F(SpeakTurnsWalkTest, NearStage)
{
    const struct {
        uint32 metres, type;
        uint8 intermediate;
        TIds ids;
    } cases[] = {
        {12, kTurnRight, 0, {"92"}}, {0, kTurnLeft, 2, {"93"}}, {13, kTurnRight, 0, {}},
        {10, kStraight, 0, {}},      {10, kTurnRight, 3, {}},   {10, kWaypoint, 0, {}},
    };
    for (const auto& c : cases) {
        JoinRoute();
        m_pNav->m_gpsInfo.nMidStageDone = m_pNav->m_gpsInfo.nNearStageDone = 0;
        m_pNav->m_gpsInfo.nIntermediate = c.intermediate;
        EXPECT_EQ(Run(c.metres, c.type), c.ids) << c.metres << " " << std::hex << c.type;
        if (!c.ids.empty()) {
            EXPECT_EQ(m_pNav->m_gpsInfo.nNearStageDone, 1);
            EXPECT_EQ(m_pNav->m_gpsInfo.nMidStageDone, 1);
        }
    }
    // The restricted destination's warning follows the instruction once.
    m_pNav->m_gpsInfo.nIntermediate = 0;
    m_pNav->m_gpsInfo.nNearStageDone = 0;
    m_pNav->m_navInfo.bDestinationRestricted = true;
    m_pNav->m_gpsInfo.nRestrictedWarnPending = 1;
    EXPECT_EQ(Run(8), (TIds{"92", "8"}));
    EXPECT_EQ(m_pNav->m_gpsInfo.nRestrictedWarnPending, 0);
}

// Arms by slot: ahead 0, 1, 11 and up; sides 2-4 and 8-10. An end slot of 255 takes the begin
// slot. The end of the street needs a change of name (case ignored).
TEST_F(SpeakTurnsWalkTest, JunctionSlots)
{
    using TSlots = std::vector<std::pair<uint8, uint8>>;
    const struct {
        TSlots slots;
        const char16_t *current, *next;
        bool intersection, endOfStreet;
    } cases[] = {
        {{{0, 255}, {3, 255}, {9, 255}}, u"A St", u"B St", true, false},
        {{{3, 255}, {9, 255}}, u"A St", u"B St", false, true},
        {{{3, 255}, {9, 255}}, u"", u"", false, true},
        {{{3, 255}, {9, 255}}, u"A St", u"a st", false, false},
        {{{255, 3}, {255, 9}}, u"A St", u"B St", false, true},
        {{{255, 0}, {3, 255}, {9, 255}}, u"A St", u"B St", true, false},
        {{{2, 255}, {4, 255}, {8, 255}}, u"A St", u"B St", true, true},
        {{{3, 255}, {4, 255}, {6, 255}}, u"A St", u"B St", false, false},
        {{{11, 255}, {3, 255}, {9, 255}}, u"A St", u"B St", true, false},
        {{{5, 255}, {7, 255}, {6, 255}}, u"A St", u"B St", false, false},
        {{{9, 255}}, u"A St", u"B St", false, false},
    };
    for (const auto& c : cases) {
        Junction(c.slots);
        Names(c.current, c.next);
        std::string where;
        for (const auto& s : c.slots)
            where += std::to_string(s.first) + "/" + std::to_string(s.second) + " ";
        EXPECT_EQ(m_pWalk->IsIntersection(), c.intersection) << where;
        EXPECT_EQ(m_pWalk->IsEndOfStreet(), c.endOfStreet) << where;
    }
    m_pNav->m_navInfo.pNextGeometry = nullptr;
    EXPECT_FALSE(m_pWalk->IsIntersection());
    EXPECT_FALSE(m_pWalk->IsEndOfStreet());
}

TEST_F(SpeakTurnsWalkTest, StreetTypesOfDrawTypes)
{
    const int types[24] = {1, 1, 1, 2, 1, 2, 2, 0, 1, 1, 1, 2, 2, 2, 3, 0, 0, 1, 2, 0, 0, 4, 3, 3};
    for (int drawType = 1; drawType <= 24; ++drawType)
        EXPECT_EQ(CSpeakTurnsWalk::GetStreetType(drawType), types[drawType - 1]) << drawType;
    for (int drawType : {0, 25, 255, -1})
        EXPECT_EQ(CSpeakTurnsWalk::GetStreetType(drawType), 0) << drawType;
}

// The current name: the first record with an 'S' transcription; the position's own link names
// while the status has none, unless the road has been followed for the turn.
TEST_F(SpeakTurnsWalkTest, CurrentAndNextStreetNames)
{
    TNavigationInfo& info = m_pNav->m_navInfo;
    CGPSInfo& gps = m_pNav->m_gpsInfo;
    info.vCurrentNames = {Name(u"B 12", u"P[eng-LAT]bi"), Name(u"", u""), Street(u"High St"), Street(u"Other")};
    EXPECT_EQ(Narrow(m_pWalk->GetStreetNameForCurrentLink(true)), "High St");
    info.vCurrentNames = {Name(u"B 12", u"S(eng-LAT)"), Name(u"X", u"S")};
    EXPECT_EQ(Narrow(m_pWalk->GetStreetNameForCurrentLink(true)), "");

    info.vCurrentNames.clear();
    gps.vLinkNames = {Street(u"Link St")};
    EXPECT_EQ(Narrow(m_pWalk->GetStreetNameForCurrentLink(false)), "Link St");
    gps.nFollowRoadSaid = 1;
    EXPECT_EQ(Narrow(m_pWalk->GetStreetNameForCurrentLink(false)), "Link St");
    gps.nFollowRoadSaidForTurn = 1;
    EXPECT_EQ(Narrow(m_pWalk->GetStreetNameForCurrentLink(false)), "");

    info.vNextNames = {Name(u"A 1", u"R[eng-LAT]a"), Street(u"Next St")};
    EXPECT_EQ(Narrow(m_pWalk->GetStreetNameForNextLink()), "Next St");
    // A footpath without a map toolbox stays unnamed.
    info.nCurrentDrawType = 14;
    EXPECT_EQ(Narrow(m_pWalk->GetStreetNameForCurrentLink(true)), "");
}

// "continue on" and the current street: not close to the instruction, before three runs, off
// the route or within 6 s of the last announcement, only while the status describes this
// position, and never the same name twice.
TEST_F(SpeakTurnsWalkTest, ContinueOnStreetName)
{
    const struct {
        const char* what;
        uint32 metres, toNext, sinceMs;
        bool tts, onRoute;
        TIds ids;
    } cases[] = {
        {"far from the turn", 300, 300, 0, true, true, {"133", "Main St|Main St"}},
        {"status one metre behind", 300, 301, 0, true, true, {"133", "Main St|Main St"}},
        {"stale status", 300, 302, 0, true, true, {}},
        {"status ahead", 300, 299, 0, true, true, {}},
        {"within the mid distance", 30, 30, 0, true, true, {}},
        {"5 s after the last", 300, 300, 5000, true, true, {}},
        {"6 s after the last", 300, 300, 6000, true, true, {"133", "Main St|Main St"}},
        {"off the route", 300, 300, 0, true, false, {}},
        {"recorded voice", 300, 300, 0, false, true, {}},
    };
    for (const auto& c : cases) {
        m_pWalk.reset(new CSpeakTurnsWalk(m_pNav.get()));
        m_pPrompt->SetTtsMode(c.tts);
        m_pNav->m_gpsInfo.nLastAnnounceTimeMs = 0;
        m_pNav->m_navInfo.vCurrentNames.clear();
        JoinRoute();
        Names(u"Main St", u"");
        m_pNav->m_navInfo.tdToNextTurn = TimeDistance(60, c.toNext);
        m_pNav->m_gpsInfo.nLastAnnounceTimeMs = c.sinceMs ? m_nNowMs - c.sinceMs : 0;
        m_pNav->m_gpsInfo.nNearestPathLinkID = c.onRoute ? 7 : 2147483647;
        EXPECT_EQ(Run(c.metres, kTurnLeft), c.ids) << c.what;
        m_pNav->m_gpsInfo.nNearestPathLinkID = 7;
    }
    // The same name in other letters is not said again; another one is.
    m_pWalk.reset(new CSpeakTurnsWalk(m_pNav.get()));
    m_pPrompt->SetTtsMode(true);
    m_pNav->m_gpsInfo.nLastAnnounceTimeMs = 0;
    m_pNav->m_navInfo.tdToNextTurn = TimeDistance(60, 400);
    JoinRoute();
    Names(u"Main St", u"");
    EXPECT_EQ(Run(400), (TIds{"133", "Main St|Main St"}));
    m_pNav->m_gpsInfo.nLastAnnounceTimeMs = 0;
    Names(u"MAIN ST", u"");
    EXPECT_EQ(Run(400), TIds());
    Names(u"Elm St", u"");
    EXPECT_EQ(Run(400), (TIds{"133", "Elm St|Elm St"}));
    EXPECT_EQ(Narrow(m_pWalk->GetLastSpokenName()), "Elm St");
}

// The street after the next instruction, at the far end of the mid stage: named, by its type
// for trails and steps; unnamed, by its type when that changes and no double turn follows.
TEST_F(SpeakTurnsWalkTest, NextStreetName)
{
    const struct {
        const char16_t* next;
        uint32 currentDraw;
        int32 nextDraw;
        uint32 type;
        TIds tail;
    } cases[] = {
        {u"Oak St", 4, 4, kTurnRight, {"34", "133", "Oak St|Oak St"}},
        {u"Oak St", 4, 15, kTurnRight, {"34", "138", "145", "Oak St|Oak St"}},
        {u"Oak St", 4, 22, kTurnRight, {"34", "138", "147", "Oak St|Oak St"}},
        {u"", 4, 1, kTurnRight, {"34", "138", "144"}},
        {u"", 1, 4, kTurnRight, {"34", "138", "143"}},
        {u"", 4, 23, kTurnRight, {"34", "138", "145"}},
        {u"", 4, 22, kTurnRight, {"34", "138", "147"}},
        {u"", 4, 6, kTurnRight, {}},
        {u"", 4, 8, kTurnRight, {}},
        {u"", 4, 15, kLeftRight, {}},
    };
    for (const auto& c : cases) {
        Names(u"", c.next);
        m_pNav->m_navInfo.nCurrentDrawType = c.currentDraw;
        m_pNav->m_navInfo.nNextDrawType = c.nextDraw;
        JoinRoute();
        m_pNav->m_gpsInfo.nMidStageDone = 0;
        TIds expected = {"72", "100", c.type == kLeftRight ? "97" : "92"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(Run(53, c.type), expected) << c.currentDraw << " " << c.nextDraw;
    }
    // Below the mid distance less 4 m no street is named.
    Names(u"", u"Oak St");
    JoinRoute();
    m_pNav->m_gpsInfo.nMidStageDone = 0;
    EXPECT_EQ(Run(50), (TIds{"72", "100", "92"}));
}

// The summary's numbers and words in the three unit systems.
TEST_F(SpeakTurnsWalkTest, SummaryTexts)
{
    const CSpeakTurnsWalkSummary::TWords words = CSpeakTurnsWalkSummary::LoadWords();
    const struct {
        qor::EUnitSystem unit;
        uint32 metres;
        const char* text;
    } distances[] = {
        {qor::EMetric, 1500, "1.5 kilometers"}, {qor::EMetric, 2000, "2 kilometers"},
        {qor::EMetric, 994, "990 meters"},      {qor::EMetric, 996, "1 kilometers"},
        {qor::EMetric, 5, "10 meters"},         {qor::EMetric, 12345, "12.3 kilometers"},
        {qor::EImperialUK, 900, "980 yards"},   {qor::EImperialUK, 1000, "0.6 miles"},
        {qor::EImperialUK, 3219, "2 miles"},    {qor::EImperialUS, 300, "980 feet"},
        {qor::EImperialUS, 310, "0.2 miles"},   {qor::EImperialUS, 2414, "1.5 miles"},
    };
    std::u16string text;
    for (const auto& c : distances) {
        CSpeakTurnsWalkSummary::DistanceText(c.metres, c.unit, words, text);
        EXPECT_EQ(Narrow(pz::StringW(text.c_str())), c.text) << c.unit << " " << c.metres;
    }
    // A locale of decimal commas leaves the spoken number alone.
    if (locale_t comma = qortest::CommaLocale()) {
        const locale_t before = uselocale(comma);
        CSpeakTurnsWalkSummary::DistanceText(1500, qor::EMetric, words, text);
        uselocale(before);
        EXPECT_EQ(Narrow(pz::StringW(text.c_str())), "1.5 kilometers");
    }
    const struct {
        uint32 seconds;
        const char* text;
    } times[] = {
        {3700, "1 hour, 1 minute"}, {3600, "1 hour"},    {7330, "2 hours, 2 minutes"}, {95, "2 minutes"},
        {89, "1 minute"},           {90, "2 minutes"},   {60, "1 minute"},             {29, "29 seconds"},
        {1, "1 second"},            {3599, "60 minutes"},
    };
    for (const auto& c : times) {
        CSpeakTurnsWalkSummary::TimeText(c.seconds, words, text);
        EXPECT_EQ(Narrow(pz::StringW(text.c_str())), c.text) << c.seconds;
    }
}

// The summary while navigating: one text pair of the voice's sentence and the current street,
// once per instruction, not within 55 m of it; recorded voices follow the road instead. A
// translated sentence with other conversions drops the summary alone.
TEST_F(SpeakTurnsWalkTest, TripSummary)
{
    m_pNav->m_bEnabled = true;
    m_pNav->m_navInfo.tdToFinal = TimeDistance(3700, 2000);
    m_pRegistry->m_pSettings->SetUnitSystem(qor::EMetric);
    const std::string sentence = "Distance is 2 kilometers, time is 1 hour, 1 minute.";
    EXPECT_EQ(Run(40), TIds()) << "within the mid distance";
    EXPECT_EQ(m_pNav->m_gpsInfo.nFollowRoadSaid, 0);
    EXPECT_EQ(Run(0), (TIds{sentence + "|" + sentence})) << "at the instruction itself";
    EXPECT_EQ(m_pNav->m_gpsInfo.nFollowRoadSaid, 1);
    EXPECT_EQ(m_pNav->m_gpsInfo.nFollowRoadSaidForTurn, 1);
    EXPECT_EQ(Run(300), TIds()) << "said for this instruction";

    // Forced: the current street even when it was the last one spoken.
    m_pNav->m_gpsInfo.nFollowRoadSaid = m_pNav->m_gpsInfo.nFollowRoadSaidForTurn = 0;
    Names(u"Main St", u"");
    m_pNav->m_navInfo.tdToNextTurn = TimeDistance(60, 300);
    m_pNav->m_navInfo.tdToFinal = TimeDistance(29, 994);
    const std::string short_ = "Distance is 990 meters, time is 29 seconds.";
    EXPECT_EQ(Run(300), (TIds{short_ + "|" + short_, "133", "Main St|Main St"}));
    m_pNav->m_gpsInfo.nFollowRoadSaid = 0;
    EXPECT_EQ(Run(300), (TIds{short_ + "|" + short_, "133", "Main St|Main St"}));
    // A status of another position names no street.
    m_pNav->m_gpsInfo.nFollowRoadSaid = 0;
    EXPECT_EQ(Run(600), (TIds{short_ + "|" + short_}));

    m_pRegistry->m_pSettings->SetUnitSystem(qor::EImperialUS);
    m_pNav->m_navInfo.tdToFinal = TimeDistance(1, 300);
    m_pNav->m_gpsInfo.nFollowRoadSaid = 0;
    Names(u"", u"");
    EXPECT_EQ(Run(300), (TIds{"Distance is 980 feet, time is 1 second.|Distance is 980 feet, time is 1 second."}));

    const char16_t* broken[] = {u"Distance is %d, time is %s.", u"Distance is %s.", u"%s %s %s", u""};
    for (const char16_t* text : broken) {
        m_pPrompt->m_PromptTexts[136] = text;
        m_pNav->m_gpsInfo.nFollowRoadSaid = 0;
        EXPECT_EQ(Run(300), TIds()) << Narrow(pz::StringW(text));
        EXPECT_EQ(m_pNav->m_gpsInfo.nFollowRoadSaid, 1);
    }

    m_pPrompt->SetTtsMode(false);
    m_pNav->m_gpsInfo.nFollowRoadSaid = 0;
    EXPECT_EQ(Run(300), (TIds{"27"}));
    m_pNav->m_bEnabled = false;
    m_pNav->m_gpsInfo.nFollowRoadSaid = 0;
    EXPECT_EQ(Run(300), TIds()) << "no route";
}

// A footpath without a name of its own, beside a named street of the map, on the toolbox of the
// navigation: footpath draw types take the street's name, other roads and a crossing street do
// not.
class SpeakTurnsWalkMapTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // A crossing street beside the position, the named street 8 m to its right.
        m_Streets.Put({{u"Main Street", 6, 45, 8}, {u"Cross Road", 3, 135, 2}, {u"", 3, 45, 3}});
        m_pNav.reset(new WalkNavSys());
        m_pNav->m_Position = m_Streets.m_Position;
        m_pNav->m_dbTools = m_Streets.m_Toolbox.m_pTools;
        m_pWalk.reset(new CSpeakTurnsWalk(m_pNav.get()));
    }
    void TearDown() override
    {
        m_pWalk.reset();
        m_pNav.reset();
        m_Streets.Close();
        qortest::PlatformTest::TearDown();
    }

    qortest::ParallelStreetsMap m_Streets;
    std::unique_ptr<WalkNavSys> m_pNav;
    std::unique_ptr<CSpeakTurnsWalk> m_pWalk;
};

TEST_F(SpeakTurnsWalkMapTest, FootpathTakesTheParallelStreetsName)
{
    const struct {
        uint32 drawType;
        bool tryParallel;
        float azimuth;
        const char* name;
    } cases[] = {
        {14, true, 45, "Main Street"}, {19, true, 225, "Main Street"}, {20, true, 45, "Main Street"},
        {14, false, 45, ""},           {4, true, 45, ""},              {22, true, 45, ""},
        {14, true, 135, "Cross Road"}, {14, true, 90, ""},
    };
    for (const auto& c : cases) {
        m_pNav->m_navInfo.nCurrentDrawType = c.drawType;
        m_pNav->m_gpsInfo.fAzimuth = c.azimuth;
        EXPECT_EQ(PhraseRecordingPrompt::Narrow(m_pWalk->GetStreetNameForCurrentLink(c.tryParallel)), c.name)
            << c.drawType << " " << c.tryParallel << " " << c.azimuth;
    }
    // A name of its own wins over the parallel street.
    m_pNav->m_navInfo.nCurrentDrawType = 14;
    m_pNav->m_gpsInfo.fAzimuth = 45;
    m_pNav->m_navInfo.vCurrentNames = {Street(u"Garden Path")};
    EXPECT_EQ(PhraseRecordingPrompt::Narrow(m_pWalk->GetStreetNameForCurrentLink(true)), "Garden Path");
}

} // namespace SpeakTurnsWalk_test
} // namespace
