#include <Engine/MapRes/WorldMapDB.h>

#include <API/ExpiredContent.h>
#include <API/List.h>
#include <DBReader/DBStorage.h>
#include <DBReader/Storage/Client/ListInstalledMaps.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBReader/WorldMapFiles.h>
#include <DataProvider/DataProviderController.h>
#include <Engine/ApiImpl/ContentStoreImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/MapOverlay/TrafficManager.h>
#include <Engine/SDK/OnlineDataStorage.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/FolderData.h>
#include <Platform/IO/Log.h>
#include <Platform/Threads/ThreadSync.h>

#include <algorithm>

namespace worldmapdb_detail {

const char16_t kWorldMapPattern[] = u"Data\\Res\\WM_*.map";
// The content type of road maps, as the application hears of expired ones.
constexpr int kRoadMapContent = 3;
// The data source of the map's own providers.
constexpr dp::TSourceId kMapSource = 1;

template <class... A> void Log(pz::Log::LogLevel level, const char* function, int line, const char* format, A&&... args)
{
    pz::LogHelper(level, __FILE__, line, "SDK").LogA(format, "SDK", function, std::forward<A>(args)...);
}

// Posted for the next tick of the API thread: the content store may be gone by then.
void PostContentRefresh()
{
    pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc(pz::procedure<void>([]() {
                                  if (qorImpl::CContentStore* store = qorImpl::SDK::GetContentStore(false))
                                      store->RefreshContent();
                              }),
                                                                nullptr),
                              nullptr, __FILE__, __LINE__);
}

void ReportExpired(const DBReader::CInstalledMapsList::TUnsupportedMaps& maps)
{
    COnlineServicesController* online = qorImpl::SDK::GetOnlineServices();
    if (!online)
        return;
    qor::List<qor::ExpiredContent> items;
    for (const auto& map : maps)
        items.push_back(qor::ExpiredContent(map.second, qor::String(map.first.GetString())));
    qorImpl::OffboardListener(online->GetOffboardListener()).OnExpiredContent(kRoadMapContent, items);
}

bool SameMaps(const DBReader::CInstalledMapsList::TUnsupportedMaps& a, const DBReader::CInstalledMapsList::TUnsupportedMaps& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].second != b[i].second || !pz::Files::EqualPaths(a[i].first.GetString(), b[i].first.GetString()))
            return false;
    return true;
}

// The storage lock over a storage change and its re-open, with the storage's write lock taken
// before it: the re-open takes the write lock too, and a commit of a downloaded tile takes the
// two in this order, so that the storage lock alone first could wait on the commit for ever.
class CStorageChangeSync {
public:
    explicit CStorageChangeSync(const DBReader::CDBReader* reader) : m_pWrite(LockWrites(reader)), m_Storage(reader) {}
    ~CStorageChangeSync() { Release(); }
    CStorageChangeSync(const CStorageChangeSync&) = delete;
    CStorageChangeSync& operator=(const CStorageChangeSync&) = delete;
    void Release()
    {
        m_Storage.Pause();
        if (m_pWrite)
            m_pWrite->StopSync();
        m_pWrite = nullptr;
    }

private:
    static pz::ThreadSync* LockWrites(const DBReader::CDBReader* reader)
    {
        DBReader::IDBStorage* storage = reader->GetStorage();
        DBReader::IDBStorageUpdate* update = storage ? storage->GetStorageUpd() : nullptr;
        pz::ThreadSync* writes = update ? update->GetWriteSync() : nullptr;
        if (writes)
            writes->StartSync(true);
        return writes;
    }

    pz::ThreadSync* m_pWrite;
    DBReader::CStorageSync m_Storage;
};

} // namespace worldmapdb_detail

using namespace worldmapdb_detail;

CWorldMapDB::CWorldMapDB() : DBReader::CDBReader(static_cast<DBReader::ILanguageUtils*>(this)) {}

CWorldMapDB::~CWorldMapDB()
{
    Close(false);
}

std::function<CWorldMapDB::TOpened()>& CWorldMapDB::CreateCallback()
{
    static std::function<TOpened()> callback;
    return callback;
}

void CWorldMapDB::SetCreateCallback(const std::function<TOpened()>& callback) { CreateCallback() = callback; }

void CWorldMapDB::RemoveCreateCallback() { CreateCallback() = nullptr; }

CWorldMapDB::TOpened CWorldMapDB::Inititialize()
{
    if (const std::function<TOpened()>& create = CreateCallback())
        return create();
    pz::shared_ptr<CWorldMapDB> made = pz::make_shared<CWorldMapDB>();
    if (!made)
        return TOpened(made, -14);
    DBReader::RegisterDBReaderSingleton(made);
    const int result = made->InitMap(false);
    return TOpened(made, result);
}

