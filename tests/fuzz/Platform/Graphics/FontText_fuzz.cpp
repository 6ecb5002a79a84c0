// The text renderer's measuring and drawing of any UTF-16 text (markers, right-to-left marks,
// lone surrogates) with the installed faces. Bytes: depth (0-2: 16, 24, 32 bits), size, halo,
// angle, flags (bit 0 replace, bit 1 a clip), then the text's units (little-endian).
#include "Platform/Graphics/FontFuzzInput.h"

#include <Platform/Graphics/Offscreen.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    if (size < 5)
        return 0;
    // One renderer serves every input and is never deleted; the lambda runs once, on the first
    // input of five bytes or more, and aborts if the faces can't be loaded.
    static pz::FontRenderer* renderer = [] {
        auto* r = new pz::FontRenderer();
        const std::string& folder = qorfuzz::FontFolder();
        if (!qorfuzz::LoadRenderer(*r, folder + "Fonts2.chf", qorfuzz::ToU16(folder + "Font.sys")))
            std::abort();
        return r;
    }();
    pz::FontRenderer& r = *renderer;
    static const pz::Offscreen::PColorDepth depths[3] = {pz::Offscreen::clrDepth64k, pz::Offscreen::clrDepthRGB,
                                                         pz::Offscreen::clrDepthRGBA};
    const pz::Offscreen::PColorDepth depth = depths[data[0] % 3];
    // The remainders make any byte usable: sizes run from 4 to 63 and halos from 0 to 3.
    const unsigned fontSize = 4 + data[1] % 60;
    const int halo = data[2] % 4;
    // Byte 128 is no rotation, 0 is -pi, and 192 is 64 * pi / 128, a quarter turn.
    const double angle = (data[3] - 128) * 3.14159265358979323846 / 128.0;
    const bool replace = data[4] & 1;
    std::u16string text;
    // An odd last byte is dropped, and a zero unit ends the text because it is passed on as a
    // terminated string.
    for (size_t i = 5; i + 1 < size; i += 2) {
        const char16_t unit = char16_t(data[i] | data[i + 1] << 8);
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    {
        // Made before SetFont because the renderer and its current font outlive this input.
        pz::FontRenderer::PFontRestore restore(&r);
        if (!r.SetFont(r.m_pCurFont, fontSize, pz::FontRenderer::fsRegular))
            std::abort();
        // Never more widths than the text has units.
        std::vector<int> widths(text.size() + 1);
        int fit = 0, top = 0, bottom = 0;
        r.GetTextWidthFT_(text.c_str(), -1, 50, &fit, widths.data(), &top, &bottom);
        // Half the units (2 of 5) can cut a surrogate pair in two; this call also passes null for
        // both extents.
        r.GetTextWidthFT_(text.c_str(), int(text.size() / 2), 50, &fit, widths.data(), nullptr, nullptr);

        pz::Offscreen img;
        if (!img.Create(48, 24, depth, pz::Offscreen::ctBGR, 4))
            return 0;
        // Gives the drawing a known background, row padding included.
        std::memset(img.GetImage(), 0x80, std::size_t(img.GetStride()) * 24);
        const pz::Envelope<int> clip = (data[4] & 2) ? pz::Envelope<int>(5, 3, 40, 20, false) : pz::Envelope<int>();
        r.DrawTextFT_(text.c_str(), 2, 18, 0, float(std::cos(angle)), float(std::sin(angle)), img, 0x10203040, halo,
                      int(0xFFEEDDCC), clip, replace);
    }
    return 0;
}
