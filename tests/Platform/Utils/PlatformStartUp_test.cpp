/*
 * Checks how the platform comes up, runs and goes down. The first tests start and stop it
 * themselves, refusing heap requests one after another or repeating full cycles, so they need a
 * process in which no platform is running. The PlatformTimers tests use a fixture that supplies a
 * running platform, and cover the two timers, asynchronous calls, the worker pool, the HTTP limits
 * and the context dump. Work on other threads reports back through atomics that the test thread
 * polls with Eventually.
 */
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Threads/AsyncCall.h>
#include <Platform/Threads/ThreadsPool.h>
#include <Platform/Utils/ExternalFunctions.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/PlatformThreadData.h>
#include "support/CaptureLog.h"
#include "support/Eventually.h"
#include "support/HostHooks.h"
#include "support/PlatformFixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace PlatformStartUp_test {

namespace {

using pz::Platform;

// The members the start-up builds from the platform heap, in the order it must build them.
struct Member {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing; each
    // looks at one pointer of the record.
    bool (*built)(const Platform::PPlatformData*);
};
// The order of the rows is itself the expectation: BuiltPrefix reads the table from the top. A
// member added to the start-up belongs at the position where it is built, or the prefix check no
// longer describes the sequence.
const Member kBuildOrder[] = {
    {"active files", [](const Platform::PPlatformData* d) { return d->m_pActiveFiles != nullptr; }},
    {"system", [](const Platform::PPlatformData* d) { return d->m_pSystem != nullptr; }},
    {"log", [](const Platform::PPlatformData* d) { return d->m_pLog != nullptr; }},
    {"block allocator", [](const Platform::PPlatformData* d) { return d->m_pBlockAllocMgr != nullptr; }},
    {"thick-line core", [](const Platform::PPlatformData* d) { return d->m_pThickLineCore != nullptr; }},
    {"vector renderer", [](const Platform::PPlatformData* d) { return d->m_pCVGRenderer != nullptr; }},
    {"main timer", [](const Platform::PPlatformData* d) { return d->m_pMainTimer != nullptr; }},
    {"HTTP pool", [](const Platform::PPlatformData* d) { return d->m_pHttpPool != nullptr; }},
    {"attached threads", [](const Platform::PPlatformData* d) { return d->m_pAttachedThreads != nullptr; }},
    {"engine threads", [](const Platform::PPlatformData* d) { return d->m_pEngineThreads != nullptr; }},
    {"worker pool", [](const Platform::PPlatformData* d) { return d->m_pThreadsPool != nullptr; }},
};
constexpr std::size_t kMembers = sizeof(kBuildOrder) / sizeof(kBuildOrder[0]);

// How many members, counted from the first, a partly built record holds; -1 when what it holds
// is not a prefix of the build order.
int BuiltPrefix(const Platform::PPlatformData* d)
{
    // Counts the leading members that exist, then looks for one beyond the first gap. With active
    // files and system built the result is 2; if the block allocator existed as well while the log
    // did not, it would be -1.
    std::size_t n = 0;
    while (n < kMembers && kBuildOrder[n].built(d))
        ++n;
    for (std::size_t i = n; i < kMembers; ++i)
        if (kBuildOrder[i].built(d))
            return -1;
    return static_cast<int>(n);
}

// Refusing the heap from each request of the start-up on shows, step by step, what was built before
// it: always a prefix of the order, growing until the start-up succeeds. A failed start-up
// is reported by every later start until the full stop takes the partial platform down.
TEST(PlatformStartUpOrder, EachRefusedRequestLeavesAPrefixOfTheOrder)
{
    std::vector<int> prefixes;
    // Has no end condition of its own: the loop is left when a start succeeds, which happens once
    // k exceeds the number of heap requests the start-up makes.
    for (uint64 k = 1;; ++k) {
        ASSERT_LT(k, 100000u) << "the start-up never succeeded";
        bool started;
        {
            // From the k-th request on: the heap retries a refused request once memory was freed.
            pz::MemMgr::PFaultPlan plan = qortest::ScopedHeapFaults::Kth(k);
            // Extends the plan from the single k-th request to practically all that follow, so
            // that a retry cannot succeed and hide the refusal.
            plan.count = ~0ull;
            qortest::ScopedHeapFaults faults(plan);
            started = Platform::Initialize(false);
        }
        if (started) {
            // A start that reports success must have the complete set, 11 members, and not just a
            // long prefix.
            EXPECT_EQ(BuiltPrefix(Platform::GetPlatformDataPtr()), static_cast<int>(kMembers));
            Platform::Uninitialize(false);
            break;
        }
        // Read after the fault scope has ended, so the checks and the stop below have a working
        // heap again.
        Platform::PPlatformData* d = Platform::GetPlatformDataPtr();
        if (!d)
            continue; // refused before the record was published
        int prefix = BuiltPrefix(d);
        ASSERT_GE(prefix, 0) << "members built out of order when request " << k << " was refused";
        prefixes.push_back(prefix);
        // The heap works again here, yet the partial record must still make both forms of start
        // fail; they must not try to complete it.
        EXPECT_FALSE(Platform::Initialize(false)) << "a failed start-up must not be reported as a running platform";
        EXPECT_FALSE(Platform::Initialize(true));
        // One stop is enough after three calls to Initialize, since failed starts leave nothing
        // more to undo. Without it the next pass would meet this partial record instead of a fresh
        // start.
        Platform::Uninitialize(false);
        ASSERT_EQ(Platform::GetPlatformDataPtr(), nullptr);
    }
    ASSERT_FALSE(prefixes.empty());
    // A later refusal can never leave less built than an earlier one. Equal neighbours are fine,
    // because a member may make several requests before its pointer is set.
    for (std::size_t i = 1; i < prefixes.size(); ++i)
        EXPECT_GE(prefixes[i], prefixes[i - 1]) << "at refused request " << i;
    // Every member's own allocation was refused once: each prefix length shows up.
    for (std::size_t n = 0; n < kMembers; ++n)
        EXPECT_NE(std::find(prefixes.begin(), prefixes.end(), static_cast<int>(n)), prefixes.end())
            << "no failed start-up stopped before " << kBuildOrder[n].name;
    // After the failures a clean start works and counts from one.
    ASSERT_TRUE(Platform::Initialize(true));
    // A single stop has to remove the record, which shows that the failed starts above were not
    // counted.
    Platform::Uninitialize(true);
    EXPECT_EQ(Platform::GetPlatformDataPtr(), nullptr);
}

TEST(PlatformStartUpOrder, HundredCyclesLeakNothing)
{
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(Platform::Initialize(true)) << i;
        // Both timers are started in each cycle, so the stop has to take down running timers and
        // not just idle objects.
        ASSERT_TRUE(Platform::GetMainTimer(true));
        ASSERT_TRUE(Platform::GetBckTimer(true));
        // Installed after the start, so that the messages looked through below are those of the
        // stop, where the heap gives its report.
        qortest::ScopedQtMessages qt;
        Platform::Uninitialize(true);
        std::string leak;
        for (const auto& m : qt.messages())
            if (m.text.find("<MEMORY REPORT>") != std::string::npos)
                leak = m.text;
        // Compares the whole line, so a missing report fails as well: leak would then still be
        // empty.
        ASSERT_EQ(leak, "<MEMORY REPORT> TOTAL leaks : 0 bytes [ MemMgrP:1359 ]") << i;
    }
}

