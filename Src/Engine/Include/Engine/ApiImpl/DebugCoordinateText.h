#pragma once
// Readers of the coordinate texts that the map view's debug drawings take: polygons as point pairs
// or one rectangle, and lists of 64-bit link ids. Kept free of the view so that the fuzz target
// and the tests reach them directly.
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

// Reads text of kind 0 (latitude first), 1 (longitude first), 2 (rectangle longitude, latitude,
// ...) or 3 (rectangle latitude, longitude, ...); other kinds read nothing. False only when the
// sink refused a point. The last polygon is left open for the caller.
bool ReadPolygons(const char* text, size_t size, int kind, IPolygonSink& sink);

// The link id of each line (the largest of its numbers), lines without one skipped: 0 or no
// tile id in the high 32 bits.
std::vector<uint64_t> ReadLinkIds(const char* text, size_t size);

} // namespace debug_text
} // namespace qorImpl
