// The device's sample intake, clocks and sensor usability.
#include <EventSource/SensorFusion/Device.h>

namespace esm {
namespace sf {

namespace {
// A sensor silent for longer than this (s) while another one speaks is in outage.
constexpr double kSilentOutage = 1.0;

void OutageWhenSilent(InertialSensor& sensor, double t)
{
    if (sensor.GetCanBeUsedForOrientation() && t - sensor.GetSensorTimestamp() > kSilentOutage)
        sensor.SetOutage();
}
} // namespace

void Device::ResetDevice(bool smartphone, bool sensorsPermitted)
{
    m_positionSensorData.ResetCurrentValues();
    m_accelerometer.ResetCurrentValues();
    m_gyroscope.ResetCurrentValues();
    m_smartphoneMode = smartphone;
    m_sensorsPermitted = sensorsPermitted;
    m_presentTimestamp = m_latestSensorTimestamp = m_accPeakTimestamp = -0.05;
    m_brakeMinimum = 0.0f;
    m_brakeMinimumTime = -0.5;
    m_brakeReboundTime = -0.5;
    m_latestHeading.time = -0.05;
    m_latestHeading.heading = -0.05;
}

bool Device::ProcessGPSData(double t, double lat, double lon, float accuracy, float speed, float trust,
                            float azimuth)
{
    m_latestSensorTimestamp = t;
    OutageWhenSilent(m_accelerometer, t);
    OutageWhenSilent(m_gyroscope, t);
    return m_positionSensorData.PutSensorData(t, lat, lon, accuracy, speed, trust, azimuth);
}

bool Device::ProcessAccData(double t, float x, float y, float z, bool plausible)
{
    m_latestSensorTimestamp = t;
    OutageWhenSilent(m_gyroscope, t);
    return m_accelerometer.PutSensorData(t, pz::Vec3<float>(x, y, z), plausible);
}

bool Device::ProcessRotData(double t, float x, float y, float z, bool plausible)
{
    m_latestSensorTimestamp = t;
    OutageWhenSilent(m_accelerometer, t);
    return m_gyroscope.PutSensorData(t, pz::Vec3<float>(x, y, z), plausible);
}

bool Device::IsAccOperational() const { return m_accelerometer.GetCanBeUsedForOrientation(); }

bool Device::IsGyroOperational() const
{
    return m_accelerometer.GetCanBeUsedForOrientation() && m_gyroscope.GetCanBeUsedForOrientation();
}

pz::Vec3<float> Device::GetAccDelayedWithoutBias() const
{
    return m_accelerometer.GetSignalDelayed() - m_accelerometer.GetSignalBias();
}

pz::Vec3<float> Device::GetRotDelayedWithoutBias() const
{
    return m_gyroscope.GetSignalDelayed() - m_gyroscope.GetSignalBias();
}

} // namespace sf
} // namespace esm
