/*
 * Checks the record that the platform keeps for each thread: when it is made, which collection
 * lists it, and how its working buffer is lent. Guard borrows one half or the whole buffer and
 * marks the loan in the record's flags until it is released; auto_thread_buff_ptr builds on this
 * and falls back to the heap. Much of it runs through OnFreshThread, because the default sizes and
 * creation on first use can only be seen on a thread without a record. Rec reads the calling
 * thread's record, so it has to be called on the thread under test.
 */
#include <Platform/IO/Log.h>
#include <Platform/Utils/PlatformThreadData.h>
#include <Platform/Utils/auto_thread_buff_ptr.h>
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <cstring>
#include <optional>
#include <string>
#include <thread>

namespace {
namespace PlatformThreadData_test {

namespace {

// The platform's worker pool: its threads are the engine threads a fresh platform has.
constexpr unsigned kPoolWorkers = 5;

using pz::Platform;
using Guard = Platform::PThreadWorkBuffPtr;

Platform::PThreadData* Rec()
{
    // With false the lookup does not create a record, so a null result means that none exists yet;
    // passing true would destroy the very state the tests ask about.
    return Platform::GetThreadDataPtr(false);
}

uint64 Self()
{
    // Thread ids serve as keys in the collections, so the cast has to give the same 64-bit number
    // that the platform stores.
    return static_cast<uint64>(pthread_self());
}

// The record a collection holds for a thread, or null.
Platform::PThreadData* HeldBy(Platform::PThreadsCollection* coll, uint64 id)
{
    Platform::PThreadData* found = nullptr;
    // Looks through the entries by key instead of asking for the record directly, so that a test
    // sees what the collection itself holds.
    coll->ForEach([&](uint64 key, Platform::PThreadData* rec) {
        if (key == id)
            found = rec;
    });
    return found;
}

// Runs f on a thread that has never touched the platform. Its record is dropped afterwards, since
// a later thread may get the same id and would then find the old entry in the collection.
template <class F> void OnFreshThread(F f)
{
    // The join makes it fine for f to capture locals of the caller by reference. A failed ASSERT
    // returns from f alone, so the record is still dropped, and it must be dropped on this thread
    // because the call acts on its own caller.
    std::thread([&] {
        f();
        Platform::DestroyThreadData();
    }).join();
}

class ThreadRecord : public qortest::PlatformTest {};
class ThreadWorkBuffer : public qortest::PlatformTest {};

// ---------------------------------------------------------------------------------------------
// Records and collections

TEST_F(ThreadRecord, MainThreadHasItsOwnRecordOutsideTheCollections)
{
    Platform::PThreadData* main = Rec();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main, Platform::PThreadsCollection::m_mainThreadData);
    EXPECT_EQ(main->m_pOwner, Platform::GetPlatformData());
    EXPECT_EQ(main->m_nWorkBuffSize, 524288u);
    // The size query depends on whether half or the whole is wanted: the main thread's 524288
    // bytes give halves of 262144, four times what other threads get.
    EXPECT_EQ(Guard::WorkBuffPtrSize(false), 524288u);
    EXPECT_EQ(Guard::WorkBuffPtrSize(true), 262144u);
    // The main record is reached through its own static pointer, so it must not be counted here;
    // the engine threads are just the pool's workers.
    EXPECT_EQ(Platform::GetPlatformData()->m_pAttachedThreads->Count(), 0u);
    EXPECT_EQ(Platform::GetPlatformData()->m_pEngineThreads->Count(), kPoolWorkers);
}

TEST_F(ThreadRecord, CreateThreadDataTwiceMakesOneRecord)
{
    OnFreshThread([] {
        Platform::PPlatformData* data = Platform::GetPlatformData();
        // The second argument asks for the main thread's record; the third chooses the attached
        // collection when true and the engine collection when false.
        ASSERT_TRUE(Platform::CreateThreadData(data, false, true));
        Platform::PThreadData* first = Rec();
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(Platform::CreateThreadData(data, false, true));
        // Asks for an engine record although an attached one exists. The thread must not end up in
        // both collections, so the counts below stay at one and five.
        EXPECT_TRUE(Platform::CreateThreadData(data, false, false)) << "an existing record is kept as it is";
        EXPECT_EQ(Rec(), first);
        EXPECT_EQ(data->m_pAttachedThreads->Count(), 1u);
        EXPECT_EQ(HeldBy(data->m_pAttachedThreads, Self()), first);
        EXPECT_EQ(data->m_pEngineThreads->Count(), kPoolWorkers);
    });
    Platform::PThreadData* main = Rec();
    EXPECT_TRUE(Platform::CreateThreadData(Platform::GetPlatformData(), true, false));
    EXPECT_EQ(Rec(), main);
}

// One way of getting a record made. The function takes no arguments and captures nothing, so the
// same entry can run on any thread.
struct RecordMaker {
    const char* name;
    void (*make)();
    bool attached; // else an engine thread's record
};

class ThreadRecordCollections : public qortest::PlatformTest, public ::testing::WithParamInterface<RecordMaker> {};

TEST_P(ThreadRecordCollections, RecordIsListedUntilDestroyed)
{
    OnFreshThread([] {
        Platform::PPlatformData* data = Platform::GetPlatformData();
        GetParam().make();
        Platform::PThreadData* rec = Rec();
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->m_pOwner, data);
        // The record must be in the collection that fits the case and absent from the other, so
        // both are looked up for each maker.
        EXPECT_EQ(HeldBy(data->m_pAttachedThreads, Self()), GetParam().attached ? rec : nullptr);
        EXPECT_EQ(HeldBy(data->m_pEngineThreads, Self()), GetParam().attached ? nullptr : rec);

        Platform::DestroyThreadData();
        // Destroying clears the thread's own pointer as well as the listing. A leftover pointer
        // would hand out freed memory on the next use.
        EXPECT_EQ(Rec(), nullptr);
        EXPECT_EQ(data->m_pAttachedThreads->Count(), 0u);
        // Back to the workers alone, also for the EngineThread case, whose record was listed
        // beside theirs.
        EXPECT_EQ(data->m_pEngineThreads->Count(), kPoolWorkers);
    });
}

// Six of the makers are ordinary calls that create an attached record as a side effect. The last
// one asks for an engine record explicitly, which is why it is the one with false.
INSTANTIATE_TEST_SUITE_P(
    Makers, ThreadRecordCollections,
    ::testing::Values(
        RecordMaker{"LastError", [] { Platform::GetLastErrorData(); }, true},
        RecordMaker{"BlockAllocSelector", [] { Platform::SetCurrentBlockAlloc(nullptr); }, true},
        RecordMaker{"Fiber", [] { Platform::GetThreadCurrentFiber(); }, true},
        RecordMaker{"WorkBuffer",
                    [] {
                        void* p;
                        Guard g(p, false);
                    },
                    true},
        RecordMaker{"WorkBuffSize", [] { Platform::AllocThreadWorkingBuff(64); }, true},
        RecordMaker{"FunctionName", [] { pz::ConvertFuncName("void f()", "f"); }, true},
        RecordMaker{"EngineThread", [] { Platform::CreateThreadData(Platform::GetPlatformData(), false, false); },
                    false}),
    [](const ::testing::TestParamInfo<RecordMaker>& info) { return std::string(info.param.name); });

TEST_F(ThreadRecord, DestroyedRecordIsReplacedByAFreshOneOnNextUse)
{
    OnFreshThread([] {
        Platform::PPlatformData* data = Platform::GetPlatformData();
        // Leaves an error and a buffer behind, so that the checks on the new record can tell a
        // fresh one from one that was reused.
        Platform::GetLastErrorData()->Set(5, pz::Exception::eFileRead, 10, "a/f.cpp", "old");
        ASSERT_TRUE(Platform::AllocThreadWorkingBuff(100));
        Platform::DestroyThreadData();
        EXPECT_EQ(Rec(), nullptr);
        EXPECT_EQ(HeldBy(data->m_pAttachedThreads, Self()), nullptr);

        pz::Exception* fresh = Platform::GetLastErrorData();
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->m_Type, pz::Exception::eNoError);
        EXPECT_EQ(fresh->m_SysErr, 0);
        EXPECT_EQ(fresh->m_Line, 0u);
        EXPECT_STREQ(fresh->m_File, "");
        EXPECT_STREQ(reinterpret_cast<const char*>(fresh->m_Details), "");
        // Asking for the last error made the record but no buffer: that waits for a first borrow
        // or an explicit allocation.
        EXPECT_EQ(Rec()->m_nWorkBuffSize, 0u);
        EXPECT_EQ(Rec()->m_pWorkBuff, nullptr);
        EXPECT_EQ(HeldBy(data->m_pAttachedThreads, Self()), Rec());
    });
}

