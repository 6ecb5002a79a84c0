/*
 * Checks the memory manager's ordinary work: block layout and size header, counters, peak and leak
 * reports, the new and delete forms built on it, its error handler and use from several threads.
 * Many tests create a MemMgr of their own, so the counters start at zero and exact totals can be
 * compared. Tests that go through Mem(), new or pzDelete share the running platform's manager and
 * compare with a value taken beforehand. The plain TEST cases work without the fixture, and those
 * about orphans and the instance start and stop the platform themselves.
 */
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/AppVariant.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "MemMgrTestUtil.h"
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace MemMgr_test {

namespace {

using qortest::PlatformTest;
using qortest::ScopedCaptureLog;
using qortest::ScopedHeapFaults;
using qortest::memmgr::Body;
using qortest::memmgr::Letters;

class MemMgrTest : public PlatformTest {};

bool Aligned16(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p) % 16 == 0;
}

// The requested size is kept in the eight bytes directly before the block. Copying them with
// memcpy reads the value without assuming that a uint64 object lives there.
uint64 HeaderOf(const void* p)
{
    uint64 n;
    std::memcpy(&n, static_cast<const unsigned char*>(p) - 8, sizeof n);
    return n;
}

// ---------------------------------------------------------------------------------------------
// Blocks

struct EntryPoint {
    const char* name;
    std::function<void*(pz::MemMgr&, unsigned long)> alloc;
};

// Calloc appears twice so that the count and the size are each tried as the factor that carries n.
// The two null reallocations have to behave like a plain allocation.
const EntryPoint kEntryPoints[] = {
    {"Malloc", [](pz::MemMgr& m, unsigned long n) { return m.Malloc(n); }},
    {"SysMalloc", [](pz::MemMgr& m, unsigned long n) { return m.SysMalloc(n); }},
    {"Calloc(n,1)", [](pz::MemMgr& m, unsigned long n) { return m.Calloc(n, 1); }},
    {"Calloc(1,n)", [](pz::MemMgr& m, unsigned long n) { return m.Calloc(1, n); }},
    {"Realloc(null)", [](pz::MemMgr& m, unsigned long n) { return m.Realloc(nullptr, n); }},
    {"SysRealloc(null)", [](pz::MemMgr& m, unsigned long n) { return m.SysRealloc(nullptr, n); }},
};

// Zero, both sides of the 8 and 16 byte boundaries, and two larger blocks. A size that was rounded
// up for alignment and then stored would show at 7, 15 or 17.
const unsigned long kSizes[] = {0, 1, 7, 8, 15, 16, 17, 255, 4096, 150000};

TEST_F(MemMgrTest, EveryEntryPointWritesTheSizeHeaderAndCounts)
{
    for (const EntryPoint& entry : kEntryPoints) {
        for (unsigned long n : kSizes) {
            SCOPED_TRACE(std::string(entry.name) + " " + std::to_string(n));
            // A new manager for each case: the maxima are not lowered by Free, so a shared one
            // would still hold the peak of an earlier, larger size.
            pz::MemMgr m;
            void* p = entry.alloc(m, n);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(Aligned16(p));
            EXPECT_EQ(HeaderOf(p), n);
            EXPECT_EQ(pz::MemMgr::Size(p), n);
            EXPECT_EQ(m.GetCurrentAllocSize(), static_cast<long>(n));
            EXPECT_EQ(m.GetMaxAllocSize(), static_cast<long>(n));
            EXPECT_EQ(m.GetMaxLocalAllocSize(), static_cast<long>(n));
            // Every requested byte is usable (ASan checks the bounds).
            std::memset(p, 0x5A, n);
            m.Free(p);
            EXPECT_EQ(m.GetCurrentAllocSize(), 0);
            EXPECT_EQ(m.GetMaxAllocSize(), static_cast<long>(n));
        }
    }
}

TEST_F(MemMgrTest, ZeroByteBlocksAreDistinct)
{
    pz::MemMgr m;
    void* a = m.Malloc(0);
    void* b = m.Malloc(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both blocks are live at once, so equal addresses would mean that a zero-byte request gets no
    // memory of its own, and the second Free would release the same block again.
    EXPECT_NE(a, b);
    EXPECT_EQ(pz::MemMgr::Size(a), 0u);
    EXPECT_EQ(pz::MemMgr::Size(b), 0u);
    EXPECT_EQ(m.GetCurrentAllocSize(), 0);
    m.Free(a);
    m.Free(b);
}

TEST_F(MemMgrTest, CallocZeroesTheProduct)
{
    pz::MemMgr m;
    // A freed block of the same size first, so that a reused chunk would show its stale bytes.
    void* dirty = m.Malloc(15);
    ASSERT_NE(dirty, nullptr);
    std::memset(dirty, 0xAB, 15);
    m.Free(dirty);

    auto* p = static_cast<unsigned char*>(m.Calloc(3, 5));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(pz::MemMgr::Size(p), 15u);
    EXPECT_EQ(m.GetCurrentAllocSize(), 15);
    // Counts zero bytes over all of 3 * 5 = 15, an odd length that would expose clearing done only
    // in whole words.
    EXPECT_EQ(std::count(p, p + 15, 0), 15);
    m.Free(p);
}

// Each product exceeds 64 bits. Unchecked, 2^32 * 2^32 and 2^63 * 2 would wrap to 0 and hand out
// an empty block as if the call had worked, while ~0 * 2 would wrap to 2^64 - 2.
TEST_F(MemMgrTest, CallocProductThatDoesNotFitFails)
{
    struct Case {
        unsigned long count, size;
    } const cases[] = {
        {1ul << 32, 1ul << 32},
        {~0ul, 2},
        {3, ~0ul / 2},
        {1ul << 63, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " x " + std::to_string(c.size));
        ScopedCaptureLog log;
        long before = Mem()->GetCurrentAllocSize();
        EXPECT_EQ(Mem()->Calloc(c.count, c.size), nullptr);
        EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
        std::vector<qortest::LogLine> fatal = log.Matching("Out of memory allocating");
        ASSERT_EQ(fatal.size(), 1u);
        EXPECT_EQ(fatal[0].level, 5);
        // Only the text before the byte count is compared, so the number reported for an
        // overflowing product is left open.
        EXPECT_EQ(Body(fatal[0]).rfind("<Platform><pz::MemMgr::AllocFail> Out of memory allocating ", 0), 0u);
    }
    // A zero factor is no overflow.
    void* empty = Mem()->Calloc(0, ~0ul);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(pz::MemMgr::Size(empty), 0u);
    Mem()->Free(empty);
}

// Moves each block to the new size and back. {32, 0} matters because a resize to zero must give a
// live, empty block and not act as a release, and {100, 100} because an unchanged size must still
// leave the counters right.
TEST_F(MemMgrTest, ReallocKeepsTheLeadingBytesAndMovesCurrent)
{
    struct Case {
        unsigned long from, to;
    } const cases[] = {{64, 16}, {16, 64}, {4096, 100}, {100, 150000}, {32, 0}, {0, 32}, {100, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        pz::MemMgr m;
        auto* p = static_cast<unsigned char*>(m.Malloc(c.from));
        ASSERT_NE(p, nullptr);
        for (unsigned long i = 0; i < c.from; ++i)
            p[i] = static_cast<unsigned char>(i * 7 + 1);
        auto* q = static_cast<unsigned char*>(m.Realloc(p, c.to));
        ASSERT_NE(q, nullptr);
        EXPECT_TRUE(Aligned16(q));
        EXPECT_EQ(pz::MemMgr::Size(q), c.to);
        // Only the common part is defined after a resize. For 4096 -> 100 that is 100 bytes; for
        // 100 -> 150000 the bytes past the first 100 are not looked at.
        unsigned long kept = std::min(c.from, c.to);
        unsigned long same = 0;
        for (unsigned long i = 0; i < kept; ++i)
            same += q[i] == static_cast<unsigned char>(i * 7 + 1);
        EXPECT_EQ(same, kept);
        EXPECT_EQ(m.GetCurrentAllocSize(), static_cast<long>(c.to));
        // The larger of the two sizes, not their sum: a resize counts as one change in use, even
        // if the heap has to copy the block to a new place.
        EXPECT_EQ(m.GetMaxAllocSize(), static_cast<long>(std::max(c.from, c.to)));
        // A local maximum reset before the move rises to the use after it, even when that shrank.
        m.ResetMaxLocalAllocSize();
        // For 100 -> 150000 this step goes back to 100. The local maximum was reset to 0 while
        // 150000 bytes were in use, and must come out as 100.
        q = static_cast<unsigned char*>(m.Realloc(q, c.from));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(m.GetMaxLocalAllocSize(), static_cast<long>(c.from));
        m.Free(q);
        EXPECT_EQ(m.GetCurrentAllocSize(), 0);
    }
}

// Counts destructions so that a release of null can be seen to run none.
struct Tracked : pzAlloc {
    static int s_nGone;
    ~Tracked() { ++s_nGone; }
    int64 m_Payload[3] = {1, 2, 3};
};
int Tracked::s_nGone = 0;

TEST_F(MemMgrTest, ReleasingNullDoesNothing)
{
    Tracked::s_nGone = 0;
    long before = Mem()->GetCurrentAllocSize();
    Mem()->Free(nullptr);
    Mem()->SysFree(nullptr);
    pz::HeapFree(nullptr);
    // Each element type is a separate instantiation and has to handle null by itself. Tracked is
    // the one here whose destructor would leave a trace.
    pzDeleteArray<char16_t>(nullptr);
    pzDeleteArray<unsigned char>(nullptr);
    pzDeleteArray<int>(nullptr);
    pzDeleteArray<unsigned int>(nullptr);
    pzDeleteArray<float>(nullptr);
    pzDeleteArray<double>(nullptr);
    pzDelete<int>(nullptr);
    pzDelete<Tracked>(nullptr);
    EXPECT_EQ(Tracked::s_nGone, 0);
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
}

// Two polymorphic bases: the second one sits behind the first inside the object.
struct LeftBase {
    virtual ~LeftBase() = default;
    int64 m_Left = 1;
};
struct RightBase {
    static int s_nGone;
    // Must be virtual: pzDelete gets a RightBase pointer, and only through this does the
    // destructor of the whole object run.
    virtual ~RightBase() { ++s_nGone; }
    int64 m_Right = 2;
};
int RightBase::s_nGone = 0;
struct TwoBases : pzAlloc, LeftBase, RightBase {
    static int s_nGone;
    ~TwoBases() override { ++s_nGone; }
};
int TwoBases::s_nGone = 0;

TEST_F(MemMgrTest, PzDeleteDestroysAndReleasesTheWholeBlock)
{
    long before = Mem()->GetCurrentAllocSize();

    Tracked::s_nGone = 0;
    Tracked* plain = new Tracked;
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(pz::MemMgr::Size(plain), sizeof(Tracked));
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before + static_cast<long>(sizeof(Tracked)));
    pzDelete(plain);
    EXPECT_EQ(Tracked::s_nGone, 1);
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);

    // Released through a base that does not start the object: the block is found from the
    // complete object, not from the base's address.
    RightBase::s_nGone = TwoBases::s_nGone = 0;
    TwoBases* whole = new TwoBases;
    ASSERT_NE(whole, nullptr);
    // The conversion moves the pointer past the LeftBase part, so the bytes before `right` belong
    // to the object and are not its size header. The assertion below makes sure that the two
    // addresses really differ.
    RightBase* right = whole;
    ASSERT_NE(static_cast<void*>(right), static_cast<void*>(whole));
    pzDelete(right);
    // One count for the derived class and one for the base show that the whole chain ran, and ran
    // once.
    EXPECT_EQ(TwoBases::s_nGone, 1);
    EXPECT_EQ(RightBase::s_nGone, 1);
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);

    auto* units = static_cast<char16_t*>(Mem()->Malloc(10 * sizeof(char16_t)));
    auto* values = static_cast<double*>(Mem()->Malloc(4 * sizeof(double)));
    ASSERT_NE(units, nullptr);
    ASSERT_NE(values, nullptr);
    pzDeleteArray(units);
    pzDeleteArray(values);
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
}

