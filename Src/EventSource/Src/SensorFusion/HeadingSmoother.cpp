/*
 * Averages the last kWindow headings, given in degrees, as unit vectors, so that 350 and 10
 * average to north and not to 180. Running sums follow the samples in and out of the window.
 */
#include <EventSource/HeadingSmoother.h>

#include <cmath>

namespace esm {
namespace sf {

HeadingSmoother::HeadingSmoother()
{
    m_window.reserve(kWindow);
}

void HeadingSmoother::Reset()
{
    // m_heading survives, so a non-finite reading right after a reset still returns the last
    // result.
    m_window.clear();
    m_sumSin = m_sumCos = 0.0f;
    m_replaced = 0;
}

float HeadingSmoother::Update(float headingDegrees)
{
    if (!std::isfinite(headingDegrees))
        return m_heading;
    if (m_window.size() >= kWindow) {
        m_sumSin -= m_window.front().first;
        m_sumCos -= m_window.front().second;
        m_window.erase(m_window.begin());
        ++m_replaced;
    }
    const float radians = static_cast<float>(static_cast<double>(headingDegrees) * 0.017453292519943295);
    const float s = static_cast<float>(std::sin(static_cast<double>(radians)));
    const float c = static_cast<float>(std::cos(static_cast<double>(radians)));
    const std::size_t before = m_window.size();
    m_window.push_back(pz::pair<float, float>(s, c));
    // Out of memory before the first sample: nothing to average.
    if (m_window.size() == before)
        return m_heading;
    // Adding and subtracting floats leaves rounding errors in the sums, so they are rebuilt after
    // kWindow replacements. The new sample is already in the window and must not be added again.
    if (m_replaced >= kWindow) {
        m_replaced = 0;
        m_sumSin = m_sumCos = 0.0f;
        for (const pz::pair<float, float>& pair : m_window) {
            m_sumSin += pair.first;
            m_sumCos += pair.second;
        }
    } else {
        m_sumSin += s;
        m_sumCos += c;
    }
    const float n = static_cast<float>(m_window.size());
    const float mean = static_cast<float>(std::atan2(static_cast<double>(m_sumSin / n), static_cast<double>(m_sumCos / n)));
    float degrees = static_cast<float>(static_cast<double>(mean) * 57.29577951308232);
    // atan2 gives -180 to 180: -10 becomes 350.
    if (degrees < 0.0f)
        degrees += 360.0f;
    else if (degrees > 360.0f)
        degrees -= 360.0f;
    m_heading = degrees;
    return degrees;
}

} // namespace sf
} // namespace esm
