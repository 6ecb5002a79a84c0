#pragma once
// The connection lists of the links one walk around a position built, ordered together: the ends
// of every connected link are worked out once for the whole walk, from the built link's own shape
// or, for a link the walk did not build, from one shape read through the handler.
#include <EventSource/MapMatching/MapDataHandler.h>

#include <Platform/STL/stl_algo.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>

#include "ConnectionOrder.h"

namespace esm {
namespace mm {

class TWalkConnections {
public:
    // The links a walk built, by id in the order it found them (each id once). They are held here:
    // one that the caller's map could not take is still ordered.
    using TBuilt = pz::vector<pz::pair<uint64, pz::shared_ptr<TLink>>>;

    // Sorts built by id.
    TWalkConnections(MapDataHandler& handler, TBuilt& built) : m_handler(handler), m_links(built)
    {
        pz::sort(m_links.begin(), m_links.end(),
                 [](const TBuilt::value_type& a, const TBuilt::value_type& b) { return a.first < b.first; });
    }

    // Orders every built link's lists, ascending by id, as TLink::ArrangeDBConnectedLinks through
    // the handler's shapes does.
    void ArrangeAll()
    {
        CollectEnds();
        for (const auto& entry : m_links)
            OrderLinkConnections(*entry.second, [this](uint64 id) -> TConnectionEnds& { return Ends(id); });
    }

private:
    // Where id is in m_ids, or m_ids.size().
    size_t IndexOf(const pz::vector<uint64>& ids, uint64 id) const
    {
        const auto at = pz::lower_bound(ids.begin(), ids.end(), id);
        return at != ids.end() && *at == id ? size_t(at - ids.begin()) : ids.size();
    }

    // The ends of the built links and of every other link the ordering will ask for, one shape
    // read each: the entries of the lists of two or more links of built links of two or more
    // points (the lists OrderLinkConnections orders).
    void CollectEnds()
    {
        pz::vector<uint64> built;
        built.reserve(m_links.size());
        for (const auto& entry : m_links)
            built.push_back(entry.first);
        pz::vector<uint64> others;
        for (const auto& entry : m_links) {
            const TLink& link = *entry.second;
            if (link.m_points.size() < 2)
                continue;
            for (const pz::vector<uint64>* list : {&link.m_startLinks, &link.m_endLinks})
                if (list->size() >= 2)
                    for (uint64 id : *list)
                        if (IndexOf(built, id) == built.size())
                            others.push_back(id);
        }
        pz::sort(others.begin(), others.end());
        others.erase(pz::unique(others.begin(), others.end()), others.end());

        // One ascending list of both, the ends beside it.
        m_ids.reserve(built.size() + others.size());
        m_ends.reserve(built.size() + others.size());
        size_t b = 0, o = 0;
        pz::vector<TLatLon> shape;
        while (b < built.size() || o < others.size()) {
            if (o == others.size() || (b < built.size() && built[b] < others[o])) {
                m_ids.push_back(built[b]);
                m_ends.push_back(TConnectionEnds(m_links[b].second->m_points));
                ++b;
            } else {
                // Another read of the same link within the walk gives the same shape, or fails
                // again and records the same tile.
                shape.clear();
                m_handler.GetLinkGeometry(others[o], shape);
                m_ids.push_back(others[o]);
                m_ends.push_back(TConnectionEnds(shape));
                ++o;
            }
        }
    }

    TConnectionEnds& Ends(uint64 id)
    {
        // Every id asked for is there, unless the heap refused its entry: then it has no ends.
        const size_t at = IndexOf(m_ids, id);
        if (at < m_ids.size() && at < m_ends.size())
            return m_ends[at];
        m_none = TConnectionEnds();
        return m_none;
    }

    MapDataHandler& m_handler;
    TBuilt& m_links;
    // Every link whose ends the ordering asks for, ascending, and their ends in the same order.
    pz::vector<uint64> m_ids;
    pz::vector<TConnectionEnds> m_ends;
    TConnectionEnds m_none;
};

} // namespace mm
} // namespace esm
