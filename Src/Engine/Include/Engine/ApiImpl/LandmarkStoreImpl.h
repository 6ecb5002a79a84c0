#pragma once
// One user landmark store: a SQLite store file through its storage, the global (generic) categories every store shows
// before its own, the manager's notifications for every change, the map tiles refreshed for it, browse sessions and
// imports. API thread only, under the SDK lock.
#include <API/Landmark.h>
#include <API/LandmarkStore.h>
#include <API/List.h>
#include <Engine/ApiImpl/LandmarkStoreBase.h>
#include <Engine/Searching/ExternalLocation.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/STL/unique_ptr.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Types.h>

#include <utility>

class CLandmarkStorage;
struct TStorageTile;

namespace pz {
class Stream;
}

namespace dp {
class ITileObject;
}

namespace qorImpl {

class CLandmark;
class CLandmarkCategory;
class CLandmarkStoreMgr;
class CMapView;
class IAlarmServiceCore;

class CLandmarkStore : public CLandmarkStoreBase, public IExternalLocation {
public:
    // The map symbols of the store (made with the first map view or alarm search); the store asks it to redraw the
    // tiles its edits touch. Defined in LandmarkSymbolsDataProvider.h.
    class CLmkSymbolsDataProvider;
    class CLandmarkImportSession;
    class CLandmarkBrowseSession;
    // One listener's results of one request. Defined in LandmarkStoreSearch.h.
    class TSearchResult;

    using pzAlloc::operator new;
    using pzAlloc::operator delete;

    // A store over the file at path, not opened yet; 0, or -14 with no store.
    static std::pair<pz::shared_ptr<CLandmarkStore>, int> Produce(
        const char16_t* path, const char16_t* name, int zoomLevel);
    ~CLandmarkStore() override;

    // ---- the search dataset (the store's searches are its own file's)
    ISearchResultSet* SearchResultSet(const ISearchListener* listener) const override;
    void AsyncSearchAround(ISearchListener* listener) override;
    void AsyncSearchInArea(ISearchListener* listener) override;
    void AsyncSearchText(ISearchListener* listener) override;
    void DoCleanup(const ISearchListener* listener) override;

    // ---- the store, in the order of its table after the base's
    int Init(bool create, const char16_t* name) override;
    int AddCategory(qor::ILandmarkCategory& category) override;
    int RemoveCategory(int categoryId, bool removeLandmarks) override;
    int GetLandmarkStoreType() const override { return 1; }
    int GetCategoryById(qor::ILandmarkCategory& out, int id) override;
    int UpdateCategory(const qor::ILandmarkCategory& category) override;
    int GetCategories(qor::IList<qor::ILandmarkCategory>& list) override;
    int AddLandmark(qor::ILandmark& landmark, int categoryId) override;
    int GetCategories(qor::IList<qor::ILandmarkCategory>& list, int landmarkId) override;
    int GetLandmark(qor::ILandmark& out, int id) override;
    int RemoveLandmark(int id) override;
    int RemoveAllLandmarks() override;
    int GetLandmarksCount(int& count, int categoryId) override;
    int GetLandmarks(qor::IList<qor::ILandmark>& list, int categoryId) override;
    int GetLandmarks(qor::IList<qor::ILandmark>& list, const qor::IGeographicArea& area, int categoryId) override;
    int CreateLandmarkBrowseSession(
        qor::ILandmarkBrowseSession*& out, qor::LandmarkBrowseSessionSettings settings) override;
    int UpdateLandmark(qor::ILandmark& landmark) override;
    int ImportLandmarks(const qor::IDataBuffer& buffer, qor::ELandmarkFileFormat format, const qor::IIcon& icon,
        int categoryId, qor::Listener<qor::IProgressListener> listener) override;
    int ImportLandmarks(const qor::IString& path, qor::ELandmarkFileFormat format, const qor::IIcon& icon,
        int categoryId, qor::Listener<qor::IProgressListener> listener) override;
    void CancelImportLandmarks() override;
    void GetFilePath(qor::IString& out) const override;
    int StartFastUpdateMode() override;
    int StopFastUpdateMode(bool discard) override;
    bool IsFastUpdateMode() const override;
    // ---- the external location the search engine reads tile by tile
    bool ReadLocations(unsigned tileId, pz::function<bool, const TLocation&> accept) override;
    unsigned GetStorageTileLevel() const override { return static_cast<unsigned>(m_Header.m_nStorageTileLevel); }

