#pragma once
// What the car and the walk phrasers share: the re-run gate, the distance phrase ("After 300" +
// "meters"), the arrival and restricted-destination sentences, the stage-skip rules, the check
// whether the voice can read a map name's transcription, and the bookkeeping after a spoken run.
// A member of each phraser, never a base class.
#include <API/SdkSettings.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/SDK/Prompt.h>
#include <Platform/DateTime/Time.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/DString.h>
#include <Platform/Strings/LanguageCode.h>
#include <Platform/Types.h>

class CNavigationSys;
class CRoutingParams;

// One announcement holds fewer prompt items than this.
constexpr unsigned int kMAX_NUM_SPEECH_SENTENCES = 20;
// Length of the phrasers' prompt id arrays.
constexpr int kSPEECH_IDS_LEN = 10;

class CSpeakTurnsCommon {
public:
    CSpeakTurnsCommon() = default;
    ~CSpeakTurnsCommon() = default;
    // The navigation system (not owned) whose status and voice prompt the phrases use.
    void Init(CNavigationSys* navSys);

    // 1 (ImperialUK) and 2 (ImperialUS) as they are, 0 (Metric) for anything else.
    static qor::EUnitSystem GetUnitSystem(qor::EUnitSystem system);

    // The re-run gate: false for the same next instruction within 25 m of the last run.
    bool ShouldProceed();
    // Writes the distance phrase for distanceM into ids (count ids; first id -1 when none) and
    // returns its distance error in metres; -1 without a navigation system.
    int GetDistSpeech(int distanceM, Sound::ID* ids, int& count);
    // Whether the prompt's voice speaks Romanian (its unit words have recordings of their own);
    // false without a prompt.
    bool VoiceIsRomanian();
    // Appends the arrival phrase: the destination, or an intermediate destination while more than
    // one waypoint is ahead.
    void AddSpeech_Waypoint(Sound::ID* ids, int& count);
    // Adds the restricted-destination warning to the prompt once, while it is pending.
    void AddSpeech_Warning();
    // Marks the stages to skip for a new instruction; warn is set when the restricted-destination
    // warning is due with a skipped stage.
    void CheckAnnouncements(int distanceM, int nextGapM, unsigned int secondsSinceLast, bool& warn);
    // Whether a transcription-form map name ('P', 'R' or 'S', then "[lll-ccc]") can be spoken by
    // the prompt's text-to-speech player; with anyLevel any support level above 0 will do.
    bool TTSSupported(const pz::StringW& name, bool anyLevel);
    // The same for length units of text (a value inside a longer text).
    bool TTSSupported(const char16_t* text, uint32 length, bool anyLevel);

    // The end of a phrasing run: when the prompt holds items, hands them on and steps the route
    // announcement state (nowUtc against the last U-turn), clears the reset flag and stores
    // nowMs as the last announcement. False when nothing was spoken.
    bool FinishRun(const pz::Time& nowUtc, uint32 nowMs);
    // The same at the current time.
    bool FinishRun();
    // Platform milliseconds (since the platform started), the clock of the announcement times.
    static uint32 PlatformMs();

private:
    const CRoutingParams* Params();
    // kept holding the three code units at units.
    static const qorImpl::CText<4>& KeepCode(qorImpl::CText<4>& kept, const char16_t* units);

    CNavigationSys* m_pNavSys = nullptr;
    int32 m_nLastNextTurnSegID = -1000;
    int32 m_nLastDistToNextTurn = -1000;
    // The voice language last asked about and whether it is Romanian (-1: none asked yet).
    pz::TLanguageCode m_lastVoiceLanguage;
    int32 m_nLastVoiceRomanian = -1;
    // The codes of the last player question: names in one language, the usual case, reuse them
    // instead of building the strings for each question; the third argument stays empty.
    qorImpl::CText<4> m_ttsLanguage;
    qorImpl::CText<4> m_ttsCode;
    qorImpl::CText<4> m_ttsNoVariant;
    pz::shared_ptr<CRoutingParams> m_pParams;
};
