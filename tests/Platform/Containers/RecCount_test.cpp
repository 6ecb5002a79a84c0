#include <Platform/Containers/Database/RecCount.h>
#include <Platform/SQL/SQLDatabase.h>

#include "support/PlatformFixture.h"
#include <gtest/gtest.h>

namespace {
namespace RecCount_test {

namespace {

class RecCount : public qortest::PlatformTest {};

// Runs sql (one row expected) and hands the row to a _RecCount starting at start.
bool CountOf(pz::SQLDatabase& db, const char* sql, long long start, long long& out)
{
    pz::shared_ptr<pz::SQLStatement> st = db.CreateStatement(sql);
    if (!st)
        return false;
    pz::_RecCount counter;
    counter.m_nCount = start;
    bool ok = st->Execute(pz::SQLStatement::TRowCallback([&counter](pz::SQLStatement& s) { return counter.GetRecCount(s); }));
    out = counter.m_nCount;
    return ok && st->GetRowCounter() == 1;
}

TEST_F(RecCount, ReadsTheCountColumn)
{
    pz::shared_ptr<pz::SQLDatabase> db = pz::SQLDatabase::GetDB(u":memory:");
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->Execute("CREATE TABLE t(a)"));
    long long n = -1;
    EXPECT_TRUE(CountOf(*db, "SELECT Count(*) FROM t", 99, n));
    EXPECT_EQ(n, 0);
    ASSERT_TRUE(db->Execute("INSERT INTO t VALUES(1),(2),(3)"));
    EXPECT_TRUE(CountOf(*db, "SELECT Count(*) FROM t", 0, n));
    EXPECT_EQ(n, 3);
    // A NULL column leaves the count and still succeeds.
    EXPECT_TRUE(CountOf(*db, "SELECT NULL", 42, n));
    EXPECT_EQ(n, 42);
}

} // namespace

} // namespace RecCount_test
} // namespace
