#include <Platform/IO/Log.h>
#include <Platform/Utils/ExternalFunctions.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/PlatformThreadData.h>
#include "support/CaptureLog.h"
#include "support/Eventually.h"
#include "support/PlatformFixture.h"

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace Platform_test {

namespace {

using pz::Platform;

// A host that implements only what it must; every call it receives is counted, so that a base
// behaviour reaching the host shows up.
class BaseHooks : public pz::ExternalFunctions {
public:
    pz::Time GetCurrentUTC(bool) override { return Count(pz::Time(0)); }
    bool LowMemory() override { return Count(false); }
    pz::TLanguageCode GetInterfaceLanguage() const override { return Count(pz::TLanguageCode()); }
    void PauseExecution() override { Count(0); }
    void ResumeExecution() override { Count(0); }
    pz::StringA DefHttpAuthorization() const override { return Count(pz::StringA()); }
    pz::shared_ptr<pz::CurlShareData> GetCurlShareData() override { return Count(pz::shared_ptr<pz::CurlShareData>()); }
    bool StartExternalTimer(unsigned int, pz::MultiTimer*) override { return Count(false); }
    void StopExternalTimer(pz::MultiTimer*) override { Count(0); }
    bool IsExternalTimerAvailable() override { return Count(false); }

    mutable int m_nCalls = 0;

private:
    template <class T> T Count(T v) const
    {
        ++m_nCalls;
        return v;
    }
};

// Records which thread each registration names and on which thread it runs.
class ThreadHooks : public BaseHooks {
public:
    struct Call {
        bool registered;
        unsigned long named;
        pthread_t caller;
    };
    void RegisterThread(unsigned long id) override { Add({true, id, pthread_self()}); }
    void UnregisterThread(unsigned long id) override { Add({false, id, pthread_self()}); }
    void Release() override { ++m_nReleased; }

    std::vector<Call> Calls()
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_Calls;
    }
    int m_nReleased = 0;

private:
    void Add(const Call& c)
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Calls.push_back(c);
    }
    std::mutex m_Lock;
    std::vector<Call> m_Calls;
};

// ---------------------------------------------------------------------------------------------
// The record pointer

TEST(PlatformRecord, NullBeforeStartUpAndAfterShutDown)
{
    ASSERT_EQ(Platform::GetPlatformDataPtr(), nullptr);
    ASSERT_TRUE(Platform::Initialize(false));
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Platform::GetPlatformData(), data);
    EXPECT_NE(data->m_pMemMgr, nullptr);
    EXPECT_NE(data->m_pSystem, nullptr);
    EXPECT_NE(data->m_pLog, nullptr);
    EXPECT_NE(data->m_pAttachedThreads, nullptr);
    EXPECT_NE(data->m_pEngineThreads, nullptr);
    EXPECT_EQ(data->m_MainThreadId.load(), static_cast<uint64>(pthread_self()));
    Platform::Uninitialize(false);
    EXPECT_EQ(Platform::GetPlatformDataPtr(), nullptr);
    EXPECT_EQ(Platform::GetExtFunct(), nullptr);
}

TEST(PlatformRecord, AdoptsASharedRecordOnlyWhenNoneIsSet)
{
    ASSERT_EQ(Platform::GetPlatformDataPtr(), nullptr);
    EXPECT_FALSE(Platform::Initialize(static_cast<Platform::PPlatformData*>(nullptr)));
    EXPECT_EQ(Platform::GetPlatformDataPtr(), nullptr);

    Platform::PPlatformData shared, other;
    EXPECT_TRUE(Platform::Initialize(&shared));
    EXPECT_EQ(Platform::GetPlatformDataPtr(), &shared);
    EXPECT_FALSE(Platform::Initialize(&other)) << "a record is already set";
    EXPECT_FALSE(Platform::Initialize(static_cast<Platform::PPlatformData*>(nullptr)));
    EXPECT_EQ(Platform::GetPlatformDataPtr(), &shared);

    Platform::SetPlatformData(&other);
    EXPECT_EQ(Platform::GetPlatformDataPtr(), &other) << "SetPlatformData replaces unconditionally";
    Platform::SetPlatformData(nullptr);
}

