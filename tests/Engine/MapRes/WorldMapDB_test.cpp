#include <Engine/MapRes/WorldMapDB.h>

#include "support/ApiThreadFixture.h"
#include "support/CaptureLog.h"
#include "support/FakeSdk.h"
#include <Engine/SDK/DataProviderCustomization.h>
#include "support/PlatformFixture.h"
#include "support/StorageClientTestSupport.h"
#include "support/WorldMapDBTestSupport.h"

#include <MapWriter/ZoneFileWriter.h>
#include <QTreeTools/QTreeZonesDef.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {
namespace WorldMapDB_test {

using qortest::WorldJournal;
using Kind = DBReader::IUpdateListener;
// The restriction bit a world map update sets on the map, routing and traffic services.
constexpr uint32 kMapBit = COnlineServicesController::kMapVersionUnusable;

class RecordedTrafficParams : public CTrafficParamsEx {
public:
    explicit RecordedTrafficParams(WorldJournal& journal) : CTrafficParamsEx(TReplace()), m_Journal(journal) {}
    void Reload() override { m_Journal.push_back("traffic reload"); }
    WorldJournal& m_Journal;
};

class WorldMapDBTest : public qortest::ApiThreadTest {
public:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        ASSERT_TRUE(m_Root.Install());
        m_Storage.State().journal = &m_Journal;
        m_pSdk = std::make_unique<qortest::ScopedFakeSdk>();
        m_pRegistry = std::make_unique<qortest::ScopedRegistry>();
        m_pOnline = m_pRegistry->UseOnlineServices();
        ASSERT_NE(m_pOnline, nullptr);
        m_pOnline->SetOffboardListener(qor::Listener<qor::IOffboardListener>(&m_App));
        m_pOnlineStorage = std::make_unique<qortest::ZoneFolderStorage>(m_Root.ZoneFolder());
        m_pContentStore = std::make_unique<qortest::JournalContentStore>(m_Journal);
        m_pTraffic = std::make_unique<qortest::JournalTraffic>(m_Journal);
        m_pRegistry->Lend(m_pRegistry->m_pOnlineDataStorage, m_pOnlineStorage.get());
        m_pRegistry->Lend(m_pRegistry->m_pContentStore, m_pContentStore.get());
        m_pRegistry->Lend(m_pRegistry->m_pTraffic, m_pTraffic.get());
        // The controller is the instance only with a map cache; the providers register with it.
        m_pMapCache = std::make_unique<qortest::ScopedJournalMapCache>();
        m_pController = dp::CDataProviderController::Produce();
        ASSERT_TRUE(m_pController);
        ASSERT_EQ(dp::CDataProviderController::GetInstance(), m_pController.get());
        m_pMapProvider = qortest::JournalProvider::Make(m_Journal, 1);
        m_pOtherProvider = qortest::JournalProvider::Make(m_Journal, 2);
        ASSERT_TRUE(m_pMapProvider && m_pOtherProvider);
        m_pDb = pz::make_shared<CWorldMapDB>();
        ASSERT_TRUE(m_pDb);
        m_pDb->RegisterUpdateListener(&m_Listener, false);
    }
    void TearDown() override
    {
        if (m_pDb)
            m_pDb->UnregisterUpdateListener(&m_Listener);
        m_pDb.reset();
        DropController();
        m_pMapCache.reset();
        // The registry gives the lent services back; they go with it, before the platform.
        m_pRegistry.reset();
        m_pOnlineStorage.reset();
        m_pContentStore.reset();
        m_pTraffic.reset();
        m_pSdk.reset();
        // The map's reads brought the render parameters up on the platform heap; the SDK's release
        // would let them go before the platform stops.
        sdk_internal::CDataProviderCustomization::Release();
        ApiThreadTest::TearDown();
    }
    // The providers leave the registry as they go, then the controller.
    void DropController()
    {
        m_pMapProvider.reset();
        m_pOtherProvider.reset();
        m_pController.reset();
    }
    // WM_1_0.map opened at start-up, with the journal emptied after.
    void OpenWorldMap()
    {
        m_Root.WriteWorldMap("WM_1_0.map", qortest::WorldMapBytes());
        ASSERT_EQ(m_pDb->InitMap(false), 0);
        m_Journal.clear();
    }
    std::string OpenedName() const { return qortest::FileNameOf(qortest::Utf8(m_pDb->GetWorldMapPath().GetString())); }

