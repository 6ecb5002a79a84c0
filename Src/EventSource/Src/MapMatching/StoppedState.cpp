#include <EventSource/MapMatching/StoppedState.h>

#include <cmath>

namespace esm {
namespace mm {

namespace {

constexpr double kStMinStepS = 0.05;
constexpr double kStWindowS = 0.67;
constexpr size_t kStMinSamples = 3, kStKeptSamples = 2;
constexpr float kStStillM = 0.1f;
constexpr double kStHalfPi = 1.5707963267948966;

} // namespace

void StoppedState::UpdateStoppedFlag(TLatLon pos, float course, double time)
{
    m_stopped = false;
    if (time < double(kEpsilon) || !pos.CoordinatesValid())
        return;
    if (!m_history.empty() && time < m_history.back().m_time + kStMinStepS)
        return;
    TLatLonT sample;
    sample.m_pos = pos;
    sample.m_time = time;
    m_history.push_back(sample);
    if (m_history.size() < kStMinSamples)
        return;
    while (m_history.size() > kStKeptSamples && m_history.back().m_time - m_history.front().m_time > kStWindowS)
        m_history.erase(m_history.begin());
    const TLatLon& newest = m_history.back().m_pos;
    for (size_t i = 0; i + 1 < m_history.size(); ++i) {
        const TLatLon& p = m_history[i].m_pos;
        if (p.DistanceTo(newest) <= kStStillM)
            continue;
        // Moved forward from this sample to the newest: no standstill.
        if (std::fabs(double(WrapCourseDiff(p.CourseTo(newest) - course))) < kStHalfPi)
            return;
    }
    m_stopped = true;
}

} // namespace mm
} // namespace esm
