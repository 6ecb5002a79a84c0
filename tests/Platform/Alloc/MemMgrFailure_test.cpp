/*
 * Makes the heap refuse requests and checks what the memory manager does next: how often it tries
 * again, when it asks the host to free memory, what it logs and which counters move.
 * ScopedHeapFaults picks the requests to refuse, ScriptedHooks plays the host, and
 * ScopedCaptureLog collects the report. Three of the tests run the same steps over the four calls
 * in kOperations, so a difference between those calls shows up by name. The hooks are registered
 * by pointer through a static call, so each test has to set or clear them before the request it
 * examines.
 */
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Utils/ExternalFunctions.h>
#include <Platform/Utils/Platform.h>
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "MemMgrTestUtil.h"
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace MemMgrFailure_test {

namespace {

using qortest::LogLine;
using qortest::PlatformTest;
using qortest::ScopedCaptureLog;
using qortest::ScopedHeapFaults;
using qortest::memmgr::Body;
using qortest::memmgr::Letters;

// Host hooks that answer LowMemory from a script and count the calls.
class ScriptedHooks : public pz::ExternalFunctions {
public:
    pz::Time GetCurrentUTC(bool) override { return pz::Time(); }
    bool LowMemory() override
    {
        // The size test comes first, so a call past the end of the script answers false instead of
        // reading outside the vector. An empty script is thus a host that has nothing to free.
        bool yes = m_nCalls < m_Answers.size() && m_Answers[m_nCalls];
        ++m_nCalls;
        // Unregistering in the middle of the call shows whether the manager keeps using a hooks
        // pointer it fetched earlier.
        if (m_bLeaveOnCall)
            pz::Platform::RegisterExtFunct(nullptr);
        return yes;
    }
    pz::TLanguageCode GetInterfaceLanguage() const override { return pz::TLanguageCode(); }
    void PauseExecution() override {}
    void ResumeExecution() override {}
    pz::StringA DefHttpAuthorization() const override { return pz::StringA(); }
    pz::shared_ptr<pz::CurlShareData> GetCurlShareData() override { return pz::shared_ptr<pz::CurlShareData>(); }
    bool StartExternalTimer(unsigned int, pz::MultiTimer*) override { return false; }
    void StopExternalTimer(pz::MultiTimer*) override {}
    bool IsExternalTimerAvailable() override { return false; }

    std::vector<bool> m_Answers;
    unsigned m_nCalls = 0;
    bool m_bLeaveOnCall = false; // unregisters itself from inside LowMemory
};

class MemMgrFailure : public PlatformTest {
protected:
    void TearDown() override
    {
        // The shut-down would call Release() on hooks that are still registered.
        pz::Platform::RegisterExtFunct(nullptr);
        PlatformTest::TearDown();
    }
    // Registers a pointer to the fixture's own member, which is why TearDown has to clear it
    // before the fixture goes away. The count restarts at zero, so each case can compare it with a
    // plain number.
    void UseHooks(const std::vector<bool>& answers)
    {
        m_Hooks.m_Answers = answers;
        m_Hooks.m_nCalls = 0;
        pz::Platform::RegisterExtFunct(&m_Hooks);
    }

    ScriptedHooks m_Hooks;
};

// Large enough that only the request under test reaches it, not the log's own strings.
constexpr unsigned long kBig = 1ul << 20;
// Far below kBig, so a plan of AtLeast(kBig) lets a block of this size through.
constexpr unsigned long kOld = 64;

const char kFatal[] = "<Platform><pz::MemMgr::AllocFail> Out of memory allocating ";
const char kAssertion[] = "<RUNTIME ASSERTION><pz::MemMgr::AllocFail> false ( Src/Platform/Src/Alloc/MemMgrP:1345 )";

// The two lines of the failure path: the fatal report of `bytes`, then the logged assertion.
void ExpectFailureReport(const std::vector<LogLine>& lines, unsigned long bytes)
{
    // ASSERT_EQ leaves only this helper when the count is wrong. That protects the indexing below,
    // while the calling test goes on.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, 5);
    EXPECT_EQ(Letters(lines[0]), "F/E ");
    EXPECT_EQ(Body(lines[0]), kFatal + std::to_string(bytes) + " bytes [ MemMgrP:1344 ]");
    EXPECT_EQ(lines[1].level, 4);
    // rfind with position 0 can match only at the start, so this is a prefix test. Whatever
    // follows the assertion text is not compared.
    EXPECT_EQ(Body(lines[1]).rfind(kAssertion, 0), 0u) << Body(lines[1]);
}

// Writes 5, 8, 11 and so on, modulo 256. Neighbouring bytes differ, so Filled also notices content
// that was moved by a few bytes, not just content that was overwritten.
void Fill(void* p, unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i)
        static_cast<unsigned char*>(p)[i] = static_cast<unsigned char>(i * 3 + 5);
}

bool Filled(const void* p, unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i)
        if (static_cast<const unsigned char*>(p)[i] != static_cast<unsigned char>(i * 3 + 5))
            return false;
    return true;
}

