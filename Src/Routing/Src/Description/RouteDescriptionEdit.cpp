// Editing a finished description in place: positions completed to whole route elements, link
// counts between positions, cutting the travelled front and appending a recalculated remainder.
// Every edit invalidates the iterators and indices taken before it.
#include <Routing/Description/RouteDescriptionImpl.h>

#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>
#include <Routing/Module/RouteIterator.h>
#include <Routing/Module/RouteWaypointData.h>
#include <Routing/TerrainProfile.h>

namespace {

// Edits the route description's segments, elements and links directly and repairs what depends on
// them. A segment starts with its departure element at position 0, which holds no links to
// consume, so cutting starts at element 1. Erase first walks the structure without changing it and
// only then removes links, while AppendDescription joins another description on and hands the
// waypoints out again. Both rely on the concrete types behind the interface pointers, as the casts
// here are unchecked.
CRDSegment* Segment(const pz::shared_ptr<IRDSegment>& s) { return static_cast<CRDSegment*>(s.get()); }
CRDRouteElement* Element(const pz::shared_ptr<IRDRouteElement>& e) { return static_cast<CRDRouteElement*>(e.get()); }

void LogError(const char* function, const char* what)
{
    pz::LogHelper(pz::Log::eFatal, __FILE__, __LINE__, "Routing").LogA_("<%s><%s> %s", "Routing", function, what);
}

// The match flag that asks for the forward angle.
constexpr uint32 kMatchForwardAngle = 0x8;

// Where an erase of count links from the front ends, found without touching the tree.
struct EraseEnd {
    // The segment the erase stops in and whether it is removed with its last link.
    size_t segment = 0;
    // Set when the last link taken empties its segment; the next segment then starts with its own
    // departure element and needs no repair.
    bool segmentRemoved = false;
    // Set when the erase consumes the last segment, so there is no front left to repair or
    // post-process.
    bool nothingLeft = false;
};

} // namespace

// Completes an index to a route link: the first of its element at the start, the last one
// otherwise. A link already named is kept unless force is set, which widens the index to the whole
// element.
void CRouteDescription::NormalizeIndex(IRTIndex& index, bool atStart, bool force) const
{
    if (index.IsValid(IRTIndex::ERTIRouteLink) && !force)
        return;
    if (atStart) {
        index.SetRouteLink(0);
        return;
    }
    const size_t links = GetRouteElement(index).GetRouteLinks().size();
    if (links > 0) {
        index.SetRouteLink(unsigned(links - 1));
        return;
    }
    // No last link to name: the route link level is left unset, so counts and finds see the
    // element itself rather than a link number -1 past every element.
    const IRTIndex copy = index;
    // Reset clears the upper levels too, so the segment and element are put back from the copy.
    index.Reset();
    if (copy.IsValid(IRTIndex::ERTISegment))
        index.SetSegment(copy.GetSegment());
    if (copy.IsValid(IRTIndex::ERTIRouteElement))
        index.SetRouteElement(copy.GetRouteElement());
}

// Orders the pair first, because the earlier index has to open at its element's first link and the
// later one close at its last.
void CRouteDescription::NormalizeIndex(IRTIndex& first, IRTIndex& second, bool force) const
{
    if (second < first) {
        const IRTIndex earlier = second;
        second = first;
        first = earlier;
    }
    NormalizeIndex(first, true, force);
    NormalizeIndex(second, false, force);
}

// Returns the steps between the two links, not the number of links covered: links 3 and 7 give 4.
// The order of the arguments does not matter, and an index that is not found gives 0.
uint32 CRouteDescription::GetRouteLinksCount(const IRTIndex& a, const IRTIndex& b) const
{
    IRTIndex first = a, second = b;
    NormalizeIndex(first, second, false);
    const IRDIterRL end = endRL(IRDIteratorBase::EIBRoute);
    const IRDIterRL from = findRL(first, IRDIteratorBase::EIBRoute);
    const IRDIterRL to = findRL(second, IRDIteratorBase::EIBRoute);
    if (from == end || to == end)
        return 0;
    return uint32(to - from);
}

