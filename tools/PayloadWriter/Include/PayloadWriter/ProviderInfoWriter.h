#pragma once
// The provider info record of an online dataset and the overlay-info chunks of its custom block,
// byte by byte:
//
//   record:  03 | [48 4D] | [10 validity] | [20 hash] | [1A n custom] | [08 time] | 04
//   chunk:   marker (4 letters) | body length (u64, little-endian) | body
//   "sres":  03 | 08 <zig-zag medium tile size> | 10 <zig-zag storage size> | 04
//
// Time 1,700,000,000,999 ms alone gives 03 08 E7 D7 95 FF BC 31 04; an empty custom block alone
// 03 1A 00 04. The fields go in the order shown, not by number, as a reader must take any order.
#include <cstddef>
#include <cstdint>
#include <string>

namespace payloadwriter {

// The fields of one record; an absent field is not written.
struct InfoRecordFields {
    bool hasTime = false;
    uint64_t datasetTimeMs = 0;
    bool hasValidity = false;
    uint32_t validitySec = 0;
    bool hasCustom = false;
    std::string custom; // written even when empty, as a zero-length field
    bool hasHash = false;
    bool hashValidation = false;
    // An unknown varint field (number 9, value 77) written first, for the reader to skip.
    bool withUnknown = false;
};

std::string WriteInfoRecord(const InfoRecordFields& fields);
// The "sres" body: one record with the zig-zag fields 1 and 2.
std::string WriteStorageSettingsBody(int64_t mediumTileSize, int64_t storageSize);
// One chunk appended to out; declared is the length written, which a test may make differ from
// the body's.
void AppendInfoChunk(std::string& out, const char (&marker)[5], const std::string& body, uint64_t declared);
void AppendInfoChunk(std::string& out, const char (&marker)[5], const std::string& body);
// A custom block of an "ores" chunk of padding filler bytes (none for 0), then the "sres" one.
std::string WriteStorageCustomBlock(int64_t mediumTileSize, size_t padding = 0);

} // namespace payloadwriter
