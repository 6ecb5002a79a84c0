/*
 * Checks when the scheduler runs operations, in which order, and what it reports around them.
 * Operations and the progress listener append words to one shared journal, so a single comparison
 * covers runs, reports and their order. Creating an entry runs nothing; the fixture's Tick does.
 * The last argument of the create calls decides whether the scheduler keeps the operation alive
 * until its run.
 */
#include "support/ApiThreadFixture.h"
#include <Engine/ApiImpl/OperationSchedulerImpl.h>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {
namespace OperationScheduler_test {

namespace {

using Journal = std::vector<std::string>;
using Progress = qor::Listener<qor::IProgressListener>;

// With the empty name used by the fixture the words stay bare. The journals below expect "start"
// without a plus, so these runs announce no progress.
class JournalProgress : public qor::IProgressListener {
public:
    JournalProgress(Journal* journal, std::string name) : m_pJournal(journal), m_Name(std::move(name)) {}
    void notifyStart(bool hasProgress) override { m_pJournal->push_back(m_Name + (hasProgress ? "start+" : "start")); }
    void notifyComplete(int result, qor::String hint) override
    {
        // Result 0 with an empty hint gives "done0:"; the colon stays, which would make an
        // unexpected hint visible.
        m_pJournal->push_back(m_Name + "done" + std::to_string(result) + ":" + hint->ConvertToString(0, -1));
    }

private:
    Journal* m_pJournal;
    std::string m_Name;
};

class JournalOp : public qor::IScheduledOp {
public:
    JournalOp(Journal* journal, std::string name) : m_pJournal(journal), m_Name(std::move(name)) {}
    void run() override { m_pJournal->push_back(m_Name + "run"); }

private:
    Journal* m_pJournal;
    std::string m_Name;
};

// One scheduler, one listener and operations named a, b, ... writing into one journal.
class SerialSchedulerTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        qortest::ApiThreadTest::SetUp();
        m_Scheduler.emplace();
    }
    void TearDown() override
    {
        // Runs after each test, so a test that leaves an entry behind fails even if its own checks
        // passed.
        EXPECT_EQ(m_Scheduler->GetPendingCount(), 0u);
        m_Scheduler.reset();
        qor::String::reset_default();
        qortest::ApiThreadTest::TearDown();
    }
    std::shared_ptr<JournalOp> Op(const std::string& name) { return std::make_shared<JournalOp>(&m_Journal, name); }

    // The listener and the operations store its plain address, so it is declared first and
    // destroyed after them.
    Journal m_Journal;
    JournalProgress m_Listener{&m_Journal, ""};
    // Made once the platform is up and gone before it goes down: its table lives on the platform heap.
    std::optional<qorImpl::COperationScheduler> m_Scheduler;
};

// One tick serves both entries, and the first is reported complete before the second starts. Both
// operations are held by the test, so the differing last argument changes nothing.
TEST_F(SerialSchedulerTest, RunsAtTheNextTickBetweenItsReports)
{
    const auto a = Op("a");
    const auto b = Op("b");
    EXPECT_EQ(m_Scheduler->CreateSerial(0, a, Progress(&m_Listener), true), 0);
    EXPECT_EQ(m_Scheduler->CreateSerial(0, b, Progress(&m_Listener), false), 0);
    EXPECT_EQ(m_Scheduler->GetPendingCount(), 2u);
    EXPECT_TRUE(m_Journal.empty());
    Tick();
    EXPECT_EQ(m_Journal, (Journal{"start", "arun", "done0:", "start", "brun", "done0:"}));
    EXPECT_TRUE(m_pTimer->IsIdle());
}

