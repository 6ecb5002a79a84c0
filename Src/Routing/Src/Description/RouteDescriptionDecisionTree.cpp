// The decision tree's backward walk over the calculation links and its rules.
#include <Routing/Description/RouteDescriptionDecisionTree.h>

#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/RDAbstractGeometry.h>

#include <cmath>

namespace {

// Decides, from the end of the route back to its start, which junction models stay as manoeuvres
// and which are dropped or joined with a neighbour. Process runs the walk and then writes the
// distances, while EvaluateAG judges one junction through the questions of m_pAnalysis. The
// direction of the walk matters, because a verdict depends on state left by junctions further
// along the route: m_lastGuided, m_pendingSlope, m_intermediateCount and the direction and exit
// flag of the last kept one. Positions are indices into the route's calculation links, so that
// deque must not gain or lose links during a run.
typedef CRDDecisionAnalysis A;
typedef TRDDecisionFlags F;

// Route flag that keeps dropped junction models attached with their removed mark.
constexpr uint8 kRouteFlagKeepRemoved = 2;
// Farthest two junctions may lie apart to form one manoeuvre, and to fold one into the next turn.
constexpr uint32 kJoinDistanceM = 15;
constexpr uint32 kPedestrianJoinDistanceM = 150;
constexpr uint32 kFoldDistanceM = 100;
// Side streets are counted this far back from the last kept junction (after an exit: further,
// less so on minor roads).
constexpr uint32 kStreetLookBackM = 50;
constexpr uint32 kExitLookBackM = 300;
constexpr uint32 kMinorExitLookBackM = 100;
// Headings further apart than this make a U-turn through the gap of a divided road.
constexpr double kUTurnHeadingDiff = 167.5;
// Largest spread of the route angle at which SharpenAGSlots still tries to resolve slot
// boundaries; exactly 22.5 still qualifies.
constexpr double kSharpenSpreadLimit = 22.5;

int ClassOf(const TAGBBasicLinkAttribute& a) { return int(a.m_eClass); }

} // namespace

// Questions go through m_pAnalysis, which starts out pointing at this object's own m_realAnalysis,
// so the pointer is valid only as long as this tree exists.
CRDDecisionTree::CRDDecisionTree(CDBTools* tools, CBaseRoute* route, CAGBuilder* builder,
                                 IRoutePreferencesData* preferences, IRouteWaypointData*,
                                 IRouteProgressData* progress, CLinkDD*)
    : m_pRoute(route), m_pAGBuilder(builder), m_pDBTools(tools), m_pPreferences(preferences),
      m_pProgress(progress), m_realAnalysis(builder, tools), m_pAnalysis(&m_realAnalysis)
{
}

// Fetches the route's own deque on first use and keeps a pointer to it, so changes made through
// the result reach the route itself.
pz::deque<IRCLink*>& CRDDecisionTree::Links() const
{
    if (!m_pLinks)
        m_pLinks = &m_pRoute->GetRouteCalculationLinks();
    return *m_pLinks;
}

CRCLink* CRDDecisionTree::LinkAt(TPosition position) const
{
    pz::deque<IRCLink*>& links = Links();
    if (position >= links.size())
        return nullptr;
    return static_cast<CRCLink*>(links[position]);
}

// Only the last model of a link is considered. Null covers a position out of range as well as a
// link without models, so callers need a single check.
CRDAbstractGeometry* CRDDecisionTree::JunctionAt(TPosition position) const
{
    const CRCLink* link = LinkAt(position);
    if (!link || !link->m_pAbstractGeometries || link->m_pAbstractGeometries->empty())
        return nullptr;
    return link->m_pAbstractGeometries->back();
}

void CRDDecisionTree::ReleaseJunctionAt(TPosition position)
{
    if (CRCLink* link = LinkAt(position))
        link->ReleaseAbstractGeometry(true);
}

qor::ERouteTransportMode CRDDecisionTree::TransportMode() const
{
    return m_pPreferences ? qor::ERouteTransportMode(m_pPreferences->GetTransportMode())
                          : qor::ERouteTransportMode_Car;
}

