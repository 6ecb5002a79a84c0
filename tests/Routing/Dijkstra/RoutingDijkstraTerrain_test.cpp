// A walking search over a road network with elevation profiles, written into a map with terrain
// profiles: the route's cost is the sum of the evaluator's prices of the records the map gives
// back, samples included, and the samples do change it.
#include <DBReader/LinkRoutingData.h>
#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>
#include <RoadNet/Terrain.h>
#include <Routing/Dijkstra/RoutingDijkstra.h>

#include "support/DijkstraTestSupport.h"
#include "support/RoadNetWaypoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace RoutingDijkstraTerrain_test {

// A record of the map with room for its samples.
struct TMapRecord {
    std::unique_ptr<DBReader::TLinkRoutingData> r;
    std::vector<float> samples;
};

class TerrainSearchTest : public qortest::DijkstraTest {
protected:
    void OpenNetwork()
    {
        m_search.reset();
        m_pTools.reset();
        m_Map.Close();
        std::string error;
        const std::string json = roadnet::RoutingDescription(m_net, error);
        ASSERT_FALSE(json.empty()) << error;
        ASSERT_TRUE(m_Map.OpenJson(json)) << m_Map.Error();
        m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_Map.Reader());
        ASSERT_TRUE(m_pTools);
    }
    TMapRecord& Record(uint64 id)
    {
        TMapRecord& m = m_records[id];
        if (!m.r) {
            m.r = qortest::FilledRouting();
            m.samples.assign(104, 0.0f);
            m.r->pElvSamples = m.samples.data();
            EXPECT_TRUE(m_pTools->ReadLinkRouteData(m.r.get(), int64(id)));
        }
        return m;
    }
    // The entry of a record at one end that names the link other.
    static const DBReader::TLinkConnectedLinks* Entry(const DBReader::TLinkRoutingData& r, bool atEnd, uint64 other)
    {
        const uint32_t begin = atEnd ? r.nbConnStartCount : 0;
        const uint32_t end = atEnd ? r.nbConnStartCount + r.nbConnEndCount : r.nbConnStartCount;
        for (uint32_t k = begin; k < end; ++k)
            if ((uint64(r.arrConnections[k].unTileId) << 32 | r.arrConnections[k].unOffset) == other)
                return &r.arrConnections[k];
        return nullptr;
    }
    // The path's cost priced by the search's evaluator on the map's records, the start and the
    // destination whole or nothing (positions 0 and 1); flat: the samples left out.
    uint64_t Priced(const pz::deque<SEdgeDirID>& path, bool flat)
    {
        const CRoutingLinkEval& eval = *m_search->GetLinkEval();
        ICostListener listener;
        const auto cost = [&](const SEdgeDirID& id) {
            DBReader::TLinkRoutingData& r = *Record(id.GetLinkId()).r;
            const uint16 count = r.unElvSampleCount;
            if (flat)
                r.unElvSampleCount = 0;
            const uint64_t c = eval.GetLinkCost(r, id.IsFirstToSecond(), true, listener);
            r.unElvSampleCount = count;
            return c;
        };
        // Start at position 0: the whole link forward, nothing backward; the destination at
        // position 1 likewise.
        uint64_t sum = path.front().IsFirstToSecond() ? cost(path.front()) : 0;
        for (size_t k = 1; k < path.size(); ++k) {
            const SEdgeDirID& a = path[k - 1];
            const SEdgeDirID& b = path[k];
            const DBReader::TLinkConnectedLinks* out = Entry(*Record(a.GetLinkId()).r, a.IsFirstToSecond(), b.GetLinkId());
            const DBReader::TLinkConnectedLinks* in = Entry(*Record(b.GetLinkId()).r, !b.IsFirstToSecond(), a.GetLinkId());
            EXPECT_TRUE(out && in) << "no connection at step " << k;
            if (!out || !in)
                return 0;
            sum += uint64_t(eval.GetConnectionPenalty_ConnectToLink(true, *out)) +
                   eval.GetConnectionPenalty_ConnectFromLink(true, *in, false, false) + cost(b);
        }
        sum -= cost(path.back());
        return sum + (path.back().IsFirstToSecond() ? cost(path.back()) : 0);
    }

    roadnet::TNetwork m_net;
    std::map<uint64, TMapRecord> m_records;
};

TEST_F(TerrainSearchTest, AWalkCostsTheEvaluatorsSumOverTheMapsSamples)
{
    roadnet::TGridOptions o;
    o.rows = 5;
    o.columns = 6;
    o.dropOneIn = 0;
    o.oneWayOneIn = 0;
    o.unified = false;
    const struct {
        uint32_t seed, step, height;
    } cases[] = {{1, 40, 60}, {2, 25, 120}, {3, 100, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        o.seed = c.seed;
        m_net = roadnet::Grid(o).Network();
        roadnet::TTerrainOptions terrain;
        terrain.seed = c.seed;
        terrain.stepM = c.step;
        terrain.maxHeightM = c.height;
        terrain.noiseM = 3;
        roadnet::AddTerrain(m_net, terrain);
        m_records.clear();
        ASSERT_NO_FATAL_FAILURE(OpenNetwork());
        m_prefs.mode = 2;
        m_prefs.costWithElevation = true;
        qortest::PlaceOnNetworkLink(m_start, m_Map, m_net, 0, 0.0);
        qortest::PlaceOnNetworkLink(m_dest, m_Map, m_net, uint32_t(m_net.links.size() - 1), 1.0);
        m_collection = CRouteCollectionData();
        m_search.reset(new CRoutingDijkstra());
        ASSERT_TRUE(Prepare());
        ASSERT_TRUE(m_search->ComputeRoute(0)) << "error " << Error();
        ASSERT_EQ(m_search->GetRoute(true, m_route), 0u);
        const CRoutingPathArrayGen& gen = m_search->GetPathArrayGen();
        const pz::deque<SEdgeDirID>& path = gen.GetLastLinks();
        ASSERT_GE(path.size(), 2u);
        bool sampled = false;
        for (const SEdgeDirID& id : path)
            sampled = sampled || Record(id.GetLinkId()).r->unElvSampleCount > 2;
        EXPECT_TRUE(sampled);
        EXPECT_EQ(gen.GetLastCost(), Priced(path, false));
        EXPECT_NE(gen.GetLastCost(), Priced(path, true));
        m_route.ReleaseRouteCalculationData();
    }
}

} // namespace RoutingDijkstraTerrain_test
} // namespace
