#include "support/FakeSdk.h"
#include "support/ApiThreadFixture.h"
#include "support/PlatformFixture.h"
#include <API/String.h>
#include <Engine/ApiImpl/SafeProgressListener.h>
#include <Engine/ApiImpl/SafeOffboardListener.h>
#include <Engine/ApiImpl/OperationSchedulerImpl.h>
#include "support/Eventually.h"
#include <atomic>
#include <chrono>
#include <functional>

#include <gtest/gtest.h>
#include <thread>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using qortest::ScopedFakeSdk;

class ApiThreadsTest : public qortest::PlatformTest {
};

TEST_F(ApiThreadsTest, HandlesCopiedAndDroppedOnManyThreadsFreeTheObjectOnce)
{
    ScopedFakeSdk sdk;
    for (int round = 0; round < 20; ++round) {
        std::vector<qor::String> copies(8, qor::String(u"shared"));
        const int releasedBefore = sdk->m_Released;
        std::vector<std::thread> threads;
        for (qor::String& handle : copies)
            threads.emplace_back([h = std::move(handle)]() mutable {
                for (int i = 0; i < 200; ++i) {
                    qor::String copy(h);
                    (void)copy;
                }
            });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(sdk->m_Released, releasedBefore + 1);
    }
}

using Journal = std::vector<std::string>;

// Called on the API thread only; its interval is read by the reporting worker.
class JournalListener : public qor::IProgressListener {
public:
    explicit JournalListener(Journal* journal) : m_pJournal(journal) {}
    ~JournalListener() override { m_pJournal->push_back("gone"); }
    void notifyStart(bool) override { m_pJournal->push_back("start"); }
    void notifyProgress(int progress) override { m_pJournal->push_back("p" + std::to_string(progress)); }
    void notifyComplete(int result, qor::String hint) override
    {
        m_pJournal->push_back("done" + std::to_string(result) + ":" + hint->ConvertToString(0, -1));
    }

private:
    Journal* m_pJournal;
};

using NotifierThreadsTest = qortest::ApiThreadTest;

TEST_F(NotifierThreadsTest, WorkerReportsArriveInOrderAtTheNextTick)
{
    Journal journal;
    JournalListener listener(&journal);
    const qorImpl::SafeProgressListener notifier{qor::Listener<qor::IProgressListener>(&listener)};
    std::thread worker([copy = notifier]() mutable {
        copy.NotifyStart(true);
        copy.NotifyProgress(100);
        copy.NotifyComplete(0, qor::String(u"ok"));
    });
    worker.join();
    EXPECT_TRUE(journal.empty());
    Tick();
    EXPECT_EQ(journal, (Journal{"start", "p100", "done0:ok"}));
}

TEST_F(NotifierThreadsTest, WeakListenerDroppedBeforeTheTickIsNotCalled)
{
    Journal journal;
    auto app = std::make_shared<JournalListener>(&journal);
    const qorImpl::SafeProgressListener notifier{qor::Listener<qor::IProgressListener>(app)};
    std::thread worker([copy = notifier]() mutable { copy.NotifyStart(false); });
    worker.join();
    app.reset();
    Tick();
    EXPECT_EQ(journal, (Journal{"gone"}));
}

// The offboard relay raised on a worker: the synchronous forms on that worker, the others at the
// next tick on the API thread, in posting order.
class ThreadNotingOffboard : public qor::IOffboardListener {
public:
    explicit ThreadNotingOffboard(Journal* journal) : m_pJournal(journal) {}
    void onConnectionStatusUpdated(bool) override { Note("conn"); }
    void onConnectionStatusUpdated(qor::EServiceGroupType, bool) override { Note("group"); }
    void onWorldwideRoadMapSupportDisabled(EReason) override { Note("disabled"); }
    void onWorldwideRoadMapSupportStatus(EStatus) override { Note("status"); }
    void onAvailableContentUpdate(int contentType, EStatus) override { Note("content" + std::to_string(contentType)); }
    bool isResourcesUpdateAllowed() override { return Note("query"), false; }

private:
    void Note(const std::string& what)
    {
        m_pJournal->push_back(what + (qorImpl::IsApiThread() ? "@api" : "@worker"));
    }
    Journal* m_pJournal;
};

