/*
 * Pins down the stored form of a table of int keys and its behaviour at the limits, mostly by
 * comparing stream bytes with worked-out offsets. A table needs an attached database and then
 * create or open; its changes are sure to be on the stream only after a flush or close. Some
 * offsets recur: the first table's header starts at 45, a plain version-2 header takes 46 bytes,
 * and a node takes 186, that is 2 + 15 * 8 + 16 * 4 for a count and a flag byte, fifteen key and
 * record pairs and sixteen child links.
 */
#include "DbTestUtil.h"
#include "../IO/FileTestUtil.h"

#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>

#include <algorithm>
#include <climits>

namespace {
namespace dbtable_test {

using namespace qortest;

namespace {

class DbTable : public PlatformTest {
protected:
    static pz::Exception& LastError() { return *pz::Platform::GetLastErrorData(); }
    // Writes v at position at of the database stream.
    static void Poke(pz::dbdatabase<int>& db, long at, const void* v, unsigned long n)
    {
        // This goes straight to the stream, past any node a table has cached. The tests poke only
        // while no table is open on db, since a cached node could hide the new bytes or be written
        // over them.
        db.get_stream()->Seek(at, pz::Stream::eSeekStart);
        db.get_stream()->Write(v, n);
    }
    // A second database over a copy of db's bytes.
    static void Reattach(pz::dbdatabase<int>& from, pz::dbdatabase<int>& to, bool readOnly = false)
    {
        // The new stream belongs to the database it is attached to. The copy holds only what has
        // reached the stream, so from has to be flushed first.
        to.attach(new pz::BinMem(DbMem(from)), pz::dbdatabase<int>::eNeverFlushed, readOnly, u"", 0);
        to._open(readOnly, 0);
    }
};

class FailingRecord : public DbIntRecord {
public:
    // Fails without writing a byte, so that insert has to undo the work it did before storing the
    // record.
    bool write(pz::Stream&) const override { return false; }
};

TEST_F(DbTable, HeaderSizesAndTheExampleHeader)
{
    struct Case {
        uint32 cluster;
        long extra;
        int root;
    } cases[] = {{0, 0, 45 + 46}, {64, 0, 45 + 50}, {0, 22, 113}, {64, 22, 45 + 50 + 22}};
    // The root node directly follows the header, so its position gives the header size: 46 bytes,
    // 4 more with cluster storage, plus the extra bytes. The last case gives 45 + 50 + 22 = 117.
    for (const Case& c : cases) {
        pz::dbdatabase<int> db;
        DbAttachMemory(db);
        DbTestTable t(c.extra);
        ASSERT_TRUE(t.create(db, u"T", 0, true, false, c.cluster, 0, false));
        EXPECT_EQ(t.header().root, c.root);
        EXPECT_EQ(t.header_size(), c.root - 45);
    }
    // The icon-like table: unique keys, a 22-byte extra header, 398 keys.
    pz::dbdatabase<int> db;
    DbAttachMemory(db);
    DbTestTable t(22);
    ASSERT_TRUE(t.create(db, u"T", 0, true, false, 0, 0, false));
    std::string b = DbBytes(DbMem(db));
    // The signature, the root position 0x71 = 113 = 45 + 46 + 22, flags 1 for unique keys, then
    // bytes that are zero while the table is empty: 6 + 8 + 32 = 46.
    const std::string expect = std::string("ASBT2\0", 6) + std::string("\x71\0\0\0\x01\0\0\0", 8) + std::string(32, '\0');
    EXPECT_EQ(b.substr(45, 46), expect);
    for (int k = 0; k < 398; ++k)
        ASSERT_TRUE(t.insert(k * 3, DbIntRecord(k), 0, nullptr));
    ASSERT_TRUE(t.flush());
    b = DbBytes(DbMem(db));
    EXPECT_EQ(DbU32(b, 45 + 10), 1u);   // flags
    EXPECT_EQ(DbU32(b, 45 + 30), 398u); // keys
    EXPECT_EQ(DbU32(b, 45 + 34), 398u); // records
    EXPECT_EQ(DbU32(b, 45 + 38), 0u);
    EXPECT_EQ(DbU32(b, 45 + 42), 0u);
    // The extra header lies between the fixed 46 bytes and the root, and has to be intact after
    // the inserts and the flush.
    EXPECT_EQ(b.substr(45 + 46, 22), std::string(22, '\xEE'));
    EXPECT_TRUE(t.check_structure());
}

// Old headers are read and written back in their own version.
TEST_F(DbTable, VersionsZeroOneAndTwoAreKept)
{
    struct Case {
        int version;
        long headerBytes;
    } cases[] = {{0, 24}, {1, 34}, {2, 46}};
    for (const Case& c : cases) {
        pz::dbdatabase<int> db;
        DbAttachMemory(db);
        int root = 0;
        {
            // The block ends this table before its header is replaced, so it cannot write its own
            // version over the new bytes afterwards.
            DbTestTable t;
            ASSERT_TRUE(t.create(db, u"T", 0, true, false, 0, 0, false));
            root = t.header().root;
        }
        // Rewrite the header at 45 in the old form; the root stays where it is.
        std::string h = c.version ? std::string("ASBT") + char('0' + c.version) + '\0' : std::string();
        // The root and flags open each version, after the signature if there is one, and sixteen
        // bytes end it. Version 0 is 8 + 16 = 24 bytes, version 1 adds a 6-byte signature and 4
        // bytes for 34, and version 2 adds 12 more for 46.
        h += std::string(reinterpret_cast<const char*>(&root), 4) + std::string("\x01\0\0\0", 4);
        if (c.version >= 1)
            h += std::string(4, '\0');
        if (c.version >= 2)
            h += std::string(12, '\0');
        h += std::string(16, '\0');
        ASSERT_EQ(static_cast<long>(h.size()), c.headerBytes);
        Poke(db, 45, h.data(), static_cast<unsigned long>(h.size()));
        DbTestTable t;
        // The fourth argument is true just for version 0, whose header starts at the root field
        // with no signature to tell it by.
        ASSERT_TRUE(t.open(db, u"T", 0, c.version == 0, false)) << c.version;
        EXPECT_EQ(t.header().version, c.version);
        ASSERT_TRUE(t.insert(5, DbIntRecord(50), 0, nullptr));
        t.close();
        std::string b = DbBytes(DbMem(db));
        EXPECT_EQ(b.substr(45, c.version ? 6 : 0), h.substr(0, c.version ? 6 : 0));
        // The counts are found from the header's end, because the last sixteen bytes are laid out
        // alike in the three versions. For version 2 the key count is at 46 - 16 = 30.
        EXPECT_EQ(DbU32(b, 45 + c.headerBytes - 16), 1u) << c.version; // key count
        EXPECT_EQ(DbU32(b, 45 + c.headerBytes - 12), 1u) << c.version; // record count
        DbTestTable again;
        ASSERT_TRUE(again.open(db, u"T", 0, c.version == 0, false));
        EXPECT_EQ(again.Records(5), std::vector<int>{50});
    }
}

TEST_F(DbTable, ValidateRefusingIsWrongVersion)
{
    pz::dbdatabase<int> db;
    DbAttachMemory(db);
    DbTestTable t;
    t.m_bValid = false;
    EXPECT_FALSE(t.create(db, u"T", 0, true, false, 0, 0, false));
    EXPECT_EQ(LastError().m_Type, pz::Exception::eWrongVersion);
    // Compared exactly, so this number has to follow the statement that raises the error whenever
    // that statement moves.
    EXPECT_EQ(LastError().m_Line, 121u);
    // A refused create must leave neither side pointing at the other: the table has no database
    // and slot 0 has no table.
    EXPECT_EQ(t.database(), nullptr);
    EXPECT_EQ(db.table_at(0)._table, nullptr);
}

TEST_F(DbTable, NodeCacheCapacity)
{
    struct Case {
        uint32 budget;
        unsigned long nodes;
    } cases[] = {{0, 9}, {6320, 9}, {6479, 9}, {6480, 10}, {64800, 100}};
    // The cases fit one node for each full 648 bytes of budget, with a floor of nine: 6479 bytes
    // still give 9 nodes, 6480 give 10 and 64800 give 100.
    for (const Case& c : cases) {
        pz::dbdatabase<int> db;
        DbAttachMemory(db);
        DbTestTable t;
        ASSERT_TRUE(t.create(db, u"T", c.budget, true, false, 0, 0, false));
        unsigned long count = 0;
        t.mem_size(&count);
        EXPECT_EQ(count, c.nodes) << c.budget;
    }
}

// Nine nodes for 200 keys: nodes leave the cache written; when every candidate is pinned the
// cache grows by nine nodes.
TEST_F(DbTable, NodeCacheWritesBackOnEvictionAndGrowsWhenAllRefuse)
{
    // Opens the base class's cache to the test, which pins its nodes below.
    struct Probe : DbTestTable {
        using DbTableBase::m_Cache;
    };
    pz::dbdatabase<int> db;
    DbAttachMemory(db);
    Probe t;
    ASSERT_TRUE(t.create(db, u"T", 0, true, false, 0, 0, false));
    for (int k = 0; k < 200; ++k)
        ASSERT_TRUE(t.insert(k, DbIntRecord(k), 0, nullptr));
    // Reading the high keys fills the nine places with their nodes and pushes out those of the low
    // keys, with no flush called.
    for (int k = 199; k >= 100; --k)
        ASSERT_EQ(t.Records(k), std::vector<int>{k});
    // Three levels; the root's first child (separators 7, 15 ... 55) left the cache unflushed:
    // its bytes are on the stream.
    auto* r = t.root();
    ASSERT_FALSE(r->is_leaf());
    ASSERT_EQ(r->children[0].node, nullptr);
    const std::string b = DbBytes(DbMem(db));
    const int first = r->children[0].pos;
    EXPECT_EQ(b.substr(first, 2), std::string("\x07\x00", 2));
    EXPECT_EQ(DbI32(b, first + 2), 7);
    // Entries are 8 bytes each from offset 2, so the seventh key is at 2 + 6 * 8 = 50. Ascending
    // inserts leave separators 8 apart, hence 7 + 6 * 8 = 55.
    EXPECT_EQ(DbI32(b, first + 2 + 6 * 8), 55);
    unsigned long count = 0;
    t.mem_size(&count);
    ASSERT_EQ(count, 9u);
    // A pinned node may not be evicted. Key 3 lies under the child that left the cache, so finding
    // it needs places for more nodes, and the cache goes from 9 to 9 + 9 = 18.
    for (auto& n : t.m_Cache.m_Nodes)
        n.m_Data.pin();
    EXPECT_EQ(t.Records(3), std::vector<int>{3});
    t.mem_size(&count);
    EXPECT_EQ(count, 18u);
    for (auto& n : t.m_Cache.m_Nodes)
        n.m_Data.unpin();
    EXPECT_TRUE(t.check_structure());
}

TEST_F(DbTable, SixteenthInsertSplitsTheRoot)
{
    pz::dbdatabase<int> db;
    DbAttachMemory(db);
    DbTestTable t;
    ASSERT_TRUE(t.create(db, u"T", 0, true, false, 0, 0, false));
    const int oldRoot = t.header().root;
    // The numbers 1 to 15 shuffled: they just fill one node, and the split below has to follow key
    // order, not insertion order.
    const int order[15] = {15, 3, 9, 1, 12, 7, 5, 14, 2, 8, 11, 4, 13, 6, 10};
    for (int k : order)
        ASSERT_TRUE(t.insert(k * 10, DbIntRecord(k), 0, nullptr));
    EXPECT_EQ(t.header().root, oldRoot);
    const long end = DbMem(db).GetSize();
    // The full root splits around its middle key. 80 goes up into a new root at the old end of the
    // stream, 10 to 70 stay in the old node, and 90 to 150 move to a node 186 bytes further on,
    // where 160 becomes the eighth key.
    ASSERT_TRUE(t.insert(160, DbIntRecord(16), 0, nullptr));
    EXPECT_EQ(t.header().root, end);
    auto* r = t.root();
    ASSERT_EQ(r->count(), 1u);
    EXPECT_EQ(r->keys[0].key, 80);
    EXPECT_EQ(r->children[0].pos, oldRoot);
    EXPECT_EQ(r->children[1].pos, end + 186);
    EXPECT_EQ(DbMem(db).GetSize(), end + 2 * 186 + 5); // then the record
    ASSERT_TRUE(t.flush());
    std::string b = DbBytes(DbMem(db));
    EXPECT_EQ(b.substr(end, 2), std::string("\x01\x00", 2));
    EXPECT_EQ(DbI32(b, end + 2), 80);
    // With one key in the root, the child links start at 2 + 1 * 8 = 10 and the second is at 14.
    EXPECT_EQ(DbI32(b, end + 10), oldRoot);
    EXPECT_EQ(DbI32(b, end + 14), static_cast<int>(end + 186));
    EXPECT_EQ(static_cast<unsigned char>(b[oldRoot]), 7u);
    EXPECT_EQ(DbI32(b, oldRoot + 2 + 6 * 8), 70);
    EXPECT_EQ(static_cast<unsigned char>(b[end + 186]), 8u);
    EXPECT_EQ(DbI32(b, end + 186 + 2 + 7 * 8), 160);
    EXPECT_TRUE(t.check_structure());
}

TEST_F(DbTable, UniqueRefusesAndWritesNothing)
{
    pz::dbdatabase<int> db;
    DbAttachMemory(db);
    DbTestTable t;
    ASSERT_TRUE(t.create(db, u"T", 0, true, false, 0, 0, false));
    ASSERT_TRUE(t.insert(-1, DbIntRecord(1), 0, nullptr));
    ASSERT_TRUE(t.flush());
    const std::string before = DbBytes(DbMem(db));
    EXPECT_FALSE(t.insert(-1, DbIntRecord(2), 0, nullptr));
    // The flush would bring out any node or header that the refused insert had changed, so equal
    // bytes show that it changed none.
    ASSERT_TRUE(t.flush());
    EXPECT_EQ(DbBytes(DbMem(db)), before);
    EXPECT_EQ(t.Records(-1), std::vector<int>{1});
}

TEST_F(DbTable, MinFreeRefusesAndLeavesTheFileUnchanged)
{
    FileScratch dir;
    const std::string path = dir / "t.db";
    pz::dbdatabase<int> db;
    pz::BinFile* f = new pz::BinFile();
    ASSERT_TRUE(f->Open(U16(path).c_str(), pz::BinFile::eReadWriteNew));
    db.attach(f, pz::dbdatabase<int>::eFile, false, U16(path).c_str(), 0);
    ASSERT_TRUE(db._flush_header(*f, 0));
    DbTestTable t;
    ASSERT_TRUE(t.create(db, u"T", 0, true, false, 0, 0, false));
    // On the real volume even this larger demand for free space is met, so the refusal further
    // down comes from the changed path.
    ASSERT_TRUE(t.insert(1, DbIntRecord(1), 102400, nullptr));
    ASSERT_TRUE(db._flush(false, true));
    const std::string before = ReadText(path);
    // A volume without free space: /proc reports none.
    db.m_Path = u"/proc/qortest-no-such-entry/t.db";
    EXPECT_FALSE(t.insert(2, DbIntRecord(2), 1, nullptr));
    ASSERT_TRUE(db._flush(false, false));
    EXPECT_EQ(ReadText(path), before);
    EXPECT_EQ(t.header().key_count, 1u);
}

TEST_F(DbTable, NodePagesOfTenNodes)
{
    pz::dbdatabase<int> db;
    DbAttachMemory(db);
    DbTestTable t;
    // A page of 1860 bytes holds ten nodes of 186. The root takes the first, so nine more can be
    // handed out before the stream has to grow.
    ASSERT_TRUE(t.create(db, u"T", 0, true, false, 0, 1860, false));
    const int root = t.header().root;
    EXPECT_EQ(root, 45 + 46);
    EXPECT_EQ(DbMem(db).GetSize(), root + 1860);
    for (int k = 1; k <= 9; ++k) {
        int pos = 0;
        ASSERT_TRUE(t._get_free_node_offset(pos));
        EXPECT_EQ(pos, root + 186 * k);
    }
    EXPECT_EQ(DbMem(db).GetSize(), root + 1860);
    int pos = 0;
    // The eleventh node opens a second page at the old end and leaves nine nodes free in it.
    ASSERT_TRUE(t._get_free_node_offset(pos));
    EXPECT_EQ(pos, root + 1860);
    EXPECT_EQ(DbMem(db).GetSize(), root + 2 * 1860);
    EXPECT_EQ(t.header().page_nodes_left, 9u);
}

TEST_F(DbTable, ReadOnlyCloseWritesNothing)
{
    pz::dbdatabase<int> db;
    DbAttachMemory(db);
    {
        DbTestTable t;
        ASSERT_TRUE(t.create(db, u"T", 0, true, false, 0, 0, false));
        for (int k = 0; k < 40; ++k)
            ASSERT_TRUE(t.insert(k, DbIntRecord(k), 0, nullptr));
    }
    ASSERT_TRUE(db._flush(false, true));
    pz::dbdatabase<int> ro;
    Reattach(db, ro, true);
    // Taken after the database is open, so that the comparison covers just what the table does:
    // open, find, refused insert and close.
    const std::string before = DbBytes(DbMem(ro));
    DbTestTable t;
    ASSERT_TRUE(t.open(ro, u"T", 0, false, false));
    EXPECT_EQ(t.Records(17), std::vector<int>{17});
    EXPECT_FALSE(t.insert(100, DbIntRecord(1), 0, nullptr));
    t.close();
    EXPECT_EQ(DbBytes(DbMem(ro)), before);
}

// Every record kind survives inserts, deletes and a reopen from the bytes alone.
TEST_F(DbTable, RecordKindsRoundTrip)
{
    struct Case {
        const char* name;
        bool unique, reuse, noBody;
        uint32 cluster;
    } cases[] = {
        {"unique", true, false, false, 0},        {"duplicates", false, false, false, 0},
        {"no body", true, false, true, 0},        {"unique clusters", true, false, false, 24},
        {"duplicate clusters", false, false, false, 24}, {"reuse", true, true, false, 0},
    };
    for (const Case& c : cases) {
        pz::dbdatabase<int> db;
        DbAttachMemory(db);
        std::vector<std::pair<int, int>> expect;
        {
            DbTestTable t;
            ASSERT_TRUE(t.create(db, u"R", 0, c.unique, c.reuse, c.cluster, 0, c.noBody)) << c.name;
            for (int k = 0; k < 300; ++k) {
                // Unique tables get keys -100, -97 ... 347, and the second 150 inserts are refused
                // as duplicates, which the condition allows. The others get keys -100 to 49 twice
                // each, and no insert may fail.
                ASSERT_TRUE(t.insert(k % 150 * (c.unique ? 3 : 1) - 100, DbIntRecord(k, k % 40), 0, nullptr) ||
                            c.unique) << c.name;
            }
            // Many of these keys are absent, so the result is ignored. Thirty stored keys go in
            // each case, leaving 120 records in the unique tables and 240 in the others, above the
            // 100 required below.
            for (int k = -100; k < 350; k += 5)
                t.Delete(k);
            expect = t.All();
            ASSERT_TRUE(t.check_structure()) << c.name;
        }
        ASSERT_TRUE(db._flush(false, true));
        pz::dbdatabase<int> again;
        Reattach(db, again);
        DbTestTable t;
        ASSERT_TRUE(t.open(again, u"R", 0, false, false)) << c.name;
        EXPECT_TRUE(t.check_structure()) << c.name;
        EXPECT_EQ(t.All(), expect) << c.name;
        EXPECT_GT(expect.size(), 100u) << c.name;
    }
}

// A table whose nodes are in the packed form is read, never changed.
TEST_F(DbTable, PackedTableIsReadOnly)
{
    pz::dbdatabase<int> db;
    DbAttachMemory(db);
    int root = 0;
    {
        DbTestTable t;
        ASSERT_TRUE(t.create(db, u"P", 0, true, false, 0, 0, false));
        root = t.header().root;
    }
    // The creating table is gone by now, so no cached root can overwrite these bytes. The two
    // records go to root + 10 and root + 30, and All() has to find them there under the keys 5 and
    // 9.
    Poke(db, root, "\x82\x14\x28\x10\x50", 5);
    const unsigned char rec1[5] = {51, 0, 0, 0, 0}, rec2[5] = {91, 0, 0, 0, 0};
    Poke(db, root + 10, rec1, 5);
    Poke(db, root + 30, rec2, 5);
    DbTestTable t;
    ASSERT_TRUE(t.open(db, u"P", 0, false, true));
    EXPECT_EQ(t.All(), (std::vector<std::pair<int, int>>{{5, 51}, {9, 91}}));
    const std::string before = DbBytes(DbMem(db));
    EXPECT_FALSE(t.insert(7, DbIntRecord(7), 0, nullptr));
    EXPECT_FALSE(t.Delete(5));
    EXPECT_EQ(DbBytes(DbMem(db)), before);
}

// A record that cannot be stored takes its new key out again, also after a split.
TEST_F(DbTable, FailedRecordLeavesNoKeyBehind)
{
    pz::dbdatabase<int> db;
    DbAttachMemory(db);
    DbTestTable t;
    ASSERT_TRUE(t.create(db, u"T", 0, true, false, 0, 0, false));
    // Fifteen keys fill the root, so the first failing insert below has to split it before it gets
    // to the record.
    for (int k = 1; k <= 15; ++k)
        ASSERT_TRUE(t.insert(k, DbIntRecord(k), 0, nullptr));
    // The keys tried are 100, 132 and 116, all above the stored ones, so each of them goes to the
    // right end of the tree.
    for (int k : {0, 16, 8}) {
        EXPECT_FALSE(t.insert(k * 2 + 100, FailingRecord(), 0, nullptr));
        EXPECT_TRUE(t.Records(k * 2 + 100).empty());
    }
    EXPECT_EQ(t.header().key_count, 15u);
    EXPECT_TRUE(t.check_structure());
    // Closing and reopening reads the tree from the stream, where a key left behind would show up
    // in the structure check.
    t.close();
    DbTestTable u;
    ASSERT_TRUE(u.open(db, u"T", 0, false, false));
    EXPECT_TRUE(u.check_structure());
    EXPECT_EQ(u.Records(15), std::vector<int>{15});
}

// Damage that the open sees makes it fail; damage deeper in the tree fails the operation and
// the structure check, never loops.
TEST_F(DbTable, DamagedTablesFailInsteadOfLooping)
{
    // The table ends with the lambda, so its nodes are on the stream before the caller reads and
    // damages them. The positions are handed out because the damaged table may not open to give
    // them.
    auto build = [](pz::dbdatabase<int>& db, int& root, int& child0) {
        DbAttachMemory(db);
        DbTestTable t;
        t.create(db, u"T", 0, true, false, 0, 0, false);
        for (int k = 0; k < 100; ++k)
            t.insert(k, DbIntRecord(k), 0, nullptr);
        root = t.header().root;
        child0 = t.root()->children[0].pos;
    };
    const int big = 0x7ffffff0, sixteen = 16, zero = 0;
    struct Case {
        const char* name;
        int where; // 0 root field of header, 1 root count byte, 2 first child link, 3 first child count, 4 free node head
        // Null stands for the root's own position, which is known only after build; written as the
        // first child link, it closes a cycle.
        const void* bytes;
        unsigned long n;
        bool opens;
    } cases[] = {
        {"root beyond the end", 0, &big, 4, false},
        {"root count 16", 1, &sixteen, 1, false},
        {"child link beyond the end", 2, &big, 4, false},
        {"child links to the root", 2, nullptr, 4, true},
        {"child empty", 3, &zero, 1, true},
        {"free node head outside", 4, &big, 4, false},
    };
    for (const Case& c : cases) {
        pz::dbdatabase<int> db;
        int root = 0, child0 = 0;
        build(db, root, child0);
        const int rootCount = static_cast<unsigned char>(DbBytes(DbMem(db))[root]);
        // Indexed by where. A hundred ascending keys give the root the separators 7, 15 ... 87,
        // eleven in all, so its first child link is at root + 2 + 8 * 11 = root + 90.
        const long at[] = {45 + 6, root, root + 2 + 8 * rootCount, child0, 45 + 38};
        Poke(db, at[c.where], c.bytes ? c.bytes : &root, c.n);
        DbTestTable t;
        ASSERT_EQ(t.open(db, u"T", 0, false, false), c.opens) << c.name;
        if (!c.opens)
            continue;
        EXPECT_FALSE(t.check_structure()) << c.name;
        // Keys 3 and -5 are both below the first separator, 7, so the find here and the insert
        // further down have to go through the damaged first child.
        EXPECT_TRUE(t.Records(3).empty()) << c.name;
        auto it = t.begin();
        int steps = 0;
        // Only a hundred records are stored, so reaching 1000 steps would mean that the walk goes
        // round in a circle. An iterator without a table ends it too.
        while (it.table && !it.ended() && steps < 1000)
            ++it, ++steps;
        EXPECT_LT(steps, 1000) << c.name;
        EXPECT_FALSE(t.insert(-5, DbIntRecord(1), 0, nullptr)) << c.name;
        t.detach();
    }
}

} // namespace

namespace {

// A refused allocation at any point of a run of inserts fails that insert only: the tree stays
// valid and holds exactly the records whose inserts succeeded.
TEST_F(DbTable, RefusedAllocationsLeaveAValidTree)
{
    int refusedRuns = 0;
    for (uint64 k = 1; k <= 20; ++k) {
        pz::dbdatabase<int> db;
        DbAttachMemory(db, 1 << 12);
        DbTestTable t;
        ASSERT_TRUE(t.create(db, u"F", 0, false, false, 0, 0, false));
        std::vector<std::pair<int, int>> accepted;
        {
            // The faults end with this block, so the checks after it can allocate without being
            // refused.
            ScopedHeapFaults faults(ScopedHeapFaults::Kth(k));
            ScopedCaptureLog quiet;
            for (int i = 0; i < 400; ++i) {
                // 211 is prime, so the first 211 keys all differ. From i = 211 on they repeat from
                // key 0, and the last 189 inserts add duplicates wherever the first one was
                // accepted.
                const int key = (i * 53) % 211;
                if (t.insert(key, DbIntRecord(i), 0, nullptr))
                    accepted.emplace_back(key, i);
            }
            // A run counts only if an allocation was refused and an insert failed. Requiring three
            // such runs at the end keeps the test from passing when the faults never reach an
            // insert.
            refusedRuns += faults.Refused() > 0 && accepted.size() < 400 ? 1 : 0;
        }
        // The list is in insertion order, and a stable sort by key keeps that order among equal
        // keys, as All() does; a plain sort could swap duplicates and fail the comparison.
        std::stable_sort(accepted.begin(), accepted.end(),
                         [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; });
        EXPECT_TRUE(t.check_structure()) << k;
        EXPECT_EQ(t.All(), accepted) << k;
    }
    EXPECT_GE(refusedRuns, 3);
}

} // namespace

} // namespace dbtable_test
} // namespace