// ---------------------------------------------------------------------------------------------
// Counters

TEST(MemMgrCounters, TotalsPastTwoGiBDoNotWrap)
{
    pz::MemMgr m;
    const long k3GiB = 3L << 30;
    m.AdjustTotalAllocatedSize(k3GiB);
    EXPECT_EQ(m.GetCurrentAllocSize(), 3221225472L);
    EXPECT_EQ(m.GetMaxAllocSize(), 3221225472L);
    m.AdjustTotalAllocatedSize(k3GiB);
    EXPECT_EQ(m.GetCurrentAllocSize(), 6442450944L);
    EXPECT_EQ(m.GetMaxAllocSize(), 6442450944L);
    EXPECT_EQ(m.GetMaxLocalAllocSize(), 6442450944L);
    // Releases lower current only.
    m.AdjustTotalAllocatedSize(-k3GiB);
    EXPECT_EQ(m.GetCurrentAllocSize(), 3221225472L);
    EXPECT_EQ(m.GetMaxAllocSize(), 6442450944L);
    EXPECT_EQ(m.GetMaxLocalAllocSize(), 6442450944L);
    m.AdjustTotalAllocatedSize(-k3GiB);
    EXPECT_EQ(m.GetCurrentAllocSize(), 0);
}

TEST(MemMgrCounters, LocalMaximumMeasuresOnePhase)
{
    pz::MemMgr m;
    void* a = m.Malloc(1000);
    ASSERT_NE(a, nullptr);
    m.Free(a);
    EXPECT_EQ(m.GetMaxAllocSize(), 1000);
    EXPECT_EQ(m.GetMaxLocalAllocSize(), 1000);

    m.ResetMaxLocalAllocSize();
    // The reset goes to zero, not to the current use; the next allocation lifts the value to
    // whatever is in use then.
    EXPECT_EQ(m.GetMaxLocalAllocSize(), 0);
    void* b = m.Malloc(300);
    EXPECT_EQ(m.GetMaxLocalAllocSize(), 300);
    EXPECT_EQ(m.GetMaxAllocSize(), 1000);

    m.ResetMaxAllocSize();
    EXPECT_EQ(m.GetMaxAllocSize(), 0);
    void* c = m.Malloc(10);
    // The 300 bytes of `b` are still live, so 10 more give 310. The earlier peak of 1000 is
    // forgotten by the reset.
    EXPECT_EQ(m.GetMaxAllocSize(), 310);
    EXPECT_EQ(m.GetMaxLocalAllocSize(), 310);
    m.Free(b);
    m.Free(c);
    EXPECT_EQ(m.GetCurrentAllocSize(), 0);
}

