// The progress listeners called from worker threads through weak qor::Listener handles, as the
// engine calls them: where and when their signals arrive, the hint outliving the engine's string,
// the interval read while QML writes it, and listeners dropped while a worker reports (each
// deleted on its own thread, its queued reports gone with it). Qt guards its posted-event queue
// out of ThreadSanitizer's sight, so the workers end before this thread delivers their events.
#include "support/ListenerRecorder.h"
#include "support/SpinEvents.h"
#include "support/StartGate.h"
#include <progresslistener.h>

#include <API/Listener.h>
#include <API/StdString.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace progresslistenerthreads_test {

using Qorvane::InternalProgressListener;
using Qorvane::makeSharedListener;
using Qorvane::ProgressListener;
using qortest::ListenerRecorder;
using qortest::TurnEventLoop;
using qortest::SpinUntil;
using qortest::StartGate;
using Events = std::vector<std::string>;
using Handle = qor::Listener<qor::IProgressListener>;

// One engine call on the listener the handle designates now, kept alive for the call; false when
// the handle resolves to nothing.
bool Report(const Handle& handle, const std::function<void(qor::IProgressListener&)>& call)
{
    std::shared_ptr<qor::IProgressListener> hold;
    qor::IProgressListener* listener = handle.getLockedPointer(hold);
    if (!listener)
        return false;
    call(*listener);
    return true;
}

const std::string kHint(40, 'h');

// Made here and handed to the worker, whose call frees it: only the listener's copy remains. The
// API's standalone string: this program's SDK, when one of its tests made it, runs on no platform.
qor::String HintString()
{
    return qor::String(new qor::StdString(kHint.c_str(), int(kHint.size())), qor::AdoptTag{});
}

void ReportOperation(const Handle& handle, qor::String hint)
{
    Report(handle, [](qor::IProgressListener& l) { l.notifyStart(true); });
    Report(handle, [](qor::IProgressListener& l) { l.notifyProgress(50); });
    Report(handle, [](qor::IProgressListener& l) { l.notifyStatusChanged(2); });
    Report(handle, [&hint](qor::IProgressListener& l) {
        l.notifyComplete(-3, std::move(hint));
    });
}

TEST(ProgressListenerThreads, AWorkersCallbacksArriveLaterOnTheListenersThreadInOrder)
{
    const auto listener = makeSharedListener<ProgressListener>();
    ListenerRecorder recorder(*listener);
    std::thread worker([handle = Handle(listener, false), hint = HintString()]() mutable {
        ReportOperation(handle, std::move(hint));
    });
    worker.join();
    EXPECT_TRUE(recorder.events().empty()) << "nothing is emitted on the worker";
    EXPECT_FALSE(listener->isRunning());

    ASSERT_TRUE(SpinUntil([&] { return recorder.events().size() >= 7; }));
    EXPECT_EQ(recorder.events(), (Events{"isRunning(true)", "started(true)", "progress(50)", "status(2)", "result(-999)",
                                         "isRunning(false)", "finished(-999," + kHint + ")"}));
    for (QThread* thread : recorder.threads())
        EXPECT_EQ(thread, listener->thread());
    EXPECT_EQ(listener->result(), Qorvane::Result::Cancel);
}

// The engine asks for the interval from its own threads while QML may write it.
TEST(ProgressListenerThreads, TheEngineReadsTheIntervalOnAWorkerWhileQmlWritesIt)
{
    const auto listener = makeSharedListener<ProgressListener>();
    std::atomic<bool> done{false};
    std::vector<int> seen;
    std::thread worker([&seen, &done, handle = Handle(listener, false)] {
        for (int i = 0; i < 20000; ++i)
            Report(handle, [&seen](qor::IProgressListener& l) { seen.push_back(l.getNotifyProgressInterval()); });
        done = true;
    });
    for (int i = 0; !done; ++i)
        listener->setNotifyProgressInterval(i % 2 ? 250 : 300);
    worker.join();
    for (int ms : seen)
        ASSERT_TRUE(ms == 500 || ms == 250 || ms == 300) << ms;
}

TEST(InternalProgressListenerThreads, FinishedComesOnTheWorkerOrWithQueuedCompletionLaterOnTheObjectsThread)
{
    // The queued completion is a meta-call by name: it reaches an override of the completion step.
    struct Overriding : InternalProgressListener {
        using InternalProgressListener::InternalProgressListener;
        void onComplete(int reason, QString hint) override
        {
            completedOn = QThread::currentThread();
            InternalProgressListener::onComplete(reason, hint + "!");
        }
        QThread* completedOn = nullptr;
    };
    for (const bool queued : {false, true}) {
        SCOPED_TRACE(queued);
        const auto listener = makeSharedListener<Overriding>(nullptr, false, queued);
        ListenerRecorder recorder(*listener);
        std::thread worker([handle = Handle(listener, false), hint = HintString()]() mutable {
        ReportOperation(handle, std::move(hint));
    });
        worker.join();
        QThread* const own = listener->thread();
        const Events onWorker{"started(true)", "progress(50)", "status"};
        if (queued) {
            EXPECT_EQ(recorder.events(), onWorker);
            EXPECT_EQ(listener->completedOn, nullptr);
            ASSERT_TRUE(SpinUntil([&] { return recorder.events().size() == 4; }));
            EXPECT_EQ(listener->completedOn, own);
        } else {
            EXPECT_NE(listener->completedOn, own);
        }
        ASSERT_EQ(recorder.events().size(), 4u);
        EXPECT_EQ(recorder.events().back(), "finished(-3," + kHint + "!)");
        for (int i = 0; i < 3; ++i)
            EXPECT_NE(recorder.threads()[i], own);
        EXPECT_EQ(recorder.threads()[3] == own, queued);
    }
}

