#include <Routing/Dijkstra/RutHashTable.h>

#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace RutHashTable_test {

class RutHashTableTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pTable = std::make_unique<CRutHashTable>();
    }
    void TearDown() override
    {
        m_pTable.reset();
        PlatformTest::TearDown();
    }
    // What a search does before it starts.
    bool Prepare(uint32 initSize)
    {
        m_pTable->m_tableCount = 0;
        m_pTable->m_initSize = initSize;
        m_pTable->m_loadFactor = 0.7;
        return m_pTable->MoveToNextHT();
    }
    static SEdgeDirID Id(uint32 i) { return {0x80000000u | (i >> 20), (i * 2654435761u) & 0x7FFFFFFFu}; }
    // The messages of the log lines that contain needle.
    static std::vector<std::string> Messages(const qortest::ScopedCaptureLog& log, const char* needle)
    {
        std::vector<std::string> out;
        for (const qortest::LogLine& line : log.Matching(needle))
            out.push_back(qortest::LoggedMessage(line));
        return out;
    }
    std::unique_ptr<CRutHashTable> m_pTable;
};

TEST_F(RutHashTableTest, TablesTakeTheirShareOfTheBaseCountInPrimeSlotCounts)
{
    qortest::ScopedCaptureLog log;
    ASSERT_TRUE(Prepare(1000));
    struct Case {
        uint32 capacity;
        uint32 slots;
    } expected[] = {{500, 719}, {200, 293}, {300, 431}, {400, 571}, {500, 719}};
    for (uint32 n = 1; n < 5; ++n)
        ASSERT_TRUE(m_pTable->MoveToNextHT()) << n;
    EXPECT_EQ(m_pTable->m_tableCount, 5u);
    for (uint32 n = 0; n < 5; ++n) {
        EXPECT_EQ(m_pTable->m_cores[n].m_free, int32(expected[n].capacity)) << n;
        EXPECT_EQ(m_pTable->m_cores[n].m_size, expected[n].slots) << n;
    }
    const std::vector<std::string> resized = Messages(log, "HashTable Resize");
    ASSERT_EQ(resized.size(), 5u);
    for (const qortest::LogLine& line : log.Matching("HashTable Resize"))
        EXPECT_EQ(line.level, pz::Log::eInfo);
    EXPECT_EQ(resized[0], "<Routing><CRutHashTable::MoveToNextHT> Routing: HashTable Resize: 0 chunk, Alloc: 0.01MB  "
                          "Total: 0.01MB;  Cur Space: 0k, Total Space: 0k");
    // 719 + 293 + 431 + 571 + 719 slots of 20 bytes; 500 / 1024 is 0.
    EXPECT_EQ(resized[4], "<Routing><CRutHashTable::MoveToNextHT> Routing: HashTable Resize: 4 chunk, Alloc: 0.01MB  "
                          "Total: 0.05MB;  Cur Space: 0k, Total Space: 0k");

    // A sixth table is refused, as is a second one while growth is off, both without a request
    // to the heap or a log line.
    log.Clear();
    qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
    EXPECT_FALSE(m_pTable->MoveToNextHT());
    EXPECT_EQ(m_pTable->m_tableCount, 5u);
    ASSERT_TRUE(Prepare(1000));
    m_pTable->m_canGrow = false;
    EXPECT_FALSE(m_pTable->MoveToNextHT());
    EXPECT_EQ(m_pTable->m_tableCount, 1u);
    EXPECT_EQ(counting.Requests(), 0u);
    // Only the new search's first table.
    EXPECT_EQ(Messages(log, "HashTable").size(), 1u);
}

TEST_F(RutHashTableTest, TheCurrentSpaceIsTheCapacityInThousandTwentyFours)
{
    qortest::ScopedCaptureLog log;
    ASSERT_TRUE(Prepare(10000));
    const std::vector<std::string> resized = Messages(log, "HashTable Resize");
    ASSERT_EQ(resized.size(), 1u);
    // 5000 entries in 7151 slots (5000 / 0.7 = 7142.86, next prime 7151) of 20 bytes.
    EXPECT_EQ(resized[0], "<Routing><CRutHashTable::MoveToNextHT> Routing: HashTable Resize: 0 chunk, Alloc: 0.14MB  "
                          "Total: 0.14MB;  Cur Space: 4k, Total Space: 0k");
    EXPECT_EQ(m_pTable->m_cores[0].m_size, 7151u);
}

