#pragma once
// What the world map database's tests share: an application root with world map files in
// "Data/Res", region maps in "Data/Maps" and a zone folder as the online data storage; a storage
// over the real installed-maps list that notes what the database asks of it; a map cache; a
// journal that the reader's listeners, the data providers and the SDK's services write into; and
// an SDK registry holding those services.
#include <DBReader/Storage/Client/ListInstalledMaps.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DataProvider/DataProviderController.h>
#include <Engine/ApiImpl/ContentStoreImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/MapOverlay/TrafficManager.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <Engine/SDK/OnlineDataStorage.h>
#include <MapWriter/CountryWriter.h>
#include <MapWriter/OpenableMaps.h>
#include <MapWriter/RegionMapWriter.h>
#include <MapWriter/WorldMapWriter.h>

#include "support/AppMapsRoot.h"
#include "support/DBReaderTestSupport.h"
#include "support/DataProviderTestSupport.h"
#include "support/FakeSdkServices.h"

#include <QDir>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qortest {

using WorldJournal = std::vector<std::string>;

inline std::string Utf8(const char16_t* text) { return QString::fromUtf16(text).toStdString(); }
inline std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The world map's version as the base values give it, and a region map of that version (or of
// another one) with the envelope (100, 200)-(300, 400).
constexpr uint16_t kWorldHigh = 187, kWorldLow = 7;
inline std::vector<uint8_t> RegionMapBytes(uint32_t id, uint16_t high = kWorldHigh, uint16_t low = kWorldLow)
{
    mapwriter::TRegionMapDesc d;
    d.header.contentId = id;
    d.header.versionHigh = high;
    d.header.versionLow = low;
    d.x1 = 100;
    d.y2 = 400;
    d.x2 = 300;
    d.y1 = 200;
    return mapwriter::EncodeRegionMap(d);
}
// A world map with its base values and one country, DEU (id 1).
inline std::vector<uint8_t> WorldMapBytes()
{
    mapwriter::TCountryDesc deu;
    deu.iso = "DEU";
    return mapwriter::CWorldMapWriter()
        .Section(0, mapwriter::EncodeBaseValues(PlainBaseValues()))
        .Section(2, mapwriter::EncodeCountries({deu}))
        .Bytes();
}

// The storage of the database's tests: the installed-maps list of the maps folder, loaded at each
// open over the world map's version; the lock depth is what a listener sees.
class MapListStorage : public FakeDBStorage {
public:
    struct TState {
        int depth = 0;
        bool failOpen = false;
        bool failDelete = false;
        int resets = 0;
        std::vector<std::string> openFolders;
        uint32 tileAsked = 0;
        DBReader::IDBStorageListener* listener = nullptr;
        // Where deletions are noted with the lock depth they ran at, when set.
        WorldJournal* journal = nullptr;
    };
    MapListStorage(std::shared_ptr<TCounts> counts, std::shared_ptr<TState> state)
        : FakeDBStorage(std::move(counts), true), m_pState(std::move(state))
    {
    }
    void LockStorage() override
    {
        ++m_pState->depth;
        FakeDBStorage::LockStorage();
    }
    void UnlockStorage() override
    {
        --m_pState->depth;
        FakeDBStorage::UnlockStorage();
    }
    bool Open(const char16_t* folder, DBReader::CMapBaseValues* values) override
    {
        FakeDBStorage::Open(folder, values);
        m_pState->openFolders.push_back(folder ? Utf8(folder) : "null");
        return !m_pState->failOpen && m_List.Reload(values->MAP_VERSION);
    }
    DBReader::CInstalledMapsList* GetMapList() override { return &m_List; }
    void GetTileRegions(uint32 tile, pz::vector<uint32>& regions) override
    {
        m_pState->tileAsked = tile;
        for (uint32 i = 0; i < m_List.GetRegionCount(); ++i)
            regions.push_back(m_List.GetRegion(i)->m_RegionId);
    }
    bool DeleteStorageDataMap(uint32 mapId) override
    {
        if (m_pState->journal)
            m_pState->journal->push_back("delete " + std::to_string(mapId) + (m_pState->depth > 0 ? " locked" : ""));
        return !m_pState->failDelete && m_List.DeleteRegion(mapId);
    }
    bool DeleteStorageData() override
    {
        ++m_pState->resets;
        m_List.DeleteAllRegions();
        return true;
    }

private:
    std::shared_ptr<TState> m_pState;
    DBReader::CInstalledMapsList m_List;
};

