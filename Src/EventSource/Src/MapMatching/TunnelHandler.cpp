#include <EventSource/MapMatching/TunnelHandler.h>

#include <EventSource/MapMatching/MapDataHandler.h>
#include <EventSource/MapMatching/MatchGeometry.h>
#include <EventSource/MapMatching/RouteCandidate.h>

#include <Platform/Math/Trig.h>

#include <algorithm>
#include <cmath>

namespace esm {
namespace mm {

namespace {

constexpr double kThIgnoreAfterEntry = 5.0;
constexpr float kThIgnoreAccuracy = 51.0f;
constexpr float kThMaxGpsTime = 3.0f;
constexpr float kThAdvanceFactor = 1.0499999523162842f;
constexpr float kThSnapDist = 200.0f;
constexpr float kThQuarterPi = 0.78539816f, kThHalfPi = 1.5707963f;
constexpr float kThExitDist = 25.0f, kThExitAccuracy = 49.0f;
constexpr int kThMaxSteps = 101;
constexpr float kThMaxAfter = 150.0f, kThMaxTunnel = 25000.0f;
constexpr float kThLookAhead = 40.0f;
constexpr float kThMinTunnel = 50.0f;

TLatLon PathPoint(const TLatLonB& p) { return TLatLon(p.m_lat, p.m_lon); }

// The link's shape in travel order, in degrees; the shared link is left as it is.
pz::vector<TLatLon> TunnelTravelOrder(const TLink& link, bool forward)
{
    pz::vector<TLatLon> pts(link.m_points);
    if (!forward)
        std::reverse(pts.begin(), pts.end());
    return pts;
}

} // namespace

void TunnelHandler::ResetAll()
{
    m_path.clear();
    m_current = TTunnelPosition();
    m_waitingValidGps = false;
    m_gpsTime = 0.0f;
    m_entryTime = m_extrapolateUntil = -0.05;
}

void TunnelHandler::ResetTimer()
{
    m_entryTime = m_extrapolateUntil = -0.05;
}

bool TunnelHandler::HasJustEnteredTunnel(double t) const
{
    return m_entryTime > double(kEpsilon) && t - m_entryTime < kThIgnoreAfterEntry;
}

bool TunnelHandler::IsExtrapolationActive(double t)
{
    if (m_extrapolateUntil <= double(kEpsilon))
        return false;
    if (t - m_extrapolateUntil < double(kEpsilon))
        return true;
    m_entryTime = m_extrapolateUntil = -0.05;
    return false;
}

void TunnelHandler::ForceTunnelEntry(double t, uint64 linkId, bool forward, float speed, RouteCandidate* route)
{
    if (m_extrapolateUntil > double(kEpsilon))
        return;
    ResetAll();
    const bool routeLinks = route && route->GetNrOfLinks() != 0;
    // Without either source of links there is nothing to lay out.
    if (!routeLinks && !m_mapDataHandler)
        return;
    const auto fetch = [&](uint64 id) {
        return routeLinks ? route->GetRouteLink(id, -1) : m_mapDataHandler->GetLink(id, true);
    };

    float tunnelLen = 0.0f, afterLen = 0.0f;
    uint64 current = linkId;
    bool fwd = forward;
    for (int step = 0; step < kThMaxSteps; ++step) {
        const pz::shared_ptr<TLink> link = fetch(current);
        if (!link || link->m_points.size() < 2)
            continue;
        const float len = GetSplineLength(link->m_points);
        if (len < kEpsilon)
            continue;
        if (link->m_isTunnel) {
            if (afterLen > kEpsilon)
                break;
            tunnelLen += len;
        } else {
            if (current == linkId || tunnelLen < kEpsilon)
                continue;
            afterLen += len;
        }

        const pz::vector<TLatLon> pts = TunnelTravelOrder(*link, fwd);
        for (size_t i = 0; i < pts.size(); ++i) {
            if (i == 0 && !m_path.empty())
                continue;
            const TLatLon r = pts[i].toRad();
            m_path.push_back(TLatLonB{r.m_lat, r.m_lon, link->m_isTunnel});
            if (i == 0 && !TLatLon(m_current.m_lat, m_current.m_lon).CoordinatesValid()) {
                m_current.m_time = t;
                m_current.m_lat = r.m_lat;
                m_current.m_lon = r.m_lon;
                m_current.m_valid = false;
                m_current.m_speed = speed;
            }
        }

        if (afterLen > kThMaxAfter || tunnelLen > kThMaxTunnel)
            break;

        const pz::vector<uint64>& next = fwd ? link->m_endLinks : link->m_startLinks;
        if (next.empty())
            break;
        const TLatLon endDeg = pts.back();
        const TLatLon end = endDeg.toRad();
        uint64 chosen = next.front();
        if (next.size() > 1) {
            bool found = false;
            if (routeLinks) {
                for (uint64 id : next) {
                    if (route->LinkIsOnRoute(id, 0, -1)) {
                        chosen = id;
                        found = true;
                    }
                }
            }
            if (!found) {
                const TLatLon back = GetPointAtDistFromStart(pts, true, kThLookAhead);
                const float c0 = back.CourseTo(end);
                bool anyTunnel = false;
                if (m_mapDataHandler) {
                    for (uint64 id : next)
                        anyTunnel = anyTunnel || m_mapDataHandler->LinkIsTunnel(id);
                }
                float bestScore = 0.0f;
                for (uint64 id : next) {
                    if (anyTunnel && !m_mapDataHandler->LinkIsTunnel(id))
                        continue;
                    const pz::shared_ptr<TLink> cand = fetch(id);
                    if (!cand || cand->m_points.empty())
                        continue;
                    const bool candFwd = !(cand->m_points.back().toRad().DistanceTo(end) <
                                           cand->m_points.front().toRad().DistanceTo(end));
                    const TLatLon ahead = GetPointAtDistFromStart(TunnelTravelOrder(*cand, candFwd), false, kThLookAhead);
                    const float score =
                        pz::Trig<float>::cos(WrapCourseDiff(end.CourseTo(ahead) - c0), pz::Trig<float>::eFast) + 1.0f;
                    if (score > bestScore) {
                        bestScore = score;
                        chosen = id;
                        found = true;
                    }
                }
            }
            if (!found)
                break;
        }
        const pz::shared_ptr<TLink> nextLink = fetch(chosen);
        if (!nextLink || nextLink->m_points.empty())
            break;
        fwd = end.DistanceTo(nextLink->m_points.front().toRad()) < end.DistanceTo(nextLink->m_points.back().toRad());
        current = chosen;
    }

    if (tunnelLen > kThMinTunnel) {
        m_entryTime = t;
        const float v = std::min(std::max(0.95f * speed, 10.0f), 35.0f);
        m_waitingValidGps = true;
        m_extrapolateUntil = t + double((0.5f * afterLen + tunnelLen) / v);
    }
}

TTunnelPosition TunnelHandler::GetCurrentPosition(double t, TLatLon pos, float horizontalAccuracy, float speed,
                                                  float course)
{
    if (horizontalAccuracy > kThIgnoreAccuracy || HasJustEnteredTunnel(t))
        return GetPosition(t, false, TLatLon(0, 0), 250.0f, -1.0f, -1.0f);
    return GetPosition(t, true, pos, horizontalAccuracy, speed, course);
}

TTunnelPosition TunnelHandler::GetPosition(double t, bool fromGps, TLatLon pos, float horizontalAccuracy, float speed,
                                           float course)
{
    if (m_gpsTime > kThMaxGpsTime)
        ResetAll();
    if (speed > kEpsilon)
        m_current.m_speed = speed;

    const double dt = m_current.m_time < double(kEpsilon) ? 0.0 : t - m_current.m_time;
    m_current.m_time = t;
    if (dt < -double(kEpsilon)) {
        if (fromGps)
            m_gpsTime += float(dt);
        return m_current;
    }
    if (m_path.size() < 2) {
        if (fromGps && !HasJustEnteredTunnel(t))
            m_gpsTime += float(dt);
        return m_current;
    }

    bool snapped = false, outOfTunnel = false;
    if (!pos.IsNull()) {
        float best = kThSnapDist;
        // A segment whose box lies farther from pos than the best so far cannot win (the course
        // weighting only lengthens a distance), so most of a long path is passed over without a
        // foot point. The longitude scale is the smallest within reach of pos (a foot point
        // farther in latitude fails the latitude bound anyway); the margin covers the rounding of
        // the flat-earth distance.
        const double reach = std::fabs(pos.m_lat) + 2.0 * double(kThSnapDist) / TLatLon::kEarthRadius;
        const double lonScale = std::cos(std::min(reach, 1.5707963267948966));
        const double boundScale = TLatLon::kEarthRadius * 0.99;
        for (size_t k = 0; k + 1 < m_path.size(); ++k) {
            const TLatLon a = PathPoint(m_path[k]), b = PathPoint(m_path[k + 1]);
            const double latGap = std::max({std::min(a.m_lat, b.m_lat) - pos.m_lat, pos.m_lat - std::max(a.m_lat, b.m_lat), 0.0});
            const double lonGap = std::max({std::min(a.m_lon, b.m_lon) - pos.m_lon, pos.m_lon - std::max(a.m_lon, b.m_lon), 0.0});
            if (std::max(latGap, lonGap * lonScale) * boundScale >= double(best))
                continue;
            const TLatLon foot = pos.GetFootPoint(a, b);
            float d = foot.DistanceTo(pos);
            if (!(d < best))
                continue;
            const float segCourse = a.CourseTo(b);
            if (course > kEpsilon) {
                const float delta = std::fabs(WrapCourseDiff(course - segCourse));
                if (delta > kThQuarterPi)
                    d *= 10.0f;
                if (delta > kThHalfPi)
                    d *= 10.0f;
            }
            if (d < best) {
                best = d;
                m_current.m_lat = foot.m_lat;
                m_current.m_lon = foot.m_lon;
                m_current.m_course = segCourse;
                const bool tunnelSeg = m_path[k].m_inTunnel || m_path[k + 1].m_inTunnel;
                m_path.erase(m_path.begin(), m_path.begin() + long(k));
                m_path.front().m_lat = foot.m_lat;
                m_path.front().m_lon = foot.m_lon;
                k = 0;
                snapped = true;
                if (fromGps && !tunnelSeg && best < kThExitDist && (speed > kEpsilon || horizontalAccuracy < kThExitAccuracy)) {
                    m_waitingValidGps = false;
                    outOfTunnel = true;
                }
            }
        }
    }

    if (!snapped) {
        float adv = float(dt) * kThAdvanceFactor * m_current.m_speed;
        while (m_path.size() >= 2) {
            const TLatLon p0 = PathPoint(m_path[0]), p1 = PathPoint(m_path[1]);
            const float len = p0.DistanceTo(p1);
            if (len < kEpsilon) {
                m_path.erase(m_path.begin());
                continue;
            }
            if (len > adv) {
                const double r = double(adv) / double(len);
                m_current.m_lat = p0.m_lat + (p1.m_lat - p0.m_lat) * r;
                m_current.m_lon = p0.m_lon + (p1.m_lon - p0.m_lon) * r;
                m_current.m_course = p0.CourseTo(p1);
                m_path[0].m_lat = m_current.m_lat;
                m_path[0].m_lon = m_current.m_lon;
                break;
            }
            m_current.m_lat = p1.m_lat;
            m_current.m_lon = p1.m_lon;
            m_path.erase(m_path.begin());
            if (m_path.size() >= 2)
                m_current.m_course = PathPoint(m_path[0]).CourseTo(PathPoint(m_path[1]));
            adv -= len;
        }
        m_current.m_valid = m_path.size() >= 2;
    }

    if (outOfTunnel)
        ResetAll();
    if (fromGps) {
        if (m_extrapolateUntil > double(kEpsilon) && t - m_extrapolateUntil < double(kEpsilon)) {
            m_gpsTime += float(dt) / 5.0f;
        } else {
            m_entryTime = m_extrapolateUntil = -0.05;
            m_gpsTime += float(dt);
        }
    }
    return m_current;
}

} // namespace mm
} // namespace esm
