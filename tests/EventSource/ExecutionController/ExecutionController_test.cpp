// The sensor pipeline's clock: one controller shared by every timer, its 10 ms base tick on a
// thread of its own, stopping timers from inside and outside their callbacks, the shut-down stop,
// a thread timer that cannot start, and a timer released inside its own tick.
#include <EventSource/ExecutionController/ExecutionController.h>
#include <EventSource/ExecutionController/Timer.h>
#include <EventSource/ExecutionControllerHolder.h>

#include <Platform/DateTime/ThreadTimer.h>
#include <Platform/Threads/Thread.h>
#include <Platform/Utils/Platform.h>

#include <support/AssertionLines.h>
#include <support/CaptureLog.h>
#include <support/Eventually.h>
#include <support/PlatformFixture.h>
#include <support/StartGate.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {
namespace ExecutionController_test {

using esm::ExecutionController;
using esm::ExecutionControllerHolder;
using esm::Timer;
using Clock = std::chrono::steady_clock;

// The callback is copied into the timer, but what it captures by reference is not, so those
// variables must outlive the timer. Shared ownership matters as well: GetSafeRef gives nothing for
// a timer without it.
pz::shared_ptr<Timer> MakeTimer(std::function<void()> tick)
{
    return pz::make_shared<Timer>(pz::function<void>([tick] { tick(); }));
}

// The raw pointer serves for comparison only and keeps no controller alive. Null means that none
// is shared at present.
pz::MultiTimer* SharedController() { return ExecutionController::GetShared().get(); }

// Counts every thread of the process, not just the controller's, so the tests compare it with a
// count taken beforehand. Returning true carries the iteration on.
int ProcessThreads()
{
    int n = 0;
    pz::Thread::IterateProcessThreads([&](uint64) {
        ++n;
        return true;
    });
    return n;
}

class ExecutionControllerTest : public qortest::PlatformTest {
protected:
    // The start hook is cleared first, so that it cannot leak into the next test. Controllers
    // released inside a tick are freed here, before the platform is torn down.
    void TearDown() override
    {
        ExecutionController::SetThreadTimerStart(nullptr);
        EXPECT_EQ(SharedController(), nullptr) << "a test left a timer alive";
        ExecutionController::FreeReleasedInTick();
        qortest::PlatformTest::TearDown();
    }
};

TEST_F(ExecutionControllerTest, TimersShareOneControllerWhileAnyLives)
{
    ASSERT_EQ(SharedController(), nullptr);
    const int threadsBefore = ProcessThreads();
    auto first = MakeTimer([] {});
    pz::MultiTimer* controller = SharedController();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(first->GetMainTimer(), controller);
    EXPECT_EQ(first->GetMultiTimer(), controller);
    // Building the first timer already brings up the controller's thread; starting a timer is not
    // needed for it. The second timer below adds no thread.
    EXPECT_EQ(ProcessThreads(), threadsBefore + 1);
    EXPECT_FALSE(first->IsRunning());
    auto second = MakeTimer([] {});
    EXPECT_EQ(second->GetMainTimer(), controller);
    EXPECT_EQ(SharedController(), controller);
    EXPECT_EQ(ProcessThreads(), threadsBefore + 1);
    first.reset();
    EXPECT_EQ(SharedController(), controller);
    second.reset();
    EXPECT_EQ(SharedController(), nullptr);
    // At most as many as before: threads of earlier tests in this process may end meanwhile.
    EXPECT_TRUE(qortest::Eventually([&] { return ProcessThreads() <= threadsBefore; }));

    // After the last timer has gone, a new one must get a controller that really ticks, not merely
    // one that exists.
    std::atomic<int> ticks{0};
    auto next = MakeTimer([&] { ++ticks; });
    EXPECT_NE(SharedController(), nullptr);
    ASSERT_TRUE(next->Start(10u));
    EXPECT_TRUE(qortest::Eventually([&] { return ticks.load() >= 3; }));
}

TEST_F(ExecutionControllerTest, ShortTimersFireOnceEveryBaseTickOnTheControllerThread)
{
    std::mutex mutex;
    std::vector<Clock::time_point> fast;
    std::vector<std::thread::id> threads;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    auto enter = [&] {
        // fetch_add gives the value before the addition, so anything but 0 means that another
        // callback was still inside. The short sleep that follows widens the window in which an
        // overlap would be caught.
        if (inside.fetch_add(1) != 0)
            overlapped = true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        inside.fetch_sub(1);
    };
    auto fiveMs = MakeTimer([&] {
        // Called before the mutex is taken: under the lock the callbacks would wait for each
        // other, and an overlap could never show.
        enter();
        std::lock_guard<std::mutex> lock(mutex);
        fast.push_back(Clock::now());
        threads.push_back(std::this_thread::get_id());
    });
    auto tenMs = MakeTimer([&] {
        enter();
        std::lock_guard<std::mutex> lock(mutex);
        threads.push_back(std::this_thread::get_id());
    });
    ASSERT_TRUE(fiveMs->Start(5u));
    ASSERT_TRUE(tenMs->Start(10u));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    // Both timers are stopped before the mutex is taken. Stop waits for a running callback, which
    // may itself need that mutex, so the other order could deadlock.
    fiveMs->Stop();
    tenMs->Stop();
    std::lock_guard<std::mutex> lock(mutex);
    // About 100 in a second: a 5 ms timer waits for the 10 ms base tick.
    EXPECT_GE(fast.size(), 60u);
    EXPECT_LE(fast.size(), 102u);
    std::vector<double> gaps;
    for (std::size_t i = 1; i < fast.size(); ++i)
        gaps.push_back(std::chrono::duration<double, std::milli>(fast[i] - fast[i - 1]).count());
    ASSERT_FALSE(gaps.empty());
    // Two firings in one tick would lie well under a millisecond apart, regular ones about 10 ms.
    // The 8 allows for some jitter.
    EXPECT_GE(*std::min_element(gaps.begin(), gaps.end()), 8.0) << "two firings in one base tick";
    EXPECT_FALSE(overlapped.load());
    ASSERT_FALSE(threads.empty());
    EXPECT_NE(threads[0], std::this_thread::get_id());
    EXPECT_TRUE(std::all_of(threads.begin(), threads.end(), [&](std::thread::id id) { return id == threads[0]; }));
}

TEST_F(ExecutionControllerTest, StopWaitsForARunningCallbackAndIsAllowedInsideIt)
{
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    auto slow = MakeTimer([&] {
        started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        finished = true;
    });
    ASSERT_TRUE(slow->Start(10u));
    // Without this wait Stop could come before the first tick, and there would be no running
    // callback to wait for.
    ASSERT_TRUE(qortest::Eventually([&] { return started.load(); }));
    slow->Stop();
    EXPECT_TRUE(finished.load());
    EXPECT_FALSE(slow->IsRunning());

    std::atomic<int> ticks{0};
    std::atomic<int> stopsReturned{0};
    // Declared empty and assigned afterwards, because the callback refers to the very variable
    // that will hold its timer.
    pz::shared_ptr<Timer> self;
    self = MakeTimer([&] {
        ++ticks;
        // A Stop that waited for its own callback would never return; the counter after it shows
        // that it does.
        self->Stop();
        ++stopsReturned;
    });
    ASSERT_TRUE(self->Start(10u));
    ASSERT_TRUE(qortest::Eventually([&] { return stopsReturned.load() == 1; }));
    // Time for about five more base ticks, none of which may reach the stopped timer.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ticks.load(), 1);
    EXPECT_FALSE(self->IsRunning());
    // A stopped timer starts again.
    ASSERT_TRUE(self->Start(10u));
    EXPECT_TRUE(qortest::Eventually([&] { return stopsReturned.load() == 2; }));
    EXPECT_EQ(ticks.load(), 2);
    self.reset();
}

TEST_F(ExecutionControllerTest, SafeReferencesAndTheMainTimerFallback)
{
    auto shared = MakeTimer([] {});
    EXPECT_EQ(shared->GetSafeRef().get(), static_cast<pz::EmulTimer*>(shared.get()));
    {
        // A timer on the stack has no shared owner, so its reference is empty, yet it runs on the
        // same controller as the others.
        Timer plain(pz::function<void>([] {}));
        EXPECT_EQ(plain.GetSafeRef().get(), nullptr);
        EXPECT_EQ(plain.GetMainTimer(), shared->GetMainTimer());
    }
    // A holder without a controller falls back on the platform's main timer instead of answering
    // null.
    ExecutionControllerHolder none{pz::shared_ptr<ExecutionController>()};
    pz::MultiTimer* main = pz::Platform::GetMainTimer(true);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(none.GetMainTimer(), main);
}

TEST_F(ExecutionControllerTest, AnEmptyCallbackIsReportedOnceAndItsTicksDoNothing)
{
    // Capturing must begin before the timer is built, since the report comes from its constructor.
    qortest::ScopedCaptureLog log;
    auto empty = pz::make_shared<Timer>(pz::function<void>());
    std::atomic<int> ticks{0};
    // The empty timer's ticks leave no trace, so a second timer on the same controller shows that
    // the thread lives on through them.
    auto witness = MakeTimer([&] { ++ticks; });
    ASSERT_TRUE(empty->Start(10u));
    ASSERT_TRUE(witness->Start(10u));
    ASSERT_TRUE(qortest::Eventually([&] { return ticks.load() >= 5; }));
    empty.reset();
    witness.reset();
    EXPECT_EQ(qortest::AssertionLines(log), (std::vector<std::string>{"esm::Timer::Timer(pz::function<void>)|m_Callback"}));
    const auto placed = qortest::AssertionLines(log, true);
    ASSERT_EQ(placed.size(), 1u);
    // A search fixed at position 0 is a test of the beginning; what follows the last colon is not
    // compared.
    EXPECT_EQ(placed[0].rfind("esm::Timer::Timer(pz::function<void>)|m_Callback|ExecutionController:", 0), 0u) << placed[0];
    EXPECT_NE(log.Matching("Src/EventSource/Src/ExecutionController/ExecutionController").size(), 0u);
}

TEST_F(ExecutionControllerTest, ShutDownStopSilencesEveryTimer)
{
    ExecutionControllerHolder::Stop(); // no controller: nothing happens
    EXPECT_EQ(SharedController(), nullptr);

    std::atomic<int> ticks{0};
    auto a = MakeTimer([&] { ++ticks; });
    auto b = MakeTimer([&] { ++ticks; });
    ASSERT_TRUE(a->Start(10u));
    ASSERT_TRUE(b->Start(5u));
    ASSERT_TRUE(qortest::Eventually([&] { return ticks.load() >= 4; }));
    ExecutionControllerHolder::Stop();
    // Read straight after Stop, so a callback still running at that moment would raise the count
    // later and fail the check.
    const int afterStop = ticks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(ticks.load(), afterStop);
    // Controller and timers stay until their owners let go.
    EXPECT_EQ(SharedController(), a->GetMainTimer());
    // One timer is stopped and then released, the other only released; both have to work after the
    // shut-down stop.
    a->Stop();
    a.reset();
    b.reset();
}

bool RefuseStart(pz::ThreadTimer&, uint32) { return false; }

TEST_F(ExecutionControllerTest, AControllerWhoseThreadCannotStartIsReportedAndNotShared)
{
    qortest::ScopedCaptureLog log;
    // Set before the timer is built, because its controller's thread is started during
    // construction.
    ExecutionController::SetThreadTimerStart(&RefuseStart);
    std::atomic<int> ticks{0};
    auto stuck = MakeTimer([&] { ++ticks; });
    ASSERT_NE(stuck->GetMainTimer(), nullptr);
    EXPECT_NE(stuck->GetMainTimer(), pz::Platform::GetMainTimer(false));
    EXPECT_EQ(SharedController(), nullptr);
    const auto errors = log.Matching("<EventSource><esm::ExecutionController::Acquire>");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].level, pz::Log::eError);
    // Start still succeeds on a controller without a running thread; the timer just never fires.
    ASSERT_TRUE(stuck->Start(10u));

    // The next timer tries a fresh controller, which ticks.
    ExecutionController::SetThreadTimerStart(nullptr);
    // Adds 100 where the stuck timer would add 1, so a single stray tick shows in the remainder:
    // 300 leaves 0, 301 leaves 1.
    auto fresh = MakeTimer([&] { ticks += 100; });
    EXPECT_NE(fresh->GetMainTimer(), stuck->GetMainTimer());
    EXPECT_EQ(SharedController(), fresh->GetMainTimer());
    ASSERT_TRUE(fresh->Start(10u));
    EXPECT_TRUE(qortest::Eventually([&] { return ticks.load() >= 300; }));
    EXPECT_EQ(ticks.load() % 100, 0) << "the unstarted controller ticked";
    stuck.reset();
    fresh.reset();
}