TEST_F(ThreadRecord, FiberIsHeldUntilReplacedOrTheRecordGoes)
{
    OnFreshThread([] {
        // These are used for their addresses only. The pointers are never followed as fibers, and
        // the custom deleter counts releases instead of freeing anything.
        static char tokens[2];
        int released = 0;
        auto make = [&](int i) {
            return pz::shared_ptr<pz::Fiber>(reinterpret_cast<pz::Fiber*>(&tokens[i]), [&](pz::Fiber*) { ++released; });
        };
        EXPECT_FALSE(Platform::GetThreadCurrentFiber());
        Platform::SetThreadCurrentFiber(make(0));
        // The record holds the one remaining reference, as the pointer made here was a temporary,
        // so a count of 0 shows that the fiber is kept alive by the record.
        EXPECT_EQ(released, 0);
        EXPECT_EQ(Platform::GetThreadCurrentFiber().get(), reinterpret_cast<pz::Fiber*>(&tokens[0]));
        Platform::SetThreadCurrentFiber(make(1));
        EXPECT_EQ(released, 1) << "the old fiber is released when replaced";
        // Done here and not left to OnFreshThread, because the deleter counts into a local
        // variable that is gone once this lambda returns.
        Platform::DestroyThreadData();
        EXPECT_EQ(released, 2) << "the record releases its fiber";
    });
}

