// The route API's view of a computed route: its segments and instructions (over the path-segment
// array, one entry per route element in driving order), their texts, icons, positions, road names,
// signposts and junction models, the leg flags, the waypoints, and a few facts of the whole route.
#include <Engine/Navigation/RouteSys.h>

#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/LandmarkFormat.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/RouteInstructionImpl.h>
#include <Engine/ApiImpl/RouteSegmentImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/Navigation/NavigationSys.h>
#include <DBReader/LinkName.h>
#include <Platform/IO/Log.h>
#include <Routing/Description/RDRouteLinkAttributes.h>
#include <Routing/Description/RDTimeDistance.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RouteWaypoint.h>

#include <algorithm>
#include <vector>

namespace {

constexpr double kUnitsPerDegree = 3200000.0;

// Tells the departure and destination entries from ordinary turns; texts, icons and the walk in
// ComputeTurnIndex all branch on it.
bool IsWaypointText(uint32 textId)
{
    return textId == CRouteSys::kDepartureTextId || textId == CRouteSys::kDestinationTextId;
}

// Gives null when no route is computed, when it has no description or when the description is
// invalid, so callers need a single test. The result is a raw pointer that keeps nothing alive: it
// must not be held after the route drops its base route.
const IRouteDescription* ValidDescriptionOf(const CRouteSys& route)
{
    const pz::shared_ptr<IBaseRoute>& computed = route.GetBaseRoute();
    const IRouteDescription* description = computed ? computed->GetDescription() : nullptr;
    return description && description->IsValid() ? description : nullptr;
}

// Whether the navigation navigates route with a route.
bool NavigatedWithRoute(const CRouteSys& route)
{
    qorImpl::CNavigationService* service = qorImpl::SDK::GetNavigationService();
    CNavigationSys* navigation = service ? service->GetNavigationSys() : nullptr;
    // The routes are compared by address, so another object holding an equal route does not count
    // as the navigated one.
    return navigation && navigation->GetRoutePtr().get() == &route && navigation->IsNavigationWithRoute();
}

// Whether the navigation's route is route, navigated or not.
bool IsNavigationRoute(const CRouteSys& route)
{
    qorImpl::CNavigationService* service = qorImpl::SDK::GetNavigationService();
    CNavigationSys* navigation = service ? service->GetNavigationSys() : nullptr;
    return navigation && navigation->GetRoutePtr().get() == &route;
}

qor::TimeDistance ToApi(const IRDTimeDistance& td)
{
    qor::TimeDistance out;
    td.Get(out);
    return out;
}

qorImpl::CRectangleGeographicArea ToArea(const pz::Envelope<int>& envelope)
{
    // Engine envelopes keep the southern bound in top.
    return qorImpl::CRectangleGeographicArea(envelope.top / kUnitsPerDegree, envelope.bottom / kUnitsPerDegree,
                                             envelope.left / kUnitsPerDegree, envelope.right / kUnitsPerDegree);
}

// The landmark is created inside the list first and filled in place. A null waypoint is refused
// before that, so it leaves no blank item behind.
bool AppendLandmark(qor::IList<qor::ILandmark>& list, const TWayPoint* waypoint)
{
    if (!waypoint)
        return false;
    qor::ILandmark* landmark = list.AddItem(-1);
    if (!landmark)
        return false;
    qorImpl::CLandmarkFormat::ConvertWaypointToLandmark(*landmark, *waypoint, true);
    return true;
}

} // namespace

