/*
 * Supplies the pieces a spoken guidance run is built from: distances as prompt ids, arrival and
 * warning phrases, the test whether the voice can read a tagged name, and the closing of the run.
 * Init has to come first, since several methods use the navigation system without testing it.
 * State is shared through that system's GPS status: CheckAnnouncements marks stages done and
 * reports a pending restricted-destination warning, AddSpeech_Warning speaks it and clears it, and
 * FinishRun advances the announcement state once the prompt has items. Routing parameters, the
 * voice's language match and the last codes asked about are kept between calls.
 */
#include <Engine/Navigation/SpeakTurnsCommon.h>

#include <API/Language.h>
#include <API/SoundPlayer.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <Routing/RoutingParams.h>
#include <Sound/TTS/ResTables.h>

#include <cmath>

namespace {

// Prompt ids of the distance phrase.
constexpr Sound::ID kAhead = 25;
constexpr Sound::ID kAfterOneKilometer = 66;
constexpr Sound::ID kAfterOneMile = 67;
constexpr Sound::ID kAfterTwo = 68; // to 71 "After five"
constexpr Sound::ID kAfter50 = 72;  // the steps up to 83 "After 900"
constexpr Sound::ID kMeters = 100;  // +1 is the Romanian recording of each unit
constexpr Sound::ID kKilometers = 102;
constexpr Sound::ID kYards = 104;
constexpr Sound::ID kMiles = 106;
constexpr Sound::ID kFeet = 108;
// In GetDistSpeech this is reached only with feet: 950 yards is already about 869 m, beyond the
// 600 m where the half mile takes over.
constexpr Sound::ID kAfterQuarterMile = 150;
constexpr Sound::ID kAfterHalfMile = 151;
// Arrival and warning.
constexpr Sound::ID kDestination = 4;
constexpr Sound::ID kIntermediate = 5;
constexpr Sound::ID kIntermediateTts = 115;
constexpr unsigned short kRestrictedDestination = 8;

// Upper ends of the step ranges of short distances: [40, 75) says "After 50", ..., [850, 950]
// "After 900". The last range is closed so that exactly 950 still names a number.
constexpr float kStepEnds[] = {75, 125, 175, 225, 275, 350, 450, 550, 650, 750, 850};

// The routing parameters' defaults, for a store that could not be made.
constexpr uint32 kMaxFarTurnDistLevel3M = 2000;
constexpr uint32 kMidTurnSkipDistM = 200;
constexpr uint32 kMajorRoadTurnConcatDistM = 350;
constexpr uint32 kTurnSkipTimeSec = 10;
constexpr uint32 kMaxNearTurnDistM = 100;
constexpr uint32 kNearTurnSkipDistM = 20;

// Ramps of these draw types (0, 8, 1, 9, 2, 10: at least as important as 10) join turns over
// the major-road distance.
bool IsMajorDrawType(uint8 drawType)
{
    return drawType <= 2 || (drawType >= 8 && drawType <= 10);
}

bool SameCode(const pz::TLanguageCode& a, const pz::TLanguageCode& b)
{
    return a.m_Language == b.m_Language && a.m_Region == b.m_Region && a.m_Script == b.m_Script &&
           a.m_Variant == b.m_Variant;
}

// The open map's format level; 0 without a map.
uint32 MapFormatLevel()
{
    // The shared pointer is held to the end of the function because values points into the map.
    const pz::shared_ptr<CWorldMapDB> map = qorImpl::SDK::GetMapMgr();
    const DBReader::CMapBaseValues* values = map ? map->MapBaseValues() : nullptr;
    return values ? values->MAP_PROVIDER : 0;
}

} // namespace

void CSpeakTurnsCommon::Init(CNavigationSys* navSys)
{
    m_pNavSys = navSys;
    m_pParams = CRoutingParams::Instance();
}

// Tries again for as long as the store is missing, so callers must still handle null and fall back
// on the constants above.
const CRoutingParams* CSpeakTurnsCommon::Params()
{
    if (!m_pParams)
        m_pParams = CRoutingParams::Instance();
    return m_pParams.get();
}

// Any value other than the two imperial systems, unknown ones included, counts as metric.
qor::EUnitSystem CSpeakTurnsCommon::GetUnitSystem(qor::EUnitSystem system)
{
    return system == qor::EImperialUK || system == qor::EImperialUS ? system : qor::EMetric;
}

