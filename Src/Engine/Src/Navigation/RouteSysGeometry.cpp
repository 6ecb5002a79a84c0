// Geometry of the computed route for the API and the map: the path between two distances and the
// requested track, the outline points, enclosing boxes, the stretch inside an area, ferry and toll
// tests, and points placed by distance or time along the route. Only the shared match record of
// the links is written; nothing logs.
#include <Engine/Navigation/RouteSys.h>

#include <API/Coordinates.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/PathImpl.h>

#include <Platform/Math/Geometry2D.h>
#include <Platform/Math/Math.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RoutePreferencesModule.h>

#include <cmath>
#include <cstdint>

namespace {

using TCoordinateList = qorImpl::CPath::TCoordinateList;
using TSampleList = qorImpl::CListImpl<qor::TimeDistanceCoordinate, qor::TimeDistanceCoordinate>;

// Every part of a match: point, distances, time, angles, ratio and segment.
constexpr uint32 kMatchEverything = 127;
// The area scan tests a point every this many metres and passes over closer point pairs.
constexpr int kAreaSampleStep = 5;
// Pairs under 1 m are passed over, so the length rounded to whole metres for the point computation
// is at least 1.
constexpr double kAreaShortestPair = 1.0;

// Null while no route is computed. The description still belongs to the route, so callers only
// borrow it. The methods returning a code turn null into -18, while the box and outline methods
// simply yield nothing.
const IRouteDescription* DescriptionOf(const CRouteSys& route)
{
    const pz::shared_ptr<IBaseRoute>& computed = route.GetBaseRoute();
    return computed ? computed->GetDescription() : nullptr;
}

uint32 LengthOf(const IRDRouteLink& link) { return link.GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll); }

uint32 TotalLength(const IRouteDescription& description)
{
    return description.GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll);
}

// Half away from zero.
int64_t Rnd(double x) { return int64_t(std::llround(x)); }

// Where in the link metres lies; 0 for a link without length.
double Ratio(double metres, double length) { return length > 0.0 ? metres / length : 0.0; }

// The sign is tested before each cast, because uint32(-1) would become 4294967295. An empty
// stretch is refused and the route's very end is allowed: with a total of 1000, 0..1000 passes
// while 500..500 and 900..1001 do not.
bool OutOfRange(int from, int to, uint32 total)
{
    return from < 0 || uint32(from) > total || to < 0 || from >= to || uint32(to) > total;
}

// A new empty coordinate list released with its last holder; empty without memory.
pz::shared_ptr<TCoordinateList> NewCoordinateList()
{
    TCoordinateList* list = new TCoordinateList();
    if (!list)
        return {};
    // The deleter gives back the creation reference through Release instead of deleting, so a path
    // that holds its own reference can outlive this function's caller.
    return pz::shared_ptr<TCoordinateList>(list, [](TCoordinateList* held) { held->Release(); });
}

// Appends c unless it repeats the last point's position; false when the list cannot grow.
bool AppendPoint(TCoordinateList& list, const ICoordinate& c)
{
    const int count = list.GetCount();
    if (count > 0) {
        const qor::ICoordinates* last = list.GetItem(count - 1);
        // The comparison is exact and ignores altitude. A repeat counts as success: it arises when
        // a projected point falls on a shape point, or when two links share their joint.
        if (last && last->GetLatitude() == c.GetLatitude() && last->GetLongitude() == c.GetLongitude())
            return true;
    }
    // Appended as a copy: a fresh item short of memory would be the shared default instance.
    qorImpl::CCoordinates item;
    item.Assign(c.GetLatitude(), c.GetLongitude(), c.HasAltitude() ? c.GetAltitude() : 0.0, 0);
    return list.AppendItem(item) == 0;
}

