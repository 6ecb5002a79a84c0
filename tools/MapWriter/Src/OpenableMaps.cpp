/*
 * Builds a world map and a region map whose zone lists are empty by handing small descriptions to
 * the other writers.
 */
#include <MapWriter/OpenableMaps.h>

#include <MapWriter/LocationHeadWriter.h>
#include <MapWriter/RegionMapWriter.h>
#include <MapWriter/ZoneFileWriter.h>

namespace mapwriter {

std::vector<uint8_t> EncodeOpenableWorldMap(const TBaseValuesDesc& values)
{
    return CWorldMapWriter().Section(0, EncodeBaseValues(values)).Section(10, EncodeWorldMapZones({})).Bytes();
}

std::vector<uint8_t> EncodeOpenableRegionMap(uint32_t contentId, uint16_t versionHigh, uint16_t versionLow)
{
    TRegionMapDesc region;
    region.header.contentId = contentId;
    region.header.versionHigh = versionHigh;
    region.header.versionLow = versionLow;
    region.x1 = 100;
    region.y2 = 400;
    region.x2 = 300;
    region.y1 = 200;
    // Section 2 has no body but still takes a directory entry, with size 0, so the first body
    // starts at 21 + 5 * 3 = 36.
    region.sections = {{1, EncodeZoneDirectory({})}, {2, {}}, {4, EncodeLocHeadV1({})}};
    return EncodeRegionMap(region);
}

} // namespace mapwriter
