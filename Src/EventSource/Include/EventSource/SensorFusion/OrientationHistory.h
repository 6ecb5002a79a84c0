#pragma once
// A weighted history of one attitude angle (degrees): its weighted mean and spread over a short
// sliding window (30 to 35 samples) or a long one.
#include <EventSource/SensorFusion/SpareNodeAllocator.h>

#include <cstddef>

namespace esm {
namespace sf {

struct AngleHistoryElement {
    double angle;
    double weight;
};

class OrientationHistory {
public:
    OrientationHistory() { ResetAngleData(); }

    // Weights of at most 1e-5 change nothing; above 2.5 they count 2.5. Always true.
    bool PushAngleData(float angle, float weight, bool shortWindow);
    // The mean and the noise; true when the weights sum above 5.
    bool GetAngleData(float& angle, float& noise) const;
    // No elements, sums 0, mean 0, noise 2000.
    void ResetAngleData();

    std::size_t GetSize() const { return m_data.size(); }
    double GetWeightSum() const { return m_weightSum; }
    const AngleHistoryElement& GetElement(std::size_t i) const { return m_data[i]; }

private:
    // Takes the n oldest elements out of the window and the sums.
    void RemoveOldest(std::size_t n);

    TWindowDeque<AngleHistoryElement> m_data{pz::_deque_lazy};
    double m_weightedSum = 0.0;
    double m_squaredSum = 0.0;
    double m_weightSum = 0.0;
    float m_mean = 0.0f;
    float m_noise = 2000.0f;
};

} // namespace sf
} // namespace esm