// Points first..last (inclusive, clipped to the geometry) of a link.
bool AppendPoints(TCoordinateList& list, const pz::vector<ICoordinate*>& shape, size_t first, size_t last)
{
    // A first beyond last appends nothing. GetPath relies on this when the start point lies on the
    // last segment of its link, where segment + 1 is already the final point or past it.
    for (size_t k = first; k <= last && k < shape.size(); ++k)
        if (!AppendPoint(list, *shape[k]))
            return false;
    return true;
}

// Hands out a path sharing list, with one reference for the caller: 0, or -14 short of memory
// (path left as it was).
int SharingPath(TCoordinateList& list, qor::IPath*& path)
{
    int result = 0;
    qorImpl::CPath* made = qorImpl::CPath::Make(list, nullptr, true, result);
    if (!made)
        return -14;
    path = made;
    return 0;
}

// The path links of instruction (-1 the whole route) as [begin, end) of the array; empty for an
// instruction past the elements.
pz::pair<size_t, size_t> PathElementLinks(const pz::deque<TPathSegmentData>& segments, size_t links, int instruction)
{
    // Path links are stored from the destination back to the start, so instruction 0 owns the tail
    // of the array and each later one ends where its predecessor begins. With 10 links and link
    // indexes 7, 3, 0, instruction 0 gives [7, 10), 1 gives [3, 7) and 2 gives [0, 3).
    if (instruction == -1)
        return pz::pair<size_t, size_t>(0, links);
    if (instruction < 0 || size_t(instruction) >= segments.size())
        return pz::pair<size_t, size_t>(0, 0);
    // Indexes are forced into 0..links, so a negative or too large one cannot lead the callers
    // outside the array.
    const auto clip = [links](int32 index) { return index < 0 ? size_t(0) : std::min(size_t(index), links); };
    const size_t begin = clip(segments[size_t(instruction)].m_linkIndex);
    const size_t end = instruction == 0 ? links : clip(segments[size_t(instruction) - 1].m_linkIndex);
    // Should the indexes not descend, the range collapses to an empty one instead of ending before
    // it begins.
    return pz::pair<size_t, size_t>(begin, std::max(begin, end));
}

// Stops at the first link whose attributes pass test. Entries without a route link are skipped,
// and no route or an empty range gives false.
template <class F> bool AnyLinkOf(const CRouteSys& route, int instruction, F test)
{
    if (!route.GetBaseRoute())
        return false;
    const pz::deque<TLinkPathData>& links = *route.GetPathLinkObj();
    const pz::pair<size_t, size_t> range = PathElementLinks(*route.GetPathSegmentObj(), links.size(), instruction);
    for (size_t i = range.first; i < range.second; ++i)
        if (links[i].m_routeLink && test(links[i].m_routeLink->GetAttributes()))
            return true;
    return false;
}

// The offset (metres from the link's start in the walking direction) of the first point of the
// link for which inside holds, sampled every 5 m along its point pairs; -1 without a hit.
int64_t SampleLink(const pz::vector<ICoordinate*>& shape, bool reverse,
                   const pz::function<bool, const pz::Vec2<int>&>& inside)
{
    const size_t n = shape.size();
    double walked = 0.0;
    // Fewer than two points make no pair and end in -1. In reverse the same pairs are visited from
    // the far end: with 4 points, the first pair is point 3 to point 2.
    for (size_t k = 0; k + 1 < n; ++k) {
        const ICoordinate& p = *shape[reverse ? n - 1 - k : k];
        const ICoordinate& q = *shape[reverse ? n - 2 - k : k + 1];
        double g = 0.0;
        pz::Math<double>::GetDistWGS84(p.Vec2d(), q.Vec2d(), g);
        if (g < kAreaShortestPair)
            continue;
        const int length = int(Rnd(g));
        const pz::Vec2<int> a = p.Vec2iN(), b = q.Vec2iN();
        // The pair's end point is left to the next pair, where it is step 0. A pair of 12.4 m is
        // tested at 0, 5 and 10 m.
        for (int step = 0; double(step) < g; step += kAreaSampleStep)
            if (inside(pz::Geometry2D<int>::SegmentPoint(a, b, step, length)))
                return int64_t(step) + Rnd(walked);
        // The unrounded length is summed, so rounding happens once at the hit: two pairs of 10.4 m
        // count as 21 m, not as 10 + 10.
        walked += g;
    }
    return -1;
}

