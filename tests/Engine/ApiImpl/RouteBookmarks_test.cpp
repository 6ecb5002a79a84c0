// The route bookmarks store over files in a temporary folder; old databases are written through
// the sqlite3 C API.
#include <Engine/ApiImpl/RouteBookmarksImpl.h>

#include "support/CaptureLog.h"
#include "support/FakeSdk.h"
#include "support/SqlFixture.h"

#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/PathImpl.h>
#include <Routing/WaypointsList.h>
#include <Platform/IO/MemStream.h>
#include <Platform/SQL/SQLDatabase.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <Platform/Serialization/StructDecoder.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using qorImpl::CRoutesBookmarks;
using qorImpl::CString;
using TRecord = CRoutesBookmarks::TRecord;
using TLmkInfo = CRoutesBookmarks::TLmkInfo;
using Waypoints = CRoutesBookmarks::TWaypoints;

// Copies by the stored length and not up to a terminator, so a comparison covers the whole text.
std::u16string W(const pz::StringW& s) { return std::u16string(s.GetPtr(), s.GetLength()); }

// A missing string becomes a visible marker, so positions without a trip can be compared in the
// same expression as real names.
std::string Text(const qor::IString* s) { return s ? s->ConvertToString(0, -1) : std::string("<null>"); }

// Rows of a query as "a|b|..." texts, through the bare C API.
std::vector<std::string> Rows(const std::string& file, const char* sql)
{
    // Opening read-only means a missing file is not created. A failed open or a statement that
    // does not prepare gives an empty list, the same as a query without rows, so callers compare
    // with the rows they expect.
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                std::string row;
                for (int i = 0; i < sqlite3_column_count(st); ++i) {
                    const unsigned char* v = sqlite3_column_text(st, i);
                    // SQLite answers a null pointer for an SQL NULL, and its text lasts only until
                    // the next step, so the value is copied here. A row of 1 and NULL reads
                    // "1|NULL".
                    row += (i ? "|" : "") + std::string(v ? reinterpret_cast<const char*>(v) : "NULL");
                }
                rows.push_back(row);
            }
        }
        sqlite3_finalize(st);
    }
    // SQLite wants the connection closed even when the open failed, so this stands outside the
    // condition.
    sqlite3_close(db);
    return rows;
}

void Exec(const std::string& file, const char* sql)
{
    // sqlite3_open creates a missing file, which is how the tests make databases from nothing. The
    // ASSERT below leaves only this helper, and the calling test runs on.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Gives each test a temporary folder, a fake SDK and stores opened on files in that folder. The
// fixture owns the stores, so the raw pointers handed out by Store stay valid until TearDown.
class RouteBookmarksTest : public qortest::SqlTest {
protected:
    void TearDown() override
    {
        // The stores close their databases first, while the fake SDK and the base fixture's set-up
        // still exist.
        m_Stores.clear();
        m_Sdk.reset();
        SqlTest::TearDown();
    }

    // A store opened on folder/name.db; null when Init refused.
    CRoutesBookmarks* Store(const std::string& name = "trips", int* result = nullptr)
    {
        // Init answers 0 on success. After any other answer the store is destroyed on return, and
        // the caller can still read the code through result.
        auto store = std::make_unique<CRoutesBookmarks>();
        const int answer = store->Init(CString(name.c_str(), -1), CString(m_Folder.c_str(), -1));
        if (result)
            *result = answer;
        if (answer)
            return nullptr;
        // Growing the vector moves the owning pointers and not the stores, so pointers returned
        // earlier stay good when a test opens a second store.
        m_Stores.push_back(std::move(store));
        return m_Stores.back().get();
    }

    Waypoints Points(std::initializer_list<std::pair<double, double>> positions)
    {
        // Positions are latitude and longitude in degrees. Names count up from wp0 in list order,
        // so a test can tell from the names whether the waypoint order survived.
        Waypoints list;
        int i = 0;
        for (const auto& p : positions) {
            qor::ILandmark* l = list.AppendItem();
            l->SetCoordinates(qorImpl::CCoordinates(p.first, p.second, 0.0));
            const std::string name = "wp" + std::to_string(i++);
            l->SetName(CString(name.c_str(), -1));
        }
        return list;
    }

    int Add(CRoutesBookmarks& store, const char* name, bool replace = false,
            const qor::IRoutePreferences* preferences = nullptr)
    {
        // Every trip made here has exactly two waypoints, and the tests rely on that when they
        // count rows in Wpts: two such trips give 4 rows.
        const Waypoints list = Points({{48.1, 11.5}, {48.2, 11.6}});
        return store.Add(CString(name, -1), list, preferences, replace);
    }

    std::vector<std::string> Names(CRoutesBookmarks& store)
    {
        // Walks the positions one by one through GetName, so it checks the store's own order and
        // its count together. Each name is copied before the next position is read.
        std::vector<std::string> names;
        for (int i = 0; i < store.GetCount(); ++i)
            names.push_back(Text(store.GetName(i)));
        return names;
    }

    std::unique_ptr<qortest::ScopedFakeSdk> m_Sdk = std::make_unique<qortest::ScopedFakeSdk>();
    std::vector<std::unique_ptr<CRoutesBookmarks>> m_Stores;
};

TEST_F(RouteBookmarksTest, NewStoreCreatesTheTwoTablesWithTheirIndexes)
{
    CRoutesBookmarks* store = Store();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetCount(), 0);
    CString path;
    store->GetFilePath(path);
    EXPECT_EQ(Text(&path), File("trips.db"));
    // SQLite compares names by bytes, so capitals come first and sqlite_autoindex_Trips_1 ends the
    // list. That index comes from the TEXT primary key, which also means that a trip's ROWID is
    // separate from its name.
    const std::vector<std::string> master = Rows(File("trips.db"), "SELECT type, name, tbl_name FROM sqlite_master ORDER BY name");
    EXPECT_EQ(master, (std::vector<std::string>{"table|Trips|Trips", "index|Trips_5|Trips", "table|Wpts|Wpts",
                                                 "index|Wpts_0|Wpts", "index|sqlite_autoindex_Trips_1|Trips"}));
    // The word notnull is an SQL keyword in SQLite, so the column has to be quoted. Name is the
    // only column with a primary key mark, and Track is the only one that may be NULL.
    EXPECT_EQ(Rows(File("trips.db"), "SELECT name, type, \"notnull\", pk FROM pragma_table_info('Trips')"),
              (std::vector<std::string>{"Name|TEXT|1|1", "Type|INTEGER|1|0", "Transport|INTEGER|1|0",
                                        "Avoidance|INTEGER|1|0", "TC|TIME_INT|1|0", "TU|TIME_INT|1|0",
                                        "Flags|BIGINT|1|0", "Track|BLOB|0|0"}));
    EXPECT_EQ(Rows(File("trips.db"), "SELECT name, type, \"notnull\" FROM pragma_table_info('Wpts')"),
              (std::vector<std::string>{"TripId|INTEGER|1", "Pos|INTEGER|1", "Coords|WGS_PT_INT|1", "Info|BLOB|1"}));
}

TEST_F(RouteBookmarksTest, WithoutAFolderTheStoreGoesUnderTheWritableDataFolder)
{
    // Only res and data are made here. The Data/Trips folders below data have to come from the
    // calls that follow.
    std::filesystem::create_directories(File("res"));
    std::filesystem::create_directories(File("data"));
    ASSERT_TRUE(pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(WFile("res").c_str(), false,
                                                                        WFile("data").c_str(), true));
    auto store = std::make_unique<CRoutesBookmarks>();
    ASSERT_EQ(store->Init(CString("trips", -1), CString("", 0)), 0);
    CString path;
    store->GetFilePath(path);
    // canonical resolves links and separators, so two spellings of one path compare equal. It also
    // throws for a path that does not exist, so the comparison proves that the file was created.
    EXPECT_EQ(std::filesystem::canonical(Text(&path)), std::filesystem::canonical(File("data/Data/Trips/trips.db")));
    store.reset();

    // A folder the caller names is used as it is, never created.
    store = std::make_unique<CRoutesBookmarks>();
    // Unlike the default folder, a named one that does not exist makes the open fail with -6.
    EXPECT_EQ(store->Init(CString("trips", -1), CString(File("missing").c_str(), -1)), -6);
    EXPECT_FALSE(std::filesystem::exists(File("missing")));
}

TEST_F(RouteBookmarksTest, InitRefusesNamesThatLeaveTheFolderAndFailedOpens)
{
    // Both kinds of slash, the parent folder and the empty name are refused with -15, which
    // differs from the -6 of a database that cannot be opened.
    for (const char* name : {"../escape", "a/b", "a\\b", "..", ""}) {
        int result = 0;
        EXPECT_EQ(Store(name, &result), nullptr) << name;
        EXPECT_EQ(result, -15) << name;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_Folder), {}), 0) << "nothing opened";

    // A file that is no database stays as it was, and the open is refused.
    Exec(File("x.txt"), "SELECT 1");
    { std::FILE* f = std::fopen(File("bad.db").c_str(), "wb"); std::fputs("not a database at all, not at all", f); std::fclose(f); }
    // Capturing starts after the file is written, so the lines searched below come from the
    // attempt to open it.
    qortest::ScopedCaptureLog log;
    int result = 0;
    EXPECT_EQ(Store("bad", &result), nullptr);
    EXPECT_EQ(result, -6);
    bool logged = false;
    for (const auto& line : log.lines())
        logged |= qortest::LoggedMessage(line) == "<SDK><OpenDB> Error opening trips DB";
    EXPECT_TRUE(logged);
    // 33 is the length of the text written above, since fputs writes no terminator. Another size
    // would mean that the refused open had changed the file.
    EXPECT_EQ(std::filesystem::file_size(File("bad.db")), 33u);
}

