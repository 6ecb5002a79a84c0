#pragma once
// The land of the world map as plain triangles, for the map item's peer: the Natural Earth country
// polygons (geopandas' naturalearth_lowres) read by the shape reader, as the example's world map
// is written from them, each outer ring ear-clipped whole in Web Mercator.
//
// Only outer rings are filled: the holes of this data set (Lesotho in South Africa, say) are
// countries of their own, so the union of the outer rings is the land.
#include <string>
#include <vector>

namespace qorbench {

struct LandTriangles {
    // Three (x, y) points a triangle in normalised Web Mercator: x 0..1 from 180 W, y 0..1 from
    // 85.05 N down.
    std::vector<float> xy;
    int rings = 0;
    int points = 0;
    // The rings' own area and the triangles' sum, in square Mercator units: a clipping fault shows
    // as a difference.
    double ringArea = 0;
    double triangleArea = 0;
    int triangles() const { return int(xy.size() / 6); }
};

// The shapefile of the world map's source (stem, without ".shp").
std::string LandShapes();

// False, with a message, when the file cannot be read or holds no polygon.
bool ReadLandTriangles(const std::string& stem, LandTriangles& out, std::string& error);

// Ear-clips one simple ring of (x, y) points (either orientation, open or closed) into out as
// triangles of three points; false when the ring is degenerate beyond clipping.
bool EarClip(const std::vector<double>& ring, std::vector<float>& out);

// Normalised Web Mercator of a WGS84 point, latitude clamped to the square world.
void ToMercator(double lon, double lat, double& x, double& y);

} // namespace qorbench
