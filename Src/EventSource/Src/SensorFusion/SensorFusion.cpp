/*
 * Takes in accelerometer, gyroscope, compass and activity records and holds the resets and mode
 * switches of the engine. Accelerometer and gyroscope records are checked, passed to m_device and
 * turned into orientation, mount information and vehicle-frame rotation rates. Both move one
 * sensor clock, against which the GPS step later measures gaps in its fixes. Gyroscope records are
 * rejected until the accelerometer is operational, so acceleration has to arrive first. Accepted
 * rotation rates also go into a history, from which values at a past time can be read back.
 */
#include <EventSource/SensorFusion/SensorFusion.h>

#include <cmath>

namespace esm {
namespace sf {

bool TPositionData::CanBeTrusted() const
{
    if (!IsGPSPosition())
        return false;
    // One passing test is enough: accuracy 80 with speed 0 is trusted because 0 > -1e-5, while
    // accuracy 80 with speed -1 and course 0 is not.
    return accuracy < 35.00001f || speed > -1e-5f || course > 1e-5f;
}

SensorFusion::SensorFusion()
{
    // The modes are set before Reset, which hands them on to m_mount and m_device.
    m_smartphoneMode = true;
    m_preciseMode = false;
    m_strappedMode = false;
    Reset(true);
}

void SensorFusion::Reset(bool full)
{
    // A partial reset, as ProcessGPSData does after a time gap, keeps the device angles, the mount
    // state and the saved heading.
    if (full) {
        m_device.ResetDeviceAngles();
        m_mount.Reset(m_strappedMode);
        m_savedPosition = m_loadedPosition = TLatLon();
        m_savedHeading = m_loadedHeading = 0.0f;
        m_savedHeadingTried = m_savedHeadingUsed = false;
    }
    m_device.ResetDevice(m_smartphoneMode, m_preciseMode);

    m_satellite = NavigationState();
    m_inertial = NavigationState();
    m_fusedPosition.status = eFusedReset;
    m_fusedPosition.speed = m_fusedPosition.course = -1.0f;

    m_filter.Init(0.0f);
    m_smoother.Init();
    m_inertial.IntegratorInit();

    // Just below zero, so that ProcessGPSData sees no earlier fix and takes its default step of 1
    // s, and a first sensor time of 0 still moves the clock.
    m_lastIntegrationTime = m_latestSensorTime = m_prevSensorTime = -0.05;
    m_lastPosition.time = m_lastPosition.satelliteTime = -0.05;
    m_courseAnchor = m_courseReference = TLatLon();

    m_mountInfo = TMountInfo();
    m_vehicleAcceleration.Reset();
    m_vehicleRotationRate.Reset();

    m_speedEstimate = m_prevSpeedEstimate = -1.0f;
    m_accuracy = m_prevAccuracy = 100.0f;
    m_nonSatelliteMode = false;
    m_fwdAcc = m_satLongAcc = m_satLatAcc = 0.0f;
    m_pitchRate = m_turnRate = m_satTurnRate = 0.0f;
    m_smoothFwdAcc = m_smoothLatAcc = 0.0f;
    m_smoothTransvAcc = 9.8067f;
    m_smoothPitchRate = 0.0f;
    m_displaceSpeed = m_displaceCourse = 0.0f;

    m_accHistory.ResetData();
    m_rotHistory.ResetData();
    m_stationary = false;
    m_speedInitialised = m_courseInitialised = false;
}

void SensorFusion::SetSmartphoneMode(bool smartphone)
{
    // Setting the same mode again must return here, or it would throw away the device angles
    // already found.
    if (smartphone == m_smartphoneMode)
        return;
    m_smartphoneMode = smartphone;
    m_device.ResetDevice(m_smartphoneMode, m_preciseMode);
    m_device.ResetDeviceAngles();
}

void SensorFusion::SetPreciseMode(bool precise)
{
    if (precise == m_preciseMode)
        return;
    m_device.ProcessSensorPermission(precise);
    ResetDynamics(0.0f);
    m_preciseMode = precise;
}

void SensorFusion::SetStrappedMode(bool strapped)
{
    if (strapped == m_strappedMode)
        return;
    m_mount.Reset(strapped);
    m_strappedMode = strapped;
}

void SensorFusion::AdvanceSensorTime(double t)
{
    // The clock does not run backwards: after 10.00 and 10.02 a sample at 10.01 changes nothing,
    // and the previous time stays 10.00.
    if (t > m_latestSensorTime) {
        m_prevSensorTime = m_latestSensorTime;
        m_latestSensorTime = t;
    }
}

int32_t SensorFusion::ProcessAccelerometerData(const TAccelerationData& a)
{
    if (!a.valid)
        return eInvalidInput;
    // Compared as squares to save the root: 19 to 288 is about 4.4 to 17 m/s², and a device at
    // rest gives about 96.
    const float m2 = a.x * a.x + a.y * a.y + a.z * a.z;
    const bool plausible = m2 >= 19.0f && m2 <= 288.0f;
    AdvanceSensorTime(a.time);
    if (!m_device.ProcessAccData(a.time, a.x, a.y, a.z, plausible))
        return eIgnored;
    if (!plausible)
        return eInvalidInput;
    m_device.UpdateOrientation();
    m_device.UpdateAngles(m_satellite.GetSpeed2(), m_inertial.GetPitch2());
    UpdateAndGetMountInfo();
    return eProcessed;
}

int32_t SensorFusion::ProcessGyroscopeData(const TRotationRateData& r)
{
    if (!r.valid)
        return eInvalidInput;
    constexpr float kPi = static_cast<float>(M_PI);
    const bool plausible = std::fabs(r.x) < kPi && std::fabs(r.y) < kPi && std::fabs(r.z) < kPi;
    // Stamped before the checks, so the rate record carries this sample's time on the refused
    // paths too. Those paths refresh the vehicle-frame rates but add nothing to the history.
    m_vehicleRotationRate.time = r.time;
    if (!m_device.IsAccOperational()) {
        m_device.TransformRotFromDFToVF(m_vehicleRotationRate);
        return eRejected;
    }
    if (!m_device.ProcessRotData(r.time, r.x, r.y, r.z, plausible)) {
        m_device.TransformRotFromDFToVF(m_vehicleRotationRate);
        return eIgnored;
    }
    if (!plausible) {
        m_device.TransformRotFromDFToVF(m_vehicleRotationRate);
        return eInvalidInput;
    }
    // The clock moves after the checks here, whereas an implausible accelerometer sample still
    // moves it.
    AdvanceSensorTime(r.time);
    m_device.ProcessZUPTBias(m_speedEstimate);
    const pz::Vec3<float>& w = m_device.GetGyroscope().GetSignalSmoothed();
    if (std::fabs(w.x) > 1.0f || std::fabs(w.y) > 1.0f || std::fabs(w.z) > 1.0f) {
        m_device.PauseAccIntegration();
        m_device.PauseRotIntegration();
    }
    m_device.TransformRotFromDFToVF(m_vehicleRotationRate);
    m_rotHistory.PushData(r.time, m_vehicleRotationRate.roll, m_vehicleRotationRate.pitch,
                          m_vehicleRotationRate.turnRate);
    return eProcessed;
}

void SensorFusion::ProcessCompassData(const THeadingData& h)
{
    if (h.valid)
        m_device.ProcessHdgData(h);
}

bool SensorFusion::ProcessActivityData(const TActivityTrackerData& a)
{
    if (!a.valid || a.confidence == 0)
        return false;
    m_mount.SetActivity(a.status);
    return true;
}

bool SensorFusion::UpdateAndGetMountInfo()
{
    m_mountInfo = m_mount.CalculateMFCUInfo();
    // While the mount information is invalid the device keeps the mode it had.
    if (m_mountInfo.valid)
        m_device.SetMFCUMode(m_mountInfo.mountedForCameraUse);
    return m_mountInfo.valid;
}

void SensorFusion::ResetDynamics(float accuracy)
{
    m_filter.Init(accuracy);
    m_smoother.Init();
    m_inertial.IntegratorInit();
}

namespace {

// A past time's values from a history, beside the current record's noises; the rest marks the
// record as not meant to be read.
template <class R> R FromHistory(const InertialHistory& h, double t, R r, float R::*v0, float R::*v1, float R::*v2)
{
    // r is a copy, so filling it leaves the engine's current record as it was.
    h.GetData(t, r.*v0, r.*v1, r.*v2);
    r.valid = false;
    r.time = -0.5;
    r.status = 606;
    return r;
}

} // namespace

TSFAccelerationData SensorFusion::GetOldAcceleration(double t) const
{
    // The fields must be named in the order in which FillVehicleFrameAccelerations pushes them, or
    // the axes would be swapped.
    return FromHistory(m_accHistory, t, m_vehicleAcceleration, &TSFAccelerationData::forward,
                       &TSFAccelerationData::lateral, &TSFAccelerationData::transversal);
}

TSFRotationRateData SensorFusion::GetOldRotationRate(double t) const
{
    return FromHistory(m_rotHistory, t, m_vehicleRotationRate, &TSFRotationRateData::roll, &TSFRotationRateData::pitch,
                       &TSFRotationRateData::turnRate);
}

} // namespace sf
} // namespace esm
