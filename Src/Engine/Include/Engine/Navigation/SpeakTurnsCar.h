#pragma once
// The car phraser (car, truck and bike routes): one run decides whether the next instruction is
// due for its far, mid or near announcement, builds the sentence from prompt ids (with free texts
// for road numbers, signposts and exit numbers in text-to-speech mode), may join the instruction
// after it and hands the sentence to the voice prompt.
#include <Engine/Navigation/SpeakTurnsCommon.h>
#include <Engine/Navigation/SpeakTurnsFormat.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

class CNavigationSys;
class CRoutingParams;
class IRDSign;

class CSpeakTurnsCar {
public:
    explicit CSpeakTurnsCar(CNavigationSys* navSys);

    // The per-run reset of the phraser's own fields (the status flags are not touched).
    void SpeakTurns_Init();
    // One phrasing run for the next instructions.
    void SpeakTurns();

    // The steps of a run, in the order SpeakTurns takes them; the distances at platform
    // milliseconds nowMs (the run reads the clock once), or now.
    void CalculateDistances(uint32 nowMs);
    void CalculateDistances() { CalculateDistances(CSpeakTurnsCommon::PlatformMs()); }
    void MakeSpeechArrayForFirstInstruction();
    void MakeSpeechArrayForSecondInstruction();
    void MakeSpeechArrayForLaneHint();
    void InitiateFarAnnouncement();
    void InitiateMidAnnouncement();
    void InitiateNearAnnouncement();
    void InitiateExitAnnouncement();
    void GenerateInstructionAnnouncement();
    void ConcatenateInstructions();
    void GiveHint();
    // Clears the voice prompt, the near-active flag and the warning-due flag.
    void ClearAudioPrompt();

    // Phrases of single instructions.
    void AddSpeech_Bear();
    void AddSpeech_ExitMotorway();
    void AddSpeech_ExitRndNumber();
    void AddSpeech_ExitRndDirection();
    void FirstInstrIsRoundabout();
    void SetPromptForExitTurn();
    void FollowTheCourseOfTheRoad();

    // Text-to-speech: the road-number and signpost phrases of the next instruction, and the exit
    // number of its signs as a (speech, written) pair, both empty when none is speakable.
    void TTSExtension();
    void TTSGetExitNumber(pz::StringW& speech, pz::StringW& written);
    // The pair rule over a sign or name text of "\b"-separated values: (B, A) when the second
    // value is speakable and the first not empty, else (A, A) when the first is, else empty.
    bool TextPair(const pz::StringW& text, pz::StringW& speech, pz::StringW& written);

    // The distances of the last run, metres.
    struct TDistances {
        int32 d, gap, far, mid, nearD, reaction, concat, concatLimit;
    };
    TDistances GetDistances() const
    {
        return {m_nDist, m_nGap, m_nFarDist, m_nMidDist, m_nNearDist, m_nReactionDist, m_nConcatDist, m_nConcatLimit};
    }
    // The instruction lists of the last run (first id -1 when empty).
    const Sound::ID* GetFirstIds(int& count) const { return count = m_nFirstCount, m_FirstIds; }
    const Sound::ID* GetSecondIds(int& count) const { return count = m_nSecondCount, m_SecondIds; }
    const pz::StringW& GetSpeechText() const { return m_strSpeech; }
    const pz::StringW& GetWrittenText() const { return m_strWritten; }

private:
    // The routing parameters: those of the current run, else the store's.
    pz::shared_ptr<CRoutingParams> Params() const;
    static void Append(Sound::ID* ids, int32& count, Sound::ID id);
    void AddIds(const Sound::ID* ids, int32 count);
    void AddPair(const pz::StringW& speech, const pz::StringW& written);
    // The same for parts of other texts, copied through the phraser's pair buffers.
    void AddPair(const CSpeakTurnsFormat::TText& speech, const CSpeakTurnsFormat::TText& written);
    // Converts sign's phoneme text into buffer (one of the phraser's own) and returns it.
    static const pz::StringW& Phoneme(const IRDSign& sign, pz::StringW& buffer);
    // Adds the second list's first id, "Then immediately" and the rest; empties the list.
    void AddSecondList();
    bool PromptEmpty() const;
    Sound::ID FirstPromptId() const;
    bool Tts() const;
    bool WarningPending() const;
    qor::EUnitSystem Units() const;
    // Adds the pair of two values of text, the phraser's own scratch copy of a map text, which
    // it cuts into them.
    void AddOwnPair(pz::StringW& text, const CSpeakTurnsFormat::TText& speech, const CSpeakTurnsFormat::TText& written);
    void SignpostSentence(const CSpeakTurnsFormat::TText& speech, const CSpeakTurnsFormat::TText& written);

    CNavigationSys* m_pNavSys;
    CSpeakTurnsCommon m_common;

    pz::StringW m_strSpeech;
    pz::StringW m_strWritten;
    // Work buffers of the text-to-speech phrases: they keep their blocks from run to run, so a
    // run that speaks the same kind of sentence again allocates nothing for its texts.
    pz::StringW m_strRoadText;
    pz::StringW m_strSignText;
    pz::StringW m_strPairSpeech;
    pz::StringW m_strPairWritten;
    Sound::ID m_FirstIds[kSPEECH_IDS_LEN];
    Sound::ID m_SecondIds[kSPEECH_IDS_LEN];
    Sound::ID m_SecondRndExit[kSPEECH_IDS_LEN];
    Sound::ID m_DistIds[kSPEECH_IDS_LEN];
    Sound::ID m_GapIds[kSPEECH_IDS_LEN];
    int32 m_nFirstCount = 0;
    int32 m_nSecondCount = 0;
    int32 m_nDistCount = 0;
    int32 m_nGapCount = 0;
    int32 m_nDist = 0;
    int32 m_nGap = 0;
    int32 m_nFarDist = 0;
    int32 m_nMidDist = 0;
    int32 m_nNearDist = 0;
    int32 m_nReactionDist = 0;
    int32 m_nConcatDist = 0;
    int32 m_nConcatLimit = 0;
    uint32 m_nSecondsSinceLast = 0x7FFFFFFF;
    int32 m_nDistError = 0;
    uint8 m_bWarningDue = 0;
    uint8 m_bLoneWarning = 0;
    uint8 m_bWaypointFirst = 0;
    uint8 m_bFirstBear = 0;
    uint8 m_bSecondBear = 0;
    uint8 m_bFirstExit = 0;
    uint8 m_bSecondExit = 0;
    uint8 m_bSecondStartsWithExit = 0;
    uint8 m_bRoundaboutFollows = 0;
    uint8 m_bLaneHint = 0;
    uint8 m_bFarSpoken = 0;
    uint8 m_bNearActive = 0;
    // Held for the length of one run only.
    pz::shared_ptr<CRoutingParams> m_pRunParams;
};
