// How clearly the route dominates its rivals at a junction, whether it continues the road, and
// which arm an ambiguous junction model should move by one slot.
#include <Routing/Description/RouteDescriptionAGAnalyze.h>

#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/System.h>

#include <algorithm>
#include <cmath>

namespace AGAnalyze {
// Shared with the analysis itself.
double FoldDifference(double d);
// Every call here passes the route's slot difference to the basic direction first and the street's
// second; swapping them would swap the roles of route and street.
bool RightBranch(int r, int s);
bool LeftBranch(int r, int s);
} // namespace AGAnalyze

namespace {

typedef CAGAnalyzeData D;

bool IsPedestrian(const D& d) { return d.m_eTransportMode == qor::ERouteTransportMode_Pedestrian; }

// A street was recorded on the side and not all its streets are restricted.
bool LeftCounts(const D& d) { return d.m_bHasLeft && !d.m_bLeftRestricted; }
bool RightCounts(const D& d) { return d.m_bHasRight && !d.m_bRightRestricted; }

// A side whose closest street competes with the route in class.
bool LeftQualifies(const D& d) { return LeftCounts(d) && d.m_nLeftClassDiff < 2; }
// Differences 0 and 1 and negative ones still compete. A difference of 2 drops the side from the
// attribute tests, although GetDominantFromClass still ranks it.
bool RightQualifies(const D& d) { return RightCounts(d) && d.m_nRightClassDiff < 2; }

// The comparison is strict, so a tie between both sides picks the right one. It looks at the slot
// distances alone, not at whether a street was recorded.
bool NearerIsLeft(const D& d) { return d.m_nLeftSlotDiff < d.m_nRightSlotDiff; }

// The nearer closest street, null when that side recorded none.
const TAGBBasicLinkAttribute* NearerStreet(const D& d)
{
    if (NearerIsLeft(d))
        return d.m_bHasLeft ? &d.m_leftAttr : nullptr;
    return d.m_bHasRight ? &d.m_rightAttr : nullptr;
}

// Degrees between two directions, the shorter way round: slot 12 spans 345..375.
double Gap(double a, double b) { return std::fabs(AGAnalyze::FoldDifference(a - b)); }

bool SlotIn(int s, int from, int to) { return s >= from && s <= to; }

// Normalises a copy, so the name stored on the link keeps its spelling.
pz::StringW NormalisedName(const pz::StringW& name)
{
    pz::StringW n(name);
    n.Normalize(false);
    return n;
}

// Matches are counted separately for kind 0 and for the other kinds, because IsContinuation
// compares which of the two groups the street and the outgoing link share.
struct NameMatches {
    int typeZero = 0;
    int otherType = 0;
};

// Each name of the incoming link counts its first equal name (text and type) in the list.
NameMatches CountMatches(const pz::vector<DBReader::TLinkName>& in, const pz::vector<DBReader::TLinkName>& other)
{
    NameMatches m;
    for (const DBReader::TLinkName& a : in) {
        if (a.m_strName.IsEmpty())
            continue;
        const pz::StringW na = NormalisedName(a.m_strName);
        for (const DBReader::TLinkName& b : other) {
            // Names of different kinds never match, even with equal text, and empty names are
            // passed over on both sides so that two unnamed links do not count as sharing a name.
            if (b.m_strName.IsEmpty() || b.m_uiKind != a.m_uiKind)
                continue;
            if (pz::wcscmp(na.GetString(), NormalisedName(b.m_strName).GetString()) != 0)
                continue;
            ++(a.m_uiKind == 0 ? m.typeZero : m.otherType);
            // Stops at the first hit, so an incoming name adds at most one even if the other list
            // repeats it.
            break;
        }
    }
    return m;
}

// Sets the flag for one resolving call and clears it on every way out.
class ResolvingScope {
public:
    explicit ResolvingScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~ResolvingScope() { m_flag = false; }
    // A copy would clear the flag when it dies, while the first scope is still running.
    ResolvingScope(const ResolvingScope&) = delete;
    ResolvingScope& operator=(const ResolvingScope&) = delete;

private:
    bool& m_flag;
};

} // namespace

