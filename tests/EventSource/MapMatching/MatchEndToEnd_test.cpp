// Raw positions matched to roads from end to end through the candidate list's whole cycle: on a
// street grid and a motorway with ramps from tools/RoadNet and a hand-written town, fixes at 1 and
// 10 Hz with 5 and 15 m of noise along known link sequences, each trace's share of fixes matched
// to the true link held against the table below. Beside it the list's invariants on grids with
// one-way streets, dead ends, loops and unmatched links.
#include <EventSource/MapMatching/CandidatesList.h>

#include "RoadLayoutFixture.h"
#include "support/MatchDrive.h"
#include "support/RoadNetGridMap.h"

#include <RoadNet/Grid.h>
#include <RoadNet/Motorways.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {
namespace MatchEndToEnd_test {

using namespace esm::mm;
using esm::datatypes::ETransportMode;
using qortest::TFix;
using qortest::TTruthStep;

constexpr ETransportMode kCar = esm::datatypes::ETransportMode_Car;
constexpr ETransportMode kTruck = esm::datatypes::ETransportMode_Truck;

// The share of fixes whose best track candidate lies on the true link, and every fix's match
// (link and foot point) for the comparison of two runs.
struct TRun {
    double share = 0;
    std::vector<std::pair<uint64, std::pair<double, double>>> matches;
};

TRun Match(MapDataHandler& h, const std::vector<TFix>& fixes, double hz, float sigma)
{
    TRun run;
    if (!fixes.empty())
        qortest::PrimeCosineCache(fixes[0].pos.m_lat);
    qortest::MatchCycle cycle(&h, kCar);
    size_t hits = 0;
    for (size_t i = 0; i < fixes.size(); ++i) {
        const Candidate* best = cycle.Step(fixes[i], double(i) / hz, hz, sigma);
        if (best && best->m_footpoint.m_linkId == fixes[i].truth)
            ++hits;
        run.matches.push_back(best ? std::make_pair(best->m_footpoint.m_linkId,
                                                    std::make_pair(best->m_footpoint.m_lat, best->m_footpoint.m_lon))
                                   : std::make_pair(~uint64(0), std::make_pair(0.0, 0.0)));
    }
    run.share = fixes.empty() ? 0 : double(hits) / double(fixes.size());
    return run;
}

struct TRow {
    const char* scene;
    double hz;
    float sigma;
    // The agreed share: a change that lowers it fails.
    double floor;
};

// The shares the cycle reaches today (rounded down to a thousandth).
const TRow kTable[] = {
    {"city", 1, 5, 0.951},     {"city", 1, 15, 0.954},     {"city", 10, 5, 0.962},     {"city", 10, 15, 0.939},
    {"motorway", 1, 5, 0.984}, {"motorway", 1, 15, 0.960}, {"motorway", 10, 5, 0.975}, {"motorway", 10, 15, 0.931},
    {"town", 1, 5, 0.995},     {"town", 1, 15, 0.981},     {"town", 10, 5, 0.987},     {"town", 10, 15, 0.971},
};

// A town of two streets crossing, a one-way pair, a loop and a dead end, in metres.
std::vector<qortest::road::L> Town()
{
    using qortest::road::L;
    return {
        {"w1", 3, {{-350, 0}, {-150, 5}}, {}, {"w2", "n1"}},
        {"w2", 3, {{-150, 5}, {0, 0}}, {"w1", "n1"}, {"e1", "n2", "s1"}},
        {"e1", 3, {{0, 0}, {180, -10}, {350, 0}}, {"w2", "n2", "s1"}, {"e2"}},
        {"e2", 3, {{350, 0}, {390, 150}}, {"e1"}, {"l1", "l2"}},
        {"n1", 3, {{-150, 5}, {-150, 300}}, {"w1", "w2"}, {"n3"}},
        {"n2", 3, {{0, 0}, {0, 300}}, {"w2", "e1", "s1"}, {"n3", "n4"}, 1},
        {"n3", 3, {{-150, 300}, {0, 300}}, {"n1"}, {"n2", "n4"}},
        {"n4", 3, {{0, 300}, {200, 500}, {390, 500}}, {"n2", "n3"}, {"l1", "l2"}},
        {"s1", 3, {{0, -400}, {0, 0}}, {"s2"}, {"w2", "e1", "n2"}, 1},
        {"s2", 3, {{-200, -700}, {0, -400}}, {}, {"s1"}},
        {"l1", 3, {{390, 150}, {390, 500}}, {"e2", "l2"}, {"n4"}},
        {"l2", 3, {{390, 150}, {300, 300}, {390, 500}}, {"e2", "l1"}, {"n4"}},
    };
}

class EndToEndTest : public qortest::road::RoadTest {};

struct TScene {
    MapDataHandler* handler = nullptr;
    TTruthStep start{0, true};
    double speed = 12;
    std::function<bool(const TLink&, size_t)> prefer;
};

// The four traces of a scene: each against its rows, each run twice alike.
void CheckScene(const char* name, const TScene& s)
{
    const std::vector<TTruthStep> truth = qortest::TruthWalk(*s.handler, s.start, 24, 7, 12, s.prefer);
    ASSERT_GE(truth.size(), 10u) << name;
    for (const TRow& row : kTable) {
        if (std::string(row.scene) != name)
            continue;
        qortest::TTraceOptions o;
        o.hz = row.hz;
        o.sigma = row.sigma;
        o.speed = s.speed;
        const std::vector<TFix> fixes = qortest::SampleTrace(*s.handler, truth, o, 11);
        s.handler->Cache().Reset();
        const TRun first = Match(*s.handler, fixes, row.hz, row.sigma);
        s.handler->Cache().Reset();
        const TRun second = Match(*s.handler, fixes, row.hz, row.sigma);
        std::printf("%-9s %4.0f Hz sigma %4.1f m: %.4f of %zu fixes\n", name, row.hz, double(row.sigma), first.share,
                    fixes.size());
        EXPECT_GE(first.share, row.floor) << name << " " << row.hz << " Hz, sigma " << row.sigma;
        EXPECT_TRUE(first.matches == second.matches) << name << " " << row.hz << " Hz, sigma " << row.sigma;
    }
}

// The first link of a drive from a network's link in the middle, in a direction it allows.
TTruthStep Middle(const qortest::RoadNetGridMap& g, size_t skip = 0)
{
    const roadnet::TLink& l = g.net.links[g.net.links.size() / 2 + skip];
    return {g.map.Id(l.name), l.oneWay != 2};
}

TEST_F(EndToEndTest, CityGrid)
{
    qortest::RoadNetGridMap g;
    ASSERT_TRUE(g.Open(qortest::CityOptions(), "city"));
    TScene s;
    s.handler = g.handler.get();
    s.start = Middle(g);
    CheckScene("city", s);
}

TEST_F(EndToEndTest, MotorwayWithRamps)
{
    qortest::RoadNetGridMap g;
    roadnet::TMotorway m;
    const roadnet::TNetwork net = qortest::MotorwayNetwork(m);
    ASSERT_GT(m.links.size(), 20u);
    ASSERT_TRUE(g.OpenNetwork(net, "motorway"));
    TScene s;
    s.handler = g.handler.get();
    s.start = {g.map.Id(net.links[m.links[1]].name), true};
    s.speed = 30;
    s.prefer = qortest::MotorwayThenExit;
    CheckScene("motorway", s);
}

TEST_F(EndToEndTest, HandWrittenTown)
{
    Write(Town());
    TScene s;
    s.handler = m_handler.get();
    s.start = {Id("w1"), true};
    s.speed = 10;
    CheckScene("town", s);
}

// ---- Invariants of the list ----

// Checks the list after a cycle; returns the candidates before the cut of a further inflation.
size_t CheckInvariants(MapDataHandler& h, const CandidatesList& list, const TLatLon& pos, ETransportMode mode,
                       const std::string& where)
{
    for (const Candidate& c : list.m_candidates) {
        const TPathElement* prev = nullptr;
        for (const TPathElement& e : c.m_rawPoints) {
            const pz::shared_ptr<TLink> l = h.GetLink(e.m_pathPos.m_linkId, false);
            EXPECT_NE(l->m_roadType, qortest::kUnmatchedRoadType) << where;
            if (l->m_oneWay != 0) {
                EXPECT_EQ(e.m_pathPos.m_forward, l->m_oneWay == 1) << where << " link " << l->m_linkId;
            }
            if (prev && prev->m_pathPos.m_linkId != e.m_pathPos.m_linkId) {
                const pz::shared_ptr<TLink> p = h.GetLink(prev->m_pathPos.m_linkId, false);
                const pz::vector<uint64>& next = prev->m_pathPos.m_forward ? p->m_endLinks : p->m_startLinks;
                EXPECT_NE(std::find(next.begin(), next.end(), e.m_pathPos.m_linkId), next.end())
                    << where << " " << p->m_linkId << " -> " << e.m_pathPos.m_linkId;
            }
            prev = &e;
        }
    }
    CandidatesList grown = list;
    grown.Inflate(pos, mode, -4);
    const size_t before = grown.m_candidates.size();
    grown.DiscardExcessive();
    if (grown.m_candidates.size() > 20) {
        const double first = grown.m_candidates[0].GetTrackMatchScore();
        for (const Candidate& c : grown.m_candidates) {
            EXPECT_LE(c.GetTrackMatchScore(), first + 1e-5) << where;
        }
    }
    pz::vector<Candidate>().swap(grown.m_candidates);
    return before;
}

// Drives the cycle along a random walk and checks the invariants after every fix.
size_t DriveAndCheck(MapDataHandler& h, TTruthStep start, ETransportMode mode, double speed, uint32 seed,
                     const std::string& where)
{
    const std::vector<TTruthStep> truth = qortest::TruthWalk(h, start, 30, seed, 15);
    qortest::TTraceOptions o;
    o.hz = 1;
    o.sigma = 8;
    o.speed = speed;
    const std::vector<TFix> fixes = qortest::SampleTrace(h, truth, o, seed);
    qortest::MatchCycle cycle(&h, mode);
    size_t most = 0;
    for (size_t i = 0; i < fixes.size(); ++i) {
        cycle.Step(fixes[i], double(i), 1, 8);
        most = std::max(most, CheckInvariants(h, cycle.list, fixes[i].pos, mode, where + " fix " + std::to_string(i)));
        if (::testing::Test::HasFailure())
            break;
    }
    return most;
}

class MatchPropertyTest : public qortest::PlatformTest {};

TEST_F(MatchPropertyTest, RoadNetGridsKeepOneWaysConnectionsAndTheCap)
{
    for (uint32 seed : {3u, 5u}) {
        roadnet::TGridOptions o;
        o.rows = o.columns = 14;
        o.unified = false;
        o.seed = seed;
        o.dropOneIn = 6;
        o.oneWayOneIn = 3;
        roadnet::TNetwork net = roadnet::Grid(o).Network();
        for (size_t i = 0; i < net.links.size(); i += 9)
            net.links[i].drawType = qortest::kUnmatchedRoadType;
        qortest::RoadNetGridMap g;
        ASSERT_TRUE(g.OpenNetwork(net, "grid"));
        for (ETransportMode mode : {kCar, kTruck}) {
            TTruthStep start = Middle(g, 1);
            DriveAndCheck(*g.handler, start, mode, 12, seed, "grid " + std::to_string(seed) + " mode " + std::to_string(int(mode)));
        }
    }
}

// A lattice of 25 m blocks, some left out, some one way either way, some of the unmatched type:
// dense enough that inflation outgrows the cap.
std::vector<qortest::road::L> Lattice(uint32 seed)
{
    std::mt19937 rng(seed);
    const int n = 12;
    const double step = 25;
    struct TEdge {
        std::string name;
        int a, b;
    };
    std::vector<TEdge> edges;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            if (c + 1 < n && rng() % 8 != 0)
                edges.push_back({"h" + std::to_string(r) + "_" + std::to_string(c), r * n + c, r * n + c + 1});
            if (r + 1 < n && rng() % 8 != 0)
                edges.push_back({"v" + std::to_string(r) + "_" + std::to_string(c), r * n + c, (r + 1) * n + c});
        }
    std::vector<qortest::road::L> links;
    const auto at = [&](int node) { return std::make_pair(-150 + step * (node % n), -150 + step * (node / n)); };
    for (const TEdge& e : edges) {
        qortest::road::L l{e.name, rng() % 10 == 0 ? 27 : 3, {at(e.a), at(e.b)}, {}, {}, int(rng() % 5 == 0 ? 1 + rng() % 2 : 0)};
        for (const TEdge& o : edges) {
            if (o.name == e.name)
                continue;
            if (o.a == e.a || o.b == e.a)
                l.start.push_back(o.name);
            if (o.a == e.b || o.b == e.b)
                l.end.push_back(o.name);
        }
        links.push_back(l);
    }
    return links;
}

TEST_F(EndToEndTest, DenseLatticeKeepsOneWaysConnectionsAndTheCap)
{
    size_t most = 0;
    for (uint32 seed : {1u, 2u}) {
        const std::vector<qortest::road::L> lattice = Lattice(seed);
        Write(lattice);
        // From a usable link in the middle.
        TTruthStep start{0, true};
        for (size_t i = lattice.size() / 2; i < lattice.size() && start.link == 0; ++i)
            if (lattice[i].drawType != 27 && lattice[i].oneWay != 2)
                start = {Id(lattice[i].name.c_str()), true};
        ASSERT_NE(start.link, 0u);
        for (ETransportMode mode : {kCar, kTruck})
            most = std::max(most, DriveAndCheck(*m_handler, start, mode, 6, seed,
                                                "lattice " + std::to_string(seed) + " mode " + std::to_string(int(mode))));
    }
    // The cap was put to the test.
    EXPECT_GT(most, 20u);
}

} // namespace MatchEndToEnd_test
} // namespace