    WorldJournal m_Journal;
    qortest::WorldMapRoot m_Root;
    qortest::ScopedMapListStorage m_Storage;
    qortest::JournalOffboard m_App{m_Journal};
    std::unique_ptr<qortest::ScopedJournalMapCache> m_pMapCache;
    pz::shared_ptr<qortest::JournalProvider> m_pMapProvider;
    pz::shared_ptr<qortest::JournalProvider> m_pOtherProvider;
    std::unique_ptr<qortest::ScopedFakeSdk> m_pSdk;
    std::unique_ptr<qortest::ScopedRegistry> m_pRegistry;
    std::unique_ptr<COnlineDataStorage> m_pOnlineStorage;
    std::unique_ptr<qorImpl::CContentStore> m_pContentStore;
    std::unique_ptr<qorImpl::CTraffic> m_pTraffic;
    qortest::FakeOnlineServices* m_pOnline = nullptr;
    pz::shared_ptr<dp::CDataProviderController> m_pController;
    qortest::JournalUpdateListener m_Listener{m_Journal, &m_Storage.State()};
    pz::shared_ptr<CWorldMapDB> m_pDb;
};

// The error or info lines of the database: "<SDK><function> text" cut to the text.
std::vector<std::string> SdkLines(const qortest::ScopedCaptureLog& log, int level)
{
    std::vector<std::string> out;
    for (const qortest::LogLine& line : log.lines()) {
        const size_t at = line.text.find("<SDK><");
        if (at == std::string::npos || line.level != level)
            continue;
        const size_t text = line.text.find("> ", at + 6);
        const size_t where = line.text.rfind(" [ ");
        out.push_back(line.text.substr(text + 2, where == std::string::npos || where < text ? std::string::npos
                                                                                           : where - text - 2));
    }
    return out;
}

