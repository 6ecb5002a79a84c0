#pragma once
// The planned route's link ids, each with the directions in which the route travels it, gathered
// once for the many whole-route questions of one crossing search.
#include <EventSource/DataTypes/RouteObject.h>
#include <EventSource/MapMatching/RouteCandidate.h>

#include <Platform/STL/stl_algo.h>
#include <Platform/STL/stl_vector.h>

namespace esm {
namespace mm {

class TRouteLinkIndex {
public:
    explicit TRouteLinkIndex(const RouteCandidate& route) : m_route(route) {}

    // As route.LinkIsOnRoute(linkId, mode, -1): mode 1 along the link's geometry, 2 against it,
    // any other either way.
    bool OnRoute(uint64 linkId, uint8 mode)
    {
        if (!m_built)
            Build();
        if (!m_usable)
            return m_route.LinkIsOnRoute(linkId, mode, -1);
        const auto at = pz::lower_bound(m_links.begin(), m_links.end(), linkId,
                                        [](const TEntry& e, uint64 id) { return e.id < id; });
        if (at == m_links.end() || at->id != linkId)
            return false;
        return mode == 1 ? (at->ways & kAlong) != 0 : mode == 2 ? (at->ways & kAgainst) != 0 : true;
    }

private:
    static constexpr uint8 kAlong = 1, kAgainst = 2;
    struct TEntry {
        uint64 id;
        uint8 ways;
    };

    // Built when first asked: a search may end before any question.
    void Build()
    {
        m_built = true;
        const uint64 count = m_route.GetNrOfLinks();
        m_links.reserve(size_t(count));
        for (uint64 i = 0; i < count; ++i) {
            datatypes::IRouteLink* e = m_route.m_route->GetLink(i);
            if (!e)
                return;
            m_links.push_back(TEntry{uint64(e->GetLinkUUID()), e->GetIsGeometryInverse() ? kAgainst : kAlong});
        }
        // A refused heap leaves the route's own scan to answer.
        if (m_links.size() != count)
            return;
        pz::sort(m_links.begin(), m_links.end(), [](const TEntry& a, const TEntry& b) { return a.id < b.id; });
        // A link the route travels more than once: one entry, with every way it is travelled.
        size_t kept = 0;
        for (size_t i = 0; i < m_links.size(); ++i) {
            if (kept > 0 && m_links[kept - 1].id == m_links[i].id)
                m_links[kept - 1].ways |= m_links[i].ways;
            else
                m_links[kept++] = m_links[i];
        }
        m_links.resize(kept);
        m_usable = true;
    }

    const RouteCandidate& m_route;
    bool m_built = false, m_usable = false;
    pz::vector<TEntry> m_links;
};

} // namespace mm
} // namespace esm