// A peak counts as new only when the maximum exceeds the last reported one by more than 102400.
// IsPeak also records the maximum when it says yes, so the order of the calls matters and asking a
// second time gives false.
TEST(MemMgrCounters, TrackerPeakNeedsMoreThan100KiBOfGrowth)
{
    pz::MemMgr::PAllocTracker t;
    t.IncAlloc(102400);
    EXPECT_FALSE(t.IsPeak());
    EXPECT_EQ(t.GetLastReportedPeak(), 0);
    t.IncAlloc(1);
    EXPECT_TRUE(t.IsPeak());
    EXPECT_EQ(t.GetLastReportedPeak(), 102401);
    EXPECT_FALSE(t.IsPeak());

    t.DecAlloc(102401);
    EXPECT_EQ(t.GetCurrentAllocSize(), 0);
    EXPECT_EQ(t.GetMaxAllocSize(), 102401);
    // The current use is back at zero, so the maximum becomes 204801, exactly 102400 above the
    // recorded 102401, which is not enough. One more byte makes it 204802.
    t.IncAlloc(204801);
    EXPECT_FALSE(t.IsPeak());
    t.IncAlloc(1);
    EXPECT_TRUE(t.IsPeak());
    EXPECT_EQ(t.GetLastReportedPeak(), 204802);
}