TEST_F(RouteBookmarksTest, OldTripsTableGainsFlagsAndTrackAndOldRowsReadDefaults)
{
    // This Trips table ends at TU and has neither Flags nor Track. The row has Type 1, Avoidance 3
    // and a very early update time, so any trip added later sorts before it.
    Exec(File("old.db"),
         "CREATE TABLE Trips(Name TEXT PRIMARY KEY NOT NULL, Type INTEGER NOT NULL, Transport INTEGER NOT NULL,"
         " Avoidance INTEGER NOT NULL, TC TIME_INT NOT NULL, TU TIME_INT NOT NULL);"
         "CREATE TABLE Wpts(TripId INTEGER NOT NULL, Pos INTEGER NOT NULL, Coords WGS_PT_INT NOT NULL, Info BLOB NOT NULL);"
         "INSERT INTO Trips VALUES('Old', 1, 0, 3, 1000, 1000);");
    CRoutesBookmarks* store = Store("old");
    ASSERT_TRUE(store);
    ASSERT_EQ(store->GetCount(), 1);
    // Opening the store has already altered the table: the existing row got 1 for Flags and NULL
    // for Track.
    EXPECT_EQ(Rows(File("old.db"), "SELECT Flags, Track FROM Trips"), (std::vector<std::string>{"1|NULL"}));

    // A new trip with every blob setting away from the defaults is read first.
    qorImpl::CRoutePreferences odd;
    qorImpl::CListImpl<int, int> ranges;
    ranges.AppendItem(600);
    odd.SetRouteRanges(ranges, 50);
    odd.SetAvoidBikingHillFactor(0.9f);
    odd.SetAlternativeRoutesBalancedSorting(false);
    // The new trip has the later update time, so it takes position 0 and the old row moves to
    // position 1.
    ASSERT_EQ(Add(*store, "New", false, &odd), 0);
    ASSERT_EQ(Text(store->GetName(0)), "New");
    EXPECT_EQ(store->GetPreferences(0)->GetRouteRanges().GetCount(), 1);

    // Reading the old row right after the unusual one shows that nothing carries over. Its Track
    // is NULL, so ranges, quality and hill factor must come from the defaults and not from the
    // preferences read before.
    const qor::IRoutePreferences* old = store->GetPreferences(1);
    ASSERT_TRUE(old);
    const qorImpl::CRoutePreferences defaults;
    EXPECT_TRUE(old->GetAlternativeRoutesBalancedSorting()) << "Flags 1";
    EXPECT_EQ(old->GetRouteRanges().GetCount(), 0);
    EXPECT_EQ(old->GetRouteRangesQuality(), defaults.GetRouteRangesQuality());
    EXPECT_FLOAT_EQ(old->GetAvoidBikingHillFactor(), defaults.GetAvoidBikingHillFactor());
    // Avoidance 3 is 1 for ferries plus 2 for motorways.
    EXPECT_TRUE(old->GetAvoidFerries() && old->GetAvoidMotorways());
    EXPECT_EQ(old->GetRouteType(), 1);
}

TEST_F(RouteBookmarksTest, StatementsAreIssuedAsWritten)
{
    // The trace starts before the store exists, so it also holds the statements issued while
    // opening.
    qortest::ScopedSqlTrace trace;
    CRoutesBookmarks* store = Store();
    ASSERT_TRUE(store);
    ASSERT_EQ(Add(*store, "A"), 0);
    store->GetWaypoints(0);
    store->Find(CString("A", -1));
    // The calls are repeated after changing the order because reading a position, finding a name
    // and iterating use a different statement for each sort order.
    store->SetSortOrder(qor::ERouteBookmarksSortOrder_Name);
    store->GetName(0);
    store->Find(CString("A", -1));
    store->Iterate([](const qor::IString&, const qor::IList<qor::ILandmark>&, const qor::IRoutePreferences&,
                      const qor::ITime&) { return true; });
    store->SetSortOrder(qor::ERouteBookmarksSortOrder_Date);
    store->Iterate([](const qor::IString&, const qor::IList<qor::ILandmark>&, const qor::IRoutePreferences&,
                      const qor::ITime&) { return true; });
    ASSERT_EQ(store->RemoveItem(0), 0);
    // The texts go into a set, so a count of 1 below means that a statement was issued at least
    // once, not exactly once.
    const std::set<std::string> texts(trace.texts().begin(), trace.texts().end());
    // Texts must match to the character, runs of spaces included. The two statements for Find
    // count the trips ahead of the named one and add 1: with two newer trips the query gives 3,
    // and Find answers position 2. Ties in TU put the higher row id first. The deletions name row
    // 1 because the only trip of a new table has that id.
    for (const char* expected : {
             "SELECT ROWID, * FROM Trips ORDER BY TU DESC LIMIT 1 OFFSET ?1",
             "SELECT ROWID, * FROM Trips ORDER BY Name LIMIT 1 OFFSET ?1",
             "SELECT (SELECT COUNT(*) FROM Trips WHERE TU > t.TU) + (SELECT COUNT(*) FROM Trips WHERE TU = t.TU AND "
             "ROWID > t.ROWID) + 1 FROM Trips t WHERE Name = ?1",
             "SELECT (SELECT COUNT(*) FROM Trips WHERE Name < t.Name) + (SELECT COUNT(*) FROM Trips WHERE Name = "
             "t.Name AND ROWID < t.ROWID) + 1 FROM Trips t WHERE Name = ?1",
             "SELECT Coords, Info FROM Wpts WHERE TripId = ?1 ORDER BY Pos",
             "SELECT Name, Type, Transport, Avoidance, TU, Flags, Track, Coords, Info FROM Trips LEFT JOIN Wpts ON "
             "Trips.ROWID == TripId          ORDER BY Name",
             "SELECT Name, Type, Transport, Avoidance, TU, Flags, Track, Coords, Info FROM Trips LEFT JOIN Wpts ON "
             "Trips.ROWID == TripId          ORDER BY TU DESC",
             "DELETE FROM Wpts WHERE TripId = 1",
             "DELETE FROM Trips WHERE ROWID = 1",
         })
        EXPECT_EQ(texts.count(expected), 1u) << expected;
}

TEST_F(RouteBookmarksTest, AddRefusesEmptyAndTakenNamesAndReplacesOnAsk)
{
    CRoutesBookmarks* store = Store();
    ASSERT_TRUE(store);
    const Waypoints none;
    // The empty name is the reason for the refusal. An empty waypoint list alone is accepted by
    // Add, as the iteration test shows with its trip "c".
    EXPECT_EQ(store->Add(CString("", -1), none, nullptr, false), -15);
    ASSERT_EQ(Add(*store, "Home"), 0);
    ASSERT_EQ(Add(*store, "Work"), 0);
    {
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(Add(*store, "Home"), -1);
        bool logged = false;
        // rfind with position 0 matches only at the start of the line, so the error text after the
        // bracket is left open.
        for (const auto& line : log.lines())
            logged |= qortest::LoggedMessage(line).rfind("<SDK><InsertTrip> Error inserting trip Home ( ", 0) == 0;
        EXPECT_TRUE(logged);
    }
    EXPECT_EQ(store->GetCount(), 2);

    const qorImpl::CRoutePreferences defaults;
    qorImpl::CRoutePreferences truck;
    truck.SetTransportMode(qor::ERouteTransportMode_Truck);
    const Waypoints three = Points({{1, 2}, {3, 4}, {5, 6}});
    // With replace set, the taken name is no error: the trip gets the new waypoints and
    // preferences, and the count stays at 2.
    ASSERT_EQ(store->Add(CString("Home", -1), three, &truck, true), 0);
    EXPECT_EQ(store->GetCount(), 2);
    EXPECT_EQ(Rows(File("trips.db"), "SELECT COUNT(*) FROM Trips WHERE Name = 'Home'"), (std::vector<std::string>{"1"}));
    // Three waypoints of the new Home and two of Work make 5. Rows left over from the first Home
    // would make it 7.
    EXPECT_EQ(Rows(File("trips.db"), "SELECT COUNT(*) FROM Wpts"), (std::vector<std::string>{"5"})) << "old waypoints gone";
    // The position is looked up because the order goes by update time, and these trips are added
    // without pauses, so their times may tie.
    const int at = store->Find(CString("Home", -1));
    ASSERT_GE(at, 0);
    EXPECT_EQ(store->GetPreferences(at)->GetTransportMode(), qor::ERouteTransportMode_Truck);
    EXPECT_EQ(store->GetWaypoints(at)->GetCount(), 3);
}

