// The electric-vehicle pass gathers the stations along the state's last route from the state's
// charging-station service, and fails as the service's answer says.
#include <Routing/Module/RouteCalculationModule_RegularEV.h>

#include <Platform/DateTime/Time.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteStateVector.h>

#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/RouteStateSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
namespace RouteCalculationModuleRegularEV_test {

class Preferences : public IRoutePreferencesData {
public:
    int GetRouteType() const override { return 0; }
    int GetTransportMode() const override { return 0; }
    uint32 GetTimeStampOffset() const override { return departure; }
    const qor::TruckProfile& GetTruckProfile() const override { return truck; }
    bool GetEmergencyVehicleMode() const override { return false; }
    uint32 GetEmergencyVehicleExtraFreedomLevels() const override { return 0; }
    bool GetOptimalRoute() const override { return optimal; }
    uint32 departure = 0;
    bool optimal = false;
    qor::TruckProfile truck;
};

// Answers result after handing over a station per leg 0, 1, 2.
class Source : public IEVHelper {
public:
    int32 GetChargingStations(const pz::deque<IRCLink*>& links, uint32 maximumDistance, uint32 departureOffset,
                              TCollector collector, const IRouteProgressData& progress) override
    {
        ++calls;
        linksSeen = links.size();
        firstLink = links.empty() ? nullptr : links.front();
        distance = maximumDistance;
        offset = departureOffset;
        progressSeen = &progress;
        for (int leg = 0; leg < 3; ++leg) {
            TStation station;
            station.coordinates = pz::Vec2<int>(leg, leg * 10);
            station.segment = leg;
            collector(station);
        }
        return result;
    }
    int32 result = 0;
    int calls = 0;
    size_t linksSeen = 0;
    const IRCLink* firstLink = nullptr;
    uint32 distance = 0, offset = 99;
    const IRouteProgressData* progressSeen = nullptr;
};

class RegularEVTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_state = TRouteStateVector::Produce(qortest::UnboundTools(), nullptr);
        m_prefs = pz::make_shared<Preferences>();
        ASSERT_TRUE(m_state && m_prefs);
        m_state->m_pPreferences = m_prefs;
        m_state->m_pEVHelper = &m_source;
        m_state->m_pRouteCollection = pz::make_shared<CRouteCollectionData>();
        // The plain route first, the one to plan on last.
        for (int route = 0; route < 2; ++route) {
            const pz::shared_ptr<CBaseRoute> made = pz::make_shared<CBaseRoute>();
            for (int i = 0; i <= route; ++i)
                made->GetRCData()->m_links.push_back(new CRCLink_EVChargingStations);
            m_state->GetRouteCollection()->GetRoutes().push_back(made);
        }
        m_module.reset(new CRouteCalculationModule_RegularEV);
    }
    void TearDown() override
    {
        m_module.reset();
        m_state.reset();
        m_prefs.reset();
        qortest::PlatformTest::TearDown();
    }
    CBaseRoute& LastRoute() { return static_cast<CBaseRoute&>(*m_state->m_pRouteCollection->GetRoutes().back()); }

    pz::shared_ptr<Preferences> m_prefs;
    Source m_source;
    pz::shared_ptr<TRouteStateVector> m_state;
    std::unique_ptr<CRouteCalculationModule_RegularEV> m_module;
};

TEST_F(RegularEVTest, TheStationsAlongTheLastRouteAreGathered)
{
    // Without the charge plan's search a route gets no plan: the pass fails without a reason.
    EXPECT_FALSE(m_module->DoTransition(m_state));
    EXPECT_EQ(m_state->GetError(), 0);
    EXPECT_EQ(m_source.calls, 1);
    EXPECT_EQ(m_source.linksSeen, 2u);
    EXPECT_EQ(m_source.firstLink, LastRoute().GetRCData()->m_links.front());
    EXPECT_EQ(m_source.distance, 2000u);
    // A departure in the past, or now, is no offset.
    EXPECT_EQ(m_source.offset, 0u);
    EXPECT_EQ(m_source.progressSeen, m_state->m_pProgress.get());
    ASSERT_EQ(m_module->GetStations().size(), 3u);
    for (int leg = 0; leg < 3; ++leg)
        EXPECT_EQ(m_module->GetStations()[size_t(leg)].segment, leg);
    EXPECT_EQ(LastRoute().GetRCData()->m_links.front()->GetEVChargingStations(), nullptr);

    // A later departure is the forecasts' offset; a second run gathers afresh.
    pz::Time now;
    now.SetLocalTime();
    m_prefs->departure = uint32(now.GetTimestamp() + 3600);
    EXPECT_FALSE(m_module->DoTransition(m_state));
    EXPECT_NEAR(double(m_source.offset), 3600.0, 5.0);
    EXPECT_EQ(m_module->GetStations().size(), 3u);
}

TEST_F(RegularEVTest, TheServicesAnswer)
{
    const struct {
        int32 result;
        bool optimal;
        int32 error;
        bool logged;
    } cases[] = {
        {-3, false, 11, false},
        {-3, true, 11, false},
        {-6, true, 15, true},
        // Without the optimal route the pass goes on with what came.
        {-6, false, 0, false},
    };
    for (const auto& c : cases) {
        qortest::ScopedCaptureLog log;
        m_source.result = c.result;
        m_prefs->optimal = c.optimal;
        m_state->SetError(0);
        m_state->GetRouteCollection()->SetError(0);
        EXPECT_FALSE(m_module->DoTransition(m_state)) << c.result;
        EXPECT_EQ(m_state->GetError(), c.error) << c.result << " " << c.optimal;
        EXPECT_EQ(m_state->GetRouteCollection()->GetError(), c.error) << c.result << " " << c.optimal;
        const std::string line = "<Routing><CRouteCalculationModule_RegularEV::DoTransition> Stations data grab failed: " +
                                 std::to_string(c.result);
        EXPECT_EQ(log.Matching(line).size(), c.logged ? 1u : 0u) << c.result << " " << c.optimal;
    }
}

TEST_F(RegularEVTest, WithoutARouteOrAServiceNothingIsAsked)
{
    m_state->m_pEVHelper = nullptr;
    EXPECT_FALSE(m_module->DoTransition(m_state));
    EXPECT_EQ(m_state->GetError(), 1);
    EXPECT_EQ(m_source.calls, 0);

    m_state->m_pEVHelper = &m_source;
    m_state->GetRouteCollection()->GetRoutes().clear();
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(m_module->DoTransition(m_state));
    EXPECT_EQ(m_source.calls, 0);
}

} // namespace RouteCalculationModuleRegularEV_test
} // namespace