const std::vector<uint8_t> kBroken = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Start-up takes the newest map by the number its names encode (high half, then low half), then
// names that do not parse; a file that Create refuses gives way to the next.
TEST_F(WorldMapDBTest, StartUpTriesFilesByTheNumberTheirNamesEncode)
{
    struct File {
        const char* name;
        bool good;
        int secondsAgo;
    };
    const struct {
        const char* what;
        std::vector<File> files;
        const char* opened;
    } rows[] = {
        {"two digits after one", {{"WM_9_0.map", true, 100}, {"WM_10_0.map", true, 200}}, "WM_10_0.map"},
        {"the high half first", {{"WM_5_0.map", true, 100}, {"WM_0_1.map", true, 200}}, "WM_0_1.map"},
        {"names that do not parse last", {{"WM_new.map", true, 10}, {"WM_1_0.map", true, 100}}, "WM_1_0.map"},
        {"a refused file gives way", {{"WM_2_0.map", false, 100}, {"WM_1_0.map", true, 100}}, "WM_1_0.map"},
        {"equal numbers newest first", {{"WM_3_0.map", true, 100}, {"wm_3_0.MAP", true, 10}}, "wm_3_0.MAP"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        m_pDb = pz::make_shared<CWorldMapDB>();
        std::vector<std::string> paths;
        for (const File& f : r.files)
            paths.push_back(m_Root.WriteWorldMap(f.name, f.good ? qortest::WorldMapBytes() : kBroken, f.secondsAgo));
        EXPECT_EQ(m_pDb->InitMap(false), 0);
        EXPECT_EQ(OpenedName(), r.opened);
        for (size_t i = 0; i < paths.size(); ++i)
            std::filesystem::remove(paths[i]);
    }
}

TEST_F(WorldMapDBTest, AnUpdateTriesTheNewestFileByTimeFirst)
{
    m_Root.WriteWorldMap("WM_5_0.map", qortest::WorldMapBytes(), 300);
    m_Root.WriteWorldMap("WM_1_0.map", qortest::WorldMapBytes(), 10);
    ASSERT_EQ(m_pDb->InitMap(true), 0);
    EXPECT_EQ(OpenedName(), "WM_1_0.map");
}

// Each way InitMap ends: its result, its one line and whether anything was opened.
TEST_F(WorldMapDBTest, InitMapResultsAndTheirLines)
{
    const struct {
        const char* what;
        std::function<void(WorldMapDBTest&)> arrange;
        int result;
        const char* line;
        // Every heap request of at least this many bytes is refused during InitMap (0: none).
        unsigned long refusedFrom = 0;
    } rows[] = {
        {"no world map file", [](WorldMapDBTest&) {}, -36, "World map resource not found!"},
        {"every file refused",
         [](WorldMapDBTest& t) { t.m_Root.WriteWorldMap("WM_1_0.map", kBroken); }, -21, "Init world map error"},
        {"the storage does not open",
         [](WorldMapDBTest& t) {
             t.m_Root.WriteWorldMap("WM_1_0.map", qortest::WorldMapBytes());
             t.m_Storage.State().failOpen = true;
         },
         -36, "Map reader init fail!"},
        // The candidate list of 100 files (16 bytes each) is InitMap's only request that large:
        // cut short, it would lose the newest map and open an older one.
        {"the candidate list refused",
         [](WorldMapDBTest& t) {
             for (int i = 1; i <= 100; ++i)
                 t.m_Root.WriteWorldMap("WM_" + std::to_string(i) + "_0.map", qortest::WorldMapBytes());
         },
         -14, "World map list allocation failed!", 1600},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        m_pDb = pz::make_shared<CWorldMapDB>();
        m_pDb->RegisterUpdateListener(&m_Listener, false);
        m_Journal.clear();
        r.arrange(*this);
        qortest::ScopedCaptureLog log;
        {
            std::optional<qortest::ScopedHeapFaults> faults;
            if (r.refusedFrom)
                faults.emplace(qortest::ScopedHeapFaults::AtLeast(r.refusedFrom));
            EXPECT_EQ(m_pDb->InitMap(false), r.result);
        }
        EXPECT_EQ(SdkLines(log, pz::Log::eError), std::vector<std::string>{r.line});
        EXPECT_TRUE(m_pDb->GetWorldMapPath().IsEmpty());
        EXPECT_EQ(m_Journal, WorldJournal{}) << "nobody is told";
        m_pDb->UnregisterUpdateListener(&m_Listener);
        m_Storage.State().failOpen = false;
        for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(m_Root.ResPath("WM_1_0.map")).parent_path()))
            std::filesystem::remove(file.path());
    }
}

TEST_F(WorldMapDBTest, ASuccessfulInitMapOpensTheOnlineStorageFolderAndSetsUpTraffic)
{
    const std::string path = m_Root.WriteWorldMap("WM_1_0.map", qortest::WorldMapBytes());
    qortest::ScopedCaptureLog log;
    ASSERT_EQ(m_pDb->InitMap(false), 0);
    EXPECT_EQ(SdkLines(log, pz::Log::eInfo), std::vector<std::string>{"World map loaded : " + path});
    EXPECT_EQ(m_Storage.State().openFolders, std::vector<std::string>{qortest::Utf8(m_Root.ZoneFolder().c_str()) + "/"});
    EXPECT_EQ(m_Journal, (WorldJournal{"flush 1", "flush 2", "kind 0", "traffic overlay"}));
    EXPECT_TRUE(m_pDb->IsOpen());
}

// Without a data provider controller nothing could fetch a tile or hear of a change: the map is
// not opened.
TEST_F(WorldMapDBTest, WithoutADataProviderControllerNothingIsOpened)
{
    m_Root.WriteWorldMap("WM_1_0.map", qortest::WorldMapBytes());
    DropController();
    qortest::ScopedCaptureLog log;
    int result = 0;
    {
        // The controller's block is the first allocation of InitMap.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        result = m_pDb->InitMap(false);
    }
    EXPECT_EQ(result, -14);
    EXPECT_EQ(SdkLines(log, pz::Log::eError).size(), 1u);
    EXPECT_FALSE(m_pDb->IsOpen());
    EXPECT_TRUE(m_pDb->GetWorldMapPath().IsEmpty());
    EXPECT_EQ(m_Journal, WorldJournal{});
}