// Grades the route from 1 (a rival is far stronger) to 6 (no rival counts) by the smallest class
// difference of the unrestricted sides. With left 3 and right -1 the smallest is -1, which gives
// 2.
int CAGAnalyzeData::GetDominantFromClass()
{
    const bool left = LeftCounts(*this);
    const bool right = RightCounts(*this);
    if (!left && !right)
        return 6;
    int b = left ? m_nLeftClassDiff : m_nRightClassDiff;
    if (left && right)
        b = std::min<int>(m_nLeftClassDiff, m_nRightClassDiff);
    if (b < -2)
        return 1;
    if (b < 0)
        return 2;
    if (b == 0)
        return 3;
    // A rival one class below counts as equal when the incoming link is a ramp, so the grade stays
    // at 3 instead of 4.
    if (b == 1)
        return m_routeInAttr.m_bRamp ? 3 : 4;
    if (b <= 3)
        return 5;
    return 6;
}

// Returns 0 when the attributes say nothing, 4 when a requested test favours the route, and 6 when
// the recorded sides are restricted. The mask selects the ramp, carriageway and manoeuvre tests,
// but the restriction results at the end apply whatever the mask is.
int CAGAnalyzeData::GetDominantFromAttributes(ERouteDominationAttributes attributes)
{
    const bool ql = LeftQualifies(*this);
    const bool qr = RightQualifies(*this);
    bool c = false;
    if ((attributes & eDominationRamp) && !m_routeInAttr.m_bRamp && !m_routeOutAttr.m_bRamp)
        c = (ql && m_leftAttr.m_bRamp) || (qr && m_rightAttr.m_bRamp);
    bool e = false;
    if (attributes & eDominationCarriageway) {
        const auto twoWay = [](const TAGBBasicLinkAttribute& a) { return a.m_bMultiply || a.m_bMultiLane; };
        // Both route links must be m_bMultiply while no competing street is m_bMultiply or
        // m_bMultiLane. A side that does not qualify is ignored here, so its attributes cannot
        // spoil the result, but at least one side must qualify. Class 1 on either route link
        // switches the test off.
        e = m_routeInAttr.m_bMultiply && m_routeOutAttr.m_bMultiply && (ql || qr) && !(ql && twoWay(m_leftAttr)) &&
            !(qr && twoWay(m_rightAttr)) && uint32(m_routeInAttr.m_eClass) != 1 && uint32(m_routeOutAttr.m_eClass) != 1;
    }
    int result = (c || e) ? 4 : 0;
    if ((attributes & eDominationManoeuvre) && ((ql && m_leftAttr.m_bManoeuvre) || (qr && m_rightAttr.m_bManoeuvre)))
        result = 4;
    if (m_bHasLeft && m_bHasRight)
        return (m_bLeftRestricted && m_bRightRestricted) ? 6 : result;
    // With a single recorded side, a restricted street leaves no rival: the result is 6, or 4 when
    // the road forms a T and m_bLinkFlag3 is not set on the incoming link.
    if (m_bHasLeft || m_bHasRight) {
        if (!(m_bHasLeft ? m_bLeftRestricted : m_bRightRestricted))
            return result;
        if (m_routeInAttr.m_bLinkFlag3)
            return 6;
        return RouteIsTShape() ? 4 : 6;
    }
    return result;
}

