/*
 * Turns the edges found by a search into a route's list of links, with lengths, speeds, turn
 * costs, travel times and traffic delays. SetInfo binds the evaluator, the decoder and the map
 * tools, and GenPathLinkArray refuses to work before that. It first expands shortcuts into map
 * links, then reads each link into a scratch record, builds a CRCLink from it and adds to running
 * totals, which it stores in the route data after the loop. Links must be handled in path order,
 * because turn costs and the ferry flag depend on the neighbouring link.
 */
#include <Routing/Dijkstra/RoutingPathArrayGen.h>

#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Engine/Navigation/TrafficHelper.h>
#include <Platform/IO/Log.h>
#include <Routing/Dijkstra/RoutingCDMEval.h>
#include <Routing/Dijkstra/RoutingLinkEval.h>
#include <Routing/Dijkstra/RoutingUFDecoder.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/RoutingEngine.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32 kAttrFerry = 0x00002000u;
constexpr uint32 kAttrMotorway = 0x00004000u;
// The largest int16 marks a link without a waypoint, so no waypoint may carry this enumeration.
constexpr int16 kNoEnumeration = 0x7FFF;
// km/h x 16 to m/s: 16 x 3.6.
constexpr double kSpeedToMS = 57.6;
// The running delay total when traffic leaves it unknown.
constexpr int64 kUnknownDelay = -1;

// Half away from zero, held inside the signed 32-bit range.
int32 RoundToInt32(double v)
{
    // Only NaN differs from itself. It must be caught here, since it would pass both range tests
    // below and reach lround. Ordinary values round as 2.5 to 3 and -2.5 to -3.
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return 0x7FFFFFFF;
    if (v <= -2147483648.0)
        return int32(-2147483647 - 1);
    return int32(std::lround(v));
}

uint32 RoundToUInt32(double v)
{
    // Written as a negation so that NaN ends up at 0 together with zero and negative values.
    if (!(v > 0))
        return 0;
    return v >= 4294967295.0 ? 0xFFFFFFFFu : uint32(std::lround(v));
}

// A tile word of all ones names no tile: the id keeps 0 in its high word.
uint64 LinkId(uint32 tile, uint32 link)
{
    // The tile is widened before the shift, or its bits would be lost. Tile 5 and link 7 give
    // 0x0000000500000007.
    return uint64(tile == 0xFFFFFFFFu ? 0u : tile) << 32 | link;
}

} // namespace

CRoutingPathArrayGen::~CRoutingPathArrayGen()
{
    // The decoder is a raw pointer owned by this object, while the two evaluators are shared and
    // only released.
    delete m_pUFDecoder;
    m_pUFDecoder = nullptr;
    m_cdmEval.reset();
    m_linkEval.reset();
}

bool CRoutingPathArrayGen::SetInfo(CRouteWaypoint* start, CRouteWaypoint* dest, const IRoutePreferencesData* prefs,
                                   CDBTools* tools, bool cachedDecoder, pz::shared_ptr<CRoutingLinkEval> linkEval,
                                   pz::shared_ptr<CRoutingCDMEval> cdmEval, bool verifyShortcuts)
{
    // The waypoints are taken over before any check, so they change even when the call fails. Once
    // an evaluator is bound, a further call replaces just these two, the preferences and the
    // shortcut flag; the tools, decoder and evaluators passed or built earlier stay in use.
    m_pStartWp = start;
    m_pDestWp = dest;
    if (!m_linkEval) {
        if (!start || !dest || !prefs || !tools)
            return false;
        m_pDBTools = tools;
        m_cdmEval = cdmEval;
        if (!m_cdmEval) {
            const double metres = CWGS84Utils::EarthDistFromWGS(start->GetCoordinateOnLink().Vec2iN(),
                                                                dest->GetCoordinateOnLink().Vec2iN());
            // Truncated; a distance no waypoints give (unset coordinates) counts as none.
            const uint32 distance = metres > 0.0 && metres < 4294967295.0 ? uint32(metres) : 0u;
            m_cdmEval = CRoutingCDMEval::Produce(prefs, 0, distance);
            if (!m_cdmEval)
                return false;
        }
        pz::shared_ptr<CRoutingLinkEval> eval = linkEval;
        if (!eval) {
            DBReader::CDBReader* reader = tools->GetReader();
            eval = CRoutingLinkEval::Produce(*start, *dest, prefs, reader ? reader->MapBaseValues() : nullptr, nullptr,
                                             nullptr, m_cdmEval.get(), false, false);
            if (!eval)
                return false;
        }
        IRoutingUFDecoder* decoder = IRoutingUFDecoder::Create(tools, cachedDecoder);
        if (decoder != m_pUFDecoder)
            delete m_pUFDecoder;
        m_pUFDecoder = decoder;
        if (!decoder)
            return false;
        // Bound only once everything is had, so that a failed binding is tried again in full.
        m_linkEval = eval;
        const int mode = prefs->GetTransportMode();
        // For these two modes no turn costs are read from the link connections.
        m_bPedestrianOrBike = mode == 2 || mode == 3;
    }
    m_pPrefs = prefs;
    m_bVerifyShortcuts = verifyShortcuts;
    return true;
}

