#pragma once
// The elevation tile as the service sends it, and its record:
//
//   payload: zz(N) zz(min m) zz(max m) | bit stream, low bit first in each byte:
//            r0 as 8-bit groups (7 value bits, 0x80 continues), then N*N - 1 Rice codes
//            (q one-bits, a zero-bit, k remainder bits low first) of zz(residual)
//   record:  03 | 08 tile id | 12 20 block(32) (optional) | 1A count payload | 04
//
// Residuals are taken against the wrapping 16-bit predictor: the first row and column extrapolate
// linearly, every other sample is left + up - up-left; r0 is s[0][0] - 432 * 2^p.
#include <cstdint>
#include <string>
#include <vector>

namespace payloadwriter {

// samples: N*N stored samples, row-major, (metres + 432) * 2^precision.
std::string WriteElevationPayload(int32_t n, int32_t minimum, int32_t maximum, const std::vector<int16_t>& samples,
                                  uint32_t riceK, uint32_t precision);
// block empty: no field 2.
std::string WriteElevationRecord(uint64_t tileId, const std::string& block, const std::string& payload);
// The stored form after repacking: the three varints, zeros to 16 bytes, samples little-endian.
std::string WriteStoredElevation(int32_t n, int32_t minimum, int32_t maximum, const std::vector<int16_t>& samples);

} // namespace payloadwriter