// Combines the class grade with the ramp and carriageway result. A stored value of 0 means not
// computed yet, which works because every computed grade lies between 1 and 6.
int CAGAnalyzeData::GetRouteDomination()
{
    if (m_eRouteDomination != 0)
        return int(m_eRouteDomination);
    if (IsPedestrian(*this)) {
        m_eRouteDomination = 3;
        return 3;
    }
    int a = GetDominantFromClass();
    const int c = GetDominantFromAttributes(ERouteDominationAttributes(eDominationRamp | eDominationCarriageway));
    int d;
    // At a T shape the class grade is ignored: the attribute result decides, or 3 if there is
    // none.
    if (RouteIsTShape()) {
        d = c == 0 ? 3 : c;
    } else {
        d = a;
        if (c != 0) {
            // An attribute result lifts weak class grades only. With c = 4, a grade of 3 becomes 4
            // and a grade of 1 becomes 3, while 5 stays 5. Grade 2 is lifted only if the route
            // bends less than both the near and the far street angle.
            if (a == 3)
                d = c;
            else if (a == 2 && m_dRouteDeviation < m_dMinStreetNearAngle && m_dRouteDeviation < m_dMinStreetFarAngle)
                d = c;
            else if (a == 1)
                d = 3;
        }
    }
    // This step overrides the class grade. Restricted rivals (6) win outright; otherwise an exit
    // takes the attribute result, so a class grade of 6 with c = 4 falls to 4, and an exit without
    // an attribute result gets 3.
    if (c != 0) {
        if (c == 6)
            d = 6;
        else if (IsExit(true))
            d = std::max(c, 3);
    } else if (IsExit(true)) {
        d = 3;
    }
    // Stored before the straightness tests below, which ask for the domination again.
    m_eRouteDomination = uint32(d);

    if (!RouteIsCloserToStraight(false) && d == 4 && uint32(m_routeInAttr.m_eClass) > 5) {
        const bool right = AGAnalyze::RightBranch(m_nRouteDiffToBasicDirection, m_nStreetDiffToBasicDirection);
        const bool left = AGAnalyze::LeftBranch(m_nRouteDiffToBasicDirection, m_nStreetDiffToBasicDirection);
        if ((right && m_eDriveSide == 1) || (left && m_eDriveSide == 0) || (!right && !left))
            d = 3;
    }
    if (!(RouteIsCloserToStraight(false) && HasStraightStreet() && RouteIsCloserToStraight(true) && d >= 3))
        return d;
    if (RouteHasAngularAmbiguity())
        return d;
    // A route leaving on a ramp loses its dominance when the only side street lies on the right
    // with drive side 1, or on the left with drive side 0. The stored value is lowered too, so
    // later calls also get 2.
    if (m_routeOutAttr.m_bRamp && (d == 3 || d == 4) &&
        ((m_eDriveSide == 1 && m_bHasRight && !m_bHasLeft) || (m_eDriveSide == 0 && m_bHasLeft && !m_bHasRight))) {
        d = 2;
        m_eRouteDomination = 2;
    }
    return d;
}

// Gives the angle that the route's deviation must stay below to count as straighter than the
// streets. The strict form takes the smaller of the near and far minimum; tighten takes off 5
// degrees there and has no effect in the relaxed form.
double CAGAnalyzeData::GetClosestStreetTestAngle(bool tighten)
{
    const bool relaxed = GetRouteDomination() > 4 || m_bResolving ||
                         GetDominantFromAttributes(ERouteDominationAttributes(eDominationRamp | eDominationCarriageway |
                                                                              eDominationManoeuvre)) != 0;
    // With near 50, far 35 and a deviation of 30, the strict angle is 35 but the relaxed one is
    // 50. With near 20, far 35 and a deviation of 40, the far angle is below the deviation, so the
    // larger value, 35, is used.
    if (relaxed)
        return m_dMinStreetFarAngle >= m_dRouteDeviation ? m_dMinStreetNearAngle
                                                         : std::max(m_dMinStreetNearAngle, m_dMinStreetFarAngle);
    return std::min(m_dMinStreetNearAngle, m_dMinStreetFarAngle) - (tighten ? 5.0 : 0.0);
}

// The margin is not simply more generous: it adds degrees for a dominant continuation, but first
// rejects turns with a wide angle spread or with several free streets on the opposite side.
bool CAGAnalyzeData::RouteIsCloserToStraight(bool margin)
{
    if (margin && m_eBasicDirection != eAhead &&
        (m_dRouteAngleSpread > 22.5 || (m_eBasicDirection == eLeft && m_nFreeRightStreets > 1) ||
         (m_eBasicDirection == eRight && m_nFreeLeftStreets > 1)))
        return false;
    double extra = 0.0;
    if (margin && IsContinuation(false)) {
        const int d = GetRouteDomination();
        // With near 20, far 50, a deviation of 40 and domination 5, the test angle is 20 and the
        // limit becomes 45, so the route passes; without the margin it fails.
        extra = d == 4 ? 10.0 : d == 5 ? 25.0 : d == 6 ? 45.0 : 0.0;
    }
    return m_dRouteDeviation < GetClosestStreetTestAngle(false) + extra;
}

