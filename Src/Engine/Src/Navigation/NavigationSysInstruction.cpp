// The navigation status copied into the API navigation instruction.
#include <Engine/Navigation/NavigationSys.h>

#include <API/Position.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/ApiImpl/RoutePreferencesImpl.h>
#include <EventSource/DataTypes/MapMatchPosition.h>
#include <Routing/Description/RDTimeDistance.h>
#include <Routing/RoutingEngine.h>

#include <cmath>

namespace {

// Hands the status of one position to the API instruction object. The road being driven is written
// whether or not there is a route; turns, lanes, messages and destinations follow when the route
// is ready, and the position comes last. It reads what FillNavInfo left in m_navInfo and
// m_gpsInfo, so it has to run after the position was processed. The instruction id counts through
// the whole route and is split here into a leg and an index within that leg.
qor::TimeDistance ToApi(const pz::shared_ptr<IRDTimeDistance>& td)
{
    qor::TimeDistance out;
    if (td)
        td->Get(out);
    return out;
}

// A missing value reads as 0 s, so two missing ones compare as equal.
uint32 Seconds(const pz::shared_ptr<IRDTimeDistance>& td) { return td ? td->GetTimeS(IRDTimeDistance::ETDTAll) : 0; }

// The leg of instruction id j and the id that starts it. A leg whose recorded end does not lie
// past its start (an online answer can give one) ends the walk: it would never reach j.
void FindLeg(const pz::deque<TPathSegmentData>& segments, int32 j, int& leg, int32& begin)
{
    begin = 0;
    const int32 count = int32(segments.size());
    if (count == 0) {
        leg = j == 0 ? 0 : 1;
        return;
    }
    leg = 0;
    // end is the first id past the current leg. With legs ending at ids 4 and 9, id 7 gives leg 1
    // with begin 5. Id 5 still gives leg 0, because the caller counts from the id before it.
    int32 end = segments[0].m_legEnd + 1;
    while (end < j) {
        ++leg;
        // Past the last id there is no further leg end to read, so begin keeps the start of the
        // last leg found.
        if (end >= count)
            break;
        begin = end;
        const int32 next = segments[size_t(end)].m_legEnd + 1;
        if (next <= end)
            break;
        end = next;
    }
}

} // namespace

