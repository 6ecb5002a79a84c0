// The junction model's analysis and the predicates that the route description asks of it.
#include <Routing/Description/RouteDescriptionAGAnalyze.h>
#include <Routing/RDAbstractGeometry.h>

#include <Platform/Utils/System.h>

#include <cmath>

CAGAnalyzeData::CAGAnalyzeData() = default;

CAGAnalyzeData::~CAGAnalyzeData() = default;

// Builds a fresh object and moves it in, so that the other fields return to their defaults without
// being named here. The attributes must be moved into it before the final assignment, which would
// otherwise overwrite them.
void CAGAnalyzeData::Reset()
{
    // The six attributes keep what they hold: they mean something only where a slot distance or a
    // has-street flag says that the street was recorded.
    CAGAnalyzeData fresh;
    fresh.m_routeInAttr = std::move(m_routeInAttr);
    fresh.m_routeOutAttr = std::move(m_routeOutAttr);
    fresh.m_left2Attr = std::move(m_left2Attr);
    fresh.m_right2Attr = std::move(m_right2Attr);
    fresh.m_leftAttr = std::move(m_leftAttr);
    fresh.m_rightAttr = std::move(m_rightAttr);
    *this = std::move(fresh);
}

namespace pz {
// The assertions name the absolute value this way; beside the one of fixed-point numbers.
static inline int abs(int v) { return v < 0 ? -v : v; }
} // namespace pz

namespace AGAnalyze {

typedef IRDRouteLinkAttributes::EClass EClass;

// |a - b| on the clock face: beyond half a turn the shorter way round.
int SlotDistance(int a, int b)
{
    // For d from 7 to 12 the remainder equals 12 - d: slots 1 and 11 differ by 10 and come out 2
    // apart, and slots 0 and 12 come out 0 apart.
    const int d = pz::abs(a - b);
    return d > 6 ? 12 % d : d;
}

// An angle beyond half a turn measured the other way round.
double Folded(double x) { return x > 180.0 ? 360.0 - x : x; }

// A difference of two angles brought into [-180, 180].
double FoldDifference(double d)
{
    if (d < -180.0)
        return d + 360.0;
    if (d > 180.0)
        return d - 360.0;
    return d;
}

// Classes 25 to 27 are minor in each mode and classes above 27 in none. For the rest the mode
// decides: class 18 is minor by car, but neither by bike nor on foot.
bool IsMinorClass(uint32 eClass, qor::ERouteTransportMode mode)
{
    if (eClass > 27)
        return false;
    if (eClass >= 25)
        return true;
    switch (mode) {
    case qor::ERouteTransportMode_Pedestrian:
        return false;
    case qor::ERouteTransportMode_Bike:
        return eClass == 12 || eClass == 17 || eClass == 20 || eClass == 21;
    default:
        return eClass == 12 || (eClass >= 17 && eClass <= 22);
    }
}

// Does not follow the transport mode of the analysis: class 18 is minor here even when the
// analysis runs for a bike.
bool IsCarMinorClass(uint32 eClass) { return IsMinorClass(eClass, qor::ERouteTransportMode_Car); }

// A minor street beside a route that is not minor itself does not count.
bool IsRelevant(const TAGBBasicLinkAttribute& street, const CAGAnalyzeData& d)
{
    return !(IsMinorClass(street.m_eClass, d.m_eTransportMode) && !IsMinorClass(d.m_routeInAttr.m_eClass, d.m_eTransportMode));
}

bool IsUsable(const TAGBBasicLinkAttribute& street, const CAGAnalyzeData& d)
{
    return !street.m_bNoEntry && IsRelevant(street, d);
}

// A street like the incoming link in access and in class group.
bool IsAlike(const TAGBBasicLinkAttribute& street, const CAGAnalyzeData& d)
{
    const TAGBBasicLinkAttribute& in = d.m_routeInAttr;
    return street.m_bRestrictedAccess == in.m_bRestrictedAccess && street.m_bFreeAccess == in.m_bFreeAccess &&
           IsMinorClass(street.m_eClass, d.m_eTransportMode) == IsMinorClass(in.m_eClass, d.m_eTransportMode);
}

int Level(const TAGBBasicLinkAttribute& a) { return CAGAnalyzeData::GetClassLevel(a.m_eClass); }

bool IsTwoWayRoad(const TAGBBasicLinkAttribute& a) { return a.m_bMultiply || a.m_bMultiLane; }

bool ManoeuvreOrJoined(const TAGBBasicLinkAttribute& a) { return a.m_bManoeuvre || a.m_bJoined; }

// The route (o_r) and its closest rival (o_s) around the basic direction: the route is the
// right-hand branch of the two, or the left-hand one.
bool RightBranch(int r, int s) { return (r == 1 && s != 2) || (r == -1 && s == -2) || (r == 0 && s == -1); }

// The mirror of RightBranch, with r and s negated. The rival matters as much as the route: r = 1
// with s = 0 is the right branch, but with s = 2 the rival lies further right still and the route
// is the left one. With r and s both 0, or r more than one slot off, neither function holds.
bool LeftBranch(int r, int s) { return (r == -1 && s != -2) || (r == 1 && s == 2) || (r == 0 && s == 1); }

bool IsRoutePlusMinusOne(int r) { return r == 1 || r == -1; }

// Whether a route arm also counts as a street beside the route: the far side of a crossing
// taken from a minor road, or a carriageway that the route leaves.
bool RouteArmCounts(const CRDAbstractGeometryItem& arm, const CAGAnalyzeData& d, uint32 routeExitClass)
{
    const TAGBBasicLinkAttribute& in = arm.m_linkAttr;
    const TAGBBasicLinkAttribute& out = arm.m_exitAttr;
    // The two has-street flags fill up while AnalyzeAG's last loop runs, so on foot the answer
    // depends on the arms visited before the route arm.
    if (d.m_eTransportMode == qor::ERouteTransportMode_Pedestrian)
        return d.m_bHasLeft && d.m_bHasRight && routeExitClass != 15 && in.m_eClass != 15;
    const int begin = arm.GetBeginSlot(false);
    const int end = arm.GetEndSlot(false);
    // The arm must come in at slot 6 and leave at least two slots away from straight ahead; end
    // slots 0, 1, 11 and 12 are refused.
    if (begin != 6 || end < 2 || end > 10)
        return false;
    const uint32 c1 = in.m_eClass;
    const uint32 c2 = out.m_eClass;
    bool counts = false;
    // From a manoeuvre link the class numbers of both links must be below 4. Otherwise the exit
    // has to rank above the incoming link: class 11 to class 8 gives 5 - 3 = 2, which is above 0.
    if (in.m_bManoeuvre)
        counts = !out.m_bManoeuvre && c1 < 4 && c2 < 4;
    else if (!out.m_bManoeuvre)
        counts = c1 > 7 && CAGAnalyzeData::GetClassDiff(in.m_eClass, out.m_eClass) > 0;
    // This can turn counts on but not off. An equal level is enough here, whereas the test between
    // two links without the manoeuvre flag needs the exit to rank higher.
    if (in.m_bMultiLane && !out.m_bMultiLane && !out.m_bRamp && c1 < 9 &&
        CAGAnalyzeData::GetClassDiff(in.m_eClass, out.m_eClass) >= 0)
        counts = true;
    return counts;
}

} // namespace AGAnalyze

