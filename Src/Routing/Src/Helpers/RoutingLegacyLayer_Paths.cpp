// The routing engine's legacy path arrays from a route description: one element entry per route
// element in route order, one link entry per route link from the route's last link to its first.
// Kept in its own object, apart from the waypoint exchange, so that a test program's fakes may
// take the place of the container builders at link time.
#include <DBReader/DBReaderTypes.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <Platform/DateTime/Time.h>
#include <Platform/Utils/System.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/LegacyLayer.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/RDAbstractGeometry.h>
#include <Routing/RDSigns.h>
#include <Routing/RouteDescription.h>
#include <Routing/RoutingEngine.h>

#include <cmath>

namespace {

// Walks a route's segments, elements and links backwards and flattens them into two arrays that
// refer to each other by index. CreateLegacyContainers drives the walk and keeps the running
// counters; FillPathLink and FillPathElement each turn one link or element into an entry, and the
// caller sets the link fields that depend on neighbours. Instruction texts are looked up by
// identifier through the reader's language utilities, and a text used as a format is checked
// before an argument goes in. CreateRangeLegacyContainers is a separate, smaller path that fills
// link entries by itself and leaves the element array empty.
constexpr uint32 kOrdinalBase = 0x42EA239Du;    // + n: ordinal word of exit n, 1..8
constexpr uint32 kOrdinalFormat = 0x42EA23BBu;  // ordinal of exits 9 and above, takes the number
constexpr uint32 kRoundaboutFormat = 0x9E8E5292u; // takes the ordinal text
constexpr uint32 kSignsFormat = 0xB0B443D5u;    // takes the collected sign texts
// Kinds are text identifiers too: FillPathElement translates m_kind itself for a plain
// instruction, but for these two the sign texts take over when there are any.
constexpr uint32 kSignsDirectionA = 0x54B195D8u;
constexpr uint32 kSignsDirectionB = 0x41D7866Bu;
constexpr uint32 kPublicTransportRide = 0x066A21B6u;
// Marks a link entry that touches no numbered waypoint.
constexpr int16 kNoWaypoint = 0x7FFF;
// Stands in for the low id word of links whose type is not 0, and for both coordinates of a link
// without shape points.
constexpr int32 kNoLinkId = 0x7FFFFFFF;
constexpr uint32 kSignTypeText = 4;

const DBReader::ILanguageUtils* LanguageOf(CDBTools* tools)
{
    const DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    return reader ? reader->GetLanguageUtils() : nullptr;
}

// The translated text of an identifier; empty without a reader or text.
pz::StringW Translated(const DBReader::ILanguageUtils* language, uint32 id)
{
    const char16_t* text = language ? language->GetString(id) : nullptr;
    return text ? pz::StringW(text) : pz::StringW();
}

enum class EArg { eText, eNumber };

// Translated texts come with downloads: a text serves as a format only when it holds exactly one
// conversion of the kind passed (plain, without '*' or size), so no argument is read that was not
// passed; "%%" is a literal.
bool IsFormatFor(const wchar* format, EArg kind)
{
    if (!format)
        return false;
    int conversions = 0;
    // For a text argument "Exit %s" and "100%% %s" pass, while "%d", "%s %s" and "%ls" are
    // refused.
    for (const wchar* p = format; *p; ++p) {
        if (*p != u'%')
            continue;
        ++p;
        if (*p == u'%')
            continue;
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'0' || *p == u'#')
            ++p;
        while (*p >= u'0' && *p <= u'9')
            ++p;
        if (*p == u'.') {
            ++p;
            while (*p >= u'0' && *p <= u'9')
                ++p;
        }
        // A '%' at the very end leaves p on the terminator, which fits neither kind, so the
        // function returns before the loop could step past the end.
        const bool fits = kind == EArg::eText ? *p == u's' : (*p == u'd' || *p == u'i' || *p == u'u');
        if (!fits || ++conversions > 1)
            return false;
    }
    return conversions == 1;
}

