/*
 * Carries out the public calls on a landmark store by handing them to its CLandmarkStorage under
 * m_StorageSync. After a successful change it tells the store manager, then has the data provider
 * refresh the tiles concerned, or flush when they are not known one by one. Categories come from
 * two sources, the shared generic mapping and the store's own file, and the results are stamped
 * with this store's id. Produce only builds the object; Init has to succeed next, because it opens
 * the file and derives the id that notifications and stamped results carry. Browse sessions are
 * thin handles that keep the store in use until they are released.
 */
#include <Engine/ApiImpl/LandmarkStoreImpl.h>

#include "LandmarkStorage.h"
#include "LandmarkStoreSearch.h"
#include <Engine/ApiImpl/ApiTranslations.h>
#include <Engine/ApiImpl/GenericCategoriesMapping.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/LandmarkSymbolsDataProvider.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <QTreeTools/QTreeDef.h>

namespace qorImpl {

// The session object the store lends: it forwards its id to the storage.
class CLandmarkStore::CLandmarkBrowseSession : public qor::ILandmarkBrowseSession, public pzAlloc {
public:
    // Takes over one use of the store without counting it here: the creator calls IncUseCount, and
    // the destructor gives it back.
    CLandmarkBrowseSession(int id, CLandmarkStore* store) : m_nId(id), m_pStore(store) {}
    ~CLandmarkBrowseSession() override
    {
        {
            // The inner scope ends the lock before Release below. Release may give up the last use
            // of the store, and the lock must not still be holding the store's sync object then.
            const pz::ThreadSyncLock lock(m_pStore->GetStorageSync());
            m_pStore->GetStorage().UnregisterBrowseSession(static_cast<unsigned>(m_nId));
        }
        m_pStore->Release();
    }
    int GetId() const override { return m_nId; }
    int GetLandmarkStoreId() const override { return m_pStore->GetLandmarkStoreId(); }
    int GetLandmarkCount() override
    {
        const pz::ThreadSyncLock lock(m_pStore->GetStorageSync());
        return m_pStore->GetStorage().GetBrowseSessionLmkCount(unsigned(m_nId));
    }
    int GetLandmarks(qor::IList<qor::ILandmark>& list, unsigned int start, unsigned int end) override
    {
        const pz::ThreadSyncLock lock(m_pStore->GetStorageSync());
        // The cast is unchecked, so the caller's list must really be the storage's list type;
        // start and end pass through as given.
        return m_pStore->GetStorage().GetBrowseSessionLandmarks(
            unsigned(m_nId), start, end, static_cast<CLandmarkStorage::TLandmarkList&>(list));
    }
    int GetLandmarkPos(int landmarkId) override
    {
        const pz::ThreadSyncLock lock(m_pStore->GetStorageSync());
        return m_pStore->GetStorage().GetBrowseSessionLandmarkPos(unsigned(m_nId), landmarkId);
    }
    qor::LandmarkBrowseSessionSettings GetSettings() const override
    {
        const pz::ThreadSyncLock lock(m_pStore->GetStorageSync());
        return m_pStore->GetStorage().GetBrowseSessionSettings(unsigned(m_nId));
    }
    // The session must live on the heap and the pointer is dead after this call; the destructor
    // does the unregistering.
    void Release() override { delete this; }

private:
    int m_nId;
    CLandmarkStore* m_pStore;
};

namespace {

// These numbers go to NotifyLandmarkStoreUpdated unchanged, so renumbering one changes what the
// manager receives.
constexpr int kNotifyCreated = 0, kNotifyUpdated = 1, kNotifyRemoved = 2, kNotifyCategoryCreated = 3,
              kNotifyCategoryUpdated = 4, kNotifyCategoryRemoved = 5, kNotifySessionInvalidated = 9;

// UpdLandmark and DelLandmark pack two values into 64 bits: the status in the low half, a tile id
// in the high half. For 0x00000007FFFFFFF1, Low gives -15 and High gives 7.
int32 Low(uint64 result) { return static_cast<int32>(static_cast<uint32>(result)); }
uint32 High(uint64 result) { return static_cast<uint32>(result >> 32); }

// Unchecked downcasts: an object of some other class implementing the interface must not be passed
// in.
CLandmark& Impl(qor::ILandmark& landmark) { return static_cast<CLandmark&>(landmark); }
CLandmarkCategory& Impl(qor::ILandmarkCategory& category) { return static_cast<CLandmarkCategory&>(category); }

// The store id of a store name: the type in the top bits, the name's hash in the low 27.
int StoreIdOf(const qor::IString& name)
{
    pz::StringW text;
    text.SetString(name.GetData(), static_cast<uint32>(name.GetLength()));
    const uint32 h = text.HashCode();
    // Bit 27 is set and the bits above it are clear, so the id is always positive, from 0x08000000
    // (hash bits all 0) to 0x0FFFFFFF (all 1). Names whose hashes agree in the low 27 bits get the
    // same id.
    return static_cast<int>(0x08000000u | (h & 0x07FFFFFFu));
}

} // namespace

CLandmarkStore::CLandmarkStore(const char16_t* path, const char16_t* name, int zoomLevel)
    : CLandmarkStoreBase(name), m_pStorage(new CLandmarkStorage(m_Header)), m_Path(path ? path : u"")
{
    // The level fixes which tile ids the searches and refreshes use, so it has to be set before
    // Init creates a file.
    m_Header.m_nStorageTileLevel = ComputeQTLevel(zoomLevel);
}

CLandmarkStore::~CLandmarkStore()
{
    // A tile load still queued or running holds the provider, not the store: it finds none once
    // detached (and a running one is waited for).
    if (m_pDataProvider)
        m_pDataProvider->DetachStore();
    // Its destruction stops the worker, which uses the store.
    m_pImportSession.reset();
    // The provider goes after the import session, so a worker still finishing never finds it gone.
    m_pDataProvider.reset();
    // The map holds plain pointers that it owns, so the values are freed by hand before the
    // entries are cleared.
    for (auto& entry : m_Results)
        delete entry.second;
    m_Results.clear();
}

std::pair<pz::shared_ptr<CLandmarkStore>, int> CLandmarkStore::Produce(
    const char16_t* path, const char16_t* name, int zoomLevel)
{
    pz::shared_ptr<CLandmarkStore> store(
        new CLandmarkStore(path, name, zoomLevel), [](CLandmarkStore* s) { delete s; });
    // The pointer's own test looks at its count; a store without its storage cannot open.
    if (store.get() == nullptr || store->m_pStorage.get() == nullptr)
        return {pz::shared_ptr<CLandmarkStore>(), -14};
    // 0 means only that the object and its storage exist; nothing has been opened yet.
    return {store, 0};
}

int CLandmarkStore::ComputeQTLevel(int zoomLevel)
{
    // A negative zoom level means none was chosen and gives level 5.
    if (zoomLevel < 0)
        return 5;
    const int level = CMapView::GetQTLevelForZoomLevel(static_cast<unsigned>(zoomLevel));
    // The unsigned comparison also catches negative levels: -1 becomes 0xFFFFFFFF and ends as 12,
    // 15 becomes 12, 9 stays 9. Level 12 is the highest for which TLmkGridRange can form tile ids.
    return static_cast<unsigned>(level) > 12u ? 12 : level;
}

int CLandmarkStore::Init(bool create, const char16_t* name)
{
    const pz::ThreadSyncLock lock(m_StorageSync);
    if (create ? !m_pStorage->Create(m_Path.GetString()) : !m_pStorage->Open(m_Path.GetString()))
        return create ? -6 : -15;
    // A null name keeps the one already in the header.
    if (name)
        m_Header.m_Name.Assign(name, -1);
    // Has to follow the naming above, since the id is a hash of the final name.
    m_Header.m_nId = StoreIdOf(m_Header.m_Name);
    return 0;
}

pz::StringW CLandmarkStore::GetName() const
{
    pz::StringW name;
    name.SetString(m_Header.m_Name.GetData(), static_cast<uint32>(m_Header.m_Name.GetLength()));
    return name;
}

CLandmarkStoreMgr* CLandmarkStore::GetLandmarkService() { return SDK::GetLandmarkService(); }

bool CLandmarkStore::HasNotificationTarget()
{
    CLandmarkStoreMgr* manager = GetLandmarkService();
    return manager && manager->HasNotificationTarget();
}

bool CLandmarkStore::IsGlobalCategory(int id)
{
    // Without a mapping no id counts as global.
    CGenericCategoriesMapping* mapping = SDK::GetGenericCategories();
    return mapping && mapping->GetCategory(id) != nullptr;
}

int CLandmarkStore::GetGlobalLandmarkCategories(qor::IList<qor::ILandmarkCategory>& list)
{
    CGenericCategoriesMapping* mapping = SDK::GetGenericCategories();
    const qor::IList<qor::ILandmarkCategory>* globals = mapping ? mapping->GetCategories() : nullptr;
    // A missing mapping is not an error: the list is emptied and the call succeeds.
    if (!globals) {
        list.RemoveAll();
        return 0;
    }
    return list.Assign(*globals) == 0 ? 0 : -14;
}

void CLandmarkStore::Notify(int kind, int id)
{
    // Callers such as AddCategory still hold m_StorageSync here, so the manager must not wait on
    // another thread that needs that lock.
    if (CLandmarkStoreMgr* manager = GetLandmarkService())
        manager->NotifyLandmarkStoreUpdated(GetLandmarkStoreId(), kind, id);
}

void CLandmarkStore::NotifySessionInvalidated(unsigned int sessionId)
{
    Notify(kNotifySessionInvalidated, static_cast<int>(sessionId));
}

void CLandmarkStore::RefreshTile(uint32 tileId)
{
    // 0 stands for no tile. It cannot clash with a real id, because TileId always sets a marker
    // bit (0x80 at level 0, 0x80000000 at level 12).
    if (m_pDataProvider && tileId != 0)
        m_pDataProvider->RefreshTile(tileId, false);
}

void CLandmarkStore::RefreshTileAt(const pz::Vec2<int>& position)
{
    // The tile must be computed at the store's own level, or the id would name a tile of another
    // grid.
    if (m_pDataProvider)
        RefreshTile(qttools::CQTOps::m_QTDefs.GetTileId(position, m_Header.m_nStorageTileLevel));
}

void CLandmarkStore::FlushProvider()
{
    if (m_pDataProvider)
        m_pDataProvider->FlushData();
}

// ---- the search dataset: the store's own searches run elsewhere; here nothing is found.


bool CLandmarkStore::ReadLocations(unsigned tileId, pz::function<bool, const TLocation&> accept)
{
    const pz::ThreadSyncLock lock(m_StorageSync);
    // One object is refilled for every row, so accept must copy whatever it wants to keep. It also
    // runs with the storage lock held.
    TLocation location;
    return m_pStorage->GetTileLmks(tileId, CLandmarkStorage::TSearchCallback([&](const TLmkSearchData& row) -> bool {
        location.m_Pos = row.m_Position;
        location.m_Name = row.m_Name;
        location.m_Details = row.m_Description;
        location.m_nIndex = static_cast<uint32>(row.m_nId);
        return accept(location);
    }));
}

// ---- categories

int CLandmarkStore::AddCategory(qor::ILandmarkCategory& category)
{
    const pz::ThreadSyncLock lock(m_StorageSync);
    const int result = m_pStorage->AddCategory(Impl(category));
    if (result != 0)
        return result;
    Notify(kNotifyCategoryCreated, category.GetId());
    return 0;
}

int CLandmarkStore::RemoveCategory(int categoryId, bool removeLandmarks)
{
    const pz::ThreadSyncLock lock(m_StorageSync);
    qor::List<int> affected;
    std::vector<int>* ids = nullptr;
    // The ids are collected only when somebody listens; otherwise ids stays null and the storage
    // gets no list to fill.
    if (HasNotificationTarget())
        if (qor::IList<int>* writable = affected.get())
            ids = &writable->ToStd();
    const int result = m_pStorage->DelCategory(static_cast<unsigned>(categoryId), removeLandmarks, ids);
    if (result != 0)
        return result;
    // The category's removal is announced first, then its landmarks: as removed when they were
    // deleted with it, as updated when they stay behind.
    if (CLandmarkStoreMgr* manager = GetLandmarkService()) {
        manager->NotifyLandmarkStoreUpdated(GetLandmarkStoreId(), kNotifyCategoryRemoved, categoryId);
        manager->NotifyLandmarkStoreUpdated(
            GetLandmarkStoreId(), removeLandmarks ? kNotifyRemoved : kNotifyUpdated, affected);
    }
    // The affected landmarks may lie in many tiles and their ids do not tell which, so everything
    // is flushed.
    FlushProvider();
    return 0;
}

int CLandmarkStore::GetCategoryById(qor::ILandmarkCategory& out, int id)
{
    const pz::ThreadSyncLock lock(m_StorageSync);
    CGenericCategoriesMapping* mapping = SDK::GetGenericCategories();
    int result = 0;
    // The shared mapping is asked first, so a global category wins over a stored one with the same
    // id.
    if (const qor::ILandmarkCategory* global = mapping ? mapping->GetCategory(id) : nullptr)
        out.Assign(*global);
    else
        result = m_pStorage->GetCategory(Impl(out), id);
    Impl(out).m_nLandmarkStoreId = GetLandmarkStoreId();
    return result;
}

int CLandmarkStore::UpdateCategory(const qor::ILandmarkCategory& category)
{
    const pz::ThreadSyncLock lock(m_StorageSync);
    // Global categories belong to the shared mapping, not to this store's file, and are refused
    // before the storage is touched.
    if (IsGlobalCategory(category.GetId()))
        return -7;
    const int result = m_pStorage->UpdCategory(static_cast<const CLandmarkCategory&>(category));
    if (result != 0)
        return result;
    Notify(kNotifyCategoryUpdated, category.GetId());
    return 0;
}

int CLandmarkStore::GetCategories(qor::IList<qor::ILandmarkCategory>& list)
{
    const pz::ThreadSyncLock lock(m_StorageSync);
    // The globals must come first: this call replaces or empties the list, which would lose
    // categories the storage had already put there.
    if (GetGlobalLandmarkCategories(list) != 0)
        return -14;
    const int result = m_pStorage->GetCategories(static_cast<CLandmarkStorage::TCategoryList&>(list));
    if (result != 0)
        return result;
    for (int i = 0, n = list.GetCount(); i < n; ++i)
        if (qor::ILandmarkCategory* item = list.GetItemAccess(i))
            Impl(*item).m_nLandmarkStoreId = GetLandmarkStoreId();
    return 0;
}

int CLandmarkStore::GetCategories(qor::IList<qor::ILandmarkCategory>& list, int landmarkId)
{
    const pz::ThreadSyncLock lock(m_StorageSync);
    list.RemoveAll();
    CLandmark landmark;
    int category = -1;
    const int read = m_pStorage->GetLandmark(landmark, category, landmarkId);
    if (read != 0)
        return read;
    // Here the number alone decides: ids from 0 up to kCategoryIdBase - 1 are global, and the
    // rest, negative ones included, are looked up in the storage.
    if (category >= 0 && category < CLandmarkStorage::kCategoryIdBase) {
        CGenericCategoriesMapping* mapping = SDK::GetGenericCategories();
        const qor::ILandmarkCategory* global = mapping ? mapping->GetCategory(category) : nullptr;
        // A global id the mapping does not know gives success with an empty list.
        if (!global)
            return 0;
        qor::ILandmarkCategory* item = list.AppendItem();
        if (!item)
            return -14;
        item->Assign(*global);
        Impl(*item).m_nLandmarkStoreId = GetLandmarkStoreId();
        return 0;
    }
    qor::ILandmarkCategory* item = list.AppendItem();
    if (!item)
        return -14;
    const int result = m_pStorage->GetCategory(Impl(*item), category);
    if (result != 0) {
        // Takes the half-filled item out again, so a failure leaves an empty list.
        list.RemoveAll();
        return result;
    }
    Impl(*item).m_nLandmarkStoreId = GetLandmarkStoreId();
    return 0;
}

// ---- landmarks

int CLandmarkStore::AddLandmark(qor::ILandmark& landmark, int categoryId)
{
    const pz::ThreadSyncLock lock(m_StorageSync);
    CLandmark& lmk = Impl(landmark);
    const pz::Vec2<int> position = qorTranslations::qor2pz(lmk.GetCoordinates());
    const pz::Envelope<int> map = qttools::CQTOps::m_QTDefs.GetMapRect();
    // The map is half-open: a point at x = map.right is refused, one at map.right - 1 is accepted.
    if (position.x < map.left || position.x >= map.right || position.y < map.top || position.y >= map.bottom)
        return -15;
    // An id the landmark brought along is dropped here, so the storage does not see it as one of
    // its own.
    if (!IsInstance(lmk)) {
        lmk.m_nLandmarkId = -1;
        lmk.m_nLandmarkStoreId = GetLandmarkStoreId();
    }
    const int result = m_pStorage->AddLandmark(lmk, categoryId);
    if (result != 0)
        return result;
    // In fast update mode additions are neither announced nor drawn one by one; StopFastUpdateMode
    // flushes the provider instead.
    if (IsFastUpdateMode())
        return 0;
    Notify(kNotifyCreated, lmk.GetLandmarkId());
    RefreshTileAt(position);
    return 0;
}

int CLandmarkStore::GetLandmark(qor::ILandmark& out, int id)
{
    const pz::ThreadSyncLock lock(m_StorageSync);
    int category = -1;
    const int result = m_pStorage->GetLandmark(Impl(out), category, id);
    // The store id is stamped only on success; the category that was read along is not returned.
    if (result == 0)
        Impl(out).m_nLandmarkStoreId = GetLandmarkStoreId();
    return result;
}

int CLandmarkStore::UpdateLandmark(qor::ILandmark& landmark)
{
    const pz::ThreadSyncLock lock(m_StorageSync);
    CLandmark& lmk = Impl(landmark);
    if (!IsInstance(lmk))
        return -15;
    const uint64 result = m_pStorage->UpdLandmark(lmk);
    if (Low(result) != 0)
        return Low(result);
    Notify(kNotifyUpdated, lmk.GetLandmarkId());
    if (m_pDataProvider) {
        // Two tiles can change when a landmark moves: the one at its present coordinates and the
        // one the storage reports in the high half.
        RefreshTileAt(qorTranslations::qor2pz(lmk.GetCoordinates()));
        RefreshTile(High(result));
    }
    return 0;
}

int CLandmarkStore::RemoveLandmark(int id)
{
    const pz::ThreadSyncLock lock(m_StorageSync);
    const uint64 result = m_pStorage->DelLandmark(static_cast<unsigned>(id));
    if (Low(result) != 0)
        return Low(result);
    Notify(kNotifyRemoved, id);
    // Only the id is known here, not the position, so the tile has to come from the storage's
    // result.
    RefreshTile(High(result));
    return 0;
}

int CLandmarkStore::RemoveAllLandmarks()
{
    const pz::ThreadSyncLock lock(m_StorageSync);
    const int result = m_pStorage->Recreate();
    if (result != 0)
        return result;
    // An empty list of removed landmarks: all of them.
    if (CLandmarkStoreMgr* manager = GetLandmarkService())
        manager->NotifyLandmarkStoreUpdated(GetLandmarkStoreId(), kNotifyRemoved, qor::List<int>());
    // Recreating the storage affects every tile, so there is no single one to refresh.
    FlushProvider();
    return 0;
}

int CLandmarkStore::GetLandmarksCount(int& count, int categoryId)
{
    const pz::ThreadSyncLock lock(m_StorageSync);
    count = m_pStorage->GetLmkCount(categoryId);
    return 0;
}

int CLandmarkStore::GetLandmarks(qor::IList<qor::ILandmark>& list, int categoryId)
{
    const pz::ThreadSyncLock lock(m_StorageSync);
    list.RemoveAll();
    return m_pStorage->GetLandmarks(static_cast<CLandmarkStorage::TLandmarkList&>(list), categoryId);
}

int CLandmarkStore::GetLandmarks(qor::IList<qor::ILandmark>& list, const qor::IGeographicArea& area, int categoryId)
{
    const pz::ThreadSyncLock lock(m_StorageSync);
    CRectangleGeographicArea box;
    area.GetBoundingBox(box);
    // Only the bounding box is searched, so for a round area landmarks in the box's corners are
    // returned too.
    const pz::Envelope<int> envelope = box.ToMapEnvelope(true);
    list.RemoveAll();
    // A categoryId of -2 matches any category. A box of no width or height succeeds with an empty
    // list, while one wholly outside the map gives -6.
    return m_pStorage->SearchInRect(
               envelope, static_cast<unsigned>(categoryId), static_cast<CLandmarkStorage::TLandmarkList&>(list))
        ? 0
        : -6;
}

int CLandmarkStore::CreateLandmarkBrowseSession(
    qor::ILandmarkBrowseSession*& out, qor::LandmarkBrowseSessionSettings settings)
{
    const pz::ThreadSyncLock lock(m_StorageSync);
    // The callback keeps a plain this, so it must not be called once the store is gone.
    const pz::function<void, unsigned int> onInvalidated(
        [this](unsigned int session) { NotifySessionInvalidated(session); });
    const int id =
        m_pStorage->RegisterBrowseSession(static_cast<unsigned>(GetLandmarkStoreId()), settings, onInvalidated);
    if (id <= 0)
        return id;
    CLandmarkBrowseSession* session = new CLandmarkBrowseSession(id, this);
    if (!session) {
        m_pStorage->UnregisterBrowseSession(static_cast<unsigned>(id));
        return -14;
    }
    // Pairs with the Release in the session's destructor: the store stays in use as long as the
    // session exists.
    IncUseCount();
    out = session;
    return 0;
}

void CLandmarkStore::GetFilePath(qor::IString& out) const
{
    const pz::StringW path = m_pStorage->GetPath();
    out.Assign(path.GetString(), -1);
}

int CLandmarkStore::StartFastUpdateMode()
{
    const pz::ThreadSyncLock lock(m_StorageSync);
    return m_pStorage->StartBulkMode() ? 0 : -1;
}

int CLandmarkStore::StopFastUpdateMode(bool discard)
{
    const pz::ThreadSyncLock lock(m_StorageSync);
    // Makes up for the tile refreshes AddLandmark skipped during the mode, and runs whether the
    // changes are kept or discarded.
    FlushProvider();
    return m_pStorage->StopBulkMode(discard) ? 0 : -1;
}

bool CLandmarkStore::IsFastUpdateMode() const { return m_pStorage->IsBulkState(); }

} // namespace qorImpl
