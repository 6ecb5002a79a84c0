// The zone directory of a region map's section 1 from outside bytes, inside an otherwise sound
// region map: the directory must never be read past the section nor yield a zone outside the file.
#include <DBReader/Storage/Client/ListInstalledMaps.h>
#include <MapWriter/RegionMapWriter.h>

#include "RegionMapFuzz.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = regionfuzz::MapsFolder() + "/zones.cmap";
    mapwriter::TRegionMapDesc map;
    map.header.versionHigh = uint16_t(regionfuzz::kWorldVersion >> 16);
    map.header.versionLow = uint16_t(regionfuzz::kWorldVersion);
    map.sections = {{1, std::vector<uint8_t>(data, data + size)}, {2, {1, 0}}};
    const std::vector<uint8_t> bytes = mapwriter::EncodeRegionMap(map);
    if (!qorfuzz::WriteFile(path, bytes.data(), bytes.size()))
        return 0;
    DBReader::CInstalledMapsList list;
    if (!list.Reload(regionfuzz::kWorldVersion) || list.GetRegionCount() != 1)
        std::abort();
    regionfuzz::CheckRegions(list);
    return 0;
}
