#pragma once
// The charging-station service of an electric-vehicle route request, reached through the pipeline
// state; the live route's electric-vehicle session implements it and the electric-vehicle module
// asks it for the stations near a computed route.
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

class IRouteProgressData;
class IRCLink;

class IEVHelper {
public:
    struct TStation {
        struct TPlug {
            // One connector kind, a single bit.
            uint32 connector = 0;
            // Charging points of that kind.
            uint32 count = 0;
            // Kilowatts.
            float power = 0.0f;
        };
        // Engine coordinates.
        pz::Vec2<int> coordinates;
        // The route's calculation link nearest to the station.
        int32 linkIndex = -1;
        // Metres from the station to that nearest route point, rounded.
        int32 distance = 0;
        // Degrees Celsius when the station is reached; the largest finite double without a forecast.
        double temperature = 0.0;
        // The leg, between two waypoints, at the nearest route point.
        int32 segment = 0;
        // Only operational or unknown plugs.
        pz::vector<TPlug> plugs;
    };
    typedef pz::function<void, const TStation&> TCollector;

    virtual ~IEVHelper() = default;
    // Calls collector once for every station within maximumDistance metres (straight line) of the
    // route's points before it returns; departureOffset seconds are added to the route's times
    // for the forecasts. 0 on success, -3 when cancelled, another negative code on failure.
    virtual int32 GetChargingStations(const pz::deque<IRCLink*>& links, uint32 maximumDistance, uint32 departureOffset,
                                      TCollector collector, const IRouteProgressData& progress) = 0;
};
