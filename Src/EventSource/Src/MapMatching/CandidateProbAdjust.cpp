/*
 * Computes the four terms that adjust a candidate's score: route factor and penalty, geometry
 * factor and road-type penalty. ProbAdjust is the entry and chooses by route state and transport
 * mode which steps run; the helpers return their results through reference arguments. A candidate
 * on the loaded route gets fixed geometry and road-type values, while others are judged by the
 * spline ahead. The spline therefore has to be built and cut to the foot point beforehand.
 */
#include <EventSource/MapMatching/Candidate.h>

#include <EventSource/MapMatching/MapDataHandler.h>
#include <EventSource/MapMatching/MapMatching.h>
#include <EventSource/MapMatching/MatchConstants.h>
#include <EventSource/MapMatching/RouteCandidate.h>

#include <algorithm>
#include <cmath>

namespace esm {
namespace mm {

namespace {

using datatypes::ETransportMode;

// Spline lengths at which the course is compared with the road ahead.
constexpr float kGeoNearDist = 20.0f;
constexpr float kGeoFarDist = 50.0f;
// Just below pi / 2: a deviation of a right angle or more counts as one.
constexpr float kGeoMaxDeviation = 1.57f;
constexpr float kGeoLateralMinDeviation = 0.2f;
constexpr float kGeoLateralMinSpeed = 5.0f;
// Metres of spline whose links the road-type step evaluates.
constexpr float kRoadTypeLookAhead = 50.0f;
constexpr double kRoadTypeMaxPenalty = 10.0;
// A foot point closer than min(accuracy, this) + the no-replan distance counts as near the route.
constexpr float kNearRouteMaxAccuracy = 5.0f;
constexpr double kNearRouteFactor = 0.1;

bool IsMotorised(ETransportMode mode)
{
    return mode == datatypes::ETransportMode_Car || mode == datatypes::ETransportMode_Truck;
}

bool IsPedestrianOrBike(ETransportMode mode)
{
    return mode == datatypes::ETransportMode_Pedestrian || mode == datatypes::ETransportMode_Bike;
}

// The geometry factor of a candidate whose course the route decides: bicycles and vehicles are
// held to the road ahead, walkers and "none" are not.
double RouteGeoFactor(ETransportMode mode)
{
    // This depends on the numeric order of ETransportMode: a mode inserted before Bike gets 1.0,
    // one after it 0.5.
    return mode >= datatypes::ETransportMode_Bike ? 0.5 : 1.0;
}

} // namespace

bool Candidate::ProbAdjust_RoadType_GetParams(unsigned char roadType, float& speedCap, float& penalty)
{
    switch (roadType) {
    case 0:
        speedCap = 60.0f, penalty = 0.0f;
        break;
    case 1:
    case 2:
        speedCap = 27.0f, penalty = 0.0f;
        break;
    case 3:
    case 4:
    case 11:
    case 12:
        speedCap = 21.0f, penalty = 0.15f;
        break;
    case 5:
    case 6:
    case 7:
    case 18:
        speedCap = 16.0f, penalty = 0.25f;
        break;
    case 8:
    case 9:
    case 10:
        speedCap = 23.5f, penalty = 0.0f;
        break;
    case 13:
    case 15:
        speedCap = 5.5f, penalty = 0.35f;
        break;
    default:
        // 14, 16, 17 and every code above 18: paths and tracks.
        speedCap = 3.0f, penalty = 0.5f;
        break;
    }
    return true;
}

// Without a loaded route both outputs are neutral. With one, a multiplier of 0.5 stays 0.5 for a
// candidate on the route and shrinks to 0.05 if the position is near it.
bool Candidate::ProbAdjust_Route(bool routeLoaded, bool near, float onRouteMultiplier, float offRoutePenalty,
                                 double& factor, double& penalty)
{
    factor = 1.0;
    penalty = 0.0;
    if (routeLoaded) {
        if (m_partOfRoute) {
            factor = onRouteMultiplier;
            if (near)
                factor *= kNearRouteFactor;
        } else {
            penalty = offRoutePenalty;
        }
    }
    return true;
}

bool Candidate::ProbAdjust_Geo(ETransportMode mode, float speed, float course, double& factor)
{
    if (mode == datatypes::ETransportMode_Unknown || mode == datatypes::ETransportMode_Pedestrian) {
        factor = 1.0;
        return true;
    }
    if (m_partOfRoute) {
        factor = 0.5;
        return true;
    }
    const size_t n = m_spline.size();
    // Fewer than three points leave no road beyond the first segment. Returning false makes
    // ProbAdjust keep the factor of the previous round.
    if (n < 3) {
        factor = 0.5;
        return false;
    }
    // A course of zero or below counts as missing and is replaced by the candidate's own.
    if (course < kEpsilon)
        course = m_footCourse;
    float dev20 = 0.0f, dev50 = 0.0f, sum = 0.0f;
    // The first segment holds the foot point: the road ahead starts with the second.
    for (size_t i = 1; i + 1 < n; ++i) {
        const float before = sum;
        sum += m_spline[i].DistanceTo(m_spline[i + 1]);
        const float deviation = std::fabs(WrapCourseDiff(course - m_spline[i].CourseTo(m_spline[i + 1])));
        // Picks the one segment in which the running length passes 20 m, and likewise 50 m below.
        // If the spline ends earlier, the deviation stays 0, as on a straight road.
        if (before <= kGeoNearDist && sum > kGeoNearDist)
            dev20 = deviation;
        if (before <= kGeoFarDist && sum > kGeoFarDist) {
            dev50 = deviation;
            break;
        }
    }
    dev20 = std::min(dev20, kGeoMaxDeviation);
    dev50 = std::min(dev50, kGeoMaxDeviation);
    // No deviation gives 0.5, 60 degrees gives 0.75 and a right angle almost 1.0. The cap before
    // this line matters, because beyond a right angle the absolute cosine would rise again and
    // reward driving the wrong way.
    double f = 1.0 - 0.5 * std::fabs(std::cos(double(std::max(dev20, dev50))));
    if (dev20 > kGeoLateralMinDeviation && dev50 > kGeoLateralMinDeviation && speed > kGeoLateralMinSpeed) {
        // The lateral acceleration the road's curvature would need at this speed.
        const double r = std::min(double(kGeoNearDist) / dev20, double(kGeoFarDist) / dev50);
        // For deviations of 0.5 and 1.0 the radii are 40 and 50 m, so r is 40. A speed of 20 then
        // gives 5, and f is multiplied by 1.99. The minimum deviations tested above also keep the
        // divisors away from zero.
        const double a = double(speed) * double(speed) * 0.5 / r;
        if (a > 2.0)
            f *= std::min((a - 2.0) * 0.33 + 1.0, 3.0);
    }
    factor = std::min(std::max(f, 0.5), 2.5);
    return true;
}

// Judges the links of the next 50 m by their worst: the lowest speed cap, the highest road penalty
// and any breach of the transport mode count for the whole stretch. Without map data only the
// default cap of 60 can add a penalty.
bool Candidate::ProbAdjust_RoadType(MapDataHandler* mapData, RouteCandidate* plannedRoute, ETransportMode mode,
                                    float speed, double& penalty)
{
    if (mode == datatypes::ETransportMode_Unknown || m_partOfRoute) {
        penalty = 0.0;
        return true;
    }
    if (m_spline.empty())
        return false;
    float speedCap = 60.0f, roadPenalty = 0.0f, modePenalty = 0.0f, sum = 0.0f;
    for (size_t i = 1; i < m_spline.size(); ++i) {
        const uint64 link = m_spline[i].m_linkId;
        // A link spans many spline points, so it is looked up only where its id changes; i == 1
        // makes sure the first one is looked up too.
        if (mapData && (i == 1 || link != m_spline[i - 1].m_linkId)) {
            if (!IsPedestrianOrBike(mode)) {
                float cap = 0.0f, p = 0.0f;
                ProbAdjust_RoadType_GetParams(mapData->LinkRoadType(link), cap, p);
                speedCap = std::min(speedCap, cap);
                roadPenalty = std::max(roadPenalty, p);
                // A link on the planned route is exempt from the ban on this transport mode, in
                // either direction.
                const bool onRoute = plannedRoute && plannedRoute->LinkIsOnRoute(link, 0, -1);
                if (!onRoute && !mapData->LinkAllowsTransportMode(link, mode))
                    modePenalty = 2.0f;
            } else if (!mapData->LinkPrefersTransportMode(link, mode)) {
                modePenalty = 0.5f;
            }
        }
        // The length is tested after the link was judged, so the segment that crosses the limit
        // still counts.
        sum += m_spline[i - 1].DistanceTo(m_spline[i]);
        if (sum > kRoadTypeLookAhead)
            break;
    }
    double speedPenalty = 0.0;
    if (IsMotorised(mode) && speed > speedCap) {
        // The cube makes small excesses cheap and large ones dear: 30 against a cap of 21 costs
        // about 1.9, twice the cap costs 7. The sum of the penalties is limited to 10 below.
        const double r = double(speed) / double(speedCap);
        speedPenalty = r * r * r - 1.0;
    }
    penalty = std::min(std::max(double(roadPenalty) + speedPenalty + double(modePenalty), 0.0), kRoadTypeMaxPenalty);
    return true;
}

// Fills the four terms in one pass. It reads m_partOfRoute and m_footpoint, so both must be set
// before the call; a missing constants object is replaced by the profile of the mode.
void Candidate::ProbAdjust(MapDataHandler* mapData, RouteCandidate* plannedRoute, const TLatLon& pos,
                           float horizontalAccuracy, ETransportMode mode, float speed, float course,
                           pz::shared_ptr<IMatchConstants> constants)
{
    if (!constants)
        constants = MapMatching::BuildProfileConstants(mode);
    const bool routeLoaded = plannedRoute && plannedRoute->GetNrOfLinks() != 0;
    if (routeLoaded && m_partOfRoute) {
        // In a tunnel the distance is not asked, since positions there are unreliable. Elsewhere a
        // poor accuracy of 12 m counts as 5 m, so that a bad fix does not widen the near zone
        // further.
        const bool near = (mapData && mapData->LinkIsTunnel(m_footpoint.m_linkId)) ||
                          pos.DistanceTo(m_footpoint) <
                              std::min(horizontalAccuracy, kNearRouteMaxAccuracy) + constants->GetNoReplanDistM();
        ProbAdjust_Route(true, near, constants->GetOnRouteMultiplier(), constants->GetOffRoutePenalty(),
                         m_routeFactor, m_routePenalty);
        m_geoFactor = RouteGeoFactor(mode);
        m_roadTypePenalty = 0.0;
        return;
    }
    ProbAdjust_Route(routeLoaded, false, constants->GetOnRouteMultiplier(), constants->GetOffRoutePenalty(),
                     m_routeFactor, m_routePenalty);
    if (!routeLoaded && m_partOfRoute) {
        // The flag outlives an unloaded route until the list sets it again.
        m_geoFactor = RouteGeoFactor(mode);
        m_roadTypePenalty = 0.0;
        return;
    }
    if (mode == datatypes::ETransportMode_Unknown) {
        m_geoFactor = 1.0;
        m_roadTypePenalty = 0.0;
        return;
    }
    if (mode == datatypes::ETransportMode_Pedestrian) {
        m_geoFactor = 1.0;
    } else {
        // The helper works on a copy, because it writes its output even when it returns false.
        double factor = m_geoFactor;
        if (ProbAdjust_Geo(mode, speed, course, factor))
            m_geoFactor = factor;
    }
    // Likewise, a candidate with an empty spline keeps its previous penalty.
    double penalty = m_roadTypePenalty;
    if (ProbAdjust_RoadType(mapData, plannedRoute, mode, speed, penalty))
        m_roadTypePenalty = penalty;
}

} // namespace mm
} // namespace esm
