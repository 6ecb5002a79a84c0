#pragma once
// The clock behind CameraUtils::GetTime. Camera animations, gesture thresholds and timers compare
// differences of camera time, so it must never jump: the UTC wall clock is read once, at the first
// reading, and carried forward by a monotonic clock. A step of the wall clock (NTP, the user) then
// neither freezes a running animation for the step's length nor ends it at once.
#include <Platform/Types.h>

// What the camera clock reads; replaceable so that tests run animations without sleeping.
class ICameraClockSource {
public:
    virtual ~ICameraClockSource() = default;
    // Milliseconds of the UTC wall clock since 1970-01-01.
    virtual int64 UtcMilliseconds() = 0;
    // Milliseconds of a clock that never steps back; its origin is arbitrary.
    virtual int64 MonotonicMilliseconds() = 0;
};

class CameraClock {
public:
    // UTC milliseconds of the first reading plus the monotonic time elapsed since it.
    static uint64 Now();
    // Test seam: installs source (null: the system clocks) and restarts the count from its first
    // reading. Returns the source that was installed before (null for the system clocks). Must not
    // run while other threads read the clock: a reader may still be inside the previous source.
    static ICameraClockSource* SetSource(ICameraClockSource* source);
};
