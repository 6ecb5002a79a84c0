// Rotation blits: every destination pixel of the turned source's bounding box is turned back
// into the source and sampled there; positions outside the source leave the pixel as it was.
#include "OffscreenBlitPrivate.h"
#include <Platform/Math/Geometry2D.h>
#include <Platform/Utils/System.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pz {

namespace offscreen_rotate {

namespace obd = offscreen_blit_detail;

// The range is half-open on both axes, so u == w is already outside. The unit is free as long as
// both pairs share it: callers pass whole pixels, or 1/1024 pixels with w and h multiplied by
// 1024.
inline bool Inside(int64 u, int64 v, int64 w, int64 h)
{
    return 0 <= u && u < w && 0 <= v && v < h;
}

// The integer rotation rule in 64 bits: sines and cosines in 1/1024, results rounded to nearest
// with halves away from zero.
inline void Rotate64(int64& x, int64& y, int64 s, int64 c, int64 qx, int64 qy)
{
    // Both differences are taken before x is overwritten, because y's result needs the old x as
    // well.
    const int64 dx = x - qx, dy = y - qy;
    const int64 hx = dx * c - dy * s, hy = dx * s + dy * c;
    // The shift is applied to a non-negative number in both branches, since shifting a negative
    // one would round down and break the symmetry. With hx = 1536 the offset is 2048 >> 10 = 2,
    // and with hx = -1536 it is 2048 >> 10 subtracted, so -2.
    x = hx >= 0 ? qx + ((hx + 512) >> 10) : qx - ((512 - hx) >> 10);
    y = hy >= 0 ? qy + ((hy + 512) >> 10) : qy - ((512 - hy) >> 10);
}

// Saturates instead of wrapping, so a huge box edge keeps its sign and its order relative to the
// other edges.
inline int32 ClampInt(int64 v)
{
    return int32(std::max<int64>(INT32_MIN, std::min<int64>(INT32_MAX, v)));
}

// Visits the pixels of the rectangle that the source, centred on centre and turned, can cover.
template <class Fn>
void ForEnvelope(const Offscreen& dst, const Vec2<double>& centre, double s, double c, const Offscreen& src, Fn fn)
{
    // The box may hold pixels the source does not reach, so fn must test the turned-back position
    // itself. A box wholly right of or below the destination gives a negative w or h, and the
    // loops then run zero times.
    int32 x, y, w, h;
    dst.ComputeRotEnvelope(x, y, w, h, centre, s, c, src);
    for (int32 Y = y; Y < y + h; ++Y)
        for (int32 X = x; X < x + w; ++X)
            fn(X, Y);
}

// Reports the failure through InvalidValue before returning false, so a caller that only returns
// false loses nothing.
inline bool Valid(const Offscreen& dst, const Offscreen& src)
{
    if (dst.IsValid() && src.IsValid())
        return true;
    offscreen_detail::InvalidValue(obd::kBlitSrc);
    return false;
}

} // namespace offscreen_rotate

namespace orot = offscreen_rotate;

