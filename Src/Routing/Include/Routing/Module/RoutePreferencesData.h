#pragma once
// The preferences of one route request as the route pipeline reads them. For now only the getters
// the restriction evaluators ask; the rest, and the record that implements them, land with the
// route calculation modules.
#include <API/RoutePreferences.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Types.h>

class IRoutePreferencesData : public pzAlloc {
public:
    virtual ~IRoutePreferencesData() = default;
    // 0 fastest, 1 shortest, 2 economic.
    virtual int GetRouteType() const = 0;
    // 0 car, 1 truck, 2 pedestrian, 3 bicycle, 4 public transport.
    virtual int GetTransportMode() const = 0;
    // Departure in seconds since 1970; 0 means now.
    virtual uint32 GetTimeStampOffset() const = 0;
    virtual const qor::TruckProfile& GetTruckProfile() const = 0;
    virtual bool GetEmergencyVehicleMode() const = 0;
    // Bit 0 exempts an emergency vehicle from most restrictions.
    virtual uint32 GetEmergencyVehicleExtraFreedomLevels() const = 0;
};
