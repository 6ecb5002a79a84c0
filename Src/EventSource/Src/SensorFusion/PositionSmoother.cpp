/*
 * Hides the jumps of a corrected state by handing out an offset that starts at minus the
 * correction and fades linearly to zero within kSpread seconds. SetCorr starts a new fade and
 * GetCorr reads the offset for a channel. Corrections that are too large skip the fade.
 */
#include <EventSource/SensorFusion/PositionSmoother.h>

#include <EventSource/SensorFusion/Geodesy.h>

#include <Platform/Math/Trig.h>

#include <algorithm>
#include <iterator>

namespace esm {
namespace sf {

namespace {

constexpr double kSpread = 0.93;
// (75 m)^2: a position correction beyond it is applied at once.
constexpr double kSettledPosition2 = 5625.0;
constexpr double kSettledSpeed2 = 10.0;
constexpr double kSettledCourse2 = 1.1;

} // namespace

void PositionSmoother::Init()
{
    std::fill(std::begin(m_corrections), std::end(m_corrections), 0.0);
    m_correctionTime = 0.0;
    m_positionSettled = m_speedSettled = m_courseSettled = false;
}

double PositionSmoother::Phase(double t, unsigned channel) const
{
    const bool settled = channel == eLatitude || channel == eLongitude ? m_positionSettled
                         : channel == eSpeed                          ? m_speedSettled
                         : channel == eCourse                         ? m_courseSettled
                                                                      : false;
    // A settled channel reports the fade as finished, which makes its offset zero. Altitude has no
    // such flag and always fades.
    return settled ? kSpread : std::min(std::max(t - m_correctionTime, 0.0), kSpread);
}

void PositionSmoother::SetCorr(double t, double dLat, double dLon, double dAlt, double dSpeed, double dCourse)
{
    const double incoming[eChannels] = {dLat, dLon, dAlt, dSpeed, dCourse};
    for (unsigned i = 0; i < eChannels; ++i) {
        const double c = m_corrections[i];
        // Whatever is left of the previous fade joins the new one. A speed correction of 2 is half
        // done after 0.465 s, so carried is -1, and an incoming 1 is stored as 2. Phase still
        // needs the old time and flags here, so both are updated after the loop.
        double carried = Phase(t, i) * c / kSpread - c;
        if (i >= eAltitude)
            carried = static_cast<float>(carried);
        m_corrections[i] = incoming[i] - carried;
    }
    m_correctionTime = t;

    const double c0 = m_corrections[eLatitude], c1 = m_corrections[eLongitude];
    const double north = kEarthRadius * c0;
    const double east = pz::Trig<double>::cos(c0, pz::Trig<double>::eFast) * kEarthRadius * c1;
    // A large position correction settles speed and course too; the checks below can only add to
    // that.
    m_positionSettled = m_speedSettled = m_courseSettled = north * north + east * east > kSettledPosition2;
    if (m_corrections[eSpeed] * m_corrections[eSpeed] > kSettledSpeed2)
        m_speedSettled = true;
    if (m_corrections[eCourse] * m_corrections[eCourse] > kSettledCourse2)
        m_courseSettled = true;
}

double PositionSmoother::GetCorr(double t, unsigned channel) const
{
    if (channel >= eChannels)
        return 0.0;
    const double c = m_corrections[channel];
    return Phase(t, channel) * c / kSpread - c;
}

} // namespace sf
} // namespace esm