TEST(RutHTCoreSlots, TheFirstPrimeAtOrAboveAndNeverBelowThree)
{
    struct Case {
        uint32 wanted;
        uint32 slots;
    } cases[] = {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 5}, {5, 5}, {6, 7}, {7, 7}, {8, 11}, {9, 11},
                 {25, 29}, {49, 53}, {714, 719}, {285, 293}, {7919, 7919}, {7920, 7927},
                 {4294967040u, 4294967087u}};
    for (const Case& c : cases)
        EXPECT_EQ(CRutHTCore::SlotCountFor(c.wanted), c.slots) << c.wanted;
}

TEST_F(RutHashTableTest, ProbesFromTheHashBySteppingThroughThePrimeTable)
{
    CRutHTCore core;
    // 5 / 0.7 = 7.14: seven slots, probe step 5 - (h mod 5).
    ASSERT_TRUE(core.Init(5, 0.7f));
    ASSERT_EQ(core.m_size, 7u);
    struct Case {
        SEdgeDirID id;
        uint32 slot;
    } cases[] = {
        {{0, 3}, 3},           // h = 3
        {{0, 10}, 5},          // h = 3 taken, step 2
        {{0, 17}, 0},          // 3, 5 taken, 5 + 2 wraps to 0
        {{1, 0}, 2},           // 0x10000 mod 7 = 2
        // The tile's upper half shifts out: the same home and step as (0, 3), which holds slot 3,
        // (0, 10) slot 5 and (0, 17) slot 0, so on to 2 (held) and 4.
        {{0x10000, 3}, 4},
    };
    for (const Case& c : cases) {
        bool found = true;
        SSetlEdge* e = core.FindCreate(c.id, true, found);
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(found);
        EXPECT_EQ(e - core.m_table, std::ptrdiff_t(c.slot)) << c.id.m_tileId << "/" << c.id.m_linkDir;
        EXPECT_EQ(e->m_id, c.id);
        EXPECT_EQ(e->m_flags, 0u);
    }
    for (const Case& c : cases) {
        bool found = false;
        EXPECT_EQ(core.FindCreate(c.id, true, found) - core.m_table, std::ptrdiff_t(c.slot));
        EXPECT_TRUE(found);
        bool untouched = true;
        EXPECT_EQ(core.FindCreate(c.id, false, untouched) - core.m_table, std::ptrdiff_t(c.slot));
        EXPECT_TRUE(untouched);
    }
    // The other direction of a link is another edge; an absent one is not created by a look-up.
    bool untouched = false;
    EXPECT_EQ(core.FindCreate({0, 3 | 0x80000000u}, false, untouched), nullptr);
    EXPECT_FALSE(untouched);
    // Two slots are left: filling them, then asking for an absent id, ends without a slot.
    bool found = false;
    ASSERT_NE(core.FindCreate({0, 100}, true, found), nullptr);
    ASSERT_NE(core.FindCreate({0, 101}, true, found), nullptr);
    EXPECT_EQ(core.FindCreate({0, 102}, true, found), nullptr);
    EXPECT_EQ(core.FindCreate({0, 102}, false, found), nullptr);
}

