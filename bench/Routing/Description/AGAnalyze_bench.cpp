// The junction analysis as the route description asks it: per junction model, AnalyzeAG on a
// fresh analysis and then every predicate of the analysis. The models are the junctions of a
// 60 x 60 street town (tools/RoadNet, levels 0..4, one-way and missing links), one per node where
// three or more links meet, the route entering by the node's first link and leaving by another;
// 10^5 models are drawn from them in a fixed random order.
// - Junctions/routing/1e5models: the analysis and every predicate per model;
// - Junctions/copy/1e5models: copying the same models (operator=), the least a description pays
//   per junction;
// - Town/routino/turns beside Town/routing/turns: routino's router (the routino package, a
//   process per route) describing the turns of routes across the same town written as .osm
//   (--output-text), per junction of its answer, beside our analysis per model.
// Times are per model (per junction for routino) in ns; the closing tables give the ratios.
//
// One run on a shared machine (3466 models): copy 211 ns, analysis and predicates 479 ns per
// model, ratio 2.27; routino 166 us per described junction (153 junctions on 4 routes), most of
// it the process and its database opened per route, ratio 0.003.
#include "support/BenchMain.h"
#include "support/RoutinoText.h"

#include <RoadNet/Grid.h>
#include <RoadNet/OsmXml.h>
#include <Routing/RDAbstractGeometry.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kDraws = 100000;

roadnet::TGridOptions TownOptions()
{
    roadnet::TGridOptions o;
    o.rows = o.columns = 60;
    o.seed = 7;
    o.levelEvery = 4;
    o.motorwaysPerMille = 20;
    return o;
}

const roadnet::Grid& Town()
{
    static const roadnet::Grid grid(TownOptions());
    return grid;
}

// Compass bearing from a to b in degrees.
double Heading(const roadnet::TPoint& a, const roadnet::TPoint& b)
{
    return std::atan2(double(b.first - a.first), double(b.second - a.second)) * 180.0 / M_PI;
}

// The point next to the node along the link.
roadnet::TPoint Beside(const roadnet::TNetwork& net, const roadnet::TLink& link, uint32_t node)
{
    if (link.from == node)
        return link.via.empty() ? net.nodes[link.to] : link.via.front();
    return link.via.empty() ? net.nodes[link.from] : link.via.back();
}

TAGBBasicLinkAttribute Attributes(const roadnet::TLink& link)
{
    static const uint32 kClassOfLevel[] = {10, 8, 6, 2, 0};
    TAGBBasicLinkAttribute a;
    const bool motorway = link.drawType == roadnet::kDrawMotorway || link.drawType == roadnet::kDrawMotorwayLink;
    a.m_eClass = IRDRouteLinkAttributes::EClass(motorway ? 0 : kClassOfLevel[std::min<uint32_t>(link.level, 4)]);
    a.m_bMultiLane = motorway || link.level >= 3;
    a.m_bMultiply = motorway;
    a.m_bRamp = link.drawType == roadnet::kDrawMotorwayLink;
    a.m_bOneWay = link.oneWay != 0;
    a.m_bFreeAccess = true;
    a.m_nSpeedLimit = uint8(std::min<uint32_t>(link.speed, 254));
    return a;
}

