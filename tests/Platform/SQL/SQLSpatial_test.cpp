// Spatial queries set beside brute force: random points and rectangles crowded around a few
// coordinates, queried with rectangles whose edges and corners fall on stored coordinates or one
// unit off them, where the R-tree's rounded floats alone would decide wrongly.
#include <Platform/SQL/SQLDatabase.h>
#include <Platform/SQL/SQLStatement.h>
#include <Platform/SQL/SQLTable.h>
#include <sqlite3.h>
#include <support/SqlFixture.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {
namespace SQLSpatial_test {

namespace {

using pz::SQLCol;
using pz::SQLTable;

// In-memory twin of a stored row, for the brute-force answer. A false hasPoint or hasRect means
// that column is NULL and its coordinates don't count. Once Fill has ordered the edges, l <= r and
// t <= b hold.
struct Row {
    int k;
    bool hasPoint, hasRect;
    int x, y;
    int l, t, r, b;
    int g;
};

// Coordinates near 0, near 123.45 degrees and near 180 degrees, where neighbouring integers share
// one float of the R-tree or sit a fraction of one apart.
const int kBases[] = {0, 12345000, 17999990, -17999990, 9999990};

class SpatialPropertyTest : public qortest::SqlTest {
protected:
    void SetUp() override
    {
        SqlTest::SetUp();
        m_db = Open("spatial.db");
        ASSERT_TRUE(m_db);
        // Bulk rows: the journal in memory, no syncing.
        ASSERT_TRUE(m_db->SetSafeDataStore(false));
        // The order matters: the tests name columns by position, 0 for the key, 1 for the point
        // and 2 for the rectangle.
        pz::deque<SQLCol> cols;
        cols.push_back(SQLCol("k", pz::eSQLInteger, SQLCol::eIdxPrimaryKey));
        cols.push_back(SQLCol::Nullable("p", pz::eSQLWgsPtInt, SQLCol::eIdxRTree));
        cols.push_back(SQLCol::Nullable("b", pz::eSQLWgsRectBlob, SQLCol::eIdxRTree));
        cols.push_back(SQLCol("g", pz::eSQLInteger));
        m_t = m_db->CreateTable("S", cols);
        ASSERT_TRUE(m_t);
    }
    void TearDown() override
    {
        // Released here because members would otherwise live until the destructor, which runs
        // after the base class has torn down.
        m_t.reset();
        m_db.reset();
        SqlTest::TearDown();
    }

    // Just 81 values around the base, so coordinates of different rows often coincide.
    int Coord(std::mt19937& rng, int base)
    {
        return base + std::uniform_int_distribution<int>(-40, 40)(rng);
    }
    // A query edge: a stored coordinate or one unit beside it, mostly; sometimes anywhere nearby.
    int Edge(std::mt19937& rng, const std::vector<int>& stored, int base)
    {
        // Draws 0 to 6 of ten take a stored value. It may come from any base filled so far, not
        // just this one, so some query rectangles span several clusters. The list must not be
        // empty, or size() - 1 would wrap around.
        if (std::uniform_int_distribution<int>(0, 9)(rng) < 7) {
            const int v = stored[std::uniform_int_distribution<std::size_t>(0, stored.size() - 1)(rng)];
            return v + std::uniform_int_distribution<int>(-1, 1)(rng);
        }
        return Coord(rng, base);
    }

    void Fill(std::mt19937& rng, int base, int count)
    {
        pz::shared_ptr<pz::SQLStatement> ins = m_t->CreateInsertStatement(SQLTable::PColSet());
        ASSERT_TRUE(ins);
        for (int i = 0; i < count; ++i) {
            // Keys run on across calls: with 60 rows per base, the second base starts at 61. In
            // each batch the point is NULL at i = 0, 17, 34 and 51, the rectangle at 0, 13, 26, 39
            // and 52, so row 0 has neither.
            Row row{static_cast<int>(m_rows.size()) + 1, i % 17 != 0, i % 13 != 0, 0, 0, 0, 0, 0, 0, i % 3};
            row.x = Coord(rng, base);
            row.y = Coord(rng, base);
            row.l = Coord(rng, base);
            row.t = Coord(rng, base);
            // About one rectangle in four gets zero width, so that its left and right edges meet a
            // query edge together.
            row.r = std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? row.l : Coord(rng, base);
            row.b = Coord(rng, base);
            if (row.r < row.l)
                std::swap(row.l, row.r);
            if (row.b < row.t)
                std::swap(row.t, row.b);
            const pz::SQLStatement::PParam p =
                row.hasPoint ? pz::SQLStatement::PParam(pz::Vec2<int>(row.x, row.y)) : pz::SQLStatement::PParam();
            const pz::SQLStatement::PParam b = row.hasRect ? pz::SQLStatement::PParam(pz::Envelope<int>(row.l, row.t, row.r, row.b, false))
                                                           : pz::SQLStatement::PParam();
            ASSERT_TRUE(ins->Execute(row.k, p, b, row.g)) << m_db->GetLastErrorStr();
            // Recorded only after the insert succeeded, which keeps the list equal to the table.
            m_rows.push_back(row);
            for (int v : {row.x, row.y, row.l, row.t, row.r, row.b})
                m_stored.push_back(v);
        }
    }

