#include <Platform/Threads/ThreadsPool.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <chrono>
#include <pthread.h>

namespace pz {

namespace {

// RestartThread cancels a worker asynchronously: a cancel acted upon while the worker holds a
// pool or session lock would leave that lock held by a dead thread. Only the procedure itself
// runs cancellable.
class PoolCancelOff {
public:
    PoolCancelOff() { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &m_nOld); }
    ~PoolCancelOff() { pthread_setcancelstate(m_nOld, nullptr); }
    PoolCancelOff(const PoolCancelOff&) = delete;
    PoolCancelOff& operator=(const PoolCancelOff&) = delete;

private:
    int m_nOld = PTHREAD_CANCEL_ENABLE;
};

// Milliseconds since the platform's start stamp, never 0: 0 marks an idle worker.
uint64 PoolNowMs()
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    long ms = data && data->m_pSystem ? System::GetTimeEllapsedFrom(static_cast<long>(data->m_pSystem->GetStartTime()))
                                      : 0;
    return ms > 0 ? static_cast<uint64>(ms) : 1u;
}

} // namespace

// ---- worker ----

ThreadsPool::PThread::~PThread()
{
    m_Current.reset();
    // Execute uses the pool through this object: the thread must be gone before the derived part.
    StopThread();
    WaitOutlivedEnd();
}

bool ThreadsPool::PThread::Start(ThreadsPool* pool, PPriorities priority)
{
    m_pPool = pool;
    if (priority == ePriorityNormal) {
        if (!CreateThread(false, 0))
            return false;
    } else {
        if (!CreateThread(true, 0))
            return false;
        if (!SetPriority(priority)) {
            // Held at its start: stopping lets it end without running Execute.
            StopThread();
            return false;
        }
        Resume();
    }
    // The handle is known only to the thread itself: GetThreadInfo answers it from the start.
    while (m_nHandle.load() == 0 && !IsFinished())
        NanoSleep(20000);
    return true;
}

bool ThreadsPool::PThread::Restart(ThreadsPool* pool, PPriorities priority)
{
    if (m_nStartMs.load() == 0 || !m_Current)
        return false;
    TerminateThread();
    return StartAgainIfEnded(pool, priority);
}

bool ThreadsPool::PThread::StartAgainIfEnded(ThreadsPool* pool, PPriorities priority)
{
    // A procedure that reached no cancellation point within the join's bound still runs on
    // this object: a second thread must not share it.
    if (m_bInExecute.load()) {
        m_bOutlived.store(true);
        return false;
    }
    return StartAgain(pool, priority);
}

void ThreadsPool::PThread::WaitOutlivedEnd()
{
    if (!m_bOutlived.load())
        return;
    while (!IsFinished())
        Sleep(1);
}

bool ThreadsPool::PThread::StartAgain(ThreadsPool* pool, PPriorities priority)
{
    m_Current.reset();
    m_nStartMs.store(0);
    m_nHandle.store(0);
    return Start(pool, priority);
}

void ThreadsPool::PThread::GetInfo(unsigned long& threadHandle, uint32& busyMs) const
{
    threadHandle = m_nHandle.load();
    uint64 start = m_nStartMs.load();
    uint64 now = start ? PoolNowMs() : 0;
    busyMs = start && now > start ? static_cast<uint32>(now - start) : 0;
}

void ThreadsPool::PThread::Execute()
{
    // Cleared on every way out, a cancellation's unwinding included.
    struct InExecute {
        std::atomic<bool>& flag;
        explicit InExecute(std::atomic<bool>& f) : flag(f) { flag.store(true); }
        ~InExecute() { flag.store(false); }
    } inExecute(m_bInExecute);
    PoolCancelOff noCancel;
    m_nHandle.store(static_cast<unsigned long>(pthread_self()));
    ThreadsPool* pool = m_pPool;
    while (IsRunningFlag()) {
        pool->m_pWorkSem->Wait(false);
        if (!IsRunningFlag())
            break;
        shared_ptr<TSession> session = pool->GetPendingSession(this);
        // A post left by a cancellation or by Release: nothing to take.
        if (!session)
            continue;
        m_nStartMs.store(PoolNowMs());
        procedure<void> proc;
        {
            ThreadSyncLock hold(session->m_Sync);
            proc = session->m_Proc;
        }
        {
            // Only the procedure may be cut short by RestartThread, and only where it blocks
            // (sleeps, waits, I/O): cut at any instruction, it could die inside the heap's lock
            // and leave every other thread hanging on it.
            int oldType = 0, oldState = 0;
            pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &oldType);
            pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &oldState);
            proc();
            pthread_setcancelstate(oldState, nullptr);
            pthread_setcanceltype(oldType, nullptr);
        }
        // The callable and what it holds go on the worker, outside every lock.
        proc.reset();
        MarkDone(*session);
        {
            ThreadSyncLock hold(pool->m_Sync);
            m_Current.reset();
            m_nStartMs.store(0);
        }
        session.reset();
    }
}