TEST_F(ExecutionControllerTest, ATimerReleasedInItsOwnTickEndsItsController)
{
    const int threadsBefore = ProcessThreads();
    std::atomic<int> ticks{0};
    pz::shared_ptr<Timer> last;
    last = MakeTimer([&] {
        ++ticks;
        // When the callback returns, the timer is destroyed on the controller's own thread, and
        // the controller goes with it, being without other timers. That thread therefore cannot be
        // joined from there.
        last.reset(); // the tick now holds the only reference
    });
    ASSERT_TRUE(last->Start(10u));
    ASSERT_EQ(ProcessThreads(), threadsBefore + 1);
    // The controller's thread ends by itself: a thread that waited for itself would stay.
    // At most as many as before: threads of earlier tests in this process may end meanwhile.
    EXPECT_TRUE(qortest::Eventually([&] { return ticks.load() == 1 && ProcessThreads() <= threadsBefore; }))
        << ProcessThreads() - threadsBefore << " thread(s) left";
    EXPECT_EQ(SharedController(), nullptr);

    std::atomic<int> nextTicks{0};
    auto next = MakeTimer([&] { ++nextTicks; });
    EXPECT_NE(SharedController(), nullptr);
    ASSERT_TRUE(next->Start(10u));
    EXPECT_TRUE(qortest::Eventually([&] { return nextTicks.load() >= 3; }));
    // The old timer has not fired again, although a new controller has ticked at least three times
    // since.
    EXPECT_EQ(ticks.load(), 1);
    next.reset();
}

TEST_F(ExecutionControllerTest, TimersBuiltAtOnceOnTwoThreadsShareOneController)
{
    // Repeated because a single round may miss the moment at which both threads find no
    // controller.
    for (int round = 0; round < 20; ++round) {
        qortest::StartGate gate(2);
        pz::shared_ptr<Timer> a, b;
        std::thread other([&] {
            // Both threads meet at the gate, so that the two constructors run as close together as
            // possible.
            gate.Arrive();
            a = MakeTimer([] {});
        });
        gate.Arrive();
        b = MakeTimer([] {});
        // Joined before the first timer is read, since the other thread writes that variable.
        other.join();
        ASSERT_EQ(a->GetMainTimer(), b->GetMainTimer()) << "round " << round;
        EXPECT_EQ(SharedController(), a->GetMainTimer());
        // Both timers go in each round, so the next one starts without a controller and the race
        // to create it is run again.
        a.reset();
        b.reset();
    }
}

} // namespace ExecutionController_test
} // namespace
