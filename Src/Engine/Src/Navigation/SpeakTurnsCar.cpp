// The car phraser's run: the announcement distances by speed and road class, the far, mid, near
// and exit stages, and the joining of the next-but-one instruction.
#include <Engine/Navigation/SpeakTurnsCar.h>

#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Routing/RoutingParams.h>

#include <cmath>

namespace {

constexpr Sound::ID kDestination = 4;
constexpr Sound::ID kIntermediate = 5;
constexpr Sound::ID kDestinationReached = 6;
constexpr Sound::ID kThen = 21;
constexpr Sound::ID kAndThen = 22;
constexpr Sound::ID kThenImmediately = 23;
constexpr Sound::ID kAhead = 25;
constexpr Sound::ID kFollowRoad = 27;
constexpr Sound::ID kFollowRoadLong = 28;
constexpr Sound::ID kSecondRoad = 29;
constexpr Sound::ID kThirdRoad = 30;
constexpr Sound::ID kTakeExit = 37;
constexpr Sound::ID kFirstExit = 38;
constexpr Sound::ID kSecondExit = 39;
constexpr Sound::ID kRoundabout = 62;
constexpr Sound::ID kRightThenLeft = 96;
constexpr Sound::ID kLeftThenRight = 97;
constexpr Sound::ID kWarning = 114;
constexpr Sound::ID kIntermediateTts = 115;

// Near distances on motorway-class roads stay within these bounds whatever the speed.
constexpr int32 kMotorwayNearMin = 180;
constexpr int32 kMotorwayNearMax = 240;
// Far and mid announcements closer than this merge into the mid one.
constexpr int32 kFarMidMinGap = 198;

bool IsExit(uint32 type) { return type == eSE_Exit || type == eSE_ExitLeft; }
bool IsRoundaboutLeave(uint32 type) { return type == eSE_RoundaboutLeaveLeft || type == eSE_RoundaboutLeaveRight; }
bool IsMajorRampDrawType(uint8 drawType) { return drawType <= 2 || (drawType >= 8 && drawType <= 10); }

} // namespace

CSpeakTurnsCar::CSpeakTurnsCar(CNavigationSys* navSys) : m_pNavSys(navSys)
{
    m_common.Init(navSys);
    SpeakTurns_Init();
}

// Resets what belongs to one run. The stage-done flags are kept in the GPS info and survive, which
// is what stops a stage from speaking again on the next run.
void CSpeakTurnsCar::SpeakTurns_Init()
{
    m_strSpeech.Empty();
    m_strWritten.Empty();
    // -1 marks an unused slot; ConcatenateInstructions relies on it to see whether m_SecondRndExit
    // was filled.
    for (Sound::ID* ids : {m_FirstIds, m_SecondIds, m_SecondRndExit, m_DistIds, m_GapIds})
        for (int i = 0; i < kSPEECH_IDS_LEN; ++i)
            ids[i] = -1;
    m_nFirstCount = m_nSecondCount = m_nDistCount = m_nGapCount = 0;
    m_nDist = m_nGap = 0;
    m_nFarDist = m_nMidDist = m_nNearDist = m_nReactionDist = m_nConcatDist = m_nConcatLimit = 0;
    // The largest value stands for "nothing announced yet". SpeakTurns replaces it only when a
    // last announcement time exists.
    m_nSecondsSinceLast = 0x7FFFFFFF;
    m_nDistError = 0;
    m_bWarningDue = m_bLoneWarning = m_bWaypointFirst = m_bFirstBear = m_bSecondBear = 0;
    m_bFirstExit = m_bSecondExit = m_bSecondStartsWithExit = m_bRoundaboutFollows = 0;
    m_bLaneHint = m_bFarSpoken = m_bNearActive = 0;
}

pz::shared_ptr<CRoutingParams> CSpeakTurnsCar::Params() const
{
    // The held parameters exist only while SpeakTurns runs; at other times, as in a call from
    // outside a run, the store is asked.
    return m_pRunParams ? m_pRunParams : CRoutingParams::Instance();
}

void CSpeakTurnsCar::Append(Sound::ID* ids, int32& count, Sound::ID id)
{
    // The lists hold at most kSPEECH_IDS_LEN ids; no phrase needs more.
    if (count < kSPEECH_IDS_LEN)
        ids[count++] = id;
}

