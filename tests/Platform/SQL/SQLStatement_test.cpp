/*
 * Runs prepared statements against a database file and checks binding, reading, counting and
 * stopping. Parameters go in through Execute by position; rows come back through a callback that
 * calls GetData_ with an array of typed columns, or through QueryRow into variables. The tests
 * reuse statements after success, after a stopped callback and after a lock timeout, so each run
 * has to leave the statement reset. Text reads one value back through a separate statement to
 * check what was really stored.
 */
#include <Platform/IO/MemStream.h>
#include <Platform/SQL/SQLDatabase.h>

#include "support/SqlFixture.h"
#include <atomic>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

namespace {
namespace SQLStatement_test {

namespace {

using St = pz::SQLStatement;

class SqlStatement : public qortest::SqlTest {
protected:
    void SetUp() override
    {
        SqlTest::SetUp();
        m_pDB = Open("s.db");
        ASSERT_TRUE(m_pDB);
    }
    std::string Text(const char* sql)
    {
        pz::StringA v("<none>");
        St::TRow<pz::StringA&> row(v);
        pz::shared_ptr<St> st = m_pDB->CreateStatement(sql);
        return st && st->QueryRow(row) ? v.GetString() : "<failed>";
    }
};

// Every parameter kind into a column and back out through the column kind of the same number;
// the stored forms are checked apart, as SQL literals.
TEST_F(SqlStatement, RoundTripOfEveryKind)
{
    ASSERT_TRUE(m_pDB->Execute("CREATE TABLE t(k0, k1, k2, k3, k4, k5, k6, k7, k8, k9);"));
    pz::shared_ptr<St> ins = m_pDB->CreateStatement("INSERT INTO t VALUES(?,?,?,?,?,?,?,?,?,?);");
    ASSERT_TRUE(ins);
    EXPECT_EQ(ins->GetParamCount(), 10u);
    // The leading zero byte would end a C string at once, so the size is passed with the pointer.
    const char bytes[] = {'\0', '\x01', '\xff', 'z'};
    char text[] = "caf\xc3\xa9";
    const pz::Envelope<int> rect(-1, 2, 300000, -4, false);
    ASSERT_EQ(rect.left, -1);
    ASSERT_EQ(rect.bottom, -4);
    // Position n carries parameter kind n. The third value, -(1l << 40), does not fit in 32 bits
    // and so shows that the long is bound whole.
    ASSERT_TRUE(ins->Execute(St::PParam(), -7, -(1l << 40), 2.5, static_cast<const char*>(text),
                             pz::Time(1234567890123456), pz::Vec2<int>(-1, 1), rect,
                             St::PParam(bytes, sizeof(bytes)), pz::StringA("\xe2\x82\xac uro")))
        << m_pDB->GetLastErrorStr();
    EXPECT_EQ(m_pDB->GetLastCommandAffectedRows(), 1);

    // The type names are joined without separators: the time and the point are stored as integers,
    // the rectangle as a blob.
    EXPECT_EQ(Text("SELECT typeof(k0) || typeof(k1) || typeof(k2) || typeof(k3) || typeof(k4) || typeof(k5) || "
                   "typeof(k6) || typeof(k7) || typeof(k8) || typeof(k9) FROM t"),
              "nullintegerintegerrealtextintegerintegerblobblobtext");
    // y = 1 gives 4294967296 and x = -1 fills the low half with 4294967295; together 8589934591.
    EXPECT_EQ(Text("SELECT k6 FROM t"), "8589934591") << "x in the low half, y in the high half";
    // Four little-endian 32-bit integers: 300000 is 0x000493E0, stored as E0930400, and -4 is
    // FCFFFFFF.
    EXPECT_EQ(Text("SELECT hex(k7) FROM t"), "FFFFFFFF02000000E0930400FCFFFFFF");
    EXPECT_EQ(Text("SELECT hex(k8) FROM t"), "0001FF7A");
    EXPECT_EQ(Text("SELECT k5 FROM t"), "1234567890123456");

    int32_t i0 = 99, i1 = 0;
    long i2 = 0;
    double d = 0;
    pz::StringA s;
    pz::Time tm;
    pz::Vec2<int> pt;
    pz::Envelope<int> r;
    pz::BinMem blob;
    pz::StringW w;
    // The columns refer to the variables above, so GetData_ writes straight into them, in the
    // order of the SELECT list.
    St::PColumn cols[] = {St::PColumn(i0), St::PColumn(i1), St::PColumn(i2), St::PColumn(d), St::PColumn(s),
                          St::PColumn(tm), St::PColumn(pt), St::PColumn(r), St::PColumn(blob), St::PColumn(w)};
    pz::shared_ptr<St> sel = m_pDB->CreateStatement("SELECT * FROM t");
    ASSERT_TRUE(sel);
    bool read = false;
    // The flag is set inside the callback and proves that a row arrived, which the result of
    // Execute alone would not.
    ASSERT_TRUE(sel->Execute(St::TRowCallback([&](St& st) { return read = st.GetData_(cols, 10); })));
    ASSERT_TRUE(read);
    EXPECT_EQ(i0, 99) << "NULL leaves the destination";
    EXPECT_EQ(i1, -7);
    EXPECT_EQ(i2, -(1l << 40));
    EXPECT_EQ(d, 2.5);
    EXPECT_STREQ(s.GetString(), text);
    EXPECT_EQ(tm.GetTime(), 1234567890123456);
    EXPECT_EQ(pt, pz::Vec2<int>(-1, 1));
    EXPECT_EQ(r.left, -1);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 300000);
    EXPECT_EQ(r.bottom, -4);
    ASSERT_EQ(blob.GetSize(), 4);
    EXPECT_EQ(std::memcmp(blob.GetBuffer(), bytes, 4), 0);
    // Bound as UTF-8 and read as UTF-16, so the text is converted on the way.
    EXPECT_EQ(std::u16string(w.GetString()), u"\u20ac uro");
}

// What a column that is NULL, or not of its destination's form, leaves behind.
TEST_F(SqlStatement, ColumnsThatDoNotFit)
{
    pz::BinMem blob;
    // Gives the destination contents of its own, so that a NULL column which cleared it would be
    // noticed.
    ASSERT_EQ(blob.Write("ab", 2), 2u);
    pz::Envelope<int> r(1, 2, 3, 4, false);
    int32_t n = 5;
    pz::StringA s("keep");
    // The same rectangle is the target twice, once for the 8-byte blob and once for the number 17;
    // neither may touch it.
    St::PColumn cols[] = {St::PColumn(blob), St::PColumn(r), St::PColumn(r), St::PColumn(n), St::PColumn(s)};
    bool read = false;
    pz::shared_ptr<St> st = m_pDB->CreateStatement("SELECT NULL, x'0102030405060708', 17, NULL, NULL");
    ASSERT_TRUE(st->Execute(St::TRowCallback([&](St& q) { return read = q.GetData_(cols, 5); })));
    EXPECT_TRUE(read);
    EXPECT_EQ(blob.GetSize(), 2) << "nothing written";
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.bottom, 4) << "a short blob and a number are no rectangle";
    EXPECT_EQ(n, 5);
    EXPECT_STREQ(s.GetString(), "keep");

