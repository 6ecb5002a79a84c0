#pragma once
// The route demo: a simulated vehicle driven along a planned route that reports, for any requested
// simulation time, the position record a GNSS receiver would give.
#include <EventSource/DataTypes/IData.h>
#include <EventSource/DataTypes/IRouteObject.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Types.h>

namespace sim {

class IRouteSimulator : public pzAlloc {
public:
    // 0 started; -2 no route (an empty handle or a route without links); -3 transport mode refused.
    virtual int StartRouteDemo(pz::shared_ptr<esm::datatypes::IRouteObject> route) = 0;
    // The position at simulation time timeMs (absolute ms, non-decreasing between calls); empty for
    // any type other than a position and before a route is set.
    virtual pz::shared_ptr<esm::datatypes::IData> GetData(esm::datatypes::EDataType type, int64 timeMs) = 0;
    // Travel time of the whole route, ms.
    virtual int64 GetSimDurationInMillis() = 0;
    virtual ~IRouteSimulator() = default;

    // A new idle simulator.
    static pz::shared_ptr<IRouteSimulator> CreateRouteDemo();
};

} // namespace sim
