#pragma once
// The wire pieces every payload record is made of, written straight from their layout:
//
//   record:  03 | field ... | 04          (start and end group keys)
//   field:   key = number << 3 | wire type, then the value
//   varint:  7 bits a byte, low group first, high bit set on every byte but the last
//   packed:  key(number, 2) | byte count (varint) | varints, nothing between them
#include <cstdint>
#include <string>
#include <vector>

namespace payloadwriter {

void PutVarInt(std::string& out, uint64_t value);
void PutKey(std::string& out, uint32_t field, uint32_t wireType);
// A packed run of unsigned varints; nothing at all for an empty run.
void PutPackedVarInts(std::string& out, uint32_t field, const std::vector<uint32_t>& values);
void PutPackedVarInts(std::string& out, uint32_t field, const std::vector<uint64_t>& values);
// key(field, 0) and the zig-zag varint of a signed 32-bit value.
void PutZigZag(std::string& out, uint32_t field, int32_t value);
// key(field, 2), the byte count and the bytes.
void PutNested(std::string& out, uint32_t field, const std::string& body);
// The same for a text or blob value.
inline void PutBytes(std::string& out, uint32_t field, const std::string& bytes) { PutNested(out, field, bytes); }

// The group keys that open and close a top-level record.
constexpr char kRecordStart = 0x03;
constexpr char kRecordEnd = 0x04;

} // namespace payloadwriter
