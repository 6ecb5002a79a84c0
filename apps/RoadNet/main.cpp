// qorvane-road-net: makes a street grid or reads a hand-written .osm town, and writes it as a
// routing map description (and the map tree it gives), as .osm XML and as an edge-based graph.
#include <MapWriter/RoutingMapWriter.h>
#include <RoadNet/EdgeGraph.h>
#include <RoadNet/Grid.h>
#include <RoadNet/OsmXml.h>
#include <RoadNet/RoutingDescription.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

// Printed to stdout by --help and to stderr after an error. The ranges given here are checked one
// by one in main(), so a limit has to be changed in both places.
const char kUsage[] =
    "usage: qorvane-road-net (--grid ROWSxCOLUMNS [grid options] | --town FILE.osm) [outputs]\n"
    "\n"
    "grid options:\n"
    "  --seed N            random seed (default 1)\n"
    "  --drop N            leave out one link in N (default 14, 0 none)\n"
    "  --one-way N         make one link in N of the rest one way (default 11, 0 none)\n"
    "  --ferries N         links per thousand that are ferries\n"
    "  --motorways N       links per thousand that are motorways (road types 0 and 8)\n"
    "  --speeds MIN-MAX    speeds drawn from MIN..MAX km/h (default 50 everywhere)\n"
    "  --per-direction     each direction draws its own speed\n"
    "  --turns MAX         turn costs 0..MAX (stored units of 2 s, at most 15)\n"
    "  --no-unified        no unified links along the rows\n"
    "  --levels N          levels 0..4: motorways (level 0) along every Nth row and column, each\n"
    "                      halving of N the next level down to 3, level 4 between (N a power of\n"
    "                      two, at least 16)\n"
    "  --unified-level N   the map's unified level, 4..11 (default 10: unified tiles of 4 x 4)\n"
    "  --unified-link-level N  the unified links' level below 0: 254 (default) or 255\n"
    "  --whole-major       the major roads never left out nor one way (levels 0..2, or the plain\n"
    "                      grid's primary and secondary lines)\n"
    "  --hierarchy         written with the road hierarchy: levels by road class and the writer's\n"
    "                      shortcuts over the chains of levels 0..2, in place of the row shortcuts\n"
    "  --spherical         lengths measured on the sphere (as .osm readers do), not 0.0347 m a unit\n"
    "\n"
    "outputs:\n"
    "  --description FILE  the routing map description (JSON) for the routing map writer\n"
    "  --tree FOLDER       the map tree that description gives\n"
    "  --osm FILE          the network as .osm XML\n"
    "  --edge-graph FILE   the edge-based graph (vertex = directed link, edge = allowed connection)\n"
    "  --help              this text\n";

// Accepts a decimal number that fills the whole text and fits 32 bits; out is written only on
// success. The test of *text is needed because strtoul() turns an empty text into 0 with end
// already at the terminator, which would pass as a number. In 12a, end stops at the a and the text
// is refused.
bool Number(const char* text, uint32_t& out)
{
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (!*text || *end || v > 0xFFFFFFFFul)
        return false;
    out = uint32_t(v);
    return true;
}

// Splits at the first separator: 30x40 gives 30 and 40, while 30x40x2 fails because the second
// part, 40x2, is not a number. When only the second part is bad, a has already been changed, so
// callers must drop both values on false.
bool Pair(const char* text, char separator, uint32_t& a, uint32_t& b)
{
    const char* at = std::strchr(text, separator);
    if (!at)
        return false;
    const std::string first(text, at);
    return Number(first.c_str(), a) && Number(at + 1, b);
}