// Goes over m_items three times: for the route arm, for the sides that have an unrestricted
// street, and to record the streets. The order is needed because sides and slot distances are
// measured from the route, and a restricted street is weighed against its whole side. False means
// that a route slot is still -1; data has been filled all the same.
bool CRDAbstractGeometry::AnalyzeAG(CAGAnalyzeData& data, qor::ERouteTransportMode mode)
{
    using namespace AGAnalyze;
    // Has to come before the assignments below, which it would undo.
    data.Reset();
    data.m_eDriveSide = m_driveSide;
    data.m_eTransportMode = mode;
    data.m_bOverlapIntersection = m_intersectionKind == 1 || m_intersectionKind == 2;
    data.m_eBasicDirection = GetBasicDirection();

    // The route arm.
    uint32 routeExitClass = IRDRouteLinkAttributes::eClassNone;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const IRDAbstractGeometryItem* item = m_items[i];
        // The first arm of shape type 0 is taken as the route; the break at the end of the loop
        // keeps a later one from overwriting it.
        if (!item || item->GetShapeType() != 0)
            continue;
        const CRDAbstractGeometryItem& route = *static_cast<const CRDAbstractGeometryItem*>(item);
        data.m_nRouteBeginSlot = route.GetBeginSlot(false);
        data.m_nRouteEndSlot = route.GetEndSlot(false);
        data.m_routeInAttr = route.m_linkAttr;
        data.m_routeOutAttr = route.m_exitAttr;
        routeExitClass = route.m_exitAttr.m_eClass;
        data.m_dRouteNearAngle = route.m_nearAngle;
        data.m_dRouteFarAngle = route.m_farAngle;
        // Angles on both sides of straight ahead need the fold below: 350 and 10 differ by 340,
        // which becomes 20.
        const double spread = std::fabs(std::fabs(route.m_nearAngle) - std::fabs(route.m_farAngle));
        data.m_dRouteAngleSpread = spread > 180.0 ? 360.0 - spread : spread;
        data.m_nRouteIndex = uint8(i);
        const auto deviation = [](double a) {
            a = std::fabs(a);
            return a > 180.0 ? std::fabs(360.0 - a) : a;
        };
        // The end that deviates less counts: near 350 and far 40 deviate by 10 and 40, so the
        // result is 10.
        data.m_dRouteDeviation = std::fmin(deviation(route.m_nearAngle), deviation(route.m_farAngle));

        // Going ahead, slots 11 and 12 are counted back from 12, so that slot 11 gives -1 as slot
        // 1 gives 1. Without this a route just left of straight ahead would seem eleven slots off.
        const int s = data.m_nRouteEndSlot;
        bool straightDone = false;
        switch (data.m_eBasicDirection) {
        case CAGAnalyzeData::eAhead:
            if (s > 10) {
                data.m_nRouteDiffToBasicDirection = int8_t(s - 12);
                data.m_nRouteDiffToStraight = int8_t(12 - s);
                straightDone = true;
            } else {
                data.m_nRouteDiffToBasicDirection = int8_t(s);
            }
            break;
        case CAGAnalyzeData::eRight:
            data.m_nRouteDiffToBasicDirection = int8_t(s - 3);
            break;
        case CAGAnalyzeData::eBack:
            data.m_nRouteDiffToBasicDirection = int8_t(s - 6);
            break;
        case CAGAnalyzeData::eLeft:
            data.m_nRouteDiffToBasicDirection = int8_t(s - 9);
            break;
        default:
            PZ_ASSERT(false);
            data.m_nRouteDiffToBasicDirection = 0;
            break;
        }
        // The distance from straight ahead carries no side: slots 3 and 9 both give 3.
        if (!straightDone)
            data.m_nRouteDiffToStraight = int8_t(s <= 5 ? s : 12 - s);
        break;
    }

    // Which sides have a street that may be driven, by angle.
    for (const IRDAbstractGeometryItem* item : m_items) {
        if (!item || item->GetShapeType() != 1)
            continue;
        const CRDAbstractGeometryItem& street = *static_cast<const CRDAbstractGeometryItem*>(item);
        double diff = 0.0;
        const bool left = GetIsConAngleOnLeftSide(data.m_dRouteNearAngle, street.m_nearAngle, data.m_eDriveSide == 0, diff,
                                                  uint8(street.GetBeginSlot(false)));
        // One unrestricted street clears the flag for its whole side. This must be finished for
        // all streets before the next loop, which reads the flags to decide whether a restricted
        // street is recorded.
        if (street.GetRestrictionType() == 0)
            (left ? data.m_bLeftRestricted : data.m_bRightRestricted) = false;
    }

    for (size_t i = 0; i < m_items.size(); ++i) {
        const IRDAbstractGeometryItem* item = m_items[i];
        if (!item)
            continue;
        const CRDAbstractGeometryItem& arm = *static_cast<const CRDAbstractGeometryItem*>(item);
        if (arm.GetShapeType() != 1 && !(arm.GetShapeType() == 0 && RouteArmCounts(arm, data, routeExitClass)))
            continue;
        const TAGBBasicLinkAttribute& attr = arm.m_linkAttr;
        const int begin = arm.GetBeginSlot(false);
        // The distance has no sign; the side is expressed by the choice of fields further down.
        const int g = SlotDistance(data.m_nRouteEndSlot, begin);
        const int h = CAGAnalyzeData::GetClassDiff(attr.m_eClass, IRDRouteLinkAttributes::EClass(routeExitClass));
        const double l = Folded(arm.m_nearAngle);
        const double m = Folded(arm.m_farAngle);
        // Restricted streets take part in these two minima, since the test that skips them comes
        // later.
        data.m_dMinStreetNearAngle = std::fmin(data.m_dMinStreetNearAngle, std::fabs(l));
        data.m_dMinStreetFarAngle = std::fmin(data.m_dMinStreetFarAngle, std::fabs(m));

        double v = 0.0;
        const bool left = GetIsConAngleOnLeftSide(data.m_dRouteNearAngle, arm.m_nearAngle, data.m_eDriveSide == 0, v,
                                                  uint8(begin));
        // The slots give a side of their own beside the one from the angles. slotLeft serves the
        // counts of free streets and the restriction test, while left selects where the street is
        // recorded.
        const bool slotLeft = StreetIsOnLeftSide(data.m_nRouteEndSlot, int8_t(begin), data.m_eDriveSide == 0);
        const bool restricted = arm.GetRestrictionType() != 0;
        if (!restricted)
            ++(slotLeft ? data.m_nFreeLeftStreets : data.m_nFreeRightStreets);
        // While the flag of its side is still set, a restricted street goes on to be recorded like
        // the others; predicates such as RouteIsPerpendicular then look at the flag to discount
        // it.
        if (restricted && !(slotLeft ? data.m_bLeftRestricted : data.m_bRightRestricted)) {
            // A restricted street where its side has free ones matters only when it lies ahead.
            if (begin == 11 || begin == 12 || begin <= 1)
                data.m_bRestrictedAhead = true;
            continue;
        }

        // The minor test uses the car classes whatever the mode. A minor or an ignorable street
        // takes part in the fork only when the incoming link is of the same kind.
        if (!attr.m_bNoEntry && (IsCarMinorClass(data.m_routeInAttr.m_eClass) || !IsCarMinorClass(attr.m_eClass)) &&
            (data.m_routeInAttr.m_bIgnorable || !attr.m_bIgnorable))
            BuildBasicForkType(data, arm);

        // The references select the fields of one side, so that the code below serves both sides.
        int8_t& slotDiff = left ? data.m_nLeftSlotDiff : data.m_nRightSlotDiff;
        int8_t& slotDiff2 = left ? data.m_nLeft2SlotDiff : data.m_nRight2SlotDiff;
        TAGBBasicLinkAttribute& closest = left ? data.m_leftAttr : data.m_rightAttr;
        TAGBBasicLinkAttribute& second = left ? data.m_left2Attr : data.m_right2Attr;
        uint8& index = left ? data.m_nLeftIndex : data.m_nRightIndex;
        uint8& index2 = left ? data.m_nLeft2Index : data.m_nRight2Index;
        bool& has = left ? data.m_bHasLeft : data.m_bHasRight;
        bool recordClosest = false;
        if (!has) {
            recordClosest = true;
        } else if (pz::abs(g) < pz::abs(slotDiff)) {
            // The former closest street must be handed down before it is overwritten below.
            // Distances 3 and then 1 leave 1 as the closest and 3 as the second.
            slotDiff2 = slotDiff;
            second = closest;
            index2 = index;
            recordClosest = true;
        } else if (pz::abs(g) < pz::abs(slotDiff2) && pz::abs(g) != pz::abs(slotDiff)) {
            // Reached only for a distance strictly between the closest and the second. A street
            // exactly as far off as the closest is not recorded at all, so of two such streets the
            // first in m_items stays.
            slotDiff2 = int8_t(g);
            second = attr;
            index2 = uint8(i);
        }
        if (recordClosest) {
            slotDiff = int8_t(g);
            closest = attr;
            index = uint8(i);
            has = true;
            (left ? data.m_nLeftSlot : data.m_nRightSlot) = uint8(begin);
            (left ? data.m_nLeftClassDiff : data.m_nRightClassDiff) = int8_t(h);
            (left ? data.m_dLeftAngle : data.m_dRightAngle) = std::fabs(v);
            (left ? data.m_dLeftMaxAngle : data.m_dRightMaxAngle) = std::fmax(l, m);
        }

        // An ignorable street counts only in slot 12 itself, unless the incoming link is ignorable
        // too.
        const bool straightRelevant =
            !attr.m_bNoEntry && !(IsCarMinorClass(attr.m_eClass) && !IsCarMinorClass(data.m_routeInAttr.m_eClass)) &&
            !(begin != 12 && !data.m_routeInAttr.m_bIgnorable && attr.m_bIgnorable);
        if (straightRelevant) {
            int k = begin < 6 ? begin : 12 - begin;
            if (k > 6)
                k = 12 % k;
            // Slots 1 and 11 are both one step from straight ahead; on a tie the street visited
            // first keeps its class.
            if (k < data.m_nStreetDiffToStraight) {
                data.m_nStreetDiffToStraight = int8_t(k);
                data.m_eStraightStreetClass = attr.m_eClass;
            }
        }
        if (!restricted && std::fabs(l) < data.m_dMinFreeStreetAngle)
            data.m_dMinFreeStreetAngle = std::fabs(l);

        int offset = 12;
        switch (data.m_eBasicDirection) {
        case CAGAnalyzeData::eAhead:
            offset = begin;
            break;
        case CAGAnalyzeData::eRight:
            offset = 3 - begin;
            break;
        case CAGAnalyzeData::eBack:
            offset = 6 - begin;
            break;
        case CAGAnalyzeData::eLeft:
            offset = 9 - begin;
            break;
        default:
            break;
        }
        // The way round the clock face is the shorter one whichever way the difference points:
        // a street at 12 is three slots from a right turn, as it is from a left one.
        offset = pz::abs(offset);
        // For 7 to 12 the remainder is 12 - offset: going ahead, a street in slot 11 gives 1 and
        // one in slot 12 gives 0.
        if (offset > 6)
            offset = 12 % offset;
        // The sign tells on which side of the route the street lies, not on which side of the
        // basic direction.
        if (left)
            offset = -offset;
        // Only a smaller distance replaces the value, so between streets at -1 and 1 the one
        // visited first sets the sign that RightBranch and LeftBranch read.
        if (pz::abs(offset) < pz::abs(data.m_nStreetDiffToBasicDirection))
            data.m_nStreetDiffToBasicDirection = int8_t(offset);
    }

    // Both on the basic direction: the street counts as lying on its inner side.
    if (data.m_nRouteDiffToBasicDirection == 0 && data.m_nStreetDiffToBasicDirection == 0) {
        // Moving the street to 1 on a left turn makes LeftBranch hold, and to -1 on a right turn
        // RightBranch; with both values at 0 neither would.
        if (data.m_eBasicDirection == CAGAnalyzeData::eLeft)
            data.m_nStreetDiffToBasicDirection += 1;
        else if (data.m_eBasicDirection == CAGAnalyzeData::eRight)
            data.m_nStreetDiffToBasicDirection -= 1;
    }
    return data.m_nRouteBeginSlot != -1 && data.m_nRouteEndSlot != -1;
}

