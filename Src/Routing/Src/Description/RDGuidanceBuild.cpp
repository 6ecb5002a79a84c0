// The guidance point of each route element while the elements are built: its coordinate, heading
// and direction, the direction chosen from the element's junction model and its analysis.
#include <Routing/Description/RDBuilder.h>

#include <Platform/Utils/System.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/RDAbstractGeometry.h>

namespace {

using G = IRDGuidanceDirection;
using D = CAGAnalyzeData;

// The model's drive side and the analysis both count 1 as right-hand traffic.
constexpr uint32 kRightHandTraffic = 1;

// The route arm went through the gap of a divided road: either joined-link marker of the map.
bool ThroughConnection(const TAGBBasicLinkAttribute& arm) { return arm.m_bJoined || arm.m_bLinkFlag3; }

} // namespace

// Fills data from the junction model. AddGuidanceDirection runs this before any of the questions
// below, since each of them reads its answer from the same data object.
void CRDGuidanceAnalysis::Analyze(CRDAbstractGeometry& model, CAGAnalyzeData& data, qor::ERouteTransportMode mode)
{
    model.AnalyzeAG(data, mode);
}

// Turns each question into one predicate of data, so the decision code can go through a
// replaceable analysis object instead of calling data directly.
bool CRDGuidanceAnalysis::Ask(EQuestion question, CAGAnalyzeData& data)
{
    switch (question) {
    case eCloserToBasicDirection:
        return data.RouteIsCloserToBasicDirection();
    case eCloserOrEqualToBasicDirection:
        return data.RouteIsCloserOrEqualToBasicDirection();
    case eNeedsLightClarification:
        return data.RouteNeedsLightClarification();
    case eCloseToUTurn:
        return data.RouteIsCloseToUTurn();
    case eCrossingIntersection:
        return data.RouteIsCrossingIntersection();
    case ePerpendicular:
        return data.RouteIsPerpendicular();
    case eExit:
        return data.IsExit(false);
    case eContinuation:
        return data.IsContinuation(false);
    case eSlopeManoeuvre:
        return data.RouteHasSlopeManouevre();
    case eBifurcationGeometry:
        return data.RouteHasBifurcationGeometry();
    }
    // A value outside the listed questions is answered with no.
    return false;
}

// variation is an output: the caller presets it to eVariationNone and reads it only when the
// answer is true.
bool CRDGuidanceAnalysis::Is3Fork(CAGAnalyzeData& data, CAGAnalyzeData::EDirectionVariation& variation)
{
    return data.RouteIs3Fork(variation);
}

CAGAnalyzeData::EDirectionVariation CRDGuidanceAnalysis::GetRouteVariation(CAGAnalyzeData& data, bool strict)
{
    return data.GetRouteVariationToBasicDirection(strict);
}

// The two arms are not interchangeable: the side street is asked about itself in relation to the
// arm the route takes.
bool CRDGuidanceAnalysis::GuidanceRelevantStreet(const TAGBBasicLinkAttribute& street,
                                                 const TAGBBasicLinkAttribute& route, qor::ERouteTransportMode mode)
{
    return street.GuidanceRelevantStreet(route, false, mode);
}

// Needs the element's links and junction model in place. An anchor type of 2 takes the point from
// a segment's waypoint, and any other type takes it from the end of the element and leaves the
// direction to AddGuidanceDirection. A null element is asserted and still reported as true.
bool CRDBuilder::AddGuidance(CRDSegment* segment, CRDRouteElement* element, bool departure)
{
    if (!element) {
        pz::System::Assert(false, "pRouteElement != nullptr", PZ_FUNC_NAME, __FILE__, __LINE__);
        return true;
    }
    CRDGuidance& guidance = element->m_guidance;
    const CRDAbstractGeometry& model = guidance.m_abstractGeometry;
    CCoordinate chosen;
    bool result = true;
    if (model.m_anchorType == 2) {
        const IRouteWaypoint* waypoint =
            segment ? (departure ? segment->m_departure.get() : segment->m_destination.get()) : nullptr;
        if (waypoint) {
            chosen.Assign(waypoint->GetCoordinateOnLink());
            double heading = waypoint->GetHeadingOnLink();
            // Leaving by a U-turn reverses the heading. Adding 360 below -180 keeps the result in
            // range: 90 becomes -90, while -30 becomes -210 and then 150.
            if (departure && m_bUTurnAtWaypoint) {
                heading -= 180.0;
                if (heading < -180.0)
                    heading += 360.0;
            }
            guidance.m_heading = heading;
        } else {
            pz::System::Assert(false, "pWaypoint != nullptr", PZ_FUNC_NAME, __FILE__, __LINE__);
        }
        // Set even when no waypoint was found; the heading then keeps its previous value.
        guidance.m_guidanceDirection.m_eDirection = departure ? G::EDDeparture : G::EDArrival;
    } else {
        // The guidance point lies where the element ends, so its coordinate is the last shape
        // point of the last link.
        const IRDRouteLink* last = element->m_routeLinks.empty() ? nullptr : element->m_routeLinks.back().get();
        if (last && !last->GetGeometryRaw().empty())
            chosen.Assign(*last->GetGeometryRaw().back());
        else
            pz::System::Assert(false, "!pRouteElement->GetRouteLinks().empty()", PZ_FUNC_NAME, __FILE__, __LINE__);
        guidance.m_heading = model.m_entryHeading;
        result = AddGuidanceDirection(guidance.m_guidanceDirection, element);
    }
    // Shared by both branches. Without a waypoint or geometry this assigns the coordinate as it
    // was default-constructed.
    guidance.m_coordinate.Assign(chosen);
    return result;
}

