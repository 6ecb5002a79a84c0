// Complex turn bans inside the search: the handler's records, marks, re-queued connections and
// detours on settled edges made by hand in a prepared search, and the whole search on small grids
// with random plain and complex bans against a brute force over the last links travelled.
#include <Routing/Dijkstra/RoutingDjkComplexCDM.h>

#include <RoadNet/EdgeGraph.h>
#include <RoadNet/Grid.h>
#include <RoadNet/Manoeuvres.h>
#include <RoadNet/RoutingDescription.h>
#include <Routing/Dijkstra/RoutingCDMEval.h>
#include <Routing/Dijkstra/RoutingDijkstra.h>

#include "support/DijkstraTestSupport.h"
#include "support/RoadNetOracle.h"
#include "support/RoadNetWaypoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

namespace {
namespace RoutingDjkComplexCDM_test {

using qortest::RoadNetOracle;
using roadnet::TEdgeGraph;

// The search fixture with a road network of its own in place of the default town.
class ComplexCDMTest : public qortest::DijkstraTest {
protected:
    void OpenNetwork()
    {
        m_oracle.reset();
        m_pTools.reset();
        m_Map.Close();
        m_graph = roadnet::BuildEdgeGraph(m_net);
        std::string error;
        const std::string json = roadnet::RoutingDescription(m_net, error);
        ASSERT_FALSE(json.empty()) << error;
        ASSERT_TRUE(m_Map.OpenJson(json)) << m_Map.Error();
        m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_Map.Reader());
        ASSERT_TRUE(m_pTools);
        m_byName.clear();
        m_byId.clear();
        for (uint32_t i = 0; i < m_net.links.size(); ++i) {
            m_byName[m_net.links[i].name] = i;
            m_byId[m_Map.Id(m_net.links[i].name)] = i;
        }
        PlaceOn(m_start, 0, 0.5);
        PlaceOn(m_dest, uint32_t(m_net.links.size() - 1), 0.5);
        m_search.reset(new CRoutingDijkstra());
        ASSERT_TRUE(Prepare());
        m_oracle.reset(new RoadNetOracle(m_net, m_graph, *m_search->GetLinkEval()));
    }
    // A grid of the detailed level with every link both ways at 50 km/h.
    static roadnet::TGridOptions PlainGrid(uint32_t rows, uint32_t columns)
    {
        roadnet::TGridOptions o;
        o.rows = rows;
        o.columns = columns;
        o.dropOneIn = 0;
        o.oneWayOneIn = 0;
        o.unified = false;
        return o;
    }

    void PlaceOn(CRouteWaypoint& wp, uint32_t link, double position)
    {
        qortest::PlaceOnNetworkLink(wp, m_Map, m_net, link, position);
    }

    // "h1_2+": link h1_2 travelled from its first node to its last.
    uint32_t Vertex(const std::string& directed) const
    {
        const bool forward = directed.back() == '+';
        return TEdgeGraph::Vertex(m_byName.at(directed.substr(0, directed.size() - 1)), forward);
    }
    SEdgeDirID DirId(const std::string& directed) const
    {
        const uint64 id = m_Map.Id(directed.substr(0, directed.size() - 1));
        return {uint32(id >> 32), uint32(id & 0x7FFFFFFF) | (directed.back() == '+' ? SEdgeDirID::kDirBit : 0u)};
    }
    bool VertexOf(const SEdgeDirID& id, uint32_t& vertex) const
    {
        const auto found = m_byId.find(id.GetLinkId());
        if (found == m_byId.end())
            return false;
        vertex = TEdgeGraph::Vertex(found->second, id.IsFirstToSecond());
        return true;
    }
    SEdgeDirID DirIdOf(uint32_t vertex) const
    {
        const uint64 id = m_Map.Id(m_net.links[m_graph.vertices[vertex].link].name);
        return {uint32(id >> 32), uint32(id & 0x7FFFFFFF) | (m_graph.vertices[vertex].forward ? SEdgeDirID::kDirBit : 0u)};
    }
    std::string Names(const std::vector<uint32_t>& path) const
    {
        std::string out;
        for (uint32_t v : path)
            out += m_net.links[m_graph.vertices[v].link].name + (m_graph.vertices[v].forward ? "+ " : "- ");
        return out;
    }