// An operation that needs kBig bytes; `old` is a live kOld-byte block it may resize.
struct Operation {
    const char* name;
    std::function<void*(pz::MemMgr*, void* old)> run;
    // True when a successful run consumes `old`; the caller must then release only the result.
    // After a failed run `old` is still the caller's to free.
    bool resizes;
};

// Each entry asks for exactly kBig bytes; Calloc gets there as 65536 * 16 = 1048576. One fault
// threshold and one expected byte count therefore serve all four.
const Operation kOperations[] = {
    {"Malloc", [](pz::MemMgr* m, void*) { return m->Malloc(kBig); }, false},
    {"Calloc", [](pz::MemMgr* m, void*) { return m->Calloc(kBig / 16, 16); }, false},
    {"Realloc", [](pz::MemMgr* m, void* old) { return m->Realloc(old, kBig); }, true},
    {"SysRealloc", [](pz::MemMgr* m, void* old) { return m->SysRealloc(old, kBig); }, true},
};

TEST_F(MemMgrFailure, RefusedRequestIsRetriedWhileTheHostFreesMemory)
{
    struct Case {
        const char* name;
        bool hooks;
        std::vector<bool> answers;
        // Heap attempts, counting the first. With hooks there is one retry before the host is
        // asked, then one more for each true answer: {true, true, false} gives 1 + 1 + 2 = 4
        // attempts and 3 questions.
        uint64 attempts;
        unsigned lowMemoryCalls;
    } const cases[] = {
        {"no hooks: no retry", false, {}, 1, 0},
        {"host has nothing to free", true, {false}, 2, 1},
        {"host frees twice", true, {true, true, false}, 4, 3},
    };
    for (const Operation& op : kOperations) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(op.name) + ", " + c.name);
            // The previous case may have left its hooks registered, and the case without hooks
            // depends on there being none.
            pz::Platform::RegisterExtFunct(nullptr);
            m_Hooks.m_nCalls = 0;
            if (c.hooks)
                UseHooks(c.answers);
            // A manager of its own: the log's strings do not move its counters.
            pz::MemMgr m;
            void* old = m.Malloc(kOld);
            ASSERT_NE(old, nullptr);
            Fill(old, kOld);
            {
                ScopedCaptureLog log;
                ScopedHeapFaults faults(ScopedHeapFaults::AtLeast(kBig));
                EXPECT_EQ(op.run(&m, old), nullptr);
                EXPECT_EQ(faults.Refused(), c.attempts);
                EXPECT_EQ(m_Hooks.m_nCalls, c.lowMemoryCalls);
                // The report names the bytes asked of the heap, header included, not the caller's
                // kBig.
                ExpectFailureReport(log.lines(), kBig + pz::MemMgr::kHeaderSize);
            }
            // The old block stays valid, unchanged and counted.
            EXPECT_EQ(pz::MemMgr::Size(old), kOld);
            EXPECT_TRUE(Filled(old, kOld));
            EXPECT_EQ(m.GetCurrentAllocSize(), static_cast<long>(kOld));
            // The maximum must not move either: a refused request is not counted even for a
            // moment.
            EXPECT_EQ(m.GetMaxAllocSize(), static_cast<long>(kOld));
            m.Free(old);
        }
    }
}

