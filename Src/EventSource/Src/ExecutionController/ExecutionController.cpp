#include <EventSource/ExecutionController/ExecutionController.h>
#include <EventSource/ExecutionController/Timer.h>
#include <EventSource/ExecutionControllerHolder.h>

#include <Platform/DateTime/ThreadTimer.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <atomic>

namespace esm {

namespace {

const char kSourceFile[] = "Src/EventSource/Src/ExecutionController/ExecutionController";

std::atomic<ExecutionController::PStartFunc> g_ThreadTimerStart{nullptr};

// Serialises the look-up and creation of the shared controller, and its clearing.
pz::ThreadSync& SingletonSync()
{
    static pz::ThreadSync sync;
    return sync;
}

// The controller m_Singleton refers to, under SingletonSync: a dying controller clears
// m_Singleton only while it still refers to itself.
ExecutionController* g_pShared = nullptr;

// The controller whose tick runs on this thread.
thread_local ExecutionController* t_pTicking = nullptr;

// Controllers released inside their own tick, under SingletonSync. Such a controller can neither
// wait for its own thread nor free the tick it is still in: its thread is told to end, and the
// next timer built (or the shut-down stop) frees it from another thread, after that end.
ExecutionController* g_pReleasedInTick = nullptr;

} // namespace

pz::weak_ptr<ExecutionController> ExecutionController::m_Singleton;

void ExecutionController::SetThreadTimerStart(PStartFunc start) { g_ThreadTimerStart.store(start); }

ExecutionController::ExecutionController(pz::ThreadTimer* driver) : pz::MultiTimer(driver), m_pDriver(driver) {}

ExecutionController::~ExecutionController()
{
    // Before the multiplexer's part goes: its thread would still tick this object.
    pz::MultiTimer::Stop();
}

void ExecutionController::TimerEvent()
{
    ExecutionController* outer = t_pTicking;
    t_pTicking = this;
    pz::MultiTimer::TimerEvent();
    t_pTicking = outer;
}

void ExecutionController::FreeReleasedInTick()
{
    ExecutionController* freed = nullptr;
    {
        pz::ThreadSyncLock lock(SingletonSync());
        for (ExecutionController** link = &g_pReleasedInTick; *link;) {
            ExecutionController* c = *link;
            if (c == t_pTicking) {
                link = &c->m_pNextReleased;
                continue;
            }
            *link = c->m_pNextReleased;
            c->m_pNextReleased = freed;
            freed = c;
        }
    }
    // Outside the lock: the destruction waits for the thread, whose tick may still take it.
    while (freed) {
        ExecutionController* next = freed->m_pNextReleased;
        delete freed;
        freed = next;
    }
}

pz::shared_ptr<ExecutionController> ExecutionController::Acquire()
{
    FreeReleasedInTick();
    pz::ThreadSyncLock lock(SingletonSync());
    if (pz::shared_ptr<ExecutionController> shared = m_Singleton.lock())
        return shared;
    pz::ThreadTimer* driver = new pz::ThreadTimer();
    if (!driver)
        return pz::shared_ptr<ExecutionController>();
    ExecutionController* made = new ExecutionController(driver);
    if (!made) {
        delete driver;
        return pz::shared_ptr<ExecutionController>();
    }
    pz::shared_ptr<ExecutionController> controller(made, &ExecutionController::Release);
    if (!controller)
        return controller;
    PStartFunc start = g_ThreadTimerStart.load();
    bool started = start ? start(*driver, kBasePeriodMs) : driver->Start(kBasePeriodMs, false, false);
    if (started) {
        m_Singleton = controller;
        g_pShared = made;
    } else {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA_("<%s><%s> the thread timer did not start: the timers of this controller never tick",
                   "EventSource", PZ_FUNC_NAME);
    }
    return controller;
}

pz::shared_ptr<ExecutionController> ExecutionController::GetShared()
{
    pz::ThreadSyncLock lock(SingletonSync());
    return m_Singleton.lock();
}

void ExecutionController::Release(ExecutionController* controller)
{
    {
        pz::ThreadSyncLock lock(SingletonSync());
        if (g_pShared == controller) {
            m_Singleton.reset();
            g_pShared = nullptr;
        }
        if (t_pTicking == controller) {
            controller->m_pNextReleased = g_pReleasedInTick;
            g_pReleasedInTick = controller;
            // The tick ends the thread when it returns; nothing waits here.
            controller->m_pDriver->StopExecution();
            return;
        }
    }
    delete controller;
}

ExecutionControllerHolder::ExecutionControllerHolder(pz::shared_ptr<ExecutionController> controller)
    : m_pController(std::move(controller)), m_pMultiTimer(m_pController.get())
{
}

ExecutionControllerHolder::~ExecutionControllerHolder() = default;

pz::MultiTimer* ExecutionControllerHolder::GetMainTimer()
{
    return m_pMultiTimer ? m_pMultiTimer : pz::Platform::GetMainTimer(true);
}

void ExecutionControllerHolder::Stop()
{
    // Outside the lock: the stop waits for the controller's thread, which may be taking it.
    pz::shared_ptr<ExecutionController> controller = ExecutionController::GetShared();
    if (controller)
        controller->pz::MultiTimer::Stop();
    ExecutionController::FreeReleasedInTick();
}

Timer::Timer(pz::function<void> callback)
    : ExecutionControllerHolder(ExecutionController::Acquire()), pz::EmulTimer(ExecutionControllerHolder::m_pMultiTimer),
      m_Callback(std::move(callback))
{
    if (!m_Callback)
        pz::System::Assert(false, "m_Callback", "esm::Timer::Timer(pz::function<void>)", kSourceFile, __LINE__);
}

Timer::~Timer()
{
    // Waits for a callback running on the controller's thread (a timer not owned by a shared
    // pointer is not held alive by its tick).
    Stop();
}

void Timer::Stop()
{
    pz::ThreadSyncLock lock(m_TimerSync);
    pz::EmulTimer::Stop();
}

void Timer::TimerEvent()
{
    pz::ThreadSyncLock lock(m_TimerSync);
    if (m_Callback)
        m_Callback();
}

pz::shared_ptr<pz::EmulTimer> Timer::GetSafeRef() const { return weak_from_this().lock(); }

} // namespace esm
