/*
 * Turns banned sequences of edge-graph vertices into manoeuvre records on links, and writes a
 * link's records as JSON. AddBannedSequences draws random walks over the graph and hands each to
 * AddBannedSequence, which checks it and stores two records, one flagged forward and one backward.
 * The records live in net.manoeuvres, sorted by link, and ManoeuvresJson relies on that order to
 * find a link's range. They name links by index, so links must not be renumbered once records
 * exist.
 */
#include <RoadNet/Manoeuvres.h>

#include <RoadNet/RoutingDescription.h>

#include <algorithm>
#include <random>
#include <set>

namespace roadnet {

namespace {

// A complex sequence of n vertices has depth n - 3, so 4 allows up to seven vertices. The options'
// complexPerDepth is read for depths 0 to 4.
constexpr uint32_t kMaxDepth = 4;
constexpr uint32_t kVehicles = kCdmCar | kCdmTruck | kCdmBike;

bool SameTile(const TNetwork& net, uint32_t a, uint32_t b)
{
    // A link lies in the tile of its first node.
    const TPoint& pa = net.nodes[net.links[a].from];
    const TPoint& pb = net.nodes[net.links[b].from];
    return TileColumn(pa) == TileColumn(pb) && TileRow(pa) == TileRow(pb);
}

// Kept in link order, so that a link's records are found by halving.
bool ByLink(const TManoeuvre& a, const TManoeuvre& b)
{
    return a.link < b.link;
}

// Inserting at the upper bound puts a record after the others of its link, so these keep the order
// in which they were added.
void Add(TNetwork& net, const TManoeuvre& m)
{
    net.manoeuvres.insert(std::upper_bound(net.manoeuvres.begin(), net.manoeuvres.end(), m, ByLink), m);
}

} // namespace

// Every check comes before the first Add, so a refused sequence leaves net untouched.
bool AddBannedSequence(TNetwork& net, const TBannedSequence& sequence, const TEdgeGraph& graph)
{
    const std::vector<uint32_t>& v = sequence.vertices;
    // No link may occur twice, not even through two different vertices.
    std::set<uint32_t> links;
    for (uint32_t x : v) {
        if (x >= graph.vertices.size() || !links.insert(graph.vertices[x].link).second)
            return false;
    }
    const uint32_t extra = sequence.periods ? kCdmHasPeriods : 0;
    const std::vector<TCdmPeriod> windows = sequence.periods ? sequence.windows : std::vector<TCdmPeriod>();
    const auto link = [&](size_t k) { return graph.vertices[v[k]].link; };
    if (!sequence.complex) {
        if (v.size() != 2)
            return false;
        // The parent stays 0 here; ManoeuvresJson reads it only when kCdmComplex is set.
        Add(net, {link(0), kVehicles | kCdmFwd | extra, link(1), 0, windows});
        Add(net, {link(1), kVehicles | kCdmBwd | extra, link(0), 0, windows});
        return true;
    }
    if (v.size() < 3 || v.size() - 3 > kMaxDepth)
        return false;
    const uint32_t depth = uint32_t(v.size() - 3);
    // With three vertices last is 2, and link(1) carries both records: forward to link(2) with
    // parent link(0), backward to link(0) with parent link(2).
    const size_t last = v.size() - 1;
    // Forward: on the link before the turn, the parent at the sequence's start; backward: on the
    // link after the parent, the parent at the sequence's end.
    if (!SameTile(net, link(last - 1), link(0)) || !SameTile(net, link(1), link(last)))
        return false;
    const uint32_t flags = kVehicles | kCdmComplex | extra | depth << kCdmDepthShift;
    Add(net, {link(last - 1), flags | kCdmFwd, link(last), link(0), windows});
    Add(net, {link(1), flags | kCdmBwd, link(0), link(last), windows});
    return true;
}

std::vector<TBannedSequence> AddBannedSequences(TNetwork& net, const TEdgeGraph& graph,
                                                const TManoeuvreOptions& options)
{
    std::vector<TBannedSequence> out;
    // All walks share this generator, so a change to one count in the options also shifts the
    // draws of the later groups.
    std::mt19937 random(options.seed);
    const uint32_t vertexCount = uint32_t(graph.vertices.size());
    if (vertexCount == 0)
        return out;
    uint32_t drawn = 0;
    // A random walk of count vertices along allowed connections; false on a dead end.
    const auto walk = [&](uint32_t count, std::vector<uint32_t>& path) {
        path.clear();
        uint32_t v = random() % vertexCount;
        if (!graph.vertices[v].allowed)
            return false;
        path.push_back(v);
        while (path.size() < count) {
            // The edges of v are those from firstEdge[v] up to firstEdge[v + 1], so firstEdge
            // needs one entry more than there are vertices.
            const uint32_t first = graph.firstEdge[v], end = graph.firstEdge[v + 1];
            if (first == end)
                return false;
            v = graph.edges[first + random() % (end - first)].to;
            path.push_back(v);
        }
        return true;
    };
    const auto add = [&](uint32_t count, bool complex, uint32_t wanted) {
        // Enough tries for dense grids; a sparse one simply gets fewer.
        for (uint32_t added = 0, tries = 0; added < wanted && tries < wanted * 50; ++tries) {
            TBannedSequence s;
            s.complex = complex;
            if (!walk(count, s.vertices))
                continue;
            // With periodsOneIn 3, the walks drawn as 2, 5, 8 and so on get windows. Walks refused
            // afterwards count too; 0 turns periods off before the modulo.
            s.periods = options.periodsOneIn && (drawn++ % options.periodsOneIn) == options.periodsOneIn - 1;
            if (s.periods)
                s.windows = options.windows;
            if (!AddBannedSequence(net, s, graph))
                continue;
            out.push_back(s);
            ++added;
        }
    };
    add(2, false, options.plain);
    for (uint32_t depth = 0; depth <= kMaxDepth; ++depth)
        add(depth + 3, true, options.complexPerDepth[depth]);
    return out;
}

std::string ManoeuvresJson(const TNetwork& net, uint32_t link)
{
    std::string out;
    TManoeuvre key;
    key.link = link;
    // ByLink compares nothing but the link, so the key's other fields don't matter.
    const auto range = std::equal_range(net.manoeuvres.begin(), net.manoeuvres.end(), key, ByLink);
    for (auto it = range.first; it != range.second; ++it) {
        const TManoeuvre& m = *it;
        out += out.empty() ? ", \"cdm\": [" : ", ";
        out += "{ \"flags\": " + std::to_string(m.flags) + ", \"to\": \"" + net.links[m.to].name + '"';
        if (m.flags & kCdmComplex)
            out += ", \"parent\": \"" + net.links[m.parent].name + '"';
        // Kind 0, no date range: every day of the mask. An absent kind would read as 0xFF, which
        // inverts the window.
        for (size_t k = 0; k < m.periods.size(); ++k) {
            const TCdmPeriod& p = m.periods[k];
            out += k ? ", " : ", \"periods\": [";
            out += "{ \"timeStart\": " + std::to_string(p.timeStart) + ", \"timeEnd\": " + std::to_string(p.timeEnd) +
                   ", \"days\": " + std::to_string(p.days) + ", \"kind\": 0 }";
            // The array is opened and closed inside the loop, so a record without windows prints
            // no periods at all.
            if (k + 1 == m.periods.size())
                out += ']';
        }
        out += " }";
    }
    if (!out.empty())
        out += ']';
    return out;
}

} // namespace roadnet
