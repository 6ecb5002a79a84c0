#pragma once
// The example's areas cut into map tiles: country polygons as land (each tile's pieces, and the
// tiles wholly inside a country as whole tiles), country outlines as polylines, per tile of one
// quadtree level, in map units (1/3,200,000 degree), in a fixed order.
#include <ShapeReader/ShapeReader.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mapdemodata {

constexpr double kUnitsPerDegree = 3200000.0;

using TPoint = std::pair<int32_t, int32_t>; // x east, y north

struct TAreaPiece {
    std::string name;            // the country's
    std::vector<TPoint> points;  // a closed ring for a polygon, empty for the whole tile
};

struct TTileAreas {
    std::vector<TAreaPiece> land;     // polygons
    std::vector<TAreaPiece> borders;  // polylines
};

// Tiles of one level by (row, column): rows south to north, columns west to east.
using TTileKey = std::pair<uint32_t, uint32_t>;
using TLevelAreas = std::map<TTileKey, TTileAreas>;

struct TCountryShape {
    std::string name, iso3;
    std::vector<std::vector<TPoint>> rings; // closed, as the file keeps them
};

// The records' rings in map units (values[0] the name, values[1] the ISO code).
std::vector<TCountryShape> ToCountries(const std::vector<shapereader::TShapeRecord>& records);

// The countries cut at level (0..12); only tiles that envelope (west, south, east, north in map
// units) touches when clip is given. False, and why, when the tiler fails.
bool CutAreas(const std::vector<TCountryShape>& countries, uint32_t level, TLevelAreas& out, std::string& error,
              const std::vector<int32_t>* clip = nullptr);

// The south-west corner of a tile in map units.
TPoint TileOrigin(uint32_t column, uint32_t row, uint32_t level);
uint32_t TileSide(uint32_t level);

} // namespace mapdemodata