TEST_F(RutHashTableTest, HomeAndStepAreTheRemaindersOfEveryHashInLargeTables)
{
    std::mt19937 random(39);
    for (uint32 capacity : {1u, 4u, 1000u, 700000u}) {
        CRutHTCore core;
        ASSERT_TRUE(core.Init(capacity, 0.7f));
        const uint32 size = core.m_size;
        std::vector<uint32> hashes = {0, 1, size - 1, size, size + 1, 0x7FFFFFFFu, 0x80000000u,
                                      0xFFFFFFFEu - size, 0xFFFFFFFEu};
        for (int i = 0; i < 200; ++i)
            hashes.push_back(random() % 0xFFFFFFFEu);
        for (uint32 hash : hashes) {
            // Tile 0 leaves the link word as the hash; the second id has the same home.
            const uint32 other = hash <= 0xFFFFFFFEu - size ? hash + size : hash - size;
            const SEdgeDirID first{0, hash}, second{0, other};
            const uint32 home = hash % size;
            const uint32 step = (size - 2) - home % (size - 2);
            ASSERT_NE(first, second);
            ASSERT_EQ(second.m_linkDir % size, home);
            bool found = false;
            SSetlEdge* a = core.FindCreate(first, true, found);
            SSetlEdge* b = core.FindCreate(second, true, found);
            ASSERT_EQ(a - core.m_table, std::ptrdiff_t(home)) << size << " " << hash;
            ASSERT_EQ(b - core.m_table, std::ptrdiff_t((uint64(home) + step) % size)) << size << " " << hash;
            a->m_id = SEdgeDirID();
            b->m_id = SEdgeDirID();
        }
    }
}

TEST_F(RutHashTableTest, ALargeTableStartsOnAHugePageOrTakesThePlainSizeWhenThePaddingIsRefused)
{
    constexpr uint32 kCapacity = 300000;
    const uint32 slots = CRutHTCore::SlotCountFor(uint32(float(kCapacity) / 0.7f));
    const unsigned long bytes = slots * sizeof(SSetlEdge);
    for (bool refusePadding : {false, true}) {
        SCOPED_TRACE(refusePadding);
        qortest::ScopedCaptureLog log;
        CRutHTCore core;
        {
            qortest::ScopedHeapFaults faults(refusePadding ? qortest::ScopedHeapFaults::AtLeast(bytes + (1u << 20))
                                                           : qortest::ScopedHeapFaults::CountOnly());
            ASSERT_TRUE(core.Init(kCapacity, 0.7f));
            EXPECT_EQ(faults.Refused() > 0, refusePadding);
        }
        EXPECT_TRUE(Messages(log, "routing hash table").empty());
        ASSERT_EQ(core.m_size, slots);
        if (!refusePadding) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(core.m_table) % (2u << 20), 0u);
        }
        for (uint32 s = 0; s < core.m_size; ++s)
            ASSERT_TRUE(core.m_table[s].m_id.IsEmpty()) << s;
        bool found = false;
        for (uint32 i = 0; i < kCapacity; ++i)
            ASSERT_NE(core.FindCreate(Id(i), true, found), nullptr) << i;
        // The next search empties the same slots in place.
        SSetlEdge* const table = core.m_table;
        ASSERT_TRUE(core.Init(kCapacity, 0.7f));
        EXPECT_EQ(core.m_table, table);
        for (uint32 i = 0; i < kCapacity; i += 997)
            EXPECT_EQ(core.FindCreate(Id(i), false, found), nullptr) << i;
    }
}

TEST_F(RutHashTableTest, TinyBaseCountsGetThreeSlotsAndStillStoreEveryEntry)
{
    // At ratio 0.2 a base count up to 14 asks for at most 2 entries, which would get 2 slots and a
    // probe step of 0 - (h mod 0).
    for (uint32 initSize : {1u, 2u, 5u, 10u, 14u}) {
        SCOPED_TRACE(initSize);
        ASSERT_TRUE(Prepare(initSize));
        std::vector<SSetlEdge*> edges;
        for (uint32 i = 0;; ++i) {
            bool found = true;
            SSetlEdge* e = m_pTable->FindCreate(Id(i), found);
            if (!e)
                break;
            EXPECT_FALSE(found);
            edges.push_back(e);
        }
        EXPECT_EQ(m_pTable->m_tableCount, 5u);
        for (uint32 n = 0; n < 5; ++n)
            EXPECT_GE(m_pTable->m_cores[n].m_size, 3u);
        EXPECT_EQ(m_pTable->m_cores[1].m_size, 3u);
        for (uint32 i = 0; i < edges.size(); ++i) {
            EXPECT_EQ(m_pTable->Find(Id(i)), edges[i]) << i;
            bool found = false;
            EXPECT_EQ(m_pTable->FindCreate(Id(i), found), nullptr) << "every table is full";
        }
    }
}

