/*
 * Builds the spoken turn prompt for a walker, one run at a time. A run copies the distances out of
 * the navigation status, turns the next manoeuvre and the distance into two lists of prompt ids,
 * and then lets a mid stage and a near stage decide which of them reach the sound prompt. Street
 * names, the restricted-destination warning and the route summary are added after that. The lists
 * and flags start afresh with a run, while the count of on-route runs and the last street name are
 * carried over. The marks of stages already spoken live in the shared GPS info, not in this class.
 */
#include <Engine/Navigation/SpeakTurnsWalk.h>

#include <DBTools/DBTools.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/Navigation/InstructionTypes.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/SpeakTurnsFormat.h>
#include <Engine/Navigation/SpeakTurnsWalkSummary.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <Routing/Description/RDTimeDistance.h>
#include <Routing/RDAbstractGeometry.h>
#include <Routing/RoutingParams.h>

namespace {

// Prompt ids.
constexpr Sound::ID kThen = 21;
constexpr Sound::ID kAhead = 25;
constexpr Sound::ID kFollowTheRoad = 27;
constexpr Sound::ID kAnd = 34;
constexpr Sound::ID kUturnId = 61;
constexpr Sound::ID kStraightId = 85;
constexpr Sound::ID kBearRightId = 86;
constexpr Sound::ID kBearLeftId = 87;
constexpr Sound::ID kSharpRightId = 88;
constexpr Sound::ID kSharpLeftId = 89;
constexpr Sound::ID kHalfRightId = 90;
constexpr Sound::ID kHalfLeftId = 91;
constexpr Sound::ID kTurnRightId = 92;
constexpr Sound::ID kTurnLeftId = 93;
constexpr Sound::ID kRightLeftId = 96;
constexpr Sound::ID kLeftRightId = 97;
constexpr Sound::ID kFerryId = 98;
constexpr Sound::ID kTrainId = 99;
constexpr Sound::ID kContinueOn = 133;
constexpr Sound::ID kLeftLeftId = 134;
constexpr Sound::ID kRightRightId = 135;
// Not added to the prompt as an id: AnnounceReplan reads its text and uses it as the format for
// the distance and the time.
constexpr unsigned int kSummaryText = 136;
constexpr Sound::ID kFollow = 138;
constexpr Sound::ID kAtIntersection = 141;
constexpr Sound::ID kAtEndOf = 142;
constexpr Sound::ID kTheStreet = 143;
constexpr Sound::ID kTheRoad = 144;
constexpr Sound::ID kTheTrail = 145;
constexpr Sound::ID kTheSteps = 147;
constexpr unsigned short kWarning = 114;


// The routing parameters' defaults, for a store that could not be made.
constexpr uint32 kPedestrianMidTurnDistM = 55;
constexpr uint32 kPedestrianNearTurnDistM = 12;
constexpr uint32 kMidTurnSkipDistM = 200;
// The mid stage still speaks at a distance error of exactly this limit; 101 would silence it.
constexpr uint32 kDistErrorM = 100;

// Street types of draw types 1 to 24.
constexpr int kStreetTypes[24] = {1, 1, 1, 2, 1, 2, 2, 0, 1, 1, 1, 2, 2, 2, 3, 0, 0, 1, 2, 0, 0, 4, 3, 3};

// The word after "At the end of" / "Follow" for a street type; -1 for none.
Sound::ID StreetWord(int type)
{
    // Callers have to test for -1 before they cast the result to unsigned short, where it would
    // become 65535. Types 3 and 4 always have a word, so SayNextStreetName uses those untested.
    switch (type) {
    case 1:
        return kTheRoad;
    case 2:
        return kTheStreet;
    case 3:
        return kTheTrail;
    case 4:
        return kTheSteps;
    default:
        return -1;
    }
}

bool IsDoubleTurn(uint32 type)
{
    return type == eSE_LeftRight || type == eSE_RightRight || type == eSE_LeftLeft || type == eSE_RightLeft;
}

// The written form of the first name with an 'S' transcription.
pz::StringW FirstSpokenName(const pz::vector<DBReader::TLinkName>& names)
{
    // Names whose transcription does not begin with the two characters S[ are passed over. The
    // length is tested first, so that an empty or one-character transcription is not indexed
    // beyond its end.
    for (const DBReader::TLinkName& name : names) {
        const pz::StringW& t = name.m_strPhoneme;
        if (t.GetLength() >= 2 && t.GetString()[0] == u'S' && t.GetString()[1] == u'[')
            return name.m_strName;
    }
    // An empty result means that no name can be spoken; the callers then choose wording without a
    // name.
    return pz::StringW();
}

bool SameName(const pz::StringW& a, const pz::StringW& b)
{
    return a.GetLength() == b.GetLength() && a.CompareNoCase(b.GetString()) == 0;
}

} // namespace

