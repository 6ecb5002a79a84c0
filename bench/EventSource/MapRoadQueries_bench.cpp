// The map access's questions about the road over a street grid city with motorways (tools/RoadNet,
// 73 x 73 nodes, one link in ten a motorway of draw type 0 or 8), beside SQLite:
// - Geocode/matching: GetReverseGeocode at a point 15 m off a link: the links within 200 m built,
//   the nearest segment of a road of type 0..6 chosen, its record decoded and its administrative
//   record read (the city has none, so the answer is empty after the read);
// - Geocode/sqlite: the same question of an R*Tree of the links' boxes in degrees joined with a
//   blob of each link's points, the nearest segment computed from the points, then that link's
//   names and administrative text read from a table by id;
// - Ramp/matching: GetNearRampInfo on a motorway link, radius 1000 m, both directions searched;
// - Split/matching: GetIsNearSplit on a link, radius 50 m and stretches up to 100 m.
// Times in microseconds; the closing table gives ours over SQLite's for the geocode (target at
// most 2).
//
// One run on a shared machine (medians of 5 repetitions, spread under 2 %): geocode ours 83.0 us,
// SQLite 10.8 us, ratio 7.7; ramps 28.2 us; splits 9.1 us. The geocode's time is the walk over the
// links within 200 m, each built whole with its connections ordered (the links cache of matching
// is replaced by them): that walk alone is 49 us at 100 m in bench_map_data_handler.
//
// A later run (load 7, medians of 5, the older handler and this one in turn, twice): geocode ours
// 51.5 us against 54.0 before, SQLite 15.0 us, ratio 3.4. Of the geocode's instructions 94 % are
// the links within 200 m: the toolbox's walk with the links it decodes and builds 57 %, the
// shapes of connected links outside the square 21 %, ordering the connections 10 %.
#include "support/BenchMain.h"

#include <EventSource/MapMatching/MapDataHandler.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBTools/DBTools.h>
#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>

#include "LinkBoxSqlite.h"
#include "support/CustomizationToolbox.h"
#include "support/RoadNetGridMap.h"
#include "support/RoutingMapTestSupport.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using esm::mm::MapDataHandler;
using esm::mm::TLatLon;

constexpr double kMetresPerDegree = 111195.0;
constexpr double kDegToRad = 0.017453292519943295;

