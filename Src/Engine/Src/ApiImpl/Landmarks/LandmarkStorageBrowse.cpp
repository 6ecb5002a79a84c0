// The storage's browse sessions (stand-ins until they land, but for the marking of dirty sessions
// that the writes use).
#include "LandmarkStorage.h"

// Keeps the registered browse sessions in m_Sessions, keyed by number, and tells their owners when
// landmark changes make them stale. Registration picks a number, builds the session on the
// landmark table's connection, prepares it and only then puts it in the map. The two marking
// methods walk that map, set each affected session's dirty flag and call its callback with the
// session number.
CLandmarkStorage::CBrowseSession::CBrowseSession(unsigned int number, unsigned int storeId,
                                                 const pz::shared_ptr<pz::SQLDatabase>& db,
                                                 const qor::LandmarkBrowseSessionSettings& settings,
                                                 pz::function<void, unsigned int> onInvalidated)
    : m_nNumber(number), m_nStoreId(storeId), m_pDB(db), m_bDescending(settings.descending),
      m_nOrdering(settings.ordering), m_NameFilter(settings.nameFilter), m_nCategoryId(settings.categoryId),
      m_ReferencePosition(settings.referencePosition), m_OnInvalidated(onInvalidated)
{
}

CLandmarkStorage::CBrowseSession::~CBrowseSession() = default;

int CLandmarkStorage::CBrowseSession::Prepare() { return 0; }

pz::StringA CLandmarkStorage::CBrowseSession::BrowseTableCreationStatement(const pz::StringA& source, bool withDistance)
{
    (void)source, (void)withDistance;
    return pz::StringA();
}

pz::StringA CLandmarkStorage::CBrowseSession::LandmarkIdsFilteredByNameWithDistance() { return pz::StringA(); }

int CLandmarkStorage::RegisterBrowseSession(unsigned int storeId, const qor::LandmarkBrowseSessionSettings& settings,
                                            pz::function<void, unsigned int> onInvalidated)
{
    // Takes the lowest free number from 1 up: with 1 and 3 registered the next session gets 2. A
    // number is therefore reused once its session is unregistered.
    unsigned int number = 1;
    while (m_Sessions.find(number) != m_Sessions.end())
        ++number;
    pz::shared_ptr<pz::SQLDatabase> db;
    if (m_pLmkTable)
        db = m_pLmkTable->GetDatabase();
    pz::shared_ptr<CBrowseSession> session = pz::make_shared<CBrowseSession>(number, storeId, db, settings, onInvalidated);
    if (!session)
        return -1;
    // A nonzero result goes to the caller in place of a session number. The session is not in the
    // map yet, so it is released on return.
    const int result = session->Prepare();
    if (result != 0)
        return result;
    m_Sessions[number] = session;
    return static_cast<int>(number);
}

void CLandmarkStorage::UnregisterBrowseSession(unsigned int session) { m_Sessions.erase(session); }

qor::LandmarkBrowseSessionSettings CLandmarkStorage::GetBrowseSessionSettings(unsigned int session) const
{
    (void)session;
    return qor::LandmarkBrowseSessionSettings();
}

int CLandmarkStorage::GetBrowseSessionLandmarks(unsigned int session, unsigned int start, unsigned int end,
                                                TLandmarkList& list)
{
    (void)session, (void)start, (void)end, (void)list;
    return -1;
}

int CLandmarkStorage::GetBrowseSessionLandmarkPos(unsigned int session, int landmarkId)
{
    (void)session, (void)landmarkId;
    return -1;
}

int CLandmarkStorage::GetBrowseSessionLmkCount(unsigned int session)
{
    (void)session;
    return 0;
}

void CLandmarkStorage::MarkDirtyBrowseSessions(int categoryId)
{
    // A copy first: a callback may unregister sessions.
    const TSessions sessions = m_Sessions;
    for (const auto& entry : sessions) {
        CBrowseSession& session = *entry.second;
        // A change in category 10001 reaches the sessions of 10001 and those of -2 (all
        // categories), but not those of 10002.
        if (session.m_nCategoryId != categoryId && session.m_nCategoryId != -2)
            continue;
        // Set before the callback, so that the callback already finds the session dirty.
        session.m_bDirty = true;
        if (session.m_OnInvalidated)
            session.m_OnInvalidated(session.m_nNumber);
    }
}

void CLandmarkStorage::MarkDirtyBrowseSessions()
{
    // The copied shared pointers keep each session alive even if a callback unregisters it;
    // sessions registered by a callback are not visited.
    const TSessions sessions = m_Sessions;
    for (const auto& entry : sessions) {
        CBrowseSession& session = *entry.second;
        session.m_bDirty = true;
        if (session.m_OnInvalidated)
            session.m_OnInvalidated(session.m_nNumber);
    }
}
