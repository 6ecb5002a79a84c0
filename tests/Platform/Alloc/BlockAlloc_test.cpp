/*
 * Exercises the block allocator on two levels: a manager that lends whole blocks from the heap or
 * a given buffer, and arenas that cut small pieces from the blocks they borrow. Selectors make an
 * arena current for the calling thread, which the platform's BlockAlloc then uses. Blocks go back
 * when an arena is freed or destroyed, wait in the manager for reuse and leave it through
 * truncation, by call or by timer. Results are read from size counters, the heap total, block
 * addresses and the text of the logged reports. An arena must end before its manager does.
 */
#include <Platform/Alloc/BlockAlloc.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/DateTime/Time.h>
#include <Platform/IO/Log.h>
#include <Platform/STL/stl_allocator.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>
#include "support/CaptureLog.h"
#include "support/Eventually.h"
#include "support/PlatformFixture.h"
#include "MemMgrTestUtil.h"
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace BlockAlloc_test {

namespace {

using pz::BlockAllocMgr;
using Arena = pz::BlockAllocMgr::PAllocator;
using Selector = pz::BlockAllocMgr::PAllocatorSelector;
using qortest::PlatformTest;
using qortest::ScopedCaptureLog;
using qortest::ScopedHeapFaults;
using qortest::memmgr::Body;
using qortest::memmgr::Letters;

// Passed to the managers explicitly, and also expected of the platform's own manager, so arenas
// made without a manager can be measured against it.
constexpr unsigned kBlock = 65536;
// Bound on the heap bytes of a few list nodes, far below any block.
constexpr long kNodeSlack = 512;

// Owns the managers made by Make and deletes them after the test body, by which time the arenas
// local to that body have handed their blocks back.
class BlockAllocTest : public PlatformTest {
protected:
    // A manager of its own, so that the platform's one stays untouched.
    BlockAllocMgr* Make(unsigned int blockSize = kBlock, unsigned long maxSize = 0, unsigned char* buff = nullptr,
                        unsigned int buffSize = 0)
    {
        // The fixture owns the result; a test must not delete it. With the default arguments there
        // is no buffer, so blocks come from the heap, and a maxSize of 0 sets no ceiling.
        auto* m = new BlockAllocMgr(buff, buffSize, blockSize, maxSize);
        m_Mgrs.push_back(m);
        return m;
    }
    void TearDown() override
    {
        // Managers hold platform heap memory and may have a timer registered, so they go before
        // the base class takes the platform down.
        for (BlockAllocMgr* m : m_Mgrs)
            delete m;
        m_Mgrs.clear();
        PlatformTest::TearDown();
    }
    // The report's lines from the block list on (without its first two lines and the totals).
    static std::vector<std::string> ListLines(const BlockAllocMgr& m)
    {
        ScopedCaptureLog log;
        m.ReportAllocStatus();
        std::vector<std::string> out;
        for (const qortest::LogLine& l : log.lines()) {
            std::string b = Body(l);
            // The first "> " ends the function name, as "<Platform>" is followed by "<" directly.
            // What stays is the message with its source tag, which callers cut off at " [ ".
            std::size_t at = b.find("> ");
            out.push_back(at == std::string::npos ? b : b.substr(at + 2));
        }
        return out;
    }

    std::vector<BlockAllocMgr*> m_Mgrs;
};

// ---------------------------------------------------------------------------------------------
// Arena allocation

TEST_F(BlockAllocTest, SmallRequestsFillOneBlockFromItsStartInStepsOfEight)
{
    BlockAllocMgr* m = Make();
    Arena a(m, false);
    // 10 bytes take 16, so the pieces start at 0, 16, 32 and 40, and the last 8 bytes at 48 bring
    // the arena's count to 56.
    unsigned char* p = static_cast<unsigned char*>(a.Malloc(10));
    ASSERT_NE(p, nullptr);
    // Three counters differ here: the manager counts blocks it holds, the arena's reserved size
    // counts blocks it has borrowed, and its alloc size counts the rounded bytes handed out.
    EXPECT_EQ(m->GetAllocSize(), kBlock);
    EXPECT_EQ(a.GetTotalReservedSize(), kBlock);
    EXPECT_EQ(a.GetTotalAllocSize(), 16u);
    unsigned char* q = static_cast<unsigned char*>(a.Malloc(10));
    EXPECT_EQ(q, p + 16);
    EXPECT_EQ(static_cast<unsigned char*>(a.Malloc(8)), p + 32);
    EXPECT_EQ(static_cast<unsigned char*>(a.Malloc(1)), p + 40);
    // Zero bytes: the current position, nothing taken.
    EXPECT_EQ(static_cast<unsigned char*>(a.Malloc(0)), p + 48);
    EXPECT_EQ(static_cast<unsigned char*>(a.Malloc(8)), p + 48);
    EXPECT_EQ(a.GetTotalAllocSize(), 56u);
    EXPECT_EQ(m->GetAllocSize(), kBlock);
    // The block's every byte is usable.
    std::memset(p, 0xA5, kBlock);
}

TEST_F(BlockAllocTest, LargeRequestTakesABlockOfExactlyItsRoundedSize)
{
    BlockAllocMgr* m = Make();
    Arena a(m, false);
    // 70,000 is a multiple of 8 already and above the block size, so the block has just that size.
    // 70,001 below is rounded up to 70,008.
    unsigned char* p = static_cast<unsigned char*>(a.Malloc(70000));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(a.GetTotalReservedSize(), 70000u);
    EXPECT_EQ(m->GetAllocSize(), 70000u);
    std::memset(p, 0x11, 70000);

    Arena b(m, false);
    ASSERT_NE(b.Malloc(70001), nullptr);
    EXPECT_EQ(b.GetTotalReservedSize(), 70008u);
}

TEST_F(BlockAllocTest, FullBlocksGoToTheEndAndARoomierSecondBlockLeads)
{
    // Blocks of 64 bytes fill after a few requests, which makes the order of the arena's list
    // visible through the addresses.
    BlockAllocMgr* m = Make(64);
    Arena a(m, false);
    unsigned char* o = static_cast<unsigned char*>(a.Malloc(32)); // O: 32 free
    ASSERT_NE(o, nullptr);
    unsigned char* n = static_cast<unsigned char*>(a.Malloc(40)); // new N in front: 24 free
    ASSERT_NE(n, nullptr);
    EXPECT_NE(n, o);
    EXPECT_EQ(a.GetTotalReservedSize(), 128u);
    // N (24) cannot serve 32; O behind it has more room, so N moves behind O and O serves.
    EXPECT_EQ(static_cast<unsigned char*>(a.Malloc(32)), o + 32);
    // O is full now and went to the end: N leads again.
    EXPECT_EQ(static_cast<unsigned char*>(a.Malloc(24)), n + 40);
    // No third block was borrowed: 32 + 40 + 32 + 24 fills the two blocks of 64 exactly.
    EXPECT_EQ(a.GetTotalReservedSize(), 128u);
    EXPECT_EQ(a.GetTotalAllocSize(), 128u);
    EXPECT_EQ(a.GetFreeSize(), 0u);
}

TEST_F(BlockAllocTest, ABlockWithSixteenFreeBytesOrFewerStopsLeading)
{
    BlockAllocMgr* m = Make(64);
    Arena a(m, false);
    // 48 of 64 bytes leave 16, the limit at which a block stops counting as a leading one. The
    // next request for 40 cannot fit and brings a second block.
    unsigned char* x = static_cast<unsigned char*>(a.Malloc(48)); // X: 16 free, the only block
    unsigned char* y = static_cast<unsigned char*>(a.Malloc(40)); // Y in front: 24 free
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    // Free bytes of the leading blocks stop at the first one with 16 or fewer.
    EXPECT_EQ(a.GetFreeSize(), 24u);
    // Y drops to 8 free and goes behind X.
    EXPECT_EQ(static_cast<unsigned char*>(a.Malloc(16)), y + 40);
    // X with its 16 bytes now stands first, so the walk ends at once and reports 0, although 16 +
    // 8 bytes are still unused. The two requests below take just those bytes, without a third
    // block.
    EXPECT_EQ(a.GetFreeSize(), 0u);
    // X leads with its 16 bytes.
    EXPECT_EQ(static_cast<unsigned char*>(a.Malloc(16)), x + 48);
    EXPECT_EQ(static_cast<unsigned char*>(a.Malloc(8)), y + 56);
    EXPECT_EQ(a.GetTotalReservedSize(), 128u);
}

TEST_F(BlockAllocTest, ArenaFreeGivesEveryBlockBackForReuse)
{
    BlockAllocMgr* m = Make();
    {
        Arena a(m, false);
        // 100 bytes take a normal block and 70,000 one of their own. The request for a full 65,536
        // fits in no remainder, so it takes a third block.
        ASSERT_NE(a.Malloc(100), nullptr);
        ASSERT_NE(a.Malloc(70000), nullptr);
        ASSERT_NE(a.Malloc(kBlock), nullptr);
        EXPECT_TRUE(a.HasAllocations());
        // The manager counts as free only blocks not lent to anyone; unused bytes inside an
        // arena's block do not count.
        EXPECT_EQ(m->GetFreeSize(), 0u);
        a.Free();
        EXPECT_FALSE(a.HasAllocations());
        EXPECT_EQ(a.GetTotalReservedSize(), 0u);
        EXPECT_EQ(m->GetFreeSize(), m->GetAllocSize());
        EXPECT_EQ(m->GetAllocSize(), kBlock + 70000u + kBlock);
    }
    // A new arena is served from the kept blocks: the heap grows by the arena's list nodes only.
    Arena b(m, false);
    // Measured after the arena is built, so only what Malloc takes from the heap shows. A new
    // block would add at least 65,536 bytes, far above kNodeSlack.
    long heapKept = Mem()->GetCurrentAllocSize();
    EXPECT_NE(b.Malloc(10), nullptr);
    EXPECT_LT(Mem()->GetCurrentAllocSize() - heapKept, kNodeSlack);
    EXPECT_EQ(m->GetAllocSize(), kBlock + 70000u + kBlock);
}

TEST_F(BlockAllocTest, DestroyingAnArenaGivesItsBlocksBack)
{
    BlockAllocMgr* m = Make();
    {
        // The arena is not auto-free, yet its destructor returns the block. The flag concerns
        // selectors and Dismiss, not the end of the arena.
        Arena a(m, false);
        ASSERT_NE(a.Malloc(10), nullptr);
        EXPECT_EQ(m->GetFreeSize(), 0u);
    }
    EXPECT_EQ(m->GetFreeSize(), kBlock);
}

TEST_F(BlockAllocTest, SwapExchangesTheBlocksNotTheManagersOrFlags)
{
    BlockAllocMgr* m1 = Make();
    BlockAllocMgr* m2 = Make();
    // Different managers and opposite flags on the two sides, so that an exchange of either would
    // show.
    Arena a(m1, true);
    Arena b(m2, false);
    ASSERT_NE(a.Malloc(100), nullptr);
    a.Swap(b);
    EXPECT_FALSE(a.HasAllocations());
    EXPECT_TRUE(b.HasAllocations());
    // 100 bytes rounded up to a multiple of 8.
    EXPECT_EQ(b.GetTotalAllocSize(), 104u);
    EXPECT_EQ(a.GetMgr(), m1);
    EXPECT_EQ(b.GetMgr(), m2);
    EXPECT_TRUE(a.IsAutoFree());
    EXPECT_FALSE(b.IsAutoFree());
}

TEST_F(BlockAllocTest, ArenaWithoutManagerAssertsAndHandsOutNothing)
{
    ScopedCaptureLog log;
    // Built under the capture, so the one assertion expected below covers the constructor and the
    // three calls together. The calls themselves must cope with the null manager quietly.
    Arena a(nullptr, false);
    EXPECT_EQ(a.Malloc(8), nullptr);
    EXPECT_EQ(a.Reserve(8), 0u);
    a.Free();
    auto lines = log.Matching("<RUNTIME ASSERTION>");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("m_pMgr != nullptr"), std::string::npos);
}

TEST_F(BlockAllocTest, DefaultArenaUsesThePlatformsManager)
{
    BlockAllocMgr* platformMgr = pz::Platform::GetBlockAllocMgr();
    ASSERT_NE(platformMgr, nullptr);
    EXPECT_EQ(platformMgr->GetBlockSize(), kBlock);
    EXPECT_EQ(platformMgr->GetMaxAllocSize(), 0u);
    EXPECT_EQ(platformMgr->GetExtBuff(), nullptr);
    EXPECT_EQ(platformMgr->GetExtBuffSize(), 0u);
    unsigned long before = platformMgr->GetAllocSize();
    Arena a(false);
    EXPECT_EQ(a.GetMgr(), platformMgr);
    ASSERT_NE(a.Malloc(8), nullptr);
    // Not a strict growth: the platform's manager may already hold a free block, which it lends
    // without asking the heap.
    EXPECT_GE(platformMgr->GetAllocSize(), before);
    EXPECT_EQ(a.GetTotalReservedSize(), kBlock);
}

TEST(BlockAllocNoPlatform, DefaultArenaWithoutPlatformAssertsAndHandsOutNothing)
{
    // A plain TEST without the fixture, so no platform is set up here. This precondition also
    // needs earlier tests to have taken theirs down.
    ASSERT_EQ(pz::Platform::GetPlatformDataPtr(), nullptr);
    Arena a(false);
    EXPECT_EQ(a.GetMgr(), nullptr);
    EXPECT_EQ(a.Malloc(8), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Selection

TEST_F(BlockAllocTest, SelectorsNestAndRestoreThePreviousArena)
{
    BlockAllocMgr* m = Make();
    Arena outer(m, false), inner(m, false);
    EXPECT_EQ(pz::Platform::GetCurrentBlockAlloc(), nullptr);
    // Without a selected arena there is nowhere to take memory from; the call returns null and
    // does not fall back to the heap.
    EXPECT_EQ(pz::Platform::BlockAlloc(8), nullptr);
    {
        Selector s1(&outer);
        EXPECT_EQ(pz::Platform::GetCurrentBlockAlloc(), &outer);
        void* p = pz::Platform::BlockAlloc(8);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(outer.GetTotalAllocSize(), 8u);
        {
            Selector s2(&inner);
            EXPECT_EQ(pz::Platform::GetCurrentBlockAlloc(), &inner);
            ASSERT_NE(pz::Platform::BlockAlloc(20), nullptr);
            EXPECT_EQ(inner.GetTotalAllocSize(), 24u);
            // p came from the outer arena while the inner one is current. BlockFree leaves the
            // outer count at 8, as checked below: single pieces are not taken back, only whole
            // arenas.
            pz::Platform::BlockFree(p);
        }
        EXPECT_EQ(pz::Platform::GetCurrentBlockAlloc(), &outer);
        // Not auto-free: the inner arena still holds its block.
        EXPECT_TRUE(inner.HasAllocations());
        EXPECT_EQ(outer.GetTotalAllocSize(), 8u);
    }
    EXPECT_EQ(pz::Platform::GetCurrentBlockAlloc(), nullptr);
    EXPECT_TRUE(outer.HasAllocations());
}

TEST_F(BlockAllocTest, AutoFreeArenaIsFreedWhenItsSelectorEndsAndOnDismiss)
{
    BlockAllocMgr* m = Make();
    Arena a(m, true);
    {
        // The inner braces end the selector while the arena lives on, so the freeing seen
        // afterwards is the selector's work and not the arena destructor's.
        Selector s(&a);
        ASSERT_NE(pz::Platform::BlockAlloc(100), nullptr);
        EXPECT_TRUE(a.HasAllocations());
    }
    EXPECT_FALSE(a.HasAllocations());
    EXPECT_EQ(m->GetFreeSize(), kBlock);

    ASSERT_NE(a.Malloc(8), nullptr);
    // Dismiss follows the same flag as a selector's end: it empties this arena, but leaves the
    // block of the one built with false below.
    a.Dismiss();
    EXPECT_FALSE(a.HasAllocations());

    Arena keep(m, false);
    ASSERT_NE(keep.Malloc(8), nullptr);
    keep.Dismiss();
    EXPECT_TRUE(keep.HasAllocations());
}

TEST_F(BlockAllocTest, ContainersOnTheCurrentBlockProviderAllocateInTheSelectedArena)
{
    BlockAllocMgr* m = Make();
    Arena a(m, false);
    Selector s(&a);
    pz::allocator<pz::_ptr_provider_curr_block> alloc;
    void* p = alloc.get_ptr(40);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(alloc.is_alloc_failed());
    EXPECT_EQ(a.GetTotalAllocSize(), 40u);
    // Giving the pointer back does not lower the arena's count. A container that grows on this
    // provider therefore uses up arena space until the arena is freed.
    alloc.release_ptr(p);
    EXPECT_EQ(a.GetTotalAllocSize(), 40u);
}

TEST_F(BlockAllocTest, NullSelectorAsserts)
{
    ScopedCaptureLog log;
    {
        // The selector's end lies inside the capture too, so the single assertion counted below is
        // for its construction and destruction together.
        Selector s(nullptr);
        EXPECT_EQ(pz::Platform::GetCurrentBlockAlloc(), nullptr);
    }
    auto lines = log.Matching("<RUNTIME ASSERTION>");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("pAlloc != nullptr"), std::string::npos);
}

TEST_F(BlockAllocTest, CurrentArenaIsPerThread)
{
    BlockAllocMgr* m = Make();
    Arena a(m, false);
    Selector s(&a);
    // Starts as &a, so that the null found later must have been written by the thread.
    pz::BlockAllocMgr::PAllocator* seen = &a;
    // The join completes before seen is read, so the reference capture needs no lock.
    std::thread([&] { seen = pz::Platform::GetCurrentBlockAlloc(); }).join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(pz::Platform::GetCurrentBlockAlloc(), &a);
}

// ---------------------------------------------------------------------------------------------
// Manager: lending, reuse and the ceiling

TEST_F(BlockAllocTest, FirstFitReusesTheSmallestFreeBlockThatIsLargeEnough)
{
    BlockAllocMgr* m = Make();
    BlockAllocMgr::PPosition small = m->Alloc(kBlock);
    BlockAllocMgr::PPosition large = m->Alloc(131072);
    ASSERT_FALSE(small.IsNone());
    ASSERT_FALSE(large.IsNone());
    EXPECT_EQ(small->Size(), kBlock);
    EXPECT_EQ(large->Size(), 131072u);
    EXPECT_TRUE(small->IsHeap());
    EXPECT_FALSE(small->IsFree());
    unsigned char* largeData = large->data;
    // Both blocks are free before the requests that follow, so those have a real choice between
    // the two sizes.
    m->Free(large);
    m->Free(small);
    EXPECT_EQ(m->GetFreeSize(), kBlock + 131072u);
    long heap = Mem()->GetCurrentAllocSize();

    // 65,536 is too small for 100,000, so the larger block is lent. It is not split: its size
    // stays 131,072 and the unused 31,072 bytes go with it.
    BlockAllocMgr::PPosition got = m->Alloc(100000);
    ASSERT_FALSE(got.IsNone());
    EXPECT_EQ(got->data, largeData);
    EXPECT_EQ(got->Size(), 131072u);
    EXPECT_EQ(m->GetFreeSize(), static_cast<unsigned long>(kBlock));
    // An unchanged heap total shows that neither a block nor a list node was allocated for the
    // reuse.
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), heap);
    // A small request takes the remaining block, of at least the block size.
    BlockAllocMgr::PPosition other = m->Alloc(1);
    ASSERT_FALSE(other.IsNone());
    EXPECT_EQ(other->Size(), kBlock);
    EXPECT_EQ(m->GetFreeSize(), 0u);
    m->Free(got);
    m->Free(other);
}

