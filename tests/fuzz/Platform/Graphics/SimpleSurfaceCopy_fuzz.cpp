// The surface copy on surfaces of any format and size from outside bytes: byte 0 the source and
// destination formats (low and high nibble, 0-5), byte 1 the flag, bytes 2-5 the two sizes, the
// rest the source pixels. Nothing outside the common area of the destination may change.
#include "support/FuzzPlatform.h"
#include <Platform/Graphics/SimpleDC.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace pz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    if (size < 6)
        return 0;
    const uint32 srcFormat = (data[0] & 0x0F) % 6, dstFormat = (data[0] >> 4) % 6;
    _SimpleSurface* src = pz_simple_surface_create(srcFormat, data[2] % 24, data[3] % 12);
    _SimpleSurface* dst = pz_simple_surface_create(dstFormat, data[4] % 24, data[5] % 12);
    if (!src || !dst)
        std::abort();
    const std::size_t srcBytes = std::size_t(src->nStride) * src->nHeight;
    for (std::size_t i = 0; i < srcBytes && size > 6; ++i)
        src->pData[i] = data[6 + i % (size - 6)];
    pz_simple_surface_copy(dst, src, (data[1] & 1) != 0);
    // Past the common rows and columns the destination keeps its 0xFF.
    const uint32 bytes = dst->nBitsPerPixel / 8;
    const uint32 rows = std::min(src->nHeight, dst->nHeight), columns = std::min(src->nWidth, dst->nWidth);
    for (uint32 y = 0; y < dst->nHeight; ++y)
        for (uint32 x = 0; x < dst->nWidth; ++x)
            if (y >= rows || x >= columns)
                for (uint32 b = 0; b < bytes; ++b)
                    if (dst->pData[y * dst->nStride + x * bytes + b] != 0xFF)
                        std::abort();
    pz_simple_surface_destroy(src);
    pz_simple_surface_destroy(dst);
    return 0;
}
