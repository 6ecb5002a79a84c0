/*
 * Keeps the waypoints, passes each added one to the engine and tells the engine's listener about
 * changes.
 */
#include <Routing/WaypointsList.h>

#include <Routing/RoutingEngine.h>

uint64 CWaypointsList::Add(const TWayPoint& waypoint)
{
    const size_t before = m_waypoints.size();
    m_waypoints.push_back(waypoint);
    // An unchanged size means the element could not be stored, so the listener hears nothing.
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
