#include <Platform/Threads/Thread.h>
#include <cerrno>
#include <sched.h>
#include <time.h>

namespace pz {
void Thread::Sleep(unsigned int ms)
{
    if (ms == 0) {
        sched_yield();
        return;
    }
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
} // namespace pz