    // The answer in exact integers, with edges counted as part of the rectangle. For a point,
    // inside and meeting are the same test. An inverted query can still meet a rectangle that
    // spans it: stored 0 to 10 against L = 7, R = 3 passes, as 0 <= 3 and 10 >= 7. Nothing can be
    // inside such a query.
    static bool Expected(const Row& w, bool point, bool inside, int L, int T, int R, int B)
    {
        if (point)
            return w.hasPoint && L <= w.x && w.x <= R && T <= w.y && w.y <= B;
        if (!w.hasRect)
            return false;
        if (inside)
            return w.l >= L && w.r <= R && w.t >= T && w.b <= B;
        return w.l <= R && w.r >= L && w.t <= B && w.b >= T;
    }

    // Runs the statement and returns the keys in ascending order. The query promises no order,
    // while the expected keys follow m_rows, which ascends by key, so both sides compare directly.
    // The first result column must be the key.
    static std::vector<int> Run(pz::SQLStatement& st, const pz::SQLStatement::PParam* params, unsigned n)
    {
        std::vector<int> keys;
        const bool ok = st.Execute_(pz::SQLStatement::TRowCallback([&keys](pz::SQLStatement& s) {
                                        int k = -1;
                                        pz::SQLStatement::PColumn c(k);
                                        // A failed read returns false, which stops the statement
                                        // and turns ok false.
                                        if (!s.GetData_(&c, 1))
                                            return false;
                                        keys.push_back(k);
                                        return true;
                                    }),
                                    params, n);
        EXPECT_TRUE(ok);
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    pz::shared_ptr<pz::SQLDatabase> m_db;
    pz::shared_ptr<SQLTable> m_t;
    std::vector<Row> m_rows;
    std::vector<int> m_stored;
};

TEST_F(SpatialPropertyTest, MatchesBruteForceOnEdgesAndCorners)
{
    // The fixed seed gives the same data on each run with the same standard library, so a failing
    // rectangle can be reproduced.
    std::mt19937 rng(20261219);
    for (int base : kBases)
        Fill(rng, base, 60);

    // Selects column 0 alone, the single value that Run reads from each row.
    const SQLTable::PColSet key = [] {
        SQLTable::PColSet s;
        s.set(0);
        return s;
    }();
    // Both columns, both kinds, without and with a condition of their own parameter.
    struct Query {
        unsigned column;
        bool inside;
        const char* condition;
        pz::shared_ptr<pz::SQLStatement> st;
    };
    // Two columns, two kinds and two conditions make eight statements, prepared once and run again
    // for each of the 300 rectangles.
    std::vector<Query> queries;
    for (unsigned column : {1u, 2u})
        for (bool inside : {true, false})
            for (const char* condition : {"", "g = ?1"}) {
                queries.push_back({column, inside, condition, m_t->CreateSpatialQueryStatement(column, inside, condition, key)});
                ASSERT_TRUE(queries.back().st) << m_db->GetLastErrorStr();
            }

    // The bare R-tree test, for comparison: it must go wrong somewhere on these data, or they
    // would not reach the rounding that the exact test is there for.
    sqlite3_stmt* bare = nullptr;
    // Near 180 degrees neighbouring 32-bit floats lie 2^-16 apart, about 0.000015, which is more
    // than the 0.00001 of one stored unit. A point one unit outside an edge can therefore look
    // inside here. Sorting by _id lets the result be compared with the expected keys.
    ASSERT_EQ(sqlite3_prepare_v2(m_db->GetHandle(),
                                 "SELECT _id FROM S_p_RTREE WHERE _left >= WGS_RECT_LEFT( ?1 ) AND _right <= WGS_RECT_RIGHT( ?1 ) "
                                 "AND _top >= WGS_RECT_TOP( ?1 ) AND _bottom <= WGS_RECT_BOTTOM( ?1 ) ORDER BY _id",
                                 -1, &bare, nullptr),
              SQLITE_OK);
    int bareWrong = 0;
    int found = 0;

    for (int q = 0; q < 300; ++q) {
        const int base = kBases[q % 5];
        int L = Edge(rng, m_stored, base), R = Edge(rng, m_stored, base);
        int T = Edge(rng, m_stored, base), B = Edge(rng, m_stored, base);
        // Mostly proper rectangles; a few degenerate or inverted ones.
        if (q % 10 != 0) {
            if (R < L)
                std::swap(L, R);
            if (B < T)
                std::swap(T, B);
        }
        const pz::Envelope<int> rect(L, T, R, B, false);
        for (const Query& query : queries) {
            const bool withG = *query.condition != 0;
            const int g = q % 3;
            std::vector<int> expected;
            for (const Row& w : m_rows)
                if (Expected(w, query.column == 1, query.inside, L, T, R, B) && (!withG || w.g == g))
                    expected.push_back(w.k);
            // The rectangle is the last parameter. Without a condition the array is passed from
            // its second element, so that the rectangle becomes parameter 1.
            const pz::SQLStatement::PParam params[] = {pz::SQLStatement::PParam(g), pz::SQLStatement::PParam(rect)};
            const std::vector<int> got = withG ? Run(*query.st, params, 2) : Run(*query.st, params + 1, 1);
            ASSERT_EQ(got, expected) << "column " << query.column << (query.inside ? " inside " : " meeting ") << query.condition
                                     << " rect " << L << "," << T << "," << R << "," << B;
            found += static_cast<int>(got.size());

            if (query.column == 1 && query.inside && !withG) {
                // The rectangle is bound as its four 32-bit edges, 16 bytes, the form in which
                // rectangle columns are stored. SQLITE_TRANSIENT makes SQLite take its own copy.
                sqlite3_bind_blob(bare, 1, &rect, 16, SQLITE_TRANSIENT);
                std::vector<int> rtree;
                while (sqlite3_step(bare) == SQLITE_ROW)
                    rtree.push_back(sqlite3_column_int(bare, 0));
                // A statement must be reset before it can be bound again for the next rectangle.
                sqlite3_reset(bare);
                bareWrong += rtree != expected;
            }
        }
    }
    sqlite3_finalize(bare);
    EXPECT_GT(bareWrong, 10);
    // Keeps the comparison from passing on empty results alone.
    EXPECT_GT(found, 1000);
}

// The rectangle's marker comes after the condition's, numbered or bare, and the R-tree drives the
// join: the main table is only looked up by row id.
TEST_F(SpatialPropertyTest, PlanGoesThroughTheRTree)
{
    for (unsigned column : {1u, 2u})
        for (bool inside : {true, false})
            for (const char* condition : {"", "g = ?1 AND k > ?2;", "g = ? AND k > ?"}) {
                // An empty column set selects the whole row, hence the S.* expected below.
                pz::shared_ptr<pz::SQLStatement> st = m_t->CreateSpatialQueryStatement(column, inside, condition, SQLTable::PColSet());
                ASSERT_TRUE(st);
                // Two markers of the condition plus the rectangle make three; without a condition
                // the rectangle stands alone.
                EXPECT_EQ(st->GetParamCount(), *condition ? 3u : 1u);
                const std::string sql = sqlite3_sql(st->GetHandle());
                EXPECT_EQ(sql.rfind("SELECT S.* FROM S JOIN ", 0), 0u) << sql;
                EXPECT_NE(sql.find(*condition ? "WGS_RECT_RIGHT( ?3 )" : "WGS_RECT_RIGHT( ?1 )"), std::string::npos) << sql;

                sqlite3_stmt* plan = nullptr;
                // The plan is only prepared and described, so the table can stay empty and the
                // markers unbound. The text of each step is in column 3.
                ASSERT_EQ(sqlite3_prepare_v2(m_db->GetHandle(), ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &plan, nullptr), SQLITE_OK);
                std::string details;
                while (sqlite3_step(plan) == SQLITE_ROW)
                    details += std::string(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3))) + "\n";
                sqlite3_finalize(plan);
                // The R-tree module reports index 2 when coordinate bounds drive the scan, and 1
                // for a lookup by row id.
                const std::string rtree = column == 1 ? "SCAN S_p_RTREE VIRTUAL TABLE INDEX 2:" : "SCAN S_b_RTREE VIRTUAL TABLE INDEX 2:";
                EXPECT_NE(details.find(rtree), std::string::npos) << details;
                EXPECT_NE(details.find("SEARCH S USING INTEGER PRIMARY KEY (rowid=?)"), std::string::npos) << details;
                // The newline is needed: "SCAN S" alone would also match the wanted "SCAN
                // S_p_RTREE".
                EXPECT_EQ(details.find("SCAN S\n"), std::string::npos) << details;
            }
}

} // namespace

} // namespace SQLSpatial_test
} // namespace