TEST_F(RutHashTableTest, EntriesFillFiveTablesWithTheOpeningEntryInTheOldOneAndNeverMove)
{
    ASSERT_TRUE(Prepare(1000));
    std::vector<SSetlEdge*> edges;
    std::vector<uint32> tableOf;
    for (uint32 i = 0;; ++i) {
        const uint32 before = m_pTable->m_tableCount;
        bool found = true;
        SSetlEdge* e = m_pTable->FindCreate(Id(i), found);
        if (!e)
            break;
        ASSERT_FALSE(found);
        // The edge is in the table that was newest on entry.
        const CRutHTCore& core = m_pTable->m_cores[before - 1];
        ASSERT_TRUE(e >= core.m_table && e < core.m_table + core.m_size) << i;
        if (m_pTable->m_tableCount != before)
            tableOf.push_back(i);
        e->m_flags = i;   // a mark that must stay with the edge
        edges.push_back(e);
    }
    // Capacities 500, 200, 300, 400, 500 and one more entry in each table that opened the next.
    EXPECT_EQ(edges.size(), 1904u);
    EXPECT_EQ(tableOf, (std::vector<uint32>{500, 701, 1002, 1403}));
    EXPECT_EQ(m_pTable->m_cores[0].m_free, -1);
    EXPECT_EQ(m_pTable->m_cores[4].m_free, 0);
    for (uint32 i = 0; i < edges.size(); ++i) {
        ASSERT_EQ(m_pTable->Find(Id(i)), edges[i]) << i;
        EXPECT_EQ(edges[i]->m_flags, i);
    }
}

TEST_F(RutHashTableTest, AnEdgeOfAnOlderTableIsFoundNotCreatedAgain)
{
    ASSERT_TRUE(Prepare(10));   // capacity 5, then 2
    bool found = false;
    SSetlEdge* first = m_pTable->FindCreate(Id(0), found);
    for (uint32 i = 1; i < 7; ++i)
        ASSERT_NE(m_pTable->FindCreate(Id(i), found), nullptr);
    ASSERT_EQ(m_pTable->m_tableCount, 2u);
    found = false;
    EXPECT_EQ(m_pTable->FindCreate(Id(0), found), first);
    EXPECT_TRUE(found);
    EXPECT_EQ(m_pTable->m_cores[1].m_free, 1);
}

TEST_F(RutHashTableTest, ARefusedTableIsLoggedTwiceAndTheStoreStaysAsItWas)
{
    ASSERT_TRUE(Prepare(1000));
    bool found = false;
    for (uint32 i = 0; i < 500; ++i)
        ASSERT_NE(m_pTable->FindCreate(Id(i), found), nullptr);
    qortest::ScopedCaptureLog log;
    {
        // The second table's 293 slots of 20 bytes.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(5860));
        EXPECT_EQ(m_pTable->FindCreate(Id(500), found), nullptr);
        EXPECT_GT(faults.Refused(), 0u);
    }
    EXPECT_EQ(m_pTable->m_tableCount, 1u);
    EXPECT_EQ(m_pTable->Find(Id(500)), nullptr);
    const std::vector<std::string> failed = Messages(log, "<Routing>");
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0], "<Routing><CRutHTCore::Init> Failed to allocate 5860 bytes for routing hash table");
    EXPECT_EQ(failed[1], "<Routing><CRutHashTable::MoveToNextHT> HashTable allocation failed: 1 chunk, InitSize[1000]");
    for (const qortest::LogLine& line : log.Matching("<Routing>"))
        EXPECT_EQ(line.level, pz::Log::eError);

    // With the heap back the table opens, and every earlier edge is still there.
    ASSERT_NE(m_pTable->FindCreate(Id(500), found), nullptr);
    EXPECT_FALSE(found);
    EXPECT_EQ(m_pTable->m_tableCount, 2u);
    for (uint32 i = 0; i <= 500; ++i)
        EXPECT_NE(m_pTable->Find(Id(i)), nullptr) << i;
}

