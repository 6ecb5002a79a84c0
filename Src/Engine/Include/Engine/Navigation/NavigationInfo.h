#pragma once
// Stand-in for the navigation system's snapshot of one processed position until navigation lands
// here: the two facts the navigation instruction reads of it, and the guidance fields that the
// spoken-instruction phrasers read and write. Its owner grows this file.
#include <DBReader/LinkName.h>
#include <Platform/DateTime/Time.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

class IRDAbstractGeometry;
class IRDTimeDistance;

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

    // Read by the walk phrasing: the heading, the current link's index on the route (2147483647
    // off the route) and names, the metres from the next instruction to the one after, the
    // side roads before the turn and the follow-the-road flags.
    float fAzimuth = 0.00001f;
    int32 nNearestPathLinkID = 2147483647;
    pz::vector<DBReader::TLinkName> vLinkNames;
    int32 nDistBetweenTurns = 2147483647;
    uint8 nIntermediate = 0;
    int32 nFollowRoadSaid = 0, nFollowRoadSaidForTurn = 0;
};

struct TNavigationInfo {
    // No route is followed yet.
    bool m_bWaitingForRoute = true;
    // Positions are missing or have no fix.
    bool m_bWaitingForPosition = false;
    // From the next instruction on, the route ends on a street with restricted access.
    bool bDestinationRestricted = false;

    // Read by the walk phrasing: the type of the next instruction (no instruction by default),
    // its junction model (not owned), the names and draw types of the current road and of the
    // road after the next instruction, and time and distance to the next instruction and to the
    // destination.
    uint32 nNextTurnType = 0xEBAFF84Bu;
    const IRDAbstractGeometry* pNextGeometry = nullptr;
    pz::vector<DBReader::TLinkName> vCurrentNames;
    pz::vector<DBReader::TLinkName> vNextNames;
    uint32 nCurrentDrawType = 0;
    int32 nNextDrawType = 0;
    pz::shared_ptr<IRDTimeDistance> tdToNextTurn;
    pz::shared_ptr<IRDTimeDistance> tdToFinal;
};
