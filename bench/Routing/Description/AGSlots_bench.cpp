// The intersection model per junction over small golden junctions (a T both ways, a Y, a motorway
// exit and entrance, a crossing straight on and to the left, two crossings of a divided road 10 m
// apart that form one junction), written as a map (tools/RoadNet) and as .osm for routino. The
// builder's Build over one route per junction records the inputs of every intersection call; the
// runs replay them:
// - Golden/routing/1e4: per junction, the intersection model (street arms, route arm, analysis
//   and slot adjustment) and the slot adjustment that the route description repeats on its copy,
//   the manoeuvre descriptor copied afresh each time (the merge edits it); every junction 10^4
//   times per pass;
// - Golden/analysis/1e4: AnalyzeAG alone on the finished models, the least a junction costs the
//   description (a floor, not a peer);
// - Golden/routino/turns beside Golden/routing/turns: routino's router (the routino package, a
//   process per route) describing each junction's route with its turn instructions
//   (--output-text), per junction of its answer, beside our model per junction.
// Times are per junction in us; the closing tables give the ratios.
//
// One run on a shared machine (10 intersection calls from the 8 routes): the analysis alone
// 0.17 us, the model with the repeated adjustment 1.05 us per junction, ratio 6.2; routino
// 2.3 ms per junction of its answers (8 junctions, most of it the process and its database
// opened per route), ratio 0.0005.
#include "support/BenchMain.h"
#include "support/RouteSearchBench.h"

#include <DBTools/DBTools.h>
#include <RoadNet/Network.h>
#include <RoadNet/OsmXml.h>
#include <RoadNet/RoutingDescription.h>
#include <Routing/Description/LinkDD.h>
#include <Routing/Description/RouteAbstractGeometryBuilder.h>
#include <Routing/Description/RouteDescriptionAGAnalyze.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RouteWaypointData.h>
#include <Routing/RDAbstractGeometry.h>

#include "support/RoutingMapTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRepeats = 10000;
// Map units per metre, and the junctions' origin inside tile (4000, 2000) of level 12.
constexpr double kUnitsPerMetre = 28.8;
constexpr int64_t kTileSide = 46880;
constexpr int64_t kOriginX = -576000000 + 4000 * kTileSide + 400 * 29;
constexpr int64_t kOriginY = -288000000 + 2000 * kTileSide + 500 * 29;

struct TGoldenLink {
    const char* name;
    double x0, y0, x1, y1; // metres
    uint32_t oneWay, drawType;
};

// The junctions of the builder's tests; one-way links run first point to last.
const TGoldenLink kLinks[] = {
    {"tWest", -100, 0, 0, 0, 0, 3},         {"tEast", 0, 0, 100, 0, 0, 3},
    {"tStem", 0, -80, 0, 0, 0, 3},          {"yStem", 0, -400, 0, -300, 0, 3},
    {"yLeft", 0, -300, -50, -213, 0, 3},    {"yRight", 0, -300, 50, -213, 0, 3},
    {"xIn", -200, 300, 0, 300, 1, 0},       {"xOut", 0, 300, 200, 300, 1, 0},
    {"xRamp", 0, 300, 100, 258, 1, 8},      {"eWest", -200, 600, 0, 600, 1, 0},
    {"eRamp", -100, 558, 0, 600, 1, 8},     {"eService", 0, 600, 60, 500, 0, 3},
    {"eEast", 0, 600, 200, 600, 1, 0},      {"eFar", 200, 600, 400, 600, 1, 0},
    {"eSide", 200, 600, 260, 500, 0, 3},    {"cSouth", 500, -100, 500, 0, 0, 3},
    {"cNorth", 500, 0, 500, 100, 0, 3},     {"cEast", 500, 0, 600, 0, 0, 3},
    {"cWest", 500, 0, 400, 0, 0, 3},        {"dSouth", 1000, -100, 1000, 0, 0, 3},
    {"dMid", 1000, 0, 1000, 10, 0, 3},      {"dNorth", 1000, 10, 1000, 100, 0, 3},
    {"dEastbound1", 900, 0, 1000, 0, 1, 3}, {"dEastbound2", 1000, 0, 1100, 0, 1, 3},
    {"dWestbound1", 1100, 10, 1000, 10, 1, 3}, {"dWestbound2", 1000, 10, 900, 10, 1, 3},
};

const std::vector<std::vector<const char*>> kRoutes = {
    {"tStem", "tEast"}, {"tWest", "tEast"}, {"yStem", "yRight"},          {"xIn", "xRamp"},
    {"eRamp", "eEast", "eFar"}, {"cSouth", "cNorth"}, {"cSouth", "cWest"}, {"dSouth", "dMid", "dNorth"},
};

roadnet::TPoint Point(double x, double y)
{
    return {kOriginX + std::llround(x * kUnitsPerMetre), kOriginY + std::llround(y * kUnitsPerMetre)};
}