TEST(PlatformRecord, EmptyTextsAreTerminated)
{
    const wchar* empty = Platform::GetNullString();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty, Platform::PPlatformData::pGlobalEmptyString);
    EXPECT_EQ(empty[0], 0);
    EXPECT_EQ(empty[1], 0);
    EXPECT_EQ(Platform::PPlatformData::pGlobalEmptyStringA[0], 0);
    EXPECT_EQ(Platform::PPlatformData::pGlobalEmptyStringA[1], 0);
}

class PlatformRunning : public qortest::PlatformTest {};

TEST_F(PlatformRunning, SecondStartKeepsTheRecord)
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    Platform::PPlatformData other;
    EXPECT_FALSE(Platform::Initialize(&other));
    EXPECT_TRUE(Platform::Initialize(false)) << "an uncounted start on a running platform succeeds";
    EXPECT_EQ(Platform::GetPlatformDataPtr(), data);
}

// ---------------------------------------------------------------------------------------------
// External data slots

struct SlotCase {
    unsigned index;
    bool stored;
};

class PlatformExternalData : public qortest::PlatformTest, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(PlatformExternalData, OnlyIndexesBelowSixteenAreStored)
{
    Platform::PPlatformData* data = Platform::GetPlatformData();
    int value = 0;
    // Snapshot of the whole record: an index past the slots must not reach the fields behind them.
    unsigned char before[sizeof(Platform::PPlatformData)];
    std::memcpy(before, data, sizeof before);

    Platform::RegisterExternalData(GetParam().index, &value);

    if (GetParam().stored) {
        EXPECT_EQ(data->m_ExternalData[GetParam().index], &value);
        data->m_ExternalData[GetParam().index] = nullptr;
    }
    EXPECT_EQ(std::memcmp(before, data, sizeof before), 0);
}

INSTANTIATE_TEST_SUITE_P(Indexes, PlatformExternalData,
                         ::testing::Values(SlotCase{0, true}, SlotCase{7, true}, SlotCase{15, true},
                                           SlotCase{16, false}, SlotCase{17, false}, SlotCase{1000, false},
                                           SlotCase{UINT_MAX, false}));

// ---------------------------------------------------------------------------------------------
// Host hooks

TEST_F(PlatformRunning, BaseRegistrationHooksDoNotReachTheHost)
{
    BaseHooks hooks;
    Platform::RegisterExtFunct(&hooks);
    ASSERT_EQ(Platform::GetExtFunct(), &hooks);

    bool made = false;
    std::thread([&] {
        made = Platform::GetLastErrorData() != nullptr;
        Platform::DestroyThreadData();
    }).join();

    EXPECT_TRUE(made);
    EXPECT_EQ(hooks.m_nCalls, 0);
    Platform::RegisterExtFunct(nullptr);
}

// The ways a thread other than the main one comes to own a record.
struct RecordMaker {
    const char* name;
    void (*make)();
};

class HookedThreadRecords : public qortest::PlatformTest, public ::testing::WithParamInterface<RecordMaker> {};

