/*
 * Keeps the roadblocks in one unsorted vector that the methods scan from the front under m_sync.
 * File refuses an id already held, which is why Remove and IsEventActive can stop at the first
 * match. Serialize sorts pointers and leaves the vector as it is, while GetEventsHashCode depends
 * on the filing order.
 */
#include <Traffic/UserRoadblocks.h>

#include <algorithm>

namespace {

// Writes seven bits at a time, lowest first, with the top bit set while more follow: 300 becomes
// 0xAC 0x02, and 0 is a single zero byte.
bool PutVarint(pz::Stream& stream, uint64 v)
{
    for (;;) {
        const unsigned char byte = static_cast<unsigned char>((v & 0x7f) | (v >= 0x80 ? 0x80 : 0));
        if (!stream.Write(byte))
            return false;
        if (v < 0x80)
            return true;
        v >>= 7;
    }
}

// Shifting makes the byte order independent of the machine; a short write counts as a failure.
bool PutLE64(pz::Stream& stream, uint64 v)
{
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(v >> (8 * i));
    return stream.Write(bytes, sizeof bytes) == sizeof bytes;
}

} // namespace

// The callbacks run inside the loops over the vector, so they must not file or remove roadblocks.
// An empty callback is skipped and does not end the walk.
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

// Inactive roadblocks count here, unlike in GetAffectedLinks.
bool CUserRoadblocks::HasRoadblocks(unsigned int transportMode) const
{
    pz::ThreadSyncLock hold(m_sync);
    for (const TRoadblock& roadblock : m_roadblocks)
        if (roadblock.m_transportMode == transportMode)
            return true;
    return false;
}

bool CUserRoadblocks::Remove(unsigned id)
{
    pz::ThreadSyncLock hold(m_sync);
    for (auto it = m_roadblocks.begin(); it != m_roadblocks.end(); ++it) {
        if (it->m_id == id) {
            m_roadblocks.erase(it);
            return true;
        }
    }
    return false;
}

// False means either inactive or not held.
bool CUserRoadblocks::IsEventActive(unsigned id) const
{
    pz::ThreadSyncLock hold(m_sync);
    for (const TRoadblock& roadblock : m_roadblocks)
        if (roadblock.m_id == id)
            return roadblock.m_active;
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

bool CUserRoadblocks::Serialize(pz::Stream& stream, uint32 transportMode) const
{
    pz::ThreadSyncLock hold(m_sync);
    // With three held and one active for the mode, this writes 3 and a single link list follows.
    if (!PutVarint(stream, m_roadblocks.size()))
        return false;
    // Filed in any order; the service expects ascending ids.
    pz::vector<const TRoadblock*> ordered;
    // The pointers lead into m_roadblocks and stay valid because the lock is held until the last
    // write.
    for (const TRoadblock& roadblock : m_roadblocks)
        if (roadblock.m_active && roadblock.m_transportMode == transportMode)
            ordered.push_back(&roadblock);
    std::sort(ordered.begin(), ordered.end(),
              [](const TRoadblock* a, const TRoadblock* b) { return a->m_id < b->m_id; });
    for (const TRoadblock* roadblock : ordered) {
        if (!PutVarint(stream, roadblock->m_links.size()))
            return false;
        for (uint64 link : roadblock->m_links)
            if (!PutLE64(stream, link))
                return false;
    }
    return true;
}

bool CUserRoadblocks::RemoveAll(TRemoveType kind)
{
    if (kind == eRemoveScheduled)
        return false;
    pz::ThreadSyncLock hold(m_sync);
    // Read before the clear, which would make the answer false every time.
    const bool any = !m_roadblocks.empty();
    m_roadblocks.clear();
    return any;
}

unsigned long CUserRoadblocks::GetEventsHashCode() const
{
    // FNV-1a, 64 bits: cheap, and any change of the list changes it with overwhelming odds.
    uint64 hash = 14695981039346656037ull;
    const auto mix = [&hash](uint64 value) {
        for (int i = 0; i < 8; ++i) {
            hash ^= (value >> (8 * i)) & 0xff;
            hash *= 1099511628211ull;
        }
    };
    pz::ThreadSyncLock hold(m_sync);
    for (const TRoadblock& roadblock : m_roadblocks) {
        mix(roadblock.m_id);
        // The mode moves up one bit to leave bit 0 for the activity: mode 3 gives 7 when active
        // and 6 when not.
        mix(uint64(roadblock.m_transportMode) << 1 | (roadblock.m_active ? 1 : 0));
        // The count marks where the links end, so a link cannot pass for the next roadblock's id.
        mix(roadblock.m_links.size());
        for (uint64 link : roadblock.m_links)
            mix(link);
    }
    // Where unsigned long has 32 bits, the low half of the hash is kept.
    return static_cast<unsigned long>(hash);
}
