#include <Platform/Threads/Thread.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <sched.h>

namespace pz {

namespace {
const char* const kThreadSrc = "Src/Platform/Src/Threads/ThreadP";

// Keeps cancellation off for a scope: a cancel acted upon while a lock is held would leave the
// lock held by a dead thread. A cancel that arrived meanwhile acts when the old state returns.
class ThreadCancelGuard {
public:
    ThreadCancelGuard() { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &m_nOld); }
    ~ThreadCancelGuard() { pthread_setcancelstate(m_nOld, nullptr); }

private:
    int m_nOld = PTHREAD_CANCEL_ENABLE;
};

// A cancelled thread skips its end, but its platform record is its own to drop: left behind,
// it would leak and stay listed among the engine threads.
void DropCancelledThreadRecord(void*)
{
    Platform::DestroyThreadData();
}
} // namespace

// Reports under the thread object's source name; logs and goes on.
#define PZ_THREAD_ASSERT(cond, text)                                                               \
    ((cond) ? (void)0 : (void)System::Assert(false, text, PZ_FUNC_NAME, kThreadSrc, __LINE__))

struct Thread::PStartRecord : public pzAlloc {
    Thread* m_pThread;
    Platform::PPlatformData* m_pData;
    // Set once the creator has stored the handle. A flag of its own, not the handle: CloseThread
    // or TerminateThread may take the handle away before the new thread has looked at it.
    std::atomic<bool> m_bHandleStored{false};
};

Thread::Thread(bool autoRelease) : m_bAutoRelease(autoRelease) {}

Thread::~Thread()
{
    SetRunning(0);
    StopThread();
}

bool Thread::InitThread()
{
    SetRunning(1);
    m_nExitCode.store(0, std::memory_order_release);
    return true;
}

void Thread::Release()
{
    delete this;
}

bool Thread::IsFinished()
{
    m_EndSync.StartSync();
    bool finished = m_bFinished;
    m_EndSync.StopSync();
    return finished;
}

void Thread::SetFinished()
{
    m_EndSync.StartSync();
    m_bFinished = true;
    m_EndCond.SignalAll();
    // A woken waiter may destroy the object once this lock is free: nothing touches it after.
    m_EndSync.StopSync();
}

void Thread::WaitFinished()
{
    m_EndSync.StartSync();
    // A terminated thread never publishes its end: its waiters go as well.
    while (!m_bFinished && !m_bTerminated)
        m_EndCond.Wait(m_EndSync);
    m_EndSync.StopSync();
}

bool Thread::CreateThread(bool suspended, int32)
{
    if (m_Thread.load() != 0)
        return false;
    // A thread that has just given up its handle may still be publishing its end; a new start
    // before that would have the old thread mark the new one finished.
    WaitFinished();
    if (!InitThread())
        return false;

    m_SuspendSync.StartSync();
    m_bSuspended = suspended;
    m_bHeldAtStart = suspended;
    m_SuspendCond.SignalAll();
    m_SuspendSync.StopSync();

    m_EndSync.StartSync();
    m_bFinished = false;
    m_bTerminated = false;
    m_EndCond.SignalAll();
    m_EndSync.StopSync();

    PStartRecord* record = new PStartRecord;
    int err = ENOMEM;
    pthread_t handle = 0;
    if (record) {
        record->m_pThread = this;
        record->m_pData = Platform::GetPlatformDataPtr();
        err = pthread_create(&handle, nullptr, &Thread::ThreadProc, record);
    }
    if (!record || err != 0) {
        PZ_SET_LAST_ERROR(Exception::eThread, err, kThreadSrc, nullptr);
        m_SuspendSync.StartSync();
        m_bSuspended = false;
        m_bHeldAtStart = false;
        m_SuspendSync.StopSync();
        SetFinished();
        delete record;
        SetRunning(0);
        return false;
    }
    m_Thread.store(handle);
    // The new thread frees the record once it sees this: no access after it.
    record->m_bHandleStored.store(true);
    return true;
}

void* Thread::ThreadProc(void* arg)
{
    PStartRecord* record = static_cast<PStartRecord*>(arg);
    Thread* self = record->m_pThread;
    Platform::PPlatformData* data = record->m_pData;
    // Off until Execute: a cancel must not end the thread inside the platform's registration or
    // while it holds the suspension lock.
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    timespec none{0, 0};
    while (!record->m_bHandleStored.load())
        nanosleep(&none, nullptr);
    delete record;

    if (!Platform::CreateThreadData(data, false, false)) {
        self->AbandonStart();
        return nullptr;
    }

    self->m_SuspendSync.StartSync();
    while (self->m_bSuspended)
        self->m_SuspendCond.Wait(self->m_SuspendSync);
    self->m_bHeldAtStart = false;
    self->m_SuspendSync.StopSync();

    pthread_cleanup_push(&DropCancelledThreadRecord, nullptr);
    // From here a cancel ends the thread at once; one that came during the start acts now.
    pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
    if (self->m_bRunning.load() != 0)
        self->Execute();
    self->ExitThread();
    // The end sequence is not to be cut short: a terminate that took the handle first joins it.
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    pthread_cleanup_pop(0);

    self->SetRunning(0);
    // Zero when CloseThread or TerminateThread took the handle: they detached or join it.
    pthread_t handle = self->m_Thread.exchange(0);
    if (handle != 0)
        pthread_detach(handle);
    // Read before the end is published: after it a waiter may destroy a non-releasing object.
    bool autoRelease = self->m_bAutoRelease;
    // The record goes before the end is published: a waiter may shut the platform down next.
    Platform::DestroyThreadData();
    self->SetFinished();
    if (autoRelease)
        self->Release();
    return nullptr;
}

