// The fusion engine's output step: vehicle-frame accelerations, the inertial integration between
// fixes, the stationarity, and the fused position with its accuracies and status.
#include <EventSource/SensorFusion/SensorFusion.h>

#include <algorithm>
#include <cmath>

namespace esm {
namespace sf {

namespace {

constexpr double kFusedDegreesPerRadian = 57.29577951308232;
constexpr float kOutputGravity = 9.8067f;
// Ages of the satellite data (s): its accelerations go stale, the speed is pinned to the last
// trusted one, and the position stops moving.
constexpr float kSatelliteMotionAge = 2.0f;
// Beyond this age GetLatLonAvailable reports the satellite data as stale, too.
constexpr float kSpeedPinAge = 3.33f;
constexpr float kStandStillAge = 7.5f;
// Below this speed (m/s) turn and pitch rates are noise.
constexpr float kFusedRateGateSpeed = 0.55f;

float ClampValue(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

} // namespace

void SensorFusion::FillVehicleFrameAccelerations(double t)
{
    TSFAccelerationData& a = m_vehicleAcceleration;
    // Without a usable accelerometer the satellite-derived accelerations stand in, and the
    // transversal axis is set to plain gravity.
    if (m_device.IsAccAvailableForNav()) {
        a.forward = m_smoothFwdAcc;
        a.lateral = m_smoothLatAcc;
        a.transversal = m_smoothTransvAcc;
    } else {
        a.forward = m_satLongAcc;
        a.lateral = m_satLatAcc;
        a.transversal = kOutputGravity;
    }
    m_device.FillVFAccNoiseData(a);
    a.valid = true;
    m_accHistory.PushData(t, a.forward, a.lateral, a.transversal);
}

void SensorFusion::CreateVehicleFrameAccelerations(double t)
{
    m_vehicleAcceleration.time = t;
    FillVehicleFrameAccelerations(t);
}

// Moves the inertial state to time t and fills the fused position from it. Returns false when t is
// not later than the present time, leaving the output as it was.
bool SensorFusion::UpdatePosition(double t)
{
    if (t - m_device.GetPresentTimestamp() < 1e-5)
        return false;
    m_device.SetPresentTimestamp(t);
    // Runs before the integration, so the record holds the smoothed accelerations of the step
    // before.
    CreateVehicleFrameAccelerations(t);

    TSFPositionData& out = m_fusedPosition;
    // Before a fix has seeded the inertial state the output is an empty record with the time set.
    if (!m_inertial.CoordinatesValid()) {
        out = TSFPositionData();
        out.time = t;
        return true;
    }

    m_inertial.UpdateTimestep(m_lastIntegrationTime, t);
    m_lastIntegrationTime = t;

    const float gpsAge = m_device.GetTimeSinceLastGPSUpdate();
    if (gpsAge > kSatelliteMotionAge)
        m_satLongAcc = m_satLatAcc = m_satTurnRate = 0.0f;
    if (gpsAge > kStandStillAge) {
        if (!m_device.IsAccAvailableForNav()) {
            // With neither fresh satellite data nor an accelerometer there is no source of speed
            // left, so every speed goes back to its start.
            m_speedEstimate = -1.0f;
            m_prevSpeedEstimate = 0.0f;
            m_satellite.ResetSpeed();
            m_inertial.ResetSpeed();
        }
        DoInertialIntegration(true);
        CheckStationarity();
    } else {
        DoInertialIntegration(false);
        CheckStationarity();
        // The prediction follows the integration because it works from the state just moved. It is
        // left out once the satellite data is older than the standstill age.
        m_filter.PerformKalmanPredict(m_inertial);
    }

    const bool accForNav = m_device.IsAccAvailableForNav();
    out.time = m_device.GetPresentTimestamp();
    // The smoothed second values are shown, converted from radians to degrees.
    out.latitude = m_inertial.GetPosition2().latitude * kFusedDegreesPerRadian;
    out.longitude = m_inertial.GetPosition2().longitude * kFusedDegreesPerRadian;
    out.altitude = m_inertial.GetAltitude2();
    const float speed = accForNav ? NavigationState::GetBestSpeed(m_inertial, m_satellite) : m_inertial.GetSpeed2();
    // A satellite standstill counts by itself only when the accuracy is poor; otherwise
    // m_stationary decides.
    const bool standing = m_stationary || (m_satellite.IsStationary() && m_accuracy > 35.0f);
    out.speed = standing ? 0.0f : std::max(0.0f, speed);
    out.course = static_cast<float>(m_inertial.GetCourse2() * kFusedDegreesPerRadian);
    UpdateFusedAccuracies();
    out.inertialNavigation = accForNav;
    out.status = GetLatLonAvailable();
    out.valid = out.status >= 0;
    return out.valid;
}

void SensorFusion::UpdateFusedAccuracies()
{
    TSFPositionData& out = m_fusedPosition;
    const float a = m_accuracy, b = m_prevAccuracy;
    // Ramps from the old accuracy to the new one in about a second. From 10 to 20 with steps of
    // 0.1 s the output grows by 1 each time, and the next line stops it at 20.
    const float m = ClampValue((a - b) * ClampValue(m_inertial.GetTimestep(), 0.001f, 1.0f) + out.accuracy, 2.5f, 250.0f);
    out.accuracy = ClampValue(m, std::min(a, b), std::max(a, b));
    out.speedAccuracy = 2.0f;
    // The loaded heading's accuracy is reported for a single output; later ones follow the
    // position accuracy, so 5 gives 20 degrees.
    if (m_savedHeadingUsed) {
        out.courseAccuracy = 9.0f;
        m_savedHeadingUsed = false;
    } else {
        out.courseAccuracy = ClampValue(4.0f * a, 10.0f, 45.0f);
    }
    // Without a course the accuracy is set far beyond a full circle. UpdatePosition must have
    // written the course before this runs.
    if (out.course < 1e-5f)
        out.courseAccuracy = 3600.0f;
}

// One integration step: pitch and turn rate first, then accelerations, speed and azimuth, and last
// the position with its smoothing. A true gpsStale keeps the position from advancing.
void SensorFusion::DoInertialIntegration(bool gpsStale)
{
    if (!m_device.IsGyroAvailableForNav() || std::fabs(m_inertial.GetSpeed()) < kFusedRateGateSpeed ||
        m_speedEstimate < kFusedRateGateSpeed) {
        m_pitchRate = m_turnRate = m_smoothPitchRate = 0.0f;
    } else {
        m_pitchRate = m_device.AssessINSPitchRate();
        // One fifth new, four fifths old: a rate jumping from 0 to 1 shows as 0.2, 0.36, 0.49.
        m_smoothPitchRate = 0.2f * m_pitchRate + 0.8f * m_smoothPitchRate;
        m_inertial.UpdatePitch(m_smoothPitchRate);
        m_turnRate = m_device.AssessINSTurnRate();
    }

    bool rebound = false;
    if (m_device.IsAccAvailableForNav()) {
        // The call also sets rebound. At low speed the acceleration is then dropped from the
        // integration, though the smoothed output value has already taken it in.
        m_fwdAcc = m_device.AssessINSForwardAcc(m_speedEstimate, rebound);
        m_smoothFwdAcc = 0.2f * m_fwdAcc + 0.8f * m_smoothFwdAcc;
        m_smoothLatAcc = 0.2f * m_device.AssessINSLateralAcc() + 0.8f * m_smoothLatAcc;
        m_smoothTransvAcc = 0.2f * m_device.AssessINSTransvAcc() + 0.8f * m_smoothTransvAcc;
        if (rebound && m_inertial.IsLowSpeed())
            m_fwdAcc = 0.0f;
    } else {
        m_fwdAcc = 0.0f;
        m_smoothFwdAcc = 0.8f * m_smoothFwdAcc;
        m_smoothLatAcc = 0.0f;
        m_smoothTransvAcc = kOutputGravity;
    }

    m_inertial.UpdateSpeedAndAzimuth(rebound, m_fwdAcc, m_turnRate);
    // Comes after the speed update so as to override it: with old satellite data the integrated
    // speed would drift. An unknown estimate of -1 becomes 0, and the top is 44.4 m/s, about 160
    // km/h.
    if (m_device.GetTimeSinceLastGPSUpdate() > kSpeedPinAge)
        m_inertial.SetSpeed(ClampValue(m_speedEstimate, 0.0f, 44.4f));
    LimitSpeedAndAngles(0.0f);
    // m_stationary still has the value of the previous step here, since CheckStationarity runs
    // after the integration.
    m_inertial.UpdatePosition(!gpsStale && !m_stationary, false, m_fwdAcc, m_turnRate);
    PerformTrackSmooth();
}

void SensorFusion::LimitSpeedAndAngles(float)
{
    // A phone that was turned in its holder makes the learned angles wrong, so in precise mode
    // they are dropped and found again.
    if (m_preciseMode && m_inertial.PhoneOrientationChanged(m_speedEstimate, m_satLongAcc))
        m_device.ResetDeviceAngles();
    m_inertial.LimitSpeedAndAngles(m_preciseMode, m_speedEstimate, m_satLongAcc,
                                   m_device.GetTimeSinceLastGPSUpdate() > kSpeedPinAge);
}

// The first values carry each Kalman correction in full. The second values, which are put out,
// have the part that GetCorr still returns taken off again: if 4 m are left of a 5 m correction,
// the output has moved by 1 m.
void SensorFusion::PerformTrackSmooth()
{
    const double t = m_device.GetLatestSensorTimestamp();
    const TLatLon& p = m_inertial.GetPosition();
    m_inertial.SetPosition2(TLatLon(p.latitude - m_smoother.GetCorr(t, PositionSmoother::eLatitude),
                                    p.longitude - m_smoother.GetCorr(t, PositionSmoother::eLongitude)));
    m_inertial.SetAltitude2(
        static_cast<float>(m_inertial.GetAltitude() - m_smoother.GetCorr(t, PositionSmoother::eAltitude)));
    m_inertial.SetCourse2(static_cast<float>(m_inertial.GetCourse() - m_smoother.GetCorr(t, PositionSmoother::eCourse)));
    if (m_device.IsAccAvailableForNav())
        m_inertial.SetSpeed2(static_cast<float>(m_inertial.GetSpeed() - m_smoother.GetCorr(t, PositionSmoother::eSpeed)));
    else
        m_inertial.SetSpeed2(m_inertial.GetSpeed());
    // The subtraction has changed the second values, so the limits are applied once more.
    LimitSpeedAndAngles(0.0f);
}

// Uses separate conditions for stopping and for starting, so that noise near zero speed does not
// flip the state at each step. Outside a car the satellite speed alone decides; in a car without a
// satellite speed the state is kept.
void SensorFusion::CheckStationarity()
{
    const float g2 = m_satellite.GetSpeed2();
    const float v = m_inertial.GetSpeed();
    const float pe = m_prevSpeedEstimate;
    const float la = m_satLongAcc;
    const float fa = m_fwdAcc;
    if (!m_mount.GetDeviceIsInCar()) {
        m_stationary = std::fabs(m_satellite.GetSpeed()) < 1e-5f;
        return;
    }
    if (g2 <= -1e-5f)
        return;
    const bool accForNav = m_device.IsAccAvailableForNav();
    if (!m_stationary) {
        // Standing needs a low satellite speed, or strong braking at low inertial speed. Satellite
        // speed 0 with an earlier estimate of 3 and an inertial speed of 2 is enough.
        m_stationary = (g2 < 1e-5f && std::fabs(pe) > 1e-5f && (la < -1.0f || v < 5.0f)) ||
                       (g2 < 0.55f && la < -2.0f) ||
                       (accForNav && ((g2 < 0.55f && v < 1.5f && std::fabs(pe) > 0.55f) ||
                                      (g2 < 2.0f && v < 0.55f && la < -1.0f) || (la < -std::fabs(v) && v < 2.0f) ||
                                      (fa < -std::fabs(v) && la < 0.0f && v < 5.0f)));
        return;
    }
    // Leaving needs a clear satellite speed that is not braking hard, or a forward push felt by
    // the accelerometer. Satellite speed 3 with an earlier estimate of 0 and an acceleration of -1
    // ends the standstill.
    const bool clear =
        (g2 > 4.0f && la > -1e-5f) || (g2 > 2.0f && pe > 2.0f && la > 0.0f) ||
        (g2 > 2.0f && la > -2.0f && std::fabs(pe) < 1e-5f) || (g2 > 0.55f && la > -1e-5f && std::fabs(pe) < 1e-5f) ||
        (accForNav && ((v > 2.0f && g2 > 2.0f && la > 1e-5f) || (v > 2.0f && g2 > 1.0f && la > 1.0f) ||
                       (v > 2.0f && g2 > 0.5f && fa > 1.5f) ||
                       (v > 0.55f && std::fabs(pe) < 2.0f && fa > 1.5f && la > 0.5f) ||
                       (v > 0.55f && std::fabs(pe) < 2.0f && fa > 3.0f && la > -1e-5f)));
    if (clear) {
        m_stationary = false;
        // The stopping tests above ask for an earlier estimate other than 0; with the present
        // speed put here a quick new stop can be recognised.
        m_prevSpeedEstimate = g2;
    }
}

// The first matching case wins, so the gravest come first and the good states are left for the
// end. UpdatePosition takes a status of 0 or more as a valid position.
int32_t SensorFusion::GetLatLonAvailable() const
{
    if (!m_inertial.CoordinatesValid())
        return eFusedReset;
    if (m_device.GetTimeSinceLastGPSUpdate() > kSpeedPinAge)
        return eFusedSatelliteStale;
    const float gs = m_satellite.GetSpeed();
    if (gs < 1e-5f && m_satellite.IsAzimuthUnknown() && m_accuracy > 35.00001f)
        return eFusedDegraded;
    const float is2 = m_inertial.GetSpeed2();
    // Creeping speeds in both states are marked as degraded even when the accuracy is good.
    if (m_device.IsAccAvailableForNav() && gs > 0.2f && gs < 2.0f && is2 > 0.2f && is2 < 2.0f)
        return eFusedDegraded;
    if (gs < 2.0f && m_accuracy > 69.99999f)
        return eFusedDegraded;
    return m_device.IsAccOperational() ? eFusedGood : eFusedSatelliteOnly;
}

} // namespace sf
} // namespace esm
