// A region map file from outside bytes, loaded by the installed maps list from the maps folder:
// every input must end; a loaded region's sections lie inside the file and its zone directory,
// when it reads, names offsets inside the file.
#include <DBReader/Storage/Client/ListInstalledMaps.h>

#include "RegionMapFuzz.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = regionfuzz::MapsFolder() + "/fuzz.cmap";
    if (!qorfuzz::WriteFile(path, data, size))
        return 0;
    DBReader::CInstalledMapsList list;
    if (!list.Reload(regionfuzz::kWorldVersion))
        return 0;
    regionfuzz::CheckRegions(list);
    list.GetUnsupportedVerMaps(true);
    return 0;
}