// Adds one item per leg. The index of a leg's first entry is the sum of the element counts of the
// legs before it: legs of 5 and 3 elements start at entries 0 and 5. Without a ready route and a
// valid description the list is left untouched.
bool CRouteSys::PopulateSegmentsList(qor::IList<qor::IRouteSegment>& list) const
{
    const IRouteDescription* description = IsReady() ? ValidDescriptionOf(*this) : nullptr;
    if (!description)
        return false;
    // The items take a shared pointer to a non-const route, hence the cast. The route must already
    // be owned by a shared pointer when this is called.
    const pz::shared_ptr<CRouteSys> self = const_cast<CRouteSys*>(this)->shared_from_this();
    unsigned first = 0;
    unsigned leg = 0;
    for (const pz::shared_ptr<IRDSegment>& segment : description->GetSegments()) {
        pz::StringW text;
        GetFormattedRouteItem(text, eRouteSummary, int(first));
        qorImpl::CRouteSegment item;
        item.SetValues(self, leg, ToArea(segment->GetEnvelopeIN()), segment->GetIncursCosts(),
                       qorImpl::CString(text.GetPtr(), int(text.GetLength())), int(first),
                       ToApi(segment->GetTimeDistance()));
        list.AppendItem(item);
        // Holds only while the path-segment array has exactly one entry per route element; an
        // entry more or less would shift the start of the legs that follow.
        first += unsigned(segment->GetRouteElements().size());
        ++leg;
    }
    return true;
}

// Finds the leg by hopping: an entry's m_legEnd is the index of the last entry of its leg, so the
// next leg starts one further. With legs ending at 4 and 7, leg 1 starts at 5 and yields entries 5
// to 7. A leg number past the last one returns false.
bool CRouteSys::PopulateSegmentInstructions(qor::IList<qor::IRouteInstruction>& list, unsigned leg) const
{
    if (!IsReady() || m_pathSegments.empty())
        return false;
    size_t first = 0;
    for (unsigned step = 0; step < leg; ++step) {
        if (first >= m_pathSegments.size())
            return false;
        // After the last leg this gives the array size, which the check at the top of the loop or
        // the one after it catches.
        first = size_t(int64_t(m_pathSegments[first].m_legEnd) + 1);
    }
    if (first >= m_pathSegments.size())
        return false;
    const int64_t last = m_pathSegments[first].m_legEnd;
    const pz::shared_ptr<CRouteSys> self = const_cast<CRouteSys*>(this)->shared_from_this();
    // Room for the leg at once: growing by doubling copies every handle held so far (their moves
    // may throw, so the vector copies), an add and a release each.
    const int64_t end = std::min(last + 1, int64_t(m_pathSegments.size()));
    // The end was cut to the array size, so no item is made for an entry that does not exist. The
    // test also keeps a negative difference from being cast to a huge size in the reserve.
    if (end > int64_t(first)) {
        std::vector<qor::IList<qor::IRouteInstruction>::Item>& items = list.ToStd();
        items.reserve(items.size() + size_t(end - int64_t(first)));
    }
    for (int64_t index = int64_t(first); index < end; ++index) {
        qorImpl::CRouteInstruction item;
        item.SetValues(self, unsigned(index));
        list.AppendItem(item);
    }
    return true;
}

// An index past the array gives 0, the same as an entry without turn information, so the caller
// cannot tell the two apart.
uint8 CRouteSys::GetValidInstructions(unsigned instruction) const
{
    return instruction < m_pathSegments.size() ? m_pathSegments[instruction].GetTurnInfo() : 0;
}

// The base class writes the plain text, then this override works waypoint names into it. Once the
// base call has succeeded the result is true, whether or not a name could be added.
bool CRouteSys::GetTurnInstruction(pz::StringW& out, unsigned int index) const
{
    if (!CRoutingEngine::GetTurnInstruction(out, index))
        return false;
    // A navigated route no longer has its departure in the waypoint list, so the name comes from
    // the saved m_gpsWaypoint and is put before the text with a full stop between them.
    if (index == 0 && NavigatedWithRoute(*this)) {
        pz::StringW name;
        qorImpl::CNavigationService::FormatWaypointName(m_gpsWaypoint, name, true);
        name += u".";
        name += out.GetPtr();
        out = name;
        return true;
    }
    const TPathSegmentData& entry = m_pathSegments[index];
    const bool roadElement = entry.m_routeElement && entry.m_routeElement->GetElementType() == 0;
    // Only a road element with a departure or destination text and a usable link index leads to a
    // waypoint name; any other entry keeps the base text.
    if (!roadElement || !IsWaypointText(entry.m_kind) || entry.m_linkIndex < 0 ||
        size_t(entry.m_linkIndex) >= m_pathLinks.size())
        return true;

    int waypoint = m_pathLinks[size_t(entry.m_linkIndex)].m_waypointIndex;
    const pz::shared_ptr<IBaseRoute>& computed = GetBaseRoute();
    // A public transport route picks the waypoint by the entry's place instead of by its link: the
    // first entry names waypoint 0, the last one waypoint 1, and those between keep the base text.
    if (computed && computed->GetPTRoute().IsValid()) {
        if (index == 0)
            waypoint = 0;
        else if (index + 1 == m_pathSegments.size())
            waypoint = 1;
        else
            return true;
    }
    const TWayPoint* named = m_waypoints.GetWaypoint(waypoint);
    if (!named)
        return true;
    pz::StringW name;
    qorImpl::CNavigationService::FormatWaypointName(*named, name, true);
    // At a departure the name replaces the base text, at a destination it is added to the end of
    // it. Both are closed with a full stop.
    if (entry.m_kind == kDepartureTextId) {
        out = name;
    } else {
        out += name.GetPtr();
    }
    out += u".";
    return true;
}