TEST_F(NotifierThreadsTest, OffboardRelayFromAWorker)
{
    Journal journal;
    ThreadNotingOffboard app(&journal);
    const qorImpl::OffboardListener relay{qor::Listener<qor::IOffboardListener>(&app)};
    bool allowed = true;
    std::thread worker([&relay, &allowed]() {
        relay.OnAvailableContentUpdate(1, qor::IOffboardListener::UpToDate);
        relay.OnConnectionStatusUpdate(true);
        relay.OnAvailableContentUpdate(2, qor::IOffboardListener::UpToDate);
        relay.OnConnectionStatusUpdate(qor::EMapDataService, true);
        relay.OnWorldwideRoadMapSupportDisabled(qor::IOffboardListener::NeedMoreDiskSpace, false);
        relay.OnWorldwideRoadMapSupportStatus(qor::IOffboardListener::UpToDate);
        allowed = relay.IsResourcesUpdateAllowed();
    });
    worker.join();
    EXPECT_FALSE(allowed);
    EXPECT_EQ(journal, (Journal{"conn@worker", "group@worker", "disabled@worker", "query@worker"}));
    Tick();
    EXPECT_EQ(journal, (Journal{"conn@worker", "group@worker", "disabled@worker", "query@worker", "content1@api",
                                "content2@api", "status@api"}));
}

// Parallel runs of the operation scheduler on the platform's workers; their reports are posted
// to the API thread, where the test ticks.
class SchedulerThreadsTest : public qortest::ApiThreadTest {
protected:
    // Runs fn as the operation's run().
    class FnOp : public qor::IScheduledOp {
    public:
        explicit FnOp(std::function<void()> fn) : m_Fn(std::move(fn)) {}
        void run() override { m_Fn(); }

    private:
        std::function<void()> m_Fn;
    };
    // Notes its reports with the thread they arrive on.
    class ThreadNotingProgress : public qor::IProgressListener {
    public:
        ThreadNotingProgress(Journal* journal, std::string name) : m_pJournal(journal), m_Name(std::move(name)) {}
        void notifyStart(bool) override { Note("start"); }
        void notifyComplete(int result, qor::String) override { Note("done" + std::to_string(result)); }

    private:
        void Note(const std::string& what)
        {
            m_pJournal->push_back(m_Name + what + (qorImpl::IsApiThread() ? "@api" : "@worker"));
        }
        Journal* m_pJournal;
        std::string m_Name;
    };

    void SetUp() override
    {
        qortest::ApiThreadTest::SetUp();
        m_Scheduler.emplace();
    }
    void TearDown() override
    {
        EXPECT_EQ(m_Scheduler->GetPendingCount(), 0u);
        m_Scheduler.reset();
        qor::String::reset_default();
        qortest::ApiThreadTest::TearDown();
    }
    bool AllEnded()
    {
        return qortest::Eventually([this] { return m_Scheduler->GetPendingCount() == 0; });
    }
    qor::Listener<qor::IProgressListener> Progress(ThreadNotingProgress& l) { return {&l}; }

    Journal m_Journal;
    ThreadNotingProgress m_A{&m_Journal, "a"};
    ThreadNotingProgress m_B{&m_Journal, "b"};
    // Made once the platform is up and gone before it goes down: its table lives on the platform heap.
    std::optional<qorImpl::COperationScheduler> m_Scheduler;
};

TEST_F(SchedulerThreadsTest, TwoParallelRunsOverlapAndReportOnTheApiThread)
{
    std::atomic<int> started{0};
    std::atomic<int> sawOther{0};
    const auto body = [&] {
        ++started;
        if (qortest::Eventually([&] { return started.load() == 2; }))
            ++sawOther;
    };
    const auto a = std::make_shared<FnOp>(body);
    const auto b = std::make_shared<FnOp>(body);
    ASSERT_EQ(m_Scheduler->CreateParallel(a, Progress(m_A), true), 0);
    ASSERT_EQ(m_Scheduler->CreateParallel(b, Progress(m_B), false), 0);
    ASSERT_TRUE(AllEnded());
    EXPECT_EQ(sawOther.load(), 2);
    EXPECT_TRUE(m_Journal.empty());
    Tick();
    Journal ofA, ofB;
    for (const std::string& line : m_Journal)
        (line[0] == 'a' ? ofA : ofB).push_back(line);
    EXPECT_EQ(ofA, (Journal{"astart@api", "adone0@api"}));
    EXPECT_EQ(ofB, (Journal{"bstart@api", "bdone0@api"}));
}

