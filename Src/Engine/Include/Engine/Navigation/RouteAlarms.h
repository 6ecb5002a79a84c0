#pragma once
// A route's alarms: the alarm areas along it. Stand-in until the alarms land here: a route's
// alarm helper knows no route and finds no alarm near it. Its owner replaces the bodies here.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Types.h>

#include <functional>

class CRouteSys;
namespace qorImpl {
class IAlarmServiceCore;
}

class CRouteAlarms : public pzAlloc {
public:
    virtual ~CRouteAlarms() = default;
    // Reads the alarms along the route; false when they cannot be read (the route keeps none).
    virtual bool Init() { return true; }
    // The distance in metres along the route to point when it lies within radius of the route,
    // 0xFFFFFFFF otherwise.
    virtual uint32 IsAlarmPointNearRoute(pz::Vec2<int> point, uint32 radius, uint32* out, uint32, uint32)
    {
        (void)point, (void)radius, (void)out;
        return 0xFFFFFFFF;
    }
    // Fills area with the GPS alarm area of service along the route; the stand-in leaves it.
    virtual void ComputeAlarmPolygon(qorImpl::IAlarmServiceCore& service, pz::Envelope<int>& area)
    {
        (void)service, (void)area;
    }
    // The largest alarm distance in metres.
    virtual uint32 GetMaxAlarmDistance() const { return m_maxAlarmDistance; }

protected:
    uint32 m_maxAlarmDistance = 0;
};

class IRouteAlarms {
public:
    // The alarms of route, owned by the caller; null when none can be made. Until the alarms
    // land, a producer set on the seam makes them.
    using TProducer = std::function<CRouteAlarms*(const CRouteSys*)>;
    static TProducer& ProducerSeam()
    {
        static TProducer producer;
        return producer;
    }
    static CRouteAlarms* Produce(const CRouteSys* route)
    {
        const TProducer& produce = ProducerSeam();
        return produce ? produce(route) : new CRouteAlarms();
    }
};