// Deleting itself after a completion reported on a worker, the listener must outlive its own
// emission there: the object's thread runs its deferred deletions while the worker is still in a
// receiver of finished.
TEST(InternalProgressListenerThreads, DeletionAfterACompletionOnAWorkerWaitsForTheEmissionToEnd)
{
    auto* const raw = new InternalProgressListener(nullptr, true, false);
    QPointer<InternalProgressListener> listener = raw;
    StartGate inFinished(2);
    StartGate flushed(2);
    int multiplierAfterFlush = 0;
    QObject::connect(
        raw, &InternalProgressListener::finished, raw,
        [&, raw] {
            inFinished.Arrive();
            flushed.Arrive();
            multiplierAfterFlush = raw->getProgressMultiplier();
        },
        Qt::DirectConnection);
    std::thread worker([raw, hint = HintString()] { raw->notifyComplete(0, hint); });
    inFinished.Arrive();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    flushed.Arrive();
    worker.join();
    EXPECT_EQ(multiplierAfterFlush, 100);
    ASSERT_FALSE(listener.isNull()) << "deleted during its own emission";
    TurnEventLoop();
    EXPECT_TRUE(listener.isNull());
}

// A listener of either kind in shared ownership, as the services hold them.
struct Owned {
    std::shared_ptr<qor::IProgressListener> listener;
    QPointer<QObject> object;
    std::unique_ptr<ListenerRecorder> recorder;

    // The signals heard on this thread (the internal listener's others come on the worker).
    int HeardHere() const
    {
        const auto& threads = recorder->threads();
        return int(std::count(threads.begin(), threads.end(), QThread::currentThread()));
    }
};

Owned OwnProgressListener()
{
    const auto listener = makeSharedListener<ProgressListener>();
    return {listener, listener.get(), std::make_unique<ListenerRecorder>(*listener)};
}

Owned OwnQueuedInternalListener()
{
    const auto listener = makeSharedListener<InternalProgressListener>(nullptr, false, true);
    return {listener, listener.get(), std::make_unique<ListenerRecorder>(*listener)};
}

// The owner drops its listener after a worker posted an operation's reports: the handle then
// resolves to nothing, the listener is deleted on its own thread, whichever side let go last, and
// the reports still queued go with it.
TEST(ListenerDrop, ADroppedListenerIsDeletedOnItsThreadWithItsQueuedReportsAndNotCalledAgain)
{
    struct Case {
        const char* name;
        Owned (*own)();
        bool workerHoldsTheLastReference;
    };
    const Case cases[] = {
        {"ProgressListener, owner last", &OwnProgressListener, false},
        {"ProgressListener, worker last", &OwnProgressListener, true},
        {"queued InternalProgressListener, owner last", &OwnQueuedInternalListener, false},
        {"queued InternalProgressListener, worker last", &OwnQueuedInternalListener, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owned owned = c.own();
        QThread* destroyedOn = nullptr;
        QObject::connect(owned.object, &QObject::destroyed, [&destroyedOn] { destroyedOn = QThread::currentThread(); });
        StartGate reported(2);
        StartGate dropped(2);
        bool calledAfterDrop = true;
        std::thread worker([&, handle = Handle(owned.listener, false), hint = HintString()] {
            std::shared_ptr<qor::IProgressListener> hold;
            qor::IProgressListener* listener = handle.getLockedPointer(hold);
            listener->notifyStart(true);
            listener->notifyProgress(10);
            listener->notifyComplete(0, hint);
            if (!c.workerHoldsTheLastReference)
                hold.reset();
            reported.Arrive();
            dropped.Arrive();
            hold.reset();
            calledAfterDrop = Report(handle, [](qor::IProgressListener& l) { l.notifyProgress(20); });
        });
        reported.Arrive();
        owned.listener.reset();
        dropped.Arrive();
        worker.join();
        EXPECT_FALSE(calledAfterDrop);
        TurnEventLoop();
        EXPECT_TRUE(owned.object.isNull());
        EXPECT_EQ(destroyedOn, QThread::currentThread());
        EXPECT_EQ(owned.HeardHere(), 0);
    }
}

// The owner lets go at any moment of a worker's stream of reports; every round ends with the
// listener deleted on its own thread and nothing left for the sanitizers to report.
TEST(ListenerDrop, DroppingAListenerWhileAWorkerReportsIsSafeAtAnyMoment)
{
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        Owned owned = round % 2 ? OwnQueuedInternalListener() : OwnProgressListener();
        QThread* destroyedOn = nullptr;
        QObject::connect(owned.object, &QObject::destroyed, [&destroyedOn] { destroyedOn = QThread::currentThread(); });
        std::atomic<int> reports{0};
        std::thread worker([&reports, handle = Handle(owned.listener, false), hint = HintString()] {
            for (int i = 0; i < 100000; ++i) {
                const bool called = Report(handle, [i, &hint](qor::IProgressListener& l) {
                    if (i % 3 == 2)
                        l.notifyComplete(0, hint);
                    else
                        l.notifyProgress(i % 100);
                });
                if (!called)
                    return;
                reports.fetch_add(1, std::memory_order_relaxed);
            }
        });
        while (reports.load(std::memory_order_relaxed) < round * 5)
            std::this_thread::yield();
        owned.listener.reset();
        worker.join();
        TurnEventLoop();
        EXPECT_TRUE(owned.object.isNull());
        EXPECT_EQ(destroyedOn, QThread::currentThread());
        EXPECT_EQ(owned.HeardHere(), 0);
    }
}

} // namespace progresslistenerthreads_test
} // namespace