bool CAGAnalyzeData::RouteIsDominantRampPass() { return RouteIsCloserToStraight(true) && GetRouteDomination() > 2; }

bool CAGAnalyzeData::RouteIsSlope() { return m_dRouteDeviation < 30.0 && m_dRouteDeviation < GetClosestStreetTestAngle(true); }

// Accepts a route that sits exactly one slot off its basic direction, on the side given by
// expected, and is nearly straight. A basic direction of ahead leaves expected at 0 and is
// refused.
bool CAGAnalyzeData::RouteIsDominantSlope()
{
    const int d = GetRouteDomination();
    const bool rivalManoeuvre = (m_bHasLeft && m_leftAttr.m_bManoeuvre) || (m_bHasRight && m_rightAttr.m_bManoeuvre);
    // A manoeuvre on the incoming link is tolerated only with domination above 4 and no manoeuvre
    // on a side street.
    const bool r = (d > 4 && !rivalManoeuvre) || !m_routeInAttr.m_bManoeuvre;
    int expected = 0;
    switch (m_eBasicDirection) {
    case eRight:
        expected = -1;
        break;
    case eLeft:
        expected = 1;
        break;
    case eBack:
        expected = m_nRouteEndSlot == 5 ? -1 : m_nRouteEndSlot == 7 ? 1 : 0;
        break;
    default:
        break;
    }
    if (expected == 0 || m_nRouteDiffToBasicDirection != expected)
        return false;
    if (!r || !RouteIsSlope())
        return false;
    if (d > 4)
        return true;
    if (RouteIsTShape())
        return false;
    if (!HasGuidanceRelevantStreets())
        return true;
    if ((m_bHasLeft && m_nLeftSlotDiff < 2) || (m_bHasRight && m_nRightSlotDiff < 2))
        return false;
    // The route is one slot off at this point, so the street has to be at least two slots off.
    return std::abs(int(m_nRouteDiffToBasicDirection)) < std::abs(int(m_nStreetDiffToBasicDirection));
}

bool CAGAnalyzeData::RouteDominationWeakForLanes(bool lanes)
{
    // The restriction results come back for any mask, so this first check also filters them out,
    // and a non-zero carriageway result below can only come from that test itself.
    if (GetDominantFromAttributes(eDominationManoeuvre) != 0)
        return false;
    if (!lanes && GetDominantFromAttributes(eDominationRamp) != 0)
        return false;
    if (GetDominantFromAttributes(eDominationCarriageway) == 0)
        return false;
    return GetClosestStreetTestAngle(false) < 22.5;
}

// Equal distances from straight count as ambiguous.
bool CAGAnalyzeData::HasAmbiguity()
{
    return GetRouteDomination() < 4 && m_nRouteDiffToStraight >= m_nStreetDiffToStraight;
}

// Decides whether the road goes on along the route by comparing the names of the incoming link
// with those of the outgoing link and the nearer street. With namesOnly it returns before the exit
// and domination checks, so it does not cause a domination to be computed.
bool CAGAnalyzeData::IsContinuation(bool namesOnly)
{
    const TAGBBasicLinkAttribute* street = NearerStreet(*this);
    const bool r = street && street->m_bRamp;
    const NameMatches out = CountMatches(m_routeInAttr.m_names, m_routeOutAttr.m_names);
    NameMatches side;
    if (street)
        side = CountMatches(m_routeInAttr.m_names, street->m_names);
    const bool outMatches = out.typeZero + out.otherType > 0;
    if (namesOnly)
        return outMatches;
    if (!(uint32(m_routeInAttr.m_eClass) < 2 && uint32(m_routeOutAttr.m_eClass) < 2)) {
        const bool o0 = out.typeZero > 0, oK = out.otherType > 0, s0 = side.typeZero > 0, sK = side.otherType > 0;
        // The street shares the route's name as much as the outgoing link does.
        if ((o0 && !oK && !sK && s0) || (!o0 && oK && sK && !s0) || (o0 && oK && sK && s0))
            return false;
    }
    if (IsExit(false) || m_routeOutAttr.m_bRamp)
        return false;
    // Without a ramp as the nearer street, the name match must be backed by domination 5 or 6.
    if (!r) {
        if (IsPedestrian(*this) || GetRouteDomination() < 5)
            return false;
    } else if (uint32(m_routeInAttr.m_eClass) < 2) {
        // For a ramp beside an incoming link of class 0 or 1, a lone left street needs
        // m_bLeftDriveSide and a lone right street needs it unset.
        if (m_bHasLeft && !m_bHasRight && !m_routeInAttr.m_bLeftDriveSide)
            return false;
        if (m_bHasRight && !m_bHasLeft && m_routeInAttr.m_bLeftDriveSide)
            return false;
    }
    return outMatches;
}