// ---------------------------------------------------------------------------------------------
// Working buffer

TEST_F(ThreadWorkBuffer, FreshThreadGetsTheDefaultBufferOnFirstBorrow)
{
    OnFreshThread([] {
        ASSERT_EQ(Rec(), nullptr);
        // Without a record the query answers with what a first borrow would give: 131072 bytes, or
        // 65536 for a half.
        EXPECT_EQ(Guard::WorkBuffPtrSize(true), 65536u);
        EXPECT_EQ(Guard::WorkBuffPtrSize(false), 131072u);
        EXPECT_EQ(Rec(), nullptr) << "asking the size makes no record";

        void* p = nullptr;
        // The guard writes the address through its first argument, and this first borrow creates
        // both the record and the buffer.
        Guard guard(p, true);
        ASSERT_NE(Rec(), nullptr);
        EXPECT_EQ(Rec()->m_nWorkBuffSize, 131072u);
        EXPECT_EQ(p, Rec()->m_pWorkBuff);
        // Bit 0 of the mask stands for the first half and bit 1 for the second, so a whole loan is
        // 3.
        EXPECT_EQ(guard.GetMask(), 1u);
        EXPECT_EQ(Guard::WorkBuffPtrSize(true), 65536u);
        std::memset(p, 0xA5, 65536);
    });
}

struct BufferOwner {
    const char* name;
    bool freshThread;
    unsigned long size; // the buffer the borrowers share
};

class ThreadWorkBufferLending : public qortest::PlatformTest, public ::testing::WithParamInterface<BufferOwner> {
protected:
    template <class F> void Run(F f)
    {
        // The main thread already has its record and buffer, so f can run directly; the fresh case
        // starts with neither.
        if (GetParam().freshThread)
            OnFreshThread(f);
        else
            f();
    }
};

