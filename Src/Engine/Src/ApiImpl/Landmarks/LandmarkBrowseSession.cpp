// The storage's browse sessions: each keeps its ordered landmark ids in a temporary table of the
// store's connection (temp.BROWSE<n>, row id n + 1 for position n), built once by SQLite with the
// sorting, the distances and the FTS5 name match, and then read by row id.
#include "LandmarkStorage.h"
#include "LandmarkStorageLog.h"


#include <cmath>
#include <cstring>

namespace {

// Also the answer of the position lookup when the session exists but does not contain the
// landmark.
constexpr int kUnknownSession = -11;
constexpr int kInvalidated = -13;
constexpr int kInvalidInput = -15;

// Degrees to engine units, half away from zero.
int ToEngineUnits(double degrees) { return static_cast<int>(std::lround(degrees * 3200000.0)); }

// The filter as one FTS5 phrase whose last token is a prefix: "text" *, inner quotes doubled.
pz::StringA MatchExpression(const char16_t* filter)
{
    const pz::StringA text(filter);
    pz::StringA expression("\"");
    for (const char* p = text.GetPtr(); *p; ++p) {
        // An undoubled quote would end the phrase early and leave the rest to be read as FTS5
        // syntax. The filter a"b becomes "a""b" * here.
        if (*p == '"')
            expression += '"';
        expression += *p;
    }
    expression += "\" *";
    return expression;
}

} // namespace

// Only takes over the settings. The session table and both statements come from Prepare, so a
// session can be read only after that has returned 0.
CLandmarkStorage::CBrowseSession::CBrowseSession(unsigned int number, unsigned int storeId,
                                                 const pz::shared_ptr<pz::SQLDatabase>& db,
                                                 const qor::LandmarkBrowseSessionSettings& settings,
                                                 pz::function<void, unsigned int> onInvalidated)
    : m_nNumber(number), m_nStoreId(storeId), m_pDB(db), m_bDescending(settings.descending),
      m_nOrdering(settings.ordering), m_NameFilter(settings.nameFilter), m_nCategoryId(settings.categoryId),
      m_ReferencePosition(settings.referencePosition), m_pRecord(pz::make_unique<CLmkRecord>()),
      m_OnInvalidated(onInvalidated)
{
}

CLandmarkStorage::CBrowseSession::~CBrowseSession()
{
    // The statements read the session table: let them go before it is dropped.
    m_pPageStatement.reset();
    m_pPosStatement.reset();
    // Temporary tables live as long as the connection, which the session shares, so they would
    // otherwise outlast it. The database is null when the storage had no landmark table at
    // registration.
    if (m_pDB)
        m_pDB->Execute(pz::StringA::FormatString("DROP TABLE IF EXISTS temp.BROWSE%d; DROP TABLE IF EXISTS temp.BROWSE_FTS%d",
                                                 m_nNumber, m_nNumber)
                           .GetPtr());
}

// Leaves the SELECT open at its end, so that the caller can append a WHERE and an ORDER BY. The
// first semicolon ends the drop, and Prepare relies on that to split the text when a name filter
// has to be bound.
pz::StringA CLandmarkStorage::CBrowseSession::BrowseTableCreationStatement(const pz::StringA& source, bool withDistance)
{
    return pz::StringA::FormatString("DROP TABLE IF EXISTS temp.BROWSE%d; CREATE TEMP TABLE BROWSE%d as  SELECT id %s FROM %s ",
                                     m_nNumber, m_nNumber, withDistance ? ", distance" : "", source.GetPtr());
}

namespace {

// " WHERE categ = %d ", or nothing for all categories.
pz::StringA CategoryClause(int categoryId)
{
    // Every value other than -2 is compared as it stands, -1 included.
    return categoryId == -2 ? pz::StringA() : pz::StringA::FormatString(" WHERE categ = %d ", categoryId);
}

// Takes engine units and gives a parenthesised subquery that can stand after FROM. qor_distance is
// not built into SQLite, so it must be registered on the connection before this runs. The category
// is applied inside, so distances are computed for its landmarks only.
pz::StringA DistanceSource(int latitude, int longitude, int categoryId)
{
    return pz::StringA::FormatString(" ( SELECT id, qor_distance(%d,%d,coord) AS distance  FROM LMK %s )", latitude,
                                     longitude, CategoryClause(categoryId).GetPtr());
}

} // namespace

