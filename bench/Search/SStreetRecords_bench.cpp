// One form-2 street record of 50 links, 200 address points and 20 address ranges, read with
// options 0x02 | 0x04 (names from the first link, the address data collected: every point's node
// record, every range's intervals and polyline); beside one indexed SQLite query of the same
// links, points (position and number) and ranges (intervals and polyline). The same work: the
// target is a ratio of at most 1. Microseconds per street read, and the ratio.
#include "support/BenchMain.h"
#include "support/LocationRecordsTestSupport.h"
#include "support/SilentLog.h"
#include "support/SqliteRowSum.h"

#include <Engine/Searching/SearchDecoder.h>
#include <MapWriter/StreetRecordWriter.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Search/SAddressMatch.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>
#include <Search/SSearchResults.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <vector>

namespace {

constexpr uint32 kLinks = 50;
constexpr uint32 kPoints = 200;
constexpr uint32 kRanges = 20;
constexpr uint32 kRangePoints = 4;

// State built once and shared by both benchmarks, which receive nothing but the benchmark state.
// Build fills the map, the record's number, its first byte and the description; MakeTables then
// copies link offsets and range polylines out of g_Street, so both sides read the same values.
qortest::LocationRecordsMap* g_pMap = nullptr;
sqlite3* g_pDb = nullptr;
uint32 g_Record = 0;
uint8 g_Header = 0;
mapwriter::TStreetRecordDesc g_Street;

// Works from the inside out: the street record refers to its links and points by (offset, tile),
// so the name, links and nodes must be in the map before the record can be encoded. Publish comes
// last, once the record has been added.
bool Build()
{
    g_pMap = new qortest::LocationRecordsMap(qortest::ELocRecordForm::eCompact, 0, true);
    if (!g_pMap->IsValid())
        return false;
    const uint32 tile = qortest::LocationRecordsMap::NodeTile();
    const uint32 name = g_pMap->AddName(u"Hauptstrasse");
    std::vector<mapwriter::TDetailedLinkDesc> links(kLinks);
    for (uint32 i = 0; i < kLinks; ++i) {
        mapwriter::TDetailedLinkDesc& d = links[i];
        d.route = qortest::PlainRoute();
        d.route.kind = 2;
        d.route.hasTerrain = true; // the compact map carries elevation
        d.points = {{10, 10}, {20, 12}, {30, 15}};
        // Only the first link carries the name; the other 49 keep the default name field. The
        // shift leaves the field's lowest bit clear.
        if (i == 0) {
            d.route.attrByte = 0x20;
            d.nameField = name << 1;
        }
    }
    const std::vector<uint32> offsets = g_pMap->SetLinks(links);
    for (uint32 offset : offsets)
        g_Street.links.push_back({offset, tile});
    for (uint32 i = 0; i < kPoints; ++i) {
        mapwriter::TNodeRecordDesc node;
        node.type = 3;
        // Lays the points on a grid 50 wide and 4 high, so no two share a position: i = 137 gives
        // x = 47, y = 22.
        node.x = 10 + i % 50;
        node.y = 20 + i / 50;
        node.hasWiki = node.hasImportance = node.hasContour = true;
        g_Street.points.push_back({g_pMap->AddNode(node), tile});
    }
    g_Street.x = 1000;
    g_Street.y = 2000;
    for (uint32 j = 0; j < kRanges; ++j) {
        mapwriter::TStreetRangeDesc r;
        r.tile = tile;
        // Bits 1 and 2, matching the indices of the two intervals filled below; interval 0 keeps
        // its default.
        r.kinds = 0x6;
        // One odd and one even interval per range: j = 3 gives 7 to 47 and 8 to 48. Neighbouring
        // ranges overlap, but no two are equal.
        r.intervals[1] = mapwriter::StreetInterval(2 * j + 1, 2 * j + 41);
        r.intervals[2] = mapwriter::StreetInterval(2 * j + 2, 2 * j + 42);
        for (uint32 k = 0; k < kRangePoints; ++k)
            r.points.push_back({int32_t(1000 + 10 * j + k), int32_t(2000 + k)});
        g_Street.ranges.push_back(r);
    }
    const std::vector<uint8_t> bytes = mapwriter::EncodeStreetRecord(g_Street);
    g_Header = bytes[0];
    g_Record = g_pMap->AddRecord(bytes);
    return g_pMap->Publish();
}

bool MakeTables()
{
    // The tables are created only if the open succeeded. After a failure the handle stays in
    // g_pDb, where TearDown closes it.
    if (sqlite3_open(":memory:", &g_pDb) != SQLITE_OK ||
        sqlite3_exec(g_pDb,
                     "CREATE TABLE items(street INTEGER, kind INTEGER, seq INTEGER, a INTEGER, b INTEGER, c INTEGER, "
                     "d INTEGER, e INTEGER, f INTEGER, geometry BLOB, PRIMARY KEY(street, kind, seq));"
                     "CREATE TABLE streets(id INTEGER PRIMARY KEY, x, y, name);"
                     "INSERT INTO streets VALUES (1, 1000, 2000, 'Hauptstrasse');",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt* s = nullptr;
    // The street id is fixed at 1, so the nine parameters are kind, seq, the six numbers a to f,
    // and the geometry.
    if (sqlite3_prepare_v2(g_pDb, "INSERT INTO items VALUES (1,?,?,?,?,?,?,?,?,?)", -1, &s, nullptr) != SQLITE_OK)
        return false;
    // Takes the values by copy because it pads them with zeros to six: a link's {offset, tile} is
    // stored as a, b and four zeros. Parameters 3 to 8 receive them.
    auto row = [s](int kind, int seq, std::vector<int64_t> values, const std::vector<int32_t>& geometry) {
        values.resize(6);
        sqlite3_bind_int(s, 1, kind);
        sqlite3_bind_int(s, 2, seq);
        for (int c = 0; c < 6; ++c)
            sqlite3_bind_int64(s, 3 + c, values[size_t(c)]);
        // Links and points pass no geometry and store NULL. A range's 4 points are 8 integers, a
        // blob of 32 bytes, which SQLITE_TRANSIENT makes SQLite copy at once.
        if (geometry.empty())
            sqlite3_bind_null(s, 9);
        else
            sqlite3_bind_blob(s, 9, geometry.data(), int(geometry.size() * 4), SQLITE_TRANSIENT);
        const bool done = sqlite3_step(s) == SQLITE_DONE;
        // A stepped statement must be reset before it can be bound again, so the result is saved
        // first.
        sqlite3_reset(s);
        return done;
    };
    bool ok = true;
    // Kind 0 is a link, 1 a point, 2 a range. After a failed insert the short circuit skips the
    // remaining ones, yet control still reaches the finalize.
    for (uint32 i = 0; i < kLinks; ++i)
        ok = ok && row(0, int(i), {g_Street.links[i].first, g_Street.links[i].second}, {});
    for (uint32 i = 0; i < kPoints; ++i)
        ok = ok && row(1, int(i), {int64_t(10 + i % 50), int64_t(20 + i / 50), int64_t(i + 1)}, {});
    for (uint32 j = 0; j < kRanges; ++j) {
        std::vector<int32_t> geometry;
        for (const auto& p : g_Street.ranges[j].points) {
            geometry.push_back(p.first);
            geometry.push_back(p.second);
        }
        ok = ok && row(2, int(j), {0, 0, 2 * j + 1, 2 * j + 41, 2 * j + 2, 2 * j + 42}, geometry);
    }
    sqlite3_finalize(s);
    return ok;
}

// The engine and its helpers point at each other and are all locals, so they live through every
// pass. Collecting and loading the map happens before the loop and is not timed.
void Ours(benchmark::State& state)
{
    TLocationSearchInfo info;
    CSSearchEngine engine(&g_pMap->Tools(), &info, nullptr, nullptr);
    engine.m_countryId = qortest::LocationRecordsMap::kCountryId;
    CSKeywordTokens tokens(&engine);
    engine.m_pTokens = &tokens;
    CSSearchResults results(&engine);
    engine.m_pSearchResults = &results;
    CSSearchMaps maps(&engine);
    engine.m_pMaps = &maps;
    if (!maps.CollectFiles(pz::Vec2<int>(0, 0)) || !maps.Load(0)) {
        state.SkipWithError("no map");
        return;
    }
    TAddressMatchInfo match(g_pMap->Tools().GetReader());
    uint64_t sum = 0;
    for (auto _ : state) {
        // Resetting at the start of a pass rather than at its end leaves the last street's counts
        // in place for the check after the loop.
        match.Reset();
        TLocationData data;
        bool hasHouseNumbers = false, linksRead = false;
        if (!maps.ReadLocationStreet(g_Record + 1, data, &match, g_Header, 0x02 | 0x04, Candidate(), hasHouseNumbers,
                                     linksRead)) {
            state.SkipWithError("ReadLocationStreet failed");
            break;
        }
        sum += data.m_Name.GetLength() + data.m_contourIds.size() + match.m_addressData.m_uiPointsCount +
               match.m_addressData.m_uiRangesCount;
    }
    // Catches a read that reports success but kept fewer ranges, which would make the time look
    // better than the work done.
    if (match.m_addressData.m_uiRangesCount != kRanges)
        state.SkipWithError("the ranges were not all kept");
    benchmark::DoNotOptimize(sum);
    state.SetLabel("1 street");
}

// Prepared once, outside the timing. Each pass steps through 50 + 200 + 20 = 270 rows, each
// repeating the street's position and name; the primary key (street, kind, seq) matches both the
// lookup and the requested order.
void Sqlite(benchmark::State& state)
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(g_pDb,
                           "SELECT s.x, s.y, s.name, i.kind, i.seq, i.a, i.b, i.c, i.d, i.e, i.f, i.geometry "
                           "FROM streets s JOIN items i ON i.street = s.id WHERE s.id = ? ORDER BY i.kind, i.seq",
                           -1, &s, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(g_pDb));
        return;
    }
    uint64_t sum = 0;
    for (auto _ : state) {
        sqlite3_bind_int64(s, 1, 1);
        while (sqlite3_step(s) == SQLITE_ROW)
            sum += qorbench::SqliteRowSum(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    benchmark::DoNotOptimize(sum);
    state.SetLabel("1 street");
}

void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
    // Build must run first, since MakeTables reads g_Street. If either fails, no benchmark is
    // registered, so neither function runs on incomplete data.
    if (!Build() || !MakeTables()) {
        std::fprintf(stderr, "the street could not be written\n");
        return;
    }
    benchmark::RegisterBenchmark("street_records/sqlite/read", Sqlite)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("street_records/records/read", Ours)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

// Copes with a partly built state: deleting a null map does nothing, and the database is closed
// only if a handle exists.
void TearDown()
{
    delete g_pMap;
    g_pMap = nullptr;
    if (g_pDb)
        sqlite3_close(g_pDb);
    g_pDb = nullptr;
    pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "sqlite", "records", RegisterAll, true, TearDown);
}