TEST_F(WorldMapDBTest, TheMapCacheIsTheStorageListenerAndTheTileAccess)
{
    for (const bool withCache : {false, true}) {
        SCOPED_TRACE(withCache);
        // A controller made anew, with or without a map cache.
        DropController();
        m_pMapCache.reset();
        m_pDb = pz::make_shared<CWorldMapDB>();
        std::unique_ptr<qortest::ScopedJournalMapCache> cache;
        if (withCache)
            cache = std::make_unique<qortest::ScopedJournalMapCache>();
        else // a maker that hands out no cache: as when none can be made
            dp::cache::CMapCache::SetCreateCallback([]() -> dp::cache::CMapCache* { return nullptr; });
        m_Root.WriteWorldMap("WM_1_0.map", qortest::WorldMapBytes());
        ASSERT_EQ(m_pDb->InitMap(false), 0);
        dp::cache::CMapCache* made = m_pDb->GetDataProviderController()->GetMapCache();
        EXPECT_EQ(made != nullptr, withCache);
        EXPECT_EQ(m_Storage.State().listener, made ? static_cast<DBReader::IDBStorageListener*>(made) : nullptr);
        const DBReader::TReaderCustomization custom = m_pDb->GetCustomRead(DBReader::eDBAccessSearch);
        EXPECT_EQ(custom.slot, DBReader::eDBAccessSearch);
        EXPECT_EQ(custom.allocator, nullptr);
        EXPECT_EQ(custom.tileAccess, made ? static_cast<DBReader::ITileAccess*>(made) : nullptr);
        m_pDb.reset();
        dp::cache::CMapCache::RemoveCreateCallback();
    }
}

TEST_F(WorldMapDBTest, InititializeRegistersTheDatabaseEvenWhenTheMapFails)
{
    const CWorldMapDB::TOpened opened = CWorldMapDB::Inititialize();
    EXPECT_EQ(opened.second, -36);
    ASSERT_TRUE(opened.first);
    EXPECT_EQ(DBReader::GetDBReaderSingleton().get(), static_cast<DBReader::CDBReader*>(opened.first.get()));
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        const CWorldMapDB::TOpened refused = CWorldMapDB::Inititialize();
        EXPECT_FALSE(refused.first);
        EXPECT_EQ(refused.second, -14);
    }
}

// The kind each open sends; a failed open tells nobody.
TEST_F(WorldMapDBTest, EachOpenSendsItsKind)
{
    OpenWorldMap();
    const std::u16string kept = m_Root.ZoneFolder();
    EXPECT_TRUE(m_pDb->Open(kept.c_str(), false));
    EXPECT_TRUE(m_pDb->Open(nullptr, false));
    EXPECT_TRUE(m_pDb->Open(kept.c_str(), true));
    EXPECT_EQ(m_Journal, (WorldJournal{"flush 1", "flush 2", "kind 0", "flush 1", "flush 2", "kind 1", "flush 1",
                                       "flush 2", "kind 4"}));
    m_Journal.clear();
    m_Storage.State().failOpen = true;
    EXPECT_FALSE(m_pDb->Open(kept.c_str(), true));
    EXPECT_FALSE(m_pDb->Open(nullptr, false));
    Tick();
    EXPECT_EQ(m_Journal, WorldJournal{});
}

