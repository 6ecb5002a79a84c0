// The routing engine's alternatives and route queries.
#include <Routing/RoutingEngine.h>

#include <API/RoutePreferences.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <Platform/IO/Log.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/RouteDescription.h>
#include <Routing/RoutingParameters.h>
#include <Routing/TerrainProfile.h>

#include <climits>

namespace {

// Metres per second at which a saved second is worth the extra distance of a balanced sort (80 km/h).
constexpr float kSortReferenceSpeed = 22.222223f;
// GetElevation's answers beside 0.
constexpr int kElevationOutsideRoute = -12;
constexpr int kElevationNoProfile = -1;

const IRouteDescription* DescriptionOf(const pz::shared_ptr<IBaseRoute>& route)
{
    return route ? route->GetDescription() : nullptr;
}

const IRDTimeDistance* TotalsOf(const pz::shared_ptr<IBaseRoute>& route)
{
    const IRouteDescription* description = DescriptionOf(route);
    return description ? &description->GetTimeDistance() : nullptr;
}

// Seconds or metres of the whole route; 0 for a route without a description.
uint32 RouteTime(const pz::shared_ptr<IBaseRoute>& route)
{
    const IRDTimeDistance* totals = TotalsOf(route);
    return totals ? totals->GetTimeS(0) : 0;
}

uint32 RouteLength(const pz::shared_ptr<IBaseRoute>& route)
{
    const IRDTimeDistance* totals = TotalsOf(route);
    return totals ? totals->GetDistanceM(0) : 0;
}

const IRoutingParameters::TAlternativeLimits* AlternativeLimits(const IRoutingParameters& parameters, int mode)
{
    switch (mode) {
    case qor::ERouteTransportMode_Car:
        return &parameters.GetCarParams().m_altLimits;
    case qor::ERouteTransportMode_Pedestrian:
        return &parameters.GetPedestrianParams().m_altLimits;
    case qor::ERouteTransportMode_Bike:
        return &parameters.GetBikeParams().m_altLimits;
    default:
        // Trucks and public transport keep to the route they are on.
        return nullptr;
    }
}

} // namespace

bool CRoutingEngine::AddAlternativeRoute(pz::shared_ptr<CRoutingEngine> alternative)
{
    if (!alternative)
        return false;
    m_AltRoutes.push_back(alternative);
    if (m_dbTools && !alternative->m_dbTools) {
        alternative->m_dbTools = CDBTools::CreateInstance(DBReader::TDBAccessSlot(0), m_dbTools->GetReaderPtr());
        if (!alternative->m_dbTools) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
                .LogA_("<%s><%s> Error initialization db reader!", "Routing", PZ_FUNC_NAME);
            return false;
        }
    }
    alternative->m_waypoints = m_waypoints;
    return true;
}

void CRoutingEngine::PrepareAlternativeRoutes(IRoutingParameters& parameters)
{
    if (!m_pPreferences)
        return;
    const int routeType = m_pPreferences->GetRouteType();
    if (routeType != 0 && routeType != 1)
        return;
    const IRoutingParameters::TAlternativeLimits* limits =
        AlternativeLimits(parameters, int(m_pPreferences->GetTransportMode()));
    if (!limits)
        return;
    const bool fastest = routeType == 0;
    const uint32 limit = fastest ? limits->m_fastestCostDiffSec : limits->m_shortestCostDiffM;
    const auto value = [fastest](const pz::shared_ptr<IBaseRoute>& route) {
        return fastest ? RouteTime(route) : RouteLength(route);
    };
    const uint32 main = value(m_baseRoute);
    for (const pz::shared_ptr<CRoutingEngine>& alternative : m_AltRoutes) {
        if (!alternative || !alternative->m_baseRoute)
            continue;
        const uint32 own = value(alternative->m_baseRoute);
        alternative->m_baseRoute->SetMaxCostDiffFromOptimal(own > main ? own + limit - main : 0u);
    }
}

int CRoutingEngine::GetMaxAlternativesCount(unsigned int transportMode) { return transportMode == 4 ? 9 : 2; }

