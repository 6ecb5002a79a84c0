#pragma once
// A road network of tools/RoadNet written as a map and opened as the SDK's world map, for route
// requests through the routing service, and the length of the shortest way between two of its
// links by Boost.Graph's dijkstra_shortest_paths over the same links.
#include "support/RoadNetWaypoints.h"
#include "support/RoutingMapTestSupport.h"

#include <DBTools/MapReaderCustomization.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <Platform/Threads/ThreadSync.h>
#include <RoadNet/EdgeGraph.h>
#include <RoadNet/Network.h>
#include <RoadNet/RoutingDescription.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace qortest {

// The tiles of the shared access slots (every slot but 0 and 1) as the SDK's map cache serves
// them: one header cache behind one lock, since navigation, the API thread and a recalculation's
// pipeline (whose state carries the tools of the thread that started it) all read through slot 3.
class SharedSlotTileAccess : public DBReader::ITileAccess {
public:
    explicit SharedSlotTileAccess(pz::shared_ptr<DBReader::CMapReaderCustomization> custom) : m_custom(custom) {}
    bool InitTileAccess(bool, DBReader::TDBAccessSlot) override { return true; }
    bool RequestTiles(const pz::vector<uint32>&, DBReader::TDBAccessSlot) override { return true; }
    const DBReader::TTileData* GetTile(uint32 tileId, bool& found, DBReader::TDBAccessSlot slot) override
    {
        pz::ThreadSyncLock hold(m_lock);
        return m_custom->GetTile(tileId, found, slot);
    }

private:
    pz::ThreadSync m_lock;
    pz::shared_ptr<DBReader::CMapReaderCustomization> m_custom;
};

// The SDK's world map over a written tree. Its tiles come through reader customizations of its
// own where the SDK's map cache would serve them: the nearest-link search of the waypoints reads
// through them. Like the map cache, slots 0 (the routing worker's own tools) and 1 (search) have
// a cache each without a lock, one thread's; every other slot shares one behind a lock.
class RoadNetWorldMap : public CWorldMapDB {
public:
    static constexpr int kOwnSlots = 2;

    bool Open(RoutingMapTree& map)
    {
        const pz::shared_ptr<DBReader::CDBReader> self(shared_from_this());
        for (int i = 0; i <= kOwnSlots; ++i) {
            m_custom[i] = pz::make_shared<DBReader::CMapReaderCustomization>(
                i < kOwnSlots ? DBReader::TDBAccessSlot(i) : DBReader::eDBAccessShared, self);
            if (!m_custom[i] || !m_custom[i]->Init(DBReader::CMapReaderCustomization::kDefaultCapacity))
                return false;
        }
        m_shared.reset(new SharedSlotTileAccess(m_custom[kOwnSlots]));
        return m_shared && map.Open(*this);
    }
    DBReader::TReaderCustomization GetCustomRead(DBReader::TDBAccessSlot slot) override
    {
        if (int(slot) >= 0 && int(slot) < kOwnSlots)
            return {slot, nullptr, m_custom[int(slot)].get()};
        return {slot, nullptr, m_shared.get()};
    }
    // The customizations hold the map: drop them before the map's last handle.
    void ReleaseTiles()
    {
        m_shared.reset();
        for (auto& custom : m_custom)
            custom.reset();
    }
    pz::shared_ptr<DBReader::CMapReaderCustomization> m_custom[kOwnSlots + 1];
    std::unique_ptr<SharedSlotTileAccess> m_shared;
};

// A network written as a map and opened as the SDK's world map, in the slot the caller gives
// (the fake SDK's registry), until Close.
struct RoadNetWorld {
    // False with the writer's or the map's reason in error.
    bool Open(const roadnet::TNetwork& net, pz::shared_ptr<CWorldMapDB>& slot, std::string& error)
    {
        const std::string json = roadnet::RoutingDescription(net, error);
        if (json.empty())
            return false;
        world = pz::make_shared<RoadNetWorldMap>();
        map.Adopt(world);
        if (!map.WriteJson(json) || !world->Open(map)) {
            error = map.Error();
            return false;
        }
        slot = world;
        return true;
    }
    // Empties the slot and lets the map go; nothing when it never opened.
    void Close(pz::shared_ptr<CWorldMapDB>& slot)
    {
        slot.reset();
        if (world)
            world->ReleaseTiles();
        map.Close();
        world.reset();
    }

    RoutingMapTree map;
    pz::shared_ptr<RoadNetWorldMap> world;
};

// Shortest ways between the middles of two links of a network, by Boost.Graph's
// dijkstra_shortest_paths over its nodes with the links' stored lengths, one-way links one way
// only. The graph is built once; each query only re-attaches its two ends.
class RoadNetShortestWays {
public:
    using TGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, uint64_t>>;

