#pragma once
// Five seconds of vehicle-frame accelerations or rotation rates, kept by the fusion engine to
// answer requests for a recent past time.
#include <EventSource/SensorFusion/SpareNodeAllocator.h>

#include <Platform/STL/stl_deque.h>

namespace esm {
namespace sf {

class InertialHistory {
public:
    struct InertialElement {
        double time;
        float x, y, z;
    };

    InertialHistory() = default;
    ~InertialHistory() = default;

    void ResetData() { m_elements.clear(); }
    // Keeps a sample in time order: t below 1e-5 or more than 5 s before the newest is ignored,
    // a slightly late one is inserted after every element not later than it.
    void PushData(double t, double x, double y, double z);
    // The values at t: the overlap-weighted mean over t +- 0.335 s, an end's values beyond that
    // end. False (and zeros) for t below 1e-5 or an empty history.
    bool GetData(double t, float& x, float& y, float& z) const;
    std::size_t GetSize() const { return m_elements.size(); }

private:
    TWindowDeque<InertialElement> m_elements{pz::_deque_lazy};
};

} // namespace sf
} // namespace esm
