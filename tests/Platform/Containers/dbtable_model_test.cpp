#include "DbTestUtil.h"

#include "support/PlatformFixture.h"

#include <map>
#include <memory>
#include <random>

using namespace qortest;

namespace {

#if defined(__SANITIZE_ADDRESS__)
const int kDbModelOps = 20000;
#else
const int kDbModelOps = 100000;
#endif

class DbTableModel : public PlatformTest {};

std::vector<std::pair<int, int>> ModelPairs(const std::multimap<int, int>& m)
{
    return std::vector<std::pair<int, int>>(m.begin(), m.end());
}

// Random inserts (duplicate keys), deletes, finds, flushes, reopens from the bytes alone and
// full iterations, against std::multimap, through a nine-node cache that evicts constantly.
TEST_F(DbTableModel, AgreesWithMultimap)
{
    std::mt19937 rng(20261219);
    std::uniform_int_distribution<int> keyOf(-4000, 4000);
    std::uniform_int_distribution<int> opOf(0, 99);
    std::multimap<int, int> model;

    std::unique_ptr<pz::dbdatabase<int>> db(new pz::dbdatabase<int>());
    std::unique_ptr<DbTestTable> t(new DbTestTable());
    DbAttachMemory(*db);
    ASSERT_TRUE(t->create(*db, u"M", 0, false, false, 0, 0, false));
    int reopens = 0;
    for (int op = 1; op <= kDbModelOps; ++op) {
        const int r = opOf(rng);
        const int key = keyOf(rng);
        if (r < 60) {
            ASSERT_TRUE(t->insert(key, DbIntRecord(op), 0, nullptr)) << op;
            model.emplace(key, op);
        } else if (r < 85) {
            const bool present = model.count(key) != 0;
            ASSERT_EQ(t->Delete(key), present) << op << " key " << key;
            model.erase(key);
        } else {
            std::vector<int> expect;
            for (auto range = model.equal_range(key); range.first != range.second; ++range.first)
                expect.push_back(range.first->second);
            ASSERT_EQ(t->Records(key), expect) << op << " key " << key;
        }
        if (op % 5000 == 0) {
            ASSERT_TRUE(db->_flush(false, true)) << op;
        }
        if (op % 10000 == 0) {
            ASSERT_EQ(t->All(), ModelPairs(model)) << op;
            // Reopen from the bytes alone and check the whole structure.
            ASSERT_TRUE(db->_flush(false, true));
            pz::BinMem* copy = new pz::BinMem(DbMem(*db));
            t.reset();
            db.reset(new pz::dbdatabase<int>());
            t.reset(new DbTestTable());
            db->attach(copy, pz::dbdatabase<int>::eNeverFlushed, false, u"", 0);
            ASSERT_TRUE(db->_open(false, 0));
            ASSERT_TRUE(t->open(*db, u"M", 0, false, false));
            ASSERT_TRUE(t->check_structure()) << op;
            ASSERT_EQ(t->header().rec_count, model.size());
            ++reopens;
        }
    }
    EXPECT_EQ(t->All(), ModelPairs(model));
    EXPECT_GE(reopens, 2);
    EXPECT_GT(model.size(), 1000u); // the tree grew several levels deep
    EXPECT_FALSE(t->root()->is_leaf());
    t.reset();
    db.reset();
}

} // namespace
