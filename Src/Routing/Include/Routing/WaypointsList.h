#pragma once
// The routing engine's waypoints in request order: each waypoint's position, where it was snapped
// onto a road (with its module-layer waypoint), its name and its address texts.
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Strings/DString.h>
#include <Routing/Module/RouteWaypoint.h>

class CRoutingEngine;
namespace qor {
class IRoutePreferences;
}

class TWayPoint {
public:
    // The address fields of a waypoint as the landmark conversion numbers them (qor::EAddressField).
    enum {
        kStreetField = 5,
        kStreetNumberField = 6,
        kPostalCodeField = 7,
        kSettlementField = 8,
        kCityField = 9,
        kCountyField = 10,
        kStateField = 11,
        kCountryField = 13,
        kDistrictField = 15,
    };

    // No route waypoint yet, empty texts.
    TWayPoint() = default;
    // A route waypoint with its coordinate on link at onLink.
    explicit TWayPoint(const pz::Vec2<int>& onLink) { SetCoordinateOnLink(onLink); }
    // Shares routeWpt.
    explicit TWayPoint(pz::shared_ptr<IRouteWaypoint> routeWpt) : m_routeWpt(routeWpt) {}
    // A copy has its own route waypoint, copied from the source's.
    TWayPoint(const TWayPoint& other) { *this = other; }
    TWayPoint& operator=(const TWayPoint& other);
    // A move hands the route waypoint over and leaves the source without one, so that the list
    // shifts its records without copying them.
    TWayPoint(TWayPoint&& other) noexcept = default;
    TWayPoint& operator=(TWayPoint&& other) noexcept = default;

    // The route waypoint's coordinate, engine units.
    pz::Vec2<int> GetCoordinate() const;
    void SetCoordinate(const pz::Vec2<int>& position);
    // The route waypoint's coordinate on its road, engine units.
    pz::Vec2<int> GetCoordinateOnLink() const;
    void SetCoordinateOnLink(const pz::Vec2<int>& onLink);
    // Whether the route waypoint has a position (latitude and longitude both set); makes none.
    bool IsSet() const;
    // The route waypoint's icon.
    void SetIcon(unsigned int icon);
    unsigned int GetIcon() const;
    // Made on first use; null only when the heap is exhausted.
    pz::shared_ptr<IRouteWaypoint> GetRouteWpt() const;
    // The name shown for the waypoint; empty when it has none.
    const pz::StringW& GetName() const { return m_name; }
    void SetName(const pz::StringW& name) { m_name = name; }
    // The text of an address field; an empty one for a field the waypoint does not keep.
    const pz::StringW& GetAddressField(int field) const
    {
        static const pz::StringW none;
        const pz::StringW* text = const_cast<TWayPoint*>(this)->AddressField(field);
        return text ? *text : none;
    }
    void SetAddressField(int field, const pz::StringW& text)
    {
        if (pz::StringW* to = AddressField(field))
            *to = text;
    }

private:
    // The one member a const accessor may make; the positions, link data and icon live in it.
    mutable pz::shared_ptr<IRouteWaypoint> m_routeWpt;

public:
    // The eleven texts, in the order they are copied, saved and loaded.
    pz::StringW m_name;
    pz::StringW m_street;
    pz::StringW m_city;
    pz::StringW m_postalCode;
    pz::StringW m_description;
    pz::StringW m_district;
    pz::StringW m_settlement;
    pz::StringW m_county;
    pz::StringW m_state;
    pz::StringW m_streetNumber;
    pz::StringW m_country;

private:
    pz::StringW* AddressField(int field)
    {
        switch (field) {
        case kStreetField: return &m_street;
        case kStreetNumberField: return &m_streetNumber;
        case kPostalCodeField: return &m_postalCode;
        case kSettlementField: return &m_settlement;
        case kCityField: return &m_city;
        case kCountyField: return &m_county;
        case kStateField: return &m_state;
        case kCountryField: return &m_country;
        case kDistrictField: return &m_district;
        default: return nullptr;
        }
    }
};

class CWaypointsList {
public:
    // engine snaps inserted waypoints and its listener hears about changes; null for a list of
    // its own.
    explicit CWaypointsList(CRoutingEngine* engine = nullptr) : m_engine(engine) {}
    CWaypointsList(const CWaypointsList& other)
        : m_waypoints(other.m_waypoints), m_engine(nullptr), m_tripName(other.m_tripName)
    {
    }
    // Takes the waypoints and the trip name; the list keeps its own engine.
    CWaypointsList& operator=(const CWaypointsList& other)
    {
        if (this != &other) {
            m_waypoints = other.m_waypoints;
            m_tripName = other.m_tripName;
        }
        return *this;
    }
    // The same count and, position by position, the same engine coordinate.
    bool operator==(const CWaypointsList& other) const;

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
    TWayPoint* GetWaypointRef(unsigned int index) { return index < m_waypoints.size() ? &m_waypoints[index] : nullptr; }
    // The engine's current-position waypoint; null without an engine.
    const TWayPoint* GetGPSWaypoint() const;
    TWayPoint* GetGPSWaypoint();
    pz::StringW& GetTripName() { return m_tripName; }
    // Appends waypoint, snapped to its road by the engine: the snapped link, 0 when it was not
    // snapped (the waypoint is kept all the same).
    uint64 Add(const TWayPoint& waypoint);
    // A copy at index (0 <= index <= count; an index outside is logged and clamped to the nearer
    // end), attached to the map first when attach. false when no memory could be had.
    bool InsertWaypoint(const TWayPoint& waypoint, int index, bool attach);
    // Puts waypoint in the engine's current-position waypoint; the list stays as it is.
    bool InsertGPSWaypoint(const TWayPoint& waypoint);
    // false for an index outside the list.
    bool DeleteWaypoint(int index);
    // Tells no listener.
    void DeleteAllWaypoints();
    // true: to navigation form, the departure leaves the list; false: back, the departure rebuilt
    // from the first point of the engine's route (false without an engine or a route).
    bool ConvertNavigationWaypoints(bool dropFirst);
    // The trip file (".wpt"): the trip name, the route settings of preferences and the waypoints.
    enum TSaveResult : int { eSaved = 0, eFileExists = 1, eSaveFailed = 2 };
    // Written through fileName + ".tmp", which only a complete save copies over fileName.
    TSaveResult Save(const pz::StringW& fileName, bool overwrite, qor::IRoutePreferences* preferences);
    // Empties the list first; every readable waypoint is attached again. Unreadable waypoint
    // records are left out.
    bool Load(const pz::StringW& fileName, qor::IRoutePreferences* preferences);

private:
    void Notify();

    // In route order, index 0 the departure.
    pz::deque<TWayPoint> m_waypoints;
    // Not owned.
    CRoutingEngine* m_engine;
    pz::StringW m_tripName;
};
