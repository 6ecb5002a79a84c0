// The map data handler of map matching over a street grid city of about 10^4 links (tools/RoadNet,
// 73 x 73 nodes) and one tile laid out but absent from the store, beside SQLite (an R*Tree of the
// same links' boxes in degrees and a table of each link's points as a blob of doubles):
// - Link/matching/hit: GetLink of a cached link (the cache filled by a walk over the city);
// - Link/matching/miss: GetLink(id, false) of every link in turn, read and built each time, and
//   every 64th request one of the absent tile's links (read again on every request);
// - Link/sqlite/read: the blob of the same link by id, decoded into its points;
// - Nearby/matching/<r>m: GetNearbyLinks in a square of half-side r about a link's point, the
//   links built whole (shape, connections ordered through their shapes, lanes);
// - Nearby/sqlite/<r>m: the R*Tree query of the same square in degrees, joined with the blobs, the
//   points of every link decoded (the same shapes read).
// - Walk/toolbox/<r>m: the toolbox's walk alone (GetMMLinksAroundPosition, nothing built).
// Times in microseconds; the closing table gives ours over SQLite's (target at 500 m: at most 2).
//
// One run on a shared machine (load 16 to 12, medians of 5 repetitions, each within 4 % cv):
// GetLink hit 0.026 us, miss 3.12 us (SQLite's blob by id 0.44 us); around a position at 100 m
// ours 22.6 us, SQLite 6.1 us (7.1 links against our 5.5: its square is in degrees, the
// toolbox's in its metric frame), ratio 3.7; at 500 m ours 138 us, SQLite 34.5 us, ratio 4.0.
// The walk alone takes 12.6 us at 100 m and 34.2 us at 500 m: it walks each record for its size
// and box only once per tile content (the boxes are kept for the tile's next walk) and decodes
// whole only the links whose box meets the square; the rest of ours is building the links and
// ordering their connections (a connected link outside the square is read with its names, once
// per walk). Before, the walk decoded every link and routing record of the tiles that meet the
// square and each list measured every connected shape again: 51.6 us at 100 m (ratio 8.5) and
// 217 us at 500 m (ratio 6.1) in the same run, the walk alone 41.0 and 97.0 us.
//
// A later run (load 7, medians of 5, the older handler and this one in turn, twice): at 100 m ours
// 25.7 us against 26.9 before (SQLite 7.5 us, ratio 3.4); at 500 m 166 us against 164 (SQLite
// 43.7 us, ratio 3.8), after the connection ends of a walk are read ahead into one ordered list,
// the nearer end is kept per node and the links cache is one ordered array. Where a 500 m walk's
// instructions go (callgrind, warm walks): the toolbox's walk with the links it decodes and builds
// 48 % (the visited links' drawable and routing records and their building 32 %), the shapes of
// connected links outside the square read one by one 20 %, ordering the connections (courses,
// angles, sort) 22 %, replacing the links cache (mostly releasing the last walk's links) 5 %.
#include "support/BenchMain.h"

#include <EventSource/MapMatching/MapDataHandler.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/LinkRoutingData.h>
#include <DBTools/DBTools.h>
#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>

#include "LinkBoxSqlite.h"
#include "support/CustomizationToolbox.h"
#include "support/RoutingMapTestSupport.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using esm::mm::MapDataHandler;
using esm::mm::TLatLon;
using esm::mm::TLink;

constexpr double kMetresPerDegree = 111195.0;

