// The progress listeners called on their own thread, as the engine calls them during the tick:
// their first values, what each callback emits and in which order, the result mapping, the
// interval the engine reads, the internal listener's completion step and its deletion.
#include "support/FakeSdkFixture.h"
#include "support/ListenerRecorder.h"
#include "support/SpinEvents.h"
#include <progresslistener.h>

#include <API/Listener.h>

#include <QPointer>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace progresslistener_test {

using Qorvane::InternalProgressListener;
using Qorvane::ProgressListener;
using Qorvane::Result;
using qortest::ListenerRecorder;
using qortest::TurnEventLoop;
using Events = std::vector<std::string>;

// QSignalSpy finds the signals' argument type by its name.
const int kResultType = qRegisterMetaType<Qorvane::Result>("Qorvane::Result");

// The same stored 500 is read three ways, by the QML getter, by the engine's interface and by
// property name, so a default changed in only one of them shows.
TEST(ProgressListener, StartsIdleWithTheQmlIntervalAndTheInterfaceMultiplier)
{
    ProgressListener listener;
    const qor::IProgressListener& engineSide = listener;
    EXPECT_FALSE(listener.isRunning());
    EXPECT_EQ(listener.result(), Result::Ok);
    EXPECT_EQ(listener.notifyProgressInterval(), 500);
    EXPECT_EQ(engineSide.getNotifyProgressInterval(), 500);
    EXPECT_EQ(engineSide.getProgressMultiplier(), 100);
    EXPECT_EQ(listener.property("notifyProgressIntervalMs").toInt(), 500);
}

// On its own thread every signal is out before the call returns. The constructor's connection
// is finished's first receiver: others already read isRunning false.
TEST(ProgressListener, OnItsOwnThreadAnOperationIsReportedBeforeEachCallReturns)
{
    ProgressListener listener;
    ListenerRecorder recorder(listener);
    // The calls go through the interface, as the engine makes them; the recorder sees only the
    // signals that come out.
    qor::IProgressListener& engine = listener;

    engine.notifyStart(true);
    EXPECT_EQ(recorder.take(), (Events{"isRunning(true)", "started(true)"}));
    EXPECT_TRUE(listener.isRunning());
    // Running is already true, so the second start changes no state, yet started is still emitted
    // with its new argument.
    engine.notifyStart(false);
    EXPECT_EQ(recorder.take(), (Events{"started(false)"})) << "still running: no second isRunningChanged";
    engine.notifyProgress(40);
    engine.notifyStatusChanged(3);
    EXPECT_EQ(recorder.take(), (Events{"progress(40)", "status(3)"}));

    engine.notifyComplete(-3, qor::String("h"));
    // The code -3 maps to Cancel, whose value is -999. The result is stored and announced before
    // finished is emitted; the constructor's receiver of finished then clears running, which puts
    // isRunning(false) ahead of the recorder's own finished entry.
    EXPECT_EQ(recorder.take(), (Events{"result(-999)", "isRunning(false)", "finished(-999,h)"}));
    EXPECT_EQ(listener.result(), Result::Cancel);
    EXPECT_FALSE(listener.isRunning());

    // A second operation on the same object: an equal result emits no resultChanged.
    engine.notifyStart(true);
    // A start does not reset the result: it is still Cancel from the first operation, so this -3
    // changes nothing and no result event appears. Running did go back to false, so it is
    // announced both ways again. The accented hint checks that the text survives the conversion.
    engine.notifyComplete(-3, qor::String(u"\u00e9t\u00e9"));
    EXPECT_EQ(recorder.take(), (Events{"isRunning(true)", "started(true)", "isRunning(false)",
                                       "finished(-999," + std::string("\u00e9t\u00e9") + ")"}));
}

TEST(ProgressListener, TheResultIsTheQmlValueOfTheCompletionCode)
{
    struct Case {
        int code;
        Result result;
        bool emitted;
    };
    // The rows share one listener and depend on their order: the third field says whether the
    // mapped value differs from the one the row before left. Code 0 equals the initial Ok and
    // emits nothing; -41 becomes General and emits; -1 is General too, so it stays silent. A new
    // or moved row can change what its neighbour must expect.
    const Case cases[] = {
        {0, Result::Ok, false},     {5, Result(5), true},           {-41, Result::General, true},
        {-1, Result::General, false}, {-40, Result::EngineNotInitialized, true}, {-11, Result::NotFound, true},
    };
    ProgressListener listener;
    QSignalSpy results(&listener, &ProgressListener::resultChanged);
    QSignalSpy finished(&listener, &ProgressListener::finished);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        results.clear();
        finished.clear();
        // No start comes first: a completion alone sets the result and emits finished, once per
        // row, even where the result stays equal.
        listener.notifyComplete(c.code, qor::String());
        EXPECT_EQ(listener.result(), c.result);
        EXPECT_EQ(results.count(), c.emitted ? 1 : 0);
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).value<Result>(), c.result);
        EXPECT_EQ(finished.at(0).at(1).toString(), QString()) << "an empty hint handle reads as empty text";
    }
}

