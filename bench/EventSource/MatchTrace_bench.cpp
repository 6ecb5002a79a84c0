// The candidate list's whole cycle per position (first match, inflation, discards, deflation, the
// adjustments, foot points, the ranking and the best track candidate) over noisy traces of known
// drives, at 1 and 10 Hz with 5 and 15 m of noise, on a tools/RoadNet street grid and a motorway
// with ramps; the mean and largest candidate counts beside the times. The peer is the candidate
// search alone over the same positions, a lower bound of the same work: a Boost.Geometry R-tree
// of every segment queried for those within 50 m, each scored with the same ProbCalc.
#include <EventSource/MapMatching/CandidatesList.h>
#include <EventSource/MapMatching/MapDataHandler.h>

#include "support/BenchMain.h"
#include "support/MatchDrive.h"
#include "support/RoadNetGridMap.h"
#include "support/SegmentRTree.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using qortest::TFix;
using qortest::TTruthStep;

const auto kCar = esm::datatypes::ETransportMode_Car;

// A network with a drive over it and every segment in an R-tree.
struct TScene {
    qortest::RoadNetGridMap map;
    std::vector<TTruthStep> truth;
    double speed = 12;
    qorbench::SegmentRTree segments;
    bool valid = false;

    bool Finish(TTruthStep start, std::function<bool(const esm::mm::TLink&, size_t)> prefer)
    {
        for (const roadnet::TLink& l : map.net.links)
            segments.Add(*map.handler->GetRawLink(map.map.Id(l.name)));
        segments.Build();
        truth = qortest::TruthWalk(*map.handler, start, 24, 7, 12, prefer);
        return truth.size() >= 10;
    }
    ~TScene() { map.handler.reset(); }
};

// The end-to-end test's city.
TScene* MakeCity()
{
    TScene* s = new TScene;
    if (s->map.Open(qortest::CityOptions(), "city")) {
        const roadnet::TLink& l = s->map.net.links[s->map.net.links.size() / 2];
        s->valid = s->Finish({s->map.map.Id(l.name), l.oneWay != 2}, nullptr);
    }
    return s;
}

// Its motorway, left at an exit.
TScene* MakeMotorway()
{
    TScene* s = new TScene;
    roadnet::TMotorway m;
    const roadnet::TNetwork net = qortest::MotorwayNetwork(m);
    s->speed = 30;
    if (m.links.size() > 2 && s->map.OpenNetwork(net, "motorway"))
        s->valid = s->Finish({s->map.map.Id(net.links[m.links[1]].name), true}, qortest::MotorwayThenExit);
    return s;
}

std::unique_ptr<TScene> g_scenes[2];

TScene& Scene(bool city)
{
    std::unique_ptr<TScene>& s = g_scenes[city ? 0 : 1];
    if (!s)
        s.reset(city ? MakeCity() : MakeMotorway());
    return *s;
}

template <class F> void Drive(benchmark::State& state, bool city, double hz, float sigma, F f)
{
    TScene& scene = Scene(city);
    if (!scene.valid) {
        state.SkipWithError("no network");
        return;
    }
    qortest::TTraceOptions o;
    o.hz = hz;
    o.sigma = sigma;
    o.speed = scene.speed;
    const std::vector<TFix> fixes = qortest::SampleTrace(*scene.map.handler, scene.truth, o, 11);
    std::unique_ptr<qortest::MatchCycle> cycle;
    size_t index = fixes.size(), sum = 0, most = 0;
    for (auto _ : state) {
        if (index == fixes.size()) {
            state.PauseTiming();
            if (cycle)
                pz::vector<esm::mm::Candidate>().swap(cycle->list.m_candidates);
            cycle.reset(new qortest::MatchCycle(scene.map.handler.get(), kCar));
            index = 0;
            state.ResumeTiming();
        }
        const size_t n = f(*cycle, fixes, index, hz, sigma);
        ++index;
        sum += n;
        most = std::max(most, n);
    }
    if (cycle)
        pz::vector<esm::mm::Candidate>().swap(cycle->list.m_candidates);
    state.counters["cands"] = double(sum) / double(state.iterations());
    state.counters["most"] = double(most);
}

void Ours(benchmark::State& state, bool city, double hz, float sigma)
{
    Drive(state, city, hz, sigma, [](qortest::MatchCycle& c, const std::vector<TFix>& fixes, size_t i, double rate, float s) {
        c.Step(fixes[i], double(i) / rate, rate, s);
        return c.list.m_candidates.size();
    });
}

void Peer(benchmark::State& state, bool city, double hz, float sigma)
{
    TScene& scene = Scene(city);
    Drive(state, city, hz, sigma, [&scene](qortest::MatchCycle&, const std::vector<TFix>& fixes, size_t i, double, float s) {
        return scene.segments.Search(fixes[i].pos, fixes[i].course, s, 0.3f);
    });
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "rtree", "pz",
        [] {
            for (bool city : {true, false})
                for (double hz : {1.0, 10.0})
                    for (float sigma : {5.0f, 15.0f}) {
                        const std::string name = std::string("MatchTracePerPosition/") + (city ? "city" : "motorway") + "/" +
                                                 std::to_string(int(hz)) + "Hz/" + std::to_string(int(sigma)) + "m";
                        benchmark::RegisterBenchmark((name + "/rtree").c_str(), Peer, city, hz, sigma)
                            ->Unit(benchmark::kMicrosecond);
                        benchmark::RegisterBenchmark((name + "/pz").c_str(), Ours, city, hz, sigma)
                            ->Unit(benchmark::kMicrosecond);
                    }
        },
        false, [] {
            g_scenes[0].reset();
            g_scenes[1].reset();
        });
}