TEST_F(RouteBookmarksTest, StoredWaypointsTakeTheFormattedName)
{
    CRoutesBookmarks* store = Store();
    ASSERT_TRUE(store);
    std::vector<bool> completed;
    // Stands in for the formatter that names a waypoint when it is stored, and records the flag it
    // was called with.
    CRoutesBookmarks::TWaypointNameSeam::SetMaker([&](const qor::ILandmark& w, bool complete) {
        completed.push_back(complete);
        return pz::StringW((u"formatted " + w.GetName().ConvertToString16(0, -1)).c_str());
    });
    const int added = Add(*store, "a");
    // The maker holds a reference to a local vector and is set through a static function. It is
    // taken out before the ASSERT, which could otherwise leave the test with the maker still in
    // place.
    CRoutesBookmarks::TWaypointNameSeam::RemoveMaker();
    ASSERT_EQ(added, 0);
    // One call for each of the two waypoints, both asking for the complete name.
    EXPECT_EQ(completed, (std::vector<bool>{true, true}));
    const qor::IList<qor::ILandmark>* waypoints = store->GetWaypoints(0);
    ASSERT_TRUE(waypoints);
    EXPECT_EQ(Text(&waypoints->GetItem(1)->GetName()), "formatted wp1");
}

TEST_F(RouteBookmarksTest, SortOrdersAndFindAgree)
{
    CRoutesBookmarks* store = Store();
    ASSERT_TRUE(store);
    for (const char* name : {"alpha", "Zeta", "mid"}) {
        ASSERT_EQ(Add(*store, name), 0);
        // The pause separates the update times, so that newest first has one possible answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(Names(*store), (std::vector<std::string>{"mid", "Zeta", "alpha"})) << "newest first";
    EXPECT_EQ(store->Find(CString("alpha", -1)), 2);
    ASSERT_TRUE(store->SetSortOrder(qor::ERouteBookmarksSortOrder_Name));
    // Capital Z is 0x5A and small a is 0x61, so Zeta comes before alpha. An order that ignored
    // case would put it last.
    EXPECT_EQ(Names(*store), (std::vector<std::string>{"Zeta", "alpha", "mid"})) << "byte-wise";
    EXPECT_EQ(store->Find(CString("alpha", -1)), 1);
    EXPECT_EQ(store->Find(CString("nobody", -1)), -11);

    // A failing statement: the table went behind the store's back.
    Exec(File("trips.db"), "DROP TABLE Trips");
    qortest::ScopedCaptureLog log;
    // A statement that fails answers -21 and is logged, so callers can tell it from -11, the
    // answer for a name that is not there.
    EXPECT_EQ(store->Find(CString("alpha", -1)), -21);
    bool logged = false;
    for (const auto& line : log.lines())
        logged |= qortest::LoggedMessage(line).rfind("<SDK><Find> Error finding route stats: ", 0) == 0;
    EXPECT_TRUE(logged);
}

// A store file as the store has always written it, filled through the bare interface: count
// trips whose update times come in runs of ties, names that share prefixes, case and bytes, and
// every third trip deleted again so that the row ids have holes.
void WriteTiedStore(const std::string& file, int count)
{
    std::string sql =
        "CREATE TABLE IF NOT EXISTS Trips(Name TEXT PRIMARY KEY NOT NULL,Type INTEGER NOT NULL,Transport INTEGER NOT "
        "NULL,Avoidance INTEGER NOT NULL,TC TIME_INT NOT NULL,TU TIME_INT NOT NULL,Flags BIGINT NOT NULL,Track BLOB); "
        "CREATE INDEX IF NOT EXISTS Trips_5 ON Trips(TU);"
        "CREATE TABLE IF NOT EXISTS Wpts(TripId INTEGER NOT NULL,Pos INTEGER NOT NULL,Coords WGS_PT_INT NOT NULL,"
        "Info BLOB NOT NULL); CREATE INDEX IF NOT EXISTS Wpts_0 ON Wpts(TripId); BEGIN;";
    // The stems make neighbours that a careless comparison would mix up: upper and lower case, a
    // trailing space, one name starting another, a number sign and a letter of two UTF-8 bytes.
    const char* stems[] = {"a", "A", "a ", "ab", "a#1", "\xc3\xa9", "b", "Z"};
    // Half as many again are inserted because a third is deleted below. For a count of 9, 13 trips
    // go in, row ids 3, 6, 9 and 12 go out, and 9 stay.
    for (int i = 0; i < count + count / 2; ++i) {
        // Ties of 1 to 5 trips, and times not in row-id order.
        const long long tu = 1000000 + ((i * 7919) % (count + 3)) / 5;
        // The stem changes with each trip and the number with every eighth, so names stay unique:
        // trip 0 is "a0", trip 1 "A0" and trip 8 "a1". With a count of 9 the first four times end
        // in 0, 2, 2 and 1.
        sql += "INSERT INTO Trips VALUES('" + std::string(stems[i % 8]) + std::to_string(i / 8) + "',0,0,0,1," +
               std::to_string(tu) + ",1,NULL);";
    }
    // Row ids start at 1 and follow the insertion order, so this removes every third trip. All of
    // it runs in one transaction, which spares SQLite a commit for each insert.
    sql += "DELETE FROM Trips WHERE ROWID % 3 = 0; COMMIT;";
    Exec(file, sql.c_str());
}

// The list and the positions of names as the store's earlier statements answered them: every
// position skipped to from the start, every name placed by a window over the whole table.
struct TListOracle {
    // Trip names in list order, where the index is the position that GetName takes.
    std::vector<std::string> names;
    // Each name with its position counted from 0, to compare with what Find answers.
    std::map<std::string, int> positions;
};

TListOracle OldAnswers(const std::string& file, bool byName)
{
    TListOracle oracle;
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* at = nullptr;
    sqlite3_stmt* all = nullptr;
    // SQL leaves the order of equal TU values open. Read backwards, the index on TU gives the
    // higher row id first. For a count of 9 the row ids come out as 2, then 8, 7, 5, 4, then 13,
    // 11, 10, 1.
    sqlite3_prepare_v2(db, byName ? "SELECT ROWID, * FROM Trips ORDER BY Name LIMIT 1 OFFSET ?1"
                                  : "SELECT ROWID, * FROM Trips ORDER BY TU DESC LIMIT 1 OFFSET ?1",
                       -1, &at, nullptr);
    sqlite3_prepare_v2(db, byName ? "SELECT Name, rn FROM ( SELECT Name, row_number() OVER ( ORDER BY Name ) rn FROM Trips )"
                                  : "SELECT Name, rn FROM ( SELECT Name, row_number() OVER ( ORDER BY TU DESC ) rn FROM Trips )",
                       -1, &all, nullptr);
    // The loop has no count to go by: the first offset without a row ends it, so the number of
    // names is an independent check on GetCount.
    for (int i = 0;; ++i) {
        sqlite3_bind_int(at, 1, i);
        if (sqlite3_step(at) != SQLITE_ROW)
            break;
        oracle.names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(at, 1)));
        // SQLite refuses to bind a new offset to a statement that has been stepped and not reset.
        sqlite3_reset(at);
    }
    // row_number counts from 1 and the store's positions from 0, hence the subtraction.
    while (sqlite3_step(all) == SQLITE_ROW)
        oracle.positions[reinterpret_cast<const char*>(sqlite3_column_text(all, 0))] = sqlite3_column_int(all, 1) - 1;
    sqlite3_finalize(at);
    sqlite3_finalize(all);
    sqlite3_close(db);
    return oracle;
}

TEST_F(RouteBookmarksTest, ListAndFindAnswerAsTheWholeTableQueriesDidOverAnyStore)
{
    // The counts cover the empty store, the smallest lists where first, middle and last coincide,
    // and one long enough to hold many runs of ties.
    for (const int count : {0, 1, 2, 3, 9, 40, 301}) {
        const std::string name = "tied" + std::to_string(count);
        WriteTiedStore(File(name + ".db"), count);
        CRoutesBookmarks* store = Store(name);
        ASSERT_TRUE(store);
        const int n = store->GetCount();
        for (const bool byName : {false, true}) {
            SCOPED_TRACE("count " + std::to_string(count) + (byName ? " by name" : " by date"));
            ASSERT_TRUE(store->SetSortOrder(byName ? qor::ERouteBookmarksSortOrder_Name
                                                   : qor::ERouteBookmarksSortOrder_Date));
            const TListOracle old = OldAnswers(File(name + ".db"), byName);
            // This has to be an ASSERT, since the walk below indexes old.names with positions up
            // to n - 1.
            ASSERT_EQ(static_cast<int>(old.names.size()), n);
            EXPECT_EQ(Names(*store), old.names) << "forwards";
            std::vector<std::string> backwards;
            // Reading from the end catches an answer that is right only when positions are asked
            // for in rising order.
            for (int i = n - 1; i >= 0; --i)
                backwards.push_back(Text(store->GetName(i)));
            EXPECT_EQ(std::vector<std::string>(old.names.rbegin(), old.names.rend()), backwards);
            // Jumps, steps both ways, the ends and past them, in one walk.
            for (const int i : {n - 1, n, n + 1, n - 1, 0, -1, 0, 1, n / 2, n / 2 - 1, n / 2, n / 2 + 1, n, n - 1})
                EXPECT_EQ(Text(store->GetName(i)), i >= 0 && i < n ? old.names[i] : std::string("<null>")) << i;
            for (const auto& entry : old.positions)
                EXPECT_EQ(store->Find(CString(entry.first.c_str(), -1)), entry.second) << entry.first;
            // None of these names is written by the helper, though "a" starts many of them and "a0
            // " is a stored name with a space added. Find has to match whole names, not beginnings
            // or trimmed texts.
            for (const char* missing : {"", "a", "a0 ", "zzz"})
                EXPECT_EQ(store->Find(CString(missing, -1)), old.positions.count(missing) ? old.positions.at(missing) : -11)
                    << missing;
        }
        // A deletion in the middle of a walk moves the later trips up by one.
        if (n >= 3) {
            // The order is still by name here, from the last round of the loop above.
            const std::vector<std::string> before = Names(*store);
            // Position 1 is read just before it is removed, so a record kept from that read would
            // show up in the next GetName(1).
            ASSERT_EQ(Text(store->GetName(1)), before[1]);
            ASSERT_EQ(store->RemoveItem(1), 0);
            std::vector<std::string> after = before;
            after.erase(after.begin() + 1);
            EXPECT_EQ(Text(store->GetName(1)), after[1]);
            EXPECT_EQ(Names(*store), after);
            // After the removal n - 1 trips are left, so the last one stands at n - 2.
            EXPECT_EQ(store->Find(CString(after.back().c_str(), -1)), n - 2);
        }
    }
}

