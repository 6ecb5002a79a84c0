#pragma once
// The tile stamp record that a stamped cache publishes in its custom information:
//
//   03 | 0A count stamp... | 04      field 1: packed unsigned 32-bit stamps (seconds since 1970)
//
// Stamps 100, 200, 300 give 03 0A 05 64 C8 01 AC 02 04; no stamps give 03 04.
#include <cstdint>
#include <string>
#include <vector>

namespace payloadwriter {

std::string WriteStampRecord(const std::vector<uint32_t>& stamps);

} // namespace payloadwriter