pz::StringW CWorldMapDB::OnlineStoragePath()
{
    COnlineDataStorage* storage = qorImpl::SDK::GetOnlineDataStorage();
    return pz::StringW(storage && storage->GetStoragePath() ? storage->GetStoragePath() : u"");
}

int CWorldMapDB::InitMap(bool bUpdate)
{
    m_pDataProviderController = dp::CDataProviderController::Produce();
    // Without the controller nothing could fetch a missing tile or hear of a change: opening the
    // map anyway would leave a reader that the engine cannot feed.
    if (!m_pDataProviderController) {
        Log(pz::Log::eError, PZ_FUNC_NAME, __LINE__, "<%s><%s> Data provider controller init failed!");
        return -14;
    }

    pz::StringW pattern = pz::Files::ConvertGenericToHostPath(kWorldMapPattern);
    const pz::StringW folder = pz::Files::RemoveFileName(pattern.GetString());
    const pz::StringW mask(pattern.GetString() + folder.GetLength());
    pz::shared_ptr<pz::FolderData> listing;
    if (!pz::FolderData::FindByDir(listing, folder.GetString(), mask.GetString(), false, false) || !listing ||
        listing->files.empty()) {
        Log(pz::Log::eError, PZ_FUNC_NAME, __LINE__, "<%s><%s> World map resource not found!");
        return -36;
    }

    dp::cache::CMapCache* mapCache = m_pDataProviderController->GetMapCache();
    DBReader::IDBStorageListener* listener = mapCache ? static_cast<DBReader::IDBStorageListener*>(mapCache) : nullptr;
    pz::vector<const pz::FolderData::PFileInfo*> ordered;
    if (!DBReader::OrderWorldMaps(*listing, bUpdate, ordered)) {
        Log(pz::Log::eError, PZ_FUNC_NAME, __LINE__, "<%s><%s> World map list allocation failed!");
        return -14;
    }
    const pz::FolderData::PFileInfo* created = nullptr;
    for (const pz::FolderData::PFileInfo* file : ordered) {
        if (Create(file->path.GetString(), listener)) {
            created = file;
            break;
        }
    }
    if (!created) {
        Log(pz::Log::eError, PZ_FUNC_NAME, __LINE__, "<%s><%s> Init world map error");
        return -21;
    }

    if (!Open(OnlineStoragePath().GetString(), bUpdate)) {
        Log(pz::Log::eError, PZ_FUNC_NAME, __LINE__, "<%s><%s> Map reader init fail!");
        return -36;
    }
    m_WorldMapPath = created->path;
    if (qorImpl::CTraffic* traffic = qorImpl::SDK::GetTraffic())
        traffic->InitTrafficOverlay();
    Log(pz::Log::eInfo, PZ_FUNC_NAME, __LINE__, "<%s><%s> World map loaded : %s", m_WorldMapPath);
    return 0;
}

bool CWorldMapDB::Open(const char16_t* storagePath, bool bReopen)
{
    using TMaps = DBReader::CInstalledMapsList::TUnsupportedMaps;
    auto mapList = [this]() { return GetStorage() ? GetStorage()->GetMapList() : nullptr; };
    TMaps before;
    if (bReopen)
        if (DBReader::CInstalledMapsList* maps = mapList())
            before = maps->GetUnsupportedVerMaps(false);
    if (!DBReader::CDBReader::Open(storagePath))
        return false;
    if (m_pDataProviderController)
        m_pDataProviderController->MapDataUpdated();

    TMaps unsupported;
    if (DBReader::CInstalledMapsList* maps = mapList()) {
        unsupported = maps->GetUnsupportedVerMaps(bReopen);
        if (bReopen && !SameMaps(before, unsupported))
            PostContentRefresh();
    }
    if (!unsupported.empty())
        ReportExpired(unsupported);

    NotifyMapUpdate(bReopen ? DBReader::IUpdateListener::eUpdWorldMapReopened
                    : storagePath ? DBReader::IUpdateListener::eUpdOpened
                                  : DBReader::IUpdateListener::eUpdRefreshed);
    return true;
}

bool CWorldMapDB::RefreshStorage()
{
    const bool opened = Open(nullptr, false);
    if (!opened)
        Log(pz::Log::eError, PZ_FUNC_NAME, __LINE__, "<%s><%s> Error refreshing DB reader storage");
    return opened;
}

bool CWorldMapDB::Reopen()
{
    CStorageChangeSync sync(this);
    return RefreshStorage();
}

