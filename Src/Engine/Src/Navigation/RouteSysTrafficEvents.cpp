// Traffic events and delays of a live route: the walk from a start link to the destination that
// merges slowed and closed links into route traffic events, records the per-link delays and
// marks the description's links with their traffic impact; the events handed to the API and the
// delay inside the area a better-route search avoids.
#include <Engine/Navigation/RouteSysTraffic.h>

#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/RouteDataProviderSys.h>

#include <DBTools/WGS84Utils.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/Coordinate.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using TEventData = COpenLR_RoutingSession::TEventData;

// Shares its bits with kNoTraffic but marks another quantity: this one is a total delay,
// kNoTraffic a speed. A closed link has speed 0, so the two must not be swapped.
constexpr uint32 kClosed = 0xFFFFFFFFu;
constexpr uint32 kNoTraffic = 0xFFFFFFFFu;
// Every part of a match: point, distances, time, angles, ratio and segment.
constexpr uint32 kMatchEverything = 127;
// Roadblock events carry no preview.
constexpr uint32 kRoadblockClass = 100;
// Without a usable flow threshold, a link counts as slowed below 0.6 of its own speed (16.16).
constexpr uint32 kSlowedRatio = 39320;
constexpr uint32 kRoadblockLevel = 6;

// Null until the route has been computed; both walks test for it before they take an iterator.
const IRouteDescription* DescriptionOf(const CRouteSys& route)
{
    const pz::shared_ptr<IBaseRoute>& computed = route.GetBaseRoute();
    return computed ? computed->GetDescription() : nullptr;
}

CNavigationSys* NavigationSystem()
{
    qorImpl::CNavigationService* service = qorImpl::SDK::GetNavigationService();
    return service ? service->GetNavigationSys() : nullptr;
}

pz::shared_ptr<CTrafficManager> TrafficManager()
{
    qorImpl::CTraffic* traffic = qorImpl::SDK::GetTraffic();
    return traffic ? traffic->GetTrafficOverlay() : pz::shared_ptr<CTrafficManager>();
}

// The first (or last) point of a link's geometry; (0, 0) for a link without one.
pz::Vec2<int> FirstPoint(const IRDRouteLink& link)
{
    const pz::vector<ICoordinate*>& points = link.GetGeometryRaw();
    return points.empty() || !points.front() ? pz::Vec2<int>(0, 0) : points.front()->Vec2iN();
}
pz::Vec2<int> LastPoint(const IRDRouteLink& link)
{
    const pz::vector<ICoordinate*>& points = link.GetGeometryRaw();
    return points.empty() || !points.back() ? pz::Vec2<int>(0, 0) : points.back()->Vec2iN();
}

qorImpl::CCoordinates AtGround(const pz::Vec2<int>& units) { return qorImpl::CCoordinates(units, 0.0); }

// Whether the link's tile, taken to level 6, lies inside the level-6 grid (right and bottom
// exclusive). A coarser tile counts by its north-west level-6 tile.
bool TileInRoadblockGrid(uint32 tile, const pz::Envelope<int>& grid)
{
    // An id that cannot be taken apart counts as outside, which ends a walk that has no open
    // event.
    uint32 column = 0, row = 0, level = 0;
    if (!qttools::TTileIdOps::UnbuildID(tile, column, row, level))
        return false;
    // The branch keeps the unsigned level difference from wrapping. A level-8 column 13 becomes 13
    // >> 2 = 3; a level-4 column 5 becomes 5 << 2 = 20, the first of the columns 20 to 23 it
    // covers.
    if (level >= kRoadblockLevel) {
        column >>= level - kRoadblockLevel;
        row >>= level - kRoadblockLevel;
    } else {
        column <<= kRoadblockLevel - level;
        row <<= kRoadblockLevel - level;
    }
    // Compared as int64 so that a negative grid edge is not turned into a huge unsigned number. A
    // grid whose left equals its right holds no tile.
    return int64(column) >= grid.left && int64(column) < grid.right && int64(row) >= grid.top &&
           int64(row) < grid.bottom;
}

