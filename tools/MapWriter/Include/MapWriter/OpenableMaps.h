#pragma once
// The least map set the storage client opens: a world map with its base values and an empty zone
// section, and region maps of the world map's version, each with an empty zone directory and
// country list and a version-1 location head. The SDK's main job, its tests and benchmarks start
// from it.
#include <MapWriter/WorldMapWriter.h>

#include <cstdint>
#include <vector>

namespace mapwriter {

std::vector<uint8_t> EncodeOpenableWorldMap(const TBaseValuesDesc& values);
// Region contentId of version (versionHigh, versionLow), envelope (100, 200) to (300, 400).
std::vector<uint8_t> EncodeOpenableRegionMap(uint32_t contentId, uint16_t versionHigh, uint16_t versionLow);

} // namespace mapwriter