bool Save(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Closing flushes the buffered text, so a disk that fills up at the end still shows in the
    // check below. A failed open or write also leaves the stream in a fail state until then.
    out.close();
    if (!out) {
        std::fprintf(stderr, "qorvane-road-net: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Returns the exit code for a wrong command line, 2, so main() can return the call directly.
// Failures with files or conversions return 1.
int Usage(const char* what)
{
    std::fprintf(stderr, "qorvane-road-net: %s\n%s", what, kUsage);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Options only overwrite fields of this object, so whatever is not given keeps the default of
    // TGridOptions.
    roadnet::TGridOptions grid;
    std::string town, description, tree, osm, edges;
    bool haveGrid = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes effect as soon as it is reached, so later arguments are not looked at, but an
        // error in an earlier one has already ended the run.
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--per-direction") {
            grid.perDirection = true;
            continue;
        }
        if (a == "--no-unified") {
            grid.unified = false;
            continue;
        }
        if (a == "--whole-major") {
            grid.wholeMajorRoads = true;
            continue;
        }
        if (a == "--hierarchy") {
            grid.hierarchy = true;
            continue;
        }
        if (a == "--spherical") {
            grid.sphericalLengths = true;
            continue;
        }
        // The options without a value have been dealt with above, so anything that gets here takes
        // the next argument. A misspelt flag in last place also lands here, hence the double
        // wording of the message.
        if (i + 1 >= argc)
            return Usage((a + " needs a value, or is not an option").c_str());
        const char* v = argv[++i];
        bool ok = true;
        // Each branch stores the value and checks its range in one expression, reading the field
        // only after parsing succeeded. For --levels, N & (N - 1) is 0 only for powers of two: 16
        // & 15 is 0, but 24 & 23 is 16 and is refused. The minimum of 16 leaves room for the
        // halvings in the usage text: lines every 16, 8, 4 and 2 for levels 0 to 3, with level 4
        // between. The path options leave ok true, and their files are first tried after the loop.
        if (a == "--grid")
            ok = haveGrid = Pair(v, 'x', grid.rows, grid.columns) && grid.rows > 0 && grid.columns > 0;
        else if (a == "--seed")
            ok = Number(v, grid.seed);
        else if (a == "--drop")
            ok = Number(v, grid.dropOneIn);
        else if (a == "--one-way")
            ok = Number(v, grid.oneWayOneIn);
        else if (a == "--ferries")
            ok = Number(v, grid.ferriesPerMille) && grid.ferriesPerMille <= 1000;
        else if (a == "--motorways")
            ok = Number(v, grid.motorwaysPerMille) && grid.motorwaysPerMille <= 1000;
        else if (a == "--speeds")
            ok = Pair(v, '-', grid.minSpeed, grid.maxSpeed) && grid.minSpeed > 0 && grid.minSpeed <= grid.maxSpeed &&
                 grid.maxSpeed < 256;
        else if (a == "--turns")
            ok = Number(v, grid.maxTurn) && grid.maxTurn <= 15;
        else if (a == "--levels")
            ok = Number(v, grid.levelEvery) && grid.levelEvery >= 16 && (grid.levelEvery & (grid.levelEvery - 1)) == 0;
        else if (a == "--unified-level")
            ok = Number(v, grid.unifiedLevel) && grid.unifiedLevel >= roadnet::Grid::kMinUnifiedLevel &&
                 grid.unifiedLevel <= roadnet::Grid::kMaxUnifiedLevel;
        else if (a == "--unified-link-level")
            ok = Number(v, grid.unifiedLinkLevel) && (grid.unifiedLinkLevel == 254 || grid.unifiedLinkLevel == 255);
        else if (a == "--town")
            town = v;
        else if (a == "--description")
            description = v;
        else if (a == "--tree")
            tree = v;
        else if (a == "--osm")
            osm = v;
        else if (a == "--edge-graph")
            edges = v;
        else
            return Usage(("unknown option " + a).c_str());
        if (!ok)
            return Usage(("bad value " + std::string(v) + " of " + a).c_str());
    }
    // Equal values mean both sources or neither, and both cases are refused. An empty --town value
    // counts as not given.
    if (haveGrid == !town.empty())
        return Usage("give either --grid or --town");
    // Tested after the loop because the two options may come in either order. Each is at most 1000
    // on its own, but 600 ferries and 500 motorways would claim 1100 of every 1000 links.
    if (grid.ferriesPerMille + grid.motorwaysPerMille > 1000)
        return Usage("more ferries and motorways than links");

    // Both holders are declared outside the branches so that the one that gets filled is still
    // alive while the outputs below are written from it.
    roadnet::TNetwork townNet;
    std::unique_ptr<roadnet::Grid> made;
    if (haveGrid) {
        made.reset(new roadnet::Grid(grid));
    } else {
        std::ifstream in(town, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "qorvane-road-net: cannot read %s\n", town.c_str());
            return 1;
        }
        const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        if (!roadnet::ReadOsmTown(xml, townNet, error)) {
            std::fprintf(stderr, "qorvane-road-net: %s: %s\n", town.c_str(), error.c_str());
            return 1;
        }
    }
    // From here on a generated grid and a town that was read take the same path; made is empty
    // exactly when --town was used.
    const roadnet::TNetwork& net = made ? made->Network() : townNet;
    if (!description.empty() || !tree.empty()) {
        std::string error;
        // Built once for both outputs, so the description file and the map tree come from the same
        // text. An empty text is the sign of failure, with the reason in error.
        const std::string json = roadnet::RoutingDescription(net, error);
        if (json.empty()) {
            std::fprintf(stderr, "qorvane-road-net: %s\n", error.c_str());
            return 1;
        }
        // The description is saved before the tree is attempted, so when the tree writer refuses
        // it, the JSON is still there to look at.
        if (!description.empty() && !Save(description, json))
            return 1;
        mapwriter::TRoutingTree out;
        if (!tree.empty() && !mapwriter::WriteRoutingTree(json, tree, out, error)) {
            std::fprintf(stderr, "qorvane-road-net: %s\n", error.c_str());
            return 1;
        }
    }
    // This output and the next come straight from the network and do not need the description. The
    // first failure ends the run, and files finished before it stay on disk.
    if (!osm.empty() && !Save(osm, roadnet::OsmXml(net)))
        return 1;
    // The graph is built only when asked for, as the empty path stops the expression before
    // BuildEdgeGraph() is called.
    if (!edges.empty() && !Save(edges, roadnet::EdgeGraphText(net, roadnet::BuildEdgeGraph(net))))
        return 1;
    return 0;
}
