#pragma once
// The route a reroute starts from, handed to its calculation module: the current main route on
// the device, or the decoded links of the original route in a server process. The route
// calculation modules read it; the online route exchange decodes the links.
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

class IBaseRoute;

struct TOrigRouteData {
    pz::shared_ptr<IBaseRoute> m_route;
    // Tile grid id << 32 | link word, in route order.
    pz::vector<uint64> m_links;
};
