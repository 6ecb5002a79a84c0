#include <Engine/ApiImpl/MarkerHitIndex.h>

#include <Platform/Math/EnvelopeBuilder.h>

#include <algorithm>
#include <cstdint>
#include <functional>

namespace qorImpl {

namespace {

constexpr size_t kFan = 16;

// The low 16 bits of v spread to the even positions of the result.
uint32_t Spread(uint32_t v)
{
    uint32_t x = v & 0xFFFFu;
    x = (x | (x << 8)) & 0x00FF00FFu;
    x = (x | (x << 4)) & 0x0F0F0F0Fu;
    x = (x | (x << 2)) & 0x33333333u;
    x = (x | (x << 1)) & 0x55555555u;
    return x;
}

int64_t CentreX(const pz::Envelope<int>& box) { return (static_cast<int64_t>(box.left) + box.right) >> 1; }
int64_t CentreY(const pz::Envelope<int>& box) { return (static_cast<int64_t>(box.top) + box.bottom) >> 1; }

// 16 bits of a centre over the span of all centres.
uint32_t Cell(int64_t v, int64_t low, int64_t span)
{
    return span == 0 ? 0 : static_cast<uint32_t>((v - low) * 65535 / span);
}

// Sorts by the upper 32 bits, keeping the order of equal ones: four passes of 8 bits, so that a
// large collection is ordered in linear time.
bool SortByUpperHalf(pz::vector<uint64_t>& values)
{
    pz::vector<uint64_t> scratch;
    scratch.resize(values.size());
    if (scratch.size() != values.size())
        return false;
    for (int shift = 32; shift < 64; shift += 8) {
        size_t start[257] = {};
        for (uint64_t v : values)
            ++start[((v >> shift) & 255) + 1];
        for (int b = 0; b < 256; ++b)
            start[b + 1] += start[b];
        for (uint64_t v : values)
            scratch[start[(v >> shift) & 255]++] = v;
        values.swap(scratch);
    }
    return true;
}

// Puts distinct indices in descending order through a bit per index up to the largest, which is
// linear where a tap meets many markers (a sort of them was a quarter of such a tap); false leaves
// them to a sort: few of them, a sparse range, or no memory for the bits.
bool OrderByBits(pz::vector<unsigned>& found)
{
    if (found.size() < 64)
        return false;
    const unsigned highest = *std::max_element(found.begin(), found.end());
    const size_t words = size_t(highest) / 64 + 1;
    if (words > 4 * found.size())
        return false;
    pz::vector<uint64_t> bits;
    bits.resize(words);
    if (bits.size() != words)
        return false;
    for (unsigned i : found)
        bits[i / 64] |= uint64_t(1) << (i % 64);
    size_t out = 0;
    for (size_t w = words; w-- > 0;)
        for (uint64_t b = bits[w]; b != 0; b &= ~(uint64_t(1) << (63 - __builtin_clzll(b))))
            found[out++] = unsigned(w * 64 + size_t(63 - __builtin_clzll(b)));
    return true;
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
    // Leaves along a Z-order curve of their centres over the span of all of them: near boxes
    // get near keys, so that consecutive leaves make small nodes. Each value is the key over the
    // leaf's position.
    int64_t lowX = 0, highX = 0, lowY = 0, highY = 0;
    for (size_t k = 0; k < m_leaves.size(); ++k) {
        const int64_t x = CentreX(m_leaves[k].box), y = CentreY(m_leaves[k].box);
        lowX = k == 0 ? x : std::min(lowX, x);
        highX = k == 0 ? x : std::max(highX, x);
        lowY = k == 0 ? y : std::min(lowY, y);
        highY = k == 0 ? y : std::max(highY, y);
    }
    pz::vector<uint64_t> order;
    order.reserve(m_leaves.size());
    if (order.capacity() < m_leaves.size())
        return false;
    for (size_t k = 0; k < m_leaves.size(); ++k) {
        const uint32_t key = Spread(Cell(CentreX(m_leaves[k].box), lowX, highX - lowX)) |
                             (Spread(Cell(CentreY(m_leaves[k].box), lowY, highY - lowY)) << 1);
        order.push_back((static_cast<uint64_t>(key) << 32) | k);
    }
    if (!SortByUpperHalf(order))
        return false;
    pz::vector<TLeaf> sorted;
    sorted.reserve(m_leaves.size());
    if (sorted.capacity() < m_leaves.size())
        return false;
    for (uint64_t o : order)
        sorted.push_back(m_leaves[static_cast<size_t>(o & 0xFFFFFFFFu)]);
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
    if (!OrderByBits(found))
        std::sort(found.begin(), found.end(), std::greater<unsigned>());
    return true;
}

} // namespace qorImpl