// The sources are tried in a fixed order and the first that applies ends the search: roundabout,
// ferry or car train, a direction already forced in the model, and only then the analysis of the
// junction.
bool CRDBuilder::AddGuidanceDirection(CRDGuidanceDirection& direction, CRDRouteElement* element)
{
    if (!element) {
        pz::System::Assert(false, "pRouteElement != nullptr", PZ_FUNC_NAME, __FILE__, __LINE__);
        return true;
    }
    CRDAbstractGeometry& model = element->m_guidance.m_abstractGeometry;

    if (model.m_anchorType == 1) {
        // Only the last item decides. An empty list or a null last item gives -1, which ends in
        // the assertion below and leaves the direction unchanged.
        const int32 arrow = model.m_items.empty() || !model.m_items.back() ? -1 : model.m_items.back()->GetArrowType();
        if (arrow == 1) {
            switch (model.m_roundaboutKind) {
            case 0:
            case 1:
                direction.m_eDirection = G::EDRoundaboutExit;
                break;
            case 3:
                // A roundabout passed like a plain junction turns to the traffic side.
                direction.m_eDirection = model.m_driveSide == kRightHandTraffic ? G::EDRight : G::EDLeft;
                break;
            default:
                direction.m_eDirection = G::EDStraight;
                break;
            }
            // Stored for every roundabout kind under arrow type 1, including those announced as a
            // plain turn or as straight on.
            direction.m_nRoundaboutExit = model.m_roundaboutExit;
        } else if (arrow == 2) {
            direction.m_eDirection =
                model.m_driveSide == kRightHandTraffic ? G::EDRoundaboutRight : G::EDRoundaboutLeft;
        } else {
            pz::System::Assert(false, "arrow type 1 or 2", PZ_FUNC_NAME, __FILE__, __LINE__);
        }
        return true;
    }
    // Boarding a ferry is announced whatever the junction says.
    if (model.m_ferryAccess == 2) {
        direction.m_eDirection = G::EDFerry;
        return true;
    }
    if (model.m_ferryAccess == 4) {
        direction.m_eDirection = G::EDCarTrain;
        return true;
    }
    // A forced direction is taken as it is, and the analysis is not run.
    if (model.m_forcedDirection != G::EDNone) {
        direction.m_eDirection = model.m_forcedDirection;
        return true;
    }

    // Declared at function level because the reference may bind to it and is used until the end of
    // the function.
    CRDGuidanceAnalysis real;
    CRDGuidanceAnalysis& analysis = m_pGuidanceAnalysis ? *m_pGuidanceAnalysis : real;
    D data;
    // Analysed as for a car whatever the preferences say; their transport mode enters only further
    // down, when side streets are weighed.
    analysis.Analyze(model, data, qor::ERouteTransportMode_Car);
    // Straight is the fallback: a branch that finds no matching variation leaves it in place.
    G::EDirection chosen = G::EDStraight;
    using Q = CRDGuidanceAnalysis;
    switch (data.m_eBasicDirection) {
    case D::eRight:
    case D::eLeft: {
        const bool right = data.m_eBasicDirection == D::eRight;
        // A route close to the basic direction is a normal or half turn. Otherwise the side it
        // deviates to decides: with a basic direction of right, a deviation to the right gives a
        // sharp right and one to the left a half right. Left mirrors this.
        if (analysis.Ask(Q::eCloserToBasicDirection, data)) {
            const bool light = analysis.Ask(Q::eNeedsLightClarification, data);
            chosen = right ? (light ? G::EDHalfRight : G::EDRight) : (light ? G::EDHalfLeft : G::EDLeft);
        } else {
            const D::EDirectionVariation v = analysis.GetRouteVariation(data, false);
            if (v == D::eVariationRight)
                chosen = right ? G::EDSharpRight : G::EDHalfLeft;
            else if (v == D::eVariationLeft)
                chosen = right ? G::EDHalfRight : G::EDSharpLeft;
        }
        break;
    }
    case D::eBack: {
        const int slot = data.m_nRouteEndSlot;
        // End slot 7 counts as back on the left and 5 as back on the right; any other slot is a
        // full U-turn.
        if (slot == 7 || slot == 5) {
            const bool left = slot == 7;
            if (ThroughConnection(data.m_routeOutAttr) && analysis.Ask(Q::eCloseToUTurn, data)) {
                chosen = left ? G::EDLeftLeft : G::EDRightRight;
                // Of the outcomes for going back, only this double turn is also handed to the
                // model.
                model.SetForcedGDDirection(chosen, data);
            } else {
                chosen = left ? G::EDSharpLeft : G::EDSharpRight;
            }
        } else {
            // The U-turn goes towards the oncoming side: left in right-hand traffic, right
            // otherwise.
            chosen = data.m_eDriveSide == kRightHandTraffic ? G::EDUTurnLeft : G::EDUTurnRight;
        }
        break;
    }
    case D::eAhead: {
        D::EDirectionVariation fork = D::eVariationNone;
        // The three-way fork is tested first and settles the matter: with no variation the result
        // stays straight, and none of the later tests is asked.
        if (analysis.Is3Fork(data, fork)) {
            if (fork == D::eVariationRight)
                chosen = G::EDBearRight;
            else if (fork == D::eVariationLeft)
                chosen = G::EDBearLeft;
        } else if (analysis.Ask(Q::eCrossingIntersection, data)) {
            chosen = G::EDStraight;
        } else if (analysis.Ask(Q::ePerpendicular, data) && analysis.Ask(Q::eCloserToBasicDirection, data)) {
            chosen = G::EDStraight;
        } else {
            const qor::ERouteTransportMode mode = m_pPreferences
                                                      ? qor::ERouteTransportMode(m_pPreferences->GetTransportMode())
                                                      : qor::ERouteTransportMode_Car;
            const uint32 forkType = model.m_basicForkType;
            // The variation is measured strictly except for fork types 3 and 6. The same value
            // serves both side street tests below.
            const D::EDirectionVariation v = analysis.GetRouteVariation(data, forkType != 3 && forkType != 6);
            // A bend alone is not enough: the street on the left must matter for guidance and the
            // route must deviate to the right, away from it. The next branch is the mirror image.
            if (data.m_bHasLeft && analysis.GuidanceRelevantStreet(data.m_leftAttr, data.m_routeOutAttr, mode) &&
                v == D::eVariationRight) {
                // Fork type 6 is announced as an exit even if the analysis sees none.
                chosen = analysis.Ask(Q::eExit, data) || forkType == 6 ? G::EDExitRight : G::EDBearRight;
            } else if (data.m_bHasRight &&
                       analysis.GuidanceRelevantStreet(data.m_rightAttr, data.m_routeOutAttr, mode) &&
                       v == D::eVariationLeft) {
                chosen = analysis.Ask(Q::eExit, data) || forkType == 6 ? G::EDExitLeft : G::EDBearLeft;
            } else if (mode != qor::ERouteTransportMode_Pedestrian &&
                       (!analysis.Ask(Q::eCloserOrEqualToBasicDirection, data) ||
                        !analysis.Ask(Q::eContinuation, data) || forkType == 5 || forkType == 6)) {
                // A single side street keeps the route to the other side.
                if (data.m_bHasLeft && !data.m_bHasRight && model.m_accessChange == 0)
                    chosen = G::EDBearRight;
                else if (data.m_bHasRight && !data.m_bHasLeft && model.m_accessChange == 0)
                    chosen = G::EDBearLeft;
            } else if (!analysis.Ask(Q::eSlopeManoeuvre, data) && !analysis.Ask(Q::eBifurcationGeometry, data)) {
                // Reached by pedestrians, and by other modes only if the route keeps at least as
                // close to the basic direction, is a continuation and the fork type is neither 5
                // nor 6.
                chosen = G::EDStraight;
            } else {
                // Asked again without strictness, because a side has to be named here; anything
                // but a left variation, none included, bears right.
                chosen = analysis.GetRouteVariation(data, false) == D::eVariationLeft ? G::EDBearLeft : G::EDBearRight;
            }
        }
        // Runs once the choice is final, and for every outcome of this case, straight included.
        model.SetForcedGDDirection(chosen, data);
        break;
    }
    default:
        pz::System::Assert(false, "basic direction 0..3", PZ_FUNC_NAME, __FILE__, __LINE__);
        break;
    }
    // After an unknown basic direction this writes the straight fallback.
    direction.m_eDirection = chosen;
    return true;
}
