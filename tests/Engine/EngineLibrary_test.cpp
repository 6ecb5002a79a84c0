// The engine as a program links it: the library alone, with nothing of the program reaching the
// route objects, so that the linker takes of the library only what the API layer's own code
// refers to. A car route requested through the routing service's CalculateRoute over a street
// grid written as the SDK's world map is calculated on the routing worker and published into the
// application's list. Built once more with UndefinedBehaviorSanitizer's vptr check on the engine
// and this file (test_engine_library_vptr), whose type checks need every class's type information.
#include "support/FakeSdkFixture.h"
#include "support/FakeSdkServices.h"
#include "support/RoadNetWorldMap.h"
#include "support/SimulationSessionDoubles.h"

#include <API/Route.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/RouteObject.h>
#include <Engine/ApiImpl/RoutePreferencesImpl.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>
#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>

namespace {
namespace EngineLibrary_test {

using qortest::FakeLandmark;
using TLandmarks = qorImpl::CObjListImpl<qor::ILandmark, FakeLandmark, qor::Landmark>;
using TRoutes = qorImpl::CObjListImpl<qor::IRoute, qorImpl::CRoute, qor::Route>;

// The calculation's end.
class EndProgress : public qor::IProgressListener {
public:
    void notifyStart(bool) override {}
    void notifyComplete(int result, qor::String) override
    {
        m_result = result;
        m_done = true;
    }
    std::atomic<bool> m_done{false};
    std::atomic<int> m_result{1};
};

class EngineLibrary : public qortest::FakeSdkTest {};

TEST_F(EngineLibrary, AProgramLinkingItAsAnyOtherCalculatesACarRoute)
{
    qortest::EngineRouteSdk sdk;
    qor::ISdk* const previousSdk = qor::SDKPtr;
    qor::SDKPtr = &sdk;
    roadnet::TGridOptions o;
    o.rows = o.columns = 6;
    o.seed = 3;
    o.unified = false;
    roadnet::Grid grid(o);
    std::string error;
    const std::string json = roadnet::RoutingDescription(grid.Network(), error);
    ASSERT_FALSE(json.empty()) << error;
    qortest::RoutingMapTree map;
    pz::shared_ptr<qortest::RoadNetWorldMap> world = pz::make_shared<qortest::RoadNetWorldMap>();
    map.Adopt(world);
    ASSERT_TRUE(map.WriteJson(json) && world->Open(map)) << map.Error();
    TRoutes routes;
    EndProgress progress;
    {
        qortest::ScopedRegistry registry;
        registry.m_pWorldMap = world;
        qorImpl::CNavigationService service;
        // The route reports its end to the SDK's service: this one.
        registry.Lend(registry.m_pNavigationService, &service);
        const std::vector<uint32_t> straight = qortest::StraightLinks(grid.Network());
        ASSERT_GE(straight.size(), 2u);
        TLandmarks waypoints;
        for (uint32_t link : {straight.front(), straight.back()}) {
            FakeLandmark landmark;
            landmark.SetCoordinates(qortest::LinkMiddle(grid.Network(), link));
            waypoints.AppendItem(landmark);
        }
        qorImpl::CRoutePreferences preferences;
        preferences.SetRouteType(qor::ERouteType_Shortest);
        preferences.SetAlternativesSchema(qor::ERouteAlternativesSchema_Never);
        preferences.SetUseTraffic(false);
        ASSERT_EQ(service.CalculateRoute(routes, waypoints, preferences,
                                         qor::Listener<qor::IProgressListener>(&progress)),
                  0);
        // This thread is the host: it ticks the main timer, which drives the routing worker's.
        pz::MultiTimer* const host = pz::Platform::GetMainTimer(false);
        ASSERT_NE(host, nullptr);
        for (int i = 0; i < 20000 && !progress.m_done; ++i) {
            host->TimerEvent();
            usleep(1000);
        }
        ASSERT_TRUE(progress.m_done);
        EXPECT_EQ(progress.m_result, 0);
        ASSERT_EQ(routes.GetCount(), 1);
        const qor::IRoute* route = routes.GetItem(0);
        ASSERT_NE(route, nullptr);
        const qor::TimeDistance td = route->GetTimeDistance(false);
        EXPECT_GT(td.unrestrictedDistance + td.restrictedDistance, 0u);
        routes.RemoveAll();
        registry.m_pWorldMap.reset();
    }
    world->ReleaseTiles();
    map.Close();
    world.reset();
    // As the SDK's shut-down does: the routing worker and the live routes' list go.
    IRouteObject::ReleaseStaticData();
    sdk.RunCleanups();
    qor::SDKPtr = previousSdk;
}

} // namespace EngineLibrary_test
} // namespace
