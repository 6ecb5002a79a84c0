#pragma once
// Contour replies of the online search service:
//
//   reply:    03 | 1: error (varint, when given) | 5: contour record ... | 04
//   contour:  1: part sizes (packed varints) | 2: x | 3: y (packed zig-zag varints)
#include <cstdint>
#include <string>
#include <vector>

namespace payloadwriter {

struct ContourRecord {
    std::vector<uint32_t> partSizes;
    std::vector<int32_t> x; // the first absolute, then changes to the point before
    std::vector<int32_t> y;
};

struct ContourReply {
    bool hasError = false;
    uint32_t error = 0;
    std::vector<ContourRecord> contours;
};

// One contour record's body (without its key and length).
std::string WriteContourRecord(const ContourRecord& record);
std::string WriteContourReply(const ContourReply& reply);

} // namespace payloadwriter
