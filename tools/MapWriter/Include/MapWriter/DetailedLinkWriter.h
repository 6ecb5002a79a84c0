#pragma once
// Writes a tile's detailed-links section: the z-level block, then one record per link, in bit
// form (with the map's link code parameters) or byte form. A record is its routing block (see
// LinkRouteWriter.h) followed by the drawing fields; which optional fields are written follows
// the attribute byte and the words as given, so that a test states the bytes it expects.
//
//   z-level block: varint per group: count << 2 | bit 1 restart at z-level 0 | bit 0 more groups
//   master: value [second value] P [own count] points [name] country [speeds]
//   slave:  master distance, start and count
//   then [lane pattern ids] [lanes] [signs] [address points]
#include <MapWriter/AddressPointWriter.h>
#include <MapWriter/BitWriter.h>
#include <MapWriter/LinkRouteWriter.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace mapwriter {

struct TZLevelGroupDesc {
    uint32_t count = 0;
    bool restart = false; // the group is at z-level 0 and the running level starts again from 1
};
// The z-level block; bit 0 is set on every group but the last.
std::vector<uint8_t> EncodeZLevels(const std::vector<TZLevelGroupDesc>& groups);

struct TLaneIdsDesc {
    uint32_t pattern = 0, figure = 0; // the figure is written when the pattern is not 0
};
struct TSignDesc {
    uint32_t text = 0; // bit 0: the value follows
    uint32_t value = 0;
    uint32_t target = 0;
};

struct TDetailedLinkDesc {
    // Header to representative point; kind bit 1 makes the link a master. The attribute byte
    // says which of the fields below are written (bit 0 lane ids, 1 lanes, 3 second value,
    // 5 name, 6 signs).
    TLinkRouteDesc route;

    // Master: the points in record order (own points, then the shared tail) as stored, relative
    // to the tile's left and bottom edges; with ownCountStored, P is odd and ownCount (>= 2) is
    // written as ownCount - 2.
    uint32_t masterValue = 0, secondValue = 0;
    std::vector<std::pair<int32_t, int32_t>> points;
    bool ownCountStored = false;
    uint32_t ownCount = 0;
    // Bit form: the wide field for the first point's x or y; a coordinate that needs it takes it anyway.
    bool selectorX = false, selectorY = false;
    uint32_t nameField = 0;                    // offset << 1 | road-code bit
    uint32_t countryField = 0;                 // bit 0: the speeds follow
    // With country bit 0, maps without the speed groups: bit form two class codes, byte form one
    // number (the first value).
    uint32_t linkSpeeds[2] = {};
    // Maps with the speed groups: with country bit 0 the block's mask and values of speedGroups,
    // then always its conditional-speed groups (bit form), in place of linkSpeeds.
    bool speedGroupsStored = false;
    TLinkCostDesc speedGroups;

    // Slave: start s (>= 1) and count k (>= 2) as the reader computes them; byte form writes
    // the one-number form when k - 2 < 128 and longForm is clear.
    uint32_t masterDistance = 0;
    uint32_t start = 1, count = 2;
    bool longForm = false;

    // Per direction: the digitising direction unless the direction code is 2, the other unless
    // it is 1 (code 3: both).
    TLaneIdsDesc laneIds[2];
    std::vector<std::pair<uint32_t, uint32_t>> lanes;
    std::vector<TSignDesc> signs;
    // Attribute byte bit 4, bit form only.
    TAddressPointsDesc addressPoints;
};
// One record; bit form padded to a whole byte, and empty when a value does not fit its code (a
// first point coordinate beyond the wide field, a delta beyond the last class).
std::vector<uint8_t> EncodeDetailedLink(const TDetailedLinkDesc& link, const TLinkCodeParams* params);
// The road attribute block alone (what follows the routing block), padded and refused the same way.
std::vector<uint8_t> EncodeRoadAttributes(const TDetailedLinkDesc& link, const TLinkCodeParams* params);
// The bit form's length of one record before the padding.
uint32_t DetailedLinkBitCount(const TDetailedLinkDesc& link, const TLinkCodeParams& params);

// The byte form's zigzag code of a signed delta.
uint32_t ZigZag(int32_t v);

} // namespace mapwriter