void CSpeakTurnsCar::AddIds(const Sound::ID* ids, int32 count)
{
    if (Sound::Prompt* prompt = m_pNavSys->GetAudioPrompt())
        if (count > 0)
            prompt->Add(ids, static_cast<unsigned char>(count));
}

void CSpeakTurnsCar::AddPair(const pz::StringW& speech, const pz::StringW& written)
{
    if (Sound::Prompt* prompt = m_pNavSys->GetAudioPrompt())
        prompt->Add(speech, written);
}

void CSpeakTurnsCar::AddPair(const CSpeakTurnsFormat::TText& speech, const CSpeakTurnsFormat::TText& written)
{
    m_strPairSpeech.SetString(speech.units, speech.length);
    m_strPairWritten.SetString(written.units, written.length);
    AddPair(m_strPairSpeech, m_strPairWritten);
}

bool CSpeakTurnsCar::PromptEmpty() const
{
    const Sound::Prompt* prompt = m_pNavSys->GetAudioPrompt();
    // A missing prompt counts as empty, so callers handle both cases alike.
    return !prompt || prompt->GetItemsCount() == 0;
}

Sound::ID CSpeakTurnsCar::FirstPromptId() const
{
    const Sound::Prompt* prompt = m_pNavSys->GetAudioPrompt();
    // -1 equals none of the ids compared with it, so an empty prompt never looks like one that
    // starts with kAhead.
    return prompt && prompt->GetItemsCount() ? Sound::ID(prompt->GetID(0)) : -1;
}

bool CSpeakTurnsCar::Tts() const
{
    const Sound::Prompt* prompt = m_pNavSys->GetAudioPrompt();
    return prompt && prompt->IsTtsMode();
}

bool CSpeakTurnsCar::WarningPending() const
{
    return m_pNavSys->NavInfo().bDestinationRestricted && m_pNavSys->GpsInfo().nRestrictedWarnPending;
}

qor::EUnitSystem CSpeakTurnsCar::Units() const
{
    const qorImpl::CSdkSettings* settings = qorImpl::SDK::GetSettings();
    // Metric is assumed while there are no settings.
    return CSpeakTurnsCommon::GetUnitSystem(settings ? settings->GetUnitSystem() : qor::EMetric);
}

void CSpeakTurnsCar::ClearAudioPrompt()
{
    if (Sound::Prompt* prompt = m_pNavSys->GetAudioPrompt())
        prompt->Clear();
    // Dropping the phrases also drops the near stage's claim to speak and the pending warning. A
    // stage that wants either must therefore set the flag after its call to this method, not
    // before.
    m_bNearActive = 0;
    m_bWarningDue = 0;
}