void CWorldMapDB::Close(bool bForUpdate)
{
    if (!bForUpdate) {
        if (IsOpen())
            NotifyMapUpdate(DBReader::IUpdateListener::eUpdClosing);
        return;
    }
    if (IsOpen())
        NotifyMapUpdate(DBReader::IUpdateListener::eUpdWorldMapReplacing);
    // Only the downloaded zone files go: the installed region maps stay until the new world map
    // is open, which deletes and reports those of another version. An open storage clears them
    // itself, so that no read or download is left on a deleted file.
    const pz::StringW folder = OnlineStoragePath();
    DBReader::IDBStorageUpdate* update = GetStorage() ? GetStorage()->GetStorageUpd() : nullptr;
    if ((!update || !update->ClearZoneFiles()) && !folder.IsEmpty())
        pz::Files::DeleteAllFiles(folder.GetString(), u"WM_*.dat*");
    CTrafficManager::ClearTrafficStorage(folder.GetString());
}

void CWorldMapDB::BeginWorldMapUpdate() { Close(true); }

void CWorldMapDB::EndWorldMapUpdate()
{
    const pz::StringW previous(m_WorldMapPath);
    if (InitMap(true) != 0)
        return;
    if (!pz::Files::EqualPaths(previous.GetString(), m_WorldMapPath.GetString()) && !previous.IsEmpty())
        pz::Files::DeleteFile(previous.GetString());
    COnlineServicesController* online = qorImpl::SDK::GetOnlineServices();
    if (online)
        online->SetMapServiceRestrictions(false);
    if (online)
        qorImpl::OffboardListener(online->GetOffboardListener()).OnWorldwideRoadMapVersionUpdated();
    CTrafficParamsEx::Instance().Reload();
}

void CWorldMapDB::GetWorldMapUpdateCallbacks(pz::procedure<void>& begin, pz::procedure<void>& end)
{
    begin = pz::procedure<void>([this]() { BeginWorldMapUpdate(); });
    end = pz::procedure<void>([this]() { EndWorldMapUpdate(); });
}

void CWorldMapDB::NewMapStorage(unsigned mapId, bool bNoRefresh)
{
    if (!bNoRefresh) {
        NotifyMapUpdate(DBReader::IUpdateListener::eUpdMapAdding);
        CStorageChangeSync sync(this);
        RefreshStorage();
    }
    DBReader::CInstalledMapsList* maps = GetStorage() ? GetStorage()->GetMapList() : nullptr;
    const DBReader::CInstalledMapsList::TRegion* region = maps ? maps->GetRegionById(mapId) : nullptr;
    if (region && m_pDataProviderController)
        m_pDataProviderController->GrabOfflineData(region->m_Envelope);
}

bool CWorldMapDB::DeleteFromDBStorage(unsigned mapId)
{
    NotifyMapUpdate(DBReader::IUpdateListener::eUpdMapDeleting);
    CStorageChangeSync sync(this);
    DBReader::IDBStorageUpdate* update = GetStorage() ? GetStorage()->GetStorageUpd() : nullptr;
    const bool deleted = update && update->DeleteStorageDataMap(mapId);
    if (deleted) {
        RefreshStorage();
    } else {
        sync.Release();
        NotifyMapUpdate(DBReader::IUpdateListener::eUpdRefreshed);
    }
    return deleted;
}

void CWorldMapDB::NotifyMapUpdate(TUpdType kind)
{
    DBReader::CDBReader::NotifyMapUpdate(kind);
    if (kind == DBReader::IUpdateListener::eUpdWorldMapReplacing && m_pDataProviderController)
        m_pDataProviderController->CancelAllRequests(kMapSource);
}

pz::StringW CWorldMapDB::GetWMResName(unsigned n)
{
    if (n == 0)
        return pz::StringW(kWorldMapPattern);
    pz::StringW name;
    name.Format_(u"Data\\Res\\WM_%d_%d.map", int(n & 0xFFFF), int(n >> 16));
    return name;
}

void CWorldMapDB::GetPosRegions(const pz::Vec2<int>& pos, pz::vector<unsigned>& regions)
{
    if (!GetStorage() || !MapBaseValues())
        return;
    GetStorage()->GetTileRegions(MapBaseValues()->GetTileId(pos, -1), regions);
}

DBReader::TReaderCustomization CWorldMapDB::GetCustomRead(DBReader::TDBAccessSlot slot)
{
    dp::cache::CMapCache* mapCache = m_pDataProviderController ? m_pDataProviderController->GetMapCache() : nullptr;
    return {slot, nullptr, mapCache ? static_cast<DBReader::ITileAccess*>(mapCache) : nullptr};
}