// Streets and restrictions.

bool CAGAnalyzeData::HasGuidanceRelevantStreets()
{
    using namespace AGAnalyze;
    // As long as one end of the route stays within 67.5 degrees of straight ahead, it is enough
    // that the closest street on a side may be entered and is not minor beside a more important
    // route.
    if (m_dRouteDeviation < 67.5) {
        if (m_bHasLeft && IsUsable(m_leftAttr, *this))
            return true;
        return m_bHasRight && IsUsable(m_rightAttr, *this);
    }
    // Turning off: only streets like the route itself compete with it.
    if (m_bHasLeft && IsAlike(m_leftAttr, *this))
        return true;
    return m_bHasRight && IsAlike(m_rightAttr, *this);
}

bool CAGAnalyzeData::HasNearbyStreets()
{
    if (!HasGuidanceRelevantStreets())
        return false;
    if ((m_bHasLeft && m_nLeftSlotDiff <= 1) || (m_bHasRight && m_nRightSlotDiff <= 1))
        return true;
    // With the closest streets two or more slots away, a street still counts if it is at least as
    // near to the basic direction as the route. Route and street both two slots off give true.
    return pz::abs(m_nRouteDiffToBasicDirection) >= pz::abs(m_nStreetDiffToBasicDirection);
}

bool CAGAnalyzeData::HasStraightStreet()
{
    // Within one slot of straight ahead a street of class 14 or below is enough. For higher class
    // numbers the smallest angle of the unrestricted streets must be under 15 degrees, and that
    // angle may belong to another street.
    if (m_nStreetDiffToStraight <= 1 && (uint32(m_eStraightStreetClass) <= 14 || m_dMinFreeStreetAngle < 15.0))
        return true;
    // A restricted street ahead matters only once the route itself leaves by more than 45 degrees.
    if (m_dRouteNearAngle > 45.0 && m_dRouteNearAngle < 315.0)
        return m_bRestrictedAhead;
    return false;
}