// Reads the reference position unchecked, so Prepare must have validated it first. The question
// mark stays open for the match expression.
pz::StringA CLandmarkStorage::CBrowseSession::LandmarkIdsFilteredByNameWithDistance()
{
    // The distances of the category's landmarks, as unfiltered, joined with the matching names.
    const int latitude = ToEngineUnits(m_ReferencePosition->GetLatitude());
    // 45.5 degrees becomes 145600000, and even 180 degrees gives 576000000, which fits an int.
    const int longitude = ToEngineUnits(m_ReferencePosition->GetLongitude());
    return pz::StringA::FormatString(" ( SELECT L.id AS id, L.distance AS distance FROM %s AS L INNER JOIN "
                                     "temp.BROWSE_FTS%d AS F ON L.id = F.id WHERE F.name MATCH ? )",
                                     DistanceSource(latitude, longitude, m_nCategoryId).GetPtr(), m_nNumber);
}

// Builds the session table, counts its rows and creates the two statements that read it. Returns 0
// on success, kInvalidInput for a distance ordering without usable coordinates, and -1 for any
// other failure. The old statements go first because they read the table that is about to be
// dropped.
int CLandmarkStorage::CBrowseSession::Prepare()
{
    m_pPageStatement.reset();
    m_pPosStatement.reset();
    const qor::IString* filterText = m_NameFilter.getConst();
    const char16_t* filter = filterText ? filterText->GetData() : nullptr;
    // An empty filter counts as none and takes the cheaper path without a name table.
    const bool filtered = filter && filter[0] != 0;
    const bool byDistance = m_nOrdering == 2;
    if (byDistance && (m_ReferencePosition.isDefault() || !m_ReferencePosition.getConst() ||
                       !m_ReferencePosition->HasCoordinates()))
        return kInvalidInput;
    if (!m_pDB || !m_pRecord) {
        qorImpl::LogLandmarkStorageError(m_pDB.get(), "Prepare");
        return -1;
    }

    pz::StringA order(" ORDER BY ");
    // This ordering fixes the positions for good: CREATE TABLE AS numbers the rows from 1 in the
    // order the SELECT returns them. Orderings other than 0 and 2 fall back to the id.
    order += m_nOrdering == 0 ? " name " : byDistance ? " distance " : " id ";
    if (m_bDescending)
        order += " DESC ";

    bool made;
    if (!filtered) {
        pz::StringA script;
        if (byDistance) {
            const int latitude = ToEngineUnits(m_ReferencePosition->GetLatitude());
            const int longitude = ToEngineUnits(m_ReferencePosition->GetLongitude());
            script = BrowseTableCreationStatement(DistanceSource(latitude, longitude, m_nCategoryId), true);
        } else {
            // Sorting by name works although the table keeps only the id, since the SELECT reads
            // LMK directly. The category clause has to come before the ORDER BY appended below.
            script = BrowseTableCreationStatement("LMK", false);
            script += CategoryClause(m_nCategoryId).GetPtr();
        }
        script += order.GetPtr();
        made = m_pDB->Execute(script.GetPtr());
    } else {
        // Takes the names of all landmarks. The category is applied later, on the LMK side of the
        // join.
        made = m_pDB->Execute(pz::StringA::FormatString("DROP TABLE IF EXISTS temp.BROWSE_FTS%d;  CREATE VIRTUAL TABLE "
                                                        "temp.BROWSE_FTS%d  USING FTS5(id, name);  INSERT INTO "
                                                        "temp.BROWSE_FTS%d(id, name) SELECT id, name FROM LMK; ",
                                                        m_nNumber, m_nNumber, m_nNumber)
                                  .GetPtr());
        if (made) {
            pz::StringA text;
            if (byDistance) {
                text = BrowseTableCreationStatement(LandmarkIdsFilteredByNameWithDistance(), true);
            } else {
                // The subquery passes the name along only so that the outer ORDER BY can sort by
                // it.
                const pz::StringA source = pz::StringA::FormatString(
                    " ( SELECT L.id AS id, L.name AS name FROM ( SELECT id, name FROM LMK %s ) AS L INNER JOIN "
                    "temp.BROWSE_FTS%d AS F ON L.id = F.id WHERE F.name MATCH ? )",
                    CategoryClause(m_nCategoryId).GetPtr(), m_nNumber);
                text = BrowseTableCreationStatement(source, false);
            }
            text += order.GetPtr();
            // The drop first on its own, then the creation as a statement, so that the match
            // expression is bound and never part of the text.
            const char* creation = std::strchr(text.GetPtr(), ';');
            // Runs the text up to the first semicolon, which is the drop. What follows it is the
            // single CREATE statement with the open parameter.
            made = creation && m_pDB->Execute(pz::StringA(text.GetPtr(), uint32(creation - text.GetPtr())).GetPtr());
            pz::shared_ptr<pz::SQLStatement> st;
            if (made) {
                st = m_pDB->CreateStatement(creation + 1);
                made = st && st->Execute(MatchExpression(filter));
            }
        }
    }
    // Logged before the name table's drop, which would replace the error text.
    if (!made)
        qorImpl::LogLandmarkStorageError(m_pDB.get(), "Prepare");
    // The name table served its one use.
    if (filtered)
        m_pDB->Execute(pz::StringA::FormatString("; DROP TABLE IF EXISTS temp.BROWSE_FTS%d", m_nNumber).GetPtr());
    if (!made)
        return -1;

    // Counted once, as the table does not change after it is built. GetBrowseSessionLmkCount later
    // answers from the record without a query.
    pz::shared_ptr<pz::SQLStatement> count =
        m_pDB->CreateStatement(pz::StringA::FormatString("SELECT COUNT(*) FROM BROWSE%d", m_nNumber).GetPtr());
    if (!count || !count->Execute(m_pRecord->Reader(&CLmkRecord::ReadCount))) {
        qorImpl::LogLandmarkStorageError(m_pDB.get(), "Prepare");
        return -1;
    }
    // Pages in the session table's order: the join alone promises none.
    m_pPageStatement = m_pDB->CreateStatement(
        pz::StringA::FormatString("SELECT * FROM LMK  INNER JOIN temp.BROWSE%d on LMK.id = temp.BROWSE%d.id  WHERE "
                                  "temp.BROWSE%d.ROWID >= ?1 and temp.BROWSE%d.ROWID < ?2  ORDER BY "
                                  "temp.BROWSE%d.ROWID;",
                                  m_nNumber, m_nNumber, m_nNumber, m_nNumber, m_nNumber)
            .GetPtr());
    // Turns a landmark id into its row id. The created table has no index on id, so this reads
    // through the rows, while paging goes straight to them by row id.
    m_pPosStatement = m_pDB->CreateStatement(
        pz::StringA::FormatString("SELECT ROWID FROM temp.BROWSE%d WHERE temp.BROWSE%d.id = ?1;", m_nNumber, m_nNumber)
            .GetPtr());
    return m_pPageStatement && m_pPosStatement ? 0 : -1;
}

