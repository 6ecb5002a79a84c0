// Progress along the route: whole, remaining and travelled times and distances, to the next turn
// and waypoint, the distance of a position from the route, distance and time to the destination,
// the closest leg and the link at a distance. All read the description and the path arrays and
// change nothing but the shared match record of one link.
#include <Engine/Navigation/RouteSys.h>

#include <API/Coordinates.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/Navigation/NavigationSys.h>

#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Platform/Math/Geometry2D.h>
#include <QTreeTools/QTreeDef.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/Coordinate.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

using TTimeDistance = CRouteSys::TTimeDistance;

constexpr double kUnitsPerDegree = 3200000.0;
// The plane keeps 1/32 of the engine's latitude units: squared distances of a whole route stay
// far inside 64 bits, and x scaled by the longitude factor makes its units as long as y's.
constexpr double kPlaneScale = 0.03125;
constexpr int kPlaneShift = 5;
// The search reach beyond the nearest tile centre: one map-data tile.
constexpr uint32 kMapTileLevel = 12;
constexpr int16 kNoWaypoint = 0x7FFF;
// Every part of a match: point, distances, time, angles, ratio and segment.
constexpr uint32 kMatchEverything = 127;

TTimeDistance Read(const IRDTimeDistance& record)
{
    TTimeDistance out;
    record.Get(out);
    return out;
}

// The whole into the unrestricted fields.
TTimeDistance Whole(uint32 seconds, uint32 metres)
{
    TTimeDistance out;
    out.unrestrictedTime = seconds;
    out.unrestrictedDistance = metres;
    return out;
}

// a + b - c, held at 0 below and at the largest value above: the parts come from two routes and
// either may be the larger.
uint32 HeldSum(uint32 a, uint32 b, uint32 c)
{
    const int64_t sum = int64_t(a) + int64_t(b) - int64_t(c);
    return sum < 0 ? 0u : sum > int64_t(UINT32_MAX) ? UINT32_MAX : uint32(sum);
}

const IRouteDescription* DescriptionOf(const CRouteSys& route)
{
    const pz::shared_ptr<IBaseRoute>& computed = route.GetBaseRoute();
    return computed ? computed->GetDescription() : nullptr;
}

const IRouteDescription* ValidDescriptionOf(const CRouteSys& route)
{
    const IRouteDescription* description = DescriptionOf(route);
    return description && description->IsValid() ? description : nullptr;
}

CNavigationSys* NavigationSystem()
{
    qorImpl::CNavigationService* service = qorImpl::SDK::GetNavigationService();
    return service ? service->GetNavigationSys() : nullptr;
}

// The navigation system while it navigates route; null otherwise.
CNavigationSys* NavigatingRoute(const CRouteSys& route)
{
    CNavigationSys* navigation = NavigationSystem();
    if (!navigation || !navigation->IsNavigationEnabled() || navigation->GetRoutePtr().get() != &route)
        return nullptr;
    return navigation;
}

pz::Vec2<int> ToUnits(const qor::ICoordinates& coordinate)
{
    return pz::Vec2<int>(int(std::lround(coordinate.GetLongitude() * kUnitsPerDegree)),
                         int(std::lround(coordinate.GetLatitude() * kUnitsPerDegree)));
}

// The local plane of GetDistanceFromRoute and back.
struct TPlane {
    double scale;
    pz::Vec2<int> To(const pz::Vec2<int>& p) const
    {
        return pz::Vec2<int>(int(std::lround(p.x * scale)), int((int64_t(p.y) + 16) >> kPlaneShift));
    }
    pz::Vec2<int> Back(const pz::Vec2<int>& q) const
    {
        return pz::Vec2<int>(int(std::lround(q.x / scale)), int(uint32(q.y) << kPlaneShift));
    }
};

// Envelopes spanning more cells than this are tested at every query instead of being spread.
constexpr int64_t kMaxCellsPerLink = 4096;

} // namespace

// The distinct tile centres of the path links and a grid of tile-sized cells that lists, per cell,
// the path links whose envelope overlaps it. A query reads the cells its reach covers and tests
// the same links, in the same order, as a walk of the whole array would.
struct CRouteSys::TProgressIndex : public pzAlloc {
    // What the index was made from: a rebuilt array has other route links at its ends.
    const void* route = nullptr;
    size_t count = 0;
    const void* first = nullptr;
    const void* last = nullptr;

