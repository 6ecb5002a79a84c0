#pragma once
// The sensor pipeline's one clock: a multiplexer driven by a thread timer of its own that ticks
// every 10 ms. Every esm::Timer runs on it; it lives while some timer holds it.
#include <Platform/DateTime/MultiTimer.h>

namespace pz {
class ThreadTimer;
}

namespace esm {

class ExecutionController : public pz::MultiTimer {
public:
    // The base tick: the resolution of every esm::Timer.
    static constexpr uint32 kBasePeriodMs = 10;

    // How a new controller starts its thread timer; replaceable so that tests can refuse the
    // start. Null restores ThreadTimer::Start(period, false, false).
    using PStartFunc = bool (*)(pz::ThreadTimer& timer, uint32 nPeriod);
    static void SetThreadTimerStart(PStartFunc start);

    // The living controller, or a new one with its thread started; empty only when memory runs
    // out. A controller whose thread cannot start is logged, handed out all the same (its timers
    // never tick) and not shared: the next call tries a fresh one.
    static pz::shared_ptr<ExecutionController> Acquire();

    ~ExecutionController() override;
    void TimerEvent() override;

    // m_Singleton's controller, read under the lock that guards it; empty when none is shared.
    static pz::shared_ptr<ExecutionController> GetShared();

    // Refers to the controller while it lives and ticks; never keeps it alive. Guarded by the
    // lock of Acquire: read it through GetShared.
    static pz::weak_ptr<ExecutionController> m_Singleton;

    // Frees the controllers released inside their own tick whose threads were told to end
    // (waiting for those ends); a controller ticking on the calling thread is left for later.
    static void FreeReleasedInTick();

private:
    explicit ExecutionController(pz::ThreadTimer* driver);
    // The deleter of the controller's shared pointers.
    static void Release(ExecutionController* controller);

    pz::ThreadTimer* m_pDriver;
    // Next of the controllers released inside their own tick, under the lock of Acquire.
    ExecutionController* m_pNextReleased = nullptr;
};

} // namespace esm
