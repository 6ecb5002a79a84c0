#include <Engine/MapRes/WorldMapDB.h>

#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DataProvider/Cache/ICache.h>
#include <DataProvider/DataProviderController.h>
#include <DataProvider/NodeDataProvider.h>
#include <Engine/ApiImpl/AlarmServiceImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Routing/RoutingParams.h>

#include "support/ApiThreadFixture.h"
#include "support/CaptureLog.h"
#include "support/FakeSdk.h"
#include <Engine/SDK/DataProviderCustomization.h>
#include "support/FakeSdkServices.h"
#include "support/LandmarkMapSupport.h"
#include "support/StubPoiScheme.h"
#include "support/WorldMapDBTestSupport.h"

#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace WorldMapDBAlarms_test {

constexpr int kPoiStore = 0x18000000;

class NodeTile : public dp::CNodeDataProvider::CNodeTile {
public:
    // Filled as the reader fills a tile.
    NodeTile(uint64 id, const std::vector<DBReader::TDrawNode>& nodes) : CNodeTile(id)
    {
        if (!Resize(uint32(nodes.size())))
            return;
        for (const DBReader::TDrawNode& n : nodes) {
            DBReader::TDrawNode* node = GetNextNode();
            *node = n;
            Finished(node);
        }
    }
};

// Makes the tiles the test prepared, by id (none for another id); records every tile made.
class PoiProvider : public dp::CNodeDataProvider {
public:
    static pz::shared_ptr<PoiProvider> Make(dp::TSourceId source, dp::TParamId param)
    {
        pz::shared_ptr<PoiProvider> made = pz::make_shared<PoiProvider>();
        if (made)
            made->Init(source, param);
        return made;
    }
    dp::TTilePtr CreateTile(dp::TTileId tileId) override
    {
        m_Asked.push_back(tileId);
        const auto found = m_Tiles.find(tileId);
        return found == m_Tiles.end() ? dp::TTilePtr() : found->second;
    }
    // The test's tiles come filled: nothing is read from the cache.
    void Process(dp::TTilePtr, const pz::BinMem&) const override {}
    std::map<uint64, pz::shared_ptr<dp::ITile>> m_Tiles;
    std::vector<uint64> m_Asked;
};

using TileCache = qortest::DownloadingMapCache;

// The alarm service: the area is the envelope, distances are what the test set per point.
class AlarmCore : public qorImpl::IAlarmServiceCore {
public:
    const qorImpl::CLandmarkStoresCollection& LandmarkStores() const override { return *m_pStores; }
    pz::vector<pz::shared_ptr<dp::ITile>>& GetLandmarkAlarmsDomain() override { return m_Domain; }
    pz::Envelope<int> GetGPSAlarmEnvelope() const override { return m_Envelope; }
    bool IsPointInGPSAlarmArea(const pz::Vec2<int>& p) const override
    {
        return m_Envelope.left <= p.x && p.x < m_Envelope.right && m_Envelope.top <= p.y && p.y < m_Envelope.bottom;
    }
    double GetDistanceToGPS(const pz::Vec2<int>& p) const override
    {
        const auto found = m_Distances.find(p.x);
        return found == m_Distances.end() ? 0.0 : found->second;
    }
    double GetAlarmDistance() const override { return 500.0; }
    qorImpl::CLandmark* AddLandmark(int distance, int storeId) override
    {
        m_Added.push_back(std::to_string(distance) + "@" + std::to_string(storeId));
        m_Landmarks.emplace_back(new qorImpl::CLandmark());
        return m_Landmarks.back().get();
    }
    // The map's search reaches no overlay.
    pz::vector<pz::shared_ptr<dp::ITile>>& GetOverlayItemAlarmsDomain() override { return m_Domain; }
    bool AddOverlayItem(const pz::shared_ptr<IOverlayIcon>&, int) override { return false; }
    // On the platform's heap: made and let go while the platform runs.
    std::unique_ptr<qorImpl::CLandmarkStoresCollection> m_pStores = std::make_unique<qorImpl::CLandmarkStoresCollection>();
    pz::vector<pz::shared_ptr<dp::ITile>> m_Domain;
    pz::Envelope<int> m_Envelope;
    std::map<int, double> m_Distances; // by x
    std::vector<std::string> m_Added;
    std::vector<std::unique_ptr<qorImpl::CLandmark>> m_Landmarks;
};