// Sums the links after position up to and including reference, walking back: for 4 and 7 these are
// links 7, 6 and 5. It stops once the sum passes limit, so a result above limit means only too far
// and is not the full distance. The link at position is left out, since a junction lies at the end
// of its link.
uint32 CRDDecisionTree::DistanceBetween(TPosition position, TPosition reference, uint32 limit, bool* waypoint)
{
    uint32 sum = 0;
    if (waypoint)
        *waypoint = false;
    for (TPosition i = reference; i != kNone && i > position; --i) {
        const CRCLink* link = LinkAt(i);
        if (!link)
            break;
        // The waypoint link's length is not added, so the sum can look short here; a caller that
        // passes the flag has to test it as well as the distance.
        if (waypoint && link->HasWaypoint()) {
            *waypoint = true;
            return sum;
        }
        sum += link->GetLengthM();
        if (sum > limit)
            return sum;
    }
    return sum;
}

// Covers the same links as DistanceBetween. A link whose attributes cannot be obtained counts as a
// failure, while an empty range gives true.
bool CRDDecisionTree::AllIntersectionLinks(TPosition position, TPosition reference)
{
    for (TPosition i = reference; i != kNone && i > position; --i) {
        const CRCLink* link = LinkAt(i);
        TAGBLinkAttribute attribute;
        if (!link || !m_pAnalysis->GetLinkAttribute(attribute, *link) || !F::IntersectionLink(attribute))
            return false;
    }
    return true;
}

void CRDDecisionTree::CountStreet()
{
    // The count stops at 255 instead of wrapping to 0, which EvaluateAG would read as no street in
    // between.
    if (m_intermediateCount < 255)
        ++m_intermediateCount;
}

// Returns false only when the walk was aborted; the distances are then left unwritten and the
// models judged so far stay changed.
bool CRDDecisionTree::Process()
{
    if (!ProcessAbstractGeometry())
        return false;
    // The distances count removed-marked models, so one pass writes them before deleting those.
    WriteDistances(!(m_pRoute->GetVerbose() & kRouteFlagKeepRemoved));
    return true;
}

// Walks from the last link to the first, keeping i in step with the iterator, because the rules
// work with positions.
bool CRDDecisionTree::ProcessAbstractGeometry()
{
    pz::deque<IRCLink*>& links = Links();
    m_lastGuided = kNone;
    m_pendingSlope = kNone;
    TPosition i = links.size();
    for (auto it = links.end(); it != links.begin();) {
        --it;
        --i;
        if (m_pProgress && m_pProgress->IsAbortOperation())
            return false;
        CRCLink* link = static_cast<CRCLink*>(*it);
        if (!link->m_pAbstractGeometries || link->m_pAbstractGeometries->empty()) {
            // A link without a junction still records how many streets have been counted between
            // it and the next kept manoeuvre.
            link->m_nDecisionMark = m_intermediateCount;
            continue;
        }
        CRDAbstractGeometry* junction = link->m_pAbstractGeometries->back();
        // Kind 2 is excluded here and again in EvaluateAG, so such a roundabout goes through the
        // ordinary rules.
        const bool keptRoundabout = junction->GetAnchorType() == 1 && junction->m_roundaboutKind != 2;
        if (!link->HasWaypoint() && junction->GetItems().size() < 2 && junction->GetAnchorType() != 2 &&
            junction->m_ferryAccess == 0 && junction->m_accessChange == 0 && !keptRoundabout) {
            link->m_nDecisionMark = m_intermediateCount;
            // EvaluateAG looks the junction up afresh, so it returns at once if this release
            // leaves the link without a model.
            link->ReleaseAbstractGeometry(false);
        }
        EvaluateAG(i);
    }
    return true;
}

