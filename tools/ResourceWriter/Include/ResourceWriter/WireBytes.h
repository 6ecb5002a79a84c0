#pragma once
// The wire-format pieces the resource writers put together (the map scheme writer too).
#include <cstdint>
#include <string>

namespace resourcewriter {
namespace wire {

void Varint(std::string& out, uint64_t value);
void Key(std::string& out, uint32_t field, uint32_t wireType);
// Key (wire type 2), length and payload.
void Bytes(std::string& out, uint32_t field, const std::string& payload);
// Raw deflate (no zlib or gzip header); empty on failure.
std::string Deflated(const std::string& plain);

} // namespace wire
} // namespace resourcewriter