// Turns the four source corners forward with +sin, while the pixel loops turn back with -sin; the
// two signs must stay opposite or the box no longer matches the pixels drawn. The result is
// clipped to this image, and w and h can come out zero or negative when nothing is left.
void Offscreen::ComputeRotEnvelope(int32& x, int32& y, int32& w, int32& h, const Vec2<double>& centre,
    const double& sin, const double& cos, const Offscreen& source) const
{
    // Dividing by 2.0 keeps the half pixel of odd sizes: a width of 5 gives 2.5.
    const double hw = source.GetWidth() / 2.0, hh = source.GetHeight() / 2.0;
    const Vec2<double> corners[4] = {{centre.x - hw, centre.y - hh}, {centre.x - hw, centre.y + hh},
        {centre.x + hw, centre.y + hh}, {centre.x + hw, centre.y - hh}};
    double l = 0, t = 0, r = 0, b = 0;
    for (int i = 0; i < 4; ++i) {
        Vec2<double> p = corners[i];
        Geometry2D<double>::Rotate(p, sin, cos, centre);
        // The first corner sets all four limits. Starting the comparison from the initial zeros
        // would pull the box towards the destination's origin.
        l = i ? std::min(l, p.x) : p.x, r = i ? std::max(r, p.x) : p.x;
        t = i ? std::min(t, p.y) : p.y, b = i ? std::max(b, p.y) : p.y;
    }
    // Converting a double outside the int32 range is undefined, so the value is first limited to
    // 2e9 either way, and NaN, the only value unequal to itself, becomes 0.
    auto toInt = [](double v) { return v != v ? 0 : int32(std::max(-2e9, std::min(2e9, v))); };
    x = std::max(0, toInt(std::round(l)));
    y = std::max(0, toInt(std::round(t)));
    // The size is measured before clipping at the left. With l = -10, r = 30 and a destination 100
    // wide, x is 0 and w is 40, so columns 30 to 39 are visited too and the caller's inside test
    // drops them.
    w = std::min(GetWidth() - x, toInt(std::trunc(std::fabs(r - l) + 0.5)));
    h = std::min(GetHeight() - y, toInt(std::trunc(std::fabs(b - t) + 0.5)));
}

// The Part's 32-bit form wraps at 2^32 (images from 4096 pixels at scale 1): 64 bits here.
void Offscreen::ComputeStretchRotEnvelope(
    Envelope<int>& envelope, const Vec2<int>& centre, const double& sin, const double& cos, uint32 kx, uint32 ky) const
{
    // The centre arrives in 1/1024 pixel, and kx and ky are scales in 1/1024. The extent stretched
    // is this image's own, which fits because StretchRotateBlt demands a source of equal size.
    const int64 W = int64(GetWidth()) * 1024, H = int64(GetHeight()) * 1024, cx = centre.x, cy = centre.y;
    // The edges move away from the centre by the scale. For 100 pixels, centre 50 and scale 2, cx
    // is 51200 and kx is 2048, which gives l = -51200 and r = 153600, or pixels -50 to 150 before
    // clipping.
    const int64 l = cx - ((cx * kx) >> 10), t = cy - ((cy * ky) >> 10);
    const int64 r = cx + (((W - cx) * kx) >> 10), b = cy + (((H - cy) * ky) >> 10);
    const int64 s = int64(sin * 1024), c = int64(cos * 1024);
    const int64 xs[4] = {l, r, r, l}, ys[4] = {t, t, b, b};
    int64 bl = 0, bt = 0, br = 0, bb = 0;
    for (int i = 0; i < 4; ++i) {
        int64 x = xs[i], y = ys[i];
        orot::Rotate64(x, y, s, c, cx, cy);
        bl = i ? std::min(bl, x) : x, br = i ? std::max(br, x) : x;
        bt = i ? std::min(bt, y) : y, bb = i ? std::max(bb, y) : y;
    }
    // A box entirely off the image becomes an empty envelope, so the caller's loops do nothing.
    if (br < 0 || W < bl || bb < 0 || H < bt) {
        envelope = Envelope<int>(0, 0, 0, 0, false);
        return;
    }
    // Limiting to 0..W and 0..H happens in 1/1024 units, and only then does the shift bring the
    // edges down to whole pixels.
    envelope = Envelope<int>(orot::ClampInt(std::max<int64>(bl, 0) >> 10), orot::ClampInt(std::max<int64>(bt, 0) >> 10),
        orot::ClampInt(std::min(br, W) >> 10), orot::ClampInt(std::min(bb, H) >> 10), false);
}