bool CAGAnalyzeData::AllConnectedStreetsAreRestricted() { return m_bLeftRestricted && m_bRightRestricted; }

// Slots 5 to 7 surround slot 6, the one opposite to straight ahead. Both links have to be one-way;
// if either is not, the street is kept.
bool CAGAnalyzeData::StreetIsDiscardable(const TAGBBasicLinkAttribute& street, int8_t slot) const
{
    return m_routeInAttr.m_bOneWay && street.m_bOneWay && slot >= 5 && slot <= 7;
}

// Shape of the junction.

bool CAGAnalyzeData::RouteIsPerpendicular()
{
    // Holds when going ahead with no unrestricted street within one slot of the route. A street
    // two slots away does not disturb it, nor does a side whose streets are all restricted.
    if (m_eBasicDirection != eAhead)
        return false;
    if (m_bHasLeft && !m_bLeftRestricted && m_nLeftSlotDiff <= 1)
        return false;
    if (!m_bHasRight)
        return true;
    return m_bRightRestricted || m_nRightSlotDiff > 1;
}

// Needs an unrestricted street within one slot on each side. variation is set on each path;
// eVariationNone together with true means that the route is the middle branch or that both sides
// have equal angles.
bool CAGAnalyzeData::RouteIs3Fork(EDirectionVariation& variation)
{
    variation = eVariationNone;
    if (m_eBasicDirection != eAhead || !m_bHasLeft || m_bLeftRestricted || m_nLeftSlotDiff > 1 || !m_bHasRight ||
        m_bRightRestricted || m_nRightSlotDiff > 1)
        return false;
    if (m_dRouteDeviation < 5.0 && m_dLeftMaxAngle >= 10.0 && m_dRightMaxAngle >= 10.0)
        return true;
    // With a route deviation of 8, a left angle of 40 and a right angle of 20 give eVariationLeft.
    if (m_dLeftMaxAngle > m_dRightMaxAngle)
        variation = eVariationLeft;
    else if (m_dRightMaxAngle > m_dLeftMaxAngle)
        variation = eVariationRight;
    return true;
}