TEST_F(BlockAllocTest, GivingABlockBackTwiceAssertsAndChangesNothing)
{
    BlockAllocMgr* m = Make();
    BlockAllocMgr::PPosition p = m->Alloc(10);
    m->Free(p);
    // Capture begins after the proper return, so only the two odd calls are counted: the repeated
    // one and the one with an empty position. Together they give one assertion.
    ScopedCaptureLog log;
    m->Free(p);
    m->Free(BlockAllocMgr::PPosition());
    EXPECT_EQ(log.Matching("<RUNTIME ASSERTION>").size(), 1u);
    // A second return that was counted would double this figure to 131,072 while only one block
    // exists.
    EXPECT_EQ(m->GetFreeSize(), kBlock);
    EXPECT_EQ(m->GetAllocSize(), kBlock);
}

TEST_F(BlockAllocTest, FreeBlocksStaySortedBeforeTheLentOnes)
{
    BlockAllocMgr* m = Make();
    // Sizes are borrowed and then returned out of order, so a sorted list can come only from the
    // manager's own placing.
    BlockAllocMgr::PPosition a = m->Alloc(100000);
    BlockAllocMgr::PPosition b = m->Alloc(70000);
    BlockAllocMgr::PPosition c = m->Alloc(kBlock);
    BlockAllocMgr::PPosition d = m->Alloc(80000);
    m->Free(a);
    m->Free(c);
    m->Free(d);
    std::vector<std::string> lines = ListLines(*m);
    std::vector<std::string> want = {
        "Block allocator manager report",
        "Total chunks no.: 4",
        "1. 65536 ( free / heap)",
        "2. 80000 ( free / heap)",
        "3. 100000 ( free / heap)",
        "4. 70000 ( alloc / heap )",
        // The log drops the messages' trailing blank.
        "Total allocated chunks: 1 Size: 70000",
        "Total free chunks: 3 Size: 245536",
    };
    ASSERT_EQ(lines.size(), want.size());
    // The comparison stops at " [ ", which leaves out the source tag and keeps this test to the
    // order, the state and the totals.
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(lines[i].substr(0, lines[i].find(" [ ")), want[i]) << i;
    // A reused block moves behind the lent ones.
    BlockAllocMgr::PPosition again = m->Alloc(70000);
    // 65,536 is too small for 70,000, so the next free block in order, 80,000, is lent at its full
    // size.
    EXPECT_EQ(again->Size(), 80000u);
    lines = ListLines(*m);
    // Two heading lines, four blocks and two totals; the blocks start at index 2.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[2].substr(0, lines[2].find(" [ ")), "1. 65536 ( free / heap)");
    EXPECT_EQ(lines[3].substr(0, lines[3].find(" [ ")), "2. 100000 ( free / heap)");
    EXPECT_EQ(lines[4].substr(0, lines[4].find(" [ ")), "3. 70000 ( alloc / heap )");
    EXPECT_EQ(lines[5].substr(0, lines[5].find(" [ ")), "4. 80000 ( alloc / heap )");
    m->Free(b);
    m->Free(again);
}