int CLandmarkStorage::RegisterBrowseSession(unsigned int storeId, const qor::LandmarkBrowseSessionSettings& settings,
                                            pz::function<void, unsigned int> onInvalidated)
{
    // Takes the lowest free number, so with 1 and 3 in use the next is 2. It names the temporary
    // tables, hence no two live sessions may share it. Numbers start at 1, which keeps them apart
    // from the zero and negative results.
    unsigned int number = 1;
    while (m_Sessions.find(number) != m_Sessions.end())
        ++number;
    pz::shared_ptr<pz::SQLDatabase> db;
    // Without a landmark table the database stays null, and Prepare then fails with -1.
    if (m_pLmkTable)
        db = m_pLmkTable->GetDatabase();
    pz::shared_ptr<CBrowseSession> session = pz::make_shared<CBrowseSession>(number, storeId, db, settings, onInvalidated);
    if (!session || !session->m_pRecord)
        return -1;
    const int result = session->Prepare();
    if (result != 0)
        return result; // the session goes, and its tables with it
    m_Sessions[number] = session;
    // Looked up again, so that a number is returned only when the map really holds the session.
    if (m_Sessions.find(number) == m_Sessions.end())
        return -1;
    return static_cast<int>(number);
}

// Drops the map's reference. The tables go with the last one, which may be the copy held by a
// running MarkDirtyBrowseSessions. An unknown number does nothing.
void CLandmarkStorage::UnregisterBrowseSession(unsigned int session) { m_Sessions.erase(session); }

qor::LandmarkBrowseSessionSettings CLandmarkStorage::GetBrowseSessionSettings(unsigned int session) const
{
    qor::LandmarkBrowseSessionSettings settings;
    auto it = m_Sessions.find(session);
    // An unknown session gives default settings and no error.
    if (it == m_Sessions.end())
        return settings;
    const CBrowseSession& s = *it->second;
    settings.descending = s.m_bDescending;
    settings.ordering = s.m_nOrdering;
    settings.nameFilter = s.m_NameFilter;
    settings.categoryId = s.m_nCategoryId;
    settings.referencePosition = s.m_ReferencePosition;
    return settings;
}

