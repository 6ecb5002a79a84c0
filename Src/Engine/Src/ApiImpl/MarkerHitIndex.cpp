#include <Engine/ApiImpl/MarkerHitIndex.h>

#include <Platform/Math/EnvelopeBuilder.h>

#include <algorithm>
#include <cstdint>
#include <functional>

namespace qorImpl {

namespace {

constexpr size_t kFan = 16;

// The bits of v spread to the even positions of the result.
uint64_t Spread(uint32_t v)
{
    uint64_t x = v;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
    x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
    x = (x | (x << 2)) & 0x3333333333333333ull;
    x = (x | (x << 1)) & 0x5555555555555555ull;
    return x;
}

// The Z-order key of a box's centre: near boxes get near keys, so that consecutive leaves make
// small nodes.
uint64_t KeyOf(const pz::Envelope<int>& box)
{
    const int64_t x = (static_cast<int64_t>(box.left) + box.right) >> 1;
    const int64_t y = (static_cast<int64_t>(box.top) + box.bottom) >> 1;
    return Spread(static_cast<uint32_t>(x + INT64_C(0x80000000))) |
           (Spread(static_cast<uint32_t>(y + INT64_C(0x80000000))) << 1);
}

} // namespace

bool CMarkerHitIndex::Build(const pz::deque<CMarker>& markers)
{
    m_leaves.clear();
    m_levels.clear();
    m_leaves.reserve(markers.size());
    if (m_leaves.capacity() < markers.size())
        return false;
    for (size_t i = 0; i < markers.size(); ++i)
        if (const CMarkerCore* core = markers[i].GetCore())
            m_leaves.push_back(TLeaf{core->m_area, static_cast<unsigned>(i)});
    // Sorted through (key, position) pairs: a small element to move.
    pz::vector<std::pair<uint64_t, unsigned>> order;
    order.reserve(m_leaves.size());
    if (order.capacity() < m_leaves.size())
        return false;
    for (size_t k = 0; k < m_leaves.size(); ++k)
        order.push_back(std::make_pair(KeyOf(m_leaves[k].box), static_cast<unsigned>(k)));
    std::sort(order.begin(), order.end());
    pz::vector<TLeaf> sorted;
    sorted.reserve(m_leaves.size());
    if (sorted.capacity() < m_leaves.size())
        return false;
    for (const auto& o : order)
        sorted.push_back(m_leaves[o.second]);
    m_leaves.swap(sorted);

    // Levels up to a single root.
    size_t below = m_leaves.size();
    while (below > 1 || m_levels.empty()) {
        const size_t nodes = (below + kFan - 1) / kFan;
        const size_t before = m_levels.size();
        m_levels.push_back(pz::vector<pz::Envelope<int>>());
        if (m_levels.size() != before + 1)
            return false;
        pz::vector<pz::Envelope<int>>& level = m_levels.back();
        level.resize(nodes);
        if (level.size() != nodes)
            return false;
        // A node covers every corner of its entries, so it meets each area that one of them meets.
        for (size_t node = 0; node < nodes; ++node) {
            pz::EnvelopeBuilder<int> cover;
            for (size_t e = node * kFan, last = std::min(e + kFan, below); e < last; ++e)
                cover.Add(before == 0 ? m_leaves[e].box : m_levels[before - 1][e]);
            level[node] = cover.Get();
        }
        below = nodes;
        if (nodes == 0)
            break;
    }
    return true;
}

bool CMarkerHitIndex::Collect(const pz::Envelope<int>& area, size_t level, size_t node,
                              pz::vector<unsigned>& found) const
{
    const size_t first = node * kFan;
    if (level == 0) {
        const size_t last = std::min(first + kFan, m_leaves.size());
        for (size_t e = first; e < last; ++e)
            if (m_leaves[e].box.Intersect(area)) {
                const size_t before = found.size();
                found.push_back(m_leaves[e].index);
                if (found.size() != before + 1)
                    return false;
            }
        return true;
    }
    const pz::vector<pz::Envelope<int>>& lower = m_levels[level - 1];
    const size_t last = std::min(first + kFan, lower.size());
    for (size_t e = first; e < last; ++e)
        if (lower[e].Intersect(area) && !Collect(area, level - 1, e, found))
            return false;
    return true;
}

bool CMarkerHitIndex::Select(const pz::Envelope<int>& area, pz::vector<unsigned>& found) const
{
    found.clear();
    if (m_levels.empty() || m_levels.back().empty() || !m_levels.back()[0].Intersect(area))
        return true;
    if (!Collect(area, m_levels.size() - 1, 0, found))
        return false;
    std::sort(found.begin(), found.end(), std::greater<unsigned>());
    return true;
}

} // namespace qorImpl
