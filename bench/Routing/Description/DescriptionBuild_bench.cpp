// The description builder's full Build over routes of 1, 100 and 1,000 km walked on a city grid of
// tools/RoadNet (48 x 48 nodes, spherical lengths), a junction model on every fifth link given by
// scripted build steps (the junction-model builder and the decision tree stand aside, so that the
// figures are the builder's: segments, elements, route-link fills, post-processing, signposts and
// names), beside routino's router over the same grid's .osm through places along the same route
// with its turn instructions (the routino package, one process per route, at most 99 places):
// - Build/routing/<km>km: one Build per iteration (the description dropped before the next);
// - Build/routino/<km>km: one routino-router run.
// And the graph search with the full Build behind it (the real junction-model builder and decision
// tree) from the middle of every link of the hand-written town of the description tests to the
// middle of every other link a drive can reach (256 routes), beside routino's shortest route
// between the same points over the town's .osm:
// - SearchBuild/routing/town: the 256 searches and Builds per iteration;
// - SearchBuild/routino/town: the 256 routino-router runs.
// The instructions of the same 256 town routes: our full Build (guidance points with their
// directions, signs and names; the search outside the clock) beside routino's router writing its
// turn-by-turn text for the same two points (process start, database load and search included,
// as routino gives no text without them). Both are timed per 1,000 instructions: ours counts
// route elements (one guidance point each), routino the lines of its text output:
// - Instructions/routing/town and Instructions/routino/town: ms per 1,000 instructions.
// Counters of ours: linksPerRoute, peakBytes (the platform heap's peak above the start, largest
// of the run) and allocationsPer1000Links (heap requests during the Builds).
//
// One run on a shared machine (routes of 6, 628 and 6,366 links): ours 0.089, 2.60 and 26.4 ms,
// routino 2.66, 42.2 and 63.9 ms (ratios 0.03, 0.06, 0.41; routino's time mostly its process
// start and database load); about 6,900 heap requests per 1,000 links on the long routes, peak
// 3.4, 3.9 and 8.3 MB (the loader's point buffer and the description). The town (a later run,
// load about 15): ours 75.0 ms for the 256 searches and Builds (none failed), routino 874 ms
// (ratio 0.09). Instructions: ours 62.9 ms per 1,000 (1,037 guidance points), routino 936 ms per
// 1,000 (1,124 lines; ratio 0.07).
#include "support/BenchMain.h"
#include "support/RouteSearchBench.h"
#include "support/RoutinoText.h"

#include <DBTools/DBTools.h>
#include <Platform/Alloc/MemMgr.h>
#include <RoadNet/RoutingDescription.h>
#include <Routing/Description/LinkDD.h>
#include <Routing/Description/RDBuilder.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RouteWaypointData.h>
#include <Routing/RDAbstractGeometry.h>

#include "support/HandTown.h"
#include "support/RoadNetWaypoints.h"
#include "support/RoutingMapTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kModelEvery = 5;
const int kKilometres[3] = {1, 100, 1000};

// The junction models the scripted junction-model step hangs: the departure's and destination's waypoint models
// and a junction on every fifth link; the tree keeps them all.
class TScriptedSteps : public CRDBuildSteps {
public:
    explicit TScriptedSteps(pz::deque<IRCLink*>& links) : m_links(links) {}
    bool BuildAG(CAGBuilder&) override
    {
        Hang();
        return true;
    }
    bool Process(CRDDecisionTree&) override { return true; }

private:
    void Hang()
    {
        for (size_t i = 0; i < m_links.size(); ++i) {
            CRCLink* link = static_cast<CRCLink*>(m_links[i]);
            const bool end = i == 0 || i + 1 == m_links.size();
            if (!end && i % kModelEvery != kModelEvery - 1)
                continue;
            CRDAbstractGeometry* model = new CRDAbstractGeometry;
            model->m_anchorType = end ? 2 : 0;
            link->AddAbstractGeometry(model);
        }
    }

    pz::deque<IRCLink*>& m_links;
};

struct TStep {
    uint32_t link;
    bool inverse;
};

