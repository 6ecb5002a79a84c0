#pragma once
// A tools/RoadNet street grid written by the routing map writer, opened through a map toolbox,
// with map matching's data handler over it.
#include <EventSource/MapMatching/MapDataHandler.h>

#include <DBTools/DBTools.h>
#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>

#include "support/CustomizationToolbox.h"
#include "support/RoutingMapTestSupport.h"

#include <cstdio>
#include <string>

namespace qortest {

struct RoadNetGridMap {
    // Writes and opens the grid; a failure is printed under `what` and leaves no handler.
    bool Open(const roadnet::TGridOptions& options, const char* what)
    {
        return OpenNetwork(roadnet::Grid(options).Network(), what);
    }
    // The same for a network of the caller's (a grid changed, a motorway laid in).
    bool OpenNetwork(const roadnet::TNetwork& network, const char* what)
    {
        net = network;
        std::string error;
        const std::string json = roadnet::RoutingDescription(net, error);
        if (json.empty() || !map.OpenJson(json) || !toolbox.Open(map.Reader())) {
            std::fprintf(stderr, "%s: %s %s\n", what, error.c_str(), map.Error().c_str());
            return false;
        }
        handler = esm::mm::MapDataHandler::BuildMapDataHandler(toolbox.m_pTools);
        return handler != nullptr;
    }
    ~RoadNetGridMap()
    {
        handler.reset();
        toolbox.Close();
        map.Close();
    }

    roadnet::TNetwork net;
    RoutingMapTree map;
    CustomizationToolbox toolbox;
    pz::shared_ptr<esm::mm::MapDataHandler> handler;
};

} // namespace qortest