// Reads the positions from start up to but not including end: 0 and 10 select the row ids 1 to 10.
// An end beyond the last landmark just gives fewer rows.
int CLandmarkStorage::GetBrowseSessionLandmarks(unsigned int session, unsigned int start, unsigned int end,
                                                TLandmarkList& list)
{
    auto it = m_Sessions.find(session);
    if (it == m_Sessions.end())
        return kUnknownSession;
    CBrowseSession& s = *it->second;
    if (s.m_bDirty)
        return kInvalidated;
    if (!s.m_pPageStatement) {
        qorImpl::LogLandmarkStorageError(s.m_pDB.get(), "GetLandmarks");
        return -1;
    }
    s.m_pRecord->m_pLandmarkList = &list;
    // The record is shared by all reads of the session, and the position lookup takes its row id
    // from this same field. The store id must therefore be set again before every page.
    s.m_pRecord->m_nNumber = s.m_nStoreId;
    // Row ids are positions + 1; 64-bit so that the last position's end does not wrap.
    const bool ok = s.m_pPageStatement->Execute(s.m_pRecord->Reader(&CLmkRecord::ReadAllLmks), int64(start) + 1,
                                                int64(end) + 1);
    // The list belongs to the caller, so the record must not keep pointing to it after the call.
    s.m_pRecord->m_pLandmarkList = nullptr;
    if (!ok) {
        qorImpl::LogLandmarkStorageError(s.m_pDB.get(), "GetLandmarks");
        return -1;
    }
    return 0;
}

int CLandmarkStorage::GetBrowseSessionLandmarkPos(unsigned int session, int landmarkId)
{
    auto it = m_Sessions.find(session);
    if (it == m_Sessions.end())
        return kUnknownSession;
    CBrowseSession& s = *it->second;
    if (s.m_bDirty)
        return kInvalidated;
    // Cleared first, since a lookup without a matching row would otherwise show the result of an
    // earlier one.
    s.m_pRecord->m_bFound = false;
    if (!s.m_pPosStatement || !s.m_pPosStatement->Execute(s.m_pRecord->Reader(&CLmkRecord::CheckExist), landmarkId)) {
        qorImpl::LogLandmarkStorageError(s.m_pDB.get(), "GetLandmarkPos");
        return -1;
    }
    // Row id 1 is position 0.
    return s.m_pRecord->m_bFound ? static_cast<int>(s.m_pRecord->m_nNumber) - 1 : kUnknownSession;
}

int CLandmarkStorage::GetBrowseSessionLmkCount(unsigned int session)
{
    auto it = m_Sessions.find(session);
    // Gives the count taken by Prepare, also for an invalidated session, and 0 for an unknown one.
    return it == m_Sessions.end() ? 0 : it->second->m_pRecord->m_nCount;
}

// A change in category 7 invalidates the sessions over 7 and those over all categories (-2), but
// not one over 5. No method here clears the mark, so a client has to register a new session to
// read on.
void CLandmarkStorage::MarkDirtyBrowseSessions(int categoryId)
{
    if (m_Sessions.empty())
        return;
    // Over a copy, in ascending number: a callback may unregister sessions.
    const TSessions sessions = m_Sessions;
    for (const auto& entry : sessions) {
        // The copy shares ownership, so the session stays valid even when its own callback
        // unregisters it. One unregistered by an earlier callback is still marked and notified.
        CBrowseSession& session = *entry.second;
        if (session.m_nCategoryId != categoryId && session.m_nCategoryId != -2)
            continue;
        // Set before the callback, so that a read from inside it gets kInvalidated and not
        // outdated landmarks.
        session.m_bDirty = true;
        if (session.m_OnInvalidated)
            session.m_OnInvalidated(session.m_nNumber);
    }
}

// Invalidates every session whatever its category, with the same copy and the same order of mark
// and callback as above.
void CLandmarkStorage::MarkDirtyBrowseSessions()
{
    if (m_Sessions.empty())
        return;
    const TSessions sessions = m_Sessions;
    for (const auto& entry : sessions) {
        CBrowseSession& session = *entry.second;
        session.m_bDirty = true;
        if (session.m_OnInvalidated)
            session.m_OnInvalidated(session.m_nNumber);
    }
}