bool BoxesMeet(const pz::Envelope<int>& box, const pz::Envelope<int>& area)
{
    // Boxes that merely touch also meet: 0..10 and 10..20 do. The vertical test takes top as the
    // smaller value, so both boxes must be stored that way.
    return area.right >= box.left && box.right >= area.left && area.bottom >= box.top && box.bottom >= area.top;
}

int64_t Distance(const CRouteSys::TTimeDistance& td)
{
    // Both parts are widened before the addition, so the sum cannot overflow.
    return int64_t(td.unrestrictedDistance) + int64_t(td.restrictedDistance);
}

// Travel time of a link in milliseconds, its turn cost included; a link without speed takes its
// turn cost alone instead of an infinite time.
int64_t TravelMs(const IRDRouteLink& link)
{
    // For example, 500 m at 20 m/s with a turn cost of 3 s gives 25000 + 3000 = 28000 ms.
    const double speed = link.GetAttributes().GetSpeedMS();
    const int64_t driving = speed > 0.0 ? Rnd(double(LengthOf(link)) * 1000.0 / speed) : 0;
    return driving + int64_t(link.GetTurnCost()) * 1000;
}

} // namespace

// Walks the links once, with d as the distance at the current link's start. With links of 300, 500
// and 400 m, the path 350..900 starts at 50/500 of the second link, takes the rest of its points
// and ends at 100/400 of the third. Results are 0, -18 without a route, -12 for a bad range, -14
// short of memory and -1 when a point cannot be placed; path is written only on 0.
int CRouteSys::GetPath(int from, int to, qor::IPath*& path) const
{
    const IRouteDescription* description = DescriptionOf(*this);
    if (!description)
        return -18;
    if (OutOfRange(from, to, TotalLength(*description)))
        return -12;
    const pz::shared_ptr<TCoordinateList> list = NewCoordinateList();
    if (!list)
        return -14;

    const IRDIterRLEx end = description->endRLEx(IRouteDescription::kRLExWholeRoute);
    IRDIterRLEx it = description->beginRLEx(0, 1, 0);
    int64_t d = 0;
    // The start link.
    for (; it != end; ++it) {
        const int64_t length = LengthOf(*it);
        // A start exactly on a joint belongs to the link that ends there, at ratio 1.
        if (d + length >= from)
            break;
        d += length;
    }
    if (it == end)
        return -12;
    size_t first = 0;
    {
        const IRDRouteLink& link = *it;
        const int64_t length = LengthOf(link);
        if (!link.Match(Ratio(double(from - d), double(length)), kMatchEverything))
            return -1;
        // The record is overwritten by the next Match, and start and end may lie on the same link.
        // The projected point and the segment must therefore be taken before the end is matched.
        const IRDMatchInformation& match = link.GetMatchInformation();
        if (!AppendPoint(*list, match.GetProjectedCoordinate()))
            return -14;
        // Segment s runs from point s to point s + 1, so the first shape point after the start is
        // segment + 1.
        first = size_t(match.GetSegment()) + 1;
        if (d + length < to) {
            const pz::vector<ICoordinate*>& shape = link.GetGeometryRaw();
            if (!shape.empty() && !AppendPoints(*list, shape, first, shape.size() - 1))
                return -14;
            // From here on the path enters links at their beginning, so the end link contributes
            // its points from 0.
            first = 0;
            d += length;
            // Whole links up to the end link.
            for (++it; it != end; ++it) {
                const int64_t next = LengthOf(*it);
                if (d + next >= to)
                    break;
                const pz::vector<ICoordinate*>& whole = it->GetGeometryRaw();
                if (!whole.empty() && !AppendPoints(*list, whole, 0, whole.size() - 1))
                    return -14;
                d += next;
            }
            // The link lengths may add up to less than the total checked at the top; the end
            // iterator must not be dereferenced then.
            if (it == end)
                return -12;
        }
    }
    // The end link, from point first up to the segment holding to.
    const IRDRouteLink& last = *it;
    if (!last.Match(Ratio(double(to - d), double(LengthOf(last))), kMatchEverything))
        return -1;
    const IRDMatchInformation& match = last.GetMatchInformation();
    const size_t segment = match.GetSegment();
    // With start and end on one segment, first is segment + 1 and no shape point lies between
    // them, so the path consists of the two projected points alone.
    if ((first <= segment && !AppendPoints(*list, last.GetGeometryRaw(), first, segment)) ||
        !AppendPoint(*list, match.GetProjectedCoordinate()))
        return -14;

    return SharingPath(*list, path);
}

