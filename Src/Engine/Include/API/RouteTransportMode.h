#pragma once
// The traveller a route is calculated for.
namespace qor {

enum ERouteTransportMode : int {
    ERouteTransportMode_Car = 0,
    ERouteTransportMode_Truck = 1,
    ERouteTransportMode_Pedestrian = 2,
    ERouteTransportMode_Bike = 3,
    ERouteTransportMode_PublicTransport = 4,
};

} // namespace qor
