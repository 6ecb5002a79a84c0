// The icon database beside SQLite storing the same blobs by integer key (a rowid table), both in
// files in the temporary folder, doing the same image work on what they fetch:
//   getsize:  the natural size of each of 398 CVG icons (the CVG size read on the fetched bytes)
//   draw:     each of the 398 CVG icons drawn into a 32 x 32 image
//   import:   1,000 different PNGs into a new file (decoded once for their size; the icon
//             database also probes its CRC key for a duplicate, SQLite inserts by that key)
//   remove:   the 1,000 imported icons removed one by one, each removal its own update
//   keybyindex: the key of every index of the 398, each walk from the first key (OFFSET in SQLite)
// SQLite runs with synchronous=OFF, without a journal ("sqlite") and with its rollback journal
// ("sqlite-journal"): the icon file is written without syncing, and each of its updates leaves the
// old tree or the new one to a process killed inside it, as the journal does for SQLite.
#include "support/BenchMain.h"
#include "support/IconDbSamples.h"
#include <Icon/IconImpl.h>
#include <Icon/IconService.h>
#include <IconDbWriter/IconDbWriter.h>
#include <Platform/Graphics/CVGMgr.h>
#include <Platform/IO/MemStream.h>

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

// The benchmark names in main spell this count out as /398, so a change here needs the same change
// there; the times are for a whole pass over the icons, not for one.
const int kIcons = 398;
const int kPngs = 1000;

// The process id keeps two concurrent runs off each other's files. The name is appended as it is,
// so callers begin it with a dash: "-icons.db" in process 1234 gives /tmp/qor-bench-1234-icons.db.
std::string TempPath(const char* name) { return std::string("/tmp/qor-bench-") + std::to_string(getpid()) + name; }
// Widens byte by byte without decoding UTF-8, which holds for ASCII paths such as those TempPath
// makes.
std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Built on the first call and then kept for the whole run, so references and blob pointers into it
// stay valid. The keys run upwards from 4083 to 4480, and the second argument cycles through 20 to
// 32.
const std::vector<icondbwriter::IconRecord>& Icons()
{
    static std::vector<icondbwriter::IconRecord> icons;
    if (icons.empty())
        for (int i = 0; i < kIcons; ++i)
            icons.push_back(qortest::CvgRecord(4083 + i, 20 + i % 13, 24));
    return icons;
}

// 1,000 different small PNGs (a pixel differs), written by the image layer.
const std::vector<std::string>& Pngs()
{
    static std::vector<std::string> pngs;
    if (pngs.empty())
        for (int i = 0; i < kPngs; ++i) {
            pz::Offscreen picture;
            picture.Create(16, 16, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctBGR, 1);
            // The multiplier is odd, so the low 24 bits differ for each i below 2^24, while the OR
            // sets the top byte to FF: i = 0 gives FF000000, i = 1 gives FF3779B1. Equal pictures
            // would give equal CRC keys, and the second insert into SQLite would break the primary
            // key.
            picture.FillColor(0xFF000000u | unsigned(i) * 2654435761u);
            pz::BinMem out;
            picture.SavePNG(out);
            pngs.emplace_back(reinterpret_cast<const char*>(out.GetBuffer()), size_t(out.GetSize()));
        }
    return pngs;
}

// Writes the file on the first call and afterwards only hands out its path, so the benchmarks that
// read it share one file. They call this before their timed loop, which keeps the writing out of
// the times.
const std::string& PzFile()
{
    static std::string path;
    if (path.empty()) {
        path = TempPath("-icons.db");
        std::string error;
        icondbwriter::WriteIconDb(path, Icons(), error);
    }
    return path;
}

// Creates the file if it is missing and keeps the rows of one that exists. The caller owns the
// connection and has to finalize its statements before closing it, since sqlite3_close refuses
// while a statement is open.
sqlite3* OpenSql(const std::string& path, bool journal = false)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // These settings belong to the connection, not the file, so they are made at each open. They
    // have to come before any BEGIN, because SQLite does not change them inside a transaction.
    sqlite3_exec(db, journal ? "PRAGMA synchronous=OFF; PRAGMA journal_mode=DELETE;"
                             : "PRAGMA synchronous=OFF; PRAGMA journal_mode=OFF;",
                 nullptr, nullptr, nullptr);
    // INTEGER PRIMARY KEY makes the key the rowid itself, so a lookup by key searches the table's
    // own tree, with no second index in between.
    sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS icons(key INTEGER PRIMARY KEY, kind INTEGER, data BLOB)", nullptr,
                 nullptr, nullptr);
    return db;
}

