// The junction model builder's link attributes: reading a link's flags, access, identity and ten
// headings from the map, and the record operations the builder and the analysis rely on (arm
// order, name continuation, entrance/exit pairs, guidance relevance).
#include <Routing/Description/LinkDD.h>
#include <Routing/Description/RouteAbstractGeometryBuilder.h>

#include <DBReader/LinkDataHolders.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <DBTools/HelperFunctions.h>
#include <DBTools/WGS84Utils.h>
#include <Platform/IO/Log.h>
#include <Platform/STL/stl_algo.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/System.h>
#include <Routing/Dijkstra/RoutingCDMEval.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/RouteDescription.h>

#include <cinttypes>
#include <climits>
#include <cmath>

namespace {

// Bits of the link draw data's attribute flags.
constexpr uint32 kFlagRoundabout = 1u << 0;
constexpr uint32 kFlagRamp = 1u << 1;
constexpr uint32 kFlagMultiLane = 1u << 2;
constexpr uint32 kFlag3 = 1u << 3;
constexpr uint32 kFlagJoined = 1u << 4;
constexpr uint32 kFlagMultiply = 1u << 5;
// Tested as a mask, so one of the two bits is enough to make a link one-way.
constexpr uint32 kFlagOneWay = (1u << 11) | (1u << 12);
constexpr uint32 kFlag15 = 1u << 15;
constexpr uint32 kFlag16 = 1u << 16;
// Bits of the link's access word.
constexpr uint32 kAccessBit3 = 1u << 3;
constexpr uint32 kAccessFlag23 = 1u << 23;
constexpr uint32 kAccessEmergencyExempt = (1u << 28) | (1u << 29);
// Bits of m_nAccessFlags.
constexpr uint16 kAvoided = 1u << 0;
constexpr uint16 kDestinationOnly = 1u << 1;
constexpr uint16 kNoAccess = 1u << 2;
// Set instead of kNoAccess, not alongside it, when the access word has bit 3, so a test for
// restricted access has to look at both.
constexpr uint16 kNoAccessBit3 = 1u << 3;

constexpr uint8 kDrawTypeIgnorable = 7;
// Links shorter than this borrow the shape of a lone continuation for their 15 m and 50 m headings.
constexpr uint32 kExtendBelowM = 50;

bool SamePoint(const pz::Vec2<int>& a, const pz::Vec2<int>& b) { return a.x == b.x && a.y == b.y; }

bool IsPedestrian(const IRoutePreferencesData* preferences)
{
    return preferences && preferences->GetTransportMode() == qor::ERouteTransportMode_Pedestrian;
}

// Corrects by a single turn, which is enough for the difference of two headings that each lie
// within -180 to 180. For example 340 becomes -20, while -180 and 180 both stay as they are.
double Normalized(double d)
{
    if (d < -180.0)
        d += 360.0;
    if (d > 180.0)
        d -= 360.0;
    return d;
}

// The id a connection entry names: the high word all ones means the low word alone.
uint64 ConnectionId(const DBReader::TLinkConnectedLinks& c)
{
    // The tile is widened to 64 bits before the shift; tile 5 with offset 7 gives 5 * 2^32 + 7,
    // the same layout LoadDD callers split again.
    return c.unTileId == 0xFFFFFFFFu ? uint64(c.unOffset) : (uint64(c.unTileId) << 32 | c.unOffset);
}

// The normalised, trimmed copy of a name text that name comparisons use.
pz::StringW Comparable(const pz::StringW& text)
{
    pz::StringW copy = text;
    copy.Normalize(false);
    return copy;
}

// The answer depends on who travels: class 18 is minor for modes other than pedestrian and bike,
// class 12 is minor for a bike but not for a pedestrian, and class 25 is minor for everyone.
bool IsMinorClass(uint32 eClass, qor::ERouteTransportMode mode)
{
    switch (eClass) {
    case 25:
    case 26:
    case 27:
        return true;
    case 12:
    case 17:
    case 20:
    case 21:
        return mode != qor::ERouteTransportMode_Pedestrian;
    case 18:
    case 19:
    case 22:
        return mode != qor::ERouteTransportMode_Pedestrian && mode != qor::ERouteTransportMode_Bike;
    default:
        return false;
    }
}

int ClassGap(const TAGBBasicLinkAttribute& a, const TAGBBasicLinkAttribute& b)
{
    // Classes are narrowed to signed bytes first, so a stored 255 counts as -1 and its gap to
    // class 1 is 2, not 254.
    return std::abs(int(int8_t(uint8(a.m_eClass))) - int(int8_t(uint8(b.m_eClass))));
}

// 1 when this link lacks multiply, else 2 when the other has it, else 1.
int MultiplyPair(const TAGBBasicLinkAttribute& self, const TAGBBasicLinkAttribute& other)
{
    return self.m_bMultiply && other.m_bMultiply ? 2 : 1;
}

} // namespace

