#pragma once
// Turn bans of a road network as the map's conditional-manoeuvre records carry them: a plain ban
// (leaving a link into the next one) and a complex one, in force only when the path came through
// a parent link depth + 1 links before the banned turn (depths 0 to 4). A driving sequence is
// stored twice, as the search reads it from either end: a forward record on the link before the
// banned turn, and a backward record on the first link after the parent.
#include <RoadNet/EdgeGraph.h>
#include <RoadNet/Network.h>

#include <cstdint>
#include <string>
#include <vector>

namespace roadnet {

// Flag bits of a record as the map stores them.
constexpr uint32_t kCdmBike = 0x0002, kCdmCar = 0x0004, kCdmTruck = 0x0008;
constexpr uint32_t kCdmFwd = 0x0010, kCdmBwd = 0x0020, kCdmComplex = 0x0040, kCdmHasPeriods = 0x0100;
constexpr uint32_t kCdmDepthShift = 12;

// A banned driving sequence of directed links (edge-graph vertices): the first is the parent of a
// complex ban (sequence of depth + 3), or the link before the turn of a plain one (2 links).
struct TBannedSequence {
    std::vector<uint32_t> vertices;
    bool complex = false;
    // With the period flag: the records hold in the windows, never without one.
    bool periods = false;
    std::vector<TCdmPeriod> windows;
};

struct TManoeuvreOptions {
    uint32_t seed = 1;
    // How many sequences of each kind: plain bans, and complex ones per depth 0..4.
    uint32_t plain = 0;
    uint32_t complexPerDepth[5] = {0, 0, 0, 0, 0};
    // One sequence in periodsOneIn (0: none) gets the period flag, and these windows.
    uint32_t periodsOneIn = 0;
    std::vector<TCdmPeriod> windows;
};

// Random banned sequences along allowed connections of graph, of distinct links, whose parents
// lie in the tile of the records' links; both records of each added to net.manoeuvres. The
// sequences, in the order drawn.
std::vector<TBannedSequence> AddBannedSequences(TNetwork& net, const TEdgeGraph& graph,
                                                const TManoeuvreOptions& options);
// Adds the two records of one sequence (false, nothing added, when it cannot be stored: links
// repeated, a parent in another tile, or a complex depth above 4).
bool AddBannedSequence(TNetwork& net, const TBannedSequence& sequence, const TEdgeGraph& graph);
// The "cdm" entry of a link's routing map description (empty without records of that link).
std::string ManoeuvresJson(const TNetwork& net, uint32_t link);

} // namespace roadnet