// ---- pool ----

ThreadsPool::~ThreadsPool()
{
    Release();
    delete m_pWorkSem;
}

ThreadsPool* ThreadsPool::Instance()
{
    return Platform::GetPlatformData()->m_pThreadsPool;
}

uint32 ThreadsPool::Create(uint32 count, Thread::PPriorities priority)
{
    ThreadSyncLock hold(m_Sync);
    if (!m_Threads.empty())
        return 0;
    if (!m_pWorkSem) {
        m_pWorkSem = new Semaphore(0);
        if (!m_pWorkSem)
            return 0;
    }
    for (uint32 i = 0; i < count; ++i) {
        std::size_t before = m_Threads.size();
        m_Threads.emplace_back();
        if (m_Threads.size() == before)
            break;
        if (!m_Threads.back().Start(this, priority)) {
            m_Threads.pop_back();
            break;
        }
    }
    return static_cast<uint32>(m_Threads.size());
}

uint32 ThreadsPool::GetThreadsCount() const
{
    ThreadSyncLock hold(m_Sync);
    return static_cast<uint32>(m_Threads.size());
}

bool ThreadsPool::IsValid() const
{
    ThreadSyncLock hold(m_Sync);
    return !m_Threads.empty();
}

shared_ptr<ThreadsPool::TSession> ThreadsPool::Execute(procedure<void> proc)
{
    // The worker would call an empty procedure: refused, the empty answer counts as done.
    if (!proc)
        return shared_ptr<TSession>();
    ThreadSyncLock hold(m_Sync);
    if (m_Threads.empty())
        return shared_ptr<TSession>();
    shared_ptr<TSession> session = make_shared<TSession>(proc);
    if (!session)
        return shared_ptr<TSession>();
    std::size_t before = m_Pending.size();
    m_Pending.push_back(session);
    if (m_Pending.size() == before)
        return shared_ptr<TSession>();
    m_pWorkSem->Signal();
    return session;
}