// The link's own speed in km/h, halves rounded up.
uint32 OwnSpeedKmh(const IRDRouteLink& link)
{
    // 13.9 m/s is 50.04 km/h and gives 50. A link without a positive speed gives 0, which callers
    // must test before dividing by it.
    const double kmh = link.GetAttributes().GetSpeedMS() * 3.6;
    return kmh > 0.0 ? uint32(std::floor(kmh + 0.5)) : 0u;
}

// The severity of an event of length metres, delay seconds and free-flow time F (rounded
// seconds). The rounded form divides by F and by length / F; when either is 0 (under a second of
// free flow, or slower than 1 m/s) the ratio is taken exactly, 0 for no free flow at all.
uint32 Severity(uint32 length, uint32 delay, uint32 freeFlow)
{
    // For 1000 m, 60 s of delay and 40 s of free flow: 100000 / 100 = 1000, divided by 1000 / 40 =
    // 25, gives 40, the percentage of free-flow speed that is left.
    uint64 ratio = 0;
    if (freeFlow != 0 && length / freeFlow != 0)
        ratio = (uint64(length) * 100 / (uint64(delay) + freeFlow)) / (length / freeFlow);
    else if (freeFlow != 0)
        ratio = uint64(freeFlow) * 100 / (uint64(delay) + freeFlow);
    // The truncated length / F can push the ratio past 100: 59 m in 30 s without delay gives 5900
    // / 30 / 1 = 196. The cap at 255 stops larger ratios from wrapping in the narrowing to a byte.
    return CTrafficParamsEx::GetTMCGravity(static_cast<unsigned char>(std::min<uint64>(ratio, 255)));
}

} // namespace

namespace {

// The event being gathered by the walk.
struct TOpenEvent {
    // While this is false the other fields are left over from the previous event; openAt and the
    // walk set them again.
    bool m_open = false;
    IRDIterRLEx m_first;
    // Counted from the beginning of the description, skipped links included, and kept in step with
    // m_first.
    size_t m_firstIndex = 0;
    IRDIterRLEx m_last;
    size_t m_lastIndex = 0;
    int64 m_delay = 0; // 1/32 s; -1 closed
    uint32 m_length = 0;
    // Grows for links that count as slowed, whereas m_length grows for every link the event takes
    // in.
    double m_freeFlowS = 0.0;
    // Size of the caller's delay list when the event opened, so that a dropped event can take its
    // entries back out.
    size_t m_delaysBefore = 0;
    qorImpl::CRouteTrafficEvent m_event;
};

} // namespace