bool CSpeakTurnsCommon::ShouldProceed()
{
    const CGPSInfo& gps = m_pNavSys->GpsInfo();
    const int32 distance = int32(gps.nDistToNextTurn);
    // The comparison is with the last distance let through, not the last one seen, so small moves
    // add up: after 500 m, 480 m is refused but 470 m passes. Widening to 64 bits keeps the
    // subtraction from overflowing.
    if (gps.nNextTurnSegID == m_nLastNextTurnSegID && std::llabs(int64(distance) - m_nLastDistToNextTurn) <= 25)
        return false;
    m_nLastNextTurnSegID = gps.nNextTurnSegID;
    m_nLastDistToNextTurn = distance;
    return true;
}

// Writes at most two ids, so ids needs room for two. With nothing to say, count stays 0 and ids[0]
// is -1; the result is then -1 without a navigation system, or the far limit when the distance is
// under 40 units or over 5 km or miles. A short distance returns 50.
int CSpeakTurnsCommon::GetDistSpeech(int distanceM, Sound::ID* ids, int& count)
{
    ids[0] = -1;
    count = 0;
    if (!m_pNavSys)
        return -1;
    const CRoutingParams* params = Params();
    const int farLimit = int(params ? params->GetMaxFarTurnDistLevel3M() : kMaxFarTurnDistLevel3M);
    const qorImpl::CSdkSettings* settings = qorImpl::SDK::GetSettings();
    const qor::EUnitSystem unit = GetUnitSystem(settings ? settings->GetUnitSystem() : qor::EMetric);
    const bool imperial = unit != qor::EMetric;
    const Sound::IPrompt* prompt = m_pNavSys->GetAudioPrompt();
    const bool tts = prompt && prompt->IsTtsMode();

    const double d = double(distanceM);
    // The steps are chosen in the unit spoken, not in metres: 100 m is 109.36 yards and says
    // "After 100", but 328.08 feet and says "After 300".
    const float h = unit == qor::EImperialUK ? float(d * 1.0936) : unit == qor::EImperialUS ? float(d * 3.2808) : float(d);
    if (h > 950.0f) {
        const float g = imperial ? float(d * 0.0006214) : float(d / 1000.0);
        if (g > 5.0f)
            return farLimit;
        const int error = imperial ? int(std::fabs(d - 1609.26939169 * double(g)) * 0.25)
                                   : int(std::fabs(double(h) - 1000.0 * double(g)));
        if (g < 1.99f) {
            Sound::ID id = kAfterOneKilometer;
            // Imperial distances here run up to about 3200 m, and the cases are split in metres.
            // With feet, 400 m gives the quarter mile and 700 m the half mile in TTS mode; without
            // TTS both give only "ahead". From 1200 m it is one mile in either mode.
            if (imperial)
                id = distanceM > 1199 ? kAfterOneMile
                     : !tts           ? kAhead
                     : distanceM >= 600 ? kAfterHalfMile
                                        : kAfterQuarterMile;
            ids[count++] = id;
            return error;
        }
        // 1.99 rounds up to 2 and anything above 5 has already left, so n is 2 to 5. For 2600 m, g
        // is 2.6 and n is 3, giving id 69 and then the kilometres id.
        const long n = std::lround(g);
        ids[count++] = n >= 2 && n <= 5 ? Sound::ID(kAfterTwo + (n - 2)) : kAfterOneKilometer;
        ids[count++] = imperial ? kMiles : kKilometers;
        return error;
    }
    if (h < 40.0f)
        return farLimit;
    Sound::ID step = kAfter50;
    // Each end passed moves one id up. 300 passes five ends and gives 77; 950 passes all eleven
    // and gives 83, the last step.
    for (float end : kStepEnds) {
        if (h < end)
            break;
        ++step;
    }
    ids[count++] = step;
    const Sound::ID unitId = unit == qor::EImperialUK ? kYards : unit == qor::EImperialUS ? kFeet : kMeters;
    ids[count++] = unitId + (VoiceIsRomanian() ? 1 : 0);
    return 50;
}

bool CSpeakTurnsCommon::VoiceIsRomanian()
{
    const Sound::IPrompt* prompt = m_pNavSys ? m_pNavSys->GetAudioPrompt() : nullptr;
    if (!prompt)
        return false;
    const pz::TLanguageCode language = prompt->GetLanguageCode();
    // The match is costly beside the phrase it decides on; the voice seldom changes.
    if (m_nLastVoiceRomanian < 0 || !SameCode(language, m_lastVoiceLanguage)) {
        static const pz::TLanguageCode kRomanian("ron", pz::TLanguageCode::eNormalizeDefault);
        m_lastVoiceLanguage = language;
        m_nLastVoiceRomanian = language.MatchCostISO(kRomanian) > 3 ? 1 : 0;
    }
    return m_nLastVoiceRomanian == 1;
}