    explicit RoadNetShortestWays(const roadnet::TNetwork& net)
        : m_net(net), m_source(net.nodes.size()), m_target(net.nodes.size() + 1), m_graph(net.nodes.size() + 2),
          m_distance(net.nodes.size() + 2)
    {
        // Half metres, so that the halves of the end links stay whole.
        for (const roadnet::TLink& link : net.links) {
            if (link.Allows(true))
                boost::add_edge(link.from, link.to, uint64_t(link.length) * 2, m_graph);
            if (link.Allows(false))
                boost::add_edge(link.to, link.from, uint64_t(link.length) * 2, m_graph);
        }
    }
    // Metres from the middle of link s to the middle of link d.
    uint64_t Length(uint32_t s, uint32_t d)
    {
        boost::clear_out_edges(m_source, m_graph);
        for (size_t tail : m_targetTails)
            boost::remove_edge(tail, m_target, m_graph);
        m_targetTails.clear();
        const roadnet::TLink& a = m_net.links[s];
        const roadnet::TLink& b = m_net.links[d];
        if (a.Allows(true))
            boost::add_edge(m_source, a.to, uint64_t(a.length), m_graph);
        if (a.Allows(false))
            boost::add_edge(m_source, a.from, uint64_t(a.length), m_graph);
        if (b.Allows(true))
            Attach(b.from, b.length);
        if (b.Allows(false))
            Attach(b.to, b.length);
        boost::dijkstra_shortest_paths(m_graph, m_source, boost::distance_map(m_distance.data()));
        return m_distance[m_target] / 2;
    }

private:
    void Attach(size_t tail, uint32_t length)
    {
        boost::add_edge(tail, m_target, uint64_t(length), m_graph);
        m_targetTails.push_back(tail);
    }

    const roadnet::TNetwork& m_net;
    const size_t m_source, m_target;
    TGraph m_graph;
    std::vector<uint64_t> m_distance;
    std::vector<size_t> m_targetTails;
};

// The same shortest ways over the network's edge-based graph (RoadNet's EdgeGraph.h: a vertex per
// directed link, an edge per allowed connection), as a link-to-link search sees the network:
// each connection costs the length of the link it enters, the turn rules are the map's, and the
// way runs from the middle of link s, either way it may be travelled, to the middle of link d.
class RoadNetEdgeShortestWays {
public:
    using TGraph = RoadNetShortestWays::TGraph;

    explicit RoadNetEdgeShortestWays(const roadnet::TNetwork& net)
        : m_edges(roadnet::BuildEdgeGraph(net)), m_source(m_edges.vertices.size()), m_graph(m_source + 1),
          m_distance(m_source + 1)
    {
        // Half metres, so that the halves of the end links stay whole.
        for (const roadnet::TEdge& e : m_edges.edges)
            boost::add_edge(e.from, e.to, uint64_t(m_edges.vertices[e.to].length) * 2, m_graph);
    }
    // Metres from the middle of link s to the middle of link d; ~0 when d cannot be reached.
    uint64_t Length(uint32_t s, uint32_t d)
    {
        boost::clear_out_edges(m_source, m_graph);
        for (bool forward : {true, false}) {
            const uint32_t v = roadnet::TEdgeGraph::Vertex(s, forward);
            if (m_edges.vertices[v].allowed)
                boost::add_edge(m_source, v, uint64_t(m_edges.vertices[v].length), m_graph);
        }
        boost::dijkstra_shortest_paths(m_graph, m_source, boost::distance_map(m_distance.data()));
        uint64_t best = std::numeric_limits<uint64_t>::max();
        for (bool forward : {true, false}) {
            const uint32_t v = roadnet::TEdgeGraph::Vertex(d, forward);
            if (m_edges.vertices[v].allowed && m_distance[v] != std::numeric_limits<uint64_t>::max())
                best = std::min(best, m_distance[v] - m_edges.vertices[v].length);
        }
        return best == std::numeric_limits<uint64_t>::max() ? ~uint64_t(0) : best / 2;
    }

private:
    const roadnet::TEdgeGraph m_edges;
    const size_t m_source;
    TGraph m_graph;
    std::vector<uint64_t> m_distance;
};

// The middle of a network link's chord as coordinates.
inline qorImpl::CCoordinates LinkMiddle(const roadnet::TNetwork& net, uint32_t link)
{
    const roadnet::TPoint p = NetworkLinkPoint(net, link, 0.5);
    return qorImpl::CCoordinates(pz::Vec2<int>(int(p.first), int(p.second)), 0.0);
}

// The links without shape points between their nodes: a point half way along the chord lies half
// way along the link.
inline std::vector<uint32_t> StraightLinks(const roadnet::TNetwork& net)
{
    std::vector<uint32_t> straight;
    for (uint32_t i = 0; i < net.links.size(); ++i)
        if (net.links[i].via.empty())
            straight.push_back(i);
    return straight;
}

} // namespace qortest
