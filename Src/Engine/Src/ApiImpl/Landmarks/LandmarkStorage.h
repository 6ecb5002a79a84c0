#pragma once
// The persistence of one user landmark store: the SQLite connection to its file (tables HEAD,
// LMK and CTG), the statements prepared once per connection, one scratch record through which
// every row is read and written, the cache of landmarks per map tile that the map symbols share,
// and the store's browse sessions. No lock of its own: the store serializes every call, and row
// callbacks run inside the call on the caller's thread and must not call back into the storage.
#include <API/LandmarkBrowseSession.h>
#include <Engine/ApiImpl/LandmarkCategoryImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/LandmarkStoreBase.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Icon/IconContainer.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/SQL/SQLDatabase.h>
#include <Platform/SQL/SQLStatement.h>
#include <Platform/SQL/SQLTable.h>
#include <Platform/SQL/SQLTransaction.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/STL/unique_ptr.h>
#include <Platform/Strings/String.h>
#include <Platform/Types.h>
#include <vector>

// The light landmark row handed to search callbacks.
struct TLmkSearchData {
    pz::StringW m_Name;
    pz::StringW m_Description;
    pz::Vec2<int> m_Position;
    int m_nId = -1;
};

// One cached landmark of a map tile.
struct TLmkBaseData {
    int m_nId = 0;
    int m_nCategory = 0;
    pz::Vec2<int> m_Position;
    pz::StringW m_Name;
    icon::CIconContainer m_Icon;
};

// One map tile of the cache with its landmarks, shared with the map symbols; the storage's writes
// change it in place.
struct TStorageTile {
    explicit TStorageTile(uint32 tileId = 0) : m_nTileId(tileId) {}
    // Tile grid id at the store's tile level.
    uint32 m_nTileId;
    pz::deque<TLmkBaseData> m_Landmarks;
};

class CLandmarkStorage : public pzAlloc {
public:
    using TLandmarkList = qorImpl::CObjListImpl<qor::ILandmark, qorImpl::CLandmark, qor::Landmark>;
    using TCategoryList =
        qorImpl::CObjListImpl<qor::ILandmarkCategory, qorImpl::CLandmarkCategory, qor::LandmarkCategory>;
    using TSearchCallback = pz::function<bool, TLmkSearchData const&>;
    using TTileCallback = pz::function<bool, pz::shared_ptr<TStorageTile>>;
    using TTileCache = pz::vector<pz::shared_ptr<TStorageTile>>;

    // Icon id stored for a landmark whose icon deduces none.
    static constexpr int kDefaultIconId = 6008;
    // Stored category ids are the CTG row id plus this.
    static constexpr int kCategoryIdBase = 10000;

    // Scratch record of every read and write; its readers are the row callbacks of the statements.
    class CLmkRecord : public pzAlloc {
    public:
        bool ReadHeader(pz::SQLStatement& st);
        bool CheckExist(pz::SQLStatement& st);
        bool ReadCount(pz::SQLStatement& st);
        bool ReadSearchLmk(pz::SQLStatement& st);
        bool ReadPartialLmk(pz::SQLStatement& st);
        bool ReadFullLmk(pz::SQLStatement& st);
        bool ReadAllLmks(pz::SQLStatement& st);
        bool ReadCateg(pz::SQLStatement& st);
        bool ReadAllCategs(pz::SQLStatement& st);

        // The readers as row callbacks bound to this record.
        pz::SQLStatement::TRowCallback Reader(bool (CLmkRecord::*reader)(pz::SQLStatement&));

        qorImpl::CLandmark* m_pLandmark = nullptr;
        qorImpl::CLandmarkCategory* m_pCategory = nullptr;
        pz::BinMem m_Body;
        int m_nCategory = -1;
        int m_nCount = 0;
        bool m_bFound = false;
        pz::deque<TLmkBaseData>* m_pTileList = nullptr;
        TCategoryList* m_pCategoryList = nullptr;
        TLandmarkList* m_pLandmarkList = nullptr;
        unsigned int m_nNumber = 0;
        qorImpl::TLmkStoreHeader* m_pHeader = nullptr;
        TSearchCallback m_SearchCallback;
        TLmkSearchData m_SearchData;
        pz::StringA m_NameText;
        pz::StringA m_DescText;
    };