    // Kinds run from 0 to 9. NULL is tested before the kind, so the first column passes even with
    // 10, while the second holds a blob and makes the read fail.
    St::PColumn unknown[] = {St::PColumn(&n, 10), St::PColumn(&n, 10)};
    EXPECT_TRUE(st->Execute(St::TRowCallback([&](St& q) { return q.GetData_(unknown, 1); }))) << "NULL: not read";
    EXPECT_FALSE(st->Execute(St::TRowCallback([&](St& q) { return q.GetData_(unknown, 2); }))) << "kind 10";
    EXPECT_TRUE(st->Execute(St::TRowCallback([&](St& q) { return q.GetData_(nullptr, 0); })));
}

// The parameter count is SQLite's: a '?' inside a literal is text, and ?NNN counts up to its number.
TEST_F(SqlStatement, ParameterCountsComeFromSQLite)
{
    ASSERT_TRUE(m_pDB->Execute("CREATE TABLE t(a, b);"));
    // The count is the highest parameter number: ?3 alone gives 3, and ?1 used twice gives 1.
    // Differently named parameters count once each.
    struct Case {
        const char* sql;
        unsigned count;
    } cases[] = {
        {"INSERT INTO t VALUES(?, '?');", 1},
        {"INSERT INTO t VALUES(?2, ?1);", 2},
        {"INSERT INTO t VALUES(?3, \"?\");", 3},
        {"SELECT a FROM t WHERE b = '?x?' -- ?", 0},
        {"SELECT a FROM t WHERE a = ?1 OR b = ?1", 1},
        {"SELECT :a, @b, $c", 3},
    };
    for (const Case& c : cases) {
        pz::shared_ptr<St> st = m_pDB->CreateStatement(c.sql);
        ASSERT_TRUE(st) << c.sql << ": " << m_pDB->GetLastErrorStr();
        EXPECT_EQ(st->GetParamCount(), c.count) << c.sql;
    }
    pz::shared_ptr<St> ins = m_pDB->CreateStatement("INSERT INTO t VALUES(?2, '?' || ?1);");
    EXPECT_FALSE(ins->Execute(1)) << "too few: nothing bound, nothing run";
    EXPECT_TRUE(ins->Execute(1, 2, 3, 4)) << "the rest are ignored";
    // ?2 goes to the first column and ?1 is appended to the literal '?', giving 2 and "?1".
    EXPECT_EQ(Text("SELECT a || ',' || b FROM t"), "2,?1");
    // A single row confirms that the refused call above inserted nothing.
    EXPECT_EQ(Text("SELECT count(*) FROM t"), "1");
    EXPECT_FALSE(m_pDB->CreateStatement(""));
    EXPECT_FALSE(m_pDB->CreateStatement(nullptr));
}

TEST_F(SqlStatement, CallbackStopsAndTheStatementRunsAgain)
{
    ASSERT_TRUE(m_pDB->Execute("CREATE TABLE t(a); INSERT INTO t VALUES(1), (2), (3);"));
    pz::shared_ptr<St> st = m_pDB->CreateStatement("SELECT a FROM t WHERE a >= ? ORDER BY a");
    int calls = 0;
    // The row on which the callback returns false is not counted, so the counter stays at 0 after
    // one call.
    EXPECT_FALSE(st->Execute(St::TRowCallback([&](St&) { return ++calls, false; }), 1));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(st->GetRowCounter(), 0u);
    // Rows 2 and 3 match. The counter starts afresh with each run, while calls goes on from 1 to
    // 3.
    EXPECT_TRUE(st->Execute(St::TRowCallback([&](St&) { return ++calls, true; }), 2));
    EXPECT_EQ(st->GetRowCounter(), 2u);
    EXPECT_EQ(calls, 3);
    // QueryRow leaves the last row in the variables.
    unsigned long last = 0;
    St::TRow<unsigned long&> row(last);
    const unsigned int from = 1;
    EXPECT_TRUE(st->QueryRow(row, from));
    EXPECT_EQ(last, 3u);
    EXPECT_EQ(st->GetRowCounter(), 3u);
    // Without a callback the rows are counted too.
    EXPECT_TRUE(st->Execute(3));
    EXPECT_EQ(st->GetRowCounter(), 1u);
}

TEST_F(SqlStatement, NullTestsByPositionAndName)
{
    pz::shared_ptr<St> st = m_pDB->CreateStatement("SELECT 1 AS Alpha, NULL AS beta, NULL AS alpha");
    std::vector<int> got;
    ASSERT_TRUE(st->Execute(St::TRowCallback([&](St& q) {
        // Position 3 is past the last column and "gamma" matches no name; both answer false. Names
        // ignore case, and "ALPHA" finds the first column, which holds 1, before the third, which
        // is NULL.
        got = {q.IsNull(0), q.IsNull(1), q.IsNull(3), q.IsNull("ALPHA"), q.IsNull("Beta"), q.IsNull("gamma"),
               q.GetColCount()};
        return true;
    })));
    EXPECT_EQ(got, (std::vector<int>{0, 1, 0, 0, 1, 0, 3})) << "the first matching name counts";
}

// Another connection's write lock: the step waits while it is held, and gives up after about
// five seconds instead of waiting for ever.
TEST_F(SqlStatement, BusyIsRetriedThenFails)
{
    ASSERT_TRUE(m_pDB->Execute("CREATE TABLE t(a);"));
    pz::shared_ptr<St> ins = m_pDB->CreateStatement("INSERT INTO t VALUES(?);");
    ASSERT_TRUE(ins);
    sqlite3* other = nullptr;
    // A plain SQLite handle on the same file plays the other connection, so its locks are real.
    ASSERT_EQ(sqlite3_open(File("s.db").c_str(), &other), SQLITE_OK);

    // Held for 300 ms: the insert waits and then succeeds.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    std::atomic<bool> released{false};
    std::thread holder([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Set before the COMMIT: the insert can't get through until the lock goes, so the flag is
        // then certain to be true.
        released = true;
        sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
    });
    EXPECT_TRUE(ins->Execute(1)) << m_pDB->GetLastErrorStr();
    EXPECT_TRUE(released.load()) << "it could only run once the lock was gone";
    // The thread uses the other handle, so it has to finish before this thread does the same.
    holder.join();

    // Held throughout: the insert fails after the retries.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ins->Execute(2));
    const auto waited = std::chrono::steady_clock::now() - start;
    // Only a lower bound is checked, so a slow machine can't make the test fail.
    EXPECT_GE(waited, std::chrono::milliseconds(St::kBusyTimeoutMs));
    // The layer reports its own code here; SQLite's result codes are not negative.
    EXPECT_EQ(m_pDB->GetLastError(), -2);
    sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
    EXPECT_TRUE(ins->Execute(3)) << "reset after the failure, ready again";
    sqlite3_close(other);
    // The 2 is absent: the insert that timed out left nothing behind.
    EXPECT_EQ(Text("SELECT group_concat(a) FROM t"), "1,3");
}

} // namespace

} // namespace SQLStatement_test
} // namespace
