#include "support/Eventually.h"
#include "support/PlatformFixture.h"
#include <Platform/Threads/AsyncCall.h>

#include <gtest/gtest.h>
#include <atomic>
#include <memory>

namespace {
namespace AsyncCall_test {

namespace {

class AsyncCallTest : public qortest::PlatformTest {};

std::atomic<int> g_nControlsReleased{0};

// Told once its thread has dropped the self-reference, so that the platform outlives the free.
class TracedControl : public pz::async_call_control {
public:
    explicit TracedControl(pz::procedure<void> proc) : async_call_control(std::move(proc)) {}
    void Release() override
    {
        async_call_control::Release();
        g_nControlsReleased.fetch_add(1); // a global: this object may be gone now
    }
};

// A call that has begun is not cut short: the destructor waits for it, and it ran exactly once.
TEST_F(AsyncCallTest, OwnedCallRunsOnceAndDestructorWaitsForIt)
{
    std::atomic<bool> started{false};
    std::atomic<int> runs{0};
    {
        pz::AsyncCall call(false, pz::procedure<void>([&started, &runs] {
            started.store(true);
            pz::Thread::Sleep(30);
            runs.fetch_add(1);
        }));
        ASSERT_TRUE(call.CreateThread(false, 0));
        ASSERT_TRUE(qortest::Eventually([&] { return started.load(); }));
    }
    EXPECT_EQ(runs.load(), 1);
}

// Its thread runs Execute, which finds the procedure empty and calls nothing.
class WatchedCall : public pz::AsyncCall {
public:
    WatchedCall() : AsyncCall(false) {}
    void Execute() override
    {
        AsyncCall::Execute();
        executed.store(true);
    }
    std::atomic<bool> executed{false};
};

TEST_F(AsyncCallTest, EmptyProcedureRunsNothing)
{
    std::atomic<int> runs{0};
    WatchedCall call;
    call.m_Proc = pz::procedure<void>([&runs] { runs.fetch_add(1); });
    call.m_Proc = pz::procedure<void>();
    ASSERT_TRUE(call.CreateThread(false, 0));
    ASSERT_TRUE(qortest::Eventually([&] { return call.executed.load(); }));
    call.StopThread();
    EXPECT_EQ(runs.load(), 0);
}

// The creator may let go at once: the thread keeps the object, and frees it when it ends.
TEST_F(AsyncCallTest, ControlOutlivesItsCreatorUntilTheThreadEnds)
{
    std::atomic<bool> open{false};
    std::atomic<bool> ran{false};
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    int released = g_nControlsReleased.load();
    auto call = pz::async_call_control::Launch<TracedControl>(pz::procedure<void>([&open, &ran, token] {
        while (!open.load())
            pz::Thread::Sleep(1);
        ran.store(true);
    }));
    token.reset();
    ASSERT_TRUE(call);
    call.reset();
    EXPECT_FALSE(watch.expired());
    open.store(true);
    EXPECT_TRUE(qortest::Eventually([&] { return g_nControlsReleased.load() == released + 1; }));
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(ran.load());
}

// The thread's end drops only its own reference: the creator's keeps the object alive.
TEST_F(AsyncCallTest, ControlStaysWhileCreatorHoldsIt)
{
    std::atomic<bool> ran{false};
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    int released = g_nControlsReleased.load();
    auto call = pz::async_call_control::Launch<TracedControl>(pz::procedure<void>([&ran, token] { ran.store(true); }));
    token.reset();
    ASSERT_TRUE(call);
    EXPECT_TRUE(qortest::Eventually([&] { return g_nControlsReleased.load() == released + 1; }));
    EXPECT_EQ(call.use_count(), 1);
    EXPECT_TRUE(ran.load());
    EXPECT_FALSE(watch.expired());
    call.reset();
    EXPECT_TRUE(watch.expired());
}

} // namespace

} // namespace AsyncCall_test
} // namespace
