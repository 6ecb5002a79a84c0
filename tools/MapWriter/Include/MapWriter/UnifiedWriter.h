#pragma once
// Writes the unified routing level: the unified headers of a region file (section 3) and the
// byte-coded composed records of the unified data.
//
//   section 3:  K u8 | K x (a, b, c) u32 | K groups: N u32, N x (tile, records, base, word3) u32
//   composed:   c varint | c x (dx u8, dy u8, offset varint)
//   routing:    leading varint | H0 [H1] [ext A] [ext B] | [w1] [f] [r] | length+flags |
//               [n u8, n CDM bodies] | connections | CDM values | cost section
//
// The description says every field as written: a group's sizes and count may disagree with its
// records, so that a test can write short or misplaced groups.
#include <MapWriter/LinkRouteWriter.h>

#include <cstdint>
#include <vector>

namespace mapwriter {

struct TUFHeaderDesc {
    uint32_t tileId = 0, recordOffset = 0, baseNumber = 0, word3 = 0;
};

struct TUFGroupDesc {
    // Below 0: the group's own byte size (4 + 16 N) for a, 0 for b and c.
    int64_t a = -1, b = -1, c = -1;
    // Below 0: the number of records.
    int64_t count = -1;
    std::vector<TUFHeaderDesc> records;
};

struct TUFSectionDesc {
    // Below 0: the number of groups.
    int32_t groupCount = -1;
    std::vector<TUFGroupDesc> groups;
};

std::vector<uint8_t> EncodeUnifiedHeaders(const TUFSectionDesc& section);

struct TUFComposedEntry {
    uint8_t dx = 0, dy = 0;
    uint32_t offset = 0;
};

// Below 0 the count is the number of entries.
std::vector<uint8_t> EncodeUnifiedComposed(const std::vector<TUFComposedEntry>& entries, int64_t count = -1);

// A unified routing record. Of the route description the header fields, w1 (written when the
// selector is 0), the unified reference (hasUfRef: a varint), length and flags, connections, CDM
// records and cost are used; attribute byte, w2 and class byte are not part of the record.
struct TUFRouteDesc {
    uint32_t leading = 0;
    // Maps with elevation and routing flags.
    bool hasSurfaceFlags = false;
    uint32_t surfaceFlags = 0;
    TLinkRouteDesc route;
};

std::vector<uint8_t> EncodeUnifiedRoute(const TUFRouteDesc& desc);

} // namespace mapwriter
