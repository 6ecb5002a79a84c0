/*
 * Feeds a search along a route: hands out the map tiles around the route links one at a time and
 * measures how far along the route a found position lies. GetNextTile pulls a link, widens its
 * envelope by the corridor margin, lets CollectTiles fill the tile list and skips tiles already
 * handed out. CheckDistanceToRefPosition joins cached link geometry into runs of points and
 * projects the position on them; it shares m_margin with the tile walk. The client class supplies
 * the links from the routing engine's list, from higher indices to lower. Its Init sets the tools,
 * corridor and link cache both walks rely on, so it must succeed first.
 */
#include "SControllerTiles.h"

#include <DBReader/LinkAllData.h>
#include <DBTools/DBTools.h>
#include <Platform/IO/Log.h>
#include <Platform/Math/Geometry2D.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/RouteDescription.h>
#include <Routing/RoutingEngine.h>

#include <cmath>
#include <cstdlib>

#ifndef SEARCH_LOG
#define SEARCH_LOG(level, ...) pz::LogHelper(level, __FILE__, __LINE__, "Search").LogA_(__VA_ARGS__)
#endif

namespace ssearch_route {

using TGeo = pz::Geometry2D<int>;

constexpr unsigned short kNoHeading = 0xFFFF;
// A location without a heading stops the walk this many metres of route past the place where it
// was last found outside the corridor.
constexpr uint32 kOutsideWalk = 5000;

// A local unit is half a metre; the result is rounded to the nearest metre, halves up: 7 units are
// 3.5 m and give 4.
uint32 Metres(uint64 localDistance) { return uint32(double(localDistance) * 0.5 + 0.5); }

// Whole degrees clockwise from north of the segment a-b in local units.
int Heading(const pz::Vec2<int>& a, const pz::Vec2<int>& b)
{
    // Widened before subtracting, so that points far apart cannot overflow the difference.
    const int64 dx = int64(b.x) - a.x;
    const int64 dy = int64(b.y) - a.y;
    if (dx == 0 && dy == 0)
        return 0;
    if (dx == 0)
        return dy > 0 ? 0 : 180;
    if (dy == 0)
        return dx > 0 ? 90 : 270;
    // x goes first into atan2, which turns the angle to clockwise from north: dx = -1, dy = 1
    // gives -45, then 315. Rounding can return 360 for 359.5 and above; HeadingNear copes with
    // that.
    double h = std::atan2(double(dx), double(dy)) * 57.29577951308232;
    if (h < 0)
        h += 360.0;
    return int(h + 0.5);
}

bool HeadingNear(unsigned int heading, int h, unsigned int tolerance)
{
    // The shorter way round the circle counts: 350 against 10 differs by 340, so 20 is compared.
    // The limit is exclusive: a tolerance of 20 refuses this pair, 21 accepts it.
    const int d = std::abs(int(heading) - h);
    return (d < 360 - d ? d : 360 - d) < int(tolerance);
}

// True when at least one segment within reach of p runs in the direction of one of the two
// headings. The first heading is compared without a check for kNoHeading, so the caller has to
// make sure it is set.
bool HeadingMatches(const pz::vector<pz::Vec2<int>>& run, const pz::Vec2<int>& p, uint64 reachSq,
                    const unsigned short* headings, unsigned int tolerance)
{
    for (size_t i = 1; i < run.size(); ++i) {
        const pz::Vec2<int> s = TGeo::SegmentPoint(run[i - 1], run[i], p);
        if (TGeo::SquareDistance(p, s) > reachSq)
            continue;
        const int h = Heading(run[i - 1], run[i]);
        if (HeadingNear(headings[0], h, tolerance) || (headings[1] != kNoHeading && HeadingNear(headings[1], h, tolerance)))
            return true;
    }
    return false;
}

int SideCode(const pz::Vec2<int>& a, const pz::Vec2<int>& b, const pz::Vec2<int>& p)
{
    return TGeo::PointPositionToLine(a, b, p);
}

// Right (2) when p lies right of the direction of travel, else left (1), a point on the line too.
ePRLocStreetSide StreetSide(const pz::vector<pz::Vec2<int>>& run, unsigned int k, const pz::Vec2<int>& n,
                            const pz::Vec2<int>& p)
{
    const pz::Vec2<int>& a = run[k];
    const pz::Vec2<int>& b = run[k + 1];
    int code;
    const bool inner = n != run.front() && n != run.back();
    // When the nearest point is a corner, the segment before it alone can give the wrong side. If
    // p and the next point lie on different sides of a-b, that side holds; otherwise p is judged
    // against the next segment. With a = (0,0), b = (10,0), next point (0,5) and p = (13,1), p is
    // left of a-b, as is the turn, but right of the next segment, so the answer is right.
    if (inner && n == b && k > 0 && k + 2 < run.size()) {
        const int s = SideCode(a, b, p);
        const int t = SideCode(a, b, run[k + 2]);
        code = s != t ? s : SideCode(run[k + 1], run[k + 2], p);
    } else {
        code = SideCode(a, b, p);
    }
    return code == TGeo::RightOfLine ? DBReader::ePRLocStreetSide2 : DBReader::ePRLocStreetSide1;
}

} // namespace ssearch_route

