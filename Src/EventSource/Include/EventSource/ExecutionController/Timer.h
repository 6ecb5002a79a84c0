#pragma once
// A periodic timer of the sensor pipeline: a callback multiplexed on the execution controller and
// run on its thread. Always owned by a pz::shared_ptr, so that a tick holds it alive.
#include <EventSource/ExecutionControllerHolder.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/Threads/ThreadSync.h>

namespace esm {

class Timer : public ExecutionControllerHolder,
              public pz::EmulTimer,
              public pz::enable_shared_from_this<Timer> {
public:
    // Joins (or makes) the shared controller; not running yet. An empty callback is reported and
    // its ticks do nothing.
    explicit Timer(pz::function<void> callback);
    ~Timer() override;

    using pz::EmulTimer::Start;
    // Periodic ticks every ms, at best every base tick of the controller.
    bool Start(unsigned ms) { return pz::EmulTimer::Start(ms, false, false); }
    // Waits for a running callback when called from another thread; allowed inside it.
    void Stop() override;
    void TimerEvent() override;
    // Empty while no shared pointer owns the timer (never did, or it is being destroyed).
    pz::shared_ptr<pz::EmulTimer> GetSafeRef() const override;

private:
    pz::ThreadSync m_TimerSync;
    pz::function<void> m_Callback;
};

} // namespace esm
