/*
 * Keeps a short, time-ordered run of weighted vector samples and condenses it into a recent mean,
 * an older mean and a per-axis variance. Each stored push trims the window and recomputes all
 * three from the samples left, so no running sums can drift. Ages count back from the newest
 * sample, not from a clock.
 */
#include <EventSource/SensorFusion/SensorHistory.h>

#include <cmath>

namespace esm {
namespace sf {

namespace {
constexpr double kWindowSpan = 2.5;
constexpr double kRecentAge = 1.0;
constexpr double kOlderFrom = 1.25;
constexpr double kOlderTo = 2.25;
} // namespace

void SensorHistory::ResetData() { m_samples.clear(); }

void SensorHistory::PushData(double t, float weight, const pz::Vec3<float>& v)
{
    // Ages and front trimming rely on ascending times, so a step backwards restarts the history;
    // equal times are kept.
    if (!m_samples.empty() && t < m_samples.back().time)
        m_samples.clear();
    const std::size_t before = m_samples.size();
    m_samples.push_back(SensorHistoryElement{t, weight, v});
    // When nothing was stored, the earlier results stay, and back() is not called on a possibly
    // empty history.
    if (m_samples.size() == before)
        return;
    while (m_samples.back().time - m_samples.front().time > kWindowSpan)
        m_samples.erase(m_samples.begin());

    const double newest = m_samples.back().time;
    float recentWeight = 0.0f, olderWeight = 0.0f;
    pz::Vec3<float> recentSum, olderSum;
    for (const SensorHistoryElement& e : m_samples) {
        const double age = newest - e.time;
        if (age <= kRecentAge) {
            recentWeight += e.weight;
            recentSum = recentSum + e.value * e.weight;
        } else if (age > kOlderFrom && age <= kOlderTo) {
            olderWeight += e.weight;
            olderSum = olderSum + e.value * e.weight;
        }
    }

    if (recentWeight < 1e-5f) {
        m_recentMean = m_samples.back().value;
        m_variance = pz::Vec3<float>();
    } else {
        m_recentMean = recentSum / recentWeight;
        double s1[3] = {0, 0, 0}, s2[3] = {0, 0, 0};
        for (const SensorHistoryElement& e : m_samples) {
            if (newest - e.time > kRecentAge || e.weight <= 1e-5f)
                continue;
            const double d[3] = {double(e.value.x) - m_recentMean.x, double(e.value.y) - m_recentMean.y,
                                 double(e.value.z) - m_recentMean.z};
            for (int i = 0; i < 3; ++i) {
                s1[i] += e.weight * d[i];
                s2[i] += e.weight * d[i] * d[i];
            }
        }
        // Weighted variance is (W*s2 - s1*s1) / W^2: values 1 and 3 at weight 1 give (2*2 - 0) / 4
        // = 1.
        const float w2 = recentWeight * recentWeight;
        float var[3];
        for (int i = 0; i < 3; ++i)
            var[i] = static_cast<float>(std::fabs(s2[i] * recentWeight - s1[i] * s1[i]) / w2);
        m_variance = pz::Vec3<float>(var[0], var[1], var[2]);
    }

    m_olderMean = olderWeight < 1e-5f ? m_samples.front().value : olderSum / olderWeight;
}

} // namespace sf
} // namespace esm