// ---------------------------------------------------------------------------------------------
// Peak reports

const char kPeakHead[] = "<Platform><pz::MemMgr::TrackAllocations> Memory peak : ";

TEST_F(MemMgrTest, PeakLineOnlyForANewPeak)
{
    pz::MemMgr m;
    ScopedCaptureLog log;
    void* p = m.Malloc(150000);
    ASSERT_NE(p, nullptr);

    // The first report compares with a last peak of zero, and 150000 is more than 102400 above it.
    m.TrackAllocations(true);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, 3);
    EXPECT_EQ(Letters(log.lines()[0]), "W/E ");
    EXPECT_EQ(Body(log.lines()[0]), std::string(kPeakHead) + "150000 bytes [ MemMgrP:1410 ]");

    log.Clear();
    m.TrackAllocations(true);
    EXPECT_TRUE(log.lines().empty());
    // Exactly 102,400 more is not yet a new peak.
    m.AdjustTotalAllocatedSize(102400);
    m.TrackAllocations(true);
    EXPECT_TRUE(log.lines().empty());
    // 150000 + 102400 + 1 = 252401, the first value that counts as a new peak.
    m.AdjustTotalAllocatedSize(1);
    m.TrackAllocations(true);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(Body(log.lines()[0]), std::string(kPeakHead) + "252401 bytes [ MemMgrP:1410 ]");

    // Takes back the bytes that were only counted, so that Free brings the current use to zero.
    m.AdjustTotalAllocatedSize(-102401);
    m.Free(p);
}

