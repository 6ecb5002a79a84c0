// A store's landmark alarms: the tiles of the store's level over the GPS alarm envelope join the
// alarm domain, and each landmark inside the alarm area is offered at its route or GPS distance.
#include "LandmarkStoreSupport.h"
#include "support/NodeReaderTestSupport.h"
#include "support/OverlayManagerFakes.h"

#include <Engine/ApiImpl/LandmarkSymbolsDataProvider.h>
#include <Routing/RoutingParams.h>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

using namespace qorImpl;

namespace qortest {
namespace {

class OfferedCore : public FakeAlarmCore {
public:
    CLandmark* AddLandmark(int distance, int storeId) override
    {
        m_Offers.push_back({distance, storeId});
        m_Landmarks.emplace_back();
        return &m_Landmarks.back();
    }
    double GetDistanceToGPS(const pz::Vec2<int>&) const override { return m_Gps; }
    std::vector<std::pair<int, int>> m_Offers;
    std::deque<CLandmark> m_Landmarks;
    double m_Gps = 40.0;
};

class LandmarkStoreAlarms : public LandmarkStoreTest {
protected:
    void SetUp() override
    {
        LandmarkStoreTest::SetUp();
        m_Map = std::make_unique<NodeTileReader>();
        ASSERT_TRUE(m_Map->IsValid());
        DBReader::RegisterDBReaderSingleton(m_Map->Reader().shared_from_this());
        m_Navigation = std::make_unique<FakeNavigationService>();
        m_Registry->Lend(m_Registry->m_pNavigationService,
                         static_cast<qorImpl::CNavigationService*>(m_Navigation.get()));
    }
    void TearDown() override
    {
        // Everything that came from the platform's heap goes before the platform does: a block
        // freed later is never given back.
        pz::vector<pz::shared_ptr<dp::ITile>>().swap(m_Core.GetLandmarkAlarmsDomain());
        m_Core.m_Landmarks.clear();
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        m_Map.reset();
        m_Stores.clear();
        m_Registry->Lend(m_Registry->m_pNavigationService, static_cast<qorImpl::CNavigationService*>(nullptr));
        m_Navigation.reset();
        LandmarkStoreTest::TearDown();
    }
    // Landmarks a, b inside the alarm envelope, c outside it in the same tile.
    CLandmarkStore* Seeded()
    {
        CLandmarkStore* store = Store();
        if (!store)
            return nullptr;
        for (const auto& l : {Landmark("a", 40.5, 20.5), Landmark("b", 40.51, 20.51), Landmark("c", 40.9, 20.9)}) {
            CLandmark copy = l;
            EXPECT_EQ(store->AddLandmark(copy, -1), 0);
            m_Ids.push_back(copy.GetLandmarkId());
        }
        const pz::Vec2<int> a = Landmark("", 40.5, 20.5).GetPosition();
        const pz::Vec2<int> b = Landmark("", 40.51, 20.51).GetPosition();
        m_Core.m_Envelope = pz::Envelope<int>(a.x - 10, a.y - 10, b.x + 10, b.y + 10, true);
        return store;
    }

    std::unique_ptr<NodeTileReader> m_Map;
    std::unique_ptr<FakeNavigationService> m_Navigation;
    OfferedCore m_Core;
    std::vector<int> m_Ids;
};

TEST_F(LandmarkStoreAlarms, LandmarksInTheAreaAreOfferedAtTheirDistanceAndRead)
{
    CLandmarkStore* store = Seeded();
    ASSERT_NE(store, nullptr);
    m_Core.m_AlarmDistance = 100.0;
    EXPECT_TRUE(store->SearchAlarms(m_Core));
    // The envelope lies in one tile of the store's level, and the tile is not waited for.
    ASSERT_EQ(m_Core.m_Landmarks.size(), 2u);
    ASSERT_EQ(m_Core.GetLandmarkAlarmsDomain().size(), 1u);
    EXPECT_EQ(m_Core.m_Offers, (std::vector<std::pair<int, int>>{{40, store->GetLandmarkStoreId()},
                                                                  {40, store->GetLandmarkStoreId()}}));
    EXPECT_EQ(m_Core.m_Landmarks[0].GetLandmarkId(), m_Ids[0]);
    EXPECT_EQ(m_Core.m_Landmarks[1].GetLandmarkId(), m_Ids[1]);
    EXPECT_EQ(m_Core.m_Landmarks[0].GetLandmarkStoreId(), store->GetLandmarkStoreId());
}

TEST_F(LandmarkStoreAlarms, DistanceAlongTheRouteOrFromTheGpsElseNever)
{
    CLandmarkStore* store = Seeded();
    ASSERT_NE(store, nullptr);
    const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
    const struct {
        bool navigating;
        bool inView;
        uint32 routeDistance;
        double alarmDistance;
        std::vector<int> offered;
    } cases[] = {
        {true, false, 70, 100.0, {70, 70}},
        {true, true, 100, 100.0, {}}, // not closer than the alarm distance
        {false, true, 0, 40.5, {40, 40}},
        {false, true, 0, 40.0, {}},
        // Neither: never an alarm, however far the alarm distance reaches.
        {false, false, 0, 1e12, {}},
    };
    for (const auto& c : cases) {
        m_Core.m_Offers.clear();
        m_Core.m_Landmarks.clear();
        m_Core.m_Landmarks.shrink_to_fit();
        m_Core.GetLandmarkAlarmsDomain().clear();
        m_Navigation->m_Sys.m_Navigating = c.navigating;
        m_Navigation->m_Sys.m_InView = c.inView;
        m_Navigation->m_Sys.m_pRoute->m_Alarms.m_Distance = c.routeDistance;
        m_Core.m_AlarmDistance = c.alarmDistance;
        EXPECT_TRUE(store->SearchAlarms(m_Core));
        std::vector<int> offered;
        for (const auto& o : m_Core.m_Offers)
            offered.push_back(o.first);
        EXPECT_EQ(offered, c.offered) << c.navigating << c.inView << " " << c.alarmDistance;
        if (c.navigating && params) {
            EXPECT_EQ(m_Navigation->m_Sys.m_pRoute->m_Alarms.m_Radius, params->GetAlongRouteRadius());
        }
    }
}

} // namespace
} // namespace qortest