    roadnet::TNetwork m_net;
    TEdgeGraph m_graph;
    std::unique_ptr<RoadNetOracle> m_oracle;
    std::map<std::string, uint32_t> m_byName;
    std::map<uint64_t, uint32_t> m_byId;
};

// Settled edges made by hand in a prepared search's own table, and the handler driven directly.
class ComplexCDMHandlerTest : public ComplexCDMTest {
protected:
    // The chain of the blocked path, forward, on a 3 x 4 grid (rows 0..2 south to north):
    //
    //   row 2   o-----o--E4-o           E4 = h2_2 west, the turn into h2_1 banned when the
    //                       | E3        path came along h1_0 (E0), four links back: depth 3
    //   row 1   o-E0--o-E1--o-E2--o
    //                 Y = v0_3 north into the end of E2 (another way into E3)
    void SetUp() override
    {
        ComplexCDMTest::SetUp();
        roadnet::Grid grid(PlainGrid(3, 4));
        m_net = grid.Network();
        ASSERT_NO_FATAL_FAILURE(OpenNetwork());
        ASSERT_TRUE(m_search->InitMembers());
        m_chain = {"h1_0+", "h1_1+", "h1_2+", "v1_3+", "h2_2-"};
        SSetlEdge* prev = nullptr;
        uint32 cost = 0;
        for (const std::string& n : m_chain) {
            cost += 1000;
            prev = Reach(n, true, cost, prev);
        }
        // The other ways into the chain: v0_3 north into v1_3 (forward, from h0_2), v0_2 north
        // into h1_2's start reached by the backward side only.
        m_y = Reach("v0_3+", true, 2500, Reach("h0_2+", true, 1200, nullptr));
        Reach("v0_2+", false, 800, nullptr);
    }
    void TearDown() override
    {
        m_ext.clear();
        ComplexCDMTest::TearDown();
    }

    SSetlEdge* Reach(const std::string& directed, bool forward, uint32 cost, SSetlEdge* prev)
    {
        bool found = false;
        SSetlEdge* e = m_search->GetHashTable().FindCreate(DirId(directed), found);
        EXPECT_NE(e, nullptr);
        if (!found)
            e->m_flags = 0;
        EXPECT_TRUE(e->Update(forward, cost, prev, m_ext));
        return e;
    }
    SSetlEdge* Edge(const std::string& directed) { return m_search->GetHashTable().Find(DirId(directed)); }
    uint16 Mark(const std::string& directed)
    {
        SSetlEdge* e = Edge(directed);
        return (e->m_flags & kSetlExt) ? e->m_ext->m_cdmBlockMark : 0;
    }

    // The record on E4's link banning the turn into h2_1 after parent, depth back.
    DBReader::TLinkCdmRecord Record(uint32 depth, const std::string& parent = "h1_0")
    {
        DBReader::TLinkCdmRecord r{};
        const uint64 to = m_Map.Id("h2_1"), p = m_Map.Id(parent);
        r.unRef1 = uint32(to & 0x7FFFFFFF);
        r.unRef1Tile = uint32(to >> 32);
        r.unRef2 = uint32(p & 0x7FFFFFFF);
        r.unRef2Tile = uint32(p >> 32);
        r.unFlags = uint16(kCdmCar | kCdmFwd | kCdmComplex | depth << kCdmParentDepthShift);
        return r;
    }
    SRutDjkConnInf Blocked()
    {
        return {Edge("h2_2-"), nullptr, nullptr, DirId("h2_1-"), 0x0040};
    }
    std::vector<SQueuedEdge> Drain(bool forward)
    {
        std::vector<SQueuedEdge> out;
        SQueuedEdge e;
        while (m_search->GetPQ(forward)->Pop(e))
            out.push_back(e);
        return out;
    }
    CRoutingDjkComplexCDM& Handler() { return m_search->GetComplexCDM(); }

