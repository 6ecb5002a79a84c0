// The storage client's tile disk cache beside SQLite (libsqlite3) holding the same tiles as blobs
// keyed by zone and index (a WITHOUT ROWID table, page cache sized like our chunk cache):
// - random whole-tile reads (2 KiB records) over 100 zone files of 64 tiles each, through
//   ReadData with 50 main chunks (400 KiB, about 3% of the chunks found) and with 1500 (12 MiB:
//   still fewer than the records' chunks, about two thirds found); "hit%" prints the share;
// - tile writes (start, one piece of whole units, commit), against one INSERT OR REPLACE each
//   (WAL journal, synchronous off: neither side waits for the disk).
// ns per tile.
#include "support/BenchMain.h"
#include "support/LastingFixture.h"

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Client/StorageClient.h>
#include <MapWriter/ZoneFileWriter.h>

#include "support/StorageClientTestSupport.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32 kZones = 100;
constexpr uint32 kTilesPerZone = 64;
constexpr uint32 kRecordSize = 2048;
constexpr uint32 kZoneTileCount = 5461; // band A: levels 6 to 12

struct TTile {
    uint32 zone, index, id;
};

// A cache-form record of about kRecordSize bytes.
Bytes Record(uint32 tile)
{
    mapwriter::TTileRecordDesc desc;
    desc.id = tile;
    desc.sectionFlags = 0x09;
    desc.sections[0] = Bytes(1200, uint8_t(tile));
    desc.sections[3] = Bytes(kRecordSize - 1200 - 8, uint8_t(tile >> 8));
    return mapwriter::EncodeTileRecord(desc, true);
}

// The tree (world map, 100 zone files) and a reader over it, made once.
struct TFixture {
    qortest::StorageMapTree tree;
    std::vector<TTile> tiles;
    sqlite3* db = nullptr;
    bool ok = false;