// Record operations.

bool TAGBBasicLinkAttribute::GuidanceRelevantStreet(const TAGBBasicLinkAttribute& route, bool checkIgnorable,
                                                    qor::ERouteTransportMode mode) const
{
    if (m_bNoEntry)
        return false;
    // A minor street matters only to a route that is itself on a minor class; there the two
    // compete as equals.
    if (IsMinorClass(m_eClass, mode) && !IsMinorClass(route.m_eClass, mode))
        return false;
    // An ignorable street still counts when the route's own link is ignorable too.
    if (checkIgnorable)
        return route.m_bIgnorable || !m_bIgnorable;
    return true;
}

// Grades how well two links carry the same name, from 0 (names present, none shared) to 3 (lists
// match in full). IsEntranceExitPair relies on this scale, treating 2 and above as a real
// continuation.
int TAGBLinkAttribute::NameContinuationTrust(const TAGBLinkAttribute& other) const
{
    // Without names on both sides there is nothing to compare: two unnamed links of equal class
    // get 2, other cases a neutral 1 rather than the 0 that means a mismatch.
    if (m_names.empty() || other.m_names.empty())
        return m_names.empty() && other.m_names.empty() && m_eClass == other.m_eClass ? 2 : 1;

    auto plainCount = [](const pz::vector<DBReader::TLinkName>& names) {
        int n = 0;
        for (const DBReader::TLinkName& name : names)
            n += !name.m_strName.IsEmpty() && name.m_uiKind == 0;
        return n;
    };
    const int p1 = plainCount(m_names), p2 = plainCount(other.m_names);

    // Prepared once, outside the double loop, and kept at the same indexes as other.m_names, empty
    // texts included, because the loop below addresses both lists with one index.
    pz::vector<pz::StringW> others;
    for (const DBReader::TLinkName& name : other.m_names)
        others.push_back(Comparable(name.m_strName));

    int plain = 0, coded = 0;
    for (const DBReader::TLinkName& name : m_names) {
        if (name.m_strName.IsEmpty())
            continue;
        const pz::StringW text = Comparable(name.m_strName);
        for (size_t i = 0; i < other.m_names.size(); ++i) {
            if (other.m_names[i].m_strName.IsEmpty() || other.m_names[i].m_uiKind != name.m_uiKind ||
                pz::wcscmp(text.GetString(), others[i].GetString()) != 0)
                continue;
            // The break after this lets an own name score at most once, however many equal entries
            // the other link has.
            ++(name.m_uiKind == 0 ? plain : coded);
            break;
        }
    }
    const size_t matches = size_t(plain + coded);
    if (matches == 0)
        return 0;
    // An own entry without text is never counted as a match, so it keeps the result below 3 even
    // when the remaining names agree.
    if (m_names.size() == other.m_names.size() && matches == other.m_names.size())
        return 3;
    // If both links have plain names but only a coded one agrees, trust drops to 1. Plain "Main"
    // plus coded "B2" against plain "High" plus coded "B2" gives 1; if the other link had just the
    // coded "B2", the result would be 2.
    return p1 > 0 && p2 > 0 && plain == 0 ? 1 : 2;
}

