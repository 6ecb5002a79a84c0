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

class CWaypointsList {
public:
    // Null for an index outside the list.
    const TWayPoint* GetWaypoint(int index) const
    {
        return index >= 0 && size_t(index) < m_waypoints.size() ? &m_waypoints[size_t(index)] : nullptr;
    }
    void Add(const TWayPoint& waypoint) { m_waypoints.push_back(waypoint); }

private:
    pz::vector<TWayPoint> m_waypoints;
};