TEST_F(SchedulerThreadsTest, QueuedParallelRunIsDroppedSilently)
{
    pz::ThreadsPool* pool = pz::ThreadsPool::Instance();
    ASSERT_NE(pool, nullptr);
    // Every worker busy, so that the run stays in the queue.
    std::atomic<bool> release{false};
    std::vector<pz::shared_ptr<pz::ThreadsPool::TSession>> blockers;
    for (uint32 i = 0; pool->GetThreadInfo(i) != 0; ++i)
        blockers.push_back(pool->Execute(pz::procedure<void>([&release] {
            qortest::Eventually([&release] { return release.load(); }, 20000);
        })));
    ASSERT_FALSE(blockers.empty());
    ASSERT_TRUE(qortest::Eventually([pool] { return pool->GetPendingSessionsCount() == 0; }));
    std::atomic<bool> ran{false};
    const auto op = std::make_shared<FnOp>([&ran] { ran = true; });
    ASSERT_EQ(m_Scheduler->CreateParallel(op, Progress(m_A), true), 0);
    m_Scheduler->Cancel(op.get());
    EXPECT_EQ(m_Scheduler->GetPendingCount(), 0u);
    release = true;
    for (const auto& blocker : blockers)
        EXPECT_TRUE(pool->Wait(blocker, -1));
    Tick();
    EXPECT_FALSE(ran.load());
    EXPECT_TRUE(m_Journal.empty());
}

TEST_F(SchedulerThreadsTest, CancelOfARunningParallelRunWaitsForItsEnd)
{
    std::atomic<bool> running{false};
    std::atomic<bool> cancelling{false};
    std::atomic<bool> ended{false};
    const auto op = std::make_shared<FnOp>([&] {
        running = true;
        qortest::Eventually([&] { return cancelling.load(); });
        // Long enough that a Cancel that does not wait returns first.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ended = true;
    });
    ASSERT_EQ(m_Scheduler->CreateParallel(op, Progress(m_A), true), 0);
    ASSERT_TRUE(qortest::Eventually([&] { return running.load(); }));
    cancelling = true;
    m_Scheduler->Cancel(op.get());
    EXPECT_TRUE(ended.load());
    ASSERT_TRUE(AllEnded());
    Tick();
    EXPECT_EQ(m_Journal, (Journal{"astart@api", "adone0@api"}));
}

TEST_F(SchedulerThreadsTest, CancelFromInsideItsOwnParallelRunReturnsAtOnce)
{
    std::atomic<bool> returned{false};
    std::shared_ptr<FnOp> op;
    op = std::make_shared<FnOp>([&] {
        m_Scheduler->Cancel(op.get());
        returned = true;
    });
    ASSERT_EQ(m_Scheduler->CreateParallel(op, Progress(m_A), true), 0);
    ASSERT_TRUE(AllEnded());
    EXPECT_TRUE(returned.load());
    Tick();
    EXPECT_EQ(m_Journal, (Journal{"astart@api", "adone0@api"}));
}

TEST_F(SchedulerThreadsTest, SerialRunsScheduledFromAWorkerLeaveNoEntryBehind)
{
    constexpr int kRuns = 500;
    std::atomic<int> ran{0};
    const auto op = std::make_shared<FnOp>([&ran] { ++ran; });
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < kRuns; ++i)
            m_Scheduler->CreateSerial(0, op, {}, true);
        done = true;
    });
    while (!done.load())
        Tick();
    worker.join();
    Tick();
    EXPECT_EQ(ran.load(), kRuns);
}

} // namespace

// The host hooks' libcurl share asked for by eight transfer threads at once.
#include <Engine/ApiImpl/SDKHooks.h>

