#pragma once
// The routing engine's waypoints in request order: each waypoint's position, where it was snapped
// onto a road (with its module-layer waypoint), its name and its address texts.
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Routing/Module/RouteWaypoint.h>

class CRoutingEngine;

class TWayPoint {
public:
    // The address fields of a waypoint as the landmark conversion numbers them.
    enum { kStreetField = 5, kAddressFieldCount = 14 };

    explicit TWayPoint(const pz::Vec2<int>& onLink = pz::Vec2<int>(0, 0))
        : m_onLink(onLink), m_routeWpt(IRouteWaypoint::Produce(0))
    {
    }
    // A copy has its own module-layer waypoint.
    TWayPoint(const TWayPoint& other) { *this = other; }
    TWayPoint& operator=(const TWayPoint& other)
    {
        if (this == &other)
            return *this;
        m_coordinate = other.m_coordinate;
        m_onLink = other.m_onLink;
        m_name = other.m_name;
        for (int i = 0; i < kAddressFieldCount; ++i)
            m_address[i] = other.m_address[i];
        m_routeWpt = other.m_routeWpt ? IRouteWaypoint::Produce(other.m_routeWpt) : pz::shared_ptr<IRouteWaypoint>();
        return *this;
    }

    // The position asked for, engine coordinates.
    pz::Vec2<int> GetCoordinate() const { return m_coordinate; }
    void SetCoordinate(const pz::Vec2<int>& position) { m_coordinate = position; }
    // The waypoint projected on its road, engine coordinates.
    pz::Vec2<int> GetCoordinateOnLink() const { return m_onLink; }
    void SetCoordinateOnLink(const pz::Vec2<int>& onLink) { m_onLink = onLink; }
    // Null only when the heap was exhausted.
    const pz::shared_ptr<IRouteWaypoint>& GetRouteWpt() const { return m_routeWpt; }
    // The name shown for the waypoint; empty when it has none.
    const pz::StringW& GetName() const { return m_name; }
    void SetName(const pz::StringW& name) { m_name = name; }
    // The text of an address field (0 .. kAddressFieldCount - 1); an empty one for another field.
    const pz::StringW& GetAddressField(int field) const
    {
        static const pz::StringW none;
        return field >= 0 && field < kAddressFieldCount ? m_address[field] : none;
    }
    void SetAddressField(int field, const pz::StringW& text)
    {
        if (field >= 0 && field < kAddressFieldCount)
            m_address[field] = text;
    }

private:
    pz::Vec2<int> m_coordinate = pz::Vec2<int>(0, 0);
    pz::Vec2<int> m_onLink;
    pz::StringW m_name;
    pz::StringW m_address[kAddressFieldCount];
    pz::shared_ptr<IRouteWaypoint> m_routeWpt;
};

class CWaypointsList {
public:
    // engine snaps inserted waypoints and its listener hears about changes; null for a list of
    // its own.
    explicit CWaypointsList(CRoutingEngine* engine = nullptr) : m_engine(engine) {}
    CWaypointsList(const CWaypointsList& other) : m_engine(nullptr), m_waypoints(other.m_waypoints) {}
    // Takes the waypoints; the list keeps its own engine.
    CWaypointsList& operator=(const CWaypointsList& other)
    {
        if (this != &other)
            m_waypoints = other.m_waypoints;
        return *this;
    }

    int GetCount() const { return int(m_waypoints.size()); }
    // Null for an index outside the list.
    const TWayPoint* GetWaypoint(int index) const
    {
        return index >= 0 && size_t(index) < m_waypoints.size() ? &m_waypoints[size_t(index)] : nullptr;
    }
    TWayPoint* GetWaypoint(int index)
    {
        return index >= 0 && size_t(index) < m_waypoints.size() ? &m_waypoints[size_t(index)] : nullptr;
    }
    // Appends waypoint, snapped to its road by the engine: the snapped link, 0 when it was not
    // snapped (the waypoint is kept all the same).
    uint64 Add(const TWayPoint& waypoint);
    void DeleteAllWaypoints();

private:
    void Notify();

    CRoutingEngine* m_engine;
    pz::vector<TWayPoint> m_waypoints;
};