// Uses TEST and not the fixture, because the fixture would start a platform. The first assertion
// checks that the tests before it left none running.
TEST(PlatformWithoutRecord, TimersAreNullOrFalse)
{
    ASSERT_EQ(Platform::GetPlatformDataPtr(), nullptr);
    EXPECT_EQ(Platform::GetMainTimer(true), nullptr);
    EXPECT_EQ(Platform::GetBckTimer(true), nullptr);
    EXPECT_FALSE(Platform::SetMainTimerPeriod(5));
}


class PlatformTimers : public qortest::PlatformTest {};

TEST_F(PlatformTimers, MainTimerStartsAtFiveMsDrivenByTheHost)
{
    // Passing false hands out the timer without starting it; passing true below starts the same
    // object.
    pz::MultiTimer* mt = Platform::GetMainTimer(false);
    ASSERT_NE(mt, nullptr);
    EXPECT_EQ(mt->GetPeriod(), pz::Timer::kStopped) << "created, not started";

    qortest::TimerHostHooks host;
    // Registered before the timer starts, because starting is the moment when the timer is bound
    // to the host.
    Platform::RegisterExtFunct(&host);
    EXPECT_EQ(Platform::GetMainTimer(true), mt);
    EXPECT_TRUE(mt->IsExternal());
    EXPECT_EQ(mt->GetPeriod(), 5u);
    EXPECT_EQ(host.m_pBound, mt);
    EXPECT_EQ(host.m_nMs, 5u);

    EXPECT_TRUE(Platform::SetMainTimerPeriod(40));
    EXPECT_EQ(host.m_nMs, 40u);
    // Zero does not stop the timer: it brings back the default of 5 ms, both in the timer and at
    // the host.
    EXPECT_TRUE(Platform::SetMainTimerPeriod(0));
    EXPECT_EQ(host.m_nMs, 5u);
    EXPECT_EQ(mt->GetPeriod(), 5u);

    Platform::StopMainTimer();
    EXPECT_EQ(mt->GetPeriod(), pz::Timer::kStopped);
    EXPECT_EQ(host.m_pBound, nullptr);
    // The platform keeps a pointer to the hooks, which live on this stack frame, so it has to be
    // cleared before the test returns.
    Platform::RegisterExtFunct(nullptr);
}

