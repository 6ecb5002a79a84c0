#pragma once
// The walk phraser (pedestrian routes): announces the next instruction only, at a mid and a near
// stage of fixed distances, and only after three runs on the route; a text-to-speech voice also
// hears street names, intersections, the end of the street and, while nothing is due, a summary
// of the rest of the trip.
#include <Engine/Navigation/SpeakTurnsCommon.h>

class CNavigationSys;
class CRoutingParams;

class CSpeakTurnsWalk {
public:
    // navSys is not owned.
    explicit CSpeakTurnsWalk(CNavigationSys* navSys);
    ~CSpeakTurnsWalk();
    CSpeakTurnsWalk(const CSpeakTurnsWalk&) = delete;
    CSpeakTurnsWalk& operator=(const CSpeakTurnsWalk&) = delete;

    void SpeakTurns_Init();
    // One phrasing run for the next instruction.
    void SpeakTurns();
    // The same at the given time (UTC, and platform milliseconds for the last announcement).
    void SpeakTurns(const pz::Time& nowUtc, uint32 nowMs);

    void CalculateDistances();
    // Fills the first-instruction ids; sayStreet is cleared when the instruction wants no street
    // name after it.
    void MakeSpeechArrayForFirstInstruction(bool& sayStreet);
    void InitiateMidAnnouncement();
    void InitiateNearAnnouncement();
    // Clears the prompt and the near-active and warning-due flags.
    void ClearAudioPrompt();
    // True on the route after at least 3 runs; off the route it resets the run counter.
    bool IsOnRoute();
    // The next instruction's junction has arms ahead and on both sides, or more than two sideways.
    bool IsIntersection();
    // The next instruction is one of the four double turns.
    bool IsZigzag() const;
    // The street ends at the next instruction: the name changes, nothing goes ahead, arms go off
    // to both sides.
    bool IsEndOfStreet();
    // 0 none, 1 road, 2 street, 3 trail, 4 steps for a map draw type.
    static int GetStreetType(int drawType);
    // The written form of the first name whose transcription is an 'S' one; with tryParallel a
    // footpath takes the name of the closest parallel named street. Empty when none.
    pz::StringW GetStreetNameForCurrentLink(bool tryParallel);
    pz::StringW GetStreetNameForNextLink();
    // "continue on" and the current street name; force speaks it even when it was the last.
    void SayContinueOnStreetName(bool force);
    // "and continue on" / "and follow" the street, trail or steps after the next instruction.
    void SayNextStreetName();
    // The trip summary ("Distance is %s, time is %s."), once per instruction.
    void AnnounceReplan();

    // The run counter and the last name spoken, for the owner's inspection.
    int32 GetOnRouteRuns() const { return m_nOnRouteRuns; }
    const pz::StringW& GetLastSpokenName() const { return m_strLastStreetName; }

private:
    enum EFlags : uint8 {
        eWarningDue = 0x01,
        eNearActive = 0x02,
        eLoneWarning = 0x04,
        eFirstIsStraight = 0x08,
    };
    Sound::Prompt* Prompt() const;
    bool TtsMode() const;
    uint32 DistErrorLimit() const;
    uint32 MidTurnSkip() const;
    // The slot of an arm: its end slot, or its begin slot without one.
    static uint8 ArmSlot(const class IRDAbstractGeometryItem* arm);

    CNavigationSys* m_pNavSys;
    CSpeakTurnsCommon m_common;
    Sound::ID m_firstIds[kSPEECH_IDS_LEN];
    int32 m_nFirstCount = 0;
    Sound::ID m_distIds[kSPEECH_IDS_LEN];
    int32 m_nDistCount = 0;
    int32 m_nDistToNextTurn = 0;
    int32 m_nDistBetweenTurns = 0;
    uint32 m_nMidDist = 55;
    uint32 m_nNearDist = 12;
    int32 m_nDistError = 0;
    int32 m_nOnRouteRuns = 0;
    uint32 m_nSecondsSinceLast = 2147483647;
    uint8 m_flags = 0;
    pz::StringW m_strLastStreetName;
    pz::shared_ptr<CRoutingParams> m_pParams;
};
