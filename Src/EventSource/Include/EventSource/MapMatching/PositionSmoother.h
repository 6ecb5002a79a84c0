#pragma once
// Smooths the matched position, course and speed from one output step to the next with fixed
// factors, starting over when a sample jumps away from the smoothed position.
#include <EventSource/MapMatching/MatchState.h>

namespace esm {
namespace mm {

class PositionSmoother {
public:
    PositionSmoother() = default;

    bool HasSmoothPos() const { return m_pos.CoordinatesValid(); }
    // Takes the sample as it is, a negative speed as 0.
    void ResetPos(const SmoothingData& sample);
    // No smoothed position yet, farther than 3 T (T 1500 m with `far`, a planned route loaded,
    // else 150 m), or farther than T and not ahead along the sample's course.
    bool IsJump(const SmoothingData& sample, bool far) const;
    // One step towards the sample; the blend does not depend on the intervals. Returns the new
    // smoothed values.
    SmoothingData UpdatePos(const SmoothingData& sample, double averageInterval, double minPeriod, bool far);
    // Follows v by at most 0.55 m/s per step; a difference above 10 m/s is taken at once.
    void UpdateSpeed(float v);
    // Below 5 m/s, a limit within (1e-5, 2.5) m/s caps the smoothed speed.
    void LimitIfSmallSpeedTo(float limit);

    TLatLon m_pos;
    float m_speed = 0.0f;
    float m_course = 0.0f;
};

} // namespace mm
} // namespace esm
