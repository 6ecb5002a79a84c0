// Chains of connected links from the current link of a route to a candidate: the bounded
// search, the pruning of the chains found at one point and their check against the route.
#include "CoordPathTables.h"

#include <Platform/Math/Geometry2D.h>
#include <Platform/STL/stl_algo.h>

namespace dbtools {

namespace {

constexpr uint64 kChainExitSquareDistance = 10000;
// A connector this short (metres) entered from one link and branching is kept with its branch.
constexpr int32 kChainShortConnector = 4;

// The connections at the end of x opposite to where it was entered.
const TLinkChain& ChainFarExits(TRouteMatch& match, const LinkId& x, bool enteredAtStart)
{
    const LinkProperties& p = match.Properties(x);
    return enteredAtStart ? p.m_endConnections : p.m_startConnections;
}

const LinkId* FindChainLink(const TLinkChain& list, const LinkId& link)
{
    for (const LinkId& l : list)
        if (l == link)
            return &l;
    return nullptr;
}

class CChainSearch {
public:
    CChainSearch(TRouteMatch& match, const LinkId& to) : m_match(match), m_to(to) {}

    TLinkChain Run(const LinkId& from, const pz::Vec2<int>& junction)
    {
        const LinkProperties& f = m_match.Properties(from);
        const TLinkChain* exits = nullptr;
        if (junction == f.m_lastPoint)
            exits = &f.m_endConnections;
        else if (junction == f.m_firstPoint)
            exits = &f.m_startConnections;
        if (!exits || exits->empty())
            return TLinkChain();
        if (const LinkId* direct = FindChainLink(*exits, m_to)) {
            TLinkChain chain;
            chain.push_back(*direct);
            return chain;
        }
        for (const LinkId& c : *exits) {
            bool cAtStart = false;
            // A junction link that does not know `from` makes the junction untrustworthy.
            if (!m_match.Connected(c, from, cAtStart))
                return TLinkChain();
            bool found = false;
            for (const LinkId& n : ChainFarExits(m_match, c, cAtStart)) {
                m_path.clear();
                m_path.push_back(c);
                m_length = uint32(m_match.Properties(c).m_length);
                Branch(c, n, found);
            }
        }
        return m_best;
    }

private:
    // The chains through n, the link after c.
    void Branch(const LinkId& c, const LinkId& n, bool& found)
    {
        if (n == m_to) {
            m_path.push_back(n);
            Record(found);
            return;
        }
        bool nAtStart = false;
        if (!m_match.Connected(n, c, nAtStart))
            return;
        m_path.push_back(n);
        m_length += uint32(m_match.Properties(n).m_length);
        const TLinkChain* exits = &ChainFarExits(m_match, n, nAtStart);
        if (exits->size() == 1 && (*exits)[0] == m_to) {
            m_path.push_back((*exits)[0]);
            Record(found);
            return;
        }
        if (found)
            return;
        if (exits->size() != 1) {
            OneMoreLevel(*exits, found);
            return;
        }
        // A run of single connections, followed until it branches or comes back on itself.
        LinkId x = (*exits)[0];
        for (;;) {
            m_length += uint32(m_match.Properties(x).m_length);
            if (HasLink(m_path, x))
                return;
            bool xAtStart = false;
            if (!m_match.Connected(x, m_path.back(), xAtStart))
                return;
            m_path.push_back(x);
            exits = &ChainFarExits(m_match, x, xAtStart);
            if (const LinkId* to = FindChainLink(*exits, m_to)) {
                m_path.push_back(*to);
                Record(found);
                return;
            }
            if (exits->size() != 1) {
                OneMoreLevel(*exits, found);
                return;
            }
            x = (*exits)[0];
        }
    }

    // One more level over exits, taken only where it is `to` or leads straight to it.
    void OneMoreLevel(const TLinkChain& exits, bool& found)
    {
        const LinkId y = m_path.back();
        for (const LinkId& m : exits) {
            if (m == m_to) {
                m_path.push_back(m);
                Record(found);
                return;
            }
            bool mAtStart = false;
            if (!m_match.Connected(m, y, mAtStart))
                continue;
            const TLinkChain& next = ChainFarExits(m_match, m, mAtStart);
            if (next.size() == 1 && next[0] == m_to) {
                m_path.push_back(m);
                m_path.push_back(next[0]);
                m_length += uint32(m_match.Properties(m).m_length);
                Record(found);
                return;
            }
        }
        found = false;
    }