CSpeakTurnsWalk::CSpeakTurnsWalk(CNavigationSys* navSys) : m_pNavSys(navSys)
{
    m_common.Init(navSys);
    m_pParams = CRoutingParams::Instance();
    SpeakTurns_Init();
}

CSpeakTurnsWalk::~CSpeakTurnsWalk() = default;

// Resets what belongs to a single run. m_nOnRouteRuns and m_strLastStreetName are left alone
// because they compare one run with the next. The fill methods append at the counts, so a run that
// skipped this would speak the previous phrase again.
void CSpeakTurnsWalk::SpeakTurns_Init()
{
    m_firstIds[0] = -1;
    m_nFirstCount = 0;
    m_distIds[0] = -1;
    m_nDistCount = 0;
    m_flags = 0;
}

// Null without a navigation system. SpeakTurns returns on that null before it calls the methods
// that use m_pNavSys unchecked, so they rely on this test having been made.
Sound::Prompt* CSpeakTurnsWalk::Prompt() const { return m_pNavSys ? m_pNavSys->GetAudioPrompt() : nullptr; }

bool CSpeakTurnsWalk::TtsMode() const
{
    const Sound::Prompt* prompt = Prompt();
    return prompt && prompt->IsTtsMode();
}

uint32 CSpeakTurnsWalk::DistErrorLimit() const { return m_pParams ? m_pParams->GetDistErrorM() : kDistErrorM; }

uint32 CSpeakTurnsWalk::MidTurnSkip() const
{
    return m_pParams ? m_pParams->GetMidTurnSkipDistM() : kMidTurnSkipDistM;
}

void CSpeakTurnsWalk::SpeakTurns()
{
    pz::Time now;
    now.SetUniversalTime();
    const pz::Platform::PPlatformData* data = pz::Platform::GetPlatformDataPtr();
    const long startUs = data && data->m_pSystem ? long(data->m_pSystem->GetStartTime()) : 0;
    SpeakTurns(now, uint32(pz::System::GetTimeEllapsedFrom(startUs)));
}