void CSpeakTurnsCar::SpeakTurns()
{
    if (!m_pNavSys || !m_pNavSys->GetAudioPrompt() || !m_common.ShouldProceed())
        return;
    const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
    if (!params)
        return;
    // The steps of this run read the parameters it holds instead of asking the store each time.
    struct TRunParams {
        pz::shared_ptr<CRoutingParams>& held;
        // Runs on every way out of SpeakTurns, so Params() cannot keep returning the parameters of
        // a finished run.
        ~TRunParams() { held.reset(); }
    } runParams{m_pRunParams};
    m_pRunParams = params;
    CGPSInfo& gps = m_pNavSys->GpsInfo();
    Sound::Prompt* prompt = m_pNavSys->GetAudioPrompt();
    SpeakTurns_Init();
    prompt->Clear();
    // One reading of the clock serves the whole run.
    const uint32 nowMs = CSpeakTurnsCommon::PlatformMs();
    // Must follow SpeakTurns_Init, which would overwrite the result. The fraction is cut off: 4500
    // ms count as 4 seconds.
    if (gps.nLastAnnounceTimeMs != 0)
        m_nSecondsSinceLast = uint32((nowMs - gps.nLastAnnounceTimeMs) / 1000.0);

    // The order matters. The first instruction may shorten m_nDist and replace m_nMidDist, the
    // second may shorten m_nGap, and the lane hint step needs both lists and repairs distances
    // that fell below zero.
    CalculateDistances(nowMs);
    MakeSpeechArrayForFirstInstruction();
    MakeSpeechArrayForSecondInstruction();
    MakeSpeechArrayForLaneHint();
    // Uses the raw distance to the turn, not m_nDist. The correction made for an exit or bear
    // shifts when the stages speak, but not the distance that is named.
    m_nDistError = m_common.GetDistSpeech(int32(gps.nDistToNextTurn) - m_nReactionDist, m_DistIds, m_nDistCount);
    bool warn = false;
    m_common.CheckAnnouncements(m_nDist, m_nGap, m_nSecondsSinceLast, warn);
    m_bWarningDue = warn;
    InitiateExitAnnouncement();

    if (m_nFirstCount == 0 && m_strSpeech.IsEmpty()) {
        ClearAudioPrompt();
    } else {
        // On a roundabout with the turn this close, the far and mid stages are marked as done,
        // which leaves only the near stage to speak.
        if (gps.nCircular && uint32(m_nDist) < params->GetMaxMidTurnDistM()) {
            gps.nFarStageDone = 1;
            gps.nMidStageDone = 1;
        }
        ClearAudioPrompt();
        // The stages run from far to near because a later one may clear what an earlier one added.
        // If several are due in one run, the nearest has the last word.
        InitiateFarAnnouncement();
        InitiateMidAnnouncement();
        InitiateNearAnnouncement();

        m_bLoneWarning = prompt->GetItemsCount() == 1 && prompt->GetID(0) == kWarning;
        // The near stage adds no distance and may leave the prompt empty, so its flag has to count
        // as something to say.
        if ((!PromptEmpty() || m_bNearActive) && !m_bLoneWarning) {
            GenerateInstructionAnnouncement();
            if (Tts() && (gps.nTurnAnnouncedReset || (!gps.nNearStageDone && (gps.nDrawType == 0 || gps.nMidStageDone))))
                TTSExtension();
            // This empties the second list through AddSecondList, so ConcatenateInstructions finds
            // nothing left to join and the exit is not said twice.
            if (m_bRoundaboutFollows)
                FirstInstrIsRoundabout();
            ConcatenateInstructions();
        } else if (m_pNavSys->IsNavigationEnabled() && !gps.nFarStageDone) {
            FollowTheCourseOfTheRoad();
        }
        if (m_bWarningDue)
            m_common.AddSpeech_Warning();
    }
    if ((gps.nRouteAnnounceState == 2 || gps.nRouteAnnounceState == 3) && PromptEmpty() && !m_bNearActive)
        prompt->Add(static_cast<unsigned short>(uint32(m_nDist) > params->GetFollowRoadDistM() ? kFollowRoadLong
                                                                                               : kFollowRoad));
    pz::Time nowUtc;
    nowUtc.SetUniversalTime();
    m_common.FinishRun(nowUtc, nowMs);
}