void Thread::AbandonStart()
{
    SetRunning(0);
    m_SuspendSync.StartSync();
    m_bSuspended = false;
    m_bHeldAtStart = false;
    m_SuspendSync.StopSync();
    pthread_t handle = m_Thread.exchange(0);
    if (handle != 0)
        pthread_detach(handle);
    bool autoRelease = m_bAutoRelease;
    SetFinished();
    if (autoRelease)
        Release();
}

void Thread::StopThread()
{
    SetRunning(0);
    // A thread held at its start would wait for ever; with the flag down it skips Execute.
    m_SuspendSync.StartSync();
    if (m_bHeldAtStart && m_bSuspended) {
        m_bSuspended = false;
        m_SuspendCond.SignalAll();
    }
    m_SuspendSync.StopSync();
    WaitFinished();
}

void Thread::StopExecution()
{
    SetRunning(0);
}

void Thread::CloseThread()
{
    SetRunning(0);
    pthread_t handle = m_Thread.exchange(0);
    PZ_THREAD_ASSERT(handle != 0, "m_Thread != 0");
    if (handle != 0)
        pthread_detach(handle);
}

bool Thread::Suspend()
{
    PZ_THREAD_ASSERT(m_Thread.load() != 0, "m_Thread != 0");
    ThreadCancelGuard noCancel;
    m_SuspendSync.StartSync();
    if (m_bSuspended) {
        m_SuspendSync.StopSync();
        return false;
    }
    m_bSuspended = true;
    m_SuspendCond.SignalAll();
    while (m_bSuspended)
        m_SuspendCond.Wait(m_SuspendSync);
    m_SuspendSync.StopSync();
    return true;
}

bool Thread::Resume()
{
    PZ_THREAD_ASSERT(m_Thread.load() != 0, "m_Thread != 0");
    return ResumeP();
}

bool Thread::ResumeP()
{
    ThreadCancelGuard noCancel;
    m_SuspendSync.StartSync();
    bool was = m_bSuspended;
    if (was) {
        m_bSuspended = false;
        m_SuspendCond.SignalAll();
    }
    m_SuspendSync.StopSync();
    return was;
}

void Thread::TerminateThread()
{
    // Taking the handle first: the thread's own end then neither detaches nor races this join.
    pthread_t handle = m_Thread.exchange(0);
    if (handle == 0)
        return;
    // Cancelled before it is let go: a thread held at its start then meets the pending cancel
    // when it enables cancellation, and never gets into Execute.
    pthread_cancel(handle);
    ResumeP();
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 10;
    if (pthread_timedjoin_np(handle, nullptr, &deadline) != 0)
        pthread_detach(handle); // left to itself; nobody joins it later
    m_SuspendSync.StartSync();
    m_bSuspended = false;
    m_bHeldAtStart = false;
    m_SuspendSync.StopSync();
    // The cancelled thread never publishes its end: stopping and destroying must not wait for it.
    m_EndSync.StartSync();
    m_bTerminated = true;
    m_EndCond.SignalAll();
    m_EndSync.StopSync();
}

bool Thread::SetPriority(PPriorities priority)
{
    pthread_t handle = m_Thread.load();
    PZ_THREAD_ASSERT(handle != 0, "m_Thread != 0");
    int policy = SCHED_OTHER;
    sched_param param{};
    switch (priority) {
    case ePriorityLowest:
        param.sched_priority = sched_get_priority_min(SCHED_OTHER);
        break;
    case ePriorityNormal:
        param.sched_priority = sched_get_priority_max(SCHED_OTHER);
        break;
    case ePriorityHigh: {
        policy = SCHED_RR;
        int lo = sched_get_priority_min(SCHED_RR), hi = sched_get_priority_max(SCHED_RR);
        param.sched_priority = lo + (hi - lo) / 4;
        break;
    }
    case ePriorityHighest:
        policy = SCHED_RR;
        param.sched_priority = (sched_get_priority_max(SCHED_RR) + sched_get_priority_min(SCHED_RR)) / 2;
        break;
    default:
        PZ_THREAD_ASSERT(false, "false");
        return false;
    }
    // The system library dereferences a null handle instead of failing.
    if (handle == 0)
        return false;
    return pthread_setschedparam(handle, policy, &param) == 0;
}

Thread::PPriorities Thread::GetPriority()
{
    pthread_t handle = m_Thread.load();
    PZ_THREAD_ASSERT(handle != 0, "m_Thread != 0");
    int policy = 0;
    sched_param param{};
    if (handle == 0 || pthread_getschedparam(handle, &policy, &param) != 0)
        return ePriorityNone;
    switch (param.sched_priority) {
    case 1:
        return ePriorityLowest;
    case 30:
        return ePriorityNormal;
    case 60:
        return ePriorityHigh;
    case 90:
        return ePriorityHighest;
    default:
        return ePriorityNone;
    }
}

timespec Thread::SleepRequest(uint32 milliseconds)
{
    return timespec{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
}

timespec Thread::NanoSleepRequest(uint64 nanoseconds)
{
    return timespec{static_cast<time_t>(nanoseconds / 1000000000ull), static_cast<long>(nanoseconds % 1000000000ull)};
}

void Thread::Sleep(uint32 milliseconds)
{
    timespec left = SleepRequest(milliseconds);
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void Thread::NanoSleep(uint64 nanoseconds)
{
    timespec left = NanoSleepRequest(nanoseconds);
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

bool Thread::IterateProcessThreadsP(bool (*visit)(uint64, void*), void* ctx)
{
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return false;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        if (!visit(static_cast<uint64>(strtol(entry->d_name, nullptr, 10)), ctx))
            break;
    }
    closedir(dir);
    return true;
}

#undef PZ_THREAD_ASSERT

} // namespace pz