class RouteAlarms : public CRouteAlarms {
public:
    uint32 IsAlarmPointNearRoute(pz::Vec2<int> point, uint32 radius, uint32*, uint32, uint32) override
    {
        m_Radius = radius;
        const auto found = m_Along.find(point.x);
        return found == m_Along.end() ? 0xFFFFFFFF : found->second;
    }
    std::map<int, uint32> m_Along; // by x: the points near the route
    uint32 m_Radius = 0;
};
class Route : public CRouteSys {
public:
    CRouteAlarms* GetAlarms() const override { return &m_Alarms; }
    mutable RouteAlarms m_Alarms;
};
class NavigationSys : public CNavigationSys {
public:
    bool IsNavigatingRouteValid() const override { return m_bNavigating; }
    pz::shared_ptr<CRouteSys> GetRoutePtr() override { return m_pRoute; }
    bool CheckInGPSView(pz::Vec2<int> p) const override { return p.x % 2 == 0; } // even x: ahead
    bool m_bNavigating = false;
    pz::shared_ptr<Route> m_pRoute = pz::make_shared<Route>();
};
class Navigation : public qorImpl::CNavigationService {
public:
    CNavigationSys* GetNavigationSys() override { return &m_Sys; }
    NavigationSys m_Sys;
};

class AlarmsTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        m_pSdk.reset(new qortest::ScopedFakeSdk());
        m_pRegistry.reset(new qortest::ScopedRegistry());
        m_pNavigation = new Navigation();
        m_pRegistry->m_pNavigationService.reset(m_pNavigation);
        dp::cache::CMapCache::SetCreateCallback([]() -> dp::cache::CMapCache* { return new TileCache(); });
        TileCache::Asked().clear();
        TileCache::Result() = 0;
        // The providers the alarms ask for run without online caches: the registry names no
        // folder for their files.
        dp::cache::TOnlineCacheMaker<dp::cache::TOnlineCacheRequest>::SetCreateCallback(
            [](const dp::cache::TOnlineCacheRequest&) { return pz::shared_ptr<dp::cache::ICache>(); });
        m_pController = dp::CDataProviderController::Produce();
        ASSERT_TRUE(m_pController);
        m_pProvider = PoiProvider::Make(1, 3);
        ASSERT_TRUE(m_pProvider);
        m_pMap.reset(new qortest::LandmarkTileReader());
        ASSERT_TRUE(m_pMap->IsValid());
        DBReader::RegisterDBReaderSingleton(m_pMap->Shared());
        m_Name = int32(m_pMap->AddName(u"Fuel Stop"));
        // The alarm area: the south-west quarter of the map's tile, one level-12 tile.
        m_pMap->Reader().MapBaseValues()->GetTileEnvelope(Tile(), m_Tile);
        m_Core.m_Envelope = m_Tile;
        m_Core.m_Envelope.right = m_Tile.left + (m_Tile.right - m_Tile.left) / 2;
        // The watched categories of the map's POI store, which the SDK's manager lends.
        m_pStoresMgr = std::make_unique<qortest::PoiStoreMgr>();
        // Made on the platform's heap, which was not up when the fixture was.
        m_Core.m_pStores = std::make_unique<qorImpl::CLandmarkStoresCollection>();
        m_pRegistry->Lend(m_pRegistry->m_pLandmarkStoreMgr, static_cast<qorImpl::CLandmarkStoreMgr*>(m_pStoresMgr.get()));
        ASSERT_EQ(m_Core.m_pStores->AddStoreCategoryId(kPoiStore, 7), 0);
        ASSERT_EQ(m_Core.m_pStores->AddStoreCategoryId(kPoiStore, 9), 0);
    }
    void TearDown() override
    {
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        m_pProvider.reset();
        m_pController.reset();
        dp::cache::TOnlineCacheMaker<dp::cache::TOnlineCacheRequest>::RemoveCreateCallback();
        dp::cache::CMapCache::RemoveCreateCallback();
        // The domain's block goes too: it is the platform's memory.
        pz::vector<pz::shared_ptr<dp::ITile>>().swap(m_Core.m_Domain);
        m_Core.m_Landmarks.clear();
        m_Core.m_pStores.reset();
        m_pMap.reset();
        m_pRegistry.reset();
        m_pStoresMgr.reset();
        m_pSdk.reset();
        // The map's reads brought the render parameters up on the platform heap; the SDK's release
        // would let them go before the platform stops.
        sdk_internal::CDataProviderCustomization::Release();
        ApiThreadTest::TearDown();
    }
    static uint32 Tile() { return qortest::LandmarkTileReader::Tile(); }
    // A point of interest dx units east of the area's west edge, halfway down.
    DBReader::TDrawNode Poi(int dx, uint16 category, uint16 type = 11, bool named = true)
    {
        DBReader::TDrawNode node = m_pMap->Node(type, named ? std::vector<int32>{m_Name} : std::vector<int32>{});
        node.m_uiModifier = category;
        node.m_Pos = pz::Vec2<int>(m_Tile.left + dx, m_Tile.top + (m_Tile.bottom - m_Tile.top) / 2);
        return node;
    }
    void PutTile(uint64 id, const std::vector<DBReader::TDrawNode>& nodes)
    {
        m_pProvider->m_Tiles[id] = pz::make_shared<NodeTile>(id, nodes);
    }
    int X(int dx) const { return m_Tile.left + dx; }

    std::unique_ptr<qortest::ScopedFakeSdk> m_pSdk;
    std::unique_ptr<qortest::PoiStoreMgr> m_pStoresMgr;
    std::unique_ptr<qortest::ScopedRegistry> m_pRegistry;
    Navigation* m_pNavigation = nullptr;
    pz::shared_ptr<dp::CDataProviderController> m_pController;
    pz::shared_ptr<PoiProvider> m_pProvider;
    std::unique_ptr<qortest::LandmarkTileReader> m_pMap;
    int32 m_Name = 0;
    pz::Envelope<int> m_Tile;
    AlarmCore m_Core;
};

