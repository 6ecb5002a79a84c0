#include <EventSource/SensorFusion/GpsHistory.h>

#include <EventSource/SensorFusion/Geodesy.h>

#include <algorithm>
#include <cmath>

namespace esm {
namespace sf {

namespace {
constexpr std::size_t kMaxFixes = 4;
constexpr float kGravity = 9.8067f;
constexpr double kMotionAge = 6.66;
constexpr float kPiF = 3.14159265f;

bool Known(float speed) { return speed > -1e-5f; }
bool KnownAzimuth(float azimuth) { return azimuth > 1e-5f; }
float Larger(float a, float b) { return std::fabs(a) >= std::fabs(b) ? a : b; }

// Below walking-to-driving speeds a course flip of half a turn between fixes is noise, not a
// turn: the rate is brought back into [-2, 2] by steps of pi. A huge rate (azimuths beyond the
// wrapping range, or fixes a few microseconds apart) would take millions of float steps, or for
// ever once a step no longer changes the value, so there the steps are counted at once.
float FoldTurnRate(float rate)
{
    if (std::fabs(rate) > 1000.0f) {
        const double steps = std::ceil((std::fabs(double(rate)) - 2.0) / kPiF);
        return static_cast<float>(rate > 0 ? rate - steps * kPiF : rate + steps * kPiF);
    }
    while (rate > 2.0f)
        rate -= kPiF;
    while (rate < -2.0f)
        rate += kPiF;
    return rate;
}
} // namespace

void GpsHistory::ResetData()
{
    ResetShortWindow(m_fixes);
    m_oldestTime = -0.5;
    m_valid = false;
    m_longitudinalAcc = m_lateralAcc = m_turnRate = m_displacementSpeed = 0.0f;
}

void GpsHistory::PushNewData(double t, double lat, double lon, double speed, double azimuth)
{
    m_valid = false;
    if (!m_fixes.empty() && m_fixes.back().time > t)
        return;
    if (!CoordinatesInBounds(lat, lon))
        return;
    const std::size_t before = m_fixes.size();
    m_fixes.push_back(GpsHistoryElement{t, lat, lon, speed > -1e-5 ? static_cast<float>(speed) : -1.0f,
                                        azimuth > 1e-5 ? static_cast<float>(azimuth) : -1.0f});
    if (m_fixes.size() == before)
        return;
    while (m_fixes.size() > kMaxFixes)
        m_fixes.erase(m_fixes.begin());

    // The lateral acceleration keeps its value when too few fixes follow.
    m_longitudinalAcc = m_turnRate = m_displacementSpeed = 0.0f;
    m_oldestTime = m_fixes.front().time;

    const std::size_t n = m_fixes.size();
    if (n < 2)
        return;
    const GpsHistoryElement& e0 = m_fixes[n - 1];
    const GpsHistoryElement& e1 = m_fixes[n - 2];
    const float dt1 = static_cast<float>(e0.time - e1.time);
    if (dt1 < 1e-5f)
        return;
    m_valid = true;

    const float X = e0.speed, W = e1.speed, Z = n >= 3 ? m_fixes[n - 3].speed : -1.0f;
    if (!Known(X)) {
        m_valid = false;
    } else {
        float acc = 0.0f;
        const bool knownW = Known(W), knownZ = Known(Z);
        const float a2 = (X - W) / dt1;
        if (knownW && !knownZ) {
            acc = a2;
        } else if (knownZ) {
            const float a1 = (X - Z) / static_cast<float>(e0.time - m_fixes[n - 3].time);
            acc = knownW ? Larger(a1, a2) : a1;
        } else {
            m_valid = false;
        }
        m_longitudinalAcc = std::fabs(acc) > kGravity ? 0.0f : acc;
    }

    // Pairs of the newest fix with older ones: (e0, e1) and (e0, e2) for up to three fixes,
    // (e0, e2) and (e0, e3) for four.
    const float Y = e0.azimuth;
    float rate = 0.0f;
    if (!KnownAzimuth(Y)) {
        m_valid = false;
    } else {
        const std::size_t first = n == 4 ? n - 3 : n - 2;
        const std::size_t second = n >= 3 ? 0 : n; // n: no second pair
        bool any = false;
        for (std::size_t i : {first, second}) {
            if (i >= n || !KnownAzimuth(m_fixes[i].azimuth))
                continue;
            const float span = static_cast<float>(e0.time - m_fixes[i].time);
            const float r = WrapAngleDifference(Y - m_fixes[i].azimuth) / span;
            rate = any ? Larger(rate, r) : r;
            any = true;
        }
        if (!any)
            m_valid = false;
        else if (std::fabs(rate) > 2.0f && (X < 5.0f || W < 5.0f))
            rate = FoldTurnRate(rate);
    }
    m_turnRate = rate;

    if (Known(Z))
        m_lateralAcc = rate * (Known(W) ? std::min(W, Z) : Z);
    else
        m_lateralAcc = Known(W) ? rate * W : 0.0f;

    m_displacementSpeed = DistanceBetween(e0.latitude, e0.longitude, e1.latitude, e1.longitude) / dt1;
}

bool GpsHistory::AssessMotion(double now, float& acc, float& lat, float& turn) const
{
    if (now - m_oldestTime > kMotionAge) {
        acc = lat = turn = 0.0f;
        return false;
    }
    acc = m_longitudinalAcc;
    lat = m_lateralAcc;
    turn = m_turnRate;
    return m_valid;
}

float GpsHistory::GetLatestGPSSpeed() const { return m_fixes.empty() ? -1.0f : m_fixes.back().speed; }

float GpsHistory::GetLatestGPSAzimuth() const
{
    const std::size_t n = m_fixes.size();
    if (n == 0)
        return 0.0f;
    if (n >= 2 && m_fixes[n - 2].azimuth > 0.01f)
        return m_fixes[n - 2].azimuth;
    return m_fixes[n - 1].azimuth;
}

} // namespace sf
} // namespace esm
