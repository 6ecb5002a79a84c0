#pragma once
// Writes the nodes section of a tile record and contour geometry records.
//
// Nodes section: counts header H (node-level tile: groups 1-3 present in bits 0-2, group 0's
// count << 3; upper tile: group 1 present in bit 0, group 0's count << 1), the counts of the
// groups present, [fifth count], then the records of groups 0..3 (0 and 1 at an upper tile).
// Record (all base-128):
//   head (type << 3 | poi 4 | attribute 2 | modifier 1) | x | y | [modifier] [attribute] [poi]
//   names (v >> 1 each, bit 0: another follows; the third whole) | admin value C | [dx dy]
//   [wiki] [extra count, key value pairs] [importance] [contour parts P [N s1 s2 part counts
//   points as zigzag dx dy]]
//
// The description is written as given: which optional fields appear is stated by the test, so
// that it states the bytes it expects.
#include <cstdint>
#include <utility>
#include <vector>

namespace mapwriter {

struct TNodeContourDesc {
    uint32_t surface1 = 0, surface2 = 0;
    std::vector<uint32_t> partCounts;
    std::vector<std::pair<int32_t, int32_t>> deltas; // the first from the node, then point to point
    // The point count as written; the number of deltas when negative.
    int64_t pointCount = -1;
};

struct TNodeRecordDesc {
    uint8_t type = 0;
    uint32_t x = 0, y = 0; // offsets before the level shift
    bool hasModifier = false, hasAttribute = false, hasPoiValue = false;
    uint32_t modifier = 0, attribute = 0;
    uint32_t poiValue = 0; // as stored: (value << 1 | chain bit) | chain << 16
    // Name fields as stored: each but the last has bit 0 set (NameFields builds them).
    std::vector<uint32_t> names = {0};
    uint32_t admin = 0;
    bool hasSecond = false; // written after the admin value when set
    uint32_t dx = 0, dy = 0;
    // Written in this order, each when its flag is set.
    bool hasWiki = false;
    uint32_t wiki = 0; // offset + 1, 0 none
    bool hasExtra = false;
    std::vector<std::pair<uint32_t, uint32_t>> extra;
    bool hasImportance = false;
    uint32_t importance = 0;
    bool hasContour = false; // the part count, 0 without parts
    TNodeContourDesc contour;
};

// The stored name fields of 1..3 offsets (the third stored whole).
std::vector<uint32_t> NameFields(const std::vector<uint32_t>& offsets);

struct TNodesSectionDesc {
    bool nodeLevel = true;
    bool hasFifth = false; // node-level tiles of maps with the search developments
    uint32_t fifth = 0;
    std::vector<TNodeRecordDesc> groups[4];
    // Announce groups 1-3 even when empty (node-level tiles).
    bool announceEmpty = false;
};

std::vector<uint8_t> EncodeNodeRecord(const TNodeRecordDesc& record);
std::vector<uint8_t> EncodeNodesSection(const TNodesSectionDesc& section);
// The contour geometry alone: part counts, then the points.
std::vector<uint8_t> EncodeContourGeometry(const TNodeContourDesc& contour);
// The offset of each record in the section, group by group.
std::vector<uint32_t> NodeRecordOffsets(const TNodesSectionDesc& section);

} // namespace mapwriter
