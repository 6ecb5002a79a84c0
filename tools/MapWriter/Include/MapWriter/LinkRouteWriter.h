#pragma once
// Writes the routing block of a detailed link record, in bit form (with the map's link code
// parameters) or byte form (bytes, little-endian words, base-128 numbers), and the cost section of
// a unified routing record. The description says what is written, optional fields included; the
// writer derives nothing from the map's capabilities, so that a test states the bytes it expects.
//
//   H0 [H1] [ext A] [ext B] attr [w1] [w2] class [uf ref] length+flags connections...
//   [CDM count, CDM records] cost section [terrain profile, bit form]
#include <MapWriter/BitWriter.h>
#include <MapWriter/TerrainProfileWriter.h>

#include <cstdint>
#include <vector>

namespace mapwriter {

// A date-time entry: the fields whose bit the presence byte sets are written (bit 7 the first
// 16-bit field .. bit 2 the sixth, bit 1 the day mask, bit 0 the kind).
struct TCdmDateTimeDesc {
    uint8_t presence = 0;
    uint16_t fields[6] = {};
    uint8_t dayMask = 0, kind = 0;
};

// A conditional manoeuvre: value2 is written with flag 0x40 or 0x200, the date-times (count
// first) with flag 0x100.
struct TCdmDesc {
    uint16_t flags = 0;
    uint32_t value1 = 0, value2 = 0;
    std::vector<TCdmDateTimeDesc> dateTimes;
};

// A conditional speed entry. Detailed records store start and duration in units (unit 0..3);
// unified records store the qualifier and unit in one byte (qualifier | unit << 2) and the end.
struct TCondSpeedDesc {
    uint8_t speed = 0, qualifier = 0, dayMask = 0, unit = 0;
    uint32_t start = 0, duration = 0, end = 0;
};

// The cost section: the speeds, the turn costs of both groups as given, the representative point.
struct TLinkCostDesc {
    // Speed-group block (mask, the speed values in order, per group its conditional speeds) in
    // place of the old speed and reverse speed.
    bool speedBlock = false;
    uint32_t speedMask = 0;
    std::vector<uint8_t> speedValues;
    std::vector<std::vector<TCondSpeedDesc>> condGroups;
    uint8_t speed = 0;
    bool hasReverse = false;
    uint8_t reverse = 0;
    std::vector<uint8_t> costsA, costsB;
    // Detailed records: one point of two bytes; unified ones: two points of 16-bit values.
    uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct TLinkRouteDesc {
    // Short header: the connection code (0..7); long header: the two counts, a count of 15 or more
    // written as 15 and an extension byte.
    bool longHeader = false;
    uint8_t connectionCode = 0;
    uint32_t countA = 0, countB = 0;
    uint8_t selector = 0; // 0: w1 is written
    uint8_t kind = 0;
    uint8_t attrByte = 0; // bit 2: w2 is written
    uint16_t w1 = 0, w2 = 0;
    uint8_t classByte = 0;
    bool hasUfRef = false;
    uint32_t ufRef = 0; // 24 bits
    uint32_t length = 0;
    uint8_t crossFlags = 0;
    std::vector<uint32_t> connections; // as stored
    bool hasCdm = false;
    std::vector<TCdmDesc> cdm;
    TLinkCostDesc cost;
    // Maps with elevation data end the routing block with it (bit form only).
    bool hasTerrain = false;
    TTerrainProfileDesc terrain;
};

// Bit form with params, byte form when params is null; bit form pads the last byte with zeros and
// gives nothing when a value does not fit its code.
std::vector<uint8_t> EncodeLinkRoute(const TLinkRouteDesc& desc, const TLinkCodeParams* params);
// The cost section of a detailed record alone, in either form (bit form padded to a byte).
std::vector<uint8_t> EncodeLinkCost(const TLinkCostDesc& desc, const TLinkCodeParams* params);
// The cost section of a unified routing record (byte coded), speed block as varint mask and bytes.
std::vector<uint8_t> EncodeUnifiedLinkCost(const TLinkCostDesc& desc);

} // namespace mapwriter
