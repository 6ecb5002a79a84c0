#pragma once
// The guidance snapshot of a running navigation (streets, turns, lanes, signposts, distances,
// speed and status) that the navigation refreshes after each position, and its shareable handle.
// The base part is what a route's instruction shows as well.
#include <API/ApiObject.h>
#include <API/Coordinates.h>
#include <API/Icon.h>
#include <API/List.h>
#include <API/RoadInfo.h>
#include <API/SignpostDetails.h>
#include <API/String.h>
#include <API/TimeDistance.h>
#include <API/TurnDetails.h>

#include <memory>

namespace qor {

class IRoute;
namespace sense {
class IPosition;
}

enum ENavigationStatus : int {
    NS_Running = 0,
    NS_WaitingRoute = 1,
    NS_WaitingGPS = 2,
    NS_Stopped = 3,
};

class INavigationInstructionBase : public IShared {
public:
    // The signpost holds at least one item.
    virtual bool HasSignpostInfo() const = 0;
    virtual const ISignpostDetails& GetSignpostDetails() const = 0;
    // The signposts as one text; empty without signposts.
    virtual const IString& GetSignpostInstruction() const = 0;
    // The junction image of the next turn.
    virtual const IIcon& GetRealisticNextTurnIcon() const = 0;
    virtual TimeDistance GetTimeDistanceToNextTurn() const = 0;
    // From the current position to the final destination.
    virtual TimeDistance GetRemainingTravelTimeDistance() const = 0;
    virtual TimeDistance GetRemainingTravelTimeDistanceToNextWaypoint() const = 0;
    virtual TimeDistance GetTraveledTimeDistance() const = 0;
};

class INavigationInstruction : public INavigationInstructionBase {
public:
    // route := the navigated route: 0, or -11 while navigation has no route.
    virtual int GetNavigationRoute(IRoute& route) const = 0;
    virtual ENavigationStatus GetNavigationStatus() const = 0;
    virtual const IString& GetCurrentCountryCodeISO() const = 0;
    // m/s; 0 when the street has none.
    virtual double GetCurrentStreetSpeedLimit() const = 0;
    // The next speed limit change within checkDistance metres: its position, distance (metres)
    // and limit (m/s, 0 for none); 0, or -11 when there is none.
    virtual int GetNextSpeedLimit(int checkDistance, ICoordinates& position, int& distance,
                                  double& speedLimit) const = 0;
    virtual const IString& GetCurrentStreetName() const = 0;
    // The road numbers of the current street.
    virtual const IList<IRoadInfo>& GetCurrentRoadInformation() const = 0;
    virtual const IString& GetNextCountryCodeISO() const = 0;
    virtual const IString& GetNextStreetName() const = 0;
    virtual const IList<IRoadInfo>& GetNextRoadInformation() const = 0;
    virtual bool HasNextTurnInfo() const = 0;
    virtual const IIcon& GetNextTurnIcon() const = 0;
    virtual const ITurnDetails& GetNextTurnDetails() const = 0;
    virtual const IString& GetNextTurnInstruction() const = 0;
    virtual const IString& GetNextNextStreetName() const = 0;
    virtual bool HasNextNextTurnInfo() const = 0;
    virtual const IList<IRoadInfo>& GetNextNextRoadInformation() const = 0;
    virtual const IIcon& GetNextNextTurnIcon() const = 0;
    virtual const ITurnDetails& GetNextNextTurnDetails() const = 0;
    virtual const IString& GetNextNextTurnInstruction() const = 0;
    virtual TimeDistance GetTimeDistanceToNextNextTurn() const = 0;
    // Empty before the first position.
    virtual std::shared_ptr<sense::IPosition> GetCurrentPosition() const = 0;
    // -1 when none.
    virtual int GetSegmentIndex() const = 0;
    virtual int GetInstructionIndex() const = 0;
    // 0 left-hand traffic, 1 right-hand traffic.
    virtual int GetDriveSide() const = 0;
    // The road shields of roads in the current country; the image stays the instruction's.
    virtual const IIcon& GetRoadInfoIcon(const IList<IRoadInfo>& roads) const = 0;
    virtual const IIcon& GetLaneInfoIcon() const = 0;
    const IIcon& GetLaneIcon() const { return GetLaneInfoIcon(); }
    // Copies every value of other; 0.
    virtual int Assign(const INavigationInstruction& other) = 0;
};

class NavigationInstruction : public ApiObject<INavigationInstruction, true> {
public:
    NavigationInstruction() = default;
    using ApiObject<INavigationInstruction, true>::ApiObject;
};

template <> struct ApiHandle<INavigationInstruction> {
    using type = NavigationInstruction;
};

} // namespace qor
