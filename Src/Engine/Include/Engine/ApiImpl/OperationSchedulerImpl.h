#pragma once
// The engine's operation scheduler: serial runs are main-timer shots keyed by the operation's
// address, parallel runs sessions of the platform's worker pool; one table entry per run that
// has not ended, under a lock never held while application code runs or a cancel waits.
#include <API/OperationScheduler.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Threads/ThreadsPool.h>

namespace qorImpl {

class COperationScheduler : public qor::IOperationScheduler,
                            public pzAlloc,
                            public pz::EmulTimer::CancellableSingleShot<COperationScheduler> {
public:
    struct TOp {
        pz::shared_ptr<pz::ThreadsPool::TSession> session; // empty for a serial run
        const qor::IScheduledOp* op;
    };

    COperationScheduler() = default;
    // Runs still scheduled would call a scheduler that is gone: pending ones are dropped
    // unreported, a parallel run already running is waited for.
    ~COperationScheduler() override;

    int CreateSerial(int delayMs, std::weak_ptr<qor::IScheduledOp> op, qor::Listener<qor::IProgressListener> listener,
                     bool keepAlive) override;
    int CreateParallel(std::weak_ptr<qor::IScheduledOp> op, qor::Listener<qor::IProgressListener> listener,
                       bool keepAlive) override;
    void Cancel(const qor::IScheduledOp* op) override;
    // Erases the first entry of op; nothing when there is none.
    void RemoveOp(const qor::IScheduledOp* op);

    // Entries of runs not ended yet.
    size_t GetPendingCount() const;

private:
    // The body of one run: start, run() when op still lives, completion 0, own entry removed.
    pz::procedure<void> MakeRun(const std::weak_ptr<qor::IScheduledOp>& op,
                                const qor::Listener<qor::IProgressListener>& listener, bool keepAlive);
    // Erases the entry of this session, when still there.
    void RemoveSession(const pz::ThreadsPool::TSession* session);

    pz::deque<TOp> m_ops;
    mutable pz::ThreadSync m_lock;
};

} // namespace qorImpl
