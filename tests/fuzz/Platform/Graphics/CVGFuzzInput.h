#pragma once
// The input of the vector-graphics targets: one byte of load options, then the outside bytes.
//   bit 0: ctBGR target, bit 1: system image, bits 2-3: rotation (0, 0.7, 1.57, -2.4 rad),
//   bits 4-7: width added to the 16-pixel target size; for collections also the image index.
#include <Platform/Graphics/CVGMgr.h>
#include <Platform/Graphics/Offscreen.h>

#include <cstdint>

namespace qorfuzz {

struct CvgOptions {
    pz::Offscreen::PColorTypes colourType;
    bool sysImage;
    double angle;
    float width;
    uint16_t index;

    static CvgOptions Parse(uint8_t b)
    {
        static const double angles[] = {0.0, 0.7, 1.57, -2.4};
        return {(b & 1) ? pz::Offscreen::ctBGR : pz::Offscreen::ctRGB, (b & 2) != 0, angles[(b >> 2) & 3],
                16.0f + float(b >> 4), uint16_t(b >> 4)};
    }
    static uint8_t Encode(bool bgr, bool sysImage, int angleIndex, int extra)
    {
        return uint8_t((bgr ? 1 : 0) | (sysImage ? 2 : 0) | angleIndex << 2 | extra << 4);
    }

    // An empty 32-bit target of the colour type (loads without sysImage keep the depth).
    pz::Offscreen Target() const
    {
        pz::Offscreen img;
        img.Create(1, 1, pz::Offscreen::clrDepthRGBA, colourType, 0);
        return img;
    }
    pz::CCVGMgr::TSize Size() const { return {width, 16.0f}; }
    pz::CCVGMgr::TScale Scale() const { return {1.5f, 0.75f}; }
    pz::CCVGMgr::TRotate Rotate() const { return {angle}; }
};

// Scaled loads make a surface of the image's own nominal size: the targets keep to small ones.
inline bool SmallNominalSize(float w, float h) { return w >= 0 && h >= 0 && w <= 128 && h <= 128; }

} // namespace qorfuzz
