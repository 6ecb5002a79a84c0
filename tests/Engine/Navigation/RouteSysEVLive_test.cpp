// The charging-station session as the routing engine calls it: the route's own map tools over a
// written map, and the SDK's overlay service, online services and weather service.
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/OverlayManagerFakes.h"
#include "support/RouteSysEVFixture.h"
#include "support/TownLinksFixture.h"

#include <memory>

namespace {

using namespace evtest;

// Reads through the test's accessor, which outlives the one the session owns.
class ForwardingAccessor : public IOverlayDataAccessor {
public:
    explicit ForwardingAccessor(FakeAccessor& target) : m_target(target) {}
    int PrepareDataAccess(const pz::vector<unsigned>& tileIds, pz::function<bool> cancel, const char* keys) override
    {
        return m_target.PrepareDataAccess(tileIds, std::move(cancel), keys);
    }
    bool ReadLocations(unsigned tileId, pz::function<bool, const TLocation&> accept) override
    {
        return m_target.ReadLocations(tileId, std::move(accept));
    }
    unsigned GetStorageTileLevel() const override { return m_target.GetStorageTileLevel(); }

private:
    // Held by reference, so the target has to outlive this accessor. Whatever the session does
    // through its own copy is recorded in the target, where a test can still check it after the
    // session has dropped the copy.
    FakeAccessor& m_target;
};

// Hands out readers of target; none while it is null.
class StationsManager : public qortest::FakeOverlayManager {
public:
    // Each call makes a new accessor that the caller owns, while all of them share the one target.
    // Clearing target makes the manager answer null, which is how a test gets a listed overlay
    // without a reader.
    std::unique_ptr<IOverlayDataAccessor> ProduceDataAccessor() const override
    {
        return target ? std::unique_ptr<IOverlayDataAccessor>(new ForwardingAccessor(*target)) : nullptr;
    }
    FakeAccessor* target = nullptr;
};

// Gives the tests a way to set or clear the map tools the routing engine base holds.
class EVRoute : public CRouteSys {
public:
    void SetMapTools(const pz::shared_ptr<CDBTools>& tools) { CRoutingEngine::m_dbTools = tools; }
};

// Wires a route to fakes for the overlay, online and weather services over a small written town.
// Tests fill m_accessor with stations and m_links with the route, then call Run and look at
// m_stations.
class RouteSysEVLive : public qortest::TownLinksTest {
protected:
    void SetUp() override
    {
        TownLinksTest::SetUp();
        m_sdk.reset(new qortest::ScopedFakeSdk());
        m_registry.reset(new qortest::ScopedRegistry());
        m_overlays.reset(new qortest::FakeOverlayService());
        m_registry->Lend(m_registry->m_pOverlayService, static_cast<qorImpl::COverlayService*>(m_overlays.get()));
        m_manager = pz::make_shared<StationsManager>();
        m_manager->target = &m_accessor;
        // The session looks the stations overlay up by this id; listed under another one, it is
        // not found and Run answers -2.
        m_overlays->m_Listed[int(TSession::kOverlayId)] = m_manager;
        m_links.reset(new pz::deque<IRCLink*>());
        m_route = pz::make_shared<EVRoute>();
    }
    // Some tests call TearDown and SetUp themselves between passes, so the links, stations and
    // fakes of one pass must not reach the next. The order matters too: m_links holds bare
    // pointers into m_owned and goes first, and the registry, which was lent bare pointers to the
    // weather and overlay fakes, goes before them.
    void TearDown() override
    {
        m_stations.clear();
        m_route.reset();
        m_links.reset();
        m_owned.clear();
        m_accessor = FakeAccessor();
        m_registry.reset();
        m_weather.reset();
        m_overlays.reset();
        m_manager.reset();
        m_sdk.reset();
        CRouteSys::ReleaseStaticData();
        TownLinksTest::TearDown();
    }

