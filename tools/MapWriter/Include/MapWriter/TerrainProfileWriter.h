#pragma once
// Writes the terrain profile that ends a link's routing block on maps with elevation data (bit
// form only): the flags, the three terrain bytes the flags announce, then the elevation samples.
//
//   F (byte groups) [u: F bit 1] [w: F bit 2] [t: F bit 0] [samples: F bit 3]
//   samples: n (byte groups), f (byte groups, sign in bit 0), then for n > 2 per sample
//            i = 1 .. n - 1 a bit (1: a class-coded signed delta follows, 0: the last value read
//            is the delta again); n = 2: one delta without a bit.
//
// Written as described: the flags decide which fields go out, the count is written as given and
// the deltas as listed, so that a test can state a block that breaks the format.
#include <MapWriter/BitWriter.h>

#include <cstdint>
#include <vector>

namespace mapwriter {

struct TElvDeltaDesc {
    bool repeat = false; // n > 2: a clear bit, the last value read serves again
    int32_t delta = 0;
};

struct TTerrainProfileDesc {
    uint32_t flags = 0;
    uint8_t surface = 0; // u, F bit 1
    uint8_t value4 = 0;  // w, F bit 2
    uint8_t value1 = 0;  // t, F bit 0
    uint32_t count = 0;  // n, F bit 3
    int32_t first = 0;   // f
    std::vector<TElvDeltaDesc> deltas;
};

void WriteTerrainProfile(CBitWriter& out, const TTerrainProfileDesc& desc, const TLinkCodeParams& params);
// The block alone, padded with zero bits to a whole byte.
std::vector<uint8_t> EncodeTerrainProfile(const TTerrainProfileDesc& desc, const TLinkCodeParams& params);

} // namespace mapwriter
