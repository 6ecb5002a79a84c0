// The junction model builder's roundabout models per roundabout over a map of 100 rings of 4 to 8
// arms (tests/support/RoundaboutRings.h: 30 x 30 m rings, arms 25 m long), the route entering
// from the south and leaving at an arm that changes from ring to ring, beside routino's router
// through the same rings with its turn instructions (the routino package, one process per
// roundabout over the same rings written as .osm with junction=roundabout):
// - Roundabout/routing: one GetAGForRoundabouts per iteration (ring walk, collapsing, slots, exit
//   count and both models; the models released again);
// - Roundabout/routino: one routino-router run from the entry arm's end to the exit arm's end,
//   its HTML description read for the exit it names.
// Both print per roundabout; the exit numbers of both are listed, ring by ring, before the runs,
// and exitsAgree counts the rings where they match.
//
// One run on a shared machine: ours 62 us per roundabout, routino 2.85 ms (ratio 0.02, routino's
// time mostly its process start and database load); the exits agree on 100 of 100 rings.
#include "support/BenchMain.h"

#include <DBTools/DBTools.h>
#include <Routing/Description/LinkDD.h>
#include <Routing/Description/RouteAbstractGeometryBuilder.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteWaypointData.h>

#include "support/RoundaboutRings.h"
#include "support/RoutingMapTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRings = 100;
constexpr int kColumns = 8;
constexpr double kCell = 95.0;
// The one tile of the map (OneTileRoutingJson) and the point the metres count from.
constexpr double kEast = 58.8, kNorth = 28.78;
constexpr double kTileLeft = -576000000.0 + 4000.0 * 46880.0;
constexpr double kTileBottom = -288000000.0 + 2001.0 * 46880.0;

struct TRoundabout {
    qortest::TRing ring;
    std::string out;
    // The route: the entry arm, the ring links to the exit, the exit arm.
    pz::shared_ptr<CBaseRoute> route;
    size_t lastRing = 0;
    std::string routinoArgs;
    int ours = 0, routino = 0;
};

// A point given in metres as latitude and longitude, through the map units the writer stores.
std::pair<double, double> LatLon(const std::pair<double, double>& m)
{
    const double x = std::lround(23000 + m.first * kEast), y = std::lround(20000 - m.second * kNorth);
    return {(kTileBottom - y) / 3.2e6, (kTileLeft + x) / 3.2e6};
}

