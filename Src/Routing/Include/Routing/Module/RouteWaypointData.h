#pragma once
// The waypoints as the calculation sees them: the waypoint module's processed waypoints in
// route order (a calculation module computes one segment per consecutive pair) and when they
// were produced.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/DateTime/Time.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Routing/Module/RouteWaypoint.h>

class IRouteWaypointData : public pzAlloc {
public:
    virtual ~IRouteWaypointData() = default;
    // Waypoints exist and a time stamp was set.
    virtual bool IsValid() const = 0;
    // When the waypoint module produced them; 0 before.
    virtual const pz::Time& GetTimestamp() const = 0;
    virtual const pz::vector<pz::shared_ptr<IRouteWaypoint>>& GetWaypoints() const = 0;
    virtual pz::vector<pz::shared_ptr<IRouteWaypoint>>& GetWaypoints() = 0;
};

class CRouteWaypointData : public IRouteWaypointData {
public:
    CRouteWaypointData() = default;
    ~CRouteWaypointData() override = default;
    CRouteWaypointData(const CRouteWaypointData&) = delete;
    CRouteWaypointData& operator=(const CRouteWaypointData&) = delete;

    bool IsValid() const override { return !m_waypoints.empty() && m_timestamp.GetTime() != 0; }
    const pz::Time& GetTimestamp() const override { return m_timestamp; }
    const pz::vector<pz::shared_ptr<IRouteWaypoint>>& GetWaypoints() const override { return m_waypoints; }
    pz::vector<pz::shared_ptr<IRouteWaypoint>>& GetWaypoints() override { return m_waypoints; }

    pz::vector<pz::shared_ptr<IRouteWaypoint>> m_waypoints;
    pz::Time m_timestamp;
};
