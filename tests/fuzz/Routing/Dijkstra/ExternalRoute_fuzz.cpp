// The outside routing service's answer from outside: the input's first byte picks the HTTP status
// and the completion code, the second seeds the cutting of the rest, the body, into the pieces the
// transfer hands over. Whatever the body, the completion keeps a consistent answer (no paths on any
// error, distances and weights inside the 32-bit range), and matching its paths on a small map
// yields only links of that map, each path with a first and a last entry.
#include <Routing/Dijkstra/ExternalRoutingEngine.h>

#include <Platform/Internet/HttpEngineHeader.h>
#include <Routing/Module/RouteWaypoint.h>

#include "support/CustomizationToolbox.h"
#include "support/ExternalRouteAnswers.h"
#include "support/FuzzPlatform.h"
#include "support/RoutingMapTestSupport.h"

#include <cstdint>
#include <set>
#include <string>

using qorfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const int kStatuses[] = {200, 200, 200, 200, 404, 400, 500, 302};
    static const int kCodes[] = {0, 0, 0, -30, 0, -27, 0, -3};
    const int status = kStatuses[data[0] & 7], code = kCodes[(data[0] >> 3) & 7];
    uint32_t seed = data[1] | 1u;
    data += 2;
    size -= 2;

    static qortest::RoutingMapTree map;
    static qortest::CustomizationToolbox toolbox;
    static const bool opened = map.OpenJson(qortest::ExternalRouteMapJson()) && toolbox.Open(map.Reader());
    if (!opened)
        return 0;
    static const std::set<uint64_t> ids = [] {
        std::set<uint64_t> s;
        for (const auto& link : map.Tree().linkIds)
            s.insert(link.second);
        return s;
    }();

    pz::shared_ptr<ExternalRouteDownloader> d = ExternalRouteDownloader::Produce();
    if (!d)
        return 0;
    d->HttpHeaderReceived(pz::HttpEngineHeader(
        pz::StringA(("HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n")
                        .c_str()),
        false));
    int32_t result = 0;
    for (size_t at = 0; at < size && result == 0;) {
        seed = seed * 1103515245u + 12345u;
        const size_t n = std::min(size - at, size_t(1 + (seed >> 16) % 97));
        result = d->HttpDataReceived(reinterpret_cast<const signed char*>(data + at), uint32_t(n));
        at += n;
    }
    Check(result == 0); // far below the body limit
    d->HttpRequestCompleted(code);
    Check(d->GetStatus() == status);
    const pz::deque<CDBTools::ExternalRoute>& routes = d->GetRoutes();
    Check(d->GetError() == 0 || routes.empty());
    if (code != 0 || status != 200)
        Check(d->GetError() != 0);
    size_t points = 0;
    for (const CDBTools::ExternalRoute& r : routes) {
        Check(r.m_distance >= 0 && r.m_weight >= 0);
        points += r.m_points.size();
    }
    // The matching's time grows with the points; a huge geometry says nothing more.
    if (points > 4000)
        return 0;
    CExternalRoutingEngine engine(toolbox.m_pTools.get());
    CRouteWaypoint start(0), destination(0);
    CCoordinate at;
    at.Assign(pz::Vec2<double>(-121.4, -60.68));
    start.SetCoordinate(at);
    at.Assign(pz::Vec2<double>(-121.39, -60.69));
    destination.SetCoordinate(at);
    const int matched = engine.MatchRoutes(routes, seed & 3, &start, &destination);
    Check((matched == 0) == (engine.GetRoutesCount() > 0));
    Check(engine.GetRoutesCount() <= int(routes.size()));
    for (const pz::deque<SEdgeDirID>& path : engine.GetPaths()) {
        Check(path.size() >= 2);
        for (const SEdgeDirID& e : path)
            Check(ids.count(e.GetLinkId()) == 1);
        // A re-seated waypoint sits on a link of the map.
        Check(start.GetLinkUUID() == ~uint64(0) || ids.count(start.GetLinkUUID()) == 1);
    }
    return 0;
}