bool TAGBLinkInfo::operator<(const TAGBLinkInfo& other) const
{
    // The sort key decides first; the tests below only break ties, putting no-entry arms ahead and
    // arms with flag 16 behind.
    if (!(m_dSortKey == other.m_dSortKey))
        return m_dSortKey < other.m_dSortKey;
    const TAGBLinkAttribute &a = m_attributes, &b = other.m_attributes;
    if (a.m_bNoEntry != b.m_bNoEntry)
        return a.m_bNoEntry;
    if (a.m_bLinkFlag16 != b.m_bLinkFlag16)
        return b.m_bLinkFlag16;
    // The difference is wrapped so that arms on both sides of the 180 line compare correctly:
    // headings 170 and -170 give -340, which becomes 20, so under right-hand traffic the arm at
    // -170 comes first.
    const double d = Normalized(b.m_dNearHeading - a.m_dNearHeading);
    // Exactly opposite arms have no turning order; answering false in both directions makes them
    // equivalent to the sort.
    if (std::fabs(d) == 180.0)
        return false;
    return a.m_bLeftDriveSide ? d >= 0.0 : d < 0.0;
}

void TAGBLinkInfo::Sort(list& arms)
{
    auto less = [](const TAGBLinkInfo& a, const TAGBLinkInfo& b) { return a < b; };
    if (arms.size() <= 16)
        pz::sort(arms.begin(), arms.end(), less);
    else
        pz::hsort(arms.begin(), arms.end(), less);
}

// Zero means no pair; larger results mean a stronger one. One link must be closed to entry and the
// other open, with classes at most 2 apart. The strict form accepts only this link as the closed
// one and wants evidence from names or the multiply flag.
int TAGBLinkInfo::IsEntranceExitPair(const TAGBLinkInfo& other, bool strict) const
{
    const TAGBLinkAttribute &self = m_attributes, &that = other.m_attributes;
    if (self.m_bNoEntry) {
        if (that.m_bNoEntry || ClassGap(self, that) > 2)
            return 0;
        const int c = self.NameContinuationTrust(that);
        // Trust of 2 or 3 is returned as it stands. A weak 1, or a 0 in the lenient form, is
        // replaced by the multiply test, so the lenient form still reports at least 1 here.
        if (c > 0 || !strict)
            return c > 1 ? c : MultiplyPair(self, that);
        // Strict with contradicting names: only the multiply flag on both links can still make a
        // pair.
        return self.m_bMultiply && that.m_bMultiply ? 2 : 0;
    }
    if (strict || !that.m_bNoEntry || ClassGap(self, that) > 2)
        return 0;
    // With the roles swapped the result is capped at 2, so a full name match, graded 3, gives no
    // more than a partial one.
    return self.NameContinuationTrust(that) >= 2 ? 2 : MultiplyPair(self, that);
}

// Reading from the map.

bool CAGBuilder::GetAGLinkAttribute(TAGBLinkInfo& info) { return GetAGLinkAttribute(info.m_attributes, nullptr); }

bool CAGBuilder::GetAGLinkAttribute(TAGBLinkInfo& info, const pz::Vec2<int>* junction)
{
    return GetAGLinkAttribute(info.m_attributes, junction);
}

bool CAGBuilder::GetAGLinkAttribute(TAGBLinkInfo& info, const CRCLink* link)
{
    return GetAGLinkAttributeFromLink(info.m_attributes, link);
}