void CRoutingPathArrayGen::ClearPathData(TLinkPathData& rec)
{
    rec = TLinkPathData();
    rec.m_firstPoint = pz::Vec2<int>(0x7FFFFFFF, 0x7FFFFFFF);
    rec.m_elementIndex = -1;
    rec.m_mapDrawType = 127;
    rec.m_length2 = 0;
}

bool CRoutingPathArrayGen::GenPathLinkArray_ReadEdge(pz::deque<SEdgeDirID>& path, uint32 index,
                                                     DBReader::TLinkRoutingData& data)
{
    // Failure here covers an unbound generator, an index past the path and a record without
    // routing data; the caller then gives up the whole path.
    if (!m_pDBTools || index >= path.size())
        return false;
    // A link of a tile the map lacks reads as success with only the marker id in the record:
    // nothing of it can be converted.
    return m_pDBTools->ReadLinkRouteData(&data, int64(path[index].GetLinkId())) && DBReader::HasRoutingData(data);
}

void CRoutingPathArrayGen::GenPathLinkArray_SetAttrs_Generic(TLinkPathData& rec, const DBReader::TLinkRoutingData& data)
{
    // The id is split into two signed halves here, and GenPathLinkArray joins them again through
    // LinkId.
    rec.m_linkIdLow = int32(uint32(data.ullLinkId));
    rec.m_linkIdHigh = int32(uint32(data.ullLinkId >> 32));
    rec.m_length = int32(data.unLength);
    rec.m_elementIndex = -1;
    rec.m_mapDrawType = 127;
    // Relies on m_inverse being set already, because the speed is asked for the direction of
    // travel.
    const float kmh = m_linkEval ? m_linkEval->GetLinkSpeedKmH(data, !rec.m_inverse) : 0.0f;
    // Kept in sixteenths of a km/h: 50 km/h becomes 800, which kSpeedToMS later turns into about
    // 13.9 m/s.
    rec.m_speed = RoundToInt32(double(kmh) * 16.0);
}

bool CRoutingPathArrayGen::GenPathLinkArray_SetAttrs_WaypointNum(TLinkPathData& rec, pz::deque<SEdgeDirID>& path,
                                                                 uint32 index)
{
    rec.m_waypointIndex = kNoEnumeration;
    // The start is tested first, so on a path of a single link it wins over the destination.
    if (index == 0 && m_pStartWp)
        rec.m_waypointIndex = int16(m_pStartWp->GetEnumeration());
    else if (index + 1 == path.size() && m_pDestWp)
        rec.m_waypointIndex = int16(m_pDestWp->GetEnumeration());
    return true;
}