struct TRoute {
    pz::shared_ptr<CBaseRoute> route;
    pz::shared_ptr<CRouteWaypointData> waypoints;
    std::string routinoArgs;
    size_t links = 0;
};

struct TCity {
    TCity()
    {
        net = qorbench::CityNetwork(false);
        std::string error;
        const std::string json = roadnet::RoutingDescription(net, error);
        if (json.empty() || !map.OpenJson(json)) {
            std::fprintf(stderr, "city: %s\n", json.empty() ? error.c_str() : map.Error().c_str());
            return;
        }
        tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, map.Reader());
        if (!tools)
            return;
        preferences.m_transportMode = qor::ERouteTransportMode_Car;
        std::mt19937 random(11);
        for (const int km : kKilometres)
            routes.push_back(MakeRoute(Walk(random, uint64_t(km) * 1000)));
        dir = (std::filesystem::temp_directory_path() / "qor_descriptionbuild_city").string();
        const std::string why = qorbench::RoutinoDatabase(net, dir);
        routino = why.empty();
        if (!routino)
            std::fprintf(stderr, "city: %s\n", why.c_str());
        valid = true;
    }
    ~TCity()
    {
        routes.clear();
        tools.reset();
        map.Close();
        if (!dir.empty())
            std::filesystem::remove_all(dir);
    }

    // A walk without U-turns of at least metres.
    std::vector<TStep> Walk(std::mt19937& random, uint64_t metres) const
    {
        std::vector<TStep> steps;
        uint32_t node = uint32_t(random() % net.nodes.size()), last = ~0u;
        uint64_t length = 0;
        while (length < metres) {
            std::vector<uint32_t> choices;
            for (const uint32_t l : net.meeting[node])
                if (l != last && net.links[l].from != net.links[l].to)
                    choices.push_back(l);
            if (choices.empty())
                choices.push_back(last);
            const uint32_t l = choices[random() % choices.size()];
            const bool inverse = net.links[l].to == node;
            steps.push_back({l, inverse});
            length += net.links[l].length;
            node = inverse ? net.links[l].from : net.links[l].to;
            last = l;
        }
        return steps;
    }

    TRoute MakeRoute(const std::vector<TStep>& steps)
    {
        TRoute out;
        out.route = pz::make_shared<CBaseRoute>();
        out.waypoints = pz::make_shared<CRouteWaypointData>();
        const size_t every = std::max<size_t>(1, steps.size() / 98);
        size_t places = 0;
        for (size_t i = 0; i < steps.size(); ++i) {
            const roadnet::TLink& l = net.links[steps[i].link];
            CRCLink* link = new CRCLink;
            link->m_uuid = map.Id(l.name);
            link->m_bInverse = steps[i].inverse;
            link->m_nLengthM = l.length;
            link->m_dSpeedMS = double(l.speed) / 3.6;
            const bool departure = i == 0, destination = i + 1 == steps.size();
            if (departure || destination) {
                const roadnet::TPoint& at = net.nodes[departure != steps[i].inverse ? l.from : l.to];
                pz::shared_ptr<IRouteWaypoint> waypoint = IRouteWaypoint::Produce(0);
                CCoordinate place;
                place.AssignN(pz::Vec2<int>(int(at.first), int(at.second)));
                waypoint->SetLinkUUID(link->m_uuid);
                waypoint->SetPositionOnLink(departure != steps[i].inverse ? 0.0 : 1.0);
                waypoint->SetCoordinateOnLink(place);
                static_cast<CRouteWaypoint*>(waypoint.get())->m_enumeration = destination ? 1 : 0;
                link->m_nWaypointIndex = uint16(out.waypoints->GetWaypoints().size());
                out.waypoints->GetWaypoints().push_back(waypoint);
            }
            out.route->GetRouteCalculationLinks().push_back(link);
            if ((i % every == 0 || destination) && places < 99) {
                const roadnet::TPoint& p = net.nodes[steps[i].inverse ? l.from : l.to];
                char one[96];
                ++places;
                std::snprintf(one, sizeof one, " --lat%zu=%.7f --lon%zu=%.7f", places, double(p.second) / 3.2e6,
                              places, double(p.first) / 3.2e6);
                out.routinoArgs += one;
            }
        }
        out.links = steps.size();
        return out;
    }

    roadnet::TNetwork net;
    qortest::RoutingMapTree map;
    pz::shared_ptr<CDBTools> tools;
    CRoutePreferencesData preferences{nullptr};
    std::vector<TRoute> routes;
    std::string dir;
    bool routino = false;
    bool valid = false;
};

