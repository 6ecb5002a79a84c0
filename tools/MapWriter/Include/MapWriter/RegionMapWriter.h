#pragma once
// Writes region map files ("*.cmap"): the 64-byte content header, the section directory with the
// region's envelope, and the section bodies back to back in directory order; and the zone
// directory that opens section 1.
//
//   0 header (64) | 64 marker u8 | 65 D u32 = 21 + 5n | n x (id u8, size u32) | x1 y2 x2 y1 (i32) | bodies
//
// Like the world map writer it decides nothing: a description says every field as written, so
// that a test can write damaged files (a wrong marker, a short directory) as easily as good ones.
#include <MapWriter/MapBytes.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mapwriter {

// The content header as it stands in the file: version high half at 15, low half at 17.
struct TContentHeaderDesc {
    std::string signature = "Q47";
    uint32_t contentType = 3;
    uint32_t contentId = 0;
    int32_t flags = 0;
    uint16_t versionHigh = 0;
    uint16_t versionLow = 0;
    // Below 0: the size of the file the header opens (EncodeRegionMap fills it in).
    int64_t contentSize = -1;
    uint32_t reserved32 = 0;
    int16_t reserved16a = 0;
    int16_t reserved16b = 0;
};

struct TRegionSection {
    uint8_t id = 0;
    std::vector<uint8_t> body;
};

struct TRegionMapDesc {
    TContentHeaderDesc header;
    uint8_t marker = 0;
    std::vector<TRegionSection> sections;
    // As stored: x1, y2, x2, y1.
    int32_t x1 = 0, y2 = 0, x2 = 0, y1 = 0;
    // Bytes after the last body (an appended part, garbage).
    std::vector<uint8_t> tail;
};

// The 64 header bytes; a signature other than three characters is written cut or zero-padded.
std::vector<uint8_t> EncodeContentHeader(const TContentHeaderDesc& header);
// Header, directory, envelope, bodies and tail. A negative content size becomes the size of
// everything but the tail.
std::vector<uint8_t> EncodeRegionMap(const TRegionMapDesc& map);
// Section 1: varint N, N (varint zone id, varint body size) pairs, then the bodies in that order.
std::vector<uint8_t> EncodeZoneDirectory(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& zones);

} // namespace mapwriter