const std::string& SqlFile()
{
    static std::string path;
    if (path.empty()) {
        path = TempPath("-icons.sqlite");
        // A leftover file under the same name would still hold its rows, and inserting the same
        // keys again would fail.
        std::remove(path.c_str());
        sqlite3* db = OpenSql(path);
        sqlite3_stmt* put = nullptr;
        // One transaction around the whole fill; without it each of the 398 inserts would commit
        // on its own.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO icons VALUES(?, ?, ?)", -1, &put, nullptr);
        for (const auto& icon : Icons()) {
            sqlite3_bind_int(put, 1, icon.key);
            sqlite3_bind_int(put, 2, icon.kind);
            // SQLITE_STATIC makes SQLite use the bytes in place without copying them; they have to
            // outlive the step, which the static vector behind Icons() ensures.
            sqlite3_bind_blob(put, 3, icon.bytes.data(), int(icon.bytes.size()), SQLITE_STATIC);
            sqlite3_step(put);
            sqlite3_reset(put);
        }
        sqlite3_finalize(put);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    return path;
}

// ---- getsize and draw ----

// The blob of a key copied into bytes, at its start, as the icon database reads a record.
bool Fetch(sqlite3_stmt* get, int key, pz::BinMem& bytes)
{
    // Parameters count from 1 but columns from 0, so column 1 below is data, the second one
    // selected. A statement that has been stepped takes no new binding until it is reset, hence
    // both callers reset it whether or not a row was found.
    sqlite3_bind_int(get, 1, key);
    if (sqlite3_step(get) != SQLITE_ROW)
        return false;
    const int n = sqlite3_column_bytes(get, 1);
    bytes.SetSize(n);
    // The blob pointer belongs to the statement and ends with its next step or reset, so the bytes
    // are copied out here, before the caller resets.
    std::memcpy(bytes.GetBuffer(), sqlite3_column_blob(get, 1), size_t(n));
    bytes.SeekStart();
    return true;
}

void GetSizePz(benchmark::State& state)
{
    // Opening stays outside the timed loop, as it does for SQLite; one iteration is a pass over
    // all the icons.
    icon::DB::Service db;
    if (db.Open(U16(PzFile()).c_str(), false, true) != 0)
        return state.SkipWithError("open failed");
    for (auto _ : state)
        for (const auto& icon : Icons()) {
            qor::SizeType<int> size{};
            benchmark::DoNotOptimize(db.GetSize(size, icon::IconImpl(unsigned(icon.key))));
        }
}

void GetSizeSql(benchmark::State& state)
{
    sqlite3* db = OpenSql(SqlFile());
    sqlite3_stmt* get = nullptr;
    sqlite3_prepare_v2(db, "SELECT kind, data FROM icons WHERE key = ?", -1, &get, nullptr);
    // Kept across the loop so that one stream object serves each fetch, with Fetch setting its
    // size anew each time.
    pz::BinMem bytes;
    for (auto _ : state)
        for (const auto& icon : Icons()) {
            if (Fetch(get, icon.key, bytes)) {
                float w = 0, h = 0;
                pz::CCVGMgr::ReadCVGSize(bytes, w, h);
                benchmark::DoNotOptimize(std::lround(w) + std::lround(h));
            }
            sqlite3_reset(get);
        }
    sqlite3_finalize(get);
    sqlite3_close(db);
}

void DrawPz(benchmark::State& state)
{
    icon::DB::Service db;
    if (db.Open(U16(PzFile()).c_str(), false, true) != 0)
        return state.SkipWithError("open failed");
    // One target serves all the icons and is not cleared between them; DrawSql does the same, so
    // neither side is charged for clearing.
    pz::Offscreen target;
    target.Create(32, 32, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctBGR, 1);
    for (auto _ : state)
        for (const auto& icon : Icons())
            benchmark::DoNotOptimize(db.Load(target, icon::IconImpl(unsigned(icon.key))));
}

void DrawSql(benchmark::State& state)
{
    sqlite3* db = OpenSql(SqlFile());
    sqlite3_stmt* get = nullptr;
    sqlite3_prepare_v2(db, "SELECT kind, data FROM icons WHERE key = ?", -1, &get, nullptr);
    pz::Offscreen target;
    target.Create(32, 32, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctBGR, 1);
    pz::BinMem bytes;
    for (auto _ : state)
        for (const auto& icon : Icons()) {
            if (Fetch(get, icon.key, bytes)) {
                pz::CCVGMgr cvg;
                pz::CCVGMgr::TSize size;
                // Matches the 32 x 32 target, so the drawing work is that of DrawPz.
                size.m_fXSize = size.m_fYSize = 32;
                benchmark::DoNotOptimize(cvg.LoadCVG(target, bytes, size, false));
            }
            sqlite3_reset(get);
        }
    sqlite3_finalize(get);
    sqlite3_close(db);
}

// ---- import ----

// The 1,000 PNGs imported into a new file at path; their uids, empty on a failure.
std::vector<int> ImportAllPz(const std::string& path)
{
    std::vector<int> uids;
    // The import has to start without a file: with the icons of an earlier iteration still in it,
    // the duplicate probe would find each PNG already stored.
    std::remove(path.c_str());
    icon::DB::Service db;
    if (db.Open(U16(path).c_str(), true, false) != 0)
        return uids;
    for (const std::string& png : Pngs()) {
        pz::BinMem data;
        data.Write(png.data(), static_cast<unsigned long>(png.size()));
        // Writing leaves the position behind the last byte, so the stream is rewound for Import to
        // read from its start.
        data.SeekStart();
        const unsigned long long r = db.Import(data, icon::eImagePNG);
        // The result packs two values: a nonzero upper half means failure, otherwise the lower 32
        // bits are the uid. One failure drops the uids gathered so far, so callers need only test
        // for an empty vector.
        if ((r >> 32) != 0)
            return std::vector<int>();
        uids.push_back(int(uint32_t(r)));
    }
    return uids;
}

void ImportPz(benchmark::State& state)
{
    const std::string path = TempPath("-import.db");
    for (auto _ : state)
        if (ImportAllPz(path).empty())
            return state.SkipWithError("import failed");
    std::remove(path.c_str());
}

void ImportSql(benchmark::State& state, bool journal)
{
    const std::string path = TempPath("-import.sqlite");
    for (auto _ : state) {
        // Deleting, opening and creating the table are timed here, because ImportAllPz also
        // deletes and opens its file inside the timed loop.
        std::remove(path.c_str());
        sqlite3* db = OpenSql(path, journal);
        sqlite3_stmt* put = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO icons VALUES(?, ?, ?)", -1, &put, nullptr);
        for (const std::string& png : Pngs()) {
            pz::BinMem data;
            data.Write(png.data(), static_cast<unsigned long>(png.size()));
            data.SeekStart();
            // The decoded picture is not used; it stands for the decoding that the icon database
            // does on import, so that both sides pay for it.
            pz::Offscreen probe;
            probe.Load(data, pz::Offscreen::stPNG, pz::Offscreen::otMemory, pz::Offscreen::PColorDepth(0),
                       pz::Offscreen::ctBGR, 1);
            // The key below keeps the low 27 bits of this CRC under a fixed prefix, so it lies
            // between 0x28000000 and 0x2FFFFFFF and stays positive as an int: a CRC of FFFFFFFF
            // gives 0x2FFFFFFF.
            const unsigned crc = unsigned(crc32(0, reinterpret_cast<const Bytef*>(png.data()), uInt(png.size())));
            // Each insert its own transaction, as each import leaves the icon file consistent.
            sqlite3_bind_int(put, 1, int((5u << 27) | (crc & 0x7FFFFFF)));
            sqlite3_bind_int(put, 2, 0x12);
            sqlite3_bind_blob(put, 3, png.data(), int(png.size()), SQLITE_STATIC);
            sqlite3_step(put);
            sqlite3_reset(put);
        }
        sqlite3_finalize(put);
        sqlite3_close(db);
    }
    std::remove(path.c_str());
}

// ---- remove ----

void RemovePz(benchmark::State& state)
{
    const std::string path = TempPath("-remove.db");
    for (auto _ : state) {
        // Removing empties the file, so each iteration needs a full one again; importing and
        // reopening it are kept out of the time.
        state.PauseTiming();
        const std::vector<int> uids = ImportAllPz(path);
        if (uids.empty())
            return state.SkipWithError("import failed");
        icon::DB::Service db;
        if (db.Open(U16(path).c_str(), false, false) != 0)
            return state.SkipWithError("open failed");
        state.ResumeTiming();
        for (int uid : uids)
            if (db.RemoveIcon(uid) != 0)
                return state.SkipWithError("remove failed");
    }
    std::remove(path.c_str());
}

void RemoveSql(benchmark::State& state, bool journal)
{
    const std::string path = TempPath("-remove.sqlite");
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(path.c_str());
        sqlite3* db = OpenSql(path, journal);
        std::vector<int> keys;
        sqlite3_stmt* put = nullptr;
        // The fill is untimed, so it runs in one transaction and leaves out the decoding that
        // ImportSql does.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO icons VALUES(?, ?, ?)", -1, &put, nullptr);
        for (const std::string& png : Pngs()) {
            const unsigned crc = unsigned(crc32(0, reinterpret_cast<const Bytef*>(png.data()), uInt(png.size())));
            keys.push_back(int((5u << 27) | (crc & 0x7FFFFFF)));
            sqlite3_bind_int(put, 1, keys.back());
            sqlite3_bind_int(put, 2, 0x12);
            sqlite3_bind_blob(put, 3, png.data(), int(png.size()), SQLITE_STATIC);
            sqlite3_step(put);
            sqlite3_reset(put);
        }
        sqlite3_finalize(put);
        // Committing here ends the transaction of the fill; were it still open, the deletes would
        // all join it instead of committing one by one.
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_stmt* del = nullptr;
        sqlite3_prepare_v2(db, "DELETE FROM icons WHERE key = ?", -1, &del, nullptr);
        state.ResumeTiming();
        // Each removal its own transaction, as each removal leaves the icon file consistent.
        for (int key : keys) {
            sqlite3_bind_int(del, 1, key);
            sqlite3_step(del);
            sqlite3_reset(del);
        }
        state.PauseTiming();
        sqlite3_finalize(del);
        sqlite3_close(db);
        // The timer has to run again before the iteration ends, since the next one begins by
        // pausing it and the loop's own end stops it.
        state.ResumeTiming();
    }
    std::remove(path.c_str());
}

