// The route's alarm area: the road ahead collected into planar pieces, the rectangle searched for
// alarm items and the test of an alarm point against the road.
#include <Engine/Navigation/RouteAlarms.h>

#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Engine/ApiImpl/AlarmServiceImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/RouteSys.h>
#include <Platform/Math/Geometry2D.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/RouteDescription.h>
#include <Routing/RoutingEngine.h>
#include <Routing/RoutingParams.h>

#include <cmath>
#include <cstdlib>

namespace {

// Every value of the match: the projection, the partial distance and the segment.
constexpr uint32 kMatchAll = 127;
const double kRadiansToDegrees = 180.0 / std::acos(-1.0);

// Metres to planar units (two a metre), rounded.
int32 PlanarUnits(uint32 metres)
{
    // 100 metres become 200 units.
    return int32(double(metres) * 2.0 + 0.5);
}

// The planar points of engine points, (0, 0) skipped; the box unites into area when there is one.
void AddPoints(TAlarmRoutePiece& piece, const CWGS84Utils& plane, const pz::Vec2<int>* points, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (points[i] != pz::Vec2<int>(0, 0))
            piece.points.push_back(plane.TransformWGS84ToPixel(points[i]));
}

// A from past the last vertex adds nothing, and null vertices are skipped.
void AddRaw(TAlarmRoutePiece& piece, const CWGS84Utils& plane, const pz::vector<ICoordinate*>& raw, size_t from)
{
    if (from < raw.size())
        piece.points.reserve(piece.points.size() + (raw.size() - from));
    for (size_t i = from; i < raw.size(); ++i)
        if (raw[i]) {
            const pz::Vec2<int> p = raw[i]->Vec2iN();
            AddPoints(piece, plane, &p, 1);
        }
}

// Closes a piece: its box, united into area unless the piece has no point (an all-zero box would
// pull the area to the origin).
void Close(TAlarmRoutePiece& piece, pz::Envelope<int>& area, bool& any)
{
    if (piece.points.empty())
        return;
    // IsAlarmPointNearRoute uses this box to rule a piece out before it looks at the points.
    piece.box.Compute(piece.points.data(), unsigned(piece.points.size()));
    if (!any)
        area = piece.box;
    else
        area.SetUnion(piece.box);
    any = true;
}

// The shorter way round the circle: 350 and 10 differ by 340, which gives 20. The remainder also
// takes headings of 360 and more.
uint32 CircularDifference(int64 a, int64 b)
{
    const int64 d = std::llabs(a - b) % 360;
    return uint32(d < 360 - d ? d : 360 - d);
}

} // namespace

bool CRouteAlarms::Init()
{
    m_routeData.reset();
    m_maxAlarmDistance = 0;
    return true;
}

CNavigationSys* CRouteAlarms::Navigation() const
{
    qorImpl::CNavigationService* service = qorImpl::SDK::GetNavigationService();
    return service ? service->GetNavigationSys() : nullptr;
}

// Keeps the service's route data for IsAlarmPointNearRoute and has the area computed. The largest
// alarm distance only grows here: 500 followed by 300 stays 500 until Init sets it back to 0.
void CRouteAlarms::ComputeAlarmPolygon(qorImpl::IAlarmServiceCore& service, pz::Envelope<int>& area)
{
    m_routeData = service.GetRouteData();
    FillRouteAlarmLinks(service, area);
    m_maxAlarmDistance = std::max(m_maxAlarmDistance, uint32(service.GetMaxAlarmDistance()));
}

