// pz::Offscreen: stretch blits (nearest, bilinear, bicubic, wrapping, alpha-blended), Scale and
// the image driver of the streaming resampler.
#include <Platform/Graphics/Offscreen.h>
#include <Platform/Graphics/Resampler.h>

#include "OffscreenBlitPrivate.h"
#include "OffscreenCubic.h"

#include <cmath>
#include <cstring>

namespace pz {

namespace offscreen_stretch_detail {

namespace obd = offscreen_blit_detail;
using offscreen_cubic_detail::CubicAxis;
using offscreen_cubic_detail::CubicTaps;

// Takes a 64-bit index so that a caller can add an origin and an offset without int32 overflow.
// The size must be at least 1, otherwise the result is -1 or an index of a pixel that does not
// exist.
inline int32 ClampIndex(int64 v, int32 size) { return v < 0 ? 0 : v >= size ? size - 1 : int32(v); }
// Also NaN (from an empty source rectangle) lands on 0, so every float to int conversion is defined.
inline float ClampPos(float v, int32 size)
{
    // The largest result is exactly size - 1, so truncating it gives a valid index and leaves a
    // fraction of 0 at the far edge.
    const float last = float(size - 1);
    return v > 0.0f ? (v < last ? v : last) : 0.0f;
}

// A phase offset of a wrapping stretch in 16.16; offsets far outside one period are first brought
// into it (the wrap makes them equal), so the conversion stays in range.
inline int64 PhaseOffset(int32 size, float off)
{
    // The negated comparison is also true for NaN, which then becomes 0. An offset of 5000.25
    // becomes 0.25, while smaller ones stay as they are and are left to the caller's wrap.
    if (!(std::fabs(off) < 4096.0f))
        off = off == off ? off - std::floor(off) : 0.0f;
    // The offset counts whole source sizes, not pixels: size 256 and offset 0.25 give 64 pixels,
    // that is 64 x 65536.
    return int64(float(size) * 65536.0f * off);
}
inline int64 ClampFixed(int64 v, int32 size)
{
    // The last position has no fraction, so a clamped sample takes nothing from the neighbour
    // beyond the edge.
    const int64 last = int64(size - 1) << 16;
    return v < 0 ? 0 : v > last ? last : v;
}

// Float source positions of a destination index: j x scale + origin, clamped into the source.
inline float PosAt(int32 j, float scale, int32 origin, int32 size)
{
    // With scale 0.5 and origin 10, destination index 3 lands on 11.5. Each position is computed
    // afresh from j, so no rounding error builds up along a row, unlike in FixedStep.
    return ClampPos(float(j) * scale + float(origin), size);
}

// Does no bounds check: x and y must already be clamped or wrapped into the image. The products
// are widened to 64 bits before they are added to the pointer.
inline const byte* PixelAt(const Offscreen& img, int32 x, int32 y)
{
    return img.GetImage() + int64(y) * img.GetStride() + int64(x) * obd::BytesPerPixel(img);
}

using offscreen_blit_detail::EntryOf;
using offscreen_blit_detail::NearestIndexOf;

// The bilinear neighbours of a float position: the right and lower ones only inside the image.
struct FloatQuad {
    int32 x0, y0, x1, y1;
    float fx, fy;
};
// Expects coordinates that went through ClampPos: since they are not negative, truncation equals
// floor and the fractions stay in [0, 1). With sw = 4, x = 2.75 gives columns 2 and 3 with fx =
// 0.75, while x = 3 gives column 3 twice with fx = 0.
inline FloatQuad QuadOf(float x, float y, int32 sw, int32 sh)
{
    FloatQuad q;
    q.x0 = int32(x);
    q.y0 = int32(y);
    q.fx = x - float(q.x0);
    q.fy = y - float(q.y0);
    q.x1 = q.x0 < sw - 1 ? q.x0 + 1 : q.x0;
    q.y1 = q.y0 < sh - 1 ? q.y0 + 1 : q.y0;
    return q;
}

// 16.16 two-stage interpolation of one channel: vertical per column, then horizontal.
inline int32 Lerp2(int32 p00, int32 p01, int32 p10, int32 p11, int32 fx, int32 fy)
{
    // In the names the first digit is the column and the second the row. The vertical stage drops
    // its fraction again so that the horizontal products still fit int32 for channel values up to
    // 255. With p00 = 100, p01 = 200 and fy = 32768, left is 150.
    const int32 left = (p00 * (65536 - fy) + p01 * fy) >> 16;
    const int32 right = (p10 * (65536 - fy) + p11 * fy) >> 16;
    // The result keeps 16 fraction bits, which the caller must shift out. With left = 150, right =
    // 50 and fx = 16384 it is 125 x 65536.
    return left * (65536 - fx) + right * fx;
}

inline uint16 Bilinear565(uint32 a, uint32 b, uint32 c, uint32 d, int32 fx, int32 fy)
{
    // a, b: the left column top and bottom; c, d: the right column.
    auto ch = [&](int32 f) { return Lerp2(obd::Field(a, f), obd::Field(b, f), obd::Field(c, f), obd::Field(d, f), fx, fy); };
    // Each shift removes the 16 fraction bits and moves the channel into its place in one go,
    // taking the channel as an 8-bit number. The masks keep its top 5, 6 and 5 bits: a lowest
    // channel of 200 becomes 200 x 65536 >> 19 = 25.
    return uint16(((ch(2) >> 8) & 0xF800) | ((ch(1) >> 13) & 0x07E0) | ((ch(0) >> 19) & 0x1F));
}

// 16.16 walker: rows and columns advance by truncated steps, so the step's rounding accumulates.
struct FixedStep {
    // A scale of 1/3 gives a step of 21845 instead of 21845.33, so after 300 steps the position is
    // just below 100 and its integer part is 99. The origin is multiplied, not shifted, because it
    // may be negative.
    int64 start, step;
    FixedStep(int32 origin, float scale) : start(int64(origin) * 65536), step(int64(scale * 65536.0f)) {}
};

// Weights 4 x 4 source samples for each channel with the product of the row and column weights.
// The at[] entries go to fetch unclamped, as column, row, channel, so CubicTaps has to deliver
// indexes inside the image.
template <class Fetch> void CubicSum(const CubicAxis& cx, const CubicAxis& cy, int32 channels, Fetch fetch, float* out)
{
    for (int32 ch = 0; ch < channels; ++ch) {
        float s = 0.0f;
        for (int32 r = 0; r < 4; ++r)
            for (int32 c = 0; c < 4; ++c)
                s += cy.w[r] * cx.w[c] * float(fetch(cx.at[c], cy.at[r], ch));
        out[ch] = s;
    }
}

// Truncates towards zero before clamping, so 254.9 gives 254 and -0.5 gives 0.
inline int32 Byte(float v)
{
    const int32 i = int32(v);
    return i < 0 ? 0 : i > 255 ? 255 : i;
}

// Nearest samples of one-value pixels (indexes or 5-6-5 words): rows and columns truncated.
template <class T>
void NearestRows(Offscreen& dst, float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src, int srcX,
                 int srcY)
{
    // T must be as wide as a pixel of both images, since the rows are indexed as arrays of T. The
    // values are copied as they are, with no colour conversion. At scale 0.5 from origin 0 the
    // columns read are 0, 0, 1, 1 and so on.
    const int32 sw = src.GetWidth(), sh = src.GetHeight();
    obd::ForRows(dst, x, y, h, [&](byte* db, int32 i) {
        T* d = reinterpret_cast<T*>(db);
        const T* s = reinterpret_cast<const T*>(PixelAt(src, 0, int32(PosAt(i, scaleY, srcY, sh))));
        for (int32 j = 0; j < w; ++j)
            d[j] = s[int32(PosAt(j, scaleX, srcX, sw))];
    });
}

// One 16.16 row position: the two source rows and the fraction between them.
struct FixedRow {
    // The position must already lie in [0, sh << 16), because the constructor only splits it.
    // Position 0x28000 gives row 2 with fraction 32768. The last row is paired with itself, so no
    // row below the image is read.
    int32 y0, y1, fy;
    FixedRow(int64 pos, int32 sh) : y0(int32(pos >> 16)), y1(0), fy(int32(pos & 0xFFFF)) { y1 = y0 < sh - 1 ? y0 + 1 : y0; }
};

inline bool IsTrue(Offscreen::PColorDepth d) { return d == Offscreen::clrDepthRGB || d == Offscreen::clrDepthRGBA; }

} // namespace offscreen_stretch_detail

namespace ost = offscreen_stretch_detail;
namespace obd = offscreen_blit_detail;

// ---------------------------------------------------------------------------------------------
// Public operations

bool Offscreen::StretchBlt(int x, int y, int w, int h, const Offscreen& src, int srcX, int srcY, int srcW, int srcH,
                           PInterpolationMethod method)
{
    // Checks run from cheap to specific, and no pixel is touched until all have passed. The scales
    // are taken from the full rectangles before AdjustPos clips them, so a partly visible stretch
    // keeps its ratio: 100 source pixels over 400 give a step of 0.25 however much is cut off.
    if (!obd::SameColourTypes(*this, src))
        return false;
    const float scaleX = float(srcW) / float(w), scaleY = float(srcH) / float(h);
    if (!AdjustPos(x, y, srcX, srcY, w, h, scaleX, scaleY))
        return false;
    const PColorDepth dd = GetColorDepth();
    const bool fits = src.IsValid() && obd::TransferDepthsFit(*this, src);
    // The methods above interpBicubic exist for 24 and 32 bits only. The range test also guards
    // the table below, which is indexed directly by the method.
    if (!fits || (method > interpBicubic && !ost::IsTrue(dd)) || method < interpNearest) {
        offscreen_detail::InvalidValue(obd::kBlitSrc);
        return false;
    }
    // Has to branch off before the table lookup, as these methods lie beyond its three columns.
    // Unlike the table path, Resample24 returns false for an empty rectangle.
    if (method > interpBicubic)
        return Resample24(scaleX, scaleY, x, y, w, h, src, srcX, srcY, method);
    typedef void (Offscreen::*Worker)(float, float, int, int, int, int, const Offscreen&, int, int);
    // Rows stand for the destination depth (8, 16, then 24 or 32 bits) and columns for the
    // method's value. The enum must therefore keep nearest, bilinear and bicubic at 0, 1 and 2.
    static const Worker kWorkers[3][3] = {
        {&Offscreen::StretchBlt8, &Offscreen::StretchBlt_Bilinear8, &Offscreen::StretchBlt_Bicubic8},
        {&Offscreen::StretchBlt16, &Offscreen::StretchBlt_Bilinear16, &Offscreen::StretchBlt_Bicubic16},
        {&Offscreen::StretchBlt24, &Offscreen::StretchBlt_Bilinear24, &Offscreen::StretchBlt_Bicubic24},
    };
    const int depthRow = dd == clrDepth256 ? 0 : dd == clrDepth64k ? 1 : 2;
    // A rectangle that is empty after clipping counts as success with nothing drawn.
    if (w > 0 && h > 0)
        (this->*kWorkers[depthRow][method])(scaleX, scaleY, x, y, w, h, src, srcX, srcY);
    return true;
}

bool Offscreen::CircularStretchBlt(int x, int y, int w, int h, const Offscreen& src, int srcX, int srcY, int srcW,
                                   int srcH, float offX, float offY, PInterpolationMethod method)
{
    if (!obd::SameColourTypes(*this, src))
        return false;
    // As in StretchBlt, the scales must be computed before the clipping changes w and h.
    const float scaleX = float(srcW) / float(w), scaleY = float(srcH) / float(h);
    if (!AdjustPos(x, y, srcX, srcY, w, h, scaleX, scaleY))
        return false;
    // Both images must be 5-6-5. Nearest and bilinear are both accepted, and both run the bilinear
    // worker below.
    if (GetColorDepth() != clrDepth64k || src.GetColorDepth() != clrDepth64k || !src.IsValid() ||
        (method != interpNearest && method != interpBilinear)) {
        offscreen_detail::InvalidValue(obd::kBlitSrc);
        return false;
    }
    if (w > 0 && h > 0)
        CircularStretchBlt_Bilinear16(scaleX, scaleY, x, y, w, h, src, srcX, srcY, offX, offY);
    return true;
}

bool Offscreen::AlphaBlendStretchBlt(int x, int y, int w, int h, const Offscreen& src, int srcX, int srcY, int srcW,
                                     int srcH, PInterpolationMethod method, float opacity)
{
    // Follows the same order as StretchBlt: colour types, scales, clipping, depth and method
    // checks, then the worker. Bicubic is the single method accepted.
    if (!obd::SameColourTypes(*this, src))
        return false;
    const float scaleX = float(srcW) / float(w), scaleY = float(srcH) / float(h);
    if (!AdjustPos(x, y, srcX, srcY, w, h, scaleX, scaleY))
        return false;
    // Only 32 over 32: the blend reads and writes four bytes a pixel.
    if (GetColorDepth() != clrDepthRGBA || src.GetColorDepth() != clrDepthRGBA || !src.IsValid() ||
        method != interpBicubic) {
        offscreen_detail::InvalidValue(obd::kBlitSrc);
        return false;
    }
    if (w > 0 && h > 0)
        AlphaStretchBlt_Bicubic24(scaleX, scaleY, x, y, w, h, src, srcX, srcY, opacity);
    return true;
}

bool Offscreen::Scale(float factorX, float factorY)
{
    // The copy keeps the old pixels as the source of the stretch, because this image is resized
    // and then written over.
    Offscreen copy(*this);
    // Catches a copy that failed while this image is valid; going on would lose the pixels in
    // Resize.
    if (IsValid() && !copy.IsValid())
        return false;
    // Rounds halves away from zero: width 10 with factor 0.25 gives 2.5 and so 3 pixels.
    auto round = [](float v) { return int32(v < 0.0f ? v - 0.5f : v + 0.5f); };
    const int32 nw = round(factorX * float(GetWidth())), nh = round(factorY * float(GetHeight()));
    if (!Resize(nw, nh))
        return false;
    // The sizes come from the copy, since GetWidth and GetHeight of this image already return the
    // new ones.
    return StretchBlt(0, 0, nw, nh, copy, 0, 0, copy.GetWidth(), copy.GetHeight(), interpBilinear);
}

// ---------------------------------------------------------------------------------------------
// Nearest

void Offscreen::StretchBlt8(float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src, int srcX,
                            int srcY)
{
    // Both locks are held until the function returns, as the rows are read and written through raw
    // pointers. Palette indexes are copied unchanged, so the colours match only if both palettes
    // agree.
    PLock lockDst(*this), lockSrc(src);
    ost::NearestRows<byte>(*this, scaleX, scaleY, x, y, w, h, src, srcX, srcY);
}

void Offscreen::StretchBlt16(float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src, int srcX,
                             int srcY)
{
    // Whole 5-6-5 words are copied, so no channel has to be unpacked.
    PLock lockDst(*this), lockSrc(src);
    ost::NearestRows<uint16>(*this, scaleX, scaleY, x, y, w, h, src, srcX, srcY);
}

void Offscreen::StretchBlt24(float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src, int srcX,
                             int srcY)
{
    PLock lockDst(*this), lockSrc(src);
    const int32 sw = src.GetWidth(), sh = src.GetHeight();
    // The two pixel sizes are kept apart because 24- and 32-bit images may be mixed: d advances by
    // db, while p is computed from the source column with sb.
    const int32 db = obd::BytesPerPixel(*this), sb = obd::BytesPerPixel(src);
    obd::ForRows(*this, x, y, h, [&](byte* d, int32 i) {
        const byte* s = ost::PixelAt(src, 0, int32(ost::PosAt(i, scaleY, srcY, sh)));
        for (int32 j = 0; j < w; ++j, d += db) {
            const byte* p = s + int64(ost::PosAt(j, scaleX, srcX, sw)) * sb;
            d[0] = p[0];
            d[1] = p[1];
            d[2] = p[2];
            // A 24-bit source has no alpha: opaque.
            if (db == 4)
                d[3] = sb == 4 ? p[3] : 255;
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Bilinear

void Offscreen::StretchBlt_Bilinear8(float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src,
                                     int srcX, int srcY)
{
    // Results are matched to palette entries of this image. If even black yields a negative index,
    // the destination is left as it was.
    if (GetColorIdx(0, 0, 0) < 0)
        return;
    PLock lockDst(*this), lockSrc(src);
    const int32 sw = src.GetWidth(), sh = src.GetHeight();
    obd::ForRows(*this, x, y, h, [&](byte* d, int32 i) {
        const float fy = ost::PosAt(i, scaleY, srcY, sh);
        for (int32 j = 0; j < w; ++j) {
            const ost::FloatQuad q = ost::QuadOf(ost::PosAt(j, scaleX, srcX, sw), fy, sw, sh);
            // Indexes cannot be averaged, so the four neighbours are turned into colours first.
            // The lookup uses this image's palette for the source's indexes too. Here the digits
            // again mean column, then row.
            const byte* p00 = ost::EntryOf(*this, *ost::PixelAt(src, q.x0, q.y0));
            const byte* p10 = ost::EntryOf(*this, *ost::PixelAt(src, q.x1, q.y0));
            const byte* p01 = ost::EntryOf(*this, *ost::PixelAt(src, q.x0, q.y1));
            const byte* p11 = ost::EntryOf(*this, *ost::PixelAt(src, q.x1, q.y1));
            int32 c[3];
            for (int32 k = 0; k < 3; ++k)
                c[k] = int32((float(p00[k]) * (1.0f - q.fy) + float(p01[k]) * q.fy) * (1.0f - q.fx) +
                             (float(p10[k]) * (1.0f - q.fy) + float(p11[k]) * q.fy) * q.fx) &
                       0xFF;
            // The blended colour is seldom a palette entry, so the nearest one is stored.
            d[j] = byte(ost::NearestIndexOf(*this, c[0], c[1], c[2]));
        }
    });
}

namespace offscreen_stretch_detail {

// The 16.16 bilinear rows of 16 bits; keep(j, i) says whether destination pixel (x + j, y + i)
// is written (the masked stretch tests its mask there).
template <class Keep>
void Bilinear16Rows(Offscreen& dst, float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src,
                    int srcX, int srcY, Keep keep)
{
    // Shared by the plain and the masked stretch. The column position is clamped into a separate
    // value for each pixel while px runs on unclamped, so a start left of the image stays at
    // column 0 until px really reaches it.
    const int32 sw = src.GetWidth(), sh = src.GetHeight();
    const FixedStep cols(srcX, scaleX), rows(srcY, scaleY);
    obd::ForRows(dst, x, y, h, [&](byte* db, int32 i) {
        uint16* d = reinterpret_cast<uint16*>(db);
        // The position must be clamped before FixedRow splits it, since a negative one would give
        // a row above the image.
        const FixedRow row(ClampFixed(rows.start + rows.step * i, sh), sh);
        const int32 fy = row.fy;
        const uint16* r0 = reinterpret_cast<const uint16*>(PixelAt(src, 0, row.y0));
        const uint16* r1 = reinterpret_cast<const uint16*>(PixelAt(src, 0, row.y1));
        int64 px = cols.start;
        for (int32 j = 0; j < w; ++j, px += cols.step) {
            // Skipping is harmless to the sampling, because the loop header still advances px for
            // a pixel that is not written.
            if (!keep(j, i))
                continue;
            const int64 cx = ClampFixed(px, sw);
            const int32 x0 = int32(cx >> 16), fx = int32(cx & 0xFFFF), x1 = x0 < sw - 1 ? x0 + 1 : x0;
            // The order is left top, left bottom, right top, right bottom, as Bilinear565 expects;
            // swapping the middle two would exchange the roles of fx and fy.
            d[j] = Bilinear565(r0[x0], r1[x0], r0[x1], r1[x1], fx, fy);
        }
    });
}

// The same on 3- and 4-byte pixels.
template <class Keep>
void Bilinear24Rows(Offscreen& dst, float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src,
                    int srcX, int srcY, Keep keep)
{
    const int32 sw = src.GetWidth(), sh = src.GetHeight();
    const int32 db = obd::BytesPerPixel(dst), sb = obd::BytesPerPixel(src);
    // Alpha is interpolated only if both images have it. From 32 to 24 bits it is dropped, and
    // from 24 to 32 bits it is set to 255 below.
    const int32 channels = db == 4 && sb == 4 ? 4 : 3;
    const FixedStep cols(srcX, scaleX), rows(srcY, scaleY);
    obd::ForRows(dst, x, y, h, [&](byte* d, int32 i) {
        const FixedRow row(ClampFixed(rows.start + rows.step * i, sh), sh);
        const int32 fy = row.fy;
        const byte* r0 = PixelAt(src, 0, row.y0);
        const byte* r1 = PixelAt(src, 0, row.y1);
        int64 px = cols.start;
        // Both d and px advance in the loop header, so a pixel rejected by keep still moves the
        // destination pointer on.
        for (int32 j = 0; j < w; ++j, px += cols.step, d += db) {
            if (!keep(j, i))
                continue;
            const int64 cx = ClampFixed(px, sw);
            const int32 x0 = int32(cx >> 16), fx = int32(cx & 0xFFFF), x1 = x0 < sw - 1 ? x0 + 1 : x0;
            const byte *a = r0 + int64(x0) * sb, *b = r1 + int64(x0) * sb, *c = r0 + int64(x1) * sb,
                       *e = r1 + int64(x1) * sb;
            for (int32 k = 0; k < channels; ++k)
                d[k] = byte(Lerp2(a[k], b[k], c[k], e[k], fx, fy) >> 16);
            if (db == 4 && sb == 3)
                d[3] = 255;
        }
    });
}

// Accepts every pixel, so the row templates serve the unmasked stretches without a second copy of
// their loops.
struct PKeepAll {
    bool operator()(int32, int32) const { return true; }
};

// The mask's byte under destination pixel (x + j, y + i) is not 0.
struct PKeepMasked {
    // Holds a reference, so the mask must outlive the stretch and stay locked while it runs. It is
    // addressed in destination coordinates with one byte a pixel: with x = 10 and y = 5, j = 2 and
    // i = 1 read column 12 of row 6.
    const Offscreen& mask;
    int x, y;
    bool operator()(int32 j, int32 i) const { return mask.GetImage()[int64(y + i) * mask.GetStride() + x + j] != 0; }
};

} // namespace offscreen_stretch_detail

void Offscreen::StretchBlt_Bilinear16(float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src,
                                      int srcX, int srcY)
{
    // Bilinear16Rows takes raw pointers and does not lock, so the locks have to be taken here.
    PLock lockDst(*this), lockSrc(src);
    ost::Bilinear16Rows(*this, scaleX, scaleY, x, y, w, h, src, srcX, srcY, ost::PKeepAll());
}

void Offscreen::StretchBlt_Bilinear24(float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src,
                                      int srcX, int srcY)
{
    PLock lockDst(*this), lockSrc(src);
    ost::Bilinear24Rows(*this, scaleX, scaleY, x, y, w, h, src, srcX, srcY, ost::PKeepAll());
}

bool Offscreen::ElevationBlt(int x, int y, int w, int h, const Offscreen& src, int srcX, int srcY, int srcW, int srcH,
                             const Offscreen& mask)
{
    if (!obd::SameColourTypes(*this, src))
        return false;
    // The mask must have one byte a pixel, because PKeepMasked adds the column to the row address
    // without scaling it.
    if (mask.GetColorDepth() != clrDepth256) {
        offscreen_detail::InvalidValue(obd::kBlitSrc);
        return false;
    }
    // Computed before clipping, as in StretchBlt. The mask test comes after it, so the mask has to
    // reach only as far as the visible part of the rectangle.
    const float scaleX = float(srcW) / float(w), scaleY = float(srcH) / float(h);
    if (!AdjustPos(x, y, srcX, srcY, w, h, scaleX, scaleY))
        return false;
    const PColorDepth dd = GetColorDepth(), sd = src.GetColorDepth();
    // 5-6-5 goes only with 5-6-5, while 24 and 32 bits may be mixed, as Bilinear24Rows handles
    // each pixel size separately.
    const bool pair = (dd == clrDepth64k && sd == clrDepth64k) || (ost::IsTrue(dd) && ost::IsTrue(sd));
    // The mask is read at every destination pixel written: it must cover the clipped rectangle.
    const bool covered = w <= 0 || h <= 0 ||
                         (mask.IsValid() && int64(x) + w <= mask.GetWidth() && int64(y) + h <= mask.GetHeight());
    if (!pair || !src.IsValid() || !covered) {
        offscreen_detail::InvalidValue(obd::kBlitSrc);
        return false;
    }
    if (w > 0 && h > 0) {
        if (dd == clrDepth64k)
            ElevationBlt16(scaleX, scaleY, x, y, w, h, src, srcX, srcY, mask);
        else
            ElevationBlt24(scaleX, scaleY, x, y, w, h, src, srcX, srcY, mask);
    }
    return true;
}

void Offscreen::ElevationBlt16(float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src, int srcX,
                               int srcY, const Offscreen& mask)
{
    // The mask is locked as well, since its bytes are read through GetImage for each pixel.
    // Passing the clipped x and y to PKeepMasked keeps mask and destination aligned.
    PLock lockDst(*this), lockSrc(src), lockMask(mask);
    ost::Bilinear16Rows(*this, scaleX, scaleY, x, y, w, h, src, srcX, srcY, ost::PKeepMasked{mask, x, y});
}

void Offscreen::ElevationBlt24(float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src, int srcX,
                               int srcY, const Offscreen& mask)
{
    // Differs from the 16-bit form only in the row template; where the mask byte is 0, all bytes
    // of the pixel, alpha included, stay unchanged.
    PLock lockDst(*this), lockSrc(src), lockMask(mask);
    ost::Bilinear24Rows(*this, scaleX, scaleY, x, y, w, h, src, srcX, srcY, ost::PKeepMasked{mask, x, y});
}

// ---------------------------------------------------------------------------------------------
// Bicubic (uniform cubic B-spline)

void Offscreen::StretchBlt_Bicubic8(float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src,
                                    int srcX, int srcY)
{
    // As in the bilinear form, nothing is drawn without a usable index for black.
    if (GetColorIdx(0, 0, 0) < 0)
        return;
    PLock lockDst(*this), lockSrc(src);
    const int32 sw = src.GetWidth(), sh = src.GetHeight();
    obd::ForRows(*this, x, y, h, [&](byte* d, int32 i) {
        // The vertical taps hold for the whole row and are computed once, while the horizontal
        // ones change with each pixel.
        const ost::CubicAxis cy = ost::CubicTaps(ost::PosAt(i, scaleY, srcY, sh), sh);
        for (int32 j = 0; j < w; ++j) {
            const ost::CubicAxis cx = ost::CubicTaps(ost::PosAt(j, scaleX, srcX, sw), sw);
            float s[3];
            // The samples are palette colours, not indexes, so the sums are colour channels that
            // can be matched back to an entry.
            ost::CubicSum(cx, cy, 3, [&](int32 c, int32 r, int32 ch) { return ost::EntryOf(*this, *ost::PixelAt(src, c, r))[ch]; }, s);
            d[j] = byte(ost::NearestIndexOf(*this, int32(s[0]) & 0xFF, int32(s[1]) & 0xFF, int32(s[2]) & 0xFF));
        }
    });
}

void Offscreen::StretchBlt_Bicubic16(float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src,
                                     int srcX, int srcY)
{
    PLock lockDst(*this), lockSrc(src);
    const int32 sw = src.GetWidth(), sh = src.GetHeight();
    obd::ForRows(*this, x, y, h, [&](byte* db, int32 i) {
        uint16* d = reinterpret_cast<uint16*>(db);
        const ost::CubicAxis cy = ost::CubicTaps(ost::PosAt(i, scaleY, srcY, sh), sh);
        for (int32 j = 0; j < w; ++j) {
            const ost::CubicAxis cx = ost::CubicTaps(ost::PosAt(j, scaleX, srcX, sw), sw);
            float s[3];
            // Each of the 16 source words is split by Field, so the three channels are summed
            // separately. Summing packed words would carry from one channel into the next.
            ost::CubicSum(cx, cy, 3, [&](int32 c, int32 r, int32 f) {
                return obd::Field(*reinterpret_cast<const uint16*>(ost::PixelAt(src, c, r)), f);
            }, s);
            // The sums are truncated and handed to Pack in the same channel order, 0 to 2, in
            // which Field delivered them.
            d[j] = obd::Pack(int32(s[0]), int32(s[1]), int32(s[2]));
        }
    });
}

void Offscreen::StretchBlt_Bicubic24(float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src,
                                     int srcX, int srcY)
{
    PLock lockDst(*this), lockSrc(src);
    const int32 sw = src.GetWidth(), sh = src.GetHeight();
    const int32 db = obd::BytesPerPixel(*this), sb = obd::BytesPerPixel(src);
    // Limits the sums to channels present in both images; reading a fourth byte from a 24-bit
    // source would take the next pixel's first byte.
    const int32 channels = db == 4 && sb == 4 ? 4 : 3;
    obd::ForRows(*this, x, y, h, [&](byte* d, int32 i) {
        const ost::CubicAxis cy = ost::CubicTaps(ost::PosAt(i, scaleY, srcY, sh), sh);
        for (int32 j = 0; j < w; ++j, d += db) {
            const ost::CubicAxis cx = ost::CubicTaps(ost::PosAt(j, scaleX, srcX, sw), sw);
            float s[4];
            ost::CubicSum(cx, cy, channels, [&](int32 c, int32 r, int32 ch) { return ost::PixelAt(src, c, r)[ch]; }, s);
            // Byte brings each sum into 0 to 255 before it is narrowed, so a value slightly out of
            // range cannot wrap round.
            for (int32 k = 0; k < channels; ++k)
                d[k] = byte(ost::Byte(s[k]));
            if (db == 4 && sb == 3)
                d[3] = 255;
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Wrapping and alpha-blended forms

void Offscreen::CircularStretchBlt_Bilinear16(float scaleX, float scaleY, int x, int y, int w, int h,
                                              const Offscreen& src, int srcX, int srcY, float offX, float offY)
{
    PLock lockDst(*this), lockSrc(src);
    const int32 sw = src.GetWidth(), sh = src.GetHeight();
    // One period is the whole source image in 16.16, so the wrap always returns to the full image,
    // not to the rectangle given by srcX and srcY.
    const int64 spanX = int64(sw) << 16, spanY = int64(sh) << 16;
    // A floored remainder, so positions left of or above the origin wrap too.
    auto wrap = [](int64 v, int64 span) { return ((v % span) + span) % span; };
    const ost::FixedStep cols(srcX, scaleX), rows(srcY, scaleY);
    // The phase offset only moves the starting point; the step is unaffected. For a source 64
    // pixels wide, offX = 0.5 starts 32 pixels further right.
    const int64 colStart = ost::PhaseOffset(sw, offX) + cols.start;
    const int64 rowStart = rows.start + ost::PhaseOffset(sh, offY);
    obd::ForRows(*this, x, y, h, [&](byte* db, int32 i) {
        uint16* d = reinterpret_cast<uint16*>(db);
        const ost::FixedRow row(wrap(rowStart + rows.step * i, spanY), sh);
        const int32 fy = row.fy;
        const uint16* r0 = reinterpret_cast<const uint16*>(ost::PixelAt(src, 0, row.y0));
        const uint16* r1 = reinterpret_cast<const uint16*>(ost::PixelAt(src, 0, row.y1));
        int64 px = colStart;
        for (int32 j = 0; j < w; ++j, px += cols.step) {
            // The wrapped value is always below the span, so x0 is a valid column without
            // clamping. px itself is not wrapped and keeps counting up.
            const int64 cx = wrap(px, spanX);
            const int32 x0 = int32(cx >> 16), fx = int32(cx & 0xFFFF), x1 = x0 < sw - 1 ? x0 + 1 : x0;
            d[j] = ost::Bilinear565(r0[x0], r1[x0], r0[x1], r1[x1], fx, fy);
        }
    });
}

void Offscreen::AlphaStretchBlt_Bicubic24(float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src,
                                          int srcX, int srcY, float opacity)
{
    const Offscreen& Screen = src;
    // Repeats the depth test of the public function, because the loop steps four bytes a pixel in
    // both images. It comes before the locks, so a mismatch returns with nothing touched.
    if (!(GetColorDepth() == clrDepthRGBA && Screen.GetColorDepth() == clrDepthRGBA)) {
        PZ_ASSERT(GetColorDepth() == clrDepthRGBA && Screen.GetColorDepth() == clrDepthRGBA);
        return;
    }
    PLock lockDst(*this), lockSrc(src);
    const int32 sw = src.GetWidth(), sh = src.GetHeight();
    const int32 a256 = obd::Weight(opacity);
    obd::ForRows(*this, x, y, h, [&](byte* d, int32 i) {
        const ost::CubicAxis cy = ost::CubicTaps(ost::PosAt(i, scaleY, srcY, sh), sh);
        for (int32 j = 0; j < w; ++j, d += 4) {
            const ost::CubicAxis cx = ost::CubicTaps(ost::PosAt(j, scaleX, srcX, sw), sw);
            float s[4];
            ost::CubicSum(cx, cy, 4, [&](int32 c, int32 r, int32 ch) { return ost::PixelAt(src, c, r)[ch]; }, s);
            // Multiplies the pixel's alpha by the overall opacity, on a scale where 256 is full
            // weight. With a256 = 256 and A = 128, am and an are both 128, and a source value of
            // 200 over 100 gives 150.
            const int32 A = ost::Byte(s[3]), am = (a256 * A) >> 8, an = 256 - am;
            for (int32 k = 0; k < 3; ++k)
                d[k] = byte((ost::Byte(s[k]) * am + d[k] * an) >> 8);
            // Over a fully transparent destination the alpha becomes the source weight itself.
            // Otherwise the two alphas are averaged with the colour weights: A = 128 and am = 128
            // over 255 give 191. It comes after the colours, which do not depend on d[3].
            d[3] = byte(d[3] == 0 ? am : (A * am + an * d[3]) >> 8);
        }
    });
}

// ---------------------------------------------------------------------------------------------
// The filtered methods

bool Offscreen::Resample24(float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src, int srcX,
                           int srcY, PInterpolationMethod method)
{
    PLock lockDst(*this), lockSrc(src);
    // One count serves both images, as the source size too; this holds because differing depths
    // are rejected below, before any pixel is read.
    const int32 channels = GetColorDepth() == clrDepthRGBA ? 4 : 3;
    // The source rectangle is rebuilt from the clipped destination size, since the caller passes
    // only the scales. The negated comparisons below also reject NaN.
    const float fw = float(w) * scaleX, fh = float(h) * scaleY;
    if (w < 1 || h < 1 || !(fw >= 1.0f) || !(fh >= 1.0f))
        return false;
    // The limit is compared in float, before the conversion, so the int32 casts that follow stay
    // in range.
    const int32 limit = Resampler::MAX_SCAN_BUF_SIZE;
    if (fw > float(limit) || fh > float(limit))
        return false;
    const int32 srcW = int32(fw), srcH = int32(fh);
    if ((w - x > h - y ? w - x : h - y) > limit || method < interpBox || method > interpQuadraticMix ||
        GetColorDepth() != src.GetColorDepth() || !ost::IsTrue(src.GetColorDepth()) || !src.IsValid())
        return false;
    // Maps the method to a filter by its distance from interpBox, so both enums must list the
    // filters in the same order.
    const Resampler::FilterType filter = Resampler::FilterType(method - interpBox);

    // Starting with null pointers lets the cleanup loop delete all slots even if creation stopped
    // halfway.
    Resampler* rs[4] = {nullptr, nullptr, nullptr, nullptr};
    // Holds one source row as separate planes, srcW floats for channel 0, then channel 1 and so
    // on, because each resampler handles a single channel.
    offscreen_detail::PHeapBlock lines(sizeof(float) * std::size_t(srcW) * std::size_t(channels));
    bool ok = lines.Get() != nullptr;
    Resampler::Contrib_List *lx = nullptr, *ly = nullptr;
    for (int32 c = 0; c < channels && ok; ++c) {
        // The first resampler is given null lists, and the later ones get the lists fetched from
        // it. They can share them because the sizes and the filter are equal for all channels.
        rs[c] = new Resampler(srcW, srcH, w, h, Resampler::boundary_clamp, 0.0f, 1.0f, filter, lx, ly, 1.0f, 1.0f,
                              0.0f, 0.0f);
        ok = rs[c] && rs[c]->status() == Resampler::state_ok;
        if (ok && c == 0)
            rs[0]->get_clists(&lx, &ly);
    }
    float* line = reinterpret_cast<float*>(lines.Get());
    const int32 sw = src.GetWidth(), sh = src.GetHeight(), sb = channels, db = channels;
    int32 written = 0;
    for (int32 r = 0; r < srcH && ok; ++r) {
        // Rows and columns outside the source repeat its edge.
        const byte* row = ost::PixelAt(src, 0, ost::ClampIndex(int64(srcY) + r, sh));
        // Unpacks the row into the planes and scales it to 0 to 1, the range given to the
        // resamplers as their limits.
        for (int32 i = 0; i < srcW; ++i) {
            const byte* p = row + int64(ost::ClampIndex(int64(srcX) + i, sw)) * sb;
            for (int32 c = 0; c < channels; ++c)
                line[int64(c) * srcW + i] = float(p[c]) / 255.0f;
        }
        for (int32 c = 0; c < channels && ok; ++c)
            ok = rs[c]->put_line(line + int64(c) * srcW);
        // One source row may complete no output row, one or several, so finished rows are drained
        // before the next is put in. When enlarging, a single input row often releases more than
        // one.
        while (ok && written < h) {
            // The first channel decides whether a row is ready. The others have had the same input
            // and geometry, so they are asked only after it has delivered.
            const float* out[4] = {rs[0]->get_line(), nullptr, nullptr, nullptr};
            if (!out[0])
                break;
            for (int32 c = 1; c < channels; ++c)
                out[c] = rs[c]->get_line();
            byte* d = obd::RowAt(*this, x, y + written);
            for (int32 i = 0; i < w; ++i, d += db)
                for (int32 c = 0; c < channels; ++c) {
                    // Adds 0.5 to round to the nearest value: 0.5 gives 127.5 and so 128. A
                    // channel that delivered no row is written as 0.
                    const int32 v = out[c] ? int32(out[c][i] * 255.0f + 0.5f) : 0;
                    d[c] = byte(v < 0 ? 0 : v > 255 ? 255 : v);
                }
            ++written;
        }
    }
    // The first resampler owns the shared lists: it goes last.
    for (int32 c = channels - 1; c >= 0; --c)
        delete rs[c];
    return ok;
}

} // namespace pz
