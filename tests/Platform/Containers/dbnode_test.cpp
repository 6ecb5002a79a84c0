/*
 * Checks how a tree node and the record chains of its keys are laid out in a stream, and that
 * broken input is refused on loading. Some tests hand-write bytes and pass them to Load, which
 * places them at a chosen offset and reads them into the shared node; others let a table insert
 * and flush, then compare the raw fields. The chain entries of the keys come from the fixture's
 * cache, so nodes and keys must give them back before the cache goes.
 */
#include "DbTestUtil.h"

#include "support/PlatformFixture.h"

#include <memory>

namespace {
namespace dbnode_test {

using namespace qortest;

namespace {

typedef pz::_dbnode<pz::dbkey<int, int>, 15> Node;

class DbNode : public PlatformTest {
protected:
    // The pools live between SetUp and TearDown, where the platform's heap report runs.
    void SetUp() override
    {
        // The base comes first because the stream and the cache need the platform's heap.
        PlatformTest::SetUp();
        m_Mem.reset(new pz::BinMem(4096ul, 4096));
        m_Cache.reset(new pz::chain_cache<int>(128));
    }
    void TearDown() override
    {
        // The order matters: the node returns its chain entries to the cache, then the cache and
        // the stream are freed, and only then does the base shut the platform down.
        node.clear();
        m_Cache.reset();
        m_Mem.reset();
        PlatformTest::TearDown();
    }
    // Loads bytes placed at position at of a memory stream.
    bool Load(const std::string& bytes, int at, bool unique, bool packed)
    {
        // The bytes are preceded by at zero bytes, so the node does not sit at offset 0 and
        // offsets relative to it can be told from absolute ones. The node is cleared first, as it
        // may still hold keys of an earlier case.
        mem().SetSize(0);
        std::string all(static_cast<std::size_t>(at), '\0');
        all += bytes;
        mem().Seek(0, pz::Stream::eSeekStart);
        mem().Write(all.data(), static_cast<unsigned long>(all.size()));
        node.clear();
        node.set_leaf(true);
        return node.load(at, mem(), cache(), unique, packed);
    }
    static std::string I32(int v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
    std::unique_ptr<pz::BinMem> m_Mem;
    std::unique_ptr<pz::chain_cache<int>> m_Cache;
    pz::BinMem& mem() { return *m_Mem; }
    pz::chain_cache<int>& cache() { return *m_Cache; }
    Node node{};
};

TEST_F(DbNode, EmptyLeafIsTwoBytes)
{
    pz::dbdatabase<int> db;
    DbAttachMemory(db);
    DbTestTable t;
    ASSERT_TRUE(t.create(db, u"T", 0, true, false, 0, 0, false));
    std::string b = DbBytes(DbMem(db));
    // The table header starts at 45 and takes 46 bytes, which puts the root at 91. The stream
    // grows by a full node of 186 bytes: 2 + 15 * 8 for keys and references + 16 * 4 for children.
    // An empty leaf sets just the count 0 and the leaf flag 1.
    ASSERT_EQ(t.header().root, 45 + 46);
    EXPECT_EQ(b.size(), 91u + 186u);
    EXPECT_EQ(b.substr(91, 2), std::string("\x00\x01", 2));
}

TEST_F(DbNode, CountByteOfSixteenOrMoreIsRefused)
{
    std::string fifteen = "\x0f\x01";
    for (int k = 0; k < 15; ++k)
        fifteen += I32(k) + I32(1000 + k);
    // The cases with 16 and 255 keys carry a full 184 bytes after the two leading ones, so it is
    // the count that gets them refused and not a lack of data. The references from 1000 up in the
    // first case lie beyond the stream, and the node still loads.
    struct Case {
        std::string bytes;
        bool loads;
    } cases[] = {
        {fifteen, true},
        {std::string("\x10\x01", 2) + std::string(184, '\0'), false},
        {std::string("\xff\x01", 2) + std::string(184, '\0'), false},
        {std::string("\x02\x01", 2) + I32(1) + I32(100), false}, // short: the second key is missing
        {std::string("\x02\x01", 2) + I32(5) + I32(100) + I32(3) + I32(100), false}, // keys descend
        {std::string("\x01\x00", 2) + I32(5) + I32(100) + I32(40) + I32(999999), false}, // child outside
    };
    for (const Case& c : cases)
        EXPECT_EQ(Load(c.bytes, 40, true, false), c.loads) << int(static_cast<unsigned char>(c.bytes[0]));
}

TEST_F(DbNode, PackedUniqueLeaf)
{
    const int p = 100;
    // The first byte is the leaf bit 0x80 plus the count 2. The others are four times the values
    // 5, 10, 4 and 20: key 5 with its record at p + 10, then the differences to the next pair,
    // giving 5 + 4 = 9 and 10 + 20 = 30.
    ASSERT_TRUE(Load(std::string("\x82\x14\x28\x10\x50", 5), p, true, true));
    ASSERT_EQ(node.count(), 2u);
    EXPECT_TRUE(node.is_leaf());
    EXPECT_EQ(node.keys[0].key, 5);
    EXPECT_EQ(node.keys[1].key, 9);
    EXPECT_EQ(node.keys[0]._rec_list->m_Data, p + 10);
    EXPECT_EQ(node.keys[1]._rec_list->m_Data, p + 30);
    EXPECT_TRUE(node.keys[1].is_cached());
    EXPECT_FALSE(Load(std::string("\x90", 1) + std::string(20, '\0'), p, true, true)); // 16 keys
}

// The links of a key with duplicate records, as written by a flush.
TEST_F(DbNode, DuplicateChainLinks)
{
    pz::dbdatabase<int> db;
    DbAttachMemory(db);
    DbTestTable t;
    ASSERT_TRUE(t.create(db, u"T", 0, false, false, 0, 0, false));
    const int root = t.header().root;
    std::vector<int> at;
    for (int r = 0; r < 3; ++r) {
        // A new record goes to the end of the stream, so the size before the insert is its offset.
        at.push_back(static_cast<int>(DbMem(db).GetSize()));
        ASSERT_TRUE(t.insert(7, DbIntRecord(70 + r), 0, nullptr));
        ASSERT_TRUE(t.flush());
        std::string b = DbBytes(DbMem(db));
        // The reference at root + 6 follows the count, the flag and the 4-byte key. The top bit
        // marks the last link of a chain, so each further insert clears it in the old link and
        // sets it in the new one.
        if (r == 0) {
            EXPECT_EQ(DbU32(b, root + 6), static_cast<unsigned>(at[0]) | 0x80000000u);
        }
        if (r == 1) {
            EXPECT_EQ(DbU32(b, root + 6), static_cast<unsigned>(at[0]));
            EXPECT_EQ(DbU32(b, at[0]), static_cast<unsigned>(at[1]) | 0x80000000u);
        }
        if (r == 2) {
            EXPECT_EQ(DbU32(b, at[0]), static_cast<unsigned>(at[1]));
            EXPECT_EQ(DbU32(b, at[1]), static_cast<unsigned>(at[2]) | 0x80000000u);
        }
    }
    EXPECT_EQ(t.header().key_count, 1u);
    EXPECT_EQ(t.header().rec_count, 3u);
    // After a reopen the chain is followed from disk.
    t.close();
    DbTestTable u;
    ASSERT_TRUE(u.open(db, u"T", 0, false, false));
    EXPECT_EQ(u.Records(7), (std::vector<int>{70, 71, 72}));
}

TEST_F(DbNode, UniqueKeyReferenceHasNoLastBit)
{
    pz::dbdatabase<int> db;
    DbAttachMemory(db);
    DbTestTable t;
    ASSERT_TRUE(t.create(db, u"T", 0, true, false, 0, 0, false));
    const int p = static_cast<int>(DbMem(db).GetSize());
    ASSERT_TRUE(t.insert(-3, DbIntRecord(1), 0, nullptr));
    ASSERT_TRUE(t.flush());
    std::string b = DbBytes(DbMem(db));
    EXPECT_EQ(DbI32(b, t.header().root + 2), -3);
    // With one record per key there is no chain to end, so the plain offset is stored.
    EXPECT_EQ(DbU32(b, t.header().root + 6), static_cast<unsigned>(p));
}

// Links read from disk are followed only inside the stream and never round a cycle.
TEST_F(DbNode, DamagedRecordChainsFailWithoutLooping)
{
    struct Case {
        const char* name;
        unsigned linkAtQ;
    } cases[] = {
        {"cycle back to P", 40u},
        {"self loop", 60u},
        {"beyond the end", 0x7ffff000u},
        {"zero", 0u},
    };
    for (const Case& c : cases) {
        // Records at P=40 and Q=60; P links to Q, Q's link is damaged.
        mem().SetSize(0);
        std::string all(100, '\0');
        unsigned q = 60;
        std::memcpy(&all[40], &q, 4);
        std::memcpy(&all[60], &c.linkAtQ, 4);
        mem().Seek(0, pz::Stream::eSeekStart);
        mem().Write(all.data(), 100);
        pz::dbkey<int, int> k;
        k.reset();
        k.rec_allocator = &cache();
        ASSERT_TRUE(k.append(40));
        k._rec_data = 1;
        EXPECT_FALSE(k.read_recs(mem())) << c.name;
        // Entries read before the failure are dropped again, which leaves only the one appended by
        // hand.
        EXPECT_EQ(k.count(), 1u) << c.name;
        k.discard_recs(true);
        // Equal counts show that no chain entry was lost on the failure path.
        EXPECT_EQ(cache().m_FreeCount, cache().m_Total) << c.name;
    }
}

} // namespace

} // namespace dbnode_test
} // namespace