struct TCity {
    TCity()
    {
        roadnet::TGridOptions o;
        o.rows = o.columns = 73;
        o.unified = false;
        net = roadnet::Grid(o).Network();
        std::string error;
        std::string json = roadnet::RoutingDescription(net, error);
        // A tile beyond the grid's east edge, laid out but not stored.
        const size_t tiles = json.find("\"tiles\": [");
        if (json.empty() || tiles == std::string::npos) {
            std::fprintf(stderr, "city: %s\n", error.c_str());
            return;
        }
        json.insert(tiles + 10, R"({"column": 3990, "row": 2000, "absent": true, "links": [{"name": "gone"}]}, )");
        if (!map.OpenJson(json) || !toolbox.Open(map.Reader())) {
            std::fprintf(stderr, "city: %s\n", map.Error().c_str());
            return;
        }
        handler = MapDataHandler::BuildMapDataHandler(toolbox.m_pTools);
        gone = map.Id("gone");
        DBReader::TLinkAllDataEx draw(toolbox.m_pTools->GetReader());
        for (const roadnet::TLink& l : net.links) {
            const uint64 id = map.Id(l.name);
            if (!toolbox.m_pTools->GetLinkDrawData(uint32(id), &draw, uint32(id >> 32), 0x1423) || draw.m_nNumPoints < 1)
                continue;
            ids.push_back(id);
            std::vector<double> points;
            for (int32 i = 0; i < draw.m_nNumPoints; ++i) {
                points.push_back(draw.m_pPoints[i].y / 3200000.0);
                points.push_back(draw.m_pPoints[i].x / 3200000.0);
            }
            shapes.push_back(points);
        }
        valid = !ids.empty() && Sqlite();
    }
    ~TCity()
    {
        if (db)
            sqlite3_close(db);
        handler.reset();
        toolbox.Close();
        map.Close();
    }
    bool Sqlite()
    {
        if (sqlite3_open(":memory:", &db) != SQLITE_OK)
            return false;
        const char* schema = "CREATE VIRTUAL TABLE box USING rtree(id, minLat, maxLat, minLon, maxLon);"
                             "CREATE TABLE link(id INTEGER PRIMARY KEY, points BLOB);";
        if (sqlite3_exec(db, schema, nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* box = nullptr;
        sqlite3_stmt* link = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO box VALUES (?, ?, ?, ?, ?)", -1, &box, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO link VALUES (?, ?)", -1, &link, nullptr);
        for (size_t i = 0; i < ids.size(); ++i) {
            const std::vector<double>& p = shapes[i];
            // SQLite's integer keys are signed: the row is the link's index.
            qorbench::InsertLinkBox(box, sqlite3_int64(i), p);
            sqlite3_bind_int64(link, 1, sqlite3_int64(i));
            sqlite3_bind_blob(link, 2, p.data(), int(p.size() * sizeof(double)), SQLITE_STATIC);
            sqlite3_step(link);
            sqlite3_reset(link);
        }
        sqlite3_finalize(box);
        sqlite3_finalize(link);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        return sqlite3_prepare_v2(db,
                                  "SELECT link.id, link.points FROM box JOIN link ON link.id = box.id "
                                  "WHERE box.maxLat >= ?1 AND box.minLat <= ?2 AND box.maxLon >= ?3 AND box.minLon <= ?4",
                                  -1, &square, nullptr) == SQLITE_OK &&
               sqlite3_prepare_v2(db, "SELECT points FROM link WHERE id = ?", -1, &byId, nullptr) == SQLITE_OK;
    }
    // A link's first point in degrees, the centre of the i-th square.
    TLatLon Centre(size_t i) const { return TLatLon(shapes[i][0], shapes[i][1]); }

    roadnet::TNetwork net;
    qortest::RoutingMapTree map;
    qortest::CustomizationToolbox toolbox;
    pz::shared_ptr<MapDataHandler> handler;
    std::vector<uint64> ids;
    std::vector<std::vector<double>> shapes;
    uint64 gone = 0;
    sqlite3* db = nullptr;
    sqlite3_stmt* square = nullptr;
    sqlite3_stmt* byId = nullptr;
    bool valid = false;
};

TCity* gCity = nullptr;

TCity* City()
{
    if (!gCity)
        gCity = new TCity();
    return gCity->valid ? gCity : nullptr;
}

// The squares' centres: every 97th link, so that neighbouring queries do not share their tiles.
size_t NextCentre(const TCity& city, size_t i) { return (i + 97) % city.ids.size(); }

void DecodeBlob(sqlite3_stmt* statement, int column, std::vector<TLatLon>& out)
{
    const double* p = static_cast<const double*>(sqlite3_column_blob(statement, column));
    const int n = sqlite3_column_bytes(statement, column) / int(sizeof(double));
    for (int k = 0; k + 1 < n; k += 2)
        out.emplace_back(p[k], p[k + 1]);
}

// Runs body(city, i) once per iteration over the indices that next gives, the mean of what it
// answers as the counter "links" when named.
template <class B, class N> void Each(benchmark::State& state, const char* counter, N next, B body)
{
    TCity* city = City();
    if (!city) {
        state.SkipWithError("no city");
        return;
    }
    size_t i = 0, total = 0, runs = 0;
    for (auto _ : state) {
        total += body(*city, i);
        ++runs;
        i = next(*city, i);
    }
    if (counter)
        state.counters[counter] = double(total) / double(runs ? runs : 1);
}

size_t NextLink(const TCity& city, size_t i) { return (i + 1) % city.ids.size(); }

void LinkHit(benchmark::State& state)
{
    std::vector<uint64> cached;
    if (TCity* city = City()) {
        MapDataHandler::TLinks links;
        city->handler->GetNearbyLinks(city->Centre(city->ids.size() / 2).toRad(), 500, links, false);
        for (const auto& entry : links)
            cached.push_back(entry.first);
    }
    size_t k = 0;
    Each(state, nullptr, NextLink, [&](TCity& city, size_t) {
        benchmark::DoNotOptimize(city.handler->GetLink(cached[k], true).get());
        k = (k + 1) % cached.size();
        return size_t(0);
    });
}

void LinkMiss(benchmark::State& state)
{
    size_t n = 0;
    Each(state, nullptr, NextLink, [&n](TCity& city, size_t i) {
        const uint64 id = (++n & 63) ? city.ids[i] : city.gone;
        benchmark::DoNotOptimize(city.handler->GetLink(id, false).get());
        return size_t(0);
    });
    if (TCity* city = City())
        city->handler->HandleMissingTiles();
}

void LinkSqlite(benchmark::State& state)
{
    std::vector<TLatLon> points;
    Each(state, nullptr, NextLink, [&points](TCity& city, size_t i) {
        points.clear();
        sqlite3_bind_int64(city.byId, 1, sqlite3_int64(i));
        if (sqlite3_step(city.byId) == SQLITE_ROW)
            DecodeBlob(city.byId, 0, points);
        sqlite3_reset(city.byId);
        benchmark::DoNotOptimize(points.data());
        return size_t(0);
    });
}

void NearbyOurs(benchmark::State& state)
{
    const uint32 radius = uint32(state.range(0));
    Each(state, "links", NextCentre, [radius](TCity& city, size_t i) {
        MapDataHandler::TLinks links;
        city.handler->GetNearbyLinks(city.Centre(i).toRad(), radius, links, false);
        return links.size();
    });
}

// The toolbox's walk alone, links counted and not built: the share of the handler's own work.
void NearbyWalk(benchmark::State& state)
{
    const uint32 radius = uint32(state.range(0));
    Each(state, "links", NextCentre, [radius](TCity& city, size_t i) {
        size_t found = 0;
        city.toolbox.m_pTools->GetMMLinksAroundPosition(
            MapDataHandler::EnginePoint(city.Centre(i).toRad()), radius,
            [&](unsigned long, const DBReader::TLinkAllDataEx*, const DBReader::TLinkRoutingData*) {
                ++found;
                return true;
            });
        return found;
    });
}

void NearbySqlite(benchmark::State& state)
{
    const double radius = double(state.range(0));
    Each(state, "links", NextCentre, [radius](TCity& city, size_t i) {
        const TLatLon c = city.Centre(i);
        const double dLat = radius / kMetresPerDegree;
        const double dLon = radius / (kMetresPerDegree * std::cos(c.m_lat / 57.29577951308232));
        sqlite3_stmt* q = city.square;
        sqlite3_bind_double(q, 1, c.m_lat - dLat);
        sqlite3_bind_double(q, 2, c.m_lat + dLat);
        sqlite3_bind_double(q, 3, c.m_lon - dLon);
        sqlite3_bind_double(q, 4, c.m_lon + dLon);
        std::vector<std::vector<TLatLon>> shapes;
        while (sqlite3_step(q) == SQLITE_ROW) {
            shapes.emplace_back();
            DecodeBlob(q, 1, shapes.back());
        }
        sqlite3_reset(q);
        benchmark::DoNotOptimize(shapes.data());
        return shapes.size();
    });
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "sqlite", "matching",
        [] {
            benchmark::RegisterBenchmark("Link/sqlite/byid", LinkSqlite)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("Link/matching/hit", LinkHit)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("Link/matching/miss", LinkMiss)->Unit(benchmark::kMicrosecond);
            for (int radius : {100, 500}) {
                const std::string detail = "/" + std::to_string(radius) + "m";
                benchmark::RegisterBenchmark(("Nearby/sqlite" + detail).c_str(), NearbySqlite)
                    ->Arg(radius)
                    ->Unit(benchmark::kMicrosecond);
                benchmark::RegisterBenchmark(("Nearby/matching" + detail).c_str(), NearbyOurs)
                    ->Arg(radius)
                    ->Unit(benchmark::kMicrosecond);
                benchmark::RegisterBenchmark(("Walk/toolbox" + detail).c_str(), NearbyWalk)
                    ->Arg(radius)
                    ->Unit(benchmark::kMicrosecond);
            }
        },
        false, [] {
            delete gCity;
            gCity = nullptr;
        });
}