// Not a strict weak ordering under a balanced threshold (three routes can each come before the
// next), so it orders by insertion or heap sort, never std::sort.
bool CRoutingEngine::RoutesSort(const CRoutingEngine* a, const CRoutingEngine* b, unsigned int delayA,
                                unsigned int delayB, unsigned int threshold)
{
    if (!a || !b)
        return false;
    const int mode = a->m_pPreferences ? int(a->m_pPreferences->GetTransportMode()) : 0;
    const int routeType = a->m_pPreferences ? a->m_pPreferences->GetRouteType() : 0;
    if (mode > 1)
        return RouteTime(a->m_baseRoute) < RouteTime(b->m_baseRoute);
    if (routeType != 0)
        return RouteLength(a->m_baseRoute) < RouteLength(b->m_baseRoute);

    // Sums in 64 bits so that a long delay cannot wrap round and turn the order.
    const uint64 ta = uint64(RouteTime(a->m_baseRoute)) + delayA;
    const uint64 tb = uint64(RouteTime(b->m_baseRoute)) + delayB;
    const uint32 da = RouteLength(a->m_baseRoute);
    const uint32 db = RouteLength(b->m_baseRoute);
    if (ta < tb) {
        if (threshold == 0 || da < db)
            return true;
        if (threshold + ta < tb)
            return true;
        // The time saved is worth the extra distance at the reference speed.
        return float(tb - ta) >= float(da - db) / kSortReferenceSpeed;
    }
    if (threshold == 0 || da > db)
        return false;
    if (threshold + tb < ta)
        return false;
    // The distance saved outweighs the extra time.
    return float(db - da) / kSortReferenceSpeed > float(ta - tb);
}

void CRoutingEngine::ComputeArcCosMedian()
{
    int lowest = INT_MAX, highest = -INT_MAX;
    const auto take = [&](const TWayPoint& waypoint) {
        const int y = waypoint.GetCoordinate().y;
        lowest = y < lowest ? y : lowest;
        highest = y > highest ? y : highest;
    };
    for (int i = 0; i < m_waypoints.GetCount(); ++i)
        take(*m_waypoints.GetWaypoint(i));
    if (m_routingInfo.m_updateMode != 0)
        take(m_gpsWaypoint);

    const pz::shared_ptr<CDBTools> tools = GetRoutingDBreader();
    if (!tools)
        return;
    // Map latitudes stay within +-288,000,000, so the sum cannot overflow; the tools hold the
    // cosine at 0.34 near the poles.
    tools->SetWGS84Latitude((lowest + highest) / 2);
    WGSToolsUpdated(tools->GetWGS84Utils());
}

float CRoutingEngine::GetArcCosMedian(bool recompute)
{
    if (!GetRoutingDBreader())
        return 0.6f;
    if (recompute)
        ComputeArcCosMedian();
    return float(GetRoutingDBreader()->GetWGS84Utils().GetCosine());
}

unsigned int CRoutingEngine::TranslatePathLinkIndex(unsigned int index) const
{
    // Nothing published yet: no record to read.
    if (m_pathLinks.empty())
        return 0;
    const size_t last = m_pathLinks.size() - 1;
    // The link's own position in driving order, not the instruction that holds it.
    return unsigned(m_pathLinks[index < last ? size_t(index) : last].m_routeLinkIndex);
}

bool CRoutingEngine::GetRouteLinks(int& endIndex, unsigned int distance, int& startIndex)
{
    startIndex = -1;
    const size_t n = m_pathLinks.size();
    if (endIndex == -1 && n > 0)
        endIndex = int(n - 1);
    if (n == 0 || endIndex < 0 || size_t(endIndex) >= n)
        return false;
    if (distance == 0xFFFFFFFFu) {
        startIndex = 0;
        return true;
    }
    int64 covered = 0;
    for (int s = endIndex; s >= 0; --s) {
        covered += m_pathLinks[size_t(s)].m_length;
        if (covered > int64(distance)) {
            startIndex = s;
            return true;
        }
    }
    startIndex = 0;
    return true;
}

int CRoutingEngine::GetElevation(int distance, float& elevation) const
{
    const IRouteDescription* description = DescriptionOf(m_baseRoute);
    const int64 length = RouteLength(m_baseRoute);
    if (distance < 0 || distance > length)
        return kElevationOutsideRoute;
    const CTerrainProfile* profile = description ? description->GetTerrainProfile() : nullptr;
    if (!profile)
        return kElevationNoProfile;
    const DBReader::CDBReader* reader = m_dbTools ? m_dbTools->GetReader() : nullptr;
    const DBReader::CMapBaseValues* values = reader ? reader->MapBaseValues() : nullptr;
    const int64 step = values ? values->ELEVATION_STEP : 0;
    const pz::deque<float>& samples = profile->GetElevations();
    // A map without a sample step, or a profile without samples, has no elevation to give.
    if (step == 0 || samples.empty())
        return kElevationNoProfile;

    const int64 n = int64(samples.size());
    const int64 residual = profile->GetRezidualStartLength();
    const int64 c = residual + distance;
    int64 g = c / step;
    // Past the samples (a profile shorter than its route) the last one answers.
    if (g >= n)
        g = n - 1;
    const double e0 = samples[size_t(g)];
    double e1;
    int64 end, span;
    if (g + 2 < n) {
        e1 = samples[size_t(g + 1)];
        end = (g + 1) * step;
        span = step;
    } else {
        e1 = samples[size_t(n - 1)];
        end = length + residual;
        span = end - g * step;
    }
    elevation = span == 0 ? float(e0) : float((double(end - c) * e0 + double(c - g * step) * e1) / double(span));
    return 0;
}