bool CAGAnalyzeData::RouteIsCrossingIntersection()
{
    return m_eBasicDirection == eAhead && m_routeInAttr.m_bManoeuvre && m_routeOutAttr.m_bJoined && m_bHasLeft && m_bHasRight;
}

bool CAGAnalyzeData::RouteHasIntersectionOrManouevre()
{
    return AGAnalyze::ManoeuvreOrJoined(m_routeInAttr) || AGAnalyze::ManoeuvreOrJoined(m_routeOutAttr);
}

bool CAGAnalyzeData::RouteHasSlopeManouevre()
{
    // A route that leaves within 10 degrees of straight ahead is refused even on manoeuvre links.
    if (m_dRouteFarAngle > 350.0 || m_dRouteFarAngle < 10.0)
        return false;
    return m_routeInAttr.m_bManoeuvre || m_routeOutAttr.m_bManoeuvre;
}

bool CAGAnalyzeData::RouteHasBifurcationGeometry()
{
    // Route and street must each be exactly one slot off, as in slots 11 and 1; their signs are
    // not compared.
    return m_eBasicDirection == eAhead && pz::abs(m_nRouteDiffToBasicDirection) == 1 &&
           pz::abs(m_nStreetDiffToBasicDirection) == 1;
}

bool CAGAnalyzeData::RouteHasAngularAmbiguity()
{
    // The two ends of the route must differ by at least 30 degrees, and a free street must be
    // nearer to straight ahead than the better end. Near 20, far 60 and a street at 10 give a
    // difference of 40 and a deviation of 20, hence true.
    if (std::fabs(std::fabs(m_dRouteNearAngle) - std::fabs(m_dRouteFarAngle)) < 30.0)
        return false;
    return m_dRouteDeviation > m_dMinFreeStreetAngle;
}

bool CAGAnalyzeData::RouteIsCloserOrEqualToBasicDirection()
{
    // Callers must come here only with the route at most one slot from the basic direction. A tie
    // gives true, unlike in RouteIsCloserToBasicDirection.
    PZ_ASSERT(pz::abs(m_nRouteDiffToBasicDirection) <= 1);
    return pz::abs(m_nStreetDiffToBasicDirection) >= pz::abs(m_nRouteDiffToBasicDirection);
}

bool CAGAnalyzeData::RouteIsCloserToBasicDirection()
{
    PZ_ASSERT(pz::abs(m_nRouteDiffToBasicDirection) <= 1);
    return pz::abs(m_nRouteDiffToBasicDirection) < pz::abs(m_nStreetDiffToBasicDirection);
}

bool CAGAnalyzeData::RouteIsRealStraight() const
{
    // The angles run up to 360, so the cone of 10 degrees on either side takes two comparisons.
    // Both street angles must exceed 25 as well, which makes a route with a close neighbour not
    // straight, however small its own angle.
    return (m_dRouteNearAngle > 350.0 || m_dRouteNearAngle < 10.0) && m_dLeftAngle > 25.0 && m_dRightAngle > 25.0;
}

bool CAGAnalyzeData::RouteIsProjectedTowardsRight() const
{
    return !RouteIsRealStraight() && m_dRouteNearAngle < m_dRouteFarAngle;
}

bool CAGAnalyzeData::RouteIsProjectedTowardsLeft() const
{
    return !RouteIsRealStraight() && m_dRouteNearAngle > m_dRouteFarAngle;
}

bool CAGAnalyzeData::RouteIsCloseToUTurn() const
{
    // Far angles of 165 and 195 both fold to 165, which is a U-turn between two links with
    // m_bMultiply and none elsewhere.
    const double x = AGAnalyze::Folded(m_dRouteFarAngle);
    // Between two carriageways a turn back is a U-turn sooner.
    if (m_routeInAttr.m_bMultiply && m_routeOutAttr.m_bMultiply)
        return x > 160.0;
    return x > 170.0;
}

bool CAGAnalyzeData::RouteNeedsLightClarification() const
{
    bool leftTurn = false;
    if (m_eBasicDirection == eLeft)
        leftTurn = true;
    else if (m_eBasicDirection != eRight)
        return false;
    // Accepted are the exact turn and one slot nearer to straight ahead: slots 9 and 10 on the
    // left, 3 and 2 on the right.
    const int r = m_nRouteDiffToBasicDirection;
    if (leftTurn ? (r != 0 && r != 1) : (r != -1 && r != 0))
        return false;
    if ((leftTurn ? m_nFreeLeftStreets : m_nFreeRightStreets) == 0 || pz::abs(m_nStreetDiffToBasicDirection) > 2)
        return false;
    if (m_routeInAttr.m_bManoeuvre || m_routeInAttr.m_bRamp || m_routeOutAttr.m_bManoeuvre || m_routeOutAttr.m_bRamp)
        return false;
    const TAGBBasicLinkAttribute& street = leftTurn ? m_leftAttr : m_rightAttr;
    // The angle alone does not refuse a street: class 12 at 160 degrees goes on to the tests below
    // and can still pass, while class 9 stops here.
    if ((leftTurn ? m_dLeftMaxAngle : m_dRightMaxAngle) >= 150.0 && uint32(street.m_eClass) <= 9)
        return false;
    if (street.m_bRamp || street.m_bJoined || street.m_bManoeuvre)
        return false;
    return uint32(street.m_eClass) <= 14;
}

// Direction and side.