// Installs MapListStorage as the storage for the scope (none with noStorage).
class ScopedMapListStorage {
public:
    explicit ScopedMapListStorage(bool noStorage = false)
    {
        auto counts = m_pCounts;
        auto state = m_pState;
        DBReader::IDBStorage::SetCreateCallback([counts, state, noStorage](DBReader::IDBStorageListener* listener) {
            state->listener = listener;
            return noStorage ? nullptr : static_cast<DBReader::IDBStorage*>(new MapListStorage(counts, state));
        });
    }
    ~ScopedMapListStorage() { DBReader::IDBStorage::RemoveCreateCallback(); }
    MapListStorage::TState& State() { return *m_pState; }

private:
    std::shared_ptr<FakeDBStorage::TCounts> m_pCounts = std::make_shared<FakeDBStorage::TCounts>();
    std::shared_ptr<MapListStorage::TState> m_pState = std::make_shared<MapListStorage::TState>();
};

// Makes the controller's map cache a neutral FakeMapCache for the scope.
using ScopedJournalMapCache = ScopedFakeMapCache;

// A map cache whose downloads of missing tiles end at once with a set result; the ids asked for
// are kept (static: the controller owns the cache).
class DownloadingMapCache : public FakeMapCache {
public:
    DownloadingMapCache() : FakeMapCache(std::make_shared<FakeCacheState>()) { ++Living(); }
    ~DownloadingMapCache() override { --Living(); }
    bool DownloadMissingTiles(pz::vector<uint64> tileIds, dp::TAsyncOpCallback callback,
                              pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>) override
    {
        for (uint64 id : tileIds)
            Asked().push_back(id);
        if (Refuses())
            return false;
        if (Holds()) {
            Held() = callback;
            return true;
        }
        if (During())
            During()();
        callback(dp::eAsyncOpStarted, 0);
        callback(dp::eAsyncOpFinished, Result());
        return true;
    }
    void CancelAllRequests() override { ++Cancels(); }
    // Back to a cache that downloads at once with result 0, nothing asked or held: a fixture that
    // scripts it calls this as it ends, so that no later test inherits its script.
    static void Reset()
    {
        Asked().clear();
        Result() = 0;
        Refuses() = false;
        Holds() = false;
        Held() = dp::TAsyncOpCallback();
        Cancels() = 0;
        During() = nullptr;
    }
    // The download is refused (false, nothing reported).
    static bool& Refuses()
    {
        static bool refuses = false;
        return refuses;
    }
    // The callback is kept in Held, unreported, for the test to call.
    static bool& Holds()
    {
        static bool holds = false;
        return holds;
    }
    static dp::TAsyncOpCallback& Held()
    {
        static dp::TAsyncOpCallback held;
        return held;
    }
    static int& Cancels()
    {
        static int cancels = 0;
        return cancels;
    }
    static std::vector<uint64>& Asked()
    {
        static std::vector<uint64> asked;
        return asked;
    }
    static int& Result()
    {
        static int result = 0;
        return result;
    }
    // Run inside each download, before it reports.
    static std::function<void()>& During()
    {
        static std::function<void()> during;
        return during;
    }
    // How many such caches exist.
    static int& Living()
    {
        static int living = 0;
        return living;
    }
};

class JournalUpdateListener : public DBReader::IUpdateListener {
public:
    JournalUpdateListener(WorldJournal& journal, const MapListStorage::TState* state)
        : IUpdateListener(false, false), m_Journal(journal), m_pState(state)
    {
    }
    // "kind N", with " locked" while the storage lock is held.
    void MapUpdated(TUpdType kind) override
    {
        m_Journal.push_back("kind " + std::to_string(kind) + (m_pState && m_pState->depth > 0 ? " locked" : ""));
    }

private:
    WorldJournal& m_Journal;
    const MapListStorage::TState* m_pState;
};

