// A town written by the routing map writer with one of its files taken from the input, then a
// route searched over it: the input's first byte picks the file (bit 0 set: the region map, else
// the world map), the rest is that file. Whatever the bytes, opening the map asks for no more
// than the target's memory limit (a zone table sized from a damaged count would), and a second
// search made in memory of other contents answers as the first: a search does not follow what
// its records' memory held before (a map without speed groups leaves the speeds to the record).
#include <DBTools/DBTools.h>
#include <Routing/Dijkstra/DefRoutingParams.h>
#include <Routing/Module/RouteProgressData.h>

#include "support/FuzzPlatform.h"
#include "support/RoutingMapTestSupport.h"
#include "support/TownSearchMap.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using qorfuzz::Check;

namespace {

// A file larger than this says nothing more about the town's few records.
constexpr size_t kMaxFile = 1 << 16;

// The written town and what a search over it needs, made once.
struct TTown {
    qortest::RoutingMapTree map;
    std::vector<qortest::TownLink> links = qortest::LadderTown();
    std::string root;
    pz::shared_ptr<CDefRoutingParams> params = CDefRoutingParams::Shared();
    bool written = false;

    TTown()
    {
        if (!params || !map.WriteJson(qortest::TownJson(links)) || map.Tree().files.size() != 2)
            return;
        const std::u16string world = map.WorldMapPath();
        const std::string path(world.begin(), world.end());
        const std::string& name = map.Tree().files.front().first;
        root = path.substr(0, path.size() - name.size());
        written = true;
    }
    std::string Path(size_t file) const { return root + map.Tree().files[file].first; }
    // The pristine files, file `damaged` replaced by the bytes.
    bool Write(size_t damaged, const uint8_t* data, size_t size) const
    {
        for (size_t f = 0; f < map.Tree().files.size(); ++f) {
            const std::vector<uint8_t>& own = map.Tree().files[f].second;
            if (!(f == damaged ? qorfuzz::WriteFile(Path(f), data, size)
                               : qorfuzz::WriteFile(Path(f), own.data(), own.size())))
                return false;
        }
        return true;
    }
};

// One search from the middle of "a" to the middle of "d", by a search object made in memory
// filled with the byte fill.
qortest::TownSearchAnswer Search(const TTown& town, CDBTools& tools, uint8_t fill)
{
    qortest::SearchPrefs prefs;
    prefs.params = town.params.get();
    CRouteWaypoint start(0), dest(0);
    qortest::PlaceOnTown(start, town.links, "a", 0.5, town.map.Id("a"));
    qortest::PlaceOnTown(dest, town.links, "d", 0.5, town.map.Id("d"));
    CRouteCollectionData collection;
    CRouteProgressData progress;
    CRoutingDjkProgress::Info info;
    info.m_progress = &progress;
    CBaseRoute route;
    const qortest::SearchInFilledMemory search(fill);
    return qortest::SearchTown(*search, start, dest, prefs, tools, info, collection, route);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size - 1 > kMaxFile)
        return 0;
    static TTown town;
    if (!town.written || !town.Write(data[0] & 1, data + 1, size - 1))
        return 0;

    pz::shared_ptr<DBReader::CDBReader> reader = pz::make_shared<DBReader::CDBReader>(nullptr);
    if (!reader || !town.map.Open(*reader))
        return 0;
    pz::shared_ptr<CDBTools> tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, reader);
    if (!tools)
        return 0;
    // No path (a speed of 0 closes a link) and a path at 255 km/h lie one fill apart.
    Check(Search(town, *tools, 0x00) == Search(town, *tools, 0xA5));
    return 0;
}