TEST_F(BlockAllocTest, ManagerReportLinesNameThePlatformFunctionAndSource)
{
    BlockAllocMgr* m = Make();
    BlockAllocMgr::PPosition p = m->Alloc(1);
    ScopedCaptureLog log;
    m->ReportAllocStatus();
    // The two headings, one line for the only block, and the two totals.
    ASSERT_EQ(log.lines().size(), 5u);
    const int lineNo[] = {430, 431, 446, 450, 451};
    for (std::size_t i = 0; i < 5; ++i) {
        const qortest::LogLine& l = log.lines()[i];
        EXPECT_EQ(l.level, pz::Log::eInfo);
        EXPECT_EQ(Letters(l), "I/E ");
        EXPECT_EQ(Body(l).rfind("<Platform><pz::BlockAllocMgr::ReportAllocStatus> ", 0), 0u) << Body(l);
        EXPECT_NE(Body(l).find("[ BlockAlloc:" + std::to_string(lineNo[i]) + " ]"), std::string::npos) << Body(l);
    }
    EXPECT_NE(Body(log.lines()[2]).find("1. 65536 ( alloc / heap )"), std::string::npos);
    m->Free(p);
}

TEST_F(BlockAllocTest, CeilingRefusesNewBlocksButNotReuse)
{
    BlockAllocMgr* m = Make(kBlock, 100000);
    Arena a(m, false);
    // 65,536 bytes are held now. A second block would make 131,072, above the ceiling of 100,000,
    // so both the manager and the arena must refuse it.
    ASSERT_NE(a.Malloc(10), nullptr);
    EXPECT_EQ(m->GetAllocSize(), kBlock);
    EXPECT_TRUE(m->Alloc(kBlock).IsNone());
    // The arena's next block would pass the ceiling too.
    EXPECT_EQ(a.Malloc(kBlock), nullptr);
    // The failed request leaves the arena as it was, with its first block still usable.
    EXPECT_EQ(a.GetTotalReservedSize(), kBlock);
    EXPECT_EQ(m->GetAllocSize(), kBlock);
    // Up to the ceiling exactly is allowed.
    m->SetMaxAllocSize(2 * kBlock);
    BlockAllocMgr::PPosition p = m->Alloc(kBlock);
    ASSERT_FALSE(p.IsNone());
    EXPECT_TRUE(m->Alloc(1).IsNone());
    // A freed block is reused whatever the ceiling.
    m->Free(p);
    m->SetMaxAllocSize(1);
    // The ceiling of 1 is far below what is held, but the request is met from the freed block. The
    // limit is on growing, not on lending.
    BlockAllocMgr::PPosition q = m->Alloc(kBlock);
    ASSERT_FALSE(q.IsNone());
    m->Free(q);
    m->SetMaxAllocSize(0);
    BlockAllocMgr::PPosition r = m->Alloc(kBlock);
    ASSERT_FALSE(r.IsNone());
    m->Free(r);
}

