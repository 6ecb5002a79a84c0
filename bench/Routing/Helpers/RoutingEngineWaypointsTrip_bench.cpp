// The trip file of 1,000 waypoints (coordinate, icon and eleven texts each) with its trip name and
// preferences word, written and read back into a list:
// - Save/trip, Load/trip: CWaypointsList::Save (paged table through its ".tmp" file and the
//   commit) and CWaypointsList::Load (without an engine);
// - Save/sqlite, Load/sqlite: the same records through the SQL layer in one transaction, a
//   header table (version, name, word) and a waypoint table (key, x, y, icon, eleven text
//   columns), on a new file each time, SQLite's fast storage mode (journal in memory, no sync);
//   the load selects in key order into the same list.
// The closing table gives trip / sqlite (target: at most 1).
//
// Medians of 5 repetitions, runs pinned to one core of a shared machine:
//   Save: sqlite 2.70-2.86 ms, trip 11.8-14.0 ms (ratio 4.2-5.1) when every insertion asked the
//   volume's free space (four system calls) and seeked to the end (which puts out the file's
//   buffer: a write and a seek a record); now 2.48-2.72 ms (0.88-0.99): the volume is asked
//   again only near the limit, appends at the end just write, and nodes leaving the cache are
//   written in runs. Processor time is 1.8-2.0 ms; the rest is the commit's copy of the working
//   file (Files::CopyFile, whose copy syncs its data, while SQLite here syncs nothing), and
//   while parallel builds kept the disk busy that sync alone took Save to 3.9-11 ms.
//   Load: sqlite 2.43-2.57 ms, trip 2.83-3.01 ms (1.14-1.23) when each text of a record was a
//   locked small read of the file; now 1.66-1.79 ms (0.68-0.75), records read through the
//   table's window over the read-only file.
#include "support/BenchMain.h"

#include <API/RoutePreferences.h>
#include <Platform/SQL/SQLDatabase.h>
#include <Platform/SQL/SQLStatement.h>
#include <Platform/SQL/SQLTransaction.h>
#include <Routing/WaypointsList.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "support/NeutralRoutePreferences.h"