struct TCity : qortest::RoadNetGridMap {
    TCity()
    {
        roadnet::TGridOptions o;
        o.rows = o.columns = 73;
        o.unified = false;
        o.motorwaysPerMille = 100;
        if (!Open(o, "city"))
            return;
        DBReader::TLinkAllDataEx draw(toolbox.m_pTools->GetReader());
        for (const roadnet::TLink& l : net.links) {
            const uint64 id = map.Id(l.name);
            if (!toolbox.m_pTools->GetLinkDrawData(uint32(id), &draw, uint32(id >> 32), 0x1423) || draw.m_nNumPoints < 2)
                continue;
            ids.push_back(id);
            motorway.push_back(draw.m_ucDrawType <= 1);
            roadType.push_back(draw.m_ucDrawType);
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
        for (sqlite3_stmt* s : {square, texts})
            sqlite3_finalize(s);
        if (db)
            sqlite3_close(db);
    }
    bool Sqlite()
    {
        if (sqlite3_open(":memory:", &db) != SQLITE_OK)
            return false;
        const char* schema = "CREATE VIRTUAL TABLE box USING rtree(id, minLat, maxLat, minLon, maxLon);"
                             "CREATE TABLE link(id INTEGER PRIMARY KEY, type INTEGER, points BLOB);"
                             "CREATE TABLE admin(id INTEGER PRIMARY KEY, names TEXT, admin TEXT);";
        if (sqlite3_exec(db, schema, nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *box = nullptr, *link = nullptr, *admin = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO box VALUES (?, ?, ?, ?, ?)", -1, &box, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO link VALUES (?, ?, ?)", -1, &link, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO admin VALUES (?, ?, ?)", -1, &admin, nullptr);
        for (size_t i = 0; i < ids.size(); ++i) {
            const std::vector<double>& p = shapes[i];
            // SQLite's integer keys are signed: the row is the link's index.
            qorbench::InsertLinkBox(box, sqlite3_int64(i), p);
            sqlite3_bind_int64(link, 1, sqlite3_int64(i));
            sqlite3_bind_int(link, 2, roadType[i]);
            sqlite3_bind_blob(link, 3, p.data(), int(p.size() * sizeof(double)), SQLITE_STATIC);
            sqlite3_step(link);
            sqlite3_reset(link);
            const std::string names = "Street " + std::to_string(i);
            const std::string text = "[District " + std::to_string(i % 50) + ";City;County;State;Country;CTY]";
            sqlite3_bind_int64(admin, 1, sqlite3_int64(i));
            sqlite3_bind_text(admin, 2, names.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(admin, 3, text.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(admin);
            sqlite3_reset(admin);
        }
        for (sqlite3_stmt* s : {box, link, admin})
            sqlite3_finalize(s);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        return sqlite3_prepare_v2(db,
                                  "SELECT link.id, link.type, link.points FROM box JOIN link ON link.id = box.id "
                                  "WHERE box.maxLat >= ?1 AND box.minLat <= ?2 AND box.maxLon >= ?3 AND box.minLon <= ?4",
                                  -1, &square, nullptr) == SQLITE_OK &&
               sqlite3_prepare_v2(db, "SELECT names, admin FROM admin WHERE id = ?", -1, &texts, nullptr) == SQLITE_OK;
    }
    // 15 m north of the middle of link i's first segment, in degrees.
    TLatLon Beside(size_t i) const
    {
        const std::vector<double>& p = shapes[i];
        return TLatLon((p[0] + p[2]) / 2 + 15 / kMetresPerDegree, (p[1] + p[3]) / 2);
    }

    std::vector<uint64> ids;
    std::vector<bool> motorway;
    std::vector<int> roadType;
    std::vector<std::vector<double>> shapes;
    sqlite3* db = nullptr;
    sqlite3_stmt* square = nullptr;
    sqlite3_stmt* texts = nullptr;
    bool valid = false;
};

TCity* gCity = nullptr;

TCity* City()
{
    if (!gCity)
        gCity = new TCity();
    return gCity->valid ? gCity : nullptr;
}

// Every 97th link, so that neighbouring questions do not share their tiles.
size_t Next(size_t i, size_t n) { return (i + 97) % n; }

template <class B> void Each(benchmark::State& state, bool motorwaysOnly, B body)
{
    TCity* city = City();
    if (!city) {
        state.SkipWithError("no city");
        return;
    }
    std::vector<size_t> at;
    for (size_t i = 0; i < city->ids.size(); ++i)
        if (!motorwaysOnly || city->motorway[i])
            at.push_back(i);
    size_t k = 0;
    for (auto _ : state) {
        body(*city, at[k]);
        k = Next(k, at.size());
    }
}

// Metres from p to segment a-b on the local plane of p (degrees in).
double SegmentDistance(const TLatLon& p, double aLat, double aLon, double bLat, double bLon)
{
    const double c = std::cos(p.m_lat * kDegToRad);
    const double ax = (aLon - p.m_lon) * c, ay = aLat - p.m_lat, bx = (bLon - p.m_lon) * c, by = bLat - p.m_lat;
    const double dx = bx - ax, dy = by - ay, len = dx * dx + dy * dy;
    double t = len > 0 ? -(ax * dx + ay * dy) / len : 0;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(ax + t * dx, ay + t * dy) * kMetresPerDegree;
}

void GeocodeOurs(benchmark::State& state)
{
    Each(state, false, [](TCity& city, size_t i) {
        const TLatLon p = city.Beside(i);
        benchmark::DoNotOptimize(city.handler->GetReverseGeocode(p.m_lat, p.m_lon).get());
    });
}

void GeocodeSqlite(benchmark::State& state)
{
    Each(state, false, [](TCity& city, size_t i) {
        const TLatLon c = city.Beside(i);
        const double dLat = 200 / kMetresPerDegree;
        const double dLon = 200 / (kMetresPerDegree * std::cos(c.m_lat * kDegToRad));
        sqlite3_stmt* q = city.square;
        sqlite3_bind_double(q, 1, c.m_lat - dLat);
        sqlite3_bind_double(q, 2, c.m_lat + dLat);
        sqlite3_bind_double(q, 3, c.m_lon - dLon);
        sqlite3_bind_double(q, 4, c.m_lon + dLon);
        sqlite3_int64 best = -1;
        double bestDistance = DBL_MAX;
        while (sqlite3_step(q) == SQLITE_ROW) {
            if (sqlite3_column_int(q, 1) > 6)
                continue;
            const double* p = static_cast<const double*>(sqlite3_column_blob(q, 2));
            const int n = sqlite3_column_bytes(q, 2) / int(sizeof(double));
            for (int k = 0; k + 3 < n; k += 2) {
                const double d = SegmentDistance(c, p[k], p[k + 1], p[k + 2], p[k + 3]);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = sqlite3_column_int64(q, 0);
                }
            }
        }
        sqlite3_reset(q);
        std::string names, admin;
        if (best >= 0) {
            sqlite3_bind_int64(city.texts, 1, best);
            if (sqlite3_step(city.texts) == SQLITE_ROW) {
                names = reinterpret_cast<const char*>(sqlite3_column_text(city.texts, 0));
                admin = reinterpret_cast<const char*>(sqlite3_column_text(city.texts, 1));
            }
            sqlite3_reset(city.texts);
        }
        benchmark::DoNotOptimize(names.data());
        benchmark::DoNotOptimize(admin.data());
    });
}

void RampOurs(benchmark::State& state)
{
    Each(state, true, [](TCity& city, size_t i) {
        const TLatLon p = city.Beside(i);
        benchmark::DoNotOptimize(city.handler->GetNearRampInfo(p.m_lat, p.m_lon, city.ids[i], true, 1000).get());
    });
}

void SplitOurs(benchmark::State& state)
{
    Each(state, false, [](TCity& city, size_t i) {
        const TLatLon p = city.Beside(i);
        benchmark::DoNotOptimize(city.handler->GetIsNearSplit(p.m_lat, p.m_lon, city.ids[i], 50, 100));
    });
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "sqlite", "matching",
        [] {
            benchmark::RegisterBenchmark("Geocode/sqlite", GeocodeSqlite)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("Geocode/matching", GeocodeOurs)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("Ramp/matching/1000m", RampOurs)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("Split/matching", SplitOurs)->Unit(benchmark::kMicrosecond);
        },
        false, [] {
            delete gCity;
            gCity = nullptr;
        });
}