TEST_F(BlockAllocTest, ExhaustedHeapFailsWithoutLeavingANode)
{
    BlockAllocMgr* m = Make();
    Arena a(m, false);
    {
        // Requests of a block's size fail while the small list nodes still go through, so the
        // manager already has a node when the block is refused and must remove it again.
        ScopedHeapFaults faults(ScopedHeapFaults::AtLeast(kBlock));
        EXPECT_EQ(a.Malloc(10), nullptr);
        EXPECT_TRUE(m->Alloc(10).IsNone());
    }
    {
        // The list node itself cannot be had.
        ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
        EXPECT_TRUE(m->Alloc(10).IsNone());
    }
    {
        // The arena's node cannot be had: nothing is asked of the manager.
        ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
        EXPECT_EQ(a.Malloc(10), nullptr);
    }
    // After the failures, the arena, the byte count and the chunk count of the report must all
    // show nothing. A node left without a block would appear in the last.
    EXPECT_FALSE(a.HasAllocations());
    EXPECT_EQ(m->GetAllocSize(), 0u);
    std::vector<std::string> lines = ListLines(*m);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, lines[1].find(" [ ")), "Total chunks no.: 0");
    // And it works again afterwards.
    EXPECT_NE(a.Malloc(10), nullptr);
}

TEST_F(BlockAllocTest, ExternalBufferServesBlocksUntilItIsUsedUp)
{
    // 100,000 bytes hold one block of 65,536; the remaining 34,464 are too few for another, so the
    // second comes from the heap.
    std::vector<unsigned char> buff(100000);
    BlockAllocMgr* m = Make(kBlock, 0, buff.data(), 100000);
    EXPECT_EQ(m->GetExtBuff(), buff.data());
    EXPECT_EQ(m->GetExtBuffSize(), 100000u);
    long heap = Mem()->GetCurrentAllocSize();

    BlockAllocMgr::PPosition first = m->Alloc(10);
    ASSERT_FALSE(first.IsNone());
    EXPECT_EQ(first->data, buff.data());
    EXPECT_FALSE(first->IsHeap());
    // The buffer's pointer and size describe what is still uncarved, not the buffer as first
    // given, and so move with each block taken from it.
    EXPECT_EQ(m->GetExtBuff(), buff.data() + kBlock);
    EXPECT_EQ(m->GetExtBuffSize(), 100000u - kBlock);

    BlockAllocMgr::PPosition second = m->Alloc(10);
    ASSERT_FALSE(second.IsNone());
    EXPECT_TRUE(second->IsHeap());
    EXPECT_GE(Mem()->GetCurrentAllocSize(), heap + static_cast<long>(kBlock));
    EXPECT_EQ(m->GetAllocSize(), 2u * kBlock);
    std::vector<std::string> lines = ListLines(*m);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[2].substr(0, lines[2].find(" [ ")), "1. 65536 ( alloc / buffer )");
    EXPECT_EQ(lines[3].substr(0, lines[3].find(" [ ")), "2. 65536 ( alloc / heap )");

    m->Free(first);
    m->Free(second);
    // With no block left in the buffer, the pointer returns to its start and the full size is on
    // offer again. The heap is back at its first reading, so the list nodes went too.
    m->Truncate();
    EXPECT_EQ(m->GetAllocSize(), 0u);
    EXPECT_EQ(m->GetExtBuff(), buff.data());
    EXPECT_EQ(m->GetExtBuffSize(), 100000u);
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), heap);
}