TEST_F(RouteBookmarksTest, UpdateReinsertsAtTheFrontAndAFailedOneChangesNothing)
{
    CRoutesBookmarks* store = Store();
    ASSERT_TRUE(store);
    for (const char* name : {"t0", "t1", "t2", "t3"}) {
        ASSERT_EQ(Add(*store, name), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Newest first puts t3 at position 0 and t0, the oldest, at 3.
    ASSERT_EQ(Text(store->GetName(3)), "t0");
    const std::vector<std::string> before = Rows(File("trips.db"), "SELECT ROWID, TC FROM Trips WHERE Name = 't0'");
    // Null for the name, the waypoints and the preferences means that each is kept. Only the
    // update time moves on, which brings the trip to the front.
    ASSERT_EQ(store->Update(3, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(store->GetCount(), 4);
    EXPECT_EQ(Text(store->GetName(0)), "t0");
    EXPECT_EQ(store->GetWaypoints(0)->GetCount(), 2) << "the stored waypoints kept";
    const std::vector<std::string> after = Rows(File("trips.db"), "SELECT ROWID, TC FROM Trips WHERE Name = 't0'");
    // Checked with ASSERT because the next lines read after[0].
    ASSERT_EQ(after.size(), 1u);
    // The trip is deleted and inserted again: row 1 goes, rows 2 to 4 remain, and SQLite hands out
    // the next id after the highest, 5. A row id therefore does not identify a trip across an
    // update.
    EXPECT_NE(after[0], before[0]) << "a new row id";
    // Each row reads as the row id, a bar and TC, so comparing from the bar onwards leaves the
    // changed id out.
    EXPECT_EQ(after[0].substr(after[0].find('|')), before[0].substr(before[0].find('|'))) << "same creation time";

    const Waypoints empty;
    const CString blank("", -1), taken("t1", -1);
    // An empty list is not the same as null: null keeps the stored waypoints, while an empty list
    // is refused, as is a blank name.
    EXPECT_EQ(store->Update(0, nullptr, &empty, nullptr), -15);
    EXPECT_EQ(store->Update(0, &blank, nullptr, nullptr), -15);
    // Four trips fill the positions 0 to 3, so 4 is the first one without a trip.
    EXPECT_EQ(store->Update(4, nullptr, nullptr, nullptr), -11);

    // The inner insert fails on a taken name: the deletion before it is rolled back, and the
    // count stays with the rows.
    const std::vector<std::string> rows = Rows(File("trips.db"), "SELECT ROWID, Name FROM Trips ORDER BY ROWID");
    EXPECT_EQ(store->Update(0, &taken, nullptr, nullptr), -1);
    EXPECT_EQ(Rows(File("trips.db"), "SELECT ROWID, Name FROM Trips ORDER BY ROWID"), rows);
    EXPECT_EQ(store->GetCount(), 4);
    // The order is unchanged too, so the failed update did not leave a new update time behind.
    EXPECT_EQ(Names(*store), (std::vector<std::string>{"t0", "t3", "t2", "t1"}));
}

TEST_F(RouteBookmarksTest, RemovalsAndPositionsWithoutATrip)
{
    CRoutesBookmarks* store = Store();
    ASSERT_TRUE(store);
    ASSERT_EQ(Add(*store, "a"), 0);
    ASSERT_EQ(Add(*store, "b"), 0);
    // For two trips, one position past the end and one before the start are both refused with -1,
    // not with the -11 that Update and Export give.
    EXPECT_EQ(store->RemoveItem(2), -1);
    EXPECT_EQ(store->RemoveItem(-1), -1);
    ASSERT_EQ(store->RemoveItem(1), 0);
    EXPECT_EQ(store->GetCount(), 1);
    // The two rows left belong to the remaining trip, so the removal took the other trip's
    // waypoints with it.
    EXPECT_EQ(Rows(File("trips.db"), "SELECT COUNT(*) FROM Wpts"), (std::vector<std::string>{"2"}));
    // Reads a record first, so that the null answers after RemoveAll show that a record read
    // earlier is dropped as well.
    ASSERT_TRUE(store->GetName(0));
    store->RemoveAll();
    EXPECT_EQ(store->GetCount(), 0);
    EXPECT_EQ(store->GetName(0), nullptr);
    EXPECT_EQ(store->GetPreferences(0), nullptr);
    EXPECT_EQ(store->GetWaypoints(0), nullptr);
    EXPECT_EQ(store->GetTimestamp(0), nullptr);
    EXPECT_EQ(Rows(File("trips.db"), "SELECT COUNT(*) FROM Wpts"), (std::vector<std::string>{"0"}));
}

TEST_F(RouteBookmarksTest, IterateReportsEveryTripWithItsWaypointsInOrder)
{
    CRoutesBookmarks* store = Store();
    ASSERT_TRUE(store);
    // An empty callback is refused with false before anything is reported.
    EXPECT_FALSE(store->Iterate(nullptr));
    const Waypoints three = Points({{1, 2}, {3, 4}, {5, 6}});
    ASSERT_EQ(store->Add(CString("b", -1), three, nullptr, false), 0);
    // A trip without waypoints still gets a row from the LEFT JOIN, with NULL in the waypoint
    // columns. It must be reported with an empty list and not with one blank waypoint.
    ASSERT_EQ(store->Add(CString("c", -1), Waypoints(), nullptr, false), 0);
    ASSERT_TRUE(store->SetSortOrder(qor::ERouteBookmarksSortOrder_Name));
    std::vector<std::string> seen;
    ASSERT_TRUE(store->Iterate([&](const qor::IString& name, const qor::IList<qor::ILandmark>& waypoints,
                                   const qor::IRoutePreferences&, const qor::ITime& updated) {
        // Each trip becomes one line of names and whole degrees of latitude, so a waypoint that is
        // out of order or given to the wrong trip changes the text.
        std::string line = name.ConvertToString(0, -1) + ":";
        for (int i = 0; i < waypoints.GetCount(); ++i) {
            const qorImpl::CCoordinates c(waypoints.GetItem(i)->GetCoordinates());
            line += " " + Text(&waypoints.GetItem(i)->GetName()) + "@" + std::to_string(int(c.GetLatitude()));
        }
        EXPECT_TRUE(updated.IsValid());
        seen.push_back(line);
        // Both trips are reported although the callback answers false for the first.
        return false; // not consulted
    }));
    EXPECT_EQ(seen, (std::vector<std::string>{"b: wp0@1 wp1@3 wp2@5", "c:"}));
    EXPECT_EQ(Text(store->GetName(0)), "b") << "the record reads again after iterating";
}

TEST_F(RouteBookmarksTest, AutoDeleteRemovesTheFileWithTheStore)
{
    // The test owns this store itself instead of using Store, because it has to destroy it before
    // looking for the file.
    auto store = std::make_unique<CRoutesBookmarks>();
    ASSERT_EQ(store->Init(CString("temp", -1), CString(m_Folder.c_str(), -1)), 0);
    EXPECT_FALSE(store->GetAutoDelete());
    store->SetAutoDelete(true);
    EXPECT_TRUE(store->GetAutoDelete());
    // No SDK of the engine runs here: Release leaves the store alone.
    store->Release();
    EXPECT_EQ(store->GetCount(), 0);
    // The file goes when the store is destroyed, not when the flag is set.
    store.reset();
    EXPECT_FALSE(std::filesystem::exists(File("temp.db")));

    store = std::make_unique<CRoutesBookmarks>();
    ASSERT_EQ(store->Init(CString("kept", -1), CString(m_Folder.c_str(), -1)), 0);
    store->SetAutoDelete(true);
    // Taking the flag back cancels the deletion, so the file outlives the store.
    store->SetAutoDelete(false);
    EXPECT_FALSE(store->GetAutoDelete());
    store.reset();
    EXPECT_TRUE(std::filesystem::exists(File("kept.db")));

    qortest::ScopedCaptureLog log;
    {
        // The object tries to delete its file when the scope ends. The file was never there, so
        // the attempt fails and is only logged, which suits a destructor.
        CRoutesBookmarks::TAutoDelete gone(pz::StringW(qortest::SqlTest::WFile("missing/none.db").c_str()));
    }
    bool logged = false;
    for (const auto& line : log.lines())
        logged |= qortest::LoggedMessage(line).rfind("<SDK><~TAutoDelete> Failed to delete db ", 0) == 0;
    EXPECT_TRUE(logged);
}

// ---- Record codec ---------------------------------------------------------------------------

class RouteBookmarkCodec : public qortest::PlatformTest {};

TEST_F(RouteBookmarkCodec, AvoidanceAndOptionBits)
{
    struct Case {
        // Traffic avoidance is not stored as a number: value 1 sets bit 3 and value 2 sets bit 6.
        // The turn-around state is a number shifted up by 7, so 1 gives 128 and 2 gives 256.
        int traffic;
        unsigned turnAround;
        uint32 bits;
    } cases[] = {{0, 0, 0}, {1, 0, 1u << 3}, {2, 0, 1u << 6}, {0, 1, 1u << 7}, {0, 2, 2u << 7}};
    for (const Case& c : cases) {
        qorImpl::CRoutePreferences p;
        p.SetAvoidTraffic(static_cast<qor::ETrafficAvoidance>(c.traffic));
        p.SetAvoidTurnAroundInstructionState(c.turnAround);
        EXPECT_EQ(TRecord::AvoidanceBits(p), c.bits) << c.traffic << " " << c.turnAround;
    }
    qorImpl::CRoutePreferences p;
    p.SetAvoidFerries(true);
    p.SetAvoidCarpoolLanes(true);
    // Ferries give 1 and carpool lanes 32, together 33.
    EXPECT_EQ(TRecord::AvoidanceBits(p), 1u | 32u);
    p.SetAlternativeRoutesBalancedSorting(false);
    p.SetEmergencyVehicleMode(true, 0);
    p.SetAccurateTrackMatch(false);
    // Exactly the bits 4 and 8 are set, 12 in all. Bit 0 is clear because balanced sorting was
    // turned off.
    EXPECT_EQ(TRecord::OptionBits(p), 4u | 8u);
}

TEST_F(RouteBookmarkCodec, CoordinatesRoundHalfAwayFromZeroAndKeepTheirSigns)
{
    struct Case {
        // Coordinates keep five decimals. -33.123456 becomes -3312345.6 steps and rounds to
        // -3312346; 48.000005 lies on a half and goes up to 48.00001, and -0.000005 goes away from
        // zero to -0.00001.
        double latitude, longitude, readLatitude, readLongitude;
    } cases[] = {{-33.123456, 151.2093, -33.12346, 151.2093},
                 {48.000005, -0.000005, 48.00001, -0.00001},
                 {-90.0, -180.0, -90.0, -180.0}};
    for (const Case& c : cases) {
        double latitude = 0, longitude = 0;
        TRecord::UnpackCoordinates(TRecord::PackCoordinates(c.latitude, c.longitude), latitude, longitude);
        EXPECT_DOUBLE_EQ(latitude, c.readLatitude);
        EXPECT_DOUBLE_EQ(longitude, c.readLongitude);
    }
}

TEST_F(RouteBookmarkCodec, RouteBinaryDataRoundTripsAndMendsOnlyTheCodesLowByte)
{
    qorImpl::CRoutePreferences p;
    qorImpl::CListImpl<int, int> ranges;
    // A negative range checks that the sign survives the encoding.
    ranges.AppendItem(-5);
    ranges.AppendItem(1200);
    p.SetRouteRanges(ranges, 70);
    p.SetBikeProfile(qor::EBikeProfile(2), qor::ElectricBikeProfile{1, 20.f, 80.f, 3.f, 4.f});
    qor::TruckProfile truck;
    // The code has bits above its low byte, so the checks below can show which part is taken over.
    truck.vehicleCode = 0x1234;
    truck.mass = 7500;
    truck.maxSpeed = 22.5;
    p.SetTruckProfile(truck);
    qor::CarProfile car;
    car.vehicleCode = 0x0203;
    car.mass = 1400;
    p.SetCarProfile(car);
    p.SetEmergencyVehicleMode(false, 3);
    p.SetDepartureHeading(90.0, 10.0);
    pz::BinMem blob;
    ASSERT_TRUE(TRecord::EncodeRouteBinaryData(blob, p));
    // Encoding leaves the stream at its end, so it has to be rewound before it is decoded.
    ASSERT_TRUE(blob.SeekStart());
    qorImpl::CRoutePreferences q;
    ASSERT_TRUE(TRecord::DecodeRouteBinaryData(blob, q));
    ASSERT_EQ(q.GetRouteRanges().GetCount(), 2);
    EXPECT_EQ(*q.GetRouteRanges().GetItem(0), -5);
    EXPECT_EQ(*q.GetRouteRanges().GetItem(1), 1200);
    EXPECT_EQ(q.GetRouteRangesQuality(), 70u);
    EXPECT_EQ(q.GetBikeProfile(), 2u);
    EXPECT_FLOAT_EQ(q.GetEBikeProfile().bikerMass, 80.f);
    EXPECT_EQ(q.GetTruckProfile().mass, 7500);
    EXPECT_DOUBLE_EQ(q.GetTruckProfile().maxSpeed, 22.5);
    const qorImpl::CRoutePreferences defaults;
    // Only the low byte 0x34 of 0x1234 is taken from the data, and the higher bits come from the
    // defaults. The car's 0x0203 gives 0x03 in the same way.
    EXPECT_EQ(q.GetTruckProfile().vehicleCode, (defaults.GetTruckProfile().vehicleCode & ~0xFF) | 0x34);
    EXPECT_EQ(q.GetCarProfile().vehicleCode, (defaults.GetCarProfile().vehicleCode & ~0xFF) | 0x03);
    EXPECT_EQ(q.GetCarProfile().mass, 1400);
    EXPECT_EQ(q.GetEmergencyVehicleExtraFreedomLevels(), 3u);
    EXPECT_DOUBLE_EQ(q.GetDepartureHeading().first, 90.0);

    // No ranges: no field 0, the quality kept.
    qorImpl::CRoutePreferences plain;
    plain.SetRouteRanges(qorImpl::CListImpl<int, int>(), 40);
    pz::BinMem second;
    ASSERT_TRUE(TRecord::EncodeRouteBinaryData(second, plain));
    ASSERT_GT(second.GetSize(), 2);
    EXPECT_NE(second.GetBuffer()[1], 0x02) << "the first key after the start is not field 0";
    second.SeekStart();
    // Decodes into q, which still holds the two ranges from before. The empty list below therefore
    // shows that absent ranges clear old ones.
    ASSERT_TRUE(TRecord::DecodeRouteBinaryData(second, q));
    EXPECT_EQ(q.GetRouteRanges().GetCount(), 0);
    EXPECT_EQ(q.GetRouteRangesQuality(), 40u);

    // A struct that does not decode applies nothing.
    const unsigned char junk[] = {0x03, 0x0A, 0xFF};
    pz::BinMem bad(const_cast<unsigned char*>(junk), sizeof junk, false);
    EXPECT_FALSE(TRecord::DecodeRouteBinaryData(bad, q));
    // q still has the quality of the previous decode, so the failed one did not write part of its
    // settings.
    EXPECT_EQ(q.GetRouteRangesQuality(), 40u);
}

TEST_F(RouteBookmarkCodec, LandmarkInfoWritesTenStringsAndReadsShortStreamsSafely)
{
    TLmkInfo info;
    // Eight address fields of one letter each, which with the description and the name make the
    // ten strings.
    for (unsigned i = 0; i < TLmkInfo::kAddressFields; ++i)
        info.m_address[i] = pz::StringW(u"f");
    info.m_description = pz::StringW(u"desc");
    info.m_name = pz::StringW(u"Stra\u00dfe");
    pz::BinMem out;
    ASSERT_TRUE(TRecord::WriteLmkInfo(out, info));
    // Ten counts of 4 bytes, eight single letters, 4 bytes for "desc" and 7 for the name, whose
    // sharp s takes two bytes in UTF-8: 59 in all.
    EXPECT_EQ(out.GetSize(), 10 * 4 + 8 * 1 + 4 + 7) << "ten counted UTF-8 strings, no buffer";
    TLmkInfo back;
    // No rewind is needed between writing and reading, unlike with the route data above.
    TRecord::ReadLmkInfo(out, back);
    EXPECT_FALSE(back.m_hasBuffer);
    EXPECT_EQ(W(back.m_name), W(info.m_name));

    info.m_hasBuffer = true;
    info.m_buffer = {1, 2, 3};
    ASSERT_TRUE(TRecord::WriteLmkInfo(out, info));
    // The 59 bytes from before, a count of 4 and the 3 bytes of the buffer make 66.
    EXPECT_EQ(out.GetSize(), 10 * 4 + 8 + 4 + 7 + 4 + 3) << "written over an emptied stream";
    TRecord::ReadLmkInfo(out, back);
    EXPECT_TRUE(back.m_hasBuffer);
    EXPECT_EQ(std::vector<uint8>(back.m_buffer.begin(), back.m_buffer.end()), (std::vector<uint8>{1, 2, 3}));

    // Ends after the street name (seventh string): district, description and name stay.
    TLmkInfo kept;
    kept.m_address[7] = pz::StringW(u"district");
    kept.m_description = pz::StringW(u"old");
    kept.m_name = pz::StringW(u"name");
    // Each address string takes 5 bytes, a count of 4 and one letter, so 35 bytes end exactly
    // after the seventh.
    pz::BinMem shortInfo(const_cast<unsigned char*>(out.GetBuffer()), 7 * 5, false);
    TRecord::ReadLmkInfo(shortInfo, kept);
    // Index 6 is the last field that was read. Fields beyond the end of the stream keep what the
    // caller had put in them.
    EXPECT_EQ(W(kept.m_address[6]), std::u16string(u"f"));
    EXPECT_EQ(W(kept.m_address[7]), std::u16string(u"district"));
    EXPECT_EQ(W(kept.m_description), std::u16string(u"old"));
    EXPECT_EQ(W(kept.m_name), std::u16string(u"name"));

    // A buffer length far beyond the bytes left: a short read, nothing allocated for it.
    std::vector<unsigned char> bytes(out.GetBuffer(), out.GetBuffer() + out.GetSize() - 7);
    // These bytes take the place of the buffer's count and its 3 bytes, 7 together, which were
    // left out of the copy.
    for (unsigned char b : {0xF0, 0xFF, 0xFF, 0xFF, 0x01})
        bytes.push_back(b);
    pz::BinMem huge(bytes.data(), bytes.size(), false);
    TRecord::ReadLmkInfo(huge, back);
    // The buffer is marked as present but comes out empty. The 3 bytes that back held from the
    // earlier read are gone too.
    EXPECT_TRUE(back.m_hasBuffer);
    EXPECT_TRUE(back.m_buffer.empty());
}

// ---- Names, import and export -----------------------------------------------------------------

TEST_F(RouteBookmarksTest, UniqueNamesCountOnFromTheTakenOne)
{
    CRoutesBookmarks* store = Store();
    ASSERT_TRUE(store);
    for (const char* name : {"Home", "Home#3", "Home#4"})
        ASSERT_EQ(Add(*store, name), 0);
    const qorImpl::CRoutePreferences p;
    const Waypoints w = Points({{1, 1}});
    const pz::Time now;
    // The number of the taken name is the starting point: from 3 the search passes the taken 4 and
    // stops at Home#5. A name without a number starts at 1, so Home becomes Home#1.
    ASSERT_TRUE(store->InsertTripWithProperName(CString("Home#3", -1), w, p, now));
    ASSERT_TRUE(store->InsertTripWithProperName(CString("Home", -1), w, p, now));
    EXPECT_GE(store->Find(CString("Home#5", -1)), 0);
    EXPECT_GE(store->Find(CString("Home#1", -1)), 0);

    // The space after the number sign does not keep 12 from being read as the copy's number. The
    // new name is written without it.
    ASSERT_EQ(Add(*store, "Trip# 12"), 0);
    ASSERT_TRUE(store->InsertTripWithProperName(CString("Trip# 12", -1), w, p, now));
    EXPECT_GE(store->Find(CString("Trip#13", -1)), 0) << "base Trip, number 12";
    ASSERT_EQ(Add(*store, "Big#100"), 0);
    ASSERT_TRUE(store->InsertTripWithProperName(CString("Big#100", -1), w, p, now));
    EXPECT_GE(store->Find(CString("Big#100#1", -1)), 0) << "100 is no number of a copy";

    ASSERT_EQ(Add(*store, "Full"), 0);
    // Takes Full#1 to Full#100 as well, which leaves no number for another copy. The insert then
    // gives up with false and adds nothing.
    for (int i = 1; i <= 100; ++i)
        ASSERT_EQ(Add(*store, ("Full#" + std::to_string(i)).c_str()), 0);
    const int count = store->GetCount();
    EXPECT_FALSE(store->InsertTripWithProperName(CString("Full", -1), w, p, now));
    EXPECT_EQ(store->GetCount(), count);
}

TEST_F(RouteBookmarksTest, BaseUniqueNameAppendsTaggedPositions)
{
    const Waypoints w = Points({{48.1, 11.5}, {-1, 2}});
    CString out("x", -1);
    CRoutesBookmarks::GetBaseUniqueName(w, out);
    // The tags are appended to what the string already held. Degrees are scaled by 100000, and a
    // negative value is printed as an unsigned 32-bit number: -1 becomes -100000, which reads
    // 4294867296.
    EXPECT_EQ(Text(&out), "x<wpt_01>4810000_1150000</wpt><wpt_02>4294867296_200000</wpt>");
}

TEST_F(RouteBookmarksTest, ExportWritesAOneTripDatabase)
{
    CRoutesBookmarks* store = Store();
    ASSERT_TRUE(store);
    ASSERT_EQ(Add(*store, "a"), 0);
    ASSERT_EQ(Add(*store, "b"), 0);
    const CString target(File("out.db").c_str(), -1);
    // Two trips fill the positions 0 and 1, so 2 names no trip.
    EXPECT_EQ(store->Export(2, target), -11);
    { std::FILE* f = std::fopen(File("out.db").c_str(), "wb"); std::fputs("old content", f); std::fclose(f); }
    // The target already holds text that is no database. Export replaces it instead of trying to
    // open it as one.
    ASSERT_EQ(store->Export(1, target), 0);
    EXPECT_EQ(Rows(File("out.db"), "SELECT Name FROM Trips"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(Rows(File("out.db"), "SELECT COUNT(*) FROM Wpts"), (std::vector<std::string>{"2"}));

    CString own;
    store->GetFilePath(own);
    // Exporting onto the store's own file would overwrite the trips being read, so it is refused,
    // and both trips are still there afterwards.
    EXPECT_EQ(store->Export(0, own), -6);
    EXPECT_EQ(store->GetCount(), 2);
    EXPECT_EQ(Rows(File("trips.db"), "SELECT COUNT(*) FROM Trips"), (std::vector<std::string>{"2"}));

    // A folder that does not exist: nothing can be written.
    EXPECT_EQ(store->Export(0, CString(File("none/out.db").c_str(), -1)), -6);
}

TEST_F(RouteBookmarksTest, AddTripsMovesTripsUnderFreeNamesOldestFirst)
{
    CRoutesBookmarks* other = Store("other");
    ASSERT_TRUE(other);
    for (const char* name : {"Home", "x", "y"}) {
        ASSERT_EQ(Add(*other, name), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Closes the database but keeps the store object, so the file is not in use when AddTrips
    // reads and deletes it.
    other->CloseDB();
    CRoutesBookmarks* store = Store();
    ASSERT_TRUE(store);
    ASSERT_EQ(Add(*store, "Home"), 0);
    // The answer is the number of trips taken over, not a result code.
    ASSERT_EQ(store->AddTrips(CString(File("other.db").c_str(), -1)), 3);
    EXPECT_FALSE(std::filesystem::exists(File("other.db")));
    // Row ids show the order of insertion: the oldest trip of the other file comes first, and its
    // Home gets a number because the name is taken.
    EXPECT_EQ(Rows(File("trips.db"), "SELECT Name FROM Trips ORDER BY ROWID"),
              (std::vector<std::string>{"Home", "Home#1", "x", "y"}));
    EXPECT_EQ(store->GetCount(), 4);

    CString own;
    store->GetFilePath(own);
    // AddTrips deletes its source when done, so the store's own file has to be refused.
    EXPECT_EQ(store->AddTrips(own), -15);
    EXPECT_EQ(store->GetCount(), 4);
    EXPECT_TRUE(std::filesystem::exists(File("trips.db")));

    CRoutesBookmarks* empty = Store("empty");
    ASSERT_TRUE(empty);
    empty->CloseDB();
    // No trips is still a successful import, so the answer is 0 and the emptied file goes as well.
    EXPECT_EQ(store->AddTrips(CString(File("empty.db").c_str(), -1)), 0);
    EXPECT_FALSE(std::filesystem::exists(File("empty.db")));

    Exec(File("plain.db"), "CREATE TABLE Other(a)");
    qortest::ScopedCaptureLog log;
    // A database without the trip tables is refused with a negative code. Its file is left in
    // place, since nothing was taken from it.
    EXPECT_EQ(store->AddTrips(CString(File("plain.db").c_str(), -1)), -15);
    EXPECT_TRUE(std::filesystem::exists(File("plain.db")));
    bool logged = false;
    for (const auto& line : log.lines())
        logged |= qortest::LoggedMessage(line).rfind("<SDK><AddTrips> Error loading external routes from: ", 0) == 0;
    EXPECT_TRUE(logged);
}

TEST_F(RouteBookmarksTest, SiblingImportTakesOtherStoresAndOldTripFiles)
{
    CRoutesBookmarks* sibling = Store("sibling");
    ASSERT_TRUE(sibling);
    ASSERT_EQ(Add(*sibling, "Home"), 0);
    sibling->CloseDB();
    CRoutesBookmarks* empty = Store("empty");
    ASSERT_TRUE(empty);
    empty->CloseDB();
    Exec(File("foreign.db"), "CREATE TABLE Other(a)");

    // Old trip files, the newer one written first.
    const char* trips[] = {"Newer", "Older"};
    for (int i = 0; i < 2; ++i) {
        CWaypointsList list;
        TWayPoint w;
        w.SetCoordinate(pz::Vec2<int>(100 * (i + 1), 200));
        list.Add(w);
        list.Add(w);
        list.GetTripName() = pz::StringW(CString(trips[i], -1).GetData());
        qorImpl::CRoutePreferences p;
        const std::string file = File(std::string(trips[i]) + ".wpt");
        ASSERT_EQ(list.Save(pz::StringW(CString(file.c_str(), -1).GetData()), true, &p), CWaypointsList::eSaved);
        // Newer is dated one hour back and Older two, the reverse of the order in which they are
        // written. The import order can then only follow the file times.
        std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() -
                                                   std::chrono::hours(i ? 2 : 1));
    }

    CRoutesBookmarks* store = Store();
    ASSERT_TRUE(store);
    ASSERT_EQ(Add(*store, "Home"), 0);
    qortest::ScopedCaptureLog log;
    qorImpl::CRoutesBookmarksImport::ImportSiblings(*store);

    // The old trip files go in first, oldest first, and the sibling store after them. Its Home
    // then finds the name taken and becomes Home#1.
    EXPECT_EQ(Rows(File("trips.db"), "SELECT Name FROM Trips ORDER BY ROWID"),
              (std::vector<std::string>{"Home", "Older", "Newer", "Home#1"}));
    EXPECT_EQ(Rows(File("trips.db"), "SELECT COUNT(DISTINCT TC) FROM Trips WHERE Name IN ('Older', 'Newer')"),
              (std::vector<std::string>{"1"})) << "one creation time for the old files";
    EXPECT_EQ(store->GetCount(), 4);
    EXPECT_EQ(store->GetWaypoints(store->Find(CString("Older", -1)))->GetCount(), 2);
    // Sources that were read without an error are deleted, the empty store among them.
    for (const char* gone : {"sibling.db", "empty.db", "Older.wpt", "Newer.wpt"})
        EXPECT_FALSE(std::filesystem::exists(File(gone))) << gone;
    EXPECT_TRUE(std::filesystem::exists(File("foreign.db"))) << "a failed import stays";
    bool logged = false;
    for (const auto& line : log.lines())
        logged |= qortest::LoggedMessage(line) ==
                  "<SDK><ImportExternalRoutes> Error loading external routes from: " + File("foreign.db");
    EXPECT_TRUE(logged);
}

TEST_F(RouteBookmarksTest, AnOldTripFileThatCannotGoInStaysAndIsLogged)
{
    CWaypointsList list;
    TWayPoint w;
    w.SetCoordinate(pz::Vec2<int>(100, 200));
    list.Add(w);
    list.Add(w);
    list.GetTripName() = pz::StringW(u"Refused");
    qorImpl::CRoutePreferences p;
    ASSERT_EQ(list.Save(pz::StringW(CString(File("refused.wpt").c_str(), -1).GetData()), true, &p),
              CWaypointsList::eSaved);
    CRoutesBookmarks* store = Store();
    ASSERT_TRUE(store);
    qortest::ScopedCaptureLog log;
    // Makes the conversion of every waypoint fail, so the file itself is readable but its trip
    // cannot be built.
    CRoutesBookmarks::TConvertWaypointSeam::SetMaker([](qor::ILandmark&, const TWayPoint&, bool) { return false; });
    store->ImportOldFormatRoutes();
    CRoutesBookmarks::TConvertWaypointSeam::RemoveMaker();
    EXPECT_EQ(store->GetCount(), 0);
    // The file is deleted only after its trip went in, so a failed import loses nothing.
    EXPECT_TRUE(std::filesystem::exists(File("refused.wpt")));
    bool logged = false;
    for (const auto& line : log.lines())
        logged |= qortest::LoggedMessage(line) ==
                  "<SDK><ImportOldFormatRoutes> Import " + File("refused.wpt") + " old route failed";
    EXPECT_TRUE(logged);
}

// ---- Waypoint track data ----------------------------------------------------------------------

// The waypoints' attached data until the landmarks keep it: one info per landmark object.
class ScopedLmkInfos {
public:
    // Puts a map in place of the landmarks' own storage for as long as this object lives. The
    // makers capture this object, so the destructor has to remove them.
    ScopedLmkInfos()
    {
        CRoutesBookmarks::TLmkInfoReadSeam::SetMaker([this](const qor::ILandmark& l, TLmkInfo& info) {
            // find is used so that reading does not create an entry: a landmark without data
            // leaves info as it was passed in, apart from the name.
            const auto found = m_infos.find(&l);
            if (found != m_infos.end())
                info = found->second;
            // The name is always taken from the landmark itself, so a name changed after the data
            // was attached is the one that gets stored.
            const std::string name = l.GetName().ConvertToString(0, -1);
            CString converted(name.c_str(), -1);
            info.m_name = pz::StringW(converted.GetData(), static_cast<uint32>(converted.GetLength()));
        });
        CRoutesBookmarks::TLmkInfoWriteSeam::SetMaker([this](qor::ILandmark& l, const TLmkInfo& info) {
            // Refuses before anything is stored, as a landmark without room for the data would.
            if (m_refuse)
                return false;
            m_infos[&l] = info;
            l.SetName(CString(info.m_name.GetPtr(), static_cast<int>(info.m_name.GetLength())));
            return true;
        });
    }
    ~ScopedLmkInfos()
    {
        CRoutesBookmarks::TLmkInfoReadSeam::RemoveMaker();
        CRoutesBookmarks::TLmkInfoWriteSeam::RemoveMaker();
    }
    // Keyed by the landmark's address, so data is found only through the same object and not
    // through a copy.
    std::map<const qor::ILandmark*, TLmkInfo> m_infos;
    bool m_refuse = false;
};

// The stored struct's four arrays, read independently of the paths' decoder.
struct TrackArrays {
    // The members use the platform's vector, so they live on its heap and must be gone before the
    // platform stops.
    pz::vector<int> longitudes, latitudes, waypoints, altitudes;
    bool begin(bool&) { return true; }
    bool map(pz::StructDecoder& d)
    {
        // The numbers are the field ids of the stored struct. The chain stops at the first array
        // that cannot be added.
        return d.add_array(1, longitudes) && d.add_array(2, latitudes) && d.add_array(3, waypoints) &&
               d.add_array(4, altitudes);
    }
    bool end() { return true; }
};

// Runs the track functions on one waypoint whose data sits in the map of m_Infos. Attached data
// and the waypoint use the platform's heap, so the fixture makes them after the platform starts
// and drops them before it stops.
class RouteBookmarkTracks : public qortest::PlatformTest {
protected:
    // Each point is latitude, longitude and altitude. The caller has to Release the path. Without
    // indexes null is passed on, and the path then chooses its own waypoints.
    qor::IPath* Path(std::initializer_list<std::array<double, 3>> points, const std::vector<int>& waypoints = {})
    {
        qorImpl::CPath::TCoordinateList list;
        for (const auto& p : points)
            list.AppendItem(qorImpl::CCoordinates(p[0], p[1], p[2]));
        qorImpl::CListImpl<int, int> indexes;
        for (int i : waypoints)
            indexes.AppendItem(i);
        int result = 0;
        qorImpl::CPath* path = qorImpl::CPath::Make(list, waypoints.empty() ? nullptr : &indexes, false, result);
        EXPECT_EQ(result, 0);
        return path;
    }
    TrackArrays Stored(const qor::ILandmark& waypoint)
    {
        TrackArrays arrays;
        const TLmkInfo& info = m_Infos.m_infos[&waypoint];
        // The buffer begins with the 9 characters of "__Track__", and the struct follows. Decoding
        // starts after the tag.
        EXPECT_GT(info.m_buffer.size(), 9u);
        pz::BinMem in(const_cast<uint8*>(info.m_buffer.data()) + 9, info.m_buffer.size() - 9, false);
        pz::StructDecoder* d = pz::StructDecoder::create(arrays);
        EXPECT_EQ(d->decode_all(in), pz::eDone);
        delete d;
        return arrays;
    }
    static std::vector<int> V(const pz::vector<int>& v) { return std::vector<int>(v.begin(), v.end()); }
    // The platform's heap takes everything back before it stops.
    void TearDown() override
    {
        // Drops the attached buffers and the waypoint first, then lets the SDK clean up, and stops
        // the platform last.
        m_Infos.m_infos.clear();
        m_Owned.reset();
        m_Sdk.sdk().RunCleanups();
        PlatformTest::TearDown();
    }

    qortest::ScopedFakeSdk m_Sdk;
    ScopedLmkInfos m_Infos;
    // Made on the platform's heap once the platform runs: a landmark allocates its area when made.
    std::unique_ptr<qortest::FakeLandmark> m_Owned;
    qortest::FakeLandmark* m_WaypointPtr = nullptr;
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_Owned = std::make_unique<qortest::FakeLandmark>();
        m_WaypointPtr = m_Owned.get();
    }
    qortest::FakeLandmark& Waypoint() { return *m_WaypointPtr; }
};

TEST_F(RouteBookmarkTracks, AttachingAPathStoresItsPointsAndMovesTheWaypoint)
{
    qor::IPath* one = Path({{{48.0, 11.0, 0.0}}});
    // One point makes no track, so the path is refused with -15 and the waypoint is left without
    // data.
    EXPECT_EQ(CRoutesBookmarks::SetWaypointTrackData(Waypoint(), *one), -15);
    one->Release();
    EXPECT_FALSE(CRoutesBookmarks::WaypointHasTrackData(Waypoint()));

    // Eastwards over longitude 0: a negative start, then positive steps.
    qor::IPath* path = Path({{{51.5, -0.0123456, 10.006}}, {{51.5001, 0.0004, 10.019}}, {{51.5002, 0.0101, 0.0}}});
    ASSERT_EQ(CRoutesBookmarks::SetWaypointTrackData(Waypoint(), *path), 0);
    EXPECT_TRUE(CRoutesBookmarks::WaypointHasTrackData(Waypoint()));
    EXPECT_DOUBLE_EQ(Waypoint().GetCoordinates().GetLongitude(), -0.0123456) << "moved to the first point";
    const TrackArrays a = Stored(Waypoint());
    // Longitudes are stored in steps of 1/3200000 degree, the first as it is and the others as
    // differences. -0.0123456 gives -39506 and 0.0004 gives 1280, a difference of 40786; 0.0101
    // gives 32320, a further 31040.
    EXPECT_EQ(V(a.longitudes), (std::vector<int>{-39506, 40786, 31040}));
    EXPECT_EQ(V(a.waypoints), (std::vector<int>{0, 2})) << "no indexes of its own: first and last";
    // Altitudes are cut to whole centimetres before the differences are taken: 1000, 1001 and 0
    // give 1000, 1 and -1001.
    EXPECT_EQ(V(a.altitudes), (std::vector<int>{1000, 1, -1001}));

    qor::IPath* back = nullptr;
    ASSERT_EQ(CRoutesBookmarks::GetWaypointTrackData(Waypoint(), back), 0);
    const qor::IList<qor::ICoordinates>& points = *back->GetCoordinates();
    ASSERT_EQ(points.GetCount(), 3);
    const double lon[] = {-0.0123456, 0.0004, 0.0101}, alt[] = {10.00, 10.01, 0.0};
    for (int i = 0; i < 3; ++i) {
        // One storage step is the most that rounding may move a longitude.
        EXPECT_NEAR(points.GetItem(i)->GetLongitude(), lon[i], 1.0 / 3200000) << i;
        EXPECT_NEAR(points.GetItem(i)->GetAltitude(), alt[i], 1e-9) << i;
    }
    back->Release();
    path->Release();

    qor::IPath* own = Path({{{1, 1, 0}}, {{2, 2, 0}}, {{3, 3, 0}}}, {0, 1, 2});
    ASSERT_EQ(CRoutesBookmarks::SetWaypointTrackData(Waypoint(), *own), 0);
    // Indexes that the path brings along are stored unchanged, instead of the first and last
    // point.
    EXPECT_EQ(V(Stored(Waypoint()).waypoints), (std::vector<int>{0, 1, 2}));
    own->Release();
}

TEST_F(RouteBookmarkTracks, AltitudesDoNotDriftAlongALongTrack)
{
    // Steps of 1.9 cm: differences of the true altitudes, truncated, would lose 0.9 cm a point.
    qorImpl::CPath::TCoordinateList list;
    for (int i = 0; i < 200; ++i)
        list.AppendItem(qorImpl::CCoordinates(10.0 + i * 1e-4, 20.0, 100.0 + i * 0.019));
    int result = 0;
    qorImpl::CPath* path = qorImpl::CPath::Make(list, nullptr, false, result);
    ASSERT_EQ(CRoutesBookmarks::SetWaypointTrackData(Waypoint(), *path), 0);
    qor::IPath* back = nullptr;
    ASSERT_EQ(CRoutesBookmarks::GetWaypointTrackData(Waypoint(), back), 0);
    // Each altitude may lose only its own fraction of a centimetre: 100.019 reads 100.01 and
    // 100.038 reads 100.03. Losing 0.9 cm at each of the 199 steps would put the last point about
    // 1.8 m too low.
    for (int i = 0; i < 200; ++i)
        EXPECT_NEAR(back->GetCoordinates()->GetItem(i)->GetAltitude(), std::trunc((100.0 + i * 0.019) * 100) / 100,
                    1e-9)
            << i;
    back->Release();
    path->Release();
}

TEST_F(RouteBookmarkTracks, BuffersWithoutAReadableTrack)
{
    struct Case {
        const char* name;
        std::string bytes;
        int result;
    } cases[] = {{"the tag alone", "__Track__", -11},
                 {"another buffer", "__Other__xx", -11},
                 {"a struct that does not decode", std::string("__Track__\x03\x0A\xFF", 12), -21}};
    for (const Case& c : cases) {
        TLmkInfo& info = m_Infos.m_infos[&Waypoint()];
        info.m_hasBuffer = true;
        info.m_buffer.assign(c.bytes.begin(), c.bytes.end());
        // The check for track data looks only at the tag and at whether bytes follow it. The
        // undecodable struct therefore counts as track data, and the failure shows as -21 when it
        // is read.
        EXPECT_EQ(CRoutesBookmarks::WaypointHasTrackData(Waypoint()), c.result == -21) << c.name;
        qor::IPath* path = nullptr;
        EXPECT_EQ(CRoutesBookmarks::GetWaypointTrackData(Waypoint(), path), c.result) << c.name;
        EXPECT_EQ(path, nullptr);
        // Reversing has to read the track first, so it passes on the same code.
        EXPECT_EQ(CRoutesBookmarks::ReverseWaypointTrackData(Waypoint()), c.result) << c.name;
    }
}

TEST_F(RouteBookmarkTracks, MemoryShortLeavesTheWaypointUntouched)
{
    qor::IPath* path = Path({{{1, 1, 0}}, {{2, 2, 0}}});
    Waypoint().SetCoordinates(qorImpl::CCoordinates(5, 5, 0));
    {
        // The faults cover only this block. The path and the waypoint's position are made before
        // it, so the failure falls within the attaching itself.
        qortest::ScopedHeapFaults faults(pz::MemMgr::PFaultPlan{});
        EXPECT_EQ(CRoutesBookmarks::SetWaypointTrackData(Waypoint(), *path), -14);
    }
    // The waypoint is moved only once the data is stored, so it still stands at 5, 5.
    EXPECT_DOUBLE_EQ(Waypoint().GetCoordinates().GetLatitude(), 5.0);
    EXPECT_TRUE(m_Infos.m_infos.empty());
    // The landmark cannot take the data: its buffer is emptied.
    m_Infos.m_refuse = true;
    // A landmark that refuses the data gives the same code as a failed allocation.
    EXPECT_EQ(CRoutesBookmarks::SetWaypointTrackData(Waypoint(), *path), -14);
    path->Release();
}

TEST_F(RouteBookmarkTracks, ReverseAndCutGoThroughThePathsClones)
{
    qor::IPath* path = Path({{{1, 1, 0}}, {{2, 2, 0}}, {{3, 3, 0}}, {{4, 4, 0}}});
    ASSERT_EQ(CRoutesBookmarks::SetWaypointTrackData(Waypoint(), *path), 0);
    ASSERT_EQ(CRoutesBookmarks::ReverseWaypointTrackData(Waypoint()), 0);
    qor::IPath* back = nullptr;
    ASSERT_EQ(CRoutesBookmarks::GetWaypointTrackData(Waypoint(), back), 0);
    EXPECT_NEAR(back->GetCoordinates()->GetItem(0)->GetLatitude(), 4.0, 1e-6);
    // The waypoint follows its track: it moves to the new first point, which was the last one
    // before.
    EXPECT_NEAR(Waypoint().GetCoordinates().GetLatitude(), 4.0, 1e-6);
    back->Release();

    // Reversed: 4, 3, 2, 1; the piece from 3 to 2.
    ASSERT_EQ(CRoutesBookmarks::SetWaypointTrackDepartureAndDestination(Waypoint(), qorImpl::CCoordinates(3, 3, 0),
                                                                       qorImpl::CCoordinates(2, 2, 0)),
              0);
    // The earlier path was released, so the same pointer can take the new one.
    ASSERT_EQ(CRoutesBookmarks::GetWaypointTrackData(Waypoint(), back), 0);
    const qor::IList<qor::ICoordinates>& piece = *back->GetCoordinates();
    // The checks on both ends index the list, so it has to hold at least two points first.
    ASSERT_GE(piece.GetCount(), 2);
    EXPECT_NEAR(piece.GetItem(0)->GetLatitude(), 3.0, 1e-6);
    EXPECT_NEAR(piece.GetItem(piece.GetCount() - 1)->GetLatitude(), 2.0, 1e-6);
    back->Release();
    path->Release();
}

TEST_F(RouteBookmarkTracks, WaypointInfoCarriesTheTrackThroughTheStore)
{
    qor::IPath* path = Path({{{1, 1, 0}}, {{2, 2, 0}}});
    ASSERT_EQ(CRoutesBookmarks::SetWaypointTrackData(Waypoint(), *path), 0);
    // The attached data is a copy of the points, so the path can go before the info is written.
    path->Release();
    pz::BinMem info;
    ASSERT_TRUE(TRecord::WriteLmkInfo(info, &Waypoint()));
    // A second landmark with an address of its own: the map holds nothing for it until ReadLmkInfo
    // attaches the track from the stream.
    qortest::FakeLandmark read;
    TRecord::ReadLmkInfo(info, &read);
    EXPECT_TRUE(CRoutesBookmarks::WaypointHasTrackData(read));
}

} // namespace