TEST_F(PlatformTimers, MainTimerWithoutExternalTimerTicksWhenTheHostCalls)
{
    qortest::TimerHostHooks host;
    // The host offers no timer, so starting still succeeds and sets the period of 5 ms, but
    // nothing gets bound and the timer is not external.
    host.m_bAvailable = false;
    Platform::RegisterExtFunct(&host);
    pz::MultiTimer* mt = Platform::GetMainTimer(true);
    ASSERT_NE(mt, nullptr);
    EXPECT_FALSE(mt->IsExternal());
    EXPECT_EQ(mt->GetPeriod(), 5u);
    EXPECT_EQ(host.m_pBound, nullptr);
    Platform::StopMainTimer();
    Platform::RegisterExtFunct(nullptr);
}

TEST_F(PlatformTimers, BackgroundTimerMadeOnFirstUseStartsAtFiftyMsOnItsOwnThread)
{
    pz::MultiTimer* bt = Platform::GetBckTimer(false);
    ASSERT_NE(bt, nullptr);
    EXPECT_EQ(bt->GetPeriod(), pz::Timer::kStopped);
    // The second request returns the object that the first one made, now started.
    EXPECT_EQ(Platform::GetBckTimer(true), bt);
    EXPECT_EQ(bt->GetPeriod(), 50u);
    EXPECT_FALSE(bt->IsExternal());

    std::atomic<bool> ran{false};
    std::atomic<bool> onOtherThread{false};
    const pthread_t self = pthread_self();
    ASSERT_TRUE(pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc([&] {
                                              // Stored before ran, so that once the test thread
                                              // sees ran as true the answer about the thread is
                                              // already final.
                                              onOtherThread.store(!pthread_equal(pthread_self(), self));
                                              ran.store(true);
                                          }, nullptr), bt, __FILE__, __LINE__));
    EXPECT_TRUE(qortest::Eventually([&] { return ran.load(); }));
    EXPECT_TRUE(onOtherThread.load());
}

TEST_F(PlatformTimers, ResultOfAsyncCallIsNotifiedOnTheApiThreadOrTheCallsOwn)
{
    pz::MultiTimer* mt = Platform::GetMainTimer(true);
    ASSERT_NE(mt, nullptr);
    const pthread_t api = pthread_self();
    // With true the result must arrive on this thread, which acts as the API thread; with false it
    // arrives on the thread that did the work.
    for (bool onApi : {true, false}) {
        std::atomic<int> value{0};
        std::atomic<bool> onApiThread{false};
        auto call = pz::async_call_notify<int>(pz::procedure<int>([] { return 42; }),
                                               pz::function<void, int>([&](int v) {
                                                   // Written before value, on which the test waits, so
                                                   // the check after the wait cannot read an old
                                                   // answer.
                                                   onApiThread.store(pthread_equal(pthread_self(), api) != 0);
                                                   value.store(v);
                                               }),
                                               onApi);
        ASSERT_TRUE(call);
        // This thread is the API thread's host: it ticks the main timer until notified.
        EXPECT_TRUE(qortest::Eventually([&] {
            // Delivery on the API thread depends on these ticks: if this thread merely slept, the
            // notification for the true case would have nobody to run it.
            mt->TimerEvent();
            return value.load() == 42;
        })) << onApi;
        EXPECT_EQ(onApiThread.load(), onApi);
        call->StopThread();
        // The thread lets go of its own reference after its end is published: the last one is
        // dropped here, before the platform that holds the memory stops.
        EXPECT_TRUE(qortest::Eventually([&] { return call.use_count() == 1; }));
    }
    // A call without a procedure has nothing to run and gives a null result instead of a thread.
    EXPECT_FALSE(pz::async_call_notify<int>(pz::procedure<int>(), pz::function<void, int>(), true));
}