TEST_F(SerialSchedulerTest, InvalidOperationsScheduleNothing)
{
    const auto live = Op("x");
    // The temporary is its only owner and dies with this statement, leaving the pointer expired at
    // once.
    std::weak_ptr<qor::IScheduledOp> expired = Op("gone");
    // Owns a control block but points to null. A weak_ptr to it is not expired, so the scheduler
    // has to look at the locked pointer too.
    const std::shared_ptr<qor::IScheduledOp> holdsNull(static_cast<qor::IScheduledOp*>(nullptr), [](qor::IScheduledOp*) {});
    const struct {
        const char* what;
        std::weak_ptr<qor::IScheduledOp> op;
        int delay;
    } cases[] = {
        {"never set", {}, 0},
        {"expired", expired, 0},
        {"holds null", holdsNull, 0},
        {"negative delay", live, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(m_Scheduler->CreateSerial(c.delay, c.op, Progress(&m_Listener), true), -15);
        // CreateParallel takes no delay, so the row with -1 has nothing invalid to offer it.
        if (c.delay >= 0) {
            EXPECT_EQ(m_Scheduler->CreateParallel(c.op, Progress(&m_Listener), true), -15);
        }
        EXPECT_EQ(m_Scheduler->GetPendingCount(), 0u);
        EXPECT_TRUE(m_pTimer->IsIdle());
    }
    Tick();
    EXPECT_TRUE(m_Journal.empty());
}

// Created with false, the dropped operation is gone by the tick and only its reports appear.
// Created with true, the other one still runs after the test let go of it.
TEST_F(SerialSchedulerTest, OperationGoneBeforeItsRunStillReports)
{
    auto dropped = Op("dropped");
    auto kept = Op("kept");
    EXPECT_EQ(m_Scheduler->CreateSerial(0, dropped, Progress(&m_Listener), false), 0);
    EXPECT_EQ(m_Scheduler->CreateSerial(0, kept, Progress(&m_Listener), true), 0);
    dropped.reset();
    kept.reset();
    Tick();
    EXPECT_EQ(m_Journal, (Journal{"start", "done0:", "start", "keptrun", "done0:"}));
}

TEST_F(SerialSchedulerTest, CancelDropsEveryPendingRunOfTheOperation)
{
    const auto a = Op("a");
    const auto b = Op("b");
    ASSERT_EQ(m_Scheduler->CreateSerial(0, a, Progress(&m_Listener), true), 0);
    ASSERT_EQ(m_Scheduler->CreateSerial(0, b, Progress(&m_Listener), true), 0);
    ASSERT_EQ(m_Scheduler->CreateSerial(5, a, Progress(&m_Listener), false), 0);
    // Entries are matched by address. Both entries of a go, the immediate one and the one delayed
    // by 5, which takes the count from 3 to 1.
    m_Scheduler->Cancel(a.get());
    // Every entry of a went with its shots; none is left behind for a later Cancel or run.
    EXPECT_EQ(m_Scheduler->GetPendingCount(), 1u);
    m_Scheduler->Cancel(a.get());
    m_Scheduler->Cancel(nullptr);
    Tick();
    EXPECT_EQ(m_Journal, (Journal{"start", "brun", "done0:"}));
    m_Scheduler->Cancel(b.get());
    EXPECT_TRUE(m_pTimer->IsIdle());
}

TEST_F(SerialSchedulerTest, RunWithoutListenerStillRunsAndEnds)
{
    const auto a = Op("a");
    ASSERT_EQ(m_Scheduler->CreateSerial(0, a, Progress(), true), 0);
    Tick();
    EXPECT_EQ(m_Journal, (Journal{"arun"}));
}

// The entry must be withdrawn when its scheduler is destroyed, or the tick would call into a dead
// object.
TEST_F(SerialSchedulerTest, SchedulerGoneTakesItsPendingRunsWithIt)
{
    const auto a = Op("a");
    {
        qorImpl::COperationScheduler shortLived;
        ASSERT_EQ(shortLived.CreateSerial(0, a, Progress(&m_Listener), true), 0);
    }
    Tick();
    EXPECT_TRUE(m_Journal.empty());
    EXPECT_TRUE(m_pTimer->IsIdle());
}

} // namespace

} // namespace OperationScheduler_test
} // namespace