    // One browse session over the store's connection: its ordered ids live in temp.BROWSE<n>.
    class CBrowseSession : public pzAlloc {
    public:
        CBrowseSession(unsigned int number, unsigned int storeId, const pz::shared_ptr<pz::SQLDatabase>& db,
                       const qor::LandmarkBrowseSessionSettings& settings, pz::function<void, unsigned int> onInvalidated);
        // Drops the session's tables and lets go of the connection.
        ~CBrowseSession();
        CBrowseSession(const CBrowseSession&) = delete;
        CBrowseSession& operator=(const CBrowseSession&) = delete;

        // Builds the session table and its two statements; 0, -15 or -1.
        int Prepare();
        pz::StringA BrowseTableCreationStatement(const pz::StringA& source, bool withDistance);
        pz::StringA LandmarkIdsFilteredByNameWithDistance();

        unsigned int m_nNumber;
        unsigned int m_nStoreId;
        pz::shared_ptr<pz::SQLDatabase> m_pDB;
        pz::shared_ptr<pz::SQLStatement> m_pPageStatement;
        pz::shared_ptr<pz::SQLStatement> m_pPosStatement;
        bool m_bDescending = false;
        int m_nOrdering = 0;
        qor::String m_NameFilter;
        int m_nCategoryId = -2;
        qor::Coordinates m_ReferencePosition;
        pz::unique_ptr<CLmkRecord> m_pRecord;
        pz::function<void, unsigned int> m_OnInvalidated;
        bool m_bDirty = false;
    };
    using TSessions = pz::map<unsigned int, pz::shared_ptr<CBrowseSession>>;

    explicit CLandmarkStorage(qorImpl::TLmkStoreHeader& header);
    // Closes the store; the journal goes once the connection is closed.
    ~CLandmarkStorage();
    CLandmarkStorage(const CLandmarkStorage&) = delete;
    CLandmarkStorage& operator=(const CLandmarkStorage&) = delete;

    // ---- Life cycle
    // The seven statements, the storage transaction, the record, the tile cache and the two SQL
    // functions, in this order; false at the first failure.
    bool Init();
    bool Create(const char16_t* path);
    bool Open(const char16_t* path);
    void Clear();
    // Empties the store keeping its categories (ids from 10001): 0, -15 without a store, -1.
    int Recreate();
    // The connection's database file; empty when no store is open.
    pz::StringW GetPath() const;

    // ---- Header
    int UpdHeader();
    void UpdateValidity(bool valid);

    // ---- Landmarks (results: 0, -1, -5, -6, -11, -13, -15)
    int AddLandmark(qorImpl::CLandmark& landmark, int categoryId);
    // Low 32 bits the result, high 32 bits the cached tile the entry left (0 for none).
    uint64 UpdLandmark(qorImpl::CLandmark& landmark);
    // Low 32 bits the result, high 32 bits the cached tile that held the landmark (0 for none).
    uint64 DelLandmark(unsigned int id);
    bool ExistLandmark(unsigned int id);
    // The id of a landmark of exactly that name, or -1.
    int ExistName(const char16_t* name);
    int GetLandmark(qorImpl::CLandmark& landmark, int& categoryId, int id);
    // Appends the landmarks of the category (-2: all), stamped with the store id.
    int GetLandmarks(TLandmarkList& list, int categoryId);
    // Visits every landmark of the category (-2: all) in one local landmark stamped with storeId;
    // visitor returns false to stop (-1). 0 when every row was visited.
    template <class F> int GetLandmarks(int categoryId, unsigned int storeId, F visitor);
    // The all read for -2, else a new read of the category; empty when none can be made.
    pz::shared_ptr<pz::SQLStatement> GetReadStatement(int categoryId);
    // Decodes the current row of a full LMK read into landmark through stream.
    static bool ReadFullLmk(pz::SQLStatement& st, qorImpl::CLandmark& landmark, pz::Stream& stream);
    int GetLmkCount(int categoryId);