    pz::vector<pz::Vec2<int>> centres;
    // (cell key, path-link index), sorted.
    pz::vector<pz::pair<uint64, uint32>> cells;
    pz::vector<uint32> everywhere;

    // Columns and rows counted from INT_MIN, rounded down also for reaches beyond it.
    static int64_t Cell(int64_t v)
    {
        const int64_t side = qttools::CQTOps::m_QTDefs.GetTileSide(kMapTileLevel);
        const int64_t d = v - int64_t(INT_MIN);
        return d >= 0 ? d / side : -((side - 1 - d) / side);
    }
    static uint64 Key(int64_t column, int64_t row) { return (uint64(column) << 32) | uint64(uint32(row)); }

    bool Matches(const CRouteSys& owner, const pz::deque<TLinkPathData>& links) const
    {
        return route == owner.GetBaseRoute().get() && count == links.size() &&
               first == (links.empty() ? nullptr : links.front().m_routeLink.get()) &&
               last == (links.empty() ? nullptr : links.back().m_routeLink.get());
    }

    void Build(const CRouteSys& owner, const pz::deque<TLinkPathData>& links)
    {
        route = owner.GetBaseRoute().get();
        count = links.size();
        first = links.empty() ? nullptr : links.front().m_routeLink.get();
        last = links.empty() ? nullptr : links.back().m_routeLink.get();
        pz::vector<int32> tiles;
        for (size_t i = 0; i < links.size(); ++i)
            if (i == 0 || links[i].m_linkIdHigh != links[i - 1].m_linkIdHigh)
                tiles.push_back(links[i].m_linkIdHigh);
        std::sort(tiles.begin(), tiles.end());
        tiles.erase(std::unique(tiles.begin(), tiles.end()), tiles.end());
        for (int32 tile : tiles) {
            pz::Envelope<int> envelope;
            qttools::CQTOps::m_QTDefs.GetTileEnvelope(uint32(tile), envelope);
            centres.push_back(pz::Vec2<int>(int((int64_t(envelope.left) + envelope.right) / 2),
                                            int((int64_t(envelope.top) + envelope.bottom) / 2)));
        }
        for (size_t i = 0; i < links.size(); ++i) {
            const pz::Envelope<int>& e = links[i].m_envelope;
            if (e.left > e.right || e.top > e.bottom)
                continue; // contains nothing at any margin
            const int64_t x0 = Cell(e.left), x1 = Cell(e.right), y0 = Cell(e.top), y1 = Cell(e.bottom);
            if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCellsPerLink) {
                everywhere.push_back(uint32(i));
                continue;
            }
            for (int64_t x = x0; x <= x1; ++x)
                for (int64_t y = y0; y <= y1; ++y)
                    cells.push_back(pz::pair<uint64, uint32>(Key(x, y), uint32(i)));
        }
        std::sort(cells.begin(), cells.end());
    }

    // The path links whose envelope may lie within radius of p, ascending.
    void Candidates(const pz::Vec2<int>& p, int radius, pz::vector<uint32>& out) const
    {
        out = everywhere;
        const int64_t x0 = Cell(int64_t(p.x) - radius), x1 = Cell(int64_t(p.x) + radius);
        const int64_t y0 = Cell(int64_t(p.y) - radius), y1 = Cell(int64_t(p.y) + radius);
        if ((x1 - x0 + 1) * (y1 - y0 + 1) > int64_t(cells.size())) {
            // A reach wider than the route: every link.
            out.clear();
            for (size_t i = 0; i < count; ++i)
                out.push_back(uint32(i));
            return;
        }
        for (int64_t x = x0; x <= x1; ++x)
            for (int64_t y = y0; y <= y1; ++y) {
                const uint64 key = Key(x, y);
                auto it = std::lower_bound(cells.begin(), cells.end(), pz::pair<uint64, uint32>(key, 0));
                for (; it != cells.end() && it->first == key; ++it)
                    out.push_back(it->second);
            }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }
};

pz::shared_ptr<const CRouteSys::TProgressIndex> CRouteSys::ProgressIndex() const
{
    pz::ThreadSyncLock hold(m_progressIndexSync);
    if (!m_progressIndex || !m_progressIndex->Matches(*this, m_pathLinks)) {
        pz::shared_ptr<TProgressIndex> index = pz::make_shared<TProgressIndex>();
        if (index)
            index->Build(*this, m_pathLinks);
        m_progressIndex = index;
    }
    return m_progressIndex;
}

