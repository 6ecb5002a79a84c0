/*
 * Drives a table and a std::multimap with the same random operations and requires equal answers
 * throughout. Each test sets up a ModelStore and hands it to RunModel, which creates the table,
 * runs the operations and reopens the store at intervals, so that later operations work on a tree
 * read back from bytes.
 */
#include "DbTestUtil.h"
#include "../IO/FileTestUtil.h"

#include "support/PlatformFixture.h"

#include <map>
#include <memory>
#include <random>

namespace {
namespace dbtable_model_test {

using namespace qortest;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// RunModel reopens after each 10000 operations and requires two reopens, so no count here may go
// below 20000.
const int kDbModelOps = 20000;
const int kDbModelFileOps = 20000;
#else
const int kDbModelOps = 100000;
const int kDbModelFileOps = 50000;
#endif

class DbTableModel : public PlatformTest {};

std::vector<std::pair<int, int>> ModelPairs(const std::multimap<int, int>& m)
{
    // A multimap keeps equal keys in insertion order, so comparing this with All() also checks the
    // order of duplicates.
    return std::vector<std::pair<int, int>>(m.begin(), m.end());
}

// The database under test: over a memory stream (reopened from a copy of its bytes), or over a
// file (closed and reopened from disk).
struct ModelStore {
    std::string path; // empty: memory
    std::unique_ptr<pz::dbdatabase<int>> db;
    // Declared after db and so destroyed first; Reopen and RunModel reset the two in the same
    // order.
    std::unique_ptr<DbTestTable> t;

    bool Create()
    {
        db.reset(new pz::dbdatabase<int>());
        t.reset(new DbTestTable());
        if (path.empty())
            DbAttachMemory(*db);
        else if (!AttachFile(pz::BinFile::eReadWriteNew) || !db->_flush_header(*db->get_stream(), 0))
            return false;
        return t->create(*db, u"M", 0, false, false, 0, 0, false);
    }
    bool AttachFile(pz::BinFile::POpenModes mode)
    {
        pz::BinFile* f = new pz::BinFile();
        // Until attach, f belongs to this method, which deletes it on failure; afterwards it is
        // the database's.
        if (!f->Open(U16(path).c_str(), mode)) {
            delete f;
            return false;
        }
        db->attach(f, pz::dbdatabase<int>::eFile, false, U16(path).c_str(), 0);
        return true;
    }
    bool Reopen()
    {
        if (!db->_flush(false, true))
            return false;
        // The bytes are copied after the flush, so that they are complete, and before db is reset,
        // which takes its stream away.
        pz::BinMem* copy = path.empty() ? new pz::BinMem(DbMem(*db)) : nullptr;
        t.reset();
        db.reset(new pz::dbdatabase<int>());
        t.reset(new DbTestTable());
        if (copy)
            db->attach(copy, pz::dbdatabase<int>::eNeverFlushed, false, u"", 0);
        else if (!AttachFile(pz::BinFile::eReadWrite))
            return false;
        return db->_open(false, 0) && t->open(*db, u"M", 0, false, false);
    }
};

// Random inserts (duplicate keys), deletes, finds, flushes, reopens and full iterations against
// std::multimap, through a nine-node cache that evicts constantly.
void RunModel(ModelStore& store, int ops)
{
    std::mt19937 rng(20261219);
    std::uniform_int_distribution<int> keyOf(-4000, 4000);
    std::uniform_int_distribution<int> opOf(0, 99);
    std::multimap<int, int> model;

    ASSERT_TRUE(store.Create());
    int reopens = 0;
    for (int op = 1; op <= ops; ++op) {
        // Taken afresh in each pass because Reopen replaces the table; once Reopen has run, t
        // dangles and store.t must be used.
        DbTestTable& t = *store.t;
        const int r = opOf(rng);
        const int key = keyOf(rng);
        if (r < 60) {
            ASSERT_TRUE(t.insert(key, DbIntRecord(op), 0, nullptr)) << op;
            model.emplace(key, op);
        } else if (r < 85) {
            // Delete removes all records of the key and returns whether there were any, which
            // matches erase(key) on the model.
            const bool present = model.count(key) != 0;
            ASSERT_EQ(t.Delete(key), present) << op << " key " << key;
            model.erase(key);
        } else {
            std::vector<int> expect;
            for (auto range = model.equal_range(key); range.first != range.second; ++range.first)
                expect.push_back(range.first->second);
            ASSERT_EQ(t.Records(key), expect) << op << " key " << key;
        }
        if (op % 5000 == 0) {
            ASSERT_TRUE(store.db->_flush(false, true)) << op;
        }
        if (op % 10000 == 0) {
            ASSERT_EQ(t.All(), ModelPairs(model)) << op;
            ASSERT_TRUE(store.Reopen()) << op;
            ASSERT_TRUE(store.t->check_structure()) << op;
            ASSERT_EQ(store.t->header().rec_count, model.size());
            ++reopens;
        }
    }
    EXPECT_EQ(store.t->All(), ModelPairs(model));
    EXPECT_GE(reopens, 2);
    EXPECT_GT(model.size(), 1000u); // the tree grew several levels deep
    EXPECT_FALSE(store.t->root()->is_leaf());
    store.t.reset();
    store.db.reset();
}

TEST_F(DbTableModel, AgreesWithMultimapInMemory)
{
    ModelStore store;
    RunModel(store, kDbModelOps);
}

TEST_F(DbTableModel, AgreesWithMultimapOnAFileReopenedFromDisk)
{
    // Declared first so that store, with the file it may hold open, is destroyed before dir, even
    // when an ASSERT leaves RunModel early.
    FileScratch dir;
    ModelStore store;
    store.path = dir / "model.db";
    RunModel(store, kDbModelFileOps);
}

} // namespace

} // namespace dbtable_model_test
} // namespace
