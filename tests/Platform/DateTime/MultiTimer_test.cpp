#include "support/CaptureLog.h"
#include "support/HostHooks.h"
#include "support/PlatformFixture.h"
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/ExternalFunctions.h>
#include <Platform/Utils/Platform.h>

#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>

namespace {
namespace MultiTimer_test {

namespace {

int64 g_MultiTimerTestNow = 0;
int64 MultiTimerTestClock() { return g_MultiTimerTestNow; }

// Steps a fake clock and ticks the multi-timer by hand.
class MultiTimerTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        g_MultiTimerTestNow = 1000000000;
        pz::MultiTimer::SetNowFunc(&MultiTimerTestClock);
    }
    void TearDown() override
    {
        pz::MultiTimer::SetNowFunc(nullptr);
        qortest::PlatformTest::TearDown();
    }
    void AdvanceMs(int64 ms) { g_MultiTimerTestNow += ms * 1000; }
};

// Appends its name to a journal at each firing, then runs an optional action.
struct MtJournalTimer : pz::EmulTimer {
    MtJournalTimer(pz::MultiTimer* mt, std::string name, std::string* j) : pz::EmulTimer(mt), m_Name(std::move(name)), m_pJ(j) {}
    void TimerEvent() override
    {
        *m_pJ += m_Name;
        if (m_Action)
            m_Action();
    }
    std::string m_Name;
    std::string* m_pJ;
    std::function<void()> m_Action;
};

TEST_F(MultiTimerTest, FiresDueTimersInRegistrationOrderOncePerTick)
{
    pz::MultiTimer mt(nullptr);
    std::string j;
    MtJournalTimer b(&mt, "b", &j), a(&mt, "a", &j);
    ASSERT_TRUE(b.Start(20, false, false));
    ASSERT_TRUE(a.Start(10, false, false));
    struct Step { int64 advanceMs; const char* expect; };
    const Step steps[] = {
        {5, ""}, {4, ""}, {1, "a"}, {9, ""}, {1, "ba"},
        {1000, "ba"}, // a late tick fires each once, no catch-up
        {9, ""}, {1, "a"},
    };
    for (const Step& s : steps) {
        j.clear();
        AdvanceMs(s.advanceMs);
        mt.TimerEvent();
        EXPECT_EQ(j, s.expect) << "after +" << s.advanceMs;
    }
}

TEST_F(MultiTimerTest, ClockStepBackMakesTimerDue)
{
    pz::MultiTimer mt(nullptr);
    std::string j;
    MtJournalTimer a(&mt, "a", &j);
    ASSERT_TRUE(a.Start(1000, false, false));
    AdvanceMs(-1);
    mt.TimerEvent();
    EXPECT_EQ(j, "a");
}

TEST_F(MultiTimerTest, ElapsedCountsWholeMilliseconds)
{
    pz::MultiTimer mt(nullptr);
    std::string j;
    MtJournalTimer a(&mt, "a", &j);
    ASSERT_TRUE(a.Start(10, false, false));
    g_MultiTimerTestNow += 9999;
    mt.TimerEvent();
    EXPECT_EQ(j, "");
    g_MultiTimerTestNow += 1;
    mt.TimerEvent();
    EXPECT_EQ(j, "a");
}

TEST_F(MultiTimerTest, UnregisteringNextTimerDuringTickSkipsIt)
{
    pz::MultiTimer mt(nullptr);
    std::string j;
    MtJournalTimer a(&mt, "a", &j), b(&mt, "b", &j), c(&mt, "c", &j);
    for (auto* t : {&a, &b, &c})
        ASSERT_TRUE(t->Start(0, false, false));
    a.m_Action = [&] { b.Stop(); };
    mt.TimerEvent();
    EXPECT_EQ(j, "ac");
}

TEST_F(MultiTimerTest, DestroyingItselfDuringTickIsSafe)
{
    pz::MultiTimer mt(nullptr);
    std::string j;
    auto* a = new MtJournalTimer(&mt, "a", &j);
    MtJournalTimer b(&mt, "b", &j);
    ASSERT_TRUE(a->Start(0, false, false));
    ASSERT_TRUE(b.Start(0, false, false));
    a->m_Action = [a] { delete a; };
    mt.TimerEvent();
    EXPECT_EQ(j, "ab");
    j.clear();
    mt.TimerEvent();
    EXPECT_EQ(j, "b");
}

TEST_F(MultiTimerTest, TimerRegisteredDuringTickRunsInSameTickWhenPeriodZero)
{
    pz::MultiTimer mt(nullptr);
    std::string j;
    MtJournalTimer a(&mt, "a", &j), b(&mt, "b", &j), late(&mt, "L", &j), slow(&mt, "S", &j);
    ASSERT_TRUE(a.Start(0, false, false));
    ASSERT_TRUE(b.Start(0, false, false));
    a.m_Action = [&] {
        if (!late.IsRunning()) {
            late.Start(0, false, false);
            slow.Start(5, false, false);
        }
    };
    mt.TimerEvent();
    EXPECT_EQ(j, "abL");
}

TEST_F(MultiTimerTest, TicksDoNotNest)
{
    pz::MultiTimer mt(nullptr);
    std::string j;
    MtJournalTimer a(&mt, "a", &j);
    ASSERT_TRUE(a.Start(0, false, false));
    a.m_Action = [&] { mt.TimerEvent(); };
    mt.TimerEvent();
    EXPECT_EQ(j, "a");
}

TEST_F(MultiTimerTest, RestartFromCallbackCountsFromTick)
{
    pz::MultiTimer mt(nullptr);
    std::string j;
    MtJournalTimer a(&mt, "a", &j);
    ASSERT_TRUE(a.Start(0, false, false));
    a.m_Action = [&] { a.Start(10, false, false); };
    mt.TimerEvent();
    a.m_Action = nullptr;
    AdvanceMs(9);
    mt.TimerEvent();
    EXPECT_EQ(j, "a");
    AdvanceMs(1);
    mt.TimerEvent();
    EXPECT_EQ(j, "aa");
}

TEST_F(MultiTimerTest, SharedRegistrationWhoseTimerIsGoneIsSkipped)
{
    pz::MultiTimer mt(nullptr);
    std::string j;
    auto sp = pz::make_shared<MtJournalTimer>(&mt, "s", &j);
    MtJournalTimer b(&mt, "b", &j);
    ASSERT_TRUE(mt.RegisterTimer(pz::shared_ptr<pz::EmulTimer>(sp), 0));
    ASSERT_TRUE(b.Start(0, false, false));
    mt.TimerEvent();
    EXPECT_EQ(j, "sb");
    sp.reset();
    j.clear();
    mt.TimerEvent();
    EXPECT_EQ(j, "b");
}

TEST_F(MultiTimerTest, StartDropsRegistrationsAndPendingSingleShots)
{
    pz::MultiTimer mt(nullptr);
    ASSERT_TRUE(mt.Start(10, false));
    int runs = 0;
    std::string j;
    MtJournalTimer a(&mt, "a", &j);
    ASSERT_TRUE(a.Start(0, false, false));
    ASSERT_TRUE(pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc([&] { ++runs; }, nullptr), &mt, nullptr, 0));
    EXPECT_FALSE(mt.IsIdle());
    ASSERT_TRUE(mt.Start(5, false));
    EXPECT_TRUE(mt.IsIdle());
    EXPECT_EQ(mt.GetPeriod(), 5u);
    mt.TimerEvent();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(j, "");
}

