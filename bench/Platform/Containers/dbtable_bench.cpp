// Paged B-tree tables against SQLite's own B-tree (a rowid table: INTEGER PRIMARY KEY) on the
// same 10^5 shuffled keys with 16-byte records, both in a file in the temporary folder:
//   insert:  every key into a new file, then one flush / one commit
//   find:    every key in another order, reading its record (read-only on both sides)
//   iterate: every record in key order
// The table runs on each stream a paged table file may have: "file" (BinFile, kind 1),
// "buffered" (BuffBinFile with a 4 KiB window, a page as in SQLite, kind 1) and "mapped" (BinMapFile mapping the
// whole file, kind 3). Durability is the same on both sides of each pair: the file streams'
// flush hands the data to the system without syncing, so SQLite runs with synchronous=OFF there;
// the mapped flush is an msync, so SQLite syncs its commit (synchronous=FULL). SQLite keeps no
// journal (the table has none).
// Counters: reads and writes per iteration; for pz the buffer calls reaching the stream, for
// SQLite its page-cache misses and page writes (SQLITE_DBSTATUS_CACHE_MISS / _CACHE_WRITE).
// "pz" gets a 2 MB node cache like SQLite's default page cache; "pz-9" runs with the 9 nodes
// that the system's owners use.
#include <Platform/Containers/Database/dbdatabase.h>
#include <Platform/Containers/Database/dbtable.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/BinMapFile.h>
#include <Platform/IO/BuffBinFile.h>
#include <Platform/Utils/Platform.h>
#include "support/BenchMain.h"
#include <QString>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <random>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const int kKeys = 100000;

enum Kind { kFile, kBuffered, kMapped };
const char* const kKindNames[] = {"file", "buffered", "mapped"};

const std::vector<int>& Keys(bool findOrder)
{
    static std::vector<int> insertOrder, lookupOrder;
    if (insertOrder.empty()) {
        std::mt19937 rng(7);
        for (int i = 0; i < kKeys; ++i)
            insertOrder.push_back(i * 7 - kKeys * 3);
        std::shuffle(insertOrder.begin(), insertOrder.end(), rng);
        lookupOrder = insertOrder;
        std::shuffle(lookupOrder.begin(), lookupOrder.end(), rng);
    }
    return findOrder ? lookupOrder : insertOrder;
}

std::string TempPath(const char* name) { return std::string("/tmp/qor-bench-") + std::to_string(getpid()) + name; }

// ---- pz ----

template <class TBase> class Counting : public TBase {
public:
    using TBase::Read;
    using TBase::Write;
    unsigned long Read(void* dst, unsigned long n) override
    {
        ++reads;
        return TBase::Read(dst, n);
    }
    unsigned long Write(const void* src, unsigned long n) override
    {
        ++writes;
        return TBase::Write(src, n);
    }
    long reads = 0, writes = 0;
};

class Record16 : public pz::dbrecord {
public:
    bool read(pz::Stream& s) override { return s.Read(bytes, 16) == 16; }
    bool write(pz::Stream& s) const override { return s.Write(bytes, 16) == 16; }
    unsigned char bytes[16] = {};
};

class BenchTable : public pz::dbtable<pz::dbkey<int, int>, 15> {
public:
    ~BenchTable() override { close(); }
    pz::dbrecord* get_record() override { return &rec; }
    Record16 rec;
};

struct PzFile {
    pz::dbdatabase<int> db;
    BenchTable table;
    long* reads = nullptr;
    long* writes = nullptr;
    template <class TFile> TFile* Make(TFile* f)
    {
        reads = &f->reads;
        writes = &f->writes;
        return f;
    }
    bool Open(Kind kind, const std::string& path, bool create, uint32 budget)
    {
        const std::u16string p = QString::fromStdString(path).toStdU16String();
        const pz::BinFile::POpenModes mode = create ? pz::BinFile::eReadWriteNew : pz::BinFile::eRead;
        pz::Stream* s = nullptr;
        bool opened = false;
        if (kind == kMapped) {
            auto* f = Make(new Counting<pz::BinMapFile>());
            s = f;
            opened = f->Open(p.c_str(), mode, 0, 16ul << 20, pz::MapFile::eShareExclusive);
        } else if (kind == kBuffered) {
            auto* f = Make(new Counting<pz::BuffBinFile>());
            s = f;
            opened = f->Open(p.c_str(), mode, 4096);
        } else {
            auto* f = Make(new Counting<pz::BinFile>());
            s = f;
            opened = f->Open(p.c_str(), mode);
        }
        if (!opened) {
            delete s;
            return false;
        }
        db.attach(s, kind == kMapped ? pz::dbdatabase<int>::eMapFile : pz::dbdatabase<int>::eFile, !create, p.c_str(), 0);
        if (create)
            return db._flush_header(*s, 0) && table.create(db, u"B", budget, true, false, 0, 0, false);
        return db._open(true, 0) && table.open(db, u"B", budget, false, false);
    }
    void Count(long* r, long* w) const
    {
        if (r)
            *r += *reads;
        if (w)
            *w += *writes;
    }
};

