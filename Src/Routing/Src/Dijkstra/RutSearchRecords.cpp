#include <Routing/Dijkstra/RutSearchRecords.h>

int SEdgeDirID::GetTileLevel() const
{
    // Grid ids put level 12 at bit 31 and each level below two bits lower: the level is that of
    // the highest set bit at an odd position, each 2-bit shift that would bring it to bit 31
    // one level down. A word without such a bit (0, or only even positions set) is no tile of
    // the grid and reads as the deepest level, -3, as after 15 shifts. Asked for twice per link
    // taken from a queue, so a count of leading zeros rather than the shifts themselves.
    const uint32 odd = m_tileId & 0xAAAAAAAAu;
    if (odd == 0)
        return 12 - 15;
    return 12 - __builtin_clz(odd) / 2;
}

uint32 SSetlEdge::GetCost(bool forward) const
{
    if (m_flags & (forward ? kSetlFwd : kSetlBwd))
        return m_flags & kSetlCostMask;
    if (m_flags & kSetlExt)
        return forward ? m_ext->m_costFwd : m_ext->m_costBwd;
    return kNoSearchCost;
}

SSetlEdge* SSetlEdge::GetPrev(bool forward) const
{
    if (m_flags & (forward ? kSetlFwd : kSetlBwd))
        return m_prev;
    if (m_flags & kSetlExt)
        return forward ? m_ext->m_prevFwd : m_ext->m_prevBwd;
    return nullptr;
}

uint32 SSetlEdge::GetLinkOnlyCost(bool forward) const
{
    const uint32 cost = GetCost(forward);
    const SSetlEdge* prev = GetPrev(forward);
    return prev ? cost - prev->GetCost(forward) : cost;
}

bool SSetlEdge::Update(bool forward, uint32 cost, SSetlEdge* prev, TExtStore& store)
{
    const uint32 kept = m_flags & kSetlKeptBits;
    const uint32 otherCompact = forward ? kSetlBwd : kSetlFwd;
    if (m_flags & otherCompact) {
        // The other side moves out of the compact form together with this one.
        _SExtEdgeInf ext;
        ext.m_prevFwd = forward ? prev : m_prev;
        ext.m_prevBwd = forward ? m_prev : prev;
        ext.m_costFwd = forward ? cost : m_flags & kSetlCostMask;
        ext.m_costBwd = forward ? m_flags & kSetlCostMask : cost;
        ext.m_linkCost = 0;
        ext.m_cdmBlockMark = 0;
        const std::size_t before = store.size();
        store.push_back(ext);
        if (store.size() == before)
            return false;
        m_ext = &store.back();
        m_flags = kept | kSetlExt;
        return true;
    }
    if (m_flags & kSetlExt) {
        if (forward) {
            m_ext->m_prevFwd = prev;
            m_ext->m_costFwd = cost;
        } else {
            m_ext->m_prevBwd = prev;
            m_ext->m_costBwd = cost;
        }
        return true;
    }
    m_prev = prev;
    const uint32 compact = cost > kSetlCostMask ? kSetlCostMask : cost;
    m_flags = kept | compact | (forward ? kSetlFwd : kSetlBwd);
    return true;
}
