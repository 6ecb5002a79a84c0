/*
 * Computes the altitude along a flight from its progress t, 0 at the start and 1 at the end:
 * FlyInit fixes the arc, end altitudes and peak, GetAltitude evaluates them, and FlyTerminate ends
 * the flight.
 */
#include <Sphere/CGetAltitude.h>

#include <algorithm>
#include <cmath>

namespace {
const double kArcPi = 3.14159265358979323846;
const double kArcEarthRadiusM = 6371000.0;
const double kArcAngleSlack = 1e-9;
// About 10 km of arc: below it the flight only blends the end altitudes.
const double kStaticArcRad = 0.00157;
} // namespace

void CGetAltitude::ResetValues()
{
    // A negative arc marks that no flight is set up; GetAltitude and FlyTerminate then return
    // false.
    m_arcAngleRad = -1.0;
    m_startAltitude = 0.0;
    m_endAltitude = 0.0;
    m_maxAltitude = 2000000.0;
}

bool CGetAltitude::FlyInit(double arcAngleRad, double startAltitude, double endAltitude, double maxAltitude)
{
    ResetValues();
    // Written as negated ranges so that NaN is refused too.
    if (!(m_distanceFactor >= 1.0 && m_distanceFactor <= 3.0))
        return false;
    if (!(arcAngleRad >= -kArcAngleSlack && arcAngleRad <= kArcPi + kArcAngleSlack))
        return false;
    m_arcAngleRad = std::min(std::max(arcAngleRad, 0.0), kArcPi);
    m_startAltitude = startAltitude;
    m_endAltitude = endAltitude;
    // An arc of 1 radian with factor 1 peaks at 6,371,000 / 2 = 3,185,500 m. The next line lifts
    // the peak to the higher end altitude if needed.
    const double byArc = std::min(m_arcAngleRad * kArcEarthRadiusM / (2.0 * m_distanceFactor), maxAltitude);
    m_maxAltitude = std::max(std::max(byArc, startAltitude), endAltitude);
    return true;
}

bool CGetAltitude::FlyTerminate()
{
    if (!(m_arcAngleRad >= -kArcAngleSlack))
        return false;
    ResetValues();
    return true;
}

void CGetAltitude::GetAltitude_StaticPos(double t, double& altitude)
{
    // Cosine easing: a quarter of the way in, about 15% of the height difference is covered.
    altitude = m_startAltitude + (1.0 - std::cos(t * kArcPi)) / 2.0 * (m_endAltitude - m_startAltitude);
}

void CGetAltitude::GetAltitude_Pan(double t, double& altitude)
{
    const double a = (t - 0.5) * kArcPi;
    const double base = (1.0 - t) * m_startAltitude + t * m_endAltitude + (m_startAltitude + m_endAltitude) * std::cos(a);
    altitude = (1.0 / std::cosh(a * a * a) - m_panOffset) * (m_maxAltitude - base) + base;
}

bool CGetAltitude::GetAltitude(double t, double& altitude)
{
    if (m_arcAngleRad < -kArcAngleSlack) {
        altitude = 0.0;
        return false;
    }
    if (m_arcAngleRad < kStaticArcRad)
        GetAltitude_StaticPos(t, altitude);
    else
        GetAltitude_Pan(t, altitude);
    // The pan curve need not meet the end altitudes exactly, so neither end may fall below its
    // own.
    if (t < 1e-9)
        altitude = std::max(altitude, m_startAltitude);
    if (t > 0.999999999)
        altitude = std::max(altitude, m_endAltitude);
    altitude = std::min(altitude, m_maxAltitude);
    return true;
}
