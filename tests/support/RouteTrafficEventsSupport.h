#pragma once
// Routes whose traffic events are evaluated: a route decoded from an online answer the payload
// writer makes, along 48 N eastwards from 11 E,
// link i from step i to step i + 1, each link id naming the level-12 tile of its start, with the
// traffic of each link cached in its tile of the routing traffic session's test tile cache; and
// an SDK that makes the engine's own route traffic events.
#include "support/AnsweredRouteSys.h"
#include "support/FakeSdk.h"
#include "support/LegacyRouteBuilder.h"
#include "support/RoutingTrafficFixture.h"

#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/LegacyLayer.h>

#include <map>
#include <string>
#include <vector>

namespace qortest {

// The SDK's route events are the engine's; with m_refused set, it makes that many and then none.
class RouteEventSdk : public FakeSdk {
public:
    int Produce(qor::IRouteTrafficEvent*& out) override
    {
        if (m_refused >= 0 && m_made >= m_refused) {
            out = nullptr;
            return -14;
        }
        ++m_made;
        out = new qorImpl::CRouteTrafficEvent();
        return 0;
    }
    int m_made = 0;
    int m_refused = -1;
};

// The traffic world of a program without the test fixture (a benchmark): the SDK making route
// events, the traffic service over a test tile cache, the shipped parameters, the test clock at
// nowUs and the fixture's tile decoder with the flow threshold at 1.0, while it lives.
struct TrafficEventsScope {
    explicit TrafficEventsScope(int64 nowUs)
    {
        qor::SDKPtr = &sdk;
        TrafficTestNow() = nowUs;
        pz::MultiTimer::SetNowFunc(&TrafficTestClock);
        cache = pz::make_shared<TestTileCache>();
        TestTrafficService* traffic = new TestTrafficService();
        traffic->m_cache = cache;
        registry.m_pTraffic.reset(traffic);
        COpenLR_RoutingSession::TileDecoderHook() = &DecodeTrafficTile;
        COpenLR_RoutingSession::m_nHDFlowSpeedThreshold = 0x10000;
    }
    ~TrafficEventsScope()
    {
        COpenLR_RoutingSession::TileDecoderHook() = nullptr;
        pz::MultiTimer::SetNowFunc(nullptr);
        registry.m_pTraffic.reset();
        cache.reset();
        sdk.RunCleanups();
        qor::SDKPtr = nullptr;
    }
    RouteEventSdk sdk;
    ScopedRegistry registry;
    ShippedTrafficParams params;
    pz::shared_ptr<TestTileCache> cache;
};

// One link: metres, its own speed (m/s) and its traffic.
struct TrafficLinkSpec {
    uint32 metres = 1000;
    double ownSpeedMS = 25.0; // 90 km/h
    int speed = -1;           // km/h; -1 no traffic
    uint32 eventId = 0;
    bool far = false;         // in a tile 40 degrees east, outside every traffic grid
};

class TrafficEventsRoute : public TrafficRoute {
public:
    using CRoutingEngine::m_baseRoute;
    using CRoutingEngine::m_pathLinks;
    using CRoutingEngine::m_pathSegments;
    const IRouteDescription& Description() const { return *m_baseRoute->GetDescription(); }
    const IRDRouteLink& Link(size_t driving) const { return *(Description().beginRLEx(0, 1, 0) + driving); }
};

// The engine position of step along the parallel (far: 40 degrees further east).
inline pz::Vec2<int> TrafficRouteStep(double step, double stepDegrees, bool far = false)
{
    return pz::Vec2<int>(int(std::lround((11.0 + (far ? 40.0 : 0.0) + stepDegrees * step) * 3200000.0)),
                         48 * 3200000);
}

// A ready route of the legs decoded from the online answer the payload writer makes of them, its
// traffic computed. Empty description and error set when the answer was refused.
inline pz::shared_ptr<TrafficEventsRoute> MakeAnsweredTrafficRoute(const std::vector<std::vector<AnsweredLink>>& legs,
                                                                   std::string& error)
{
    pz::shared_ptr<TrafficEventsRoute> route = pz::make_shared<TrafficEventsRoute>();
    const std::string bytes = AnswerOfLegs(legs);
    const pz::shared_ptr<IBaseRoute> decoded = bytes.empty() ? pz::shared_ptr<IBaseRoute>() : DecodeAnsweredRoute(bytes);
    if (!decoded) {
        error = bytes.empty() ? "the answer was not written" : "the answer did not decode";
        return route;
    }
    if (!CLegacyLayer::CreateLegacyContainers(decoded.get(), route->m_pathSegments, route->m_pathLinks, nullptr)) {
        error = "the legacy containers were not made";
        return route;
    }
    route->m_baseRoute = decoded;
    route->m_state = CRoutingEngine::Ready;
    route->GetRoutingTraffic();
    return route;
}

// A ready route over links with its traffic cached (stamped now) and its session made; ids gets
// the link ids in driving order. Empty description and error set when the answer was refused.
inline pz::shared_ptr<TrafficEventsRoute> MakeTrafficEventsRoute(const std::vector<TrafficLinkSpec>& links,
                                                                 double stepDegrees, TestTileCache& cache,
                                                                 int64 nowUs, std::vector<uint64>& ids,
                                                                 std::string& error)
{
    std::map<uint32, std::vector<TrafficTileLink>> tiles;
    std::vector<AnsweredLink> answered;
    ids.clear();
    for (size_t i = 0; i < links.size(); ++i) {
        const uint32 tile = qttools::CQTOps::m_QTDefs.GetTileId(TrafficRouteStep(double(i), stepDegrees, links[i].far), 12);
        const uint32 index = uint32(10 + i);
        ids.push_back(uint64(tile) << 32 | index);
        AnsweredLink link;
        link.id = ids.back();
        link.metres = links[i].metres;
        link.seconds = 40;
        link.roadClass = 5;
        link.speedMS = float(links[i].ownSpeedMS);
        link.points = {TrafficRouteStep(double(i), stepDegrees, links[i].far),
                       TrafficRouteStep(double(i + 1), stepDegrees, links[i].far)};
        answered.push_back(link);
        if (links[i].speed >= 0)
            tiles[tile].push_back({tile, index, true, uint16(links[i].speed), links[i].eventId, 0});
    }
    for (const auto& t : tiles)
        cache.Put(t.first, t.second, nowUs);
    return MakeAnsweredTrafficRoute({answered}, error);
}

} // namespace qortest