TEST_F(MemMgrFailure, RetryThatSucceedsIsAnOrdinaryAllocation)
{
    struct Case {
        const char* name;
        uint64 refusals;
        std::vector<bool> answers;
        unsigned lowMemoryCalls;
    } const cases[] = {
        // The trim alone is enough: the host is not asked.
        {"trim suffices", 1, {false}, 0},
        {"host frees once", 2, {true}, 1},
        {"host frees twice", 3, {true, true}, 2},
    };
    for (const Operation& op : kOperations) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(op.name) + ", " + c.name);
            UseHooks(c.answers);
            pz::MemMgr m;
            void* old = m.Malloc(kOld);
            ASSERT_NE(old, nullptr);
            Fill(old, kOld);
            void* p = nullptr;
            {
                ScopedCaptureLog log;
                pz::MemMgr::PFaultPlan plan = ScopedHeapFaults::AtLeast(kBig);
                // Limits the plan to the first few refusals; the attempt after them reaches the
                // real heap and succeeds. With 2 refusals, the first try and the retry after the
                // trim fail, and the host's one true answer leads to the third.
                plan.count = c.refusals;
                ScopedHeapFaults faults(plan);
                p = op.run(&m, old);
                ASSERT_NE(p, nullptr);
                EXPECT_EQ(faults.Refused(), c.refusals);
                EXPECT_EQ(m_Hooks.m_nCalls, c.lowMemoryCalls);
                EXPECT_TRUE(log.lines().empty());
            }
            EXPECT_EQ(pz::MemMgr::Size(p), kBig);
            // A resize ends with kBig = 1048576 bytes in use, the other calls with 1048576 + 64 =
            // 1048640 because `old` is still live. The maximum below has the same value, so a
            // resize must count the difference and not old and new together.
            long live = static_cast<long>(kBig) + (op.resizes ? 0 : static_cast<long>(kOld));
            EXPECT_EQ(m.GetCurrentAllocSize(), live);
            EXPECT_EQ(m.GetMaxAllocSize(), live);
            if (op.resizes)
                EXPECT_TRUE(Filled(p, kOld));
            else
                m.Free(old);
            m.Free(p);
            EXPECT_EQ(m.GetCurrentAllocSize(), 0);
        }
    }
}

// A request that fails counts for the calling thread only; one that a retry saves does not.
TEST_F(MemMgrFailure, ThreadRefusalsCountTheCallersFailedRequests)
{
    for (const Operation& op : kOperations) {
        SCOPED_TRACE(op.name);
        pz::MemMgr m;
        void* old = m.Malloc(kOld);
        ASSERT_NE(old, nullptr);
        // The count keeps growing over the thread's life, so only differences from this value mean
        // anything.
        const uint64 before = pz::MemMgr::GetThreadRefusals();
        {
            ScopedCaptureLog log;
            ScopedHeapFaults faults(ScopedHeapFaults::AtLeast(kBig));
            EXPECT_EQ(op.run(&m, old), nullptr);
            EXPECT_EQ(pz::MemMgr::GetThreadRefusals(), before + 1);
            uint64 other = 0;
            // The fault plan also applies to requests from this thread. Joining at once keeps the
            // two threads from using `old` at the same time and makes `other` readable; it holds
            // the starting count first and the difference afterwards.
            std::thread([&] {
                other = pz::MemMgr::GetThreadRefusals();
                EXPECT_EQ(op.run(&m, old), nullptr);
                other = pz::MemMgr::GetThreadRefusals() - other;
            }).join();
            EXPECT_EQ(other, 1u);
            EXPECT_EQ(pz::MemMgr::GetThreadRefusals(), before + 1) << "another thread's refusal";
        }
        // Hooks must be present or there is no retry at all. The empty script does no harm, since
        // the retry after the trim already succeeds and the host is not asked.
        UseHooks({});
        {
            ScopedCaptureLog log;
            pz::MemMgr::PFaultPlan plan = ScopedHeapFaults::AtLeast(kBig);
            plan.count = 1;
            ScopedHeapFaults faults(plan);
            void* p = op.run(&m, old);
            ASSERT_NE(p, nullptr) << "the trim's retry";
            EXPECT_EQ(pz::MemMgr::GetThreadRefusals(), before + 1);
            if (op.resizes)
                old = p;
            else
                m.Free(p);
        }
        pz::Platform::RegisterExtFunct(nullptr);
        m.Free(old);
    }
}