// Derives the stage distances from speed multiplied by a reaction time, then clamps them. The
// phrase builders change some of the results afterwards, so this must run before them.
void CSpeakTurnsCar::CalculateDistances(uint32 nowMs)
{
    const pz::shared_ptr<CRoutingParams> p = Params();
    const CGPSInfo& gps = m_pNavSys->GpsInfo();
    const TNavigationInfo& nav = m_pNavSys->NavInfo();
    const double v = gps.dSpeedKmh;
    // Kilometres per hour become metres per second: 90 km/h gives 25.
    const double vms = v / 3.6;
    const bool motorway = gps.nDrawType == 0;

    m_nFarDist = 0;
    m_nConcatLimit = 0;
    m_nReactionDist = 0;
    m_nConcatDist = int32(p->GetTurnConcatDistM());
    m_nDist = int32(gps.nDistToNextTurn);
    m_nGap = gps.nDistBetweenTurns;

    const pz::shared_ptr<CRouteSys> route = m_pNavSys->GetRoutePtr();
    // A bike gets fixed distances. The far and reaction distances stay 0, so there is in effect no
    // far stage, and a join limit of 0 leaves no room for a lane hint.
    if (route && route->GetPreferences().GetTransportMode() == qor::ERouteTransportMode_Bike) {
        m_nMidDist = int32(p->GetBikeMidTurnDistM());
        m_nNearDist = int32(p->GetBikeNearTurnDistM());
        m_nConcatDist = int32(p->GetShortTurnConcatDistM() / 2);
        return;
    }

    // The way covered while the phrase is prepared and spoken, cut to whole metres. At 90 km/h
    // this is 187 on a motorway and 62 elsewhere.
    m_nReactionDist = int32((motorway ? 7.5 : 2.5) * vms);

    // The rules from here to the motorway test go from weak to strong: each one that applies
    // overwrites the value before it, so reordering them changes the result.
    if (v >= p->GetFarTurnReactionLowSpeedKmh() || (gps.nMultiLane && gps.nMajorJunction))
        m_nFarDist = int32(p->GetMaxFarTurnDistLevel1M());
    // Even a slow vehicle gets a far announcement once enough time has passed since the turn was
    // reset.
    if ((nowMs - gps.nTurnResetTimeMs) / 1000 > p->GetFarTurnReactionTimeSec())
        m_nFarDist = int32(p->GetMaxFarTurnDistLevel1M());
    if (v >= p->GetFarTurnReactionHighSpeedKmh())
        m_nFarDist = int32(p->GetMaxFarTurnDistLevel2M());
    if (IsExit(nav.nNextTurnType))
        m_nFarDist = int32(p->GetMaxFarTurnDistLevel2M());
    if (motorway)
        m_nFarDist = int32(p->GetMaxFarTurnDistLevel3M());

    const int32 midMax = int32(Units() == qor::EMetric ? p->GetMaxMidTurnDistM() : p->GetMaxMidTurnDistImperialM());
    m_nMidDist = int32(std::lround(p->GetMidTurnReactionTimeSec() * vms));
    if (m_nMidDist < int32(p->GetMinMidTurnDistM()))
        m_nMidDist = int32(p->GetMinMidTurnDistM());
    else if (m_nMidDist > midMax)
        m_nMidDist = midMax;
    // A difference of exactly 198 still merges: 600 and 402 drop the far stage, 601 and 402 keep
    // it.
    if (m_nFarDist - m_nMidDist <= kFarMidMinGap)
        m_nFarDist = 0;

    m_nNearDist = int32(std::lround(p->GetNearTurnReactionTimeSec() * vms));
    const int32 nearMin = motorway ? kMotorwayNearMin : int32(p->GetMinNearTurnDistM());
    const int32 nearMax = motorway ? kMotorwayNearMax : int32(p->GetMaxNearTurnDistM());
    // With the motorway bounds a computed 150 becomes 180 and a computed 300 becomes 240.
    m_nNearDist = m_nNearDist < nearMin ? nearMin : m_nNearDist > nearMax ? nearMax : m_nNearDist;

    // Before an exit or major junction a longer gap may still be joined. The limit also opens a
    // window for the lane hint, which needs a gap between m_nConcatDist and m_nConcatLimit.
    if (uint32(m_nGap) > p->GetTurnConcatDistM() && (gps.nMajorJunction || IsExit(nav.nNextTurnType))) {
        m_nConcatDist = int32(p->GetMajorRoadTurnConcatDistM());
        m_nConcatLimit = int32(p->GetMaxFarTurnDistLevel2M());
    }
    if (motorway) {
        m_nConcatDist = int32(p->GetMotorwayTurnConcatDistM());
        m_nConcatLimit = int32(p->GetMaxFarTurnDistLevel3M());
    }
    // Only raises the join distance, never lowers it. Setting the limit to 0 closes the lane
    // hint's window again.
    if (gps.nRamp && IsMajorRampDrawType(gps.nDrawType) && uint32(m_nConcatDist) < p->GetRampTurnConcatDistM()) {
        m_nConcatDist = int32(p->GetRampTurnConcatDistM());
        m_nConcatLimit = 0;
    }
}

void CSpeakTurnsCar::InitiateFarAnnouncement()
{
    const pz::shared_ptr<CRoutingParams> p = Params();
    CGPSInfo& gps = m_pNavSys->GpsInfo();
    const bool routeStart = gps.nRouteAnnounceState == 2 || gps.nRouteAnnounceState == 3;
    // The reaction distance comes on top so that the named distance is about right when it is
    // heard: with a reaction distance of 187 and a far distance of 2000, the stage is due from
    // 2187 metres.
    if (m_nDist > m_nReactionDist + m_nFarDist)
        return;
    if (uint32(m_nDist) <= p->GetMinFarTurnDistM() && !routeStart)
        return;
    // A distance that is too far from a speakable one only postpones the stage. The flag stays
    // unset, so a later run can try again.
    if (gps.nFarStageDone || uint32(m_nDistError) > p->GetDistErrorM())
        return;
    gps.nFarStageDone = 1;
    if (m_nDistCount > 0) {
        AddIds(m_DistIds, m_nDistCount);
        m_bFarSpoken = 1;
    }
    // Too close to the mid point: the mid stage speaks instead.
    if (uint32(m_nDist) < uint32(m_nMidDist) + p->GetMidTurnSkipDistM())
        ClearAudioPrompt();
}

