#pragma once
// The transit and real-time enumerations of a public-transport ride as the route API hands them
// out; the value objects (alerts, translations, ticket offers) are Engine/ApiImpl/PTInformation.h's.
#include <Engine/ApiImpl/PTInformation.h>

namespace qor {

// The numbers of the route description's transit types and real-time states.
enum ETransitType : int {
    ETT_Walk = 0,
    ETT_Bus = 1,
    ETT_Underground = 2,
    ETT_Railway = 3,
    ETT_Tram = 4,
    ETT_WaterTransport = 5,
    ETT_Other = 6,
    ETT_SharedBike = 7,
    ETT_SharedScooter = 8,
    ETT_SharedCar = 9,
    ETT_Unknown = 10,
};
enum ERealtimeStatus : int { ERS_Delay = 0, ERS_OnTime = 1, ERS_NotAvailable = 2 };

} // namespace qor
