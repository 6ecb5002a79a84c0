#pragma once
// The timer of a platform whose system delivers the ticks: it only records its period and tells
// its observers when its owner calls TimerEvent. A multi-timer started without the host's timer
// drives itself with one.
#include <Platform/DateTime/Timer.h>

namespace pz {

class SysTimer : public Timer {
public:
    SysTimer() = default;
    ~SysTimer() override = default;

    // Records the period (0 is reported and still recorded) and the single-shot flag; true.
    bool Start(uint32 nPeriod, bool flag, bool bSingleShot) override;
    // On the API thread only (false elsewhere, nothing changes): Start, never single-shot.
    bool Restart(uint32 nPeriod, bool flag, bool bSingleShot) override;
    void Stop() override { SetPeriod(kStopped); }
    // Nothing in this system ticks it.
    bool IsRunning() const override { return false; }
};

} // namespace pz
