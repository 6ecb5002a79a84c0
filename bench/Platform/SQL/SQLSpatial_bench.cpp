// Rectangle queries over 10^6 points of an R-tree indexed WGS_PT_INT column, through the table's
// spatial query statement ("pz": R-tree candidates, then the exact test on the stored column)
// against two peers on the same connection:
//   rtree: the bare R-tree join, its float boxes compared with the rectangle in degrees bound as
//          four doubles (fast, but not exact on the edges);
//   scan:  a full scan of the table with the exact test in integer SQL, no function calls.
// The points are uniform over [-180, 180] x [-90, 90] degrees (units of 1e-5 degree); each
// iteration runs one of 64 fixed windows, sized for about 10, 1000 and 10^4 rows. Counter
// "rows": rows returned per iteration. The file lies in /tmp and is mapped (the memory-map
// flag), built once per run through the layer itself.
#include <Platform/SQL/SQLDatabase.h>
#include <Platform/SQL/SQLStatement.h>
#include <Platform/SQL/SQLTable.h>
#include <Platform/SQL/SQLTransaction.h>
#include "support/BenchMain.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <random>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const int kPoints = 1000000;
const int kWindows = 64;

const std::string& DbPath()
{
    static const std::string path = "/tmp/qor-bench-" + std::to_string(getpid()) + "-spatial.db";
    return path;
}

pz::StringW WidePath()
{
    pz::StringW w;
    w = DbPath().c_str();
    return w;
}

pz::shared_ptr<pz::SQLDatabase> Open()
{
    pz::SQLDBOpenParams params;
    params.m_bMemoryMap = true;
    return pz::SQLDatabase::GetDB(WidePath().GetString(), &params);
}

// Builds the file once: the table through CreateTable, the points through its insert statement
// in one transaction, the R-tree through its triggers.
bool BuildOnce()
{
    static int state = 0; // 0 not yet, 1 built, -1 failed
    if (state)
        return state > 0;
    state = -1;
    pz::shared_ptr<pz::SQLDatabase> db = Open();
    if (!db || !db->SetSafeDataStore(false))
        return false;
    pz::deque<pz::SQLCol> cols;
    cols.push_back(pz::SQLCol("k", pz::eSQLInteger, pz::SQLCol::eIdxPrimaryKey));
    cols.push_back(pz::SQLCol("p", pz::eSQLWgsPtInt, pz::SQLCol::eIdxRTree));
    pz::shared_ptr<pz::SQLTable> t = db->CreateTable("S", cols);
    if (!t)
        return false;
    pz::shared_ptr<pz::SQLStatement> ins = t->CreateInsertStatement(pz::SQLTable::PColSet());
    pz::shared_ptr<pz::SQLTransaction> tr = db->CreateTransaction(true, pz::SQLTransaction::eExclusive);
    if (!ins || !tr || !tr->Begin())
        return false;
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> x(-18000000, 18000000), y(-9000000, 9000000);
    for (int k = 1; k <= kPoints; ++k)
        if (!ins->Execute(k, pz::Vec2<int>(x(rng), y(rng))))
            return false;
    if (!tr->End())
        return false;
    state = 1;
    return true;
}

// Windows of about `rows` expected rows among the uniform points.
std::vector<pz::Envelope<int>> Windows(int rows)
{
    const double area = 36e6 * 18e6 * rows / kPoints;
    const int half = static_cast<int>(std::sqrt(area) / 2);
    std::mt19937 rng(rows);
    std::uniform_int_distribution<int> x(-18000000 + half, 18000000 - half), y(-9000000 + half, 9000000 - half);
    std::vector<pz::Envelope<int>> w;
    for (int i = 0; i < kWindows; ++i) {
        const int cx = x(rng), cy = y(rng);
        w.push_back(pz::Envelope<int>(cx - half, cy - half, cx + half, cy + half, false));
    }
    return w;
}

enum Side { kOurs, kRTree, kScan };

