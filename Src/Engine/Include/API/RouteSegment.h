#pragma once
// One leg of a computed route, between two consecutive waypoints (for public transport one ride or
// walk), and its shareable handle. A segment made empty answers the empty values until it is
// given another through Assign.
#include <API/ApiObject.h>
#include <API/List.h>
#include <API/PTInformation.h>
#include <API/RouteBase.h>

namespace qor {

class IRouteInstruction;

class IRouteSegment : public IRouteBase {
public:
    // Takes on the other segment: 0; -15 for a segment not the engine's.
    virtual int Assign(const IRouteSegment& other) = 0;
    // The segment's public-transport view, owned by the segment; never null.
    virtual const IPTInformation* GetPTInformation() const = 0;
    // Appends the segment's instructions in driving order.
    virtual void GetInstructions(IList<IRouteInstruction>& list) const = 0;
    // Shared with the main route.
    virtual bool IsCommon() const = 0;
    virtual const IString& GetName() const = 0;
    virtual const IString& GetShortName() const = 0;
    virtual const IString& GetPlatformCode() const = 0;
    virtual const IString& GetRouteUrl() const = 0;
    virtual const IString& GetAgencyName() const = 0;
    virtual const IString& GetAgencyPhone() const = 0;
    virtual const IString& GetAgencyUrl() const = 0;
    virtual const IString& GetAgencyFareUrl() const = 0;
    virtual const IString& GetLineFrom() const = 0;
    virtual const IString& GetLineTowards() const = 0;
    virtual const ITime& GetArrivalTime() const = 0;
    virtual int GetArrivalDelayInSeconds() const = 0;
    virtual const ITime& GetDepartureTime() const = 0;
    virtual int GetDepartureDelayInSeconds() const = 0;
    virtual bool GetHasWheelchairSupport() const = 0;
    virtual bool GetHasBicycleSupport() const = 0;
    virtual bool GetStayOnSameTransit() const = 0;
    virtual int GetLineBlockID() const = 0;
    virtual Rgba GetLineColor() const = 0;
    virtual Rgba GetLineTextColor() const = 0;
    virtual ETransitType GetTransitType() const = 0;
    virtual ERealtimeStatus GetRealtimeStatus() const = 0;
    virtual int GetCountAlerts() const = 0;
    // Null for an index outside 0..count-1.
    virtual const IPTAlert* GetAlert(int index) const = 0;
    virtual bool IsSignificant() const = 0;
    virtual bool IsStationWalk() const = 0;
};

class RouteSegment : public ApiObject<IRouteSegment, true> {
public:
    RouteSegment() = default;
    using ApiObject<IRouteSegment, true>::ApiObject;
};

template <> struct ApiHandle<IRouteSegment> {
    using type = RouteSegment;
};

} // namespace qor
