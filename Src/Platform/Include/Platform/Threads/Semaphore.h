#pragma once
// Counting semaphore over a process-private POSIX unnamed semaphore, with blocking, trying and
// timed waits. A failed system call is recorded as the calling thread's last error (type 24).
#include <Platform/Types.h>
#include <semaphore.h>

namespace pz {

class Semaphore {
public:
    // The name is accepted for callers that label their semaphores and is not used. When the
    // system refuses (a count above SEM_VALUE_MAX) the object stays invalid.
    explicit Semaphore(uint32 initialCount = 0, const wchar* name = nullptr);
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    bool IsValid() const { return m_bValid; }

    // Adds one count.
    void Signal();
    // tryOnly: one non-blocking try, true when a count was taken. Otherwise blocks until a count
    // is taken and answers true; false only for an invalid semaphore.
    bool Wait(bool tryOnly = false);
    // True when the time ran out, false when a count was taken. The deadline is on the wall
    // clock, computed once; interruptions by signals resume towards it. Other failures answer false.
    bool WaitTimeout(uint32 ms);
    // As Wait(false), after trying for up to spinUs microseconds without blocking (only where
    // the thread may run on more than one processor): a count posted within that time is taken
    // without the poster's wake-up call and the waiter's two context switches. For a thread that
    // is usually signalled again soon after it finishes a job; an idle one spins once, then blocks.
    bool WaitAfterSpin(uint32 spinUs);

private:
    sem_t m_Sem;
    bool m_bValid = false;
};

} // namespace pz