// Returns 0, -1 when the route, traffic manager or session is not ready (the outputs are then
// untouched), or -14 when an event cannot be appended. totalDelay is in seconds, or 0xFFFFFFFF
// when a closure lies ahead. Each of the three pointers may be null; without events the links keep
// their traffic impact, so a plain delay query changes nothing on the description. linkDelays is
// appended to, not cleared.
int CRouteSys::ComputeTrafficEvents(int startPathLink, qor::IList<qor::IRouteTrafficEvent>* events,
                                    unsigned int& totalDelay, pz::deque<TLinkDelay>* linkDelays,
                                    bool* userRoadblockOnRoute) const
{
    const pz::shared_ptr<CTrafficManager> manager = TrafficManager();
    const IRouteDescription* description = DescriptionOf(*this);
    TRoutingTrafficSession* session = m_routingTrafficSession.get();
    if (!manager || !IsReady() || !description || !session)
        return -1;
    const CTrafficParamsEx& params = CTrafficParamsEx::Instance();
    const uint32 minValidDelay = params.GetMinValidEventDelay();
    const bool realtime = m_preferences.CanUseRealtimeTraffic();
    if (userRoadblockOnRoute)
        *userRoadblockOnRoute = false;

    const uint32 pathLinks = uint32(m_pathLinks.size());
    // A negative index turns into a huge unsigned one and is clamped like any other that is too
    // large: with 10 path links, -1 starts at link 9.
    uint32 start = uint32(startPathLink);
    if (start >= pathLinks)
        start = pathLinks ? pathLinks - 1 : 0;
    // The number of description links that lie before the start; a path link index and a
    // description index are not interchangeable.
    const size_t skipped = TranslatePathLinkIndex(start);
    const IRDIterRLEx begin = description->beginRLEx(0, 1, 0);
    const IRDIterRLEx end = description->endRLEx(IRouteDescription::kRLExWholeRoute);
    {
        const IRDIterRLEx at = begin + skipped;
        // Has to come before the area is read below, since it publishes a new area centred on the
        // start link.
        session->InitSearchArea(at != end ? FirstPoint(*at) : pz::Vec2<int>(0, 0), false);
    }
    totalDelay = 0;
    uint32 total = 0; // 1/32 s, or kClosed
    const pz::shared_ptr<TRoutingTrafficSession::TSearchArea> area = session->GetSearchArea();
    // Without an area the grid is empty, so the walk stops at the first link that is not skipped.
    const pz::Envelope<int> roadblockGrid = area ? area->m_roadblocks : pz::Envelope<int>(0);
    // Holding the maps here keeps the records found in them valid to the end of the walk, even if
    // another area is published meanwhile.
    const pz::shared_ptr<COpenLR_RoutingSession::TMaps> maps = area ? area->m_maps : session->GetMaps();
    const uint32 flowThreshold = COpenLR_RoutingSession::m_nHDFlowSpeedThreshold.load(std::memory_order_acquire);
    // A 16.16 fraction below 1 is usable: 0.75 is stored as 49152. From 1.0 (65536) upwards the
    // fixed ratio applies instead. The limit thus stays under 65536, which guarantees that a link
    // passing the ratio test is slower than its own speed.
    const uint32 slowedLimit = flowThreshold <= 0xFFFFu ? flowThreshold : kSlowedRatio;
    const unsigned transportMode = unsigned(m_preferences.GetTransportMode());

    TOpenEvent open;

    // Completes a kept event: reference point, ends, severity, impacts and box.
    auto complete = [&](TOpenEvent& e) {
        qorImpl::CTrafficEvent::TValues& v = e.m_event.m_event;
        // The reference point sits halfway along the event. For links of 300, 500 and 200 m, half
        // is 500: the first link uses up 300, and the remaining 200 fall at ratio 200 / 500 = 0.4
        // of the second.
        const uint32 half = e.m_length >> 1;
        uint32 remaining = half;
        IRDIterRLEx it = e.m_first;
        pz::Envelope<int> box;
        bool boxed = false;
        bool placed = false;
        for (size_t index = e.m_firstIndex; index <= e.m_lastIndex && it != end; ++index, ++it) {
            const IRDRouteLink& link = *it;
            for (const ICoordinate* point : link.GetGeometryRaw()) {
                if (!point)
                    continue;
                const pz::Vec2<int> p = point->Vec2iN();
                if (!boxed) {
                    box = pz::Envelope<int>(p.x, p.y, p.x, p.y, false);
                    boxed = true;
                } else {
                    box.left = std::min(box.left, p.x);
                    box.right = std::max(box.right, p.x);
                    box.top = std::min(box.top, p.y);
                    box.bottom = std::max(box.bottom, p.y);
                }
            }
            const uint32 length = link.GetTimeDistance().GetDistanceM(0);
            // Once the point is placed, the loop runs on just to take the later links into the
            // box.
            if (placed)
                continue;
            // The last link is not passed over, whatever remains, so the search for the point ends
            // inside the event.
            if (remaining >= length && index < e.m_lastIndex) {
                remaining -= length;
                continue;
            }
            // Set before the match is tried: if the match fails, no later link is used and the
            // event keeps its reset reference point.
            placed = true;
            // A link of zero length takes ratio 0 rather than dividing by zero.
            const double ratio = length ? std::min(1.0, double(remaining) / double(length)) : 0.0;
            if (!link.Match(ratio, kMatchEverything))
                continue;
            // Read straight after Match, which leaves its result in the link itself.
            const IRDMatchInformation& match = link.GetMatchInformation();
            const pz::Vec2<int> at = match.GetProjectedCoordinate().Vec2iN();
            e.m_event.m_referencePoint = AtGround(at);
            // Path links are numbered against the direction of the walk: with 10 of them, index 2
            // becomes 7. An index past the end gives 0 instead of wrapping.
            v.m_routeLinkIndex = index < pathLinks ? uint32(pathLinks - 1 - index) : 0u;
            const pz::vector<ICoordinate*>& points = link.GetGeometryRaw();
            const size_t segment = match.GetSegment();
            // The heading needs both ends of the matched segment; when one is missing it keeps its
            // reset value.
            if (segment + 1 < points.size() && points[segment] && points[segment + 1]) {
                CWGS84Utils plane;
                plane.Init(points[segment]->Vec2iN().y, 0.0);
                // GetArc gives degrees here; the heading is kept in radians.
                v.m_heading = plane.GetArc(points[segment]->Vec2iN(), points[segment + 1]->Vec2iN()) * M_PI / 180.0;
            }
        }
        // Measured from the event's first link. GetTrafficEvents subtracts the event's length from
        // it to find the end.
        v.m_distanceToDestination = e.m_first.getDistanceToDest();
        v.m_lastLinkId = e.m_last->GetUUID();
        e.m_event.m_to = AtGround(LastPoint(*e.m_last));
        if (e.m_delay < 0)
            v.m_severity = 0;
        else
            v.m_severity = Severity(e.m_length, uint32(v.m_delay), uint32(std::lround(e.m_freeFlowS)));
        it = e.m_first;
        // Impact runs opposite to severity: a closure has severity 0 and marks its links with 3.
        // The severity must stay within 0 to 3, or the unsigned subtraction wraps.
        for (size_t index = e.m_firstIndex; index <= e.m_lastIndex && it != end; ++index, ++it)
            it->SetTrafficImpact(3u - v.m_severity);
        if (boxed) {
            // Widened on every side by a tenth of the box, so that the event's ends show inside it.
            const int dx = int((int64(box.right) - box.left) / 10);
            // The difference is taken in int64 because two int coordinates far apart can overflow
            // int. A box 1000 units high grows by 100 at the top and 100 at the bottom.
            const int dy = int((int64(box.bottom) - box.top) / 10);
            box = pz::Envelope<int>(box.left - dx, box.top - dy, box.right + dx, box.bottom + dy, false);
            e.m_event.m_boundingBox.Assign(qorImpl::CRectangleGeographicArea(box));
            e.m_event.m_boundingBox.GetTopLeft(e.m_event.m_topLeft);
            e.m_event.m_boundingBox.GetBottomRight(e.m_event.m_bottomRight);
        }
    };

    // Closes the open event: 0, or -14 when it cannot be appended.
    auto close = [&]() -> int {
        // Calling this with no open event is harmless, which lets the walk call it at every link
        // without traffic and once more at the end.
        if (!open.m_open)
            return 0;
        open.m_open = false;
        // From 1/32 s to whole seconds, rounded down; the closed mark -1 passes unshifted.
        const int64 seconds = open.m_delay > 0 ? open.m_delay >> 5 : open.m_delay;
        // Short events vanish entirely: no entry in the list, no share in the total, no impact on
        // their links. With a minimum of 60 s, a delay of 1900 / 32 = 59 s is dropped and 1920 /
        // 32 = 60 s is kept. Closures are exempt.
        if (open.m_delay != -1 && seconds < int64(minValidDelay)) {
            if (linkDelays && linkDelays->size() > open.m_delaysBefore)
                linkDelays->resize(open.m_delaysBefore);
            return 0;
        }
        if (events) {
            open.m_event.m_event.m_delay = int32(std::min<int64>(seconds, INT32_MAX));
            open.m_event.m_event.m_length = open.m_length;
            complete(open);
            if (events->AppendItem(open.m_event) != 0)
                return -14;
        }
        // One closure fixes the total for the rest of the walk, since later delays are added just
        // while it is not kClosed.
        if (open.m_delay == -1)
            total = kClosed;
        else if (total != kClosed)
            // Held below the closed mark: a long jam is no closure.
            total = uint32(std::min<uint64>(uint64(total) + uint64(open.m_delay), kClosed - 1));
        return 0;
    };

    // Opens an event at the link from its event data word.
    auto openAt = [&](const IRDIterRLEx& it, size_t index, uint32 eventId, TEventData data) {
        open.m_open = true;
        open.m_first = it;
        open.m_firstIndex = index;
        // The same event object serves the whole walk, so what the previous event left in it must
        // go first.
        open.m_event.ResetEvent();
        qorImpl::CTrafficEvent::TValues& v = open.m_event.m_event;
        v.m_eventId = eventId;
        // The data word holds the code in bits 0 to 15, the class in bits 16 to 23 and the preview
        // flag in bit 24: 0x01050065 is code 101, class 5, with preview.
        v.m_eventCode = data & 0xFFFFu;
        v.m_eventClass = (data >> 16) & 0xFFu;
        v.m_icon = params.GetIconId(v.m_eventClass, v.m_eventCode);
        open.m_event.m_from = AtGround(FirstPoint(*it));
        open.m_event.m_description = manager->GetEventDescription(v.m_eventCode);
        if (((data >> 24) & 1u) && v.m_eventClass != kRoadblockClass)
            manager->GetPreviewUrl(open.m_event.m_previewUrl, eventId);
        // Taken before the first link adds its entry, so that close can roll back the event as a
        // whole.
        open.m_delaysBefore = linkDelays ? linkDelays->size() : 0;
        open.m_freeFlowS = 0.0;
        open.m_delay = 0;
        open.m_length = 0;
    };

    size_t index = 0;
    // Starts at the beginning of the description rather than at the start link, so that links
    // already behind have their impact cleared.
    for (IRDIterRLEx it = begin; it != end; ++it, ++index) {
        const IRDRouteLink& link = *it;
        if (index < skipped) {
            if (events)
                link.SetTrafficImpact(0);
            continue;
        }
        const uint64 id = link.GetUUID();
        // The link's UUID carries the tile id in its upper half and the link's index within that
        // tile in the lower half.
        const uint32 tile = uint32(id >> 32);
        const uint32 linkIndex = uint32(id);
        const bool direction = !link.GetInverse();
        // Leaving the grid ends the walk only between events; an event that crosses the edge is
        // followed to its own end.
        if (!open.m_open && !TileInRoadblockGrid(tile, roadblockGrid))
            break;
        if (events)
            link.SetTrafficImpact(0);

        uint32 speed = kNoTraffic;
        uint32 eventId = 0;
        TEventData data = 0;
        bool roadblock = false;
        // Asked first and regardless of the realtime preference: a user's roadblock closes the
        // link even when live traffic is switched off.
        if (const COpenLR_RoutingSession::TAffectedLink* blocked =
                session->UserRoadblockLink(maps, linkIndex, tile, direction, transportMode)) {
            roadblock = true;
            eventId = blocked->m_eventId;
            const auto word = maps->m_eventData.find(eventId);
            if (word != maps->m_eventData.end())
                data = word->second;
            if (userRoadblockOnRoute)
                *userRoadblockOnRoute = true;
            speed = 0;
        } else {
            // The distance check is dropped while an event is open, so a jam that reaches beyond
            // the update radius is not cut off there.
            if (realtime)
                speed = session->GetAffectedSpeed(linkIndex, tile, direction, eventId, &data, FirstPoint(link),
                                                  !open.m_open);
            if (!realtime || speed == kNoTraffic) {
                // A single link without traffic separates two events.
                if (const int result = close())
                    return result;
                continue;
            }
        }
        // The event keeps the id, code and class of its first link; following links join it even
        // when they carry another event id.
        if (!open.m_open)
            openAt(it, index, eventId, data);
        if (roadblock)
            open.m_event.m_event.m_userRoadblock = true;
        open.m_last = it;
        open.m_lastIndex = index;

        const uint32 length = link.GetTimeDistance().GetDistanceM(0);
        const uint32 distanceToDestination = it.getDistanceToDest();
        if (speed == 0) {
            // Discards the delay gathered so far, and the test below keeps later slowed links from
            // adding to it: the event stays closed.
            open.m_delay = -1;
            if (linkDelays)
                linkDelays->push_back(TLinkDelay{distanceToDestination, -1});
        } else if (open.m_delay != -1) {
            const uint32 own = OwnSpeedKmh(link);
            bool slowed = false;
            // With a preview any loss of speed counts; otherwise the ratio decides. At the fixed
            // limit and 100 km/h of own speed, 59 gives 38666 and is slowed, 60 gives 39321 and is
            // not.
            if (!open.m_event.m_previewUrl.IsEmpty())
                slowed = speed < own;
            else if (own != 0)
                slowed = uint64(speed) * 65536u / own <= slowedLimit;
            if (slowed) {
                // Extra travel time in 1/32 s. 1000 m at 50 instead of 100 km/h: 50 * 1000 * 32 *
                // 3.6 / 5000 = 1152, that is 36 s. Both speeds are above 0 here, so the division
                // holds.
                const float d = float(own - speed) * float(length) * 32.0f * 3.6f / (float(speed) * float(own));
                const int32 delay = int32(d + 0.5f);
                open.m_delay += delay;
                open.m_freeFlowS += double(length) / link.GetAttributes().GetSpeedMS();
                if (linkDelays)
                    linkDelays->push_back(TLinkDelay{distanceToDestination, delay});
            }
        }
        open.m_length += length;
    }
    // An event that reaches the destination or the end of the walk is still open here.
    if (const int result = close())
        return result;
    if (events) {
        GetDataProvider();
        if (m_dataProvider)
            m_dataProvider->UpdateTraffic();
    }
    // The closed mark must not be shifted, or it would turn into an ordinary delay of 134217727 s.
    totalDelay = total == kClosed ? kClosed : total >> 5;
    session->ClearEventsList();
    return 0;
}

