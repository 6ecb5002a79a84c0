#pragma once
// Checksums of the foundation: the CRC-32 of zlib, gzip and PNG (reflected polynomial 0xEDB88320,
// initial value and final XOR 0xFFFFFFFF) over a buffer or the rest of a stream, and a word XOR.
#include <Platform/Types.h>
#include <cstddef>

namespace pz {
class Stream;

namespace crc {
// The CRC-32 of len bytes continuing from crc, the value of the data before (0 to start), so that
// consecutive pieces chain into the CRC of the whole. No bytes: crc unchanged.
uint32 CRC32(const uint8* data, size_t len, uint32 crc);
// The CRC-32 (continuing from crc) of the stream's bytes from its position to its end; the
// position is restored afterwards. A memory stream is read over its buffer, any other in pieces.
uint32 CRC32(Stream& stream, uint32 crc);
} // namespace crc

// The XOR of count 32-bit words (0 for none). Not a cyclic redundancy check, despite the name.
uint32 ComputeCRC(const int32* words, uint32 count);

} // namespace pz