TEST_F(RutHashTableTest, ALoadFactorWithNoSlotCountFailsAsARefusal)
{
    qortest::ScopedCaptureLog log;
    for (double factor : {0.0, -0.5, 1e-12}) {
        m_pTable->m_tableCount = 0;
        m_pTable->m_initSize = 1000000;
        m_pTable->m_loadFactor = factor;
        EXPECT_FALSE(m_pTable->MoveToNextHT()) << factor;
        EXPECT_EQ(m_pTable->m_tableCount, 0u);
    }
    EXPECT_EQ(Messages(log, "HashTable allocation failed").size(), 3u);
}

TEST_F(RutHashTableTest, ANewSearchEmptiesTablesOfTheSameSizeInPlace)
{
    ASSERT_TRUE(Prepare(1000));
    bool found = false;
    for (uint32 i = 0; i < 600; ++i) {
        SSetlEdge* e = m_pTable->FindCreate(Id(i), found);
        ASSERT_NE(e, nullptr);
        e->m_flags = kSetlFwd | 5;
    }
    ASSERT_EQ(m_pTable->m_tableCount, 2u);
    SSetlEdge* const table0 = m_pTable->m_cores[0].m_table;
    SSetlEdge* const table1 = m_pTable->m_cores[1].m_table;
    auto expectEmpty = [](const CRutHTCore& core) {
        for (uint32 s = 0; s < core.m_size; ++s) {
            ASSERT_TRUE(core.m_table[s].m_id.IsEmpty()) << s;
            ASSERT_EQ(core.m_table[s].m_id.m_tileId, 0xFFFFFFFFu) << s;
            ASSERT_EQ(core.m_table[s].m_flags, 0u) << s;
        }
    };
    {
        qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
        ASSERT_TRUE(Prepare(1000));
        EXPECT_EQ(counting.Requests(), 0u);
    }
    EXPECT_EQ(m_pTable->m_cores[0].m_table, table0);
    EXPECT_EQ(m_pTable->m_cores[0].m_free, 500);
    EXPECT_EQ(m_pTable->Find(Id(0)), nullptr);
    expectEmpty(m_pTable->m_cores[0]);

    // The second table, left from the earlier search, is emptied when it opens again.
    {
        qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
        for (uint32 i = 1000; i <= 1500; ++i)
            ASSERT_NE(m_pTable->FindCreate(Id(i), found), nullptr);
        EXPECT_EQ(counting.Requests(), 0u);
    }
    ASSERT_EQ(m_pTable->m_tableCount, 2u);
    EXPECT_EQ(m_pTable->m_cores[1].m_table, table1);
    expectEmpty(m_pTable->m_cores[1]);

    // Another base count replaces the array.
    ASSERT_TRUE(Prepare(2000));
    EXPECT_EQ(m_pTable->m_cores[0].m_size, 1429u);   // 1000 / 0.7 = 1428.57
    EXPECT_EQ(m_pTable->m_cores[0].m_free, 1000);
    expectEmpty(m_pTable->m_cores[0]);
}

TEST_F(RutHashTableTest, ATableBeyondTheCachesIsEmptiedWholeToItsLastSlot)
{
    // Over 64 MB of slots, emptied with stores that bypass the caches, four slots at a time; the
    // prime slot count always leaves a few over.
    constexpr uint32 kCapacity = 2400000;
    CRutHTCore core;
    ASSERT_TRUE(core.Init(kCapacity, 0.7f));
    ASSERT_GE(uint64(core.m_size) * sizeof(SSetlEdge), uint64(64) << 20);
    ASSERT_NE(core.m_size % 4, 0u);
    auto expectEmpty = [&core] {
        for (uint32 s = 0; s < core.m_size; ++s) {
            const SSetlEdge& e = core.m_table[s];
            ASSERT_TRUE(e.m_id.m_tileId == 0xFFFFFFFFu && e.m_id.m_linkDir == 0xFFFFFFFFu && e.m_prev == nullptr &&
                        e.m_flags == 0)
                << s;
        }
    };
    expectEmpty();
    // What a search leaves behind: more entries than the table lists to empty one by one, then
    // every byte written.
    bool created = false;
    for (uint32 i = 0; i < core.m_size / 8; ++i)
        ASSERT_NE(core.FindCreate(Id(i), true, created), nullptr) << i;
    std::memset(static_cast<void*>(core.m_table), 0x5A, uint64(core.m_size) * sizeof(SSetlEdge));
    SSetlEdge* const table = core.m_table;
    ASSERT_TRUE(core.Init(kCapacity, 0.7f));
    ASSERT_EQ(core.m_table, table);
    expectEmpty();
    bool found = true;
    ASSERT_NE(core.FindCreate(Id(7), true, found), nullptr);
    EXPECT_FALSE(found);
}