// Returns -1 for an index past the array and then leaves roundaboutExit as the caller set it;
// otherwise the exit is written whichever icon is chosen.
int CRouteSys::GetInstructionIconIndex(unsigned instruction, int& roundaboutExit) const
{
    if (instruction >= m_pathSegments.size())
        return -1;
    const TPathSegmentData& entry = m_pathSegments[instruction];
    roundaboutExit = entry.m_roundaboutExit;
    if (instruction == 0)
        return NavigatedWithRoute(*this) ? 6036 : qorImpl::CNavigationInstruction::SelectIcon(entry.m_kind, 0);
    // A waypoint text before the last entry belongs to a stop on the way and gets a fixed icon for
    // leaving or arriving. The final destination falls through to SelectIcon, and entry 0 was
    // dealt with above.
    if (IsWaypointText(entry.m_kind) && instruction + 1 != m_pathSegments.size())
        return entry.m_kind == kDepartureTextId ? 6036 : 6035;
    return qorImpl::CNavigationInstruction::SelectIcon(entry.m_kind, 0);
}

// With skip set, steps back over departure and destination entries to the last ordinary one. For
// the entries turn, turn, destination, departure, index 3 becomes 1. Without skip the index is
// only checked against the array.
int CRouteSys::ComputeTurnIndex(int instruction, bool skip) const
{
    const int size = int(m_pathSegments.size());
    int index = instruction;
    if (skip) {
        // The walk stops at the first entry: with no ordinary entry at or before the index there
        // is no turn to name. An index past the array starts no walk.
        while (index >= 0 && index < size && IsWaypointText(m_pathSegments[size_t(index)].m_kind))
            --index;
    }
    // Reached with -1 when only waypoint entries lie at or before the index, for example index 0
    // on a departure entry. That is logged and returned as -1, just like an index past the array.
    if (index < 0 || index >= size) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "SDK")
            .LogA_("<%s><%s> Index %d should be smaller than the array size %d", "SDK", PZ_FUNC_NAME, index, size);
        return -1;
    }
    return index;
}

// The three outputs are written only on success; on false they keep the values the caller gave
// them.
bool CRouteSys::GetEntryInfo(unsigned instruction, pz::Vec3<int>& point, bool& isWaypoint, int& pathLink) const
{
    if (instruction >= m_pathSegments.size())
        return false;
    const TPathSegmentData& entry = m_pathSegments[instruction];
    // The flat x/y position becomes x/z with y at 0. GetInstructionCoordinates reads z and x back,
    // so the two must change together.
    point = pz::Vec3<int>(entry.m_position.x, 0, entry.m_position.y);
    isWaypoint = IsWaypointText(entry.m_kind);
    pathLink = entry.m_linkIndex;
    return true;
}

// For an index past the array GetEntryInfo writes nothing, so the zeros set here are converted and
// the result is the position 0, 0.
void CRouteSys::GetInstructionCoordinates(qorImpl::CCoordinates& out, unsigned instruction) const
{
    out.Clear();
    pz::Vec3<int> point(0, 0, 0);
    bool isWaypoint = false;
    int pathLink = 0;
    GetEntryInfo(instruction, point, isWaypoint, pathLink);
    out.Set(point.z / kUnitsPerDegree, point.x / kUnitsPerDegree, 0.0);
}