// A provider that journals what the controller asks of it: "flush S" when it drops its tiles,
// "cancel S", and "grab S l,t,r,b".
class JournalProvider : public dp::CDataProvider {
public:
    explicit JournalProvider(WorldJournal& journal) : m_Journal(journal), m_Heard(journal, *this) {}
    // Initialised under (source, 3) and hearing its own flushes; empty when it cannot be made.
    static pz::shared_ptr<JournalProvider> Make(WorldJournal& journal, dp::TSourceId source)
    {
        pz::shared_ptr<JournalProvider> made = pz::make_shared<JournalProvider>(journal);
        if (made) {
            made->Init(source, 3);
            made->AddListener(&made->m_Heard);
        }
        return made;
    }
    void CancelAllRequests() override { m_Journal.push_back("cancel " + std::to_string(GetSourceId())); }
    bool GrabOfflineData(const pz::Envelope<int>& e, TProgress, TTransfer) override
    {
        m_Journal.push_back("grab " + std::to_string(GetSourceId()) + " " + std::to_string(e.left) + "," + std::to_string(e.top) + "," +
                            std::to_string(e.right) + "," + std::to_string(e.bottom));
        return false;
    }
    void Process(dp::TTilePtr, const pz::BinMem&) const override {}
    dp::TTilePtr CreateTile(dp::TTileId) override { return dp::TTilePtr(); }

private:
    class Heard : public dp::CDataProvider::IListener {
    public:
        Heard(WorldJournal& journal, const JournalProvider& provider) : m_Journal(journal), m_Provider(provider) {}
        void OnNewTileData(dp::TTileId, bool, bool) override {}
        void OnNewZoneData(const pz::Envelope<int>&, bool, bool) override {}
        void OnDatasetReady(bool) override {}
        void CheckDataValidity() override {}
        void CleanAllDataset() override { m_Journal.push_back("flush " + std::to_string(m_Provider.GetSourceId())); }

    private:
        WorldJournal& m_Journal;
        const JournalProvider& m_Provider;
    };
    WorldJournal& m_Journal;
    Heard m_Heard;
};

class JournalContentStore : public qorImpl::CContentStore {
public:
    explicit JournalContentStore(WorldJournal& journal) : m_Journal(journal) {}
    void RefreshContent() override { m_Journal.push_back("refresh content"); }
    WorldJournal& m_Journal;
};

class JournalTraffic : public qorImpl::CTraffic {
public:
    explicit JournalTraffic(WorldJournal& journal) : m_Journal(journal) {}
    void InitTrafficOverlay() override { m_Journal.push_back("traffic overlay"); }
    WorldJournal& m_Journal;
};

class ZoneFolderStorage : public COnlineDataStorage {
public:
    explicit ZoneFolderStorage(const std::u16string& folder) : m_Folder(folder + u"/") {}
    const char16_t* GetStoragePath() const override { return m_Folder.c_str(); }
    std::u16string m_Folder;
};

class JournalOffboard : public qor::IOffboardListener {
public:
    explicit JournalOffboard(WorldJournal& journal) : m_Journal(journal) {}
    void onConnectionStatusUpdated(bool) override {}
    void onWorldwideRoadMapSupportDisabled(EReason) override {}
    void onWorldwideRoadMapSupportStatus(EStatus) override {}
    void onExpiredContent(int contentType, const qor::List<qor::ExpiredContent>& items) override
    {
        std::string line = "expired " + std::to_string(contentType);
        for (int i = 0; items.getConst() && i < items->GetCount(); ++i) {
            const qor::ExpiredContent* item = items->GetItem(i);
            line += " " + std::to_string(item->id) + ":" + FileNameOf(Utf8(item->name->GetData()));
        }
        m_Journal.push_back(line);
    }
    void onWorldwideRoadMapVersionUpdated() override
    {
        m_Journal.push_back("version updated" + (m_State ? m_State() : std::string()));
    }
    WorldJournal& m_Journal;
    // What the test looks at when the version update is heard, appended to its line.
    std::function<std::string()> m_State;
};

// The application root with its folders installed as the application's paths.
class WorldMapRoot : public AppMapsRoot {
public:
    WorldMapRoot()
    {
        QDir(QString::fromStdString(ResPath(""))).mkpath(".");
    }
    // A world map file of the resources, modified secondsAgo seconds ago.
    std::string WriteWorldMap(const std::string& name, const std::vector<uint8_t>& bytes, int secondsAgo = 100) const
    {
        const std::string path = ResPath(name);
        WriteFile(path, bytes);
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() -
                                                   std::chrono::seconds(secondsAgo));
        return path;
    }
    std::string ResPath(const std::string& name) const
    {
        return QDir::cleanPath(QString::fromStdString(MapPath("../Res/" + name))).toStdString();
    }
    // A world map and regions 1 and 2 ("Region<id>.cmap") with the sections the storage client
    // reads.
    void WriteClientMaps() const
    {
        const mapwriter::TBaseValuesDesc values = PlainBaseValues();
        WriteWorldMap("WM_1_0.map", mapwriter::EncodeOpenableWorldMap(values));
        for (uint32_t id : {1u, 2u})
            WriteFile(MapPath("Region" + std::to_string(id) + ".cmap"),
                      mapwriter::EncodeOpenableRegionMap(id, values.versionHigh, values.versionLow));
    }
};

} // namespace qortest
