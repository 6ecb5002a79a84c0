#include "support/PlatformFixture.h"
#include <Platform/Utils/Platform.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace qortest {

void PlatformTest::SetUp()
{
    ASSERT_TRUE(pz::Platform::Initialize(false));
}

void PlatformTest::TearDown()
{
    pz::MemMgr::SetFaultPlan(nullptr);
    for (void (*release)() : ReleasesBeforeEachPlatformStop())
        release();
    pz::Platform::Uninitialize(false);
    ASSERT_EQ(pz::Platform::GetPlatformDataPtr(), nullptr);
}

pz::MemMgr* PlatformTest::Mem() const
{
    return pz::Platform::GetPlatformData()->m_pMemMgr;
}

std::size_t ThreadCount()
{
    std::error_code ec;
    std::size_t n = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec))
        ++n;
    return n;
}

} // namespace qortest

#if defined(__SANITIZE_ADDRESS__)
#define QOR_LEAK_CHECK_AT_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QOR_LEAK_CHECK_AT_EXIT 1
#endif
#endif

#ifdef QOR_LEAK_CHECK_AT_EXIT
namespace {

// The platform's threads let themselves go (detached) once they have reported their end, so a
// program can reach its exit while some are still being torn down; LeakSanitizer's check at exit
// stops every thread of the process and can fault on one that is half gone ("Tracer caught
// signal 11"). This runs before that check (registered after it): it waits until the number of
// the process's threads has stopped changing, for at most a second.
void SettleThreadsBeforeTheLeakCheck()
{
    using qortest::ThreadCount;
    std::size_t last = ThreadCount();
    for (int i = 0, steady = 0; i < 500 && steady < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const std::size_t now = ThreadCount();
        steady = now == last ? steady + 1 : 0;
        last = now;
    }
}

const int kSettleAtExit = std::atexit(&SettleThreadsBeforeTheLeakCheck);

} // namespace
#endif

// ThreadSanitizer reads this at start-up (the fixture's object is linked into every test program).
// Qt is not built with it, so the hand-over inside Qt's own atomics goes unseen: a QFile keeps the
// per-thread record of the thread that made it, and when a stream reopened on a worker is closed
// on another thread after the worker ended, that record's wait condition dies there.
extern "C" const char* __tsan_default_suppressions()
{
    // The loopback test server's library is not built with it either; its own threads share
    // request buffers through synchronisation it cannot see.
    return "race:QWaitCondition::~QWaitCondition\n"
           "race:libcpp-httplib.so\n"
           // Nor is GLib, whose buffers Qt's X event thread hands to the main thread.
           "race:libglib-2.0.so\n";
}
