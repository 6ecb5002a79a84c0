/*
 * Drives the observer list of a timer through pz::SysTimer, then the start, stop and restart rules
 * of pz::SysTimer and pz::ThreadTimer. The list tests call TimerEvent or CancelEvent directly on
 * the test thread and read the call order from a string the observers append to, or from
 * per-observer counters. The ThreadTimer tests get their ticks on the timer's own thread, so they
 * count under a mutex and poll for progress. There the observer is declared before the timer, so
 * the timer is destroyed while its observer still lives.
 */
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <Platform/DateTime/SysTimer.h>
#include <Platform/DateTime/ThreadTimer.h>
#include <Platform/Threads/Thread.h>

#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace Timer_test {

namespace {

class TimerObservers : public qortest::PlatformTest {};
class SysTimerTest : public qortest::PlatformTest {};
class ThreadTimerTest : public qortest::PlatformTest {};

// Waits for cond for at most about 10 s; the result says whether it came true.
template <class F> bool EventuallyTimer(F cond)
{
    // A condition that already holds returns without sleeping; otherwise 10000 sleeps of 1 ms set
    // the limit, somewhat longer in practice because a sleep can overrun.
    for (int i = 0; i < 10000; ++i) {
        if (cond())
            return true;
        pz::Thread::Sleep(1);
    }
    // One last look, so a change during the final sleep still counts.
    return cond();
}

// Records its name in a shared journal and runs an optional action inside its callback.
struct JournalObserver : pz::Timer::PTimerObserver {
    JournalObserver(std::string name, std::string* journal) : m_Name(std::move(name)), m_pJournal(journal) {}
    // The name goes in before the action runs, so an observer that removes itself still shows up
    // in that pass.
    void TimerEvent() override
    {
        *m_pJournal += m_Name;
        // Calling an empty std::function throws, and most observers have no action.
        if (m_Action)
            m_Action();
    }
    // The tilde tells a cancel from a tick in the same journal.
    void CancelEvent() override { *m_pJournal += "~" + m_Name; }
    std::string m_Name;
    std::string* m_pJournal;
    std::function<void()> m_Action;
};

// A timer whose ticks only come from the test.
using PassTimer = pz::SysTimer;

// A pass must call every observer that is registered when its turn comes, once, whatever happens
// to the list meanwhile. When B removes C, the pass goes A, B, D. When B removes itself, C must
// not be skipped by the shift. When C removes A, D must still be called and C not repeated. An
// observer added during a pass is called in that same pass.
TEST_F(TimerObservers, ChangesDuringAPassSkipAndRepeatNoOne)
{
    // Observers A B C D; the acting observer does something during the first pass.
    struct Case {
        const char* what;
        char actor;
        bool add;     // register (else unregister) the target
        char target;  // 'E' is a fresh observer
        const char* firstPass;
        const char* secondPass;
    } const cases[] = {
        {"removes itself", 'B', false, 'B', "ABCD", "ACD"},
        {"removes the first, itself", 'A', false, 'A', "ABCD", "BCD"},
        {"removes the last, itself", 'D', false, 'D', "ABCD", "ABC"},
        {"removes an earlier one", 'C', false, 'A', "ABCD", "BCD"},
        {"removes the one before it", 'C', false, 'B', "ABCD", "ACD"},
        {"removes a later one", 'B', false, 'C', "ABD", "ABD"},
        {"adds a new one", 'B', true, 'E', "ABCDE", "ABCDE"},
        {"the last adds a new one", 'D', true, 'E', "ABCDE", "ABCDE"},
        {"adds one already there", 'C', true, 'A', "ABCD", "ABCD"},
    };
    for (const Case& c : cases) {
        std::string journal;
        std::vector<std::unique_ptr<JournalObserver>> obs;
        for (const char* n : {"A", "B", "C", "D", "E"})
            obs.push_back(std::make_unique<JournalObserver>(n, &journal));
        // A fresh timer, journal and observer set per case keep one case's changes out of the
        // next.
        PassTimer timer;
        // Only A to D are registered; E is left for the cases that add a new one.
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(timer.RegisterObserver(obs[i].get()));
        JournalObserver* target = obs[c.target - 'A'].get();
        // The action works in the first pass only, so the second pass shows the settled list.
        bool done = false;
        obs[c.actor - 'A']->m_Action = [&] {
            if (done)
                return;
            done = true;
            if (c.add)
                EXPECT_TRUE(timer.RegisterObserver(target));
            else
                timer.UnregisterObserver(target);
        };
        timer.TimerEvent();
        EXPECT_EQ(journal, c.firstPass) << c.what;
        journal.clear();
        timer.TimerEvent();
        EXPECT_EQ(journal, c.secondPass) << c.what;
    }
}

// Each observer unregisters itself during its own callback, so the list shrinks at the front while
// the pass is walking it.
TEST_F(TimerObservers, EveryoneLeavingAcrossNodesIsCalledOnce)
{
    // More observers than one list node holds, so removals at the front release nodes mid-pass.
    std::string journal;
    PassTimer timer;
    std::vector<std::unique_ptr<JournalObserver>> obs;
    // The memory test below fills a node with 63 entries, so 150 need more than one.
    for (int i = 0; i < 150; ++i) {
        // Growing the vector moves the unique_ptrs but not the observers, so the pointers given to
        // the timer stay valid.
        obs.push_back(std::make_unique<JournalObserver>("x", &journal));
        ASSERT_TRUE(timer.RegisterObserver(obs.back().get()));
    }
    std::vector<int> calls(obs.size());
    for (std::size_t i = 0; i < obs.size(); ++i)
        obs[i]->m_Action = [&, i] {
            // All names are the same here, so a counter per index is what reveals a skipped or
            // repeated call.
            ++calls[i];
            timer.UnregisterObserver(obs[i].get());
            if (i % 2 == 0 && i + 1 < obs.size())
                timer.UnregisterObserver(obs[i].get()); // absent: ignored
        };
    timer.TimerEvent();
    for (std::size_t i = 0; i < obs.size(); ++i)
        EXPECT_EQ(calls[i], 1) << i;
    EXPECT_EQ(timer.GetObserversCount(), 0u);
}

TEST_F(TimerObservers, CancelPassAndRegistrationRules)
{
    std::string journal;
    JournalObserver a("A", &journal), b("B", &journal);
    PassTimer timer;
    {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(timer.RegisterObserver(nullptr));
        // ASSERT, because the next line indexes the first match.
        ASSERT_EQ(log.Matching("pObserver != nullptr").size(), 1u);
        EXPECT_NE(log.Matching("pObserver != nullptr")[0].text.find("DateTime/Timers:40"), std::string::npos);
    }
    EXPECT_TRUE(timer.RegisterObserver(&a));
    EXPECT_TRUE(timer.RegisterObserver(&b));
    // Registering A again succeeds without a second entry: the count stays 2 and the cancel pass
    // names A once.
    EXPECT_TRUE(timer.RegisterObserver(&a));
    EXPECT_EQ(timer.GetObserversCount(), 2u);
    timer.CancelEvent();
    EXPECT_EQ(journal, "~A~B");
}

// A registration that can't get memory must return false, leave the list as it was and work when
// tried again.
TEST_F(TimerObservers, RegistrationWithoutMemoryFailsThenRecovers)
{
    std::string journal;
    PassTimer timer;
    // The observers are built before the heap faults begin, so the only allocation at stake is the
    // timer's.
    std::vector<std::unique_ptr<JournalObserver>> obs;
    // Fill the first node; the next entry needs a new one.
    for (int i = 0; i < 64; ++i)
        obs.push_back(std::make_unique<JournalObserver>("x", &journal));
    for (int i = 0; i < 63; ++i)
        ASSERT_TRUE(timer.RegisterObserver(obs[i].get()));
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(0));
        EXPECT_FALSE(timer.RegisterObserver(obs[63].get()));
    }
    // The refused entry is not counted, and the same observer is accepted once memory is back.
    EXPECT_EQ(timer.GetObserversCount(), 63u);
    EXPECT_TRUE(timer.RegisterObserver(obs[63].get()));
    EXPECT_EQ(timer.GetObserversCount(), 64u);
}