TEST_F(AlarmsTest, UnwatchedStoreOrNoPoiProvider)
{
    {
        SCOPED_TRACE("store not watched: nothing to do");
        AlarmCore unwatched;
        ASSERT_EQ(unwatched.m_pStores->AddAllStoreCategories(0x10000000), 0);
        EXPECT_TRUE(CWorldMapDB::SearchPOIAlarms(&unwatched));
        EXPECT_TRUE(m_pProvider->m_Asked.empty());
    }
    const struct {
        dp::TSourceId source;
        dp::TParamId param;
        bool found;
    } providers[] = {{1, 3, true}, {1, 8, true}, {1, 5, false}, {2, 3, false}};
    m_pProvider.reset();
    for (const auto& p : providers) {
        SCOPED_TRACE(std::to_string(p.source) + "/" + std::to_string(p.param));
        const pz::shared_ptr<PoiProvider> provider = PoiProvider::Make(p.source, p.param);
        ASSERT_TRUE(provider);
        EXPECT_EQ(CWorldMapDB::SearchPOIAlarms(&m_Core), p.found);
        EXPECT_EQ(provider->m_Asked, p.found ? std::vector<uint64>{Tile()} : std::vector<uint64>{});
        m_Core.m_Domain.clear();
    }
}

// Not navigating: a watched point of interest ahead and nearer than the alarm distance is added
// with its distance and filled; behind, at the distance, unwatched, of another type or outside
// the area it is not.
TEST_F(AlarmsTest, AheadAndNearerThanTheAlarmDistance)
{
    const std::vector<DBReader::TDrawNode> nodes = {
        Poi(100, 7),           // ahead, 300 m: added
        Poi(101, 7),           // behind, 300 m
        Poi(102, 9, 12),       // ahead, exactly 500 m
        Poi(104, 8),           // category not watched, 10 m
        Poi(106, 7, 10),       // not a point of interest
        Poi(-2, 7),            // outside the area
        Poi(108, 9, 12),       // ahead, 499 m: added
    };
    m_Core.m_Distances = {{X(100), 300.0}, {X(101), 300.0}, {X(102), 500.0}, {X(104), 10.0},
                          {X(106), 10.0},  {X(-2), 10.0},   {X(108), 499.0}};
    PutTile(Tile(), nodes);
    ASSERT_TRUE(CWorldMapDB::SearchPOIAlarms(&m_Core));
    EXPECT_EQ(m_Core.m_Added, (std::vector<std::string>{"300@" + std::to_string(kPoiStore), "499@" + std::to_string(kPoiStore)}));
    ASSERT_EQ(m_Core.m_Landmarks.size(), 2u);
    EXPECT_EQ(m_Core.m_Landmarks[0]->GetLandmarkStoreId(), kPoiStore);
    EXPECT_EQ(m_Core.m_Landmarks[0]->GetLandmarkId(), 7);
    EXPECT_EQ(QString::fromUtf16(m_Core.m_Landmarks[0]->GetName().GetString()).toStdString(), "Fuel Stop");
    EXPECT_EQ(m_Core.m_Landmarks[1]->GetLandmarkId(), 9);
    EXPECT_EQ(m_Core.m_Domain.size(), 1u);
    EXPECT_TRUE(TileCache::Asked().empty());
}