// Judges one junction in stages: direction and fork rules, joining with the next junction, folding
// into the next turn, slot clean-up, then removal or keeping. removable carries the verdict and
// shortcut says whether folding may still be tried. A false result means only that there was no
// junction to judge.
bool CRDDecisionTree::EvaluateAG(TPosition position)
{
    CRDAbstractGeometry* junction = JunctionAt(position);
    if (!junction)
        return false;
    CRCLink* link = LinkAt(position);
    if (junction->GetAnchorType() == 2 || (junction->GetAnchorType() == 1 && junction->m_roundaboutKind != 2) ||
        junction->m_ferryAccess != 0) {
        // These junctions stay without being asked about. The mark takes the old count before the
        // reset, since the streets counted so far belong to the manoeuvre further along.
        link->m_nDecisionMark = m_intermediateCount;
        m_lastGuidedIsExit = false;
        m_lastGuidedDirection = 0;
        m_intermediateCount = 0;
        DiscardAG();
        return true;
    }

    const qor::ERouteTransportMode mode = TransportMode();
    bool removable = true;
    bool shortcut = false;
    bool slopeMark = false;
    CAGAnalyzeData data;
    m_pAnalysis->Analyze(*junction, data, mode);
    // This is a copy, so d keeps the direction found first even when a later analysis rewrites the
    // record; m_lastGuidedDirection is taken from it.
    const CAGAnalyzeData::EBasicDirection d = data.m_eBasicDirection;
    const uint32 f = junction->m_basicForkType;
    const auto ask = [&](A::EQuestion q) { return m_pAnalysis->Ask(q, *junction, data); };

    if (d != CAGAnalyzeData::eAhead) {
        if (f == 0 && !ask(A::eHasNearbyStreets) && !ask(A::eHasAmbiguity) && !ask(A::eHasStraightStreet) &&
            !ask(A::eRouteIsTShape)) {
            // A turn without competing streets is dropped unless the drawn route contradicts it:
            // it leads back, or a left turn projects to the right or a right turn to the left.
            if (ask(A::eHasGuidanceRelevantStreets) &&
                (d == CAGAnalyzeData::eBack || (d == CAGAnalyzeData::eLeft && ask(A::eRouteIsProjectedTowardsRight)) ||
                 (d == CAGAnalyzeData::eRight && ask(A::eRouteIsProjectedTowardsLeft))))
                removable = false;
            shortcut = true;
        } else if (f != 0 && !F::Slope(data.m_routeInAttr)) {
            // EvaluateFork asks for guidance-relevant streets first and answers true without any.
            removable = EvaluateFork(position, junction, data, false);
            shortcut = true;
        } else {
            shortcut = true;
            if (!ask(A::eRouteIsDominantSlope)) {
                removable = false;
            } else if (!link->HasWaypoint()) {
                // A dominant slip road is judged removable, but its model stays attached as
                // provisional, because the junction before it may still join with it. The next
                // junction judged either uses it up or has DiscardAG delete it.
                slopeMark = true;
                m_pendingSlope = position;
            }
        }
    } else {
        if (f != 0) {
            removable = EvaluateFork(position, junction, data, true);
            shortcut = true;
        } else if (ask(A::eHasNearbyStreets)) {
            shortcut = false;
            const int domination = m_pAnalysis->GetRouteDomination(*junction, data);
            // A lower domination speaks for guidance: 2 keeps the junction, 3 keeps it only if it
            // is ambiguous and not closer to straight, and 4 lets it go.
            if (domination <= 2 ||
                (domination == 3 && ask(A::eHasAmbiguity) && !ask(A::eRouteIsCloserToStraight)))
                removable = false;
        } else if (ask(A::eRouteEntersTPriority) || ask(A::eRouteLeavesTurningPriorityStrict)) {
            removable = false;
            shortcut = false;
        } else if (ask(A::eRouteCrossPriorityShifted)) {
            removable = false;
            shortcut = true;
        } else {
            shortcut = true;
        }
        // Runs for junctions kept by the rules above too, since moving a slot can improve their
        // model; only a removable one can have its verdict changed by it.
        SharpenAGSlots(junction, data, removable);
    }

    // Concatenation with the next junction down the route.
    if (mode == qor::ERouteTransportMode_Pedestrian)
        shortcut = shortcut && !removable;
    else if (removable && ask(A::eRouteIsSlope))
        shortcut = false;
    else if (m_intermediateCount != 0)
        shortcut = shortcut && !removable;
    else if (GetAGForConcatenation(position))
        removable = false;
    else
        shortcut = shortcut && !removable;
    // In the branches above shortcut survives only where removable is false, so this step can drop
    // a junction that was to be kept but cannot rescue one already given up.
    if (shortcut)
        removable = CanRemoveFromConcatenation(position);

    // The record describes the arms before the deletion, so it has to be rebuilt before
    // AddIntermediateLinks or SetExit reads it.
    if (SimplifyAGSlots(junction, data))
        m_pAnalysis->Analyze(*junction, data, mode);
    if (removable)
        removable = CanRemoveFromAccessChange(junction);
    // A provisional slip road lasts for one judged junction. By now this one has had its chance to
    // join with it, so it goes, unless this junction is itself the new provisional one.
    if (!slopeMark)
        DiscardAG();

    if (removable) {
        // Must come before the release, because the exit question needs the junction model.
        AddIntermediateLinks(position, data);
        if (m_pRoute->GetVerbose() & kRouteFlagKeepRemoved) {
            junction->m_removed = 1;
        } else if (m_pendingSlope == kNone) {
            // A minor fork on a major road still ends the stretch whose distance is written; the
            // clean-up after the distances deletes it.
            if (f == 1 && ClassOf(data.m_routeInAttr) <= 3)
                junction->m_removed = 1;
            else
                ReleaseJunctionAt(position);
        }
        // Dropping a junction normally ends the chance to join with the last kept one. If the
        // route both enters and leaves over intersection links it is still crossing the same
        // junction area, so the partner stays available.
        if (!(F::IntersectionLink(data.m_routeInAttr) && F::IntersectionLink(data.m_routeOutAttr)))
            m_lastGuided = kNone;
        return true;
    }

    // The count starts again because streets further upstream are counted towards this manoeuvre,
    // now the next one ahead of them.
    m_intermediateCount = 0;
    m_lastGuidedDirection = int32(d);
    // A kept junction is no longer provisional: a later DiscardAG must not delete it.
    if (m_pendingSlope == position)
        m_pendingSlope = kNone;
    bool changed = false;
    const bool exit = m_pAnalysis->SetExit(*junction, data, changed);
    if (exit && changed) {
        // SetExit altered the model, so its slots are adjusted first and then analysed; the other
        // way round the record would describe the old slots.
        m_pAnalysis->AdjustAGSlots(*junction, F::Slope(data.m_routeInAttr));
        m_pAnalysis->Analyze(*junction, data, mode);
    }
    // The exit flag is set only when the route still goes ahead after the new analysis;
    // AddIntermediateLinks then counts passed exits instead of side streets.
    m_lastGuidedIsExit = exit && data.m_eBasicDirection == CAGAnalyzeData::eAhead;
    // A junction with a forced direction is not offered as a partner, so a combined manoeuvre does
    // not grow by a third junction.
    m_lastGuided = junction->m_forcedDirection == IRDGuidanceDirection::EDNone ? position : kNone;
    return true;
}

