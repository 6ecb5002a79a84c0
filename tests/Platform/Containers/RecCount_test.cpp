#include <Platform/Containers/Database/RecCount.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Runs sql (one row expected) and hands the row to a _RecCount starting at start.
bool CountOf(sqlite3* db, const char* sql, long long start, long long& out)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        return false;
    bool ok = sqlite3_step(st) == SQLITE_ROW;
    pz::_RecCount counter;
    counter.m_nCount = start;
    pz::SQLStatement statement(st);
    ok = ok && counter.GetRecCount(statement);
    sqlite3_finalize(st);
    out = counter.m_nCount;
    return ok;
}

TEST(RecCount, ReadsTheCountColumn)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(a)", nullptr, nullptr, nullptr), SQLITE_OK);
    long long n = -1;
    EXPECT_TRUE(CountOf(db, "SELECT Count(*) FROM t", 99, n));
    EXPECT_EQ(n, 0);
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO t VALUES(1),(2),(3)", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_TRUE(CountOf(db, "SELECT Count(*) FROM t", 0, n));
    EXPECT_EQ(n, 3);
    // A NULL column leaves the count and still succeeds.
    EXPECT_TRUE(CountOf(db, "SELECT NULL", 42, n));
    EXPECT_EQ(n, 42);
    sqlite3_close(db);
}

} // namespace