// Clears the delay first, so it reads 0 when the walk returns -1 early. A closed route reports
// 0xFFFFFFFF.
int CRouteSys::GetTrafficDelay(int startPathLink, unsigned int& delay) const
{
    delay = 0;
    return ComputeTrafficEvents(startPathLink, nullptr, delay, nullptr, nullptr);
}

// Hands out a new list filled from the stored m_trafficEvents; nothing is computed again. Passed
// events are left out only if this very route is being navigated and its remaining distance is
// known.
int CRouteSys::GetTrafficEvents(qor::IList<qor::IRouteTrafficEvent>*& out) const
{
    TTrafficEventList* list = new TTrafficEventList();
    out = list;
    if (!list)
        return -14;
    CNavigationSys* navigation = NavigationSystem();
    const bool navigated =
        navigation && navigation->IsNavigationEnabled() && navigation->GetRoutePtr().get() == this;
    const pz::shared_ptr<IRDTimeDistance> remaining =
        navigated ? navigation->GetTimeDistanceToFinalDestination() : pz::shared_ptr<IRDTimeDistance>();
    if (!remaining) {
        list->Assign(m_trafficEvents);
        return 0;
    }
    const int64 ahead = remaining->GetDistanceM(0);
    for (int i = 0, n = m_trafficEvents.GetCount(); i < n; ++i) {
        const qor::IRouteTrafficEvent* item = m_trafficEvents.GetItem(i);
        const qorImpl::CTrafficEvent* event = dynamic_cast<const qorImpl::CTrafficEvent*>(item);
        // Stored items of another class have no known end and are left out.
        if (!event)
            continue;
        // Not yet passed: the vehicle has not gone beyond the event's end.
        if (ahead >= int64(event->m_event.m_distanceToDestination) - int64(event->m_event.m_length))
            list->AppendItem(*item);
    }
    return 0;
}

