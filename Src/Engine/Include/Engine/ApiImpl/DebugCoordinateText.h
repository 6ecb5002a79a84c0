#pragma once
// Readers of the coordinate texts that the map view's debug drawings and sketch markers take:
// polygons as point pairs or one rectangle, and lists of 64-bit link ids. Kept free of the view so
// that the fuzz target and the tests reach them directly.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qorImpl {
namespace debug_text {

constexpr double kUnitsPerDegree = 3200000.0;

// What a polygon reading hands out, in reading order.
class IPolygonSink {
public:
    virtual ~IPolygonSink() = default;
    // False when the point could not be kept: the reading stops at once.
    virtual bool AddPoint(double latitude, double longitude) = 0;
    // The current polygon is complete (it may be empty).
    virtual void ClosePolygon() = 0;
};

// How the point pairs of kinds 0 and 1 tell degrees from engine units, from a pair's first token.
enum class EPairUnits {
    // Degrees when its value is below 180 in magnitude: "13,52" is degrees, "200,100" units.
    eDegreesBelow180,
    // Degrees when it holds a ".": "13,52" is units, "13.0,52" degrees.
    eDegreesWithDot,
};

// Reads text of kind 0 (latitude first), 1 (longitude first), 2 (rectangle longitude, latitude,
// ...) or 3 (rectangle latitude, longitude, ...); other kinds read nothing. A one-token line of
// kinds 0 and 1 closes the current polygon. Rectangles take a token with a "." as degrees
// whatever the rule. False only when the sink refused a point. The last polygon is left open for
// the caller.
bool ReadPolygons(const char* text, size_t size, int kind, IPolygonSink& sink,
                  EPairUnits units = EPairUnits::eDegreesBelow180);

// The link id of each line (the largest of its numbers), lines without one skipped: 0 or no
// tile id in the high 32 bits.
std::vector<uint64_t> ReadLinkIds(const char* text, size_t size);

} // namespace debug_text
} // namespace qorImpl
