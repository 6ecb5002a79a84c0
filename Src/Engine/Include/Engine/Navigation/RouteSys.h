#pragma once
// Stand-in for the route objects until they land here: they keep no static data yet, and a
// route's alarm helper knows no route. Its owner replaces the bodies in this file.
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Types.h>

// A route calculation's error: 0 success, 5 cancelled, 8 failed, 16 network error, 18 busy.
using TAlgErrors = int32;

// A route's helper for alarms along it.
class CRouteAlarms {
public:
    virtual ~CRouteAlarms() = default;
    // The distance in metres along the route to point when it lies within radius of the route,
    // 0xFFFFFFFF otherwise.
    virtual uint32 IsAlarmPointNearRoute(pz::Vec2<int> point, uint32 radius, uint32* out, uint32, uint32)
    {
        (void)point, (void)radius, (void)out;
        return 0xFFFFFFFF;
    }
};

class CRouteDataProvider;

class CRouteSys {
public:
    virtual ~CRouteSys() = default;
    // Frees the static data of the route objects.
    static void ReleaseStaticData() {}
    // The route's alarm helper; null when it cannot be initialised.
    virtual CRouteAlarms* GetAlarms() const { return nullptr; }
    // The route's map presentation; null until it is shown.
    virtual CRouteDataProvider* GetDataProvider() const { return nullptr; }

    // The online route exchange, called on the HTTP transfer thread. The next chunk of the
    // route reply; false when the chunk cannot be taken.
    virtual bool OnlineRouteResponseUpdated(const unsigned char* data, unsigned int size)
    {
        (void)data, (void)size;
        return false;
    }
    // Ends the online phase of the calculation with error (0 success).
    virtual void OnlineRouteResponseFinish(TAlgErrors error) { (void)error; }
};
