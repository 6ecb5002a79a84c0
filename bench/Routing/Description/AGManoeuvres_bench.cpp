// The two manoeuvre walks of the junction model builder, per decision link, on maps of
// tools/RoadNet: the forward walk over a route of 10^4 links on a city grid of 48 x 48 nodes, and
// the connected walk over a route of 2,000 links that keeps to the motorway of the same grid with
// a motorway, its exits and the parallel road laid along row 24. Beside each:
// - <walk>/reads/<map>: the map reads of the same links alone (the entry's and the next link's
//   attributes, the entry's routing record, the attributes of every link at the junction), the
//   floor that the walks' own work stands on;
// - <walk>/routino/<map>: routino's router (the routino package, one process per run) computing
//   a route through 99 points of ours with its turn instructions, over a planetsplitter database
//   of the map's .osm.
// An iteration is one pass over the whole route (routino: one run through it), so the ratios are
// those per decision link (a route link whose next link is another one); usPerDecisionLink gives
// each side's time over the route's decision links.
//
// One run on a shared machine (load average 14): forward 10.1 us per decision link over 9,995,
// the reads alone 8.1 us, routino 8.1 us (ratios 1.25 over the reads and 1.25 against routino,
// whose time is mostly its process start and database load); connected 11.3 us over 1,991, the
// reads 8.0 us, routino 26.7 us (1.41 and 0.42).
#include "support/BenchMain.h"
#include "support/RouteSearchBench.h"

#include <DBReader/LinkRoutingData.h>
#include <DBTools/DBTools.h>
#include <RoadNet/Grid.h>
#include <RoadNet/Motorways.h>
#include <RoadNet/RoutingDescription.h>
#include <Routing/Description/LinkDD.h>
#include <Routing/Description/RouteAbstractGeometryBuilder.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteWaypointData.h>

#include "support/RoutingMapTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

enum EWalk { eForward, eConnected };

struct TMap {
    explicit TMap(EWalk walk) : walk(walk)
    {
        net = qorbench::CityNetwork(walk == eConnected);
        std::string error;
        const std::string json = roadnet::RoutingDescription(net, error);
        if (json.empty() || !map.OpenJson(json)) {
            std::fprintf(stderr, "%s\n", json.empty() ? error.c_str() : map.Error().c_str());
            return;
        }
        tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, map.Reader());
        if (!tools)
            return;
        preferences.m_transportMode = qor::ERouteTransportMode_Car;
        linkDD = std::make_unique<CLinkDD>(*tools, 50);
        MakeRoute(walk == eForward ? 10000 : 2000);
        builder = std::make_unique<CAGBuilder>(tools.get(), route.get(), &preferences, waypoints.get(), nullptr,
                                               linkDD.get());
        dir = (std::filesystem::temp_directory_path() /
               (std::string("qor_agmanoeuvres_") + (walk == eForward ? "city" : "motorway")))
                  .string();
        const std::string why = qorbench::RoutinoDatabase(net, dir);
        if (!why.empty())
            std::fprintf(stderr, "%s\n", why.c_str());
        routino = why.empty();
        valid = decisions > 0;
    }
    ~TMap()
    {
        builder.reset();
        linkDD.reset();
        route.reset();
        tools.reset();
        map.Close();
        if (!dir.empty())
            std::filesystem::remove_all(dir);
    }

    // A walk without U-turns but at dead ends, from a random node; on the motorway map it keeps
    // to motorway links where it can.
    void MakeRoute(size_t count)
    {
        route = pz::make_shared<CBaseRoute>();
        waypoints = pz::make_shared<CRouteWaypointData>();
        std::mt19937 random(walk == eForward ? 3 : 7);
        uint32_t node = uint32_t(random() % net.nodes.size()), last = ~0u;
        std::vector<roadnet::TPoint> places;
        for (size_t i = 0; i < count; ++i) {
            std::vector<uint32_t> choices, preferred;
            for (const uint32_t l : net.meeting[node]) {
                const roadnet::TLink& link = net.links[l];
                if (l == last || link.from == link.to)
                    continue;
                choices.push_back(l);
                if (walk == eConnected && link.IsMotorway())
                    preferred.push_back(l);
            }
            // A dead end: back along the same link, no decision link.
            if (choices.empty())
                choices.push_back(last);
            const std::vector<uint32_t>& from = preferred.empty() ? choices : preferred;
            last = from[random() % from.size()];
            const roadnet::TLink& l = net.links[last];
            CRCLink* link = new CRCLink;
            link->m_uuid = map.Id(l.name);
            link->m_bInverse = l.to == node;
            link->m_nLengthM = l.length;
            node = link->m_bInverse ? l.from : l.to;
            route->GetRCData()->m_links.push_back(link);
            if ((i % (count / 98) == 0) && places.size() < 99)
                places.push_back(net.nodes[node]);
        }
        const pz::deque<IRCLink*>& links = route->GetRCData()->m_links;
        for (size_t i = 0; i + 1 < links.size(); ++i)
            decisions += links[i]->GetUUID() != links[i + 1]->GetUUID();
        char one[96];
        for (size_t i = 0; i < places.size(); ++i) {
            std::snprintf(one, sizeof one, " --lat%zu=%.7f --lon%zu=%.7f", i + 1, double(places[i].second) / 3.2e6,
                          i + 1, double(places[i].first) / 3.2e6);
            routinoArgs += one;
        }
    }

    EWalk walk;
    roadnet::TNetwork net;
    qortest::RoutingMapTree map;
    pz::shared_ptr<CDBTools> tools;
    CRoutePreferencesData preferences{nullptr};
    std::unique_ptr<CLinkDD> linkDD;
    pz::shared_ptr<CBaseRoute> route;
    pz::shared_ptr<CRouteWaypointData> waypoints;
    std::unique_ptr<CAGBuilder> builder;
    size_t decisions = 0;
    std::string routinoArgs, dir;
    bool routino = false, valid = false;
};