void CSpeakTurnsWalk::SpeakTurns(const pz::Time& nowUtc, uint32 nowMs)
{
    // Returning here leaves the previous run's lists and flags as they were and does not count the
    // run for IsOnRoute.
    Sound::Prompt* prompt = Prompt();
    if (!prompt || !m_common.ShouldProceed())
        return;
    SpeakTurns_Init();
    ++m_nOnRouteRuns;
    ClearAudioPrompt();
    const uint32 last = m_pNavSys->GpsInfo().nLastAnnounceTimeMs;
    // A last time of 0 means nothing was announced yet. The unsigned subtraction survives a wrap
    // of the millisecond counter: last 4294966796 and now 500 give 1000 ms, so 1 second. Fractions
    // are cut off, so 5999 ms counts as 5 seconds.
    m_nSecondsSinceLast = last ? uint32(double(nowMs - last) / 1000.0) : uint32(kNavNone);
    CalculateDistances();
    bool sayStreet = true;
    MakeSpeechArrayForFirstInstruction(sayStreet);
    // Walking needs no reaction distance: the phrase names the distance itself.
    m_nDistError = m_common.GetDistSpeech(m_nDistToNextTurn, m_distIds, m_nDistCount);
    bool warn = false;
    m_common.CheckAnnouncements(m_nDistToNextTurn, m_nDistBetweenTurns, m_nSecondsSinceLast, warn);
    if (warn)
        m_flags |= eWarningDue;
    ClearAudioPrompt();
    InitiateMidAnnouncement();
    InitiateNearAnnouncement();

    // A prompt holding nothing but the warning id is left as it is, without a turn phrase behind
    // it.
    if (prompt->GetItemsCount() == 1 && prompt->GetID(0) == kWarning)
        m_flags |= eLoneWarning;
    // The mid stage shows itself by the items it added, the near stage by its flag, since it
    // leaves the prompt empty. So the mid stage gives "distance, manoeuvre" and the near stage the
    // manoeuvre alone.
    if ((prompt->GetItemsCount() > 0 || (m_flags & eNearActive)) && !(m_flags & eLoneWarning)) {
        prompt->Add(m_firstIds, static_cast<unsigned char>(m_nFirstCount));
        // With a mid distance of 55 m the street is named from 51 m upwards. As the mid stage
        // speaks at 55 m or less, its prompt carries the name between 51 and 55 m. The 64-bit
        // signed arithmetic keeps a mid distance below 4 from wrapping.
        if (prompt->IsTtsMode() && int64(m_nDistToNextTurn) >= int64(m_nMidDist) - 4 && sayStreet)
            SayNextStreetName();
    }
    if (m_flags & eWarningDue)
        m_common.AddSpeech_Warning();
    if (m_pNavSys->IsNavigationEnabled())
        AnnounceReplan();
    // The near prompt is kept short: nothing follows the manoeuvre about the street being walked
    // now.
    if (!(m_flags & eNearActive))
        SayContinueOnStreetName(false);
    m_common.FinishRun(nowUtc, nowMs);
}

void CSpeakTurnsWalk::CalculateDistances()
{
    const CGPSInfo& gps = m_pNavSys->GpsInfo();
    m_nDistToNextTurn = int32(gps.nDistToNextTurn);
    m_nDistBetweenTurns = gps.nDistBetweenTurns;
    m_nMidDist = m_pParams ? m_pParams->GetPedestrianMidTurnDistM() : kPedestrianMidTurnDistM;
    m_nNearDist = m_pParams ? m_pParams->GetPedestrianNearTurnDistM() : kPedestrianNearTurnDistM;
}

