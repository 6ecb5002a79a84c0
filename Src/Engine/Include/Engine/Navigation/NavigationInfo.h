#pragma once
// The navigation system's two status records: CGPSInfo, where the vehicle is on the map and on
// the route with the guidance flags the phrasers share, and TNavigationInfo, the snapshot of the
// next and next-but-one instruction that the API navigation instruction copies.
#include <DBReader/LinkName.h>
#include <Engine/Navigation/InstructionTypes.h>
#include <Platform/DateTime/Time.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

#include <climits>

class IRDSigns;
class IRDAbstractGeometry;
class IRDTimeDistance;

// Marks an absent index, distance or time in the navigation records.
constexpr int32 kNavNone = INT_MAX;

class CGPSInfo {
public:
    // The U-turn detection: one activation per allowed recalculation.
    struct TUturnState {
        bool bCanActivate = true;
        bool bSpeakPending = false;
        pz::Time tLastActivation; // UTC; 0 = never
        int32 nCount = 0;
        // An activation at now: counted, further ones forbidden until allowed again, speak due.
        void ActivateSpeak(const pz::Time& now);
        // Clears a pending speak; logs when one was pending.
        void DeactivateSpeak();
    };
    enum : uint8 { eFromReferenceNode = 0x02, eNotTrusted = 0x04, eNoUturnForward = 0x08, eNoUturnInverse = 0x10 };

    // platformMs: the platform milliseconds of construction.
    explicit CGPSInfo(uint32 platformMs = 0) : nTurnResetTimeMs(platformMs) {}

    // A new instruction becomes the next one: the stages are to be spoken again.
    void ResetTurnAnnounced(uint32 platformMs);
    // The next-turn tracking back to none (a route restarted with its first announcement done).
    void ShortGuidanceReset();
    // The short reset, and the turn-announced state with it.
    void LongGuidanceReset(uint32 platformMs);
    bool IsTrusted() const { return (nFlags & eNotTrusted) == 0; }

    uint64 nLinkUUID = ~uint64(0);
    uint32 nRouteLinkIdx = 0xFFFFFFFFu;
    float fProgressRatio = 0.00001f;
    float fAzimuth = 0.00001f;
    pz::Vec2<int> ptOnLink{kNavNone, kNavNone};
    int32 nNearestPathLinkID = kNavNone;
    uint32 nPolylineSegment = 0;
    double dSpeedLimitMS = -1.0;
    uint8 nFlags = eNotTrusted;
    double ndProgressOnPolyline = -1.0;
    double dSpeedKmh = 0.0;
    pz::vector<DBReader::TLinkName> vLinkNames;
    pz::StringW strRegion;
    bool bLeftDriveSide = false;
    int32 nTunnel = 0, nRamp = 0, nMultiLane = 0, nCircular = 0;
    int32 nJoinedLink = 0;
    uint8 nDrawType = 0xFF;
    uint8 nNextDrawType = 0xFF;
    int32 nNextRamp = 0, nNextMultiLane = 0;
    int32 nNextTurnSegID = kNavNone;
    int32 nNextNextTurnSegID = -1;
    uint32 nDistToNextTurn = 0;
    int32 nDistBetweenTurns = kNavNone;
    int32 nDistFromTunnel = 0;
    int32 nPlainLeadIn = 0;
    int32 nLeadIn = 0;
    int32 nMajorJunction = 0;
    int32 nPhraserDistance = kNavNone;
    int32 nNextExitNumber = -1;
    int32 nHoldTurn = 0;
    int32 nHeldTurnSegID = kNavNone;
    int32 nTurnAnnouncedReset = 1;
    uint32 nTurnResetTimeMs;
    uint32 nLastAnnounceTimeMs = 0;
    int32 nRestrictedWarnPending = 0;
    int32 nNearStageDone = 0, nMidStageDone = 0, nFarStageDone = 0, nLaneHintDone = 0;
    int32 nFollowRoadSaid = 0, nFollowRoadSaidForTurn = 0;
    int32 nNewInstruction = 0;
    int32 nRestrictedNoticePending = 1;
    int32 nNoNextNextTurn = 0;
    uint8 nIntermediate = 0;
    uint8 nIntermediateBear = 0;
    uint8 nNextIntermediate = 0;
    uint8 nNextIntermediateFlag = 0;
    int32 nNavState = 0;
    int32 nRouteAnnounceState = 0;
    TUturnState uturn;
    uint8 bNextTurnFlag = 0, bNextNextTurnFlag = 0;
    int32 nNotifiedTurnSegID = kNavNone;
    int32 nProviderType = 3;
    pz::Time tLastAccepted;
};

struct TNavigationInfo {
    // No instruction (the next-turn type of none).
    static constexpr uint32 kNoInstruction = 0xEBAFF84Bu;

    // Every field not kept back to its reset value; the time-and-distance values are emptied in
    // place.
    void ResetAll();

    const IRDSigns* pNextSigns = nullptr;
    const IRDAbstractGeometry* pNextGeometry = nullptr;
    const IRDAbstractGeometry* pNextNextGeometry = nullptr;
    pz::vector<DBReader::TLinkName> vCurrentNames;
    pz::vector<DBReader::TLinkName> vNextNames;
    pz::vector<DBReader::TLinkName> vNextNextNames;
    pz::StringW strCurrentRegion;
    pz::StringW strNextRegion;      // kept
    uint32 nCurrentDrawType = 0;    // kept
    int32 nNextDrawType = 0;        // kept
    pz::shared_ptr<IRDTimeDistance> tdToIntermediate;
    pz::shared_ptr<IRDTimeDistance> tdToFinal;
    uint32 nNextTurnType = kNoInstruction;
    uint8 nNextTurnNumber = 0;
    uint8 nNextNextTurnNumber = 0;
    uint32 nNextNextTurnType = kNoInstruction;
    pz::shared_ptr<IRDTimeDistance> tdToNextTurn;
    pz::shared_ptr<IRDTimeDistance> tdBetweenTurns;
    int32 nNextExitNumber = -1;
    int32 nNextNextExitNumber = -1;
    bool bDestinationRestricted = false;
    bool bWaitingGPS = false;      // kept
    bool bLeftDriveSide = false;
    bool bWaitingRoute = true;     // kept
    int32 nLastPathLinkID = kNavNone;     // kept
    int32 nLastPolylineSegment = kNavNone; // kept
    pz::StringW strNextMessage;
    pz::StringW strNextNextMessage;
};