// Starting drops what is registered: a shot accepted before the start would be lost after its
// poster was told yes, so it is refused and its procedure released uncalled.
TEST_F(MultiTimerTest, SingleShotOnMultiTimerNotStartedIsRefused)
{
    pz::MultiTimer mt(nullptr);
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    int runs = 0;
    EXPECT_FALSE(pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc([&runs, token] { ++runs; }, nullptr), &mt,
                                           nullptr, 0));
    token.reset();
    EXPECT_TRUE(watch.expired());
    ASSERT_TRUE(mt.Start(5, false));
    mt.TimerEvent();
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc([&runs] { ++runs; }, nullptr), &mt, nullptr, 0));
    mt.TimerEvent();
    EXPECT_EQ(runs, 1);
}

// A shot that reposts itself for ever gives the ticking thread back after a bounded tick; a
// finite chain still completes within its tick.
TEST_F(MultiTimerTest, EndlessSingleShotChainIsCutAndGoesOnNextTick)
{
    pz::MultiTimer mt(nullptr);
    ASSERT_TRUE(mt.Start(5, false));
    struct Chain {
        pz::MultiTimer* mt;
        uint32 runs = 0;
        uint32 stopAfter;
        void Post()
        {
            pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc([this] {
                                          if (++runs < stopAfter)
                                              Post();
                                      }, nullptr), mt, nullptr, 0);
        }
    };
    Chain finite{&mt, 0, 1000};
    finite.Post();
    mt.TimerEvent();
    EXPECT_EQ(finite.runs, 1000u);
    EXPECT_TRUE(mt.IsIdle());

    qortest::ScopedCaptureLog log;
    Chain endless{&mt, 0, 0xFFFFFFFFu};
    endless.Post();
    mt.TimerEvent();
    EXPECT_EQ(endless.runs, pz::MultiTimer::kMaxFiringsPerTick);
    EXPECT_EQ(log.Matching("tick cut after 100000 timers").size(), 1u);
    mt.TimerEvent();
    EXPECT_EQ(endless.runs, 2 * pz::MultiTimer::kMaxFiringsPerTick);
    mt.Stop(); // the pending shot goes unrun
    EXPECT_TRUE(mt.IsIdle());
}