// Appends the manoeuvre's ids to m_firstIds and tells through sayStreet whether the next street
// may be named after it. Waypoints, departures, ferries and trains forbid that. An unknown turn
// type adds no id but leaves sayStreet true.
void CSpeakTurnsWalk::MakeSpeechArrayForFirstInstruction(bool& sayStreet)
{
    sayStreet = true;
    const bool tts = TtsMode();
    Sound::ID* ids = m_firstIds;
    int32& n = m_nFirstCount;
    // Recorded voices say a double turn as two turns: first, "Then", second.
    auto doubleTurn = [&](Sound::ID ttsId, Sound::ID first, Sound::ID second) {
        // For a left-right turn a TTS voice gets the single id 97, a recorded voice gets 93, 21,
        // 92.
        if (tts) {
            ids[n++] = ttsId;
            return;
        }
        ids[n++] = first;
        ids[n++] = kThen;
        ids[n++] = second;
    };
    switch (m_pNavSys->NavInfo().nNextTurnType) {
    case eSE_Waypoint: {
        int count = n;
        m_common.AddSpeech_Waypoint(ids, count);
        n = count;
        sayStreet = false;
        break;
    }
    case eSE_Departure:
        sayStreet = false;
        break;
    case eSE_Ferry:
        ids[n++] = kFerryId;
        sayStreet = false;
        break;
    case eSE_CarTrain:
        ids[n++] = kTrainId;
        sayStreet = false;
        break;
    case eSE_Straight:
        ids[n++] = kStraightId;
        // This flag silences the near stage, and the mid stage too unless the junction counts as
        // an intersection: walking straight on needs no announcement elsewhere.
        m_flags |= eFirstIsStraight;
        break;
    case eSE_SharpLeft:
        ids[n++] = kSharpLeftId;
        break;
    case eSE_BearLeft:
        ids[n++] = kBearLeftId;
        break;
    case eSE_Right:
        ids[n++] = kTurnRightId;
        break;
    case eSE_UTurnLeft:
    case eSE_UTurn:
        ids[n++] = kUturnId;
        break;
    case eSE_SharpRight:
        ids[n++] = kSharpRightId;
        break;
    case eSE_HalfLeft:
        ids[n++] = kHalfLeftId;
        break;
    case eSE_BearRight:
        ids[n++] = kBearRightId;
        break;
    case eSE_HalfRight:
        ids[n++] = kHalfRightId;
        break;
    case eSE_Left:
        ids[n++] = kTurnLeftId;
        break;
    case eSE_LeftRight:
        doubleTurn(kLeftRightId, kTurnLeftId, kTurnRightId);
        break;
    case eSE_RightRight:
        doubleTurn(kRightRightId, kTurnRightId, kTurnRightId);
        break;
    case eSE_LeftLeft:
        doubleTurn(kLeftLeftId, kTurnLeftId, kTurnLeftId);
        break;
    case eSE_RightLeft:
        doubleTurn(kRightLeftId, kTurnRightId, kTurnLeftId);
        break;
    default:
        break;
    }
}

void CSpeakTurnsWalk::ClearAudioPrompt()
{
    if (Sound::Prompt* prompt = Prompt())
        prompt->Clear();
    // Only these two flags go. eFirstIsStraight has to survive, because the stages read it after
    // the prompt was cleared.
    m_flags &= uint8(~(eNearActive | eWarningDue));
}

// True from the third run in a row that has a nearest path link. The test itself resets the count:
// if the link is lost in run 10, runs 11 and 12 count 1 and 2 and stay silent, and run 13 may
// speak. The mid stage asks on every run, so a lost link is always noticed.
bool CSpeakTurnsWalk::IsOnRoute()
{
    if (m_pNavSys->GpsInfo().nNearestPathLinkID == kNavNone) {
        m_nOnRouteRuns = 0;
        return false;
    }
    return m_nOnRouteRuns >= 3;
}

void CSpeakTurnsWalk::InitiateMidAnnouncement()
{
    if (!IsOnRoute())
        return;
    CGPSInfo& gps = m_pNavSys->GpsInfo();
    Sound::Prompt* prompt = Prompt();
    // As an unsigned number a negative distance becomes huge and fails the test against the mid
    // distance.
    const uint32 d = uint32(m_nDistToNextTurn);
    if (prompt->GetItemsCount() > 0 && prompt->GetID(0) == kAhead && d < m_nMidDist + MidTurnSkip())
        ClearAudioPrompt();
    const bool intersection = IsIntersection();
    if ((!intersection && (m_flags & eFirstIsStraight)) || d > m_nMidDist || gps.nMidStageDone ||
        m_nDistError > int32(DistErrorLimit()))
        return;
    // Marked before the wording is chosen, so the stage speaks once whichever branch below is
    // taken. Nothing in this class clears the mark.
    gps.nMidStageDone = 1;
    if (m_pNavSys->NavInfo().bDestinationRestricted && gps.nRestrictedWarnPending)
        m_flags |= eWarningDue;
    if (prompt->IsTtsMode()) {
        if (intersection) {
            // The place replaces the distance: after "at the intersection" the metres are not said
            // as well.
            prompt->Add(static_cast<unsigned short>(kAtIntersection));
            return;
        }
        // Double turns are left out, since their phrase already describes two turns in a row.
        if (!IsZigzag() && IsEndOfStreet()) {
            const int type = GetStreetType(int(m_pNavSys->NavInfo().nCurrentDrawType));
            // "At the end of the street" needs a street of a name; the bare phrase is not said.
            const bool named = type != 2 || GetStreetNameForCurrentLink(true).GetLength() >= 2;
            const Sound::ID word = StreetWord(type);
            if (word >= 0 && named) {
                prompt->Add(static_cast<unsigned short>(kAtEndOf));
                prompt->Add(static_cast<unsigned short>(word));
                return;
            }
        }
    }
    // Recorded voices come straight here; a TTS voice does so when neither place phrase fits.
    prompt->Add(m_distIds, static_cast<unsigned char>(m_nDistCount));
}