// Navigating: the distance along the route counts, and a point not near the route is not added
// however near the position it is.
TEST_F(AlarmsTest, AlongTheRouteWhileNavigating)
{
    NavigationSys& nav = m_pNavigation->m_Sys;
    nav.m_bNavigating = true;
    nav.m_pRoute->m_Alarms.m_Along = {{X(101), 250}};
    CRoutingParams::Instance()->SetAlongRouteRadius(35);
    m_Core.m_Distances = {{X(100), 5.0}, {X(101), 900.0}};
    PutTile(Tile(), {Poi(100, 7), Poi(101, 7)});
    ASSERT_TRUE(CWorldMapDB::SearchPOIAlarms(&m_Core));
    EXPECT_EQ(m_Core.m_Added, (std::vector<std::string>{"250@" + std::to_string(kPoiStore)}));
    EXPECT_EQ(nav.m_pRoute->m_Alarms.m_Radius, 35u);
    CRoutingParams::Instance()->SetAlongRouteRadius(50);
}

// Only the tiles this call appended are examined; a tile without nodes is downloaded.
TEST_F(AlarmsTest, OnlyTheAppendedTilesAndMissingOnesDownloaded)
{
    const pz::shared_ptr<NodeTile> before = pz::make_shared<NodeTile>(Tile(), std::vector<DBReader::TDrawNode>{Poi(100, 7)});
    m_Core.m_Domain.push_back(before);
    m_Core.m_Distances = {{X(100), 5.0}};
    PutTile(Tile(), {});
    ASSERT_TRUE(CWorldMapDB::SearchPOIAlarms(&m_Core));
    EXPECT_TRUE(m_Core.m_Added.empty()) << "the earlier tile's point of interest, 5 m away, is not examined";
    EXPECT_EQ(m_Core.m_Domain.size(), 2u);
    EXPECT_EQ(TileCache::Asked(), std::vector<uint64>{Tile()});
}

// A node that cannot become a landmark keeps its entry with the ids, and the error is logged as one.
TEST_F(AlarmsTest, ANodeThatCannotBeFilledIsLogged)
{
    m_Core.m_Distances = {{X(100), 5.0}};
    PutTile(Tile(), {Poi(100, 7, 11, false)});
    qortest::ScopedCaptureLog log;
    ASSERT_TRUE(CWorldMapDB::SearchPOIAlarms(&m_Core));
    ASSERT_EQ(m_Core.m_Landmarks.size(), 1u);
    EXPECT_EQ(m_Core.m_Landmarks[0]->GetLandmarkStoreId(), kPoiStore);
    EXPECT_EQ(m_Core.m_Landmarks[0]->GetLandmarkId(), 7);
    bool logged = false;
    for (const qortest::LogLine& line : log.lines())
        logged = logged || (line.level == pz::Log::eError && line.text.find("<SDK><") != std::string::npos &&
                                line.text.find("> Error filling lmk from POI") != std::string::npos);
    EXPECT_TRUE(logged);
}

} // namespace WorldMapDBAlarms_test
} // namespace