    std::vector<std::string> m_chain;
    SSetlEdge* m_y = nullptr;
    SSetlEdge::TExtStore m_ext;
};

// Depths 0 and 1 only block: a record, no mark, nothing queued. Depth 2 marks the expanded edge,
// depth 3 it and its predecessor and re-queues the ways into its two nearest predecessors from
// their other settled neighbours, not from their own predecessors nor from a neighbour only the
// other side reached. A later record marking an edge again wins.
TEST_F(ComplexCDMHandlerTest, RecordsMarksAndRequeuedConnectionsByDepth)
{
    struct Case {
        uint32 depth;
        std::vector<std::string> marked;
    };
    const Case cases[] = {{0, {}}, {1, {}}, {2, {"h2_2-"}}, {3, {"h2_2-", "v1_3+"}}, {4, {"h2_2-", "v1_3+", "h1_2+"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth));
        const size_t before = Handler().Records().size();
        EXPECT_TRUE(Handler().OnConnBlockedByComplexCDM(true, Record(c.depth), Blocked()));
        ASSERT_EQ(before + 1, Handler().Records().size());
        const CRoutingDjkComplexCDM::_SCpxCdm& r = Handler().Records().back();
        EXPECT_TRUE(r.m_fwd);
        EXPECT_EQ(c.depth + 1, r.m_chainLen);
        EXPECT_EQ(Edge("h2_2-"), r.m_chainEnd);
        EXPECT_EQ(Edge(m_chain[m_chain.size() - 1 - c.depth]), r.m_chainStart);
        EXPECT_EQ(DirId("h2_1-"), r.m_blockedConn.m_toId);
        EXPECT_EQ(nullptr, r.m_blockedConn.m_linkData);
        EXPECT_EQ(0x0040u, r.m_blockedConn.m_queueFlags);
        for (const std::string& n : m_chain) {
            const bool marked = std::find(c.marked.begin(), c.marked.end(), n) != c.marked.end();
            if (marked) {
                EXPECT_EQ(uint16(before + 1), Mark(n)) << n;
            } else if (c.depth < 2) {
                EXPECT_EQ(0u, Mark(n)) << n;
            }
        }
        const std::vector<SQueuedEdge> queued = Drain(true);
        EXPECT_TRUE(Drain(false).empty());
        if (c.depth < 2) {
            EXPECT_TRUE(queued.empty());
            continue;
        }
        // v0_3 into v1_3; from depth 3 on also into h1_2, whose other neighbours are its own
        // predecessor h1_1 and v0_2, which only the backward side reached (and at depth 4 h1_1's
        // neighbours v0_1 and v1_1, unsettled).
        ASSERT_EQ(1u, queued.size());
        EXPECT_EQ(m_y, queued[0].m_prev);
        EXPECT_EQ(DirId("v1_3+"), queued[0].m_id);
        EXPECT_GE(queued[0].m_cost, m_y->GetCost(true));
    }
    // The depth-4 record marked last: its mark replaced the depth-3 record's on v1_3.
    EXPECT_EQ(5u, Mark("v1_3+"));
}

// The backward side enters a link at the node where it is left in driving direction: the other
// ways into it come from the links after it there, reached by the backward side, and are asked
// for from them (not from the links at its other end, where the expanded edge itself lies).
TEST_F(ComplexCDMHandlerTest, BackwardRequeuedConnectionsComeFromTheLinksAfterTheEdge)
{
    ASSERT_TRUE(m_search->InitMembers());
    m_ext.clear();
    // Driving h1_1 -> h1_2 -> v1_3 -> h2_2, searched backward from h2_2.
    SSetlEdge* d0 = Reach("h2_2-", false, 1000, nullptr);
    SSetlEdge* d1 = Reach("v1_3+", false, 2000, d0);
    SSetlEdge* x = Reach("h1_2+", false, 3000, d1);
    SSetlEdge* expanded = Reach("h1_1+", false, 4000, x);
    // Another way on from h1_2's end (v0_3 south), and one from its start (v1_2 north).
    SSetlEdge* y = Reach("v0_3-", false, 2500, nullptr);
    Reach("v1_2+", false, 2600, nullptr);
    DBReader::TLinkCdmRecord r = Record(2, "h2_2");
    r.unFlags = uint16((r.unFlags & ~kCdmFwd) | kCdmBwd);
    const uint64 to = m_Map.Id("h1_0");
    r.unRef1 = uint32(to & 0x7FFFFFFF);
    const SRutDjkConnInf conn{expanded, nullptr, nullptr, DirId("h1_0+"), 0};
    ASSERT_TRUE(Handler().OnConnBlockedByComplexCDM(false, r, conn));
    EXPECT_EQ(1u, Mark("h1_1+"));
    EXPECT_TRUE(Drain(true).empty());
    const std::vector<SQueuedEdge> queued = Drain(false);
    ASSERT_EQ(1u, queued.size());
    EXPECT_EQ(y, queued[0].m_prev);
    EXPECT_EQ(x->m_id, queued[0].m_id);
}

// A non-improving entry into a marked edge: the chain from that edge to the expanded one is cloned
// behind the entry's predecessor with the costs from there, and the banned turn is asked for from
// the last clone. Waypoint entries, and entries from the edge's own predecessor, make none.
TEST_F(ComplexCDMHandlerTest, ANonImprovingEntryIntoAMarkedEdgeBuildsTheDetour)
{
    ASSERT_TRUE(Handler().OnConnBlockedByComplexCDM(true, Record(3), Blocked()));
    std::vector<SQueuedEdge> queued = Drain(true);
    ASSERT_EQ(1u, queued.size());
    SQueuedEdge entry = queued[0];
    SSetlEdge* e3 = Edge("v1_3+");
    const unsigned mark = Mark("v1_3+");

    SQueuedEdge waypoint = entry;
    waypoint.m_prev = nullptr;
    EXPECT_FALSE(Handler().OnResettleBlockedCDMPathLink(true, waypoint, e3, mark));
    SQueuedEdge same = entry;
    same.m_prev = Edge("h1_2+");
    EXPECT_FALSE(Handler().OnResettleBlockedCDMPathLink(true, same, e3, mark));
    EXPECT_TRUE(Handler().Clones().empty());
    EXPECT_TRUE(Drain(true).empty());

    ASSERT_TRUE(Handler().OnResettleBlockedCDMPathLink(true, entry, e3, mark));
    ASSERT_EQ(2u, Handler().Clones().size());
    const SSetlEdge* first = &Handler().Clones()[0];
    const SSetlEdge* last = &Handler().Clones()[1];
    EXPECT_EQ(DirId("v1_3+"), first->m_id);
    EXPECT_EQ(DirId("h2_2-"), last->m_id);
    EXPECT_EQ(m_y, first->GetPrev(true));
    EXPECT_EQ(first, last->GetPrev(true));
    // The blocked path's costs from the entry into v1_3 on (1000 each), after y's 2500.
    EXPECT_EQ(2500u + 1000u, first->GetCost(true));
    EXPECT_EQ(2500u + 2000u, last->GetCost(true));
    // The originals are untouched.
    EXPECT_EQ(4000u, e3->GetCost(true));
    EXPECT_EQ(Edge("h1_2+"), e3->GetPrev(true));

    queued = Drain(true);
    ASSERT_EQ(1u, queued.size());
    EXPECT_EQ(last, queued[0].m_prev);
    EXPECT_EQ(DirId("h2_1-").GetLinkId(), queued[0].m_id.GetLinkId());
    EXPECT_EQ(0x0040u, queued[0].m_flags & 0x0040u);
    EXPECT_GE(queued[0].m_cost, last->GetCost(true));

    // Clones stay where they are while more detours are appended.
    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE(Handler().OnResettleBlockedCDMPathLink(true, entry, e3, mark));
    EXPECT_EQ(first, &Handler().Clones()[0]);
    EXPECT_EQ(DirId("v1_3+"), first->m_id);
    EXPECT_EQ(m_y, first->GetPrev(true));
    EXPECT_EQ(1002u, Handler().Clones().size());
}

// Marks are 16 bits: from the 65,536th record of a search on, a record marks and queues nothing,
// so that no wrapped number names another record.
TEST_F(ComplexCDMHandlerTest, RecordsBeyondSixteenBitMarksOnlyBlock)
{
    for (uint32 i = 0; i < CRoutingDjkComplexCDM::kMaxMark; ++i)
        ASSERT_TRUE(Handler().OnConnBlockedByComplexCDM(true, Record(0), Blocked()));
    ASSERT_TRUE(Handler().OnConnBlockedByComplexCDM(true, Record(3), Blocked()));
    EXPECT_EQ(65536u, Handler().Records().size());
    for (const std::string& n : m_chain)
        EXPECT_EQ(0u, Mark(n)) << n;
    EXPECT_TRUE(Drain(true).empty());
    // A new search starts counting again.
    ASSERT_TRUE(Prepare());
    EXPECT_TRUE(Handler().Records().empty());
}

inline const SSetlEdge* SettledInvalid()
{
    return reinterpret_cast<const SSetlEdge*>(~uintptr_t(0));
}

// The whole search on small grids with plain and complex bans (depths 0 to 4, some with the period
// flag and no period, never in force; drawn on the pairs' own ways and at random) against a brute
// force: Dijkstra over the last links travelled, every drawn sequence in force removed. The
// search's path is a path of allowed connections holding no banned sequence, priced at least as
// the brute force (its records ban more: the links between a parent and the turn are any); where
// the brute force's way, allowed by the records too, is the detour of a marked edge, at the same
// cost.
class ComplexCDMModelTest : public ComplexCDMTest {
protected:
    static constexpr uint32_t kHistory = 6;   // links before the next one a depth-4 ban looks at
    static constexpr uint32_t kBits = 10;