std::vector<std::unique_ptr<CRDAbstractGeometry>> MakeModels()
{
    const roadnet::TNetwork& net = Town().Network();
    std::vector<std::unique_ptr<CRDAbstractGeometry>> models;
    for (uint32_t node = 0; node < net.meeting.size(); ++node) {
        const std::vector<uint32_t>& meeting = net.meeting[node];
        if (meeting.size() < 3)
            continue;
        const roadnet::TLink& in = net.links[meeting[0]];
        const double entry = Heading(Beside(net, in, node), net.nodes[node]);
        const size_t out = 1 + node % (meeting.size() - 1);
        std::unique_ptr<CRDAbstractGeometry> model(new CRDAbstractGeometry());
        for (size_t i = 1; i < meeting.size(); ++i) {
            const roadnet::TLink& link = net.links[meeting[i]];
            double angle = Heading(net.nodes[node], Beside(net, link, node)) - entry;
            angle = std::fmod(angle + 720.0, 360.0);
            CRDAbstractGeometryItem* arm = new CRDAbstractGeometryItem();
            const uint8 slot = arm->GetSlot(angle, angle, double(i));
            if (i == out) {
                arm->m_shapeType = 0;
                arm->m_arrowType = 2;
                arm->m_beginSlot = 6;
                arm->m_endSlot = slot;
                arm->m_linkAttr = Attributes(in);
                arm->m_exitAttr = Attributes(link);
            } else {
                arm->m_beginSlot = slot;
                arm->m_linkAttr = Attributes(link);
                // A one-way street that may not be entered from the junction.
                arm->m_linkAttr.m_bNoEntry = link.oneWay == (link.from == node ? 2u : 1u);
                arm->m_restrictionType = arm->m_linkAttr.m_bNoEntry ? 1 : 0;
            }
            arm->m_slotAllocation = 1;
            model->m_items.push_back(arm);
        }
        models.push_back(std::move(model));
    }
    return models;
}

struct TJunctions {
    std::vector<std::unique_ptr<CRDAbstractGeometry>> models;
    std::vector<uint32_t> draws;
};

TJunctions& Junctions()
{
    static TJunctions j;
    if (!j.models.empty())
        return j;
    j.models = MakeModels();
    std::mt19937 random(11);
    std::uniform_int_distribution<uint32_t> pick(0, uint32_t(j.models.size() - 1));
    for (size_t i = 0; i < kDraws; ++i)
        j.draws.push_back(pick(random));
    return j;
}

// Every predicate of the analysis; their answers summed so that none is left out.
uint64_t AskAll(CAGAnalyzeData& d)
{
    uint64_t sum = 0;
    CAGAnalyzeData::EDirectionVariation variation = CAGAnalyzeData::eVariationNone;
    sum += d.HasGuidanceRelevantStreets() + d.HasNearbyStreets() + d.HasStraightStreet() +
           d.AllConnectedStreetsAreRestricted() + d.RouteIsPerpendicular() + d.RouteIs3Fork(variation) + variation +
           d.RouteIsCrossingIntersection() + d.RouteHasIntersectionOrManouevre() + d.RouteHasSlopeManouevre() +
           d.RouteHasBifurcationGeometry() + d.RouteHasAngularAmbiguity() + d.RouteIsTShape() +
           d.RouteIsCloserToBasicDirection() + d.RouteIsCloserOrEqualToBasicDirection() +
           d.RouteNeedsLightClarification() + d.RouteIsRealStraight() + d.RouteIsCloseToUTurn() +
           d.RouteIsProjectedTowardsRight() + d.RouteIsProjectedTowardsLeft();
    sum += d.GetRouteVariationToBasicDirection(true) + d.GetRouteVariationToBasicDirection(false) +
           d.GetDirectionSense() + uint64_t(d.GetSideRelativeToClosestConnectedStreet());
    sum += d.RouteEntersTPriority() + d.RouteLeavesTurningPriority(true) + d.RouteLeavesTurningPriority(false) +
           d.RouteCrossPriorityShifted() + d.RouteGoesToLowerClass(1) + d.RouteIsLowerClassThanConnectedStreets();
    sum += d.IsExit(false) + d.IsExit(true) + d.PassExit() + d.IsEntrance() +
           d.StreetIsDiscardable(d.m_leftAttr, int8_t(d.m_nLeftSlot));
    return sum;
}

void RunOurs(benchmark::State& state)
{
    TJunctions& j = Junctions();
    uint64_t answers = 0, analysed = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (uint32_t draw : j.draws) {
            CAGAnalyzeData d;
            analysed += j.models[draw]->AnalyzeAG(d, qor::ERouteTransportMode_Car);
            answers += AskAll(d);
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count() / double(j.draws.size()));
    }
    benchmark::DoNotOptimize(answers);
    state.counters["models"] = double(j.models.size());
    state.counters["analysed_share"] = double(analysed) / double(state.iterations() * j.draws.size());
}