// Copies the requested track from the preferences, so it works without a computed route. It gives
// -15 when there is no preferences module or no track. Unlike GetPath, repeated points are kept,
// and altitude is set to 0.
int CRouteSys::GetTrack(qor::IPath*& path) const
{
    const TRouteTrackPoints* track = m_prefModule ? m_prefModule->data().GetTrack() : nullptr;
    if (!track)
        return -15;
    const pz::shared_ptr<TCoordinateList> list = NewCoordinateList();
    if (!list)
        return -14;
    list->ToStd().reserve(track->size());
    for (const pz::Vec2<int>& point : *track)
        if (list->AppendItem(qorImpl::CCoordinates(point, 0.0)) != 0)
            return -14;
    return SharingPath(*list, path);
}

// Appends to points without clearing it, with x as longitude and y as latitude. Repeated positions
// are not dropped, and without a route the vector stays as it was.
void CRouteSys::GetPolygon(pz::vector<pz::Vec2<double>>& points) const
{
    const IRouteDescription* description = DescriptionOf(*this);
    if (!description)
        return;
    const IRDIterRLEx end = description->endRLEx(IRouteDescription::kRLExWholeRoute);
    for (IRDIterRLEx it = description->beginRLEx(0, 1, 0); it != end; ++it)
        for (const ICoordinate* c : it->GetGeometryRaw())
            points.push_back(pz::Vec2<double>(c->GetLongitude(), c->GetLatitude()));
}

pz::Envelope<int> CRouteSys::GetRectEnclosePath() const
{
    const IRouteDescription* description = DescriptionOf(*this);
    return description ? description->GetEnvelopeIN() : pz::Envelope<int>();
}

