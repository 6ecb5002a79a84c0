/*
 * Turns the reported quality of each position into variances and passes the sample on to the
 * history.
 */
#include <EventSource/SensorFusion/PositionSensorData.h>

#include <algorithm>

namespace esm {
namespace sf {

void PositionSensorData::ResetCurrentValues()
{
    m_time = -0.05;
    m_posVar = 25.0f;
    m_altVar = 100.0f;
    m_speedVar = 25.0f;
    m_azimuthVar = 2.47f;
    m_history.ResetData();
}

bool PositionSensorData::PutSensorData(double t, double lat, double lon, float accuracy, float speed, float trust,
                                       float azimuth)
{
    m_time = t;
    // Accuracies below 2.5 are treated as 2.5, and a missing one keeps the previous variances.
    if (accuracy > 1e-5f)
        m_posVar = m_altVar = accuracy > 2.5f ? accuracy * accuracy : 6.25f;
    if (speed > -1e-5f) {
        m_azimuthVar = 0.6f;
        // Trust 1 gives 0.04 and trust 0.5 gives 2.02.
        m_speedVar = trust < 1e-5f ? 16.0f : std::min(std::max(4.0f - 3.96f * trust, 0.04f), 400.0f);
    } else {
        m_speedVar = 400.0f;
        m_azimuthVar = 40.0f;
    }
    m_history.PushNewData(t, lat, lon, speed, azimuth);
    return true;
}

} // namespace sf
} // namespace esm