// Regions of another version: a first open reports them once at the next tick and keeps them; a
// re-open with a new world map deletes and reports them and refreshes the content store only when
// the list changed.
TEST_F(WorldMapDBTest, MapsOfAnotherVersionAreReportedAndDeletedOnlyByAReopen)
{
    const std::string older = m_Root.MapPath("older.cmap");
    const std::string oldest = m_Root.MapPath("oldest.cmap");
    ASSERT_TRUE(m_Root.WriteFile(m_Root.MapPath("current.cmap"), qortest::RegionMapBytes(7)));
    ASSERT_TRUE(m_Root.WriteFile(older, qortest::RegionMapBytes(5, qortest::kWorldHigh - 1)));
    ASSERT_TRUE(m_Root.WriteFile(oldest, qortest::RegionMapBytes(3, qortest::kWorldHigh - 2)));
    m_Root.WriteWorldMap("WM_1_0.map", qortest::WorldMapBytes());
    ASSERT_EQ(m_pDb->InitMap(false), 0);
    EXPECT_EQ(m_Journal, (WorldJournal{"flush 1", "flush 2", "kind 0", "traffic overlay"})) << "posted, not called";
    Tick();
    ASSERT_EQ(m_Journal.size(), 5u);
    // Each entry as the installed-maps list holds it (the path and its number), in its order.
    std::string listed = "expired 3";
    for (const auto& map : m_pDb->GetStorage()->GetMapList()->GetUnsupportedVerMaps(false))
        listed += " " + std::to_string(map.second) + ":" + qortest::FileNameOf(qortest::Utf8(map.first.GetString()));
    EXPECT_EQ(m_Journal.back(), listed);
    EXPECT_NE(listed.find("older.cmap"), std::string::npos);
    EXPECT_NE(listed.find("oldest.cmap"), std::string::npos);
    Tick();
    EXPECT_EQ(m_Journal.size(), 5u) << "once";
    EXPECT_TRUE(qortest::AppMapsRoot::Exists(older));
    EXPECT_TRUE(qortest::AppMapsRoot::Exists(oldest));

    // A re-open over the same list deletes the files: the list it found (the same maps) differs
    // from the one kept before it only when the storage's reload found others.
    m_Journal.clear();
    const std::u16string folder = m_Root.ZoneFolder();
    ASSERT_TRUE(m_pDb->Open(folder.c_str(), true));
    Tick();
    EXPECT_FALSE(qortest::AppMapsRoot::Exists(older));
    EXPECT_FALSE(qortest::AppMapsRoot::Exists(oldest));
    EXPECT_TRUE(qortest::AppMapsRoot::Exists(m_Root.MapPath("current.cmap")));
    EXPECT_EQ(m_Journal.size(), 4u);
    EXPECT_EQ(std::count(m_Journal.begin(), m_Journal.end(), "refresh content"), 0) << "the same list as before";

    // A new one of another version appears: the re-open's list differs from the one before.
    m_Journal.clear();
    ASSERT_TRUE(m_pDb->Open(nullptr, false));
    ASSERT_TRUE(m_Root.WriteFile(older, qortest::RegionMapBytes(5, qortest::kWorldHigh - 1)));
    ASSERT_TRUE(m_pDb->Open(folder.c_str(), true));
    EXPECT_FALSE(qortest::AppMapsRoot::Exists(older));
    Tick();
    EXPECT_EQ(std::count(m_Journal.begin(), m_Journal.end(), "refresh content"), 1);
    const std::string olderNumber = std::to_string((qortest::kWorldHigh - 1u) << 16 | qortest::kWorldLow);
    EXPECT_EQ(std::count(m_Journal.begin(), m_Journal.end(), "expired 3 " + olderNumber + ":older.cmap"), 1);

    // Without an offboard listener nobody hears of them.
    m_Journal.clear();
    m_pOnline->SetOffboardListener(qor::Listener<qor::IOffboardListener>());
    ASSERT_TRUE(m_Root.WriteFile(older, qortest::RegionMapBytes(5, qortest::kWorldHigh - 1)));
    ASSERT_TRUE(m_pDb->Open(nullptr, false));
    Tick();
    EXPECT_EQ(std::count_if(m_Journal.begin(), m_Journal.end(),
                            [](const std::string& s) { return s.rfind("expired", 0) == 0; }),
              0);
}