// Box of the stretch between two distances in metres, built from the two projected end points and
// the shape points between them. The range is not checked: a from at or past the end leaves the
// box as constructed, and a to past the end extends it to the route's end.
pz::Envelope<int> CRouteSys::GetRectEnclosePath(unsigned int from, unsigned int to) const
{
    pz::Envelope<int> box;
    if (!GetBaseRoute())
        return box;
    const auto add = [&box](const ICoordinate& c) { box.Compute(c.Vec2iN()); };
    const auto addPoints = [&add](const pz::vector<ICoordinate*>& shape, size_t first, size_t last) {
        for (size_t k = first; k <= last && k < shape.size(); ++k)
            add(*shape[k]);
    };
    // The segment holding the point at metres into link, after adding the point; fallback when
    // the point cannot be placed.
    const auto place = [&add](const IRDRouteLink& link, int64_t metres, int64_t length, size_t fallback) {
        if (!link.Match(Ratio(double(metres), double(length)), kMatchEverything))
            return fallback;
        add(link.GetMatchInformation().GetProjectedCoordinate());
        return size_t(link.GetMatchInformation().GetSegment());
    };

    const pz::deque<TLinkPathData>& links = m_pathLinks;
    int64_t d = 0;
    bool started = false;
    // Runs from the array's back, which is the route's start. Testing i before the decrement lets
    // the unsigned index stop after element 0.
    for (size_t i = links.size(); i-- > 0;) {
        const int64_t length = links[i].m_length;
        const int64_t e = d + length;
        const IRDRouteLink* link = links[i].m_routeLink.get();
        if (!started) {
            // A from exactly on a joint moves on to the next link here, whereas GetPath stays on
            // the earlier one. Entries without a route link still advance d.
            if (int64_t(from) >= e || !link) {
                d = e;
                continue;
            }
            started = true;
            const pz::vector<ICoordinate*>& shape = link->GetGeometryRaw();
            const size_t first = place(*link, int64_t(from) - d, length, 0);
            // Both ends lie on this link: with links of 300 and 500 m, 350..600 places points at
            // 50 and 300 m of the second link and adds the shape points between them.
            if (int64_t(to) < e) {
                const size_t last = place(*link, int64_t(to) - d, length, shape.size());
                addPoints(shape, first + 1, last);
                return box;
            }
            addPoints(shape, first + 1, shape.size());
        } else if (link) {
            const pz::vector<ICoordinate*>& shape = link->GetGeometryRaw();
            if (int64_t(to) >= e) {
                addPoints(shape, 0, shape.size());
            } else {
                // If the end cannot be placed, the fallback of shape.size() adds the whole link,
                // so the box is too large rather than too small.
                addPoints(shape, 0, place(*link, int64_t(to) - d, length, shape.size()));
                return box;
            }
        }
        d = e;
    }
    return box;
}

// Scans once from each end and returns the metres from the route's start to the first and last
// hit. On a 1000 m route, a hit 200 m from the start and one 300 m from the end give 200..700.
// Parts in between that leave the area are included.
pz::Interval<int> CRouteSys::GetRouteIntervalInsideArea(pz::function<bool, const pz::Vec2<int>&> visible,
                                                        const pz::Envelope<int>& area) const
{
    if (!GetBaseRoute())
        return pz::Interval<int>();
    const pz::deque<TLinkPathData>& links = m_pathLinks;
    // Metres from the route's start (forward: path links from the array's end, the route's first
    // link) or from its end to the first point inside.
    const auto scan = [&links, &area, &visible](bool backward) {
        int64_t walked = 0;
        for (size_t k = 0; k < links.size(); ++k) {
            const TLinkPathData& at = links[backward ? k : links.size() - 1 - k];
            const IRDRouteLink* link = at.m_routeLink.get();
            // The cheap box test comes first, so visible is only called for points of links whose
            // box meets the area.
            if (link && BoxesMeet(link->GetEnvelopeIN(), area)) {
                const int64_t hit = SampleLink(link->GetGeometryRaw(), backward, visible);
                if (hit >= 0)
                    return walked + hit;
            }
            walked += at.m_length;
        }
        // Without a hit this is the sum of the link lengths, which the caller recognises as
        // reaching the route's distance and turns into an empty interval.
        return walked;
    };
    const int64_t start = scan(false);
    if (start >= Distance(GetTimeDistance(true)))
        return pz::Interval<int>();
    const int64_t back = scan(true);
    return pz::Interval<int>(int(start), int(Distance(GetTimeDistance(false)) - back));
}

// Instruction -1 asks about the whole route; an instruction past the elements gives false.
bool CRouteSys::HasFerryConnections(int instruction) const
{
    return AnyLinkOf(*this, instruction, [](const IRDRouteLinkAttributes& a) {
        const int roadClass = int(a.GetClass());
        return roadClass == 23 || roadClass == 24;
    });
}

bool CRouteSys::HasTollRoads(int instruction) const
{
    return AnyLinkOf(*this, instruction, [](const IRDRouteLinkAttributes& a) { return a.GetTollway(); });
}