void CSpeakTurnsCommon::AddSpeech_Waypoint(Sound::ID* ids, int& count)
{
    const Sound::IPrompt* prompt = m_pNavSys->GetAudioPrompt();
    // One waypoint or none left in the queue means that the final destination is being reached.
    if (m_pNavSys->WaypointQueue().size() <= 1)
        ids[count++] = kDestination;
    else
        ids[count++] = prompt && prompt->IsTtsMode() ? kIntermediateTts : kIntermediate;
}

void CSpeakTurnsCommon::AddSpeech_Warning()
{
    CGPSInfo& gps = m_pNavSys->GpsInfo();
    if (!m_pNavSys->NavInfo().bDestinationRestricted || !gps.nRestrictedWarnPending)
        return;
    // Cleared so that the warning is spoken once, until something sets it pending again.
    gps.nRestrictedWarnPending = 0;
    if (Sound::IPrompt* prompt = m_pNavSys->GetAudioPrompt())
        prompt->Add(kRestrictedDestination);
}

// Only ever sets warn, never clears it, so the caller must initialise it. The stage decisions are
// made once per new instruction; the warning test at the end runs on each call that gets past the
// first check.
void CSpeakTurnsCommon::CheckAnnouncements(int distanceM, int nextGapM, unsigned int secondsSinceLast, bool& warn)
{
    CGPSInfo& gps = m_pNavSys->GpsInfo();
    if (gps.nTurnAnnouncedReset)
        return;
    if (gps.nNewInstruction) {
        const CRoutingParams* p = Params();
        const uint32 midSkip = p ? p->GetMidTurnSkipDistM() : kMidTurnSkipDistM;
        const uint32 majorConcat = p ? p->GetMajorRoadTurnConcatDistM() : kMajorRoadTurnConcatDistM;
        const uint32 skipTime = p ? p->GetTurnSkipTimeSec() : kTurnSkipTimeSec;
        const uint32 nearWindow = p ? p->GetMaxNearTurnDistM() - p->GetNearTurnSkipDistM()
                                    : kMaxNearTurnDistM - kNearTurnSkipDistM;
        // With the defaults, a turn 300 m ahead is within the limit on a major ramp (350) but not
        // elsewhere (200).
        const uint32 limit = gps.nRamp && IsMajorDrawType(gps.nDrawType) ? majorConcat : midSkip;
        // Unsigned, as the status holds them: an unknown gap (PZ_LONG_MAX) counts as wide.
        const uint32 d = uint32(distanceM);
        const uint32 gap = uint32(nextGapM);
        if (d < limit && gap > midSkip)
            gps.nMidStageDone = 1;
        // With the defaults this needs less than 10 s since the last announcement and a turn 1 to
        // 79 m away. The signed test keeps out zero and negative distances, which the unsigned
        // comparison alone would not do for zero.
        if (secondsSinceLast < skipTime && int32(gps.nDistToNextTurn) > 0 && gps.nDistToNextTurn < nearWindow &&
            gap > midSkip) {
            gps.nNearStageDone = 1;
            gps.nTurnAnnouncedReset = 0;
        }
        gps.nNewInstruction = 0;
    }
    if ((gps.nMidStageDone || gps.nNearStageDone) && m_pNavSys->NavInfo().bDestinationRestricted &&
        gps.nRestrictedWarnPending)
        warn = true;
}

bool CSpeakTurnsCommon::TTSSupported(const pz::StringW& name, bool anyLevel)
{
    return TTSSupported(name.GetString(), name.GetLength(), anyLevel);
}

// Reads up to three units, so the caller must have checked that they exist. A shorter kept code
// differs at its terminator, which ends the loop before anything behind it is read.
const qorImpl::CText<4>& CSpeakTurnsCommon::KeepCode(qorImpl::CText<4>& kept, const char16_t* units)
{
    // Compared up to a unit 0 among the three, where the code ends as Assign would end it.
    const char16_t* have = static_cast<const pz::StringWBase&>(kept).GetString();
    for (int i = 0; i < 3; ++i) {
        if (have[i] != units[i]) {
            kept.Assign(units, 3);
            break;
        }
        if (units[i] == 0)
            break;
    }
    return kept;
}