// Returns true when the fork can be dropped. Types 4, 5 and 6 are kept as soon as relevant streets
// exist; the others depend on how clearly the route dominates.
bool CRDDecisionTree::EvaluateFork(TPosition, CRDAbstractGeometry* model, CAGAnalyzeData& data, bool allowForkShortcut)
{
    const auto ask = [&](A::EQuestion q) { return m_pAnalysis->Ask(q, *model, data); };
    if (!ask(A::eHasGuidanceRelevantStreets))
        return true;
    const uint32 f = model->m_basicForkType;
    if (f == 4 || f == 5 || f == 6)
        return false;
    if ((model->m_mapForkType == 1 || model->m_mapForkType == 4) && m_pAnalysis->GetMapFormatLevel() == 2)
        return false;
    if (allowForkShortcut) {
        // With a domination of 3 a type 2 fork is dropped, with 2 it is kept.
        if (f == 2)
            return m_pAnalysis->GetRouteDomination(*model, data) > 2;
        if (f == 1)
            return ask(A::eRouteIsDominantRampPass);
    }
    // A dominant route needs only to be closer to straight by the strict test; otherwise it has to
    // be really straight.
    if (m_pAnalysis->GetRouteDomination(*model, data) > 3)
        return ask(A::eRouteIsCloserToStraightStrict);
    return ask(A::eRouteIsRealStraight);
}