// The return value equals sharpen, and both outputs are cleared first, so they are false on every
// refusal. wide is set from a route deviation of 22.5 degrees on.
bool CAGAnalyzeData::CanSharpenAGSlots(bool& sharpen, bool& wide, bool strict)
{
    sharpen = false;
    wide = false;
    const TAGBBasicLinkAttribute& in = m_routeInAttr;
    const TAGBBasicLinkAttribute& out = m_routeOutAttr;
    if (strict && m_dRouteAngleSpread > 10.0)
        return false;
    if (in.m_bManoeuvre || out.m_bManoeuvre || in.m_bRamp || out.m_bRamp)
        return false;
    // Multiply links block sharpening only for a spread up to 10 degrees. As strict has already
    // refused larger spreads, a strict call refuses such links in every case.
    if (m_dRouteAngleSpread <= 10.0 && (in.m_bMultiply || out.m_bMultiply))
        return false;
    if (m_bHasLeft || m_bHasRight) {
        const TAGBBasicLinkAttribute& street = NearerIsLeft(*this) ? m_leftAttr : m_rightAttr;
        if (street.m_bManoeuvre || street.m_bRamp)
            return false;
    }
    sharpen = true;
    wide = m_dRouteDeviation >= 22.5;
    return true;
}

// Proposes moving a nearly straight route by one slot toward the closer slot edge, provided the
// nearest street on that side is more than two slots away.
bool CAGAnalyzeData::StraightenRoute(uint8& index, int8_t& dir)
{
    // The near angle lies in [0, 360): a route leaning left (350) is as near straight as one
    // leaning right (10).
    if (std::fabs(AGAnalyze::FoldDifference(m_dRouteNearAngle)) > 45.0)
        return false;
    ResolvingScope scope(m_bResolving);
    dir = 0;
    index = m_nRouteIndex;
    if (m_eBasicDirection == eAhead) {
        const double s = m_nRouteEndSlot;
        // Slot s covers 30s - 15 to 30s + 15 degrees. For slot 1 and a far angle of 20, dL is 5
        // and dR is 25, so a right branch with room on the left moves by -1.
        const double dL = Gap(m_dRouteFarAngle, 30.0 * s - 15.0);
        const double dR = Gap(30.0 * s + 15.0, m_dRouteFarAngle);
        if (AGAnalyze::RightBranch(m_nRouteDiffToBasicDirection, m_nStreetDiffToBasicDirection)) {
            if (m_nLeftSlotDiff > 2 && dL < dR)
                dir = -1;
        } else if (AGAnalyze::LeftBranch(m_nRouteDiffToBasicDirection, m_nStreetDiffToBasicDirection)) {
            if (m_nRightSlotDiff > 2 && dL > dR)
                dir = 1;
        }
    }
    return dir != 0;
}