void RunQueries(benchmark::State& state, Side side, bool inside)
{
    if (!BuildOnce()) {
        state.SkipWithError("could not build the points");
        return;
    }
    const std::vector<pz::Envelope<int>> windows = Windows(static_cast<int>(state.range(0)));
    pz::shared_ptr<pz::SQLDatabase> db = Open();
    pz::shared_ptr<pz::SQLTable> t = db ? db->OpenTable("S") : pz::shared_ptr<pz::SQLTable>();
    if (!t) {
        state.SkipWithError("could not open the points");
        return;
    }
    pz::SQLTable::PColSet key;
    key.set(0);
    pz::shared_ptr<pz::SQLStatement> ours = t->CreateSpatialQueryStatement(1, inside, "", key);
    sqlite3_stmt* peer = nullptr;
    const char* peerSql =
        side == kRTree
            ? (inside ? "SELECT S.k FROM S JOIN S_p_RTREE ON S.ROWID = S_p_RTREE._id WHERE _left >= ?1 AND _right <= ?2 "
                        "AND _top >= ?3 AND _bottom <= ?4"
                      : "SELECT S.k FROM S JOIN S_p_RTREE ON S.ROWID = S_p_RTREE._id WHERE _left <= ?2 AND _right >= ?1 "
                        "AND _top <= ?4 AND _bottom >= ?3")
            : "SELECT k FROM S WHERE (p & 4294967295) - ((p & 2147483648) << 1) BETWEEN ?5 AND ?6 AND (p >> 32) "
              "BETWEEN ?7 AND ?8";
    if (!ours || (side != kOurs && sqlite3_prepare_v2(db->GetHandle(), peerSql, -1, &peer, nullptr) != SQLITE_OK)) {
        state.SkipWithError("could not prepare the queries");
        return;
    }

    int64_t rows = 0;
    int32_t k = 0;
    std::size_t i = 0;
    const pz::SQLStatement::TRowCallback read([&rows, &k](pz::SQLStatement& st) {
        pz::SQLStatement::PColumn c(k);
        ++rows;
        return st.GetData_(&c, 1);
    });
    for (auto _ : state) {
        const pz::Envelope<int>& w = windows[i++ % windows.size()];
        if (side == kOurs) {
            if (!ours->Execute(read, w))
                state.SkipWithError("query failed");
            continue;
        }
        sqlite3_bind_double(peer, 1, w.left / 100000.0);
        sqlite3_bind_double(peer, 2, w.right / 100000.0);
        sqlite3_bind_double(peer, 3, w.top / 100000.0);
        sqlite3_bind_double(peer, 4, w.bottom / 100000.0);
        sqlite3_bind_int(peer, 5, w.left);
        sqlite3_bind_int(peer, 6, w.right);
        sqlite3_bind_int(peer, 7, w.top);
        sqlite3_bind_int(peer, 8, w.bottom);
        while (sqlite3_step(peer) == SQLITE_ROW) {
            k = sqlite3_column_int(peer, 0);
            ++rows;
        }
        sqlite3_reset(peer);
    }
    benchmark::DoNotOptimize(k);
    sqlite3_finalize(peer);
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}

void Register(const char* peerName, Side peer, bool inside, int rows)
{
    const std::string query = inside ? "inside" : "meeting";
    const std::string family = std::string("points-vs-") + peerName;
    auto* p = benchmark::RegisterBenchmark((family + "/peer/" + query).c_str(), [peer, inside](benchmark::State& s) {
        RunQueries(s, peer, inside);
    });
    auto* o = benchmark::RegisterBenchmark((family + "/pz/" + query).c_str(), [inside](benchmark::State& s) {
        RunQueries(s, kOurs, inside);
    });
    for (auto* b : {p, o}) {
        b->Arg(rows)->Unit(benchmark::kMicrosecond);
        // A scan reads all 10^6 rows: a few iterations say enough.
        if (peer == kScan)
            b->Iterations(kWindows / 4);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int result = qorbench::RunWithPlatform(argc, argv, "peer", "pz", [] {
        for (int rows : {10, 1000, 10000})
            for (bool inside : {true, false}) {
                Register("rtree", kRTree, inside, rows);
                Register("scan", kScan, inside, rows);
            }
    });
    std::remove(DbPath().c_str());
    std::remove((DbPath() + "-journal").c_str());
    return result;
}
