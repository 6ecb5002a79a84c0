#include <EventSource/MapMatching/TunnelHandler.h>

#include <EventSource/MapMatching/MapDataHandler.h>
#include <EventSource/MapMatching/MatchGeometry.h>
#include <EventSource/MapMatching/RouteCandidate.h>

#include <Platform/Math/Trig.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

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

// One snap of a position onto the path: the segments in order, the last strictly better one
// winning. A segment whose box lies farther from pos than the best so far cannot win (the course
// weighting only lengthens a distance), so it is passed over without a foot point, and so is a
// run of them whose box is that far: a box around a run is no farther than any segment's box in
// it, so a run is passed over only when each of its segments would be, and the segments that are
// measured, and in what order, stay the same (the distances' cosine cache sees the same
// latitudes, so every bit of the answer does too). The longitude scale is the smallest within reach of
// pos (a foot point farther in latitude fails the latitude bound anyway); the margin covers the
// rounding of the flat-earth distance.
// Only the first point of the path is ever moved (a snap or an advance puts it on its segment),
// and the first segment is measured on its own, so the boxes of the rest still hold.
class TunnelHandler::TSnapScan {
public:
    // scaleLow and scaleHigh bound the longitude scale whenever the longitude can decide (see
    // TPathBoxes).
    TSnapScan(const pz::deque<TLatLonB>& path, TLatLon pos, float course, bool mayExit, double scaleLow,
              double scaleHigh)
        : m_path(path), m_pos(pos), m_course(course), m_mayExit(mayExit), m_scaleLow(scaleLow), m_scaleHigh(scaleHigh)
    {
    }

    // Whether a box is out of reach by the bound with the scale's lower end: enough to pass over
    // a run, whose segments are still tested one by one when it is not.
    bool BoxFar(const TBox& b) const
    {
        const double latGap = std::max(std::max(b.m_minLat - m_pos.m_lat, m_pos.m_lat - b.m_maxLat), 0.0);
        const double best = double(m_best);
        if (latGap * kBoundScale >= best)
            return true;
        const double lonGap = std::max(std::max(b.m_minLon - m_pos.m_lon, m_pos.m_lon - b.m_maxLon), 0.0);
        return lonGap * m_scaleLow * kBoundScale >= best;
    }

    // The bound of one segment's box with the scale itself; the two ends of its range decide all
    // but the cases at the edge, and only those take the cosine.
    bool Far(double minLat, double maxLat, double minLon, double maxLon)
    {
        const double latGap = std::max(std::max(minLat - m_pos.m_lat, m_pos.m_lat - maxLat), 0.0);
        const double best = double(m_best);
        // Enough on its own: the bound is never below the latitude's part.
        if (latGap * kBoundScale >= best)
            return true;
        const double lonGap = std::max(std::max(minLon - m_pos.m_lon, m_pos.m_lon - maxLon), 0.0);
        if (std::max(latGap, lonGap * m_scaleLow) * kBoundScale >= best)
            return true;
        if (std::max(latGap, lonGap * m_scaleHigh) * kBoundScale < best)
            return false;
        if (!m_haveScale) {
            m_scale = LonScale(m_pos.m_lat);
            m_haveScale = true;
        }
        return std::max(latGap, lonGap * m_scale) * kBoundScale >= best;
    }

    // The smallest longitude scale within reach of a position at lat.
    static double LonScale(double lat)
    {
        return std::cos(std::min(std::fabs(lat) + 2.0 * double(kThSnapDist) / TLatLon::kEarthRadius,
                                 1.5707963267948966));
    }

    // The segment a-b from the k-th point of the path.
    void Segment(size_t k, const TLatLon& a, const TLatLon& b)
    {
        if (Far(std::min(a.m_lat, b.m_lat), std::max(a.m_lat, b.m_lat), std::min(a.m_lon, b.m_lon),
                std::max(a.m_lon, b.m_lon)))
            return;
        float t = 0.0f;
        const TLatLon foot = m_pos.GetFootPointExt(a, b, t);
        float d = foot.DistanceTo(m_pos);
        if (!(d < m_best))
            return;
        const float segCourse = a.CourseTo(b);
        if (m_course > kEpsilon) {
            const float delta = std::fabs(WrapCourseDiff(m_course - segCourse));
            if (delta > kThQuarterPi)
                d *= 10.0f;
            if (delta > kThHalfPi)
                d *= 10.0f;
        }
        if (d < m_best) {
            m_best = d;
            m_win = k;
            m_foot = foot;
            m_winCourse = segCourse;
            if (m_mayExit && d < kThExitDist && !m_path[k].m_inTunnel && !m_path[k + 1].m_inTunnel)
                m_out = true;
        }
    }