void CSpeakTurnsWalk::InitiateNearAnnouncement()
{
    if (!IsOnRoute())
        return;
    CGPSInfo& gps = m_pNavSys->GpsInfo();
    if (uint32(m_nDistToNextTurn) > m_nNearDist || (m_flags & eFirstIsStraight) || gps.nNearStageDone ||
        gps.nIntermediate > 2 || m_pNavSys->NavInfo().nNextTurnType == eSE_Waypoint)
        return;
    // If both stages fire in one run, as at 10 m with the mid stage still open, the distance just
    // added is dropped and the manoeuvre is spoken alone. The clearing also drops eWarningDue, so
    // the warning is decided again after it.
    ClearAudioPrompt();
    if (m_pNavSys->NavInfo().bDestinationRestricted && gps.nRestrictedWarnPending)
        m_flags |= eWarningDue;
    // Closes the mid stage as well, so that a distance growing from 12 m back to 20 m does not
    // bring up the earlier phrase after the later one.
    gps.nMidStageDone = 1;
    gps.nNearStageDone = 1;
    m_flags |= eNearActive;
}

// The slot of an arm's end, or of its beginning where the end has none (255).
uint8 CSpeakTurnsWalk::ArmSlot(const IRDAbstractGeometryItem* arm)
{
    const uint8 end = uint8(arm->GetEndSlot(false));
    return end != 255 ? end : uint8(arm->GetBeginSlot(false));
}

// Sorts the arms by slot: 0, 1 and 11 upwards lie ahead, 8 to 10 left, 2 to 4 right, and 5 to 7
// are not counted. Slots 0, 3, 9 make an intersection because all three sides are present; 2, 4, 9
// do because three arms lead sideways; 3, 6, 9 do not.
bool CSpeakTurnsWalk::IsIntersection()
{
    const IRDAbstractGeometry* junction = m_pNavSys->NavInfo().pNextGeometry;
    if (!junction || junction->GetItems().size() < 3)
        return false;
    int ahead = 0, left = 0, right = 0;
    for (const IRDAbstractGeometryItem* arm : junction->GetItems()) {
        const uint8 slot = ArmSlot(arm);
        if (slot <= 1 || slot >= 11)
            ++ahead;
        else if (slot >= 8)
            ++left;
        else if (slot >= 2 && slot <= 4)
            ++right;
    }
    return (ahead && left && right) || left + right > 2;
}

bool CSpeakTurnsWalk::IsZigzag() const { return IsDoubleTurn(m_pNavSys->NavInfo().nNextTurnType); }

