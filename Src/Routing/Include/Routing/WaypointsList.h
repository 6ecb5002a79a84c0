#pragma once
// Stand-in for the waypoints of a route calculation until the route calculation modules land
// here: each waypoint's position on its link. Its owner replaces the bodies in this file.
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>

class TWayPoint {
public:
    explicit TWayPoint(const pz::Vec2<int>& onLink = pz::Vec2<int>(0, 0)) : m_onLink(onLink) {}
    // The waypoint projected on its link, engine coordinates.
    pz::Vec2<int> GetCoordinateOnLink() const { return m_onLink; }

private:
    pz::Vec2<int> m_onLink;
};

class CRoutingEngine;

class CWaypointsList {
public:
    // engine snaps inserted waypoints and hears about changes; null for a list of its own.
    explicit CWaypointsList(CRoutingEngine* engine = nullptr) : m_engine(engine) {}
    CWaypointsList(const CWaypointsList& other) : m_engine(nullptr), m_waypoints(other.m_waypoints) {}
    // Takes the waypoints; the list keeps its own engine.
    CWaypointsList& operator=(const CWaypointsList& other)
    {
        m_waypoints = other.m_waypoints;
        return *this;
    }

    // Null for an index outside the list.
    const TWayPoint* GetWaypoint(int index) const
    {
        return index >= 0 && size_t(index) < m_waypoints.size() ? &m_waypoints[size_t(index)] : nullptr;
    }
    void Add(const TWayPoint& waypoint) { m_waypoints.push_back(waypoint); }

private:
    CRoutingEngine* m_engine;
    pz::vector<TWayPoint> m_waypoints;
};