CAGAnalyzeData::EDirectionVariation CAGAnalyzeData::GetRouteVariationToBasicDirection(bool strict)
{
    const int r = m_nRouteDiffToBasicDirection;
    const int s = m_nStreetDiffToBasicDirection;
    if (r == 1 && s == 0)
        return eVariationRight;
    if (r == -1 && s == 0)
        return eVariationLeft;
    // The strict answer covers only a street exactly on the basic direction with the route one
    // slot beside it. Otherwise r = 0 with s = -1 gives right as well, because the street then
    // takes the left branch.
    if (strict)
        return eVariationNone;
    if (AGAnalyze::RightBranch(r, s))
        return eVariationRight;
    if (AGAnalyze::LeftBranch(r, s))
        return eVariationLeft;
    return eVariationNone;
}

CAGAnalyzeData::EBasicDirection CAGAnalyzeData::GetDirectionSense()
{
    switch (m_eBasicDirection) {
    case eAhead:
        // Going ahead can still have the sense of a turn: a route in slot 1 beside a street in
        // slot 12 has r = 1 and s = 0 and gives eRight.
        if (AGAnalyze::RightBranch(m_nRouteDiffToBasicDirection, m_nStreetDiffToBasicDirection))
            return eRight;
        if (AGAnalyze::LeftBranch(m_nRouteDiffToBasicDirection, m_nStreetDiffToBasicDirection))
            return eLeft;
        return eAhead;
    case eRight:
    case eLeft:
        return m_eBasicDirection;
    case eBack:
        // A turn back goes round across the oncoming traffic.
        return m_eDriveSide == 1 ? eLeft : eRight;
    default:
        PZ_ASSERT(false);
        return eAhead;
    }
}

// Gives 1 for left, 2 for right and 0 when neither side has a main street or the two cannot be
// told apart. The smaller slot distance wins, then the lower class level; streets two slots away
// on both sides with levels 1 and 3 give the side with level 1.
int CAGAnalyzeData::GetSideRelativeToClosestConnectedStreet()
{
    const auto mainStreet = [](bool has, const TAGBBasicLinkAttribute& a) {
        return has && uint32(a.m_eClass) <= 15 && a.m_bMultiLane;
    };
    const bool left = mainStreet(m_bHasLeft, m_leftAttr);
    const bool right = mainStreet(m_bHasRight, m_rightAttr);
    if (!left && !right)
        return 0;
    if (!right)
        return 1;
    if (!left)
        return 2;
    if (pz::abs(m_nLeftSlotDiff) != pz::abs(m_nRightSlotDiff))
        return pz::abs(m_nLeftSlotDiff) < pz::abs(m_nRightSlotDiff) ? 1 : 2;
    const int leftLevel = AGAnalyze::Level(m_leftAttr);
    const int rightLevel = AGAnalyze::Level(m_rightAttr);
    if (leftLevel == rightLevel)
        return 0;
    return leftLevel < rightLevel ? 1 : 2;
}

// Priority roads.

bool CAGAnalyzeData::RouteEntersTPriority()
{
    using namespace AGAnalyze;
    // A lower level ranks higher, so the difference is above 0 when the route moves up, as from
    // class 11 (level 5) to class 8 (level 3).
    const int inLevel = Level(m_routeInAttr);
    if (inLevel - Level(m_routeOutAttr) <= 0)
        return false;
    // Streets fewer than five slots away on both sides rule the T out, as does a route going
    // straight on.
    if (RouteIsRealStraight() || (m_bHasLeft && m_bHasRight && m_nLeftSlotDiff < 5 && m_nRightSlotDiff < 5))
        return false;
    const int r = m_nRouteDiffToBasicDirection;
    const int s = m_nStreetDiffToBasicDirection;
    // Picks the street on the side opposite to the route's branch: a route that is the right-hand
    // branch looks left. When neither branch holds, the sign of s decides, and s = 0 leaves no
    // side to look at.
    bool left = false;
    if (RightBranch(r, s))
        left = true;
    else if (LeftBranch(r, s))
        left = false;
    else if (!IsRoutePlusMinusOne(r) && s != 0)
        left = s < 0;
    else
        return false;
    if (!(left ? m_bHasLeft : m_bHasRight))
        return false;
    const TAGBBasicLinkAttribute& street = left ? m_leftAttr : m_rightAttr;
    if (street.m_bRamp || street.m_bJoined || street.m_bManoeuvre || street.m_bRestrictedAccess)
        return false;
    if (StreetIsDiscardable(street, int8_t(left ? m_nLeftSlot : m_nRightSlot)))
        return false;
    // The street must outrank the incoming link too and be at least four slots from the route.
    // From level 5, a street of level 3 passes six slots away but not three.
    return inLevel - Level(street) > 0 && (left ? m_nLeftSlotDiff : m_nRightSlotDiff) > 3;
}

bool CAGAnalyzeData::RouteLeavesTurningPriority(bool strict)
{
    using namespace AGAnalyze;
    const int outLevel = Level(m_routeOutAttr);
    const int d = Level(m_routeInAttr) - outLevel;
    // Only a drop in rank goes on: level 3 to level 5 gives -2, while equal levels give 0 and stop
    // here.
    if (d > -1 || m_routeOutAttr.m_bJoined)
        return false;
    if (strict && (m_routeInAttr.m_bJoined || m_routeOutAttr.m_bMultiLane))
        return false;
    // A drop of just one level needs a second sign: a bend of more than 30 degrees or a multi-lane
    // incoming link.
    if (std::fabs(m_dRouteFarAngle - m_dRouteNearAngle) <= 30.0 && !m_routeInAttr.m_bMultiLane && d == -1)
        return false;
    const int r = m_nRouteDiffToBasicDirection;
    const int s = m_nStreetDiffToBasicDirection;
    // The priority road bends away on the other side: two close side streets make it clearer.
    const int margin = m_bHasLeft && m_bHasRight && m_nLeftSlotDiff < 5 && m_nRightSlotDiff < 5 ? -2 : -1;
    // The priority road is sought on the side opposite to the route's branch and has to outrank
    // the exit. With the exit at level 5 a margin of -1 accepts levels up to 4, and -2 levels up
    // to 3.
    if (LeftBranch(r, s) || (!IsRoutePlusMinusOne(r) && s >= 1))
        return m_bHasRight && Level(m_rightAttr) - outLevel <= margin && m_nRightSlotDiff < 5;
    if (RightBranch(r, s) || (!IsRoutePlusMinusOne(r) && s < 0))
        return m_bHasLeft && Level(m_leftAttr) - outLevel <= margin && m_nLeftSlotDiff < 5;
    return false;
}

