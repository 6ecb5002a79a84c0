/*
 * Keeps about five seconds of three-axis samples in time order and returns their average around a
 * requested time. PushData keeps the order even for late samples, because GetData relies on it for
 * its binary search and takes each sample as the value over the interval that ends at it.
 */
#include <EventSource/SensorFusion/InertialHistory.h>

#include <algorithm>

namespace esm {
namespace sf {

namespace {
constexpr double kInertialSpan = 5.0;
constexpr double kHalfWindow = 0.335;
} // namespace

void InertialHistory::PushData(double t, double x, double y, double z)
{
    if (t < 1e-5)
        return;
    const InertialElement e{t, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    if (m_elements.empty() || t > m_elements.back().time) {
        m_elements.push_back(e);
    } else {
        if (t < m_elements.back().time - kInertialSpan)
            return;
        // Late samples are rare and land near the end: search from there.
        auto pos = m_elements.end();
        // A sample with an equal time goes behind the existing one; its interval then has no
        // length and carries no weight in GetData.
        while (pos != m_elements.begin() && (pos - 1)->time > t)
            --pos;
        m_elements.insert(pos, e);
    }
    while (!m_elements.empty() && m_elements.front().time < t - kInertialSpan)
        m_elements.erase(m_elements.begin());
}

bool InertialHistory::GetData(double t, float& x, float& y, float& z) const
{
    x = y = z = 0.0f;
    if (t < 1e-5 || m_elements.empty())
        return false;
    const InertialElement& first = m_elements.front();
    const InertialElement& last = m_elements.back();
    const InertialElement* pick = nullptr;
    // Times at or beyond the ends get the end sample, without extrapolation. A single element
    // matches one of these tests too, so the search below has at least two.
    if (t < first.time + 1e-5)
        pick = &first;
    else if (t > last.time - 1e-5)
        pick = &last;
    if (pick) {
        x = pick->x;
        y = pick->y;
        z = pick->z;
        return true;
    }

    const double from = std::max(t - kHalfWindow, first.time);
    const double to = std::min(t + kHalfWindow, last.time);
    // The first interval that ends after the window start.
    std::size_t lo = 1, hi = m_elements.size() - 1;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (m_elements[mid].time <= from)
            lo = mid + 1;
        else
            hi = mid;
    }
    double weight = 0.0, sx = 0.0, sy = 0.0, sz = 0.0;
    // With samples at 1.0, 1.2 and 1.4 and t = 1.2, the window is clipped to 1.0 to 1.4. The last
    // two samples weigh 0.2 each, and the first merely marks where an interval starts.
    for (std::size_t i = lo; i < m_elements.size() && m_elements[i - 1].time < to; ++i) {
        const InertialElement& e = m_elements[i];
        const double overlap = std::min(e.time, to) - std::max(m_elements[i - 1].time, from);
        if (overlap <= 0.0)
            continue;
        weight += overlap;
        sx += overlap * e.x;
        sy += overlap * e.y;
        sz += overlap * e.z;
    }
    if (weight < 1e-5) {
        x = last.x;
        y = last.y;
        z = last.z;
        return true;
    }
    x = static_cast<float>(sx / weight);
    y = static_cast<float>(sy / weight);
    z = static_cast<float>(sz / weight);
    return true;
}

} // namespace sf
} // namespace esm