    // Alpha runs east through the town's middle; Beta, 400 m east of it, north.
    void PutTown()
    {
        m_alpha = qortest::StraightTownLink("Alpha", 0, 90);
        m_beta = qortest::StraightTownLink("Beta", 400, 0);
        ASSERT_NO_FATAL_FAILURE(Put({m_alpha, m_beta}));
        m_route->SetMapTools(m_pTools);
    }
    // The link is 200 m long and driven at 10 m/s, so it takes 20 s. m_owned keeps it alive, and
    // m_links lists it in driving order, which gives the linkIndex the stations report.
    void AddLink(uint64 id, bool inverse = false)
    {
        m_owned.emplace_back(new FakeLink(id, 0, 200, 10.0, false, inverse));
        m_links->push_back(m_owned.back().get());
    }
    // Alpha forwards, then Beta travelled inverse: from its north end.
    void AddTownRoute()
    {
        AddLink(m_Map.Id("Alpha"));
        AddLink(m_Map.Id("Beta"), true);
    }
    // The weather service is lent in both cases; online decides only whether its id is among the
    // online services. The reference is good until the next call or TearDown.
    FakeWeather& UseWeather(EAnswer answer, bool online)
    {
        m_weather.reset(new FakeWeather(answer));
        m_registry->Lend(m_registry->m_pWeather, static_cast<qorImpl::weather::CService*>(m_weather.get()));
        qortest::FakeOnlineServices* services = m_registry->UseOnlineServices();
        if (online)
            services->m_Online.insert(TSession::kWeatherServiceId);
        return *m_weather;
    }
    // Returns the session's result code and leaves in m_stations the stations of this run alone,
    // in the order the collector got them. The offset is added to the arrival times: with 7, a
    // station at the route's start is asked about at 7.
    int32 Run(uint32 offset = 0)
    {
        m_stations.clear();
        return m_route->GetRoutingEV()->GetChargingStations(
            *m_links, 2000, offset, IEVHelper::TCollector([this](const TStation& s) { m_stations.push_back(s); }),
            m_progress);
    }

