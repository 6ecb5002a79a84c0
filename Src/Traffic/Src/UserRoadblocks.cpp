#include <Traffic/UserRoadblocks.h>

bool CUserRoadblocks::GetAffectedLinks(const TOnEvent& onEvent, const TOnLink& onLink, unsigned int transportMode)
{
    pz::ThreadSyncLock hold(m_sync);
    for (const TRoadblock& roadblock : m_roadblocks) {
        if (!roadblock.m_active || roadblock.m_transportMode != transportMode)
            continue;
        if (onEvent && !onEvent(roadblock.m_id))
            return false;
        for (uint64 key : roadblock.m_links)
            if (onLink && !onLink(key, roadblock.m_id))
                return false;
    }
    return true;
}

bool CUserRoadblocks::HasRoadblocks(unsigned int transportMode) const
{
    pz::ThreadSyncLock hold(m_sync);
    for (const TRoadblock& roadblock : m_roadblocks)
        if (roadblock.m_transportMode == transportMode)
            return true;
    return false;
}

bool CUserRoadblocks::File(const TRoadblock& roadblock)
{
    pz::ThreadSyncLock hold(m_sync);
    for (const TRoadblock& existing : m_roadblocks)
        if (existing.m_id == roadblock.m_id)
            return false;
    const size_t before = m_roadblocks.size();
    m_roadblocks.push_back(roadblock);
    return m_roadblocks.size() > before;
}
