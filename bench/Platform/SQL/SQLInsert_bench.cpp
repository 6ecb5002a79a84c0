// 10^5 rows inserted in one transaction into a new file, through the SQL layer (a prepared
// statement executed with typed parameters, a transaction object) and through SQLite's bare C
// interface (prepare, bind, step, reset between BEGIN and COMMIT). Both sides open the file with
// the same pragmas and run in the two storage modes: "safe" (journal PERSIST, synchronous ON) and
// "fast" (journal MEMORY, synchronous OFF).
#include <Platform/SQL/SQLDatabase.h>
#include "support/BenchMain.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

namespace {

const int kRows = 100000;
// k is an INTEGER PRIMARY KEY and so the rowid itself. The rows arrive in ascending order, so each
// insert appends at the end of the table's tree.
const char* const kCreate = "CREATE TABLE t(k INTEGER PRIMARY KEY, name TEXT, x REAL, pt INTEGER);";
const char* const kInsert = "INSERT INTO t VALUES(?, ?, ?, ?);";

std::string TempPath()
{
    // The process id keeps two benchmark processes from working on one file. Within a process both
    // sides use the same path and delete it before each iteration.
    return std::string("/tmp/qor-bench-sql-") + std::to_string(getpid()) + ".db";
}

void Remove(const std::string& path)
{
    // The results are ignored because a missing file is the normal case on the first call.
    std::remove(path.c_str());
    // With journal_mode PERSIST the journal stays on disk after the commit, so it has to be
    // deleted together with the database.
    std::remove((path + "-journal").c_str());
}

const char* Name(int i)
{
    // Sixteen buffers used in rotation: the text for i = 1 stays intact until i = 17 takes the
    // same slot. The longest name, "name-99999", fits easily.
    static char names[16][24];
    char* s = names[i & 15];
    std::snprintf(s, sizeof(names[0]), "name-%d", i);
    return s;
}

void Ours(benchmark::State& state, bool safe)
{
    const std::string path = TempPath();
    // Widening char by char is correct only because the path is plain ASCII.
    const std::u16string wpath(path.begin(), path.end());
    for (auto _ : state) {
        // Deleting the old file is not timed. Opening, creating the table, inserting, committing
        // and closing are, on both sides.
        state.PauseTiming();
        Remove(path);
        state.ResumeTiming();
        pz::shared_ptr<pz::SQLDatabase> db = pz::SQLDatabase::GetDB(wpath.c_str());
        // The storage mode is set before the table is created, so it governs all the writes.
        if (!db || !db->SetSafeDataStore(safe) || !db->Execute(kCreate)) {
            state.SkipWithError("open");
            // SkipWithError does not leave the loop by itself.
            break;
        }
        pz::shared_ptr<pz::SQLStatement> ins = db->CreateStatement(kInsert);
        pz::shared_ptr<pz::SQLTransaction> tr = db->CreateTransaction(false, pz::SQLTransaction::eExclusive);
        if (!ins || !tr || !tr->Begin()) {
            state.SkipWithError("prepare");
            break;
        }
        bool ok = true;
        for (int i = 0; i < kRows && ok; ++i)
            ok = ins->Execute(i, Name(i), i * 0.5, pz::Vec2<int>(i, -i));
        // End is called only if every row went in.
        if (!ok || !tr->End()) {
            state.SkipWithError("insert");
            break;
        }
    }
    Remove(path);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void Bare(benchmark::State& state, bool safe)
{
    const std::string path = TempPath();
    // Set before BEGIN, since SQLite ignores a change of foreign_keys inside a transaction.
    const char* pragmas = safe ? "PRAGMA foreign_keys = true; PRAGMA journal_mode = PERSIST; PRAGMA synchronous = ON;"
                               : "PRAGMA foreign_keys = true; PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF;";
    for (auto _ : state) {
        state.PauseTiming();
        Remove(path);
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_stmt* ins = nullptr;
        // The chain stops at the first failure, and its order matters: the INSERT can be prepared
        // only once the table exists.
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, pragmas, nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db, kInsert, -1, &ins, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, "BEGIN EXCLUSIVE TRANSACTION;", nullptr, nullptr, nullptr) != SQLITE_OK) {
            state.SkipWithError("open");
            sqlite3_close(db);
            break;
        }
        bool ok = true;
        for (int i = 0; i < kRows && ok; ++i) {
            const char* name = Name(i);
            sqlite3_bind_int(ins, 1, i);
            // SQLITE_STATIC makes SQLite use the caller's buffer without copying it. That holds
            // because the row is stepped before Name can come round to this slot again.
            sqlite3_bind_text(ins, 2, name, static_cast<int>(std::strlen(name)), SQLITE_STATIC);
            sqlite3_bind_double(ins, 3, i * 0.5);
            // Packs the pair (i, -i) into one integer, i in the low half and -i in the high half.
            // For i = 3 that is 0xFFFFFFFD00000003. Going through uint32_t first avoids sign
            // extension into the other half.
            sqlite3_bind_int64(ins, 4, static_cast<sqlite3_int64>((static_cast<uint64_t>(static_cast<uint32_t>(-i)) << 32) |
                                                                  static_cast<uint32_t>(i)));
            ok = sqlite3_step(ins) == SQLITE_DONE;
            // A stepped statement must be reset before new values can be bound to it.
            sqlite3_reset(ins);
        }
        // Comes before sqlite3_close, which refuses to close a connection that still has prepared
        // statements.
        sqlite3_finalize(ins);
        if (!ok || sqlite3_exec(db, "COMMIT TRANSACTION;", nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError("insert");
        sqlite3_close(db);
    }
    Remove(path);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void RegisterAll()
{
    // Registers the two sides next to each other for each storage mode, under names that differ
    // only in "sqlite" and "pz".
    for (bool safe : {true, false}) {
        const std::string mode = safe ? "safe" : "fast";
        benchmark::RegisterBenchmark(("insert1e5/sqlite/" + mode).c_str(), Bare, safe)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("insert1e5/pz/" + mode).c_str(), Ours, safe)->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv) { return qorbench::RunWithPlatform(argc, argv, "sqlite", "pz", RegisterAll); }
