#include "DbTestUtil.h"

#include "support/PlatformFixture.h"

#include <map>
#include <memory>
#include <random>

namespace {
namespace dbtable_shadow_test {

using namespace qortest;

namespace {

// Header fields of a version-2 table without cluster storage, by their offset from T.
const std::size_t kRootAt = 6, kFreeNodeAt = 38;

// A memory stream that keeps, in order, where each write went and what it wrote.
class RecordingMem : public pz::BinMem {
public:
    RecordingMem() : pz::BinMem(1 << 16, 4096) {}
    using pz::BinMem::Write;
    unsigned long Write(const void* src, unsigned long n) override
    {
        m_Writes.emplace_back(Tell(), std::string(static_cast<const char*>(src), n));
        return pz::BinMem::Write(src, n);
    }
    bool Write(int v) override { return Write(&v, 4) == 4; }
    bool Write(unsigned int v) override { return Write(&v, 4) == 4; }
    std::vector<std::pair<long, std::string>> m_Writes;
};

class DbTableShadow : public PlatformTest {
protected:
    struct State {
        pz::dbdatabase<int> db;
        DbTestTable t;
    };
    void SetUp() override
    {
        PlatformTest::SetUp();
        s.reset(new State());
        m_pMem = new RecordingMem();
        s->db.attach(m_pMem, pz::dbdatabase<int>::eNeverFlushed, false, u"", 0);
        s->db._flush_header(*m_pMem, 0);
        s->t.set_shadow_writes(true);
        // No cache budget: nine nodes, so that updates of a tree of three levels evict.
        ASSERT_TRUE(s->t.create(s->db, u"T", 0, true, false, 0, 0, false));
    }
    void TearDown() override
    {
        s.reset();
        PlatformTest::TearDown();
    }
    std::string Bytes() { return DbBytes(DbMem(s->db)); }
    std::size_t T() const { return static_cast<std::size_t>(s->t.position()); }

    // The places the tree of the header in b reaches: its nodes and their records (start, length).
    std::vector<std::pair<std::size_t, std::size_t>> Reached(const std::string& b) const
    {
        std::vector<std::pair<std::size_t, std::size_t>> out;
        std::vector<std::size_t> todo{static_cast<std::size_t>(DbI32(b, T() + kRootAt))};
        while (!todo.empty()) {
            const std::size_t at = todo.back();
            todo.pop_back();
            const unsigned n = static_cast<unsigned char>(b[at]);
            const bool leaf = (b[at + 1] & 1) != 0;
            out.emplace_back(at, 2 + 8 * n + (leaf ? 0 : 4 * (n + 1)));
            for (unsigned i = 0; i < n; ++i)
                out.emplace_back(DbU32(b, at + 2 + 8 * i + 4), 5); // an int and the pad byte
            if (!leaf)
                for (unsigned i = 0; i <= n; ++i)
                    todo.push_back(DbU32(b, at + 2 + 8 * n + 4 * i));
        }
        return out;
    }
    std::unique_ptr<State> s;
    RecordingMem* m_pMem = nullptr; // the database's
};

// Random inserts and removals, each flushed: nothing the file's tree reaches before an update is
// written by it (its nodes move to pages of their own; only the header changes), so a writer cut
// anywhere before the header's one write leaves that tree.
TEST_F(DbTableShadow, AnUpdateWritesNothingOfTheTreeTheHeaderReaches)
{
    std::map<int, int> model;
    std::mt19937 random(272);
    for (int step = 0; step < 600; ++step) {
        SCOPED_TRACE(step);
        const std::string before = Bytes();
        const int key = static_cast<int>(random() % 300);
        if (model.count(key)) {
            ASSERT_TRUE(s->t.Delete(key));
            model.erase(key);
        } else {
            ASSERT_TRUE(s->t.insert(key, DbIntRecord(key * 3), 0, nullptr));
            model[key] = key * 3;
        }
        ASSERT_TRUE(s->t.flush());
        const std::string after = Bytes();
        for (const auto& area : Reached(before))
            ASSERT_EQ(after.substr(area.first, area.second), before.substr(area.first, area.second))
                << "written over at " << area.first;
    }
    std::vector<std::pair<int, int>> expected(model.begin(), model.end());
    EXPECT_EQ(s->t.All(), expected);
    EXPECT_TRUE(s->t.check_structure());
}

// The pages an update leaves go on the free-node list when the table closes; a page taken from that
// list leaves it in the file's header at once, before anything is written there, and the file's
// tree stays the one before the update.
TEST_F(DbTableShadow, LeftPagesGoOnTheFreeListAtCloseAndLeaveItBeforeTheyAreWritten)
{
    for (int k = 0; k < 120; ++k) {
        ASSERT_TRUE(s->t.insert(k, DbIntRecord(k), 0, nullptr));
        ASSERT_TRUE(s->t.flush());
    }
    s->t.close();
    ASSERT_TRUE(s->t.open(s->db, u"T", 0, false, false));
    EXPECT_TRUE(s->t.check_structure()) << "the free lists end";
    const std::string closed = Bytes();
    const int head = DbI32(closed, T() + kFreeNodeAt);
    ASSERT_NE(head, 0) << "the pages the updates left";

    // The first write into the list's first page comes after a header that no longer lists it
    // and still has the old root.
    m_pMem->m_Writes.clear();
    ASSERT_TRUE(s->t.insert(1000, DbIntRecord(1000), 0, nullptr));
    ASSERT_TRUE(s->t.flush());
    const auto& writes = m_pMem->m_Writes;
    std::size_t first = 0;
    while (first < writes.size() && !(writes[first].first >= head && writes[first].first < head + 186))
        ++first;
    ASSERT_LT(first, writes.size()) << "the page was taken";
    int listed = head, root = -1;
    for (std::size_t i = 0; i < first; ++i) {
        if (writes[i].first == long(T() + kFreeNodeAt))
            listed = DbI32(writes[i].second, 0);
        if (writes[i].first == long(T() + kRootAt))
            root = DbI32(writes[i].second, 0);
    }
    EXPECT_NE(listed, head);
    EXPECT_EQ(root, DbI32(closed, T() + kRootAt)) << "the header's tree is the one before the update";
    EXPECT_EQ(Bytes().size(), closed.size() + 5) << "only the record is appended";
    EXPECT_TRUE(s->t.check_structure());
}

// After an update that failed part way, the table takes up the tree in the file again.
TEST_F(DbTableShadow, RevertTakesUpTheTreeInTheFile)
{
    for (int k = 0; k < 40; ++k)
        ASSERT_TRUE(s->t.insert(k, DbIntRecord(k), 0, nullptr));
    ASSERT_TRUE(s->t.flush());
    const std::vector<std::pair<int, int>> flushed = s->t.All();
    ASSERT_TRUE(s->t.Delete(5));
    ASSERT_TRUE(s->t.insert(77, DbIntRecord(77), 0, nullptr));
    ASSERT_TRUE(s->t.revert());
    EXPECT_EQ(s->t.All(), flushed);
    EXPECT_TRUE(s->t.check_structure());
    ASSERT_TRUE(s->t.insert(77, DbIntRecord(77), 0, nullptr));
    ASSERT_TRUE(s->t.flush());
    EXPECT_EQ(s->t.Records(77), std::vector<int>{77});
}

} // namespace
} // namespace dbtable_shadow_test
} // namespace