TEST_F(MemMgrTest, PeakLineUnitFollowsTheMaximum)
{
    struct Case {
        long max;
        const char* text;
        int line;
    } const cases[] = {
        {1048575, "1048575 bytes", 1410},
        {1048576, "1.00 MB", 1412},
        {1572864, "1.50 MB", 1412},
        {0x3FFFFFFF, "1024.00 MB", 1412},
        {0x40000000, "1.00 GB", 1414},
        {(5L << 30) + (1L << 29), "5.50 GB", 1414},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        pz::MemMgr m;
        ScopedCaptureLog log;
        m.AdjustTotalAllocatedSize(c.max);
        // The unconditional form is used so that every size gives a line, whatever was reported
        // before.
        m.TrackAllocations(false);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, 3);
        EXPECT_EQ(Body(log.lines()[0]),
                  std::string(kPeakHead) + c.text + " [ MemMgrP:" + std::to_string(c.line) + " ]");
    }
}

TEST_F(MemMgrTest, UnconditionalPeakLineLeavesTheReportedPeak)
{
    pz::MemMgr m;
    ScopedCaptureLog log;
    m.AdjustTotalAllocatedSize(150000);
    m.AdjustTotalAllocatedSize(-150000);
    // The maximum is reported, not the current use.
    m.TrackAllocations(false);
    m.TrackAllocations(false);
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(Body(log.lines()[1]), std::string(kPeakHead) + "150000 bytes [ MemMgrP:1410 ]");
    // Still a new peak for the conditional form, once.
    m.TrackAllocations(true);
    m.TrackAllocations(true);
    EXPECT_EQ(log.lines().size(), 3u);
}

// ---------------------------------------------------------------------------------------------
// Leak report

// Restores the process-wide application variant.
class AppVariantGuard {
public:
    AppVariantGuard() : m_nSaved(pz::TAppVariant::m_nAppVariant) {}
    ~AppVariantGuard() { pz::TAppVariant::m_nAppVariant = m_nSaved; }

private:
    uint32 m_nSaved;
};

