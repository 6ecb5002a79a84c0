#include <Engine/ApiImpl/OperationSchedulerImpl.h>
#include <Engine/ApiImpl/SafeProgressListener.h>
#include <Platform/Utils/Platform.h>

#include <pthread.h>

namespace qorImpl {

namespace opsched {

// The live operation of a reference, null when it is empty, expired or holds null.
std::shared_ptr<qor::IScheduledOp> LockOp(const std::weak_ptr<qor::IScheduledOp>& op)
{
    std::shared_ptr<qor::IScheduledOp> live = op.lock();
    return live && live.get() ? live : nullptr;
}

} // namespace opsched

pz::procedure<void> COperationScheduler::MakeRun(const std::weak_ptr<qor::IScheduledOp>& op,
                                                 const qor::Listener<qor::IProgressListener>& listener, bool keepAlive)
{
    std::shared_ptr<qor::IScheduledOp> strong = keepAlive ? op.lock() : nullptr;
    const qor::IScheduledOp* address = op.lock().get();
    const SafeProgressListener notifier(listener);
    // Made here, not on a worker: the empty text is the string's shared default instance.
    const qor::String noHint;
    return pz::procedure<void>([this, op, notifier, strong, address, noHint]() {
        SafeProgressListener run(notifier);
        run.NotifyStart(false, false);
        if (std::shared_ptr<qor::IScheduledOp> live = opsched::LockOp(op))
            live->run();
        run.NotifyComplete(0, noHint, false);
        RemoveOp(address);
    });
}

COperationScheduler::~COperationScheduler()
{
    pz::deque<TOp> left;
    {
        pz::ThreadSyncLock lock(m_lock);
        left.swap(m_ops);
    }
    for (const TOp& entry : left)
        if (!entry.session)
            pz::EmulTimer::CancelSingleShot(entry.op);
        else if (pz::Platform::GetPlatformDataPtr())
            pz::ThreadsPool::Instance()->Cancel(entry.session);
}

int COperationScheduler::CreateSerial(int delayMs, std::weak_ptr<qor::IScheduledOp> op,
                                      qor::Listener<qor::IProgressListener> listener, bool keepAlive)
{
    const std::shared_ptr<qor::IScheduledOp> live = opsched::LockOp(op);
    if (!live || delayMs < 0)
        return -15;
    const pz::procedure<void> work = MakeRun(op, listener, keepAlive);
    // Recorded before the shot is posted: posted from a worker, a short shot could otherwise run
    // and look for its entry before it exists, leaving it for ever.
    {
        pz::ThreadSyncLock lock(m_lock);
        m_ops.push_back(TOp{nullptr, live.get()});
    }
    if (!pz::EmulTimer::SingleShot(static_cast<unsigned>(delayMs), pz::EmulTimer::TSingleShotProc(work, live.get()),
                                   nullptr, __FILE__, __LINE__)) {
        // No main timer: the run will never come, so neither may its entry stay.
        pz::ThreadSyncLock lock(m_lock);
        for (auto it = m_ops.end(); it != m_ops.begin();) {
            --it;
            if (it->op == live.get() && !it->session) {
                m_ops.erase(it);
                break;
            }
        }
    }
    return 0;
}

int COperationScheduler::CreateParallel(std::weak_ptr<qor::IScheduledOp> op,
                                        qor::Listener<qor::IProgressListener> listener, bool keepAlive)
{
    const std::shared_ptr<qor::IScheduledOp> live = opsched::LockOp(op);
    if (!live)
        return -15;
    pz::ThreadsPool* pool = pz::ThreadsPool::Instance();
    if (!pool)
        return -1;
    const pz::procedure<void> work = MakeRun(op, listener, keepAlive);
    // Held across Execute so that the entry exists before the run, which takes the lock to
    // remove it, can end.
    pz::ThreadSyncLock lock(m_lock);
    pz::shared_ptr<pz::ThreadsPool::TSession> session = pool->Execute(work);
    if (!session)
        return -1;
    m_ops.push_back(TOp{session, live.get()});
    return 0;
}

void COperationScheduler::Cancel(const qor::IScheduledOp* op)
{
    pz::shared_ptr<pz::ThreadsPool::TSession> session;
    {
        pz::ThreadSyncLock lock(m_lock);
        auto it = m_ops.begin();
        while (it != m_ops.end() && it->op != op)
            ++it;
        if (it == m_ops.end())
            return;
        session = it->session;
    }
    if (!session) {
        // Every pending shot of op goes, so every serial entry of op goes with it.
        pz::EmulTimer::CancelSingleShot(op);
        pz::ThreadSyncLock lock(m_lock);
        for (auto it = m_ops.begin(); it != m_ops.end();)
            it = it->op == op && !it->session ? m_ops.erase(it) : it + 1;
        return;
    }
    pz::ThreadsPool* pool = pz::ThreadsPool::Instance();
    if (pool && !pool->CancelNotRunning(session)) {
        // Running: from inside its own run() waiting would never end; the run removes its entry.
        unsigned long worker = 0;
        uint32 busyMs = 0;
        if (pool->GetThreadInfo(session, worker, busyMs) >= 0 && worker == static_cast<unsigned long>(pthread_self()))
            return;
        pool->Cancel(session);
    }
    RemoveSession(session.get());
}

void COperationScheduler::RemoveOp(const qor::IScheduledOp* op)
{
    pz::ThreadSyncLock lock(m_lock);
    for (auto it = m_ops.begin(); it != m_ops.end(); ++it)
        if (it->op == op) {
            m_ops.erase(it);
            return;
        }
}

void COperationScheduler::RemoveSession(const pz::ThreadsPool::TSession* session)
{
    pz::ThreadSyncLock lock(m_lock);
    for (auto it = m_ops.begin(); it != m_ops.end(); ++it)
        if (it->session.get() == session) {
            m_ops.erase(it);
            return;
        }
}

size_t COperationScheduler::GetPendingCount() const
{
    pz::ThreadSyncLock lock(m_lock);
    return m_ops.size();
}

} // namespace qorImpl
