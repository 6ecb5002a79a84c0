#include "support/SpinEvents.h"
#include <threadsafeqobject.h>

#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {
namespace threadsafeqobject_test {

using Qorvane::FunctionEvent;
using Qorvane::ThreadSafeQObject;
using qortest::SpinUntil;

// Counts the function events that reach the object (after the base class read them).
class Receiver : public ThreadSafeQObject {
public:
    bool event(QEvent* e) override
    {
        const bool handled = ThreadSafeQObject::event(e);
        if (e->type() == QEvent::Type(1000))
            ++m_FunctionEvents;
        return handled;
    }
    int m_FunctionEvents = 0;
};

TEST(SafeCall, OnItsOwnThreadTheFunctionRunsBeforeSafeCallReturns)
{
    Receiver receiver;
    bool ran = false;
    receiver.safeCall([&ran] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(receiver.m_FunctionEvents, 0);
}

// In posting order with the object's other posted events too (queued calls here, even numbers).
TEST(SafeCall, FromAnotherThreadTheFunctionsRunLaterOnTheObjectsThreadInPostingOrder)
{
    Receiver receiver;
    std::vector<int> order; // touched only on the receiver's thread
    std::vector<QThread*> threads;
    QThread* const own = QThread::currentThread();
    // Qt's queue of posted events is guarded inside QtCore, out of ThreadSanitizer's sight:
    // the poster ends before the events are delivered.
    std::thread poster([&] {
        for (int i = 0; i < 100; i += 2) {
            QMetaObject::invokeMethod(&receiver, [&order, i] { order.push_back(i); }, Qt::QueuedConnection);
            receiver.safeCall([&order, &threads, i] {
                order.push_back(i + 1);
                threads.push_back(QThread::currentThread());
            });
        }
    });
    poster.join();
    EXPECT_TRUE(order.empty()) << "ran before the object's thread processed its events";
    ASSERT_TRUE(SpinUntil([&] { return order.size() == 100; }));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
    ASSERT_EQ(threads.size(), 50u);
    for (QThread* thread : threads)
        EXPECT_EQ(thread, own);
    EXPECT_EQ(receiver.m_FunctionEvents, 50);
}

TEST(SafeCall, AnEventForADeletedObjectFreesItsFunctionUncalled)
{
    auto held = std::make_shared<int>(0);
    bool called = false;
    auto receiver = std::make_unique<Receiver>();
    std::thread poster([&, fn = std::function<void()>([held, &called] { called = true; })] {
        receiver->safeCall(fn);
    });
    poster.join();
    EXPECT_GT(held.use_count(), 1) << "the posted event holds its copy of the function";
    receiver.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
    EXPECT_EQ(held.use_count(), 1);
}

TEST(FunctionEvent, IsOfTheFirstUserType)
{
    FunctionEvent e([] {});
    EXPECT_EQ(static_cast<int>(e.type()), 1000);
}

} // namespace threadsafeqobject_test
} // namespace