namespace {

const int kWaypoints = 1000;

std::string Path(const char* ext) { return "/tmp/qor-bench-trip-" + std::to_string(getpid()) + ext; }

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

void Remove(const std::string& path)
{
    std::remove(path.c_str());
    std::remove((path + "-journal").c_str());
    std::remove((path + ".tmp").c_str());
}

std::array<pz::StringW*, 11> Texts(TWayPoint& w)
{
    return {&w.m_name,       &w.m_street, &w.m_city,  &w.m_postalCode,   &w.m_description, &w.m_district,
            &w.m_settlement, &w.m_county, &w.m_state, &w.m_streetNumber, &w.m_country};
}

CWaypointsList& SourceList()
{
    static CWaypointsList list;
    return list;
}

const CWaypointsList& Source()
{
    CWaypointsList& list = SourceList();
    if (list.GetCount() == 0) {
        list.GetTripName() = pz::StringW(u"Vienna to Graz, scenic");
        for (int i = 0; i < kWaypoints; ++i) {
            TWayPoint w;
            w.SetCoordinate(pz::Vec2<int>(52000000 + 37 * i, 153000000 - 53 * i));
            w.SetIcon(unsigned(i % 40));
            const char16_t* values[] = {u"Waypoint stop", u"Mariahilfer Stra\u00dfe", u"Wien", u"1060", u"Lunch",
                                        u"Neubau",        u"Wien",                    u"Wien", u"Wien", u"12a",
                                        u"Austria"};
            std::array<pz::StringW*, 11> texts = Texts(w);
            for (size_t k = 0; k < texts.size(); ++k)
                texts[k]->SetString(values[k]);
            list.InsertWaypoint(w, i, false);
        }
    }
    return list;
}

void TripSave(benchmark::State& state)
{
    CWaypointsList list = Source();
    qortest::NeutralRoutePreferences prefs;
    const std::string path = Path(".wpt");
    const pz::StringW name(Wide(path).c_str());
    for (auto _ : state)
        if (list.Save(name, true, &prefs) != CWaypointsList::eSaved) {
            state.SkipWithError("save");
            break;
        }
    Remove(path);
}

void TripLoad(benchmark::State& state)
{
    CWaypointsList list = Source();
    qortest::NeutralRoutePreferences prefs;
    const std::string path = Path(".wpt");
    const pz::StringW name(Wide(path).c_str());
    if (list.Save(name, true, &prefs) != CWaypointsList::eSaved) {
        state.SkipWithError("save");
        return;
    }
    for (auto _ : state)
        if (!list.Load(name, &prefs) || list.GetCount() != kWaypoints) {
            state.SkipWithError("load");
            break;
        }
    Remove(path);
}

const char kCreate[] = "CREATE TABLE header(k INTEGER PRIMARY KEY, v);"
                       "CREATE TABLE wpt(k INTEGER PRIMARY KEY, x INTEGER, y INTEGER, icon INTEGER, t0 TEXT, t1 TEXT,"
                       " t2 TEXT, t3 TEXT, t4 TEXT, t5 TEXT, t6 TEXT, t7 TEXT, t8 TEXT, t9 TEXT, t10 TEXT);";

bool SqlSave(const std::string& path, CWaypointsList& list, const qor::IRoutePreferences& prefs)
{
    Remove(path);
    pz::shared_ptr<pz::SQLDatabase> db = pz::SQLDatabase::GetDB(Wide(path).c_str());
    if (!db || !db->SetSafeDataStore(false) || !db->Execute(kCreate))
        return false;
    pz::shared_ptr<pz::SQLStatement> header = db->CreateStatement("INSERT INTO header VALUES(?, ?);");
    pz::shared_ptr<pz::SQLStatement> insert =
        db->CreateStatement("INSERT INTO wpt VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
    pz::shared_ptr<pz::SQLTransaction> tr = db->CreateTransaction(false, pz::SQLTransaction::eExclusive);
    if (!header || !insert || !tr || !tr->Begin())
        return false;
    const int word = (prefs.GetAvoidTollRoads() ? 2 : 0) | (int(prefs.GetTransportMode()) << 4);
    bool ok = header->Execute(0, "EX_WPT_2") && header->Execute(1, pz::StringA(list.GetTripName())) &&
              header->Execute(2, word);
    for (int i = 0; i < list.GetCount() && ok; ++i) {
        TWayPoint& w = *list.GetWaypoint(i);
        const pz::Vec2<int> at = w.GetCoordinate();
        const std::array<pz::StringW*, 11> t = Texts(w);
        ok = insert->Execute(3 + i, at.x, at.y, w.GetIcon(), pz::StringA(*t[0]), pz::StringA(*t[1]), pz::StringA(*t[2]),
                             pz::StringA(*t[3]), pz::StringA(*t[4]), pz::StringA(*t[5]), pz::StringA(*t[6]),
                             pz::StringA(*t[7]), pz::StringA(*t[8]), pz::StringA(*t[9]), pz::StringA(*t[10]));
    }
    ok = ok && tr->End();
    return ok;
}

void SqliteSave(benchmark::State& state)
{
    CWaypointsList list = Source();
    qortest::NeutralRoutePreferences prefs;
    const std::string path = Path(".db");
    for (auto _ : state)
        if (!SqlSave(path, list, prefs)) {
            state.SkipWithError("save");
            break;
        }
    Remove(path);
}

void SqliteLoad(benchmark::State& state)
{
    CWaypointsList list = Source();
    qortest::NeutralRoutePreferences prefs;
    const std::string path = Path(".db");
    if (!SqlSave(path, list, prefs)) {
        state.SkipWithError("save");
        return;
    }
    for (auto _ : state) {
        list.DeleteAllWaypoints();
        pz::shared_ptr<pz::SQLDatabase> db = pz::SQLDatabase::GetDB(Wide(path).c_str());
        pz::shared_ptr<pz::SQLStatement> header = db ? db->CreateStatement("SELECT v FROM header ORDER BY k;") : nullptr;
        pz::shared_ptr<pz::SQLStatement> select =
            db ? db->CreateStatement("SELECT x, y, icon, t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10 FROM wpt ORDER BY k;")
               : nullptr;
        pz::shared_ptr<pz::SQLTransaction> tr =
            db ? db->CreateTransaction(false, pz::SQLTransaction::eDeferred) : nullptr;
        if (!header || !select || !tr || !tr->Begin()) {
            state.SkipWithError("open");
            break;
        }
        pz::StringW text;
        int row = 0, word = 0;
        bool ok = header->Execute(pz::SQLStatement::TRowCallback([&](pz::SQLStatement& st) {
            pz::SQLStatement::PColumn c[] = {row == 2 ? pz::SQLStatement::PColumn(word) : pz::SQLStatement::PColumn(text)};
            ++row;
            return st.GetData_(c, 1);
        }));
        TWayPoint w;
        const std::array<pz::StringW*, 11> t = Texts(w);
        ok = ok && select->Execute(pz::SQLStatement::TRowCallback([&](pz::SQLStatement& st) {
            int x = 0, y = 0, icon = 0;
            pz::SQLStatement::PColumn c[] = {x, y, icon, *t[0], *t[1], *t[2], *t[3], *t[4], *t[5], *t[6], *t[7],
                                             *t[8], *t[9], *t[10]};
            if (!st.GetData_(c, 14))
                return false;
            w.SetCoordinate(pz::Vec2<int>(x, y));
            w.SetIcon(unsigned(icon));
            return list.InsertWaypoint(w, list.GetCount(), true);
        }));
        ok = ok && tr->End();
        if (!ok || list.GetCount() != kWaypoints) {
            state.SkipWithError("load");
            break;
        }
    }
    Remove(path);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "sqlite", "trip", [] {
        benchmark::RegisterBenchmark("Save/sqlite/1000", &SqliteSave)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Save/trip/1000", &TripSave)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Load/sqlite/1000", &SqliteLoad)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Load/trip/1000", &TripLoad)->Unit(benchmark::kMillisecond);
    }, false, [] {
        // Its records live on the platform heap, which stops after this.
        SourceList().DeleteAllWaypoints();
        SourceList().GetTripName() = pz::StringW();
    });
}
