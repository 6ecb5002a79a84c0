#pragma once
// Stand-in for the navigation system's snapshot of one processed position until navigation lands
// here: the two facts the navigation instruction reads of it, and the guidance fields that the
// spoken-instruction phrasers read and write. Its owner grows this file.
#include <DBReader/LinkName.h>
#include <Engine/Navigation/InstructionTypes.h>
#include <Platform/DateTime/Time.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

class IRDSigns;

// The vehicle's place on the route as far as the phrasers use it (initial values as navigation
// constructs them).
class CGPSInfo {
public:
    // The last U-turn activation; a zero time means never.
    struct TUturnState {
        bool bCanActivate = true;
        bool bSpeakPending = false;
        pz::Time tLastActivation;
        int32 nCount = 0;
    };

    uint8 nDrawType = 0xFF;
    int32 nRamp = 0;
    // Instruction id of the next instruction and metres to it.
    int32 nNextTurnSegID = 2147483647;
    uint32 nDistToNextTurn = 0;
    // Set when a new instruction becomes the next one; cleared when an announcement is spoken.
    int32 nTurnAnnouncedReset = 1;
    // Platform milliseconds of the last spoken announcement.
    uint32 nLastAnnounceTimeMs = 0;
    int32 nRestrictedWarnPending = 0;
    int32 nNearStageDone = 0;
    int32 nMidStageDone = 0;
    int32 nFarStageDone = 0;
    int32 nNewInstruction = 0;
    // 2 a route waits for its first announcement, 3 it still waits, 4 spoken now, 5 announced.
    int32 nRouteAnnounceState = 0;
    TUturnState uturn;

    // What the car phraser reads of the current link, the next instructions and the road between
    // them (metres; PZ_LONG_MAX an unknown gap, -1 no exit number).
    double dSpeedKmh = 0;
    int32 nMultiLane = 0;
    int32 nCircular = 0;
    uint8 nNextDrawType = 0xFF;
    int32 nNextRamp = 0;
    int32 nDistBetweenTurns = 2147483647;
    int32 nPlainLeadIn = 0;
    int32 nLeadIn = 0;
    int32 nMajorJunction = 0;
    int32 nNextExitNumber = -1;
    uint32 nTurnResetTimeMs = 0;
    int32 nFollowRoadSaid = 0;
    int32 nFollowRoadSaidForTurn = 0;
    uint8 nIntermediate = 0;
    uint8 nIntermediateBear = 0;
    uint8 nNextIntermediate = 0;
};

struct TNavigationInfo {
    // No route is followed yet.
    bool m_bWaitingForRoute = true;
    // Positions are missing or have no fix.
    bool m_bWaitingForPosition = false;
    // From the next instruction on, the route ends on a street with restricted access.
    bool bDestinationRestricted = false;

    // The car phraser's view of the next two instructions: the signposts (not owned), the names
    // of the road after the next instruction, the instruction types and the roundabout exits.
    const IRDSigns* pNextSigns = nullptr;
    pz::vector<DBReader::TLinkName> vNextNames;
    EStringEngineIds nNextTurnType = eSE_NoInstruction;
    EStringEngineIds nNextNextTurnType = eSE_NoInstruction;
    int32 nNextExitNumber = -1;
    int32 nNextNextExitNumber = -1;
};
