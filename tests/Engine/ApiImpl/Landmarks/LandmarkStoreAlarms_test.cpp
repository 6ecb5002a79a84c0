// A store's landmark alarms: the tiles of the store's level over the GPS alarm envelope join the
// alarm domain, and each landmark inside the alarm area is offered at its route or GPS distance.
#include "LandmarkStoreAlarmsSupport.h"

#include <Routing/RoutingParams.h>

#include <gtest/gtest.h>

using namespace qorImpl;

namespace qortest {
namespace {

using LandmarkStoreAlarms = LandmarkStoreAlarmsTest;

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