// A format that fails the check comes back unchanged and without the argument; a missing
// translation therefore gives an empty text.
pz::StringW FormatText(const pz::StringW& format, const pz::StringW& argument)
{
    if (!IsFormatFor(format.GetPtr(), EArg::eText))
        return format;
    pz::StringW out;
    out.Format_(format.GetPtr(), argument.GetPtr());
    return out;
}

pz::StringW FormatNumber(const pz::StringW& format, int32 number)
{
    if (!IsFormatFor(format.GetPtr(), EArg::eNumber))
        return format;
    pz::StringW out;
    out.Format_(format.GetPtr(), number);
    return out;
}

// The texts of the guidance's signs of the text type, in order, joined with ", ".
pz::StringW SignTexts(const IRDGuidance& guidance)
{
    pz::StringW joined;
    const IRDSigns* signs = guidance.HasSigns() ? &guidance.GetSigns() : nullptr;
    if (!signs)
        return joined;
    // A flag instead of a test for an empty result: a first sign whose text is empty is still
    // followed by a separator.
    bool first = true;
    for (const IRDSign* sign : signs->GetSigns()) {
        if (!sign || sign->GetType() != kSignTypeText)
            continue;
        if (!first)
            joined += u", ";
        joined += sign->GetText().GetPtr();
        first = false;
    }
    return joined;
}

// Segments of type 1 map transit types 1 to 5 onto 2 to 6 and other values onto 7, so type 3 gives
// 4. Other segments give 0. The value 1 does not come from here: FillPathLink sets it for links of
// type 1.
int32 TransitKindOf(const IRDSegment& segment)
{
    const IRDPTInformation* info = segment.GetSegmentType() == 1 ? &segment.GetPTInformation() : nullptr;
    if (!info)
        return 0;
    const int32 type = info->GetTransitType();
    return type >= 1 && type <= 5 ? type + 1 : 7;
}

void FirstPointOf(const IRDRouteLink& link, TLinkPathData& entry)
{
    const pz::vector<ICoordinate*>& shape = link.GetGeometryRaw();
    entry.m_firstPoint = shape.empty() ? pz::Vec2<int>(kNoLinkId, kNoLinkId) : shape.front()->Vec2iN();
}

} // namespace

// Fills what the link alone determines; m_waypointIndex and m_elementIndex belong to the caller. A
// null link is not a failure.
bool CLegacyLayer::FillPathLink(pz::shared_ptr<IRDRouteLink> link, TLinkPathData& entry, unsigned int routeLinkIndex)
{
    // The caller passes the same entry for link after link, so without this reset the times and
    // kind of one link would show up in the next.
    entry.m_departure = 0;
    entry.m_arrival = 0;
    entry.m_transitKind = 0;
    entry.m_routeLink = link;
    entry.m_routeLinkIndex = int32(routeLinkIndex);
    if (!link)
        return true;

    const uint64 id = link->GetUUID();
    const uint32 type = link->GetLinkType();
    const IRDTimeDistance* totals = &link->GetTimeDistance();
    const IRDRouteLinkAttributes* attributes = &link->GetAttributes();
    // The 64-bit id is split over two signed words: 0x0000000500000007 gives high 5 and low 7. The
    // high word is kept for each link type, the low one just for type 0.
    entry.m_linkIdHigh = int32(uint32(id >> 32));
    if (type != 0) {
        entry.m_linkIdLow = kNoLinkId;
        if (type == 1) {
            entry.m_transitKind = 1;
            // For this type the field holds the link's travel time in seconds, not a time of day.
            entry.m_departure = totals ? int64(totals->GetTimeS(0)) : 0;
        }
    } else {
        entry.m_linkIdLow = int32(uint32(id));
        if (attributes)
            entry.m_mapDrawType = attributes->GetMapDrawTypeFromClass();
    }

    entry.m_inverse = link->GetInverse();
    entry.m_envelope = link->GetEnvelopeIN();
    FirstPointOf(*link, entry);
    // Metres per second to km/h, rounded to nearest: 13.8 m/s is 49.68 and becomes 50, where
    // truncation would give 49.
    if (attributes)
        entry.m_speed = int32(std::lround(attributes->GetSpeedMS() * 3.5999999046325684));
    if (totals) {
        entry.m_length = int32(totals->GetDistanceM(0));
        entry.m_length2 = entry.m_length;
        entry.m_time = int32(totals->GetTimeS(0));
    }
    return true;
}

