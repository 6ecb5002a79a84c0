#pragma once
// Stand-in for the heading smoother of sensor fusion until it lands here: an exponential average
// of the headings taken on the unit circle, so that 359 and 1 degrees smooth to 0, not to 180.
// Its owner replaces the body in this file.
#include <cmath>

namespace esm {
namespace sf {

class HeadingSmoother {
public:
    // Feeds one compass heading, degrees.
    void Update(float headingDeg)
    {
        const double a = double(headingDeg) * kPi / 180.0;
        if (!m_fed) {
            m_x = std::cos(a);
            m_y = std::sin(a);
            m_fed = true;
        } else {
            m_x += kWeight * (std::cos(a) - m_x);
            m_y += kWeight * (std::sin(a) - m_y);
        }
    }
    // The smoothed heading in [0, 360); 0 before the first heading.
    double GetHeading() const
    {
        if (!m_fed)
            return 0.0;
        double deg = std::atan2(m_y, m_x) * 180.0 / kPi;
        return deg < 0 ? deg + 360.0 : deg;
    }

private:
    static constexpr double kPi = 3.14159265358979323846;
    // The share of a new heading: steady enough against a shaking compass, quick enough to turn.
    static constexpr double kWeight = 0.3;
    double m_x = 1.0, m_y = 0.0;
    bool m_fed = false;
};

} // namespace sf
} // namespace esm
