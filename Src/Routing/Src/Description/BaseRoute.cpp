/*
 * Owns a route's calculation links and derives from them whether the route is usable and a
 * checksum of its link sequence. The link store is made on first use, changes routes by a pointer
 * swap and is freed together with its links, so link pointers taken earlier are dead after a
 * release.
 */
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
    // The keys go to crc32 a block at a time: chaining over a concatenation gives what one call
    // per key gives, without zlib's per-call cost on 8 bytes.
    constexpr size_t kBlockKeys = 512;
    Bytef block[kBlockKeys * 8];
    size_t used = 0;
    uLong crc = 0;
    for (const IRCLink* link : m_pRCData->m_links) {
        if (!link)
            continue;
        const uint64 id = link->GetUUID();
        // The lowest bit carries the direction, so both directions of one link differ: link 5 in
        // inverse gives words 11 and 0.
        const uint32 words[2] = {(uint32(id) << 1) | (link->GetInverse() ? 1u : 0u), uint32(id >> 32)};
        for (const uint32 w : words)
            for (int b = 0; b < 4; ++b)
                block[used++] = Bytef(w >> (8 * b));
        // Each link adds 8 bytes, so the 4096-byte block is hit exactly.
        if (used == sizeof block) {
            crc = crc32(crc, block, uInt(used));
            used = 0;
        }
    }
    if (used)
        crc = crc32(crc, block, uInt(used));
    return uint32(crc);
}
