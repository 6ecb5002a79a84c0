#pragma once
// The sample window of one inertial sensor: 2.5 s of interval-weighted three-axis samples with
// the weighted mean of the last second, the mean of 1.25 to 2.25 s back and the recent variance.
#include <EventSource/SensorFusion/SpareNodeAllocator.h>

#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/STL/stl_deque.h>

namespace esm {
namespace sf {

struct SensorHistoryElement {
    double time;
    float weight;
    pz::Vec3<float> value;
};

class SensorHistory {
public:
    // Empties the samples; the means and the variance keep their values until the next push.
    void ResetData();
    // Adds a sample of weight w (its interval) and recomputes the statistics. A sample earlier
    // than the newest one first empties the window.
    void PushData(double t, float weight, const pz::Vec3<float>& v);

    const pz::Vec3<float>& GetRecentMean() const { return m_recentMean; }
    const pz::Vec3<float>& GetOlderMean() const { return m_olderMean; }
    const pz::Vec3<float>& GetVariance() const { return m_variance; }
    std::size_t GetSize() const { return m_samples.size(); }

private:
    TWindowDeque<SensorHistoryElement> m_samples{pz::_deque_lazy};
    pz::Vec3<float> m_recentMean;
    pz::Vec3<float> m_olderMean;
    pz::Vec3<float> m_variance;
};

} // namespace sf
} // namespace esm