TEST(ProgressListener, TheWrittenIntervalIsWhatTheEngineReadsNext)
{
    ProgressListener listener;
    QSignalSpy changed(&listener, &ProgressListener::notifyProgressIntervalChanged);
    // setProperty returns true only for a declared property that took the value, so a renamed
    // property fails here instead of becoming a dynamic one.
    ASSERT_TRUE(listener.setProperty("notifyProgressIntervalMs", 250));
    EXPECT_EQ(static_cast<qor::IProgressListener&>(listener).getNotifyProgressInterval(), 250);
    listener.setNotifyProgressInterval(250);
    // The spy counts both writes: the property's change from 500 to 250 emits, the setter's 250
    // over 250 does not.
    ASSERT_EQ(changed.count(), 1) << "an equal value emits nothing";
    EXPECT_EQ(changed.at(0).at(0).toInt(), 250);
}

TEST(ProgressListener, SettersEmitOnlyOnAChange)
{
    ProgressListener listener;
    QSignalSpy running(&listener, &ProgressListener::isRunningChanged);
    QSignalSpy results(&listener, &ProgressListener::resultChanged);
    // False and Ok are the initial values, so these two calls must be silent.
    listener.setIsRunning(false);
    listener.setResult(Result::Ok);
    EXPECT_EQ(running.count() + results.count(), 0);
    listener.setIsRunning(true);
    listener.setIsRunning(true);
    // The first change to Busy comes through the property, the repeat through the setter; the
    // single signal expected below shows that both compare with the same stored value.
    ASSERT_TRUE(listener.setProperty("result", QVariant::fromValue(Result::Busy)));
    listener.setResult(Result::Busy);
    EXPECT_EQ(running.count(), 1);
    ASSERT_EQ(results.count(), 1);
    EXPECT_EQ(results.at(0).at(0).value<Result>(), Result::Busy);
}

TEST(InternalProgressListener, StartsWithTheEngineDefaultsAndItsSettersAreSilentStores)
{
    InternalProgressListener listener;
    ListenerRecorder recorder(listener);
    // The interval starts at 200 here, not at the 500 of the QML listener.
    EXPECT_EQ(listener.getNotifyProgressInterval(), 200);
    EXPECT_EQ(listener.getProgressMultiplier(), 100);
    listener.setNotifyProgressInterval(50);
    listener.setProgressMultiplier(1000);
    EXPECT_EQ(listener.getNotifyProgressInterval(), 50);
    EXPECT_EQ(listener.getProgressMultiplier(), 1000);
    EXPECT_TRUE(recorder.events().empty());
}

TEST(InternalProgressListener, PassesTheCallbacksOnWithoutTheStatusValue)
{
    InternalProgressListener listener;
    ListenerRecorder recorder(listener);
    listener.notifyStart(true);
    listener.notifyProgress(7);
    listener.notifyStatusChanged(42);
    listener.notifyComplete(-3, qor::String("h"));
    // The completion code goes out raw as -3, where the QML listener would report -999, and the 42
    // of the status call is dropped.
    EXPECT_EQ(recorder.take(), (Events{"started(true)", "progress(7)", "status", "finished(-3,h)"}));
    // The lookup matches the whole signature, so a signal declared with only an int parameter
    // would not be found.
    const int index = listener.metaObject()->indexOfSignal("statusChanged()");
    ASSERT_GE(index, 0);
    EXPECT_EQ(listener.metaObject()->method(index).parameterCount(), 0);
}

// The completion function runs before finished; its replacement serves the next completion.
TEST(InternalProgressListener, TheCompletionFunctionRunsBeforeFinished)
{
    // Declared before the listener because the lambdas hold it by reference and must not outlive
    // it.
    Events order;
    InternalProgressListener listener([&order](int reason, const QString& hint) {
        order.push_back("function(" + std::to_string(reason) + "," + hint.toStdString() + ")");
    });
    QObject::connect(&listener, &InternalProgressListener::finished, [&order](int reason, const QString&) {
        order.push_back("finished(" + std::to_string(reason) + ")");
    });
    listener.notifyComplete(-16, qor::String("few"));
    // The new function takes the old one's place and is not added to it: the second completion
    // records no "function" entry, while the connection to finished stays.
    listener.setCompletedFunction([&order](int, const QString&) { order.push_back("replacement"); });
    listener.notifyComplete(0, qor::String());
    EXPECT_EQ(order, (Events{"function(-16,few)", "finished(-16)", "replacement", "finished(0)"}));
}