    // Shows the store's landmarks in view: one layer per view, over the store's one provider.
    virtual void AddToMapView(CMapView* view);
    // The store's landmarks stop being shown in view; nothing for a view that never showed them.
    virtual void RemoveFromMapView(CMapView* view);
    // Not supported: -4, nothing changed.
    virtual int GenerateRandomData(const char16_t* text, unsigned count, const pz::Envelope<int>& envelope)
    {
        (void)text, (void)count, (void)envelope;
        return -4;
    }
    // Offers the store's landmarks in the service's GPS alarm area through its AddLandmark and fills the landmarks it
    // returns; false when the store cannot make its map symbols.
    virtual bool SearchAlarms(IAlarmServiceCore& service);
    // Appends the landmark a store's map label stands for to list; false when the object is no store's label or its
    // landmark cannot be read (nothing is then appended).
    static bool AddLandmarkToSelection(qor::IList<qor::ILandmark>& list, const dp::ITileObject* object);
    // Makes the provider when the store has none.
    void InitDataProvider();
    // The storage's tile search over rect.
    bool SearchInRect(const pz::Envelope<int>& rect, pz::function<bool, pz::shared_ptr<TStorageTile>> onTile);
    const pz::shared_ptr<CLmkSymbolsDataProvider>& GetDataProvider() const { return m_pDataProvider; }

    // The dataset a search run registers for the store.
    virtual ISearchLocationDataset* SearchDataset() { return this; }
    // The store name as a wide string.
    pz::StringW GetName() const;
    static CLandmarkStoreMgr* GetLandmarkService();
    // Whether the generic categories know id.
    static bool IsGlobalCategory(int id);
    // list becomes the generic categories: 0, or -14 when they cannot be copied.
    static int GetGlobalLandmarkCategories(qor::IList<qor::ILandmarkCategory>& list);
    // Whether the manager has at least one listener.
    static bool HasNotificationTarget();
    // The storage tile level of a zoom level: 5 for a negative one, else 0..12.
    static int ComputeQTLevel(int zoomLevel);
    // Tells the listeners that a browse session's contents changed.
    void NotifySessionInvalidated(unsigned int sessionId);

    // The lendings the store manager gives back.
    void DecUseCount() { (void)Release(); }
    CLandmarkStorage& GetStorage() { return *m_pStorage; }
    // Held by every storage operation, on the API thread and on the map workers: the storage reuses
    // one record and one statement set on a connection opened without full mutex.
    pz::ThreadSync& GetStorageSync() const { return m_StorageSync; }

protected:
    // Built over the header; the file is touched by Init alone. Test doubles of the store's users take the defaults.
    explicit CLandmarkStore(const char16_t* path = u"", const char16_t* name = nullptr, int zoomLevel = -1);

private:
    friend class CLandmarkStoreProbe; // tests attach a symbols provider

    void Notify(int kind, int id);
    // The tile of position at the storage level redrawn, when the store is on a map.
    void RefreshTileAt(const pz::Vec2<int>& position);
    void RefreshTile(uint32 tileId);
    void FlushProvider();
    // Checks the category and starts the import session over stream: 0, -11 or -14.
    int StartImport(pz::shared_ptr<pz::Stream> stream, qor::ELandmarkFileFormat format, const qor::IIcon& icon,
        int categoryId, qor::Listener<qor::IProgressListener> listener, const qor::IDataBuffer* buffer);

    pz::unique_ptr<CLandmarkStorage> m_pStorage;
    pz::shared_ptr<CLmkSymbolsDataProvider> m_pDataProvider;
    pz::StringW m_Path;
    pz::shared_ptr<CLandmarkImportSession> m_pImportSession;
    // The views showing the store: the provider they share and the layer id each gave (-1 when none was made).
    struct TViewRecord {
        pz::shared_ptr<CLmkSymbolsDataProvider> m_pProvider;
        int64 m_nLayerId = 0;
    };
    pz::map<CMapView*, TViewRecord> m_MapViews;
    // The result set of each listener, owned.
    pz::map<const ISearchListener*, TSearchResult*> m_Results;
    mutable pz::ThreadSync m_StorageSync;
    // The listener's result set becomes result (the previous one destroyed).
    void KeepResult(const ISearchListener* listener, TSearchResult* result);
    // The listener's request run by the search engine over this store; failure is the log format.
    void SearchWithEngine(ISearchListener* listener, const char* failure);
};

} // namespace qorImpl