// Tries to move one arm to a neighbouring slot so that the drawing separates it better, then
// revises the verdict. The steps run in order: angular ambiguity, slot boundaries, shift; a step
// that finds nothing passes on to the next one allowed. eRevise has no block of its own and just
// falls through to the end.
void CRDDecisionTree::SharpenAGSlots(CRDAbstractGeometry* model, CAGAnalyzeData& data, bool& removable)
{
    enum EStep { eResolve, eBoundaries, eShift, eRevise };
    const bool entered = removable;
    const bool fork = model->m_basicForkType != 0;
    uint8 arm = 255;
    int8_t shift = 0;
    bool sharpen = true;
    bool boundaries = true;
    EStep step = eResolve;
    if (entered) {
        m_pAnalysis->CanSharpenAGSlots(*model, data, sharpen, boundaries, fork);
        step = sharpen ? eResolve : (boundaries ? eBoundaries : eRevise);
    } else if (fork) {
        // A fork that is already kept is left as it is drawn.
        return;
    }
    if (step == eResolve)
        step = m_pAnalysis->ResolveAngularAmbiguity(*model, data, arm, shift) ? eShift
                                                                              : (boundaries ? eBoundaries : eRevise);
    if (step == eBoundaries)
        step = data.m_dRouteAngleSpread <= kSharpenSpreadLimit &&
                       m_pAnalysis->Ask(A::eHasGuidanceRelevantStreets, *model, data) &&
                       m_pAnalysis->GetRouteDomination(*model, data) <= 5 &&
                       m_pAnalysis->ResolveSlotBoundaries(*model, data, arm, shift, true)
                   ? eShift
                   : eRevise;
    if (step == eShift && arm < model->m_items.size() && model->m_items[arm]) {
        CRDAbstractGeometryItem& item = *static_cast<CRDAbstractGeometryItem*>(model->m_items[arm]);
        // Slots run from 1 to 12 like a clock face, and the added 12 keeps the remainder positive.
        // Slot 12 shifted by 1 gives 1, and slot 1 shifted by -1 gives 0, which is stored as 12.
        const int slot = ((int(item.m_endSlot) + shift) % 12 + 12) % 12;
        item.m_endSlot = uint8(slot == 0 ? 12 : slot);
        item.m_endSlot2 = 255;
        m_pAnalysis->Analyze(*model, data, qor::ERouteTransportMode_Car);
    }
    // A junction kept on entry stays kept, whatever the new analysis says.
    if (!entered)
        return;
    if (TransportMode() != qor::ERouteTransportMode_Pedestrian) {
        // If the shift or a fresh look at the record no longer shows the route going ahead, the
        // junction has to be kept after all.
        removable = data.m_eBasicDirection == CAGAnalyzeData::eAhead;
        return;
    }
    const auto close = [&](bool present, const TAGBBasicLinkAttribute& street) {
        return present && !F::Secondary(street) &&
               CAGAnalyzeData::GetClassDiff(street.m_eClass, data.m_routeInAttr.m_eClass) <= 2;
    };
    const bool left = close(data.m_bHasLeft, data.m_leftAttr);
    // For pedestrians the junction is kept only when streets lie on both sides, neither is
    // secondary and both are within two classes of the route's own.
    removable = !(close(data.m_bHasRight, data.m_rightAttr) && left);
}

// Removes arms the analysis finds discardable. They are marked first and deleted together, so the
// loop does not change the list it walks. True tells the caller that its record is out of date.
bool CRDDecisionTree::SimplifyAGSlots(CRDAbstractGeometry* model, const CAGAnalyzeData& data)
{
    // The question takes a writable record; the analysis reads it only.
    CAGAnalyzeData& record = const_cast<CAGAnalyzeData&>(data);
    if (m_pAnalysis->Ask(A::eRouteNeedsLightClarification, *model, record))
        return false;
    bool marked = false;
    for (IRDAbstractGeometryItem* item : model->m_items) {
        if (!item || item->GetShapeType() == 0)
            continue;
        CRDAbstractGeometryItem& arm = *static_cast<CRDAbstractGeometryItem*>(item);
        if (m_pAnalysis->StreetIsDiscardable(*model, data, arm.m_linkAttr, int8_t(arm.m_beginSlot))) {
            // 255 lies outside the slots 1 to 12 and serves as the mark DeleteAllMarkedSlots acts
            // on.
            arm.m_beginSlot = 255;
            marked = true;
        }
    }
    return marked && model->DeleteAllMarkedSlots();
}