TEST_F(BlockAllocTest, TruncateKeepsTheBufferUpToItsLastRemainingBlock)
{
    // Room for three blocks, 196,608 bytes, with 3,392 left over.
    std::vector<unsigned char> buff(200000);
    BlockAllocMgr* m = Make(kBlock, 0, buff.data(), 200000);
    BlockAllocMgr::PPosition a = m->Alloc(10);
    BlockAllocMgr::PPosition b = m->Alloc(10);
    BlockAllocMgr::PPosition c = m->Alloc(10);
    ASSERT_EQ(b->data, buff.data() + kBlock);
    EXPECT_EQ(m->GetExtBuffSize(), 200000u - 3 * kBlock);
    // The last and the first block are returned while the middle one stays lent, which leaves a
    // usable tail and a hole.
    m->Free(c);
    m->Free(a);
    m->Truncate();
    // b remains: the tail after it can be carved again, the hole before it cannot.
    EXPECT_EQ(m->GetExtBuff(), buff.data() + 2 * kBlock);
    EXPECT_EQ(m->GetAllocSize(), kBlock);
    BlockAllocMgr::PPosition d = m->Alloc(10);
    // d gets the place c had. The tail offered is 200,000 - 131,072 = 68,928 bytes, enough for one
    // block.
    EXPECT_EQ(d->data, buff.data() + 2 * kBlock);
    m->Free(b);
    m->Free(d);
}

// ---------------------------------------------------------------------------------------------
// Truncation

TEST_F(BlockAllocTest, TruncateReleasesEveryFreeBlockAndStampsTheTime)
{
    BlockAllocMgr* m = Make();
    long heap = Mem()->GetCurrentAllocSize();
    // 0 means that no truncation has been done yet; other tests use it to tell an early return
    // from a real run.
    EXPECT_EQ(m->GetLastTruncateStamp(), 0u);
    BlockAllocMgr::PPosition a = m->Alloc(10);
    BlockAllocMgr::PPosition b = m->Alloc(70000);
    BlockAllocMgr::PPosition c = m->Alloc(80000);
    m->Free(a);
    m->Free(c);
    pz::Time now;
    // Read before the call, so the stamp cannot be smaller. The margin of 5 allows for a slow run.
    now.SetLocalTime();
    m->Truncate();
    // The free 65,536 and 80,000 are released, and the lent 70,000 must survive untouched.
    EXPECT_EQ(m->GetAllocSize(), 70000u);
    EXPECT_EQ(m->GetFreeSize(), 0u);
    // The remaining block's list node is on the heap too.
    EXPECT_GE(Mem()->GetCurrentAllocSize(), heap + 70000);
    EXPECT_LT(Mem()->GetCurrentAllocSize(), heap + 70000 + kNodeSlack);
    unsigned int stamp = m->GetLastTruncateStamp();
    EXPECT_GE(stamp, static_cast<unsigned int>(now.GetTimestamp()));
    EXPECT_LE(stamp, static_cast<unsigned int>(now.GetTimestamp()) + 5);
    m->Free(b);
    m->Truncate();
    // Only after the last block is returned and truncated does the heap total match the first
    // reading, nodes included.
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), heap);
}

// Lends `lent` bytes in one block and holds the given free blocks.
void Fill(BlockAllocMgr* m, unsigned int lent, std::initializer_list<unsigned int> freeSizes,
          std::vector<BlockAllocMgr::PPosition>& keep)
{
    keep.push_back(m->Alloc(lent));
    std::vector<BlockAllocMgr::PPosition> toFree;
    // All blocks are borrowed before any is returned. Freed one by one, the 250,000 of a later
    // test would serve the request for 100,000, and fewer blocks would exist than asked for.
    for (unsigned int s : freeSizes)
        toFree.push_back(m->Alloc(s));
    for (BlockAllocMgr::PPosition p : toFree)
        m->Free(p);
}

TEST_F(BlockAllocTest, TruncateExKeepsAFreeShareWithinTheRatio)
{
    BlockAllocMgr* m = Make();
    std::vector<BlockAllocMgr::PPosition> keep;
    // 200,000 free against 1,000,000 lent is a share of 0.2, under the 0.3 allowed, so the call
    // must change nothing.
    Fill(m, 1000000, {200000}, keep);
    m->TruncateEx(0.3, 0);
    EXPECT_EQ(m->GetFreeSize(), 200000u);
    EXPECT_EQ(m->GetAllocSize(), 1200000u);
    // Returned early: no stamp.
    EXPECT_EQ(m->GetLastTruncateStamp(), 0u);
    for (auto p : keep)
        m->Free(p);
}

TEST_F(BlockAllocTest, TruncateExReleasesTheSmallestFreeBlocksFirst)
{
    BlockAllocMgr* m = Make();
    std::vector<BlockAllocMgr::PPosition> keep;
    Fill(m, 1000000, {250000, 100000, 150000}, keep);
    EXPECT_EQ(m->GetFreeSize(), 500000u);
    long heap = Mem()->GetCurrentAllocSize();
    // Free 500,000 against 300,000 allowed: at least 200,000 go, smallest first.
    m->TruncateEx(0.3, 0);
    // The 100,000 alone falls short of the 200,000 to release, so the 150,000 goes as well. That
    // makes 250,000 released and the largest block kept.
    EXPECT_EQ(m->GetFreeSize(), 250000u);
    EXPECT_EQ(m->GetAllocSize(), 1250000u);
    // With the two released blocks' list nodes.
    EXPECT_LE(Mem()->GetCurrentAllocSize(), heap - 250000);
    EXPECT_GT(Mem()->GetCurrentAllocSize(), heap - 250000 - kNodeSlack);
    EXPECT_NE(m->GetLastTruncateStamp(), 0u);
    for (auto p : keep)
        m->Free(p);
}

TEST_F(BlockAllocTest, TruncateExWithNothingLentGoesDownToTheMinimum)
{
    BlockAllocMgr* m = Make();
    std::vector<BlockAllocMgr::PPosition> none;
    // Three requests held at the same time force three separate blocks of 65,536.
    BlockAllocMgr::PPosition a = m->Alloc(10), b = m->Alloc(10), c = m->Alloc(10);
    m->Free(a);
    m->Free(b);
    m->Free(c);
    m->TruncateEx(0.3, 100000);
    // 196,608 held, 96,608 above the minimum: two blocks go.
    EXPECT_EQ(m->GetAllocSize(), kBlock);
    m->TruncateEx(0.3, 0);
    EXPECT_EQ(m->GetAllocSize(), 0u);
    // Nothing held: nothing to do.
    m->TruncateEx(0.3, 0);
    EXPECT_EQ(m->GetAllocSize(), 0u);
}