bool ThreadsPool::Wait(shared_ptr<TSession> session, int32 timeoutMs)
{
    if (!session)
        return true;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    ThreadSyncLock hold(session->m_Sync);
    // The state is tested after every wake-up: a wake-up alone never means done.
    while (!session->IsDoneP()) {
        if (timeoutMs < 0) {
            session->m_Done.Wait(session->m_Sync);
            continue;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        session->m_Done.WaitTimeout(session->m_Sync, static_cast<uint32>(left));
    }
    return true;
}

void ThreadsPool::MarkDone(TSession& session)
{
    procedure<void> dropped;
    {
        ThreadSyncLock hold(session.m_Sync);
        dropped = std::move(session.m_Proc);
        session.m_Proc.reset();
        session.m_Done.SignalAll();
    }
    // dropped goes here, outside the lock: its destructor may use the pool.
}

bool ThreadsPool::RemovePendingP(const TSession* session)
{
    // By the session itself, not by the procedure's target: copies of one procedure share a
    // target, and cancelling one of them must not take another.
    for (auto it = m_Pending.begin(); it != m_Pending.end(); ++it) {
        if (it->get() == session) {
            m_Pending.erase(it);
            return true;
        }
    }
    return false;
}

void ThreadsPool::Cancel(shared_ptr<TSession> session)
{
    if (!session)
        return;
    bool removed;
    {
        ThreadSyncLock hold(m_Sync);
        removed = RemovePendingP(session.get());
    }
    if (removed)
        MarkDone(*session);
    else
        Wait(session, -1); // running: finishes first; done: returns at once
}

bool ThreadsPool::CancelNotRunning(shared_ptr<TSession> session)
{
    if (!session)
        return true;
    bool removed;
    {
        ThreadSyncLock hold(m_Sync);
        removed = RemovePendingP(session.get());
    }
    if (removed) {
        MarkDone(*session);
        return true;
    }
    ThreadSyncLock hold(session->m_Sync);
    return session->IsDoneP();
}

shared_ptr<ThreadsPool::TSession> ThreadsPool::GetPendingSession(PThread* worker)
{
    PoolCancelOff noCancel;
    ThreadSyncLock hold(m_Sync);
    if (m_Pending.empty())
        return shared_ptr<TSession>();
    shared_ptr<TSession> session = m_Pending.front();
    m_Pending.erase(m_Pending.begin());
    // Set under the pool's lock with the removal: a session is never seen neither pending nor current.
    worker->m_Current = session;
    return session;
}

unsigned long ThreadsPool::GetThreadInfo(uint32 index) const
{
    ThreadSyncLock hold(m_Sync);
    return index < m_Threads.size() ? m_Threads[index].m_nHandle.load() : 0;
}

int32 ThreadsPool::GetThreadInfo(shared_ptr<TSession> session, unsigned long& threadHandle, uint32& busyMs) const
{
    busyMs = 0;
    if (!session)
        return -1;
    ThreadSyncLock hold(m_Sync);
    for (std::size_t i = 0; i < m_Threads.size(); ++i) {
        const PThread& worker = m_Threads[i];
        ThreadSyncLock sessionHold(session->m_Sync);
        if (session->IsDoneP())
            return -1;
        if (worker.m_Current.get() == session.get()) {
            worker.GetInfo(threadHandle, busyMs);
            return static_cast<int32>(i);
        }
    }
    return -1;
}

uint32 ThreadsPool::GetPendingSessionsCount() const
{
    ThreadSyncLock hold(m_Sync);
    return static_cast<uint32>(m_Pending.size());
}

bool ThreadsPool::RestartThread(uint32 index, Thread::PPriorities priority)
{
    ThreadSyncLock hold(m_Sync);
    if (index >= m_Threads.size())
        return false;
    PThread& worker = m_Threads[index];
    shared_ptr<TSession> session = worker.m_Current;
    if (worker.m_nStartMs.load() == 0 || !session)
        return false;
    {
        ThreadSyncLock sessionHold(session->m_Sync);
        // Already finished: the worker is on its way out of the session, nothing is stuck.
        if (session->IsDoneP())
            return false;
        session->m_bAbandoned = true;
        session->m_Done.SignalAll();
    }
    // The worker leaves its locks cancellable only inside the procedure, so it cannot die
    // holding one; it may however be waiting for this lock to finish, and must not be joined
    // while it does.
    int levels = m_Sync.ReleaseAll();
    worker.TerminateThread();
    m_Sync.Reacquire(levels);
    return worker.StartAgainIfEnded(this, priority);
}

void ThreadsPool::Release()
{
    deque<PThread> workers;
    deque<shared_ptr<TSession>> pending;
    {
        ThreadSyncLock hold(m_Sync);
        if (m_Threads.empty())
            return;
        workers.swap(m_Threads);
        pending.swap(m_Pending);
    }
    for (auto& session : pending)
        MarkDone(*session);
    pending.clear();
    for (auto& worker : workers)
        worker.StopExecution();
    for (std::size_t i = 0; i < workers.size(); ++i)
        m_pWorkSem->Signal();
    // A running session completes first; the workers' destructors wait for their threads.
    for (auto& worker : workers) {
        worker.StopThread();
        worker.WaitOutlivedEnd();
    }
    // Elements go one by one from the back: workers cannot be moved, as clear would need.
    while (!workers.empty())
        workers.pop_back();
    ThreadSyncLock hold(m_Sync);
    delete m_pWorkSem;
    m_pWorkSem = nullptr;
}

} // namespace pz
