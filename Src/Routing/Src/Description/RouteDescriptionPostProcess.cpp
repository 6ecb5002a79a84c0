// Completing a route description after its tree was filled or cut: waypoint types, waypoint
// directions, headings, boxes and every aggregated time and distance, and the timetable of the
// walks of a timed public-transport route.
#include <Routing/Description/RouteDescriptionImpl.h>

#include <Routing/Module/RouteWaypoint.h>

#include <cmath>

namespace {

constexpr double kMissingHeading = 1000.0;
// Box coordinates are whole numbers of 1/3200000 degree: 10.5 degrees become 33600000, and 180
// degrees give 576000000, which still fits a 32-bit int.
constexpr double kUnitsPerDegree = 3200000.0;
constexpr uint32 kPublicTransport = 1;
constexpr int64 kMicrosecondsPerSecond = 1000000;

CRDSegment& SegmentOf(const pz::shared_ptr<IRDSegment>& segment) { return static_cast<CRDSegment&>(*segment); }
CRDRouteElement& ElementOf(const pz::shared_ptr<IRDRouteElement>& element)
{
    return static_cast<CRDRouteElement&>(*element);
}
CRDRouteLink& LinkOf(const pz::shared_ptr<IRDRouteLink>& link) { return static_cast<CRDRouteLink&>(*link); }

// Four zeros stand for a box that holds nothing yet; Extend and Unite both rely on this to
// recognise their first entry.
bool IsEmpty(const pz::Envelope<int>& e) { return e.left == 0 && e.top == 0 && e.right == 0 && e.bottom == 0; }

void Extend(pz::Envelope<int>& e, const ICoordinate& c)
{
    const int x = int(std::lround(c.GetLongitude() * kUnitsPerDegree));
    const int y = int(std::lround(c.GetLatitude() * kUnitsPerDegree));
    if (IsEmpty(e)) {
        e.Set(x, y, x, y, false);
        return;
    }
    // y grows with latitude, so top holds the smallest latitude and bottom the largest.
    e.left = x < e.left ? x : e.left;
    e.top = y < e.top ? y : e.top;
    e.right = x > e.right ? x : e.right;
    e.bottom = y > e.bottom ? y : e.bottom;
}

// An empty box widens nothing: a link without shape must not pull a box to (0, 0).
void Unite(pz::Envelope<int>& e, const pz::Envelope<int>& other)
{
    if (IsEmpty(other))
        return;
    if (IsEmpty(e)) {
        e = other;
        return;
    }
    e.left = other.left < e.left ? other.left : e.left;
    e.top = other.top < e.top ? other.top : e.top;
    e.right = other.right > e.right ? other.right : e.right;
    e.bottom = other.bottom > e.bottom ? other.bottom : e.bottom;
}

// All six numbers and both flags: assignment would mark an empty record valid.
void Copy(CRDTimeDistance& to, const CRDTimeDistance& from)
{
    to.m_nUnrestrictedTimeS = from.m_nUnrestrictedTimeS;
    to.m_nUnrestrictedDistanceM = from.m_nUnrestrictedDistanceM;
    to.m_nRestrictedBeginTimeS = from.m_nRestrictedBeginTimeS;
    to.m_nRestrictedBeginDistanceM = from.m_nRestrictedBeginDistanceM;
    to.m_nRestrictedEndTimeS = from.m_nRestrictedEndTimeS;
    to.m_nRestrictedEndDistanceM = from.m_nRestrictedEndDistanceM;
    to.m_bSplit = from.m_bSplit;
    to.m_bValid = from.m_bValid;
}

// The time over all three parts becomes timeS, kept as unrestricted.
void SetTime(CRDTimeDistance& td, uint32 timeS)
{
    // The distances stay as they are. Both restricted times must go to zero, or the sum over the
    // three parts would exceed timeS.
    td.m_nUnrestrictedTimeS = timeS;
    td.m_nRestrictedBeginTimeS = td.m_nRestrictedEndTimeS = 0;
    td.m_bValid = true;
}

const IRDRouteLink* FirstLink(const IRDSegment& segment)
{
    // Element 0 is the departure, which carries no links, so the segment's first link is sought in
    // element 1.
    const pz::deque<pz::shared_ptr<IRDRouteElement>>& elements = segment.GetRouteElements();
    if (elements.size() < 2 || elements[1]->GetRouteLinks().empty())
        return nullptr;
    return elements[1]->GetRouteLinks().front().get();
}

const IRDRouteLink* LastLink(const IRDSegment& segment)
{
    const pz::deque<pz::shared_ptr<IRDRouteElement>>& elements = segment.GetRouteElements();
    if (elements.empty() || elements.back()->GetRouteLinks().empty())
        return nullptr;
    return elements.back()->GetRouteLinks().back().get();
}

bool Restricted(const IRDRouteLink* link)
{
    return link && link->GetTimeDistance().GetRestrictedBeginEndRatio() != -1.0;
}

// Whether the route's restricted parts lie only at its very start and end: no restriction at
// an inner segment boundary.
bool RouteSplit(const pz::deque<pz::shared_ptr<IRDSegment>>& segments)
{
    const size_t n = segments.size();
    // With three segments this tests the last link of the first, both end links of the second and
    // the first link of the third. The route's own first and last links are left out, and a route
    // of one segment is split without a test.
    for (size_t k = 0; n > 1 && k < n; ++k) {
        if (k > 0 && Restricted(FirstLink(*segments[k])))
            return false;
        if (k + 1 < n && Restricted(LastLink(*segments[k])))
            return false;
    }
    return true;
}

uint32 WalkSeconds(const CRDSegment& segment) { return segment.m_timeDistance.GetTimeS(IRDTimeDistance::ETDTAll); }

// Time values count microseconds; negative seconds step back, which is how a walk's departure is
// found from its arrival.
pz::Time Plus(pz::Time at, int64 seconds) { return pz::Time(int64(at.GetTime() + seconds * kMicrosecondsPerSecond)); }

// Fractions of a second are dropped. The caller must pass times in order, since a negative
// difference would wrap to a huge unsigned value.
uint32 SecondsBetween(pz::Time from, pz::Time to)
{
    return uint32((to.GetTime() - from.GetTime()) / kMicrosecondsPerSecond);
}

} // namespace