// Source pixels land so that the source's centre lies at (cx, cy) in this image, turned by angle
// in radians. All checks on type, depth, validity and method come first, because the workers below
// repeat none of them.
bool Offscreen::RotateBlt(double cx, double cy, double angle, const Offscreen& source, PInterpolationMethod method)
{
    if (!orot::obd::SameColourTypes(*this, source))
        return false;
    if (!orot::obd::TransferDepthsFit(*this, source) || !orot::Valid(*this, source) ||
        (method != interpNearest && method != interpBilinear && method != interpBicubic)) {
        offscreen_detail::InvalidValue(orot::obd::kBlitSrc);
        return false;
    }
    // Both locks live until the function returns, so the image pointers the workers fetch are used
    // entirely under them.
    PLock lockDst(*this), lockSrc(source);
    // Nearest workers take no method argument. The interpolating ones do, and treat whatever is
    // not bilinear as bicubic, which relies on the method check above.
    if (method == interpNearest)
        orot::obd::ByDepth(
            *this, &Offscreen::RotateBlt8, &Offscreen::RotateBlt16, &Offscreen::RotateBlt24, cx, cy, angle, source);
    else
        orot::obd::ByDepth(*this, &Offscreen::RotateBlt_Interpolate8, &Offscreen::RotateBlt_Interpolate16,
            &Offscreen::RotateBlt_Interpolate24, cx, cy, angle, source, method);
    return true;
}

namespace offscreen_rotate {

// The nearest workers of 8 and 16 bits: integer centre, origin and rotation.
template <class Px> void NearestInt(Offscreen& dst, double cx, double cy, double angle, const Offscreen& src)
{
    const double s = std::sin(angle), c = std::cos(angle);
    // The centre loses its fraction here, but the origin below is computed from the full cx and
    // cy. For cx = 10.7 and a width of 5, the centre is 10 and ox is int(10.7 - 2) = 8, so without
    // rotation column 10 reads source column 2, the middle one.
    const Vec2<int> centre{int(cx), int(cy)};
    const int ox = int(cx - std::floor(src.GetWidth() / 2)), oy = int(cy - std::floor(src.GetHeight() / 2));
    const int64 ss = src.GetStride(), ds = dst.GetStride();
    ForEnvelope(dst, Vec2<double>(centre.x, centre.y), s, c, src, [&](int X, int Y) {
        Vec2<int> p(X, Y);
        // The negated sine undoes the forward rotation and leads from the destination pixel back
        // to the source.
        Geometry2D<int>::Rotate(p, -s, c, centre);
        const int u = p.x - ox, v = p.y - oy;
        if (Inside(u, v, src.GetWidth(), src.GetHeight()))
            reinterpret_cast<Px*>(dst.GetImage() + Y * ds)[X] = reinterpret_cast<const Px*>(src.GetImage() + v * ss)[u];
    });
}

} // namespace offscreen_rotate

void Offscreen::RotateBlt8(double cx, double cy, double angle, const Offscreen& source)
{
    orot::NearestInt<byte>(*this, cx, cy, angle, source);
}

// Whole 16-bit words are copied, so the channels need no unpacking.
void Offscreen::RotateBlt16(double cx, double cy, double angle, const Offscreen& source)
{
    orot::NearestInt<uint16>(*this, cx, cy, angle, source);
}

// Unlike the 8 and 16 bit workers, this one keeps the centre and origin in double and rounds only
// the final source position. With cx = 10 and a width of 4, ox is 8 and columns 8 to 11 read
// source columns 0 to 3 when the angle is 0.
void Offscreen::RotateBlt24(double cx, double cy, double angle, const Offscreen& source)
{
    const double s = std::sin(angle), c = std::cos(angle);
    const Vec2<double> centre(cx, cy);
    const double ox = cx - source.GetWidth() / 2.0, oy = cy - source.GetHeight() / 2.0;
    orot::ForEnvelope(*this, centre, s, c, source, [&](int X, int Y) {
        Vec2<double> p(X, Y);
        Geometry2D<double>::Rotate(p, -s, c, centre);
        const double u = std::round(p.x - ox), v = std::round(p.y - oy);
        // The bounds are tested on the doubles, so the casts to int32 below see only values within
        // the source.
        if (u >= 0 && u < source.GetWidth() && v >= 0 && v < source.GetHeight()) {
            const byte* from = orot::obd::RowAt(source, int32(u), int32(v));
            byte* to = orot::obd::RowAt(*this, X, Y);
            // Three bytes are copied whatever the pixel size, so a fourth destination byte keeps
            // its value.
            to[0] = from[0], to[1] = from[1], to[2] = from[2];
        }
    });
}

