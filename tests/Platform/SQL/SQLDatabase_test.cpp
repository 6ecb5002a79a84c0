#include <Platform/SQL/SQLDatabase.h>
#include <Platform/SQL/SQLMemAllocTracker.h>

#include "support/CaptureLog.h"
#include "support/SqlFixture.h"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {
namespace SQLDatabase_test {

namespace {

class SqlDatabase : public qortest::SqlTest {
protected:
    // The first column of the last row of a pragma or query, as text.
    static std::string One(pz::SQLDatabase& db, const char* sql)
    {
        pz::StringA v("<none>");
        pz::SQLStatement::TRow<pz::StringA&> row(v);
        pz::shared_ptr<pz::SQLStatement> st = db.CreateStatement(sql);
        // st is empty when the text did not prepare, so it is tested first; both kinds of failure
        // read as "<failed>".
        return st && st->QueryRow(row) ? v.GetString() : "<failed>";
    }
};

TEST_F(SqlDatabase, OpensWithItsPragmasOrNotAtAll)
{
    // The flags are positional. Here the first one selects the persistent journal, the second the
    // memory mapping and the last one permits creating the file. With the first clear, SQLite's
    // default journal mode "delete" remains.
    struct Case {
        pz::SQLDBOpenParams params;
        const char* journal;
        bool mapped;
    } cases[] = {
        {{true, false, false, true}, "persist", false},
        {{false, true, false, true}, "delete", true},
        {{true, true, true, true}, "persist", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "p" + std::to_string(n++) + ".db";
        pz::shared_ptr<pz::SQLDatabase> db = Open(name, &c.params);
        ASSERT_TRUE(db);
        // SQLite keeps this setting per connection, so each open has to make it anew.
        EXPECT_EQ(One(*db, "PRAGMA foreign_keys"), "1") << name;
        EXPECT_EQ(One(*db, "PRAGMA journal_mode"), c.journal) << name;
        EXPECT_EQ(One(*db, "PRAGMA mmap_size") != "0", c.mapped) << name;
        EXPECT_EQ(One(*db, "SELECT WGS_PT_Y(8589934591)"), "1.0e-05") << "functions registered on " << name;
        ASSERT_TRUE(db->GetPath());
        EXPECT_EQ(std::u16string(db->GetPath()->GetString()), WFile(name));
    }
    // Without parameters the file is created.
    EXPECT_TRUE(Open("defaults.db"));
    EXPECT_TRUE(std::filesystem::exists(File("defaults.db")));

    // With the create flag clear a missing file is an error, logged.
    qortest::ScopedCaptureLog log;
    const pz::SQLDBOpenParams mustExist{true, false, false, false};
    EXPECT_FALSE(pz::SQLDatabase::GetDB(WFile("missing.db").c_str(), &mustExist));
    // A refused open must not leave an empty file behind, or the next attempt would find one and
    // succeed.
    EXPECT_FALSE(std::filesystem::exists(File("missing.db")));
    const auto lines = log.Matching("SQLDatabase::OpenDB failed: ");
    // An assertion, not an expectation, because lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, pz::Log::eError);
    EXPECT_NE(lines[0].text.find("<Platform><"), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find("unable to open database file"), std::string::npos) << lines[0].text;
    EXPECT_TRUE(pz::SQLDatabase::GetDB(WFile("defaults.db").c_str(), &mustExist)) << "an existing file opens";
}

// Broken constraints give -3, other SQL errors such as bad syntax or an unknown table -2, a
// missing connection -1 and success 0.
TEST_F(SqlDatabase, LastErrorByKind)
{
    pz::shared_ptr<pz::SQLDatabase> db = Open("e.db");
    ASSERT_TRUE(db->Execute("CREATE TABLE t(k INTEGER PRIMARY KEY, u TEXT UNIQUE, n TEXT NOT NULL);"));
    ASSERT_TRUE(db->Execute("INSERT INTO t VALUES(1, 'a', 'x');"));
    EXPECT_EQ(db->GetLastError(), 0);
    struct Case {
        const char* sql;
        int error;
    } cases[] = {
        {"INSERT INTO t VALUES(2, 'a', 'x');", -3},  // UNIQUE
        {"INSERT INTO t VALUES(3, 'b', NULL);", -3}, // NOT NULL
        {"INSERT INTO t VALUES(1, 'c', 'x');", -3},  // PRIMARY KEY
        {"INSERT INTO t VALUE(4, 'd', 'x');", -2},   // syntax
        {"SELECT * FROM nowhere;", -2},
        {"INSERT INTO t VALUES(5, 'e', 'x');", 0},
    };
    // The cases share one table and run in order. The successful insert comes last to show that
    // the code returns to 0 after the failures before it.
    for (const Case& c : cases) {
        EXPECT_EQ(db->Execute(c.sql), c.error == 0) << c.sql;
        EXPECT_EQ(db->GetLastError(), c.error) << c.sql << ": " << db->GetLastErrorStr();
    }
    // The same through a prepared statement.
    pz::shared_ptr<pz::SQLStatement> st = db->CreateStatement("INSERT INTO t VALUES(?, 'a', 'x');");
    ASSERT_TRUE(st);
    // Key 9 is unused, so the repeated 'a' in the unique column is the only cause of the failure.
    EXPECT_FALSE(st->Execute(9));
    EXPECT_EQ(db->GetLastError(), -3) << db->GetLastErrorStr();
    // A text that does not prepare gives an empty pointer, and the reason is left on the database.
    EXPECT_FALSE(db->CreateStatement("SELEC 1"));
    EXPECT_EQ(db->GetLastError(), -2);

    // Constructed directly and never opened, so there is no connection; each of these calls has to
    // notice that and answer with a failure value.
    pz::shared_ptr<pz::SQLDatabase> none = pz::make_shared<pz::SQLDatabase>();
    EXPECT_EQ(none->GetLastError(), -1);
    EXPECT_STREQ(none->GetLastErrorStr(), "Invalid DB");
    EXPECT_FALSE(none->Execute("SELECT 1"));
    EXPECT_FALSE(none->CreateStatement("SELECT 1"));
    EXPECT_FALSE(none->GetPath());
}

// Names pasted into SQL text are plain identifiers; anything else runs no SQL at all.
TEST_F(SqlDatabase, PastedNamesMustBeIdentifiers)
{
    pz::shared_ptr<pz::SQLDatabase> db = Open("n.db");
    ASSERT_TRUE(db->Execute("CREATE TABLE x(a); CREATE TABLE t(a); INSERT INTO t VALUES(1);"));
    // Each entry breaks the identifier rule in its own way: a second statement, an empty name, a
    // leading digit, a space, quotes, a comment mark, a letter outside ASCII.
    for (const char* bad : {"t;DROP TABLE x", "", "1t", "t x", "t'", "\"t\"", "t--", "tä"}) {
        EXPECT_FALSE(db->DelTable(bad)) << bad;
        EXPECT_FALSE(db->ExecuteV("DELETE FROM %s", bad)) << bad;
        // The number passes, yet one bad name stops the whole text. The row in t has a = 1, so a
        // text that got through and parsed would delete it, which the count below would show.
        EXPECT_FALSE(db->ExecuteV("DELETE FROM t WHERE a = %d OR %s", nullptr, 1, bad)) << bad;
    }
    // sqlite_master has one row per table here, as neither table brings an index.
    EXPECT_EQ(One(*db, "SELECT count(*) FROM sqlite_master"), "2") << "both tables are still there";
    EXPECT_EQ(One(*db, "SELECT count(*) FROM t"), "1");
    EXPECT_FALSE(db->DelTable(nullptr));
    int written = 0;
    // %n stores through its argument instead of printing it, so it is refused outright.
    EXPECT_FALSE(db->ExecuteV("SELECT 1 %n", nullptr, &written));
    // %c is checked by its character: the quotes here would open and close an SQL string, while
    // the digit '1' passes further down.
    EXPECT_FALSE(db->ExecuteV("DELETE FROM t WHERE a = %c1%c", nullptr, '\'', '\''));
    const char* trailing = "DELETE FROM t%"; // not a literal: the compiler would refuse it
    EXPECT_FALSE(db->ExecuteV(trailing, nullptr, 0));

    // Numbers and identifiers of every width pass; the format's own text is the caller's.
    pz::SQLDatabase::TRows rows;
    EXPECT_TRUE(db->ExecuteV("CREATE TABLE %s(a); SELECT %s, %c FROM %s", nullptr, "_t1x", "a", '1', "_t1x"));
    // Arguments of several types in one call: one fetched with the wrong type could spoil those
    // after it. '%5s' pads "ab" with spaces and still passes, so the rule applies to the argument
    // and not to the padded text.
    EXPECT_TRUE(db->ExecuteV("SELECT %d, %lu, %.2f, '%5s', %s FROM %s", &rows, -3, 4294967296ul, 0.5, "ab", "a", "_t1x"))
        << db->GetLastErrorStr();
    EXPECT_TRUE(db->DelTable("x"));
    EXPECT_EQ(One(*db, "SELECT count(*) FROM sqlite_master WHERE name = 'x'"), "0");
}

TEST_F(SqlDatabase, ExecuteVCollectsRows)
{
    pz::shared_ptr<pz::SQLDatabase> db = Open("r.db");
    ASSERT_TRUE(db->Execute("CREATE TABLE t(a, b); INSERT INTO t VALUES(1, NULL), ('x', 2.5);"));
    pz::SQLDatabase::TRows rows;
    // The caller's rows are not cleared, so reusing one container collects the results of several
    // calls.
    rows.emplace_back(); // rows are appended to what is there
    ASSERT_TRUE(db->ExecuteV("SELECT a, b FROM %s ORDER BY rowid", &rows, "t"));
    ASSERT_EQ(rows.size(), 3u);
    std::vector<std::vector<std::string>> got;
    for (const auto& row : rows) {
        got.emplace_back();
        for (const auto& v : row)
            got.back().push_back(v.GetString());
    }
    // The leading {} is the row that was there before the call. NULL arrives as an empty string,
    // so in this form it cannot be told from empty text.
    EXPECT_EQ(got, (std::vector<std::vector<std::string>>{{}, {"1", ""}, {"x", "2.5"}}));
    EXPECT_FALSE(db->ExecuteV("SELECT nope FROM %s", &rows, "t"));
    // A failing query adds nothing, so the count stays at three.
    EXPECT_EQ(rows.size(), 3u);
}

TEST_F(SqlDatabase, SafeAndFastStore)
{
    pz::shared_ptr<pz::SQLDatabase> db = Open("s.db");
    // The fast mode keeps the rollback journal in memory and does not wait for the disk; a crash
    // in the middle of a write can then damage the file.
    ASSERT_TRUE(db->SetSafeDataStore(false));
    EXPECT_EQ(One(*db, "PRAGMA journal_mode"), "memory");
    EXPECT_EQ(One(*db, "PRAGMA synchronous"), "0");
    ASSERT_TRUE(db->SetSafeDataStore(true));
    EXPECT_EQ(One(*db, "PRAGMA journal_mode"), "persist");
    // 1 is SQLite's NORMAL level, which is what the word ON sets.
    EXPECT_EQ(One(*db, "PRAGMA synchronous"), "1");
}

TEST_F(SqlDatabase, SafeStoreFailsWhileSQLiteKeepsTheFastJournal)
{
    pz::shared_ptr<pz::SQLDatabase> db = Open("kept.db");
    ASSERT_TRUE(db->Execute("CREATE TABLE t(a)"));
    ASSERT_TRUE(db->SetSafeDataStore(false));
    {
        // A statement that has written and still hands out its rows keeps the journal, though
        // outside a transaction the synchronous pragma goes through.
        pz::shared_ptr<pz::SQLStatement> insert = db->CreateStatement("INSERT INTO t VALUES(2) RETURNING a");
        ASSERT_TRUE(insert);
        // Starts as true, so the check below also fails if the callback never runs.
        bool safe = true;
        std::string journal;
        // The calls sit inside the callback because the statement is active only while its rows
        // are being handed out.
        ASSERT_TRUE(insert->Execute(pz::SQLStatement::TRowCallback([&](pz::SQLStatement&) {
            safe = db->SetSafeDataStore(true);
            journal = One(*db, "PRAGMA journal_mode");
            return true;
        })));
        EXPECT_FALSE(safe);
        EXPECT_EQ(journal, "memory");
    }
    {
        // A write transaction keeps its journal mode too (there the synchronous pragma fails as
        // well).
        pz::shared_ptr<pz::SQLTransaction> tr = db->CreateTransaction(false, pz::SQLTransaction::eDeferred);
        ASSERT_TRUE(tr && tr->Begin());
        // A deferred transaction takes no write lock at Begin; this insert is what turns it into a
        // write transaction.
        ASSERT_TRUE(db->Execute("INSERT INTO t VALUES(1)"));
        EXPECT_FALSE(db->SetSafeDataStore(true));
        EXPECT_EQ(One(*db, "PRAGMA journal_mode"), "memory");
        EXPECT_EQ(One(*db, "PRAGMA synchronous"), "0");
        // Ending the transaction lifts the hindrance, and the same call succeeds right after.
        ASSERT_TRUE(tr->End());
    }
    EXPECT_TRUE(db->SetSafeDataStore(true));
    EXPECT_EQ(One(*db, "PRAGMA journal_mode"), "persist");
    EXPECT_EQ(One(*db, "PRAGMA synchronous"), "1");

    // A database in memory keeps its journal in memory and has no file to keep safe.
    pz::shared_ptr<pz::SQLDatabase> memory = pz::SQLDatabase::GetDB(u":memory:");
    ASSERT_TRUE(memory);
    // Success with the journal still "memory" shows that this answer has to be accepted for a
    // database without a file.
    EXPECT_TRUE(memory->SetSafeDataStore(true));
    EXPECT_EQ(One(*memory, "PRAGMA journal_mode"), "memory");
    EXPECT_EQ(One(*memory, "PRAGMA synchronous"), "1");
}

TEST_F(SqlDatabase, DeleteDBRemovesFileAndJournal)
{
    {
        // The inner scope drops the only reference, so the connection is closed before the files
        // are looked at and deleted.
        pz::shared_ptr<pz::SQLDatabase> db = Open("d.db");
        ASSERT_TRUE(db->Execute("CREATE TABLE t(a);"));
    }
    ASSERT_TRUE(std::filesystem::exists(File("d.db-journal"))) << "the persistent journal stays";
    EXPECT_TRUE(pz::SQLDatabase::DeleteDB(WFile("d.db").c_str()));
    EXPECT_FALSE(std::filesystem::exists(File("d.db")));
    EXPECT_FALSE(std::filesystem::exists(File("d.db-journal")));

    // An empty file that was never opened as a database, so no journal lies beside it.
    std::ofstream(File("j.db")) << "";
    EXPECT_TRUE(pz::SQLDatabase::DeleteDB(WFile("j.db").c_str())) << "no journal is no failure";
    EXPECT_FALSE(pz::SQLDatabase::DeleteDB(WFile("j.db").c_str())) << "no file is";
}

// Every object made from a database keeps it open.
TEST_F(SqlDatabase, ChildrenKeepTheConnection)
{
    pz::shared_ptr<pz::SQLDatabase> db = Open("c.db");
    ASSERT_TRUE(db->Execute("CREATE TABLE t(a); INSERT INTO t VALUES(41);"));
    pz::shared_ptr<pz::SQLStatement> st = db->CreateStatement("SELECT a + 1 FROM t");
    pz::shared_ptr<pz::SQLTransaction> tr = db->CreateTransaction(true, pz::SQLTransaction::eDeferred);
    ASSERT_TRUE(st && tr);
    // Gives up the test's own reference. From here only the statement and the transaction hold the
    // connection, and both must still work.
    db.reset();
    int v = 0;
    pz::SQLStatement::TRow<int&> row(v);
    EXPECT_TRUE(tr->Begin());
    EXPECT_TRUE(st->QueryRow(row));
    EXPECT_EQ(v, 42);
    EXPECT_TRUE(tr->End());
}

} // namespace

namespace {

// Out of memory at every step of a small session in turn: each operation fails cleanly or does
// its work, nothing crashes, and the database file is sound afterwards.
TEST_F(SqlDatabase, EveryRefusedAllocationFailsCleanly)
{
    // All runs share this file, so a later one finds the table and rows of earlier ones. That is
    // why the session uses IF NOT EXISTS and asks for n > 0 instead of an exact count.
    const std::u16string path = WFile("oom.db");
    int failedRuns = 0;
    for (uint64_t k = 1; k <= 400; k += 3) {
        bool whole = false;
        pz::_SqlAlloc.ReleaseCache(); // else the warm free lists serve nearly every request
        {
            // Declared first in the block and so destroyed last: the statements, the transaction
            // and the database are also torn down while the faults are in force.
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            pz::shared_ptr<pz::SQLDatabase> db = pz::SQLDatabase::GetDB(path.c_str());
            pz::shared_ptr<pz::SQLStatement> ins, sel;
            pz::shared_ptr<pz::SQLTransaction> tr;
            // Stays negative if the query never delivers, so the n > 0 at the end of the chain
            // cannot pass by accident.
            int64_t n = -1;
            pz::StringA s;
            pz::SQLStatement::TRow<int64_t&, pz::StringA&> row(n, s);
            // The && chain stops at the first failure, so no step uses an object that was not
            // created. A run may thus end with the transaction still open, and its cleanup is part
            // of the test.
            whole = db && db->Execute("CREATE TABLE IF NOT EXISTS t(a INTEGER, b TEXT);") &&
                    (tr = db->CreateTransaction(true, pz::SQLTransaction::eImmediate)) && tr->Begin() &&
                    (ins = db->CreateStatement("INSERT INTO t VALUES(?, ?);")) &&
                    ins->Execute(static_cast<long>(k), pz::StringA("some text to copy")) && tr->End() &&
                    (sel = db->CreateStatement("SELECT count(*), max(b) FROM t")) && sel->QueryRow(row) && n > 0;
            failedRuns += !whole;
        }
        // Opened after the fault scope has ended, so a failure here points at the file and not at
        // a refused allocation.
        pz::shared_ptr<pz::SQLDatabase> check = pz::SQLDatabase::GetDB(path.c_str());
        ASSERT_TRUE(check) << k;
        pz::StringA ok;
        pz::SQLStatement::TRow<pz::StringA&> row(ok);
        pz::shared_ptr<pz::SQLStatement> st = check->CreateStatement("PRAGMA integrity_check");
        ASSERT_TRUE(st && st->QueryRow(row)) << k;
        EXPECT_STREQ(ok.GetString(), "ok") << k;
    }
    // k takes 134 values from 1 to 400. If hardly any run failed, the faults missed the session
    // and the checks above would prove little.
    EXPECT_GT(failedRuns, 10) << "the refusals reached the session";
}

} // namespace

namespace {

// The statements the open and the storage modes run, in order, exactly.
TEST_F(SqlDatabase, PragmaTexts)
{
    qortest::ScopedSqlTrace trace;
    struct Case {
        pz::SQLDBOpenParams params;
        std::vector<std::string> texts;
    } cases[] = {
        {{true, true, false, true},
         {"PRAGMA foreign_keys = true", "PRAGMA mmap_size=0xffffffff", "PRAGMA journal_mode = PERSIST;"}},
        {{false, false, true, true}, {"PRAGMA foreign_keys = true"}},
    };
    for (const Case& c : cases) {
        // Drops the texts of the previous case; they would otherwise precede the expected ones.
        trace.Clear();
        ASSERT_TRUE(Open("trace.db", &c.params));
        EXPECT_EQ(trace.texts(), c.texts);
    }
    pz::shared_ptr<pz::SQLDatabase> db = Open("trace.db");
    trace.Clear();
    ASSERT_TRUE(db->SetSafeDataStore(false) && db->SetSafeDataStore(true));
    EXPECT_EQ(trace.texts(), (std::vector<std::string>{"PRAGMA journal_mode = MEMORY;", "PRAGMA synchronous = OFF;",
                                                       "PRAGMA journal_mode = PERSIST;", "PRAGMA synchronous = ON;"}));
}

} // namespace

} // namespace SQLDatabase_test
} // namespace