    // The records as the map holds them, by the link a path must take last for each to bite:
    // a forward record on link L bans L into `to` when the link depth + 1 before L is the
    // parent; a backward record on L bans `to` into L when the link depth + 1 after L is the
    // parent (a plain one: to into L). Period-flagged records never hold.
    struct TBan {
        bool forward;
        uint32_t link, to, parent, depth;
        bool complex;
    };
    void IndexBans()
    {
        m_sequencesByLast.clear();
        for (const roadnet::TBannedSequence& q : m_bans)
            if (!q.periods)
                m_sequencesByLast.emplace(m_graph.vertices[q.vertices.back()].link, &q);
        m_bansByLast.clear();
        for (const roadnet::TManoeuvre& m : m_net.manoeuvres) {
            if (m.flags & roadnet::kCdmHasPeriods)
                continue;
            const bool complex = (m.flags & roadnet::kCdmComplex) != 0;
            const TBan b{(m.flags & roadnet::kCdmFwd) != 0, m.link, m.to, m.parent, m.flags >> roadnet::kCdmDepthShift,
                         complex};
            // Forward: decided when `to` is appended; backward: when L is (plain) or the parent is.
            const uint32_t last = b.forward ? b.to : (complex ? b.parent : b.link);
            m_bansByLast.emplace(last, b);
        }
    }
    // Appending next to the path's last links (oldest first) ends a drawn sequence in force.
    bool Banned(const std::vector<uint32_t>& tail, uint32_t next, std::string* which = nullptr) const
    {
        const auto range = m_sequencesByLast.equal_range(m_graph.vertices[next].link);
        for (auto it = range.first; it != range.second; ++it) {
            const std::vector<uint32_t>& v = it->second->vertices;
            if (v.size() - 1 > tail.size())
                continue;
            bool all = true;
            for (size_t k = 0; k + 1 < v.size() && all; ++k)
                all = m_graph.vertices[v[k]].link == m_graph.vertices[tail[tail.size() - (v.size() - 1) + k]].link;
            if (all) {
                if (which)
                    *which = Names(v) + (it->second->complex ? "(complex)" : "(plain)");
                return true;
            }
        }
        return false;
    }
    // Appending next completes a ban of a record: a record's links in between are any, so a
    // record bans more than its drawn sequence, and which of the pair bites depends on the side
    // that meets it.
    bool BannedByRecord(const std::vector<uint32_t>& tail, uint32_t next) const
    {
        const auto link = [&](size_t back) { return m_graph.vertices[tail[tail.size() - back]].link; };
        const auto range = m_bansByLast.equal_range(m_graph.vertices[next].link);
        for (auto it = range.first; it != range.second; ++it) {
            const TBan& b = it->second;
            if (b.forward) {
                if (tail.empty() || link(1) != b.link)
                    continue;
                if (!b.complex || (tail.size() >= b.depth + 2 && link(b.depth + 2) == b.parent))
                    return true;
            } else if (!b.complex) {
                if (!tail.empty() && link(1) == b.to)
                    return true;
            } else if (tail.size() >= b.depth + 2 && link(b.depth + 1) == b.link && link(b.depth + 2) == b.to) {
                return true;
            }
        }
        return false;
    }
    static uint64_t Key(const std::vector<uint32_t>& tail)
    {
        uint64_t k = 0;
        for (uint32_t v : tail)
            k = (k << kBits) | (v + 1);
        return k;
    }