TEST(InternalProgressListener, WithQueuedCompletionTheCompletionWaitsForTheEventLoopEvenOnItsThread)
{
    // The second argument asks for deletion after completion, the third for a queued completion.
    InternalProgressListener listener(nullptr, false, true);
    ListenerRecorder recorder(listener);
    listener.notifyStart(false);
    listener.notifyComplete(-24, qor::String("offline"));
    // Only the completion is queued; the start still comes out within its call.
    EXPECT_EQ(recorder.take(), (Events{"started(false)"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.take(), (Events{"finished(-24,offline)"}));
}

TEST(InternalProgressListener, DeletedAfterCompletionItIsGoneAfterTheNextEventLoopTurnFinishedFirst)
{
    for (const bool queued : {false, true}) {
        SCOPED_TRACE(queued);
        // On the heap, since the listener deletes itself after completing; the QPointer turns null
        // when that happens, so it can be tested afterwards.
        QPointer<InternalProgressListener> listener = new InternalProgressListener(nullptr, true, queued);
        Events order;
        QObject::connect(listener, &InternalProgressListener::finished, [&order] { order.push_back("finished"); });
        QObject::connect(listener, &QObject::destroyed, [&order] { order.push_back("destroyed"); });
        listener->notifyComplete(0, qor::String());
        // With a queued completion finished is not out yet at this point, so the order is checked
        // only for the direct one.
        if (!queued) {
            EXPECT_EQ(order, (Events{"finished"}));
        }
        EXPECT_FALSE(listener.isNull()) << "deleted through the event loop, not at once";
        // Two turns leave room for both steps of the queued case: the delivery of finished, then
        // the deletion that follows from it.
        TurnEventLoop();
        TurnEventLoop();
        EXPECT_TRUE(listener.isNull());
        EXPECT_EQ(order, (Events{"finished", "destroyed"}));
    }
}

TEST(InternalProgressListener, WithoutDeletionAfterCompletionItOutlivesTheEventLoop)
{
    QPointer<InternalProgressListener> listener = new InternalProgressListener(nullptr, false, false);
    listener->notifyComplete(0, qor::String());
    TurnEventLoop();
    EXPECT_FALSE(listener.isNull());
    // Without deletion after completion the creator still owns the listener and has to free it.
    delete listener;
}

class XQListProgressListenerTest : public qortest::FakeSdkTest {
};

// As a search service uses it: the engine fills the list that it is handed, the completion comes
// through the event loop, and the service reads the list then.
TEST_F(XQListProgressListenerTest, TheEngineFillsTheListByReferenceAndItIsReadAfterCompletion)
{
    using PointsListener = Qorvane::XQListProgressListener<qor::List<qor::Coordinates>>;
    // Deletion after completion is off because the unique_ptr owns the listener; with both, it
    // would be deleted twice.
    auto listener = std::make_unique<PointsListener>(nullptr, false, true);
    EXPECT_EQ(listener->list()->GetCount(), 0);
    std::vector<double> read;
    QObject::connect(listener.get(), &InternalProgressListener::finished, [&read, &listener] {
        // The lambda reaches the list through the unique_ptr, so the listener must live until the
        // queued completion has been delivered.
        for (const qor::Coordinates& point : listener->list()->ToStd())
            read.push_back(point->GetLatitude());
    });

    // This refers to the listener's own list, so what is appended needs no handing back.
    qor::IList<qor::ICoordinates>& results = *listener->list().get();
    // The coordinate handles are temporaries that end with the statement; the latitudes read later
    // show that the list does not depend on them.
    results.AppendItem(*qor::Coordinates(10.0, 1.0));
    results.AppendItem(*qor::Coordinates(20.0, 2.0));
    static_cast<qor::IProgressListener&>(*listener).notifyComplete(0, qor::String());
    EXPECT_TRUE(read.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(read, (std::vector<double>{10.0, 20.0}));

    const qor::List<qor::Coordinates> kept = listener->list();
    // Copying the handle shares the list: one reference is the listener's, the other is kept's.
    // Resetting the listener leaves 2 - 1 = 1, and the list lives on.
    EXPECT_EQ(kept->GetRefCount(), 2);
    listener.reset();
    EXPECT_EQ(kept->GetRefCount(), 1) << "the listener's reference went with it";
}

} // namespace progresslistener_test
} // namespace