TEST_P(ThreadWorkBufferLending, TwoHalvesOrOneWholeAtATime)
{
    const unsigned long size = GetParam().size;
    Run([size] {
        void* first = nullptr;
        void* second = nullptr;
        // Kept in optionals so that the test can end one loan at a time, in an order of its
        // choosing.
        std::optional<Guard> a, b;
        a.emplace(first, true);
        b.emplace(second, true);
        // Read after the borrows, because a fresh thread has no record to read from before them.
        unsigned char* start = static_cast<unsigned char*>(Rec()->m_pWorkBuff);
        ASSERT_EQ(Rec()->m_nWorkBuffSize, size);
        EXPECT_EQ(first, start);
        // The halves lie next to each other: the second begins at 65536 for a fresh thread and at
        // 262144 for the main thread.
        EXPECT_EQ(second, start + size / 2);
        EXPECT_EQ(a->GetMask(), 1u);
        EXPECT_EQ(b->GetMask(), 2u);
        std::memset(second, 0x5A, size / 2);
        {
            // Starts out non-null, so a null afterwards must have been written by the guard that
            // got nothing.
            void* third = first;
            Guard c(third, true);
            EXPECT_EQ(third, nullptr);
            EXPECT_EQ(c.GetMask(), 0u);
        }
        EXPECT_EQ(Rec()->m_nLendFlags, 3u) << "a guard that lent nothing releases nothing";

        a.reset();
        EXPECT_EQ(Rec()->m_nLendFlags, 2u) << "releasing the first half frees only bit 0";
        {
            void* whole = start;
            // A whole loan needs both bits free. Bit 1 is still set, so it is refused, and bit 0
            // must remain free for the next borrow.
            Guard w(whole, false);
            EXPECT_EQ(whole, nullptr) << "the second half is still out";
            void* again = nullptr;
            Guard h(again, true);
            EXPECT_EQ(again, start) << "the free first half is lent again";
        }
        b.reset();
        EXPECT_EQ(Rec()->m_nLendFlags, 0u);

        void* whole = nullptr;
        Guard w(whole, false);
        EXPECT_EQ(whole, start);
        EXPECT_EQ(w.GetMask(), 3u);
        // Again a non-null start value, this time for a half refused because both bits are taken.
        void* half = start;
        Guard h(half, true);
        EXPECT_EQ(half, nullptr) << "the whole buffer is out";
    });
}

INSTANTIATE_TEST_SUITE_P(Owners, ThreadWorkBufferLending,
                         ::testing::Values(BufferOwner{"FreshThread", true, 131072},
                                           BufferOwner{"MainThread", false, 524288}),
                         [](const ::testing::TestParamInfo<BufferOwner>& info) { return std::string(info.param.name); });

TEST_F(ThreadWorkBuffer, MovedGuardsReleaseWhatTheyThenHold)
{
    OnFreshThread([] {
        void* p1 = nullptr;
        void* p2 = nullptr;
        Guard a(p1, true);
        Guard b(p2, true);
        {
            // Moving hands over the mask and leaves the source at 0, so the loan ends once, when
            // taken goes out of scope, and not a second time with a.
            Guard taken(std::move(a));
            EXPECT_EQ(taken.GetMask(), 1u);
            EXPECT_EQ(a.GetMask(), 0u);
        }
        EXPECT_EQ(Rec()->m_nLendFlags, 2u) << "the guard that took the first half released it";

        Guard empty;
        EXPECT_EQ(empty.GetMask(), 0u);
        empty = std::move(b);
        EXPECT_EQ(empty.GetMask(), 2u);
        EXPECT_EQ(b.GetMask(), 0u);

        // Assignment swaps, so each side releases what it holds afterwards.
        void* p3 = nullptr;
        std::optional<Guard> first;
        first.emplace(p3, true);
        // The first half was given back by taken, so this borrow gets the same address as the very
        // first one.
        ASSERT_EQ(p3, p1);
        *first = std::move(empty);
        EXPECT_EQ(first->GetMask(), 2u);
        EXPECT_EQ(empty.GetMask(), 1u);
        first.reset();
        // After the swap first holds mask 2 and empty holds 1. Resetting first clears bit 1, so
        // the flags go from 3 to 1, and bit 0 stays lent through empty.
        EXPECT_EQ(Rec()->m_nLendFlags, 1u);
    });
}