    // The cheapest legal path from link s at ps to link d at pd; its vertices in path.
    uint64_t Brute(uint32_t s, double ps, uint32_t d, double pd, std::vector<uint32_t>& path) const
    {
        struct TState {
            uint64_t cost;
            std::vector<uint32_t> tail;
            bool operator>(const TState& o) const { return cost > o.cost; }
        };
        std::unordered_map<uint64_t, uint64_t> dist;
        std::unordered_map<uint64_t, std::vector<uint32_t>> parentTail;
        std::priority_queue<TState, std::vector<TState>, std::greater<TState>> open;
        for (bool forward : {true, false}) {
            const uint32_t v = TEdgeGraph::Vertex(s, forward);
            if (!m_graph.vertices[v].allowed)
                continue;
            TState st{m_oracle->StartCost(v, ps), {v}};
            dist[Key(st.tail)] = st.cost;
            open.push(st);
        }
        uint64_t best = RoadNetOracle::kUnreachable;
        std::vector<uint32_t> bestTail;
        while (!open.empty()) {
            TState st = open.top();
            open.pop();
            if (dist[Key(st.tail)] != st.cost || st.cost >= best)
                continue;
            const uint32_t v = st.tail.back();
            for (uint32_t e = m_graph.firstEdge[v]; e < m_graph.firstEdge[v + 1]; ++e) {
                const uint32_t w = m_graph.edges[e].to;
                if (Banned(st.tail, w))
                    continue;
                const uint64_t c = st.cost + m_oracle->EdgeCost(v, w);
                if (m_graph.vertices[w].link == d) {
                    const uint64_t total = c - m_oracle->LinkCost(w) + m_oracle->DestinationCost(w, pd);
                    if (total < best) {
                        best = total;
                        bestTail = st.tail;
                        bestTail.push_back(w);
                        path.clear();
                        // Walk the parents back to the start.
                        std::vector<uint32_t> t = st.tail;
                        path.push_back(w);
                        for (;;) {
                            path.insert(path.begin(), t.back());
                            const auto p = parentTail.find(Key(t));
                            if (p == parentTail.end())
                                break;
                            t = p->second;
                        }
                    }
                    continue;
                }
                std::vector<uint32_t> next(st.tail);
                next.push_back(w);
                if (next.size() > kHistory)
                    next.erase(next.begin());
                const uint64_t k = Key(next);
                const auto found = dist.find(k);
                if (found != dist.end() && found->second <= c)
                    continue;
                dist[k] = c;
                parentTail[k] = st.tail;
                open.push({c, next});
            }
        }
        return best;
    }