TMap* gMaps[2] = {nullptr, nullptr};

TMap* Map(EWalk walk)
{
    if (!gMaps[walk])
        gMaps[walk] = new TMap(walk);
    return gMaps[walk]->valid ? gMaps[walk] : nullptr;
}

// One pass over the route's decision links; false when a walk or read fails.
bool Walks(TMap& m)
{
    pz::deque<IRCLink*>& links = m.route->GetRCData()->m_links;
    TManoeuvreDescriptor descriptor;
    for (CAGBuilder::TLinkIter it = links.begin(); it + 1 != links.end(); ++it) {
        if ((*it)->GetUUID() == (*(it + 1))->GetUUID())
            continue;
        double angle = 2147483647.0;
        uint32 distance = 50;
        if (m.walk == eConnected) {
            if (!m.builder->ProcessConnectedManoeuvre(angle, distance, it, (*(it + 1))->GetUUID(), descriptor))
                return false;
        } else {
            descriptor.connectedLinks.clear();
            CAGBuilder::TLinkIter walked = it;
            if (!m.builder->ProcessForwardManoeuvre(angle, distance, walked, descriptor))
                return false;
        }
        benchmark::DoNotOptimize(descriptor.connectedLinks.size());
    }
    return true;
}

// The reads of the same links without the walks.
bool Reads(TMap& m)
{
    pz::deque<IRCLink*>& links = m.route->GetRCData()->m_links;
    DBReader::TLinkRoutingDataEx record(m.tools->GetReaderPtr());
    for (CAGBuilder::TLinkIter it = links.begin(); it + 1 != links.end(); ++it) {
        if ((*it)->GetUUID() == (*(it + 1))->GetUUID())
            continue;
        TAGBLinkAttribute entry, next;
        if (!m.builder->GetAGLinkAttributeFromLink(entry, static_cast<CRCLink*>(*it)) ||
            !m.builder->GetAGLinkAttributeFromLink(next, static_cast<CRCLink*>(*(it + 1))) ||
            !m.tools->ReadLinkRouteData(&record, int64(entry.m_uuid)))
            return false;
        const uint32 starts = record.nbConnStartCount, ends = record.nbConnEndCount;
        if (starts + ends > DBReader::kLinkMaxConnections)
            return false;
        const uint32 from = entry.m_bReversed ? 0 : starts, to = entry.m_bReversed ? starts : starts + ends;
        for (uint32 c = from; c < to; ++c) {
            const DBReader::TLinkConnectedLinks& k = record.arrConnections[c];
            TAGBLinkAttribute a;
            a.m_uuid = k.unTileId == 0xFFFFFFFFu ? uint64(k.unOffset) : (uint64(k.unTileId) << 32 | k.unOffset);
            if (!m.builder->GetAGLinkAttribute(a, &entry.m_farPoint))
                return false;
            benchmark::DoNotOptimize(a.m_dNearHeading);
        }
    }
    return true;
}

// An iteration is one pass over the route; the counter gives its time per decision link.
void PerDecisionLink(benchmark::State& state, const TMap& m)
{
    // Decision links per microsecond, inverted: microseconds per decision link (real time).
    state.counters["usPerDecisionLink"] =
        benchmark::Counter(double(m.decisions) * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
    state.counters["decisionLinks"] = double(m.decisions);
}

void RunOurs(benchmark::State& state, EWalk walk, bool readsOnly)
{
    TMap* m = Map(walk);
    if (!m) {
        state.SkipWithError("no map");
        return;
    }
    for (auto _ : state)
        if (!(readsOnly ? Reads(*m) : Walks(*m))) {
            state.SkipWithError("a map read failed");
            break;
        }
    PerDecisionLink(state, *m);
}

void RunRoutino(benchmark::State& state, EWalk walk)
{
    TMap* m = Map(walk);
    if (!m || !m->routino) {
        state.SkipWithError("no routino database");
        return;
    }
    for (auto _ : state) {
        const std::string why = qorbench::RoutinoTurnsRun(m->dir, m->routinoArgs);
        if (!why.empty()) {
            state.SkipWithError(why.c_str());
            break;
        }
    }
    PerDecisionLink(state, *m);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "routino,floor:reads", "routing",
        [] {
            const struct {
                EWalk walk;
                const char* name;
            } runs[] = {{eForward, "Forward/%s/city"}, {eConnected, "Connected/%s/motorway"}};
            for (const auto& r : runs) {
                char name[64];
                std::snprintf(name, sizeof name, r.name, "routino");
                benchmark::RegisterBenchmark(name, RunRoutino, r.walk)->UseRealTime()->Unit(benchmark::kMillisecond);
                std::snprintf(name, sizeof name, r.name, "reads");
                benchmark::RegisterBenchmark(name, RunOurs, r.walk, true)->UseRealTime()->Unit(benchmark::kMillisecond);
                std::snprintf(name, sizeof name, r.name, "routing");
                benchmark::RegisterBenchmark(name, RunOurs, r.walk, false)->UseRealTime()->Unit(benchmark::kMillisecond);
            }
        },
        false, [] {
            for (TMap*& m : gMaps) {
                delete m;
                m = nullptr;
            }
        });
}
