// The contour record of a landmark from outside bytes: bytes 0-1 the record's offset (little-
// endian), the rest the tile's nodes section, on a map with the search developments. The read
// must stay inside the section, size nothing the section cannot hold, and add the five entries
// or none.
#include <Engine/MapRes/LandmarkContour.h>

#include <DBReader/MapDBReader.h>

#include "support/LandmarkMapSupport.h"
#include "support/FuzzPlatform.h"

#include <cstdint>
#include <memory>
#include <vector>

using qorfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<qortest::LandmarkTileReader> map(new qortest::LandmarkTileReader());
    if (size < 2 || !map->IsValid())
        return 0;
    const uint32 offset = uint32(data[0]) | uint32(data[1]) << 8;
    map->SetNodes(std::vector<uint8_t>(data + 2, data + size));
    const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, nullptr, nullptr};
    pz::vector<pz::StringW> extras;
    const bool added =
        mapres::AppendContourExtras(map->Reader(), qortest::LandmarkTileReader::Tile(), offset, custom, extras);
    Check(extras.size() == (added ? 5u : 0u));
    return 0;
}