    std::unique_ptr<qortest::ScopedFakeSdk> m_sdk;
    std::unique_ptr<qortest::ScopedRegistry> m_registry;
    std::unique_ptr<qortest::FakeOverlayService> m_overlays;
    std::unique_ptr<FakeWeather> m_weather;
    pz::shared_ptr<StationsManager> m_manager;
    FakeAccessor m_accessor;
    pz::shared_ptr<EVRoute> m_route;
    std::unique_ptr<pz::deque<IRCLink*>> m_links;
    std::vector<std::unique_ptr<FakeLink>> m_owned;
    std::vector<TStation> m_stations;
    CRouteProgressData m_progress;
    qortest::TTownLink m_alpha, m_beta;
};

// The stations come back in the order the accessor holds them, not in route order. Were Beta's
// start taken from its first vertex despite the inverse travel, its two distances would be
// swapped: 0 for the south end and 200 for the north.
TEST_F(RouteSysEVLive, LinkStartsAreReadFromTheMapTheInverseOneAtItsLastVertex)
{
    PutTown();
    AddTownRoute();
    // Beta's far (south) end, 200 m from its travelled start, then the two starts.
    m_accessor.Add(m_beta.points[0], kOnePlug);
    m_accessor.Add(m_alpha.points[0], kOnePlug);
    m_accessor.Add(m_beta.points[1], kOnePlug);
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(m_stations.size(), 3u);
    const struct {
        pz::Vec2<int> position;
        int32 link;
        int32 distance;
    } expected[] = {{m_beta.points[0], 1, 200}, {m_alpha.points[0], 0, 0}, {m_beta.points[1], 1, 0}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(m_stations[i].coordinates, expected[i].position) << i;
        EXPECT_EQ(m_stations[i].linkIndex, expected[i].link) << i;
        EXPECT_NEAR(m_stations[i].distance, expected[i].distance, 1) << i;
    }
    EXPECT_EQ(m_accessor.key, "info");
}

// Alpha alone could be resolved in the second case, yet one failing link fails the whole request:
// no station is delivered and the overlay data is not even prepared.
TEST_F(RouteSysEVLive, LinksTheMapCannotGiveAnswerMinus6)
{
    enum class EMap { None, UnknownRecord };
    for (EMap map : {EMap::None, EMap::UnknownRecord}) {
        SCOPED_TRACE(int(map));
        TearDown();
        SetUp();
        PutTown();
        if (map == EMap::None)
            m_route->SetMapTools(pz::shared_ptr<CDBTools>());
        AddLink(m_Map.Id("Alpha"));
        // The upper 32 bits keep the town's own tile, so only the record within it is unknown.
        AddLink(map == EMap::UnknownRecord ? (uint64(Tile()) << 32) | 0x7FFFF0u : m_Map.Id("Beta"));
        m_accessor.Add(m_alpha.points[0], kOnePlug);
        EXPECT_EQ(Run(), -6);
        EXPECT_TRUE(m_stations.empty());
        EXPECT_TRUE(m_accessor.prepared.empty());
    }
}

TEST_F(RouteSysEVLive, NoStationsOverlayOrNoDataAccessAnswersMinus2)
{
    enum class EMissing { Service, Manager, DataAccess, Accessor };
    for (EMissing missing : {EMissing::Service, EMissing::Manager, EMissing::DataAccess, EMissing::Accessor}) {
        SCOPED_TRACE(int(missing));
        TearDown();
        SetUp();
        PutTown();
        AddTownRoute();
        m_accessor.Add(m_alpha.points[0], kOnePlug);
        switch (missing) {
        case EMissing::Service:
            m_registry->Lend(m_registry->m_pOverlayService, static_cast<qorImpl::COverlayService*>(nullptr));
            break;
        case EMissing::Manager:
            // Another overlay is listed, not the stations'.
            m_overlays->m_Listed.erase(int(TSession::kOverlayId));
            m_overlays->m_Listed[int(TSession::kOverlayId) + 1] = m_manager;
            break;
        // A plain fake manager is listed under the right id but lacks the accessor StationsManager
        // produces; in the next case StationsManager itself is listed and hands out null.
        case EMissing::DataAccess:
            m_overlays->m_Listed[int(TSession::kOverlayId)] = pz::make_shared<qortest::FakeOverlayManager>();
            break;
        case EMissing::Accessor: m_manager->target = nullptr; break;
        }
        EXPECT_EQ(Run(), -2);
        EXPECT_TRUE(m_stations.empty());
        EXPECT_TRUE(m_accessor.prepared.empty());
        EXPECT_TRUE(m_accessor.read.empty());
    }
}

TEST_F(RouteSysEVLive, TheOnlineWeatherServiceIsAskedAtEachStationsPlaceAndTime)
{
    for (bool online : {true, false}) {
        SCOPED_TRACE(online);
        TearDown();
        SetUp();
        PutTown();
        AddTownRoute();
        m_accessor.Add(m_beta.points[1], kOnePlug);
        m_accessor.Add(m_alpha.points[0], kOnePlug);
        // Must follow SetUp, since TearDown destroys the weather fake and the registry it is lent
        // to.
        FakeWeather& weather = UseWeather(EAnswer::AtOnce, online);
        // Alpha takes 200 m / 10 m/s.
        ASSERT_EQ(Run(7), 0);
        ASSERT_EQ(m_stations.size(), 2u);
        if (!online) {
            EXPECT_TRUE(weather.requested.empty());
            for (const TStation& s : m_stations)
                EXPECT_EQ(s.temperature, kUnknown);
            continue;
        }
        ASSERT_EQ(weather.requested.size(), 2u);
        // Beta's station was added first, so it is asked about first: offset 7 plus Alpha's 20 s
        // gives 27. Alpha's station lies at the route's start, reached at 7.
        const int32 times[] = {27, 7};
        for (size_t i = 0; i < 2; ++i) {
            const qor::TimeDistanceCoordinate& asked = weather.requested[i];
            ASSERT_TRUE(asked.coordinates->HasCoordinates()) << i;
            // Map coordinates are whole numbers of 1/3200000 degree, with y the latitude and x the
            // longitude.
            EXPECT_DOUBLE_EQ(asked.coordinates->GetLatitude(), m_stations[i].coordinates.y / 3200000.0) << i;
            EXPECT_DOUBLE_EQ(asked.coordinates->GetLongitude(), m_stations[i].coordinates.x / 3200000.0) << i;
            EXPECT_EQ(asked.time, times[i]) << i;
            EXPECT_EQ(asked.distance, 0) << i;
            // The answers differ by request, 10 for the first and 11 for the second, so a
            // temperature given to the wrong station would show.
            EXPECT_EQ(m_stations[i].temperature, 10.0 + double(i)) << i;
        }
    }
}

} // namespace
