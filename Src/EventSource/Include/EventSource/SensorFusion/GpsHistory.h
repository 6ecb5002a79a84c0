#pragma once
// The last four satellite fixes of the device model and the motion they show: longitudinal and
// lateral acceleration, turn rate and displacement speed.
#include <EventSource/SensorFusion/SpareNodeAllocator.h>

#include <Platform/STL/stl_deque.h>

namespace esm {
namespace sf {

class GpsHistory {
public:
    struct GpsHistoryElement {
        double time;
        double latitude;
        double longitude;
        float speed;   // -1 unknown
        float azimuth; // -1 unknown
    };

    GpsHistory() = default;
    ~GpsHistory() = default;

    // No fixes; oldest time -0.5; not valid; the motion values 0.
    void ResetData();
    // Takes a fix and recomputes the motion values. A fix older than the newest one (equal times
    // are taken) or out of the coordinate bounds is not stored.
    void PushNewData(double t, double lat, double lon, double speed, double azimuth);
    // The motion values and whether they come from at least two fixes; false with zeros once the
    // oldest kept fix is more than 6.66 s before now.
    bool AssessMotion(double now, float& acc, float& lat, float& turn) const;
    // The newest fix's speed; -1 without fixes.
    float GetLatestGPSSpeed() const;
    float GetLatestDisplacementSpeed() const { return m_displacementSpeed; }
    // 0 without fixes; the second-newest azimuth when above 0.01, else the newest.
    float GetLatestGPSAzimuth() const;
    std::size_t GetSize() const { return m_fixes.size(); }

private:
    TWindowDeque<GpsHistoryElement> m_fixes{pz::_deque_lazy};
    double m_oldestTime = -0.5;
    bool m_valid = false;
    float m_longitudinalAcc = 0.0f;
    float m_lateralAcc = 0.0f;
    float m_turnRate = 0.0f;
    float m_displacementSpeed = 0.0f;
};

} // namespace sf
} // namespace esm