struct SizeCase {
    unsigned request;
    unsigned long size; // rounded down to 4, then up to 32
};

class ThreadWorkBuffSizes : public qortest::PlatformTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ThreadWorkBuffSizes, FreshThreadGetsTheRoundedSize)
{
    OnFreshThread([] {
        // Succeeds even when the rounded size is 0: the record is made, but it has no buffer.
        EXPECT_TRUE(Platform::AllocThreadWorkingBuff(GetParam().request));
        ASSERT_NE(Rec(), nullptr);
        EXPECT_EQ(Rec()->m_nWorkBuffSize, GetParam().size);
        EXPECT_EQ(Rec()->m_pWorkBuff != nullptr, GetParam().size != 0);
        if (Rec()->m_pWorkBuff)
            std::memset(Rec()->m_pWorkBuff, 0, GetParam().size);
    });
}

// Rounding runs in two steps. 3 drops to 0 and stays there; 35 drops to 32 and stays; 36 is
// already a multiple of 4 and goes up to 64; 100 goes up to 128.
INSTANTIATE_TEST_SUITE_P(Requests, ThreadWorkBuffSizes,
                         ::testing::Values(SizeCase{0, 0}, SizeCase{3, 0}, SizeCase{4, 32}, SizeCase{31, 32},
                                           SizeCase{32, 32}, SizeCase{35, 32}, SizeCase{36, 64},
                                           SizeCase{100, 128}, SizeCase{524288, 524288}));

TEST_F(ThreadWorkBuffer, AllocThreadWorkingBuffNeverShrinks)
{
    OnFreshThread([] {
        // 100 becomes 128, the size that the following requests are measured against.
        ASSERT_TRUE(Platform::AllocThreadWorkingBuff(100));
        void* buff = Rec()->m_pWorkBuff;
        for (unsigned smaller : {3u, 64u, 128u}) {
            EXPECT_TRUE(Platform::AllocThreadWorkingBuff(smaller)) << smaller;
            EXPECT_EQ(Rec()->m_pWorkBuff, buff) << smaller;
            EXPECT_EQ(Rec()->m_nWorkBuffSize, 128u) << smaller;
        }
        EXPECT_TRUE(Platform::AllocThreadWorkingBuff(131)) << "rounds down to 128 first";
        EXPECT_EQ(Rec()->m_pWorkBuff, buff);
        EXPECT_TRUE(Platform::AllocThreadWorkingBuff(132));
        // 132 is a multiple of 4, so it is not cut down to 128 as 131 was; the next multiple of 32
        // is 160.
        EXPECT_EQ(Rec()->m_nWorkBuffSize, 160u);
    });
}

TEST_F(ThreadWorkBuffer, LentBufferIsNotResized)
{
    for (bool half : {true, false}) {
        OnFreshThread([half] {
            void* p = nullptr;
            std::optional<Guard> g;
            g.emplace(p, half);
            void* buff = Rec()->m_pWorkBuff;
            // Growing could move the buffer while p still points into it, so the request must fail
            // and leave address, size and loan flags as they were.
            EXPECT_FALSE(Platform::AllocThreadWorkingBuff(200000)) << "half " << half;
            EXPECT_EQ(Rec()->m_pWorkBuff, buff);
            EXPECT_EQ(Rec()->m_nWorkBuffSize, 131072u);
            EXPECT_EQ(Rec()->m_nLendFlags, half ? 1u : 3u);
            EXPECT_TRUE(Platform::AllocThreadWorkingBuff(131072)) << "a size it already has is no resize";

            g.reset();
            // The same request goes through once the loan has ended. 200000 is a multiple of 32,
            // so it is not rounded, and its halves are 100000 bytes apart.
            EXPECT_TRUE(Platform::AllocThreadWorkingBuff(200000));
            EXPECT_EQ(Rec()->m_nWorkBuffSize, 200000u);
            void* second = nullptr;
            void* first = nullptr;
            Guard g1(first, true), g2(second, true);
            EXPECT_EQ(static_cast<unsigned char*>(second) - static_cast<unsigned char*>(first), 100000);
        });
    }
}