TEST_P(HookedThreadRecords, RegisterAndUnregisterRunOnTheThreadNamingIt)
{
    ThreadHooks hooks;
    Platform::RegisterExtFunct(&hooks);

    pthread_t worker{};
    int callsWhileAlive = -1;
    std::thread([&] {
        worker = pthread_self();
        EXPECT_EQ(Platform::GetThreadDataPtr(false), nullptr) << "a lookup alone makes no record";
        EXPECT_TRUE(hooks.Calls().empty());
        GetParam().make();
        ASSERT_NE(Platform::GetThreadDataPtr(false), nullptr);
        callsWhileAlive = static_cast<int>(hooks.Calls().size());
        Platform::DestroyThreadData();
    }).join();

    EXPECT_EQ(callsWhileAlive, 1);
    std::vector<ThreadHooks::Call> calls = hooks.Calls();
    ASSERT_EQ(calls.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(calls[i].registered, i == 0);
        EXPECT_EQ(calls[i].named, static_cast<unsigned long>(worker));
        EXPECT_TRUE(pthread_equal(calls[i].caller, worker));
    }
    Platform::RegisterExtFunct(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Makers, HookedThreadRecords,
    ::testing::Values(RecordMaker{"FirstUse", [] { Platform::GetLastErrorData(); }},
                      RecordMaker{"EngineThread",
                                  [] { Platform::CreateThreadData(Platform::GetPlatformData(), false, false); }},
                      RecordMaker{"WorkBuffer",
                                  [] {
                                      void* p;
                                      Platform::PThreadWorkBuffPtr guard(p, true);
                                  }}),
    [](const ::testing::TestParamInfo<RecordMaker>& info) { return std::string(info.param.name); });

TEST(PlatformHooks, ReleasedOnceAtShutDownAndForgotten)
{
    ThreadHooks hooks;
    ASSERT_TRUE(Platform::Initialize(false));
    EXPECT_EQ(Platform::GetExtFunct(), nullptr) << "the start-up clears the hooks";
    Platform::RegisterExtFunct(&hooks);
    EXPECT_EQ(Platform::GetExtFunct(), &hooks);
    Platform::Uninitialize(false);
    EXPECT_EQ(hooks.m_nReleased, 1);
    EXPECT_EQ(Platform::GetExtFunct(), nullptr);

    ASSERT_TRUE(Platform::Initialize(false));
    EXPECT_EQ(Platform::GetExtFunct(), nullptr) << "a fresh platform starts without hooks";
    Platform::Uninitialize(false);
    EXPECT_EQ(hooks.m_nReleased, 1);
}

// ---------------------------------------------------------------------------------------------
// Counted start-up

TEST(PlatformStartUp, CountedStartsNest)
{
    ASSERT_TRUE(Platform::Initialize(true));
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    ASSERT_TRUE(Platform::Initialize(true));
    EXPECT_EQ(Platform::GetPlatformDataPtr(), data);

    Platform::Uninitialize(true);
    EXPECT_EQ(Platform::GetPlatformDataPtr(), data) << "one counted start is still open";
    Platform::Uninitialize(true);
    EXPECT_EQ(Platform::GetPlatformDataPtr(), nullptr);
}

TEST(PlatformStartUp, UncountedStopEndsAtOnceAndTheNextStartCountsFromOne)
{
    ASSERT_TRUE(Platform::Initialize(true));
    ASSERT_TRUE(Platform::Initialize(true));
    ASSERT_TRUE(Platform::Initialize(false));
    Platform::Uninitialize(false);
    EXPECT_EQ(Platform::GetPlatformDataPtr(), nullptr);

    ASSERT_TRUE(Platform::Initialize(true));
    EXPECT_NE(Platform::GetPlatformDataPtr(), nullptr);
    Platform::Uninitialize(true);
    EXPECT_EQ(Platform::GetPlatformDataPtr(), nullptr) << "a fresh platform counts one start";
}

// The leak line written at shut-down, as it reaches the Qt log (no hook is installed then).
std::string ShutDownLeakLine()
{
    qortest::ScopedQtMessages qt;
    Platform::Uninitialize(false);
    for (const auto& m : qt.messages())
        if (m.text.find("<MEMORY REPORT>") != std::string::npos)
            return m.text;
    return std::string();
}

TEST(PlatformShutDown, CleanStartAndStopLeaksNothing)
{
    ASSERT_TRUE(Platform::Initialize(false));
    EXPECT_EQ(ShutDownLeakLine(), "<MEMORY REPORT> TOTAL leaks : 0 bytes [ MemMgrP:1359 ]");
}

TEST(PlatformShutDown, RecordsOfEndedThreadsGoWithTheirBuffers)
{
    ASSERT_TRUE(Platform::Initialize(false));
    // Threads the engine does not own end without destroying their record; the shut-down does.
    std::thread([] {
        void* p = nullptr;
        Platform::PThreadWorkBuffPtr guard(p, true);
        EXPECT_NE(p, nullptr);
    }).join();
    EXPECT_EQ(Platform::GetPlatformData()->m_pAttachedThreads->Count(), 1u);
    EXPECT_EQ(ShutDownLeakLine(), "<MEMORY REPORT> TOTAL leaks : 0 bytes [ MemMgrP:1359 ]");
}

TEST(PlatformShutDown, AnotherThreadStopsAndDeletesTheMainRecord)
{
    ASSERT_TRUE(Platform::Initialize(false));
    ASSERT_NE(Platform::PThreadsCollection::m_mainThreadData, nullptr);
    std::string leaks;
    std::thread([&] { leaks = ShutDownLeakLine(); }).join();
    EXPECT_EQ(Platform::GetPlatformDataPtr(), nullptr);
    EXPECT_EQ(Platform::PThreadsCollection::m_mainThreadData, nullptr);
    EXPECT_EQ(leaks, "<MEMORY REPORT> TOTAL leaks : 0 bytes [ MemMgrP:1359 ]")
        << "the main record's 524,288-byte working buffer goes with it";

    // The next start-up gives this thread a new main record.
    ASSERT_TRUE(Platform::Initialize(false));
    EXPECT_EQ(Platform::GetThreadDataPtr(false), Platform::PThreadsCollection::m_mainThreadData);
    EXPECT_EQ(Platform::GetThreadDataPtr(false)->m_nWorkBuffSize, 524288u);
    Platform::Uninitialize(false);
}

// The thread that starts the platform, and so owns the main record: held until the shut-down (on
// another thread) releases the host's hooks, then ending (DestroyThreadData) while it goes on.
class MainThreadEndingDuringShutDown {
public:
    ~MainThreadEndingDuringShutDown()
    {
        Go();
        if (m_Thread.joinable())
            m_Thread.join();
    }
    // Returns once the platform runs.
    bool Start()
    {
        m_Thread = std::thread([this] {
            const bool started = Platform::Initialize(false);
            Set(m_bStarted, started);
            if (!started)
                return;
            {
                std::unique_lock<std::mutex> hold(m_Lock);
                m_Cv.wait(hold, [this] { return m_bGo; });
            }
            Platform::DestroyThreadData();
            m_bEnded.store(true, std::memory_order_relaxed);
            Set(m_bGone, true);
        });
        std::unique_lock<std::mutex> hold(m_Lock);
        m_Cv.wait(hold, [this] { return m_bStarted.has_value(); });
        return *m_bStarted;
    }
    void Go() { Set(m_bGo, true); }
    // Relaxed: a shut-down that waits on it stays unsynchronised with what the thread did.
    bool Ended() const { return m_bEnded.load(std::memory_order_relaxed); }
    // Waits for the end in a way that orders it before what the caller does next.
    void AwaitGone()
    {
        std::unique_lock<std::mutex> hold(m_Lock);
        m_Cv.wait(hold, [this] { return m_bGone; });
    }

private:
    template <class T> void Set(T& flag, bool value)
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        flag = value;
        m_Cv.notify_all();
    }
    std::thread m_Thread;
    std::mutex m_Lock;
    std::condition_variable m_Cv;
    std::optional<bool> m_bStarted;
    bool m_bGo = false;
    bool m_bGone = false;
    std::atomic<bool> m_bEnded {false};
};

