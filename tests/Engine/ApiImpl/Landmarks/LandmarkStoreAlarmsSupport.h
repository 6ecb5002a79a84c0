#pragma once
// A store's landmark alarms over a test map: an alarm service that records what it is offered, a
// map reader whose grid gives the tiles of the alarm envelope, and a navigation fake whose GPS view
// and route the test sets. Everything from the platform's heap goes before the platform does.
#include "LandmarkStoreSupport.h"
#include "support/NodeReaderTestSupport.h"
#include "support/OverlayManagerFakes.h"

#include <Engine/ApiImpl/LandmarkSymbolsDataProvider.h>

#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace qortest {

class OfferedCore : public FakeAlarmCore {
public:
    qorImpl::CLandmark* AddLandmark(int distance, int storeId) override
    {
        m_Offers.push_back({distance, storeId});
        m_Landmarks.emplace_back();
        return &m_Landmarks.back();
    }
    double GetDistanceToGPS(const pz::Vec2<int>&) const override { return m_Gps; }
    std::vector<std::pair<int, int>> m_Offers;
    std::deque<qorImpl::CLandmark> m_Landmarks;
    double m_Gps = 40.0;
};

class LandmarkStoreAlarmsTest : public LandmarkStoreTest {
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
        // A block freed after the platform's end is never given back.
        pz::vector<pz::shared_ptr<dp::ITile>>().swap(m_Core.GetLandmarkAlarmsDomain());
        m_Core.m_Landmarks.clear();
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        m_Map.reset();
        m_Stores.clear();
        m_Registry->Lend(m_Registry->m_pNavigationService, static_cast<qorImpl::CNavigationService*>(nullptr));
        m_Navigation.reset();
        LandmarkStoreTest::TearDown();
    }
    // Landmarks a, b inside the alarm envelope and its one tile of level 5, c outside both.
    qorImpl::CLandmarkStore* Seeded()
    {
        qorImpl::CLandmarkStore* store = Store();
        if (!store)
            return nullptr;
        for (const auto& l : {Landmark("a", 40.5, 20.5), Landmark("b", 40.51, 20.51), Landmark("c", 40.9, 20.9)}) {
            qorImpl::CLandmark copy = l;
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

} // namespace qortest