TEST_F(ThreadWorkBuffer, FailedResizeLeavesTheThreadWithoutABuffer)
{
    OnFreshThread([] {
        qortest::ScopedQtMessages quiet; // the heap's failure path logs
        {
            // Refuses just the large requests, so the smaller ones for the record itself still
            // succeed and the buffer is what fails.
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(131072));
            void* p = Rec();
            Guard g(p, true);
            EXPECT_EQ(p, nullptr);
            EXPECT_EQ(g.GetMask(), 0u);
            ASSERT_NE(Rec(), nullptr);
            // The failed borrow still leaves a record behind, with size 0 and no loan marked, so
            // the guard has nothing to release.
            EXPECT_EQ(Rec()->m_nWorkBuffSize, 0u);
            EXPECT_EQ(Rec()->m_nLendFlags, 0u);
            EXPECT_GE(faults.Refused(), 1u);
        }

        // 128 bytes are far below the refused size, so this works and gives the next borrow a
        // buffer that it has to enlarge.
        ASSERT_TRUE(Platform::AllocThreadWorkingBuff(100));
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(131072));
            void* p = Rec();
            Guard g(p, false);
            EXPECT_EQ(p, nullptr);
            EXPECT_EQ(Rec()->m_nWorkBuffSize, 0u) << "the small buffer is gone too";
            // A failed growth does not fall back to the old buffer. Code that prepared a smaller
            // one cannot count on it after a borrow that came back null.
            EXPECT_EQ(Rec()->m_pWorkBuff, nullptr);
            // With no buffer present the query gives the default again, not 0, so its answer is no
            // proof that a buffer exists.
            EXPECT_EQ(Guard::WorkBuffPtrSize(false), 131072u);

            EXPECT_FALSE(Platform::AllocThreadWorkingBuff(200000));
            EXPECT_EQ(Rec()->m_nWorkBuffSize, 0u);
        }

        void* p = nullptr;
        // The refusals ended with the scope above, and the earlier failure is not remembered: a
        // full default buffer is made.
        Guard g(p, true);
        EXPECT_NE(p, nullptr) << "the next borrow tries again";
        EXPECT_EQ(Rec()->m_nWorkBuffSize, 131072u);
    });
}

// ---------------------------------------------------------------------------------------------
// auto_thread_buff_ptr

struct AutoCase {
    const char* name;
    unsigned long bytes;
    int halvesOut;  // halves lent by other guards first
    long offset;    // from the buffer start; -1: a heap block
};

class AutoThreadBuff : public qortest::PlatformTest, public ::testing::WithParamInterface<AutoCase> {};