TEST_F(MemMgrTest, LeakReportDiscountsThePlatformsOwnBlocks)
{
    // What the log still holds when the report is written.
    const long residue = std::max<long>(56, sizeof(pz::Log));
    struct Case {
        long current;
        bool leaks;
        std::string text;
    } const cases[] = {
        {40, true, "<MEMORY REPORT> TOTAL leaks : 0 bytes [ MemMgrP:1359 ]"},
        {0, true, "<MEMORY REPORT> TOTAL leaks : 0 bytes [ MemMgrP:1359 ]"},
        {residue, true, "<MEMORY REPORT> TOTAL leaks : 0 bytes [ MemMgrP:1359 ]"},
        {residue + 1, true, "<MEMORY REPORT> TOTAL leaks : 1 bytes [ MemMgrP:1359 ]"},
        {residue + (3L << 30), true, "<MEMORY REPORT> TOTAL leaks : 3221225472 bytes [ MemMgrP:1359 ]"},
        {40, false, "<MEMORY REPORT> TOTAL allocated : 40 bytes [ MemMgrP:1362 ]"},
        {3L << 30, false, "<MEMORY REPORT> TOTAL allocated : 3221225472 bytes [ MemMgrP:1362 ]"},
    };
    // The variant is global state. The guard puts it back even when an assertion ends the test
    // early, which a plain assignment at the end would not do.
    AppVariantGuard guard;
    pz::TAppVariant::m_nAppVariant = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + (c.leaks ? " leaks" : " total"));
        pz::MemMgr m;
        m.AdjustTotalAllocatedSize(c.current);
        ScopedCaptureLog log;
        m.ReportAllocStatus(c.leaks);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, 4);
        EXPECT_EQ(Letters(log.lines()[0]), "E/E ");
        EXPECT_EQ(Body(log.lines()[0]), c.text);
    }
}

// Only bits 16 to 23 decide: the report is dropped when all of them are set. 0x12FF3456 is silent
// whatever its other bytes hold, while 0x00FE0000 lacks one bit and 0xFF00FFFF lacks all eight, so
// both are reported.
TEST_F(MemMgrTest, NoReportWhenNoVariantApplies)
{
    struct Case {
        uint32 variant;
        bool reported;
    } const cases[] = {
        {0x00FF0000u, false}, {0xFFFFFFFFu, false}, {0x12FF3456u, false},
        {0x00FE0000u, true},  {0xFF00FFFFu, true},  {0x0000FF00u, true},
    };
    AppVariantGuard guard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        pz::TAppVariant::m_nAppVariant = c.variant;
        pz::MemMgr m;
        ScopedCaptureLog log;
        m.ReportAllocStatus(true);
        m.ReportAllocStatus(false);
        // Two lines because both forms are called, one for leaks and one for the total.
        EXPECT_EQ(log.lines().size(), c.reported ? 2u : 0u);
    }
}

// ---------------------------------------------------------------------------------------------
// pzAlloc and orphans

TEST(MemMgrOrphans, ReleasesAfterShutdownLeaveTheBlocksAlone)
{
    ASSERT_TRUE(pz::Platform::Initialize(false));
    Tracked::s_nGone = 0;
    Tracked* object = new Tracked;
    Tracked* viaPzDelete = new Tracked;
    void* raw = pz::MemMgr::Instance()->Malloc(64);
    auto* units = static_cast<char16_t*>(pz::MemMgr::Instance()->Malloc(32));
    ASSERT_NE(object, nullptr);
    ASSERT_NE(viaPzDelete, nullptr);
    ASSERT_NE(raw, nullptr);
    ASSERT_NE(units, nullptr);
    pz::Platform::Uninitialize(false);
    ASSERT_EQ(pz::Platform::GetPlatformDataPtr(), nullptr);

    delete object;
    pzDelete(viaPzDelete);
    pz::HeapFree(raw);
    pzDeleteArray(units);
    // One destructor from delete and one from pzDelete; the two raw blocks have none to run.
    EXPECT_EQ(Tracked::s_nGone, 2);

    // The blocks are still allocated (ASan would fault on a freed one); they go back here.
    std::memset(raw, 0, 64);
    // The heap's own pointer lies kHeaderSize before the one handed out, so that is the address
    // std::free needs.
    for (void* p : {static_cast<void*>(object), static_cast<void*>(viaPzDelete), raw, static_cast<void*>(units)})
        std::free(static_cast<unsigned char*>(p) - pz::MemMgr::kHeaderSize);
}

