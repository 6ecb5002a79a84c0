#pragma once
// Stand-in for the data a route's alarm area keeps per alarm service until the route alarms land
// here: it holds nothing yet. Its owner replaces the body here.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>

class IRouteAlarmData : public pzAlloc {
public:
    virtual ~IRouteAlarmData() = default;
    // Empty when memory is short.
    static pz::shared_ptr<IRouteAlarmData> Produce() { return pz::make_shared<IRouteAlarmData>(); }
};
