#include "support/PlatformFixture.h"
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>

#include <gtest/gtest.h>
#include <pthread.h>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace EmulTimer_test {

namespace {

// Installs its own multi-timer as the main timer, so that null multi-timers resolve to it.
class EmulTimerTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // Without host hooks the main timer is not external: the test is the host that ticks it.
        m_pMt = pz::Platform::GetMainTimer(true);
        ASSERT_NE(m_pMt, nullptr);
        ASSERT_FALSE(m_pMt->IsExternal());
    }
    pz::MultiTimer* m_pMt = nullptr;
};

struct EtOwner {
    void Hit() { m_Journal += 'h'; }
    std::string m_Journal;
};

bool EtPost(std::string* j, char c, const void* key = nullptr)
{
    return pz::EmulTimer::_SingleShotMaker(__FILE__, __LINE__)(0, [j, c] { *j += c; }, key);
}

TEST_F(EmulTimerTest, ZeroDelaySingleShotsRunInPostingOrderAndFree)
{
    std::string j;
    ASSERT_TRUE(EtPost(&j, 'x'));
    ASSERT_TRUE(EtPost(&j, 'y'));
    m_pMt->TimerEvent();
    EXPECT_EQ(j, "xy");
    EXPECT_TRUE(m_pMt->IsIdle());
    m_pMt->TimerEvent();
    EXPECT_EQ(j, "xy");
}

TEST_F(EmulTimerTest, ChainOfZeroDelaySingleShotsRunsInOneTick)
{
    std::string j;
    ASSERT_TRUE(pz::EmulTimer::_SingleShotMaker(__FILE__, __LINE__)(0, [&j] {
        j += '1';
        EtPost(&j, '2');
    }));
    m_pMt->TimerEvent();
    EXPECT_EQ(j, "12");
}

TEST_F(EmulTimerTest, DelayedSingleShotWaitsForWholeDelay)
{
    std::string j;
    ASSERT_TRUE(pz::EmulTimer::_SingleShotMaker(__FILE__, __LINE__)(60000, [&j] { j += 'd'; }));
    m_pMt->TimerEvent();
    EXPECT_EQ(j, "");
    EXPECT_FALSE(m_pMt->IsIdle());
}

TEST_F(EmulTimerTest, CancelByMemberObjectOrExplicitKey)
{
    EtOwner o;
    int key = 0;
    pz::procedure<void> hit = pz::_proc_maker(o, &EtOwner::Hit)();
    pz::EmulTimer::_SingleShotMaker mk(__FILE__, __LINE__);
    ASSERT_TRUE(mk(0, hit));       // key: o
    ASSERT_TRUE(mk(0, hit, &key)); // key: &key, not o
    pz::EmulTimer::CancelSingleShot(&o);
    m_pMt->TimerEvent();
    EXPECT_EQ(o.m_Journal, "h");

    o.m_Journal.clear();
    ASSERT_TRUE(mk(0, hit, &key));
    pz::EmulTimer::CancelSingleShot(&key);
    pz::EmulTimer::CancelSingleShot(nullptr);
    m_pMt->TimerEvent();
    EXPECT_EQ(o.m_Journal, "");
}

struct EtCancellable : pz::EmulTimer::CancellableSingleShot<EtCancellable> {
    int m_Dummy = 0;
};

TEST_F(EmulTimerTest, CancellableOwnerDestructionCancelsItsShots)
{
    std::string j;
    auto* owner = new EtCancellable;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(EtPost(&j, 'c', owner));
    ASSERT_TRUE(EtPost(&j, 'k'));
    delete owner;
    m_pMt->TimerEvent();
    EXPECT_EQ(j, "k");
}

TEST_F(EmulTimerTest, ShotCancellingItsOwnKeyStillRunsAndCancelsOthers)
{
    std::string j;
    int key = 0;
    ASSERT_TRUE(pz::EmulTimer::_SingleShotMaker(__FILE__, __LINE__)(0, [&] {
        pz::EmulTimer::CancelSingleShot(&key);
        j += 'a';
    }, &key));
    ASSERT_TRUE(EtPost(&j, 'b', &key));
    m_pMt->TimerEvent();
    EXPECT_EQ(j, "a");
    EXPECT_TRUE(m_pMt->IsIdle());
}