TEST_F(MemMgrFailure, HooksAreFetchedAfreshOnEveryPass)
{
    // The host says it freed memory but unregisters itself while doing so: the heap is tried
    // once more, and then nobody is left to ask.
    UseHooks({true, true, true});
    m_Hooks.m_bLeaveOnCall = true;
    ScopedCaptureLog log;
    ScopedHeapFaults faults(ScopedHeapFaults::AtLeast(kBig));
    EXPECT_EQ(Mem()->Malloc(kBig), nullptr);
    // The three refusals are the first try, the retry after the trim and the one after the host's
    // single answer. The two answers left in the script stay unused.
    EXPECT_EQ(faults.Refused(), 3u);
    EXPECT_EQ(m_Hooks.m_nCalls, 1u);
    ExpectFailureReport(log.lines(), kBig + pz::MemMgr::kHeaderSize);
}

// RetryAlloc makes one attempt of its own before it turns to the host. Its result carries no size
// header and is not counted, so it goes back through std::free and not through the manager.
TEST_F(MemMgrFailure, RetryAllocHandsOutRawBlocks)
{
    long before = Mem()->GetCurrentAllocSize();
    // Without host hooks there is nothing to retry.
    EXPECT_EQ(Mem()->RetryAlloc(64), nullptr);

    UseHooks({});
    void* raw = Mem()->RetryAlloc(64);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(m_Hooks.m_nCalls, 0u);
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
    std::memset(raw, 0, 64);
    std::free(raw);

    ScopedHeapFaults faults(ScopedHeapFaults::AtLeast(kBig));
    ScopedCaptureLog log;
    EXPECT_EQ(Mem()->RetryAlloc(kBig), nullptr);
    EXPECT_EQ(faults.Refused(), 1u);
    EXPECT_EQ(m_Hooks.m_nCalls, 1u);
    // The report is AllocFail's alone.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(MemMgrFailure, HugeRequestTakesTheFailurePath)
{
    // No fault plan here: the real heap has to refuse 2^46 = 70368744177664 bytes. The report adds
    // the 16 header bytes, giving 70368744177680.
    const unsigned long huge = 1ul << 46;
    UseHooks({false});
    ScopedCaptureLog log;
    long before = Mem()->GetCurrentAllocSize();
    EXPECT_EQ(Mem()->Malloc(huge), nullptr);
    EXPECT_EQ(m_Hooks.m_nCalls, 1u);
    ExpectFailureReport(log.lines(), 70368744177680ul);
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);

    log.Clear();
    void* old = Mem()->Malloc(kOld);
    ASSERT_NE(old, nullptr);
    Fill(old, kOld);
    EXPECT_EQ(Mem()->Realloc(old, huge), nullptr);
    ExpectFailureReport(log.lines(), 70368744177680ul);
    EXPECT_EQ(pz::MemMgr::Size(old), kOld);
    EXPECT_TRUE(Filled(old, kOld));
    Mem()->Free(old);
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
}

TEST_F(MemMgrFailure, ExhaustedHeapDoesNotRecurseThroughTheReport)
{
    // Every request refused, the log's own strings included: writing the report fails as well,
    // and that must not report again, and again.
    for (bool hooks : {false, true}) {
        SCOPED_TRACE(hooks ? "hooks" : "no hooks");
        pz::Platform::RegisterExtFunct(nullptr);
        if (hooks)
            UseHooks({false});
        long before = Mem()->GetCurrentAllocSize();
        ScopedCaptureLog log;
        {
            ScopedHeapFaults faults(ScopedHeapFaults::AtLeast(0));
            EXPECT_EQ(Mem()->Malloc(64), nullptr);
            // A loose bound: the request and the failed attempts to write its report may each be
            // refused, but the number must stay small. Endless reporting would pass it or overflow
            // the stack.
            EXPECT_LE(faults.Refused(), 8u);
        }
        EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
        // Once the heap is back, failures are reported again.
        ScopedHeapFaults faults(ScopedHeapFaults::AtLeast(kBig));
        log.Clear();
        EXPECT_EQ(Mem()->Malloc(kBig), nullptr);
        EXPECT_EQ(log.Matching("Out of memory allocating").size(), 1u);
    }
}

} // namespace

} // namespace MemMgrFailure_test
} // namespace