// True where the street stops at a crossing one: no arm ahead, but one on either side. Slots 3, 6,
// 9 qualify; adding slot 0 or taking away slot 9 ends that.
bool CSpeakTurnsWalk::IsEndOfStreet()
{
    const IRDAbstractGeometry* junction = m_pNavSys->NavInfo().pNextGeometry;
    if (!junction || junction->GetItems().size() < 2)
        return false;
    const pz::StringW current = GetStreetNameForCurrentLink(true);
    // A street that keeps its name round the corner has not ended. An empty name is not compared,
    // or two nameless links would pass for the same street.
    if (!current.IsEmpty() && SameName(current, GetStreetNameForNextLink()))
        return false;
    bool ahead = false, high = false, low = false;
    for (const IRDAbstractGeometryItem* arm : junction->GetItems()) {
        const uint8 slot = ArmSlot(arm);
        ahead = ahead || slot <= 1 || slot >= 11;
        high = high || slot >= 8;
        low = low || slot < 5;
    }
    return !ahead && high && low;
}

int CSpeakTurnsWalk::GetStreetType(int drawType)
{
    // Draw types count from 1, the table from 0: draw type 4 reads entry 3 and gives 2, a street.
    // Values outside 1 to 24 give 0, for which StreetWord has no word.
    return drawType >= 1 && drawType <= 24 ? kStreetTypes[drawType - 1] : 0;
}

pz::StringW CSpeakTurnsWalk::GetStreetNameForCurrentLink(bool tryParallel)
{
    const CGPSInfo& gps = m_pNavSys->GpsInfo();
    const TNavigationInfo& info = m_pNavSys->NavInfo();
    // Once the road has been followed for the turn, the position's own link no longer counts.
    const bool followed = gps.nFollowRoadSaid && gps.nFollowRoadSaidForTurn;
    pz::StringW name = FirstSpokenName(info.vCurrentNames.empty() && !followed ? gps.vLinkNames : info.vCurrentNames);
    const uint32 drawType = info.nCurrentDrawType;
    // Only for these draw types, and only when the link has no spoken name of its own, is the name
    // borrowed from a named link running alongside. A failed search leaves the name empty.
    if (name.IsEmpty() && tryParallel && (drawType == 14 || drawType == 19 || drawType == 20) && m_pNavSys->GetDBTools()) {
        pz::StringW parallel;
        if (m_pNavSys->GetDBTools()->FindNameOfClosestNamedParallelLink(m_pNavSys->GetGpsPos(), gps.fAzimuth, 10.0f,
                                                                     25.0f, parallel))
            name = parallel;
    }
    return name;
}

pz::StringW CSpeakTurnsWalk::GetStreetNameForNextLink() { return FirstSpokenName(m_pNavSys->NavInfo().vNextNames); }

// Names the street being walked now. With force, as AnnounceReplan calls it, the tests of
// distance, pause and repetition are skipped, but a TTS voice, a known distance and a matching
// status are still required.
void CSpeakTurnsWalk::SayContinueOnStreetName(bool force)
{
    Sound::Prompt* prompt = Prompt();
    if (!prompt || !prompt->IsTtsMode() || m_nDistToNextTurn == kNavNone)
        return;
    const int32 d = m_nDistToNextTurn;
    if (!force) {
        // With the default distances a pending manoeuvre keeps this quiet up to 16 m, and any turn
        // from 1 to 54 m ahead does so too, leaving room for the turn prompts.
        if ((m_nFirstCount > 0 && uint32(d) <= m_nNearDist + 4) || (d > 0 && uint32(d) < m_nMidDist))
            return;
        if (!IsOnRoute() || m_nSecondsSinceLast < 6)
            return;
    }
    const pz::shared_ptr<IRDTimeDistance>& toNext = m_pNavSys->NavInfo().tdToNextTurn;
    if (!toNext)
        return;
    // The current link's name is only trusted while the status describes this very position.
    const int64 metres = int64(toNext->GetDistanceM(0u));
    // One metre more is accepted as rounding: 120 m here goes with 120 or 121 m there. The sum is
    // 64-bit so that it cannot overflow.
    if (metres != d && metres != int64(d) + 1)
        return;
    const pz::StringW name = GetStreetNameForCurrentLink(true);
    if (name.IsEmpty() || (!force && SameName(name, m_strLastStreetName)))
        return;
    prompt->Add(static_cast<unsigned short>(kContinueOn));
    prompt->Add(name, name);
    // Remembered after a forced announcement too, so the next ordinary run does not repeat the
    // same name.
    m_strLastStreetName = name;
}

