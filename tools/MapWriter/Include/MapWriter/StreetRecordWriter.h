#pragma once
// Writes street records of a location index (block 8) in both forms, header byte first.
//
//   form 1: header (count << 4 | flags, or (count >> 8) << 4 | 0x02 | flags and the low byte)
//           | further name | zz x | zz y | first link: offset << 1 | house numbers, tile | steps
//   form 2: header (flags) | N | further name | zz x | zz y [| S | T] | N = 0: street name
//           | first link: offset << 1, tile | steps | P | first point: offset, tile | zz steps
//           | R | ranges: U [| kinds | (A, zz B, spare) per interval | V | zz points [| Z]]
//   steps:  offset (byte with flag 0x04, else varint), tile (signed byte with 0x08, else zz)
//
// Counts may be stated apart from the lists, so that a test writes a record that lies about them.
#include <cstdint>
#include <utility>
#include <vector>

namespace mapwriter {

// One house-number interval as stored: first = A >> 1, last = (A - B) >> 1.
struct TStreetInterval {
    uint32_t a = 0;
    int32_t b = 0;
    uint32_t spare = 0;
};
// The interval of first to last.
TStreetInterval StreetInterval(uint32_t first, uint32_t last);

struct TStreetRangeDesc {
    uint32_t tile = 0;  // U; 0 writes an empty entry
    uint32_t kinds = 0; // 0x1 mixed, 0x2 left, 0x4 right
    TStreetInterval intervals[3]; // mixed, left, right; written when named in kinds
    std::vector<std::pair<int32_t, int32_t>> points; // absolute; written relative to the record, then the previous
    int64_t statedPoints = -1;                       // the point count written; -1 the list's
    uint32_t area = 0;                               // Z, written for a street without links and points
};

struct TStreetRecordDesc {
    int form = 2;
    uint8_t flags = 0; // 0x04 byte offset steps, 0x08 byte tile steps
    uint32_t extraName = 0;
    int32_t x = 0, y = 0;
    bool hasArea = false; // form 2 maps of capability 7
    uint32_t area = 0, areaTile = 0;
    uint32_t streetName = 0;   // form 2, written when there are no links
    bool houseNumbers = false; // form 1: bit 0 of the first link
    std::vector<std::pair<uint32_t, uint32_t>> links;  // (record offset, tile), absolute
    std::vector<std::pair<uint32_t, uint32_t>> points; // form 2 address points: (node offset, tile), absolute
    std::vector<TStreetRangeDesc> ranges;              // form 2
    int64_t statedLinks = -1, statedPoints = -1, statedRanges = -1; // counts written; -1 the lists'
};
std::vector<uint8_t> EncodeStreetRecord(const TStreetRecordDesc& record);

} // namespace mapwriter
