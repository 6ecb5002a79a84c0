/*
 * Checks how the search results lay out a hash table in one byte buffer: slots first, then two
 * entry arrays, then optional 8-byte slot masks. InitHashTable sizes m_hashBuffer and points the
 * table's members into it, so they have to be set again whenever the buffer changes. Refused sizes
 * and failed allocations must leave the table without memory.
 */
#include "Search/SearchResultsQueuesFixture.h"

#include "support/CaptureLog.h"

#include <string>

namespace {
namespace SSearchHashTable_test {

using qortest::QueuesTest;
using Item = CSSearchHashTable::Item;

TEST_F(QueuesTest, HashTableLayoutInOneBuffer)
{
    struct Case {
        uint32 slots, capacity;
        bool masks;
        uint32 slotCount;
        size_t size;
    };
    // A slot count of 0 selects the default of 21875033 slots. The last row traces by hand: 7
    // slots of 4 bytes take 28, there are no entries, 28 is rounded up to 32 for the masks, and 7
    // * 8 more give 88 bytes.
    const Case cases[] = {
        {0, 4, false, 21875033u, 21875033ull * 4 + 2 * 4 * sizeof(Item)},
        {101, 3, false, 101, 101 * 4 + 2 * 3 * sizeof(Item)},
        // The masks start on an 8-byte boundary after the 4-byte slots of an odd count.
        {101, 3, true, 101, ((101 * 4 + 2 * 3 * sizeof(Item) + 7) & ~size_t(7)) + 101 * 8},
        {7, 0, true, 7, 32 + 7 * 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slots);
        ASSERT_TRUE(m_pResults->InitHashTable(c.slots, c.capacity, c.masks));
        const CSSearchHashTable& t = Table();
        const uint8* base = m_pResults->m_hashBuffer.data();
        EXPECT_EQ(m_pResults->m_hashBuffer.size(), c.size);
        EXPECT_EQ(t.m_slotCount, c.slotCount);
        EXPECT_EQ(t.m_capacity, c.capacity);
        EXPECT_EQ(t.m_count, 0u);
        EXPECT_EQ(t.m_withSlotMasks, c.masks);
        EXPECT_EQ(reinterpret_cast<const uint8*>(t.m_slots), base);
        EXPECT_EQ(reinterpret_cast<const uint8*>(t.m_entries), base + size_t(c.slotCount) * 4);
        // The second entry array starts right behind the first, which is why the expected sizes
        // count the capacity twice.
        EXPECT_EQ(t.m_entriesAux, t.m_entries + c.capacity);
        if (c.masks) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(t.m_slotMasks) % 8, 0u);
            // The masks end exactly at the end of the buffer, so no spare bytes follow them.
            EXPECT_EQ(reinterpret_cast<const uint8*>(t.m_slotMasks + c.slotCount), base + c.size);
        } else {
            EXPECT_EQ(t.m_slotMasks, nullptr);
        }
    }
}

TEST_F(QueuesTest, HashTableOfTheSameSizeReusesItsBufferZeroed)
{
    ASSERT_TRUE(m_pResults->InitHashTable(101, 4, true));
    CSSearchHashTable& t = Table();
    const uint8* buffer = m_pResults->m_hashBuffer.data();
    for (uint32 s : {3u, 100u}) {
        ASSERT_NE(t.FindOrAdd(s), nullptr);
        t.m_slotMasks[s] = 9;
    }
    ASSERT_TRUE(m_pResults->InitHashTable(101, 4, true));
    // The kept buffer still holds the old slots and masks, so InitHashTable has to clear them
    // itself.
    EXPECT_EQ(m_pResults->m_hashBuffer.data(), buffer);
    EXPECT_EQ(t.m_count, 0u);
    for (uint32 s : {3u, 100u}) {
        EXPECT_EQ(t.m_slots[s], 0u) << s;
        EXPECT_EQ(t.m_slotMasks[s], 0u) << s;
    }
    // Full: no entry is added past the capacity.
    for (uint32 s = 0; s < 4; ++s)
        ASSERT_NE(t.FindOrAdd(s), nullptr);
    // Slots 0 to 3 took the four entries in order. A new slot now gets null, while slot 2 is still
    // found at its own entry.
    EXPECT_EQ(t.FindOrAdd(50), nullptr);
    EXPECT_EQ(t.FindOrAdd(2), &t.m_entries[2]);

    ASSERT_TRUE(m_pResults->InitHashTable(103, 2, false));
    EXPECT_EQ(m_pResults->m_hashBuffer.size(), 103 * 4 + 2 * 2 * sizeof(Item));
    EXPECT_EQ(t.m_slots[3], 0u);
}

// A damaged map's header count passed as both slot count and capacity: in 32 bits the size wraps
// into a small buffer that the index searchers would overrun.
TEST_F(QueuesTest, HashTableRefusesSizesBeyond32Bits)
{
    struct Case {
        uint32 count;
        bool masks;
    };
    // 0x40000000 slots of 4 bytes make 2^32, which is 0 in 32 bits. 0x08000000 slots take just
    // 2^29 bytes, so there the two entry arrays push the sum over the limit.
    for (const Case& c : {Case{0x40000000u, false}, Case{0x40000000u, true}, Case{0xFFFFFFFFu, false},
                          Case{0xFFFFFFFFu, true}, Case{0x08000000u, false}}) {
        SCOPED_TRACE(std::to_string(c.count) + (c.masks ? " masks" : ""));
        // A working table comes first in each round, so the null pointers below show that the
        // refusal cleared the earlier state.
        ASSERT_TRUE(m_pResults->InitHashTable(64, 4, c.masks));
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(m_pResults->InitHashTable(c.count, c.count, c.masks));
        const std::vector<qortest::LogLine> lines = log.Matching("Error allocating hash table of size: 4294967295");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, pz::Log::eError);
        EXPECT_NE(qortest::LoggedMessage(lines[0]).find("<Search><"), std::string::npos);
        // Nothing is left for the searchers to write into.
        EXPECT_EQ(Table().m_slots, nullptr);
        EXPECT_EQ(Table().m_entries, nullptr);
        EXPECT_EQ(Table().m_capacity, 0u);
        EXPECT_EQ(m_pResults->m_hashBuffer.size(), 0u);
    }
}

TEST_F(QueuesTest, HashTableAllocationFailure)
{
    pz::MemMgr::PFaultPlan plan;
    plan.minSize = 1000;
    qortest::ScopedCaptureLog log;
    {
        qortest::ScopedHeapFaults faults(plan);
        EXPECT_FALSE(m_pResults->InitHashTable(1000, 10, false));
    }
    const size_t size = 1000 * 4 + 2 * 10 * sizeof(Item);
    // A size that fits 32 bits is logged as it is, unlike the 4294967295 logged for a refused one.
    EXPECT_EQ(log.Matching("Error allocating hash table of size: " + std::to_string(size)).size(), 1u);
    EXPECT_EQ(Table().m_slots, nullptr);
    EXPECT_EQ(m_pResults->m_hashBuffer.size(), 0u);
    // With the faults gone the same call succeeds, so a failed allocation does not spoil the
    // object for later use.
    EXPECT_TRUE(m_pResults->InitHashTable(1000, 10, false));
}

} // namespace SSearchHashTable_test
} // namespace
