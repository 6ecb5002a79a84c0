#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/DateTime/SysTimer.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/ExternalFunctions.h>
#include <Platform/Utils/Platform.h>

#include <algorithm>
#include <atomic>
#include <time.h>

namespace pz {

namespace {

std::atomic<MultiTimer::PNowFunc> g_MultiTimerNow{nullptr};

int64 MultiTimerWallClock()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

} // namespace

void MultiTimer::SetNowFunc(PNowFunc pNow) { g_MultiTimerNow.store(pNow, std::memory_order_release); }

int64 MultiTimer::Now()
{
    PNowFunc f = g_MultiTimerNow.load(std::memory_order_acquire);
    return f ? f() : MultiTimerWallClock();
}

MultiTimer::MultiTimer(Timer* pTimer) : m_pTimer(pTimer)
{
    m_TickCursor = m_Timers.end();
    if (m_pTimer)
        m_pTimer->RegisterObserver(this);
}

MultiTimer::~MultiTimer()
{
    Stop();
    delete m_pTimer;
    m_pTimer = nullptr;
}

bool MultiTimer::Start(uint32 nPeriod, bool bExternal)
{
    Stop();
    ThreadSyncLock lock(m_Sync);
    m_bExternal = bExternal;
    bool ok;
    if (bExternal) {
        delete m_pTimer;
        m_pTimer = nullptr;
        ExternalFunctions* hooks = Platform::GetExtFunct();
        ok = hooks && hooks->StartExternalTimer(nPeriod, this);
    } else {
        if (!m_pTimer) {
            m_pTimer = new SysTimer();
            if (!m_pTimer)
                return false;
            m_pTimer->RegisterObserver(this);
        }
        ok = m_pTimer->Start(nPeriod, true, false);
    }
    if (ok)
        m_nPeriod = nPeriod;
    return ok;
}

bool MultiTimer::Restart(uint32 nPeriod)
{
    if (m_bExternal) {
        Stop();
        return Start(nPeriod, true);
    }
    ThreadSyncLock lock(m_Sync);
    if (m_pTimer && m_pTimer->Restart(nPeriod, true, false)) {
        m_nPeriod = nPeriod;
        return true;
    }
    m_nPeriod = Timer::kStopped;
    return false;
}

void MultiTimer::Stop()
{
    if (!m_bExternal) {
        if (m_pTimer)
            m_pTimer->Stop();
    } else if (ExternalFunctions* hooks = Platform::GetExtFunct()) {
        hooks->StopExternalTimer(this);
    }
    // Stopped first: from here no single shot is taken, so the drop below ends and none is
    // answered true only to be dropped by the next Start.
    m_Sync.StartSync();
    m_nPeriod = Timer::kStopped;
    m_Sync.StopSync();
    // Each single shot is unlinked under the lock but destroyed outside it: releasing its
    // procedure runs the captures' destructors, which may take locks of their own.
    // Rescanned from the front each time: the list may change while the lock is free, and the
    // final clear must find no single shot left to leak.
    for (;;) {
        m_Sync.StartSync();
        EmulTimer* t = TakeSelfOwned(nullptr);
        if (!t) {
            m_Timers.clear();
            m_TickCursor = m_Timers.end();
            m_Sync.StopSync();
            return;
        }
        m_Sync.StopSync();
        delete t;
    }
}

namespace {

// A timer without a procedure has no key and matches no cancellation.
const void* SingleShotKey(const EmulTimer::TSingleShotProc& proc) { return proc ? proc.obj_ref() : nullptr; }

} // namespace

EmulTimer* MultiTimer::TakeSelfOwned(const void* pKey)
{
    for (std::size_t i = 0; i < m_Timers.size(); ++i) {
        shared_ptr<EmulTimer> hold;
        EmulTimer* t = m_Timers[i].Lock(hold);
        // Single shots are plain-pointer registrations: hold stays empty for them.
        if (!t || !t->m_bSelfOwned || hold)
            continue;
        if (pKey && SingleShotKey(t->m_Proc) != pKey)
            continue;
        t->m_bUnlinked = true;
        RemoveAt(i);
        return t;
    }
    // A shot of the batch being fired is pending until the tick claims it.
    for (std::size_t i = 0; i < m_nFiring; ++i) {
        if (pKey && m_Firing[i].m_pKey != pKey)
            continue;
        if (EmulTimer* t = m_Firing[i].m_pShot.exchange(nullptr, std::memory_order_acq_rel))
            return t;
    }
    return nullptr;
}

bool MultiTimer::IsIdle()
{
    ThreadSyncLock lock(m_Sync);
    if (!m_Timers.empty())
        return false;
    // A shot of the batch being fired is still pending until the tick claims it.
    for (std::size_t i = 0; i < m_nFiring; ++i)
        if (m_Firing[i].m_pShot.load(std::memory_order_acquire))
            return false;
    return true;
}

void MultiTimer::SetCursor(std::size_t index)
{
    m_TickCursor = m_Timers.empty() || index >= m_Timers.size() ? m_Timers.end()
                                                               : m_Timers.begin() + static_cast<std::ptrdiff_t>(index);
}

void MultiTimer::RemoveAt(std::size_t index)
{
    std::size_t cursor = m_bTicking ? CursorIndex() : 0;
    if (index < cursor)
        --cursor;
    if (index == 0)
        m_Timers.erase(m_Timers.begin());
    else if (index + 1 == m_Timers.size())
        m_Timers.pop_back();
    else
        m_Timers.erase(m_Timers.begin() + static_cast<std::ptrdiff_t>(index));
    if (m_bTicking)
        SetCursor(cursor);
}

bool MultiTimer::RegisterListener(const Listener<EmulTimer>& l, EmulTimer* pTimer, uint32 nPeriod, bool bOnlyRunning)
{
    ThreadSyncLock lock(m_Sync);
    if ((m_bExternal || bOnlyRunning) && m_nPeriod == Timer::kStopped)
        return false;
    std::size_t cursor = m_bTicking ? CursorIndex() : 0;
    std::size_t before = m_Timers.size();
    m_Timers.push_back(l);
    if (m_bTicking)
        SetCursor(cursor);
    bool grown = m_Timers.size() == before + 1;
    m_Timers.get_allocator().set_alloc_failed(false);
    if (!grown)
        return false;
    pTimer->SetPeriodByMultiTimer(nPeriod);
    pTimer->m_nLastTick = Now();
    return true;
}

bool MultiTimer::SetRegisteredTimerPeriod(EmulTimer* pTimer, uint32 nPeriod)
{
    ThreadSyncLock lock(m_Sync);
    for (std::size_t i = 0; i < m_Timers.size(); ++i) {
        shared_ptr<EmulTimer> hold;
        if (m_Timers[i].Lock(hold) == pTimer) {
            pTimer->SetPeriodByMultiTimer(nPeriod);
            pTimer->m_nLastTick = Now();
            return true;
        }
    }
    return false;
}

void MultiTimer::UnregisterTimer(EmulTimer* pTimer)
{
    ThreadSyncLock lock(m_Sync);
    for (std::size_t i = 0; i < m_Timers.size(); ++i) {
        if (m_Timers[i].Is(pTimer)) {
            RemoveAt(i);
            return;
        }
    }
}

void MultiTimer::UnregisterSingleShot(const void* pKey)
{
    if (!pKey)
        return;
    // Destroyed outside the lock, as in Stop, and rescanned from the front for the same reason.
    for (;;) {
        m_Sync.StartSync();
        EmulTimer* t = TakeSelfOwned(pKey);
        m_Sync.StopSync();
        if (!t)
            break;
        delete t;
    }
}

bool MultiTimer::StopDueSingleShot(EmulTimer* pTimer)
{
    if (!pTimer->m_Sync.StartSync(false))
        return false;
    pTimer->Stop();
    pTimer->m_Sync.StopSync();
    return true;
}

namespace {

// Due when the whole milliseconds since the last firing reach the period, or when the clock went
// back past the last firing.
bool IsDueAt(int64 lastTick, uint32 nPeriod, int64 now)
{
    int64 elapsedMs = (now - lastTick) * 1000 / 1000000;
    return elapsedMs >= static_cast<int64>(nPeriod) || lastTick > now;
}

} // namespace

std::size_t MultiTimer::TakeDueShots(std::size_t nMax, int64 now)
{
    std::size_t first = CursorIndex();
    std::size_t n = 0;
    PTimers::iterator it = m_TickCursor;
    for (; n < nMax && it != m_Timers.end(); ++it, ++n) {
        shared_ptr<EmulTimer> hold;
        EmulTimer* t = it->Lock(hold);
        // The shot at the cursor was found due by the caller.
        if (!t || (n && (hold || !t->m_bSelfOwned || !t->IsRunning() || !IsDueAt(t->m_nLastTick, t->GetPeriod(), now))))
            break;
        // Nobody but this multi-timer reaches a registered self-owned shot, so it is stopped here
        // without its lock, and cannot be caught between the two lock orders.
        t->SetPeriodByMultiTimer(Timer::kStopped);
        t->m_bUnlinked = true;
        m_Firing[n].m_pKey = SingleShotKey(t->m_Proc);
        m_Firing[n].m_pShot.store(t, std::memory_order_relaxed);
    }
    m_Timers.erase(m_TickCursor, it);
    SetCursor(first);
    m_nFiring = n;
    return n;
}

void MultiTimer::TimerEvent()
{
    m_Sync.StartSync();
    if (m_bTicking) {
        m_Sync.StopSync();
        return;
    }
    m_bTicking = true;
    m_TickCursor = m_Timers.begin();
    // Timers registered during the tick run in it, so a procedure that keeps reposting itself
    // would hold the ticking thread for ever: past the bound the rest waits for the next tick.
    uint32 fired = 0;
    while (m_TickCursor != m_Timers.end()) {
        if (fired >= kMaxFiringsPerTick) {
            m_bTicking = false;
            m_Sync.StopSync();
            LogHelper(Log::eWarning, __FILE__, __LINE__, "W")
                .LogA_("<%s><%s> tick cut after %u timers, the rest runs at the next tick", "Platform", PZ_FUNC_NAME,
                       static_cast<unsigned>(fired));
            return;
        }
        bool advance = true;
        shared_ptr<EmulTimer> hold;
        EmulTimer* t = m_TickCursor->Lock(hold);
        int64 now = Now();
        bool due = t && t->IsRunning() && IsDueAt(t->m_nLastTick, t->GetPeriod(), now);
        if (due && !hold && t->m_bSelfOwned) {
            // Due single shots in a row are taken in one trip through the lock and fired after it.
            std::size_t n = TakeDueShots(std::min<std::size_t>(kFiringBatch, kMaxFiringsPerTick - fired), now);
            m_Sync.StopSync();
            for (std::size_t i = 0; i < n; ++i) {
                if (EmulTimer* shot = m_Firing[i].m_pShot.exchange(nullptr, std::memory_order_acq_rel)) {
                    shot->TimerEvent();
                    ++fired;
                }
            }
            m_Sync.StartSync();
            m_nFiring = 0;
            continue;
        }
        if (due && (!t->IsSingleShot() || StopDueSingleShot(t))) {
            m_Sync.StopSync();
            t->TimerEvent();
            ++fired;
            m_Sync.StartSync();
            advance = false;
            // Only an element still holding t proves t alive.
            if (m_TickCursor != m_Timers.end() && m_TickCursor->Is(t) && t->IsRunning()) {
                t->m_nLastTick = now;
                advance = true;
            }
        }
        if (hold) {
            // The last owner may be letting go: its destructor must not run under our lock.
            m_Sync.StopSync();
            hold.reset();
            m_Sync.StartSync();
            // Meanwhile another thread, or that destructor, may have removed t: the cursor then
            // already stands on its successor, or at the end.
            if (advance && !(m_TickCursor != m_Timers.end() && m_TickCursor->Is(t)))
                advance = false;
        }
        if (advance)
            ++m_TickCursor;
    }
    m_bTicking = false;
    m_Sync.StopSync();
}

} // namespace pz