namespace {

class HooksThreadsTest : public qortest::PlatformTest {
};

TEST_F(HooksThreadsTest, EightThreadsAskingForTheCurlShareGetOneObject)
{
    for (int round = 0; round < 20; ++round) {
        sdk_internal::CExternalFunctions hooks {qor::Listener<qor::ITimerService>()};
        std::vector<pz::shared_ptr<pz::CurlShareData>> got(8);
        std::vector<std::thread> threads;
        for (auto& slot : got)
            threads.emplace_back([&hooks, &slot]() { slot = hooks.GetCurlShareData(); });
        for (std::thread& t : threads)
            t.join();
        ASSERT_TRUE(got[0]);
        for (const auto& share : got)
            EXPECT_EQ(share.get(), got[0].get());
    }
}

// Each tick of the host records its thread as the API thread while workers ask whether they run
// on it.
TEST_F(HooksThreadsTest, WorkersAskForTheApiThreadWhileTheTickRecordsIt)
{
    constexpr int kTicks = 2000;
    constexpr int kAsks = 2000;
    sdk_internal::CExternalFunctions hooks {qor::Listener<qor::ITimerService>()};
    pz::MultiTimer* timer = pz::Platform::GetMainTimer(false);
    // Kept although no service ticks: the test's host thread does.
    hooks.StartExternalTimer(5, timer);
    ASSERT_EQ(hooks.GetRegisteredMainTimer(), timer);

    int tickerIsApi = 0;
    std::thread host([&] {
        for (int i = 0; i < kTicks; ++i) {
            hooks.onTimer();
            tickerIsApi += qorImpl::IsApiThread() ? 1 : 0;
        }
    });
    std::vector<int> workerIsApi(4, 0);
    std::vector<std::thread> workers;
    for (int& seen : workerIsApi)
        workers.emplace_back([&seen] {
            for (int i = 0; i < kAsks; ++i)
                seen += qorImpl::IsApiThread() ? 1 : 0;
        });
    for (std::thread& t : workers)
        t.join();
    host.join();
    hooks.StopExternalTimer(timer);
    EXPECT_EQ(tickerIsApi, kTicks);
    for (int seen : workerIsApi)
        EXPECT_EQ(seen, 0);
}

} // namespace

#include "support/FakeSettingsServices.h"

namespace {

// The map service comes online on a transfer thread; the application hears of it on the API
// thread at the next tick, never on the transfer thread itself.
class RoadMapSupportListener : public qor::IOffboardListener {
public:
    void onConnectionStatusUpdated(bool) override {}
    void onConnectionStatusUpdated(qor::EServiceGroupType, bool) override { m_GroupThread = std::this_thread::get_id(); }
    void onWorldwideRoadMapSupportDisabled(EReason) override {}
    void onWorldwideRoadMapSupportEnabled() override
    {
        m_EnabledThread = std::this_thread::get_id();
        ++m_nEnabled;
    }
    void onWorldwideRoadMapSupportStatus(EStatus) override {}
    std::thread::id m_GroupThread, m_EnabledThread;
    int m_nEnabled = 0;
};

using SettingsThreadsTest = qortest::SettingsTest;

TEST_F(SettingsThreadsTest, RoadMapSupportReadyReachesTheApplicationOnTheApiThread)
{
    RoadMapSupportListener app;
    m_pSettings->SetAllowConnection(true, qor::Listener<qor::IOffboardListener>(&app));
    std::thread transfer([this]() { m_pSettings->OnlineServiceStateChanged(pz::eMapService, true); });
    const std::thread::id transferId = transfer.get_id();
    transfer.join();
    EXPECT_EQ(app.m_nEnabled, 0);
    // The status relay is synchronous by design: it ran on the transfer thread.
    EXPECT_EQ(app.m_GroupThread, transferId);
    Tick();
    EXPECT_EQ(app.m_nEnabled, 1);
    EXPECT_EQ(app.m_EnabledThread, std::this_thread::get_id());
}

} // namespace

#include <Engine/SDK/DataProviderCustomization.h>

namespace {
namespace ApiThreads_test {

namespace {

class DataProviderThreadsTest : public qortest::PlatformTest {
};

TEST_F(DataProviderThreadsTest, EightProviderThreadsAskingForTheCustomizationGetOneObject)
{
    for (int round = 0; round < 20; ++round) {
        std::vector<pz::shared_ptr<dp::IExternalRenderParams>> got(8);
        std::vector<std::thread> threads;
        for (auto& slot : got)
            threads.emplace_back([&slot]() { slot = dp::IExternalRenderParams::Instance(); });
        for (std::thread& t : threads)
            t.join();
        ASSERT_TRUE(got[0]);
        for (const auto& params : got)
            EXPECT_EQ(params.get(), got[0].get());
        sdk_internal::CDataProviderCustomization::Release();
    }
}

} // namespace

} // namespace ApiThreads_test
} // namespace