TEST_F(EmulTimerTest, SingleShotFromWorkerRunsOnTickingThread)
{
    std::atomic<int> runs{0};
    std::thread::id ranOn;
    std::thread w([&] {
        EXPECT_TRUE(pz::EmulTimer::_SingleShotMaker(__FILE__, __LINE__)(0, [&] {
            ranOn = std::this_thread::get_id();
            ++runs;
        }));
    });
    w.join();
    m_pMt->TimerEvent();
    m_pMt->TimerEvent();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

struct EtNamed {
    const char* file;
    const char* name;
};

// Keeps the self-owned timer alive past its tick by reading its name from inside the procedure.
TEST_F(EmulTimerTest, SingleShotNamesTimerAfterFileAndLine)
{
    // Cut to 63 characters, where the name's capacity cuts a formatted text: in the file name, in
    // the line, right after the colon.
    const std::string n70 = "x/" + std::string(70, 'n'), n61(61, 'n'), n62(62, 'n');
    const std::string cut70(63, 'n'), cut61 = n61 + ":1", cut62 = n62 + ":";
    const EtNamed cases[] = {{"a/b/c.src", "c.src:12"}, {"c.src", "c.src:12"}, {nullptr, ""},
                             {n70.c_str(), cut70.c_str()}, {n61.c_str(), cut61.c_str()}, {n62.c_str(), cut62.c_str()}};
    for (const EtNamed& c : cases) {
        std::string details;
        pz::EmulTimer::TSingleShotProc proc([&details] {
            pz::Exception* e = pz::Platform::GetLastErrorData();
            if (e && e->m_Type == pz::Exception::eSingleshotTracker)
                details = reinterpret_cast<const char*>(e->m_Details);
            else
                details = "<none>";
        }, nullptr);
        ASSERT_TRUE(pz::EmulTimer::SingleShot(0, proc, nullptr, c.file, 12));
        m_pMt->TimerEvent();
        EXPECT_EQ(details, c.name) << (c.file ? c.file : "null");
        pz::Exception* e = pz::Platform::GetLastErrorData();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->m_Type, pz::Exception::eNoError);
    }
}

struct EtJournal : pz::EmulTimer {
    EtJournal(pz::MultiTimer* mt, char c, std::string* j) : pz::EmulTimer(mt), m_C(c), m_pJ(j) {}
    void TimerEvent() override { *m_pJ += m_C; }
    char m_C;
    std::string* m_pJ;
};

TEST_F(EmulTimerTest, StartKeepsPlaceRestartMovesToEnd)
{
    std::string j;
    EtJournal a(nullptr, 'a', &j), b(nullptr, 'b', &j);
    ASSERT_TRUE(a.Start(0, false, false));
    ASSERT_TRUE(b.Start(0, false, false));
    ASSERT_TRUE(a.Start(0, false, false));
    m_pMt->TimerEvent();
    EXPECT_EQ(j, "ab");
    ASSERT_TRUE(a.Restart(0, false, false));
    j.clear();
    m_pMt->TimerEvent();
    EXPECT_EQ(j, "ba");
}

TEST_F(EmulTimerTest, NonOwnedSingleShotStopsAfterFiringAndCanRestart)
{
    std::string j;
    EtJournal a(nullptr, 'a', &j);
    ASSERT_TRUE(a.Start(0, false, true));
    m_pMt->TimerEvent();
    m_pMt->TimerEvent();
    EXPECT_EQ(j, "a");
    EXPECT_FALSE(a.IsRunning());
    ASSERT_TRUE(a.Start(0, false, true));
    m_pMt->TimerEvent();
    EXPECT_EQ(j, "aa");
}

TEST_F(EmulTimerTest, CallbackRunsAndUnregisters)
{
    int n = 0;
    pz::EmulTimer t(nullptr);
    t.RegisterCallback([&n] { ++n; });
    ASSERT_TRUE(t.Start(0, false, false));
    m_pMt->TimerEvent();
    t.UnregisterCallback();
    m_pMt->TimerEvent();
    EXPECT_EQ(n, 1);
}

TEST_F(EmulTimerTest, StartWithoutMultiTimerFails)
{
    pz::Platform::GetPlatformData()->m_pMainTimer = nullptr;
    pz::EmulTimer t(nullptr);
    EXPECT_FALSE(t.Start(5, false, false));
    EXPECT_FALSE(t.IsRunning());
    pz::Platform::GetPlatformData()->m_pMainTimer = m_pMt;
}

