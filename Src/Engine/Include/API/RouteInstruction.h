#pragma once
// One guidance point of a computed route (a turn, a follow-road text, a signpost, road
// information, a public-transport stop) and its shareable handle. The first part is what the
// navigation instruction shows as well. An instruction made empty answers its initial values.
#include <API/ApiObject.h>
#include <API/Coordinates.h>
#include <API/Icon.h>
#include <API/List.h>
#include <API/NavigationInstruction.h>
#include <API/PTInformation.h>
#include <API/RoadInfo.h>
#include <API/String.h>
#include <API/TurnDetails.h>

namespace qor {

class IRouteInstruction : public INavigationInstructionBase {
public:
    // Takes on the other instruction: 0; -15 for an instruction not the engine's.
    virtual int Assign(const IRouteInstruction& other) = 0;
    // The same instruction of the same route.
    virtual bool Equals(const IRouteInstruction& other) const = 0;
    // The instruction's public-transport view, owned by the instruction; never null.
    virtual const IPTInformationBase* GetPTInformationBase() const = 0;
    virtual const IString& GetCountryCodeISO() const = 0;
    virtual bool HasTurnInfo() const = 0;
    virtual const IIcon& GetTurnIcon() const = 0;
    virtual const ITurnDetails& GetTurnDetails() const = 0;
    virtual const IString& GetTurnInstruction() const = 0;
    virtual bool HasFollowRoadInfo() const = 0;
    virtual const IString& GetFollowRoadInstruction() const = 0;
    // GetRoadInfo holds at least one item.
    virtual bool HasRoadInfo() const = 0;
    // The names and road numbers of the road the instruction leads onto.
    virtual const IList<IRoadInfo>& GetRoadInfo() const = 0;
    // The road shields of GetRoadInfo as one image, owned by the instruction; null without a route.
    virtual const IIcon* GetRoadInfoIcon() const = 0;
    // Where the instruction's stretch begins; invalid (2147483647) without a route.
    virtual const ICoordinates& GetCoordinates() const = 0;
    virtual bool IsFerry() const = 0;
    virtual bool IsTollRoad() const = 0;
    // Shared with the main route.
    virtual bool IsCommon() const = 0;
    // The stop's values, as GetPTInformationBase's view has them.
    virtual const IString& GetName() const = 0;
    virtual const IString& GetPlatformCode() const = 0;
    virtual const ITime& GetArrivalTime() const = 0;
    virtual const ITime& GetDepartureTime() const = 0;
    virtual bool GetHasWheelchairSupport() const = 0;
};

class RouteInstruction : public ApiObject<IRouteInstruction, true> {
public:
    RouteInstruction() = default;
    using ApiObject<IRouteInstruction, true>::ApiObject;
};

template <> struct ApiHandle<IRouteInstruction> {
    using type = RouteInstruction;
};

} // namespace qor
