// The lane highlighting and the lane record of the lane flow tracker on a 6-lane approach to a
// 5-arm junction, beside Boost.Graph's maximum_weighted_matching assigning the same lanes' arrows
// to the same out links with lane-and-angle weights of the same terms (a comparable assignment of
// arrows to exits, not the same rules). Reports time and heap requests per call.
#include <EventSource/LanesData.h>
#include <EventSource/MapMatching/LaneFlow.h>

#include <Platform/Math/Trig.h>

#include "support/BenchMain.h"
#include "support/CountedGlobalNew.h"
#include <support/PlatformFixture.h>

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/maximum_weighted_matching.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using esm::datatypes::ELaneDirection;
using esm::datatypes::LaneDirection;
using esm::datatypes::LanesData;
using esm::datatypes::SingleLaneData;
using esm::mm::LaneFlow;
using esm::mm::TXingOutLinkInfo;

using TGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, boost::no_property,
                                     boost::property<boost::edge_weight_t, double>>;
using TVertex = boost::graph_traits<TGraph>::vertex_descriptor;

// Sharp left, left, left+straight, straight, straight+right, right+sharp right.
const std::vector<std::vector<int>> kArrows = {{-3}, {-2}, {-2, 0}, {0}, {0, 2}, {2, 3}};

struct TScene {
    LanesData lanes;
    pz::vector<TXingOutLinkInfo> out;
};

// Made once the platform heap is up, dropped before it stops.
std::unique_ptr<TScene> g_scene;

TScene& Scene()
{
    if (!g_scene) {
        TScene* s = new TScene;
        g_scene.reset(s);
        for (const std::vector<int>& arrows : kArrows) {
            SingleLaneData lane;
            lane.m_laneTypes.push_back(esm::datatypes::ELaneType(0));
            for (int a : arrows)
                lane.m_directions.push_back(LaneDirection(ELaneDirection(a), false));
            s->lanes.m_lanes.push_back(lane);
        }
        const struct {
            float angle, from, to;
            int lanes;
            bool onRoute;
        } arms[] = {{-2.2f, 0, 10, 1, false}, {-1.3f, 10, 35, 2, false}, {0.0f, 35, 65, 3, false},
                    {1.2f, 65, 90, 2, true}, {2.3f, 90, 100, 1, false}};
        for (const auto& a : arms) {
            TXingOutLinkInfo o;
            o.m_linkId = uint64(&a - arms);
            o.m_angle = a.angle;
            o.m_rangeStart = a.from;
            o.m_rangeEnd = a.to;
            o.m_laneCount = uint8(a.lanes);
            o.m_isOnRoute = a.onRoute;
            s->out.push_back(o);
        }
    }
    return *g_scene;
}

template <class F> void Run(benchmark::State& state, F f)
{
    unsigned long long requests = 0;
    {
        qortest::ScopedHeapFaults counted(qortest::ScopedHeapFaults::CountOnly());
        // The platform heap's requests and the global new's (Boost's containers).
        const unsigned long long start = counted.Requests() + qorbench::GlobalNews();
        for (auto _ : state)
            benchmark::DoNotOptimize(f());
        requests = counted.Requests() + qorbench::GlobalNews() - start;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["heap/call"] = double(requests) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// The tracker's step over the scene: the selection in place, then a new record built from it as
// each update that publishes does.
void Ours(benchmark::State& state)
{
    std::unique_ptr<LaneFlow> flow(new LaneFlow());
    TScene& s = Scene();
    flow->m_nextXingLanes = s.lanes;
    flow->m_nextXingDist = 120.0f;
    flow->m_xingOutLinks = s.out;
    // The chosen arrows, once, so that the run shows what was timed.
    static bool shown = false;
    if (!shown) {
        shown = true;
        flow->UpdateNextXingData_LaneHighlight();
        std::printf("ours selects:");
        for (size_t i = 0; i < flow->m_nextXingLanes.m_lanes.size(); ++i) {
            for (const LaneDirection& d : flow->m_nextXingLanes.m_lanes[i].m_directions) {
                if (d.m_selected)
                    std::printf(" lane %zu arrow %d", i, int(d.m_direction));
            }
        }
        std::printf("\n");
    }
    Run(state, [&] {
        // The out links are merged in place; here nothing merges, but each call starts alike.
        std::copy(s.out.begin(), s.out.end(), flow->m_xingOutLinks.begin());
        flow->UpdateNextXingData_LaneHighlight();
        LanesData record;
        flow->BuildLaneInfo(record);
        return record.m_displayable;
    });
}

// The peer: each lane's arrow against each out link with the same angle term (67 cos^2 of the
// turn angle difference) and lane term (33 x the overlap of the lane shifted by 5 % per unit of
// the arrow with the out link's share widened by 20 / N, over the lane's width), the heaviest
// assignment of arrows to out links; the arrows matched to the route's out link are the choice.
void Peer(benchmark::State& state)
{
    std::unique_ptr<LaneFlow> flow(new LaneFlow()); // its turn angle difference only
    TScene& s = Scene();
    const size_t n = s.lanes.m_lanes.size();
    const float width = 100.0f / float(n), margin = 20.0f / float(n);
    Run(state, [&] {
        std::vector<std::pair<size_t, int>> arrows;
        for (size_t i = 0; i < n; ++i) {
            for (const LaneDirection& d : s.lanes.m_lanes[i].m_directions)
                arrows.push_back({i, int(d.m_direction)});
        }
        TGraph g(arrows.size() + s.out.size());
        for (size_t a = 0; a < arrows.size(); ++a) {
            const float start = float(arrows[a].first) * width + 5.0f * float(arrows[a].second);
            for (size_t j = 0; j < s.out.size(); ++j) {
                const TXingOutLinkInfo& o = s.out[j];
                const float x = flow->GetTurnAngleDiff(ELaneDirection(arrows[a].second), o.m_angle);
                const float k = std::max(0.0f, std::min(1.0f, pz::Trig<float>::cos(x, pz::Trig<float>::eFast)));
                const float overlap =
                    std::min(o.m_rangeEnd + margin, start + width) - std::max(o.m_rangeStart - margin, start);
                const double w = 67.0 * k * k + (overlap > 0 ? 33.0 * overlap / width : 0.0);
                if (w > 0)
                    boost::add_edge(a, arrows.size() + j, w, g);
            }
        }
        std::vector<TVertex> mate(boost::num_vertices(g));
        boost::maximum_weighted_matching(g, &mate[0]);
        int chosen = 0;
        const size_t route = arrows.size() + 3;
        for (size_t a = 0; a < arrows.size(); ++a)
            chosen += mate[a] == route ? arrows[a].second : 0;
        return chosen;
    });
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "boost", "ours",
        [] {
            benchmark::RegisterBenchmark("lane_highlight/6_lanes_5_arms/boost", Peer)->Unit(benchmark::kNanosecond);
            benchmark::RegisterBenchmark("lane_highlight/6_lanes_5_arms/ours", Ours)->Unit(benchmark::kNanosecond);
        },
        false, [] { g_scene.reset(); });
}