TEST_F(MultiTimerTest, UnregisterSingleShotCancelsAllWithKey)
{
    pz::MultiTimer mt(nullptr);
    ASSERT_TRUE(mt.Start(5, false));
    int key = 0, other = 0, runs = 0;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc([&] { ++runs; }, &key), &mt, nullptr, 0));
    mt.UnregisterSingleShot(&other);
    mt.UnregisterSingleShot(nullptr);
    EXPECT_FALSE(mt.IsIdle());
    mt.UnregisterSingleShot(&key);
    EXPECT_TRUE(mt.IsIdle());
    mt.TimerEvent();
    EXPECT_EQ(runs, 0);
}


TEST_F(MultiTimerTest, StoppedExternalMultiTimerRefusesRegistrations)
{
    qortest::TimerHostHooks hooks;
    pz::ExternalFunctions* saved = pz::Platform::GetExtFunct();
    pz::Platform::RegisterExtFunct(&hooks);
    {
        pz::MultiTimer mt(nullptr);
        pz::MultiTimer rival(nullptr);
        std::string j;
        MtJournalTimer a(&mt, "a", &j);
        ASSERT_TRUE(mt.Start(5, true));
        EXPECT_EQ(hooks.m_pBound, &mt);
        EXPECT_EQ(hooks.m_nMs, 5u);
        EXPECT_FALSE(rival.Start(5, true)); // the host serves one multi-timer
        EXPECT_EQ(rival.GetPeriod(), pz::Timer::kStopped);
        ASSERT_TRUE(a.Start(0, false, false));
        mt.TimerEvent();
        EXPECT_EQ(j, "a");
        mt.Stop();
        EXPECT_EQ(hooks.m_pBound, nullptr);
        EXPECT_FALSE(a.Start(0, false, false));
        EXPECT_FALSE(mt.RegisterTimer(&a, 0));
        EXPECT_TRUE(mt.IsIdle());
    }
    pz::Platform::RegisterExtFunct(saved);
}