// Samples the stretch every step metres or seconds, starting with the point at from and closing
// with the point at to. The limits from and to are metres even when stepping by time. On success
// the caller receives the list with its reference; on failure out stays null.
int CRouteSys::GetTimeDistanceCoordinates(int from, int to, int step, bool byDistance,
                                          qor::IList<qor::TimeDistanceCoordinate>*& out) const
{
    out = nullptr;
    const IRouteDescription* description = DescriptionOf(*this);
    if (!description)
        return -18;
    if (OutOfRange(from, to, TotalLength(*description)))
        return -12;
    // A step below 1 would never advance the walk.
    if (step < 1)
        return -15;
    TSampleList* list = new TSampleList();
    if (!list)
        return -14;
    const auto fail = [list](int result) {
        list->Release();
        return result;
    };
    // Time is walked in milliseconds. Widening before the multiplication matters, as a step of
    // 3000000 s exceeds 32 bits in milliseconds.
    const int64_t stride = byDistance ? int64_t(step) : int64_t(step) * 1000;
    int64_t d = 0, t = 0;
    // Appends the sample at the link's last match.
    const auto append = [list, &d, &t](const IRDRouteLink& link) {
        const IRDMatchInformation& match = link.GetMatchInformation();
        qor::TimeDistanceCoordinate* item = list->AppendItem();
        if (!item)
            return false;
        const CCoordinate& at = match.GetProjectedCoordinate();
        item->coordinates = qor::Coordinates(at.GetLatitude(), at.GetLongitude(), 0.0);
        // A default instance here means the coordinates could not be allocated, so it is reported
        // as a failure instead of being stored as a position.
        if (item->coordinates.isDefault())
            return false;
        item->distance = int32_t(d + Rnd(match.GetPartialDistanceM()));
        // Time is summed in milliseconds and rounded once: 61400 ms before the link plus 2.3 s
        // within it give 63.7 s, stored as 64.
        item->time = int32_t(Rnd((match.GetPartialTimeS() * 1000.0 + double(t)) / 1000.0));
        return true;
    };

    bool started = false;
    int64_t carried = 0;
    const IRDIterRLEx end = description->endRLEx(IRouteDescription::kRLExWholeRoute);
    for (IRDIterRLEx it = description->beginRLEx(0, 1, 0); it != end; ++it) {
        const IRDRouteLink& link = *it;
        const int64_t length = LengthOf(link);
        const int64_t travel = TravelMs(link);
        const int64_t measure = byDistance ? length : travel;
        // A link that measures nothing holds no sample, and measure is the divisor of the ratio
        // below.
        if (measure == 0)
            continue;
        int64_t rest = measure;
        if (!started) {
            if (d + length < from) {
                d += length;
                t += travel;
                continue;
            }
            if (!link.Match(Ratio(double(from - d), double(length)), kMatchEverything))
                return fail(-1);
            if (!append(link))
                return fail(-14);
            const IRDMatchInformation& match = link.GetMatchInformation();
            // Only the part behind the start point counts towards the next sample: starting 50 m
            // into a 500 m link leaves 450.
            rest = measure - Rnd(byDistance ? match.GetPartialDistanceM() : match.GetPartialTimeS() * 1000.0);
            carried = 0;
            started = true;
        }
        bool endsHere = d + length >= to;
        // rest is what remains of this link, and carried is what earlier links contributed since
        // the last sample. With a stride of 100, 30 carried and a link of 250, samples fall at
        // 70/250 and 170/250, and 80 is left to carry over.
        while (rest >= stride - carried) {
            const double ratio = double(measure + stride - (rest + carried)) / double(measure);
            if (!link.Match(ratio, kMatchEverything))
                return fail(-1);
            // A sample at or past to is dropped, since the closing sample at to takes its place.
            if (d + Rnd(link.GetMatchInformation().GetPartialDistanceM()) >= to) {
                endsHere = true;
                break;
            }
            if (!append(link))
                return fail(-14);
            rest = rest + carried - stride;
            carried = 0;
        }
        if (endsHere) {
            if (!link.Match(Ratio(double(to - d), double(length)), kMatchEverything))
                return fail(-1);
            if (!append(link))
                return fail(-14);
            out = list;
            return 0;
        }
        // Links shorter than the stride add up here: with a stride of 100 and links of 30, the
        // fourth link gets its sample 10 into it, after 90 carried.
        carried += rest;
        d += length;
        t += travel;
    }
    out = list;
    return 0;
}