void CSpeakTurnsCar::InitiateMidAnnouncement()
{
    const pz::shared_ptr<CRoutingParams> p = Params();
    CGPSInfo& gps = m_pNavSys->GpsInfo();
    // A pending restriction warning is spoken with the mid stage, so the stage is moved out to its
    // maximum distance.
    if (WarningPending() && uint32(m_nMidDist) < p->GetMaxMidTurnDistM())
        m_nMidDist = int32(p->GetMaxMidTurnDistM());
    // In these two states the mid distance becomes twice the minimum, so a minimum of 100 gives
    // 200. It is left alone only when side roads lie between and the turn is still beyond the mid
    // distance.
    if (gps.nRouteAnnounceState == 2 || gps.nRouteAnnounceState == 3)
        if (!(gps.nIntermediate != 0 && m_nDist > m_nMidDist))
            m_nMidDist = int32(2 * p->GetMinMidTurnDistM());
    if (FirstPromptId() == kAhead && uint32(m_nDist) < uint32(m_nMidDist) + p->GetMidTurnSkipDistM())
        ClearAudioPrompt();
    if (m_nDist > m_nReactionDist + m_nMidDist || gps.nMidStageDone || uint32(m_nDistError) > p->GetDistErrorM())
        return;
    // Both stages add the same distance ids; without this they would be said twice when both fall
    // into one run.
    if (m_bFarSpoken)
        ClearAudioPrompt();
    gps.nMidStageDone = 1;
    gps.nFarStageDone = 1;
    if (WarningPending())
        m_bWarningDue = 1;
    AddIds(m_DistIds, m_nDistCount);
    // Comes last because it may withdraw the whole mid announcement, including the distance ids
    // just added.
    GiveHint();
}

void CSpeakTurnsCar::InitiateNearAnnouncement()
{
    const pz::shared_ptr<CRoutingParams> p = Params();
    CGPSInfo& gps = m_pNavSys->GpsInfo();
    const TNavigationInfo& nav = m_pNavSys->NavInfo();
    // A waypoint has no near stage here, and with more than two side roads before the turn the
    // stage is not even tried.
    if (m_nDist > m_nNearDist || gps.nNearStageDone || gps.nIntermediate > 2 || nav.nNextTurnType == eSE_Waypoint)
        return;
    ClearAudioPrompt();
    if (WarningPending())
        m_bWarningDue = 1;
    gps.nMidStageDone = 1;
    gps.nFarStageDone = 1;
    gps.nNearStageDone = 1;
    m_bNearActive = 1;
    // Close to the turn "take the first exit" is shortened to "take the exit".
    if (m_nFirstCount > 0 && m_FirstIds[0] == kFirstExit)
        m_FirstIds[0] = kTakeExit;

    const uint32 nearMax = p->GetMaxNearTurnDistM();
    const uint32 nearSkip = p->GetNearTurnSkipDistM();
    // Postpones the near stage: with its flag unset, a later run may try again. The far and mid
    // stages stay done, so neither speaks in its place.
    auto cancel = [&]() {
        gps.nNearStageDone = 0;
        ClearAudioPrompt();
    };
    // A close roundabout exit is said at the mid stage already; stay quiet here.
    if (gps.nIntermediate == 0 && gps.nCircular && uint32(m_nDist) < nearMax && m_nGap > m_nConcatDist &&
        gps.nNextExitNumber <= 4 && IsRoundaboutLeave(nav.nNextTurnType))
        ClearAudioPrompt();
    // m_nDist was already shortened for the exit and reaches the near distance early. The raw
    // distance decides here whether the vehicle is really close enough.
    if (m_bFirstExit && !gps.nMultiLane && gps.nDistToNextTurn > nearMax + nearSkip)
        cancel();
    if (gps.nIntermediate == 0 || m_bRoundaboutFollows)
        return;
    // With exits still to pass on the roundabout, the phrase survives only when exactly one lies
    // between and neither speed nor lead-in rules it out. The first id then becomes the second
    // exit, 39.
    if (gps.nCircular) {
        if (m_nGap > m_nConcatDist && gps.nNextExitNumber <= 4)
            cancel();
        else if (gps.nIntermediate >= 2)
            cancel();
        else if (uint32(gps.nLeadIn) > p->GetHideNextPosTurnDistM() || gps.dSpeedKmh < p->GetGpsSlowSpeedKmh() ||
                 uint32(gps.nPlainLeadIn) > nearMax)
            cancel();
        else if (m_nFirstCount > 0)
            m_FirstIds[0] = kSecondExit;
        return;
    }
    if (m_bFirstExit || (m_bFirstBear && gps.nIntermediateBear == 0)) {
        if (gps.nDistToNextTurn > nearMax + nearSkip)
            cancel();
    } else if (m_bFirstBear) {
        cancel();
    } else if (uint32(gps.nPlainLeadIn) > 2 * nearSkip) {
        cancel();
    } else if (uint32(gps.nLeadIn) > p->GetHideNextPosTurnDistM()) {
        // The road hint enters the prompt before GenerateInstructionAnnouncement adds the turn, so
        // "second road" is heard ahead of the turn itself.
        SetPromptForExitTurn();
    } else if (gps.nIntermediate >= 2) {
        cancel();
    }
}