    // The search between s and d against the brute force.
    void Pair(uint32_t s, double ps, uint32_t d, double pd)
    {
        std::vector<uint32_t> legal;
        const uint64_t expected = Brute(s, ps, d, pd, legal);
        PlaceOn(m_start, s, ps);
        PlaceOn(m_dest, d, pd);
        m_collection = CRouteCollectionData();
        m_search.reset(new CRoutingDijkstra());
        ASSERT_TRUE(Prepare());
        CRoutingDijkstra& search = *m_search;
        const bool computed = search.ComputeRoute(0);
        if (!computed) {
            // Refusing a way the brute force has is allowed (the search bans more), but counted.
            ++m_refused;
            EXPECT_EQ(Error(), kRouteErrNoPath);
            return;
        }
        ASSERT_EQ(search.GetRoute(true, m_route), 0u);
        const pz::deque<SEdgeDirID>& list = search.GetPathArrayGen().GetLastLinks();
        std::vector<uint32_t> path;
        for (const SEdgeDirID& id : list) {
            uint32_t v = 0;
            ASSERT_TRUE(VertexOf(id, v));
            path.push_back(v);
        }
        ASSERT_GE(path.size(), 2u);
        ASSERT_EQ(m_graph.vertices[path.front()].link, s);
        ASSERT_EQ(m_graph.vertices[path.back()].link, d);
        uint64_t sum = m_oracle->StartCost(path.front(), ps);
        std::vector<uint32_t> tail{path.front()};
        for (size_t k = 1; k < path.size(); ++k) {
            const uint64_t w = m_oracle->EdgeCost(path[k - 1], path[k]);
            ASSERT_NE(w, RoadNetOracle::kUnreachable) << "no connection at step " << k << ": " << Names(path);
            std::string which;
            ASSERT_FALSE(Banned(tail, path[k], &which))
                << "the banned sequence " << which << " ends at step " << k << ": " << Names(path);
            sum += w;
            tail.push_back(path[k]);
            if (tail.size() > kHistory)
                tail.erase(tail.begin());
        }
        sum = sum - m_oracle->LinkCost(path.back()) + m_oracle->DestinationCost(path.back(), pd);
        ASSERT_NE(expected, RoadNetOracle::kUnreachable) << "the search found a way the brute force has not";
        EXPECT_GE(sum, expected) << "the search's path: " << Names(path) << "\nthe brute force's: " << Names(legal);
        ++m_found;
        if (sum == expected)
            ++m_equal;
        // The brute force's way, allowed by the records as well, is the detour of a record: it
        // enters an edge the record marked from another link than the search's label there,
        // follows the blocked path on to its end and takes the banned turn from there.
        bool recordsAllow = true;
        for (size_t k = 1; k < legal.size() && recordsAllow; ++k) {
            std::vector<uint32_t> t(legal.begin() + long(k > kHistory ? k - kHistory : 0), legal.begin() + long(k));
            recordsAllow = !BannedByRecord(t, legal[k]);
        }
        bool detourWay = false;
        for (size_t k = 0; recordsAllow && k < legal.size() && !detourWay; ++k) {
            const SSetlEdge* e = search.GetHashTable().Find(DirIdOf(legal[k]));
            if (!e || !(e->m_flags & kSetlExt) || !e->m_ext->m_cdmBlockMark ||
                e->m_ext->m_cdmBlockMark > search.GetComplexCDM().Records().size())
                continue;
            const CRoutingDjkComplexCDM::_SCpxCdm& r = search.GetComplexCDM().Records()[e->m_ext->m_cdmBlockMark - 1];
            const bool fwd = r.m_fwd;
            // The way into the marked edge from the side's start: the link before it forward, the
            // one after it backward.
            const long entryAt = fwd ? long(k) - 1 : long(k) + 1;
            if (entryAt < 0 || entryAt >= long(legal.size()))
                continue;
            const SSetlEdge* own = e->GetPrev(fwd);
            uint32_t ownVertex = 0;
            if (!own || SettledInvalid() == own || !VertexOf(own->m_id, ownVertex) || ownVertex == legal[size_t(entryAt)])
                continue;
            // The blocked path from the marked edge on to the expanded one, in the side's order.
            std::vector<uint32_t> chain;
            for (const SSetlEdge* c = r.m_chainEnd; c && c != SettledInvalid(); c = c->GetPrev(fwd)) {
                uint32_t v = 0;
                if (!VertexOf(c->m_id, v))
                    break;
                chain.insert(chain.begin(), v);
                if (c == e)
                    break;
            }
            uint32_t to = 0;
            if (chain.empty() || chain.front() != legal[k] || !VertexOf(r.m_blockedConn.m_toId, to))
                continue;
            bool same = true;
            for (size_t c = 0; c < chain.size() && same; ++c) {
                const long at = fwd ? long(k + c) : long(k) - long(c);
                same = at >= 0 && at < long(legal.size()) && legal[size_t(at)] == chain[c];
            }
            const long turnAt = fwd ? long(k + chain.size()) : long(k) - long(chain.size());
            detourWay = same && turnAt >= 0 && turnAt < long(legal.size()) &&
                        m_graph.vertices[legal[size_t(turnAt)]].link == m_graph.vertices[to].link;
        }
        if (detourWay) {
            ++m_detourWays;
            EXPECT_EQ(sum, expected) << "the search's path: " << Names(path) << "\nthe brute force's: " << Names(legal);
        }
        if (!search.GetComplexCDM().Clones().empty())
            ++m_detours;
    }