void CRoutingPathArrayGen::GenPathLinkArray_SetAttrs(pz::deque<SEdgeDirID>& path, uint32 index, TLinkPathData& rec,
                                                     const DBReader::TLinkRoutingData& data)
{
    // Must precede the generic attributes, which read the direction.
    rec.m_inverse = index < path.size() && !path[index].IsFirstToSecond();
    GenPathLinkArray_SetAttrs_Generic(rec, data);
    GenPathLinkArray_SetAttrs_WaypointNum(rec, path, index);
    rec.m_length2 = 0;
    rec.m_firstPoint = pz::Vec2<int>(0x7FFFFFFF, 0x7FFFFFFF);
}

bool CRoutingPathArrayGen::GenPathLinkArray_SetPenaltyConnectToNextPrev(pz::deque<SEdgeDirID>& path, uint32 index,
                                                                         DBReader::TLinkRoutingData& data,
                                                                         TLinkPathData* rec, CRCLink* prevLink)
{
    if (rec)
        rec->m_turnCost = 0;
    // The last link has no successor and keeps a turn cost of 0.
    if (rec && !m_bPedestrianOrBike && uint64(index) + 1 < path.size()) {
        const uint64 next = path[index + 1].GetLinkId();
        // The two counts come from map data, so their sum is capped at the size of the connection
        // array.
        const uint32 count = std::min<uint32>(uint32(data.nbConnStartCount) + data.nbConnEndCount,
                                              DBReader::kLinkMaxConnections);
        // Both ends are searched; the last entry naming the next link decides.
        for (uint32 i = 0; i < count; ++i) {
            const DBReader::TLinkConnectedLinks& c = data.arrConnections[i];
            if (LinkId(c.unTileId, c.unOffset) == next)
                rec->m_turnCost = c.nbTurnCost;
        }
    }
    const bool ferry = (data.unAttributes & kAttrFerry) != 0;
    // Whether a ferry begins is known only once the following link is read, so the penalty is
    // added afterwards to the link before it. It is scaled down by 16: a penalty of 800 adds 50.
    if (prevLink && m_linkEval)
        prevLink->m_nTurnCost +=
            int32(m_linkEval->GetConnectionPenalty_ConnectFromLink_NonFerryToFerry(true, m_bPrevLinkFerry, ferry) / 16);
    // Updated only after the penalty call, which would otherwise compare the link with itself.
    m_bPrevLinkFerry = ferry;
    return true;
}

bool CRoutingPathArrayGen::GenPathLinkArray_ExpandUFLinks(const pz::deque<SEdgeDirID>& in, pz::deque<SEdgeDirID>& out)
{
    // May replace the decoder by an uncached one if the cache cannot be set up, so the member must
    // be read afresh afterwards. The size hint is two links per path entry: 30 entries ask for 60.
    if (!IRoutingUFDecoder::InitOrDirect(m_pUFDecoder, m_pDBTools, unsigned(2 * in.size())))
        return false;
    const uint32 ufLevel = m_pUFDecoder->GetUFLevel();
    for (const SEdgeDirID& entry : in) {
        // Entries that are not on the shortcut level are map links already and are copied
        // unchanged.
        if (ufLevel == CRoutingUFUtil::kNoLevel || entry.GetTileLevel() != int(ufLevel)) {
            out.push_back(entry);
            continue;
        }
        // A shortcut is expanded from the link it is entered from; the search starts every path
        // on a map link, so one without any is a path this cannot expand.
        if (out.empty()) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
                .LogA_("<%s><%s> UF link without a previous link", "Routing", PZ_FUNC_NAME);
            return false;
        }
        // The previous link is the last one written, so after a shortcut that expanded to a and b,
        // the next one is entered from b. The range returned is a view that the decoder overwrites
        // on its next call, so its links are copied out at once.
        const TUFRange* components = m_pUFDecoder->DecomposeUFLink(out.back(), entry);
        if (!components) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
                .LogA_("<%s><%s> UF with missing component detected", "Routing", PZ_FUNC_NAME);
            return false;
        }
        for (const SEdgeDirID& c : *components)
            out.push_back(c);
    }
    return true;
}

