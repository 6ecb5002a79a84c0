/*
 * Checks the notifier that reports a run's start, progress, status and completion to a progress
 * listener. Its state and the last progress value decide which reports pass, and a flag on each
 * call decides whether a report is made at once or posted for the next Tick(). The tests drive it
 * around a RecordingListener and compare the journal with the reports expected. Listeners held
 * weakly, kept, or built from single functions are covered too.
 */
#include "support/CaptureLog.h"
#include "support/ApiThreadFixture.h"
#include <API/StdString.h>
#include <Engine/ApiImpl/SafeProgressListener.h>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace SafeProgressListener_test {

namespace {

using qorImpl::SafeProgressListener;
using Journal = std::vector<std::string>;

// Writes every call into a journal the test keeps, so that it can be read after the listener is gone.
class RecordingListener : public qor::IProgressListener {
public:
    // The journal is borrowed and must outlive the listener, whose destructor still writes to it.
    // Interval and multiplier are what the notifier gets when it asks, so a test sets its thinning
    // here.
    RecordingListener(Journal* journal, int interval = 200, int multiplier = 100)
        : m_pJournal(journal), m_Interval(interval), m_Multiplier(multiplier)
    {
    }
    ~RecordingListener() override { m_pJournal->push_back("gone"); }
    // The plus sign marks a start that announces progress, so "start+" and "start" tell the two
    // values of the flag apart.
    void notifyStart(bool hasProgress) override { m_pJournal->push_back(hasProgress ? "start+" : "start"); }
    int getProgressMultiplier() const override { return m_Multiplier; }
    int getNotifyProgressInterval() const override { return m_Interval; }
    void notifyProgress(int progress) override { m_pJournal->push_back("p" + std::to_string(progress)); }
    void notifyStatusChanged(int status) override { m_pJournal->push_back("s" + std::to_string(status)); }
    void notifyComplete(int result, qor::String hint) override
    {
        // The result stands before the colon and the whole hint after it: -3 with "why" gives
        // "done-3:why", and an empty hint gives "done0:".
        m_pJournal->push_back("done" + std::to_string(result) + ":" + hint->ConvertToString(0, -1));
    }

private:
    Journal* m_pJournal;
    int m_Interval;
    int m_Multiplier;
};

class ProgressNotifierTest : public qortest::ApiThreadTest {
protected:
    void TearDown() override
    {
        // The default string is reset before the base class takes the fixture down, so this order
        // should be kept.
        qor::String::reset_default();
        qortest::ApiThreadTest::TearDown();
    }
};

TEST_F(ProgressNotifierTest, ProgressThinnedByIntervalAndSpecialValues)
{
    // The interval of 60000 is long enough that a second ordinary value falls within it, leaving
    // only special values to pass. In the second row 10 passes as the first value, 20 is dropped,
    // 100 passes as special, and the second 100 equals the last value. The last row shows that the
    // special value is 100 itself and not the multiplier: 1000 is dropped there.
    const struct {
        const char* what;
        int interval;
        int multiplier;
        std::vector<int> values;
        Journal expected;
    } cases[] = {
        {"fresh: 0 is the last value, 1 passes", 60000, 100, {0, 1}, {"p1"}},
        {"within the interval: dropped for good, 100 passes once", 60000, 100, {10, 20, 100, 100}, {"p10", "p100"}},
        {"0 passes again after another value", 60000, 100, {50, 0, 30}, {"p50", "p0"}},
        {"interval 0: every change", 0, 100, {10, 20, 20, 30}, {"p10", "p20", "p30"}},
        {"multiplier 1000: still 100 is special", 60000, 1000, {10, 500, 100, 1000}, {"p10", "p100"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Journal journal;
        {
            // The listener lives in an inner block so that its "gone" entry is already in the
            // journal when the last entry is taken off below.
            RecordingListener listener(&journal, c.interval, c.multiplier);
            SafeProgressListener notifier{qor::Listener<qor::IProgressListener>(&listener)};
            for (int v : c.values)
                notifier.NotifyProgress(v);
            EXPECT_EQ(notifier.GetState(), c.expected.empty() ? SafeProgressListener::eIdle : SafeProgressListener::eStarted);
            // A tick before the comparison shows that dropped values were not put aside for later
            // delivery.
            Tick();
            EXPECT_TRUE(m_pTimer->IsIdle());
        }
        journal.pop_back(); // "gone"
        EXPECT_EQ(journal, c.expected);
    }
}

TEST_F(ProgressNotifierTest, ReportsFollowTheRunsStateMachine)
{
    using Op = std::function<void(SafeProgressListener&)>;
    const Op start = [](SafeProgressListener& n) { n.NotifyStart(false); };
    const Op progress50 = [](SafeProgressListener& n) { n.NotifyProgress(50); };
    const Op status3 = [](SafeProgressListener& n) { n.NotifyStatusChanged(3); };
    const Op complete = [](SafeProgressListener& n) { n.NotifyComplete(-3, qor::String(u"why")); };
    // Each row runs its calls on a fresh notifier and gives the reports heard and the state at the
    // end. In the last row the value 50 is remembered across the completion and the new start, so
    // the second 50 counts as no change and is not reported.
    const struct {
        const char* what;
        std::vector<Op> ops;
        Journal expected;
        int state;
    } cases[] = {
        {"one start while started", {start, start}, {"start"}, SafeProgressListener::eStarted},
        {"progress starts without a start report", {progress50}, {"p50"}, SafeProgressListener::eStarted},
        {"status keeps idle", {status3}, {"s3"}, SafeProgressListener::eIdle},
        {"nothing after completion", {start, complete, progress50, status3}, {"start", "done-3:why"}, SafeProgressListener::eFinished},
        {"a new run after completion; its old last value is dropped",
         {progress50, complete, start, progress50}, {"p50", "done-3:why", "start"}, SafeProgressListener::eStarted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Journal journal;
        // Interval 0 takes time out of the thinning, so only the state and the last value decide
        // what is heard.
        RecordingListener listener(&journal, 0);
        SafeProgressListener notifier{qor::Listener<qor::IProgressListener>(&listener)};
        for (const Op& op : c.ops)
            op(notifier);
        EXPECT_EQ(journal, c.expected);
        EXPECT_EQ(notifier.GetState(), c.state);
    }
}

TEST_F(ProgressNotifierTest, SecondCompletionIsLoggedAndDropped)
{
    Journal journal;
    RecordingListener listener(&journal);
    SafeProgressListener notifier{qor::Listener<qor::IProgressListener>(&listener)};
    // Capturing starts before the first completion, so the single matching line below also proves
    // that the accepted completion does not log this message.
    qortest::ScopedCaptureLog log;
    notifier.NotifyComplete(0, qor::String());
    notifier.NotifyComplete(1, qor::String());
    EXPECT_EQ(journal, (Journal{"done0:"}));
    const auto lines = log.Matching("Listener's state = Finished. Complete notifier won't be called.");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("<SDK><qorImpl::ProgressListenerTemplate<TListener>::NotifyComplete> "), std::string::npos)
        << lines[0].text;
    EXPECT_EQ(lines[0].level, pz::Log::eInfo);
}

TEST_F(ProgressNotifierTest, AlwaysPostWaitsForTheTickAndSyncReportsOvertake)
{
    Journal journal;
    RecordingListener listener(&journal, 0);
    SafeProgressListener notifier{qor::Listener<qor::IProgressListener>(&listener)};
    // The last argument asks for a post even on the API thread; for the start the first argument
    // is the progress flag, hence "start+" after the tick.
    notifier.NotifyStart(true, true);
    notifier.NotifyProgress(10, true);
    EXPECT_TRUE(journal.empty());
    notifier.NotifyStatusChanged(5);
    EXPECT_EQ(journal, (Journal{"s5"}));
    Tick();
    EXPECT_EQ(journal, (Journal{"s5", "start+", "p10"}));
    // A posted report carries its own copy: later calls on the notifier do not reach it.
    notifier.NotifyComplete(0, qor::String(u"h"), true);
    // The state moves when the call is made, not when the report is heard. This start is accepted
    // because the completion above has already finished the run, although that report is still
    // waiting.
    notifier.NotifyStart(false, true);
    Tick();
    EXPECT_EQ(journal, (Journal{"s5", "start+", "p10", "done0:h", "start"}));
}

TEST_F(ProgressNotifierTest, PostedReportSkipsListenerGoneByTheTick)
{
    Journal journal;
    auto app = std::make_shared<RecordingListener>(&journal);
    SafeProgressListener weak{qor::Listener<qor::IProgressListener>(app)};
    weak.NotifyStart(false, true);
    // The handle is weak, so this destroys the listener while the start report is posted. The tick
    // must skip the report, leaving only "gone".
    app.reset();
    Tick();
    EXPECT_EQ(journal, (Journal{"gone"}));

    // Without any listener nothing is posted, yet the state moves on.
    weak.NotifyComplete(0, qor::String(), true);
    EXPECT_TRUE(m_pTimer->IsIdle());
    EXPECT_EQ(weak.GetState(), SafeProgressListener::eFinished);
    // The interval can still be read with the listener gone, and answers 200, the same number
    // RecordingListener gives by default.
    EXPECT_EQ(weak.GetNotifyProgressInterval(), 200);

    // A kept listener lives until the last report carrying it has run.
    journal.clear();
    app = std::make_shared<RecordingListener>(&journal);
    {
        // With true the handle owns the listener as well. Once the block ends, only the posted
        // status report holds it, which is why "s1" comes before "gone".
        SafeProgressListener kept{qor::Listener<qor::IProgressListener>(app, true)};
        app.reset();
        kept.NotifyStatusChanged(1, true);
    }
    EXPECT_TRUE(journal.empty());
    Tick();
    EXPECT_EQ(journal, (Journal{"s1", "gone"}));
}

TEST_F(ProgressNotifierTest, FoundationHandleBehavesTheSame)
{
    Journal journal;
    pz::shared_ptr<qor::IProgressListener> app = pz::make_shared<RecordingListener>(&journal);
    // The same template is instantiated with the foundation's handle type in place of the SDK's,
    // and must show the same weak hold: the posted 100 is skipped once the listener is gone.
    qorImpl::ProgressListenerTemplate<pz::Listener<qor::IProgressListener>> notifier{
        pz::Listener<qor::IProgressListener>(app)};
    notifier.NotifyStart(false);
    notifier.NotifyProgress(100, true);
    EXPECT_EQ(journal, (Journal{"start"}));
    app.reset();
    Tick();
    EXPECT_EQ(journal, (Journal{"start", "gone"}));
}

TEST_F(ProgressNotifierTest, FunctionalListenerCallsWhatIsSet)
{
    Journal journal;
    // The two null functions leave the start and the status unheard; the notifier still makes both
    // calls below, and they must pass without effect.
    auto listener = qor::FunctionalProgressListener::produce(
        [&](int result, qor::String hint) { journal.push_back("done" + std::to_string(result) + hint->ConvertToString(0, -1)); },
        nullptr, nullptr, [&](int p) { journal.push_back("p" + std::to_string(p)); });
    SafeProgressListener notifier{qor::Listener<qor::IProgressListener>(listener)};
    notifier.NotifyStart(true);
    notifier.NotifyStatusChanged(2);
    // The value 100 is a special one, so the report does not depend on the interval this listener
    // answers.
    notifier.NotifyProgress(100);
    notifier.NotifyComplete(4, qor::String(u"!"));
    EXPECT_EQ(journal, (Journal{"p100", "done4!"}));
}

} // namespace

} // namespace SafeProgressListener_test
} // namespace