    void RunGrid(const roadnet::TGridOptions& options, uint32_t seed)
    {
        roadnet::Grid grid(options);
        m_net = grid.Network();
        m_graph = roadnet::BuildEdgeGraph(m_net);
        // Bans along the ways the pairs would take without them, and random ones.
        ASSERT_NO_FATAL_FAILURE(OpenNetwork());
        const uint32_t n = uint32_t(m_net.links.size());
        std::vector<uint32_t> links;
        for (uint32_t k = 0; k < 12; ++k)
            links.push_back(uint32_t((uint64_t(k) * n) / 12 + k % 3) % n);
        uint32_t draw = seed;
        const auto next = [&draw]() { return draw = draw * 1103515245u + 12345u, (draw >> 8); };
        m_bans.clear();
        for (size_t i = 0; i < links.size(); ++i)
            for (size_t j = 0; j < links.size(); ++j) {
                if (i == j)
                    continue;
                RoadNetOracle::TEnds sources, targets;
                for (bool forward : {true, false}) {
                    sources.emplace_back(TEdgeGraph::Vertex(links[i], forward), 0);
                    targets.emplace_back(TEdgeGraph::Vertex(links[j], forward), 0);
                }
                std::vector<uint32_t> best;
                if (m_oracle->Cheapest(sources, targets, &best) == RoadNetOracle::kUnreachable || best.size() < 2)
                    continue;
                roadnet::TBannedSequence b;
                const uint32_t depth = next() % 6;   // 5: a plain ban
                b.complex = depth < 5;
                const size_t length = b.complex ? depth + 3 : 2;
                if (best.size() < length)
                    continue;
                const size_t at = next() % (best.size() - length + 1);
                b.vertices.assign(best.begin() + long(at), best.begin() + long(at + length));
                b.periods = next() % 7 == 0;
                if (roadnet::AddBannedSequence(m_net, b, m_graph))
                    m_bans.push_back(b);
            }
        roadnet::TManoeuvreOptions mo;
        mo.seed = seed;
        mo.plain = 10;
        for (uint32_t& c : mo.complexPerDepth)
            c = 6;
        mo.periodsOneIn = 6;
        const std::vector<roadnet::TBannedSequence> random = roadnet::AddBannedSequences(m_net, m_graph, mo);
        m_bans.insert(m_bans.end(), random.begin(), random.end());
        ASSERT_NO_FATAL_FAILURE(OpenNetwork());
        IndexBans();
        for (size_t i = 0; i < links.size(); ++i)
            for (size_t j = 0; j < links.size(); ++j) {
                if (i == j)
                    continue;
                const double ps = 0.1 + 0.8 * double((i * 37) % 17) / 16.0;
                const double pd = 0.1 + 0.8 * double((j * 53) % 13) / 12.0;
                SCOPED_TRACE(m_net.links[links[i]].name + " at " + std::to_string(ps) + " to " +
                             m_net.links[links[j]].name + " at " + std::to_string(pd));
                Pair(links[i], ps, links[j], pd);
                if (HasFailure())
                    return;
            }
    }

