#pragma once
// The input of the image file targets: one byte of load options (target depth, colour type, kind
// of image, row alignment) and the file's bytes.
#include <Platform/Graphics/Offscreen.h>

#include <cstddef>
#include <cstdint>

namespace qorfuzz {

struct ImageFileOptions {
    pz::Offscreen::PColorDepth depth;
    pz::Offscreen::PColorTypes colourType;
    pz::Offscreen::PTypes type;
    int32_t padding;

    // Depth in bits 0-2 (0, 1, 4, 8, 16, 24, 32, and 3 again for an unsupported one), colour type
    // bit 3, system image bit 4, alignment bits 5-6 (0, 1, 2, 4).
    static ImageFileOptions Parse(uint8_t b)
    {
        static const int32_t depths[] = {0, 1, 4, 8, 16, 24, 32, 3};
        static const int32_t paddings[] = {0, 1, 2, 4};
        return {pz::Offscreen::PColorDepth(depths[b & 7]), (b & 8) ? pz::Offscreen::ctBGR : pz::Offscreen::ctRGB,
                (b & 16) ? pz::Offscreen::otSystem : pz::Offscreen::otMemory, paddings[(b >> 5) & 3]};
    }
    static uint8_t Encode(int depthIndex, bool bgr, bool system, int paddingIndex)
    {
        return uint8_t(depthIndex | (bgr ? 8 : 0) | (system ? 16 : 0) | paddingIndex << 5);
    }
};

// A loaded image must be whole: its rows readable end to end.
inline bool ImageIsWhole(const pz::Offscreen& img)
{
    if (!img.IsValid())
        return true;
    pz::Offscreen::PLock lock(img);
    const unsigned char* p = img.GetImage();
    unsigned sum = 0;
    for (int64_t i = 0, n = int64_t(img.GetStride()) * img.GetHeight(); i < n; ++i)
        sum += p[i];
    return sum != 0xFFFFFFFFu && img.GetWidth() > 0 && img.GetHeight() > 0;
}

// A picture decoded through Qt is whole and no side is beyond the texture limit: 16384 without a
// current GL context, however large a size the file's header claims.
inline bool ImageFitsTexture(const pz::Offscreen& img)
{
    return img.GetWidth() <= 16384 && img.GetHeight() <= 16384 && ImageIsWhole(img);
}

} // namespace qorfuzz
