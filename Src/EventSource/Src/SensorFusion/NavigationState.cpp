/*
 * Dead-reckons position, altitude, speed, pitch and course from accelerations and turn rates, one
 * time step at a time. UpdateTimestep sets the step that the Update methods multiply their rates
 * by, so it has to run before them. Each quantity passes through a four-entry increment history
 * that smooths its advance. Most state exists twice: ApplyCorrections changes only the first copy,
 * while the copies with suffix 2 follow the integration without that jump. LimitSpeedAndAngles
 * then brings the results back into range.
 */
#include <EventSource/SensorFusion/NavigationState.h>

#include <Platform/Math/Trig.h>

#include <algorithm>
#include <iterator>
#include <cmath>

namespace esm {
namespace sf {

namespace {

using TrigF = pz::Trig<float>;
using TrigD = pz::Trig<double>;

// Below this turn rate the arc formula divides by a vanishing w^2; the straight step is exact
// enough there.
constexpr float kMinTurnRate = 0.0175f;
constexpr float kPitchLimit = 0.43f;
constexpr float kSpeedLimit = 75.0f;

// Shifts the new increment into the history and returns the Simpson-weighted advance.
template <class T> T SimpsonStep(T (&q)[4], T increment)
{
    // The weights 1, 2, 2, 1 over 6 spread an increment across four calls without losing any of
    // it. After zeroed histories, a constant increment of 6 yields 1, 3, 5 and then 6 per call.
    q[0] = q[1];
    q[1] = q[2];
    q[2] = q[3];
    q[3] = increment;
    return (q[0] + T(2) * q[1] + T(2) * q[2] + q[3]) / T(6);
}

} // namespace

void NavigationState::IntegratorInit()
{
    // Old increments would otherwise keep leaking into the next three steps.
    std::fill(std::begin(m_latIncrements), std::end(m_latIncrements), 0.0);
    std::fill(std::begin(m_lonIncrements), std::end(m_lonIncrements), 0.0);
    std::fill(std::begin(m_altIncrements), std::end(m_altIncrements), 0.0f);
    std::fill(std::begin(m_speedIncrements), std::end(m_speedIncrements), 0.0f);
    std::fill(std::begin(m_pitchIncrements), std::end(m_pitchIncrements), 0.0f);
    std::fill(std::begin(m_courseIncrements), std::end(m_courseIncrements), 0.0f);
}

void NavigationState::UpdateTimestep(double previous, double now)
{
    const float step = static_cast<float>(now - previous);
    // A negative previous time means there was no earlier sample. That case, a step backwards and
    // a gap above 15 s all give a zero step, so the rates contribute nothing instead of causing a
    // jump.
    m_timestep = previous < -1e-5 || step < 1e-5f || step > 15.0f ? 0.0f : step;
}

bool NavigationState::IsQuasiStationary() const { return std::fabs(m_speed) < 0.55f; }

bool NavigationState::CoordinatesValid() const
{
    return m_position.ValidCoordinates() && m_position.CoordinatesInBounds();
}

float NavigationState::GetBestSpeed(const NavigationState& a, const NavigationState& b)
{
    // Between 15 and 35 the result blends linearly, so there is no jump at either end: at 25 both
    // states weigh one half.
    if (a.m_speed < 15.0f)
        return a.m_speed2;
    if (a.m_speed > 35.0f)
        return b.m_speed2;
    const float w = (a.m_speed - 15.0f) / 20.0f;
    return w * b.m_speed2 + (1.0f - w) * a.m_speed2;
}

void NavigationState::ApplyCorrections(double dLat, double dLon, double dAlt, double dSpeed, double dPitch,
                                       double dCourse)
{
    // Corrections are subtracted, so they must be given as estimate minus truth.
    m_position.latitude -= dLat;
    m_position.longitude -= dLon;
    m_altitude = static_cast<float>(m_altitude - dAlt);
    m_speed = static_cast<float>(m_speed - dSpeed);
    m_pitch = static_cast<float>(m_pitch - dPitch);
    m_course = static_cast<float>(m_course - dCourse);
}

void NavigationState::CopyLatLonAltFrom(const NavigationState& s)
{
    m_position = m_position2 = s.m_position2;
    m_altitude = m_altitude2 = s.m_altitude2;
}

bool NavigationState::PhoneOrientationChanged(float referenceSpeed, float longitudinalAcceleration) const
{
    // A large speed disagreement with almost no forward acceleration to explain it suggests the
    // integration ran along the wrong axis.
    return std::fabs(m_speed - referenceSpeed) > 15.0f && std::fabs(longitudinalAcceleration) < 0.2f;
}

void NavigationState::UpdatePitch(float pitchRate)
{
    m_pitch += SimpsonStep(m_pitchIncrements, pitchRate * m_timestep);
    m_pitch2 = m_pitch;
}

void NavigationState::UpdateSpeedAndAzimuth(bool rebound, float acceleration, float turnRate)
{
    // At low speed a rebound stops the first copy at once, while the second fades by a fifth per
    // call: 2, 1.6, 1.28.
    if (rebound && m_speed < 2.5f) {
        m_speed = 0.0f;
        m_speed2 *= 0.8f;
    } else {
        const float dv = SimpsonStep(m_speedIncrements, acceleration * m_timestep);
        m_speed += dv;
        m_speed2 += dv;
    }
    const float dc = SimpsonStep(m_courseIncrements, turnRate * m_timestep);
    m_course += dc;
    m_course2 += dc;
}

void NavigationState::UpdatePosition(bool move, bool usePitch, float a, float w)
{
    const float dt = m_timestep;
    const float v = m_speed;
    const float d = v * dt;
    // Written as a negation so that a NaN distance is rejected along with zero and negative ones.
    if (!move || !(d > 1e-5f))
        return;
    const float altIncrement = TrigF::sin(m_pitch2, TrigF::eFast) * d;
    const float cosTheta = usePitch ? TrigF::cos(m_pitch2, TrigF::eFast) : 1.0f;
    // The arc formula takes course and speed as they stand at the start of the step and derives
    // the end values itself from w and a.
    const float psi = m_course;
    double north, east;
    if (std::fabs(w) < kMinTurnRate) {
        const double along = cosTheta * d / kEarthRadius;
        north = along * TrigF::cos(psi, TrigF::eFast);
        east = along * TrigF::sin(psi, TrigF::eFast);
    } else {
        const float s0 = TrigF::sin(psi, TrigF::eFast), c0 = TrigF::cos(psi, TrigF::eFast);
        const float s1 = TrigF::sin(psi + w * dt, TrigF::eFast), c1 = TrigF::cos(psi + w * dt, TrigF::eFast);
        const double k = cosTheta / (double(w * w) * kEarthRadius);
        const float D = w * (v + a * dt);
        // This is the exact integral of (v + a t) cos(psi + w t) over the step, and the next line
        // is its sine counterpart. Dividing by the earth radius turns metres into radians.
        north = k * (D * s1 + a * c1 - v * w * s0 - a * c0);
        east = -k * (D * c1 - a * s1 - v * w * c0 + a * s0);
    }
    const double dLat = SimpsonStep(m_latIncrements, north);
    // Meridians converge away from the equator, so the same eastward distance spans more
    // longitude: at 60 degrees latitude, twice as much.
    const double dLon = SimpsonStep(m_lonIncrements, east / TrigD::cos(m_position.latitude, TrigD::eFast));
    const float dAlt = SimpsonStep(m_altIncrements, altIncrement);
    m_position.latitude += dLat;
    m_position.longitude += dLon;
    m_position2.latitude += dLat;
    m_position2.longitude += dLon;
    m_altitude += dAlt;
    m_altitude2 += dAlt;
}

void NavigationState::LimitSpeedAndAngles(bool precise, float ref, float longitudinalAcceleration, bool satelliteStale)
{
    m_speed = std::max(m_speed, 0.0f);
    m_speed2 = std::max(m_speed2, 0.0f);
    if (m_speed > kSpeedLimit || m_speed2 > kSpeedLimit) {
        if (ref > 1e-5f) {
            m_speed = std::max(m_speed, ref);
            m_speed2 = std::max(m_speed2, ref);
            // The excess is worked off gradually: 80 with a reference of 60 becomes 78 on this
            // call.
            if (m_speed > kSpeedLimit && m_speed > ref)
                m_speed = 0.9f * m_speed + 0.1f * ref;
        } else {
            m_speed = m_speed2 = 0.0f;
        }
    }
    // Compares the speed already limited above, so it has to come after those steps.
    if (precise && PhoneOrientationChanged(ref, longitudinalAcceleration))
        m_speed = m_speed2 = ref;
    if (satelliteStale) {
        m_pitch = m_pitch2 = 0.0f;
    } else {
        m_pitch = std::min(std::max(m_pitch, -kPitchLimit), kPitchLimit);
        m_pitch2 = std::min(std::max(m_pitch2, -kPitchLimit), kPitchLimit);
    }
    m_course = NormalizeCourse(m_course);
    m_course2 = NormalizeCourse(m_course2);
}

} // namespace sf
} // namespace esm
