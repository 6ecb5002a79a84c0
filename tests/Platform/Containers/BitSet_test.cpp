/*
 * Checks pz::CBitSet, a set of int32 ids kept as bits in 32-bit words that cover a window from
 * GetLow to GetHigh. Widen extends the window in steps of whole words and Set then marks an id
 * inside it, so the tests widen before they set. They follow the words as the window grows upward
 * or downward, and look at ids outside it, repeated sets and copies. Heap faults show that failed
 * growth or assignment leaves a set as it was.
 */
#include <Platform/Containers/BitSet.h>
#include <Platform/Utils/Exception.h>
#include "support/PlatformFixture.h"
#include <climits>
#include <vector>

namespace {
namespace BitSet_test {

namespace {

using qortest::PlatformTest;
using qortest::ScopedHeapFaults;

class BitSetTest : public PlatformTest {
protected:
    // A set holding ids, its window widened for each in turn.
    static void Fill(pz::CBitSet& s, std::initializer_list<int32> ids)
    {
        // Set refuses an id outside the window, so Widen must come first. It also refuses an id
        // that is already a member, so the ids in the list have to be distinct.
        for (int32 id : ids) {
            ASSERT_TRUE(s.Widen(id)) << id;
            ASSERT_TRUE(s.Set(id)) << id;
        }
    }
    static std::vector<int32> Members(const pz::CBitSet& s)
    {
        std::vector<int32> out;
        int32 id;
        // GetMember counts through the members in ascending order and returns false once the index
        // reaches their number, which ends the loop.
        for (uint32 i = 0; s.GetMember(i, id); ++i)
            out.push_back(id);
        return out;
    }
    // Both bounds are inclusive. The block must be exactly 4 bytes per word, and its size is not
    // asked for when there are no words, as there is no block then.
    static void ExpectWindow(const pz::CBitSet& s, int32 low, int32 high, uint32 words)
    {
        EXPECT_EQ(s.GetLow(), low);
        EXPECT_EQ(s.GetHigh(), high);
        EXPECT_EQ(s.GetWordCount(), words);
        if (words) {
            EXPECT_EQ(pz::MemMgr::Size(s.GetWords()), words * 4u);
        }
    }
};

TEST_F(BitSetTest, EmptySetHasNoWordsAndNoMembers)
{
    pz::CBitSet s;
    EXPECT_TRUE(s.IsEmpty());
    // Without words both bounds are equal, so equal bounds mark an empty window rather than a
    // window of one id.
    EXPECT_EQ(s.GetLow(), s.GetHigh());
    EXPECT_EQ(s.GetWords(), nullptr);
    EXPECT_FALSE(s.Contains(0));
    EXPECT_FALSE(s.Set(0)); // outside the (absent) window
    EXPECT_FALSE(s.Reset(0));
    EXPECT_EQ(s.GetMembersCount(), 0u);
}

TEST_F(BitSetTest, FirstIdTakesOneWordRoundedDownToAMultipleOf32)
{
    // The low bound is rounded toward minus infinity, not toward zero: -1 goes to -32 and -33 to
    // -64. The two extreme ids check that neither bound overflows: the window of INT32_MAX ends
    // exactly there.
    struct Case {
        int32 id, low;
    } cases[] = {
        {0, 0}, {31, 0}, {32, 32}, {45, 32}, {-1, -32}, {-32, -32}, {-33, -64},
        {INT32_MAX, INT32_MAX - 31}, {INT32_MIN, INT32_MIN},
    };
    for (const Case& c : cases) {
        pz::CBitSet s;
        Fill(s, {c.id});
        ExpectWindow(s, c.low, c.low + 31, 1);
        EXPECT_TRUE(s.Contains(c.id)) << c.id;
        // An id's bit is its distance from the low bound: 45 in the window from 32 is bit 13, and
        // -33 in the window from -64 is bit 31.
        EXPECT_EQ(s.GetWords()[0], 1u << (c.id - c.low));
        EXPECT_EQ(Members(s), std::vector<int32>{c.id});
    }
}

TEST_F(BitSetTest, IdAboveTheWindowAddsWordsAtTheEnd)
{
    pz::CBitSet s;
    Fill(s, {5, 40});
    // Id 200 lies in word 6, so seven words are needed and the window ends at 7 * 32 - 1 = 223.
    // Widening sets no bit, which is why the new words are all zero.
    ASSERT_TRUE(s.Widen(200));
    ExpectWindow(s, 0, 223, 7);
    const uint32* w = s.GetWords();
    EXPECT_EQ(w[0], 1u << 5);
    EXPECT_EQ(w[1], 1u << 8);
    for (int i = 2; i < 7; ++i)
        EXPECT_EQ(w[i], 0u) << i;
    EXPECT_TRUE(s.Set(200));
    EXPECT_EQ(Members(s), (std::vector<int32>{5, 40, 200}));
}

TEST_F(BitSetTest, IdBelowTheWindowMovesTheWordsUpAndLowersIt)
{
    pz::CBitSet s;
    // 100 opens the window 96 to 127, and 64 then lowers it to 64, so the set starts with two
    // words.
    Fill(s, {100, 64, 127});
    ExpectWindow(s, 64, 127, 2);
    ASSERT_TRUE(s.Widen(-3));
    // Rounding -3 down gives -32, which puts three new words in front: (127 + 32 + 1) / 32 = 5.
    // The old words move from 0 and 1 to 3 and 4, and the members keep their ids.
    ExpectWindow(s, -32, 127, 5);
    const uint32* w = s.GetWords();
    EXPECT_EQ(w[0], 0u);
    EXPECT_EQ(w[1], 0u);
    EXPECT_EQ(w[2], 0u);
    EXPECT_EQ(w[3], 1u);                       // 64
    EXPECT_EQ(w[4], (1u << 4) | (1u << 31));   // 100, 127
    EXPECT_TRUE(s.Contains(64));
    EXPECT_TRUE(s.Contains(100));
    EXPECT_TRUE(s.Contains(127));
    EXPECT_FALSE(s.Contains(-3));
    EXPECT_TRUE(s.Set(-3));
    EXPECT_EQ(Members(s), (std::vector<int32>{-3, 64, 100, 127}));
    EXPECT_EQ(s.GetMembersCount(), 4u);
}

TEST_F(BitSetTest, IdsOutsideTheWindowAreNeitherMembersNorSettable)
{
    pz::CBitSet s;
    Fill(s, {33});
    // 31 and 64 are the nearest ids on either side of the window 32 to 63. The extremes matter
    // because id minus low would overflow for INT32_MIN in 32-bit arithmetic.
    for (int32 id : {31, 64, -1, INT32_MIN, INT32_MAX}) {
        EXPECT_FALSE(s.Contains(id)) << id;
        EXPECT_FALSE(s.Set(id)) << id;
        EXPECT_FALSE(s.Reset(id)) << id;
    }
    ExpectWindow(s, 32, 63, 1);
    EXPECT_EQ(s.GetMembersCount(), 1u);
    ASSERT_TRUE(s.Widen(40)); // inside already: nothing to do
    ExpectWindow(s, 32, 63, 1);
}

TEST_F(BitSetTest, SettingAMemberTwiceIsRefusedAndResetKeepsTheWindow)
{
    pz::CBitSet s;
    Fill(s, {7, 70});
    EXPECT_FALSE(s.Set(7));
    EXPECT_EQ(s.GetMembersCount(), 2u);
    EXPECT_TRUE(s.Reset(7));
    EXPECT_FALSE(s.Reset(7));
    EXPECT_FALSE(s.Contains(7));
    EXPECT_EQ(s.GetMembersCount(), 1u);
    ExpectWindow(s, 0, 95, 3);
    int32 id = -1;
    // The index counts present members, not positions. With 7 gone, 70 moves to index 0 and index
    // 1 no longer exists.
    EXPECT_FALSE(s.GetMember(1, id));
    ASSERT_TRUE(s.GetMember(0, id));
    EXPECT_EQ(id, 70);
    s.Clear();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.GetMembersCount(), 0u);
}

TEST_F(BitSetTest, AllocateNeededItemsOnlyGrowsAndKeepsTheOldBitsInPlace)
{
    pz::CBitSet s;
    Fill(s, {1, 33});
    const uint32* before = s.GetWords();
    // The set already has two words, so requests up to two do nothing and return false. False
    // therefore does not have to mean a failed allocation.
    for (unsigned n : {0u, 1u, 2u})
        EXPECT_FALSE(s.AllocateNeededItems(n)) << n;
    EXPECT_EQ(s.GetWords(), before);
    ASSERT_TRUE(s.AllocateNeededItems(4));
    EXPECT_EQ(s.GetWordCount(), 4u);
    EXPECT_EQ(pz::MemMgr::Size(s.GetWords()), 16u);
    const uint32* w = s.GetWords();
    EXPECT_EQ(w[0], 1u << 1);
    EXPECT_EQ(w[1], 1u << 1);
    EXPECT_EQ(w[2], 0u);
    EXPECT_EQ(w[3], 0u);
    // The window is the owner's to move.
    EXPECT_EQ(s.GetHigh(), 63);
}

TEST_F(BitSetTest, FailedGrowthLeavesTheSetUnchanged)
{
    long before = Mem()->GetCurrentAllocSize();
    {
        pz::CBitSet empty;
        pz::CBitSet s;
        Fill(s, {40, 50});
        long held = Mem()->GetCurrentAllocSize();
        const uint32* words = s.GetWords();
        // Each call meets a refused first request.
        auto refused = [](auto call) {
            ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
            bool ok = call();
            EXPECT_EQ(faults.Refused(), 1u);
            return ok;
        };
        EXPECT_FALSE(refused([&] { return empty.Widen(3); }));
        EXPECT_TRUE(empty.IsEmpty());
        // 500 would add words at the end and -500 in front, so both directions of growth are
        // tried.
        for (int32 id : {500, -500}) {
            EXPECT_FALSE(refused([&] { return s.Widen(id); })) << id;
            EXPECT_FALSE(s.Contains(id));
        }
        EXPECT_FALSE(refused([&] { return s.AllocateNeededItems(9); }));
        ExpectWindow(s, 32, 63, 1);
        // The same pointer and the same held size show that the old block was neither replaced nor
        // leaked.
        EXPECT_EQ(s.GetWords(), words);
        EXPECT_EQ(Members(s), (std::vector<int32>{40, 50}));
        EXPECT_EQ(Mem()->GetCurrentAllocSize(), held);
    }
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
}

TEST_F(BitSetTest, CopyIsDeep)
{
    pz::CBitSet a;
    Fill(a, {3, 90});
    pz::CBitSet b(a);
    EXPECT_NE(b.GetWords(), a.GetWords());
    ExpectWindow(b, 0, 95, 3);
    EXPECT_EQ(b.GetMembersCount(), 2u);
    ASSERT_TRUE(a.Reset(90));
    EXPECT_TRUE(b.Contains(90));

    pz::CBitSet c;
    Fill(c, {1000});
    // The target's own window around 1000, from 992 to 1023, has to vanish entirely and not be
    // merged with the source's.
    c = b;
    ExpectWindow(c, 0, 95, 3);
    EXPECT_EQ(Members(c), (std::vector<int32>{3, 90}));
    // Self-assignment must not release the words before they have been copied.
    c = c;
    EXPECT_EQ(Members(c), (std::vector<int32>{3, 90}));

    pz::CBitSet empty, copyOfEmpty(empty);
    EXPECT_TRUE(copyOfEmpty.IsEmpty());
    EXPECT_EQ(copyOfEmpty.GetWords(), nullptr);
}

TEST_F(BitSetTest, CopyWithoutMemoryIsAnEmptySetAndReportsTheFailure)
{
    pz::CBitSet a;
    Fill(a, {3, 90});
    pz::CBitSet target;
    Fill(target, {7});
    pz::Platform::GetLastErrorData()->m_Type = pz::Exception::eNoError;
    {
        ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
        // A constructor cannot return a result, so the failure shows in the recorded error and in
        // a set with no words and equal bounds.
        pz::CBitSet b(a);
        EXPECT_EQ(faults.Refused(), 1u);
        EXPECT_TRUE(b.IsEmpty());
        EXPECT_EQ(b.GetWords(), nullptr);
        EXPECT_EQ(b.GetMembersCount(), 0u);
        EXPECT_EQ(b.GetLow(), b.GetHigh());
        EXPECT_FALSE(b.Contains(3));
        EXPECT_EQ(pz::Platform::GetLastErrorData()->m_Type, pz::Exception::eAllocMemory);
    }
    {
        ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
        // Assign reports the failure by its result. The assignment operator below does not, but
        // with both the target keeps its old member and window.
        EXPECT_FALSE(target.Assign(a));
    }
    {
        ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
        target = a;
    }
    EXPECT_EQ(Members(target), std::vector<int32>{7});
    ExpectWindow(target, 0, 31, 1);
    // The failed copy is usable afterwards.
    pz::CBitSet b(a);
    EXPECT_EQ(Members(b), (std::vector<int32>{3, 90}));
}

} // namespace

} // namespace BitSet_test
} // namespace