// Storage changes hold the storage lock over the change and the re-open; the listeners hear of
// the change before it, outside the lock.
TEST_F(WorldMapDBTest, StorageChangesHoldTheLockOverTheReopen)
{
    ASSERT_TRUE(m_Root.WriteFile(m_Root.MapPath("a.cmap"), qortest::RegionMapBytes(7)));
    ASSERT_TRUE(m_Root.WriteFile(m_Root.MapPath("b.cmap"), qortest::RegionMapBytes(8)));
    OpenWorldMap();
    const struct {
        const char* what;
        std::function<bool(CWorldMapDB&)> change;
        bool result;
        WorldJournal heard;
    } rows[] = {
        {"reopen", [](CWorldMapDB& db) { return db.Reopen(); }, true, {"flush 1 ", "flush 2 ", "kind 1 locked"}},
        {"new map", [](CWorldMapDB& db) { return db.NewMapStorage(8, false), true; }, true,
         {"kind 5", "flush 1 ", "flush 2 ", "kind 1 locked", "grab 1 100,200,300,400", "grab 2 100,200,300,400"}},
        {"new map, no refresh", [](CWorldMapDB& db) { return db.NewMapStorage(8, true), true; }, true,
         {"grab 1 100,200,300,400", "grab 2 100,200,300,400"}},
        {"new map not installed", [](CWorldMapDB& db) { return db.NewMapStorage(99, true), true; }, true, {}},
        {"deletion", [](CWorldMapDB& db) { return db.DeleteFromDBStorage(8); }, true,
         {"kind 6", "delete 8 locked", "flush 1 ", "flush 2 ", "kind 1 locked"}},
        {"deletion refused", [](CWorldMapDB& db) { return db.DeleteFromDBStorage(8); }, false,
         {"kind 6", "delete 8 locked", "kind 1"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        m_Journal.clear();
        EXPECT_EQ(r.change(*m_pDb), r.result);
        // The providers' flush is not a listener: no lock mark of its own.
        WorldJournal heard = m_Journal;
        for (std::string& line : heard)
            if (line.rfind("flush", 0) == 0)
                line += " ";
        EXPECT_EQ(heard, r.heard);
        EXPECT_EQ(m_Storage.State().depth, 0);
    }
    EXPECT_TRUE(qortest::AppMapsRoot::Exists(m_Root.MapPath("a.cmap")));
    EXPECT_FALSE(qortest::AppMapsRoot::Exists(m_Root.MapPath("b.cmap")));
}

TEST_F(WorldMapDBTest, AFailedRefreshIsLoggedAndToldToNobody)
{
    ASSERT_TRUE(m_Root.WriteFile(m_Root.MapPath("a.cmap"), qortest::RegionMapBytes(7)));
    OpenWorldMap();
    m_Storage.State().failOpen = true;
    const struct {
        const char* what;
        std::function<void(CWorldMapDB&)> change;
        WorldJournal heard;
    } rows[] = {
        {"reopen", [](CWorldMapDB& db) { EXPECT_FALSE(db.Reopen()); }, {}},
        {"new map", [](CWorldMapDB& db) { db.NewMapStorage(7, false); }, {"kind 5", "grab 1 100,200,300,400", "grab 2 100,200,300,400"}},
        {"deletion", [](CWorldMapDB& db) { EXPECT_TRUE(db.DeleteFromDBStorage(7)); }, {"kind 6", "delete 7 locked"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        qortest::ScopedCaptureLog log;
        m_Journal.clear();
        r.change(*m_pDb);
        EXPECT_EQ(SdkLines(log, pz::Log::eError), std::vector<std::string>{"Error refreshing DB reader storage"});
        EXPECT_EQ(m_Journal, r.heard);
        EXPECT_EQ(m_Storage.State().depth, 0);
    }
}

TEST_F(WorldMapDBTest, ClosingForGoodTellsOnlyAnOpenReader)
{
    m_pDb->Close(false);
    EXPECT_EQ(m_Journal, WorldJournal{});
    OpenWorldMap();
    m_pDb->Close(false);
    EXPECT_EQ(m_Journal, WorldJournal{"kind 2"});
    m_Journal.clear();
    m_pDb->UnregisterUpdateListener(&m_Listener);
    m_pDb.reset();
    EXPECT_EQ(m_Journal, WorldJournal{}) << "unregistered";
}

// Closing for an update: an open reader's listeners hear kind 3 and only then are the map's
// requests cancelled; open or not, the zone and traffic files go and the installed regions stay.
TEST_F(WorldMapDBTest, ClosingForAnUpdateClearsZoneAndTrafficFilesAndKeepsTheRegions)
{
    const std::string region = m_Root.MapPath("a.cmap");
    ASSERT_TRUE(m_Root.WriteFile(region, qortest::RegionMapBytes(7)));
    const std::vector<std::string> gone = {m_Root.ZonePath("WM_7_128.dat1"), m_Root.ZonePath("Traffic_1.vdb"),
                                           m_Root.ZonePath("WM_7_129.dat")};
    const std::string kept = m_Root.ZonePath("Other.vdb");
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open);
        for (const std::string& f : gone)
            ASSERT_TRUE(m_Root.WriteFile(f, {1}));
        ASSERT_TRUE(m_Root.WriteFile(kept, {1}));
        if (open)
            OpenWorldMap();
        m_pDb->Close(true);
        const WorldJournal heard = open ? WorldJournal{"kind 3", "cancel 1"} : WorldJournal{};
        EXPECT_EQ(m_Journal, heard);
        for (const std::string& f : gone)
            EXPECT_FALSE(qortest::AppMapsRoot::Exists(f)) << f;
        EXPECT_TRUE(qortest::AppMapsRoot::Exists(kept));
        EXPECT_TRUE(qortest::AppMapsRoot::Exists(region));
        EXPECT_EQ(m_Storage.State().resets, 0);
    }
}

// The update as the content store drives it: begin, a new world map file, end.
TEST_F(WorldMapDBTest, AWorldMapUpdateEndsInItsOrder)
{
    ASSERT_TRUE(m_Root.WriteFile(m_Root.MapPath("a.cmap"), qortest::RegionMapBytes(7)));
    OpenWorldMap();
    const std::string previous = m_Root.ResPath("WM_1_0.map");
    RecordedTrafficParams params(m_Journal);
    m_pOnline->SetMapServiceRestrictions(true);
    pz::procedure<void> begin;
    pz::procedure<void> end;
    m_pDb->GetWorldMapUpdateCallbacks(begin, end);
    begin();
    EXPECT_EQ(m_Journal, (WorldJournal{"kind 3", "cancel 1"}));
    m_Journal.clear();
    // The new map is of another version: the installed region goes the unsupported way.
    mapwriter::TBaseValuesDesc next = qortest::PlainBaseValues();
    next.versionHigh = qortest::kWorldHigh + 1;
    m_Root.WriteWorldMap("WM_0_1.map", mapwriter::CWorldMapWriter().Section(0, mapwriter::EncodeBaseValues(next)).Bytes(), 5);
    // Told after the old file went and the restrictions were lifted.
    m_App.m_State = [this, previous]() {
        return std::string(qortest::AppMapsRoot::Exists(previous) ? " old kept" : " old gone") +
               ((m_pOnline->GetServiceRestrictions(pz::eMapService) & kMapBit) ? " restricted" : " free");
    };
    end();
    EXPECT_EQ(OpenedName(), "WM_0_1.map");
    EXPECT_FALSE(qortest::AppMapsRoot::Exists(previous));
    EXPECT_FALSE(qortest::AppMapsRoot::Exists(m_Root.MapPath("a.cmap")));
    for (pz::TServicesIDs s : {pz::eMapService, pz::eRouting, pz::eTraffic})
        EXPECT_EQ(m_pOnline->GetServiceRestrictions(s) & kMapBit, 0u) << s;
    EXPECT_EQ(m_Journal, (WorldJournal{"flush 1", "flush 2", "kind 4", "traffic overlay", "version updated old gone free",
                                       "traffic reload"}));
    Tick();
    EXPECT_EQ(m_Journal.size(), 8u);
    EXPECT_EQ(m_Journal[6], "refresh content");
    EXPECT_EQ(m_Journal[7], "expired 3 " + std::to_string(qortest::kWorldHigh << 16 | qortest::kWorldLow) + ":a.cmap");
}

TEST_F(WorldMapDBTest, AFailedUpdateKeepsTheOldFileAndTellsNobody)
{
    OpenWorldMap();
    const std::string previous = m_Root.ResPath("WM_1_0.map");
    RecordedTrafficParams params(m_Journal);
    m_pOnline->SetMapServiceRestrictions(true);
    m_pDb->BeginWorldMapUpdate();
    m_Journal.clear();
    m_Storage.State().failOpen = true;
    m_pDb->EndWorldMapUpdate();
    EXPECT_TRUE(qortest::AppMapsRoot::Exists(previous));
    EXPECT_EQ(OpenedName(), "WM_1_0.map");
    EXPECT_EQ(m_pOnline->GetServiceRestrictions(pz::eMapService) & kMapBit, kMapBit);
    Tick();
    EXPECT_EQ(m_Journal, WorldJournal{});
}

TEST_F(WorldMapDBTest, WorldMapResourceNames)
{
    const struct {
        unsigned n;
        const char16_t* name;
    } rows[] = {
        {0, u"Data\\Res\\WM_*.map"},
        {(3u << 16) | 2u, u"Data\\Res\\WM_2_3.map"},
        {1, u"Data\\Res\\WM_1_0.map"},
        {0xFFFFFFFFu, u"Data\\Res\\WM_65535_65535.map"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(std::u16string(CWorldMapDB::GetWMResName(r.n).GetString()), r.name) << r.n;
}

TEST_F(WorldMapDBTest, PositionRegionsAskTheLevel12Tile)
{
    ASSERT_TRUE(m_Root.WriteFile(m_Root.MapPath("a.cmap"), qortest::RegionMapBytes(7)));
    OpenWorldMap();
    pz::vector<unsigned> regions;
    const pz::Vec2<int> pos(123456, 654321);
    m_pDb->GetPosRegions(pos, regions);
    EXPECT_EQ(m_Storage.State().tileAsked, m_pDb->MapBaseValues()->GetTileId(pos, 12));
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0], 7u);
}

// Without a test storage the database opens over the storage client, as the SDK's start-up does.
// A world map and regions 1 and 2 with the sections the real storage client reads, the client
// made by the real factory.
void WriteClientMaps(const qortest::WorldMapRoot& root)
{
    DBReader::IDBStorage::RemoveCreateCallback();
    root.WriteClientMaps();
}

TEST_F(WorldMapDBTest, OpensOverTheStorageClient)
{
    WriteClientMaps(m_Root);
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(m_pDb->InitMap(false), 0);
    std::string lines;
    for (const qortest::LogLine& line : log.lines())
        lines += line.text + "\n";
    EXPECT_NE(lines.find("World map loaded"), std::string::npos) << lines;
}

// Closing for an update over the real client: the zone file that a read has open goes through the
// storage (its reads emptied), every region stays installed.
TEST_F(WorldMapDBTest, ClosingForAnUpdateClearsZoneFilesThroughTheStorage)
{
    WriteClientMaps(m_Root);
    ASSERT_EQ(m_pDb->InitMap(false), 0);
    DBReader::IDBStorage* storage = m_pDb->GetStorage();
    ASSERT_NE(storage, nullptr);
    const uint32 zone = 128;
    const uint32 tile = storage->GetQTZone()->GetTileId(zone, 0);
    pz::StringW name;
    storage->GetOnlineStorageFileName(zone, name);
    const std::string path = QString::fromStdU16String(name.GetString()).toStdString();
    const std::vector<uint8_t> record = qortest::LetterRecord(tile, 'Z', true);
    const uint32 count = storage->GetQTZone()->GetZoneTileCount(storage->GetQTZone()->GetLevel(zone));
    ASSERT_TRUE(qortest::AppMapsRoot::WriteFile(path, mapwriter::EncodeZoneFile(count, 512, {{0, record}}).bytes));
    ASSERT_TRUE(m_pDb->Reopen());
    const DBReader::TReaderCustomization plain = {DBReader::eDBAccessShared, nullptr, nullptr};
    std::vector<uint8_t> got(record.size());
    ASSERT_EQ(m_pDb->ReadMapData(tile, 0, got.data(), uint32(got.size()), DBReader::eMapDataWholeTile, plain, nullptr),
              int32(record.size()));
    ASSERT_EQ(got, record);

    m_pDb->Close(true);
    EXPECT_FALSE(qortest::AppMapsRoot::Exists(path));
    ASSERT_NE(storage->GetMapList(), nullptr);
    EXPECT_EQ(storage->GetMapList()->GetRegionCount(), 2u);
    for (uint32_t id : {1u, 2u})
        EXPECT_TRUE(qortest::AppMapsRoot::Exists(m_Root.MapPath("Region" + std::to_string(id) + ".cmap"))) << id;
    EXPECT_EQ(m_pDb->ReadMapData(tile, 0, got.data(), uint32(got.size()), DBReader::eMapDataWholeTile, plain, nullptr), 0);
}

} // namespace WorldMapDB_test
} // namespace