// Takes over the other's point buffer after freeing its own. The other is left with a null
// pointer, so that its destructor does not free the buffer a second time; it keeps the swapped
// lengths until it goes.
CRouteSearchController::TRouteLinkData& CRouteSearchController::TRouteLinkData::operator=(TRouteLinkData&& other) noexcept
{
    if (this != &other) {
        pz::HeapFree(m_points);
        m_points = other.m_points;
        m_count = other.m_count;
        m_capacity = other.m_capacity;
        m_segmentLengths.swap(other.m_segmentLengths);
        other.m_points = nullptr;
        other.m_count = 0;
        other.m_capacity = 0;
    }
    return *this;
}

CRouteSearchController::TRouteLinkData::~TRouteLinkData() { pz::HeapFree(m_points); }

CRouteSearchController::CRouteSearchController() : m_linkCache(0, true, 1.0f) {}

CRouteSearchController::~CRouteSearchController() = default;

bool CRouteSearchController::InitLinkCache()
{
    // 100 entries at load 0.5 ask the index for 201 slots: 211 slots, 105 entries.
    return m_linkCache.resize(100, true, 0.5f, false);
}

uint64 CRouteSearchController::LinkKey(const TLinkPathData& link)
{
    // The lowest bit holds the direction, so both directions of a link have entries of their own:
    // high 1, low 5, inverse gives 0x10000000B. The doubling stays in 32 bits and cannot carry
    // into the high half.
    return (uint64(uint32(link.m_linkIdHigh)) << 32) + uint32(uint32(link.m_linkIdLow) * 2u) + (link.m_inverse ? 1u : 0u);
}

int CRouteSearchController::LinkMargin(unsigned int corridor, unsigned char drawType)
{
    // Metres to half-metre local units: a corridor of 50 gives 100, and 200 for the major draw
    // types.
    const int c = int(double(corridor) * 2.0 + 0.5);
    // Beyond the table the reader answers -1; such draw types rank last.
    const int rank = DBReader::TLinkAllData::GetDrawTypeImportance(drawType);
    // Without the lower bound a rank of -1 would pass as major and get the double margin.
    const bool major = rank >= 0 && rank <= DBReader::TLinkAllData::GetDrawTypeImportance(9);
    return major ? 2 * c : c;
}

// Empties the current tile list before it asks for another link. 0 means there is no tile to give:
// no link left, a failed collection or a link without tiles.
unsigned int CRouteSearchController::GetNextTileAlongRoute()
{
    if (m_cursor < m_tileList.size())
        return m_tileList[m_cursor++];
    TLinkPathData* link = GetNextRouteLink();
    if (!link)
        return 0;
    const int margin = LinkMargin(m_corridor, link->m_mapDrawType);
    const CWGS84Utils& utils = m_tools->GetWGS84Utils();
    pz::Envelope<int> local, widened;
    // The margin is in local units, so the envelope is converted, inflated and converted back.
    utils.TransformWGS84ToPixel(link->m_envelope, local);
    local.Inflate(margin, margin);
    utils.TransformPixelToWGS84(local, widened);
    // The margin in WGS84 units, measured on the first link and kept from then on.
    // CheckDistanceToRefPosition widens the envelope of each link by it, whatever that link's own
    // draw type.
    if (m_margin == 0)
        m_margin = link->m_envelope.left - widened.left;
    if (!CollectTiles(widened, m_tools))
        return 0;
    if (m_tileList.empty())
        return 0;
    // Read at the cursor directly, so CollectTiles must leave m_cursor on an entry of the list.
    return m_tileList[m_cursor++];
}