void RunCopy(benchmark::State& state)
{
    TJunctions& j = Junctions();
    CRDAbstractGeometry copy;
    size_t items = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (uint32_t draw : j.draws) {
            copy = *j.models[draw];
            items += copy.GetItems().size();
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count() / double(j.draws.size()));
    }
    benchmark::DoNotOptimize(items);
    state.counters["models"] = double(j.models.size());
}

const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qor_ag_analyze_" + std::to_string(::getpid()));
    return folder;
}

// routino's database of the town; empty with the reason printed when it cannot be made.
const std::string& RoutinoDir()
{
    static std::string dir;
    static bool tried = false;
    if (tried)
        return dir;
    tried = true;
    if (std::system("command -v routino-router >/dev/null 2>&1 && command -v planetsplitter >/dev/null 2>&1") != 0) {
        std::printf("routino: skipped (routino-router or planetsplitter not installed; scripts/bootstrap adds routino)\n");
        return dir;
    }
    const std::string d = (Folder() / "routino").string();
    std::filesystem::create_directories(d);
    std::ofstream(d + "/town.osm", std::ios::binary) << roadnet::OsmXml(Town().Network());
    const std::string command = "planetsplitter --dir=" + d + " --tagging=/usr/share/routino/tagging.xml " + d +
                                "/town.osm > " + d + "/planetsplitter.log 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::printf("routino: skipped (planetsplitter failed, see %s/planetsplitter.log)\n", d.c_str());
        return dir;
    }
    dir = d;
    return dir;
}

// routino's text description of the route between two nodes: the number of junctions it
// describes (its lines but the waypoints'), or -1.
int RoutinoTurns(const std::string& dir, const roadnet::TPoint& a, const roadnet::TPoint& b)
{
    const long lines = qorbench::RoutinoTextLines(dir, a, b);
    return lines > 2 ? int(lines - 2) : -1;
}

void RunRoutino(benchmark::State& state)
{
    const std::string& dir = RoutinoDir();
    if (dir.empty()) {
        state.SkipWithError("routino not available");
        return;
    }
    const roadnet::Grid& town = Town();
    const roadnet::TNetwork& net = town.Network();
    const uint32_t n = town.Options().rows;
    // Corner to corner, and across the middle both ways.
    const std::pair<uint32_t, uint32_t> routes[] = {{town.Node(1, 1), town.Node(n - 2, n - 2)},
                                                    {town.Node(n - 2, 1), town.Node(1, n - 2)},
                                                    {town.Node(n / 2, 1), town.Node(n / 2, n - 2)},
                                                    {town.Node(1, n / 2), town.Node(n - 2, n / 2)}};
    double junctions = 0;
    uint32_t failed = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        int described = 0;
        for (const auto& r : routes) {
            const int turns = RoutinoTurns(dir, net.nodes[r.first], net.nodes[r.second]);
            failed += turns < 0;
            described += std::max(0, turns);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        junctions = described;
        if (described == 0) {
            state.SkipWithError("routino described no junction");
            return;
        }
        state.SetIterationTime(seconds / double(described));
    }
    state.counters["junctions"] = junctions;
    state.counters["failed"] = failed;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "copy,routino", "routing",
        [] {
            // An iteration is a pass over all draws (or all routes); its time is set per model.
            const auto passes = [](benchmark::internal::Benchmark* b, int n) {
                b->UseManualTime()->Unit(benchmark::kNanosecond)->Iterations(n);
            };
            passes(benchmark::RegisterBenchmark("Junctions/copy/1e5models", RunCopy), 5);
            passes(benchmark::RegisterBenchmark("Junctions/routing/1e5models", RunOurs), 5);
            passes(benchmark::RegisterBenchmark("Town/routino/turns", RunRoutino), 3);
            passes(benchmark::RegisterBenchmark("Town/routing/turns", RunOurs), 5);
        },
        false,
        [] {
            Junctions().models.clear();
            std::filesystem::remove_all(Folder());
        });
}