TEST(MemMgrInstance, NullWithoutARunningPlatform)
{
    // Fails if an earlier test left a platform running, in which case the null check below would
    // say nothing about start-up.
    ASSERT_EQ(pz::Platform::GetPlatformDataPtr(), nullptr);
    EXPECT_EQ(pz::MemMgr::Instance(), nullptr) << "before the start-up";
    ASSERT_TRUE(pz::Platform::Initialize(false));
    pz::MemMgr* running = pz::MemMgr::Instance();
    EXPECT_NE(running, nullptr);
    EXPECT_EQ(running, pz::Platform::GetPlatformData()->m_pMemMgr);
    pz::Platform::Uninitialize(false);
    EXPECT_EQ(pz::MemMgr::Instance(), nullptr) << "after the shut-down";
}

// A class whose constructor leaves a trace; large enough that a fault plan can single it out.
struct Built : pzAlloc {
    static int s_nBuilt;
    Built() { ++s_nBuilt; }
    // Written out, so the destructor is not trivial and new[] has to keep the element count for
    // delete[], normally in extra bytes before the first element.
    ~Built() {}
    unsigned char m_Payload[1 << 16];
};
int Built::s_nBuilt = 0;

TEST_F(MemMgrTest, FailingNewYieldsNullAndRunsNoConstructor)
{
    struct Form {
        const char* name;
        std::function<Built*()> make;
        std::function<void(Built*)> release;
        int built;
    } const forms[] = {
        {"new", [] { return new Built; }, [](Built* b) { delete b; }, 1},
        {"new(file, line)", [] { return new (u"Probe.cpp", 12) Built; }, [](Built* b) { delete b; }, 1},
        {"new[]", [] { return new Built[3]; }, [](Built* b) { delete[] b; }, 3},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        long before = Mem()->GetCurrentAllocSize();
        Built::s_nBuilt = 0;
        {
            ScopedHeapFaults faults(ScopedHeapFaults::AtLeast(sizeof(Built)));
            ScopedCaptureLog log;
            // The language skips the constructor only when an operator new that is declared not to
            // throw returns null. If that declaration were lost, Built would be constructed at
            // address zero.
            EXPECT_EQ(form.make(), nullptr);
            EXPECT_EQ(faults.Refused(), 1u);
        }
        EXPECT_EQ(Built::s_nBuilt, 0);
        EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);

        Built* b = form.make();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(Built::s_nBuilt, form.built);
        // At least, not exactly: new[] may ask for a little more than three objects to store their
        // count.
        EXPECT_GE(Mem()->GetCurrentAllocSize(), before + form.built * static_cast<long>(sizeof(Built)));
        form.release(b);
        EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
    }
}

// ---------------------------------------------------------------------------------------------
// MemErrHandler

TEST_F(MemMgrTest, MemErrHandlerRecordsOnTheCallingThread)
{
    struct Case {
        int kind;
        pz::Exception::PTypes type;
        unsigned line;
    } const cases[] = {{0, pz::Exception::eBadPointer, 1376},
                       {1, pz::Exception::eBadPointer, 1380},
                       {2, pz::Exception::eAllocMemory, 1385}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Gives this thread a recognizable record first, so that a write by the other thread into
        // the wrong record would be seen.
        pz::System::SetLastError_(pz::Exception::eFileSeek, 5, 77, "Sentinel", nullptr);
        pz::Exception seen;
        std::thread other([&] {
            pz::MemMgr::MemErrHandler(c.kind);
            // Copied before the thread's data is destroyed; the pointer alone would be of no use
            // after the join.
            seen = *pz::Platform::GetLastErrorData();
            // The thread's record ends with it, as an attached thread's should.
            pz::Platform::DestroyThreadData();
        });
        other.join();
        EXPECT_EQ(static_cast<int>(seen.m_Type), static_cast<int>(c.type));
        EXPECT_EQ(seen.m_Line, c.line);
        EXPECT_EQ(seen.m_SysErr, 0);
        EXPECT_STREQ(seen.m_File, "Src/Platform/Src/Alloc/MemMgrP");
        // Another thread's error leaves this one's record alone.
        EXPECT_EQ(pz::Platform::GetLastErrorData()->m_Type, pz::Exception::eFileSeek);

        // The same call on this thread must now replace the sentinel, which shows that the record
        // was left alone above because of the thread and not because the handler did nothing.
        pz::MemMgr::MemErrHandler(c.kind);
        pz::Exception* mine = pz::Platform::GetLastErrorData();
        EXPECT_EQ(static_cast<int>(mine->m_Type), static_cast<int>(c.type));
        EXPECT_EQ(mine->m_Line, c.line);
    }
}

