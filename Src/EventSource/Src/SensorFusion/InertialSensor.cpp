/*
 * Tracks the state, smoothed values and noise of one inertial sensor. PutSensorData feeds the
 * history and moves a quality score that decides between usable and loose. After an outage the
 * first sample just restores the state and the time base, and values follow from the next one.
 */
#include <EventSource/SensorFusion/InertialSensor.h>

#include <algorithm>
#include <cmath>

namespace esm {
namespace sf {

namespace {
constexpr int32_t kQualityMax = 40;
// Above this the sensor is loose: one implausible sample (+20) takes ten plausible ones (-1) to
// come back.
constexpr int32_t kLooseAbove = 10;
} // namespace

void InertialSensor::ResetCurrentValues()
{
    m_time = -0.05;
    m_interval = 0.0f;
    m_raw = m_smoothed = m_delayed = m_loPass = pz::Vec3<float>();
    m_history.ResetData();
}

bool InertialSensor::PutSensorData(double t, const pz::Vec3<float>& v, bool plausible)
{
    if (m_state == eBusted)
        return false;
    if (m_state == eOutage)
        ResetCurrentValues();
    const double previous = m_time;
    m_time = t;
    // After a reset m_time is negative, so the first sample has no predecessor to measure an
    // interval from.
    if (previous > 1e-5) {
        m_interval = static_cast<float>(t - previous);
        if (m_interval < 1e-5f)
            return false;
    }
    if (m_state == eOutage) {
        m_state = plausible ? eUsable : eLoose;
        return false;
    }

    // Repeated implausible samples stop at the cap of 40, from which 30 plausible ones lead back
    // to usable.
    m_quality += plausible ? -1 : 20;
    if (m_quality < 0) {
        m_quality = 0;
        m_state = eUsable;
    } else if (m_quality > kQualityMax) {
        m_quality = kQualityMax;
        m_state = eLoose;
    } else {
        m_state = m_quality > kLooseAbove ? eLoose : eUsable;
    }

    m_raw = v;
    m_history.PushData(t, m_interval, v);
    m_smoothed = m_history.GetRecentMean();
    m_delayed = m_history.GetOlderMean();
    // An all-zero filter counts as not started and takes the mean at once instead of creeping up
    // from zero.
    if (m_loPass.x == 0.0f && m_loPass.y == 0.0f && m_loPass.z == 0.0f)
        m_loPass = m_smoothed;
    else
        m_loPass = m_loPass * 0.9f + m_smoothed * 0.1f;
    m_noise = m_history.GetVariance();
    UpdateNoiseMagnitude();
    return true;
}

void InertialSensor::UpdateNoiseMagnitude()
{
    // Noise on just one of x and y does not count: 4, 1, 2 gives 2.
    const float m = std::max(std::min(std::fabs(m_noise.x), std::fabs(m_noise.y)), std::fabs(m_noise.z));
    // The negated test also drops a NaN.
    if (!(m < 50.0f))
        return;
    // Noise rises faster than it falls: from 1.0, a reading of 2 gives 1.25 and a reading of 0
    // gives 0.85.
    if (m_noiseMagnitude < 1e-9)
        m_noiseMagnitude = m;
    else if (m > m_noiseMagnitude)
        m_noiseMagnitude = 0.25 * m + 0.75 * m_noiseMagnitude;
    else
        m_noiseMagnitude = 0.15 * m + 0.85f * m_noiseMagnitude;
}

void InertialSensor::SetTooHighValues()
{
    if (m_state != eUsable)
        return;
    m_quality = kQualityMax;
    m_state = eLoose;
}

void InertialSensor::SetOutage()
{
    if (m_state == eOutage || m_state == eBusted)
        return;
    ResetCurrentValues();
    m_state = eOutage;
}

void InertialSensor::SetBusted()
{
    if (m_state == eBusted)
        return;
    // The reset leaves bias and noise alone, so they outlast an outage; here they are cleared as
    // well.
    ResetCurrentValues();
    m_bias = m_noise = pz::Vec3<float>();
    m_noiseMagnitude = 0.0;
    m_quality = 0;
    m_state = eBusted;
}

} // namespace sf
} // namespace esm