// Finds the point value metres or seconds after the start of firstLink; a negative firstLink means
// the route's first link. where is optional and receives the link's index counted from firstLink,
// and the segment within that link. point and where are written only on success.
int CRouteSys::GetPositionOnRoute(int value, pz::Vec2<int>& point, int firstLink, bool byDistance,
                                  pz::pair<uint32, uint32>* where) const
{
    const IRouteDescription* description = DescriptionOf(*this);
    if (!description)
        return -18;
    const IRDTimeDistance& total = description->GetTimeDistance();
    // The bound is the whole route's, in the same unit as value. A value that passes may still
    // exceed what follows firstLink, and the walk then runs out and ends in -12.
    const uint32 most =
        byDistance ? total.GetDistanceM(IRDTimeDistance::ETDTAll) : total.GetTimeS(IRDTimeDistance::ETDTAll);
    if (value < 0 || uint32(value) > most)
        return -12;
    const size_t first = firstLink < 0 ? 0 : size_t(firstLink);
    // A first link past the route has nothing to walk; stepping there would pass the end.
    if (first >= description->GetRouteLinksCount())
        return -12;
    const IRDIterRLEx end = description->endRLEx(IRouteDescription::kRLExWholeRoute);
    int64_t a = 0;
    uint32 walked = 0;
    for (IRDIterRLEx it = description->beginRLEx(0, 1, 0) + first; it != end; ++it, ++walked) {
        const IRDRouteLink& link = *it;
        const int64_t measure =
            byDistance ? LengthOf(link) : link.GetTimeDistance().GetTimeS(IRDTimeDistance::ETDTAll);
        if (a + measure < value) {
            a += measure;
            continue;
        }
        // With links of 300 and 500 m and a value of 350, a is 300 and the match lies at 50/500 of
        // the second link.
        if (!link.Match(Ratio(double(value - a), double(measure)), kMatchEverything))
            return -1;
        const IRDMatchInformation& match = link.GetMatchInformation();
        point = match.GetProjectedCoordinate().Vec2iN();
        if (where) {
            where->first = walked;
            where->second = match.GetSegment();
        }
        return 0;
    }
    return -12;
}

// Measures distance back from the destination, so 0 is the destination itself. point is written
// only on success.
int CRouteSys::GetReversePositionOnRoute(int distance, pz::Vec2<int>& point) const
{
    const IRouteDescription* description = DescriptionOf(*this);
    if (!description)
        return -18;
    if (distance < 0 || uint32(distance) > TotalLength(*description))
        return -12;
    const IRDRevIterRLEx end = description->rendRLEx(0);
    int64_t c = 0;
    for (IRDRevIterRLEx it = description->rbeginRLEx(IRouteDescription::kRLExWholeRoute); it != end;) {
        // The loop header has no step, because the decrement both moves towards the route's start
        // and yields the link. It must follow the test against end.
        const IRDRouteLink& link = *(--it);
        const int64_t length = LengthOf(link);
        if (c + length < distance) {
            c += length;
            continue;
        }
        // The ratio counts from the link's start although the walk runs backwards. With a last
        // link of 400 m and one of 500 m before it, a distance of 450 gives (500 + 400 - 450) /
        // 500 = 0.9, which is 50 m before that link's end.
        if (!link.Match(Ratio(double(length + c - distance), double(length)), kMatchEverything))
            return -1;
        point = link.GetMatchInformation().GetProjectedCoordinate().Vec2iN();
        return 0;
    }
    return -12;
}