    void Record(bool& found)
    {
        found = true;
        if (m_length < m_bestLength) {
            m_best = m_path;
            m_bestLength = m_length;
        }
    }

    TRouteMatch& m_match;
    const LinkId m_to;
    TLinkChain m_path;
    uint32 m_length = 0;
    TLinkChain m_best;
    uint32 m_bestLength = 0xFFFFFFFFu;
};

// Lexicographic by link; a chain that begins another sorts before it.
bool ChainLess(const TLinkChain& a, const TLinkChain& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return a[i] < b[i];
    return a.size() < b.size();
}

bool ChainSameLinks(const TLinkChain& a, const TLinkChain& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Whether y is shorter than x and equal to its first links.
bool ChainIsPrefix(const TLinkChain& y, const TLinkChain& x)
{
    if (y.size() >= x.size())
        return false;
    for (size_t i = 0; i < y.size(); ++i)
        if (y[i] != x[i])
            return false;
    return true;
}

} // namespace

TLinkChain SearchLinkChain(TRouteMatch& match, const LinkId& from, const LinkId& to, const pz::Vec2<int>& junction)
{
    return CChainSearch(match, to).Run(from, junction);
}

void PruneLinkChains(TRouteMatch& match, TLinkChains& chains, const LinkId& current)
{
    if (chains.empty())
        return;
    pz::sort(chains.begin(), chains.end(), ChainLess);
    for (size_t i = 1; i < chains.size();) {
        if (ChainSameLinks(chains[i], chains[i - 1]))
            chains.erase(chains.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
    size_t x = 0;
    while (x < chains.size()) {
        size_t y = 0;
        while (y < chains.size() && (y == x || !ChainIsPrefix(chains[y], chains[x])))
            ++y;
        if (y == chains.size()) {
            ++x;
            continue;
        }
        const TLinkChain& shorter = chains[y];
        const LinkId last = shorter.back();
        const LinkId prev = shorter.size() >= 2 ? shorter[shorter.size() - 2] : current;
        bool atStart = false;
        if (!match.Connected(last, prev, atStart)) {
            ++x;
            continue;
        }
        const LinkProperties& p = match.Properties(last);
        const TLinkChain& entry = atStart ? p.m_startConnections : p.m_endConnections;
        const TLinkChain& exit = atStart ? p.m_endConnections : p.m_startConnections;
        const bool throughConnector = p.m_length < kChainShortConnector && entry.size() == 1 && exit.size() >= 2;
        chains.erase(chains.begin() + std::ptrdiff_t(throughConnector ? y : x));
        x = 0;
    }
}

bool ValidateLinkChain(TRouteMatch& match, const TLinkChain& chain, unsigned int i, const LinkId& current)
{
    if (chain.empty())
        return true;
    const unsigned int n = match.PointCount();
    const LinkId last = chain.back();
    const int32 length = match.Properties(last).m_length;
    // Back to the first point of the run of points that have last as a candidate.
    bool matched = false;
    unsigned int ae = 0;
    for (unsigned int k = i; match.IsCandidate(last, k); --k) {
        matched = true;
        ae = k;
        if (k == 0)
            break;
    }
    if (!matched || ae + 1 >= n)
        return true;
    unsigned int k = ae;
    double dist = match.m_distances[ae];
    while (dist < double(length)) {
        if (!match.IsCandidate(last, k))
            break;
        ++k;
        if (k + 1 >= n)
            return true;
        dist += match.m_distances[k];
    }
    const LinkId prev = chain.size() >= 2 ? chain[chain.size() - 2] : current;
    // Without a connection to the link before it the chain leaves last at its last shape point.
    bool atStart = true;
    match.Connected(last, prev, atStart);
    const LinkProperties& p = match.Properties(last);
    const pz::Vec2<int> exit = atStart ? p.m_lastPoint : p.m_firstPoint;
    const pz::Vec2<int> c = pz::Geometry2D<int>::SegmentPoint(match.m_points[k], match.m_points[k + 1], exit);
    return pz::Geometry2D<int>::SquareDistance(exit, c) <= kChainExitSquareDistance;
}

} // namespace dbtools