TEST_F(PlatformTimers, PlatformPoolRunsFiveWorkers)
{
    pz::ThreadsPool* pool = pz::ThreadsPool::Instance();
    ASSERT_NE(pool, nullptr);
    EXPECT_TRUE(pool->IsValid());
    // Worker numbers start at 0, so 4 is the last of five and 5 is the first that has no thread.
    EXPECT_NE(pool->GetThreadInfo(4u), 0u);
    EXPECT_EQ(pool->GetThreadInfo(5u), 0u);
    std::atomic<bool> ran{false};
    auto session = pool->Execute(pz::procedure<void>([&ran] { ran.store(true); }));
    // The flag is read after the wait for this session, so no polling is needed here.
    EXPECT_TRUE(pool->Wait(session, -1));
    EXPECT_TRUE(ran.load());
}

TEST_F(PlatformTimers, HttpPoolLimitsAndTheirSuspendedForm)
{
    struct Limits {
        unsigned connections, active, waiting;
    };
    // Reads the limits afresh on each use, so the three comparisons see the state after the latest
    // call.
    auto limits = [] {
        Limits l{};
        Platform::GetHTTPEngine()->GetMaxConnections(l.connections, l.active, l.waiting);
        return l;
    };
    ASSERT_NE(Platform::GetHTTPEngine(), nullptr);
    Limits l = limits();
    EXPECT_EQ(l.connections, 5u);
    EXPECT_EQ(l.active, 2u);
    EXPECT_EQ(l.waiting, 20u);
    Platform::SuspendHttpConnectionsPoolRestrictions();
    l = limits();
    EXPECT_EQ(l.connections, 5u);
    // The largest 32-bit value in effect lifts the limits on active and waiting requests. The
    // connection count stays at 5, so suspending does not open more connections.
    EXPECT_EQ(l.active, 0xFFFFFFFFu);
    EXPECT_EQ(l.waiting, 0xFFFFFFFFu);
    // Brings back the earlier figures, 2 and 20, without the caller passing them in.
    Platform::ResumeHttpConnectionsPoolRestrictions();
    l = limits();
    EXPECT_EQ(l.active, 2u);
    EXPECT_EQ(l.waiting, 20u);
}

// The crash dump: the header, the main record's last error, then every listed thread's, the
// main thread named as such.
TEST_F(PlatformTimers, ContextDumpListsEveryThreadsLastError)
{
    Platform::GetLastErrorData()->Set(2, pz::Exception::eFileOpenClose, 7, "main.cpp", "on main");
    // recorded tells this thread that the error is set; leave keeps the other thread alive, so
    // that its record is still listed during the dump.
    std::atomic<bool> recorded{false}, leave{false};
    std::thread other([&] {
        Platform::GetLastErrorData()->Set(3, pz::Exception::eFileRead, 9, "other.cpp", "on other");
        recorded.store(true);
        while (!leave.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    ASSERT_TRUE(qortest::Eventually([&] { return recorded.load(); }));
    std::vector<qortest::LogLine> lines;
    {
        qortest::ScopedCaptureLog log;
        Platform::DumpPlatformContext();
        // Copied out inside the scope, because the capture object is gone after it.
        lines = log.lines();
    }
    // The thread is let go and joined before the assertions below: one that returned early with a
    // joinable std::thread in scope would end the process.
    leave.store(true);
    other.join();

    // At least the header, the main record and the line of the extra thread. Other threads, such
    // as pool workers, may add lines, so no exact count is expected.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(lines[0].text.find("<Platform><"), std::string::npos);
    EXPECT_NE(lines[0].text.find("> DUMP platform context"), std::string::npos);
    EXPECT_NE(lines[1].text.find("> SDK create thread last error: "), std::string::npos);
    EXPECT_NE(lines[1].text.find("on main"), std::string::npos);
    int others = 0;
    for (std::size_t i = 2; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].level, pz::Log::eError);
        if (lines[i].text.find("on other") != std::string::npos) {
            ++others;
            EXPECT_NE(lines[i].text.find("> Thread 0x"), std::string::npos) << lines[i].text;
        }
    }
    // The extra thread's error must come up once: zero would mean its record was not walked, two
    // that it was listed twice.
    EXPECT_EQ(others, 1);
}

} // namespace

} // namespace PlatformStartUp_test
} // namespace