// Continues the manoeuvre phrase, so its ids must already be in the prompt. A named road gives 34,
// 133 and the name; a named trail gives 34, 138, 145 and the name.
void CSpeakTurnsWalk::SayNextStreetName()
{
    Sound::Prompt* prompt = Prompt();
    if (!prompt || !prompt->IsTtsMode())
        return;
    const int current = GetStreetType(int(m_pNavSys->NavInfo().nCurrentDrawType));
    const int next = GetStreetType(m_pNavSys->NavInfo().nNextDrawType);
    const pz::StringW name = GetStreetNameForNextLink();
    auto add = [prompt](Sound::ID id) { prompt->Add(static_cast<unsigned short>(id)); };
    if (!name.IsEmpty()) {
        add(kAnd);
        if (next == 3 || next == 4) {
            add(kFollow);
            add(StreetWord(next));
        } else {
            add(kContinueOn);
        }
        prompt->Add(name, name);
        return;
    }
    // Without a name the kind of way is worth saying only when it changes: from a road onto a
    // street gives 34, 138, 143.
    if (current != next && !IsZigzag() && StreetWord(next) >= 0) {
        add(kAnd);
        add(kFollow);
        add(StreetWord(next));
    }
}

// Sums up the rest of the route once, when the turn is farther than the mid distance or the
// distance is 0. A sentence that cannot be built is left out, yet the announcement still counts as
// made.
void CSpeakTurnsWalk::AnnounceReplan()
{
    CGPSInfo& gps = m_pNavSys->GpsInfo();
    Sound::Prompt* prompt = Prompt();
    if (!prompt || (m_nDistToNextTurn != 0 && uint32(m_nDistToNextTurn) <= m_nMidDist) ||
        (gps.nFollowRoadSaid && gps.nFollowRoadSaidForTurn))
        return;
    if (prompt->IsTtsMode()) {
        const pz::shared_ptr<IRDTimeDistance>& toFinal = m_pNavSys->NavInfo().tdToFinal;
        const uint32 distance = toFinal ? toFinal->GetDistanceM(0u) : 0;
        // The second test refuses distances of 2147483648 and more, which would be negative as
        // int32.
        if (distance > 0 && int32(distance) > 0) {
            const CSpeakTurnsWalkSummary::TWords words = CSpeakTurnsWalkSummary::LoadWords();
            const qorImpl::CSdkSettings* settings = qorImpl::SDK::GetSettings();
            const qor::EUnitSystem unit =
                CSpeakTurnsCommon::GetUnitSystem(settings ? settings->GetUnitSystem() : qor::EMetric);
            std::u16string distanceText, timeText;
            CSpeakTurnsWalkSummary::DistanceText(distance, unit, words, distanceText);
            CSpeakTurnsWalkSummary::TimeText(toFinal->GetTimeS(0u), words, timeText);
            // The sentence comes from the voice's translation: only its own two texts go in.
            pz::StringW sentence;
            if (CSpeakTurnsFormat::FormatTexts(pz::StringW(prompt->GetText(kSummaryText)), pz::StringW(distanceText.c_str()),
                                               pz::StringW(timeText.c_str()), sentence))
                prompt->Add(sentence, sentence);
        }
    } else {
        prompt->Add(static_cast<unsigned short>(kFollowTheRoad));
    }
    SayContinueOnStreetName(true);
    // Set after the street name was spoken: once both marks stand, GetStreetNameForCurrentLink no
    // longer falls back to the position's own link names.
    gps.nFollowRoadSaid = 1;
    gps.nFollowRoadSaidForTurn = 1;
}