roadnet::TNetwork GoldenNetwork()
{
    roadnet::TNetwork net;
    std::map<roadnet::TPoint, uint32_t> nodes;
    const auto node = [&](const roadnet::TPoint& p) {
        const auto found = nodes.find(p);
        if (found != nodes.end())
            return found->second;
        net.nodes.push_back(p);
        return nodes[p] = uint32_t(net.nodes.size() - 1);
    };
    for (const TGoldenLink& g : kLinks) {
        roadnet::TLink l;
        l.name = g.name;
        l.from = node(Point(g.x0, g.y0));
        l.to = node(Point(g.x1, g.y1));
        l.length = uint32_t(std::lround(std::hypot(g.x1 - g.x0, g.y1 - g.y0)));
        l.oneWay = g.oneWay;
        l.drawType = g.drawType;
        net.links.push_back(l);
    }
    net.IndexMeetings();
    return net;
}

// One intersection call as Build made it, with its own copies of the descriptors.
struct TCall {
    TAGBLinkAttribute previous, current, next;
    std::unique_ptr<TManoeuvreDescriptor> previousDescriptor, descriptor;
    bool merge = false;
    std::unique_ptr<CRDAbstractGeometry> finished;
};

class TRecordingBuilder : public CAGBuilder {
public:
    using CAGBuilder::CAGBuilder;

    bool GetAGForIntersections(CRDAbstractGeometry* model, const TAGBLinkAttribute& previous,
                               const TAGBLinkAttribute& current, const TAGBLinkAttribute& next, bool& merge) override
    {
        auto call = std::make_unique<TCall>();
        call->previous = previous;
        call->current = current;
        call->next = next;
        call->merge = merge;
        if (previous.m_pManoeuvreDescriptor) {
            call->previousDescriptor = std::make_unique<TManoeuvreDescriptor>(*previous.m_pManoeuvreDescriptor);
            call->previous.m_pManoeuvreDescriptor = call->previousDescriptor.get();
        }
        if (current.m_pManoeuvreDescriptor)
            call->descriptor = std::make_unique<TManoeuvreDescriptor>(*current.m_pManoeuvreDescriptor);
        const bool made = CAGBuilder::GetAGForIntersections(model, previous, current, next, merge);
        call->finished = std::make_unique<CRDAbstractGeometry>(*model);
        if (call->descriptor)
            calls.push_back(std::move(call));
        return made;
    }

    std::vector<std::unique_ptr<TCall>> calls;
};

struct TGolden {
    TGolden()
    {
        net = GoldenNetwork();
        std::string error;
        const std::string json = roadnet::RoutingDescription(net, error);
        if (json.empty() || !map.OpenJson(json)) {
            std::fprintf(stderr, "golden junctions: %s\n", json.empty() ? error.c_str() : map.Error().c_str());
            return;
        }
        tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, map.Reader());
        if (!tools)
            return;
        preferences.m_transportMode = qor::ERouteTransportMode_Car;
        linkDD = std::make_unique<CLinkDD>(*tools, 50);
        std::map<std::string, uint32_t> byName;
        for (uint32_t i = 0; i < net.links.size(); ++i)
            byName[net.links[i].name] = i;
        for (const std::vector<const char*>& names : kRoutes) {
            pz::shared_ptr<CBaseRoute> route = pz::make_shared<CBaseRoute>();
            pz::shared_ptr<CRouteWaypointData> wps = pz::make_shared<CRouteWaypointData>();
            for (size_t i = 0; i < names.size(); ++i) {
                CRCLink* link = new CRCLink;
                link->m_uuid = map.Id(names[i]);
                link->m_nLengthM = net.links[byName[names[i]]].length;
                if (i == 0 || i + 1 == names.size()) {
                    pz::shared_ptr<IRouteWaypoint> wp = IRouteWaypoint::Produce(0);
                    wp->SetLinkUUID(link->m_uuid);
                    link->m_nWaypointIndex = uint16(wps->GetWaypoints().size());
                    wps->GetWaypoints().push_back(wp);
                }
                route->GetRCData()->m_links.push_back(link);
            }
            TRecordingBuilder builder(tools.get(), route.get(), &preferences, wps.get(), nullptr, linkDD.get());
            if (!builder.Build()) {
                std::fprintf(stderr, "golden junctions: Build failed on the route from %s\n", names.front());
                return;
            }
            for (auto& call : builder.calls)
                calls.push_back(std::move(call));
            for (IRCLink* l : route->GetRCData()->m_links)
                static_cast<CRCLink*>(l)->ReleaseAbstractGeometry(false);
            const roadnet::TLink& first = net.links[byName[names.front()]];
            const roadnet::TLink& last = net.links[byName[names.back()]];
            char args[160];
            std::snprintf(args, sizeof args, " --lat1=%.7f --lon1=%.7f --lat2=%.7f --lon2=%.7f",
                          double(net.nodes[first.from].second) / 3.2e6, double(net.nodes[first.from].first) / 3.2e6,
                          double(net.nodes[last.to].second) / 3.2e6, double(net.nodes[last.to].first) / 3.2e6);
            routinoArgs.push_back(args);
        }
        builder = std::make_unique<CAGBuilder>(tools.get(), nullptr, &preferences, nullptr, nullptr, linkDD.get());
        dir = (std::filesystem::temp_directory_path() / ("qor_ag_slots_" + std::to_string(::getpid()))).string();
        // Nothing pruned: each junction is a piece of its own, smaller than those routino drops.
        const std::string why = qorbench::RoutinoDatabase(net, dir, false);
        routino = why.empty();
        if (!routino)
            std::printf("routino: skipped (%s)\n", why.c_str());
    }
    ~TGolden()
    {
        builder.reset();
        calls.clear();
        linkDD.reset();
        tools.reset();
        map.Close();
        if (!dir.empty())
            std::filesystem::remove_all(dir);
    }

    roadnet::TNetwork net;
    qortest::RoutingMapTree map;
    pz::shared_ptr<CDBTools> tools;
    CRoutePreferencesData preferences{nullptr};
    std::unique_ptr<CLinkDD> linkDD;
    std::vector<std::unique_ptr<TCall>> calls;
    std::unique_ptr<CAGBuilder> builder;
    std::vector<std::string> routinoArgs;
    std::string dir;
    bool routino = false;
};

