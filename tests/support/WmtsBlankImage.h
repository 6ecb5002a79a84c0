#pragma once
// A body that a WMTS tile server's blank no-data image is recognised by: 2,521 bytes whose
// CRC-32 is 0xc0d6b6be. Made from arbitrary filler with four bytes patched: the CRC of a message
// of fixed length is affine in its bits, so flipping the right ones of 32 consecutive bits
// reaches any value (solved over GF(2) against zlib's own crc32).
#include <zlib.h>

#include <cstdint>
#include <string>

namespace qortest {

inline uint32_t ZlibCrc(const std::string& s)
{
    return uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(s.data()), uInt(s.size())));
}

// filler, patched at bytes [at, at + 4) so that its CRC-32 is target.
inline std::string WithCrc(std::string filler, size_t at, uint32_t target)
{
    const uint32_t base = ZlibCrc(filler);
    // Column j: the CRC change of flipping bit j of the patch.
    uint32_t column[32];
    for (int j = 0; j < 32; ++j) {
        std::string flipped = filler;
        flipped[at + size_t(j / 8)] = char(uint8_t(flipped[at + size_t(j / 8)]) ^ (1u << (j % 8)));
        column[j] = ZlibCrc(flipped) ^ base;
    }
    // Gaussian elimination on the rows (bits of the CRC) of [column | wanted].
    uint64_t rows[32];
    const uint32_t wanted = base ^ target;
    for (int r = 0; r < 32; ++r) {
        uint64_t row = uint64_t((wanted >> r) & 1u) << 32;
        for (int j = 0; j < 32; ++j)
            row |= uint64_t((column[j] >> r) & 1u) << j;
        rows[r] = row;
    }
    for (int j = 0; j < 32; ++j) {
        int pivot = j;
        while (pivot < 32 && !((rows[pivot] >> j) & 1u))
            ++pivot;
        if (pivot == 32)
            return std::string(); // cannot happen for 32 consecutive bits
        std::swap(rows[j], rows[pivot]);
        for (int r = 0; r < 32; ++r)
            if (r != j && ((rows[r] >> j) & 1u))
                rows[r] ^= rows[j];
    }
    for (int j = 0; j < 32; ++j)
        if ((rows[j] >> 32) & 1u)
            filler[at + size_t(j / 8)] = char(uint8_t(filler[at + size_t(j / 8)]) ^ (1u << (j % 8)));
    return filler;
}

// The blank image: 2,521 bytes of a PNG-like filler, CRC-32 0xc0d6b6be.
inline std::string WmtsBlankImage()
{
    std::string filler(2521, '\0');
    for (size_t i = 0; i < filler.size(); ++i)
        filler[i] = char((i * 131 + 7) & 0xFF);
    return WithCrc(filler, 100, 0xc0d6b6beu);
}

} // namespace qortest