// Joins the junction at position with the one that follows it on the route into a single
// manoeuvre. c is passed first and survives, r is passed second and loses its model. Checks come
// before changes, so a false result leaves both models in place.
bool CRDDecisionTree::GetAGForConcatenation(TPosition position)
{
    const bool pending = m_pendingSlope != kNone;
    // A provisional slip road lies nearer than the last kept junction, so it is tried first.
    const TPosition reference = pending ? m_pendingSlope : m_lastGuided;
    // A junction is never joined with itself.
    if (reference == kNone || reference <= position)
        return false;
    CRDAbstractGeometry* c = JunctionAt(position);
    CRDAbstractGeometry* r = JunctionAt(reference);
    if (!c || !r)
        return false;
    const uint32 limit =
        TransportMode() == qor::ERouteTransportMode_Pedestrian ? kPedestrianJoinDistanceM : kJoinDistanceM;
    bool waypoint = false;
    // Exactly at the limit still joins: 15 m does, 16 m does not. A waypoint in between prevents
    // it, as guidance has to stop there.
    if (DistanceBetween(position, reference, limit, &waypoint) > limit || waypoint)
        return false;

    CAGAnalyzeData dc, dr;
    m_pAnalysis->Analyze(*c, dc, qor::ERouteTransportMode_Car);
    m_pAnalysis->Analyze(*r, dr, qor::ERouteTransportMode_Car);
    const CAGAnalyzeData::EBasicDirection bc = dc.m_eBasicDirection, br = dr.m_eBasicDirection;
    const bool sameSide = (br == CAGAnalyzeData::eLeft && bc == CAGAnalyzeData::eLeft) ||
                          (br == CAGAnalyzeData::eRight && bc == CAGAnalyzeData::eRight);

    // A slip road leading into a turn to the same side adds no manoeuvre of its own when its other
    // streets are restricted, so c alone stands for both without a forced direction.
    if (F::Slope(dr.m_routeInAttr) && m_pAnalysis->Ask(A::eAllConnectedStreetsAreRestricted, *r, dr) && sameSide) {
        if (pending)
            return false;
        ReleaseJunctionAt(reference);
        JoinAG(position);
        return true;
    }

    IRDGuidanceDirection::EDirection forced;
    // The difference is brought into -180 to 180: entry 350 and exit 10 give 340, which becomes
    // -20, a small bend and not a turn back.
    double h = c->m_entryHeading - r->m_exitHeading;
    if (h > 180.0)
        h -= 360.0;
    else if (h < -180.0)
        h += 360.0;
    if (std::fabs(h) > kUTurnHeadingDiff && dr.m_routeOutAttr.m_bMultiply && dc.m_routeInAttr.m_bMultiply &&
        AllIntersectionLinks(position, reference)) {
        // Each variation is asked at most once.
        int vr = -1, vc = -1;
        const auto varR = [&]() {
            if (vr < 0)
                vr = int(m_pAnalysis->GetRouteVariation(*r, dr, true));
            return vr;
        };
        const auto varC = [&]() {
            if (vc < 0)
                vc = int(m_pAnalysis->GetRouteVariation(*c, dc, true));
            return vc;
        };
        // A U-turn needs both halves to bend to the same side, either as a basic direction or as a
        // variation of it.
        if (br == CAGAnalyzeData::eLeft || varR() == int(CAGAnalyzeData::eVariationLeft)) {
            if (!(bc == CAGAnalyzeData::eLeft || varC() == int(CAGAnalyzeData::eVariationLeft)))
                return false;
            // It is called a U-turn to the left only if both junctions have drive side 1;
            // otherwise the two turns are announced as left and left.
            forced = dc.m_eDriveSide == 1 && dr.m_eDriveSide == 1 ? IRDGuidanceDirection::EDUTurnLeft
                                                                    : IRDGuidanceDirection::EDLeftLeft;
        } else if (br == CAGAnalyzeData::eRight || varR() == int(CAGAnalyzeData::eVariationRight)) {
            if (!(bc == CAGAnalyzeData::eRight || varC() == int(CAGAnalyzeData::eVariationRight)))
                return false;
            forced = dc.m_eDriveSide == 0 && dr.m_eDriveSide == 0 ? IRDGuidanceDirection::EDUTurnRight
                                                                    : IRDGuidanceDirection::EDRightRight;
        } else {
            return false;
        }
    } else {
        if (m_pAnalysis->Ask(A::eRouteNeedsLightClarification, *r, dr) ||
            m_pAnalysis->Ask(A::eRouteNeedsLightClarification, *c, dc))
            return false;
        // The name follows the order of driving: c turns right first and r turns left after it,
        // hence RightLeft.
        if (br == CAGAnalyzeData::eLeft && bc == CAGAnalyzeData::eRight)
            forced = IRDGuidanceDirection::EDRightLeft;
        else if (br == CAGAnalyzeData::eRight && bc == CAGAnalyzeData::eLeft)
            forced = IRDGuidanceDirection::EDLeftRight;
        else
            return false;
    }

    ReleaseJunctionAt(reference);
    c->SetForcedGDDirection(forced, dc);
    if (pending) {
        // JoinAG marks links up to m_lastGuided, so the reference has to be stored there before
        // the call.
        m_lastGuided = reference;
        // Its junction is gone: DiscardAG must not delete another model of that link.
        m_pendingSlope = kNone;
    }
    JoinAG(position);
    return true;
}