namespace offscreen_rotate {

// The interpolating workers: float rotation; the rounded position decides inside, the kernel
// samples the exact one. write(X, Y, u, v) evaluates the depth's kernel.
template <class Write>
void Interpolated(Offscreen& dst, double cx, double cy, double angle, const Offscreen& src, Write write)
{
    const double s = std::sin(angle), c = std::cos(angle);
    const Vec2<float> centre{float(cx), float(cy)};
    const int ox = int(cx - std::floor(src.GetWidth() / 2)), oy = int(cy - std::floor(src.GetHeight() / 2));
    ForEnvelope(dst, Vec2<double>(centre.x, centre.y), s, c, src, [&](int X, int Y) {
        Vec2<float> p{float(X), float(Y)};
        Geometry2D<float>::Rotate(p, -s, c, centre);
        // For p.x = 7.6 and ox = 8 the rounded column is 0 and counts as inside, although the
        // exact one is -0.4 and is raised to 0 for the kernel. At the other end the exact position
        // can reach just under width - 0.5, beyond the last column's index, and is passed on
        // unchanged.
        const int64 ru = int64(std::round(p.x)) - ox, rv = int64(std::round(p.y)) - oy;
        if (!Inside(ru, rv, src.GetWidth(), src.GetHeight()))
            return;
        // A position just left of or above the source rounds inside: the kernels read from 0.
        write(X, Y, std::max(0.0f, p.x - float(ox)), std::max(0.0f, p.y - float(oy)));
    });
}

} // namespace offscreen_rotate

void Offscreen::RotateBlt_Interpolate8(
    double cx, double cy, double angle, const Offscreen& source, PInterpolationMethod method)
{
    // The channel order is taken from the destination and handed to the kernel along with the
    // source's pixels.
    const bool swap = GetColorType() == ctBGR;
    orot::Interpolated(*this, cx, cy, angle, source, [&](int X, int Y, float u, float v) {
        const int32 i = method == interpBilinear
            ? source.BilinearInterpolate8(source.GetImage(), u, v, source.GetStride(), swap)
            : source.BicubicInterpolate8(source.GetImage(), u, v, source.GetStride(), swap);
        *orot::obd::RowAt(*this, X, Y) = byte(i);
    });
}

void Offscreen::RotateBlt_Interpolate16(
    double cx, double cy, double angle, const Offscreen& source, PInterpolationMethod method)
{
    const uint16* data = reinterpret_cast<const uint16*>(source.GetImage());
    // The kernels index uint16 elements, so the byte stride is halved.
    const int32 stride = source.GetStride() / 2;
    orot::Interpolated(*this, cx, cy, angle, source, [&](int X, int Y, float u, float v) {
        const uint16 p = method == interpBilinear ? source.BilinearInterpolate16(data, u, v, stride)
                                                  : source.BicubicInterpolate16(data, u, v, stride);
        std::memcpy(orot::obd::RowAt(*this, X, Y), &p, 2);
    });
}