unsigned int CRouteSearchController::GetNextTile()
{
    // Envelopes of neighbouring links can cover the same tile, so repeats are passed over until a
    // new tile or the end comes.
    for (;;) {
        const unsigned int tile = GetNextTileAlongRoute();
        if (tile == 0)
            return 0;
        const pz::pair<pz::set<unsigned int>::iterator, bool> r = m_visitedTiles.insert(tile);
        // A set that cannot grow (null node) hands the tile out, maybe again later.
        if (r.second || r.first == pz::set<unsigned int>::iterator())
            return tile;
    }
}

bool CRouteSearchController::CheckTile(unsigned int tile, unsigned int radius) const
{
    (void)tile;
    // The distance is the one at the start of the current link, so a tile is still accepted when
    // that start lies exactly at the radius.
    return radius >= GetCurrentDistanceM();
}

// Fills a cache entry with the link's points in local units and its segment lengths in metres. A
// link without route data gives zero points and still succeeds; false means memory ran out, and
// the caller must then drop the entry.
bool CRouteSearchController::LoadLink(TLinkPathData& link, TRouteLinkData& data)
{
    static const pz::vector<ICoordinate*> kNoPoints;
    const pz::vector<ICoordinate*>& raw = link.m_routeLink ? link.m_routeLink->GetGeometryRaw() : kNoPoints;
    const uint32 count = uint32(raw.size());
    // The buffer grows to the link's own count and is reused by shorter links.
    if (count > data.m_capacity) {
        // Allocated before the old buffer is freed, so a failure leaves the entry's buffer and
        // capacity matching. Old points need no copying, as all are rewritten below.
        void* points = pz::MemMgr::Instance()->Calloc(count, sizeof(pz::Vec2<int>));
        if (!points)
            return false;
        pz::HeapFree(data.m_points);
        data.m_points = static_cast<pz::Vec2<int>*>(points);
        data.m_capacity = count;
    }
    const CWGS84Utils& utils = m_tools->GetWGS84Utils();
    for (uint32 i = 0; i < count; ++i)
        data.m_points[i] = utils.TransformWGS84ToPixel(raw[i]->Vec2iN());
    data.m_count = count;
    data.m_segmentLengths.clear();
    if (count > 1) {
        data.m_segmentLengths.reserve(count - 1);
        if (data.m_segmentLengths.capacity() < count - 1)
            return false;
    }
    // The last segment is left out because only the distances at segment starts are needed: 4
    // points have 3 segments and store 2 lengths. Written as j + 2 < count, the test also holds
    // for 0 and 1 points, where count - 2 would wrap.
    for (uint32 j = 0; j + 2 < count; ++j)
        data.m_segmentLengths.push_back(ssearch_route::Metres(ssearch_route::TGeo::Distance(data.m_points[j], data.m_points[j + 1])));
    return true;
}

namespace ssearch_route {

enum TRunAnswer { eNoMatch, eMatch, eTooFar };

} // namespace ssearch_route

