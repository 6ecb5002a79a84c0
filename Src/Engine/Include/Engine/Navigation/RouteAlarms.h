#pragma once
// CRouteAlarms: the alarm area of one live route. From the vehicle's place on the route it
// collects the road ahead, as far as the alarm service's largest alarm distance, into the
// service's alarm route data, gives the rectangle in which alarm items are sought and tells
// whether an alarm point lies on that road and how far along it. The route owns its alarm area
// (CRouteSys::GetAlarms); all calls come from the API thread.
#include <Engine/Navigation/RouteAlarmData.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Types.h>

#include <functional>

class CNavigationSys;
class CRouteSys;
namespace qorImpl {
class IAlarmServiceCore;
}

class CRouteAlarms : public pzAlloc {
public:
    // An alarm point off the road ahead.
    static constexpr uint32 kNotNear = 0xFFFFFFFFu;

    // route: the owner, not owned; null for an area that never finds a road.
    explicit CRouteAlarms(const CRouteSys* route = nullptr) : m_route(route) {}
    virtual ~CRouteAlarms() = default;
    // Forgets the alarm route data and the largest alarm distance; always true.
    virtual bool Init();
    // Metres along the road ahead from the vehicle to the foot of point (engine units) when it
    // lies within maxDistanceM of the road and, with headings given, a heading of the alarm
    // (whole degrees, 0 north) is within toleranceDeg of the road's bearing there; kNotNear
    // otherwise, at the vehicle itself, at the end of the collected road and before the first
    // rebuild.
    virtual uint32 IsAlarmPointNearRoute(pz::Vec2<int> point, uint32 maxDistanceM, uint32* headings,
                                         uint32 headingCount, uint32 toleranceDeg);
    // Rebuilds service's alarm route data from the current position and sets area to the
    // rectangle to search (engine units; all zero without a road ahead).
    virtual void ComputeAlarmPolygon(qorImpl::IAlarmServiceCore& service, pz::Envelope<int>& area);
    // The largest alarm distance in metres asked since Init.
    virtual uint32 GetMaxAlarmDistance() const { return m_maxAlarmDistance; }

    // The rebuilding step of ComputeAlarmPolygon.
    void FillRouteAlarmLinks(qorImpl::IAlarmServiceCore& service, pz::Envelope<int>& area);
    // The bearing of the segment a->b in whole degrees (x east, y north, 0 north).
    static int SegmentBearing(const pz::Vec2<int>& a, const pz::Vec2<int>& b);

protected:
    // The navigation whose position and link the area follows; null without one.
    virtual CNavigationSys* Navigation() const;

    uint32 m_maxAlarmDistance = 0;
    const CRouteSys* m_route = nullptr;
    // Held, not borrowed: the data stays valid when its alarm service goes before the route.
    pz::shared_ptr<IRouteAlarmData> m_routeData;
};

class IRouteAlarms {
public:
    // The alarms of route, owned by the caller, who calls Init; null when none can be made. A
    // producer set on the seam makes them instead (the tests' recorders).
    using TProducer = std::function<CRouteAlarms*(const CRouteSys*)>;
    static TProducer& ProducerSeam()
    {
        static TProducer producer;
        return producer;
    }
    static CRouteAlarms* Produce(const CRouteSys* route)
    {
        const TProducer& produce = ProducerSeam();
        return produce ? produce(route) : new CRouteAlarms(route);
    }
};
