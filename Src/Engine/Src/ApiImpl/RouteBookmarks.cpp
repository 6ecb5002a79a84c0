// The route bookmarks store over its SQLite file: opening and upgrading, the statements of the
// two sort orders, reads through the one-trip record, writes in the shared transaction.
#include <Engine/ApiImpl/RouteBookmarksImpl.h>

#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/SQL/SQLDatabase.h>
#include <Platform/SQL/SQLStatement.h>
#include <Platform/SQL/SQLTable.h>
#include <Platform/SQL/SQLTransaction.h>
#include <Platform/Utils/System.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>

// A macro, so that __FILE__ and __LINE__ name the place that logs.
#define BOOKMARKS_LOG(level) pz::LogHelper(pz::Log::level, __FILE__, __LINE__, "E")

namespace qorImpl {

namespace {

const char kTripsTable[] = "Trips";
const char kWptsTable[] = "Wpts";
// The star returns the columns in table order and TRecord::ReadTrip binds them by position, so a
// change to TripsColumns needs the same change there.
const char kTripHead[] = "SELECT ROWID, * FROM Trips";

// Both orders are total over (key, row id): the TU index holds its ties in row-id order and a
// scan of it newest first yields them highest row id first; names are unique. Each statement
// below seeks through the key's index, so its cost does not grow with the position.
struct TOrderSql {
    const char* key;   // "TU" or "Name"
    const char* ahead; // comparison that puts a row ahead of another in the list: ">" or "<"
};

TOrderSql OrderSql(bool byName) { return byName ? TOrderSql{"Name", "<"} : TOrderSql{"TU", ">"}; }

// The trip next to the one of row id ?1 on one side: first its ties on the far side of it, then
// the nearest key beyond. side is the comparison towards that side, direction the index walk.
pz::StringA NeighbourSql(const TOrderSql& o, const char* side, const char* direction)
{
    // Take ids 1, 2, 3 with TU 10, 20, 20: newest first the list is 3, 2, 1. Stepping on from 3,
    // the first subquery finds the tie 2. From 2 there is no tie with a lower id, so the second
    // finds TU below 20, which is 1. From 1 both are NULL, ROWID = NULL matches nothing, and the
    // statement yields no row.
    pz::StringA sql;
    sql.Format_("SELECT ROWID, * FROM Trips WHERE ROWID = coalesce("
                "(SELECT ROWID FROM Trips WHERE %s = (SELECT %s FROM Trips WHERE ROWID = ?1) AND ROWID %s ?1 "
                "ORDER BY %s %s, ROWID %s LIMIT 1), "
                "(SELECT ROWID FROM Trips WHERE %s %s (SELECT %s FROM Trips WHERE ROWID = ?1) "
                "ORDER BY %s %s, ROWID %s LIMIT 1))",
                o.key, o.key, side, o.key, direction, direction, o.key, side, o.key, o.key, direction, direction);
    return sql;
}

// rn of a name (1-based): the rows ahead of it, counted through the key's index.
pz::StringA PositionSql(const TOrderSql& o)
{
    // With ids 1, 2, 3 at TU 10, 20, 20, the trip of id 2 has no newer row and one tie with a
    // higher id, so its rn is 0 + 1 + 1 = 2. An unknown name yields no row, which Find tells apart
    // from a failure.
    pz::StringA sql;
    sql.Format_("SELECT (SELECT COUNT(*) FROM Trips WHERE %s %s t.%s) + "
                "(SELECT COUNT(*) FROM Trips WHERE %s = t.%s AND ROWID %s t.ROWID) + 1 FROM Trips t WHERE Name = ?1",
                o.key, o.ahead, o.key, o.key, o.key, o.ahead);
    return sql;
}

// Each order other than Date is treated as sorting by name.
bool SortsByName(qor::ERouteBookmarksSortOrder order) { return order != qor::ERouteBookmarksSortOrder_Date; }

pz::StringA BookmarkUtf8(const qor::IString& s) { return pz::StringA(s.ConvertToString(0, -1).c_str()); }

pz::StringW BookmarkWide(const qor::IString& s)
{
    return pz::StringW(s.GetData(), static_cast<uint32>(s.GetLength()));
}

// A store name is one file name: not empty, no separator of either form, not "..".
bool IsPlainStoreName(const qor::IString& name)
{
    // Returns false for "a/b", "a\b" and "..", but accepts "..x", since the dots are refused just
    // when they are the whole name.
    const char16_t* text = name.GetData();
    const int length = name.GetLength();
    if (length == 0)
        return false;
    for (int i = 0; i < length; ++i)
        if (text[i] == u'/' || text[i] == u'\\')
            return false;
    return !(length == 2 && text[0] == u'.' && text[1] == u'.');
}

// The layout of a new Trips table. ReadTrip depends on this order. The primary key on Name makes a
// second insert of the same name fail, which InsertTrip uses to detect duplicates, and the index
// on TU serves the date order statements.
pz::deque<pz::SQLCol> TripsColumns()
{
    pz::deque<pz::SQLCol> c;
    c.push_back(pz::SQLCol("Name", pz::eSQLText, pz::SQLCol::eIdxPrimaryKey));
    c.push_back(pz::SQLCol("Type", pz::eSQLInteger));
    c.push_back(pz::SQLCol("Transport", pz::eSQLInteger));
    c.push_back(pz::SQLCol("Avoidance", pz::eSQLInteger));
    c.push_back(pz::SQLCol("TC", pz::eSQLTimeInt));
    c.push_back(pz::SQLCol("TU", pz::eSQLTimeInt, pz::SQLCol::eIdxIndex));
    c.push_back(pz::SQLCol("Flags", pz::eSQLBigInt));
    // Nullable, as in the upgrade in OpenDB, because rows older than the column have no blob;
    // ApplyTripColumns gives such rows default settings.
    c.push_back(pz::SQLCol::Nullable("Track", pz::eSQLBlob));
    return c;
}

// TripId holds the ROWID of the row in Trips. No constraint ties the two tables together here, so
// the code that deletes a trip must delete its waypoints too.
pz::deque<pz::SQLCol> WptsColumns()
{
    pz::deque<pz::SQLCol> c;
    c.push_back(pz::SQLCol("TripId", pz::eSQLInteger, pz::SQLCol::eIdxIndex));
    c.push_back(pz::SQLCol("Pos", pz::eSQLInteger));
    c.push_back(pz::SQLCol("Coords", pz::eSQLWgsPtInt));
    c.push_back(pz::SQLCol("Info", pz::eSQLBlob));
    return c;
}

bool TripsHasColumn(const pz::SQLTable& table, const char* name)
{
    for (const pz::SQLCol& column : table.GetColumns())
        if (std::strcmp(column.m_Name.GetPtr(), name) == 0)
            return true;
    return false;
}

} // namespace

// Deletes the database file when the guard dies. An empty path disarms it, which is how
// SetAutoDelete(false) drops the guard without losing the file.
CRoutesBookmarks::TAutoDelete::~TAutoDelete()
{
    if (m_path.IsEmpty())
        return;
    if (!pz::SQLDatabase::DeleteDB(m_path.GetPtr()))
        BOOKMARKS_LOG(eError).LogA("<%s><%s> Failed to delete db %s", "SDK", "~TAutoDelete",
                                   pz::StringA(BookmarkUtf8(CString(m_path.GetPtr(), -1))).GetPtr());
}

CRoutesBookmarks::CRoutesBookmarks() = default;

// The order matters: transaction and statements go before the tables, and the auto delete guard
// goes last, so that this store has let go of its database objects before the file is deleted.
CRoutesBookmarks::~CRoutesBookmarks()
{
    m_timestamps.clear();
    m_record.reset();
    m_transaction.reset();
    m_positionOfName.reset();
    m_waypointsOfTrip.reset();
    m_tripBefore.reset();
    m_tripAfter.reset();
    m_tripByPosition.reset();
    m_wpts.reset();
    m_trips.reset();
    m_autoDelete.reset();
}

// Deletes the object while the SDK is up; once it is no longer valid the call does nothing.
void CRoutesBookmarks::Release()
{
    if (SDK::IsValid())
        delete this;
}

// Asks the database for its path, so the result is empty while the store is closed.
pz::StringW CRoutesBookmarks::GetPath() const
{
    if (!m_trips)
        return pz::StringW();
    const pz::shared_ptr<pz::StringW> path = m_trips->GetDatabase()->GetPath();
    return path ? *path : pz::StringW();
}

void CRoutesBookmarks::GetFilePath(qor::IString& path) const
{
    const pz::StringW text = GetPath();
    path.Assign(text.GetPtr(), static_cast<int>(text.GetLength()));
}

// Returns 0 when the store is open, -15 for a name that is not a plain file name and -6 when the
// database cannot be opened. An opener installed in TInitSeam replaces all of it.
int CRoutesBookmarks::Init(const qor::IString& name, const qor::IString& folder)
{
    if (const auto& open = TInitSeam::GetMaker())
        return open(*this, name, folder);
    // A second call on an open store succeeds without looking at its arguments; the store stays on
    // its first file.
    if (m_trips)
        return 0;
    // The path is folder + name + ".db", and auto delete deletes there: a name must not reach
    // out of the folder.
    if (!IsPlainStoreName(name))
        return -15;
    pz::StringW path;
    // A folder from the caller is used as given and not created here. Without one, the default
    // trips folder is made first if needed.
    if (folder.GetLength() > 0) {
        path = BookmarkWide(folder);
    } else {
        pz::System::GetAppResBasePath(path, static_cast<pz::System::EResourceType>(0), true);
        pz::Files::MakePath(path, u"Data\\Trips\\");
        pz::Files::CreateFolder(path.GetPtr());
    }
    const pz::StringW file = BookmarkWide(name) + u".db";
    pz::Files::MakePath(path, file.GetPtr());
    return OpenDB(path.GetPtr(), true, true) ? 0 : -6;
}

// Opens the tables, brings older files up to date and prepares the statements and the transaction.
// With create false, a file without a Trips table is a failure. Any failure ends in CloseDB, so
// the store is either fully usable or closed.
bool CRoutesBookmarks::OpenDB(const char16_t* path, bool create, bool persistentJournal)
{
    pz::SQLDBOpenParams params;
    params.m_bPersistentJournal = persistentJournal;
    params.m_bMemoryMap = false;
    params.m_bSerialized = false;
    params.m_bCreate = true;
    bool ok = false;
    if (const pz::shared_ptr<pz::SQLDatabase> db = pz::SQLDatabase::GetDB(path, &params)) {
        m_trips = db->OpenTable(kTripsTable);
        bool created = false;
        // Flags is added before Track because SQLite appends new columns at the end, and ReadTrip
        // expects them in that order after TU.
        if (m_trips) {
            // Files written before these columns existed; old rows read Flags 1.
            ok = (TripsHasColumn(*m_trips, "Flags") ||
                  m_trips->AddColumn(pz::SQLCol::WithDefault("Flags", pz::eSQLBigInt, 1))) &&
                 (TripsHasColumn(*m_trips, "Track") || m_trips->AddColumn(pz::SQLCol::Nullable("Track", pz::eSQLBlob)));
        } else if (create) {
            // Both tables are made together, and the count is then known to be 0 without a query.
            m_trips = db->CreateTable(kTripsTable, TripsColumns());
            m_wpts = m_trips ? db->CreateTable(kWptsTable, WptsColumns()) : nullptr;
            ok = m_trips && m_wpts;
            created = true;
            m_tripCount = 0;
        }
        // An existing file must also have its Wpts table and a readable row count; a negative
        // count stands for failure.
        if (ok && !created) {
            m_wpts = db->OpenTable(kWptsTable);
            const int64 count = m_wpts ? m_trips->GetRecCount() : -1;
            ok = count >= 0;
            m_tripCount = static_cast<int>(count);
        }
        if (ok && CreateTripStatement()) {
            m_waypointsOfTrip = db->CreateStatement("SELECT Coords, Info FROM Wpts WHERE TripId = ?1 ORDER BY Pos");
            // Deferred means SQLite takes no lock at Begin but at the first statement that touches
            // the database.
            m_transaction = m_waypointsOfTrip ? db->CreateTransaction(false, pz::SQLTransaction::eDeferred) : nullptr;
            ok = static_cast<bool>(m_transaction);
        } else {
            ok = false;
        }
    }
    // CloseDB keeps the record, so a store opened again reuses it, with its cached position
    // already reset.
    if (ok && !m_record)
        m_record.reset(new TRecord());
    if (ok && m_record)
        return true;
    BOOKMARKS_LOG(eError).LogA("<%s><%s> Error opening trips DB", "SDK", "OpenDB");
    CloseDB();
    return false;
}

// Releases the statements before the tables and forgets what was cached by position. The record
// object survives, but its position of -1 stops LoadTrip from answering with a trip of the closed
// file.
void CRoutesBookmarks::CloseDB()
{
    m_transaction.reset();
    m_positionOfName.reset();
    m_waypointsOfTrip.reset();
    m_tripBefore.reset();
    m_tripAfter.reset();
    m_tripByPosition.reset();
    m_wpts.reset();
    m_trips.reset();
    m_timestamps.clear();
    if (m_record)
        m_record->m_cachedPosition = -1;
}

// Prepares the four statements that depend on the sort order: trip by position, position of a
// name, and the neighbours on either side. OpenDB calls it once m_trips is open, and SetSortOrder
// calls it again for a new order.
bool CRoutesBookmarks::CreateTripStatement()
{
    if (!m_trips)
        return false;
    const pz::shared_ptr<pz::SQLDatabase>& db = m_trips->GetDatabase();
    const bool byName = SortsByName(m_sortOrder);
    const pz::StringA trip =
        pz::StringA(kTripHead) + (byName ? " ORDER BY Name LIMIT 1 OFFSET ?1" : " ORDER BY TU DESC LIMIT 1 OFFSET ?1");
    const TOrderSql order = OrderSql(byName);
    // The comparison that leads to rows further down the list, the opposite of order.ahead:
    // greater names, or smaller update times.
    const char* behind = byName ? ">" : "<";
    m_tripByPosition = db->CreateStatement(trip.GetPtr());
    m_positionOfName = m_tripByPosition ? db->CreateStatement(PositionSql(order).GetPtr()) : nullptr;
    m_tripAfter = m_positionOfName
                      ? db->CreateStatement(NeighbourSql(order, behind, byName ? "ASC" : "DESC").GetPtr())
                      : nullptr;
    // Walks the index against the list order, so that the nearest row ahead comes first and LIMIT
    // 1 picks it.
    m_tripBefore = m_tripAfter
                       ? db->CreateStatement(NeighbourSql(order, order.ahead, byName ? "DESC" : "ASC").GetPtr())
                       : nullptr;
    // Each statement is created only if the one before it was, so the last one stands for all
    // four.
    if (m_tripBefore)
        return true;
    BOOKMARKS_LOG(eError).LogA("<%s><%s> Error creating trip stats %s", "SDK", "CreateTripStatement",
                               db->GetLastErrorStr());
    return false;
}

// Positions mean other trips under the new order, so the cached position and the timestamps kept
// by index are dropped. On a closed store the result is false, but the order is kept and used by
// the next OpenDB.
bool CRoutesBookmarks::SetSortOrder(qor::ERouteBookmarksSortOrder order)
{
    m_sortOrder = order;
    if (m_record)
        m_record->m_cachedPosition = -1;
    m_timestamps.clear();
    return CreateTripStatement();
}

// Brings the trip at index into the single record that the getters share. A repeated index costs
// no query, an adjacent one is reached from the current row id, and any other is fetched by
// offset. False means a bad index, no such trip, a failed read or an empty name.
bool CRoutesBookmarks::LoadTrip(int index)
{
    if (!m_record || !m_tripByPosition || index < 0)
        return false;
    TRecord& r = *m_record;
    if (index == r.m_cachedPosition)
        return r.m_name.GetLength() > 0;
    // Counts the rows delivered, because Execute can succeed without finding one; that is how the
    // end of the list shows.
    unsigned rows = 0;
    const pz::SQLStatement::TRowCallback read([&r, &rows](pz::SQLStatement& st) { return ++rows, r.ReadTrip(st); });
    bool ran = false;
    // Next to the trip in hand, step from it; a neighbour not found (the trip gone under another
    // connection, or the end) is asked by position.
    if (r.m_cachedPosition >= 0 && (index == r.m_cachedPosition + 1 || index == r.m_cachedPosition - 1))
        ran = (index > r.m_cachedPosition ? m_tripAfter : m_tripBefore)->Execute(read, r.m_tripId);
    if (ran && rows == 0)
        ran = false;
    // Tried only when no row came. A row that arrived but could not be read is not asked for a
    // second time.
    if (!ran && rows == 0)
        ran = m_tripByPosition->Execute(read, static_cast<int32>(index));
    if (!ran && rows > 0)
        r.m_cachedPosition = -1; // the record holds part of another trip now
    // When no row came the record is untouched, so its old position stays valid: asking past the
    // end does not lose the trip in hand.
    if (!ran || rows == 0)
        return false;
    r.m_cachedPosition = index;
    return r.m_name.GetLength() > 0;
}

// The pointer leads into the shared record, so loading another index changes what it shows. The
// same holds for GetPreferences and GetWaypoints.
const qor::IString* CRoutesBookmarks::GetName(int index) { return LoadTrip(index) ? &m_record->m_name : nullptr; }

const qor::IRoutePreferences* CRoutesBookmarks::GetPreferences(int index)
{
    return LoadTrip(index) ? &m_record->m_preferences : nullptr;
}

// Loads the trip and then its waypoints on first demand, so callers that want just names or times
// do not pay for them.
const qor::IList<qor::ILandmark>* CRoutesBookmarks::GetWaypoints(int index)
{
    if (!LoadTrip(index))
        return nullptr;
    TRecord& r = *m_record;
    // Empty means not read yet. A trip that has no waypoints is therefore queried again on each
    // call, and a non-null empty list is returned.
    if (r.m_waypoints.GetCount() == 0) {
        const bool ran = m_waypointsOfTrip->Execute(
            pz::SQLStatement::TRowCallback([&r](pz::SQLStatement& st) { return r.ReadWaypoint(st); }), r.m_tripId);
        if (!ran) {
            // Drops the rows that came before the failure, or the next call would take them for
            // the whole list.
            r.m_waypoints.RemoveAll();
            return nullptr;
        }
    }
    return &r.m_waypoints;
}

// Remembers times by index, so asking again needs no load. The first answer points into the record
// and changes with the next load; later ones point into the map and last until it is cleared.
const qor::ITime* CRoutesBookmarks::GetTimestamp(int index)
{
    const auto found = m_timestamps.find(static_cast<unsigned>(index));
    if (found != m_timestamps.end())
        return &found->second;
    if (!LoadTrip(index))
        return nullptr;
    // LoadTrip has refused negative indexes by now, so the cast cannot store one under a large
    // unsigned key.
    m_timestamps.emplace(static_cast<unsigned>(index), CTime(m_record->m_updated.GetTime()));
    return &m_record->m_updated;
}

// Joins a transaction that is already running or starts one. True with owned false means nested:
// the caller must leave the commit to the outer method. Passing owned on to EndOwned takes care of
// that.
bool CRoutesBookmarks::BeginOwned(bool& owned)
{
    owned = false;
    if (!m_transaction)
        return false;
    if (m_transaction->IsActive())
        return true;
    owned = m_transaction->Begin();
    return owned;
}

// For a nested call this just passes ok through. The owner commits when ok is true, and cancels if
// the work or the commit failed, so the result is true only for work that was committed or is left
// to an outer owner.
bool CRoutesBookmarks::EndOwned(bool owned, bool ok)
{
    if (!owned)
        return ok;
    if (!ok || !m_transaction->End()) {
        if (m_transaction->IsActive())
            m_transaction->Cancel();
        ok = false;
    }
    RestoreCount();
    return ok;
}

// The count follows what is committed: re-read after every commit or rollback, so that a
// deletion undone by a rollback does not leave it low.
void CRoutesBookmarks::RestoreCount()
{
    // A negative count means the query failed, and the old number is kept. Position and timestamps
    // are dropped in any case, since a write can shift the trips behind it.
    const int64 count = m_trips ? m_trips->GetRecCount() : -1;
    if (count >= 0)
        m_tripCount = static_cast<int>(count);
    if (m_record)
        m_record->m_cachedPosition = -1;
    m_timestamps.clear();
}

// Writes the trip row and one Wpts row per waypoint inside one transaction. The created argument
// goes to TC, while TU gets the present time. When the name exists, replace decides between
// overwriting and failing, and nameTaken, if given, tells the caller that this was the reason.
bool CRoutesBookmarks::InsertTrip(const qor::IString& name, const qor::IList<qor::ILandmark>& waypoints,
                                  const qor::IRoutePreferences& preferences, const pz::Time& created, bool replace,
                                  bool* nameTaken)
{
    if (nameTaken)
        *nameTaken = false;
    if (!m_trips || !m_wpts)
        return false;
    bool owned = false;
    if (!BeginOwned(owned))
        return false;
    const pz::shared_ptr<pz::SQLDatabase>& db = m_trips->GetDatabase();
    const pz::StringA utf8 = BookmarkUtf8(name);
    bool ok = false;
    // Set when the nested InsertTrip has already written the trip and its waypoints. It is
    // separate from ok so that the waypoint block below does not run a second time.
    bool replaced = false;
    pz::BinMem blob;
    pz::Time now;
    now.SetUniversalTime();
    if (TRecord::EncodeRouteBinaryData(blob, preferences)) {
        const pz::shared_ptr<pz::SQLStatement> insert = m_trips->CreateInsertStatement_();
        ok = insert &&
             insert->Execute(utf8, static_cast<int32>(preferences.GetRouteType()),
                             static_cast<int32>(preferences.GetTransportMode()),
                             static_cast<int32>(TRecord::AvoidanceBits(preferences)), created, now,
                             static_cast<long>(TRecord::OptionBits(preferences)), blob);
        // The error code -3 is taken here as a name that already exists; other errors leave
        // replace and nameTaken without effect.
        if (!ok && db->GetLastError() == -3) {
            if (replace) {
                // Finds the old trip's row id, deletes that trip and calls InsertTrip again with
                // replace false, so the recursion goes one level deep. Both calls join the
                // transaction opened above: if the new trip fails, the old one comes back. The new
                // row's creation time is now, not created.
                uint32 id = 0;
                const pz::shared_ptr<pz::SQLStatement> find = db->CreateStatement("SELECT ROWID FROM Trips WHERE Name = ?1");
                pz::SQLStatement::TRow<uint32&> row(id);
                unsigned rows = 0;
                replaced = find &&
                           find->Execute(pz::SQLStatement::TRowCallback([&](pz::SQLStatement& st) {
                               return ++rows, row.Bind(st);
                           }),
                                         utf8) &&
                           rows > 0 && DeleteTrip(id) && InsertTrip(name, waypoints, preferences, now, false, nullptr);
            } else if (nameTaken) {
                *nameTaken = true;
            }
        }
    }
    if (ok) {
        // Read before the waypoint inserts, because each of them changes the last inserted row id.
        const uint32 tripId = static_cast<uint32>(m_trips->GetLastInsertRowId());
        const pz::shared_ptr<pz::SQLStatement> insert = m_wpts->CreateInsertStatement_();
        ok = static_cast<bool>(insert);
        pz::BinMem info;
        // A null waypoint is skipped but its number is not reused: for items 0, null, 2 the stored
        // Pos values are 0 and 2. Reading sorts by Pos, so the gap does no harm to the order.
        for (int i = 0; ok && i < waypoints.GetCount(); ++i) {
            const qor::ILandmark* waypoint = waypoints.GetItem(i);
            if (!waypoint)
                continue;
            CCoordinates position;
            position.Assign(waypoint->GetCoordinates());
            TLmkInfo fields;
            GetLmkInfo(*waypoint, fields);
            // An installed formatter replaces the stored name; the landmark itself is not changed.
            if (const auto& format = TWaypointNameSeam::GetMaker())
                fields.m_name = format(*waypoint, true);
            ok = TRecord::WriteLmkInfo(info, fields) &&
                 insert->Execute(tripId, static_cast<int32>(i),
                                 static_cast<long>(
                                     TRecord::PackCoordinates(position.GetLatitude(), position.GetLongitude())),
                                 info);
        }
    }
    ok = ok || replaced;
    // A caller that passes nameTaken expects collisions and may try another name, so its failures
    // are not logged.
    if (!ok && !nameTaken)
        BOOKMARKS_LOG(eError).LogA("<%s><%s> Error inserting trip %s ( %s )", "SDK", "InsertTrip", utf8.GetPtr(),
                                   db->GetLastErrorStr());
    // Nested, the owner settles the transaction and re-reads.
    ok = EndOwned(owned, ok);
    if (ok && m_record)
        m_record->m_cachedPosition = -1;
    return ok;
}

// Deletes the waypoints and the trip in one transaction, or within the caller's, as when
// InsertTrip or Update replace a trip. No rows may stay behind under this id, since SQLite can
// give it to a later trip.
bool CRoutesBookmarks::DeleteTrip(uint32 tripId)
{
    if (!m_trips)
        return false;
    bool owned = false;
    if (!BeginOwned(owned))
        return false;
    const pz::shared_ptr<pz::SQLDatabase>& db = m_trips->GetDatabase();
    bool ok = db->ExecuteV("DELETE FROM Wpts WHERE TripId = %u", tripId) &&
              db->ExecuteV("DELETE FROM Trips WHERE ROWID = %u", tripId);
    ok = EndOwned(owned, ok);
    if (ok && m_record)
        m_record->m_cachedPosition = -1;
    return ok;
}

// Saves a trip with creation and update time set to now. Returns -15 for an empty name, and -1 for
// any other failure, including a name that exists when replace is false. Null preferences mean the
// defaults.
int CRoutesBookmarks::Add(const qor::IString& name, const qor::IList<qor::ILandmark>& waypoints,
                          const qor::IRoutePreferences* preferences, bool replace)
{
    if (name.GetLength() == 0)
        return -15;
    const CRoutePreferences defaults;
    pz::Time now;
    now.SetUniversalTime();
    return InsertTrip(name, waypoints, preferences ? *preferences : defaults, now, replace, nullptr) ? 0 : -1;
}

// Replaces a trip by deleting it and inserting a new row; a null argument keeps that part of the
// old trip. The creation time is carried over, but the update time and possibly the row id are
// new. Returns -15 for an empty name or list, -11 when the trip is not found or not deleted, -1
// otherwise.
int CRoutesBookmarks::Update(int index, const qor::IString* name, const qor::IList<qor::ILandmark>* waypoints,
                             const qor::IRoutePreferences* preferences)
{
    if ((waypoints && waypoints->GetCount() == 0) || (name && name->GetLength() == 0))
        return -15;
    // Waypoints are fetched only if they are to be kept. LoadTrip below then finds the same index
    // cached, so they are still in the record.
    if (!waypoints && !GetWaypoints(index))
        return -11;
    if (!LoadTrip(index))
        return -11;
    // Copies: the arguments may point into the record, which the writes below reuse.
    const TRecord& r = *m_record;
    const CString newName(name ? *name : static_cast<const qor::IString&>(r.m_name));
    TWaypoints newWaypoints;
    if (newWaypoints.Assign(waypoints ? *waypoints : r.m_waypoints) < 0)
        return -1;
    CRoutePreferences newPreferences;
    newPreferences.Assign(preferences ? *preferences : r.m_preferences);
    const pz::Time created = r.m_created.GetTime();
    const uint32 tripId = r.m_tripId;

    // One transaction around both steps: if the insert fails, for example because another trip has
    // the new name, the cancel brings the deleted trip back.
    bool owned = false;
    if (!BeginOwned(owned))
        return -1;
    int result = 0;
    if (!DeleteTrip(tripId))
        result = -11;
    else if (!InsertTrip(newName, newWaypoints, newPreferences, created, false, nullptr))
        result = -1;
    // The work may have succeeded and the commit failed; that must not be returned as 0.
    if (!EndOwned(owned, result == 0) && !result)
        result = -1;
    return result;
}

// Later trips move up by one index, so a caller that removes several should go from the highest
// index down.
int CRoutesBookmarks::RemoveItem(int index)
{
    return LoadTrip(index) && DeleteTrip(m_record->m_tripId) ? 0 : -1;
}

void CRoutesBookmarks::RemoveAll()
{
    // Without an open table there is nothing to delete, and the count simply becomes 0.
    bool removed = !m_trips;
    bool owned = false;
    // One commit for both: waypoint rows left without their trip would be read as the waypoints
    // of the next trip that gets its row id.
    if (m_trips && BeginOwned(owned)) {
        const pz::shared_ptr<pz::SQLDatabase>& db = m_trips->GetDatabase();
        removed = EndOwned(owned, db->Execute("DELETE FROM Trips") && db->Execute("DELETE FROM Wpts"));
    }
    if (m_record)
        m_record->m_cachedPosition = -1;
    m_timestamps.clear();
    // A removal that did not commit keeps the count of what is still there.
    if (removed)
        m_tripCount = 0;
}

// Returns the index of a name under the current sort order, -11 if there is no such trip and -21
// if the query cannot run. The statement counts from 1, so rn 1 becomes index 0.
int CRoutesBookmarks::Find(const qor::IString& name)
{
    if (!m_positionOfName)
        return -21;
    long rn = 0;
    unsigned rows = 0;
    pz::SQLStatement::TRow<long&> row(rn);
    const bool ran = m_positionOfName->Execute(
        pz::SQLStatement::TRowCallback([&](pz::SQLStatement& st) { return ++rows, row.Bind(st); }), BookmarkUtf8(name));
    if (!ran) {
        BOOKMARKS_LOG(eError).LogA("<%s><%s> Error finding route stats: %s", "SDK", "Find",
                                   m_trips->GetDatabase()->GetLastErrorStr());
        return -21;
    }
    return rows ? static_cast<int>(rn - 1) : -11;
}

// Passes each named trip with its waypoints to the collector, using one joined query instead of
// one query per trip. It works in the shared record, so pointers from the getters show other data
// afterwards. Returns false if the query fails or a row cannot be read.
bool CRoutesBookmarks::Iterate(TFullRouteCollector collector)
{
    if (!collector || !m_trips || !m_record)
        return false;
    TRecord& r = *m_record;
    TFullRouteCollector previous = std::move(r.m_collector);
    r.m_collector = std::move(collector);
    r.m_cachedPosition = -1;
    // An empty name differs from that of the first named row, so that row starts a new trip, and
    // ReportTrip stays silent until something has been gathered.
    r.m_name.Assign(u"", 0);
    pz::StringA sql("SELECT Name, Type, Transport, Avoidance, TU, Flags, Track, Coords, Info FROM Trips LEFT JOIN "
                    "Wpts ON Trips.ROWID == TripId          ORDER BY ");
    sql = sql + (SortsByName(m_sortOrder) ? "Name" : "TU DESC");
    const pz::shared_ptr<pz::SQLDatabase>& db = m_trips->GetDatabase();
    const pz::shared_ptr<pz::SQLStatement> st = db->CreateStatement(sql.GetPtr());
    bool ran = false;
    if (!st) {
        BOOKMARKS_LOG(eError).LogA("<%s><%s> Error creating iterate stats: %s", "SDK", "Iterate",
                                   db->GetLastErrorStr());
    } else {
        ran = st->Execute(pz::SQLStatement::TRowCallback([&r](pz::SQLStatement& row) { return r.ReadFullTrip(row); }));
        // Trips are reported when the next one begins, and the last has no successor. After an
        // empty table the name is still empty and nothing is reported.
        if (ran)
            r.ReportTrip();
    }
    r.m_collector = std::move(previous);
    // The record held scratch rows: no position is known any more.
    r.m_name.Assign(u"", 0);
    r.m_cachedPosition = -1;
    return ran;
}

// Arms or disarms deletion of the file at the end of the store's life. Arming needs an open store,
// because the path is taken at that moment.
void CRoutesBookmarks::SetAutoDelete(bool autoDelete)
{
    if (autoDelete) {
        if (!m_autoDelete && m_trips)
            m_autoDelete.reset(new TAutoDelete(GetPath()));
    } else if (m_autoDelete) {
        // Cleared first, since the guard's destructor would otherwise delete the file.
        m_autoDelete->m_path = pz::StringW();
        m_autoDelete.reset();
    }
}

// Inserts under the given name, or under the next free "#n" if it is taken. "Home" goes on to
// "Home#1"; "Home#3" is tried as it stands and then becomes "Home#4", not "Home#3#1".
bool CRoutesBookmarks::InsertTripWithProperName(const qor::IString& name,
                                                const qor::IList<qor::ILandmark>& waypoints,
                                                const qor::IRoutePreferences& preferences, const pz::Time& created)
{
    CString base(name);
    unsigned n = 0;
    int hash = name.GetLength() - 1;
    // Looks for the last '#'; without one hash ends at -1 and the whole name is the base.
    while (hash >= 0 && name.GetData()[hash] != u'#')
        --hash;
    if (hash >= 0) {
        // Leading blanks and a sign allowed; reading stops at the first non-digit.
        const std::string tail = name.ConvertToString(hash + 1, -1);
        const long number = std::strtol(tail.c_str(), nullptr, 10);
        // Other tails do not count as a number: "Route#x" parses as 0, so its base stays "Route#x"
        // and the next try is "Route#x#1".
        if (number >= 1 && number <= 99) {
            base.Assign(name.GetData(), hash);
            n = static_cast<unsigned>(number);
        }
    }
    bool taken = false;
    bool inserted = InsertTrip(name, waypoints, preferences, created, false, &taken);
    // Goes on only while the name is the obstacle; another error ends the loop at once. The last
    // number tried is 100.
    while (!inserted && taken && n < 100) {
        ++n;
        CString candidate(base);
        char number[16];
        std::snprintf(number, sizeof number, "#%u", n);
        candidate.AppendString(number, -1);
        inserted = InsertTrip(candidate, waypoints, preferences, created, false, &taken);
    }
    return inserted;
}

// Appends one element per waypoint to out, made of its 1-based number and its packed coordinates.
// Latitude 1.0 and longitude 2.0 give 100000_200000. Halves print as unsigned, so -0.00001 shows
// as 4294967295. A null waypoint still gets an element, with the coordinates of a default
// CCoordinates.
void CRoutesBookmarks::GetBaseUniqueName(const qor::IList<qor::ILandmark>& waypoints, qor::IString& out)
{
    for (int i = 0; i < waypoints.GetCount(); ++i) {
        const qor::ILandmark* waypoint = waypoints.GetItem(i);
        CCoordinates position;
        if (waypoint)
            position.Assign(waypoint->GetCoordinates());
        const uint64 packed = static_cast<uint64>(TRecord::PackCoordinates(position.GetLatitude(), position.GetLongitude()));
        char text[64];
        std::snprintf(text, sizeof text, "<wpt_%02u>%u_%u</wpt>", static_cast<unsigned>(i + 1),
                      static_cast<unsigned>(packed >> 32), static_cast<unsigned>(packed & 0xFFFFFFFFu));
        out.AppendString(text, -1);
    }
}

// Copies each trip of the other store into this one; the source rows are not removed here.
bool CRoutesBookmarks::MoveTripsFrom(CRoutesBookmarks& other)
{
    // Goes from last to first. Each insert gets the present as its update time, so in date order
    // the source's first trip, inserted last, ends up in front again.
    for (int i = other.GetCount() - 1; i >= 0; --i) {
        const qor::IList<qor::ILandmark>* waypoints = other.GetWaypoints(i);
        if (!waypoints)
            return false;
        // This reference and the waypoint list live in the other store's record, which inserting
        // into this store does not touch.
        const TRecord& r = *other.m_record;
        if (!InsertTripWithProperName(r.m_name, *waypoints, r.m_preferences, r.m_created.GetTime()))
            return false;
    }
    return true;
}

// Imports the trips of another bookmarks file and deletes that file once all are in. Returns the
// number of trips, or -15 when the path is refused, the file does not open or a trip cannot be
// inserted; the file is then kept.
int CRoutesBookmarks::AddTrips(const qor::IString& path)
{
    const pz::StringW file = BookmarkWide(path);
    // The store's own file would be inserted again as #n and then deleted under it.
    if (!m_trips || pz::Files::ComparePaths(file.GetPtr(), GetPath().GetPtr()) == 0)
        return -15;
    CRoutesBookmarks other;
    bool ok = other.OpenDB(file.GetPtr(), false, false) && MoveTripsFrom(other);
    const int count = other.GetCount();
    // Closed before DeleteDB below, so that the other store no longer holds the file's tables and
    // statements.
    other.CloseDB();
    if (!ok) {
        BOOKMARKS_LOG(eError).LogA("<%s><%s> Error loading external routes from: %s", "SDK", "AddTrips",
                                   BookmarkUtf8(path).GetPtr());
        return -15;
    }
    pz::SQLDatabase::DeleteDB(file.GetPtr());
    return count;
}

// Writes one trip to a new database file of its own. Returns 0, -11 when the trip cannot be
// loaded, or -6 when the file cannot be written.
int CRoutesBookmarks::Export(int index, const qor::IString& path)
{
    // Brings both the trip and its waypoints into the record, from which the insert below reads
    // them.
    if (!GetWaypoints(index))
        return -11;
    const pz::StringW file = BookmarkWide(path);
    // Deleting the store's own file would lose every trip in it.
    if (pz::Files::ComparePaths(file.GetPtr(), GetPath().GetPtr()) == 0)
        return -6;
    // An existing file is removed first, so the export holds this one trip and its name cannot
    // collide with an older one.
    pz::Files::DeleteFile(file.GetPtr());
    const TRecord& r = *m_record;
    CRoutesBookmarks target;
    const bool ok = target.OpenDB(file.GetPtr(), true, false) &&
                    target.InsertTrip(r.m_name, r.m_waypoints, r.m_preferences, r.m_created.GetTime(), false, nullptr);
    m_record->m_cachedPosition = -1;
    target.CloseDB();
    if (ok)
        return 0;
    // Runs after CloseDB and removes a file that was only partly written.
    pz::SQLDatabase::DeleteDB(file.GetPtr());
    return -6;
}

} // namespace qorImpl