// Picks the instruction text by the first case that applies: roundabout exit, removed geometry,
// element type 1, waypoint name, then sign texts or the plain kind. Without tools the translations
// are empty, but the other fields are still filled.
bool CLegacyLayer::FillPathElement(pz::shared_ptr<IRDSegment> segment, pz::shared_ptr<IRDRouteElement> element,
                                   TPathSegmentData& entry, bool useWaypointName, CDBTools* tools)
{
    entry.m_routeElement = element;
    const IRDGuidance* guidance = element ? &element->GetGuidance() : nullptr;
    if (!guidance)
        return true;
    const IRDGuidanceDirection& direction = guidance->GetGuidanceDirection();
    if (direction.IsDeparture())
        entry.m_segment = segment;

    const IRDRouteLinkAttributes* attributes = &guidance->GetAttributes();
    entry.m_region = pz::StringW(attributes->GetRegion());
    entry.m_kind = direction.GetDirectionLegacy();
    entry.m_roundaboutExit = int32(direction.GetRoundaboutExit());

    const DBReader::ILanguageUtils* language = LanguageOf(tools);
    const IRDAbstractGeometry* geometry = &guidance->GetAbstractGeometry(nullptr);
    if (entry.m_roundaboutExit > 0) {
        const int32 exit = entry.m_roundaboutExit;
        // Exit 3 has its own word at kOrdinalBase + 3; exit 12 goes as a number into the general
        // ordinal format.
        const pz::StringW ordinal = exit <= 8 ? Translated(language, kOrdinalBase + uint32(exit))
                                              : FormatNumber(Translated(language, kOrdinalFormat), exit);
        entry.m_instruction = FormatText(Translated(language, kRoundaboutFormat), ordinal);
    } else {
        // Readers get -1 for no roundabout, so 0 does not appear in the finished entry.
        entry.m_roundaboutExit = -1;
        if (geometry && geometry->GetRemoved()) {
            entry.m_instruction = pz::StringW("Removed -");
            entry.m_instruction += Translated(language, entry.m_kind).GetPtr();
        } else if (element->GetElementType() == 1) {
            entry.m_instruction = pz::StringW(guidance->GetPTInformationBase().GetName().GetPtr());
            // Departure and destination keep their own kind, so the ends of a leg can still be
            // recognised.
            if (!direction.IsDeparture() && !direction.IsDestination())
                entry.m_kind = kPublicTransportRide;
        } else if (element->GetElementType() == 2 || useWaypointName) {
            // Asking for a waypoint name makes sense just at the ends of a segment; elsewhere
            // there is no waypoint to name and the assertion fires.
            const IRouteWaypoint* waypoint = nullptr;
            if (segment && direction.IsDeparture())
                waypoint = segment->GetDeparture().get();
            else if (segment && direction.IsDestination())
                waypoint = segment->GetDestination().get();
            if (waypoint)
                entry.m_instruction = pz::StringW(waypoint->GetName().GetPtr());
            else
                PZ_ASSERT(false);
        } else {
            const pz::StringW signs = SignTexts(*guidance);
            if ((entry.m_kind == kSignsDirectionA || entry.m_kind == kSignsDirectionB) && !signs.IsEmpty())
                entry.m_instruction = FormatText(Translated(language, kSignsFormat), signs);
            else
                entry.m_instruction = Translated(language, entry.m_kind);
        }
    }

    entry.m_position = guidance->GetCoordinate().Vec2iN();
    entry.m_heading = guidance->GetHeading();
    entry.m_mapDrawType = attributes->GetClass() >= 30u ? uint8(5) : attributes->GetMapDrawTypeFromClass();
    return true;
}