double CRoutingPathArrayGen::TimingSpeedMS(const CRCLink& link) const
{
    // Callers must still test the result for zero, which comes back when the link has no speed and
    // the preferences are absent or give 0.
    if (link.GetSpeedMS() > 0.0)
        return link.GetSpeedMS();
    // A link without a speed would divide by zero: it goes at the request's default speed.
    const unsigned kmh = m_pPrefs ? m_pPrefs->GetTransportDefaultSpeed() : 0;
    return kmh / 3.6;
}

bool CRoutingPathArrayGen::SetTravelTimeAndDelay(CRCLink& link, const DBReader::TLinkRoutingData* data)
{
    ITrafficHelper* traffic = m_linkEval ? m_linkEval->GetTraffic() : nullptr;
    // Without a link record the start waypoint has to supply the position for the traffic query. A
    // false result tells the caller to stop timing with traffic.
    if (!traffic || (!data && !m_pStartWp))
        return false;
    const bool forward = !link.GetInverse();
    unsigned affected;
    if (data) {
        // The position passed is the end at which the link is entered: ptStart when driven
        // forward, ptEnd when driven against its direction.
        affected = traffic->GetAffectedSpeed(uint32(data->ullLinkId), uint32(data->ullLinkId >> 32), forward,
                                             data->nbRoadClass, nullptr, forward ? data->ptStart : data->ptEnd);
    } else {
        affected = traffic->GetAffectedSpeed(uint32(link.GetUUID()), uint32(link.GetUUID() >> 32), forward, 0,
                                             nullptr, m_pStartWp->GetCoordinate().Vec2iN());
    }

    const double speed = TimingSpeedMS(link);
    // With no speed at all the link takes its turn cost only.
    const double freeFlow = speed > 0.0 ? link.GetLengthM() / speed : 0.0;
    // The travel time is the undisturbed one; what traffic adds is kept apart in the delay.
    link.m_nTravelTimeS = RoundToInt32(link.GetTurnCost() + freeFlow);

    // The signed view makes an answer of all ones negative. Such an answer leaves the delay
    // untouched and still counts as success.
    const int32 trafficSpeed = int32(affected);
    if (trafficSpeed < 0)
        return true;
    // Speed 0 has to be caught before the division below. The delay becomes -1, and the false
    // result makes the route's total unknown.
    if (trafficSpeed == 0) {
        link.m_nTrafficDelayMS = -1;
        return false;
    }
    // Traffic speed is in km/h and the result in milliseconds. For 1000 m at 20 m/s free flow
    // takes 50 s; traffic at 36 km/h takes 100 s, so the delay is 50000 ms. Traffic faster than
    // free flow is not booked as a gain.
    const double delay = 1000.0 * (link.GetLengthM() * 3.6 / trafficSpeed - freeFlow);
    if (delay > 0.0)
        link.m_nTrafficDelayMS = RoundToInt32(delay);
    return true;
}

void CRoutingPathArrayGen::TrimWaypointLink(CRCLink& link, uint32 index, uint32 count)
{
    CRouteWaypoint* wp = index == 0 ? m_pStartWp : m_pDestWp;
    if (!wp || !m_pStartWp || !m_pDestWp)
        return;
    const double startPos = m_pStartWp->GetPositionOnLink(), destPos = m_pDestWp->GetPositionOnLink();
    // Positions are fractions counted in the link's own direction. With the start at 0.25 on a 400
    // m link, 300 m remain when driving forward and 100 m when driving inverse.
    double fraction = index == 0 ? 1.0 - startPos : destPos;
    if (link.m_bInverse)
        fraction = 1.0 - fraction;
    // From 0.7 to 0.2 the stretch is half the link, driven inverse. Both copies of the link get
    // this same length, which is why the caller counts only one of them.
    if (count == 2 && m_pStartWp->GetLinkUUID() == m_pDestWp->GetLinkUUID()) {
        // Start and destination on one link: the stretch between them, in their order.
        fraction = std::fabs(destPos - startPos);
        link.m_bInverse = destPos < startPos;
    }
    // The flag sits on the waypoint, so a second pass over the same waypoint does not turn the
    // heading back. A heading of 90 becomes -90 and is wrapped to 270.
    if (link.m_bInverse && !wp->m_headingAdjusted) {
        double heading = wp->GetHeadingOnLink() - 180.0;
        if (heading < 0.0)
            heading += 360.0;
        wp->SetHeadingOnLink(heading);
    }
    wp->m_headingAdjusted = true;
    link.m_nLengthM = RoundToUInt32(link.m_nLengthM * fraction);
}

