#pragma once
// The heading of the position arrow while the map turns with the compass: the circular mean of
// the last 51 compass headings, so that 350 and 10 degrees smooth to 0, not to 180. A plain value
// for one caller.
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>

namespace esm {
namespace sf {

class HeadingSmoother {
public:
    static constexpr unsigned kWindow = 51;

    HeadingSmoother();
    // Forgets the samples; the smoothed heading keeps its last value.
    void Reset();
    // Adds a heading (degrees) and answers the smoothed one in [0, 360]; a heading that is not a
    // finite number is ignored and the stored one answered.
    float Update(float headingDegrees);
    // The answer of the last Update; 0 before the first sample.
    float GetHeading() const { return m_heading; }
    unsigned GetSampleCount() const { return static_cast<unsigned>(m_window.size()); }

private:
    float m_heading = 0.0f;
    // (sine, cosine) of the samples, oldest first.
    pz::vector<pz::pair<float, float>> m_window;
    float m_sumSin = 0.0f;
    float m_sumCos = 0.0f;
    // Samples replaced since the sums were last recomputed from the window: running float sums
    // would otherwise drift without bound over hours of compass samples.
    unsigned m_replaced = 0;
};

} // namespace sf
} // namespace esm
