/*
 * Decides from altitude, speed and height above the mapped ground whether the device is flying.
 * Update takes raw states one by one, keeps the last usable altitude and speed, raises the flag at
 * once on extreme values, and periodically lets DoDetection compare the altitude with the
 * elevation profile of a nearby link. DoDetection can set or clear the flag, or leave it as it was
 * when the evidence is unclear.
 */
#include <EventSource/MapMatching/AirplaneModeHandler.h>

#include <EventSource/MapMatching/MapDataHandler.h>

#include <cmath>

namespace esm {
namespace mm {

void AirplaneModeHandler::Update(const RawState& raw)
{
    if (raw.m_time < -double(kEpsilon) || raw.m_pos.IsNull())
        return;
    if (std::fabs(raw.m_altitude) > kEpsilon)
        m_altitude = raw.m_altitude;
    if (raw.m_speed > -kEpsilon)
        m_speed = raw.m_speed;
    if (raw.m_altitude > 5000.0f || raw.m_speed > 80.0f)
        m_isAirplane = true;
    // A clear verdict holds for 300 s. After an unclear one the stored time is set 240 s back, so
    // the next try comes once 60 s have passed: failing at 1000 stores 760, and at 1061 the
    // difference exceeds 300.
    if (raw.m_time - m_lastCheckTime > 300.0) {
        if (DoDetection(raw, m_isAirplane))
            m_lastCheckTime = raw.m_time;
        else
            m_lastCheckTime = raw.m_time - 300.0 + 60.0;
    }
}

bool AirplaneModeHandler::DoDetection(const RawState& raw, bool& isAirplane)
{
    if (!m_mapDataHandler || !m_mapDataHandler->IsInitialized())
        return false;
    MapDataHandler::TLinks links;
    m_mapDataHandler->GetNearbyLinks(raw.m_pos, 100, links, false);
    if (links.empty())
        m_mapDataHandler->GetNearbyLinks(raw.m_pos, 500, links, false);
    if (links.empty())
        return false;

    float best = 500.0f;
    float ground = 0.0f;
    for (const auto& entry : links) {
        const pz::shared_ptr<TLink>& link = entry.second;
        if (!link || link->m_linkId == TLink::kNoLink || link->m_points.size() < 2)
            continue;
        // The profile speaks in percent of the whole link, so the foot point is placed by the
        // length before its segment plus its share of the segment.
        const float linkLen = link->GetLength();
        pz::shared_ptr<MapDataHandler::TProfile> profile;
        float before = 0.0f;
        for (size_t i = 0; i + 1 < link->m_points.size(); ++i) {
            const TLatLon a = link->m_points[i].toRad();
            const TLatLon b = link->m_points[i + 1].toRad();
            const float segLen = a.DistanceTo(b);
            float f = 0.0f;
            const TLatLon foot = raw.m_pos.GetFootPointExt(a, b, f);
            const float d = raw.m_pos.DistanceTo(foot);
            // best moves only when a profile covers the foot point, so a closer link without
            // elevation data cannot displace a farther one that has it.
            if (d < best) {
                if (!profile)
                    profile = m_mapDataHandler->GetElevationProfile((unsigned long)(link->m_linkId));
                // With 50 m before the segment and the foot halfway along its 100 m, a 200 m link
                // gives 50 percent.
                const float p = linkLen > kEpsilon ? 100.0f * (before + f * segLen) / linkLen : 0.0f;
                if (profile && profile->size() >= 2) {
                    for (size_t k = 0; k + 1 < profile->size(); ++k) {
                        const float xk = (*profile)[k].first, xn = (*profile)[k + 1].first;
                        if (xk < p + kEpsilon && xn > p - kEpsilon) {
                            const float u = (p - xk) / (xn - xk);
                            best = d;
                            ground = (1.0f - u) * (*profile)[k].second + u * (*profile)[k + 1].second;
                            break;
                        }
                    }
                }
            }
            before += segLen;
        }
    }
    // A ground height near zero counts as unknown. Between the two verdicts, say 300 m above
    // ground, nothing is decided and the flag stays.
    if (best < 499.0f && std::fabs(ground) > kEpsilon) {
        const float h = m_altitude - ground;
        if (std::fabs(h) < 75.0f && m_speed < 40.0f) {
            isAirplane = false;
            return true;
        }
        if (h > 575.0f && m_speed > 10.0f) {
            isAirplane = true;
            return true;
        }
    }
    return false;
}

} // namespace mm
} // namespace esm