// Lets the main thread go when the shut-down releases the hooks, and holds the shut-down there
// until that thread has ended: the pool's workers end right after, each reading the main record.
class LetGoAtRelease : public BaseHooks {
public:
    explicit LetGoAtRelease(MainThreadEndingDuringShutDown& thread) : m_Thread(thread) {}
    void Release() override
    {
        m_Thread.Go();
        EXPECT_TRUE(qortest::Eventually([this] { return m_Thread.Ended(); }));
    }

private:
    MainThreadEndingDuringShutDown& m_Thread;
};

// Orders the thread's end before the last steps of the shut-down, which take the heap away.
class AwaitEndAtLeakLine : public pz::LogInterface {
public:
    AwaitEndAtLeakLine(MainThreadEndingDuringShutDown& thread, std::string& leakLine)
        : m_Thread(thread), m_LeakLine(leakLine)
    {
    }
    void Log(int, char* text, unsigned length) override
    {
        const std::string line(text, length);
        if (line.find("<MEMORY REPORT>") == std::string::npos)
            return;
        m_LeakLine = line;
        m_Thread.AwaitGone();
    }
    int GetLogLevel() const override { return 0; }
    bool UseSystemLog() const override { return false; }

private:
    MainThreadEndingDuringShutDown& m_Thread;
    std::string& m_LeakLine;
};