bool CAGBuilder::GetAGLinkAttributeFromLink(TAGBLinkAttribute& attribute, const CRCLink* link)
{
    // Identity and direction come from the route link; everything else is read from the map.
    // Passing a null junction below keeps the direction set here.
    if (!link)
        return false;
    attribute.m_uuid = link->GetUUID();
    attribute.m_bReversed = link->GetInverse();
    if (!GetAGLinkAttribute(attribute, nullptr))
        return false;
    // The route link's own length replaces the map length only after the map read has finished, so
    // the headings are still worked out with the map length. The link must be one of the route
    // base's own objects, compared by pointer.
    if (link->HasWaypoint()) {
        bool found = false;
        if (m_pRouteBase && m_pRouteBase->HasRCData())
            for (const IRCLink* l : m_pRouteBase->GetRCData()->m_links)
                found = found || l == link;
        if (found)
            attribute.m_nLengthM = link->GetLengthM();
        else
            pz::System::Assert(false, "itRCLink != m_pRouteBase->GetRouteCalculationLinks().end()", PZ_FUNC_NAME,
                               __FILE__, __LINE__);
    }
    return true;
}

// The caller sets m_uuid and m_nRouteIndex beforehand; the index selects manoeuvre descriptors and
// route neighbours, and -1 means the link has no place in the route. On false the record may
// already be partly filled and should not be used.
bool CAGBuilder::GetAGLinkAttribute(TAGBLinkAttribute& agaLink, const pz::Vec2<int>* junction)
{
    PZ_ASSERT(agaLink.IsValid());
    if (!m_pLinkDD || !m_pTools)
        return false;
    const uint64 id = agaLink.m_uuid;
    if (!m_pLinkDD->LoadDD(uint32(id), uint32(id >> 32), false)) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> GetAGLinkInfo(): GetLinkDrawData(%" PRIu64 ") failed! ", "Routing", PZ_FUNC_NAME, id);
        return false;
    }
    // This is a reference into m_pLinkDD, not a copy. Each later LoadDD for a neighbour replaces
    // its contents, so whatever is needed from this link's draw data has to be read before the
    // neighbour loads further down.
    const DBReader::TLinkAllData& draw = m_pLinkDD->m_current;
    const int count = draw.m_pPoints ? draw.m_nNumPoints : 0;

    // A given junction overrides the direction in the record: the link runs forward if its first
    // stored point is the junction, and otherwise counts as reversed. With no junction or no
    // points the earlier value stays.
    if (junction && count > 0)
        agaLink.m_bReversed = !SamePoint(draw.m_pPoints[0], *junction);
    const bool reversed = agaLink.m_bReversed;
    if (count > 0) {
        // Near and far follow the direction of travel, so a reversed link has its last stored
        // point as the near one.
        agaLink.m_nearPoint = draw.m_pPoints[reversed ? count - 1 : 0];
        agaLink.m_farPoint = draw.m_pPoints[reversed ? 0 : count - 1];
    }
    // Copied because the shape is still needed for headings after neighbours have replaced the
    // current draw data.
    m_shapePoints.clear();
    for (int i = 0; i < count; ++i)
        m_shapePoints.push_back(draw.m_pPoints[i]);

    // One buffer serves this link and, later, its continuations. Each readRoute call overwrites
    // it, so attributes taken from it, such as the direction and length, must be read while it
    // still holds this link.
    DBReader::TLinkRoutingDataEx route(m_pTools->GetReaderPtr());
    auto readRoute = [&](uint64 linkId) {
        if (m_pTools->ReadLinkRouteData(&route, int64(linkId)) && DBReader::HasRoutingData(route))
            return true;
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> GetAGLinkInfo(): ReadLinkRouteData(%" PRIu64 ") failed! ", "Routing", PZ_FUNC_NAME,
                   linkId);
        return false;
    };
    if (!readRoute(id))
        return false;

    const uint32 flags = draw.m_uiComposedAttr;
    const uint32 access = draw.m_uiComposedAttrEx;
    const bool pedestrian = IsPedestrian(m_pPreferences);

    // Pedestrians get neither roundabout nor direction restrictions: these flags, m_bNoEntry and
    // m_bOneWay are all forced off for them.
    agaLink.m_bRoundabout = !pedestrian && (flags & kFlagRoundabout);
    agaLink.m_bRoundaboutFlag3 = !pedestrian && (flags & kFlagRoundabout) && (flags & kFlag3);

    agaLink.m_pManoeuvreDescriptor = nullptr;
    bool joined = (flags & kFlagJoined) != 0, spans = false;
    const auto descriptors = m_manoeuvres.find(id);
    if (descriptors != m_manoeuvres.end())
        for (TManoeuvreDescriptor* descriptor : descriptors->second) {
            // The same link can have descriptors for several route positions; only those for this
            // record's position apply. If more than one fits, the last is kept as the pointer.
            if (!descriptor || descriptor->position != agaLink.m_nRouteIndex)
                continue;
            agaLink.m_pManoeuvreDescriptor = descriptor;
            // A descriptor whose out link does not follow directly overrides the map's joined flag
            // and marks the link as part of a manoeuvre, unless it is a roundabout.
            if (!descriptor->outLinkFollows) {
                spans = true;
                joined = false;
            }
        }
    agaLink.m_bJoined = joined;
    agaLink.m_bManoeuvre = spans && !agaLink.m_bRoundabout;

    const int direction = m_cdmEval ? m_cdmEval->CDMGetDirection(route) : route.nbDirection;
    // Bit 1 closes travel against the stored point order and bit 2 travel along it. A direction of
    // 2 therefore means no entry for a forward link but leaves the reversed one open.
    agaLink.m_bNoEntry = !pedestrian && (direction & (reversed ? 1 : 2));
    agaLink.m_bOneWay = !pedestrian && (flags & kFlagOneWay);

    uint16 accessFlags = 0;
    if (route.unAttributes & m_nAvoidanceMask)
        accessFlags |= kAvoided;
    agaLink.m_bDestinationOnly =
        (access & m_nModeDestinationMask) || (m_cdmEval && m_cdmEval->CDMIsDestinationOnlyRestrictionActive(route));
    if (agaLink.m_bDestinationOnly)
        accessFlags |= kDestinationOnly;
    if ((access & m_nModeAccessMask) || (m_cdmEval && m_cdmEval->CDMIsAccessNoRestrictionActive(route))) {
        // Free access is lost even for an exempt emergency vehicle; the exemption only keeps the
        // no-access bits unset, and with them m_bRestrictedAccess.
        agaLink.m_bFreeAccess = false;
        const bool exempt =
            m_pPreferences && m_pPreferences->GetEmergencyVehicleMode() && (access & kAccessEmergencyExempt);
        if (!exempt)
            accessFlags |= (access & kAccessBit3) ? kNoAccessBit3 : kNoAccess;
    } else {
        agaLink.m_bFreeAccess = true;
    }
    agaLink.m_nAccessFlags = accessFlags;

    agaLink.m_bLinkFlag15 = (flags & kFlag15) != 0;
    agaLink.m_bIgnorable = (flags & kFlag15) || draw.m_ucDrawType == kDrawTypeIgnorable;

    agaLink.m_bMultiLane = (flags & kFlagMultiLane) != 0;
    // The map flag settles it when set. Otherwise the lane pattern is looked up, where 0 means
    // there is none and a result of 1 is not enough.
    if (!agaLink.m_bMultiLane) {
        // The figure pattern of the travel direction: the third id along, the fourth against.
        const uint16 pattern = draw.m_arrLanePatterns[reversed ? 3 : 2];
        uint16* lanes = nullptr;
        DBReader::CDBReader* reader = m_pTools->GetReader();
        agaLink.m_bMultiLane = pattern != 0 && reader && reader->GetLaneFigPattern(pattern, lanes) > 1;
    }

    // Rebuilt with the tile in the high word, as the id was split for LoadDD, to confirm that the
    // loaded record is the one asked for.
    const uint64 loaded = uint64(draw.m_uiTileID) << 32 | draw.m_uiOffset;
    if (!agaLink.IsValid())
        agaLink.m_uuid = loaded;
    else if (agaLink.m_uuid != loaded)
        pz::System::Assert(false,
                           "agaLink.m_uuid == PZ_MAKE_INT64(m_pLinkAllData->dwUniqueLinkID, m_pLinkAllData->dwSquare)",
                           PZ_FUNC_NAME, __FILE__, __LINE__);

    // The decoded record carries no drive side of its own: right-hand traffic.
    agaLink.m_bLeftDriveSide = false;
    agaLink.m_bLinkFlag16 = (flags & kFlag16) != 0;
    agaLink.m_bAccessFlag23 = (access & kAccessFlag23) != 0;
    agaLink.m_bRestrictedAccess = (accessFlags & (kNoAccess | kNoAccessBit3)) != 0;
    // Flag 3 is reported in one of two places: on a roundabout through m_bRoundaboutFlag3,
    // elsewhere here. For a pedestrian the roundabout form is off, so the flag shows up here even
    // on a roundabout.
    agaLink.m_bLinkFlag3 = (flags & kFlag3) && !agaLink.m_bRoundaboutFlag3;
    agaLink.m_bRamp = (flags & kFlagRamp) != 0;
    agaLink.m_bMultiply = (flags & kFlagMultiply) != 0;
    agaLink.m_nSpeedLimit = reversed ? draw.m_ucSpeed1 : draw.m_ucSpeed0;

    // Serves only to convert the draw type to the class scale that IsMinorClass and ClassGap
    // compare.
    CRDRouteLinkAttributes scratch;
    scratch.SetClassFromLegacy(draw.m_ucDrawType);
    agaLink.m_eClass = scratch.GetClass();
    agaLink.m_names = draw.m_vecNames;
    agaLink.m_nLengthM = route.unLength;

    // The onward and preceding headings start as this link's own. They keep these values when the
    // link is off the route, at its first or last position, or when the neighbour has no usable
    // shape.
    agaLink.m_dNearHeading = agaLink.m_dOnwardHeading = GetSegmentAngle(m_shapePoints, true, reversed, 0.0, true);
    agaLink.m_dFarHeading = agaLink.m_dPrecedingHeading = GetSegmentAngle(m_shapePoints, false, reversed, 0.0, true);

    if (agaLink.m_nRouteIndex != -1 && m_pRouteBase && m_pRouteBase->HasRCData()) {
        const pz::deque<IRCLink*>& links = m_pRouteBase->GetRCData()->m_links;
        const int64 at = agaLink.m_nRouteIndex;
        // The neighbour's points into the neighbour list; false when it has no usable shape.
        auto loadNeighbour = [&](const IRCLink* link) {
            if (!link || !link->IsValid() || !m_pLinkDD->LoadDD(uint32(link->GetUUID()), uint32(link->GetUUID() >> 32), true))
                return false;
            const DBReader::TLinkAllData& n = m_pLinkDD->m_current;
            if (!n.m_pPoints || n.m_nNumPoints < 2)
                return false;
            m_neighbourPoints.clear();
            for (int i = 0; i < n.m_nNumPoints; ++i)
                m_neighbourPoints.push_back(n.m_pPoints[i]);
            return true;
        };
        if (at >= 0 && at < int64(links.size())) {
            // The preceding heading is the direction in which the previous link arrives, taken at
            // its far end; the onward heading below is the direction in which the next link
            // leaves, taken at its near end.
            if (at > 0 && loadNeighbour(links[size_t(at - 1)]))
                agaLink.m_dPrecedingHeading =
                    GetSegmentAngle(m_neighbourPoints, false, links[size_t(at - 1)]->GetInverse(), 0.0, false);
            if (at + 1 < int64(links.size()) && loadNeighbour(links[size_t(at + 1)]))
                agaLink.m_dOnwardHeading =
                    GetSegmentAngle(m_neighbourPoints, true, links[size_t(at + 1)]->GetInverse(), 0.0, false);
        }
    }

    // Two separate copies, because near headings look forward and may run past the far end, while
    // far headings look back and may run past the near end. Both stay in stored point order,
    // whatever the travel direction.
    m_farExtendedPoints = m_shapePoints;
    m_nearExtendedPoints = m_shapePoints;
    double total = agaLink.m_nLengthM;
    if (agaLink.m_nLengthM < kExtendBelowM) {
        for (const bool farEnd : {true, false}) {
            // The first pass may have left a continuation's record in the shared buffer, so this
            // link's connections are read again before the near end is examined.
            if (!farEnd && !readRoute(id))
                return false;
            // The far end is the end node unless reversed; connections list the start node's first.
            const bool endNode = farEnd != reversed;
            const uint32 starts = route.nbConnStartCount, ends = route.nbConnEndCount;
            // Only a single connection gives an unambiguous continuation; at a fork the link keeps
            // its own shape. The sum is checked because it bounds the index into arrConnections.
            if ((endNode ? ends : starts) != 1 || starts + ends > DBReader::kLinkMaxConnections)
                continue;
            // With 2 start and 1 end connections, the end node's entry is at index 2, right after
            // those of the start node.
            const uint64 next = ConnectionId(route.arrConnections[endNode ? starts : 0]);
            if (!m_pLinkDD->LoadDD(uint32(next), uint32(next >> 32), true))
                continue;
            const DBReader::TLinkAllData& n = m_pLinkDD->m_current;
            if (!n.m_pPoints || n.m_nNumPoints < 2)
                continue;
            pz::vector<pz::Vec2<int>>& list = farEnd ? m_farExtendedPoints : m_nearExtendedPoints;
            // Points are in stored order, so a continuation at the end node goes to the back of
            // the list and one at the start node to the front.
            const bool append = farEnd != reversed;
            m_neighbourPoints.clear();
            for (int i = 0; i < n.m_nNumPoints; ++i)
                m_neighbourPoints.push_back(n.m_pPoints[i]);
            // Orient by both coordinates: a north-south connector shares its x with the node.
            if (!list.empty()) {
                const bool continues = append ? SamePoint(m_neighbourPoints.front(), list.back())
                                              : SamePoint(m_neighbourPoints.back(), list.front());
                if (!continues)
                    for (size_t i = 0, j = m_neighbourPoints.size() - 1; i < j; ++i, --j)
                        pz::swap(m_neighbourPoints[i], m_neighbourPoints[j]);
            }
            // Needed for the continuation's length. A failure here fails the whole call, whereas
            // missing draw data above merely skips the extension.
            if (!readRoute(next))
                return false;
            if (append) {
                // The shared node is already in the list, so the continuation's copy of it is left
                // out: its first point when appending, its last when prepending.
                for (size_t i = 1; i < m_neighbourPoints.size(); ++i)
                    list.push_back(m_neighbourPoints[i]);
            } else {
                pz::vector<pz::Vec2<int>> joinedList;
                for (size_t i = 0; i + 1 < m_neighbourPoints.size(); ++i)
                    joinedList.push_back(m_neighbourPoints[i]);
                for (const pz::Vec2<int>& p : list)
                    joinedList.push_back(p);
                list.swap(joinedList);
            }
            total += route.unLength;
        }
    }

    // Turns the distances into percentages of the total length: at 60 m they are 25 and about
    // 83.3, at 10 m both are capped at 100. A zero length also gives 100, which avoids the
    // division.
    const double p15 = total > 0.0 ? std::min(100.0, 15.0 / total * 100.0) : 100.0;
    const double p50 = total > 0.0 ? std::min(100.0, 50.0 / total * 100.0) : 100.0;
    agaLink.m_dNearHeadingSkip = GetSegmentAngle(m_farExtendedPoints, true, reversed, 0.0, false);
    agaLink.m_dFarHeadingSkip = GetSegmentAngle(m_nearExtendedPoints, false, reversed, 0.0, false);
    agaLink.m_dNearHeading15 = GetSegmentAngle(m_farExtendedPoints, true, reversed, p15, false);
    agaLink.m_dNearHeading50 = GetSegmentAngle(m_farExtendedPoints, true, reversed, p50, false);
    agaLink.m_dFarHeading15 = GetSegmentAngle(m_nearExtendedPoints, false, reversed, p15, false);
    agaLink.m_dFarHeading50 = GetSegmentAngle(m_nearExtendedPoints, false, reversed, p50, false);
    return true;
}