TEST_F(EmulTimerTest, WorkersPostingDuringTicksRunEachShotOnceInOrder)
{
    constexpr int kWorkers = 4, kShots = 200;
    std::vector<int> last(kWorkers, -1); // touched only on the ticking thread
    std::atomic<int> runs{0}, outOfOrder{0}, done{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            for (int k = 0; k < kShots; ++k)
                EXPECT_TRUE(pz::EmulTimer::_SingleShotMaker(__FILE__, __LINE__)(0, [&, w, k] {
                    if (last[w] != k - 1)
                        ++outOfOrder;
                    last[w] = k;
                    ++runs;
                }));
            ++done;
        });
    while (done.load() < kWorkers)
        m_pMt->TimerEvent();
    for (auto& t : workers)
        t.join();
    m_pMt->TimerEvent();
    EXPECT_EQ(runs.load(), kWorkers * kShots);
    EXPECT_EQ(outOfOrder.load(), 0);
    EXPECT_TRUE(m_pMt->IsIdle());
}

// Counts how a posted shot ended: run, or released without running.
struct EtShotToken {
    EtShotToken(std::atomic<long>* unrun) : m_pUnrun(unrun) {}
    ~EtShotToken()
    {
        if (!m_bRan)
            ++*m_pUnrun;
    }
    bool m_bRan = false;
    std::atomic<long>* m_pUnrun;
};

// Workers post while this thread, the API thread, starts, restarts and stops the main timer. A
// shot taken while the timer is stopped would be dropped unrun by the next start although its
// poster was answered true: after Stop nothing may be pending. Every shot ends exactly once.
TEST_F(EmulTimerTest, ShotsPostedAcrossStopStartAndRestartAreRefusedOrKept)
{
    pz::Platform::GetPlatformData()->m_MainThreadId.store(static_cast<uint64>(pthread_self()));
    // Each worker stops after so many shots taken, so that a Stop that keeps taking shots while
    // it drops them still ends.
    constexpr int kWorkers = 4, kCycles = 1000, kTakenPerWorker = 5000;
    std::atomic<bool> quit{false};
    std::atomic<int> finished{0};
    std::atomic<long> accepted{0}, refused{0}, ran{0}, unrun{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&] {
            for (int taken = 0; taken < kTakenPerWorker && !quit.load();) {
                auto token = std::make_shared<EtShotToken>(&unrun);
                bool ok = pz::EmulTimer::_SingleShotMaker(__FILE__, __LINE__)(0, [token, &ran] {
                    token->m_bRan = true;
                    ++ran;
                });
                ++(ok ? accepted : refused);
                taken += ok;
                // Paced, so that a Stop dropping shots one by one gets ahead of the posters.
                std::this_thread::yield();
            }
            ++finished;
        });
    int takenWhileStopped = 0;
    for (int c = 0; c < kCycles; ++c) {
        long before = accepted.load();
        ASSERT_TRUE(m_pMt->Start(5, false));
        while (accepted.load() == before && finished.load() < kWorkers)
            std::this_thread::yield();
        ASSERT_TRUE(m_pMt->Restart(5));
        m_pMt->TimerEvent();
        m_pMt->Stop();
        // Lets a poster that saw the timer running before Stop reach the list.
        for (int y = 0; y < 50; ++y)
            std::this_thread::yield();
        if (!m_pMt->IsIdle())
            ++takenWhileStopped;
    }
    quit = true;
    for (auto& t : workers)
        t.join();
    EXPECT_EQ(takenWhileStopped, 0);
    EXPECT_TRUE(m_pMt->IsIdle());
    EXPECT_EQ(ran.load() + unrun.load(), accepted.load() + refused.load());
    EXPECT_GT(ran.load(), 0);
}

// A canceller on another thread races the tick for the same shots: each one either runs or is
// released unrun, once.
TEST_F(EmulTimerTest, CancellingWhileTheTickFiresEndsEachShotOnce)
{
    constexpr int kShots = 20000;
    int key = 0;
    std::atomic<bool> posted{false};
    std::atomic<long> ran{0}, unrun{0};
    std::thread canceller([&] {
        while (!posted.load())
            pz::EmulTimer::CancelSingleShot(&key);
    });
    for (int k = 0; k < kShots; ++k) {
        auto token = std::make_shared<EtShotToken>(&unrun);
        ASSERT_TRUE(pz::EmulTimer::_SingleShotMaker(__FILE__, __LINE__)(0, [token, &ran] {
            token->m_bRan = true;
            ++ran;
        }, &key));
        if (k % 64 == 0)
            m_pMt->TimerEvent();
    }
    m_pMt->TimerEvent();
    posted = true;
    canceller.join();
    EXPECT_EQ(ran.load() + unrun.load(), kShots);
    EXPECT_TRUE(m_pMt->IsIdle());
}

} // namespace

} // namespace EmulTimer_test
} // namespace