// Collects the rest of the current link and whole links after it until the service's alarm
// distance is used up. Old pieces are cleared before the checks, so an early return leaves no road
// of a former position. Until the last step area is in planar units.
void CRouteAlarms::FillRouteAlarmLinks(qorImpl::IAlarmServiceCore& service, pz::Envelope<int>& area)
{
    area = pz::Envelope<int>();
    const pz::shared_ptr<IRouteAlarmData> shared = service.GetRouteData();
    auto* data = static_cast<TAlarmRouteData*>(shared.get());
    if (!data)
        return;
    data->m_pieces.clear();
    CNavigationSys* navigation = Navigation();
    if (!navigation || !m_route)
        return;
    const pz::Vec2<int> gps = navigation->GetGpsPos();
    CWGS84Utils plane;
    plane.Init(gps.y, 0.0);
    CCoordinate coordinate;
    coordinate.AssignN(gps);
    const int32 current = navigation->GetCurrentNavigationLinkId();
    const pz::deque<TLinkPathData>& links = *m_route->GetPathLinkObj();
    if (current < 0 || size_t(current) >= links.size() || !links[size_t(current)].m_routeLink)
        return;
    const IRDRouteLink& here = *links[size_t(current)].m_routeLink;
    const pz::shared_ptr<CDBTools> tools = m_route->GetDBReader();
    // Match has to run before the match information is read: the projection, partial distance and
    // segment used below are its result.
    if (!here.Match(coordinate, tools.get(), kMatchAll))
        return;

    bool any = false;
    const IRDMatchInformation& match = here.GetMatchInformation();
    TAlarmRoutePiece first;
    // Only the road still ahead counts: an 800 m link matched at 300 m gives 500.
    first.length = int32(here.GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll)) -
                   int32(std::lround(match.GetPartialDistanceM()));
    const pz::Vec2<int> projected = match.GetProjectedCoordinate().Vec2iN();
    // AddPoints would drop a projection of (0, 0), so the GPS position then starts the piece.
    const pz::Vec2<int> start = projected != pz::Vec2<int>(0, 0) ? projected : gps;
    AddPoints(first, plane, &start, 1);
    // The matched segment begins behind the vehicle, so the geometry goes on from its end: segment
    // 2 continues with vertex 3.
    AddRaw(first, plane, here.GetGeometryRaw(), size_t(match.GetSegment()) + 1);
    Close(first, area, any);
    // Links are added whole, so the road may reach past the distance: 2000 m with 500 used leaves
    // 1500, and two links of 900 m both go in.
    int64 budget = int64(service.GetMaxAlarmDistance()) - first.length;
    data->m_pieces.push_back(std::move(first));

    // Path links run from the destination back: the road ahead has the lower indices.
    for (int32 i = current - 1; i >= 0 && budget > 0; --i) {
        const pz::shared_ptr<IRDRouteLink>& link = links[size_t(i)].m_routeLink;
        if (!link)
            break;
        TAlarmRoutePiece piece;
        piece.length = int32(link->GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll));
        AddRaw(piece, plane, link->GetGeometryRaw(), 0);
        Close(piece, area, any);
        budget -= piece.length;
        // A piece without points is kept as well, because its length counts in the distances of
        // the pieces after it.
        data->m_pieces.push_back(std::move(piece));
    }
    if (!any)
        return;
    // The box is widened by the search radius on each side, 0 without parameters, and then turned
    // back into engine coordinates for the caller.
    const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
    const int32 radius = PlanarUnits(params ? params->GetAlongRouteRadius() : 0);
    const pz::Envelope<int> planar(area.left - radius, area.top - radius, area.right + radius, area.bottom + radius,
                                   false);
    plane.TransformPixelToWGS84(planar, area);
}

// Whole degrees from 0 to 359, measured from positive y towards positive x and cut, not rounded:
// (10, 10) gives 45 and (-10, 10) gives 315. Two equal points give 0. The differences are 64-bit
// so that distant points cannot overflow.
int CRouteAlarms::SegmentBearing(const pz::Vec2<int>& a, const pz::Vec2<int>& b)
{
    const int64 dx = int64(b.x) - a.x, dy = int64(b.y) - a.y;
    if (dx != 0 && dy != 0) {
        double degrees = std::atan2(double(dx), double(dy)) * kRadiansToDegrees;
        if (degrees < 0.0)
            degrees += 360.0;
        return int(degrees);
    }
    if (dx == 0)
        return dy < 0 ? 180 : 0;
    return dx > 0 ? 90 : 270;
}