// Gives the heading in travel direction at one end of a polyline. A nonzero percent aims at the
// point that share of the length inward; zero aims at a nearby shape point. Fewer than two points
// give 0, which a caller cannot tell from a real heading of 0.
double CAGBuilder::GetSegmentAngle(const pz::vector<pz::Vec2<int>>& points, bool atNear, bool reversed, double percent,
                                   bool exact)
{
    const size_t n = points.size();
    if (n < 2)
        return 0.0;
    // The near end is the first stored point going forward and the last one when reversed; the far
    // end is the opposite, so comparing the two flags covers all four cases.
    const bool fromLast = reversed == atNear;
    const pz::Vec2<int> end = points[fromLast ? n - 1 : 0];
    // The i-th point inward from the end.
    auto inward = [&](size_t i) { return points[fromLast ? n - 1 - i : i]; };
    // Lengths along the polyline on the tools' plane; without tools on a plane set up as theirs is.
    CWGS84Utils own;
    if (!m_pTools)
        own.Init(INT_MAX, 0.0);
    CWGS84Utils* utils = m_pTools ? const_cast<CWGS84Utils*>(&m_pTools->GetWGS84Utils()) : &own;
    int segment = 0;
    pz::Vec2<int> to;
    if (percent != 0.0) {
        // The helper counts from the first stored point, so 25 percent inward from the last point
        // is passed as 75.
        to = CHelperFunctions::_GetPointFromPercent(utils, points, fromLast ? 100.0 - percent : percent, segment);
    } else {
        to = inward(1);
        // With only two points there is no second one to move on to, and an exact request takes
        // the first segment however short it is.
        if (n > 2 && !exact) {
            const bool pedestrian = IsPedestrian(m_pPreferences);
            const unsigned check = pedestrian ? 25 : 5, skip = pedestrian ? 25 : 125;
            // Very short first segments give erratic headings, so a first point under 5 m away is
            // passed over. If the second is still under 125 m, the polyline's midpoint is used:
            // points at 3 m and 40 m lead to the midpoint. A pedestrian has 25 m for both limits,
            // so there the 40 m point is taken.
            if (CWGS84Utils::GetDistMFromWGS84(end, to) < check) {
                to = inward(2);
                if (CWGS84Utils::GetDistMFromWGS84(end, to) < skip)
                    to = CHelperFunctions::_GetPointFromPercent(utils, points, 50.0, segment);
            }
        }
    }
    // The arguments swap at the far end so that both results point along the travel direction:
    // away from the near end, and towards the far end.
    return atNear ? CWGS84Utils::GetAngleFromWGS84(end, to) : CWGS84Utils::GetAngleFromWGS84(to, end);
}

// Turns a heading within -180 to 180 around in place, with a result from -180 up to but not
// including 180: 90 becomes -90, -90 becomes 90 and 0 becomes -180.
void CAGBuilder::ReverseAngle(double& heading)
{
    heading -= 180.0;
    if (heading < -180.0)
        heading += 360.0;
}

// Reports only the number of points, or 0 if the load fails. The load replaces the current draw
// data, so references into m_pLinkDD->m_current then show this link.
unsigned CAGBuilder::GetLinkDrawPoints(unsigned recordId, pz::Vec2<int>*, unsigned tileId)
{
    if (!m_pLinkDD || !m_pLinkDD->LoadDD(recordId, tileId, true))
        return 0;
    return unsigned(m_pLinkDD->m_current.m_nNumPoints);
}