void CNavigationSys::FillNavigationInstruction(std::shared_ptr<qor::sense::IPosition> position,
                                               const esm::datatypes::IMapMatchPosition* match)
{
    // Without an instruction object there is nobody to fill the status in for.
    qorImpl::CNavigationInstruction* instruction = m_navInstruction;
    if (!instruction)
        return;
    using TInfo = qorImpl::CNavigationInstruction;
    instruction->SetCountryCodeISO(m_navInfo.strCurrentRegion, true);
    instruction->SetStreetName(m_navInfo.vCurrentNames, TInfo::eCurrent);
    instruction->SetRoadInformation(m_navInfo.vCurrentNames, TInfo::eCurrent);
    instruction->SetLeftDriveSide(m_navInfo.bLeftDriveSide);
    instruction->SetSpeedInMetersPerSecond(position ? float(position->getSpeed()) : 0.0f);

    if (RouteReady()) {
        instruction->SetCountryCodeISO(m_navInfo.strNextRegion, false);
        instruction->SetStreetName(m_navInfo.vNextNames, TInfo::eNext);
        instruction->SetRoadInformation(m_navInfo.vNextNames, TInfo::eNext);
        instruction->SetStreetName(m_navInfo.vNextNextNames, TInfo::eNextNext);
        instruction->SetRoadInformation(m_navInfo.vNextNextNames, TInfo::eNextNext);

        // A departure or waypoint marker shows the intermediate icon when the next waypoint is
        // not the final destination.
        const bool intermediate = Seconds(m_navInfo.tdToFinal) != Seconds(m_navInfo.tdToIntermediate);
        // Total times that differ mean another waypoint lies before the final destination. The
        // flag applies to the two marker types and not to real turns.
        const auto isMarker = [](uint32 type) { return type == kDepartureType || type == kWaypointReachedType; };
        instruction->SetNextTurnIconUsingTypeAndNumber(m_navInfo.nNextTurnType, m_navInfo.nNextTurnNumber,
                                                       isMarker(m_navInfo.nNextTurnType) && intermediate);
        instruction->SetNextNextTurnIconUsingTypeAndNumber(m_navInfo.nNextNextTurnType, m_navInfo.nNextNextTurnNumber,
                                                           isMarker(m_navInfo.nNextNextTurnType) && intermediate);

        const qor::TimeDistance toNext = ToApi(m_navInfo.tdToNextTurn);
        const qor::TimeDistance between = ToApi(m_navInfo.tdBetweenTurns);
        instruction->SetTDToNextTurn(toNext);
        // The instruction after the next lies both parts away: 300 m to the next and 120 m between
        // them make 420 m. The ratio cannot be added up like the other fields and is set to -1.0.
        qor::TimeDistance toNextNext;
        toNextNext.unrestrictedTime = toNext.unrestrictedTime + between.unrestrictedTime;
        toNextNext.restrictedTime = toNext.restrictedTime + between.restrictedTime;
        toNextNext.unrestrictedDistance = toNext.unrestrictedDistance + between.unrestrictedDistance;
        toNextNext.restrictedDistance = toNext.restrictedDistance + between.restrictedDistance;
        toNextNext.restrictedBeginEndRatio = -1.0;
        instruction->SetTDToNextNextTurn(toNextNext);

        qorImpl::CAbstractGeometry nextModel, nextNextModel;
        nextModel.Assign(m_navInfo.pNextGeometry);
        nextNextModel.Assign(m_navInfo.pNextNextGeometry);
        instruction->UpdateTurnsDetails(m_navInfo.nNextExitNumber, nextModel, m_navInfo.nNextNextExitNumber,
                                        nextNextModel);

        const bool pedestrian = int(m_RoutePtr->GetPreferences().GetTransportMode()) == 2;
        // Lanes are cleared explicitly, or those of an earlier position would stay on the
        // instruction.
        if (match && match->HasLanes() && !pedestrian)
            instruction->SetLaneInfo(match->GetLanes());
        else
            instruction->ClearLaneInfo();

        instruction->SetSignpostDetails(m_navInfo.pNextSigns, m_navInfo.strNextRegion);
        instruction->SetSignpostInformationInstruction(m_navInfo.pNextSigns);
        instruction->SetNavigationMessage(m_navInfo.strNextMessage, TInfo::eNext);
        instruction->SetNavigationMessage(m_navInfo.strNextNextMessage, TInfo::eNextNext);

        // During a hold nNextTurnSegID has already moved on, while the type and message in the
        // status belong to the held id. Using the held id keeps index and content together.
        const int32 j = m_gpsInfo.nHoldTurn ? m_gpsInfo.nHeldTurnSegID : m_gpsInfo.nNextTurnSegID;
        if (j == kNavNone || j < 0) {
            instruction->SetCurrentInstructionIndex(kNavNone);
        } else {
            int leg = 0;
            int32 begin = 0;
            FindLeg(*m_RoutePtr->GetPathSegmentObj(), j, leg, begin);
            instruction->SetCurrentSegmentIndex(leg);
            // The index is that of the instruction before j within its leg: for j = 7 and begin =
            // 5 it is 1. The result is negative only for j = 0; the index set earlier then stays,
            // or becomes 0 if there was none.
            if (j - 1 - begin >= 0)
                instruction->SetCurrentInstructionIndex(j - 1 - begin);
            else if (instruction->GetInstructionIndex() < 0)
                instruction->SetCurrentInstructionIndex(0);
        }

        instruction->SetTDToIntermediateDestination(ToApi(m_navInfo.tdToIntermediate));
        instruction->SetTDToFinalDestination(ToApi(m_navInfo.tdToFinal));
        qor::TimeDistance traveled;
        if (m_traveled) {
            traveled.unrestrictedDistance = uint32(std::round(std::fabs(m_traveled->distanceM)));
            // Whole seconds, cut off and not rounded: 2999 ms give 2 s.
            traveled.unrestrictedTime = uint32(m_traveled->timeMs / 1000);
        }
        traveled.restrictedBeginEndRatio = -1.0;
        instruction->SetTDTraveled(traveled);
    }

    // Set without a ready route too, so free driving also updates the position.
    instruction->SetCurrentPosition(position);
    if (m_RoutePtr)
        instruction->SetNavigationStatus(m_navInfo);
}