// A finished search's table, kept while a keeper lives, comes back empty to the next search
// that opens a table of its size, without a heap request: the entries it held emptied one by
// one when they were few, the whole table when they were many. Once the last keeper is gone a
// finished search's table is freed, and the next one is allocated again.
TEST_F(RutHashTableTest, AKeptTableComesBackEmptyToTheNextSearchOfItsSize)
{
    const auto expectEmpty = [](const CRutHTCore& core) {
        for (uint32 s = 0; s < core.m_size; ++s) {
            const SSetlEdge& e = core.m_table[s];
            ASSERT_TRUE(e.m_id.m_tileId == 0xFFFFFFFFu && e.m_id.m_linkDir == 0xFFFFFFFFu && e.m_prev == nullptr &&
                        e.m_flags == 0)
                << s;
        }
    };
    // 719 slots: up to 44 entries are emptied one by one.
    for (const uint32 entries : {1u, 20u, 44u, 45u, 400u}) {
        SCOPED_TRACE(entries);
        const CRutKeptTables keep;
        ASSERT_TRUE(Prepare(1000));
        bool found = false;
        for (uint32 i = 0; i < entries; ++i) {
            SSetlEdge* e = m_pTable->FindCreate(Id(i), found);
            ASSERT_NE(e, nullptr);
            e->m_flags = kSetlFwd | kSetlOptimalPath | 5;
            e->m_prev = e;
        }
        SSetlEdge* const table = m_pTable->m_cores[0].m_table;
        m_pTable = std::make_unique<CRutHashTable>();
        {
            qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
            ASSERT_TRUE(Prepare(1000));
            EXPECT_EQ(counting.Requests(), 0u);
        }
        ASSERT_EQ(m_pTable->m_cores[0].m_table, table);
        EXPECT_EQ(m_pTable->m_cores[0].m_free, 500);
        expectEmpty(m_pTable->m_cores[0]);
        ASSERT_NE(m_pTable->FindCreate(Id(0), found), nullptr);
        EXPECT_FALSE(found);
        // Another size is not served by the kept table.
        std::unique_ptr<CRutHashTable> other = std::make_unique<CRutHashTable>();
        other->m_initSize = 2000;
        other->m_loadFactor = 0.7;
        ASSERT_TRUE(other->MoveToNextHT());
        EXPECT_EQ(other->m_cores[0].m_size, 1429u);
        expectEmpty(other->m_cores[0]);
    }
    // No keeper: the table goes back to the heap and the next search asks for one.
    m_pTable = std::make_unique<CRutHashTable>();
    qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
    ASSERT_TRUE(Prepare(1000));
    EXPECT_GT(counting.Requests(), 0u);
}