bool CAGAnalyzeData::RouteCrossPriorityShifted()
{
    using namespace AGAnalyze;
    const int outLevel = Level(m_routeOutAttr);
    // The exit must rank below the incoming link: level 2 to level 4 goes on, equal levels do not.
    if (Level(m_routeInAttr) - outLevel >= 0 || m_routeOutAttr.m_bJoined)
        return false;
    if (!m_bHasLeft || !m_bHasRight || m_nLeftSlotDiff > 4 || m_nRightSlotDiff > 4)
        return false;
    // One usable side street is enough here, yet the last test needs both of them to outrank the
    // exit.
    if (!IsUsable(m_leftAttr, *this) && !IsUsable(m_rightAttr, *this))
        return false;
    if (m_eBasicDirection != eAhead || m_nRouteDiffToBasicDirection == 0)
        return false;
    return Level(m_leftAttr) < outLevel && Level(m_rightAttr) < outLevel;
}

bool CAGAnalyzeData::RouteGoesToLowerClass(int8_t levels)
{
    using namespace AGAnalyze;
    if (ManoeuvreOrJoined(m_routeInAttr) || ManoeuvreOrJoined(m_routeOutAttr))
        return false;
    const int inLevel = Level(m_routeInAttr);
    if ((m_bHasLeft && Level(m_leftAttr) < inLevel) || (m_bHasRight && Level(m_rightAttr) < inLevel))
        return false;
    // levels is the upper bound of incoming minus outgoing level, so a negative value demands a
    // drop. With -1, level 2 to level 4 gives -2 and passes, while equal levels give 0 and fail.
    return levels >= inLevel - Level(m_routeOutAttr);
}

bool CAGAnalyzeData::RouteIsLowerClassThanConnectedStreets()
{
    using namespace AGAnalyze;
    if (ManoeuvreOrJoined(m_routeInAttr) || ManoeuvreOrJoined(m_routeOutAttr))
        return false;
    const int inLevel = Level(m_routeInAttr);
    // One higher-ranking street on either side is enough. The restriction flags are not asked, so
    // a recorded restricted street counts as well.
    return (m_bHasRight && Level(m_rightAttr) < inLevel) || (m_bHasLeft && Level(m_leftAttr) < inLevel);
}

// Exits and entrances.

bool CAGAnalyzeData::IsExit(bool noClassTest) const
{
    using namespace AGAnalyze;
    const TAGBBasicLinkAttribute& in = m_routeInAttr;
    const TAGBBasicLinkAttribute& out = m_routeOutAttr;
    if (!IsTwoWayRoad(in))
        return false;
    // Between two links that are not ramps, class 0 may lead only to class 0. As soon as a ramp is
    // involved the outgoing link must be one, so coming off a ramp onto another road is no exit.
    if (!in.m_bRamp && !out.m_bRamp) {
        if (uint32(in.m_eClass) == 0 && uint32(out.m_eClass) != 0)
            return false;
    } else if (!out.m_bRamp) {
        return false;
    }
    const int inLevel = Level(in);
    if (m_eDriveSide == 1) {
        // The carriageway goes on at the left of the exit.
        if ((m_eBasicDirection != eAhead && m_eBasicDirection != eRight) || !m_bHasLeft || m_bHasRight ||
            !IsTwoWayRoad(m_leftAttr) || Level(m_leftAttr) > inLevel)
            return false;
    } else if (m_eDriveSide == 0) {
        if ((m_eBasicDirection != eAhead && m_eBasicDirection != eLeft) || !m_bHasRight || !IsTwoWayRoad(m_rightAttr) ||
            Level(m_rightAttr) > inLevel)
            return false;
    } else {
        return false;
    }
    if (noClassTest)
        return true;
    // Class 0 passes at each speed limit. Classes 1 to 7 need a limit above 50, except that class
    // 2 also passes at 50 or below when it is not a manoeuvre link.
    const uint32 inClass = in.m_eClass;
    return (in.m_nSpeedLimit <= 50 && inClass == 0) || (in.m_nSpeedLimit > 50 && inClass < 8) ||
           (inClass == 2 && !in.m_bManoeuvre);
}

// The counterpart of IsExit: the route stays on the road and a ramp leaves it, on the right with
// drive side 1 and on the left with drive side 0. A street recorded on the other side as well
// gives false.
bool CAGAnalyzeData::PassExit() const
{
    using namespace AGAnalyze;
    const TAGBBasicLinkAttribute& in = m_routeInAttr;
    const bool mainRoad = in.m_nSpeedLimit > 50 || uint32(in.m_eClass) == 0 || uint32(in.m_eClass) == 2;
    if (!IsTwoWayRoad(in) || !IsTwoWayRoad(m_routeOutAttr) || m_eBasicDirection != eAhead)
        return false;
    const TAGBBasicLinkAttribute* exit = nullptr;
    if (m_eDriveSide == 1 && m_bHasRight && !m_bHasLeft)
        exit = &m_rightAttr;
    else if (m_eDriveSide == 0 && m_bHasLeft && !m_bHasRight)
        exit = &m_leftAttr;
    if (!exit || !exit->m_bRamp)
        return false;
    // Off the main roads the ramp must not be a manoeuvre link.
    return mainRoad || !exit->m_bManoeuvre;
}

// Ramp to ramp is no entrance, as the route has not yet joined the road. Joining a class 0 road
// needs no particular speed limit; other classes need one above 50.
bool CAGAnalyzeData::IsEntrance() const
{
    const TAGBBasicLinkAttribute& out = m_routeOutAttr;
    if (!AGAnalyze::IsTwoWayRoad(out) || !m_routeInAttr.m_bRamp || out.m_bRamp)
        return false;
    return uint32(out.m_eClass) == 0 || out.m_nSpeedLimit > 50;
}