    std::vector<roadnet::TBannedSequence> m_bans;
    std::unordered_multimap<uint32_t, TBan> m_bansByLast;
    std::unordered_multimap<uint32_t, const roadnet::TBannedSequence*> m_sequencesByLast;
    unsigned m_found = 0, m_equal = 0, m_refused = 0, m_detourWays = 0, m_detours = 0;
};

TEST_F(ComplexCDMModelTest, PathsHoldNoBannedSequenceAndCostNoLessThanTheBruteForce)
{
    struct Case {
        uint32_t rows, columns, seed, drop, oneWay, turns;
    };
    const Case cases[] = {{7, 7, 3, 9, 0, 0}, {6, 8, 5, 0, 9, 6}, {8, 7, 11, 12, 7, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE("grid " + std::to_string(c.rows) + " x " + std::to_string(c.columns) + ", seed " +
                     std::to_string(c.seed));
        roadnet::TGridOptions o = PlainGrid(c.rows, c.columns);
        o.seed = c.seed;
        o.dropOneIn = c.drop;
        o.oneWayOneIn = c.oneWay;
        o.minSpeed = 20;
        o.maxSpeed = 90;
        o.perDirection = true;
        o.maxTurn = c.turns;
        ASSERT_NO_FATAL_FAILURE(RunGrid(o, c.seed));
        if (HasFailure())
            return;
    }
    std::printf("pairs found %u (at the brute force's cost %u), refused %u, the detour's way %u, with detours %u\n",
                m_found, m_equal, m_refused, m_detourWays, m_detours);
    // The bans lie on the pairs' ways: detours must have been built, and taken where the brute
    // force's way is one.
    EXPECT_GT(m_detours, 0u);
    EXPECT_GT(m_detourWays, 0u);
}

} // namespace RoutingDjkComplexCDM_test
} // namespace