CRoutingPathArrayGen::TPathStatus CRoutingPathArrayGen::GenPathLinkArray(const pz::deque<SEdgeDirID>& path,
                                                                         CBaseRoute& route, uint32 cost,
                                                                         bool useTraffic)
{
    // The request is recorded before any check, so a failed call is remembered and counted too.
    m_lastLinks = path;
    m_lastCost = cost;
    m_lastOptimal = useTraffic;
    ++m_calls;
    // Nothing can be read before the generator is bound.
    if (!m_linkEval || !m_pUFDecoder || !m_pPrefs || !m_pDBTools)
        return PathReadError;

    DBReader::TLinkRoutingDataEx data(static_cast<DBReader::CDBReader*>(nullptr));
    int64 delayTotal = 0, timeTotal = 0;
    // A route that already has data is continued: its time and delay are the starting values. The
    // delay is stored in seconds but summed in milliseconds, hence the factor of 1000.
    if (route.HasRCData()) {
        const CBaseRoute::CRCData* earlier = route.GetRCData();
        // An earlier unknown delay stays unknown.
        delayTotal = earlier->m_nTrafficDelay == -1 ? kUnknownDelay : int64(earlier->m_nTrafficDelay) * 1000;
        timeTotal = earlier->m_nTravelTime;
    }
    int64 highwayDelay = 0;
    uint32 exitIndex = 0xFFFFFFFFu;

    ITrafficHelper* traffic = m_linkEval->GetTraffic();
    const uint32 avoidance = m_pPrefs->GetTrafficAvoidance();
    bool trafficTiming = useTraffic && traffic &&
                         (avoidance == 2 || avoidance == 3 || m_pPrefs->GetRouteTravelTimeFilter() != 0);
    bool tracking = trafficTiming && avoidance == 2;
    // Decided once, before the loop, so that times with and without traffic never mix in one
    // route, even if traffic timing stops partway.
    const bool staticTiming = !trafficTiming && m_pPrefs->GetMaxCostDiffFromOptimal() != 0 &&
                              m_pPrefs->GetRouteType() == 0;

    m_bPrevLinkFerry = false;
    if (m_pPrefs->IsRoutingTimeWithElevation())
        data.Set(m_pDBTools->GetReaderPtr());
    else
        data.Reset();

    pz::deque<SEdgeDirID> links;
    if (!GenPathLinkArray_ExpandUFLinks(path, links))
        return PathExpandError;

    CBaseRoute::CRCData* rc = route.GetRCData();
    if (!rc)
        return PathReadError;
    rc->m_nOptimizeRatio = int32(m_pUFDecoder->GetOptimizeRatio());

    const uint32 count = uint32(links.size());
    // A route within one link arrives as that link twice: both stay, and the stretch counts once.
    const bool oneLinkTwice = count == 2 && m_pStartWp && m_pDestWp &&
                              m_pStartWp->GetLinkUUID() == m_pDestWp->GetLinkUUID();
    int64 length = 0;
    TLinkPathData rec;
    CRCLink* prev = nullptr;
    for (uint32 i = 0; i < count; ++i) {
        // One record serves the whole loop, so it is cleared before each link to keep values of
        // the previous one out.
        ClearPathData(rec);
        if (!GenPathLinkArray_ReadEdge(links, i, data))
            return PathReadError;
        GenPathLinkArray_SetAttrs(links, i, rec, data);
        GenPathLinkArray_SetPenaltyConnectToNextPrev(links, i, data, &rec, prev);

        CRCLink* link = new CRCLink();
        if (!link)
            return PathReadError;
        link->m_uuid = LinkId(uint32(rec.m_linkIdHigh), uint32(rec.m_linkIdLow));
        link->m_nLengthM = uint32(rec.m_length);
        link->m_nTurnCost = rec.m_turnCost;
        link->m_dSpeedMS = rec.m_speed / kSpeedToMS;
        link->m_bInverse = rec.m_inverse;
        link->m_nRoutingAttr = data.nbLinkDrawType;
        if (rec.m_waypointIndex != kNoEnumeration) {
            link->m_nWaypointIndex = uint16(rec.m_waypointIndex);
            // Must run before the length is added up and timed below, so that only the driven part
            // of the first and last link counts.
            TrimWaypointLink(*link, i, count);
        }
        rc->m_links.push_back(link);
        // The list holds pointers, so this one stays usable while the list grows; the next round
        // adds the ferry penalty through it.
        prev = link;

        const bool counted = !(oneLinkTwice && i == 1);
        if (counted)
            length += link->GetLengthM();

        if (trafficTiming) {
            // The first failure switches traffic timing off for the remaining links.
            trafficTiming = SetTravelTimeAndDelay(*link, &data);
            if (trafficTiming) {
                if (counted) {
                    // Once unknown, the total must not be added to, or -1 would turn into an
                    // ordinary number.
                    if (delayTotal != kUnknownDelay)
                        delayTotal += link->m_nTrafficDelayMS;
                    timeTotal += link->m_nTravelTimeS;
                    if (data.unAttributes & kAttrMotorway)
                        highwayDelay += link->m_nTrafficDelayMS;
                }
            } else {
                delayTotal = kUnknownDelay;
            }
            if (tracking) {
                const pz::Vec2<int>& entered = link->GetInverse() ? data.ptEnd : data.ptStart;
                if (!traffic->PointInAvoidanceArea(entered)) {
                    tracking = false;
                    // Taken after the link was appended, so it is one past that link: if the fifth
                    // link of a fresh route is the first entered outside the area, the index is 5.
                    exitIndex = uint32(rc->m_links.size());
                }
            }
        } else if (staticTiming) {
            const double speed = TimingSpeedMS(*link);
            link->m_nTravelTimeS =
                RoundToInt32(link->GetTurnCost() + (speed > 0.0 ? link->GetLengthM() / speed : 0.0));
            if (counted)
                timeTotal += link->m_nTravelTimeS;
        }
    }

    rc->m_nTravelTime = RoundToInt32(double(timeTotal));
    // Whole seconds, cut off rather than rounded: 59999 ms gives 59. The unknown mark is handled
    // apart, since dividing -1 by 1000 would give 0, meaning no delay.
    rc->m_nTrafficDelay = delayTotal == kUnknownDelay ? -1 : RoundToInt32(double(delayTotal / 1000));
    rc->m_nLength = RoundToInt32(double(length));

    if (trafficTiming) {
        if (avoidance == 3) {
            const uint32 seconds = uint32(std::max<int64>(0, highwayDelay / 1000));
            // Only delay on motorway links counts here. With 90500 ms the comparison uses 90 s,
            // and a detour is searched for if the minimum gain is 90 s or less.
            if (seconds >= traffic->GetMinDetourTimeGainS(0)) {
                pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "Routing")
                    .LogA_("<%s><%s> Search for a detour over highways traffic of %u sec", "Routing", PZ_FUNC_NAME,
                           seconds);
                pz::shared_ptr<CBaseRoute> detour = AccurateSearchForHighwayTrafficDetour(route);
                if (detour) {
                    route.SwapRCData(*detour);
                    detour.reset();
                    // Tells the caller that the route now holds the detour's data instead of the
                    // links built above.
                    return PathDetour;
                }
            }
        } else if (avoidance == 2) {
            // A path that never leaves the area still has the initial all-ones index, which this
            // clamps to the number of links.
            rc->m_nAvoidAreaExitIndex = std::min(exitIndex, uint32(rc->m_links.size()));
        }
    }
    return PathOk;
}

bool CRoutingPathArrayGen::GenPathRangeArray(const pz::vector<TRangeRouteInfo>&, pz::vector<pz::vector<pz::Vec2<int>>>&,
                                             const CRoutingDjkProgress*)
{
    return false;
}