    // ---- Categories
    int AddCategory(qorImpl::CLandmarkCategory& category);
    int UpdCategory(const qorImpl::CLandmarkCategory& category);
    int DelCategory(unsigned int id, bool withLandmarks, std::vector<int>* removedIds);
    bool ExistCategory(unsigned int id);
    int GetCategory(qorImpl::CLandmarkCategory& category, int id);
    int GetCategories(TCategoryList& list);
    int GetCategoryCount() const { return m_nCategoryCount; }

    // ---- Modes
    bool StartBulkMode();
    bool StopBulkMode(bool cancel);
    bool IsBulkState() const { return m_bBulk; }
    void SetFastQueryMode(bool on);

    // ---- Searches over the tile column and the tile cache
    bool SearchInRect(const pz::Envelope<int>& rect, unsigned int categoryId, TLandmarkList& list);
    bool SearchInRect(const pz::Envelope<int>& rect, TTileCallback onTile);
    bool GetTileLmks(unsigned int tileId, TSearchCallback onRow);
    bool SearchText(const pz::deque<const char16_t*>& words, TSearchCallback onRow);

    // ---- Browse sessions
    int RegisterBrowseSession(unsigned int storeId, const qor::LandmarkBrowseSessionSettings& settings,
                              pz::function<void, unsigned int> onInvalidated);
    void UnregisterBrowseSession(unsigned int session);
    qor::LandmarkBrowseSessionSettings GetBrowseSessionSettings(unsigned int session) const;
    int GetBrowseSessionLandmarks(unsigned int session, unsigned int start, unsigned int end, TLandmarkList& list);
    int GetBrowseSessionLandmarkPos(unsigned int session, int landmarkId);
    int GetBrowseSessionLmkCount(unsigned int session);
    // Marks dirty, and tells, the sessions of the category and those of all categories.
    void MarkDirtyBrowseSessions(int categoryId);
    void MarkDirtyBrowseSessions();

    // ---- Seen by the store, the searches and the tests
    const pz::shared_ptr<pz::SQLTable>& GetLandmarkTable() const { return m_pLmkTable; }
    const pz::shared_ptr<pz::SQLTable>& GetCategoryTable() const { return m_pCtgTable; }
    pz::SQLDatabase* GetDatabase() const;
    const TTileCache& GetTileCache() const;
    int GetLandmarkCount() const { return m_nLandmarkCount; }
    // The cached tile of that id, or null.
    pz::shared_ptr<TStorageTile> FindCachedTile(uint32 tileId) const;

    // The id a new landmark takes outside bulk mode at time t (microseconds since 1970): tenths of
    // a second since 2015-01-01 UTC as a signed 32-bit value.
    static int TimeId(int64 micros);