// The rings as .osm: one closed way with junction=roundabout in driving order, one way per arm.
std::string RingsOsm(const std::vector<TRoundabout>& rings)
{
    std::string nodes, ways;
    std::map<std::pair<long, long>, long> ids;
    char buf[160];
    auto node = [&](const std::pair<double, double>& m) {
        const std::pair<long, long> key{std::lround(m.first * 100), std::lround(m.second * 100)};
        auto found = ids.find(key);
        if (found != ids.end())
            return found->second;
        const long id = long(ids.size()) + 1;
        ids[key] = id;
        const std::pair<double, double> ll = LatLon(m);
        std::snprintf(buf, sizeof buf, " <node id=\"%ld\" version=\"1\" lat=\"%.7f\" lon=\"%.7f\"/>\n", id, ll.first,
                      ll.second);
        nodes += buf;
        return id;
    };
    long way = 0;
    for (const TRoundabout& r : rings) {
        const std::vector<qortest::TRingLink> links = r.ring.Links();
        const size_t ringLinks = r.ring.Nodes().size();
        ways += " <way id=\"" + std::to_string(++way) + "\" version=\"1\">";
        for (size_t k = 0; k < ringLinks; ++k)
            for (size_t i = 0; i + 1 < links[k].metres.size(); ++i)
                ways += "<nd ref=\"" + std::to_string(node(links[k].metres[i])) + "\"/>";
        ways += "<nd ref=\"" + std::to_string(node(links[0].metres[0])) + "\"/>";
        ways += "<tag k=\"highway\" v=\"residential\"/><tag k=\"junction\" v=\"roundabout\"/></way>\n";
        for (size_t k = ringLinks; k < links.size(); ++k) {
            ways += " <way id=\"" + std::to_string(++way) + "\" version=\"1\">";
            for (const std::pair<double, double>& m : links[k].metres)
                ways += "<nd ref=\"" + std::to_string(node(m)) + "\"/>";
            ways += "<tag k=\"highway\" v=\"residential\"/><tag k=\"name\" v=\"" + links[k].name + "\"/></way>\n";
        }
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\">\n" + nodes + ways + "</osm>\n";
}

// The exit routino names in its HTML description ("take the Third exit"); 0 when none.
int RoutinoExit(const std::string& html)
{
    static const char* const kOrdinals[] = {"First", "Second", "Third",   "Fourth", "Fifth",
                                            "Sixth", "Seventh", "Eighth", "Ninth",  "Tenth"};
    const std::string::size_type at = html.find("take the");
    if (at == std::string::npos)
        return 0;
    // The ordinal may stand in its own markup after the words.
    const std::string rest = html.substr(at, 120);
    for (int i = 0; i < 10; ++i) {
        const std::string word = kOrdinals[i];
        const std::string::size_type w = rest.find(word);
        if (w != std::string::npos && (w + word.size() >= rest.size() || !std::isalpha(rest[w + word.size()])))
            return i + 1;
    }
    return 0;
}

struct TRings {
    TRings()
    {
        std::vector<qortest::TRingLink> all;
        for (int r = 0; r < kRings; ++r) {
            TRoundabout one;
            qortest::TRing& ring = one.ring;
            ring.prefix = "g" + std::to_string(r) + "_";
            ring.reach = 25.0;
            ring.east = (double(r % kColumns) - (kColumns - 1) / 2.0) * kCell;
            ring.north = double(r / kColumns) * kCell - 700.0;
            const int arms = 4 + r % 5;
            for (int k = 0; k < arms; ++k)
                ring.arms.push_back({"a" + std::to_string(k), double(std::lround(k * ring.Perimeter() / arms))});
            one.out = "a" + std::to_string(1 + r % (arms - 1));
            for (const qortest::TRingLink& l : ring.Links())
                all.push_back(l);
            rings.push_back(one);
        }
        if (!map.OpenJson(qortest::OneTileRoutingJson(qortest::RingLinksJson(all)))) {
            std::fprintf(stderr, "rings: %s\n", map.Error().c_str());
            return;
        }
        tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, map.Reader());
        if (!tools)
            return;
        preferences.m_transportMode = qor::ERouteTransportMode_Car;
        linkDD = std::make_unique<CLinkDD>(*tools, 50);
        for (TRoundabout& r : rings) {
            r.route = pz::make_shared<CBaseRoute>();
            auto add = [&](const std::string& name, bool inverse) {
                CRCLink* link = new CRCLink;
                link->m_uuid = map.Id(r.ring.prefix + name);
                link->m_bInverse = inverse;
                r.route->GetRCData()->m_links.push_back(link);
            };
            add(r.ring.arms.front().name, true);
            double at = 0.0;
            for (const qortest::TArm& a : r.ring.arms)
                if (a.name == r.out)
                    at = a.at;
            r.lastRing = r.ring.NodeOf(at);
            for (size_t k = 0; k < r.lastRing; ++k)
                add("r" + std::to_string(k), false);
            add(r.out, false);
            builders.push_back(std::make_unique<CAGBuilder>(tools.get(), r.route.get(), &preferences, &waypoints,
                                                            nullptr, linkDD.get()));
            const std::vector<qortest::TRingLink> links = r.ring.Links();
            std::pair<double, double> from, to;
            for (const qortest::TRingLink& l : links) {
                if (l.name == r.ring.prefix + r.ring.arms.front().name)
                    from = LatLon(l.metres.back());
                if (l.name == r.ring.prefix + r.out)
                    to = LatLon(l.metres.back());
            }
            char args[160];
            std::snprintf(args, sizeof args, " --lat1=%.7f --lon1=%.7f --lat2=%.7f --lon2=%.7f", from.first,
                          from.second, to.first, to.second);
            r.routinoArgs = args;
        }
        valid = true;

        dir = (std::filesystem::temp_directory_path() / "qor_agroundabouts").string();
        std::filesystem::create_directories(dir);
        const char* const tagging = "/usr/share/routino/tagging.xml";
        std::ofstream(dir + "/rings.osm", std::ios::binary) << RingsOsm(rings);
        // The rings are small islands of road: keep them all.
        const std::string command = "planetsplitter --dir=" + dir + " --tagging=" + tagging + " --prune-none " + dir +
                                    "/rings.osm > " + dir + "/planetsplitter.log 2>&1";
        routino = std::filesystem::exists(tagging) && std::system(command.c_str()) == 0;
        if (!routino)
            std::fprintf(stderr, "rings: planetsplitter failed, see %s/planetsplitter.log\n", dir.c_str());
    }
    ~TRings()
    {
        builders.clear();
        linkDD.reset();
        rings.clear();
        tools.reset();
        map.Close();
        if (!dir.empty())
            std::filesystem::remove_all(dir);
    }

    // Our model of ring r; its exit number, 0 when none was made.
    int Ours(size_t r)
    {
        TRoundabout& one = rings[r];
        CRDAbstractGeometry model;
        bool inside = false;
        pz::deque<IRCLink*>& links = one.route->GetRCData()->m_links;
        if (!builders[r]->GetAGForRoundabouts(links.begin(), &model, inside) || !inside)
            return 0;
        static_cast<CRCLink*>(links[one.lastRing])->ReleaseAbstractGeometry(false);
        return model.m_roundaboutExit;
    }
    // routino's description of the same way through ring r; false when it gave none.
    bool Routino(size_t r, std::string& html) const
    {
        const std::string command =
            "routino-router --dir=" + dir + " --profile=motorcar --quickest --output-html --output-stdout" +
            rings[r].routinoArgs + " 2>/dev/null";
        FILE* f = ::popen(command.c_str(), "r");
        if (!f)
            return false;
        html.clear();
        char line[512];
        while (std::fgets(line, sizeof line, f))
            html += line;
        return ::pclose(f) == 0 && !html.empty();
    }
    // Both exit numbers of every ring, printed.
    void ListExits()
    {
        int agree = 0;
        std::printf("ring arms exit(ours) exit(routino)\n");
        for (size_t r = 0; r < rings.size(); ++r) {
            rings[r].ours = Ours(r);
            std::string html;
            rings[r].routino = routino && Routino(r, html) ? RoutinoExit(html) : 0;
            agree += rings[r].ours == rings[r].routino;
            std::printf("%4zu %4zu %10d %13d\n", r, rings[r].ring.arms.size(), rings[r].ours, rings[r].routino);
        }
        exitsAgree = agree;
    }

    std::vector<TRoundabout> rings;
    qortest::RoutingMapTree map;
    pz::shared_ptr<CDBTools> tools;
    CRoutePreferencesData preferences{nullptr};
    CRouteWaypointData waypoints;
    std::unique_ptr<CLinkDD> linkDD;
    std::vector<std::unique_ptr<CAGBuilder>> builders;
    std::string dir;
    bool routino = false;
    bool valid = false;
    int exitsAgree = 0;
};