void Report(benchmark::State& state, long reads, long writes)
{
    state.counters["reads"] = benchmark::Counter(static_cast<double>(reads) / state.iterations());
    state.counters["writes"] = benchmark::Counter(static_cast<double>(writes) / state.iterations());
}

bool BuildPz(Kind kind, const std::string& path, uint32 budget, long* reads, long* writes)
{
    PzFile f;
    if (!f.Open(kind, path, true, budget))
        return false;
    Record16 r;
    for (int k : Keys(false)) {
        std::memcpy(r.bytes, &k, 4);
        if (!f.table.insert(k, r, 0, nullptr))
            return false;
    }
    bool ok = f.db._flush(false, true);
    f.Count(reads, writes);
    f.table.close();
    f.db.close(true);
    return ok;
}

void InsertPz(benchmark::State& state, Kind kind, uint32 budget)
{
    const std::string path = TempPath("-pz-insert.db");
    long reads = 0, writes = 0;
    for (auto _ : state)
        if (!BuildPz(kind, path, budget, &reads, &writes))
            state.SkipWithError("pz insert failed");
    Report(state, reads, writes);
    std::remove(path.c_str());
}

void FindPz(benchmark::State& state, Kind kind, uint32 budget)
{
    const std::string path = TempPath("-pz-find.db");
    if (!BuildPz(kind, path, budget, nullptr, nullptr)) {
        state.SkipWithError("pz build failed");
        return;
    }
    long reads = 0, writes = 0;
    for (auto _ : state) {
        PzFile f;
        if (!f.Open(kind, path, false, budget)) {
            state.SkipWithError("pz open failed");
            break;
        }
        Record16 r;
        pz::dbkey<int, int> k;
        k.reset();
        for (int key : Keys(true)) {
            k.key = key;
            auto at = f.table._search(f.table.root(), k, true, 2);
            if (!at.node || !f.table._load_rec(at.node->keys[at.index]._rec_list->m_Data, r, nullptr)) {
                state.SkipWithError("pz find failed");
                break;
            }
        }
        f.Count(&reads, &writes);
    }
    Report(state, reads, writes);
    std::remove(path.c_str());
}

void IteratePz(benchmark::State& state, Kind kind, uint32 budget)
{
    const std::string path = TempPath("-pz-iterate.db");
    if (!BuildPz(kind, path, budget, nullptr, nullptr)) {
        state.SkipWithError("pz build failed");
        return;
    }
    long reads = 0, writes = 0;
    for (auto _ : state) {
        PzFile f;
        if (!f.Open(kind, path, false, budget)) {
            state.SkipWithError("pz open failed");
            break;
        }
        Record16 r;
        int n = 0;
        for (auto it = f.table.begin(); it.table && !it.ended(); ++it, ++n)
            it(r, nullptr);
        if (n != kKeys)
            state.SkipWithError("pz iteration incomplete");
        f.Count(&reads, &writes);
    }
    Report(state, reads, writes);
    std::remove(path.c_str());
}

// ---- SQLite ----

struct SqlFile {
    sqlite3* db = nullptr;
    bool Open(const std::string& path, bool sync)
    {
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
            return false;
        const char* pragmas = sync ? "PRAGMA synchronous=FULL; PRAGMA journal_mode=OFF;"
                                   : "PRAGMA synchronous=OFF; PRAGMA journal_mode=OFF;";
        return sqlite3_exec(db, pragmas, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    void Counts(long& reads, long& writes)
    {
        int cur = 0, hi = 0;
        sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_MISS, &cur, &hi, 0);
        reads += cur;
        sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_WRITE, &cur, &hi, 0);
        writes += cur;
    }
    ~SqlFile() { sqlite3_close(db); }
};