    // Every segment from `from` on (counted as when boxed): the rest of from's level-0 box, then
    // level by level the later boxes under the same box above, each passed over when far.
    void From(const TPathBoxes& boxes, size_t from)
    {
        const size_t segs = boxes.m_pts.size() - 1;
        if (from >= segs)
            return;
        size_t box = from / kBoxFan;
        Segments(boxes, from, std::min((box + 1) * kBoxFan, segs));
        // Mostly the rest of the path is out of reach as a whole.
        if (box + 1 >= boxes.m_rest.size() || BoxFar(boxes.m_rest[box + 1]))
            return;
        for (size_t level = 0; level + 1 < boxes.m_levels; ++level, box /= kBoxFan) {
            const TBox* row = boxes.m_boxes.begin() + boxes.m_levelStart[level];
            const size_t end = std::min((box / kBoxFan + 1) * kBoxFan, boxes.m_levelStart[level + 1] - boxes.m_levelStart[level]);
            for (size_t c = box + 1; c < end; ++c) {
                if (!BoxFar(row[c]))
                    Within(boxes, level, c);
            }
        }
    }

    // The segments under a box within reach: the boxes below it in turn, or its own segments.
    void Within(const TPathBoxes& boxes, size_t level, size_t box)
    {
        if (level == 0) {
            Segments(boxes, box * kBoxFan, std::min((box + 1) * kBoxFan, boxes.m_pts.size() - 1));
            return;
        }
        const TBox* row = boxes.m_boxes.begin() + boxes.m_levelStart[level - 1];
        const size_t end = std::min((box + 1) * kBoxFan, boxes.m_levelStart[level] - boxes.m_levelStart[level - 1]);
        for (size_t c = box * kBoxFan; c < end; ++c) {
            if (!BoxFar(row[c]))
                Within(boxes, level - 1, c);
        }
    }

    void Segments(const TPathBoxes& boxes, size_t from, size_t end)
    {
        const TLatLon* pts = boxes.m_pts.begin();
        for (size_t j = from; j < end; ++j) {
            // Most segments fail on the latitude alone, as in Far, without the call.
            const double minLat = std::min(pts[j].m_lat, pts[j + 1].m_lat);
            const double maxLat = std::max(pts[j].m_lat, pts[j + 1].m_lat);
            if (std::max(std::max(minLat - m_pos.m_lat, m_pos.m_lat - maxLat), 0.0) * kBoundScale >= double(m_best))
                continue;
            Segment(j - boxes.m_cut, pts[j], pts[j + 1]);
        }
    }

    static constexpr double kBoundScale = TLatLon::kEarthRadius * 0.99;
    const pz::deque<TLatLonB>& m_path;
    const TLatLon m_pos;
    const float m_course;
    // A good satellite position: a win off the tunnel and close enough ends the tunnel state.
    const bool m_mayExit;
    const double m_scaleLow, m_scaleHigh;
    double m_scale = 1.0;
    bool m_haveScale = false;
    float m_best = kThSnapDist;
    size_t m_win = SIZE_MAX;
    TLatLon m_foot;
    float m_winCourse = 0.0f;
    bool m_out = false;
};

void TunnelHandler::BoxPath()
{
    TPathBoxes& pb = m_pathBoxes;
    pb.Clear();
    const size_t n = m_path.size();
    if (n < 2)
        return;
    size_t total = 0, count = n - 1, levels = 0;
    do {
        count = (count + kBoxFan - 1) / kBoxFan;
        pb.m_levelStart[levels++] = total;
        total += count;
    } while (count > 1 && levels < kBoxLevels);
    pb.m_levelStart[levels] = total;
    pb.m_pts.resize(n);
    pb.m_boxes.resize(total);
    pb.m_rest.resize(pb.m_levelStart[1]);
    if (count > 1 || pb.m_pts.size() != n || pb.m_boxes.size() != total || pb.m_rest.size() != pb.m_levelStart[1]) {
        pb.Clear();
        return;
    }
    size_t i = 0;
    double minAbsLat = std::numeric_limits<double>::infinity(), maxAbsLat = -minAbsLat;
    for (const TLatLonB& p : m_path) {
        pb.m_pts[i++] = PathPoint(p);
        minAbsLat = std::min(minAbsLat, std::fabs(p.m_lat));
        maxAbsLat = std::max(maxAbsLat, std::fabs(p.m_lat));
    }
    // The longitude can decide only for a position within 200 m / 0.99 of the path's latitudes;
    // 1e-4 rad (637 m) beyond them covers that and the reach of the scale, and the factors cover
    // the cosine's last bit. Without a latitude the scale's whole range serves.
    pb.m_scaleLow = 0.0;
    pb.m_scaleHigh = 1.0;
    if (minAbsLat <= maxAbsLat) {
        pb.m_scaleLow = std::cos(std::min(maxAbsLat + 1e-4, 1.5707963267948966)) * (1.0 - 1e-12);
        pb.m_scaleHigh = std::min(std::cos(std::max(minAbsLat - 1e-4, 0.0)) * (1.0 + 1e-12), 1.0);
    }
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (i = 0; i < pb.m_levelStart[1]; ++i) {
        TBox& b = pb.m_boxes[i];
        b = TBox{inf, -inf, inf, -inf};
        // The segments from i * kBoxFan on: their points up to the last one's end.
        for (size_t k = i * kBoxFan, last = std::min((i + 1) * kBoxFan, n - 1); k <= last; ++k) {
            const TLatLon& p = pb.m_pts[k];
            // A box with an unordered coordinate in it holds everything: it never passes a segment over.
            if (std::isnan(p.m_lat) || std::isnan(p.m_lon)) {
                b = TBox{-inf, inf, -inf, inf};
                break;
            }
            b.Add(p.m_lat, p.m_lon);
        }
    }
    TBox rest{inf, -inf, inf, -inf};
    for (i = pb.m_levelStart[1]; i-- > 0;) {
        rest.Add(pb.m_boxes[i]);
        pb.m_rest[i] = rest;
    }
    for (size_t level = 1; level < levels; ++level) {
        const size_t below = pb.m_levelStart[level - 1], belowEnd = pb.m_levelStart[level];
        for (i = pb.m_levelStart[level]; i < pb.m_levelStart[level + 1]; ++i) {
            TBox& b = pb.m_boxes[i];
            b = TBox{inf, -inf, inf, -inf};
            const size_t first = below + (i - pb.m_levelStart[level]) * kBoxFan;
            for (size_t c = first; c < std::min(first + kBoxFan, belowEnd); ++c)
                b.Add(pb.m_boxes[c]);
        }
    }
    pb.m_levels = levels;
}