// The hand-written town and its links' middles, each to each.
struct TTown {
    TTown()
    {
        std::string error;
        if (!roadnet::ReadOsmTown(qortest::kHandTown, net, error)) {
            std::fprintf(stderr, "town: %s\n", error.c_str());
            return;
        }
        const std::string json = qortest::LabelledRoutingDescription(net, error);
        if (json.empty() || !map.OpenJson(json)) {
            std::fprintf(stderr, "town: %s\n", json.empty() ? error.c_str() : map.Error().c_str());
            return;
        }
        tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, map.Reader());
        // The chunk caches and routing parameters a calculation has from the routing engine.
        if (!tools || !map.Reader()->ResizeFileCaches(1500, 10, true, tools->GetCustomization())) {
            std::fprintf(stderr, "town: no map tools\n");
            return;
        }
        params = CDefRoutingParams::Shared();
        prefs.params = params.get();
        for (uint32_t a = 0; a < net.links.size(); ++a) {
            const std::vector<bool> reached = Reached(a);
            for (uint32_t b = 0; b < net.links.size(); ++b) {
                const roadnet::TLink& l = net.links[b];
                if (a != b && ((l.Allows(true) && reached[l.from]) || (l.Allows(false) && reached[l.to])))
                    pairs.push_back({a, b});
            }
        }
        dir = (std::filesystem::temp_directory_path() / "qor_descriptionbuild_town").string();
        const std::string why = qorbench::RoutinoDatabase(net, dir, false);
        routino = why.empty();
        if (!routino)
            std::fprintf(stderr, "town: %s\n", why.c_str());
        valid = true;
    }
    ~TTown()
    {
        tools.reset();
        params.reset();
        map.Close();
        if (!dir.empty())
            std::filesystem::remove_all(dir);
    }
    // The nodes a drive from the middle of link a can reach.
    std::vector<bool> Reached(uint32_t a) const
    {
        std::vector<bool> reached(net.nodes.size(), false);
        std::vector<uint32_t> open;
        const roadnet::TLink& first = net.links[a];
        for (const bool forward : {true, false})
            if (first.Allows(forward) && !reached[forward ? first.to : first.from]) {
                reached[forward ? first.to : first.from] = true;
                open.push_back(forward ? first.to : first.from);
            }
        while (!open.empty()) {
            const uint32_t node = open.back();
            open.pop_back();
            for (const uint32_t l : net.meeting[node]) {
                const roadnet::TLink& link = net.links[l];
                const bool forward = link.from == node;
                const uint32_t next = forward ? link.to : link.from;
                if (link.Allows(forward) && !reached[next]) {
                    reached[next] = true;
                    open.push_back(next);
                }
            }
        }
        return reached;
    }
    // One search from the middle of link a to the middle of link b and the full Build of its route;
    // false when either fails. With instructions, the Build alone is timed into buildSeconds and
    // the description's route elements are added to instructions.
    bool SearchAndBuild(uint32_t a, uint32_t b, size_t* instructions = nullptr, double* buildSeconds = nullptr)
    {
        pz::shared_ptr<CRouteWaypointData> waypoints = pz::make_shared<CRouteWaypointData>();
        for (const uint32_t link : {a, b}) {
            pz::shared_ptr<IRouteWaypoint> waypoint = IRouteWaypoint::Produce(0);
            qortest::PlaceOnNetworkLink(*waypoint, map, net, link, 0.5);
            static_cast<CRouteWaypoint*>(waypoint.get())->m_enumeration = int32(waypoints->GetWaypoints().size());
            waypoints->GetWaypoints().push_back(waypoint);
        }
        CRouteWaypoint* start = static_cast<CRouteWaypoint*>(waypoints->GetWaypoints()[0].get());
        CRouteWaypoint* dest = static_cast<CRouteWaypoint*>(waypoints->GetWaypoints()[1].get());
        CRouteCollectionData collection;
        CRouteProgressData progress;
        CRoutingDjkProgress::Info info;
        info.m_segmentIndex = 0;
        info.m_progress = &progress;
        CRoutingDijkstra search;
        if (!search.SetInfo(start, dest, &prefs, &collection, tools.get(), info, nullptr, nullptr, 1, false,
                            IRoutePreferencesModule::eAccessBoth, 0, false) ||
            !search.ComputeRoute(0))
            return false;
        CBaseRoute route;
        if (search.GetRoute(true, route) != 0 || route.GetRouteCalculationLinks().empty())
            return false;
        pz::deque<IRCLink*>& links = route.GetRouteCalculationLinks();
        static_cast<CRCLink*>(links.front())->m_nWaypointIndex = 0;
        static_cast<CRCLink*>(links.back())->m_nWaypointIndex = 1;
        CRDBuilder builder(tools.get(), &route, &prefs, waypoints.get(), &progress);
        if (!instructions)
            return builder.Build();
        const auto began = std::chrono::steady_clock::now();
        const bool built = builder.Build();
        *buildSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        if (!built)
            return false;
        for (const pz::shared_ptr<IRDSegment>& segment :
             static_cast<CRouteDescription*>(route.GetDescription())->m_segments)
            *instructions += segment->GetRouteElements().size();
        return true;
    }

    roadnet::TNetwork net;
    qortest::RoutingMapTree map;
    pz::shared_ptr<CDBTools> tools;
    pz::shared_ptr<CDefRoutingParams> params;
    qorbench::TSearchPrefs prefs;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    std::string dir;
    bool routino = false;
    bool valid = false;
};