bool CSpeakTurnsCommon::TTSSupported(const char16_t* text, uint32 length, bool anyLevel)
{
    const Sound::IPrompt* prompt = m_pNavSys ? m_pNavSys->GetAudioPrompt() : nullptr;
    qor::ISoundPlayer* player = prompt ? prompt->GetTTSPlayer() : nullptr;
    if (length == 0 || !text || !player)
        return false;
    const char16_t kind = text[0];
    if (kind != u'P' && kind != u'R' && kind != u'S')
        return false;
    // "[lll-ccc]": the language code at 1-3 after the bracket, the script or table code at 5-7,
    // both read only between the brackets.
    uint32 open = 0;
    while (open < length && text[open] != u'[')
        ++open;
    uint32 close = 0;
    while (close < length && text[close] != u']')
        ++close;
    // The distance of 8 guarantees both codes: in "S[eng-abc]" open is 1 and close is 9, with the
    // language at 2 to 4 and the second code at 6 to 8. A "]" before the "[" fails here too.
    if (open == 0 || open >= length || close >= length || close < open + 8)
        return false;
    // Both codes fit the strings' own storage: asking the player allocates nothing.
    const qorImpl::CText<4>& language = KeepCode(m_ttsLanguage, text + open + 1);
    const qorImpl::CText<4>& code = KeepCode(m_ttsCode, text + open + 5);
    const int level = player->GetTtsSupportLevel(language, code, m_ttsNoVariant);
    if (anyLevel)
        return level > 0;
    // Level 2 serves only names of kind 'S'. From level 3 on 'S' always passes, while 'P' also
    // depends on a phone table and 'R' on the open map.
    if (level < 2)
        return false;
    if (level == 2)
        return kind == u'S';
    if (kind == u'S')
        return true;
    if (kind == u'P') {
        // The order matters: type 5 is preferred over type 4, and 1 is the fallback when the
        // player takes neither.
        const int phonemeFormat = player->CanPlayTtsMimeType(static_cast<qor::ETtsMimeType>(5))   ? 4
                                  : player->CanPlayTtsMimeType(static_cast<qor::ETtsMimeType>(4)) ? 2
                                                                                                  : 1;
        return Sound::TTS::CResTables::IsTTSPhoneTableAvailable(language, code, phonemeFormat);
    }
    // 'R': maps of format level 2 carry such names only in the map's own language.
    if (MapFormatLevel() != 2)
        return true;
    // Starts as null so that a player handing out no language makes the answer false.
    qor::ILanguage* voice = nullptr;
    // The player keeps the language it hands out.
    player->GetLanguage(voice);
    return voice && voice->GetLanguageCode().CompareCaseSensitive(language.GetData()) == 0;
}

uint32 CSpeakTurnsCommon::PlatformMs()
{
    const pz::Platform::PPlatformData* data = pz::Platform::GetPlatformDataPtr();
    const long startUs = data && data->m_pSystem ? long(data->m_pSystem->GetStartTime()) : 0;
    // Cut to 32 bits, so two of these times should be compared by unsigned subtraction, not by
    // which is larger.
    return uint32(pz::System::GetTimeEllapsedFrom(startUs));
}

bool CSpeakTurnsCommon::FinishRun()
{
    pz::Time now;
    now.SetUniversalTime();
    return FinishRun(now, PlatformMs());
}

// Returns false and leaves the status untouched when the prompt is empty. Uses two clocks: UTC for
// the time since the last U-turn activation, platform milliseconds for the time of this
// announcement.
bool CSpeakTurnsCommon::FinishRun(const pz::Time& nowUtc, uint32 nowMs)
{
    Sound::IPrompt* prompt = m_pNavSys ? m_pNavSys->GetAudioPrompt() : nullptr;
    if (!prompt || prompt->GetItemsCount() == 0)
        return false;
    PZ_ASSERT(m_pNavSys->GetAudioPrompt()->GetItemsCount() < kMAX_NUM_SPEECH_SENTENCES);
    prompt->NotifyObserver();
    CGPSInfo& gps = m_pNavSys->GpsInfo();
    const int64 sinceUturn = nowUtc.GetTime() - gps.uturn.tLastActivation.GetTime();
    // State 2 moves to 4 if the difference is at least 4000000, otherwise straight to 5. The else
    // keeps a fresh 4 from becoming 5 in the same run; that happens at the next one.
    if (gps.nRouteAnnounceState == 2)
        gps.nRouteAnnounceState = sinceUturn > 3999999 ? 4 : 5;
    else if (gps.nRouteAnnounceState == 3 || gps.nRouteAnnounceState == 4)
        gps.nRouteAnnounceState = 5;
    // Lets CheckAnnouncements work again, as it returns at once while this is set.
    gps.nTurnAnnouncedReset = 0;
    gps.nLastAnnounceTimeMs = nowMs;
    return true;
}
