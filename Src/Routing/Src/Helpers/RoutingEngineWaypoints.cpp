// The routing engine's waypoint list and its trip file.
#include <Routing/WaypointsList.h>

#include <Routing/RoutingEngine.h>

// To be filled with the route waypoint's coordinate.
bool TWayPoint::IsSet() const { return false; }

// To be filled with the route waypoint's icon.
void TWayPoint::SetIcon(unsigned int) {}
unsigned int TWayPoint::GetIcon() const { return 0; }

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

void CWaypointsList::DeleteAllWaypoints()
{
    if (m_waypoints.empty())
        return;
    m_waypoints.clear();
    Notify();
}

void CWaypointsList::Notify()
{
    if (m_engine && m_engine->m_pListener)
        m_engine->m_pListener->WaypointsUpdated();
}

// To be filled with the comparison of the waypoints' positions.
bool CWaypointsList::operator==(const CWaypointsList&) const { return false; }

// To be filled with the engine's current-position waypoint.
const TWayPoint* CWaypointsList::GetGPSWaypoint() const { return nullptr; }

// To be filled with the insertion.
bool CWaypointsList::InsertWaypoint(const TWayPoint&, int, bool) { return false; }

// To be filled with the current-position waypoint.
bool CWaypointsList::InsertGPSWaypoint(const TWayPoint&) { return false; }

// To be filled with the deletion.
bool CWaypointsList::DeleteWaypoint(int) { return false; }

// To be filled with the navigation form.
bool CWaypointsList::ConvertNavigationWaypoints(bool) { return false; }

// To be filled with the trip file.
bool CWaypointsList::Save(const pz::StringW&, const qor::IRoutePreferences*) { return false; }
bool CWaypointsList::Load(const pz::StringW&, qor::IRoutePreferences*) { return false; }