// Marks the links after position up to m_lastGuided as lying inside the junction. For 4 and 6
// these are links 6 and 5; link 4 only leads up to it.
void CRDDecisionTree::JoinAG(TPosition position)
{
    if (m_lastGuided == kNone)
        return;
    for (TPosition i = m_lastGuided; i > position; --i)
        if (CRCLink* link = LinkAt(i))
            link->m_bInsideJunction = true;
}

// Tells whether a slight bend can be left out because the next kept turn, at most 100 m on, goes
// the same way. The junction has to go ahead, be closer to straight and vary to the side of that
// turn; an ahead bearing left before a left turn is folded, before a right turn it is not.
bool CRDDecisionTree::CanRemoveFromConcatenation(TPosition position)
{
    const TPosition last = m_lastGuided;
    if (last == kNone || last <= position)
        return false;
    CRDAbstractGeometry* c = JunctionAt(position);
    CRDAbstractGeometry* k = JunctionAt(last);
    if (!c || !k)
        return false;
    if (DistanceBetween(position, last, kFoldDistanceM, nullptr) > kFoldDistanceM)
        return false;
    CAGAnalyzeData dc, dk;
    m_pAnalysis->Analyze(*c, dc, qor::ERouteTransportMode_Car);
    m_pAnalysis->Analyze(*k, dk, qor::ERouteTransportMode_Car);
    if (!(m_pAnalysis->Ask(A::eRouteIsCloserToBasicDirection, *c, dc) &&
          m_pAnalysis->Ask(A::eRouteIsCloserToStraight, *c, dc)))
        return false;
    CAGAnalyzeData::EDirectionVariation expected;
    if (dk.m_eBasicDirection == CAGAnalyzeData::eLeft)
        expected = CAGAnalyzeData::eVariationLeft;
    else if (dk.m_eBasicDirection == CAGAnalyzeData::eRight)
        expected = CAGAnalyzeData::eVariationRight;
    else
        return false;
    return dc.m_eBasicDirection == CAGAnalyzeData::eAhead && m_pAnalysis->GetRouteVariation(*c, dc, false) == expected;
}

// Access changes 5 and 7 have to stay in the guidance whatever the other rules decided.
bool CRDDecisionTree::CanRemoveFromAccessChange(const CRDAbstractGeometry* model)
{
    return !model || (model->m_accessChange != 5 && model->m_accessChange != 7);
}

