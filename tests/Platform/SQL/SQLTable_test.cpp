// Tables of the SQL layer: creation, opening, column changes, the statement builders and the dump.
// The connection is watched through SQLite itself: a trace of the statements that ran and an
// authorizer that sees every statement compiled, so "no SQL ran" is observed, not assumed.
#include <Platform/IO/MemStream.h>
#include <Platform/SQL/SQLDatabase.h>
#include <Platform/SQL/SQLStatement.h>
#include <Platform/SQL/SQLTable.h>
#include <sqlite3.h>
#include <support/SqlFixture.h>

#include <string>
#include <vector>

namespace {
namespace SQLTable_test {

namespace {

using pz::SQLCol;
using pz::SQLTable;

// Records the statements a connection runs (trigger bodies left out) and counts compilations.
class SqlSpy {
public:
    // SQLite keeps one trace callback and one authorizer per connection, so a second spy on the
    // same handle would displace the first. Both callbacks receive this object's address, so the
    // spy has to stay in place and end before the connection closes.
    explicit SqlSpy(sqlite3* h) : m_h(h)
    {
        sqlite3_trace_v2(h, SQLITE_TRACE_STMT, &OnStatement, this);
        sqlite3_set_authorizer(h, &OnAuthorize, this);
    }
    // Mask 0 and null callbacks unhook the spy. Without this, the next statement on the connection
    // would call into a destroyed object.
    ~SqlSpy()
    {
        sqlite3_trace_v2(m_h, 0, nullptr, nullptr);
        sqlite3_set_authorizer(m_h, nullptr, nullptr);
    }
    std::vector<std::string> statements;
    // Counts authorizer calls, and compiling one statement can raise several of them. Only the
    // comparison with 0 has a plain meaning: nothing was compiled.
    int compiled = 0;

private:
    static int OnStatement(unsigned, void* self, void*, void* x)
    {
        // For SQLITE_TRACE_STMT the argument is the unexpanded statement text, so bound values do
        // not appear in it. SQLite reports a trigger's statements as text starting with "--",
        // which is how they are told apart here.
        const char* sql = static_cast<const char*>(x);
        if (std::strncmp(sql, "--", 2) != 0)
            static_cast<SqlSpy*>(self)->statements.push_back(sql);
        return 0;
    }
    static int OnAuthorize(void* self, int, const char*, const char*, const char*, const char*)
    {
        // Returning SQLITE_OK permits the action, so watching does not change what the connection
        // may do.
        ++static_cast<SqlSpy*>(self)->compiled;
        return SQLITE_OK;
    }
    // Borrowed from the database object and not closed here.
    sqlite3* m_h;
};

// Turns column positions, counted from 0, into the bit set the builders take; order and repeats in
// the list are lost. What an empty set means depends on the builder: an insert takes it as the
// whole row, an update refuses it.
SQLTable::PColSet Cols(std::initializer_list<unsigned> positions)
{
    SQLTable::PColSet set;
    for (unsigned p : positions)
        set.set(p);
    return set;
}

pz::deque<SQLCol> Columns(std::initializer_list<SQLCol> list)
{
    pz::deque<SQLCol> d;
    for (const SQLCol& c : list)
        d.push_back(c);
    return d;
}

class SQLTableTest : public qortest::SqlTest {
protected:
    void SetUp() override
    {
        SqlTest::SetUp();
        m_pDB = Open("tables.db");
        ASSERT_TRUE(m_pDB);
    }
    // The raw handle still belongs to m_pDB and is valid only as long as that object lives.
    sqlite3* H() const { return m_pDB->GetHandle(); }
    // Rows of a query straight through SQLite, each as its values joined by '|'.
    std::vector<std::string> Rows(const char* sql) const
    {
        std::vector<std::string> rows;
        // The lambda captures nothing, because it must convert to SQLite's plain function pointer;
        // the result vector travels through the void pointer instead. The return code is not
        // looked at, so a query that fails at once gives an empty vector, just as one with no rows
        // does.
        sqlite3_exec(
            H(), sql,
            [](void* out, int n, char** values, char**) {
                std::string row;
                // A null value becomes the word NULL, so a row of 1 and null reads "1|NULL". The
                // separator is added before each value but the first.
                for (int i = 0; i < n; ++i)
                    row += (i ? "|" : "") + std::string(values[i] ? values[i] : "NULL");
                static_cast<std::vector<std::string>*>(out)->push_back(row);
                return 0;
            },
            &rows, nullptr);
        return rows;
    }
    // Ordered by name, so two snapshots compare equal when the same objects exist with the same
    // SQL, whatever order they were created in.
    std::vector<std::string> Schema() const { return Rows("SELECT type, name, sql FROM sqlite_master ORDER BY name"); }
    // SQLite hands back the text the statement was compiled from, with its parameter markers still
    // in place.
    static std::string Text(const pz::shared_ptr<pz::SQLStatement>& st) { return sqlite3_sql(st->GetHandle()); }
};

// The statements in the order they run: the virtual table first, then the triggers that write to
// it. Box and row are tied by ROWID. The point's x serves as left and right and its y as top and
// bottom, which makes a box without extent. An update replaces the box by deleting and inserting,
// and it fires only when p is among the columns set.
const char* const kRTreeOfPoint[] = {
    "CREATE VIRTUAL TABLE IF NOT EXISTS T_p_RTREE USING rtree( _id, _left, _right, _top, _bottom );",
    "CREATE TRIGGER IF NOT EXISTS T_p_RTREE_UPD AFTER UPDATE OF p ON T BEGIN DELETE FROM T_p_RTREE WHERE _id = "
    "old.ROWID; INSERT INTO T_p_RTREE VALUES( new.ROWID, WGS_PT_X( new.p ), WGS_PT_X( new.p ), WGS_PT_Y( new.p ), "
    "WGS_PT_Y( new.p ) ); END;",
    "CREATE TRIGGER IF NOT EXISTS T_p_RTREE_INS AFTER INSERT ON T BEGIN INSERT INTO T_p_RTREE VALUES( new.ROWID, "
    "WGS_PT_X( new.p ), WGS_PT_X( new.p ), WGS_PT_Y( new.p ), WGS_PT_Y( new.p ) ); END;",
    "CREATE TRIGGER IF NOT EXISTS T_p_RTREE_DEL BEFORE DELETE ON T BEGIN DELETE FROM T_p_RTREE WHERE _id = "
    "old.ROWID; END;",
};
// The same four statements for a rectangle column, with one function for each side. Column order
// in the virtual table is left, right, top, bottom, so the values have to follow that order and
// not left, top, right, bottom.
const char* const kRTreeOfRect[] = {
    "CREATE VIRTUAL TABLE IF NOT EXISTS T_b_RTREE USING rtree( _id, _left, _right, _top, _bottom );",
    "CREATE TRIGGER IF NOT EXISTS T_b_RTREE_UPD AFTER UPDATE OF b ON T BEGIN DELETE FROM T_b_RTREE WHERE _id = "
    "old.ROWID; INSERT INTO T_b_RTREE VALUES( new.ROWID, WGS_RECT_LEFT( new.b ), WGS_RECT_RIGHT( new.b ), "
    "WGS_RECT_TOP( new.b ), WGS_RECT_BOTTOM( new.b ) ); END;",
    "CREATE TRIGGER IF NOT EXISTS T_b_RTREE_INS AFTER INSERT ON T BEGIN INSERT INTO T_b_RTREE VALUES( new.ROWID, "
    "WGS_RECT_LEFT( new.b ), WGS_RECT_RIGHT( new.b ), WGS_RECT_TOP( new.b ), WGS_RECT_BOTTOM( new.b ) ); END;",
    "CREATE TRIGGER IF NOT EXISTS T_b_RTREE_DEL BEFORE DELETE ON T BEGIN DELETE FROM T_b_RTREE WHERE _id = "
    "old.ROWID; END;",
};

// Every type, constraint and index type in one table.
pz::deque<SQLCol> MixedColumns()
{
    // Positions matter to the tests: c stands at 2, so its index is named T_2. Two columns ask for
    // something that does not reach the SQL: the blob d has a default that is not declared, and
    // the INTEGER column n asks for an R-tree but gets none.
    return Columns({
        SQLCol("k", pz::eSQLInteger, SQLCol::eIdxPrimaryKey),
        SQLCol("name", pz::eSQLText, SQLCol::eIdxUnique),
        SQLCol::Nullable("c", pz::eSQLBigInt, SQLCol::eIdxIndex),
        SQLCol::WithDefault("r", 1.5),
        SQLCol::WithDefault("s", "it's"),
        SQLCol::WithDefault("t", pz::eSQLTimeInt, -1),
        SQLCol("p", pz::eSQLWgsPtInt, SQLCol::eIdxRTree),
        SQLCol::Nullable("b", pz::eSQLWgsRectBlob, SQLCol::eIdxRTree),
        SQLCol::WithDefault("d", pz::eSQLBlob, 0),
        SQLCol::WithDefault("n", pz::eSQLInteger, 7, SQLCol::eIdxRTree),
    });
}

TEST_F(SQLTableTest, CreateTableRunsOneGoldenTextInASavepoint)
{
    // The spy starts after the database is open, so the list holds only what CreateTable ran.
    SqlSpy spy(H());
    pz::shared_ptr<SQLTable> t = m_pDB->CreateTable("T", MixedColumns());
    ASSERT_TRUE(t);
    // Key and unique constraints sit inside the CREATE TABLE text, so c is the only column with an
    // index statement of its own. The savepoint encloses table, index and R-trees, which lets a
    // failure in a later statement undo the earlier ones.
    std::vector<std::string> expected = {
        "SAVEPOINT pz_schema;",
        "CREATE TABLE IF NOT EXISTS T(k INTEGER PRIMARY KEY NOT NULL,name TEXT UNIQUE NOT NULL,c BIGINT,r REAL "
        "DEFAULT 1.500000 NOT NULL,s TEXT DEFAULT 'it''s' NOT NULL,t TIME_INT DEFAULT -1 NOT NULL,p WGS_PT_INT NOT "
        "NULL,b WGS_RECT_BLOB,d BLOB NOT NULL,n INTEGER DEFAULT 7 NOT NULL);",
        "CREATE INDEX IF NOT EXISTS T_2 ON T(c);",
    };
    expected.insert(expected.end(), std::begin(kRTreeOfPoint), std::end(kRTreeOfPoint));
    expected.insert(expected.end(), std::begin(kRTreeOfRect), std::end(kRTreeOfRect));
    expected.push_back("RELEASE pz_schema;");
    EXPECT_EQ(spy.statements, expected);
    ASSERT_EQ(t->GetColumns().size(), 10u);
    // The description keeps the raw default; the quote is doubled only when the text is written
    // into SQL.
    EXPECT_STREQ(t->GetColumns()[4].m_pszDefault, "it's");

    // The defaults arrive as written, the signed one included.
    ASSERT_TRUE(m_pDB->Execute("INSERT INTO T(k, name, p, d) VALUES(1, 'a', 0, x'')"));
    // quote() shows the empty blob as X'', which keeps it apart from a null.
    EXPECT_EQ(Rows("SELECT r, s, t, n, quote(d) FROM T"), std::vector<std::string>{"1.5|it's|-1|7|X''"});
}

TEST_F(SQLTableTest, CreateTableAgainChangesNothing)
{
    ASSERT_TRUE(m_pDB->CreateTable("T", MixedColumns()));
    ASSERT_TRUE(m_pDB->Execute("INSERT INTO T(k, name, p, d) VALUES(1, 'a', 5, x'00')"));
    // Taken after the first creation, so an extra or altered object from the second call would
    // show up in the comparison.
    const std::vector<std::string> schema = Schema();
    pz::shared_ptr<SQLTable> again = m_pDB->CreateTable("T", MixedColumns());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetColumns().size(), 10u);
    EXPECT_EQ(Schema(), schema);
    // The row was already in the R-tree, and creating the table again must not enter it a second
    // time.
    EXPECT_EQ(Rows("SELECT count(*) FROM T_p_RTREE"), std::vector<std::string>{"1"});
}

TEST_F(SQLTableTest, RefusedColumnsRunNoSql)
{
    // Each bad column is passed behind a valid one, so the layer has to check the whole list
    // before it compiles anything.
    const struct {
        const char* what;
        SQLCol column;
    } cases[] = {
        {"underscore", SQLCol("_x", pz::eSQLInteger)},
        {"empty name", SQLCol("", pz::eSQLInteger)},
        {"type 0", SQLCol("a", pz::eSQLNone)},
        {"type 9", SQLCol("a", static_cast<pz::SQLType>(9))},
        {"pasted SQL", SQLCol("a INTEGER);DROP TABLE x;--", pz::eSQLInteger)},
        {"no default text", SQLCol::WithDefault("a", static_cast<const char*>(nullptr))},
    };
    // Gives the DROP TABLE in the pasted name a real target, so the last check can tell whether it
    // ran.
    ASSERT_TRUE(m_pDB->Execute("CREATE TABLE x(v)"));
    for (const auto& c : cases) {
        // A new spy for each case starts the count at zero. It is gone before Rows runs below,
        // whose own query would otherwise be counted.
        SqlSpy spy(H());
        EXPECT_FALSE(m_pDB->CreateTable("T", Columns({SQLCol("ok", pz::eSQLInteger), c.column}))) << c.what;
        EXPECT_EQ(spy.compiled, 0) << c.what;
    }
    EXPECT_EQ(Rows("SELECT name FROM sqlite_master"), std::vector<std::string>{"x"});
}

// A failing index or R-tree, after the table itself was made, leaves nothing behind, and the
// connection still tells why.
TEST_F(SQLTableTest, FailedCreateLeavesNothing)
{
    // Each blocker occupies a name that is needed late. The indexed column is at position 1, so
    // its index wants the name T_1, and an R-tree called T_c_RTREE keeps its nodes in a table
    // called T_c_RTREE_node. CREATE TABLE T has succeeded by the time either collides.
    const struct {
        const char* what;
        const char* blocker;
        SQLCol column;
        const char* reason;
    } cases[] = {
        {"index", "CREATE TABLE T_1(v)", SQLCol("c", pz::eSQLInteger, SQLCol::eIdxIndex), "there is already a table named T_1"},
        {"R-tree", "CREATE TABLE T_c_RTREE_node(v)", SQLCol("c", pz::eSQLWgsPtInt, SQLCol::eIdxRTree),
         "table \"T_c_RTREE_node\" already exists"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(m_pDB->Execute(c.blocker)) << c.what;
        // Includes the blocker, so the comparison after the failure expects the blocker and
        // nothing else.
        const std::vector<std::string> schema = Schema();
        EXPECT_FALSE(m_pDB->CreateTable("T", Columns({SQLCol("k", pz::eSQLInteger), c.column}))) << c.what;
        EXPECT_EQ(m_pDB->GetLastError(), -2) << c.what;
        // Undoing the change runs further SQL after the failure, so the message has to be the one
        // from the failed statement and not from the cleanup.
        EXPECT_NE(std::string(m_pDB->GetLastErrorStr()).find(c.reason), std::string::npos) << m_pDB->GetLastErrorStr();
        // A savepoint opened outside a transaction starts one. Autocommit being on again shows
        // that the savepoint was closed and not merely rolled back to.
        EXPECT_TRUE(sqlite3_get_autocommit(H())) << c.what;
        EXPECT_EQ(Schema(), schema) << c.what;
        // IF EXISTS lets one line clear up after both cases, so the next one starts without the
        // previous blocker.
        ASSERT_TRUE(m_pDB->Execute("DROP TABLE IF EXISTS T_1; DROP TABLE IF EXISTS T_c_RTREE_node;"));
    }
    // Inside a caller's transaction only the failed change goes.
    ASSERT_TRUE(m_pDB->Execute("BEGIN; CREATE TABLE kept(v); CREATE TABLE T_1(v);"));
    // Here the savepoint is nested in the open transaction. Rolling back to it removes T but keeps
    // the two tables made before it, and the caller can still commit.
    EXPECT_FALSE(m_pDB->CreateTable("T", Columns({SQLCol("k", pz::eSQLInteger), SQLCol("c", pz::eSQLInteger, SQLCol::eIdxIndex)})));
    ASSERT_TRUE(m_pDB->Execute("COMMIT;"));
    EXPECT_EQ(Rows("SELECT name FROM sqlite_master ORDER BY name"), (std::vector<std::string>{"T_1", "kept"}));
}

TEST_F(SQLTableTest, OpenTableReadsTheDescriptionBack)
{
    EXPECT_FALSE(m_pDB->OpenTable("T"));
    ASSERT_TRUE(m_pDB->CreateTable("T", MixedColumns()));
    // Written as plain SQL, to check type spellings and constraints that CreateTable did not
    // produce.
    ASSERT_TRUE(m_pDB->Execute("CREATE TABLE U(a INT, b INTEGER NOT NULL DEFAULT 3, c Bigint, d FLOAT)"));
    const struct {
        const char* table;
        // Constraint 0 is a nullable column, 1 is NOT NULL and 2 is NOT NULL with a default. Of
        // the index kinds only the primary key comes back: name, c, p and b were created with
        // other kinds and read as 0.
        std::vector<std::tuple<std::string, pz::SQLType, int, int>> columns; // name, type, constraint, index
    } cases[] = {
        {"T",
         {{"k", pz::eSQLInteger, 1, 1},
          {"name", pz::eSQLText, 1, 0},
          {"c", pz::eSQLBigInt, 0, 0},
          {"r", pz::eSQLReal, 2, 0},
          {"s", pz::eSQLText, 2, 0},
          {"t", pz::eSQLTimeInt, 2, 0},
          {"p", pz::eSQLWgsPtInt, 1, 0},
          {"b", pz::eSQLWgsRectBlob, 0, 0},
          {"d", pz::eSQLBlob, 1, 0}, // a blob is declared without its default
          {"n", pz::eSQLInteger, 2, 0}}},
        // "INT" is an INTEGER; other spellings are no type of the layer (SQLite itself writes
        // its standard names in capitals).
        {"U", {{"a", pz::eSQLInteger, 0, 0}, {"b", pz::eSQLInteger, 2, 0}, {"c", pz::eSQLNone, 0, 0}, {"d", pz::eSQLNone, 0, 0}}},
    };
    for (const auto& c : cases) {
        pz::shared_ptr<SQLTable> t = m_pDB->OpenTable(c.table);
        ASSERT_TRUE(t) << c.table;
        // The sizes must match before the loop, because it indexes both lists with the same
        // counter.
        ASSERT_EQ(t->GetColumns().size(), c.columns.size()) << c.table;
        for (std::size_t i = 0; i < c.columns.size(); ++i) {
            const SQLCol& col = t->GetColumns()[i];
            EXPECT_EQ(std::make_tuple(std::string(col.m_Name.GetString()), col.m_nType, int(col.m_nConstraint), int(col.m_nIdxType)),
                      c.columns[i])
                << c.table << " column " << i;
        }
    }
}

TEST_F(SQLTableTest, RTreeFollowsInsertsUpdatesAndDeletes)
{
    pz::shared_ptr<SQLTable> t = m_pDB->CreateTable(
        "T", Columns({SQLCol("k", pz::eSQLInteger, SQLCol::eIdxPrimaryKey), SQLCol("p", pz::eSQLWgsPtInt, SQLCol::eIdxRTree),
                      SQLCol::Nullable("b", pz::eSQLWgsRectBlob, SQLCol::eIdxRTree)}));
    ASSERT_TRUE(t);
    // With an empty set the insert takes one value for each column, in table order.
    pz::shared_ptr<pz::SQLStatement> ins = t->CreateInsertStatement(Cols({}));
    ASSERT_TRUE(ins);
    // (-1, 1) is stored as 8589934591 and enters as a box of zero size at (-0.00001, 0.00001),
    // which the R-tree's floats round outward by one step.
    ASSERT_TRUE(ins->Execute(1, pz::Vec2<int>(-1, 1), pz::Envelope<int>(-200, -100, 300, 400, false)));
    // The point packs y into the upper 32 bits and x into the lower: 1 * 4294967296 plus
    // 4294967295, the unsigned form of -1, gives 8589934591.
    EXPECT_EQ(Rows("SELECT p FROM T"), std::vector<std::string>{"8589934591"});
    // R-tree coordinates are 32-bit floats, with the lower bound rounded down and the upper one
    // up. The check therefore asks that the box enclose the point and be narrower than 1e-11, and
    // not that the sides be equal.
    EXPECT_EQ(Rows("SELECT _id, _left <= -0.00001 AND _right >= -0.00001 AND _right - _left < 1e-11, _top <= 0.00001 "
                   "AND _bottom >= 0.00001 AND _bottom - _top < 1e-11 FROM T_p_RTREE"),
              std::vector<std::string>{"1|1|1"});
    // The envelope is given as left, top, right, bottom in units of 0.00001 degree, so -200, -100,
    // 300, 400 become -0.002, -0.001, 0.003, 0.004. The limits leave room for float rounding.
    EXPECT_EQ(Rows("SELECT _id, _left < -0.001, _right > 0.00299, _top < -0.00099, _bottom > 0.00399 FROM T_b_RTREE"),
              std::vector<std::string>{"1|1|1|1|1"});

    pz::shared_ptr<pz::SQLStatement> upd = t->CreateUpdateStatement(Cols({1}), 0);
    ASSERT_TRUE(upd);
    // The new values come first and the key last, matching SET p = ?1 WHERE k = ?2.
    ASSERT_TRUE(upd->Execute(pz::Vec2<int>(500000, 700000), 1));
    // 500000 and 700000 scale to 5 and 7, which floats hold exactly, so plain equality works here.
    // The single row shows that the trigger removed the old box before adding the new one.
    EXPECT_EQ(Rows("SELECT _id, _left, _right, _top, _bottom FROM T_p_RTREE"), std::vector<std::string>{"1|5.0|5.0|7.0|7.0"});

    // left > right breaks the R-tree's rule: a constraint error, and the row stays as it was.
    pz::shared_ptr<pz::SQLStatement> updRect = t->CreateUpdateStatement(Cols({2}), 0);
    ASSERT_TRUE(updRect);
    // Left is 10 and right is 9. The error arises inside the update trigger, after the row itself
    // was changed, and SQLite then undoes the whole statement.
    EXPECT_FALSE(updRect->Execute(pz::Envelope<int>(10, 0, 9, 0, false), 1));
    EXPECT_EQ(m_pDB->GetLastError(), -3);
    // The same rule on the other axis, top 10 against bottom 9, and through the insert trigger;
    // row 2 must not remain in T.
    EXPECT_FALSE(ins->Execute(2, pz::Vec2<int>(0, 0), pz::Envelope<int>(0, 10, 0, 9, false)));
    EXPECT_EQ(m_pDB->GetLastError(), -3);
    // The blob holds left, top, right, bottom as little-endian 32-bit integers: 38FFFFFF is -200
    // and 2C010000 is 300. These are the values of the first insert, so the refused update left no
    // trace.
    EXPECT_EQ(Rows("SELECT k, hex(b) FROM T"), std::vector<std::string>{"1|38FFFFFF9CFFFFFF2C01000090010000"});

    pz::shared_ptr<pz::SQLStatement> del = t->CreateDeleteStatement(0);
    ASSERT_TRUE(del);
    ASSERT_TRUE(del->Execute(1));
    EXPECT_EQ(Rows("SELECT (SELECT count(*) FROM T_p_RTREE) + (SELECT count(*) FROM T_b_RTREE)"),
              std::vector<std::string>{"0"});
}

// Gives the builder tests one table with columns k, a, b and p at positions 0 to 3, so 4 is the
// first position out of range.
class SQLBuilderTest : public SQLTableTest {
protected:
    void SetUp() override
    {
        SQLTableTest::SetUp();
        m_t = m_pDB->CreateTable("T", Columns({SQLCol("k", pz::eSQLInteger, SQLCol::eIdxPrimaryKey), SQLCol::Nullable("a", pz::eSQLText),
                                              SQLCol::Nullable("b", pz::eSQLInteger), SQLCol::Nullable("p", pz::eSQLWgsPtInt, SQLCol::eIdxRTree)}));
        ASSERT_TRUE(m_t);
    }
    void TearDown() override
    {
        // The member would otherwise live until the test object is destroyed, which is after the
        // base class has torn down.
        m_t.reset();
        SQLTableTest::TearDown();
    }
    pz::shared_ptr<SQLTable> m_t;
};

TEST_F(SQLBuilderTest, TextsAndParameterCounts)
{
    const char* ab[] = {"a", "b"};
    // Builders that number markers continue after those they wrote themselves: two SET values make
    // the first marker in the condition ?3. A null condition means the whole table for a delete.
    // In CreateQueryStatement the second argument lists wanted columns and the third unwanted
    // ones; once columns are wanted the other set has no effect, so {2, 0} with {2} gives k,b, in
    // table order.
    const struct {
        pz::shared_ptr<pz::SQLStatement> st;
        const char* text;
        // This is the highest parameter number, not the number of markers. In the text with ?5 the
        // unnumbered marker after it becomes ?6, so three markers count as 6.
        unsigned params;
    } cases[] = {
        {m_t->CreateInsertStatement(Cols({1, 2})), "INSERT INTO T (a,b) VALUES(?1,?2);", 2},
        {m_t->CreateInsertStatement(Cols({})), "INSERT INTO T  VALUES(?1,?2,?3,?4);", 4},
        {m_t->CreateInsertStatement_(ab, 2), "INSERT INTO T (a,b) VALUES(?1,?2);", 2},
        {m_t->CreateInsertStatement_(), "INSERT INTO T  VALUES(?1,?2,?3,?4);", 4},
        {m_t->CreateUpdateStatement(Cols({1, 2}), 0), "UPDATE T SET a = ?1,b = ?2 WHERE k = ?3;", 3},
        {m_t->CreateUpdateStatement(Cols({1}), "k = ?"), "UPDATE T SET a = ?1  WHERE k = ?", 2},
        {m_t->CreateUpdateStatement_(ab, 2, "k = ? OR a = '?'"), "UPDATE T SET a = ?1,b = ?2  WHERE k = ?3 OR a = '?'", 3},
        {m_t->CreateDeleteStatement(-1), "DELETE FROM T;", 0},
        {m_t->CreateDeleteStatement(1), "DELETE FROM T WHERE a = ?1;", 1},
        {m_t->CreateDeleteStatement("a = ? AND b > ?;"), "DELETE FROM T WHERE a = ?1 AND b > ?2;", 2},
        {m_t->CreateDeleteStatement(static_cast<const char*>(nullptr)), "DELETE FROM T;", 0},
        {m_t->CreateQueryStatement_("a = ? AND b = ?"), "SELECT * FROM T WHERE a = ?1 AND b = ?2;", 2},
        // Literals, quoted names and comments hold no markers; a numbered one stays.
        {m_t->CreateQueryStatement_("a = 'x?''?' AND \"b\" = ? /* ? */ AND b <> ?5 AND a <> ?", ab, 2),
         "SELECT a,b FROM T WHERE a = 'x?''?' AND \"b\" = ?1 /* ? */ AND b <> ?5 AND a <> ?6;", 6},
        {m_t->CreateQueryStatement("", Cols({}), Cols({})), "SELECT * FROM T;", 0},
        {m_t->CreateQueryStatement("b = ?", Cols({}), Cols({0, 3})), "SELECT a,b FROM T WHERE b = ?;", 1},
        {m_t->CreateQueryStatement("", Cols({2, 0}), Cols({2})), "SELECT k,b FROM T;", 0},
        {m_t->CreateStatement_("SELECT '?', ?"), "SELECT '?', ?", 1},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.st) << c.text;
        EXPECT_EQ(Text(c.st), c.text);
        EXPECT_EQ(c.st->GetParamCount(), c.params) << c.text;
    }
}

TEST_F(SQLBuilderTest, RefusedArgumentsGiveNoStatement)
{
    const char* none[] = {nullptr};
    const char* pasted[] = {"a=1;DROP TABLE T;--"};
    const char* ab[] = {"a", "b"};
    // Has to stand before the array, because the builders run while the array is being
    // initialized.
    SqlSpy spy(H());
    // Some arguments are refused by one builder and accepted by another: key -1 and a null
    // condition delete the whole table, but an update takes neither. One bad position spoils a set
    // even when the others are valid, as with 1 and 9.
    const struct {
        const char* what;
        pz::shared_ptr<pz::SQLStatement> st;
    } cases[] = {
        {"update empty set", m_t->CreateUpdateStatement(Cols({}), 0)},
        {"update key = column count", m_t->CreateUpdateStatement(Cols({1}), 4)},
        {"update key -1", m_t->CreateUpdateStatement(Cols({1}), -1)},
        {"update set beyond columns", m_t->CreateUpdateStatement(Cols({1, 9}), 0)},
        {"update without condition", m_t->CreateUpdateStatement(Cols({1}), static_cast<const char*>(nullptr))},
        {"update names none", m_t->CreateUpdateStatement_(ab, 0)},
        {"delete key -2", m_t->CreateDeleteStatement(-2)},
        {"delete key 4", m_t->CreateDeleteStatement(4)},
        {"query without condition", m_t->CreateQueryStatement(nullptr, Cols({}), Cols({}))},
        {"query everything excluded", m_t->CreateQueryStatement("", Cols({}), Cols({0, 1, 2, 3}))},
        {"insert null name", m_t->CreateInsertStatement_(none, 1)},
        {"insert pasted name", m_t->CreateInsertStatement_(pasted, 1)},
        {"query pasted name", m_t->CreateQueryStatement_("", pasted, 1)},
        {"update pasted name", m_t->CreateUpdateStatement_(pasted, 1)},
        {"spatial on TEXT", m_t->CreateSpatialQueryStatement(1, true, "", Cols({}))},
        {"spatial beyond last column", m_t->CreateSpatialQueryStatement(4, true, "", Cols({}))},
        {"spatial without condition", m_t->CreateSpatialQueryStatement(3, false, nullptr, Cols({}))},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(c.st) << c.what;
    EXPECT_EQ(spy.compiled, 0);
}

TEST_F(SQLBuilderTest, DeleteAllAndQueryRunWithTheirParameters)
{
    // Leaves out p, which is nullable. The rows become (1, '?', 10), (2, '?', 20) and (3, '?',
    // 30).
    pz::shared_ptr<pz::SQLStatement> ins = m_t->CreateInsertStatement(Cols({0, 1, 2}));
    ASSERT_TRUE(ins);
    for (int k = 1; k <= 3; ++k)
        ASSERT_TRUE(ins->Execute(k, "?", k * 10));
    EXPECT_EQ(m_t->GetRecCount(), 3);
    // k is an INTEGER PRIMARY KEY and therefore the rowid itself, so the last key inserted comes
    // back.
    EXPECT_EQ(m_t->GetLastInsertRowId(), 3);

    // A '?' in a literal is text, so the condition has two parameters, not three.
    pz::shared_ptr<pz::SQLStatement> q = m_t->CreateQueryStatement_("a = '?' OR b = ? OR b = ?", nullptr, 0);
    ASSERT_TRUE(q);
    unsigned rows = 0;
    // The callback returns true to get the next row. The literal in the condition matches all
    // three rows, even the one whose b is 30, which neither parameter covers.
    ASSERT_TRUE(q->Execute(pz::SQLStatement::TRowCallback([&rows](pz::SQLStatement&) { return ++rows, true; }), 10, 20));
    EXPECT_EQ(rows, 3u);

    pz::shared_ptr<pz::SQLStatement> all = m_t->CreateDeleteStatement(-1);
    ASSERT_TRUE(all);
    ASSERT_TRUE(all->Execute());
    EXPECT_EQ(m_t->GetAffectedRows(), 3);
    EXPECT_EQ(m_t->GetRecCount(), 0);
}

// A name that is not a plain identifier never reaches SQLite, whichever operation it goes to.
TEST_F(SQLTableTest, PastedNamesRunNoSql)
{
    // Both tables exist, so the pasted name would be workable SQL if it were ever put into a
    // statement.
    ASSERT_TRUE(m_pDB->Execute("CREATE TABLE x(v); CREATE TABLE t(v);"));
    const char* bad = "t;DROP TABLE x";
    const pz::deque<SQLCol> cols = Columns({SQLCol("v", pz::eSQLInteger)});
    SqlSpy spy(H());
    EXPECT_FALSE(m_pDB->CreateTable(bad, cols));
    EXPECT_FALSE(m_pDB->OpenTable(bad));
    EXPECT_FALSE(m_pDB->DelTable(bad));

    SQLTable t(bad, m_pDB);
    // CreateTable and OpenTable refuse the name, so the object is built directly and given a
    // column v by hand. The builders then have a valid column to work with, and the table name is
    // what they refuse.
    t.LoadSchema(pz::vector<char*>{const_cast<char*>("v")}, pz::vector<char*>{const_cast<char*>("name")});
    pz::BinMem out; // never written
    const char* names[] = {"v"};
    EXPECT_FALSE(t.CreateInsertStatement(Cols({0})));
    EXPECT_FALSE(t.CreateInsertStatement_(names, 1));
    EXPECT_FALSE(t.CreateUpdateStatement(Cols({0}), 0));
    EXPECT_FALSE(t.CreateUpdateStatement(Cols({0}), "v = ?"));
    EXPECT_FALSE(t.CreateUpdateStatement_(names, 1, "v = ?"));
    EXPECT_FALSE(t.CreateDeleteStatement(-1));
    EXPECT_FALSE(t.CreateDeleteStatement("v = ?"));
    EXPECT_FALSE(t.CreateQueryStatement_("", nullptr, 0));
    EXPECT_FALSE(t.CreateQueryStatement("", Cols({}), Cols({})));
    EXPECT_FALSE(t.CreateIndex(Cols({0}), SQLCol::eIdxIndex));
    EXPECT_FALSE(t.AddColumn(SQLCol::Nullable("w", pz::eSQLInteger)));
    EXPECT_FALSE(t.DelColumn("v"));
    // A count that cannot be taken is -1, which keeps it apart from the 0 of an empty table.
    EXPECT_EQ(t.GetRecCount(), -1);
    t.Dump(out);
    EXPECT_EQ(out.GetSize(), 0);

    // A good table with a column name SQLite took in quotes: the name is refused where pasted.
    SQLTable u("t", m_pDB);
    // Now the table name is good and the column name is not. DelColumn gets exactly the name that
    // was loaded, so it is not refused merely for being unknown.
    u.LoadSchema(pz::vector<char*>{const_cast<char*>("v;DROP TABLE x")}, pz::vector<char*>{const_cast<char*>("name")});
    EXPECT_FALSE(u.CreateInsertStatement(Cols({0})));
    EXPECT_FALSE(u.CreateQueryStatement("", Cols({0}), Cols({})));
    EXPECT_FALSE(u.CreateDeleteStatement(0));
    EXPECT_FALSE(u.DelColumn("v;DROP TABLE x"));
    EXPECT_FALSE(u.AddColumn(SQLCol::Nullable("w;DROP TABLE x", pz::eSQLInteger)));

    // Checked before the query below, which would itself raise the count.
    EXPECT_EQ(spy.compiled, 0);
    EXPECT_EQ(Rows("SELECT count(*) FROM x"), std::vector<std::string>{"0"});
}

TEST_F(SQLTableTest, AddAndDeleteColumns)
{
    pz::shared_ptr<SQLTable> t = m_pDB->CreateTable(
        "T", Columns({SQLCol("k", pz::eSQLInteger, SQLCol::eIdxPrimaryKey), SQLCol("u", pz::eSQLText, SQLCol::eIdxUnique)}));
    ASSERT_TRUE(t);
    // The rows must exist before the columns are added, since the new R-tree has to pick them up.
    ASSERT_TRUE(m_pDB->Execute("INSERT INTO T VALUES(1, 'a'); INSERT INTO T VALUES(2, 'b');"));

    EXPECT_FALSE(t->AddColumn(SQLCol::Nullable("U", pz::eSQLInteger))); // taken, whatever the case
    EXPECT_FALSE(t->AddColumn(SQLCol::Nullable("_v", pz::eSQLInteger)));
    // SQLite's ADD COLUMN takes neither a UNIQUE column nor a NOT NULL one without a default.
    EXPECT_FALSE(t->AddColumn(SQLCol("key2", pz::eSQLInteger, SQLCol::eIdxUnique))); // SQLite refuses
    // A refused column must not stay in the object's own list either.
    EXPECT_EQ(t->GetColumns().size(), 2u);

    // Two columns exist already, so the new one gets position 2 and its index the name T_2.
    ASSERT_TRUE(t->AddColumn(SQLCol::Nullable("c", pz::eSQLInteger, SQLCol::eIdxIndex)));
    EXPECT_EQ(Rows("SELECT name FROM sqlite_master WHERE type = 'index' AND name = 'T_2'"), std::vector<std::string>{"T_2"});
    // The rows already there enter the new R-tree.
    ASSERT_TRUE(t->AddColumn(SQLCol::WithDefault("p", pz::eSQLWgsPtInt, pz::SQLStatement::PParam::PackPoint({300, -200}),
                                                 SQLCol::eIdxRTree)));
    // The packed default (300, -200) scales to x 0.003 and y -0.002 for both old rows. Rounding
    // hides the float error.
    EXPECT_EQ(Rows("SELECT _id, round(_left, 6), round(_bottom, 6) FROM T_p_RTREE ORDER BY _id"),
              (std::vector<std::string>{"1|0.003|-0.002", "2|0.003|-0.002"}));
    ASSERT_EQ(t->GetColumns().size(), 4u);

    EXPECT_FALSE(t->DelColumn("k"));
    EXPECT_FALSE(t->DelColumn("u"));
    EXPECT_FALSE(t->DelColumn("C")); // exact names only
    EXPECT_FALSE(t->DelColumn("p")); // its triggers hold it
    // SQLite does not drop a column that an index uses, so the index has to go first.
    ASSERT_TRUE(t->DelColumn("c"));
    EXPECT_EQ(Rows("SELECT name FROM sqlite_master WHERE name = 'T_2'"), std::vector<std::string>{});
    ASSERT_EQ(t->GetColumns().size(), 3u);
    // p moves from position 3 to 2, so a position remembered from before the drop no longer names
    // the same column.
    EXPECT_STREQ(t->GetColumns()[2].m_Name.GetString(), "p");
}

TEST_F(SQLTableTest, CreateIndexNamesByPositions)
{
    pz::shared_ptr<SQLTable> t = m_pDB->CreateTable(
        "T", Columns({SQLCol("a", pz::eSQLInteger), SQLCol("b", pz::eSQLInteger), SQLCol("c", pz::eSQLInteger, SQLCol::eIdxIndex)}));
    ASSERT_TRUE(t);
    const std::vector<std::string> schema = Schema();
    // The index of column 2 alone is the one creation made.
    ASSERT_TRUE(t->CreateIndex(Cols({2}), SQLCol::eIdxIndex));
    // The name is built from the positions, so column 2 alone gives T_2 again; IF NOT EXISTS then
    // makes the call succeed without a change.
    EXPECT_EQ(Schema(), schema);
    SqlSpy spy(H());
    ASSERT_TRUE(t->CreateIndex(Cols({0, 2}), SQLCol::eIdxUnique));
    // Positions 0 and 2 give the name T_0_2 and the columns a,c. A single statement needs no
    // savepoint around it.
    EXPECT_EQ(spy.statements, std::vector<std::string>{"CREATE UNIQUE INDEX IF NOT EXISTS T_0_2 ON T (a,c);"});
    EXPECT_FALSE(t->CreateIndex(Cols({}), SQLCol::eIdxIndex));
    // An R-tree is a virtual table with triggers and not an index on columns, so this call refuses
    // the kind.
    EXPECT_FALSE(t->CreateIndex(Cols({0}), SQLCol::eIdxRTree));
}

TEST_F(SQLTableTest, DumpWritesHeaderRuleAndCells)
{
    pz::shared_ptr<SQLTable> t =
        m_pDB->CreateTable("T", Columns({SQLCol("id", pz::eSQLInteger), SQLCol::Nullable("name", pz::eSQLText)}));
    ASSERT_TRUE(t);
    pz::BinMem empty;
    t->Dump(empty);
    // The buffer is passed with its size and not read as a terminated string. With no rows the
    // column widths come from the names, and the rule is as long as the header line, 12
    // characters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(empty.GetBuffer()), empty.GetSize()),
              " id | name |\r\n"
              "############\r\n");

    // The text holds a real carriage return and line feed. Each is written as one backslash, which
    // keeps the row on one line. The value 12345 widens the first column from 2 to 5, so the rule
    // grows from 12 to 15, and the null becomes blanks.
    ASSERT_TRUE(m_pDB->Execute("INSERT INTO T VALUES(12345, 'a\r\nb'); INSERT INTO T VALUES(7, NULL);"));
    pz::BinMem out;
    t->Dump(out);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetBuffer()), out.GetSize()),
              "    id | name |\r\n"
              "###############\r\n"
              " 12345 | a\\\\b |\r\n"
              "     7 |      |\r\n");
}

} // namespace

} // namespace SQLTable_test
} // namespace
