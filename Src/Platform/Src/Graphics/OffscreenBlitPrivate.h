#pragma once
// Helpers of the transfers, blends and stretches: the source clip, opacity weights, 5-6-5 fields
// and colour values in an image's own byte order, and row walking over raw pointers.
#include <Platform/Graphics/Offscreen.h>

#include "OffscreenPrivate.h"

#include <Platform/IO/Log.h>

#include <utility>

namespace pz {
namespace offscreen_blit_detail {

const char* const kBlitSrc = "Src/Platform/Src/Graphics/OffscreenOps";

inline int32 BytesPerPixel(const Offscreen& image) { return int32(image.GetColorDepth()) / 8; }

// After the destination clip: the source rectangle is clipped to the source image, moving the
// destination with its left and top edges. A source without pixels leaves nothing to transfer.
inline void ClipToSource(int32& x, int32& y, int32& srcX, int32& srcY, int32& w, int32& h, const Offscreen& src)
{
    if (!src.IsValid()) {
        w = h = 0;
        return;
    }
    auto axis = [](int32& pos, int32& spos, int32& len, int32 limit) {
        if (spos < 0) {
            len += spos;
            pos -= spos;
            spos = 0;
        }
        if (int64(spos) + len > limit)
            len = spos >= limit ? 0 : limit - spos;
        if (len < 0)
            len = 0;
    };
    axis(x, srcX, w, src.GetWidth());
    axis(y, srcY, h, src.GetHeight());
}

// The depth pairs of transfers between two images: 8 from 8, 16 from 16, 24/32 from 24/32.
inline bool TransferDepthsFit(const Offscreen& dst, const Offscreen& src)
{
    const Offscreen::PColorDepth dd = dst.GetColorDepth(), sd = src.GetColorDepth();
    auto trueColour = [](Offscreen::PColorDepth d) { return d == Offscreen::clrDepthRGB || d == Offscreen::clrDepthRGBA; };
    return (dd == Offscreen::clrDepth256 && sd == Offscreen::clrDepth256) ||
           (dd == Offscreen::clrDepth64k && sd == Offscreen::clrDepth64k) || (trueColour(dd) && trueColour(sd));
}

// The common start of a 1:1 transfer: the destination clip (false: wholly outside, nothing
// recorded), the depth pair (false with error 9), then the source clip, which may leave an empty
// rectangle (the transfer then succeeds without touching a pixel).
inline bool ClipTransfer(const Offscreen& dst, int32& x, int32& y, int32& srcX, int32& srcY, int32& w, int32& h,
                         const Offscreen& src, bool (*depthsFit)(const Offscreen&, const Offscreen&))
{
    if (!dst.AdjustPos(x, y, srcX, srcY, w, h))
        return false;
    if (!depthsFit(dst, src)) {
        offscreen_detail::InvalidValue(kBlitSrc);
        return false;
    }
    ClipToSource(x, y, srcX, srcY, w, h, src);
    return true;
}

// Equal channel orders of two images; otherwise error 9.
inline bool SameColourTypes(const Offscreen& dst, const Offscreen& src)
{
    if (dst.GetColorType() == src.GetColorType())
        return true;
    offscreen_detail::InvalidValue(kBlitSrc);
    return false;
}

// The depths the per-depth workers serve: 8, 16, 24 and 32 bits.
inline bool IsWorkerDepth(Offscreen::PColorDepth d)
{
    return d == Offscreen::clrDepth256 || d == Offscreen::clrDepth64k || d == Offscreen::clrDepthRGB ||
           d == Offscreen::clrDepthRGBA;
}

// Runs the 8-, 16- or 24-bit worker by the image's depth (the 24-bit one also serves 32 bits).
template <class... P, class... A>
void ByDepth(Offscreen& img, void (Offscreen::*w8)(P...), void (Offscreen::*w16)(P...), void (Offscreen::*w24)(P...),
             A&&... args)
{
    const Offscreen::PColorDepth d = img.GetColorDepth();
    (img.*(d == Offscreen::clrDepth256 ? w8 : d == Offscreen::clrDepth64k ? w16 : w24))(std::forward<A>(args)...);
}

// A colour-table entry; an index past a short table reads black rather than stray bytes.
inline const byte* EntryOf(const Offscreen& image, int32 index)
{
    static const byte kBlack[4] = {0, 0, 0, 0};
    const Offscreen::POffscreenInfo& info = image.GetInfo();
    return info.pColorTable && index >= 0 && index < info.nColorTableSize ? info.pColorTable + 4 * index : kBlack;
}

// The nearest index of an 8-bit image to three entry bytes, handed over in R, G, B order; 0 when
// the search table cannot be had.
inline int32 NearestIndexOf(const Offscreen& image, int32 c0, int32 c1, int32 c2)
{
    const int32 i = image.GetColorType() == Offscreen::ctBGR ? image.GetColorIdx(c2, c1, c0)
                                                             : image.GetColorIdx(c0, c1, c2);
    return i < 0 ? 0 : i;
}

// Opacity to a weight out of 256; clamped, since weights above 256 would wrap the channels.
inline int32 Weight(float alpha)
{
    const float v = alpha * 256.0f;
    if (!(v > 0.0f))
        return 0;
    return v >= 256.0f ? 256 : int32(v);
}

inline int32 Mix(int32 s, int32 d, int32 w) { return (s * w + d * (256 - w)) >> 8; }

inline uint32 Swap565(uint32 v) { return (v & 0x07E0u) | ((v >> 11) & 0x1Fu) | ((v & 0x1Fu) << 11); }

// Widened 5-6-5 fields, by field position: 0 is bits 0-4, 1 bits 5-10, 2 bits 11-15.
inline int32 Field(uint32 v, int32 f)
{
    return f == 0 ? int32((v << 3) & 0xF8) : f == 1 ? int32((v >> 3) & 0xFC) : int32((v >> 8) & 0xF8);
}
inline uint16 Pack(int32 f0, int32 f1, int32 f2)
{
    return uint16(((f2 << 8) & 0xF800) | ((f1 << 3) & 0x07E0) | ((f0 >> 3) & 0x1F));
}

// A colour value (R low) in a true-colour image's stored byte order, lowest three bytes.
inline uint32 StoredOrder(uint32 colour, Offscreen::PColorTypes type)
{
    return type == Offscreen::ctBGR ? ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF)
                                    : colour & 0xFFFFFF;
}

// A colour value as a 5-6-5 pixel: R feeds bits 0-4 of ctRGB, bits 11-15 of ctBGR.
inline uint32 To565(uint32 colour, Offscreen::PColorTypes type)
{
    const uint32 c = StoredOrder(colour, type);
    return Pack(int32(c & 0xFF), int32((c >> 8) & 0xFF), int32((c >> 16) & 0xFF));
}

// Rows of the rectangle at (x, y) of an image, as raw pointers.
inline byte* RowAt(const Offscreen& image, int32 x, int32 y)
{
    return image.GetImage() + int64(y) * image.GetStride() + int64(x) * BytesPerPixel(image);
}

// Calls fn(dstRow, srcRow) for h rows of two images.
template <class Fn>
void ForRows(const Offscreen& dst, int32 x, int32 y, const Offscreen& src, int32 srcX, int32 srcY, int32 h, Fn fn)
{
    byte* d = RowAt(dst, x, y);
    const byte* s = RowAt(src, srcX, srcY);
    const int64 ds = dst.GetStride(), ss = src.GetStride();
    for (int32 j = 0; j < h; ++j, d += ds, s += ss)
        fn(d, s);
}

template <class Fn> void ForRows(const Offscreen& img, int32 x, int32 y, int32 h, Fn fn)
{
    byte* d = RowAt(img, x, y);
    const int64 ds = img.GetStride();
    for (int32 j = 0; j < h; ++j, d += ds)
        fn(d, j);
}

} // namespace offscreen_blit_detail
} // namespace pz
