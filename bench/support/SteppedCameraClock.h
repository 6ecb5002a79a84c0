#pragma once
// A camera clock that a benchmark run steps by hand, installed for its scope: per-iteration pose
// setters then keep a bounded history (3 s of 1 ms steps), as on a real camera, however long the
// run takes.
#include <Sphere/CameraClock.h>

namespace qorbench {

class SteppedCameraClock : public ICameraClockSource {
public:
    SteppedCameraClock() { m_previous = CameraClock::SetSource(this); }
    ~SteppedCameraClock() override { CameraClock::SetSource(m_previous); }
    SteppedCameraClock(const SteppedCameraClock&) = delete;
    SteppedCameraClock& operator=(const SteppedCameraClock&) = delete;
    void Advance() { ++m_ms; }
    int64 UtcMilliseconds() override { return 1700000000000; }
    int64 MonotonicMilliseconds() override { return m_ms; }

private:
    int64 m_ms = 0;
    ICameraClockSource* m_previous = nullptr;
};

} // namespace qorbench