// Counts the street a driver passes here before the next kept manoeuvre, if it could be mistaken
// for that one, and stores the count on the link. After an exit passed exits are counted,
// otherwise streets on the side of the coming turn.
bool CRDDecisionTree::AddIntermediateLinks(TPosition position, const CAGAnalyzeData& data)
{
    uint32 limit = kStreetLookBackM;
    // Route class 3 looks back 300 m, class 4 only 100 m.
    if (m_lastGuidedIsExit)
        limit = ClassOf(data.m_routeInAttr) > 3 ? kMinorExitLookBackM : kExitLookBackM;
    const bool within =
        m_lastGuided == kNone || DistanceBetween(position, m_lastGuided, limit, nullptr) <= limit;
    CRDAbstractGeometry* junction = JunctionAt(position);

    if (m_lastGuidedIsExit) {
        if (m_lastGuided != kNone && junction &&
            m_pAnalysis->Ask(A::ePassExit, *junction, const_cast<CAGAnalyzeData&>(data)) && within)
            CountStreet();
    } else {
        const bool right = m_lastGuidedDirection == int32(CAGAnalyzeData::eRight);
        const bool left = m_lastGuidedDirection == int32(CAGAnalyzeData::eLeft);
        const bool present = (right && data.m_bHasRight) || (left && data.m_bHasLeft);
        // Falls back to the left street when the turn is not to the right; present makes sure that
        // it is used only for a real left turn.
        const TAGBBasicLinkAttribute& s = right ? data.m_rightAttr : data.m_leftAttr;
        if (present && !F::ExcludedClass(s) && (F::Accessible(s) || ClassOf(s) <= 15)) {
            const bool open = !F::ClosedInDirection(s) && !s.m_bRestrictedAccess;
            const bool plain = !(s.m_bMultiply || s.m_bRamp || F::IntersectionLink(s) || F::Slope(s));
            // A street of class above 15 counts only if the route itself is above 15: from a class
            // 5 road a class 16 lane is ignored.
            if ((within ? open : (open || plain)) && (ClassOf(data.m_routeInAttr) > 15 || ClassOf(s) <= 15))
                CountStreet();
        }
    }
    if (CRCLink* link = LinkAt(position))
        link->m_nDecisionMark = m_intermediateCount;
    return true;
}

// Deletes the model of the provisional slip road and clears the position, so that a second call
// does nothing and returns false.
bool CRDDecisionTree::DiscardAG()
{
    if (m_pendingSlope == kNone)
        return false;
    ReleaseJunctionAt(m_pendingSlope);
    m_pendingSlope = kNone;
    return true;
}

// Gives each link the distance from the last model before it to its own end. Links of 100, 50 and
// 30 m with a model on the second get 100, 150 and 30.
void CRDDecisionTree::WriteDistances(bool clean)
{
    uint32 d = 0;
    for (IRCLink* l : Links()) {
        CRCLink* link = static_cast<CRCLink*>(l);
        d += link->GetLengthM();
        link->m_nDistanceFromAGM = int32(d);
        if (!link->m_pAbstractGeometries || link->m_pAbstractGeometries->empty())
            continue;
        // The reset comes before the deletion, so a model marked as removed still ends its
        // stretch.
        d = 0;
        if (clean && link->m_pAbstractGeometries->back()->GetRemoved())
            link->ReleaseAbstractGeometry(true);
    }
}

bool CRDDecisionTree::ApplyAGDistances()
{
    WriteDistances(false);
    return true;
}

// Has to follow ApplyAGDistances when the two are used separately: a model deleted earlier would
// no longer reset the sum.
bool CRDDecisionTree::CleanAG()
{
    for (IRCLink* l : Links()) {
        CRCLink* link = static_cast<CRCLink*>(l);
        if (link->m_pAbstractGeometries && !link->m_pAbstractGeometries->empty() &&
            link->m_pAbstractGeometries->back()->GetRemoved())
            link->ReleaseAbstractGeometry(true);
    }
    return true;
}