CRouteSys::TTimeDistance CRouteSys::GetTimeDistance(bool remaining) const
{
    const IRouteDescription* description = ValidDescriptionOf(*this);
    if (!description)
        return TTimeDistance();
    const TTimeDistance total = Read(description->GetTimeDistance());
    if (!remaining)
        return total;
    if (const CNavigationSys* navigation = NavigatingRoute(*this)) {
        const qorImpl::CNavigationInstruction* instruction = navigation->GetCurrentInstruction();
        return instruction && instruction->HasNextTurnInfo() ? instruction->GetRemainingTravelTimeDistance() : total;
    }
    const qorImpl::CNavigationService* service = qorImpl::SDK::GetNavigationService();
    if (!(service && service->IsBetterRouteCandidate(this)) && !m_previousRoute)
        return total;
    const pz::pair<IRDIterRLEx, IRDIterRLEx> fork = GetBetterRouteForkIters();
    if (!fork.first.isValid() || !fork.second.isValid())
        return total;
    // What is left of the navigated route, with this route's part after the fork in place of the
    // navigated route's.
    const CNavigationSys* navigation = NavigationSystem();
    const pz::shared_ptr<IRDTimeDistance> left =
        navigation ? navigation->GetTimeDistanceToFinalDestination() : pz::shared_ptr<IRDTimeDistance>();
    const uint32 leftMetres = left ? left->GetDistanceM(IRDTimeDistance::ETDTAll) : 0;
    const uint32 leftSeconds = left ? left->GetTimeS(IRDTimeDistance::ETDTAll) : 0;
    return Whole(HeldSum(fork.second.getTimeToDest(), leftSeconds, fork.first.getTimeToDest()),
                 HeldSum(fork.second.getDistanceToDest(), leftMetres, fork.first.getDistanceToDest()));
}

CRouteSys::TTimeDistance CRouteSys::GetTimeDistanceToDestination(unsigned pathLink) const
{
    const IRouteDescription* description = ValidDescriptionOf(*this);
    if (!description || m_pathLinks.empty())
        return TTimeDistance();
    const unsigned driving = TranslatePathLinkIndex(pathLink);
    // Arrays out of step with the description would walk past its end.
    if (driving >= description->GetRouteLinksCount())
        return TTimeDistance();
    const IRDIterRLEx at = description->beginRLEx(0, 1, 0) + driving;
    return Whole(at.getTimeToDest(), at.getDistanceToDest());
}

CRouteSys::TTimeDistance CRouteSys::GetRemainingTravelTimeDistance(unsigned instruction) const
{
    if (instruction >= m_pathSegments.size() || !m_pathSegments[instruction].m_routeElement)
        return TTimeDistance();
    return Read(m_pathSegments[instruction].m_routeElement->GetFinalDestinationTD(true));
}

CRouteSys::TTimeDistance CRouteSys::GetRemainingTravelTimeDistanceToNextWaypoint(unsigned instruction) const
{
    if (instruction >= m_pathSegments.size() || !m_pathSegments[instruction].m_routeElement)
        return TTimeDistance();
    return Read(m_pathSegments[instruction].m_routeElement->GetNextDestinationTD(true));
}

CRouteSys::TTimeDistance CRouteSys::GetTraveledTimeDistance(unsigned instruction) const
{
    if (instruction >= m_pathSegments.size() || !m_pathSegments[instruction].m_routeElement)
        return TTimeDistance();
    const IRouteDescription* description = ValidDescriptionOf(*this);
    if (!description)
        return TTimeDistance();
    CRDTimeDistance travelled(description->GetTimeDistance());
    travelled -= m_pathSegments[instruction].m_routeElement->GetFinalDestinationTD(true);
    return Read(travelled);
}

CRouteSys::TTimeDistance CRouteSys::GetTimeDistanceToNextTurn(unsigned instruction) const
{
    const size_t next = size_t(instruction) + 1;
    if (next >= m_pathSegments.size() || !m_pathSegments[next].m_routeElement)
        return TTimeDistance();
    return Read(m_pathSegments[next].m_routeElement->GetTimeDistance());
}

