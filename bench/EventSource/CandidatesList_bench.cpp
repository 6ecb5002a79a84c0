// The candidate list's cycle per position: one full UpdateCandidates (discards, deflation, the
// adjustment terms, foot points and probabilities), UpdateAllFootpointInfo, SortMatchCandidates
// and GetBestTrackCandidate, with 1, 5 and 20 candidates along a street of a tools/RoadNet city
// grid (15 m/s, a position every 10 m, 200 m links) and along a motorway (30 m/s, every 30 m,
// 400 m links); the candidates run side by side 1.5 m apart over three links, as inflation keeps
// them, and are seeded anew (untimed) once the drive has covered half of them. The peer
// is the candidate search alone, a lower bound of the same work: a Boost.Geometry R-tree of every
// segment of the network queried for the segments within 50 m of each position, each scored with
// the same ProbCalc. Heap requests per position are counted beside the times.
#include <EventSource/MapMatching/CandidatesList.h>
#include <EventSource/MapMatching/MapDataHandler.h>
#include <EventSource/MapMatching/MapMatching.h>
#include <EventSource/MapMatching/MatchGeometry.h>

#include "support/BenchMain.h"
#include "support/HeapRequests.h"
#include "support/RoadNetGridMap.h"
#include "support/RouteObjectBuilder.h"
#include "support/SegmentRTree.h"

#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using esm::mm::Candidate;
using esm::mm::CandidatesList;
using esm::mm::MatchState;
using esm::mm::RawState;
using esm::mm::TLatLon;
using esm::mm::TLatLonEx;
using esm::mm::TLink;
using qortest::RouteObjectBuilder;

constexpr int kPathLinks = 3;
constexpr double kLaneM = 1.5;
const auto kCar = esm::datatypes::ETransportMode_Car;

struct TPosition {
    TLatLon pos;
    float course;
};

// A network: its handler, the chains of links the drives follow, and every segment in an R-tree.
struct TScene {
    pz::shared_ptr<esm::mm::MapDataHandler> handler;
    std::vector<std::vector<uint64>> chains;
    float speed = 0, step = 0;
    // Metres driven on each chain: the first half, so that the road ahead never runs out.
    double drive = 0;
    qorbench::SegmentRTree segments;
    bool valid = false;
};

// A 40 x 40 street grid without gaps or one-way streets; the drives follow its rows eastwards.
struct TCity : TScene {
    TCity()
    {
        roadnet::TGridOptions o;
        o.rows = o.columns = 40;
        o.unified = false;
        o.dropOneIn = 0;
        o.oneWayOneIn = 0;
        if (!grid.Open(o, "city"))
            return;
        handler = grid.handler;
        for (const roadnet::TLink& l : grid.net.links)
            segments.Add(*handler->GetLink(grid.map.Id(l.name), false));
        segments.Build();
        for (int row = 5; row < 35; row += 3)
            for (int c = 2; c + kPathLinks < 38; c += kPathLinks) {
                std::vector<uint64> chain;
                for (int k = 0; k < kPathLinks; ++k)
                    chain.push_back(grid.map.Id("h" + std::to_string(row) + "_" + std::to_string(c + k)));
                chains.push_back(chain);
            }
        speed = 15, step = 10, drive = 300;
        valid = true;
    }
    ~TCity() { handler.reset(); }
    qortest::RoadNetGridMap grid;
};

// 60 links of 400 m due east with a bend point each, road type 0, held in a handler's cache.
struct TMotorway : TScene {
    TMotorway()
    {
        handler = esm::mm::MapDataHandler::BuildMapDataHandler(pz::shared_ptr<CDBTools>());
        std::vector<uint64> all;
        for (int i = 0; i < 60; ++i) {
            pz::shared_ptr<TLink> l = pz::make_shared<TLink>();
            l->m_linkId = 5000 + uint64(i);
            l->m_roadType = 0;
            const double e = 400.0 * i;
            l->m_points.push_back(RouteObjectBuilder::Deg(e, 0));
            l->m_points.push_back(RouteObjectBuilder::Deg(e + 200, 4 * std::sin(i)));
            l->m_points.push_back(RouteObjectBuilder::Deg(e + 400, 0));
            handler->Cache().AddLink(l);
            segments.Add(*l);
            all.push_back(l->m_linkId);
        }
        segments.Build();
        for (size_t s = 0; s + kPathLinks <= all.size(); s += kPathLinks)
            chains.emplace_back(all.begin() + long(s), all.begin() + long(s + kPathLinks));
        speed = 30, step = 30, drive = 600;
        valid = true;
    }
    ~TMotorway() { handler.reset(); }
};

TCity* g_city = nullptr;
TMotorway* g_motorway = nullptr;

TScene& Scene(bool city)
{
    if (city) {
        if (!g_city)
            g_city = new TCity;
        return *g_city;
    }
    if (!g_motorway)
        g_motorway = new TMotorway;
    return *g_motorway;
}

