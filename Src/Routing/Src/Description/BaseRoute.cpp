#include <Routing/Module/BaseRoute.h>

#include <Routing/Module/RCLink.h>
#include <Routing/RouteDescription.h>

#include <utility>
#include <zlib.h>

CBaseRoute::CRCData::~CRCData()
{
    for (IRCLink* link : m_links)
        delete link;
}

CBaseRoute::~CBaseRoute()
{
    ReleaseRouteCalculationData();
}

bool CBaseRoute::IsValid() const
{
    if (m_pRCData && !m_pRCData->m_links.empty())
        return true;
    const IRouteDescription* description = GetDescription();
    return description && !description->GetSegments().empty();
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

uint32 CBaseRoute::GetCRCFilter() const
{
    if (!m_pRCData)
        return 0;
    uLong crc = 0;
    for (const IRCLink* link : m_pRCData->m_links) {
        if (!link)
            continue;
        const uint64 id = link->GetUUID();
        const uint32 words[2] = {(uint32(id) << 1) | (link->GetInverse() ? 1u : 0u), uint32(id >> 32)};
        Bytef bytes[8];
        for (int w = 0; w < 2; ++w)
            for (int b = 0; b < 4; ++b)
                bytes[w * 4 + b] = Bytef(words[w] >> (8 * b));
        crc = crc32(crc, bytes, sizeof bytes);
    }
    return uint32(crc);
}
