#pragma once
// Polygon records of an ESRI shapefile with some of their attributes as text (a country, its name
// and code, for instance), read through shapelib: from the files beside a base path, or from the three files'
// bytes in memory. Every ring is kept as the file stores it, closed (its last point repeats the
// first), in degrees when the file is geographic.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace shapereader {

using TShapePoint = std::pair<double, double>; // x (longitude), y (latitude)
using TShapeRing = std::vector<TShapePoint>;

struct TShapeRecord {
    // The attributes asked for, in the order asked, as text: UTF-8, converted from Latin-1 when the
    // files say so; numbers as the .dbf writes them.
    std::vector<std::string> values;
    std::vector<TShapeRing> rings; // its parts in file order (outer rings and holes alike)
};

struct TShapeFileBytes {
    std::string shp, shx, dbf;
    std::string cpg; // the code page file; may be empty
};

// The records of "<base>.shp", "<base>.shx" and "<base>.dbf", with the attributes named by
// fields; false, and why, when a file is missing or unreadable, the shapes are not polygons, an
// attribute does not exist, or a record is damaged (out is then empty).
bool ReadPolygons(const std::string& base, const std::vector<std::string>& fields, std::vector<TShapeRecord>& out,
                  std::string& error);
// The same over the files' bytes.
bool ReadPolygons(const TShapeFileBytes& files, const std::vector<std::string>& fields,
                  std::vector<TShapeRecord>& out, std::string& error);

// Totals of a set of records: what a check of a known data set compares.
struct TShapeStats {
    size_t records = 0;
    size_t rings = 0;
    size_t points = 0;       // every stored point, the closing ones included
    size_t largestRing = 0;  // points of the longest ring
};
TShapeStats StatsOf(const std::vector<TShapeRecord>& records);

} // namespace shapereader
