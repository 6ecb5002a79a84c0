/*
 * Checks when a transaction object begins, commits and rolls back, judged by the rows that remain,
 * SQLite's autocommit state, the locks a second connection meets and the exact statements sent. An
 * object starts inactive; Begin opens the transaction, and End, Cancel or destruction settles it,
 * the last by the flag given at creation. SQLite has one transaction per connection, so Begin
 * fails beside an open one and that object then has nothing to settle. The tests use inner scopes
 * because destruction is itself the step under test.
 */
#include <Platform/SQL/SQLDatabase.h>

#include "support/SqlFixture.h"
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {
namespace SQLTransaction_test {

namespace {

using Tr = pz::SQLTransaction;

class SqlTransaction : public qortest::SqlTest {
protected:
    void SetUp() override
    {
        SqlTest::SetUp();
        m_pDB = Open("t.db");
        ASSERT_TRUE(m_pDB);
        ASSERT_TRUE(m_pDB->Execute("CREATE TABLE t(a);"));
    }
    int Rows()
    {
        int n = -1;
        // The row object refers to n, so QueryRow writes the count straight into it. A failure
        // gives -1, which no real count can equal.
        pz::SQLStatement::TRow<int&> row(n);
        pz::shared_ptr<pz::SQLStatement> st = m_pDB->CreateStatement("SELECT count(*) FROM t");
        return st && st->QueryRow(row) ? n : -1;
    }
    // SQLite turns autocommit off while a transaction is open, whoever opened it.
    bool InTransaction() const { return sqlite3_get_autocommit(m_pDB->GetHandle()) == 0; }
};

TEST_F(SqlTransaction, DestructionSettlesByItsFlag)
{
    struct Case {
        bool commitOnDestroy;
        Tr::PType type;
    } cases[] = {{true, Tr::eExclusive}, {false, Tr::eExclusive}, {true, Tr::eDeferred}, {false, Tr::eImmediate}};
    int expected = 0;
    for (const Case& c : cases) {
        {
            pz::shared_ptr<Tr> tr = m_pDB->CreateTransaction(c.commitOnDestroy, c.type);
            ASSERT_TRUE(tr);
            EXPECT_FALSE(tr->IsActive());
            ASSERT_TRUE(tr->Begin());
            EXPECT_TRUE(InTransaction());
            ASSERT_TRUE(m_pDB->Execute("INSERT INTO t VALUES(1);"));
        }
        EXPECT_FALSE(InTransaction());
        // Only a committed case adds a row, so the running total goes 1, 1, 2, 2.
        expected += c.commitOnDestroy;
        EXPECT_EQ(Rows(), expected) << c.commitOnDestroy << " " << c.type;
    }
}

TEST_F(SqlTransaction, EndAndCancel)
{
    pz::shared_ptr<Tr> tr = m_pDB->CreateTransaction(false, Tr::eExclusive);
    ASSERT_TRUE(tr->Begin());
    ASSERT_TRUE(m_pDB->Execute("INSERT INTO t VALUES(1);"));
    EXPECT_TRUE(tr->End());
    EXPECT_FALSE(tr->IsActive());
    // The same object can begin again once it has been settled.
    ASSERT_TRUE(tr->Begin());
    ASSERT_TRUE(m_pDB->Execute("INSERT INTO t VALUES(2);"));
    EXPECT_FALSE(tr->Begin()) << "no nesting";
    EXPECT_TRUE(tr->IsActive()) << "the open transaction is still ours to settle";
    EXPECT_TRUE(tr->Cancel());
    EXPECT_FALSE(InTransaction());
    // The first insert was committed by End and the second undone by Cancel.
    EXPECT_EQ(Rows(), 1);
    EXPECT_FALSE(tr->End()) << "nothing to commit";
}

// A Begin that SQLite refuses leaves the object inactive, and its destruction touches nothing.
TEST_F(SqlTransaction, FailedBeginIssuesNothing)
{
    // Opened with plain SQL, so the transaction belongs to no object.
    ASSERT_TRUE(m_pDB->Execute("BEGIN; INSERT INTO t VALUES(1);"));
    {
        pz::shared_ptr<Tr> tr = m_pDB->CreateTransaction(false, Tr::eDeferred);
        ASSERT_TRUE(tr);
        EXPECT_FALSE(tr->Begin());
        EXPECT_FALSE(tr->IsActive());
    }
    EXPECT_TRUE(InTransaction()) << "the outer transaction was not rolled back";
    ASSERT_TRUE(m_pDB->Execute("COMMIT;"));
    EXPECT_EQ(Rows(), 1);
}

// EXCLUSIVE takes the lock at once: another connection cannot even read; DEFERRED takes none.
TEST_F(SqlTransaction, ExclusiveLocksOutReaders)
{
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(File("t.db").c_str(), &other), SQLITE_OK);
    for (Tr::PType type : {Tr::eExclusive, Tr::eDeferred}) {
        pz::shared_ptr<Tr> tr = m_pDB->CreateTransaction(false, type);
        ASSERT_TRUE(tr->Begin());
        // The second connection has no busy timeout, so a lock is reported at once as SQLITE_BUSY.
        // This relies on the rollback journal; in WAL mode readers would still get in.
        const int rc = sqlite3_exec(other, "SELECT count(*) FROM t", nullptr, nullptr, nullptr);
        EXPECT_EQ(rc, type == Tr::eExclusive ? SQLITE_BUSY : SQLITE_OK) << type;
        // Frees the lock before the next type is tried.
        EXPECT_TRUE(tr->Cancel());
    }
    sqlite3_close(other);
}

} // namespace

namespace {

TEST_F(SqlTransaction, StatementTexts)
{
    qortest::ScopedSqlTrace trace;
    m_pDB = Open("texts.db");
    ASSERT_TRUE(m_pDB);
    // The order follows the enum's values, because the loop counter serves both as type and as
    // index.
    const char* const begins[] = {"BEGIN DEFERRED TRANSACTION;", "BEGIN EXCLUSIVE TRANSACTION;", "BEGIN IMMEDIATE TRANSACTION;"};
    for (int type = 0; type < 3; ++type) {
        trace.Clear();
        {
            pz::shared_ptr<Tr> commit = m_pDB->CreateTransaction(true, static_cast<Tr::PType>(type));
            ASSERT_TRUE(commit && commit->Begin());
            ASSERT_TRUE(commit->End());
            // Begun again and left open, so the second COMMIT comes from the destructor.
            ASSERT_TRUE(commit->Begin());
        }
        pz::shared_ptr<Tr> rollback = m_pDB->CreateTransaction(false, static_cast<Tr::PType>(type));
        ASSERT_TRUE(rollback && rollback->Begin());
        // Destroyed before the comparison, so that its ROLLBACK is already in the trace.
        rollback.reset();
        EXPECT_EQ(trace.texts(), (std::vector<std::string>{begins[type], "COMMIT TRANSACTION;", begins[type],
                                                           "COMMIT TRANSACTION;", begins[type], "ROLLBACK TRANSACTION;"}));
    }
    // Beside an open transaction: the refused Begin is the only statement.
    ASSERT_TRUE(m_pDB->Execute("BEGIN;"));
    trace.Clear();
    {
        // The flag asks for a commit, yet no COMMIT may follow, since this object never began.
        pz::shared_ptr<Tr> tr = m_pDB->CreateTransaction(true, Tr::eExclusive);
        EXPECT_FALSE(tr->Begin());
    }
    EXPECT_EQ(trace.texts(), (std::vector<std::string>{"BEGIN EXCLUSIVE TRANSACTION;"}));
    ASSERT_TRUE(m_pDB->Execute("COMMIT;"));
}

} // namespace

} // namespace SQLTransaction_test
} // namespace
