#include <Platform/STL/stl_hash_map.h>
#include "support/PlatformFixture.h"
#include <algorithm>
#include <vector>

namespace {
namespace HashMap_test {

namespace {

using qortest::PlatformTest;

using IntMap = pz::shash_map<int32, int32>;

// A key that records which objects each comparison touched, to see the slots a lookup visits.
struct ProbeKey {
    uint32 v = 0;
    ProbeKey() = default;
    ProbeKey(uint32 x) : v(x) {}
    static std::vector<const ProbeKey*> touched;
};
std::vector<const ProbeKey*> ProbeKey::touched;
bool operator==(const ProbeKey& a, const ProbeKey& b)
{
    ProbeKey::touched.push_back(&a);
    ProbeKey::touched.push_back(&b);
    return a.v == b.v;
}
struct ProbeKeyHash {
    uint64 operator()(const ProbeKey& k) const { return k.v; }
};
using ProbeMap = pz::shash_map<ProbeKey, int, ProbeKeyHash>;

// Counts the values released through free_elem.
struct ReleasingMap : IntMap {
    int released = 0;
    void free_elem(int32&) override { ++released; }
};

int32* Insert(IntMap& m, int32 key, int32 value)
{
    IntMap::element* slot = nullptr;
    if (m._search_insert(key, slot) || !slot)
        return slot ? &slot->second : nullptr;
    slot->second = value;
    return &slot->second;
}

class HashMapTest : public PlatformTest {};

TEST_F(HashMapTest, FreshTableHasThreeFreeSlotsAndTheDefaultMarker)
{
    IntMap m;
    EXPECT_EQ(m.slot_count(), 3u);
    EXPECT_EQ(m.size(), 0u);
    EXPECT_FLOAT_EQ(m.m_LoadFactor, 0.9f);
    for (const auto& e : m)
        EXPECT_EQ(e.first, static_cast<int32>(4294967295u));
}

TEST_F(HashMapTest, SizingTakesTheNextPrimeAndEmptiesTheTable)
{
    struct Case {
        std::size_t asked, slots;
    } cases[] = {{0, 3}, {1, 3}, {3, 3}, {4, 5}, {7, 7}, {8, 11}, {21, 23}, {200, 211}, {60000, 60013}};
    for (const Case& c : cases) {
        IntMap m;
        ASSERT_NE(Insert(m, 1, 1), nullptr);
        m.erase(m.find(1));
        ASSERT_TRUE(m.resize(c.asked));
        EXPECT_EQ(m.slot_count(), c.slots) << c.asked;
        EXPECT_EQ(m.size(), 0u);
        EXPECT_EQ(m.m_MaxProbe, 0u);
        EXPECT_FALSE(m.m_Erased);
        EXPECT_EQ(m.find(1), m.end());
    }
}

TEST_F(HashMapTest, FailedSizingLeavesAnInertTableOfNoSlots)
{
    IntMap m;
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        EXPECT_FALSE(m.resize(50));
    }
    EXPECT_EQ(m.slot_count(), 0u);
    IntMap::element* slot = reinterpret_cast<IntMap::element*>(1);
    EXPECT_FALSE(m._search_insert(4, slot));
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(m.find(4), m.end());
}

TEST_F(HashMapTest, CollidingKeyFollowsTheDoubleHashStep)
{
    // 7 slots: 3 and 10 share home slot 3; the step is 5 - (3 mod 5) = 2, so 10 goes to slot 5.
    IntMap m;
    m.m_LoadFactor = 1.0f;
    ASSERT_TRUE(m.resize(7));
    Insert(m, 3, 30);
    Insert(m, 10, 100);
    EXPECT_EQ(m.slot_index(m.find(3)), 3u);
    EXPECT_EQ(m.slot_index(m.find(10)), 5u);
    EXPECT_EQ(m.m_MaxProbe, 1u);
    EXPECT_EQ(m.find(10)->second, 100);
    // Signed keys hash sign-extended.
    Insert(m, -2, 5);
    EXPECT_EQ(m.slot_index(m.find(-2)), static_cast<std::size_t>(static_cast<uint64>(-2LL) % 7));
}

TEST_F(HashMapTest, PresentKeyIsReportedNotStoredTwice)
{
    IntMap m;
    m.m_LoadFactor = 1.0f;
    ASSERT_TRUE(m.resize(7));
    Insert(m, 3, 30);
    Insert(m, 10, 100);
    Insert(m, 17, 170);
    IntMap::element* slot = nullptr;
    EXPECT_TRUE(m._search_insert(17, slot));
    EXPECT_EQ(slot, m.find(17));
    EXPECT_EQ(m.size(), 3u);
}

TEST_F(HashMapTest, AfterARemovalTheExistingCopyBeyondTheHoleIsFound)
{
    // 3, 10, 17 fill slots 3, 5, 0 of one chain; removing 10 leaves a hole at 5 before 17.
    ReleasingMap m;
    m.m_LoadFactor = 1.0f;
    ASSERT_TRUE(m.resize(7));
    Insert(m, 3, 30);
    Insert(m, 10, 100);
    Insert(m, 17, 170);
    ASSERT_EQ(m.slot_index(m.find(17)), 0u);
    m.erase(m.find(10));
    EXPECT_EQ(m.released, 1);
    EXPECT_TRUE(m.m_Erased);
    EXPECT_EQ(m.m_MaxProbe, 2u); // removal never lowers the bound
    EXPECT_EQ(m.find(10), m.end());
    EXPECT_EQ(m.find(17)->second, 170);

    IntMap::element* slot = nullptr;
    EXPECT_TRUE(m._search_insert(17, slot));
    EXPECT_EQ(m.slot_index(slot), 0u);
    EXPECT_EQ(m.size(), 2u);
    // A new key of the chain reuses the hole.
    EXPECT_FALSE(m._search_insert(24, slot));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(m.slot_index(slot), 5u);
}

TEST_F(HashMapTest, AbsentKeyLookupVisitsExactlyTheProbeBoundPlusOneSlots)
{
    ProbeMap m;
    m.m_LoadFactor = 1.0f;
    ASSERT_TRUE(m.resize(31));
    // Every key a multiple of 31: one chain from home slot 0, step 29.
    for (uint32 k = 1; k <= 12; ++k) {
        ProbeMap::element* slot = nullptr;
        m._search_insert(ProbeKey(k * 31), slot);
        ASSERT_NE(slot, nullptr);
    }
    ASSERT_EQ(m.m_MaxProbe, 11u);
    // Erase one so that holes exist: the walk still goes to the bound.
    m.erase(m.find(ProbeKey(5 * 31)));

    ProbeKey::touched.clear();
    EXPECT_EQ(m.find(ProbeKey(99 * 31)), m.end());
    std::vector<std::size_t> visited;
    for (const ProbeKey* p : ProbeKey::touched) {
        const auto* e = reinterpret_cast<const ProbeMap::element*>(p);
        if (e >= m.begin() && e < m.end())
            visited.push_back(m.slot_index(e));
    }
    std::vector<std::size_t> expected;
    for (std::size_t j = 0, i = 0; j <= 11; ++j, i = (i + 29) % 31)
        expected.push_back(i);
    EXPECT_EQ(visited, expected);
}

TEST_F(HashMapTest, MarkerKeyNeverMatchesAFreeSlot)
{
    IntMap m;
    m.m_EmptyKey = -1;
    ASSERT_TRUE(m.resize(7));
    EXPECT_EQ(m.find(-1), m.end());
    IntMap::element* slot = reinterpret_cast<IntMap::element*>(1);
    EXPECT_FALSE(m._search_insert(-1, slot));
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(m.size(), 0u);
}

TEST_F(HashMapTest, FullTableRefusesInsertionsAndChangesNothing)
{
    struct Case {
        float load;
        std::size_t stored; // keys accepted before the first refusal, 7 slots
    } cases[] = {{1.0f, 7}, {0.9f, 7}, {0.5f, 4}, {0.0f, 1}};
    for (const Case& c : cases) {
        IntMap m;
        m.m_LoadFactor = c.load;
        ASSERT_TRUE(m.resize(7));
        std::size_t stored = 0;
        for (int32 k = 0; k < 20 && Insert(m, k, k); ++k)
            ++stored;
        EXPECT_EQ(stored, c.stored) << c.load;
        EXPECT_EQ(m.size(), c.stored);
        std::size_t maxProbe = m.m_MaxProbe;
        IntMap::element* slot = reinterpret_cast<IntMap::element*>(1);
        EXPECT_FALSE(m._search_insert(100, slot));
        EXPECT_EQ(slot, nullptr);
        EXPECT_EQ(m.size(), c.stored);
        EXPECT_EQ(m.m_MaxProbe, maxProbe);
        EXPECT_EQ(std::count_if(m.begin(), m.end(), [](const IntMap::element& e) { return e.first == 100; }), 0);
    }
}

TEST(HashFunctors, IdentityAndShiftedHashes)
{
    EXPECT_EQ(pz::_cache_hfnct<int32>()(-1), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(pz::_cache_hfnct<uint32>()(0xFFFFFFFFu), 0xFFFFFFFFull);
    EXPECT_EQ(pz::hash_int<uint32>()(0x1234u), 0x123ull);
}

TEST(StrongHash2, BytesFoldedByThirtyOneModuloTwoToThe32)
{
    const unsigned char ff = 0xFF;
    EXPECT_EQ(pz::StrongHash2("", 0), 0u);
    EXPECT_EQ(pz::StrongHash2(&ff, 1), 255u);
    EXPECT_EQ(pz::StrongHash2("abc", 3), 96354u);
    // Wraps at 32 bits and stays zero-extended.
    EXPECT_EQ(pz::StrongHash2("abcdefghij", 10), 3660649637u);
}

} // namespace

} // namespace HashMap_test
} // namespace
