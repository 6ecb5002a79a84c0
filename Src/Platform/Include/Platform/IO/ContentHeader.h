#pragma once
// The 64-byte header at the start of every downloadable content file: what the content is, its
// version and flags, and the size of the whole file, so that a partial download can be told from
// a complete one and a file completed by an appended part can be recognised.
//
//   0   3     7      11    15     17     19           27     31   33   35        64
//   |Q47|type |itemId|flags|verHi |verLo |contentSize |res32 |r16a|r16b| zeros...|
//   (little-endian)
#include <Platform/Types.h>

namespace pz {

class Stream;

namespace Products {

struct TContentHeader {
    uint32 contentType = 0;
    uint32 itemId = 0;
    int32 flags = 0;
    int16 versionHigh = 0;
    int16 versionLow = 0;
    int64 contentSize = 0; // bytes of the content file this header opens, header included
    uint32 reserved32 = 0;
    int16 reserved16a = 0;
    int16 reserved16b = 0;
};

// The file is whole in itself; when clear, a part with a header of its own may follow at contentSize.
constexpr int32 kContentSelfContained = 0x1;
// Worked out by every load: the stream holds the whole content.
constexpr int32 kContentComplete = 0x20000;
// Region whose version does not match the world map's; only carried here.
constexpr int32 kContentVersionMismatch = 0x40000;
constexpr unsigned long kContentHeaderSize = 64;

// Reads the header and works out the complete bit; on success the stream stands at offset 64.
// False on a short or unreadable header; a wrong signature also sets contentType to 0.
bool LoadContentHeader(Stream& stream, TContentHeader& header);
// Writes the 64-byte block at the start of stream, leaving the rest untouched; true when all of
// it was written.
bool SaveContentHeader(Stream& stream, const TContentHeader& header);

} // namespace Products
} // namespace pz
