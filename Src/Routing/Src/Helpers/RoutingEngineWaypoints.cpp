// The routing engine's waypoint list and its trip file.
#include <Routing/WaypointsList.h>

#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>
#include <Routing/Helpers/RoutingHelpers.h>
#include <Routing/RoutingEngine.h>

TWayPoint& TWayPoint::operator=(const TWayPoint& other)
{
    if (this == &other)
        return *this;
    // Never a share: the pipeline writes link data into each list's own waypoints.
    m_routeWpt = IRouteWaypoint::Produce(other.GetRouteWpt());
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
    return *this;
}

pz::shared_ptr<IRouteWaypoint> TWayPoint::GetRouteWpt() const
{
    if (!m_routeWpt)
        m_routeWpt = IRouteWaypoint::Produce(0);
    return m_routeWpt;
}

bool TWayPoint::IsSet() const { return m_routeWpt && m_routeWpt->GetCoordinate().IsValid(); }

pz::Vec2<int> TWayPoint::GetCoordinate() const
{
    const pz::shared_ptr<IRouteWaypoint> w = GetRouteWpt();
    return w ? w->GetCoordinate().Vec2iN() : pz::Vec2<int>(0, 0);
}

void TWayPoint::SetCoordinate(const pz::Vec2<int>& position)
{
    if (const pz::shared_ptr<IRouteWaypoint> w = GetRouteWpt()) {
        CCoordinate c;
        c.AssignN(position);
        w->SetCoordinate(c);
    }
}

pz::Vec2<int> TWayPoint::GetCoordinateOnLink() const
{
    const pz::shared_ptr<IRouteWaypoint> w = GetRouteWpt();
    return w ? w->GetCoordinateOnLink().Vec2iN() : pz::Vec2<int>(0, 0);
}

void TWayPoint::SetCoordinateOnLink(const pz::Vec2<int>& onLink)
{
    if (const pz::shared_ptr<IRouteWaypoint> w = GetRouteWpt()) {
        CCoordinate c;
        c.AssignN(onLink);
        w->SetCoordinateOnLink(c);
    }
}

void TWayPoint::SetIcon(unsigned int icon)
{
    if (const pz::shared_ptr<IRouteWaypoint> w = GetRouteWpt())
        w->SetIcon(icon);
}

unsigned int TWayPoint::GetIcon() const
{
    const pz::shared_ptr<IRouteWaypoint> w = GetRouteWpt();
    return w ? w->GetIcon() : 0;
}

uint64 CWaypointsList::Add(const TWayPoint& waypoint)
{
    const size_t before = m_waypoints.size();
    m_waypoints.push_back(waypoint);
    if (m_waypoints.size() == before)
        return 0;
    const uint64 link = m_engine ? m_engine->SetWaypointData(&m_waypoints.back(), 0) : 0;
    Notify();
    return link;
}

void CWaypointsList::DeleteAllWaypoints() { m_waypoints.clear(); }

void CWaypointsList::Notify()
{
    if (m_engine && m_engine->m_pListener)
        m_engine->m_pListener->WaypointsUpdated();
}

bool CWaypointsList::operator==(const CWaypointsList& other) const
{
    if (m_waypoints.size() != other.m_waypoints.size())
        return false;
    for (size_t i = 0; i < m_waypoints.size(); ++i)
        if (m_waypoints[i].GetCoordinate() != other.m_waypoints[i].GetCoordinate())
            return false;
    return true;
}

const TWayPoint* CWaypointsList::GetGPSWaypoint() const { return m_engine ? &m_engine->m_gpsWaypoint : nullptr; }

bool CWaypointsList::InsertWaypoint(const TWayPoint& waypoint, int index, bool attach)
{
    // The list's element is a deep copy in any case; a separate one only when it is attached first.
    TWayPoint attached;
    const TWayPoint* copy = &waypoint;
    if (attach && m_engine) {
        attached = waypoint;
        m_engine->SetWaypointData(&attached, 0);
        copy = &attached;
    }
    const int count = GetCount();
    if (index < 0 || index > count) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> Invalid insertion index(%i)!", "Routing", PZ_FUNC_NAME, index);
        PZ_ASSERT(false);
        index = index < 0 ? 0 : count;
    }
    const size_t before = m_waypoints.size();
    m_waypoints.insert(m_waypoints.begin() + index, *copy);
    if (m_waypoints.size() != before + 1)
        return false;
    Notify();
    return true;
}

bool CWaypointsList::InsertGPSWaypoint(const TWayPoint& waypoint)
{
    if (!m_engine)
        return true;
    TWayPoint& gps = m_engine->m_gpsWaypoint;
    gps.m_name = waypoint.m_name;
    gps.m_street = pz::StringW();
    gps.SetCoordinate(waypoint.GetCoordinate());
    m_engine->SetWaypointData(&gps, 0);
    return true;
}

bool CWaypointsList::DeleteWaypoint(int index)
{
    if (unsigned(index) >= m_waypoints.size())
        return false;
    m_waypoints.erase(m_waypoints.begin() + index);
    Notify();
    return true;
}

bool CWaypointsList::ConvertNavigationWaypoints(bool dropFirst)
{
    if (dropFirst)
        return DeleteWaypoint(0);
    // Without a route there is no first link to rebuild the departure from.
    const pz::deque<TLinkPathData>* links = m_engine ? m_engine->GetPathLinkObj() : nullptr;
    if (!links || links->empty())
        return false;
    const pz::Vec2<int> first = links->back().m_firstPoint;
    TWayPoint departure;
    departure.SetCoordinate(first);
    departure.SetCoordinateOnLink(first);
    if (const pz::shared_ptr<IRouteWaypoint> w = departure.GetRouteWpt())
        w->SetType(IRouteWaypoint::ETRouteDeparture);
    return InsertWaypoint(departure, 0, true);
}

// To be filled with the trip file.
bool CWaypointsList::Save(const pz::StringW&, const qor::IRoutePreferences*) { return false; }
bool CWaypointsList::Load(const pz::StringW&, qor::IRoutePreferences*) { return false; }