// Links are appended while walking backwards and elements are inserted at the front, which gives
// the two arrays their opposite orders. Returns false just for a null route, leaving the arrays
// untouched; a route without segments clears them and returns true.
bool CLegacyLayer::CreateLegacyContainers(const IBaseRoute* route, pz::deque<TPathSegmentData>& elements,
                                          pz::deque<TLinkPathData>& links, CDBTools* tools)
{
    if (!route)
        return false;
    elements.clear();
    links.clear();
    const IRouteDescription* description = route->GetDescription();
    if (!description || description->GetSegments().empty())
        return true;
    const pz::deque<pz::shared_ptr<IRDSegment>>& segments = description->GetSegments();

    // The walk counts indices down, so the totals must be known first. Null segments and elements
    // are skipped here exactly as in the walk, or the element indices would shift.
    int32 elementCount = 0, linkCount = 0;
    for (const pz::shared_ptr<IRDSegment>& s : segments) {
        if (!s)
            continue;
        for (const pz::shared_ptr<IRDRouteElement>& e : s->GetRouteElements()) {
            if (!e)
                continue;
            ++elementCount;
            linkCount += int32(e->GetRouteLinks().size());
        }
    }
    const IRouteWaypoint* firstDeparture = segments.front() ? segments.front()->GetDeparture().get() : nullptr;
    // Number of the last waypoint. Two segments give 2, for waypoints 0, 1 and 2; when the first
    // departure is the navigation position it takes no number, and the result is 1.
    int32 W = int32(segments.size()) - 1 + (firstDeparture && firstDeparture->GetNavigationMode() ? 0 : 1);
    // E is the current element's index, D the index of the destination element of the current leg,
    // L the link's position in driving order and C the link entry the next element will point to.
    int32 E = elementCount - 1, D = E, L = linkCount - 1, C = 0;
    // Set when the link handled just before was entered twice; the next link then points to
    // element E + 1.
    bool P = false;
    // Every time is handed on in local time, as the arrays' readers expect.
    const int64 Z = int64(pz::Time::GetTimeZone()) * 60000000;
    const bool publicTransport = route->GetPTRoute().IsValid();

    TPathSegmentData element;
    TLinkPathData link;
    for (size_t si = segments.size(); si-- > 0;) {
        const pz::shared_ptr<IRDSegment>& s = segments[si];
        if (!s)
            continue;
        const bool lastSegment = si + 1 == segments.size();
        const int32 T = TransitKindOf(*s);
        const pz::deque<pz::shared_ptr<IRDRouteElement>>& sElements = s->GetRouteElements();
        for (size_t ei = sElements.size(); ei-- > 0;) {
            const pz::shared_ptr<IRDRouteElement>& e = sElements[ei];
            if (!e)
                continue;
            const IRDRouteElement* prev = ei > 0 ? sElements[ei - 1].get() : nullptr;
            const IRDGuidance* g = &e->GetGuidance();
            const IRDGuidanceDirection& direction = g->GetGuidanceDirection();

            bool u = false;
            if (direction.IsDeparture()) {
                const IRouteWaypoint* departure = s->GetDeparture().get();
                if (!(departure && departure->GetNavigationMode())) {
                    // Walking backwards, a departure closes its segment, so the last entry
                    // appended is the segment's first link. The lowered number then also serves as
                    // the destination of the segment before.
                    --W;
                    // A departure met before any link entry marks none.
                    if (!links.empty())
                        links.back().m_waypointIndex = int16(W);
                    // On a public transport route, an element of type 0 at an intermediate stop is
                    // labelled with the waypoint's name; the route's own departure and destination
                    // are not.
                    u = publicTransport && e->GetElementType() == 0 && departure &&
                        departure->GetType() != IRouteWaypoint::ETRouteDeparture;
                } else if (!links.empty()) {
                    links.back().m_waypointIndex = kNoWaypoint;
                }
            }
            if (direction.IsDestination()) {
                D = E;
                const IRouteWaypoint* destination = s->GetDestination().get();
                u = publicTransport && e->GetElementType() == 0 && destination &&
                    destination->GetType() != IRouteWaypoint::ETRouteDestination;
            }
            const pz::deque<pz::shared_ptr<IRDRouteLink>>& eLinks = e->GetRouteLinks();
            // A leg of two elements joined by a single link would need that one entry to carry
            // both waypoints, so the link is entered twice.
            const bool K = sElements.size() == 2 && eLinks.size() == 1;

            for (size_t li = eLinks.size(); li-- > 0;) {
                const pz::shared_ptr<IRDRouteLink>& l = eLinks[li];
                // An element's links lead up to it, so the last of them is the one that reaches
                // the waypoint.
                link.m_waypointIndex = li + 1 == eLinks.size() && direction.IsWaypoint() ? int16(W) : kNoWaypoint;
                link.m_elementIndex = P || (K && !lastSegment) ? E + 1 : E;
                FillPathLink(l, link, uint32(L));
                // The segment's kind is a fallback; a kind that FillPathLink set for the link
                // itself wins.
                if (link.m_transitKind == 0)
                    link.m_transitKind = T;
                if (e->GetElementType() == 1 && l && l->GetLinkType() == 2) {
                    // The ride leaves from the previous element's stop and arrives at this one's.
                    // If the previous element is not of type 1, this element supplies both times.
                    const IRDGuidance& from = prev && prev->GetElementType() == 1 ? prev->GetGuidance() : *g;
                    link.m_departure = from.GetPTInformationBase().GetDepartureTime().GetTime() - Z;
                    link.m_arrival = g->GetPTInformationBase().GetArrivalTime().GetTime() - Z;
                }
                links.push_back(link);
                if (K) {
                    // The second copy stands for the start of the leg: one waypoint number lower,
                    // the current element, and zero length so that sums over the array count the
                    // distance once.
                    link.m_waypointIndex = int16(link.m_waypointIndex - 1);
                    link.m_elementIndex = E;
                    FillPathLink(l, link, uint32(L));
                    if (link.m_transitKind == 0)
                        link.m_transitKind = T;
                    link.m_length = 0;
                    link.m_length2 = 0;
                    links.push_back(link);
                    ++C;
                }
                // Lowered once per route link, so both copies of a doubled link share the same
                // m_routeLinkIndex.
                --L;
                P = K;
            }

            element.m_legEnd = D;
            // Points to the link that leaves the element. With three links before the destination
            // and two before the turn ahead of it, the destination gets 0, the turn 2 and the
            // departure 4.
            element.m_linkIndex = C;
            FillPathElement(s, e, element, u, tools);
            elements.insert(elements.begin(), element);
            --E;
            // The entry appended last is the first link after the next element to be handled; it
            // is -1 as long as there are no entries.
            C = int32(links.size()) - 1;
        }
    }
    return true;
}