void CSpeakTurnsCar::InitiateExitAnnouncement()
{
    const pz::shared_ptr<CRoutingParams> p = Params();
    const uint32 limit = Units() == qor::EMetric ? p->GetMaxMidTurnExitDistM() : p->GetMaxMidTurnExitImperialDistM();
    if (!m_bFirstExit || m_nDist <= int32(limit) || !IsExit(m_pNavSys->NavInfo().nNextTurnType))
        return;
    // The numbered exit is only named close to it: far away the plain "take the exit." is said,
    // also in place of a signposted exit number.
    if (m_nFirstCount == 0 && !m_strSpeech.IsEmpty()) {
        m_strSpeech.Empty();
        m_strWritten.Empty();
        Append(m_FirstIds, m_nFirstCount, kTakeExit);
    } else if (m_nFirstCount > 0) {
        m_FirstIds[0] = kTakeExit;
    }
}

void CSpeakTurnsCar::GenerateInstructionAnnouncement()
{
    AddIds(m_FirstIds, m_nFirstCount);
    // The text is either a signposted exit, which stands alone, or a roundabout exit with a high
    // number, which follows the roundabout id added above.
    if (Tts() && !m_strSpeech.IsEmpty())
        AddPair(m_strSpeech, m_strWritten);
    if (m_pNavSys->NavInfo().nNextTurnType == eSE_RoundaboutExitNumber && m_nSecondCount > 0) {
        // A numbered exit follows the roundabout directly. A plain direction first gets the
        // distance across the roundabout.
        if (!m_bSecondStartsWithExit) {
            m_common.GetDistSpeech(m_nGap - m_nReactionDist, m_GapIds, m_nGapCount);
            AddIds(m_GapIds, m_nGapCount);
        }
        AddSecondList();
    }
}

// Says the second list and empties it, so that no later step repeats it. Ids after the first are
// set off by kThenImmediately: a list of 38 and 92 is spoken as 38, 23, 92.
void CSpeakTurnsCar::AddSecondList()
{
    Sound::Prompt* prompt = m_pNavSys->GetAudioPrompt();
    if (m_nSecondCount > 0) {
        prompt->Add(static_cast<unsigned short>(m_SecondIds[0]));
        if (m_nSecondCount > 1) {
            prompt->Add(static_cast<unsigned short>(kThenImmediately));
            AddIds(m_SecondIds + 1, m_nSecondCount - 1);
        }
    }
    m_SecondIds[0] = -1;
    m_nSecondCount = 0;
}

