#include <EventSource/SensorFusion/OrientationHistory.h>

#include <cstddef>

namespace esm {
namespace sf {

namespace {
constexpr double kMaxWeight = 2.5;
// A window is trimmed only once it exceeds its upper limit, and then down to the lower one, so
// that the deque does not move on every sample.
constexpr std::size_t kShortAbove = 35, kShortKeep = 30;
constexpr std::size_t kLongAbove = 32772, kLongKeep = 32767;
} // namespace

void OrientationHistory::ResetAngleData()
{
    // The short window's nodes are kept; a long window grows as it must.
    ResetShortWindow(m_data);
    m_weightedSum = m_squaredSum = m_weightSum = 0.0;
    m_mean = 0.0f;
    m_noise = 2000.0f;
}

void OrientationHistory::RemoveOldest(std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        const AngleHistoryElement& e = m_data[i];
        const double wa = e.weight * e.angle;
        m_weightSum -= e.weight;
        m_weightedSum -= wa;
        m_squaredSum -= wa * wa;
    }
    m_data.erase(m_data.begin(), m_data.begin() + static_cast<std::ptrdiff_t>(n));
}

bool OrientationHistory::PushAngleData(float angle, float weight, bool shortWindow)
{
    if (!(weight > 1e-5f))
        return true;
    const double w = weight > kMaxWeight ? kMaxWeight : double(weight);
    const double wa = w * double(angle);
    m_weightSum += w;
    m_weightedSum += wa;
    m_squaredSum += wa * wa;
    m_data.push_back(AngleHistoryElement{double(angle), w});
    const std::size_t above = shortWindow ? kShortAbove : kLongAbove;
    const std::size_t keep = shortWindow ? kShortKeep : kLongKeep;
    if (m_data.size() > above)
        RemoveOldest(m_data.size() - keep);
    if (m_weightSum > 1e-5) {
        m_mean = static_cast<float>(m_weightedSum / m_weightSum);
        m_noise = static_cast<float>(m_squaredSum - double(m_mean) * m_weightedSum);
        if (m_noise < 1e-9f)
            m_noise = -m_noise;
    }
    return true;
}

bool OrientationHistory::GetAngleData(float& angle, float& noise) const
{
    angle = m_mean;
    noise = m_noise;
    return m_weightSum > 5.0;
}

} // namespace sf
} // namespace esm