TEST_F(SysTimerTest, RecordsPeriodAndRestartsOnlyOnTheApiThread)
{
    pz::SysTimer timer;
    EXPECT_EQ(timer.GetPeriod(), pz::Timer::kStopped);
    {
        qortest::ScopedCaptureLog log;
        // A zero period is logged once, yet the start succeeds and the period is stored.
        EXPECT_TRUE(timer.Start(0, false, false));
        EXPECT_EQ(log.Matching("nPeriod").size(), 1u);
    }
    EXPECT_EQ(timer.GetPeriod(), 0u);
    EXPECT_TRUE(timer.Start(100, true, true));
    EXPECT_EQ(timer.GetPeriod(), 100u);
    EXPECT_TRUE(timer.IsSingleShot());
    EXPECT_FALSE(timer.IsRunning());

    // Starts as true, so the false checked below can only come from Restart.
    bool offThread = true;
    std::thread other([&] { offThread = timer.Restart(250, false, false); });
    // The join orders the other thread's write to offThread before the read.
    other.join();
    EXPECT_FALSE(offThread);
    // The refused restart changed nothing: the values are still those of Start(100, true, true).
    EXPECT_EQ(timer.GetPeriod(), 100u);
    EXPECT_TRUE(timer.IsSingleShot());

    // The fixture started the platform on this thread, which it records as the API thread.
    EXPECT_TRUE(timer.Restart(250, false, true));
    EXPECT_EQ(timer.GetPeriod(), 250u);
    EXPECT_FALSE(timer.IsSingleShot()) << "a restarted system timer is never single-shot";
    timer.Stop();
    EXPECT_EQ(timer.GetPeriod(), pz::Timer::kStopped);
}