namespace {

// Null for an index past the array or an entry without a route element. The result points into
// data reached through that element and must not outlive it.
const IRDGuidance* GuidanceOf(const pz::deque<TPathSegmentData>& entries, unsigned instruction)
{
    if (instruction >= entries.size() || !entries[instruction].m_routeElement)
        return nullptr;
    return &entries[instruction].m_routeElement->GetGuidance();
}

} // namespace

// Clearing first makes an entry without guidance give empty details instead of those of an earlier
// call.
void CRouteSys::GetSignpostDetails(qorImpl::CSignpostDetails& out, unsigned instruction) const
{
    out.Clear();
    if (const IRDGuidance* guidance = GuidanceOf(m_pathSegments, instruction)) {
        // The region may be null, and a string must not be built from a null pointer, so an empty
        // text stands in.
        const char* region = guidance->GetAttributes().GetRegion();
        out.Assign(&guidance->GetSigns(), pz::StringW(region ? region : ""));
    }
}

void CRouteSys::GetAbstractGeometry(qorImpl::CAbstractGeometry& out, unsigned instruction) const
{
    out.Clear();
    if (const IRDGuidance* guidance = GuidanceOf(m_pathSegments, instruction))
        out.Assign(&guidance->GetAbstractGeometry(nullptr));
}

// The region is read from the entry itself and not through the guidance, so an entry without a
// route element can answer too.
void CRouteSys::GetCountryCodeISO(pz::StringW& out, unsigned instruction) const
{
    out.Empty();
    if (instruction < m_pathSegments.size())
        out = m_pathSegments[instruction].m_region;
}

// Returns -15 for an index past the array, -14 when the list yields no new item, and 0 otherwise,
// even if the entry has no guidance and nothing was added. After -14 the names added so far stay
// in the list.
int CRouteSys::GetRoadInfo(qor::IList<qor::IRoadInfo>& list, unsigned instruction) const
{
    if (instruction >= m_pathSegments.size())
        return -15;
    const IRDGuidance* guidance = GuidanceOf(m_pathSegments, instruction);
    if (!guidance)
        return 0;
    for (const DBReader::TLinkName& name : guidance->GetAttributes().GetNames()) {
        qor::IRoadInfo* item = list.AddItem(-1);
        if (!item)
            return -14;
        // The stored kind is cast as it is, so its numbering has to agree with ERoadShieldType.
        item->Assign(qorImpl::TRoadInfo(name.m_strName, static_cast<qor::ERoadShieldType>(name.m_uiKind)));
    }
    return 0;
}

namespace {

// Takes the index of an entry, not the number of a leg, and returns the leg that entry belongs to.
// Null when the route is not ready or the index is past the array.
const IRDSegment* LegAt(const CRouteSys& route, unsigned first)
{
    const pz::deque<TPathSegmentData>& entries = *route.GetPathSegmentObj();
    return route.IsReady() && first < entries.size() ? entries[first].m_segment.get() : nullptr;
}

} // namespace

// Outside public transport mode every entry with a route element is common; in that mode only the
// elements of the public transport type are.
bool CRouteSys::IsCommonInstruction(unsigned instruction) const
{
    if (!IsReady() || instruction >= m_pathSegments.size() || !m_pathSegments[instruction].m_routeElement)
        return false;
    if (m_preferences.GetTransportMode() != qor::ERouteTransportMode_PublicTransport)
        return true;
    return m_pathSegments[instruction].m_routeElement->GetElementType() == IRDRouteElement::EETPublicTransport;
}

bool CRouteSys::IsCommonSegment(unsigned first) const
{
    const IRDSegment* leg = LegAt(*this, first);
    if (!leg)
        return false;
    return m_preferences.GetTransportMode() != qor::ERouteTransportMode_PublicTransport || leg->GetSegmentType() == 1;
}

bool CRouteSys::IsStationWalk(unsigned first) const
{
    const IRDSegment* leg = LegAt(*this, first);
    return leg && leg->GetSegmentType() == 2;
}

