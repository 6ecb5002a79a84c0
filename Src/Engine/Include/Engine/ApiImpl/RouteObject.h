#pragma once
// The live route object as the API objects of this library see it: the public route handle, the
// route instruction and the routing service ask the route through it and so name no operation of
// the navigation library that implements it.
//
// Only pure operations and an inline destructor: no library owns the type's vtable, so a caller
// (and the sanitizer's dynamic type checks of its calls) needs nothing linked from above.
#include <API/TimeDistance.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/Types.h>

namespace qor {
class IRouteTerrainProfile;
}

class IRouteObject {
public:
    virtual ~IRouteObject() = default;

    // The whole route, or with remaining what is still ahead while it is navigated.
    virtual qor::TimeDistance GetTimeDistance(bool remaining) const = 0;
    // With byDistance, the point distance metres along the route from the start of route link
    // fromLink (-1: the first): 0, -12 outside the route, -18 without a computed route.
    virtual int GetPositionOnRoute(int distance, pz::Vec2<int>& position, int fromLink, bool byDistance,
                                   pz::pair<uint32, uint32>* linkInfo) const = 0;
    // The route as its terrain profile while its description has one; null otherwise.
    virtual const qor::IRouteTerrainProfile* GetTerrainProfile() const = 0;
    // Refreshes the waypoints' names and addresses from the map.
    virtual void UpdateWaypointsAddress() = 0;
    virtual void SetUserRoadblockHashCode(uint64 hash) = 0;
    virtual uint64 GetUserRoadblockHashCode() const = 0;

    // What the SDK's shut-down calls to free the route objects' process-wide data: set by the
    // library of the route objects when its first route is made, null before (nothing to free).
    using TReleaseStaticData = void (*)();
    static TReleaseStaticData& ReleaseStaticDataHook()
    {
        static TReleaseStaticData hook = nullptr;
        return hook;
    }
    static void ReleaseStaticData()
    {
        if (TReleaseStaticData release = ReleaseStaticDataHook())
            release();
    }
};