CRouteSys::TTimeDistance CRouteSys::GetDistanceToNextWaypoint(unsigned leg) const
{
    if (!IsReady())
        return TTimeDistance();
    const CNavigationSys* navigation = NavigatingRoute(*this);
    const qorImpl::CNavigationInstruction* instruction = navigation ? navigation->GetCurrentInstruction() : nullptr;
    if (!instruction || instruction->GetSegmentIndex() != int(leg))
        return TTimeDistance();
    const pz::shared_ptr<IRDTimeDistance> next = navigation->GetTimeDistanceToNextDestination();
    return next ? Read(*next) : TTimeDistance();
}

int CRouteSys::GetDistanceFromRoute(const pz::Vec2<int>& position, int& instruction, int* pathLink,
                                    pz::Vec2<int>* closest) const
{
    if (closest)
        *closest = pz::Vec2<int>(INT_MAX, INT_MAX);
    const pz::shared_ptr<CDBTools> tools = GetDBReader();
    if (!tools || m_pathLinks.empty())
        return -1;
    const TPlane plane{kPlaneScale * tools->GetWGS84Utils().GetCosine()};
    if (!(plane.scale > 0.0))
        return -1;

    const pz::shared_ptr<const TProgressIndex> index = ProgressIndex();
    if (!index)
        return -1;

    // The reach: one map tile beyond the centre of the nearest tile the route crosses, so that
    // only links near the position are measured.
    uint64 nearestCentre = UINT64_MAX;
    for (const pz::Vec2<int>& centre : index->centres)
        nearestCentre = std::min(nearestCentre, pz::Geometry2D<int>::SquareDistance(centre, position));
    const double reach = double(qttools::CQTOps::m_QTDefs.GetTileSide(kMapTileLevel)) +
                         std::trunc(std::sqrt(double(nearestCentre)));
    const int radius = reach < double(INT_MAX) ? int(reach) : INT_MAX;

    const pz::Vec2<int> p = plane.To(position);
    uint64 best = UINT64_MAX;
    size_t bestLink = m_pathLinks.size();
    pz::vector<uint32> candidates;
    index->Candidates(position, radius, candidates);
    for (uint32 i : candidates) {
        const TLinkPathData& link = m_pathLinks[i];
        if (!link.m_routeLink || !link.m_envelope.PointInEnvelope(position, radius))
            continue;
        const pz::vector<ICoordinate*>& shape = link.m_routeLink->GetGeometryRaw();
        for (size_t k = 0; k + 1 < shape.size(); ++k) {
            const pz::Vec2<int> a = plane.To(shape[k]->Vec2iN());
            const pz::Vec2<int> b = plane.To(shape[k + 1]->Vec2iN());
            const pz::Vec2<int> q = pz::Geometry2D<int>::SegmentPoint(a, b, p, nullptr);
            const uint64 squared = pz::Geometry2D<int>::SquareDistance(q, p);
            // Strictly nearer: of equal links the one nearer the destination stays.
            if (squared < best) {
                best = squared;
                bestLink = i;
                if (closest)
                    *closest = plane.Back(q);
            }
        }
    }
    if (bestLink == m_pathLinks.size())
        return -1;
    instruction = m_pathLinks[bestLink].m_elementIndex;
    if (pathLink)
        *pathLink = int(bestLink);
    const double units = std::round(std::sqrt(double(best)) * double(1 << kPlaneShift));
    return units < double(INT_MAX) ? int(units) : INT_MAX;
}

namespace {

// The closest path link of a coordinate, matched, and the time and distance from the link after
// it to the destination.
struct TOnRoute {
    int error = 0;
    const IRDRouteLink* link = nullptr;
    TTimeDistance after;
};

// error -18 without a computed route, -11 when no link lies near the coordinate.
TOnRoute PlaceOnRoute(const CRouteSys& route, const qor::ICoordinates& coordinate)
{
    TOnRoute on;
    if (!route.GetBaseRoute()) {
        on.error = -18;
        return on;
    }
    int instruction = -1, pathLink = -1;
    if (route.GetDistanceFromRoute(ToUnits(coordinate), instruction, &pathLink) < 0 || pathLink < 0 ||
        size_t(pathLink) >= route.GetPathLinkObj()->size()) {
        on.error = -11;
        return on;
    }
    on.link = (*route.GetPathLinkObj())[size_t(pathLink)].m_routeLink.get();
    if (!on.link) {
        on.error = -11;
        return on;
    }
    // Path link 0 is the route's last: nothing follows it.
    if (pathLink > 0)
        on.after = route.GetTimeDistanceToDestination(unsigned(pathLink - 1));
    CCoordinate at;
    at.Assign(pz::Vec2<double>(coordinate.GetLongitude(), coordinate.GetLatitude()));
    on.link->Match(at, route.GetDBReader().get(), kMatchEverything);
    return on;
}

} // namespace