bool BuildSql(const std::string& path, bool sync, long* reads, long* writes)
{
    std::remove(path.c_str());
    SqlFile f;
    if (!f.Open(path, sync) ||
        sqlite3_exec(f.db, "CREATE TABLE b(k INTEGER PRIMARY KEY, v BLOB); BEGIN;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(f.db, "INSERT INTO b VALUES(?, ?)", -1, &st, nullptr);
    unsigned char bytes[16] = {};
    bool ok = st != nullptr;
    for (int k : Keys(false)) {
        if (!ok)
            break;
        std::memcpy(bytes, &k, 4);
        sqlite3_bind_int(st, 1, k);
        sqlite3_bind_blob(st, 2, bytes, 16, SQLITE_STATIC);
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    ok = ok && sqlite3_exec(f.db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (reads && writes)
        f.Counts(*reads, *writes);
    return ok;
}

void InsertSql(benchmark::State& state, Kind kind)
{
    const std::string path = TempPath("-sql-insert.db");
    long reads = 0, writes = 0;
    for (auto _ : state)
        if (!BuildSql(path, kind == kMapped, &reads, &writes))
            state.SkipWithError("sqlite insert failed");
    Report(state, reads, writes);
    std::remove(path.c_str());
}

void FindSql(benchmark::State& state)
{
    const std::string path = TempPath("-sql-find.db");
    if (!BuildSql(path, false, nullptr, nullptr)) {
        state.SkipWithError("sqlite build failed");
        return;
    }
    long reads = 0, writes = 0;
    for (auto _ : state) {
        SqlFile f;
        sqlite3_stmt* st = nullptr;
        // One read transaction, as pz takes no lock per lookup either.
        if (!f.Open(path, false) || sqlite3_exec(f.db, "BEGIN;", nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(f.db, "SELECT v FROM b WHERE k = ?", -1, &st, nullptr) != SQLITE_OK) {
            state.SkipWithError("sqlite open failed");
            break;
        }
        for (int key : Keys(true)) {
            sqlite3_bind_int(st, 1, key);
            if (sqlite3_step(st) != SQLITE_ROW) {
                state.SkipWithError("sqlite find failed");
                break;
            }
            benchmark::DoNotOptimize(sqlite3_column_blob(st, 0));
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        f.Counts(reads, writes);
    }
    Report(state, reads, writes);
    std::remove(path.c_str());
}

void IterateSql(benchmark::State& state)
{
    const std::string path = TempPath("-sql-iterate.db");
    if (!BuildSql(path, false, nullptr, nullptr)) {
        state.SkipWithError("sqlite build failed");
        return;
    }
    long reads = 0, writes = 0;
    for (auto _ : state) {
        SqlFile f;
        sqlite3_stmt* st = nullptr;
        if (!f.Open(path, false) || sqlite3_prepare_v2(f.db, "SELECT v FROM b ORDER BY k", -1, &st, nullptr) != SQLITE_OK) {
            state.SkipWithError("sqlite open failed");
            break;
        }
        int n = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_blob(st, 0));
            ++n;
        }
        sqlite3_finalize(st);
        if (n != kKeys)
            state.SkipWithError("sqlite iteration incomplete");
        f.Counts(reads, writes);
    }
    Report(state, reads, writes);
    std::remove(path.c_str());
}

const uint32 kBudget2MB = 2 * 1024 * 1024;

// Each pz run has an SQLite run of the same name to pair with; SQLite's reads do not depend on
// the stream kind, so its find and iteration runs are registered once per kind under that name.
void RegisterAll()
{
    for (int k = kFile; k <= kMapped; ++k) {
        const Kind kind = static_cast<Kind>(k);
        const std::string tail = std::string("/100000/") + kKindNames[k];
        benchmark::RegisterBenchmark(("insert/sqlite" + tail).c_str(), InsertSql, kind)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("insert/pz" + tail).c_str(), InsertPz, kind, kBudget2MB)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("find/sqlite" + tail).c_str(), FindSql)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("find/pz" + tail).c_str(), FindPz, kind, kBudget2MB)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("iterate/sqlite" + tail).c_str(), IterateSql)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("iterate/pz" + tail).c_str(), IteratePz, kind, kBudget2MB)->Unit(benchmark::kMillisecond);
    }
    // The owners' nine nodes, on the plain file stream (no peer: shown for the cache's effect).
    benchmark::RegisterBenchmark("insert/pz-9/100000/file", InsertPz, kFile, 0u)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("find/pz-9/100000/file", FindPz, kFile, 0u)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("iterate/pz-9/100000/file", IteratePz, kFile, 0u)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) { return qorbench::RunWithPlatform(argc, argv, "sqlite", "pz", RegisterAll); }
