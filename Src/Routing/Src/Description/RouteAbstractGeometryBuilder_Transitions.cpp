// Comparisons of two links meeting at a decision point: turn angles, arrow bends, the map's fork
// type, ferry and restricted-access transitions and the turn restriction test.
#include <Routing/Description/RouteAbstractGeometryBuilder.h>

#include <DBReader/LinkDataHolders.h>
#include <DBReader/LinkRoutingData.h>
#include <DBTools/DBTools.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>
#include <Routing/Dijkstra/RoutingCDMEval.h>
#include <Routing/Module/RCLink.h>

#include <cinttypes>
#include <cmath>

namespace {

// Any one of these flags keeps a link out of the raw-angle fallback in GetAngleBetweenLinks.
bool TurnsOff(const TAGBLinkAttribute& a)
{
    return a.m_bRamp || a.m_bJoined || a.m_bManoeuvre || a.m_bMultiply;
}

// CDM flag bits read here.
constexpr uint16 kCdmRestriction = 1u << 4;
constexpr uint16 kCdmFork = 1u << 7;
constexpr uint16 kCdmForkLeftRight = 1u << 12;
constexpr uint16 kCdmForkMiddle = 1u << 13;
constexpr uint16 kCdmForkEntrance = 1u << 14;

// Puts the tile in the upper 32 bits and the reference in the lower, so tile 2 with reference 5
// gives 0x200000005, the form compared with GetUUID. A reference of all ones means no link and
// gives a key of all ones.
uint64 FirstLink(const DBReader::TLinkCdmRecord& record)
{
    return record.unRef1 == 0xFFFFFFFFu ? ~uint64(0) : (uint64(record.unRef1Tile) << 32) | record.unRef1;
}

uint64 SecondLink(const DBReader::TLinkCdmRecord& record)
{
    return record.unRef2 == 0xFFFFFFFFu ? ~uint64(0) : (uint64(record.unRef2Tile) << 32) | record.unRef2;
}

bool IsFerryClass(IRDRouteLinkAttributes::EClass c) { return c == 23 || c == 24; }

} // namespace

// Adds or takes one turn at most, so the input must lie within [-540, 540]. 350 - 10 = 340 becomes
// -20, while -180 and 180 both stay as they are.
double CAGBuilder::NormaliseAngle(double angle)
{
    if (angle < -180.0)
        angle += 360.0;
    if (angle > 180.0)
        angle -= 360.0;
    return angle;
}

// Starts from the difference of the skip headings, refines it with four other estimates and then
// corrects it for plain and for short links. The results go into the angle fields of `to`; the
// return value is always true.
bool CAGBuilder::GetAngleBetweenLinks(const TAGBLinkAttribute& f, TAGBLinkInfo& to)
{
    const TAGBLinkAttribute& a = to.m_attributes;
    const double raw = NormaliseAngle(a.m_dNearHeading - f.m_dFarHeading);
    to.m_dRawAngle = raw;
    const double skip = NormaliseAngle(a.m_dNearHeadingSkip - f.m_dFarHeadingSkip);
    // Past 135 degrees the two measures may fall on either side of the U-turn; keep raw's side.
    to.m_dSkipAngle = (std::fabs(skip) > 135.0 && raw * skip < 0.0) ? -skip : skip;

    double c = skip;
    double r = std::fabs(c);
    const double estimates[4] = {NormaliseAngle(a.m_dNearHeading15 - f.m_dFarHeadingSkip),
                                 NormaliseAngle(a.m_dNearHeading50 - f.m_dFarHeadingSkip),
                                 NormaliseAngle(a.m_dNearHeading15 - f.m_dFarHeading15),
                                 NormaliseAngle(a.m_dNearHeading50 - f.m_dFarHeading50)};
    bool differs = false;
    for (double x : estimates)
        differs = differs || x != c;
    if (differs)
        for (double x : estimates) {
            // c moves with each accepted estimate, so the order of the array matters: c = 50 and x
            // = 60 give 55, and the next x is averaged with 55. Opposite signs give 180, which is
            // accepted only when r is above 165; so 170 and -175 become a U-turn instead of
            // averaging to about zero.
            const double candidate = x * c > 0.0 ? (x + c) / 2.0 : 180.0;
            if (std::fabs(std::fabs(candidate) - r) < 15.0) {
                c = candidate;
                r = std::fabs(candidate);
            }
        }

    // A raw angle in another quadrant than the estimate, on plain links, means the estimate took
    // in too much of the shape.
    const double u = std::fabs(raw);
    if (std::fabs(u - r) >= 45.0 && !TurnsOff(f) && !TurnsOff(a) &&
        ((u > 135.0 && r < 135.0) || (u < 135.0 && r > 135.0) || (u > 45.0 && r < 45.0) || (u < 45.0 && r > 45.0))) {
        c = to.m_dSkipAngle;
        r = std::fabs(c);
    }

    double b = c;
    // When neither heading differs, b stays equal to c and the substitutions below change nothing.
    if (f.m_dPrecedingHeading != f.m_dFarHeading || a.m_dOnwardHeading != a.m_dNearHeading) {
        if (f.m_nLengthM < 50)
            b = NormaliseAngle((a.m_nLengthM >= 50 ? a.m_dNearHeading : a.m_dOnwardHeading) - f.m_dPrecedingHeading);
        else if (a.m_nLengthM < 50)
            b = NormaliseAngle(a.m_dOnwardHeading - f.m_dFarHeading);
    }
    // b may replace c only when both turn the same way. With c = 60, b = 80 is taken, being within
    // 30 degrees and past 67.5; b = 95 is too far off.
    if (c * b > 0.0) {
        const double bAbs = std::fabs(b);
        if (f.m_bMultiply && !a.m_bMultiply && bAbs < 45.0 && r >= 45.0 && r < 67.5) {
            c = b;
            r = bAbs;
        }
        if (std::fabs(b - c) < 30.0 && bAbs >= 67.5 && r >= 45.0 && r < 67.5) {
            c = b;
            r = bAbs;
        }
    }
    to.m_dTurnAngle = (r > 135.0 && raw * c < 0.0) ? -c : c;
    return true;
}