TGolden* gGolden = nullptr;

TGolden* Golden()
{
    if (!gGolden)
        gGolden = new TGolden();
    return gGolden->calls.empty() ? nullptr : gGolden;
}

void RunOurs(benchmark::State& state)
{
    TGolden* g = Golden();
    if (!g) {
        state.SkipWithError("no golden junctions");
        return;
    }
    TManoeuvreDescriptor descriptor;
    size_t arms = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int r = 0; r < kRepeats; ++r) {
            for (const std::unique_ptr<TCall>& call : g->calls) {
                descriptor = *call->descriptor;
                TAGBLinkAttribute current = call->current;
                current.m_pManoeuvreDescriptor = &descriptor;
                bool merge = call->merge;
                CRDAbstractGeometry model;
                g->builder->GetAGForIntersections(&model, call->previous, current, call->next, merge);
                g->builder->AdjustAGSlots(model, false);
                arms += model.m_items.size();
            }
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(seconds / double(kRepeats * g->calls.size()));
    }
    benchmark::DoNotOptimize(arms);
    state.counters["junctions"] = double(g->calls.size());
}

void RunAnalysis(benchmark::State& state)
{
    TGolden* g = Golden();
    if (!g) {
        state.SkipWithError("no golden junctions");
        return;
    }
    CAGAnalyzeData data;
    size_t routed = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int r = 0; r < kRepeats; ++r)
            for (const std::unique_ptr<TCall>& call : g->calls)
                routed += call->finished->AnalyzeAG(data, qor::ERouteTransportMode_Car);
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(seconds / double(kRepeats * g->calls.size()));
    }
    benchmark::DoNotOptimize(routed);
    state.counters["junctions"] = double(g->calls.size());
}

// routino's junctions in the text answer for one route (its lines but the waypoints'; a merge onto
// the motorway has none), or -1 when it gives no answer.
int RoutinoTurns(const std::string& dir, const std::string& args)
{
    const std::string command = "routino-router --dir=" + dir +
                                " --profile=motorcar --quickest --quiet --output-text --output-stdout" + args +
                                " 2>/dev/null";
    FILE* f = ::popen(command.c_str(), "r");
    if (!f)
        return -1;
    int lines = 0;
    char line[512];
    while (std::fgets(line, sizeof line, f))
        lines += line[0] != '#' && line[0] != '\n';
    return ::pclose(f) == 0 && lines >= 2 ? lines - 2 : -1;
}

void RunRoutino(benchmark::State& state)
{
    TGolden* g = Golden();
    if (!g || !g->routino) {
        state.SkipWithError("no routino database");
        return;
    }
    int described = 0, failed = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        described = 0;
        for (const std::string& args : g->routinoArgs) {
            const int turns = RoutinoTurns(g->dir, args);
            failed += turns < 0;
            described += std::max(0, turns);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        if (described == 0) {
            state.SkipWithError("routino described no junction");
            return;
        }
        state.SetIterationTime(seconds / double(described));
    }
    state.counters["junctions"] = described;
    state.counters["failed"] = failed;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "floor:analysis,routino", "routing",
        [] {
            const auto passes = [](benchmark::internal::Benchmark* b, int n) {
                b->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(n);
            };
            passes(benchmark::RegisterBenchmark("Golden/analysis/1e4", RunAnalysis), 5);
            passes(benchmark::RegisterBenchmark("Golden/routing/1e4", RunOurs), 5);
            passes(benchmark::RegisterBenchmark("Golden/routino/turns", RunRoutino), 3);
            passes(benchmark::RegisterBenchmark("Golden/routing/turns", RunOurs), 3);
        },
        false, [] {
            delete gGolden;
            gGolden = nullptr;
        });
}
