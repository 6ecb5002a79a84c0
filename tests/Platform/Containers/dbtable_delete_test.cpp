/*
 * Exercises deletion in the paged table on an in-memory database and checks what it leaves behind:
 * the key and record counts, the free lists of nodes and records, the order of iteration and the
 * result of packing. The fixture holds one database and one table per test. Tests read the table's
 * header in memory and the stream's raw bytes side by side, so several flush before they compare
 * bytes. Exact positions follow from the order of inserts, as new nodes and records go to the
 * stream's end unless a freed place is taken.
 */
#include "DbTestUtil.h"

#include "support/PlatformFixture.h"

#include <memory>

namespace {
namespace dbtable_delete_test {

using namespace qortest;

namespace {

// Key and record value, in the order the table's iteration yields them.
typedef std::vector<std::pair<int, int>> Pairs;

class DbTableDelete : public PlatformTest {
protected:
    // Members are destroyed in reverse order, so the table goes before the database it works on.
    struct State {
        pz::dbdatabase<int> db;
        DbTestTable t;
    };
    // Made after the platform starts and gone before its heap report.
    void SetUp() override
    {
        PlatformTest::SetUp();
        s.reset(new State());
        DbAttachMemory(s->db);
    }
    void TearDown() override
    {
        s.reset();
        PlatformTest::TearDown();
    }
    void Create(bool unique, bool reuse = false) { ASSERT_TRUE(s->t.create(s->db, u"T", 0, unique, reuse, 0, 0, false)); }
    // Follows the free-record list from the header.
    std::vector<int> FreeRecords()
    {
        // Each freed record starts with the position of the next one, and 0 ends the list. The
        // limit of 20 ends the loop even if a damaged list runs in a circle.
        std::vector<int> out;
        std::string b = DbBytes(DbMem(s->db));
        for (int at = s->t.header().free_rec_head; at != 0 && out.size() < 20; at = DbI32(b, at))
            out.push_back(at);
        return out;
    }
    std::unique_ptr<State> s;
};

TEST_F(DbTableDelete, AbsentKeyChangesNothing)
{
    Create(true);
    // The even keys 0 to 78 overflow a single node, so 41 lies inside the key range and its search
    // descends through the tree. A delete that rebalanced on the way down before missing the key
    // would show up as changed bytes.
    for (int k = 0; k < 40; ++k)
        ASSERT_TRUE(s->t.insert(k * 2, DbIntRecord(k), 0, nullptr));
    ASSERT_TRUE(s->t.flush());
    const std::string before = DbBytes(DbMem(s->db));
    EXPECT_FALSE(s->t.Delete(41));
    ASSERT_TRUE(s->t.flush());
    EXPECT_EQ(DbBytes(DbMem(s->db)), before);
}

TEST_F(DbTableDelete, OnlyKeyLeavesAnEmptyOpenTable)
{
    Create(true);
    ASSERT_TRUE(s->t.insert(5, DbIntRecord(5), 0, nullptr));
    // Calls the two inner steps directly instead of Delete: _delete takes the key and its record
    // out, while key_count stays at 1.
    pz::dbkey<int, int> k;
    k.reset();
    k.key = 5;
    ASSERT_TRUE(s->t._delete(s->t.root(), k, 5));
    ASSERT_TRUE(s->t._shrink());
    EXPECT_EQ(s->t.root()->count(), 0u);
    EXPECT_TRUE(s->t.root()->is_leaf());
    EXPECT_EQ(s->t.header().key_count, 1u); // the owner lowers it
    EXPECT_EQ(s->t.header().rec_count, 0u);
    EXPECT_TRUE(s->t.All().empty());
    ASSERT_TRUE(s->t.insert(6, DbIntRecord(6), 0, nullptr));
    EXPECT_EQ(s->t.All(), (Pairs{{6, 6}}));
}

// 16 inserts give a root with one key over leaves of 7 and 8 keys.
TEST_F(DbTableDelete, MergeAndShrinkFreeThePositionsForReuse)
{
    Create(true);
    const int oldRoot = s->t.header().root;
    for (int k = 1; k <= 15; ++k)
        ASSERT_TRUE(s->t.insert(k * 10, DbIntRecord(k), 0, nullptr));
    // The 15 keys fill the only node, so the next insert must split it. The new root then lands at
    // the present end and the right leaf 186 bytes further on, before the new record.
    const int end = static_cast<int>(DbMem(s->db).GetSize());
    ASSERT_TRUE(s->t.insert(160, DbIntRecord(16), 0, nullptr));
    ASSERT_EQ(s->t.header().root, end);
    // The right leaf holds 8: no rebalancing.
    ASSERT_TRUE(s->t.Delete(160));
    EXPECT_EQ(s->t.header().free_node_head, 0);
    EXPECT_EQ(s->t.root()->count(), 1u);
    // Now 7 and 7: the delete merges, the root empties and _shrink drops it.
    ASSERT_TRUE(s->t.Delete(30));
    // The merge gathers 7 + 1 + 7 keys in the left leaf, which is the node at oldRoot, and
    // removing 30 leaves 14.
    EXPECT_EQ(s->t.header().root, oldRoot);
    EXPECT_EQ(s->t.root()->count(), 14u);
    EXPECT_TRUE(s->t.root()->is_leaf());
    EXPECT_EQ(s->t.header().free_node_head, end);
    ASSERT_TRUE(s->t.flush());
    // The right leaf was freed first and the emptied root after it, so the list runs from end to
    // end + 186.
    EXPECT_EQ(DbI32(DbBytes(DbMem(s->db)), end), end + 186);
    EXPECT_TRUE(s->t.check_structure());
    {
        // A free list that comes back on itself is found, not walked for ever.
        pz::Stream& st = *s->db.get_stream();
        // Turns the last link back to the head, making a two-node circle; the 0 written afterwards
        // restores the list for the splits below.
        st.Seek(end + 186, pz::Stream::eSeekStart);
        st.Write(static_cast<int>(end));
        EXPECT_FALSE(s->t.check_structure());
        st.Seek(end + 186, pz::Stream::eSeekStart);
        st.Write(0);
    }
    // The next split takes both freed positions: new root first, then the right leaf.
    const long size = DbMem(s->db).GetSize();
    // Key 200 brings the node back to 15 keys and 210 splits it. The stream grows by two 5-byte
    // records only, as both nodes fit in freed places.
    ASSERT_TRUE(s->t.insert(200, DbIntRecord(20), 0, nullptr));
    ASSERT_TRUE(s->t.insert(210, DbIntRecord(21), 0, nullptr));
    EXPECT_EQ(s->t.header().root, end);
    EXPECT_EQ(s->t.root()->children[1].pos, end + 186);
    EXPECT_EQ(DbMem(s->db).GetSize(), size + 2 * 5);
    EXPECT_EQ(s->t.header().free_node_head, 0);
    EXPECT_TRUE(s->t.check_structure());
}

TEST_F(DbTableDelete, FreedRecordsAreReusedLastFirst)
{
    Create(false, true);
    ASSERT_TRUE(s->t.insert(1, DbIntRecord(100), 0, nullptr));
    std::vector<int> at;
    for (int r = 0; r < 3; ++r) {
        // No node is split here, so the stream's size before an insert is the position its record
        // gets.
        at.push_back(static_cast<int>(DbMem(s->db).GetSize()));
        ASSERT_TRUE(s->t.insert(7, DbIntRecord(70 + r), 0, nullptr));
    }
    const int h = s->t.header().root + 186; // key 1's record follows the root
    ASSERT_TRUE(s->t.Delete(1));
    ASSERT_EQ(FreeRecords(), std::vector<int>{h});
    ASSERT_TRUE(s->t.Delete(7));
    // Delete frees a key's records in chain order, each becoming the new head. The three end up
    // reversed, ahead of the earlier h.
    EXPECT_EQ(FreeRecords(), (std::vector<int>{at[2], at[1], at[0], h}));
    EXPECT_EQ(s->t.header().rec_count, 0u);
    const long size = DbMem(s->db).GetSize();
    for (int r = 0; r < 3; ++r)
        ASSERT_TRUE(s->t.insert(9, DbIntRecord(90 + r), 0, nullptr));
    EXPECT_EQ(DbMem(s->db).GetSize(), size);
    // The three inserts took the head each time and stopped short of h, so the list is back to
    // what it was before key 7 was deleted.
    EXPECT_EQ(FreeRecords(), std::vector<int>{h});
    // Loads the key's chain of record positions, which the loop below walks: the chain keeps
    // insertion order even though the positions descend.
    s->t.root()->keys[0].read_recs(*s->db.get_stream());
    std::vector<int> where;
    for (auto* n = s->t.root()->keys[0]._rec_list; n; n = n->m_Next)
        where.push_back(n->m_Data);
    EXPECT_EQ(where, (std::vector<int>{at[2], at[1], at[0]}));
    EXPECT_EQ(s->t.Records(9), (std::vector<int>{90, 91, 92}));
}

// A freed record is only taken by a record of its own size.
TEST_F(DbTableDelete, FreedRecordOfAnotherSizeIsNotOverwritten)
{
    Create(true, true);
    // A record here takes 5 bytes plus its padding: 15 for key 1, and 5 for key 2 right behind it.
    // Writing the 25 bytes of key 3 into the freed 15 would run over key 2's record, which is read
    // back at the end.
    ASSERT_TRUE(s->t.insert(1, DbIntRecord(1, 10), 0, nullptr));
    ASSERT_TRUE(s->t.insert(2, DbIntRecord(2, 0), 0, nullptr));
    const int freed = s->t.header().root + 186;
    ASSERT_TRUE(s->t.Delete(1));
    ASSERT_EQ(s->t.header().free_rec_head, freed);
    const long size = DbMem(s->db).GetSize();
    ASSERT_TRUE(s->t.insert(3, DbIntRecord(3, 20), 0, nullptr));
    EXPECT_EQ(DbMem(s->db).GetSize(), size + 25);
    EXPECT_EQ(s->t.header().free_rec_head, freed);
    // 15 bytes again, an exact fit: the freed place is used, the stream keeps its size and the
    // list empties.
    ASSERT_TRUE(s->t.insert(4, DbIntRecord(4, 10), 0, nullptr));
    EXPECT_EQ(DbMem(s->db).GetSize(), size + 25);
    EXPECT_EQ(s->t.header().free_rec_head, 0);
    EXPECT_EQ(s->t.Records(2), std::vector<int>{2});
    EXPECT_EQ(s->t.Records(3), std::vector<int>{3});
    EXPECT_EQ(s->t.Records(4), std::vector<int>{4});
}

// Keys come out in signed order whatever the order of inserts, and the records of a duplicate key
// in the order they were inserted. INT_MIN beside INT_MAX would expose a comparison that subtracts
// keys and overflows.
TEST_F(DbTableDelete, IterationOrder)
{
    struct Case {
        bool unique;
        std::vector<std::pair<int, int>> inserts;
        Pairs expect;
    } cases[] = {
        {true, {{3, 30}, {1, 10}, {2, 20}}, {{1, 10}, {2, 20}, {3, 30}}},
        {true, {{0, 1}, {-1, 2}, {INT_MAX, 3}, {INT_MIN, 4}}, {{INT_MIN, 4}, {-1, 2}, {0, 1}, {INT_MAX, 3}}},
        {false, {{2, 1}, {1, 2}, {2, 3}, {1, 4}, {2, 5}}, {{1, 2}, {1, 4}, {2, 1}, {2, 3}, {2, 5}}},
        {true, {}, {}},
    };
    for (const Case& c : cases) {
        DbTestTable u;
        // Static, so the count survives the loop's passes and the tables in the shared database
        // get the names Ia, Ib, Ic and Id.
        static int n = 0;
        std::u16string name = u"I" + std::u16string(1, static_cast<char16_t>(u'a' + n++));
        ASSERT_TRUE(u.create(s->db, name.c_str(), 0, c.unique, false, 0, 0, false));
        for (auto& kv : c.inserts)
            ASSERT_TRUE(u.insert(kv.first, DbIntRecord(kv.second), 0, nullptr));
        EXPECT_EQ(u.All(), c.expect);
    }
}

TEST_F(DbTableDelete, PackPutsLeavesFirstAndKeepsEveryRecord)
{
    for (bool unique : {true, false}) {
        DbTestTable u;
        ASSERT_TRUE(u.create(s->db, unique ? u"PU" : u"PD", 0, unique, false, 0, 0, false));
        for (int k = 0; k < 600; ++k) {
            // 37 and 600 share no factor, so the product visits each key from 0 to 599 once, in
            // scattered order.
            ASSERT_TRUE(u.insert((k * 37) % 600, DbIntRecord(k), 0, nullptr));
            if (!unique && k % 3 == 0) {
                ASSERT_TRUE(u.insert((k * 37) % 600, DbIntRecord(-k), 0, nullptr));
            }
        }
        // Keeps the 150 keys divisible by 4; removing the other 450 merges nodes and so fills the
        // free-node list that packing must get rid of.
        for (int k = 0; k < 600; ++k)
            if (k % 4 != 0) {
                ASSERT_TRUE(u.Delete(k));
            }
        ASSERT_NE(u.header().free_node_head, 0);
        const Pairs before = u.All();
        const long t0 = DbMem(s->db).GetSize();
        // Packs into the stream the table itself lives in: the copy is appended at t0 and the open
        // table moves over to it.
        ASSERT_TRUE(u._pack(*s->db.get_stream()));
        EXPECT_EQ(u.position(), t0);
        EXPECT_EQ(u.header().free_node_head, 0);
        EXPECT_FALSE(u._need_pack());
        std::string b = DbBytes(DbMem(s->db));
        EXPECT_EQ(b.substr(t0, 6), std::string("ASBT2\0", 6));
        // The packed header takes 46 bytes, so the first node starts at t0 + 46; its second byte
        // is the leaf flag. The root lies further on, behind its children.
        EXPECT_EQ(b[t0 + 46 + 1], 1) << "first packed node is a leaf";
        EXPECT_EQ(DbI32(b, t0 + 6), u.header().root);
        EXPECT_GT(u.header().root, t0 + 46);
        EXPECT_EQ(u.All(), before);
        EXPECT_TRUE(u.check_structure());
        // The packed table must still accept changes, not just read back correctly.
        ASSERT_TRUE(u.insert(1001, DbIntRecord(7), 0, nullptr));
        EXPECT_EQ(u.Records(1001), std::vector<int>{7});
        u.detach();
    }
    // Records in clusters would not survive a plain copy: refused, nothing written.
    DbTestTable c;
    ASSERT_TRUE(c.create(s->db, u"PC", 0, true, false, 32, 0, false));
    ASSERT_TRUE(c.insert(1, DbIntRecord(1), 0, nullptr));
    const long size = DbMem(s->db).GetSize();
    EXPECT_FALSE(c._pack(*s->db.get_stream()));
    EXPECT_EQ(DbMem(s->db).GetSize(), size);
}

} // namespace

} // namespace dbtable_delete_test
} // namespace