// Moves a route that lies close to a slot edge across that edge, if the branch side and a
// restricted side street allow it. A step of 1 needs the clockwise edge to be near and a step of
// -1 the other one.
bool CAGAnalyzeData::ResolveSlotBoundaries(uint8& index, int8_t& dir, bool useNearAngle)
{
    dir = 0;
    index = m_nRouteIndex;
    const double s = m_nRouteEndSlot;
    double dCW = Gap(30.0 * s + 15.0, m_dRouteFarAngle);
    double dCCW = Gap(m_dRouteFarAngle, 30.0 * s - 15.0);
    if (useNearAngle) {
        // The nearer of the two route angles decides, so either one close to the edge is enough.
        dCW = std::min(dCW, Gap(30.0 * s + 15.0, m_dRouteNearAngle));
        dCCW = std::min(dCCW, Gap(m_dRouteNearAngle, 30.0 * s - 15.0));
    }
    const bool right = AGAnalyze::RightBranch(m_nRouteDiffToBasicDirection, m_nStreetDiffToBasicDirection);
    const bool left = AGAnalyze::LeftBranch(m_nRouteDiffToBasicDirection, m_nStreetDiffToBasicDirection);
    // For slot 3, which ends at 105, a far angle of 101 is 4 degrees from the edge and within the
    // tolerance; 97 is 8 degrees away and needs the wider tolerance of 10.
    double t = 5.0;
    if (useNearAngle && m_eBasicDirection == eAhead && GetRouteDomination() <= 4 &&
        ((left && RightCounts(*this)) || (right && LeftCounts(*this))))
        t = 10.0;
    if (dCW > t && dCCW > t)
        return false;
    const bool nearCW = dCW <= t;
    const bool nearCCW = dCCW <= t;
    if (!left && !right)
        return false;
    switch (m_eBasicDirection) {
    case eAhead:
        if (left && nearCCW && m_bLeftRestricted)
            dir = -1;
        else if (right && nearCW && m_bRightRestricted)
            dir = 1;
        break;
    case eRight:
    case eLeft:
        if (left && nearCW && m_bRightRestricted)
            dir = 1;
        else if (right && nearCCW && m_bLeftRestricted)
            dir = -1;
        break;
    case eBack:
        // Heading back, the sides are swapped: a step of -1 asks for a restricted right side,
        // while in the other directions it asks for a restricted left side.
        if (left && nearCCW && m_bRightRestricted)
            dir = -1;
        else if (right && nearCW && m_bLeftRestricted)
            dir = 1;
        break;
    }
    return dir != 0;
}

// Finds a route and a free street lying at similar angles to straight ahead and picks the
// direction that separates them. It works for ahead only and refuses domination 6.
bool CAGAnalyzeData::ResolveAngularAmbiguity(uint8& index, int8_t& dir)
{
    dir = 0;
    index = m_nRouteIndex;
    const int d = IsPedestrian(*this) ? 3 : GetRouteDomination();
    if (m_eBasicDirection != eAhead || d > 5)
        return false;
    const double e = m_dRouteDeviation;
    const double m = m_dMinFreeStreetAngle;
    const double g = m_dRouteAngleSpread;
    bool weak = false;
    double need = 45.0;
    // Sets how much deviation plus spread is needed. With e = 20, g = 15 and m = 12 the need is
    // 30, and 35 passes. With m = 16 and domination 4 the need stays at 45, and the same route is
    // refused.
    if (m < e || g > 30.0) {
        weak = true;
        need = 30.0;
        if (m >= 15.0) {
            weak = d < 4;
            need = weak ? 30.0 : 45.0;
        }
    }
    if (e + g < need)
        return false;
    // The largest allowed difference between route and street angle: 45 degrees for a widely
    // spread route beyond a street close to straight, 22.5 in the weak case, 10 otherwise.
    const double o = (m < 15.0 && e > m && g > 30.0) ? 45.0 : weak ? 22.5 : 10.0;
    if (std::fabs(e - m) > o || (m > 30.0 && g <= 30.0))
        return false;
    const auto manoeuvreOrJoined = [](const TAGBBasicLinkAttribute& a) { return a.m_bManoeuvre || a.m_bJoined; };
    if (AGAnalyze::RightBranch(m_nRouteDiffToBasicDirection, m_nStreetDiffToBasicDirection)) {
        // The route moves away from the left street here, which is refused if that street is a
        // manoeuvre or joined.
        if (m_bHasLeft && manoeuvreOrJoined(m_leftAttr))
            return false;
        dir = 1;
        return true;
    }
    if (AGAnalyze::LeftBranch(m_nRouteDiffToBasicDirection, m_nStreetDiffToBasicDirection)) {
        if (m_bHasRight && manoeuvreOrJoined(m_rightAttr))
            return false;
        dir = -1;
        return true;
    }
    return false;
}