// Removes everything from the front up to and including the link at index, then makes the
// remaining front a proper departure again. A false result means that nothing was removed.
bool CRouteDescription::Erase(const IRTIndex& index, const CDBTools* tools)
{
    if (!index.IsValid()) {
        LogError(PZ_FUNC_NAME, "Invalid index");
        return false;
    }
    const IRDIterRL first = beginRL(IRDIteratorBase::EIBRoute);
    const IRDIterRL at = findRL(index, IRDIteratorBase::EIBRoute);
    if (at == endRL(IRDIteratorBase::EIBRoute)) {
        LogError(PZ_FUNC_NAME, "Invalid index");
        return false;
    }
    // Read before the cut, since PostProcess runs before the terrain profile is truncated and the
    // old length is needed there.
    const uint32 previousLength = m_timeDistance.GetDistanceM(IRDTimeDistance::ETDTAll);
    // The link at index goes too, hence the added 1: an index on the fifth link removes 5.
    const size_t count = size_t(at - first) + 1;

    // Every check before the first removal, so that a refusal leaves the description whole: each
    // element consumed must hold links, and a cut inside a segment needs its departure element.
    EraseEnd end;
    {
        // A rehearsal of the removal loop below, so both must consume links in the same way. With
        // 5 to remove and elements of 3 and 4 links it takes 3, then 2, and ends inside the second
        // element with the segment kept.
        size_t left = count;
        size_t segment = 0, element = 1;
        while (left > 0) {
            if (segment >= m_segments.size()) {
                PZ_ASSERT(false);
                return false;
            }
            const auto& elements = m_segments[segment]->GetRouteElements();
            if (element >= elements.size() || elements[element]->GetRouteLinks().empty()) {
                PZ_ASSERT(false);
                return false;
            }
            const size_t links = elements[element]->GetRouteLinks().size();
            const size_t taken = links < left ? links : left;
            left -= taken;
            end.segment = segment;
            end.segmentRemoved = false;
            // Links remain in this element, so the count is used up and the segment survives.
            if (taken < links)
                break;
            if (++element < elements.size())
                continue;
            end.segmentRemoved = true;
            if (++segment == m_segments.size()) {
                end.nothingLeft = true;
                break;
            }
            element = 1;
        }
        // Only a segment cut part-way keeps its old departure element, which has to be moved to
        // the new front below.
        if (!end.segmentRemoved) {
            const auto& elements = m_segments[end.segment]->GetRouteElements();
            if (!elements[0]->GetGuidance().GetGuidanceDirection().IsDeparture()) {
                LogError(PZ_FUNC_NAME, "Invalid structure");
                return false;
            }
        }
    }

    size_t left = count;
    while (left > 0) {
        CRDSegment* segment = Segment(m_segments.front());
        // Index 1 is always the next element to consume, because erasing an emptied one moves its
        // successor there.
        CRDRouteElement* element = Element(segment->m_routeElements[1]);
        pz::deque<pz::shared_ptr<IRDRouteLink>>& links = element->m_routeLinks;
        const size_t taken = links.size() < left ? links.size() : left;
        links.erase(links.begin(), links.begin() + taken);
        left -= taken;
        if (!element->m_routeLinks.empty())
            break;
        segment->m_routeElements.erase(segment->m_routeElements.begin() + 1);
        // With only the departure element left the segment is used up; this is the case the
        // rehearsal recorded as segmentRemoved.
        if (segment->m_routeElements.size() <= 1)
            m_segments.erase(m_segments.begin());
    }

    if (!end.nothingLeft) {
        if (!end.segmentRemoved) {
            CRDSegment* segment = Segment(m_segments.front());
            CRDGuidance& departure = Element(segment->m_routeElements[0])->m_guidance;
            const CRDRouteElement* next = Element(segment->m_routeElements[1]);
            const IRDRouteLink& link = *next->m_routeLinks.front();
            const pz::vector<ICoordinate*>& shape = link.GetGeometryRaw();
            if (!shape.empty())
                departure.m_coordinate.Assign(*shape.front());
            // The heading is taken only from a successful match; otherwise the earlier one stays.
            // The coordinate has to be set before, as it is the point being matched.
            if (!shape.empty() && link.Match(departure.m_coordinate, tools, kMatchForwardAngle))
                departure.m_heading = link.GetMatchInformation().GetForwardAngle();
            const pz::vector<DBReader::TLinkName>& names = link.GetAttributes().GetNames();
            // The departure waypoint takes the name of the street now in front, and keeps its old
            // name if that link has none.
            if (!names.empty() && segment->m_departure)
                segment->m_departure->SetName(pz::StringA(names.front().m_strName));
        }
        PostProcess();
    }
    if (m_terrainProfile)
        m_terrainProfile->Truncate(previousLength, m_timeDistance.GetDistanceM(IRDTimeDistance::ETDTAll));
    return true;
}