void Offscreen::RotateBlt_Interpolate24(
    double cx, double cy, double angle, const Offscreen& source, PInterpolationMethod method)
{
    const int32 bpp = orot::obd::BytesPerPixel(source);
    // The fourth byte takes part only if both images have one.
    const bool both32 = bpp == 4 && GetColorDepth() == clrDepthRGBA;
    orot::Interpolated(*this, cx, cy, angle, source, [&](int X, int Y, float u, float v) {
        const uint32 p = method == interpBilinear
            ? source.BilinearInterpolate24(source.GetImage(), u, v, source.GetStride(), bpp, both32)
            : source.BicubicInterpolate24(source.GetImage(), u, v, source.GetStride(), bpp);
        byte* to = orot::obd::RowAt(*this, X, Y);
        to[0] = byte(p), to[1] = byte(p >> 8), to[2] = byte(p >> 16);
        // Writing to[3] into a 3-byte destination would overwrite the first byte of the next
        // pixel.
        if (both32)
            to[3] = byte(p >> 24);
    });
}

// Blends an RGBA source over this image by the source's own alpha. The drawing path is a 16-bit
// destination with bilinear sampling; other combinations return false.
bool Offscreen::AlphaRotateBlt(int32 cx, int32 cy, double angle, const Offscreen& source, PInterpolationMethod method)
{
    if (source.GetColorDepth() != clrDepthRGBA) {
        offscreen_detail::InvalidValue(orot::obd::kBlitSrc);
        return false;
    }
    switch (GetColorDepth()) {
    case clrDepth64k:
        // Nearest is turned down without a call to InvalidValue, unlike the other refused methods.
        if (method == interpNearest)
            return false;
        if (method != interpBilinear || !orot::Valid(*this, source)) {
            offscreen_detail::InvalidValue(orot::obd::kBlitSrc);
            return false;
        }
        {
            PLock lockDst(*this), lockSrc(source);
            AlphaRotateBlt_InterpolateEx16(cx, cy, angle, source);
        }
        return true;
    case clrDepth256:
    case clrDepthRGB:
    case clrDepthRGBA:
        PZ_ASSERT(false);
        return false;
    default:
        offscreen_detail::InvalidValue(orot::obd::kBlitSrc);
        return false;
    }
}

void Offscreen::AlphaRotateBlt_InterpolateEx16(int32 cx, int32 cy, double angle, const Offscreen& source)
{
    const double s = std::sin(angle), c = std::cos(angle);
    const int32 W = source.GetWidth(), H = source.GetHeight();
    // An even size has its middle between two pixels. With cx = 100 and W = 4 the source covers
    // columns 98 to 101, so the centre is 99.5, or 101888 in 1/1024; with W = 5 it covers 98 to
    // 102 and the centre is exactly 100, or 102400.
    const Vec2<int> centre(
        W % 2 ? cx * 1024 : int(std::trunc((cx - 0.5) * 1024)), H % 2 ? cy * 1024 : int(std::trunc((cy - 0.5) * 1024)));
    const int64 ox = (cx - W / 2) * int64(1024), oy = (cy - H / 2) * int64(1024);
    orot::ForEnvelope(*this, Vec2<double>(cx, cy), s, c, source, [&](int X, int Y) {
        Vec2<int> p(X * 1024, Y * 1024);
        Geometry2D<int>::Rotate(p, -s, c, centre);
        const int64 u = p.x - ox, v = p.y - oy;
        // The exact position is tested here, not a rounded one, so the casts to int below stay in
        // range.
        if (!orot::Inside(u, v, int64(W) * 1024, int64(H) * 1024))
            return;
        const uint32 S = source.BilinearInterpolateEx24(source.GetImage(), int(u), int(v), source.GetStride(), 4, true);
        const uint32 A = S >> 24;
        // A fully transparent sample leaves the destination untouched and spares the read and
        // repack.
        if (A == 0)
            return;
        byte* to = orot::obd::RowAt(*this, X, Y);
        uint16 d;
        std::memcpy(&d, to, 2);
        // The weights add up to 256 while A ends at 255, so an opaque sample still keeps 1/256 of
        // the destination: 255 over 0 gives 65025 >> 8 = 254, which still packs to the full 5-bit
        // value 31.
        auto mix = [&](uint32 dst8, uint32 src8) { return (dst8 * (256 - A) + src8 * A) >> 8; };
        // The 5 and 6 bit fields are widened to the 8-bit scale with zero low bits, so 31 becomes
        // 248 and 63 becomes 252 before mixing.
        const uint32 lo = mix((d << 3) & 0xF8, S & 0xFF), mid = mix((d >> 3) & 0xFC, (S >> 8) & 0xFF),
                     hi = mix((d >> 8) & 0xF8, (S >> 16) & 0xFF);
        d = uint16((hi >> 3) << 11 | (mid >> 2) << 5 | (lo >> 3));
        std::memcpy(to, &d, 2);
    });
}

