// Damaged paged table files: sizes and positions read from the file are checked before they size
// a buffer, steer a write or lead a walk.
#include "DbTestUtil.h"

#include "support/PlatformFixture.h"

#include <climits>
#include <memory>

namespace {
namespace dbtable_damage_test {

using namespace qortest;

namespace {

class DbTableDamage : public PlatformTest {
protected:
    // The header of a one-table file: table "T" at 45, its version-2 header from 45 on.
    static const long kClusterSizeAt = 45 + 14;

    static void Poke(pz::Stream& s, long at, unsigned v)
    {
        s.Seek(at, pz::Stream::eSeekStart);
        s.Write(&v, 4);
    }
    // A database over a copy of bytes.
    static void Attach(pz::dbdatabase<int>& db, const std::string& bytes)
    {
        pz::BinMem* m = new pz::BinMem(static_cast<unsigned long>(bytes.size()) + 4096, 4096);
        m->Write(bytes.data(), static_cast<unsigned long>(bytes.size()));
        db.attach(m, pz::dbdatabase<int>::eNeverFlushed, false, u"", 0);
        ASSERT_TRUE(db._open(false, 0));
    }
};

void Put32(std::string& b, unsigned v) { b.append(reinterpret_cast<const char*>(&v), 4); }

// The cluster size sizes the cluster buffer: one larger than the table's data fails the open,
// whether or not the table holds records, before any buffer is asked for.
TEST_F(DbTableDamage, ClusterSizeTheFileCannotHoldFailsTheOpen)
{
    struct Case {
        bool withRecord;
        unsigned clusterSize;
        bool opens;
    } cases[] = {
        {false, 0xffffffffu, false}, {false, 0x7ffffff0u, false}, {false, 0x7fff0000u, false},
        {false, 1u << 20, false},    {false, 64, true},           {true, 1u << 20, false},
        {true, 64, true},
    };
    for (const Case& c : cases) {
        pz::dbdatabase<int> made;
        DbAttachMemory(made);
        {
            DbTestTable t;
            ASSERT_TRUE(t.create(made, u"T", 0, true, false, 64, 0, false));
            if (c.withRecord) {
                ASSERT_TRUE(t.insert(1, DbIntRecord(10), 0, nullptr));
            }
        }
        ASSERT_TRUE(made._flush(false, true));
        Poke(DbMem(made), kClusterSizeAt, c.clusterSize);
        pz::dbdatabase<int> db;
        Attach(db, DbBytes(DbMem(made)));
        DbTestTable t;
        {
            // The file is a few hundred bytes: nothing it sizes needs a megabyte.
            ScopedHeapFaults large(ScopedHeapFaults::AtLeast(1u << 20));
            EXPECT_EQ(t.open(db, u"T", 0, false, false), c.opens) << c.clusterSize << " " << c.withRecord;
            EXPECT_EQ(pz::MemMgr::GetRequestCount(), 0u) << c.clusterSize << " " << c.withRecord;
        }
        if (c.opens && c.withRecord) {
            EXPECT_EQ(t.Records(1), std::vector<int>{10});
        }
    }
}

// A key's record positions steer the writes of its record links (duplicate keys) and of the
// free-record list (reused records). Positions outside the table's data or on its structure are
// refused before anything is written.
TEST_F(DbTableDamage, RecordPositionsAreCheckedBeforeAnyWrite)
{
    enum Where { kReference, kSecondLink };
    struct Case {
        const char* name;
        bool reuse;  // unique keys reusing records (deletes), else duplicate keys (inserts)
        Where where; // the key's reference in the root, or the link at the key's first record
        long value;  // < 0: relative to the root's position, -1000: keep
        bool accepted;
    } cases[] = {
        {"beyond the end", false, kReference, 0x7fffff00, false},
        {"on the database header", false, kReference, 1, false},
        {"on the directory entry", false, kReference, 13, false},
        {"on the table header", false, kReference, 55, false},
        {"on the key's node", false, kReference, -2, false},
        {"second record on the node", false, kSecondLink, -2, false},
        {"sound chain", false, kSecondLink, -1000, true},
        {"freed onto the node", true, kReference, -2, false},
        {"freed beyond the end", true, kReference, 0x7fffff00, false},
        {"freed sound record", true, kReference, -1000, true},
    };
    for (const Case& c : cases) {
        pz::dbdatabase<int> made;
        DbAttachMemory(made);
        int root = 0;
        {
            DbTestTable t;
            ASSERT_TRUE(t.create(made, u"T", 0, c.reuse, c.reuse, 0, 0, false));
            ASSERT_TRUE(t.insert(5, DbIntRecord(50), 0, nullptr));
            if (c.where == kSecondLink) {
                ASSERT_TRUE(t.insert(5, DbIntRecord(51), 0, nullptr));
            }
            root = t.header().root;
        }
        ASSERT_TRUE(made._flush(false, true));
        std::string b = DbBytes(DbMem(made));
        const unsigned ref = DbU32(b, root + 6);
        const unsigned last = c.reuse ? 0u : 0x80000000u;
        if (c.value != -1000) {
            const long v = c.value < 0 ? root - c.value : c.value;
            const long at = c.where == kReference ? root + 6 : static_cast<long>(ref);
            Poke(DbMem(made), at, static_cast<unsigned>(v) | last);
        }
        b = DbBytes(DbMem(made));
        pz::dbdatabase<int> db;
        Attach(db, b);
        DbTestTable t;
        ASSERT_TRUE(t.open(db, u"T", 0, false, false)) << c.name;
        const bool ok = c.reuse ? t.Delete(5) : t.insert(5, DbIntRecord(52), 0, nullptr);
        EXPECT_EQ(ok, c.accepted) << c.name;
        ASSERT_TRUE(t.flush());
        if (!c.accepted) {
            EXPECT_EQ(DbBytes(DbMem(db)), b) << c.name;
        } else if (!c.reuse) {
            EXPECT_EQ(t.Records(5), (std::vector<int>{50, 51, 52})) << c.name;
        }
    }
}

// A record is read only from a position inside the table's data: past the end of a growing
// memory stream the seek alone would grow the stream to that size.
TEST_F(DbTableDamage, RecordPositionsAreCheckedBeforeARead)
{
    struct Case {
        const char* name;
        bool clusters;
        long value; // the key's record position; -1000: keep
        bool reads;
    } cases[] = {
        {"beyond the end", false, 0x7fffff00, false},  {"before the table's data", false, 13, false},
        {"sound", false, -1000, true},                 {"clusters, beyond the end", true, 0x7fffff00, false},
        {"clusters, before the data", true, 13, false}, {"clusters, sound", true, -1000, true},
    };
    for (const Case& c : cases) {
        pz::dbdatabase<int> made;
        DbAttachMemory(made);
        int root = 0;
        {
            DbTestTable t;
            ASSERT_TRUE(t.create(made, u"T", 0, true, false, c.clusters ? 64 : 0, 0, false));
            ASSERT_TRUE(t.insert(5, DbIntRecord(50), 0, nullptr));
            root = t.header().root;
        }
        ASSERT_TRUE(made._flush(false, true));
        if (c.value != -1000)
            Poke(DbMem(made), root + 6, static_cast<unsigned>(c.value));
        pz::dbdatabase<int> db;
        Attach(db, DbBytes(DbMem(made)));
        const long size = DbMem(db).GetSize();
        DbTestTable t;
        ASSERT_TRUE(t.open(db, u"T", 0, false, false)) << c.name;
        EXPECT_EQ(t.Records(5), c.reads ? std::vector<int>{50} : std::vector<int>{-1}) << c.name;
        EXPECT_EQ(DbMem(db).GetSize(), size) << c.name;
    }
}

// A file whose nodes share children: node A(d) holds -d, B(d) holds d, and both lead to A(d+1)
// and B(d+1), which satisfies each parent's own separators. Twenty levels make 2^20 paths; every
// walk stops at the first node that breaks the separators of its whole path.
TEST_F(DbTableDamage, NodesSharingChildrenStopEveryWalk)
{
    const int depth = 20;
    const int recordAt = 91 + 186 * (2 * depth + 1);
    auto nodeAt = [](int d, bool b) { return d == 0 ? 91 : 91 + 186 * (2 * d - (b ? 0 : 1)); };
    std::string f("ASDB1", 5);
    Put32(f, 1);
    f += std::string("T\0", 2) + std::string(30, '\0');
    Put32(f, 0);
    f += std::string("ASBT2\0", 6);
    Put32(f, 91);             // root
    Put32(f, 1);              // unique keys
    f += std::string(12, 0);  // cluster size, node pages
    f += std::string(4, 0);
    Put32(f, 2 * depth + 1);  // keys
    Put32(f, 2 * depth + 1);  // records
    f += std::string(8, 0);   // free lists
    ASSERT_EQ(f.size(), 91u);
    for (int d = 0; d <= depth; ++d)
        for (int side = 0; side < (d == 0 ? 1 : 2); ++side) {
            std::string n;
            n += static_cast<char>(1);
            n += static_cast<char>(d == depth ? 1 : 0);
            Put32(n, static_cast<unsigned>(side ? d : -d));
            Put32(n, static_cast<unsigned>(recordAt));
            if (d < depth) {
                Put32(n, static_cast<unsigned>(nodeAt(d + 1, false)));
                Put32(n, static_cast<unsigned>(nodeAt(d + 1, true)));
            }
            ASSERT_EQ(f.size(), static_cast<std::size_t>(nodeAt(d, side == 1)));
            f += n + std::string(186 - n.size(), '\0');
        }
    f += std::string("\x07\0\0\0\0", 5);

    pz::dbdatabase<int> db;
    Attach(db, f);
    DbTestTable t;
    ASSERT_TRUE(t.open(db, u"T", 0, false, false));
    EXPECT_EQ(t.Records(depth), std::vector<int>{7}); // the all-right path is sound
    EXPECT_EQ(t.All(), (std::vector<std::pair<int, int>>{{-depth, 7}, {-(depth - 1), 7}, {INT_MIN, -1}}));
    EXPECT_FALSE(t.check_structure());
    pz::BinMem copy(1 << 16, 4096);
    EXPECT_FALSE(t._pack(copy));
    EXPECT_LT(copy.GetSize(), 186 * 2 * depth);
}

} // namespace

} // namespace dbtable_damage_test
} // namespace
