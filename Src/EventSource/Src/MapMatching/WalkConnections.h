#pragma once
// The connection lists of the links one walk around a position built, ordered together: the ends
// of every connected link are worked out once for the whole walk, from the built link's own shape
// or, for a link the walk did not build, from one shape read through the handler.
#include <EventSource/MapMatching/MapDataHandler.h>

#include <Platform/STL/stl_map.h>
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
        m_built.reserve(m_links.size());
        for (const auto& entry : m_links)
            m_built.push_back(pz::make_pair(entry.first, TConnectionEnds(entry.second->m_points)));
    }

    // Orders every built link's lists, ascending by id, as TLink::ArrangeDBConnectedLinks through
    // the handler's shapes does.
    void ArrangeAll()
    {
        for (const auto& entry : m_links)
            OrderLinkConnections(*entry.second, [this](uint64 id) -> TConnectionEnds& { return Ends(id); });
    }

private:
    TConnectionEnds& Ends(uint64 id)
    {
        const auto at = pz::lower_bound(m_built.begin(), m_built.end(), id,
                                        [](const pz::pair<uint64, TConnectionEnds>& e, uint64 key) { return e.first < key; });
        if (at != m_built.end() && at->first == id)
            return at->second;
        const auto known = m_others.find(id);
        if (known != m_others.end())
            return known->second;
        // One read per link: another read of the same link within the walk gives the same shape,
        // or fails again and records the same tile.
        m_shape.clear();
        m_handler.GetLinkGeometry(id, m_shape);
        return m_others.insert(pz::make_pair(id, TConnectionEnds(m_shape))).first->second;
    }

    MapDataHandler& m_handler;
    TBuilt& m_links;
    // The built links' ends, ascending by id.
    pz::vector<pz::pair<uint64, TConnectionEnds>> m_built;
    pz::map<uint64, TConnectionEnds> m_others;
    pz::vector<TLatLon> m_shape;
};

} // namespace mm
} // namespace esm