// Compares the angle with the direction of the slot, 30 degrees per slot, and gives 2 within 45
// degrees either way. At the begin the difference is reversed: angle 90 at slot 0 gives 3, but 1
// with atBegin.
int CAGBuilder::GetArrowDirection(double angle, uint8 slot, bool atBegin)
{
    const double a = angle < 0.0 ? angle + 360.0 : angle;
    const double s = double(slot) * 30.0;
    const double d = NormaliseAngle(atBegin ? s - a : a - s);
    if (d > 45.0)
        return 3;
    if (d < -45.0)
        return 1;
    return 2;
}

// False means that the route data could not be read. A null link is no error: it gives eForkNone
// and true. The first fork record leading to `to` decides, even when none of its kind flags
// applies.
bool CAGBuilder::GetForkType(const CRCLink* from, const CRCLink* to, bool entranceMeasured,
                             CRDAbstractGeometry::EForkType& type)
{
    type = CRDAbstractGeometry::eForkNone;
    if (!from || !to)
        return true;
    const uint64 id = from->GetUUID();
    if (!m_pTools) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> GetAbstractGeometry(): ReadLinkRouteData(%" PRIu64 ") failed! ", "Routing", PZ_FUNC_NAME,
                   id);
        return false;
    }
    DBReader::TLinkRoutingDataEx record(m_pTools->GetReaderPtr());
    if (!m_pTools->ReadLinkRouteData(&record, int64(id))) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> GetAbstractGeometry(): ReadLinkRouteData(%" PRIu64 ") failed! ", "Routing", PZ_FUNC_NAME,
                   id);
        return false;
    }
    const uint64 toId = to->GetUUID();
    for (int i = 0; i < record.nCdmCount && i < int(DBReader::kLinkMaxCdm); ++i) {
        const DBReader::TLinkCdmRecord& cdm = record.arrCdm[i];
        if (!(cdm.unFlags & kCdmFork) || FirstLink(cdm) != toId)
            continue;
        // An entrance record without a measured entrance falls through to the middle and
        // left-right tests.
        if ((cdm.unFlags & kCdmForkEntrance) && entranceMeasured)
            type = CRDAbstractGeometry::EForkType(5);
        else if (cdm.unFlags & kCdmForkMiddle)
            type = CRDAbstractGeometry::EForkType(3);
        else if (cdm.unFlags & kCdmForkLeftRight)
            type = CRDAbstractGeometry::EForkType(4);
        break;
    }
    return true;
}

int CAGBuilder::GetFerryAccess(const TAGBLinkAttribute& from, const TAGBLinkAttribute& to)
{
    const bool fromFerry = IsFerryClass(from.m_eClass), toFerry = IsFerryClass(to.m_eClass);
    if (fromFerry && toFerry)
        return 1;
    if (fromFerry)
        return from.m_eClass == 23 ? 3 : 5;
    if (toFerry)
        return to.m_eClass == 23 ? 2 : 4;
    return 0;
}

int CAGBuilder::GetRestrictedAccess(const TAGBLinkAttribute& from, const TAGBLinkAttribute& to, bool onlyEntering)
{
    // From the strongest restriction down; per bit: {value when it ends, is that leaving; value
    // when it starts, is that leaving}.
    struct TRow {
        int ends;
        bool endsLeaving;
        int starts;
        bool startsLeaving;
    };
    static const TRow rows[4] = {{2, true, 1, true}, {4, true, 3, true}, {6, true, 5, false}, {8, true, 7, false}};
    const uint16 f = from.m_nAccessFlags, t = to.m_nAccessFlags;
    // The highest differing bit decides alone. From 0100 to 0001 bit 2 ends, so the value is 6, or
    // 0 with onlyEntering; the start of bit 0 is not looked at.
    for (int bit = 3; bit >= 0; --bit) {
        const bool inF = (f >> bit) & 1, inT = (t >> bit) & 1;
        if (inF == inT)
            continue;
        const TRow& row = rows[bit];
        const int value = inF ? row.ends : row.starts;
        const bool leaving = inF ? row.endsLeaving : row.startsLeaving;
        return (leaving && onlyEntering) ? 0 : value;
    }
    return 0;
}

// A `restricted` that is already true is kept, so one variable can gather the answer over several
// records. The return value is true on each path; the answer is in the parameter.
bool CAGBuilder::IsRestricted(DBReader::TLinkRoutingData& record, uint64 toLink, const pz::set<uint64>& viaLinks,
                              bool& restricted)
{
    if (restricted)
        return true;
    restricted = false;
    for (int i = 0; i < record.nCdmCount && i < int(DBReader::kLinkMaxCdm); ++i) {
        const DBReader::TLinkCdmRecord& cdm = record.arrCdm[i];
        if (!(cdm.unFlags & kCdmRestriction) || (cdm.unFlags & kCdmFork))
            continue;
        // Without an evaluator no restriction counts.
        if (!m_cdmEval || !m_cdmEval->CDMRestrictionActive(cdm) || FirstLink(cdm) != toLink)
            continue;
        const uint64 second = SecondLink(cdm);
        // A record without a second link applies to the turn as such; one with a second link
        // applies only if that link is among viaLinks.
        if (second == ~uint64(0) || viaLinks.find(second) != viaLinks.end()) {
            restricted = true;
            break;
        }
    }
    return true;
}
