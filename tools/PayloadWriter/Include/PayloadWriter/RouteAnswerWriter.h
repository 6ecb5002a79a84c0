#pragma once
// The packed route link of online route answers (field 25 of a route link record), written item
// by item as its flag word F asks:
//
//   next time, next distance, next flags [, begin pair] [, end pair] | UUID | turn cost |
//   intermediate | F [| modes (F 19)]; without F 9: class | speed f32 | limit f32 or
//   (F 22) n, n x (day mask, begin, end, km/h) | [region, 3 bytes (F 7 clear)] |
//   [names (F 6 clear): count, per name text32, text32, kind, order] | [surface (F 21)] |
//   time, distance, flags, pairs | type [| fill, outline zig-zag (type 1, 2)] |
//   top, left zig-zag | width, height | N | N x (dx, dy [, dz]) zig-zag (F 20)
//
// text32: a 32-bit little-endian byte count, then the bytes. The answer around it is written
// from its JSON description (PayloadDescription.h, record "routeanswer").
#include <cstdint>
#include <string>
#include <vector>

namespace payloadwriter {

struct PackedTimeDistance {
    uint32_t time = 0;
    uint32_t distance = 0;
    bool hasBegin = false;
    uint32_t beginTime = 0, beginDistance = 0;
    bool hasEnd = false;
    uint32_t endTime = 0, endDistance = 0;
};

struct PackedName {
    std::string name;
    std::string second;
    uint32_t kind = 0;
    uint32_t order = 0;
};

struct PackedConditional {
    uint32_t dayMask = 0;
    uint32_t begin = 0;
    uint32_t end = 0;
    uint32_t speedKmh = 0;
};

struct PackedPoint {
    int32_t dx = 0, dy = 0, dz = 0;
};

struct PackedLink {
    PackedTimeDistance next;
    uint64_t uuid = 0;
    uint32_t turnCost = 0;
    uint32_t intermediate = 0;
    uint64_t flags = 0;
    uint32_t restrictedModes = 0;
    uint32_t roadClass = 0;
    float speed = 0;
    float limit = 0;
    std::vector<PackedConditional> conditional;
    std::string region = "DEU";
    std::vector<PackedName> names;
    uint32_t surface = 0;
    PackedTimeDistance link;
    uint32_t type = 0;
    int32_t fill = 0, outline = 0;
    int32_t top = 0, left = 0;
    uint32_t width = 0, height = 0;
    // The count written; below 0 the number of points.
    int64_t count = -1;
    std::vector<PackedPoint> points;
    // Appended after the last item.
    std::string trailing;
};

std::string WritePackedLink(const PackedLink& link);
// A route link record carrying link as field 25.
std::string WriteRouteLinkRecord(const PackedLink& link);
// A framed answer of two bare waypoints and one route whose one segment runs from the first to
// the second and whose one element holds the route link records given (record bodies, in order),
// nothing else.
std::string WriteOneElementAnswer(const std::vector<std::string>& linkRecords);

} // namespace payloadwriter