// Walks the links from the start of the range and joins consecutive ones whose widened envelope
// holds the position into a run, which is evaluated when it ends. On success distance is the route
// metres to the nearest point plus the offset from the route. It can be overwritten on false too,
// when the position is too far or the heading does not fit.
bool CRouteSearchController::CheckDistanceToRefPosition(const pz::Vec2<int>& position, unsigned int locationLimit,
                                                        unsigned int maxDistance, unsigned short* headings,
                                                        unsigned int headingTolerance, unsigned int& distance,
                                                        ePRLocStreetSide& side)
{
    using namespace ssearch_route;
    const unsigned int n = GetRouteLinkCount();
    const uint32 w = locationLimit < m_corridor ? locationLimit : m_corridor;
    // The narrower of the location's limit and the corridor, in local units: 50 m gives 100. It is
    // 64 bits wide so that r * r keeps its value.
    const uint64 r = uint64(double(w) * 2.0 + 0.5);
    const pz::Vec2<int> p = m_tools->GetWGS84Utils().TransformWGS84ToPixel(position);
    m_runPoints.clear();
    m_runDistances.clear();
    if (n == 0)
        return false;
    const bool hasHeading = headings && headings[0] != kNoHeading;
    uint32 routeDistance = 0;
    // 0 stands for not set yet.
    uint32 outsideSince = 0;
    bool run = false;

    // Projects p on the run: eMatch with distance and side set, eTooFar beyond maxDistance.
    auto evaluate = [&](bool final) {
        if (m_runPoints.size() < 2)
            return eNoMatch;
        unsigned int k = 0;
        const pz::Vec2<int> nearest =
            TGeo::PolylinePoint(m_runPoints.data(), unsigned(m_runPoints.size()), p, &k);
        const uint64 sq = TGeo::SquareDistance(p, nearest);
        // Only a location without a heading starts the cut-off distance; on the final run no link
        // is left to walk.
        if (sq > r * r) {
            if (!final && !hasHeading)
                outsideSince = routeDistance;
            return eNoMatch;
        }
        // Both parts are in local units: 30 along the segment and an offset of 40 make 70, or 35
        // m, added to the route distance at the start of segment k.
        const uint64 along = TGeo::Distance(m_runPoints[k], nearest) + uint64(std::sqrt(double(sq)));
        distance = Metres(along) + m_runDistances[k];
        if (distance > maxDistance)
            return eTooFar;
        if (hasHeading && !HeadingMatches(m_runPoints, p, r * r, headings, headingTolerance))
            return eNoMatch;
        side = StreetSide(m_runPoints, k, nearest, p);
        return eMatch;
    };

    for (unsigned int i = 0; i < n; ++i) {
        TLinkPathData* link = GetRouteLink(i);
        if (!link)
            return false;
        if (!link->m_envelope.PointInEnvelope(position, m_margin)) {
            // With outsideSince at 3000 the walk goes on up to a route distance of 8000 and ends
            // beyond it.
            if (outsideSince != 0 && routeDistance - outsideSince > kOutsideWalk)
                return false;
            if (run) {
                const TRunAnswer answer = evaluate(false);
                if (answer == eMatch)
                    return true;
                if (answer == eTooFar)
                    return false;
                m_runPoints.clear();
                m_runDistances.clear();
            }
            routeDistance += uint32(link->m_length);
            run = false;
            continue;
        }
        const uint64 key = LinkKey(*link);
        TLinkCache::iterator entry = nullptr;
        // False with an entry means a new slot to fill; false without one means the cache could
        // not provide a slot.
        if (!m_linkCache.cache(key, entry, true)) {
            if (!entry)
                return false;
            if (!LoadLink(*link, entry->m_Value)) {
                // Otherwise the half-filled entry would count as a hit at the next lookup.
                m_linkCache.erase(entry);
                return false;
            }
        }
        const TRouteLinkData& data = entry->m_Value;
        if (data.m_count > 0) {
            // A link that continues a run starts at the point where the previous one ended, so its
            // first point is skipped.
            const uint32 from = m_runPoints.empty() ? 0 : 1;
            for (uint32 j = from; j < data.m_count; ++j)
                m_runPoints.push_back(data.m_points[j]);
            // Keeps one distance for the start of each segment: links of 3 and 2 points give 4
            // points and 3 distances. Starting anew from routeDistance at each link stops rounding
            // errors of the segments from adding up.
            m_runDistances.push_back(routeDistance);
            uint32 sum = routeDistance;
            for (uint32 j = 0; j + 2 < data.m_count; ++j) {
                sum += data.m_segmentLengths[j];
                m_runDistances.push_back(sum);
            }
        }
        routeDistance += uint32(link->m_length);
        run = true;
        // No link follows that could end the run, so it is evaluated here.
        if (i == n - 1)
            return evaluate(true) == eMatch;
    }
    return false;
}

