// The navigation status records: their resets.
#include <Engine/Navigation/NavigationInfo.h>

#include <Platform/IO/Log.h>
#include <Routing/Description/RDTimeDistance.h>

// Tracks the pending U-turn announcement and puts the guidance records back to their starting
// values. Activation stores the time, raises the count and sets the pending flag; deactivation
// takes back only that flag, so time and count still tell how recent and how frequent U-turns
// were. The guidance resets nest: the long one runs the short one, then clears the turn's
// announcement stages.
void CGPSInfo::TUturnState::ActivateSpeak(const pz::Time& now)
{
    tLastActivation = now;
    ++nCount;
    bCanActivate = false;
    bSpeakPending = true;
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "I").LogA_("<%s><%s> Activate U-turn speak", "Navigation", __FUNCTION__);
}

void CGPSInfo::TUturnState::DeactivateSpeak()
{
    if (!bSpeakPending)
        return;
    bSpeakPending = false;
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "I").LogA_("<%s><%s> Deactivate U-turn speak", "Navigation", __FUNCTION__);
}

void CGPSInfo::ResetTurnAnnounced(uint32 platformMs)
{
    nTurnAnnouncedReset = 1;
    // The caller supplies the platform time, so this record reads no clock itself.
    nTurnResetTimeMs = platformMs;
    nNearStageDone = nMidStageDone = nFarStageDone = nLaneHintDone = 0;
}

void CGPSInfo::ShortGuidanceReset()
{
    nNextTurnSegID = kNavNone;
    nNotifiedTurnSegID = kNavNone;
    nHoldTurn = 0;
    nLastAnnounceTimeMs = 0;
    nNewInstruction = 0;
    nNoNextNextTurn = 0;
    nIntermediate = nIntermediateBear = nNextIntermediate = nNextIntermediateFlag = 0;
    nDistFromTunnel = 0;
    nDistToNextTurn = 0;
    nMajorJunction = 0;
    nPhraserDistance = kNavNone;
}

void CGPSInfo::LongGuidanceReset(uint32 platformMs)
{
    ShortGuidanceReset();
    ResetTurnAnnounced(platformMs);
    nFollowRoadSaidForTurn = 0;
}

// Leaves the waiting-for-route flag and the last path link alone, so a caller that needs those
// changed must do it separately.
void TNavigationInfo::ResetAll()
{
    pNextSigns = nullptr;
    pNextGeometry = pNextNextGeometry = nullptr;
    vCurrentNames.clear();
    vNextNames.clear();
    vNextNextNames.clear();
    strCurrentRegion.Empty();
    // The time and distance objects are reset in place and stay allocated; one that was not
    // produced is skipped.
    for (IRDTimeDistance* td : {tdToIntermediate.get(), tdToFinal.get(), tdToNextTurn.get(), tdBetweenTurns.get()})
        if (td)
            td->Reset();
    nNextTurnType = nNextNextTurnType = kNoInstruction;
    nNextTurnNumber = nNextNextTurnNumber = 0;
    nNextExitNumber = nNextNextExitNumber = -1;
    bDestinationRestricted = false;
    bLeftDriveSide = false;
    strNextMessage.Empty();
    strNextNextMessage.Empty();
}
