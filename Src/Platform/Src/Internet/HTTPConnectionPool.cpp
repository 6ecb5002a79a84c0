#include <Platform/Internet/HTTPConnectionPool.h>

namespace pz {

HTTPConnectionPool::HTTPConnectionPool(unsigned int connections) : m_nConnections(connections ? connections : 1) {}

HTTPConnectionPool::~HTTPConnectionPool() = default;

void HTTPConnectionPool::SetMaxConnections(unsigned int connections, unsigned int activePerType, unsigned int waiting)
{
    m_Sync.StartSync();
    m_nConnections = connections ? connections : 1;
    m_nActivePerType = activePerType ? activePerType : 1;
    m_nWaiting = waiting;
    m_Sync.StopSync();
}

void HTTPConnectionPool::GetMaxConnections(unsigned int& connections, unsigned int& activePerType,
                                           unsigned int& waiting) const
{
    m_Sync.StartSync();
    connections = m_nConnections;
    activePerType = m_nActivePerType;
    waiting = m_nWaiting;
    m_Sync.StopSync();
}

} // namespace pz