TEST_F(BlockAllocTest, TruncateExLeavesBufferBlocksAndNeedsHeapBlocks)
{
    // Exactly one block long, so the first Alloc uses the buffer up and later new blocks must come
    // from the heap.
    std::vector<unsigned char> buff(kBlock);
    BlockAllocMgr* m = Make(kBlock, 0, buff.data(), kBlock);
    BlockAllocMgr::PPosition inBuff = m->Alloc(10);
    ASSERT_FALSE(inBuff->IsHeap());
    m->Free(inBuff);
    // Only buffer blocks held: TruncateEx does nothing.
    m->TruncateEx(0, 0);
    EXPECT_EQ(m->GetAllocSize(), kBlock);
    EXPECT_EQ(m->GetLastTruncateStamp(), 0u);

    BlockAllocMgr::PPosition x = m->Alloc(10);   // the buffer block again
    BlockAllocMgr::PPosition y = m->Alloc(10);   // heap
    BlockAllocMgr::PPosition z = m->Alloc(70000); // heap
    // The free buffer block is reused before the heap is asked, which the address proves.
    ASSERT_EQ(x->data, buff.data());
    m->Free(x);
    m->Free(y);
    m->Free(z);
    m->TruncateEx(0, 0);
    // The free buffer block is skipped; the heap ones go.
    EXPECT_EQ(m->GetAllocSize(), kBlock);
    EXPECT_EQ(m->GetFreeSize(), kBlock);
    // Unlike Truncate, this call does not hand the free block's bytes back to the buffer: nothing
    // can be carved from it, but the block itself can still be lent.
    EXPECT_EQ(m->GetExtBuffSize(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Reservation

TEST_F(BlockAllocTest, ReserveTakesFreeBlocksFirstThenNewOnesOfTheBlockSize)
{
    // Leaves one free block of 80,000 in the manager for Reserve to find.
    BlockAllocMgr* m = Make();
    BlockAllocMgr::PPosition a = m->Alloc(80000);
    m->Free(a);
    BlockAllocMgr::PRange none = m->Reserve(0);
    EXPECT_TRUE(none.IsEmpty());
    // A negative amount gives an empty range just as 0 does, and lends nothing.
    EXPECT_TRUE(m->Reserve(-5).IsEmpty());

    BlockAllocMgr::PRange r = m->Reserve(200000);
    // 80,000 reused, then two new blocks of 65,536 (211,072 in all).
    ASSERT_EQ(r.count, 3u);
    EXPECT_EQ(m->GetAllocSize(), 80000u + 2 * kBlock);
    EXPECT_EQ(m->GetFreeSize(), 0u);
    std::vector<unsigned int> sizes;
    {
        // The range is part of the manager's shared list, so its links are walked under the
        // manager's lock; other calls could move nodes in between.
        pz::ThreadSync* sync = m->GetSync(0);
        sync->StartSync();
        BlockAllocMgr::PPosition p = r.first;
        for (unsigned i = 0; i < r.count; ++i, p = BlockAllocMgr::NextInRange(p)) {
            EXPECT_FALSE(p->IsFree());
            sizes.push_back(p->Size());
        }
        sync->StopSync();
    }
    // The range starts with the new blocks and ends with the reused one, the reverse of the order
    // in which they were obtained.
    EXPECT_EQ(sizes, (std::vector<unsigned int>{kBlock, kBlock, 80000}));
    // The range sits at the end, in that order.
    std::vector<std::string> lines = ListLines(*m);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[4].substr(0, lines[4].find(" [ ")), "3. 80000 ( alloc / heap )");
    BlockAllocMgr::PPosition p = r.first;
    for (unsigned i = 0; i < r.count; ++i) {
        // The successor is read before the block is returned: Free moves the node among the sorted
        // free blocks, and following p afterwards would leave the range.
        BlockAllocMgr::PPosition next = BlockAllocMgr::NextInRange(p);
        m->Free(p);
        p = next;
    }
    EXPECT_EQ(m->GetFreeSize(), m->GetAllocSize());
}

TEST_F(BlockAllocTest, ReserveShortfallsRecordTheAllocationError)
{
    BlockAllocMgr* m = Make(kBlock, 100000);
    // The same error record is read after each failure below; every shortfall overwrites the
    // previous one, so it must be checked before the next call.
    pz::Exception* err = pz::Platform::GetLastErrorData();
    ASSERT_NE(err, nullptr);

    // A shortfall is not all or nothing: the block that fits is lent and belongs to the caller,
    // who has to return it, while the error record tells of the rest.
    BlockAllocMgr::PRange r = m->Reserve(200000);
    // One block fits under the ceiling.
    EXPECT_EQ(r.count, 1u);
    EXPECT_EQ(err->m_Type, pz::Exception::eAllocMemory);
    // The three causes are told apart by m_Line: 218 for the ceiling, 223 for a missing list node
    // and 226 for a missing block.
    EXPECT_EQ(err->m_Line, 218u);
    EXPECT_STREQ(err->m_File, "Src/Platform/Src/Alloc/BlockAlloc");
    m->Free(r.first);

    BlockAllocMgr* n = Make();
    {
        ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
        EXPECT_TRUE(n->Reserve(10).IsEmpty());
    }
    EXPECT_EQ(err->m_Line, 223u);
    {
        ScopedHeapFaults faults(ScopedHeapFaults::AtLeast(kBlock));
        EXPECT_TRUE(n->Reserve(10).IsEmpty());
    }
    EXPECT_EQ(err->m_Line, 226u);
    // Neither failed attempt may leave a block or its size behind in the manager.
    EXPECT_EQ(n->GetAllocSize(), 0u);
}

TEST_F(BlockAllocTest, ArenaReserveMakesBlocksReadyInFront)
{
    BlockAllocMgr* m = Make();
    Arena a(m, false);
    EXPECT_EQ(a.Reserve(0), 0u);
    // Two blocks are needed for 100,000, and the result is what was really reserved, 131,072, not
    // what was asked for.
    EXPECT_EQ(a.Reserve(100000), 2 * kBlock);
    EXPECT_EQ(a.GetTotalReservedSize(), 2 * kBlock);
    EXPECT_EQ(a.GetTotalAllocSize(), 0u);
    EXPECT_EQ(a.GetFreeSize(), 2 * kBlock);
    // Read after the reservation: the two full-block requests below must then need no heap at all,
    // neither for blocks nor for nodes.
    long heap = Mem()->GetCurrentAllocSize();
    ASSERT_NE(a.Malloc(kBlock), nullptr);
    ASSERT_NE(a.Malloc(kBlock), nullptr);
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), heap);
    EXPECT_EQ(m->GetAllocSize(), 2 * kBlock);
    EXPECT_EQ(a.GetFreeSize(), 0u);
    a.Free();
    EXPECT_EQ(m->GetFreeSize(), 2 * kBlock);
}

TEST_F(BlockAllocTest, ArenaReserveGivesBackWhatItCannotRecord)
{
    BlockAllocMgr* m = Make();
    // Borrowed and returned so that the manager holds a free block. Without it the first heap
    // request would come from the manager, and the fault would hit the wrong place.
    BlockAllocMgr::PPosition warm = m->Alloc(10);
    m->Free(warm);
    Arena a(m, false);
    pz::Exception* err = pz::Platform::GetLastErrorData();
    {
        // The free block is taken without the heap; the arena's node is the first request.
        ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
        EXPECT_EQ(a.Reserve(10), 0u);
    }
    EXPECT_EQ(err->m_Type, pz::Exception::eAllocMemory);
    EXPECT_EQ(err->m_Line, 592u);
    // The block was already lent when the arena's node failed. It must return to the manager, or
    // it would stay lent with no owner; the free size below shows that it did.
    EXPECT_FALSE(a.HasAllocations());
    EXPECT_EQ(m->GetFreeSize(), kBlock);
    EXPECT_EQ(m->GetAllocSize(), kBlock);
}