// The chain's raw path, the candidates side by side on it, and the positions of the drive.
struct TDrive {
    TDrive(TScene& s, int count) : scene(s), candidates(count)
    {
        list.SetMapDataHandler(s.handler.get());
        constants = esm::mm::MapMatching::BuildProfileConstants(kCar);
    }
    // The next chain: fresh candidates and the positions along its first half.
    void Seed()
    {
        const std::vector<uint64>& chain = scene.chains[chainIndex++ % scene.chains.size()];
        Candidate base;
        for (uint64 id : chain) {
            Candidate one(scene.handler->GetLink(id, true), true);
            for (const esm::mm::TPathElement& e : one.m_rawPoints)
                base.m_rawPoints.push_back(e);
        }
        base.Smooth(true);
        positions.clear();
        double along = 0, at = 25;
        for (size_t i = 0; i + 1 < base.m_spline.size() && at < scene.drive; ++i) {
            const TLatLon &a = base.m_spline[i], &b = base.m_spline[i + 1];
            const double len = a.DistanceTo(b);
            for (; at < along + len && at < scene.drive; at += scene.step) {
                const double t = (at - along) / len;
                // A metre or two beside the road, as fixes are.
                const double side = 1.5 * std::sin(at / 37.0) / TLatLon::kEarthRadius;
                positions.push_back({TLatLon(a.m_lat + (b.m_lat - a.m_lat) * t + side, a.m_lon + (b.m_lon - a.m_lon) * t),
                                     a.CourseTo(b)});
            }
            along += len;
        }
        list.m_candidates.clear();
        for (int k = 0; k < candidates; ++k) {
            Candidate c = base;
            const double shift = (k - (candidates - 1) / 2.0) * kLaneM / TLatLon::kEarthRadius;
            for (esm::mm::TPathElement& e : c.m_rawPoints)
                e.m_pathPos.m_lat += shift;
            c.m_spline.clear();
            c.Smooth(true);
            c.m_footpoint = c.m_spline[0];
            c.m_footCourse = positions.empty() ? 0.0f : positions[0].course;
            list.m_candidates.push_back(c);
        }
        // Scored at the first position, as the first match leaves them.
        if (!positions.empty())
            list.UpdateAllFootpointInfo(Raw(positions[0]));
        index = 1;
    }
    bool Done() const { return index >= positions.size(); }
    RawState Raw(const TPosition& p) const
    {
        RawState raw;
        raw.m_pos = p.pos;
        raw.m_horizontalAccuracy = 5;
        raw.m_speed = scene.speed;
        raw.m_course = p.course;
        raw.m_courseAccuracy = 0.2f;
        raw.m_dt = 1;
        raw.m_provider = esm::datatypes::LP_Provider1;
        return raw;
    }
    // Ours: the cycle of one position.
    size_t Cycle()
    {
        const RawState raw = Raw(positions[index++]);
        MatchState match;
        match.m_linkId = list.m_candidates.empty() ? ~uint64(0) : list.m_candidates[0].m_footpoint.m_linkId;
        list.UpdateCandidates(raw, match, kCar, constants, false, true);
        list.UpdateAllFootpointInfo(raw);
        list.SortMatchCandidates();
        if (!list.m_candidates.empty())
            list.GetBestTrackCandidate(raw.m_pos);
        return list.m_candidates.size();
    }
    // The peer: the segments within 50 m from the R-tree, scored.
    size_t Search()
    {
        const TPosition& p = positions[index++];
        return scene.segments.Search(p.pos, p.course, 5.0f, 0.2f);
    }

    TScene& scene;
    int candidates;
    CandidatesList list;
    pz::shared_ptr<esm::mm::IMatchConstants> constants;
    std::vector<TPosition> positions;
    size_t index = 0;
    size_t chainIndex = 0;
};

template <class F> void Drive(benchmark::State& state, bool city, F f)
{
    TScene& scene = Scene(city);
    if (!scene.valid) {
        state.SkipWithError("no network");
        return;
    }
    TDrive drive(scene, int(state.range(0)));
    drive.Seed();
    size_t sum = 0;
    qortest::HeapRequests heap;
    const unsigned long long before = heap.Count();
    unsigned long long untimed = 0;
    for (auto _ : state) {
        if (drive.Done()) {
            state.PauseTiming();
            const unsigned long long s = heap.Count();
            drive.Seed();
            untimed += heap.Count() - s;
            state.ResumeTiming();
        }
        sum += f(drive);
    }
    benchmark::DoNotOptimize(sum);
    const double n = double(state.iterations());
    state.counters["allocs"] = double(heap.Count() - before - untimed) / n;
    state.counters["kept"] = double(sum) / n;
}

void Ours(benchmark::State& state, bool city)
{
    Drive(state, city, [](TDrive& d) { return d.Cycle(); });
}

void Peer(benchmark::State& state, bool city)
{
    Drive(state, city, [](TDrive& d) { return d.Search(); });
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "rtree", "pz",
        [] {
        for (bool city : {true, false}) {
            const std::string where = city ? "city" : "motorway";
            for (int n : {1, 5, 20}) {
                const std::string name = "CandidateCyclePerPosition/" + where;
                benchmark::RegisterBenchmark((name + "/rtree").c_str(), Peer, city)
                    ->Arg(n)
                    ->Unit(benchmark::kMicrosecond);
                benchmark::RegisterBenchmark((name + "/pz").c_str(), Ours, city)->Arg(n)->Unit(benchmark::kMicrosecond);
            }
        }
        },
        false,
        [] {
            delete g_city;
            delete g_motorway;
            g_city = nullptr;
            g_motorway = nullptr;
        });
}