    TFixture()
    {
        const DBReader::CQTreeZones zones = qortest::StorageZones();
        if (!tree.Install())
            return;
        for (uint32 z = 0; z < kZones; ++z) {
            const uint32 zone = zones.BuildID(z % 10, z / 10, 6);
            std::vector<mapwriter::TZoneTile> records;
            for (uint32 i = 0; i < kTilesPerZone; ++i) {
                const uint32 index = i * 37 % 4096;
                records.push_back({index, Record(zones.GetTileId(zone, index))});
                tiles.push_back({zone, index, zones.GetTileId(zone, index)});
            }
            if (!tree.WriteZoneFile(zone, mapwriter::EncodeZoneFile(kZoneTileCount, 512, records).bytes))
                return;
        }
        if (!tree.Open(nullptr))
            return;
        const std::string path = tree.Root().ZonePath("tiles.sqlite");
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
            return;
        Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;"
             "CREATE TABLE tiles(zone INTEGER, idx INTEGER, data BLOB, PRIMARY KEY(zone, idx)) WITHOUT ROWID;");
        Exec("BEGIN");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES(?, ?, ?)", -1, &insert, nullptr);
        for (const TTile& t : tiles) {
            const Bytes bytes = Record(t.id);
            sqlite3_bind_int64(insert, 1, t.zone);
            sqlite3_bind_int64(insert, 2, t.index);
            sqlite3_bind_blob(insert, 3, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        Exec("COMMIT");
        ok = true;
    }
    void Exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
};

TFixture& Fixture()
{
    return qorbench::LastingFixture<TFixture>([](const TFixture& f) { return f.tree.Root().ZonePath("../.."); });
}

std::vector<uint32> Order(size_t n)
{
    std::mt19937 gen(60);
    std::uniform_int_distribution<size_t> pick(0, n - 1);
    std::vector<uint32> order(8192);
    for (uint32& o : order)
        o = uint32(pick(gen));
    return order;
}

void ReadOurs(benchmark::State& state)
{
    TFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    DBReader::CDBStorage_Client& client = f.tree.Client();
    client.ResizeFileCaches(uint32(state.range(0)), 10);
    const std::vector<uint32> order = Order(f.tiles.size());
    uint8 buffer[kRecordSize];
    size_t i = 0;
    for (auto _ : state) {
        const TTile& t = f.tiles[order[i]];
        client.LockStorage();
        benchmark::DoNotOptimize(client.ReadData(t.zone, t.index, 0, buffer, kRecordSize, true));
        client.UnlockStorage();
        i = (i + 1) % order.size();
    }
    const double hits = client.m_MainCache.m_nHitCount, loads = client.m_MainCache.m_nLoadCount;
    state.counters["hit%"] = hits + loads > 0 ? 100.0 * hits / (hits + loads) : 0.0;
    client.ResizeFileCaches(50, 10);
}

void ReadPeer(benchmark::State& state)
{
    TFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    // The page cache of the same bytes as the chunk cache.
    f.Exec(("PRAGMA cache_size=-" + std::to_string(state.range(0) * 8)).c_str());
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(f.db, "SELECT data FROM tiles WHERE zone = ? AND idx = ?", -1, &select, nullptr);
    const std::vector<uint32> order = Order(f.tiles.size());
    uint8 buffer[kRecordSize];
    size_t i = 0;
    for (auto _ : state) {
        const TTile& t = f.tiles[order[i]];
        sqlite3_bind_int64(select, 1, t.zone);
        sqlite3_bind_int64(select, 2, t.index);
        if (sqlite3_step(select) == SQLITE_ROW) {
            const int n = sqlite3_column_bytes(select, 0);
            std::memcpy(buffer, sqlite3_column_blob(select, 0), size_t(n < int(kRecordSize) ? n : int(kRecordSize)));
        }
        benchmark::DoNotOptimize(buffer);
        sqlite3_reset(select);
        i = (i + 1) % order.size();
    }
    sqlite3_finalize(select);
}

void WriteOurs(benchmark::State& state)
{
    TFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    DBReader::CDBReader& reader = f.tree.Reader();
    const std::vector<uint32> order = Order(f.tiles.size());
    size_t i = 0;
    for (auto _ : state) {
        const TTile& t = f.tiles[order[i]];
        Bytes record = Record(t.id);
        const int32 start = reader.AddTileDataStart(t.id, uint32(record.size()), false);
        uint32 size = uint32(record.size());
        reader.AddTileData(t.id, uint32(start), record.data(), size, false, -1);
        uint32 rest = uint32(record.size()) - size;
        if (!reader.AddTileData(t.id, uint32(start) + size, record.data() + size, rest, false, start)) {
            state.SkipWithError("write");
            break;
        }
        i = (i + 1) % order.size();
    }
    // The queue of notices: one pass, as the downloader has after a batch.
    reader.AddTileDataFinished();
}

void WritePeer(benchmark::State& state)
{
    TFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(f.db, "INSERT OR REPLACE INTO tiles VALUES(?, ?, ?)", -1, &insert, nullptr);
    const std::vector<uint32> order = Order(f.tiles.size());
    size_t i = 0;
    for (auto _ : state) {
        const TTile& t = f.tiles[order[i]];
        const Bytes record = Record(t.id);
        sqlite3_bind_int64(insert, 1, t.zone);
        sqlite3_bind_int64(insert, 2, t.index);
        sqlite3_bind_blob(insert, 3, record.data(), int(record.size()), SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            state.SkipWithError("insert");
            break;
        }
        sqlite3_reset(insert);
        i = (i + 1) % order.size();
    }
    sqlite3_finalize(insert);
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("DiskCache/sqlite/Read", ReadPeer)->Arg(50)->Arg(1500);
    benchmark::RegisterBenchmark("DiskCache/dbreader/Read", ReadOurs)->Arg(50)->Arg(1500);
    benchmark::RegisterBenchmark("DiskCache/sqlite/Write", WritePeer);
    benchmark::RegisterBenchmark("DiskCache/dbreader/Write", WriteOurs);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "sqlite", "dbreader", RegisterAll, true);
}