// Finds the piece nearest to the point and returns the metres along the road from the start of the
// pieces to the foot on it, or kNotNear. Needs the pieces ComputeAlarmPolygon had filled.
uint32 CRouteAlarms::IsAlarmPointNearRoute(pz::Vec2<int> point, uint32 maxDistanceM, uint32* headings,
                                           uint32 headingCount, uint32 toleranceDeg)
{
    const auto* data = static_cast<const TAlarmRouteData*>(m_routeData.get());
    CNavigationSys* navigation = Navigation();
    if (!data || data->m_pieces.empty() || !navigation)
        return kNotNear;
    CWGS84Utils plane;
    plane.Init(navigation->GetGpsPos().y, 0.0);
    const pz::Vec2<int> at = plane.TransformWGS84ToPixel(point);
    const uint32 limit = uint32(double(maxDistanceM) * 2.0 + 0.5);

    uint32 best = 0xFFFFFFFFu;
    const TAlarmRoutePiece* bestPiece = nullptr;
    int64 before = 0, bestBefore = 0, total = 0;
    unsigned bestSegment = 0;
    pz::Vec2<int> bestFoot;
    for (const TAlarmRoutePiece& piece : data->m_pieces) {
        // The lengths are summed before any piece is skipped, so total is the whole collected road
        // and before the road in front of this piece.
        before = total;
        total += piece.length;
        if (piece.points.size() < 2 || !piece.box.PointInEnvelope(at, int(std::min<uint32>(limit, 0x7FFFFFFF))))
            continue;
        unsigned segment = 0;
        const pz::Vec2<int> foot = pz::Geometry2D<int>::PolylinePoint(piece.points.data(),
                                                                      unsigned(piece.points.size()), at, &segment);
        const uint32 distance = uint32(pz::Geometry2D<int>::Distance(at, foot));
        // Both distances are in half metres. A point exactly at the limit is out, and of two
        // equally near pieces the earlier one stays.
        if (distance >= limit || distance >= best)
            continue;
        // Without headings each direction is accepted. The test comes before best is updated, so a
        // nearer piece facing the wrong way cannot hide a farther one that fits. Heading 350 and
        // bearing 15 differ by 25 and pass a tolerance of 30.
        if (headings && headingCount != 0) {
            const int bearing = SegmentBearing(piece.points[segment], piece.points[segment + 1]);
            bool facing = false;
            for (uint32 h = 0; h < headingCount && !facing; ++h)
                facing = CircularDifference(headings[h], bearing) < toleranceDeg;
            if (!facing)
                continue;
        }
        best = distance;
        bestPiece = &piece;
        bestBefore = before;
        bestSegment = segment;
        bestFoot = foot;
    }
    if (!bestPiece)
        return kNotNear;
    double planar = 0.0;
    for (unsigned s = 0; s < bestSegment; ++s)
        planar += std::hypot(double(bestPiece->points[s + 1].x) - bestPiece->points[s].x,
                             double(bestPiece->points[s + 1].y) - bestPiece->points[s].y);
    planar += std::hypot(double(bestFoot.x) - bestPiece->points[bestSegment].x,
                         double(bestFoot.y) - bestPiece->points[bestSegment].y);
    // Half metres become metres: 700 units into a piece with 500 m before it give 850. Rounding
    // can carry the far end one metre past total, hence the second comparison below.
    const int64 along = bestBefore + int64(planar * 0.5 + 0.5);
    // At the vehicle or at the far end of what was collected the alarm is not ahead on the road.
    if (along <= 0 || along == total || along == total + 1)
        return kNotNear;
    return uint32(along);
}
