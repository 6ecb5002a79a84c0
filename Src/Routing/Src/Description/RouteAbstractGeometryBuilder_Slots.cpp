// The street arms of a junction model, the slot test that keeps two arms out of one slot, the
// intersection model, and the analysis' slot resolutions applied to the arms.
#include <Routing/Description/RouteAbstractGeometryBuilder.h>
#include <Routing/Description/RouteDescriptionAGAnalyze.h>
#include <Routing/RDAbstractGeometry.h>
#include <Routing/Module/RoutePreferencesData.h>

#include <Platform/Utils/System.h>

#include <cmath>
#include <cstdlib>

namespace {

// Marks a begin or end slot as not set. An arm whose begin slot holds it is also what
// DeleteAllMarkedSlots is called to clear away.
constexpr uint8 kNoSlot = 255;

// The clock slot in 1..12: 0 and 12 give 12, 13 gives 1, -1 gives 11.
uint8 ClockSlot(int s)
{
    // The remainder of a negative number is negative in C++, so 12 is added and the remainder
    // taken again.
    const int m = ((s % 12) + 12) % 12;
    return uint8(m == 0 ? 12 : m);
}

// Clock slots apart, 0..6; a missing slot is near only another missing one.
int SlotsApart(uint8 a, uint8 b)
{
    // The 127 is far above the distance of 1 that callers test for. Across the top of the clock
    // the shorter way counts: 11 and 1 are 2 apart.
    if (a == kNoSlot || b == kNoSlot)
        return a == b ? 0 : 127;
    const int d = std::abs(int(a) - int(b));
    return d > 6 ? 12 - d : d;
}

CRDAbstractGeometryItem* ArmAt(const CRDAbstractGeometry& model, uint8 index)
{
    // An index of 255, which the analysis data starts with for "none", gives null here as long as
    // the model has no more than 255 arms.
    return index < model.m_items.size() ? static_cast<CRDAbstractGeometryItem*>(model.m_items[index]) : nullptr;
}

void MoveEnd(CRDAbstractGeometryItem& arm, int by)
{
    // The end wraps round the clock, 12 moved by 1 gives 1. The fine slot belonged to the old
    // place and is therefore cleared.
    arm.m_endSlot = ClockSlot(by + arm.m_endSlot);
    arm.m_endSlot2 = 255;
}

qor::ERouteTransportMode PreferredMode(IRoutePreferencesData* preferences)
{
    return preferences ? qor::ERouteTransportMode(preferences->GetTransportMode()) : qor::ERouteTransportMode_Car;
}

// Left of the reference for a negative difference; straight back is left only with left-hand traffic.
bool IsLeftOfDifference(double difference, uint32 driveSide)
{
    const double d = CAGBuilder::NormaliseAngle(difference);
    return std::fabs(d) == 180.0 ? driveSide == 0 : d < 0.0;
}

bool IsLinkOf(const TAGBLinkInfo& a, const TAGBLinkInfo& b)
{
    return a.m_attributes.m_uuid == b.m_attributes.m_uuid;
}

} // namespace

// True means the caller should add the arm. This is more than a test: on the way to false it may
// overwrite an arm already in the model, give it a begin slot or raise its count, so it must be
// called once per candidate.
bool CAGBuilder::IsAGSlotEmpty(const CRDAbstractGeometry& model, CRDAbstractGeometryItem& arm, bool roundabout)
{
    for (IRDAbstractGeometryItem* item : model.m_items) {
        CRDAbstractGeometryItem& r = *static_cast<CRDAbstractGeometryItem*>(item);
        // Two arms without a begin slot cannot both stay. The one in the model takes the new arm's
        // end slot as its begin.
        if (arm.m_beginSlot == kNoSlot && r.m_beginSlot == kNoSlot) {
            r.m_beginSlot = arm.m_endSlot;
            r.m_beginSlot2 = kNoSlot;
            return false;
        }
        // Ring arms skip this test, so they clash only on equal slots, while at an intersection
        // slots 2 and 3 are already too close.
        if (!roundabout && SlotsApart(arm.m_beginSlot, r.m_beginSlot) <= 1 &&
            SlotsApart(arm.m_endSlot, r.m_endSlot) <= 1) {
            // Of two neighbouring arms the one that may be driven is shown.
            if (arm.m_restrictionType == 0 && r.m_restrictionType != 0) {
                r = arm;
                return false;
            }
            if (arm.m_restrictionType != 0 && r.m_restrictionType == 0)
                return false;
            // The arm with the lower class number lends its attributes to the shown one. The loop
            // carries on, since the exact match below still has to count the arm.
            if (arm.m_beginSlot == r.m_beginSlot && arm.m_linkAttr.m_eClass < r.m_linkAttr.m_eClass)
                r.m_linkAttr = arm.m_linkAttr;
        }
        // The count is how AddAGSlots learns later that several streets of a ring share one slot.
        if (arm.m_beginSlot == r.m_beginSlot && arm.m_endSlot == r.m_endSlot) {
            if (arm.m_shapeType == r.m_shapeType)
                ++r.m_slotAllocation;
            return false;
        }
    }
    return true;
}