// A kept table serves a later search's smaller table with its first slots, empty and without a
// heap request, and comes back whole for a search of its own size: searches whose link caps
// differ (their waypoints' distances fall in other rows) share the largest one.
TEST_F(RutHashTableTest, AKeptTableServesSmallerTablesWithItsFirstSlots)
{
    const auto expectEmpty = [](const SSetlEdge* slots, uint32 count) {
        for (uint32 s = 0; s < count; ++s)
            ASSERT_TRUE(slots[s].m_id.m_tileId == 0xFFFFFFFFu && slots[s].m_id.m_linkDir == 0xFFFFFFFFu &&
                        slots[s].m_prev == nullptr && slots[s].m_flags == 0)
                << s;
    };
    // 1429 slots for 2000, 719 for 1000, 3 for 1; 400 entries empty the whole table, 5 one by one.
    for (const uint32 entries : {5u, 400u}) {
        SCOPED_TRACE(entries);
        const CRutKeptTables keep;
        ASSERT_TRUE(Prepare(2000));
        SSetlEdge* const block = m_pTable->m_cores[0].m_table;
        bool found = false;
        for (const uint32 initSize : {2000u, 1000u, 1u, 2000u}) {
            SCOPED_TRACE(initSize);
            for (uint32 i = 0; i < std::min(entries, m_pTable->m_cores[0].m_size / 2); ++i) {
                SSetlEdge* e = m_pTable->FindCreate(Id(i), found);
                ASSERT_NE(e, nullptr);
                e->m_flags = kSetlFwd | 5;
                e->m_prev = e;
            }
            m_pTable = std::make_unique<CRutHashTable>();
            qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
            ASSERT_TRUE(Prepare(initSize));
            EXPECT_EQ(counting.Requests(), 0u);
            const CRutHTCore& core = m_pTable->m_cores[0];
            ASSERT_EQ(core.m_table, block);
            EXPECT_EQ(core.m_size, CRutHTCore::SlotCountFor(uint32(float(initSize / 2) / 0.7f)));
            expectEmpty(block, 1429);
            ASSERT_NE(m_pTable->FindCreate(Id(3), found), nullptr);
            EXPECT_FALSE(found);
            ASSERT_NE(m_pTable->FindCreate(Id(3), found), nullptr);
            EXPECT_TRUE(found);
        }
    }
    // A kept table too small for the next search is freed: the larger one made is kept after it.
    const CRutKeptTables keep;
    ASSERT_TRUE(Prepare(1000));
    m_pTable = std::make_unique<CRutHashTable>();
    ASSERT_TRUE(Prepare(2000));
    SSetlEdge* const larger = m_pTable->m_cores[0].m_table;
    m_pTable = std::make_unique<CRutHashTable>();
    ASSERT_TRUE(Prepare(1000));
    EXPECT_EQ(m_pTable->m_cores[0].m_table, larger);
}

// A keeper keeps only what searches on the thread it serves leave: not a search's on another
// thread, until the keeper is put on that thread; there the next search takes what it kept.
TEST_F(RutHashTableTest, AKeeperKeepsOnlyForTheThreadItServes)
{
    const CRutKeptTables mine;
    CRutKeptTables worker{CRutKeptTables::TIdle()};
    ASSERT_EQ(CRutKeptTables::OfThisThread(), &mine);
    const auto searchOnAThread = [](CRutKeptTables* serving) {
        const SSetlEdge* table = nullptr;
        std::thread([&table, serving] {
            const CRutKeptTables::TServe serve(serving);
            CRutHashTable search;
            search.m_initSize = 1000;
            search.m_loadFactor = 0.7;
            if (search.MoveToNextHT())
                table = search.m_cores[0].m_table;
        }).join();
        return table;
    };
    ASSERT_NE(searchOnAThread(nullptr), nullptr);
    EXPECT_EQ(mine.HeldBytes(), 0u);
    EXPECT_EQ(worker.HeldBytes(), 0u);
    const SSetlEdge* first = searchOnAThread(&worker);
    EXPECT_EQ(mine.HeldBytes(), 0u);
    EXPECT_EQ(worker.HeldBytes(), 719u * sizeof(SSetlEdge));
    EXPECT_EQ(searchOnAThread(&worker), first);
    EXPECT_EQ(CRutKeptTables::OfThisThread(), &mine);
    // The main thread's own search is kept by its keeper, not by the idle one.
    ASSERT_TRUE(Prepare(1000));
    m_pTable.reset();
    EXPECT_EQ(mine.HeldBytes(), 719u * sizeof(SSetlEdge));
}

} // namespace RutHashTable_test
} // namespace