TEST_F(MultiTimerTest, NonExternalRestartKeepsRegistrations)
{
    pz::MultiTimer mt(nullptr);
    std::string j;
    MtJournalTimer a(&mt, "a", &j);
    ASSERT_TRUE(mt.Start(5, false));
    ASSERT_TRUE(a.Start(0, false, false));
    EXPECT_TRUE(mt.Restart(10));
    EXPECT_EQ(mt.GetPeriod(), 10u);
    mt.TimerEvent();
    EXPECT_EQ(j, "a");
}

// Shots are taken off the list in runs: a timer or a shot not yet due between them keeps its
// place in the firing order.
TEST_F(MultiTimerTest, SingleShotsAndTimersFireInRegistrationOrder)
{
    pz::MultiTimer mt(nullptr);
    ASSERT_TRUE(mt.Start(5, false));
    std::string j;
    auto post = [&](char c, unsigned delay) {
        return pz::EmulTimer::SingleShot(delay, pz::EmulTimer::TSingleShotProc([&j, c] { j += c; }, nullptr), &mt,
                                         nullptr, 0);
    };
    MtJournalTimer p(&mt, "P", &j), q(&mt, "Q", &j);
    ASSERT_TRUE(post('a', 0) && post('b', 0));
    ASSERT_TRUE(p.Start(0, false, false));
    ASSERT_TRUE(post('c', 0) && post('d', 10) && post('e', 0));
    ASSERT_TRUE(q.Start(10, false, false));
    ASSERT_TRUE(post('f', 0));
    mt.TimerEvent();
    EXPECT_EQ(j, "abPcef");
    j.clear();
    AdvanceMs(10);
    mt.TimerEvent();
    EXPECT_EQ(j, "PdQ");
}

// The bound holds across shots taken together: what is left over waits for the next tick.
TEST_F(MultiTimerTest, PendingShotsBeyondTheCutRunAtNextTick)
{
    pz::MultiTimer mt(nullptr);
    ASSERT_TRUE(mt.Start(5, false));
    const uint32 total = pz::MultiTimer::kMaxFiringsPerTick + 3;
    uint32 runs = 0;
    for (uint32 i = 0; i < total; ++i)
        ASSERT_TRUE(pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc([&runs] { ++runs; }, nullptr), &mt,
                                              nullptr, 0));
    qortest::ScopedCaptureLog log;
    mt.TimerEvent();
    EXPECT_EQ(runs, pz::MultiTimer::kMaxFiringsPerTick);
    mt.TimerEvent();
    EXPECT_EQ(runs, total);
    EXPECT_TRUE(mt.IsIdle());
}

// Shots due in the same tick as one that stops or cancels are still pending (the multi-timer is
// not idle): they go unrun, and are freed.
TEST_F(MultiTimerTest, ShotStoppingOrCancellingDropsTheShotsAfterIt)
{
    struct Case {
        const char* name;
        bool stop; // else cancels the key of the later shots
    };
    const Case cases[] = {{"stop", true}, {"cancel", false}};
    for (const Case& c : cases) {
        pz::MultiTimer mt(nullptr);
        ASSERT_TRUE(mt.Start(5, false));
        int key = 0, runs = 0;
        bool idleInside = true;
        auto token = std::make_shared<int>(0);
        std::weak_ptr<int> watch = token;
        ASSERT_TRUE(pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc([&] {
            ++runs;
            idleInside = mt.IsIdle();
            if (c.stop)
                mt.Stop();
            else
                mt.UnregisterSingleShot(&key);
        }, nullptr), &mt, nullptr, 0));
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc([&runs, token] { ++runs; }, &key),
                                                  &mt, nullptr, 0));
        token.reset();
        mt.TimerEvent();
        EXPECT_EQ(runs, 1) << c.name;
        EXPECT_FALSE(idleInside) << c.name;
        EXPECT_TRUE(watch.expired()) << c.name;
        EXPECT_TRUE(mt.IsIdle()) << c.name;
    }
}

} // namespace

} // namespace MultiTimer_test
} // namespace
