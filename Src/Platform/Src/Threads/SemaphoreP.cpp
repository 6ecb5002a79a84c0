#include <Platform/Threads/Semaphore.h>
#include <Platform/Threads/Thread.h>
#include <Platform/Utils/System.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <sched.h>
#include <time.h>

namespace pz {

static const char* const kSemaphoreSrc = "Src/Platform/Src/Threads/SemaphoreP";

Semaphore::Semaphore(uint32 initialCount, const wchar*)
{
    // pshared 0: the semaphore lives in this process only.
    if (sem_init(&m_Sem, 0, initialCount) == 0)
        m_bValid = true;
    else
        PZ_SET_LAST_ERROR(Exception::eKernelObject, errno, kSemaphoreSrc, nullptr);
}

Semaphore::~Semaphore()
{
    if (m_bValid && sem_destroy(&m_Sem) != 0)
        PZ_SET_LAST_ERROR(Exception::eKernelObject, errno, kSemaphoreSrc, nullptr);
}

void Semaphore::Signal()
{
    // An invalid sem_t is not a semaphore at all: touching it is undefined.
    if (!m_bValid) {
        PZ_SET_LAST_ERROR(Exception::eKernelObject, EINVAL, kSemaphoreSrc, nullptr);
        return;
    }
    if (sem_post(&m_Sem) != 0)
        PZ_SET_LAST_ERROR(Exception::eKernelObject, errno, kSemaphoreSrc, nullptr);
}

bool Semaphore::Wait(bool tryOnly)
{
    if (!m_bValid) {
        PZ_SET_LAST_ERROR(Exception::eKernelObject, EINVAL, kSemaphoreSrc, nullptr);
        return false;
    }
    if (tryOnly)
        return sem_trywait(&m_Sem) == 0;
    while (sem_wait(&m_Sem) != 0) {
        int err = errno;
        if (err != EINTR) {
            // Only a broken semaphore fails otherwise; retrying it would spin for ever.
            PZ_SET_LAST_ERROR(Exception::eKernelObject, err, kSemaphoreSrc, nullptr);
            return false;
        }
        Thread::Sleep(0);
    }
    return true;
}

namespace {

// Whether the calling thread may run on more than one processor: on one, a spin only keeps the
// poster off it. Asked once per thread.
bool MaySpin()
{
    static thread_local int s_nMaySpin = -1;
    if (s_nMaySpin < 0) {
        cpu_set_t set;
        s_nMaySpin = sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 1 ? 1 : 0;
    }
    return s_nMaySpin == 1;
}

// Threads in WaitAfterSpin's spin, or asking to be.
std::atomic<int> s_nSpinners{0};

} // namespace

bool Semaphore::WaitAfterSpin(uint32 spinUs)
{
    if (!m_bValid) {
        PZ_SET_LAST_ERROR(Exception::eKernelObject, EINVAL, kSemaphoreSrc, nullptr);
        return false;
    }
    if (sem_trywait(&m_Sem) == 0)
        return true;
    if (spinUs == 0 || !MaySpin())
        return Wait(false);
    // One spinner at a time in the process: several (say, a set of transfer threads ending
    // together) would take the processors from the threads whose work they wait for. And no
    // yield while spinning: on a busy machine it hands the processor to another task for its
    // time slice, while a blocked waiter that is woken gets it back at once.
    bool taken = false;
    if (s_nSpinners.fetch_add(1, std::memory_order_relaxed) == 0) {
        using clock = std::chrono::steady_clock;
        const clock::time_point deadline = clock::now() + std::chrono::microseconds(spinUs);
        for (uint32 round = 1; !taken; ++round) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            taken = sem_trywait(&m_Sem) == 0;
            // The clock is read every 32 tries only.
            if (round % 32 == 0 && clock::now() >= deadline)
                break;
        }
    }
    s_nSpinners.fetch_sub(1, std::memory_order_relaxed);
    if (taken)
        return true;
    return Wait(false);
}

bool Semaphore::WaitTimeout(uint32 ms)
{
    if (!m_bValid) {
        PZ_SET_LAST_ERROR(Exception::eKernelObject, EINVAL, kSemaphoreSrc, nullptr);
        return false;
    }
    // sem_timedwait measures against CLOCK_REALTIME; the deadline is fixed once so that
    // interruptions do not lengthen the wait. 64 bits: ms x 10^6 overflows 32 from 4.3 s on.
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    uint64 ns = static_cast<uint64>(deadline.tv_nsec) + static_cast<uint64>(ms) * 1000000ull;
    deadline.tv_sec += static_cast<time_t>(ns / 1000000000ull);
    deadline.tv_nsec = static_cast<long>(ns % 1000000000ull);

    while (sem_timedwait(&m_Sem, &deadline) != 0) {
        int err = errno;
        if (err == ETIMEDOUT)
            return true;
        if (err != EINTR) {
            PZ_SET_LAST_ERROR(Exception::eKernelObject, err, kSemaphoreSrc, nullptr);
            return false;
        }
    }
    return false;
}

} // namespace pz
