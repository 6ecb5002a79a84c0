#pragma once
// Decides from the track of the last 0.67 s whether the vehicle stands still: it does when no
// earlier sample lies more than 0.1 m behind the newest one along the course (rolling backwards
// counts as standing).
#include <EventSource/MapMatching/LatLon.h>

#include <Platform/STL/stl_deque.h>

namespace esm {
namespace mm {

class StoppedState {
public:
    struct TLatLonT {
        TLatLon m_pos;
        double m_time = 0.0;
    };

    StoppedState() = default;

    // Once per handled position (radians, raw time in seconds); a sample within 0.05 s of the
    // newest one, at no time or at no position is ignored and leaves the flag false.
    void UpdateStoppedFlag(TLatLon pos, float course, double time);

    pz::deque<TLatLonT> m_history;
    bool m_stopped = false;
};

} // namespace mm
} // namespace esm