bool CRouteSearchController_Client::Init(CRoutingEngine* engine, CDBTools* tools, unsigned int first,
                                         unsigned int distance, unsigned int corridor)
{
    int firstIndex = int(first);
    int last = -1;
    if (!engine || !engine->GetRouteLinks(firstIndex, distance, last) || last == -1) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> CRouteSearchController_Client route links collect failed", "Search",
                   PZ_FUNC_NAME);
        return false;
    }
    m_engine = engine;
    // The range runs downwards with an exclusive upper end: a first index of 9 and a last of 4
    // give end 10, start 4 and 6 links.
    m_rangeEnd = firstIndex + 1;
    m_linkCursor = m_rangeEnd;
    m_rangeStart = last;
    m_passedDistance = 0;
    m_currentLength = 0;
    m_tools = tools;
    m_corridor = corridor;
    return InitLinkCache();
}

unsigned int CRouteSearchController_Client::GetRouteLinkCount()
{
    return m_rangeEnd > m_rangeStart ? unsigned(m_rangeEnd - m_rangeStart) : 0;
}

TLinkPathData* CRouteSearchController_Client::GetRouteLink(unsigned int index)
{
    if (index >= GetRouteLinkCount())
        return nullptr;
    // Index 0 is the link the walk starts with, at m_rangeEnd - 1. The pointer refers into the
    // engine's own list.
    return &(*m_engine->GetPathLinkObj())[size_t(m_rangeEnd - 1 - int32(index))];
}

TLinkPathData* CRouteSearchController_Client::GetNextRouteLink()
{
    if (m_linkCursor <= m_rangeStart)
        return nullptr;
    --m_linkCursor;
    TLinkPathData& link = (*m_engine->GetPathLinkObj())[size_t(m_linkCursor)];
    // The length of a link is added when the next one is fetched, so the distance is that at the
    // start of the current link: lengths 300 and 500 give 0, 300, then 800 at the third.
    m_passedDistance += m_currentLength;
    m_currentLength = uint32(link.m_length);
    return &link;
}

unsigned int CRouteSearchController_Client::GetCurrentDistanceM() const { return m_passedDistance; }

unsigned int CRouteSearchController_Client::GetProgressPos(unsigned int scale) const
{
    const uint64 count = m_rangeEnd > m_rangeStart ? uint64(m_rangeEnd - m_rangeStart) : 0;
    if (count == 0)
        return 0;
    // Links fetched so far as a share of scale: 3 of 6 at scale 100 give 50. The product is formed
    // in 64 bits.
    return unsigned(uint64(scale) * uint64(m_rangeEnd - m_linkCursor) / count);
}

void CRouteSearchController_Client::GetSearchDomain(CDBTools* tools, CRoutingEngine* engine, int first, int distance,
                                                    unsigned int corridor, unsigned int level,
                                                    pz::vector<unsigned int>& tiles)
{
    const pz::deque<TLinkPathData>& links = *engine->GetPathLinkObj();
    if (first == -1)
        first = int(links.size()) - 1;
    int64 remaining = distance == -1 ? 0x7FFFFFFF : distance;
    if (first > int(links.size()))
        first = int(links.size());
    const CWGS84Utils& utils = tools->GetWGS84Utils();
    pz::set<unsigned int> seen;
    // Starts at first - 1. The link that uses up the distance is still included, and one more if
    // exactly 0 remains: 1000 m over links of 600, 400 and 300 takes all three.
    for (int i = first - 1; i >= 0 && remaining >= 0; --i) {
        const TLinkPathData& link = links[size_t(i)];
        const int margin = LinkMargin(corridor, link.m_mapDrawType);
        pz::Envelope<int> local, widened;
        utils.TransformWGS84ToPixel(link.m_envelope, local);
        local.Inflate(margin, margin);
        utils.TransformPixelToWGS84(local, widened);
        ssearch_tiles::ForEachTile(widened, level, [&](uint32 tile) {
            if (seen.insert(tile).second)
                tiles.push_back(tile);
        });
        remaining -= link.m_length;
    }
}