// The output is set to true before the lookup, so a caller that ignores a false result still
// treats the leg as significant.
bool CRouteSys::GetIsSignificant(unsigned first, bool& significant) const
{
    significant = true;
    const IRDSegment* leg = LegAt(*this, first);
    if (!leg)
        return false;
    significant = leg->GetIsSignificant();
    return true;
}

// A negative leg lists all waypoints held; otherwise the leg's start and end are added, in that
// order. A leg past the last one adds nothing.
void CRouteSys::GetWaypoints(qor::IList<qor::ILandmark>& list, int leg) const
{
    if (leg < 0) {
        for (int i = 0; i < m_waypoints.GetCount(); ++i)
            AppendLandmark(list, m_waypoints.GetWaypoint(i));
        return;
    }
    const IRouteDescription* description = ValidDescriptionOf(*this);
    if (!description || size_t(leg) >= description->GetSegments().size())
        return;
    // Navigated, the list has lost the departure: the first leg starts at the saved departure.
    const pz::shared_ptr<IRouteWaypoint> saved = m_gpsWaypoint.GetRouteWpt();
    const bool navigated = saved && saved->GetNavigationMode();
    // A static list A, B, C has leg 1 between indices 1 and 2. Navigated, the list is B, C and the
    // same leg lies between 0 and 1. For leg 0 the start would then be index -1, which is why the
    // saved departure is used.
    const int destination = navigated ? leg : leg + 1;
    AppendLandmark(list, navigated && leg == 0 ? &m_gpsWaypoint : m_waypoints.GetWaypoint(destination - 1));
    AppendLandmark(list, m_waypoints.GetWaypoint(destination));
}

// Lists the waypoints with via inserted into the leg closest to it. Returns -11 and leaves the
// list alone when no leg is found, otherwise the result of the insertion.
int CRouteSys::GetWaypoints(qor::IList<qor::ILandmark>& list, const qor::ILandmark& via) const
{
    qorImpl::CCoordinates where;
    where.Assign(via.GetCoordinates());
    const int leg = GetClosestSegment(where);
    if (leg < 0)
        return -11;
    GetWaypoints(list, -1);
    // In a list with its departure, leg 0 of A, B needs via at index 1. The navigation's route
    // lists only B, so via goes to index 0.
    const int at = IsNavigationRoute(*this) ? leg : leg + 1;
    return list.AddItem(via, at);
}

// Looks at the links themselves and stops at the first toll road, unlike the per-leg flag used in
// PopulateSegmentsList.
bool CRouteSys::GetIncursCosts() const
{
    if (!GetBaseRoute())
        return false;
    for (const TLinkPathData& link : m_pathLinks)
        if (link.m_routeLink && link.m_routeLink->GetAttributes().GetTollway())
            return true;
    return false;
}

// Returns 0 when no route is computed, so 0 must not be taken for a link.
uint64 CRouteSys::GetRouteUniqueLinkUUID() const
{
    const pz::shared_ptr<IBaseRoute>& computed = GetBaseRoute();
    return computed ? computed->GetLinkUniqueUUID() : 0;
}

bool CRouteSys::GetRouteUniqueLinkInverse() const
{
    const pz::shared_ptr<IBaseRoute>& computed = GetBaseRoute();
    return computed ? computed->GetLinkUniqueUUIDIsInverse() : false;
}

uint32 CRouteSys::GetMaxDiffCostFromOptimal() const
{
    const pz::shared_ptr<IBaseRoute>& computed = GetBaseRoute();
    return computed ? computed->GetMaxCostDiffFromOptimal() : 0;
}

// A link matches on both halves of its id and on its direction: m_inverse must differ from
// forward, so forward = true finds only links driven the way they are stored.
bool CRouteSys::IsLinkOnRoute(uint32 linkOffset, uint32 tileId, bool forward) const
{
    for (const TLinkPathData& link : m_pathLinks)
        if (uint32(link.m_linkIdLow) == linkOffset && uint32(link.m_linkIdHigh) == tileId && link.m_inverse != forward)
            return true;
    return false;
}