// Fills the link array alone, with ids, length, time, first point and envelope; elements stays
// empty. As above, a null route is the sole failure.
bool CLegacyLayer::CreateRangeLegacyContainers(const IBaseRoute* route, pz::deque<TPathSegmentData>& elements,
                                               pz::deque<TLinkPathData>& links)
{
    if (!route)
        return false;
    elements.clear();
    links.clear();
    // A range result keeps its links in the first leg's second element; without one the arrays
    // stay empty.
    const IRouteDescription* description = route->GetDescription();
    const IRDSegment* first =
        description && !description->GetSegments().empty() ? description->GetSegments().front().get() : nullptr;
    const IRDRouteElement* element =
        first && first->GetRouteElements().size() > 1 ? first->GetRouteElements()[1].get() : nullptr;
    if (!element)
        return true;
    for (const pz::shared_ptr<IRDRouteLink>& l : element->GetRouteLinks()) {
        if (!l)
            continue;
        TLinkPathData entry;
        const uint64 id = l->GetUUID();
        entry.m_linkIdLow = int32(uint32(id));
        entry.m_linkIdHigh = int32(uint32(id >> 32));
        entry.m_length = int32(l->GetTimeDistance().GetDistanceM(0));
        entry.m_time = int32(l->GetTimeDistance().GetTimeS(0));
        FirstPointOf(*l, entry);
        entry.m_routeLink = l;
        entry.m_envelope = l->GetEnvelopeIN();
        // Inserting at the front turns driving order into the last-to-first order that
        // CreateLegacyContainers also produces.
        links.insert(links.begin(), entry);
    }
    return true;
}