void CSpeakTurnsCar::ConcatenateInstructions()
{
    const pz::shared_ptr<CRoutingParams> p = Params();
    CGPSInfo& gps = m_pNavSys->GpsInfo();
    Sound::Prompt* prompt = m_pNavSys->GetAudioPrompt();
    // A prompt that starts with kAhead does not get a second instruction joined to it, unless the
    // near stage is active.
    if (!m_bNearActive && (PromptEmpty() || FirstPromptId() == kAhead))
        return;
    if (m_nSecondCount == 0 || gps.nNextIntermediate > 2)
        return;
    const Sound::ID s0 = m_SecondIds[0];
    const uint32 shortConcat = p->GetShortTurnConcatDistM();
    const bool rndExitKnown = s0 == kRoundabout && m_SecondRndExit[0] != -1;
    auto add = [&](Sound::ID id) { prompt->Add(static_cast<unsigned short>(id)); };
    auto addWaypoint = [&]() {
        add(kThen);
        // The reached ids do not fit a point still to come: 6 is replaced by 4, and 5 by 115 in
        // TTS mode.
        add(s0 == kDestinationReached ? kDestination : Tts() ? kIntermediateTts : kIntermediate);
    };
    auto addRoadHint = [&]() {
        if (gps.nNextIntermediate == 1)
            add(kSecondRoad);
        else if (gps.nNextIntermediate == 2)
            add(kThirdRoad);
    };

    // A medium gap is joined only once the near stage is done. With a short limit of 80 and a join
    // distance of 150, a gap of 120 is joined here, 80 goes on to the rule below, and 150 is not
    // joined at all.
    if (gps.nNearStageDone && shortConcat < uint32(m_nGap) && m_nGap < m_nConcatDist) {
        gps.nNewInstruction = 1;
        if (s0 == kDestinationReached || s0 == kIntermediate) {
            addWaypoint();
        } else if (rndExitKnown) {
            add(kAndThen);
            add(kRoundabout);
            add(m_SecondRndExit[0]);
        } else {
            add(kAndThen);
            // An exit already carries its own number, so a count of side roads is not put in front
            // of it.
            if (!m_bSecondExit && !m_bSecondBear && !m_bLaneHint)
                addRoadHint();
            AddIds(m_SecondIds, m_nSecondCount);
        }
        return;
    }
    // From here on the gap is short enough to join the second instruction at whichever stage
    // speaks.
    if (uint32(m_nGap) > shortConcat)
        return;
    gps.nNewInstruction = 1;
    if (s0 == kDestinationReached || s0 == kIntermediate) {
        addWaypoint();
        return;
    }
    if ((gps.nNextIntermediate == 1 || gps.nNextIntermediate == 2) && s0 != kRoundabout && !m_bSecondBear) {
        add(kAndThen);
        if (!m_bSecondExit)
            addRoadHint();
    } else {
        add(s0 == kRightThenLeft || s0 == kLeftThenRight ? kAndThen : kThenImmediately);
    }
    if (rndExitKnown) {
        add(kRoundabout);
        add(m_SecondRndExit[0]);
    } else {
        AddIds(m_SecondIds, m_nSecondCount);
    }
}

void CSpeakTurnsCar::GiveHint()
{
    const pz::shared_ptr<CRoutingParams> p = Params();
    CGPSInfo& gps = m_pNavSys->GpsInfo();
    if (gps.nIntermediate == 0)
        return;
    // Takes back the mid stage so that a later run can try it again. The far stage stays done.
    auto withdraw = [&]() {
        gps.nMidStageDone = 0;
        ClearAudioPrompt();
    };
    const uint32 leadIn = uint32(gps.nLeadIn);
    const uint32 nearMax = p->GetMaxNearTurnDistM();
    const uint32 nearSkip = p->GetNearTurnSkipDistM();
    if (m_bFirstExit) {
        if (leadIn < 2 * nearMax)
            withdraw();
        return;
    }
    if (gps.nCircular) {
        if (leadIn < nearMax)
            withdraw();
        return;
    }
    if (uint32(gps.nPlainLeadIn) >= p->GetShortTurnConcatDistM())
        return;
    if (leadIn < nearMax - nearSkip) {
        withdraw();
        return;
    }
    // There are hints only for the second and third road, so more than two side roads cannot be
    // described. A bear is judged by its own count.
    if ((gps.nIntermediate > 2 && !m_bFirstBear) || (m_bFirstBear && gps.nIntermediateBear > 2)) {
        withdraw();
        return;
    }
    if (leadIn > nearSkip) {
        const uint8 count = m_bFirstBear ? gps.nIntermediateBear : gps.nIntermediate;
        if (count == 1)
            m_pNavSys->GetAudioPrompt()->Add(static_cast<unsigned short>(kSecondRoad));
        else if (count == 2)
            m_pNavSys->GetAudioPrompt()->Add(static_cast<unsigned short>(kThirdRoad));
    }
}
