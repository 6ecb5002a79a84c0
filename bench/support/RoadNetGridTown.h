#pragma once
// A 100 x 100 street grid of tools/RoadNet written by the routing map writer and opened as the
// SDK's world map, with the first and the last of its straight links (corner to corner), for the
// benchmarks of routes across it, made once per program (valid is false when it could not be
// written) and released with the routing's static data.
#include "support/RoadNetWorldMap.h"

#include <Engine/Navigation/RouteSys.h>
#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>

#include <string>
#include <vector>

namespace qorbench {

struct TRoadNetGridTown {
    static roadnet::TGridOptions Options()
    {
        roadnet::TGridOptions o;
        o.rows = o.columns = 100;
        o.seed = 11;
        o.unified = false;
        return o;
    }
    roadnet::Grid grid{Options()};
    qortest::RoutingMapTree map;
    pz::shared_ptr<qortest::RoadNetWorldMap> world;
    uint32_t from = 0, to = 0;
    bool valid = false;

    TRoadNetGridTown()
    {
        std::string error;
        const std::string json = roadnet::RoutingDescription(grid.Network(), error);
        world = pz::make_shared<qortest::RoadNetWorldMap>();
        map.Adopt(world);
        const std::vector<uint32_t> straight = qortest::StraightLinks(grid.Network());
        if (json.empty() || straight.size() < 2 || !map.WriteJson(json) || !world->Open(map))
            return;
        from = straight.front();
        to = straight.back();
        valid = true;
    }
    ~TRoadNetGridTown()
    {
        if (world)
            world->ReleaseTiles();
        map.Close();
        world.reset();
    }
};

// The program's town of type T, made on first use.
template <class T> T*& TownSlot()
{
    static T* town = nullptr;
    return town;
}
template <class T> T& TheTown()
{
    T*& town = TownSlot<T>();
    if (!town)
        town = new T();
    return *town;
}
// Drops the town and the routing's static data, while the platform still runs.
template <class T> void ReleaseTown()
{
    delete TownSlot<T>();
    TownSlot<T>() = nullptr;
    CRouteSys::ReleaseStaticData();
    TrafficAndRoutingParams::ReleaseResource();
}

} // namespace qorbench