TCity* gCity = nullptr;
TTown* gTown = nullptr;

TTown* Town()
{
    if (!gTown)
        gTown = new TTown;
    return gTown->valid ? gTown : nullptr;
}

void RunTownOurs(benchmark::State& state)
{
    TTown* town = Town();
    if (!town) {
        state.SkipWithError("no town");
        return;
    }
    for (auto _ : state) {
        size_t failed = 0;
        for (const std::pair<uint32_t, uint32_t>& p : town->pairs)
            failed += !town->SearchAndBuild(p.first, p.second);
        state.counters["failed"] = double(failed);
    }
    state.counters["routes"] = double(town->pairs.size());
}

void RunTownRoutino(benchmark::State& state)
{
    TTown* town = Town();
    if (!town || !town->routino) {
        state.SkipWithError("no routino database");
        return;
    }
    for (auto _ : state) {
        size_t failed = 0;
        for (const std::pair<uint32_t, uint32_t>& p : town->pairs)
            failed += qorbench::RoutinoShortestKm(town->dir, qortest::NetworkLinkPoint(town->net, p.first, 0.5),
                                                  qortest::NetworkLinkPoint(town->net, p.second, 0.5)) < 0;
        state.counters["failed"] = double(failed);
    }
}

// Each iteration's time set to its share per 1,000 instructions, so that the ratio table compares
// the two per instruction.
void PerThousand(benchmark::State& state, double seconds, size_t instructions)
{
    state.SetIterationTime(instructions ? seconds * 1000.0 / double(instructions) : seconds);
}

void RunInstructionsOurs(benchmark::State& state)
{
    TTown* town = Town();
    if (!town) {
        state.SkipWithError("no town");
        return;
    }
    size_t instructions = 0, failed = 0;
    for (auto _ : state) {
        double seconds = 0;
        instructions = failed = 0;
        for (const std::pair<uint32_t, uint32_t>& p : town->pairs)
            failed += !town->SearchAndBuild(p.first, p.second, &instructions, &seconds);
        PerThousand(state, seconds, instructions);
    }
    state.counters["instructions"] = double(instructions);
    state.counters["failed"] = double(failed);
}