bool Offscreen::StretchRotateBlt(
    float zoomX, float zoomY, int32 cx, int32 cy, double angle, const Offscreen& source, PInterpolationMethod method)
{
    // Scales that truncate to 0 in 1/1024 (or are negative or NaN) have no inverse.
    const bool scalesOk = zoomX * 1024 >= 1 && zoomY * 1024 >= 1 && zoomX < 2e6f && zoomY < 2e6f;
    // Equal sizes are required because the envelope is computed from this image's extent while the
    // sampling test uses the source's.
    if (GetColorType() != source.GetColorType() || GetWidth() != source.GetWidth() ||
        GetHeight() != source.GetHeight() || !scalesOk || GetColorDepth() != clrDepth64k ||
        source.GetColorDepth() != clrDepth64k || method != interpBilinear || !orot::Valid(*this, source)) {
        offscreen_detail::InvalidValue(orot::obd::kBlitSrc);
        return false;
    }
    PLock lockDst(*this), lockSrc(source);
    StretchRotateBlt_Bilinear16(zoomX, zoomY, cx, cy, angle, source);
    return true;
}

void Offscreen::StretchRotateBlt_Bilinear16(
    float zoomX, float zoomY, int32 cx, int32 cy, double angle, const Offscreen& source)
{
    const int64 kx = int64(zoomX * 1024), ky = int64(zoomY * 1024);
    if (kx <= 0 || ky <= 0)
        return;
    // The inverse scale is also in 1/1024, as 1024 * 1024 / kx: zoom 2 gives kx = 2048 and ix =
    // 512. The test above keeps the divisor positive.
    const int64 ix = 1048576 / kx, iy = 1048576 / ky;
    const double s = std::sin(angle), c = std::cos(angle);
    const Vec2<int> C(cx * 1024, cy * 1024);
    Envelope<int> box;
    ComputeStretchRotEnvelope(box, C, s, c, uint32(kx), uint32(ky));
    const int64 W = int64(source.GetWidth()) * 1024, H = int64(source.GetHeight()) * 1024;
    const uint16* data = reinterpret_cast<const uint16*>(source.GetImage());
    const int32 stride = source.GetStride() / 2;
    for (int Y = box.top; Y < box.bottom; ++Y)
        for (int X = box.left; X < box.right; ++X) {
            Vec2<int> P(X * 1024, Y * 1024);
            Geometry2D<int>::Rotate(P, -s, c, C);
            // The envelope stretches first and turns afterwards, so the way back turns first and
            // then shrinks about the same centre. At zoom 2 a point 100 pixels right of C maps to
            // 50 pixels right of it. The product is formed in 64 bits.
            const int64 u = C.x + (((int64(P.x) - C.x) * ix) >> 10), v = C.y + (((int64(P.y) - C.y) * iy) >> 10);
            if (orot::Inside(u, v, W, H)) {
                const uint16 p = source.BilinearInterpolate16Ex(data, int(u), int(v), stride);
                std::memcpy(orot::obd::RowAt(*this, X, Y), &p, 2);
            }
        }
}

} // namespace pz