// Turns candidate roads into street arms and adds those that find a slot. Returns the route's exit
// slot in the low byte and its fine slot in the high byte, both 0 at an intersection, where the
// route's arm is built by the caller. The model owns the arms added here.
uint16 CAGBuilder::AddAGSlots(CRDAbstractGeometry& model, const TAGBLinkInfo::list& candidates,
                              const TAGBLinkInfo& in, TAGBLinkInfo& out, bool roundabout)
{
    // Taken over all candidates beforehand, because whether an arm is dropped depends on what else
    // is at the junction, whatever the order of the list.
    bool plainEnterable = false, freeEnterable = false;
    for (const TAGBLinkInfo& c : candidates) {
        const TAGBBasicLinkAttribute& a = c.m_attributes;
        plainEnterable = plainEnterable || (!a.m_bNoEntry && !a.m_bJoined && !a.m_bManoeuvre);
        freeEnterable = freeEnterable || (!a.m_bNoEntry && !a.m_bRestrictedAccess);
    }
    const bool overlap = model.m_intersectionKind == 1 || model.m_intersectionKind == 2;
    // Signed until the end: a negative exit slot is the route's exit merged into another arm.
    int exitSlot = 0, exitSector = 0;

    for (size_t i = 0; i < candidates.size(); ++i) {
        const TAGBLinkInfo& c = candidates[i];
        const TAGBBasicLinkAttribute& a = c.m_attributes;
        const bool first = i == 0;
        double far = c.m_dTurnAngle;
        // The two angles can put a street on different sides of the route. If the turn angle says
        // 5 to the left of the exit and the raw angle 10 to the right, the raw one is used, so
        // that the drawn order matches the sides at the junction itself.
        if (!roundabout && IsLeftOfDifference(c.m_dTurnAngle - out.m_dRawAngle, model.m_driveSide) !=
                               IsLeftOfDifference(c.m_dRawAngle - out.m_dRawAngle, model.m_driveSide))
            far = c.m_dRawAngle;

        // One-way streets leading in are dropped here only if some ordinary road can be entered.
        // Otherwise they may be all there is to show.
        if (plainEnterable && a.m_bNoEntry) {
            if (a.m_bJoined || a.m_bManoeuvre)
                continue;
            if (a.m_bMultiply && std::fabs(NormaliseAngle(out.m_dTurnAngle - far)) < 90.0)
                continue;
        }

        CRDAbstractGeometryItem arm;
        arm.m_shapeForm = CRDAbstractGeometryItem::SF_Straight;
        arm.m_shapeType = 1;
        arm.m_arrowType = 0;
        arm.m_restrictionType = 0;
        arm.m_routeLinkMarker = 0;
        const bool isOut = IsLinkOf(c, out);
        if (!roundabout) {
            // GetAGForIntersections adds the route's exit itself as the last arm, so drawing it
            // here would show it twice.
            if (isOut)
                continue;
            if (freeEnterable && overlap) {
                // At an overlapping junction a road closed to entry survives only as the first
                // candidate, when nothing ordinary can be entered and it is not marked multiply.
                if (a.m_bNoEntry) {
                    if (!(first && !plainEnterable && !a.m_bMultiply))
                        continue;
                } else if (a.m_bRestrictedAccess && model.m_intersectionKind == 1 && !(first && !plainEnterable)) {
                    continue;
                }
                if (a.m_bJoined && a.m_bRestrictedAccess && a.m_bMultiply && c.m_dRawAngle * out.m_dRawAngle > 0.0)
                    continue;
            }
            // Drops what would be drawn as the other carriageway of the route's own roads: one
            // lying more than 135 degrees back beside the entry, or one that cannot be entered
            // within 45 degrees of the exit.
            if (a.m_bMultiply) {
                if (in.m_attributes.m_bMultiply && std::fabs(far) > 135.0)
                    continue;
                if (out.m_attributes.m_bMultiply && a.m_bNoEntry &&
                    std::fabs(NormaliseAngle(c.m_dRawAngle - out.m_dRawAngle)) < 45.0)
                    continue;
            }
            const uint8 slot = arm.GetSlot(c.m_dRawAngle, far, c.m_dSortKey);
            // Straight back is where the route comes from.
            if (slot == 6)
                continue;
            arm.m_beginSlot = slot;
        } else {
            if (c.m_bEntranceAbsorbed)
                continue;
            const uint8 slot = c.m_nSlot == 0 ? 12 : c.m_nSlot;
            const uint8 sector = c.m_nFineSlot;
            // Comes before the entry test below, so that a route leaving by the link it came in on
            // still reports its exit slot although no street arm is drawn.
            if (isOut) {
                arm.m_routeLinkMarker = 1;
                exitSlot = slot;
                exitSector = sector;
            }
            if (IsLinkOf(c, in))
                continue;
            if (c.m_dSortKey >= 0.0) {
                arm.m_beginSlot = slot;
                arm.m_beginSlot2 = sector;
            } else {
                arm.m_endSlot = slot;
                arm.m_endSlot2 = sector;
            }
        }

        arm.m_slotAllocation = 1;
        arm.m_linkAttr = a;
        // Restricted access matters only to a route that comes from an unrestricted road. From
        // inside such an area the arm counts as open.
        arm.m_restrictionType =
            a.m_bNoEntry ? 1u : (a.m_bRestrictedAccess && !in.m_attributes.m_bRestrictedAccess ? 2u : 0u);
        // The model keeps a heap copy, since the local arm ends with this pass of the loop.
        if (IsAGSlotEmpty(model, arm, roundabout)) {
            model.m_items.push_back(new CRDAbstractGeometryItem(arm));
        } else if (isOut) {
            // The route's exit fell on a street already listed, for example at slot 3: -3 keeps
            // the number and also says that it has no arm of its own.
            exitSlot = -int(arm.m_beginSlot);
            exitSector = -int(arm.m_beginSlot2);
        }
    }

    if (roundabout) {
        // A slot shared with the route's own exit keeps the other street in a copy of its own.
        for (size_t i = 0; i < model.m_items.size(); ++i) {
            CRDAbstractGeometryItem* arm = static_cast<CRDAbstractGeometryItem*>(model.m_items[i]);
            if (arm->m_slotAllocation <= 1 || arm->m_endSlot != kNoSlot) {
                if (arm->m_routeLinkMarker) {
                    arm->m_beginSlot = kNoSlot;
                    arm->m_beginSlot2 = kNoSlot;
                }
                continue;
            }
            int n = arm->m_beginSlot;
            n = n > 12 ? n - 12 : (n == 0 ? 12 : n);
            int u = arm->m_beginSlot2;
            u = u > 16 ? u - 16 : (u == 0 ? 16 : u);
            // Blanked before the search below, because otherwise the route's arm would find its
            // own slot taken and the street sharing it would vanish.
            if (arm->m_routeLinkMarker) {
                arm->m_beginSlot = kNoSlot;
                arm->m_beginSlot2 = kNoSlot;
            }
            bool taken = false;
            for (const IRDAbstractGeometryItem* other : model.m_items)
                taken = taken || static_cast<const CRDAbstractGeometryItem*>(other)->m_beginSlot == n;
            if (taken)
                continue;
            if (!arm->m_routeLinkMarker && exitSlot < 0) {
                arm->m_slotAllocation = 1;
                exitSlot = n;
                exitSector = u;
            } else {
                // If the exit and a street both fall on slot 3, the list holds one arm counted
                // twice. The route's arm has just been blanked, and this copy without the route
                // marker keeps slot 3 visible as a street.
                CRDAbstractGeometryItem* copy = new CRDAbstractGeometryItem(*arm);
                copy->m_beginSlot = uint8(n);
                copy->m_beginSlot2 = uint8(u);
                copy->m_slotAllocation = 1;
                copy->m_routeLinkMarker = 0;
                arm->m_slotAllocation = 1;
                model.m_items.insert(model.m_items.begin() + std::ptrdiff_t(i) + 1, copy);
                // Steps over the copy just inserted behind the current arm.
                ++i;
            }
        }
    }
    model.DeleteAllMarkedSlots();
    // The sign has done its work and is dropped: slot 3 with fine slot 4 packs to 0x0403, merged
    // or not.
    return uint16((std::abs(exitSlot) & 0xFF) | ((std::abs(exitSector) & 0xFF) << 8));
}