int CRouteSys::GetDistanceToDest(const qor::ICoordinates& coordinate, unsigned& metres) const
{
    const TOnRoute on = PlaceOnRoute(*this, coordinate);
    if (on.error != 0)
        return on.error;
    // A geometry longer than the stored distance matches beyond it near the link's end: none of
    // the link is left then.
    const double rest = double(on.link->GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll)) -
                        on.link->GetMatchInformation().GetPartialDistanceM();
    const uint32 restMetres = rest > 0.0 ? uint32(std::lround(rest)) : 0u;
    metres = HeldSum(HeldSum(on.after.unrestrictedDistance, on.after.restrictedDistance, 0), restMetres, 0);
    return 0;
}

int CRouteSys::GetTimeToDest(const qor::ICoordinates& coordinate, unsigned& seconds) const
{
    const TOnRoute on = PlaceOnRoute(*this, coordinate);
    if (on.error != 0)
        return on.error;
    const double share = 1.0 - on.link->GetMatchInformation().GetRatio();
    const int64_t rest =
        std::llround(double(on.link->GetTimeDistance().GetTimeS(IRDTimeDistance::ETDTAll)) * share) +
        int64_t(on.link->GetTurnCost());
    const int64_t total = int64_t(on.after.unrestrictedTime) + int64_t(on.after.restrictedTime) + rest;
    seconds = total < 0 ? 0u : total > int64_t(UINT32_MAX) ? UINT32_MAX : uint32(total);
    return 0;
}

int CRouteSys::GetClosestSegment(const qor::ICoordinates& coordinate) const
{
    if (!IsReady())
        return -1;
    const int waypoints = m_waypoints.GetCount();
    if (waypoints < 2)
        return 0;
    const CNavigationSys* navigation = NavigationSystem();
    const pz::shared_ptr<CRouteSys> navigated =
        navigation ? const_cast<CNavigationSys*>(navigation)->GetRoutePtr() : pz::shared_ptr<CRouteSys>();
    if (waypoints == 2 && navigated && navigated.get() != this)
        return 0;

    // One point a link in driving order, and where each leg starts in it.
    pz::vector<pz::Vec2<int>> polyline;
    pz::vector<size_t> breaks;
    polyline.reserve(m_pathLinks.size());
    if (navigated.get() == this)
        breaks.push_back(0);
    int16 lastMarker = kNoWaypoint;
    for (size_t i = m_pathLinks.size(); i-- > 0;) {
        const TLinkPathData& link = m_pathLinks[i];
        polyline.push_back(link.m_firstPoint);
        if (link.m_waypointIndex != kNoWaypoint && link.m_waypointIndex != lastMarker) {
            lastMarker = link.m_waypointIndex;
            breaks.push_back(polyline.size() - 1);
        }
    }
    if (breaks.size() < 2)
        return 0;
    unsigned nearest = 0;
    if (polyline.size() >= 2)
        pz::Geometry2D<int>::PolylinePoint(polyline.data(), unsigned(polyline.size()), ToUnits(coordinate), &nearest,
                                           false);
    if (breaks[1] >= nearest)
        return 0;
    for (size_t j = 2; j < breaks.size(); ++j)
        if (breaks[j] >= nearest)
            return int(j) - 1;
    return -1;
}

int CRouteSys::GetRouteLink(int distance) const
{
    const IRouteDescription* description = DescriptionOf(*this);
    if (!description)
        return -18;
    if (distance < 0 || uint32(distance) > description->GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll) ||
        !description->IsValid())
        return -12;
    uint64 sum = 0;
    int index = 0;
    const IRDIterRLEx end = description->endRLEx(IRouteDescription::kRLExWholeRoute);
    for (IRDIterRLEx it = description->beginRLEx(0, 1, 0); it != end; ++it, ++index) {
        sum += it->GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll);
        if (sum >= uint64(distance))
            return index;
    }
    return -12;
}