// Adds the other description's segments at the end. Unless separateSegments is set, its first
// segment continues the last one here, so that no stop remains at the seam. Segments and elements
// are shared and not copied, so later changes to them show in both descriptions.
bool CRouteDescription::AppendDescription(const IRouteDescription& other, IRouteWaypointData* pWaypoints,
                                          bool separateSegments)
{
    if (!IsValid())
        return false;
    const pz::deque<pz::shared_ptr<IRDSegment>>& others = other.GetSegments();
    if (others.empty())
        return true;
    auto from = others.begin();
    if (!separateSegments) {
        CRDSegment* last = Segment(m_segments.back());
        const pz::deque<pz::shared_ptr<IRDRouteElement>>& continued = (*from)->GetRouteElements();
        auto take = continued.begin();
        // The other's departure element is skipped, since the route does not start again in the
        // middle of the merged segment.
        if (take != continued.end())
            ++take;
        if (take != continued.end()) {
            CRDRouteElement* pFirstElementOld = Element(*take);
            PZ_ASSERT(!pFirstElementOld->GetGuidance().GetGuidanceDirection().IsDeparture());
            // The arrival element's links lead into the other's first manoeuvre; a segment that
            // is only its departure element keeps it.
            if (last->m_routeElements.size() > 1) {
                CRDRouteElement* arrival = Element(last->m_routeElements.back());
                // The links are put in front to keep driving order, and this has to happen before
                // the arrival element holding them is dropped. The element belongs to the other
                // description too, which therefore sees the longer list.
                pFirstElementOld->m_routeLinks.insert(pFirstElementOld->m_routeLinks.begin(),
                                                      arrival->m_routeLinks.begin(), arrival->m_routeLinks.end());
                last->m_routeElements.pop_back();
                const CRDRouteElement* pLastElementNew = Element(last->m_routeElements.back());
                PZ_ASSERT(!pLastElementNew->GetGuidance().GetGuidanceDirection().IsDestination());
            }
            for (; take != continued.end(); ++take)
                last->m_routeElements.push_back(*take);
        }
        // Waypoint 1 takes the other's destination before the loop below hands out the list,
        // otherwise the segments would be given the old one.
        if (pWaypoints) {
            pz::vector<pz::shared_ptr<IRouteWaypoint>>& list = pWaypoints->GetWaypoints();
            PZ_ASSERT(pWaypoints->GetWaypoints().size() > 1);
            if (list.size() > 1)
                list[1] = (*from)->GetDestination();
        }
        // The first segment has been merged and must not be appended a second time.
        ++from;
    }
    for (; from != others.end(); ++from)
        m_segments.push_back(*from);

    if (pWaypoints) {
        const pz::vector<pz::shared_ptr<IRouteWaypoint>>& list = pWaypoints->GetWaypoints();
        // Segment k runs from waypoint k to waypoint k + 1, so 2 segments need 3 waypoints.
        // Neighbouring segments share the waypoint between them, and one beyond the end of the
        // list keeps what it had.
        for (size_t k = 0; k < m_segments.size(); ++k) {
            CRDSegment* segment = Segment(m_segments[k]);
            if (k < list.size()) {
                segment->m_departure = list[k];
                // The departure of the first segment keeps its navigation mode; only the waypoints
                // after it are switched off.
                if (k > 0 && segment->m_departure)
                    segment->m_departure->SetNavigationMode(false);
            }
            const size_t unWpNum = k + 1;
            PZ_ASSERT(unWpNum < pWaypoints->GetWaypoints().size());
            if (unWpNum < list.size()) {
                segment->m_destination = list[unWpNum];
                if (segment->m_destination)
                    segment->m_destination->SetNavigationMode(false);
            }
        }
    }
    return true;
}