TEST_F(BlockAllocTest, ArenaReportListsItsBlocks)
{
    BlockAllocMgr* m = Make(64);
    Arena a(m, false);
    // 40 of 64 bytes leave 24, too few for the 32 that follow. The second block goes in front, so
    // the report names it first.
    ASSERT_NE(a.Malloc(40), nullptr);
    ASSERT_NE(a.Malloc(32), nullptr);
    ScopedCaptureLog log;
    // Starts at 5 to show that the call adds to the total and does not overwrite it: 5 + 32 + 24 =
    // 61. A caller can thus sum over several arenas.
    unsigned long totalFree = 5;
    a.ReportAllocStatus(totalFree);
    EXPECT_EQ(totalFree, 5u + 32 + 24);
    std::vector<std::string> want = {
        "<Platform><pz::BlockAllocMgr::PAllocator::ReportAllocStatus> Total chunks no.: 2 [ BlockAlloc:679 ]",
        "<Platform><pz::BlockAllocMgr::PAllocator::ReportAllocStatus> Block 1: Alloc size: 32 , Free size: 32 [ BlockAlloc:684 ]",
        "<Platform><pz::BlockAllocMgr::PAllocator::ReportAllocStatus> Block 2: Alloc size: 40 , Free size: 24 [ BlockAlloc:684 ]",
        "<Platform><pz::BlockAllocMgr::PAllocator::ReportAllocStatus> Total alloc size: 72 [ BlockAlloc:690 ]",
        "<Platform><pz::BlockAllocMgr::PAllocator::ReportAllocStatus> Total free size: 56 [ BlockAlloc:691 ]",
    };
    ASSERT_EQ(log.lines().size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(Body(log.lines()[i]), want[i]);
        EXPECT_EQ(log.lines()[i].level, pz::Log::eInfo);
    }
}

// ---------------------------------------------------------------------------------------------
// Destruction

TEST_F(BlockAllocTest, DestroyingWithLentBlocksLogsTheLeakAndFreesTheHeap)
{
    long heap = Mem()->GetCurrentAllocSize();
    // Made with new and not with Make, because the test deletes it itself and the fixture would
    // delete it again.
    auto* m = new BlockAllocMgr(nullptr, 0, kBlock, 0);
    BlockAllocMgr::PPosition lent = m->Alloc(10);
    BlockAllocMgr::PPosition given = m->Alloc(70000);
    ASSERT_FALSE(lent.IsNone());
    // One block is returned and one stays lent. Only the lent one is a leak, yet the destructor
    // must free the heap memory of both.
    m->Free(given);
    ScopedCaptureLog log;
    delete m;
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), heap);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, pz::Log::eFatal);
    EXPECT_EQ(Letters(log.lines()[0]), "F/E ");
    EXPECT_EQ(Body(log.lines()[0]), "<Platform><pz::BlockAllocMgr::~BlockAllocMgr> Block allocator leaks detected [ BlockAlloc:88 ]");
}

TEST_F(BlockAllocTest, DestroyingWithEverythingGivenBackIsSilent)
{
    long heap = Mem()->GetCurrentAllocSize();
    auto* m = new BlockAllocMgr(nullptr, 0, kBlock, 0);
    {
        // The braces end the arena before the manager is deleted; otherwise its block would still
        // be lent and the leak message would be logged.
        Arena a(m, false);
        ASSERT_NE(a.Malloc(10), nullptr);
    }
    ScopedCaptureLog log;
    delete m;
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), heap);
}

// ---------------------------------------------------------------------------------------------
// Automatic truncation

std::atomic<int64> g_BlockAllocNow{0};
// Replaces the timers' clock. The value is atomic because a test thread advances it while other
// threads may read it.
int64 BlockAllocTestClock() { return g_BlockAllocNow.load(); }

// Runs the timer tests on a clock that moves only when a test advances it, so that a period of one
// second passes without waiting and the moment before it can be checked too.
class BlockAllocAutoTruncTest : public BlockAllocTest {
protected:
    void SetUp() override
    {
        BlockAllocTest::SetUp();
        // Set anew for every test, so the time advanced by one does not carry over into the next.
        g_BlockAllocNow = 2000000000000000;
        pz::MultiTimer::SetNowFunc(&BlockAllocTestClock);
    }
    void TearDown() override
    {
        // The managers and their timers go while the test clock is still in place; none of them
        // sees the jump back to the real time.
        BlockAllocTest::TearDown();
        pz::MultiTimer::SetNowFunc(nullptr);
    }
    // The clock counts microseconds: 999 ms adds 999,000.
    static void AdvanceMs(int64 ms) { g_BlockAllocNow += ms * 1000; }
};

TEST_F(BlockAllocAutoTruncTest, TimerStartsAtTheNextAllocAndTruncatesEverySecond)
{
    BlockAllocMgr* m = Make();
    // A ratio of 0 and a minimum of 0 let every free block go at each run.
    ASSERT_TRUE(m->StartAutoTrunc(0.0f, 0));
    pz::MultiTimer* bck = pz::Platform::GetBckTimer(false);
    ASSERT_NE(bck, nullptr);
    EXPECT_NE(bck->GetPeriod(), pz::Timer::kStopped);
    // The background timer is running but has nothing registered yet: starting the truncation only
    // prepares it, and the next Alloc registers it.
    EXPECT_TRUE(bck->IsIdle());

    BlockAllocMgr::PPosition a = m->Alloc(10);
    EXPECT_FALSE(bck->IsIdle());
    BlockAllocMgr::PPosition b = m->Alloc(10);
    // a stays lent throughout, so the truncation has one block to keep and one to release.
    m->Free(b);
    EXPECT_EQ(m->GetFreeSize(), kBlock);

    // Not due yet.
    AdvanceMs(999);
    bck->TimerEvent();
    EXPECT_EQ(m->GetFreeSize(), kBlock);
    AdvanceMs(1);
    bck->TimerEvent();
    // Waited for and not read at once, since the truncation need not be finished when TimerEvent
    // returns.
    EXPECT_TRUE(qortest::Eventually([&] { return m->GetFreeSize() == 0; }));
    EXPECT_EQ(m->GetAllocSize(), kBlock);
    EXPECT_NE(m->GetLastTruncateStamp(), 0u);

    // Again a second later.
    BlockAllocMgr::PPosition c = m->Alloc(70000);
    m->Free(c);
    AdvanceMs(1000);
    bck->TimerEvent();
    EXPECT_TRUE(qortest::Eventually([&] { return m->GetFreeSize() == 0; }));
    m->Free(a);
}

TEST_F(BlockAllocAutoTruncTest, TimerUsesItsRatioAndMinimum)
{
    BlockAllocMgr* m = Make();
    ASSERT_TRUE(m->StartAutoTrunc(0.5f, 2 * kBlock));
    pz::MultiTimer* bck = pz::Platform::GetBckTimer(false);
    std::vector<BlockAllocMgr::PPosition> p;
    for (int i = 0; i < 4; ++i)
        p.push_back(m->Alloc(10));
    m->Free(p[1]);
    m->Free(p[2]);
    m->Free(p[3]);
    // 4 blocks held, 1 lent: free / lent = 3 > 0.5; keep 0.5 × 65,536, never below 2 blocks held.
    AdvanceMs(1000);
    bck->TimerEvent();
    // The ratio allows 32,768 free, which alone would release all three blocks. Only 262,144 -
    // 131,072 = 131,072 lie above the minimum, so two go and one free block stays.
    EXPECT_TRUE(qortest::Eventually([&] { return m->GetAllocSize() == 2 * kBlock; }));
    EXPECT_EQ(m->GetFreeSize(), kBlock);
    m->Free(p[0]);
}