// Separates a route and a closest street that share a slot by shifting one of them by one slot.
// The value 255 stands for no arm; when no street shares the slot, all indices are 255 and the
// result is false.
bool CAGAnalyzeData::ResolveDuplicates(uint8& routeIndex, uint8& streetIndex, int8_t& nRouteOffset,
                                       int8_t& nStreetOffset, uint8& otherIndex)
{
    // The flag makes the RouteIsCloserToStraight calls below use the relaxed test angle.
    ResolvingScope scope(m_bResolving);
    routeIndex = streetIndex = otherIndex = 255;
    nRouteOffset = nStreetOffset = 0;
    routeIndex = m_nRouteIndex;
    const int L = m_nLeftSlotDiff, R = m_nRightSlotDiff, L2 = m_nLeft2SlotDiff, R2 = m_nRight2SlotDiff;
    // The value 127 means there is no second street. With L = 0, a second street at 1 leaves no
    // room to the left, while one at 2 does.
    const bool roomLeft = L != 1 && (L2 == 127 || L2 - L > 1);
    const bool roomRight = R != 1 && (R2 == 127 || R2 - R > 1);
    // If both closest streets share the route's slot, the left one is handled.
    streetIndex = L == 0 ? m_nLeftIndex : m_nRightIndex;
    if (L != 0 && R != 0) {
        routeIndex = streetIndex = otherIndex = 255;
        return false;
    }
    const int s = m_nRouteEndSlot;
    const int oR = m_nRouteDiffToBasicDirection;
    if (L != 0) {
        if (SlotIn(s, 2, 4))
            nRouteOffset = -1;
        else if (SlotIn(s, 8, 10))
            (roomLeft ? nRouteOffset : nStreetOffset) = -1;
        else if (oR == 1) {
            if (roomLeft)
                nRouteOffset = -1;
            else
                nStreetOffset = 1;
        } else if (roomLeft && !IsContinuation(false) && (!RouteIsCloserToStraight(false) || IsExit(false)))
            nRouteOffset = -1;
        else
            nStreetOffset = 1;
    } else {
        if (SlotIn(s, 2, 4))
            (roomRight ? nStreetOffset : nRouteOffset) = -1;
        else if (SlotIn(s, 8, 10))
            (R != 0 || !roomLeft ? nStreetOffset : nRouteOffset) = -1;
        else if (oR == -1) {
            if (roomRight)
                nRouteOffset = 1;
            else
                nStreetOffset = -1;
        } else if (!roomRight || IsContinuation(false) ||
                   (RouteIsCloserToStraight(false) && !IsExit(false) && !m_routeOutAttr.m_bRamp))
            nStreetOffset = -1;
        else
            nRouteOffset = 1;
    }
    // Each branch above sets exactly one of the two offsets.
    PZ_ASSERT(nRouteOffset == 1 || nStreetOffset == 1 || nRouteOffset == -1 || nStreetOffset == -1);
    // Moving the street onto a crowded side: the more important of the two streets there stays.
    if (!roomLeft && nStreetOffset == -1 && m_nLeft2Index != 255) {
        // The lower class number wins. With class 3 against 5, the street takes the slot and the
        // second street is reported in otherIndex; equal classes go to the other branch.
        if (uint32(m_leftAttr.m_eClass) < uint32(m_left2Attr.m_eClass)) {
            otherIndex = m_nLeft2Index;
        } else {
            otherIndex = streetIndex;
            // Only otherIndex names an arm now, while nStreetOffset keeps its value.
            streetIndex = routeIndex = 255;
        }
    } else if (!roomRight && nStreetOffset == 1 && m_nRight2Index != 255) {
        if (uint32(m_rightAttr.m_eClass) < uint32(m_right2Attr.m_eClass)) {
            otherIndex = m_nRight2Index;
        } else {
            otherIndex = streetIndex;
            streetIndex = routeIndex = 255;
        }
    }
    return true;
}