void RunInstructionsRoutino(benchmark::State& state)
{
    TTown* town = Town();
    if (!town || !town->routino) {
        state.SkipWithError("no routino database");
        return;
    }
    size_t instructions = 0, failed = 0;
    for (auto _ : state) {
        instructions = failed = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const std::pair<uint32_t, uint32_t>& p : town->pairs) {
            const long n = qorbench::RoutinoTextLines(town->dir, qortest::NetworkLinkPoint(town->net, p.first, 0.5),
                                                      qortest::NetworkLinkPoint(town->net, p.second, 0.5));
            failed += n < 0;
            instructions += size_t(std::max(0L, n));
        }
        PerThousand(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                    instructions);
    }
    state.counters["instructions"] = double(instructions);
    state.counters["failed"] = double(failed);
}

TCity* City()
{
    if (!gCity)
        gCity = new TCity;
    return gCity->valid ? gCity : nullptr;
}

void RunOurs(benchmark::State& state, size_t which)
{
    TCity* city = City();
    if (!city) {
        state.SkipWithError("no map");
        return;
    }
    TRoute& r = city->routes[which];
    CRouteDescription& description = *static_cast<CRouteDescription*>(r.route->GetDescription());
    TScriptedSteps steps(r.route->GetRouteCalculationLinks());
    CRouteProgressData progress;
    pz::MemMgr* mem = pz::MemMgr::Instance();
    long peak = 0;
    uint64 requests = 0;
    for (auto _ : state) {
        state.PauseTiming();
        description.m_segments.clear();
        CRDBuilder builder(city->tools.get(), r.route.get(), &city->preferences, r.waypoints.get(), &progress);
        builder.SetBuildSteps(&steps);
        const long base = mem->GetCurrentAllocSize();
        mem->ResetMaxLocalAllocSize();
        // A plan that never refuses: it only counts the heap's requests.
        pz::MemMgr::PFaultPlan counting;
        counting.skip = ~0ull;
        pz::MemMgr::SetFaultPlan(&counting);
        state.ResumeTiming();
        const bool built = builder.Build();
        state.PauseTiming();
        requests += pz::MemMgr::GetRequestCount();
        pz::MemMgr::SetFaultPlan(nullptr);
        peak = std::max(peak, mem->GetMaxLocalAllocSize() - base);
        state.ResumeTiming();
        if (!built) {
            state.SkipWithError("Build failed");
            break;
        }
    }
    const double links = double(r.links) * double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["linksPerRoute"] = double(r.links);
    state.counters["peakBytes"] = double(peak);
    state.counters["allocationsPer1000Links"] = double(requests) * 1000.0 / links;
}

void RunRoutino(benchmark::State& state, size_t which)
{
    TCity* city = City();
    if (!city || !city->routino) {
        state.SkipWithError("no routino database");
        return;
    }
    for (auto _ : state) {
        const std::string why = qorbench::RoutinoTurnsRun(city->dir, city->routes[which].routinoArgs);
        if (!why.empty()) {
            state.SkipWithError(why.c_str());
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "routino", "routing",
        [] {
            for (size_t i = 0; i < 3; ++i) {
                const std::string km = std::to_string(kKilometres[i]) + "km";
                benchmark::RegisterBenchmark(("Build/routino/" + km).c_str(), RunRoutino, i)
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark(("Build/routing/" + km).c_str(), RunOurs, i)
                    ->Unit(benchmark::kMillisecond);
            }
            benchmark::RegisterBenchmark("SearchBuild/routino/town", RunTownRoutino)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("SearchBuild/routing/town", RunTownOurs)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("Instructions/routino/town", RunInstructionsRoutino)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
            benchmark::RegisterBenchmark("Instructions/routing/town", RunInstructionsOurs)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
        },
        false, [] {
            delete gCity;
            gCity = nullptr;
            delete gTown;
            gTown = nullptr;
        });
}
