#include <Routing/Module/BaseRoute.h>

#include <Routing/Module/RCLink.h>

#include <utility>

CBaseRoute::CRCData::~CRCData()
{
    for (IRCLink* link : m_links)
        delete link;
}

CBaseRoute::~CBaseRoute()
{
    ReleaseRouteCalculationData();
}

CBaseRoute::CRCData* CBaseRoute::GetRCData() const
{
    if (!m_pRCData)
        m_pRCData = new CRCData();
    return m_pRCData;
}

void CBaseRoute::ReleaseRouteCalculationData()
{
    delete m_pRCData;
    m_pRCData = nullptr;
}

void CBaseRoute::SwapRCData(CBaseRoute& other)
{
    std::swap(m_pRCData, other.m_pRCData);
}