// ---- key by index ----

void KeyByIndexPz(benchmark::State& state)
{
    icon::DB::Service db;
    if (db.Open(U16(PzFile()).c_str(), false, true) != 0)
        return state.SkipWithError("open failed");
    for (auto _ : state)
        for (int i = 0; i < kIcons; ++i)
            benchmark::DoNotOptimize(db.GetKeyByIndex(i));
}

void KeyByIndexSql(benchmark::State& state)
{
    sqlite3* db = OpenSql(SqlFile());
    sqlite3_stmt* get = nullptr;
    // SQLite reaches an offset by stepping over the rows before it, so a pass over indices 0 to
    // 397 skips 398 * 397 / 2 = 79,003 rows.
    sqlite3_prepare_v2(db, "SELECT key FROM icons ORDER BY key LIMIT 1 OFFSET ?", -1, &get, nullptr);
    for (auto _ : state)
        for (int i = 0; i < kIcons; ++i) {
            sqlite3_bind_int(get, 1, i);
            if (sqlite3_step(get) == SQLITE_ROW)
                benchmark::DoNotOptimize(sqlite3_column_int(get, 0));
            sqlite3_reset(get);
        }
    sqlite3_finalize(get);
    sqlite3_close(db);
}

} // namespace

int main(int argc, char** argv)
{
    // The middle part of each benchmark name below has to match one of the contestants given here:
    // the peers first, then ours.
    return qorbench::RunWithPlatform(
        argc, argv, "sqlite,sqlite-journal", "pz",
        [] {
            benchmark::RegisterBenchmark("getsize/sqlite/398", GetSizeSql)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("getsize/pz/398", GetSizePz)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("draw/sqlite/398", DrawSql)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("draw/pz/398", DrawPz)->Unit(benchmark::kMicrosecond);
            // The trailing argument is passed on to the function as journal, so one body serves
            // both SQLite contestants.
            benchmark::RegisterBenchmark("import/sqlite/1000", ImportSql, false)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("import/sqlite-journal/1000", ImportSql, true)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("import/pz/1000", ImportPz)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("remove/sqlite/1000", RemoveSql, false)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("remove/sqlite-journal/1000", RemoveSql, true)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("remove/pz/1000", RemovePz)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("keybyindex/sqlite/398", KeyByIndexSql)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("keybyindex/pz/398", KeyByIndexPz)->Unit(benchmark::kMicrosecond);
        },
        true, [] {
            // If a filter left out the benchmarks that use a file, this call first writes it and
            // then deletes it; either way none remains.
            std::remove(PzFile().c_str());
            std::remove(SqlFile().c_str());
        });
}