TEST_P(AutoThreadBuff, BorrowsOrFallsBackToTheHeap)
{
    OnFreshThread([] {
        const AutoCase& c = GetParam();
        pz::MemMgr* mem = Platform::GetPlatformData()->m_pMemMgr;
        std::optional<Guard> out[2];
        // Takes halves beforehand: one leaves the second half free, two leave nothing. These
        // guards stay alive past the buffer under test.
        for (int i = 0; i < c.halvesOut; ++i) {
            void* p = nullptr;
            out[i].emplace(p, true);
        }
        // The record and its collection entry exist before the figure is taken: only the
        // buffer's own growth is measured.
        Platform::GetThreadDataPtr(true);
        // Remembered so that the end of the test can tell the tested object's own loan from those
        // of the guards above.
        unsigned flags = Rec() ? Rec()->m_nLendFlags : 0;
        long heapBefore = mem->GetCurrentAllocSize();
        {
            pz::auto_thread_buff_ptr<unsigned char> buff(c.bytes);
            ASSERT_NE(buff.get(), nullptr);
            std::memset(buff.get(), 0x3C, c.bytes);
            EXPECT_EQ(buff.IsBorrowed(), c.offset >= 0);
            if (c.offset >= 0) {
                EXPECT_EQ(buff.get() - static_cast<unsigned char*>(Rec()->m_pWorkBuff), c.offset);
                // When no half was out, this borrow is the one that creates the 131072-byte
                // buffer; otherwise the buffer was already counted in the earlier figure.
                EXPECT_EQ(mem->GetCurrentAllocSize(), heapBefore + (c.halvesOut ? 0 : 131072));
            } else {
                EXPECT_GE(mem->GetCurrentAllocSize(), heapBefore + static_cast<long>(c.bytes));
            }
            // Taken again while the object is alive, so the check after the scope measures what
            // its end gives back.
            heapBefore = mem->GetCurrentAllocSize();
        }
        EXPECT_EQ(Rec() ? Rec()->m_nLendFlags : 0u, flags);
        // The end of a loan frees no memory, since the thread keeps its buffer; a heap block is
        // returned with its full size.
        EXPECT_EQ(mem->GetCurrentAllocSize(), heapBefore - (c.offset >= 0 ? 0 : static_cast<long>(c.bytes)));
    });
}

// Up to 65536 bytes a half is enough, up to 131072 the whole is needed, and 131073 fits neither.
// With the first half out, 1000 bytes move to offset 65536, but 65537 bytes need the whole and go
// to the heap.
INSTANTIATE_TEST_SUITE_P(
    Sizes, AutoThreadBuff,
    ::testing::Values(AutoCase{"SmallTakesFirstHalf", 1000, 0, 0}, AutoCase{"ExactHalf", 65536, 0, 0},
                      AutoCase{"OverHalfTakesWhole", 65537, 0, 0}, AutoCase{"ExactWhole", 131072, 0, 0},
                      AutoCase{"OverWholeFromHeap", 131073, 0, -1},
                      AutoCase{"SecondHalfWhenFirstIsOut", 1000, 1, 65536},
                      AutoCase{"HeapWhenBothHalvesOut", 1000, 2, -1},
                      AutoCase{"HeapWhenWholeUnavailable", 65537, 1, -1}),
    [](const ::testing::TestParamInfo<AutoCase>& info) { return std::string(info.param.name); });

TEST_F(ThreadWorkBuffer, AutoBufferFallsBackToTheHeapWhenTheResizeFails)
{
    OnFreshThread([] {
        qortest::ScopedQtMessages quiet;
        // The thread buffer of 131072 bytes is refused, while the fallback block of 1000 bytes
        // lies under the limit and can still be had.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(131072));
        pz::auto_thread_buff_ptr<char> buff(1000);
        ASSERT_NE(buff.get(), nullptr);
        EXPECT_FALSE(buff.IsBorrowed());
        std::memset(buff.get(), 1, 1000);
        EXPECT_EQ(Rec()->m_nWorkBuffSize, 0u);
    });
}

TEST(AutoThreadBuffWithoutPlatform, GivesNothing)
{
    // Runs without the fixture, and needs the tests before it to have stopped their platform.
    ASSERT_EQ(Platform::GetPlatformDataPtr(), nullptr);
    pz::auto_thread_buff_ptr<char> buff(100);
    // With no platform the heap fallback gives nothing either, so a caller has to check for null
    // even when it asks for few bytes.
    EXPECT_EQ(buff.get(), nullptr);
    EXPECT_FALSE(buff.IsBorrowed());
    // Even a lookup that may create a record returns null, because there is no platform to own
    // one.
    EXPECT_EQ(Platform::GetThreadDataPtr(true), nullptr);
    EXPECT_EQ(Platform::GetLastErrorData(), nullptr);
}

} // namespace

} // namespace PlatformThreadData_test
} // namespace