    // The storage transaction of a series of reads (fast-query mode, the tile search): begun and
    // committed here, except inside an open bulk update, whose transaction they share without
    // beginning or committing it.
    bool BeginReadTransaction();
    bool EndReadTransaction();

private:
    // Values every landmark write computes before touching the database.
    struct TWriteValues {
        pz::Time m_Time;
        int32 m_nTile = 0;
        int32 m_nIcon = kDefaultIconId;
        pz::Vec2<int> m_Position;
    };
    // The time of a write: the landmark's own stamp when its milliseconds are not 0, else now.
    // True with the landmark's own stamp, which then needs no setting again after the write.
    static bool WriteTime(const qorImpl::CLandmark& landmark, pz::Time& time);
    // Tile, icon, body (into the record's buffer) and texts (into the record); false, the texts
    // left as they were, when the body cannot be encoded. The time is the caller's.
    bool PrepareWrite(const qorImpl::CLandmark& landmark, TWriteValues& values);
    // The insert without id, taking SQLite's row id; 0 with the row id, or -1 with nothing stored.
    int InsertWithRowId(const TWriteValues& values, int categoryId, int64& rowId);
    // A statement made afresh on the store's connection; empty when it cannot be made.
    pz::shared_ptr<pz::SQLStatement> Statement(const char* sql) const;
    // "<SDK><function> Sql error: %s" with the last error text, or "fail to create db".
    void LogSqlError(const char* function, const pz::SQLDatabase* db) const;
    // The landmark and category counts read from the file.
    bool ReadCounts();
    // "UPDATE HEAD SET valid = ?1"; whether it ran.
    bool WriteValidity(bool valid);
    // Position of tileId in the cache, or of its sorted place (found false).
    size_t CachePosition(uint32 tileId, bool& found) const;
    void EmptyTileCache();
    // The cache entry at index, replaced first by a copy when someone besides the cache holds it
    // (the map symbols read held tiles on other threads); null, with the entry dropped from the
    // cache, when no copy can be made.
    TStorageTile* WritableCachedTile(size_t index);
    // Index in the cache of the first tile with an entry of the landmark id, from index from on,
    // and that entry's index; false when none has.
    // The cached tile of that id made writable as above; null when it is not cached.
    TStorageTile* CachedTileToWrite(uint32 tileId);
    bool FindCachedEntry(int id, size_t from, size_t& tile, size_t& entry) const;
    // After a rollback of the storage transaction: counts from the file, no cached tile, every
    // session dirty.
    void AfterRollback();

    friend class CLandmarkStorageProbe; // tests seed and read the tile cache

    qorImpl::TLmkStoreHeader& m_Header;
    pz::shared_ptr<pz::SQLTable> m_pLmkTable;
    pz::shared_ptr<pz::SQLTable> m_pCtgTable;
    pz::shared_ptr<pz::SQLStatement> m_pByIdRead;
    pz::shared_ptr<pz::SQLStatement> m_pAllRead;
    pz::shared_ptr<pz::SQLStatement> m_pTileRead;
    pz::shared_ptr<pz::SQLStatement> m_pTileSearchRead;
    // The rectangle queries of SearchInRect, any category and one category, made on first use.
    pz::shared_ptr<pz::SQLStatement> m_pRectRead[2];
    pz::shared_ptr<pz::SQLStatement> m_pExistRead;
    pz::shared_ptr<pz::SQLStatement> m_pInsertWithId;
    pz::shared_ptr<pz::SQLStatement> m_pInsertWithoutId;
    pz::shared_ptr<pz::SQLTransaction> m_pTransaction;
    pz::unique_ptr<CLmkRecord> m_pRecord;
    pz::unique_ptr<TTileCache> m_pTileCache;
    TSessions m_Sessions;
    int m_nLandmarkCount = 0;
    int m_nCategoryCount = 0;
    bool m_bBulk = false;
    // A reader's transaction (fast-query mode, the tile search) inside the open bulk transaction:
    // it neither begins nor ends it.
    int m_nNestedReads = 0;
    // The record's readers of the by-id and existence reads, made with the record: a callback
    // made per call costs a heap binder each time.
    pz::SQLStatement::TRowCallback m_ReadFullLmk;
    pz::SQLStatement::TRowCallback m_CheckExist;
};

template <class F> int CLandmarkStorage::GetLandmarks(int categoryId, unsigned int storeId, F visitor)
{
    pz::shared_ptr<pz::SQLStatement> st = GetReadStatement(categoryId);
    if (!st)
        return -1;
    qorImpl::CLandmark landmark;
    pz::BinMem stream;
    bool stopped = false;
    const bool ok = st->Execute(pz::SQLStatement::TRowCallback([&](pz::SQLStatement& row) -> bool {
                                    if (!ReadFullLmk(row, landmark, stream))
                                        return false;
                                    landmark.m_nLandmarkStoreId = static_cast<int>(storeId);
                                    if (visitor(landmark))
                                        return true;
                                    stopped = true;
                                    return false;
                                }),
                                categoryId);
    return ok && !stopped ? 0 : -1;
}