// Counts ticks and the threads they arrive on.
struct TickCounter : pz::Timer::PTimerObserver {
    // Runs on the timer's thread while the test thread reads the count, hence the lock here and in
    // both readers.
    void TimerEvent() override
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        ++m_nTicks;
        m_Threads.insert(pthread_self());
    }
    int Ticks()
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_nTicks;
    }
    std::size_t Threads()
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_Threads.size();
    }
    std::mutex m_Lock;
    int m_nTicks = 0;
    std::set<pthread_t> m_Threads;
};

TEST_F(ThreadTimerTest, PeriodZeroTicksBackToBackOnOneThread)
{
    TickCounter ticks;
    pz::ThreadTimer timer;
    ASSERT_TRUE(timer.RegisterObserver(&ticks));
    ASSERT_TRUE(timer.Start(0, true, false));
    EXPECT_TRUE(timer.IsRunning());
    // Repeated starts must not create a second ticking thread; the thread count of 1 below
    // confirms it.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(timer.Start(0, true, false)) << "a running timer is only woken";
    ASSERT_TRUE(EventuallyTimer([&] { return ticks.Ticks() >= 200; }));
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(timer.GetPeriod(), pz::Timer::kStopped);
    EXPECT_EQ(ticks.Threads(), 1u);
    // Stop has returned, so the count must be final. At period zero, a thread still alive would
    // add ticks during the 5 ms sleep.
    int stopped = ticks.Ticks();
    pz::Thread::Sleep(5);
    EXPECT_EQ(ticks.Ticks(), stopped);
}

TEST_F(ThreadTimerTest, StartOnARunningTimerTakesTheNewPeriodNow)
{
    // Without the wake-up, the thread would sit a minute in its first wait.
    TickCounter ticks;
    pz::ThreadTimer timer;
    ASSERT_TRUE(timer.RegisterObserver(&ticks));
    // One minute is longer than the 10 s polling limit, so the ticks below can't come from this
    // period.
    ASSERT_TRUE(timer.Start(60000, false, false));
    ASSERT_TRUE(timer.Restart(1, false, false));
    // Three ticks show that the 1 ms period stays in force; a single tick could come from the
    // wake-up alone.
    EXPECT_TRUE(EventuallyTimer([&] { return ticks.Ticks() >= 3; }));
    ASSERT_TRUE(timer.Start(60000, false, false));
    timer.Stop(); // wakes the long wait: returns at once
    EXPECT_FALSE(timer.IsRunning());
}

TEST_F(ThreadTimerTest, SingleShotTicksOnceAndStartsAgain)
{
    TickCounter ticks;
    pz::ThreadTimer timer;
    ASSERT_TRUE(timer.RegisterObserver(&ticks));
    ASSERT_TRUE(timer.Start(1, false, true));
    // The thread ends by itself after its tick, so the test waits for that end before it checks
    // the count.
    ASSERT_TRUE(EventuallyTimer([&] { return !timer.IsRunning(); }));
    EXPECT_EQ(ticks.Ticks(), 1);
    // The period outlives a finished single shot, while Stop resets it to kStopped.
    EXPECT_EQ(timer.GetPeriod(), 1u);
    pz::Thread::Sleep(10);
    EXPECT_EQ(ticks.Ticks(), 1);
    // The ended thread is replaced by a new one.
    ASSERT_TRUE(timer.Start(1, false, true));
    // Both conditions are needed, since the second tick can be seen before its thread has ended.
    ASSERT_TRUE(EventuallyTimer([&] { return ticks.Ticks() == 2 && !timer.IsRunning(); }));
}

TEST_F(ThreadTimerTest, DestroyingARunningTimerStopsIt)
{
    TickCounter ticks;
    {
        pz::ThreadTimer timer;
        ASSERT_TRUE(timer.RegisterObserver(&ticks));
        ASSERT_TRUE(timer.Start(0, false, false));
        // Waiting for a tick makes sure the destructor meets a thread that is really at work.
        ASSERT_TRUE(EventuallyTimer([&] { return ticks.Ticks() > 0; }));
    }
    int after = ticks.Ticks();
    pz::Thread::Sleep(5);
    EXPECT_EQ(ticks.Ticks(), after);
}

} // namespace

} // namespace Timer_test
} // namespace