// Builds the model from the manoeuvre descriptor of the current link. merge comes in as the wish
// to join this decision point with the previous one and goes out true only if a shared street was
// found. Without a descriptor or a model nothing is written but merge.
bool CAGBuilder::GetAGForIntersections(CRDAbstractGeometry* model, const TAGBLinkAttribute& previous,
                                       const TAGBLinkAttribute& current, const TAGBLinkAttribute&, bool& merge)
{
    TManoeuvreDescriptor* descriptor = current.m_pManoeuvreDescriptor;
    // The text names the invariant as the builder's readers know it.
    pz::System::Assert(descriptor != nullptr, "agaCurrent.m_pManoeuvreDescriptor != nullptr", PZ_FUNC_NAME, __FILE__,
                       __LINE__);
    if (!descriptor || !model) {
        merge = false;
        return true;
    }
    TAGBLinkInfo in;
    in.m_attributes = current;
    in.m_dRawAngle = current.m_dFarHeading;
    in.m_dTurnAngle = current.m_dFarHeadingSkip;
    model->m_entryHeading = current.m_dFarHeadingSkip;
    model->m_driveSide = current.m_bLeftDriveSide ? 0u : 1u;

    TAGBLinkInfo out;
    out.m_attributes = descriptor->outLink.m_attributes;
    out.m_dRawAngle = descriptor->outLink.m_dRawAngle;
    out.m_dTurnAngle = descriptor->outLink.m_dTurnAngle;
    out.m_dSkipAngle = 0.0;
    out.m_dSortKey = 0.0;
    if (!descriptor->outLinkFollows)
        model->m_intersectionKind = 1;
    model->m_anchorType = 0;

    // The two decision points are one junction when a street of the previous one comes back as a
    // street of this one: the street then shows as enterable, with the previous one's access.
    const TManoeuvreDescriptor* earlier = previous.IsValid() ? previous.m_pManoeuvreDescriptor : nullptr;
    if (merge && earlier && earlier->outLinkFollows && descriptor->outLinkFollows) {
        merge = false;
        // The route's own exit takes part in the comparison too. It has to come off the list again
        // before the arms are drawn.
        descriptor->connectedLinks.push_back(out);
        int best = 1;
        for (const TAGBLinkInfo& p : earlier->connectedLinks) {
            for (TAGBLinkInfo& q : descriptor->connectedLinks) {
                int s = q.IsEntranceExitPair(p, false);
                // Streets marked joined at both points are accepted whatever their pair grade, but
                // only until a match of grade 2 or better has been found. After that a higher
                // grade is needed.
                const bool forced = best < 2 && current.m_bJoined && q.m_attributes.m_bJoined && p.m_attributes.m_bJoined;
                if (forced)
                    s = 2;
                if (s <= best && !forced)
                    continue;
                const double qa = q.m_dRawAngle, pa = p.m_dRawAngle;
                // Both streets must lead clearly sideways or back, on the same side and within 45
                // degrees of each other. Raw angles of 100 and 80 match, while 30 and 20 do not.
                if (std::fabs(qa) > 45.0 && std::fabs(pa) > 45.0 && (qa * pa > 0.0 || qa == 0.0 || pa == 0.0) &&
                    std::fabs(qa - pa) < 45.0) {
                    // Written into the descriptor's own list, so AddAGSlots sees the street as
                    // enterable and the change outlasts this call.
                    q.m_attributes.m_bNoEntry = false;
                    q.m_attributes.m_bRestrictedAccess = p.m_attributes.m_bRestrictedAccess;
                    model->m_intersectionKind = 2;
                    merge = true;
                    best = s;
                }
            }
        }
        descriptor->connectedLinks.pop_back();
    } else {
        merge = false;
    }

    model->m_exitHeading = out.m_attributes.m_dNearHeadingSkip;
    // Runs once kind and drive side are set, as it reads both, and before the route's arm is
    // added, because street arms are tested against everything already in the model.
    AddAGSlots(*model, descriptor->connectedLinks, in, out, false);

    CRDAbstractGeometryItem* route = new CRDAbstractGeometryItem();
    route->m_shapeForm = CRDAbstractGeometryItem::SF_Straight;
    route->m_shapeType = 0;
    route->m_arrowType = 2;
    route->m_restrictionType = 0;
    route->m_slotAllocation = 1;
    route->m_beginSlot = 6;
    route->m_beginSlot2 = kNoSlot;
    route->m_endSlot = route->GetSlot(out.m_dRawAngle, out.m_dTurnAngle, 0.0);
    // A route that turns back shows beside its entry, unless it keeps to a carriageway of its own.
    const TAGBBasicLinkAttribute& o = out.m_attributes;
    // Slot 6 is also where the route begins. A turn of 175 ends at 5 and one of -175 at 7, so the
    // two ends do not cover each other.
    if (route->m_endSlot == 6 && !o.m_bMultiply && !(o.m_bMultiLane && o.m_bOneWay))
        route->m_endSlot = out.m_dTurnAngle > 0.0 ? 5 : 7;
    route->m_endSlot2 = kNoSlot;
    route->m_linkAttr = in.m_attributes;
    route->m_exitAttr = out.m_attributes;
    model->m_items.push_back(route);

    CAGAnalyzeData data;
    model->AnalyzeAG(data, PreferredMode(m_pPreferences));
    if ((data.m_eBasicDirection == CAGAnalyzeData::eAhead && data.m_leftAttr.m_bRoundaboutFlag3) ||
        data.m_rightAttr.m_bRoundaboutFlag3)
        model->m_roundaboutKind = CRDAbstractGeometry::ECTFType(2);
    // Has to be set before the adjustment below, which straightens the route only while the fork
    // type is 0.
    if (data.IsEntrance())
        model->m_basicForkType = 5;

    AdjustAGSlots(*model, true);
    return true;
}