// Works in passes that build on each other: types and timetable limits first, then headings, then
// a backward pass for boxes and sums, and for a route with a departure time a forward pass that
// replaces the sums by timetable values. Segments, elements and links must not be null.
bool CRouteDescription::PostProcess()
{
    const size_t count = m_segments.size();
    const bool split = RouteSplit(m_segments);

    m_envelope.SetEmpty();
    m_routeLinkMaxNumberOfCoordinates = 0;
    const pz::Time none(int64(0));
    pz::Time firstPTDeparture = none, lastPTArrival = none;

    for (size_t k = 0; k < count; ++k) {
        CRDSegment& segment = SegmentOf(m_segments[k]);
        IRouteWaypoint* departure = segment.m_departure.get();
        IRouteWaypoint* destination = segment.m_destination.get();
        // The type follows from the position alone, so after a cut the new first and last segments
        // get the route types. A single segment gets both.
        if (departure)
            departure->SetType(k == 0 ? IRouteWaypoint::ETRouteDeparture : IRouteWaypoint::ETSegmentDeparture);
        if (destination)
            destination->SetType(k + 1 == count ? IRouteWaypoint::ETRouteDestination
                                                : IRouteWaypoint::ETSegmentDestination);
        // The first departure is kept while the arrival is overwritten by each later ride. Both
        // must be known before the backward pass, which starts with the final walk and needs the
        // last arrival.
        if (segment.m_segmentType == kPublicTransport) {
            if (firstPTDeparture.GetTime() == 0)
                firstPTDeparture = segment.m_ptInformation.GetDepartureTime();
            lastPTArrival = segment.m_ptInformation.GetArrivalTime();
        }
        const bool departsFromWaypoint = departure && departure->GetType() == IRouteWaypoint::ETSegmentDeparture;
        const bool arrivesAtWaypoint = destination && destination->GetType() == IRouteWaypoint::ETSegmentDestination;
        for (const pz::shared_ptr<IRDRouteElement>& e : segment.m_routeElements) {
            CRDRouteElement& element = ElementOf(e);
            CRDGuidanceDirection& direction = element.m_guidance.m_guidanceDirection;
            if (departsFromWaypoint && direction.IsDeparture())
                direction.m_eDirection = IRDGuidanceDirection::EDDepartureWaypoint;
            else if (arrivesAtWaypoint && direction.IsDestination())
                direction.m_eDirection = IRDGuidanceDirection::EDArrivalWaypoint;
            // The remainders derived from the totals below are asked again after a cut.
            element.m_nextDestinationRemainder.Reset();
            element.m_finalDestinationRemainder.Reset();
        }
    }

    // A waypoint's departure without heading takes the arrival's before it, and the other way.
    double carried = kMissingHeading;
    for (const pz::shared_ptr<IRDSegment>& s : m_segments) {
        CRDSegment& segment = SegmentOf(s);
        if (segment.m_routeElements.empty())
            continue;
        CRDGuidance& first = ElementOf(segment.m_routeElements.front()).m_guidance;
        // If one segment ends with heading 90 and the next starts without one, that start becomes
        // 90. A known heading is never replaced.
        if (first.m_heading == kMissingHeading && carried != kMissingHeading)
            first.m_heading = carried;
        // A missing heading is carried too, so a value cannot jump over a segment that has
        // elements; segments without elements are passed over.
        carried = ElementOf(segment.m_routeElements.back()).m_guidance.m_heading;
    }
    carried = kMissingHeading;
    for (size_t k = count; k-- > 0;) {
        CRDSegment& segment = SegmentOf(m_segments[k]);
        if (segment.m_routeElements.empty())
            continue;
        CRDGuidance& last = ElementOf(segment.m_routeElements.back()).m_guidance;
        // The mirror case: an arrival without heading takes that of the following departure,
        // including one filled in by the forward pass.
        if (last.m_heading == kMissingHeading && carried != kMissingHeading)
            last.m_heading = carried;
        carried = ElementOf(segment.m_routeElements.front()).m_guidance.m_heading;
    }

    const bool timed = m_departureTime.GetTime() != 0;
    CRDTimeDistance routeTotal(split), routeRemainder(split);
    pz::Time nextPTDeparture = none;
    // One backward pass over every link: the boxes (whose unions do not depend on the order)
    // beside the sums, which do.
    for (size_t k = count; k-- > 0;) {
        CRDSegment& segment = SegmentOf(m_segments[k]);
        const bool publicTransport = segment.m_segmentType == kPublicTransport;
        // Going backwards, this holds the departure of the nearest ride after the segments still
        // to come.
        if (publicTransport)
            nextPTDeparture = segment.m_ptInformation.GetDepartureTime();
        segment.m_envelope.SetEmpty();
        if (segment.m_departure)
            Extend(segment.m_envelope, segment.m_departure->GetCoordinate());
        CRDTimeDistance segmentTotal(true), segmentRemainder(true);
        for (size_t i = segment.m_routeElements.size(); i-- > 0;) {
            CRDRouteElement& element = ElementOf(segment.m_routeElements[i]);
            CRDTimeDistance elementTotal(true);
            element.m_envelope.SetEmpty();
            for (size_t j = element.m_routeLinks.size(); j-- > 0;) {
                CRDRouteLink& link = LinkOf(element.m_routeLinks[j]);
                link.m_envelope.SetEmpty();
                for (const ICoordinate* c : link.m_geometryRaw)
                    Extend(link.m_envelope, *c);
                const uint32 coordinates = uint32(link.m_geometryRaw.size());
                if (coordinates > m_routeLinkMaxNumberOfCoordinates)
                    m_routeLinkMaxNumberOfCoordinates = coordinates;
                Unite(element.m_envelope, link.m_envelope);
                // Rides contribute their boxes, but their stored times and distances stay
                // untouched; the timed pass below reads them.
                if (publicTransport)
                    continue;
                // Stored before the link itself is added, so it covers what remains after the
                // link. For links A and B, B gets an empty record and A gets B with B's turn cost;
                // the element's total then holds both links and both turn costs.
                Copy(link.m_nextRouteElementTD, elementTotal);
                elementTotal += link.m_timeDistance;
                elementTotal += pz::pair<int, int>(0, link.m_turnCost);
            }
            Unite(segment.m_envelope, element.m_envelope);
            if (publicTransport)
                continue;
            segmentRemainder += elementTotal;
            routeRemainder += elementTotal;
            segmentTotal += elementTotal;
            routeTotal += elementTotal;
            Copy(element.m_timeDistance, elementTotal);
            // Both remainders include the element itself. Element times of 0, 100 and 50 s give
            // 150, 150 and 50 s to the next destination; GetNextDestinationTD subtracts the own
            // part when asked to exclude it.
            Copy(element.m_nextDestinationTD, segmentRemainder);
            Copy(element.m_finalDestinationTD, routeRemainder);
        }
        if (segment.m_destination)
            Extend(segment.m_envelope, segment.m_destination->GetCoordinate());
        Unite(m_envelope, segment.m_envelope);
        if (publicTransport)
            continue;
        // Must be stored before the timetable step, because WalkSeconds reads the walk's duration
        // from it.
        Copy(segment.m_timeDistance, segmentTotal);
        if (!timed)
            continue;
        const int64 walk = int64(WalkSeconds(segment));
        CRDPTInformation& timetable = segment.m_ptInformation;
        // A final walk starts when the last ride arrives; a route of one segment starts at the
        // route's departure time.
        if (k + 1 == count) {
            timetable.m_departureTime = count == 1 ? m_departureTime : lastPTArrival;
            timetable.m_arrivalTime = Plus(timetable.m_departureTime, walk);
        } else if (k == 0) {
            // The first walk is timed to end as the first ride leaves: a ride at 10:05 after a
            // walk of 300 s means leaving at 10:00.
            timetable.m_arrivalTime = firstPTDeparture;
            timetable.m_departureTime = Plus(firstPTDeparture, -walk);
        } else if (nextPTDeparture.GetTime() != 0) {
            timetable.m_arrivalTime = nextPTDeparture;
            timetable.m_departureTime = Plus(nextPTDeparture, -walk);
            // Each departure times one walk. Without the reset, an earlier walk directly before
            // this one would be given the same arrival.
            nextPTDeparture = none;
        }
    }

    if (timed && count > 0) {
        const CRDSegment& first = SegmentOf(m_segments.front());
        const CRDSegment& last = SegmentOf(m_segments.back());
        // A ride at either end adds no walk, as its time already lies between the first departure
        // and the last arrival.
        const uint32 firstWalk = first.m_segmentType == kPublicTransport ? 0 : WalkSeconds(first);
        const uint32 lastWalk = last.m_segmentType == kPublicTransport ? 0 : WalkSeconds(last);
        routeTotal = CRDTimeDistance(split);
        for (const pz::shared_ptr<IRDSegment>& s : m_segments)
            routeTotal += SegmentOf(s).m_timeDistance;
        // The segments' sum supplies the distances, the timetable the time, so that waits count. A
        // walk of 300 s, rides 10:05 to 10:20 and 10:25 to 10:40 and a walk of 120 s give 300 +
        // 2100 + 120 = 2520 s, 300 s of it waiting.
        SetTime(routeTotal, firstWalk + SecondsBetween(firstPTDeparture, lastPTArrival) + lastWalk);

        // The first runs down element by element within a segment, the second holds the value at
        // the segment's start.
        CRDTimeDistance remainder(split), saved(split);
        Copy(remainder, routeTotal);
        Copy(saved, routeTotal);
        for (const pz::shared_ptr<IRDSegment>& s : m_segments) {
            CRDSegment& segment = SegmentOf(s);
            if (segment.m_segmentType == kPublicTransport) {
                // Setting the time anew at each ride drops the wait before it. In the example
                // above the second ride starts with 900 + 120 = 1020 s left, not the 1320 s that
                // plain subtraction would leave. Distances run on.
                SetTime(remainder, SecondsBetween(segment.m_ptInformation.GetDepartureTime(), lastPTArrival) + lastWalk);
                Copy(saved, remainder);
            }
            CRDTimeDistance segmentRemainder(true);
            Copy(segmentRemainder, segment.m_timeDistance);
            for (const pz::shared_ptr<IRDRouteElement>& e : segment.m_routeElements) {
                CRDRouteElement& element = ElementOf(e);
                // Replaces what the backward pass stored and also fills the elements of rides,
                // which that pass skipped.
                Copy(element.m_nextDestinationTD, segmentRemainder);
                Copy(element.m_finalDestinationTD, remainder);
                segmentRemainder -= element.m_timeDistance;
                remainder -= element.m_timeDistance;
            }
            // The next segment starts from the segment's own total, so elements that do not add up
            // to it cannot shift the rest of the route.
            saved -= segment.m_timeDistance;
            Copy(remainder, saved);
        }
    }

    Copy(m_timeDistance, routeTotal);
    return true;
}