bool TunnelHandler::PathBoxed() const
{
    const TPathBoxes& pb = m_pathBoxes;
    const size_t n = m_path.size();
    if (pb.m_levels == 0 || pb.m_boxes.size() != pb.m_levelStart[pb.m_levels] ||
        pb.m_rest.size() != pb.m_levelStart[1] || n < 2 || pb.m_pts.size() - pb.m_cut != n)
        return false;
    const TLatLon& second = pb.m_pts[pb.m_cut + 1];
    const TLatLon& last = pb.m_pts[pb.m_pts.size() - 1];
    pz::deque<TLatLonB>::const_iterator at = m_path.begin();
    ++at;
    return at->m_lat == second.m_lat && at->m_lon == second.m_lon && m_path.back().m_lat == last.m_lat &&
           m_path.back().m_lon == last.m_lon;
}

void TunnelHandler::CutPath(size_t n)
{
    if (n == 0)
        return;
    m_path.erase(m_path.begin(), m_path.begin() + long(n));
    m_pathBoxes.m_cut += n;
}

void TunnelHandler::ResetAll()
{
    m_path.clear();
    m_pathBoxes.Clear();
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

    BoxPath();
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
        bool boxed = PathBoxed();
        if (!boxed) {
            BoxPath();
            boxed = PathBoxed();
        }
        const bool mayExit = fromGps && (speed > kEpsilon || horizontalAccuracy < kThExitAccuracy);
        TSnapScan scan(m_path, pos, course, mayExit, boxed ? m_pathBoxes.m_scaleLow : 0.0,
                       boxed ? m_pathBoxes.m_scaleHigh : 1.0);
        if (boxed) {
            const TPathBoxes& pb = m_pathBoxes;
            scan.Segment(0, PathPoint(m_path.front()), pb.m_pts[pb.m_cut + 1]);
            scan.From(pb, pb.m_cut + 1);
        } else {
            for (size_t k = 0; k + 1 < m_path.size(); ++k)
                scan.Segment(k, PathPoint(m_path[k]), PathPoint(m_path[k + 1]));
        }
        // Cut once at the winner: a cut at an earlier winner moves only that winner's first point,
        // which no later segment reads.
        if (scan.m_win != SIZE_MAX) {
            m_current.m_lat = scan.m_foot.m_lat;
            m_current.m_lon = scan.m_foot.m_lon;
            m_current.m_course = scan.m_winCourse;
            CutPath(scan.m_win);
            m_path.front().m_lat = scan.m_foot.m_lat;
            m_path.front().m_lon = scan.m_foot.m_lon;
            snapped = true;
            if (scan.m_out) {
                m_waitingValidGps = false;
                outOfTunnel = true;
            }
        }
    }

    if (!snapped) {
        float adv = float(dt) * kThAdvanceFactor * m_current.m_speed;
        while (m_path.size() >= 2) {
            const TLatLon p0 = PathPoint(m_path[0]), p1 = PathPoint(m_path[1]);
            const float len = p0.DistanceTo(p1);
            if (len < kEpsilon) {
                CutPath(1);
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
            CutPath(1);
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