TEST(PlatformShutDown, MainThreadEndingWhileAnotherThreadStopsTheRecordGoesOnce)
{
    MainThreadEndingDuringShutDown main;
    ASSERT_TRUE(main.Start());
    LetGoAtRelease hooks(main);
    Platform::RegisterExtFunct(&hooks);
    std::string leakLine;
    Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new AwaitEndAtLeakLine(main, leakLine));

    Platform::Uninitialize(false);
    EXPECT_EQ(Platform::GetPlatformDataPtr(), nullptr);
    EXPECT_EQ(Platform::PThreadsCollection::m_mainThreadData, nullptr);
    EXPECT_NE(leakLine.find("<MEMORY REPORT> TOTAL leaks : 0 bytes"), std::string::npos)
        << leakLine << ": the main record's working buffer goes with it, once";
}

// A thread that runs the jobs it is given, one at a time, each to its end before Run returns.
class JobThread {
public:
    JobThread()
        : m_Thread([this] {
              std::unique_lock<std::mutex> hold(m_Lock);
              for (;;) {
                  m_Cv.wait(hold, [this] { return m_bQuit || m_Job; });
                  if (!m_Job)
                      return;
                  m_Job();
                  m_Job = nullptr;
                  m_Cv.notify_all();
              }
          })
    {
    }
    ~JobThread()
    {
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            m_bQuit = true;
            m_Cv.notify_all();
        }
        m_Thread.join();
    }
    void Run(std::function<void()> job)
    {
        std::unique_lock<std::mutex> hold(m_Lock);
        m_Job = std::move(job);
        m_Cv.notify_all();
        m_Cv.wait(hold, [this] { return !m_Job; });
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Cv;
    std::function<void()> m_Job;
    bool m_bQuit = false;
    std::thread m_Thread; // last: it starts once the members above exist
};

// At the leak line of a shut-down (the records of other threads are deleted by then), runs a job.
class RunAtLeakLine : public pz::LogInterface {
public:
    explicit RunAtLeakLine(std::function<void()> job) : m_Job(std::move(job)) {}
    void Log(int, char* text, unsigned length) override
    {
        if (std::string(text, length).find("<MEMORY REPORT>") != std::string::npos)
            m_Job();
    }
    int GetLogLevel() const override { return 0; }
    bool UseSystemLog() const override { return false; }

private:
    std::function<void()> m_Job;
};

// The main thread goes on after another thread's shut-down deleted its record: its slot must not
// hand the freed record out (reading it would be a use after free), nor may its end free it again.
TEST(PlatformShutDown, AThreadWhoseRecordAShutDownDeletedFindsNone)
{
    JobThread main;
    bool started = false;
    main.Run([&] { started = Platform::Initialize(false); });
    ASSERT_TRUE(started);
    const void* during = &started;
    uint64 size = 0;
    auto probe = [&] {
        main.Run([&] {
            Platform::PThreadData* record = Platform::GetThreadDataPtr(false);
            during = record;
            if (record)
                size = record->m_nWorkBuffSize; // freed memory when the record is stale
        });
    };
    Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new RunAtLeakLine(probe));
    Platform::Uninitialize(false);
    EXPECT_EQ(during, nullptr) << "the main record, deleted by the shut-down, working buffer " << size;

    // A new platform started here: the old main thread is a thread like any other, and it ends.
    ASSERT_TRUE(Platform::Initialize(false));
    main.Run([&] {
        during = Platform::GetThreadDataPtr(false);
        Platform::DestroyThreadData();
    });
    EXPECT_EQ(during, nullptr);
    EXPECT_EQ(Platform::PThreadsCollection::m_mainThreadData, Platform::GetThreadDataPtr(false));
    Platform::Uninitialize(false);
}

} // namespace

} // namespace Platform_test
} // namespace