// Kinds outside 0 to 2 must leave the whole record as it was; type, line and system error are
// checked separately so that a partial write is noticed too.
TEST_F(MemMgrTest, MemErrHandlerIgnoresOtherKinds)
{
    for (int kind : {-1, 3, 4, 1000}) {
        SCOPED_TRACE(kind);
        pz::System::SetLastError_(pz::Exception::eFileSeek, 5, 77, "Sentinel", nullptr);
        pz::MemMgr::MemErrHandler(kind);
        pz::Exception* e = pz::Platform::GetLastErrorData();
        EXPECT_EQ(e->m_Type, pz::Exception::eFileSeek);
        EXPECT_EQ(e->m_Line, 77u);
        EXPECT_EQ(e->m_SysErr, 5);
    }
}

// ---------------------------------------------------------------------------------------------
// Concurrency

TEST_F(MemMgrTest, ConcurrentUseBalancesCurrentAndNeverLowersTheMaximum)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 1500;
    constexpr int kBatch = 8;
    pz::MemMgr m;
    std::atomic<bool> done{false};
    std::atomic<int> drops{0};
    // Samples the maximum while the workers run. It may only stay or rise, so a smaller value than
    // the one before means that one thread overwrote another's larger maximum.
    std::thread watcher([&] {
        long last = 0;
        while (!done.load()) {
            long now = m.GetMaxAllocSize();
            if (now < last)
                drops.fetch_add(1);
            last = now;
        }
    });
    // Largest batch each worker held at once: the maximum must reach the largest of them.
    std::vector<long> largest(kThreads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is captured by value because the loop goes on changing it while the worker runs.
        workers.emplace_back([&, t] {
            void* blocks[kBatch];
            for (int r = 0; r < kRounds; ++r) {
                long held = 0;
                for (int i = 0; i < kBatch; ++i) {
                    // Sizes from 16 to 256 that vary with thread, round and position. In round 0,
                    // thread 0 asks for 16, 29, 42 and so on up to 107, together 492 bytes, and
                    // holds 556 after the resize below.
                    unsigned long n = 16 + (t * 31 + r * 7 + i * 13) % 241;
                    blocks[i] = m.Malloc(n);
                    held += static_cast<long>(n);
                }
                blocks[0] = m.Realloc(blocks[0], pz::MemMgr::Size(blocks[0]) + 64);
                held += 64;
                largest[t] = std::max(largest[t], held);
                for (void* p : blocks)
                    m.Free(p);
            }
        });
    }
    for (std::thread& w : workers)
        w.join();
    // Set only after the workers have ended, so the watcher covers their whole run; without it the
    // join below would not return.
    done.store(true);
    watcher.join();

    long sum = 0;
    for (long l : largest)
        sum += l;
    EXPECT_EQ(m.GetCurrentAllocSize(), 0);
    EXPECT_EQ(drops.load(), 0);
    // When a worker held its largest batch, the total was at least that much, so the maximum
    // cannot be lower. It cannot exceed the sum either, which would need all workers at their peak
    // at the same moment.
    EXPECT_GE(m.GetMaxAllocSize(), *std::max_element(largest.begin(), largest.end()));
    EXPECT_LE(m.GetMaxAllocSize(), sum);
    EXPECT_GE(m.GetMaxLocalAllocSize(), *std::max_element(largest.begin(), largest.end()));
    EXPECT_LE(m.GetMaxLocalAllocSize(), sum);
}

} // namespace

} // namespace MemMgr_test
} // namespace