TEST_F(BlockAllocAutoTruncTest, ReplacingTheTimerLeavesOneRegistration)
{
    BlockAllocMgr* m = Make();
    ASSERT_TRUE(m->StartAutoTrunc(0.0f, 0));
    BlockAllocMgr::PPosition a = m->Alloc(10);
    pz::MultiTimer* bck = pz::Platform::GetBckTimer(false);
    EXPECT_FALSE(bck->IsIdle());
    // Started again while the first timer is registered. A registration left behind would keep the
    // background timer from being idle in the check below.
    ASSERT_TRUE(m->StartAutoTrunc(0.0f, 0));
    // The old timer went with its registration; the new one waits for the next Alloc.
    EXPECT_TRUE(bck->IsIdle());
    BlockAllocMgr::PPosition b = m->Alloc(10);
    EXPECT_FALSE(bck->IsIdle());
    m->Free(b);
    AdvanceMs(1000);
    bck->TimerEvent();
    EXPECT_TRUE(qortest::Eventually([&] { return m->GetFreeSize() == 0; }));
    m->Free(a);
}

TEST_F(BlockAllocAutoTruncTest, DestroyingTheManagerUnregistersItsTimer)
{
    auto* m = new BlockAllocMgr(nullptr, 0, kBlock, 0);
    // The Alloc after this registers the timer, so the manager is deleted with a live registration
    // that its destructor has to remove.
    ASSERT_TRUE(m->StartAutoTrunc(0.0f, 0));
    BlockAllocMgr::PPosition a = m->Alloc(10);
    m->Free(a);
    pz::MultiTimer* bck = pz::Platform::GetBckTimer(false);
    EXPECT_FALSE(bck->IsIdle());
    delete m;
    EXPECT_TRUE(bck->IsIdle());
    AdvanceMs(5000);
    // A tick long after the period must find nothing to run: the timer's target no longer exists.
    bck->TimerEvent();
}

// Disabled until the multi-timer's tick copes with a timer removed at its cursor while the tick
// has let go of its lock to release its hold on that timer: the tick then steps past the removed
// timer's successor, or past the end of the list when it was the only one.
TEST_F(BlockAllocAutoTruncTest, ConcurrentTicksWhileTheManagerGoesAway)
{
    pz::MultiTimer* bck = pz::Platform::GetBckTimer(true);
    ASSERT_NE(bck, nullptr);
    for (int round = 0; round < 20; ++round) {
        // 1000-byte pieces fit four to a block of 4096, so the 20 requests of each arena below
        // borrow five blocks and return them when it ends.
        auto* m = new BlockAllocMgr(nullptr, 0, 4096, 0);
        ASSERT_TRUE(m->StartAutoTrunc(0.0f, 0));
        std::atomic<bool> stop{false};
        std::thread ticker([&] {
            while (!stop) {
                // A full second passes per tick, so the truncation is due nearly every time and
                // meets the arenas at work.
                AdvanceMs(1000);
                bck->TimerEvent();
            }
        });
        for (int i = 0; i < 50; ++i) {
            Arena a(m, false);
            for (int j = 0; j < 20; ++j)
                EXPECT_NE(a.Malloc(1000), nullptr);
        }
        if (round % 2) {
            // In odd rounds the timer is also replaced while ticks are running, not only removed
            // with the manager.
            EXPECT_TRUE(m->StartAutoTrunc(0.0f, 0));
        }
        delete m;
        // The ticker is stopped only after the manager is deleted, so ticks overlap the
        // destructor. The join has to come before stop leaves its scope, as the thread reads it by
        // reference.
        stop = true;
        ticker.join();
    }
}

TEST(BlockAllocShutDown, AutoTruncationOnThePlatformsManagerSurvivesTheShutDownOrder)
{
    // Without the fixture, the test starts and ends the platform itself, since the shut-down is
    // what it examines.
    ASSERT_TRUE(pz::Platform::Initialize(false));
    BlockAllocMgr* m = pz::Platform::GetBlockAllocMgr();
    ASSERT_TRUE(m->StartAutoTrunc(0.3f, 0));
    {
        // The request registers the truncation timer, and the braces return the block before the
        // shut-down begins.
        Arena a(false);
        ASSERT_NE(a.Malloc(10), nullptr);
    }
    // The background timer goes before the manager, and the truncation timer before both.
    std::string leak;
    {
        // The leak report comes out while the platform goes down, so it is taken from Qt's
        // messages by a capture that outlives the platform.
        qortest::ScopedQtMessages qt;
        pz::Platform::Uninitialize(false);
        for (const auto& msg : qt.messages())
            if (msg.text.find("<MEMORY REPORT>") != std::string::npos)
                leak = msg.text;
    }
    EXPECT_EQ(pz::Platform::GetPlatformDataPtr(), nullptr);
    EXPECT_EQ(leak, "<MEMORY REPORT> TOTAL leaks : 0 bytes [ MemMgrP:1359 ]");
}

// ---------------------------------------------------------------------------------------------
// Threads

TEST_F(BlockAllocTest, ArenasOfManyThreadsShareOneManager)
{
    BlockAllocMgr* m = Make(4096);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([m, t, &failures] {
            for (int round = 0; round < 200; ++round) {
                // The selector is declared after the arena and so ends first, while the arena it
                // refers to still exists. Ending it frees the auto-free arena, which returns the
                // round's blocks.
                Arena a(m, true);
                Selector s(&a);
                for (int i = 0; i < 30; ++i) {
                    // Sizes run from 1 up to 1778, at i = 29, t = 5 and round = 199, so each
                    // request fits in one block of 4096 and several blocks are needed per round.
                    unsigned size = static_cast<unsigned>((i * 37 + t * 101 + round) % 6000 + 1);
                    unsigned char* p = static_cast<unsigned char*>(pz::Platform::BlockAlloc(size));
                    if (!p) {
                        ++failures;
                        // Counted and skipped: the memset below would write through null. The
                        // atomic counter is checked once all threads are done.
                        continue;
                    }
                    // Fills the whole request, so the thread touches all memory it was given; none
                    // of it may belong to another thread at that time.
                    std::memset(p, t, size);
                }
                // Some rounds truncate from the working threads too, while this thread's own arena
                // still has blocks lent to it.
                if (round % 50 == 0)
                    m->TruncateEx(0.3, 0);
                if (round % 70 == 0)
                    a.Reserve(10000);
            }
        });
    }
    std::thread truncator([m] {
        for (int i = 0; i < 100; ++i) {
            // A ratio of 0 releases all free heap blocks, so blocks returned by one arena may
            // vanish just as another looks for one to reuse.
            m->TruncateEx(0.0, 0);
            (void)m->GetFreeSize();
            std::this_thread::yield();
        }
    });
    for (std::thread& th : threads)
        th.join();
    truncator.join();
    EXPECT_EQ(failures.load(), 0);
    // With all threads joined, the two reads cannot be split by a change. Equal figures mean that
    // every block was returned, and Truncate can then bring the manager down to 0.
    EXPECT_EQ(m->GetFreeSize(), m->GetAllocSize());
    m->Truncate();
    EXPECT_EQ(m->GetAllocSize(), 0u);
}

} // namespace

} // namespace BlockAlloc_test
} // namespace