TRings* gRings = nullptr;

TRings* Rings()
{
    if (!gRings) {
        gRings = new TRings();
        if (gRings->valid)
            gRings->ListExits();
    }
    return gRings->valid ? gRings : nullptr;
}

void RunOurs(benchmark::State& state)
{
    TRings* rings = Rings();
    if (!rings) {
        state.SkipWithError("no map");
        return;
    }
    size_t r = 0;
    for (auto _ : state) {
        const int exit = rings->Ours(r);
        if (exit == 0) {
            state.SkipWithError("no roundabout model");
            break;
        }
        benchmark::DoNotOptimize(exit);
        r = (r + 1) % rings->rings.size();
    }
    state.counters["exitsAgree"] = rings->exitsAgree;
}

void RunRoutino(benchmark::State& state)
{
    TRings* rings = Rings();
    if (!rings || !rings->routino) {
        state.SkipWithError("no routino database");
        return;
    }
    size_t r = 0;
    std::string html;
    for (auto _ : state) {
        if (!rings->Routino(r, html)) {
            state.SkipWithError("routino-router found no route");
            break;
        }
        benchmark::DoNotOptimize(RoutinoExit(html));
        r = (r + 1) % rings->rings.size();
    }
    state.counters["exitsAgree"] = rings->exitsAgree;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "routino", "routing",
        [] {
            benchmark::RegisterBenchmark("Roundabout/routino", RunRoutino)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("Roundabout/routing", RunOurs)->Unit(benchmark::kMicrosecond);
        },
        false, [] {
            delete gRings;
            gRings = nullptr;
        });
}
