#pragma once
// The route's charging-station source for electric-vehicle calculations: the stations of the
// charging-stations overlay within a corridor around the calculation links, with their usable
// plugs and, when the weather service is online, the forecast temperature on arrival.
#include <DBTools/WGS84Utils.h>
#include <Engine/ApiImpl/WeatherServiceImpl.h>
#include <Engine/MapOverlay/OverlayDataAccessor.h>
#include <Engine/Navigation/RouteSys.h>
#include <Routing/Module/EVHelper.h>

#include <functional>

struct CRouteSys::TRoutingEVSession : public IEVHelper, public pzAlloc {
    // The charging-stations overlay and the weather service's online-services id.
    static constexpr uint32 kOverlayId = 33280;
    static constexpr int kWeatherServiceId = 20;
    // Temperatures only refine the plan and every other weather failure already delivers the
    // stations without them, so a silent forecast gets no longer than six times the 5000 ms the
    // routing worker grants its traffic tiles.
    static constexpr uint32 kWeatherTimeoutMs = 6 * 5000;
    // One wait step between abort polls.
    static constexpr uint32 kWeatherPollMs = 100;
    // The log and timing label of the whole call.
    static constexpr const char* kFunctionName = "CRouteSys::TRoutingEVSession::GetChargingStations";

    // What one call reads, gathered from the route and the SDK (tests hand in their own).
    struct TSources {
        IOverlayDataAccessor* accessor = nullptr;
        // The plane of the route's map-database tools.
        CWGS84Utils utils;
        // The travelled start of link (first vertex, the last when inverse) in engine units;
        // false when the link cannot be read or has no points.
        std::function<bool(const IRCLink& link, pz::Vec2<int>& start)> readStart;
        // Null unless the weather service is online.
        qorImpl::weather::CService* weather = nullptr;
        uint32 weatherTimeoutMs = kWeatherTimeoutMs;
    };

    explicit TRoutingEVSession(pz::weak_ptr<CRouteSys> route) : m_route(std::move(route)) {}

    int32 GetChargingStations(const pz::deque<IRCLink*>& links, uint32 radius, uint32 timeOffset,
                              TCollector collector, const IRouteProgressData& progress) override;

    // The call's work over sources (accessor not null).
    static int32 Collect(const TSources& sources, const pz::deque<IRCLink*>& links, uint32 radius, uint32 timeOffset,
                         TCollector collector, const IRouteProgressData& progress);
    // The connector bit of a connection text, compared exactly; 0 outside the table.
    static uint32 ConnectorBit(const pz::StringA& text);
    // The usable plugs of an item's "key=json" text, in the data's order; false when the item is
    // to be skipped (no text, no '=', bad JSON, no usable plug of a known type).
    static bool ReadPlugs(const pz::StringW& text, pz::vector<TStation::TPlug>& plugs);

    pz::weak_ptr<CRouteSys> m_route;
};