// Seconds of delay inside the roadblock grid, -1 for a closure, 0 when nothing can be computed.
// Unlike ComputeTrafficEvents it groups no events, so neither the minimum event delay nor the
// slowed ratio applies: each loss of speed counts.
int CRouteSys::GetTrafficDelayInAvoidArea(unsigned int startPathLink) const
{
    const IRouteDescription* description = DescriptionOf(*this);
    TRoutingTrafficSession* session = m_routingTrafficSession.get();
    if (!IsReady() || !description || !session)
        return 0;
    const uint32 pathLinks = uint32(m_pathLinks.size());
    uint32 start = startPathLink;
    if (start >= pathLinks)
        start = pathLinks ? pathLinks - 1 : 0;
    const size_t skipped = TranslatePathLinkIndex(start);
    const IRDIterRLEx begin = description->beginRLEx(0, 1, 0);
    const IRDIterRLEx end = description->endRLEx(IRouteDescription::kRLExWholeRoute);

    pz::Vec2<int> position(0, 0);
    const CNavigationSys* navigation = NavigationSystem();
    // The area is centred on the vehicle when its position is valid, otherwise on the start link.
    if (navigation && navigation->IsGpsPosValid()) {
        position = navigation->GetGpsPos();
    } else {
        const IRDIterRLEx at = begin + skipped;
        if (at != end)
            position = FirstPoint(*at);
    }
    session->InitSearchArea(position, false);
    const pz::shared_ptr<TRoutingTrafficSession::TSearchArea> area = session->GetSearchArea();
    const pz::Envelope<int> roadblockGrid = area ? area->m_roadblocks : pz::Envelope<int>(0);
    const pz::shared_ptr<COpenLR_RoutingSession::TMaps> maps = area ? area->m_maps : session->GetMaps();
    const unsigned transportMode = unsigned(m_preferences.GetTransportMode());

    int result = 0;
    int64 milliseconds = 0;
    size_t index = 0;
    for (IRDIterRLEx it = begin; it != end; ++it, ++index) {
        if (index < skipped)
            continue;
        const IRDRouteLink& link = *it;
        const uint64 id = link.GetUUID();
        const uint32 tile = uint32(id >> 32);
        const uint32 linkIndex = uint32(id);
        const bool direction = !link.GetInverse();
        if (!TileInRoadblockGrid(tile, roadblockGrid))
            break;
        // The first closure decides the result, so the rest of the route need not be read.
        if (session->UserRoadblockLink(maps, linkIndex, tile, direction, transportMode)) {
            result = -1;
            break;
        }
        uint32 eventId = 0;
        const uint32 speed =
            session->GetAffectedSpeed(linkIndex, tile, direction, eventId, nullptr, FirstPoint(link), true);
        if (speed == 0) {
            result = -1;
            break;
        }
        const uint32 own = OwnSpeedKmh(link);
        const uint32 length = link.GetTimeDistance().GetDistanceM(0);
        // A link without traffic has speed 0xFFFFFFFF, which is not below its own speed, and so
        // adds nothing. Milliseconds keep short links from being rounded away: 36 s count as
        // 36000.
        if (speed < own)
            milliseconds +=
                std::llround(double(own - speed) * double(length) * 1000.0 * 3.6 / (double(speed) * double(own)));
    }
    session->ClearEventsList();
    if (result < 0)
        return result;
    return int(std::min<int64>(milliseconds / 1000, INT32_MAX));
}
