#pragma once
// The SDK's scheduler of the application's own operations: each is run once, serially on the API
// thread after a delay or in parallel on the platform's workers, its start and completion
// reported to a progress listener.
#include <API/Listener.h>
#include <API/ProgressListener.h>
#include <API/Shared.h>

#include <memory>

namespace qor {

// One operation of the application; what run returns is not used.
class IScheduledOp {
public:
    virtual ~IScheduledOp() = default;
    virtual void run() = 0;
};

class IOperationScheduler : public ISdkOwner {
public:
    virtual ~IOperationScheduler() = default;
    // 0 when scheduled; -15 when op is empty, expired or null, or the delay is negative. With
    // keepAlive the scheduler holds op until its run has ended or been cancelled.
    virtual int CreateSerial(int delayMs, std::weak_ptr<IScheduledOp> op, Listener<IProgressListener> listener,
                             bool keepAlive) = 0;
    // 0 when queued on the workers; -15 as above; -1 when the workers take nothing.
    virtual int CreateParallel(std::weak_ptr<IScheduledOp> op, Listener<IProgressListener> listener,
                               bool keepAlive) = 0;
    // Drops the oldest scheduled run of op unreported (every pending serial one); a parallel run
    // already running is waited for, except from inside its own run.
    virtual void Cancel(const IScheduledOp* op) = 0;
};

} // namespace qor
