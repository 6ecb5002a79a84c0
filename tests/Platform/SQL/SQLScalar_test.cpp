/*
 * Evaluates SQL scalar functions, built-in and registered by the caller, on a fresh in-memory
 * connection and compares what SQL gets back. Value and Text wrap an expression in a SELECT and
 * read the one result through a TRow. Lifetimes of registered functions are followed with weak
 * pointers to an object the function captures. The last test skips the statement layer and hands
 * SQLExec_Callback straight to sqlite3_exec.
 */
#include <Platform/SQL/SQLDatabase.h>
#include <Platform/SQL/SQLScalar.h>

#include "support/SqlFixture.h"
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

namespace {
namespace SQLScalar_test {

namespace {

class SqlScalar : public qortest::SqlTest {
protected:
    void SetUp() override
    {
        SqlTest::SetUp();
        m_pDB = pz::SQLDatabase::GetDB(u":memory:");
        ASSERT_TRUE(m_pDB);
    }
    // The single value of "SELECT <expr>" as a double; NaN when it does not run.
    double Value(const std::string& expr)
    {
        // NaN equals nothing, so a comparison with any expected number fails if the query did not
        // run.
        double v = std::nan("");
        pz::shared_ptr<pz::SQLStatement> st = m_pDB->CreateStatement(("SELECT " + expr).c_str());
        pz::SQLStatement::TRow<double&> row(v);
        if (!st || !st->QueryRow(row))
            return std::nan("");
        return v;
    }
    std::string Text(const std::string& expr)
    {
        pz::StringA v;
        pz::shared_ptr<pz::SQLStatement> st = m_pDB->CreateStatement(("SELECT " + expr).c_str());
        pz::SQLStatement::TRow<pz::StringA&> row(v);
        return st && st->QueryRow(row) ? v.GetString() : "<failed>";
    }
};

// Expected from the rectangle functions when the argument is NULL or a blob shorter than a
// rectangle's 16 bytes.
constexpr double kNoRect = 3.4028234663852886e38;

// The rectangle (-1, 2, 300000, -4) as stored: four int32 little-endian.
#define RECT_BLOB "x'FFFFFFFF02000000E0930400FCFFFFFF'"

TEST_F(SqlScalar, SevenFunctionsOnEveryConnection)
{
    // A point is one 64-bit integer, x in the low 32 bits and y in the high ones: 8589934591 is
    // 0x1FFFFFFFF, so x is -1 and y is 1. Results are the stored units divided by 100000, which
    // turns a right edge of 300000 into 3.0.
    struct Case {
        const char* expr;
        double want;
    } cases[] = {
        {"WGS_PT_X(8589934591)", -0.00001}, // (-1, 1)
        {"WGS_PT_Y(8589934591)", 0.00001},
        {"WGS_PT_X(-4294967296)", 0.0}, // (0, -1)
        {"WGS_PT_Y(-4294967296)", -0.00001},
        {"WGS_PT_X(17999999)", 179.99999},
        {"WGS_RECT_LEFT(" RECT_BLOB ")", -0.00001},
        {"WGS_RECT_TOP(" RECT_BLOB ")", 0.00002},
        {"WGS_RECT_RIGHT(" RECT_BLOB ")", 3.0},
        {"WGS_RECT_BOTTOM(" RECT_BLOB ")", -0.00004},
        {"WGS_RECT_LEFT(NULL)", kNoRect},
        {"WGS_RECT_LEFT(x'0000000000000000')", kNoRect}, // 8 bytes
        {"WGS_RECT_BOTTOM(x'FFFFFFFF02000000E0930400FCFFFF')", kNoRect}, // 15 bytes
        {"WGS_RECT_TOP(x'')", kNoRect},
        {"CHECK_VALUE(5)", 5},
        {"CHECK_VALUE('7')", 7},
        {"CHECK_VALUE(4294967298)", 2}, // a 32-bit integer
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Value(c.expr), c.want) << c.expr;
    // Value reads into a double whatever the SQL type was, so the type is checked apart.
    EXPECT_EQ(Text("typeof(CHECK_VALUE('7'))"), "integer");
    EXPECT_EQ(Text("typeof(WGS_PT_X(1))"), "real");
    EXPECT_EQ(pz::SQLGet_ScalarFunctListSize(), 7u);
    EXPECT_STREQ(pz::SQLGet_ScalarFunct(6).m_pName, "CHECK_VALUE");
}

using Dist = pz::function<double, long, long, long>;
using Inside = pz::function<bool, int, int, int, int, const long&>;

// Each registration holds its own copy of the function, which SQLite frees when the function is
// replaced or the connection closes.
TEST_F(SqlScalar, UserFunctionsRunAndTheirCopiesAreFreed)
{
    // The lambda captures this pointer, so the weak pointer expires only when the last copy of the
    // function is gone.
    auto alive = std::make_shared<int>(0);
    std::weak_ptr<int> first = alive, second;
    {
        Dist dist([alive](long a, long b, long c) { return static_cast<double>(a * 100 + b * 10 + c); });
        ASSERT_TRUE((pz::sql_scalar::CreateUserScalar<Dist, 3ul>(*m_pDB, "DIST3", dist)));
    }
    auto alive2 = std::make_shared<int>(0);
    second = alive2;
    {
        Inside inside([alive2](int l, int t, int r, int b, const long& v) { return l < t && r < b && v == 1; });
        ASSERT_TRUE((pz::sql_scalar::CreateUserScalar<Inside, 5ul>(*m_pDB, "INSIDE5", inside)));
    }
    // With the local functions out of scope and these two released, the registered copies are the
    // sole owners left.
    alive.reset();
    alive2.reset();
    EXPECT_FALSE(first.expired());
    EXPECT_DOUBLE_EQ(Value("DIST3(1, 2, 3)"), 123.0);
    // The text '4' is converted to a number: -100 + 40 + 0 = -60.
    EXPECT_DOUBLE_EQ(Value("DIST3(-1, '4', 0)"), -60.0);
    EXPECT_DOUBLE_EQ(Value("INSIDE5(1, 2, 3, 4, 1)"), 1.0);
    // The 32-bit parameters take the low 32 bits: 4294967297 is 1, 4294967298 is 2.
    EXPECT_DOUBLE_EQ(Value("INSIDE5(4294967297, 4294967298, 3, 4, 1)"), 1.0);
    // 4294967297 cut to 32 bits would be 1 and give true; 0 shows the whole value arrived.
    EXPECT_DOUBLE_EQ(Value("INSIDE5(1, 2, 3, 4, 4294967297)"), 0.0) << "the last one is 64-bit";
    EXPECT_EQ(Text("typeof(INSIDE5(1, 2, 3, 4, 1))"), "integer");

    Dist other([](long, long, long) { return 7.0; });
    // The same name with the same number of arguments makes SQLite replace the earlier function,
    // not add an overload.
    ASSERT_TRUE((pz::sql_scalar::CreateUserScalar<Dist, 3ul>(*m_pDB, "DIST3", other)));
    EXPECT_TRUE(first.expired()) << "the replaced copy is freed";
    EXPECT_DOUBLE_EQ(Value("DIST3(1, 2, 3)"), 7.0);
    EXPECT_FALSE(second.expired());
    m_pDB.reset();
    EXPECT_TRUE(second.expired()) << "closing the connection frees the rest";

    // Without a connection the copy is freed at once.
    auto alive3 = std::make_shared<int>(0);
    std::weak_ptr<int> third = alive3;
    pz::shared_ptr<pz::SQLDatabase> closed = pz::make_shared<pz::SQLDatabase>();
    // The temporary function dies with this statement, so after alive3 is released only a leaked
    // copy could keep the object alive.
    EXPECT_FALSE((pz::sql_scalar::CreateUserScalar<Dist, 3ul>(*closed, "D", Dist([alive3](long, long, long) { return 0.0; }))));
    alive3.reset();
    EXPECT_TRUE(third.expired());
}

TEST_F(SqlScalar, ExecCallbackPassesRowsAndAborts)
{
    ASSERT_TRUE(m_pDB->Execute("CREATE TABLE t(a, b); INSERT INTO t VALUES(1, NULL), ('x', 2.5);"));
    std::vector<std::string> seen;
    int calls = 0;
    bool keepGoing = true;
    pz::SQLExecRowFunct f([&](const pz::vector<char*>& values, const pz::vector<char*>& names) {
        ++calls;
        // An SQL NULL arrives as a null pointer and must be tested before a string is built from
        // it.
        for (size_t i = 0; i < values.size(); ++i)
            seen.push_back(std::string(names[i]) + "=" + (values[i] ? values[i] : "NULL"));
        return keepGoing;
    });
    // sqlite3_exec hands &f to the callback as its first argument, so f has to outlive the call.
    EXPECT_EQ(sqlite3_exec(m_pDB->GetHandle(), "SELECT a, b FROM t", &pz::SQLExec_Callback, &f, nullptr), SQLITE_OK);
    EXPECT_EQ(seen, (std::vector<std::string>{"a=1", "b=NULL", "a=x", "b=2.5"}));
    keepGoing = false;
    calls = 0;
    // The table has two rows; one call and SQLITE_ABORT show that returning false ends the query
    // at the first.
    EXPECT_EQ(sqlite3_exec(m_pDB->GetHandle(), "SELECT a, b FROM t", &pz::SQLExec_Callback, &f, nullptr), SQLITE_ABORT);
    EXPECT_EQ(calls, 1);
}

} // namespace

} // namespace SQLScalar_test
} // namespace
