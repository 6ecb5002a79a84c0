#pragma once
// The routing engine's waypoints in request order: each waypoint's position, where it was snapped
// onto a road (with its module-layer waypoint), its name and its address texts.
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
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

    explicit TWayPoint(const pz::Vec2<int>& onLink = pz::Vec2<int>(0, 0))
        : m_onLink(onLink), m_routeWpt(IRouteWaypoint::Produce(0))
    {
    }
    // Shares routeWpt.
    explicit TWayPoint(pz::shared_ptr<IRouteWaypoint> routeWpt) : m_routeWpt(routeWpt) {}
    // A copy has its own module-layer waypoint.
    TWayPoint(const TWayPoint& other) { *this = other; }
    TWayPoint& operator=(const TWayPoint& other)
    {
        if (this == &other)
            return *this;
        m_coordinate = other.m_coordinate;
        m_onLink = other.m_onLink;
        m_name = other.m_name;
        m_street = other.m_street;
        m_city = other.m_city;
        m_postalCode = other.m_postalCode;
        m_description = other.m_description;
        m_district = other.m_district;
        m_settlement = other.m_settlement;
        m_county = other.m_county;
        m_state = other.m_state;
        m_streetNumber = other.m_streetNumber;
        m_country = other.m_country;
        m_routeWpt = other.m_routeWpt ? IRouteWaypoint::Produce(other.m_routeWpt) : pz::shared_ptr<IRouteWaypoint>();
        return *this;
    }

    // The position asked for, engine coordinates.
    pz::Vec2<int> GetCoordinate() const { return m_coordinate; }
    void SetCoordinate(const pz::Vec2<int>& position) { m_coordinate = position; }
    // The waypoint projected on its road, engine coordinates.
    pz::Vec2<int> GetCoordinateOnLink() const { return m_onLink; }
    void SetCoordinateOnLink(const pz::Vec2<int>& onLink) { m_onLink = onLink; }
    // Whether the waypoint has a position (latitude and longitude both set).
    bool IsSet() const;
    // The module-layer waypoint's icon.
    void SetIcon(unsigned int icon);
    unsigned int GetIcon() const;
    // Null only when the heap was exhausted.
    const pz::shared_ptr<IRouteWaypoint>& GetRouteWpt() const { return m_routeWpt; }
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

    pz::Vec2<int> m_coordinate = pz::Vec2<int>(0, 0);
    pz::Vec2<int> m_onLink;
    pz::shared_ptr<IRouteWaypoint> m_routeWpt;
};

class CWaypointsList {
public:
    // engine snaps inserted waypoints and its listener hears about changes; null for a list of
    // its own.
    explicit CWaypointsList(CRoutingEngine* engine = nullptr) : m_engine(engine) {}
    CWaypointsList(const CWaypointsList& other) : m_engine(nullptr), m_waypoints(other.m_waypoints), m_tripName(other.m_tripName) {}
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
    pz::StringW& GetTripName() { return m_tripName; }
    // Appends waypoint, snapped to its road by the engine: the snapped link, 0 when it was not
    // snapped (the waypoint is kept all the same).
    uint64 Add(const TWayPoint& waypoint);
    // A copy at index (0 <= index <= count, else clamped), attached to the map at once when attach.
    bool InsertWaypoint(const TWayPoint& waypoint, int index, bool attach);
    // Puts waypoint in the engine's current-position waypoint; the list stays as it is.
    bool InsertGPSWaypoint(const TWayPoint& waypoint);
    // false for an index outside the list.
    bool DeleteWaypoint(int index);
    void DeleteAllWaypoints();
    // true: to navigation form, the departure leaves the list; false: back.
    bool ConvertNavigationWaypoints(bool dropFirst);
    // The trip file: the waypoints and the route settings of preferences.
    bool Save(const pz::StringW& path, const qor::IRoutePreferences* preferences);
    bool Load(const pz::StringW& path, qor::IRoutePreferences* preferences);

private:
    void Notify();

    CRoutingEngine* m_engine;
    pz::vector<TWayPoint> m_waypoints;
    pz::StringW m_tripName;
};
