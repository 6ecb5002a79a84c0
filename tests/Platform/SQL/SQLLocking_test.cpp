/*
 * Loads SQLite's pooled allocator from four threads at once, then checks rows and bytes. Each
 * thread fills a private in-memory table and, through a statement of its own, a table on one
 * shared connection, with the same texts. The main thread joins them before it counts the shared
 * rows and compares the growth of the platform's memory total with SQLite's own.
 */
#include <Platform/SQL/SQLDatabase.h>
#include <Platform/SQL/SQLMemAllocTracker.h>

#include "support/SqlFixture.h"
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace {
namespace SQLLocking_test {

namespace {

class SqlLocking : public qortest::SqlTest {};

// SQLite calls the pooled memory methods from every thread that uses it: connections of their
// own on four threads, and one serialized connection shared by all of them. Nothing is lost and
// every byte comes back.
TEST_F(SqlLocking, ThreadsShareThePool)
{
    ASSERT_TRUE(pz::_SqlAlloc.IsPoolMode());
    const pz::SQLDBOpenParams serialized{true, false, true, true};
    m_pDB = Open("shared.db", &serialized);
    ASSERT_TRUE(m_pDB && m_pDB->Execute("CREATE TABLE t(thread, i, v);"));
    const long mem0 = Mem()->GetCurrentAllocSize();
    const sqlite3_int64 lite0 = sqlite3_memory_used();

    const int kThreads = 4, kRows = 300;
    // Starts at -1, so a thread that gives up early shows as a wrong count. Each thread writes
    // just its own element, which needs no lock.
    std::vector<int> own(kThreads, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            pz::shared_ptr<pz::SQLDatabase> mine = pz::SQLDatabase::GetDB(u":memory:");
            if (!mine || !mine->Execute("CREATE TABLE t(thread, i, v);"))
                return;
            pz::shared_ptr<pz::SQLStatement> local = mine->CreateStatement("INSERT INTO t VALUES(?, ?, ?);");
            pz::shared_ptr<pz::SQLStatement> shared = m_pDB->CreateStatement("INSERT INTO t VALUES(?, ?, ?);");
            bool ok = local && shared;
            for (int i = 0; i < kRows && ok; ++i) {
                // Lengths step by 13 and wrap at 900: 0, 13, up to 897 at i = 69, then 10 at i =
                // 70. The changing sizes make the pool serve several block sizes.
                const pz::StringA text(std::string(static_cast<size_t>(i * 13 % 900), 'x').c_str());
                ok = local->Execute(t, i, text) && shared->Execute(t, i, text);
            }
            int n = -1;
            pz::SQLStatement::TRow<int&> row(n);
            pz::shared_ptr<pz::SQLStatement> count = mine->CreateStatement("SELECT count(*) FROM t");
            if (ok && count && count->QueryRow(row))
                own[static_cast<size_t>(t)] = n;
        });
    // The threads use these locals by reference, so they must end before anything below reads or
    // destroys them.
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(own[static_cast<size_t>(t)], kRows) << t;
    int total = -1;
    pz::SQLStatement::TRow<int&> row(total);
    pz::shared_ptr<pz::SQLStatement> count = m_pDB->CreateStatement("SELECT count(*) FROM t");
    ASSERT_TRUE(count && count->QueryRow(row));
    EXPECT_EQ(total, kThreads * kRows);
    count.reset();
    EXPECT_EQ(Mem()->GetCurrentAllocSize() - mem0, sqlite3_memory_used() - lite0) << "the total follows SQLite";
}

} // namespace

} // namespace SQLLocking_test
} // namespace