// Applies what the analysis suggests in a fixed order: straighten the route, then separate arms in
// one slot, and only if there were none, settle slot boundaries. Returns true on all paths,
// whether or not anything moved.
bool CAGBuilder::AdjustAGSlots(CRDAbstractGeometry& model, bool resolveBoundaries)
{
    const qor::ERouteTransportMode mode = PreferredMode(m_pPreferences);
    const qor::ERouteTransportMode reanalysed = qor::ERouteTransportMode(0);
    CAGAnalyzeData data;
    model.AnalyzeAG(data, mode);
    uint8 routeIndex = 255, streetIndex = 255, otherIndex = 255;
    int8_t nRouteOffset = 0, nStreetOffset = 0;

    if (model.m_basicForkType == 0 && data.StraightenRoute(routeIndex, nRouteOffset)) {
        if (CRDAbstractGeometryItem* route = ArmAt(model, routeIndex))
            MoveEnd(*route, nRouteOffset);
        // The analysis describes the model as it was, so it is run again after a change and before
        // the next question is put to it.
        model.AnalyzeAG(data, reanalysed);
    }

    if (data.ResolveDuplicates(routeIndex, streetIndex, nRouteOffset, nStreetOffset, otherIndex)) {
        // The arm that otherIndex names and its begin slot, taken before a removal shifts the list.
        const CRDAbstractGeometryItem* other = ArmAt(model, otherIndex);
        const bool hasOther = other != nullptr;
        const uint8 otherBegin = hasOther ? other->m_beginSlot : 255;
        // Remembers the street that is moved below, so that the clearing of the other slot spares
        // it even if it has just landed there.
        const CRDAbstractGeometryItem* keep = ArmAt(model, streetIndex);
        if (routeIndex != 255 && streetIndex != 255) {
            CRDAbstractGeometryItem* route = ArmAt(model, routeIndex);
            CRDAbstractGeometryItem* street = ArmAt(model, streetIndex);
            if (street && street->m_restrictionType != 0) {
                // A street that may not be driven freely is removed and not moved. The list holds
                // bare pointers, so the erase frees nothing and the arm is deleted by hand; keep
                // is cleared first so that it does not point to a deleted arm.
                keep = nullptr;
                model.m_items.erase(model.m_items.begin() + streetIndex);
                delete street;
            } else if (street && route) {
                street->m_beginSlot = ClockSlot(street->m_beginSlot + nStreetOffset);
                street->m_beginSlot2 = 255;
                // The route moves by the difference of both offsets. With -1 for the route and 1
                // for the street, a street at 3 goes to 4 and a route end at 3 goes to 1; with
                // equal offsets the route stays.
                MoveEnd(*route, nRouteOffset - nStreetOffset);
            }
        }
        if (hasOther) {
            for (IRDAbstractGeometryItem* item : model.m_items) {
                CRDAbstractGeometryItem* arm = static_cast<CRDAbstractGeometryItem*>(item);
                // Compares with the begin slot saved earlier, since the arm it was read from may
                // be gone by now. Blanked arms are then cleared from the list in one go.
                if (arm != keep && arm->m_beginSlot == otherBegin)
                    arm->m_beginSlot = 255;
            }
            model.DeleteAllMarkedSlots();
        }
        model.AnalyzeAG(data, reanalysed);
    } else if (resolveBoundaries && data.ResolveSlotBoundaries(routeIndex, nRouteOffset, false)) {
        if (CRDAbstractGeometryItem* route = ArmAt(model, routeIndex))
            MoveEnd(*route, nRouteOffset);
        model.AnalyzeAG(data, reanalysed);
    }
    return true;
}