// T shape.

bool CAGAnalyzeData::RouteIsTShape()
{
    using namespace AGAnalyze;
    // First settles how far the bar may rank below the incoming link (margin), how far the route
    // must turn (cone) and how distant the bar must be (reach), then looks for a bar and compares
    // the levels.
    const TAGBBasicLinkAttribute& in = m_routeInAttr;
    const TAGBBasicLinkAttribute& out = m_routeOutAttr;
    if (in.m_bLinkFlag3)
        return false;
    // The lowest allowed value of incoming level minus bar level. At -1 a route of level 3 accepts
    // a bar of level 4 but not of level 5; lower values admit lesser streets.
    int margin = -1;
    if (m_eTransportMode == qor::ERouteTransportMode_Pedestrian)
        margin = -5;
    else if (m_eTransportMode == qor::ERouteTransportMode_Bike)
        margin = -3;
    // Replaces the margin of the mode instead of adding to it, so -1 and -5 both become -3.
    if (m_bOverlapIntersection || (m_dRouteFarAngle > 67.5 && m_dRouteFarAngle < 292.5))
        margin = -3;
    // The route has to leave this cone around straight ahead: a far angle of 50 passes with 45 but
    // not with 55. Overlapping intersections are exempt from the test.
    double cone = 45.0;
    if (m_eBasicDirection == eLeft && m_bHasRight && m_dRightAngle < 167.5)
        cone = 55.0;
    else if (m_eBasicDirection == eRight && m_bHasLeft && m_dLeftAngle < 167.5)
        cone = 55.0;
    if (!m_bOverlapIntersection && (m_dRouteFarAngle > 360.0 - cone || m_dRouteFarAngle < cone))
        return false;

    int reach = 5;
    bool ahead = false;
    // When the route leaves a multi-lane link for one that is not, a bar four slots away is enough
    // instead of five. A turn back is refused in both branches.
    if (in.m_bMultiLane && !out.m_bMultiLane) {
        if (m_eBasicDirection == eBack)
            return false;
        ahead = m_eBasicDirection == eAhead;
        reach = 4;
    } else {
        // Refuses a turn towards the driving side, right or left by m_bLeftDriveSide, that starts
        // within 45 degrees of straight ahead.
        if (((m_eBasicDirection == eRight && !out.m_bLeftDriveSide) || (m_eBasicDirection == eLeft && out.m_bLeftDriveSide)) &&
            (m_dRouteNearAngle > 315.0 || m_dRouteNearAngle < 45.0))
            return false;
        if (m_eBasicDirection == eBack)
            return false;
        ahead = m_eBasicDirection == eAhead;
    }

    const TAGBBasicLinkAttribute* bar = nullptr;
    if (!ahead) {
        // The bar of the T: the first street far enough from the route, right side first.
        const auto pick = [&](bool has, const TAGBBasicLinkAttribute& closest, int diff, const TAGBBasicLinkAttribute& second,
                              int diff2) -> const TAGBBasicLinkAttribute* {
            if (has && IsRelevant(closest, *this) && diff >= reach)
                return &closest;
            // Class 30 is outside the table of GetClassLevel and would run into its assertion, so
            // such an entry must not become the bar.
            if (uint32(second.m_eClass) != 30 && IsRelevant(second, *this) && pz::abs(diff2) >= reach)
                return &second;
            return nullptr;
        };
        bar = pick(m_bHasRight, m_rightAttr, m_nRightSlotDiff, m_right2Attr, m_nRight2SlotDiff);
        if (!bar)
            bar = pick(m_bHasLeft, m_leftAttr, m_nLeftSlotDiff, m_left2Attr, m_nLeft2SlotDiff);
    } else {
        // Going ahead the bar lies opposite, six slots from the route, behind the fork's rival.
        const int r = m_nRouteDiffToBasicDirection;
        const int s = m_nStreetDiffToBasicDirection;
        int diff2 = 0;
        if (LeftBranch(r, s) && m_bHasRight) {
            bar = &m_right2Attr;
            diff2 = m_nRight2SlotDiff;
        } else if (RightBranch(r, s) && m_bHasLeft) {
            bar = &m_left2Attr;
            diff2 = m_nLeft2SlotDiff;
        }
        if (bar && (uint32(bar->m_eClass) == 30 || (IsCarMinorClass(bar->m_eClass) && !IsCarMinorClass(in.m_eClass)) ||
                    pz::abs(diff2) != 6))
            bar = nullptr;
    }
    return bar && Level(in) - Level(*bar) >= margin;
}

// Class levels.

int8_t CAGAnalyzeData::GetClassDiff(IRDRouteLinkAttributes::EClass a, IRDRouteLinkAttributes::EClass b)
{
    // Negative when a ranks above b: class 2 against class 10 gives 1 - 4 = -3.
    return int8_t(GetClassLevel(a) - GetClassLevel(b));
}

// The class numbers are not in order of rank, as class 12 has level 6 and class 13 level 4.
// Comparisons of rank therefore have to go through the levels.
int8_t CAGAnalyzeData::GetClassLevel(IRDRouteLinkAttributes::EClass eClass)
{
    // Ferries (23, 24) rank with main roads; 13 and 14 with the main streets of a town.
    static const int8_t kLevels[28] = {0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 4, 5, 6, 4, 4, 5, 5, 6, 5, 6, 6, 6, 6, 2, 2, 7, 7, 7};
    const uint32 c = eClass;
    // The conversion to unsigned lets one comparison guard the table on both ends. Where the
    // assertion does not stop the program, an unknown class ranks last, together with classes 25
    // to 27.
    if (c > 27) {
        PZ_ASSERT(false);
        return 7;
    }
    return kLevels[c];
}
