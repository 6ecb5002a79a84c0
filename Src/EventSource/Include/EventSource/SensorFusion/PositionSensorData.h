#pragma once
// The device model's memory of satellite fixes: the measurement variances the Kalman filter
// takes from the last fix, and the motion shown by the last four fixes.
#include <EventSource/SensorFusion/GpsHistory.h>

namespace esm {
namespace sf {

class PositionSensorData {
public:
    PositionSensorData() = default;

    // Time -0.05, variances 25, 100, 25, 2.47, the fix history reset.
    void ResetCurrentValues();
    // Takes a fix: its variances from accuracy (m), speed (-1 unknown) and trust (0..1), then
    // the fix history. Always true.
    bool PutSensorData(double t, double lat, double lon, float accuracy, float speed, float trust, float azimuth);

    double GetSensorTimestamp() const { return m_time; }
    float GetPosVar() const { return m_posVar; }
    float GetAltVar() const { return m_altVar; }
    float GetSpeedVar() const { return m_speedVar; }
    float GetAzimuthVar() const { return m_azimuthVar; }
    float GetGpsSpeed() const { return m_history.GetLatestGPSSpeed(); }
    float GetDispSpeed() const { return m_history.GetLatestDisplacementSpeed(); }
    float GetAzimuth() const { return m_history.GetLatestGPSAzimuth(); }
    bool GetEstimatedAccRot(double now, float& acc, float& lat, float& turn) const
    {
        return m_history.AssessMotion(now, acc, lat, turn);
    }

private:
    double m_time = -0.05;
    float m_posVar = 25.0f;
    float m_altVar = 100.0f;
    float m_speedVar = 25.0f;
    float m_azimuthVar = 2.47f;
    GpsHistory m_history;
};

} // namespace sf
} // namespace esm
