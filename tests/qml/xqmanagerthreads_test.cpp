#include "support/QmlTestSdk.h"
#include "support/SpinEvents.h"
#include <xqmanager.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {
namespace xqmanagerthreads_test {

using Qorvane::XqManager;

using qortest::SpinUntil;

TEST(XqManagerTick, TicksCallTheListenerUnderTheLockAndTimeoutNeverFires)
{
    const std::shared_ptr<XqManager> manager = XqManager::instance();
    qortest::QmlTestSdk& sdk = qortest::QmlSdk();
    int timeouts = 0;
    QObject::connect(manager.get(), &QTimer::timeout, [&timeouts] { ++timeouts; });
    // Relaxed: the flag only observes progress and orders nothing, so that only the lock can
    // order the other thread's read of the engine's state before the later ticks' writes.
    std::atomic<bool> otherEntered{false};
    std::unique_ptr<std::thread> other;
    bool enteredDuringTick = true;
    bool nested = false;
    int ticksSeen = -1;
    sdk.m_OnTick = [&] {
        if (other)
            return;
        // The engine's own code may take the lock again on this thread.
        {
            Qorvane::ServicesManagerLocker again;
            nested = true;
        }
        other = std::make_unique<std::thread>([&] {
            Qorvane::ServicesManagerLocker locker;
            // The tick count is the engine's state, written in the ticks: read under the lock.
            ticksSeen = sdk.m_Ticks;
            otherEntered.store(true, std::memory_order_relaxed);
        });
        QThread::msleep(100);
        enteredDuringTick = otherEntered.load(std::memory_order_relaxed);
    };
    const int before = sdk.m_Ticks;
    ASSERT_TRUE(SpinUntil([&] { return sdk.m_Ticks >= before + 3; }));
    ASSERT_TRUE(other);
    other->join();
    sdk.m_OnTick = nullptr;
    EXPECT_TRUE(nested);
    EXPECT_FALSE(enteredDuringTick) << "another thread took the lock in the middle of a tick";
    EXPECT_TRUE(otherEntered.load(std::memory_order_relaxed));
    EXPECT_GE(ticksSeen, before + 1);
    EXPECT_EQ(timeouts, 0);
}

TEST(XqManagerLock, AttachAndDetachHoldTheLockAcrossThreads)
{
    const std::shared_ptr<XqManager> manager = XqManager::instance();
    manager->attachThreadData();
    manager->attachThreadData(); // recursive on one thread
    std::atomic<bool> entered{false};
    std::thread other([&] {
        manager->attachThreadData();
        entered = true;
        manager->detachThreadData();
    });
    QThread::msleep(50);
    manager->detachThreadData();
    QThread::msleep(50);
    EXPECT_FALSE(entered) << "the lock was free while still held once";
    manager->detachThreadData();
    other.join();
    EXPECT_TRUE(entered);
}

} // namespace xqmanagerthreads_test
} // namespace
