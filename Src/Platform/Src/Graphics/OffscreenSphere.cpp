// The globe blit: a texture over a geographic rectangle projected orthographically onto a disc,
// with a fading halo ring. The disc is cut into squares; a square inside the disc projects only
// three corners (shared with its neighbours through a corner cache) and steps 1/64-texel
// positions across; squares on the rim are drawn row by row with a run per row.
#include "OffscreenBlitPrivate.h"
#include <Platform/Math/OrthoMappingi.h>
#include <Platform/STL/stl_vector.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pz {

namespace offscreen_sphere {

namespace obd = offscreen_blit_detail;

// The fields every square function reads; strides count pixels (16 bits) or bytes (24 bits).
struct PRecord {
    // nTexWidth1 and nTexHeight1 are the last valid column and row, one less than the mapped texel
    // counts.
    int32 nTexStride, nTexWidth1, nTexHeight1;
    int32 nDstStride, nDstStep;
    // Geographic positions of three corners of the current square. They are filled only for a
    // square drawn whole; the fourth is implied, since the steps are the same for every row.
    Vec2<int> geoTL, geoTR, geoBL;
    const TextureMapping<int, int>* pTexMapping;
    OrthoMappingi* pOrtho;
    // Destination bounds of the current square, with right and bottom exclusive.
    int32 nLeft, nTop, nRight, nBottom;
    // Squared radii of the halo's outer edge and of the disc, and their difference. Comparing
    // squares avoids a root per pixel.
    int64 nOuterSq, nRadiusSq, nRingSq;
    // Halo channels in the destination's byte order, ready to mix without a swap.
    int32 nHalo[3];
    // Geographic x is kept in the window from nGeoX0 up to but not including nGeoX1, which is
    // nGeoSpan wide.
    int32 nGeoSpan, nGeoX0, nGeoX1;
    // All in 1/64 texel, like the positions that TexPos returns.
    int32 nTexYMin, nTexYMax, nTexPeriod, nTexHalfPeriod;
    int32 nCx, nCy;
    // For each row of a rim square, the first disc column and the one after the last. The 64
    // entries are why square heights are capped at 64.
    int32 nRuns[64][2];
    // Address of a row's first disc pixel, or null if the row has none.
    byte* pRows[64];
    int32 nSquareW, nSquareH;
    int32 nDstBpp, nTexBpp;
    const byte* pTexPixels;
    byte* pDst;
};

// The texture position (1/64 texel) of a geographic point.
inline Vec2<int> TexPos(const PRecord& d, const Vec2<int>& g)
{
    const TextureMapping<int, int>& m = *d.pTexMapping;
    // A mirrored axis measures from the opposite edge, which reverses the direction without
    // touching the texture.
    const int64 dx = m.bMirrorX ? int64(m.x1) - g.x : int64(g.x) - m.x0;
    const int64 dy = m.bMirrorY ? int64(m.y1) - g.y : int64(g.y) - m.y0;
    // Both geographic lengths are reduced by 5000 before use, so SphereBlt must have refused
    // mappings whose reduced size is 0. With 400 texels over 1000000 units, dx = 250000 gives 400
    // * 50 * 64 / 200 = 6400, which is texel 100.
    const int64 tx = int64(m.texWidth) * (dx / 5000) * 64 / (m.geoWidth / 5000);
    const int64 ty = int64(m.texHeight) * (dy / 5000) * 64 / (m.geoHeight / 5000);
    return Vec2<int>(int(std::max<int64>(INT32_MIN, std::min<int64>(INT32_MAX, tx))),
        int(std::max<int64>(INT32_MIN, std::min<int64>(INT32_MAX, ty))));
}

// An x difference across the seam is taken the short way round.
inline int32 ShortWay(int32 d, int32 period, int32 half)
{
    // With a period of 6400 and a half of 3200, a difference of 6300 becomes -100 and one of -6300
    // becomes 100. Without this a square on the seam would run backwards through almost the whole
    // texture.
    if (std::abs(d) > half)
        return d > 0 ? -(period - d) : period + d;
    return d;
}

inline int32 WrapX(int64 tx, int32 period)
{
    // One addition or subtraction settles positions within a period of the texture, so the
    // remainder below is needed only for far ones. With a period of 6400, -10 becomes 6390, while
    // -7000 becomes -600 here and then 5800.
    if (tx < 0)
        tx += period;
    else if (tx >= period)
        tx -= period;
    if (tx < 0 || tx >= period) // far outside: never read past the texture
        tx = ((tx % period) + period) % period;
    return int32(tx);
}

// Vertically nothing wraps: positions past the top or bottom repeat the edge row.
inline int32 ClampY(int64 ty, const PRecord& d)
{
    return int32(std::max<int64>(d.nTexYMin, std::min<int64>(d.nTexYMax, ty)));
}

// Pixels of 16 bits (strides in pixels) and of 3 or 4 bytes (strides in bytes).
struct PPixels16 {
    static const byte* Texel(const PRecord& d, int32 x, int32 y)
    {
        // The stride counts pixels here, so the whole index is doubled to reach a byte offset.
        return d.pTexPixels + (int64(y) * d.nTexStride + x) * 2;
    }
    static void Copy(byte* to, const byte* from) { std::memcpy(to, from, 2); }
    static int32 RowBytes(const PRecord& d) { return d.nDstStride * 2; }
    static uint32 Get(const byte* p)
    {
        uint16 v;
        std::memcpy(&v, p, 2);
        return v;
    }
    // Widens the 5-6-5 fields to the 8-bit scale, lowest field first, so that HaloPixel can work
    // on both pixel formats alike.
    static void Channels(uint32 v, int32 c[3])
    {
        c[0] = int32((v << 3) & 0xF8), c[1] = int32((v >> 3) & 0xFC), c[2] = int32((v >> 8) & 0xF8);
    }
    static void Read(const byte* p, int32 c[3]) { Channels(Get(p), c); }
    static void Put(byte* p, const int32 c[3])
    {
        // The reverse of Channels; the low bits that do not fit are dropped. Channels 248, 252,
        // 248 pack to 0xFFFF.
        const uint16 v = uint16(((c[2] << 8) & 0xF800) | ((c[1] << 3) & 0x07E0) | ((c[0] & 0xFF) >> 3));
        std::memcpy(p, &v, 2);
    }
    // Bilinear: vertically first, then horizontally, on expanded channels.
    static void Bilinear(byte* to, const byte* a, const byte* b, const byte* c, const byte* e, int32 fx, int32 fy)
    {
        int32 p[4][3], out[3];
        Channels(Get(a), p[0]), Channels(Get(b), p[1]), Channels(Get(c), p[2]), Channels(Get(e), p[3]);
        for (int k = 0; k < 3; ++k) {
            // a and c form the left column, b and e the right one, upper texel first. Weights add
            // up to 64, hence the shift by 6: between 100 and 200 with fx = 16 the result is (48 *
            // 100 + 16 * 200) >> 6 = 125.
            const int32 l = ((64 - fy) * p[0][k] + fy * p[2][k]) >> 6, r = ((64 - fy) * p[1][k] + fy * p[3][k]) >> 6;
            out[k] = ((64 - fx) * l + fx * r) >> 6;
        }
        Put(to, out);
    }
};

struct PPixels24 {
    static const byte* Texel(const PRecord& d, int32 x, int32 y)
    {
        // The texture's own pixel size is used, since texture and destination may differ in having
        // 3 or 4 bytes.
        return d.pTexPixels + int64(y) * d.nTexStride + int64(x) * d.nTexBpp;
    }
    // A fourth destination byte is left as it was.
    static void Copy(byte* to, const byte* from) { to[0] = from[0], to[1] = from[1], to[2] = from[2]; }
    static int32 RowBytes(const PRecord& d) { return d.nDstStride; }
    static void Read(const byte* p, int32 c[3]) { c[0] = p[0], c[1] = p[1], c[2] = p[2]; }
    static void Put(byte* p, const int32 c[3]) { p[0] = byte(c[0]), p[1] = byte(c[1]), p[2] = byte(c[2]); }
    static void Bilinear(byte* to, const byte* a, const byte* b, const byte* c, const byte* e, int32 fx, int32 fy)
    {
        for (int k = 0; k < 3; ++k) {
            const int32 l = ((64 - fy) * a[k] + fy * c[k]) >> 6, r = ((64 - fy) * b[k] + fy * e[k]) >> 6;
            to[k] = byte(((64 - fx) * l + fx * r) >> 6);
        }
    }
};

// One texel (nearest) or four (bilinear) at a texture position reduced into the texture.
template <class Px, bool kBilinear> inline void Sample(const PRecord& d, byte* to, int64 tx, int64 ty)
{
    // Callers step positions without reducing them, so every read depends on this reduction. After
    // it x and y are non-negative, which makes >> 6 the texel and & 63 the fraction.
    const int32 x = WrapX(tx, d.nTexPeriod), y = ClampY(ty, d);
    const int32 cx = x >> 6, cy = y >> 6;
    if (!kBilinear) {
        Px::Copy(to, Px::Texel(d, cx, cy));
        return;
    }
    // In the last column or row the neighbour is the texel itself, so the four reads stay within
    // the mapped texels; the right neighbour does not wrap to column 0.
    const int32 rx = cx < d.nTexWidth1 ? cx + 1 : cx, ry = cy < d.nTexHeight1 ? cy + 1 : cy;
    Px::Bilinear(
        to, Px::Texel(d, cx, cy), Px::Texel(d, rx, cy), Px::Texel(d, cx, ry), Px::Texel(d, rx, ry), x & 63, y & 63);
}

// Treats the texture as flat across the square: one fixed step per column and one per row, derived
// from three corners. geoTR and geoBL belong to the exclusive edges, so the distance between
// corners spans the full width or height, and that is the divisor. A difference of 640 over 10
// pixels steps 64, one texel per pixel.
template <class Px, bool kBilinear> void FullSquare(PRecord& d)
{
    const Vec2<int> A = TexPos(d, d.geoTL), B = TexPos(d, d.geoTR), C = TexPos(d, d.geoBL);
    const int32 colX = ShortWay(B.x - A.x, d.nTexPeriod, d.nTexHalfPeriod) / d.nSquareW,
                colY = (B.y - A.y) / d.nSquareW;
    const int32 rowX = ShortWay(C.x - A.x, d.nTexPeriod, d.nTexHalfPeriod) / d.nSquareH,
                rowY = (C.y - A.y) / d.nSquareH;
    const int32 w = d.nRight - d.nLeft, h = d.nBottom - d.nTop;
    // The running sums are 64-bit and may leave the period; Sample brings them back.
    int64 sx = A.x, sy = A.y;
    byte* row = d.pDst;
    for (int32 i = 0; i < h; ++i, sx += rowX, sy += rowY, row += Px::RowBytes(d)) {
        int64 tx = sx, ty = sy;
        byte* p = row;
        for (int32 j = 0; j < w; ++j, tx += colX, ty += colY, p += d.nDstBpp)
            Sample<Px, kBilinear>(d, p, tx, ty);
    }
}

// Turns a destination pixel into a geographic position inside the seam window. It returns false
// when the mapping has no point there, and geo must then not be used.
inline bool Project(PRecord& d, int32 x, int32 y, Vec2<int>& geo)
{
    if (!d.pOrtho->IMapP(Vec2<int>(x - d.nCx, y - d.nCy), geo))
        return false;
    // A single shift by the span is applied, so the mapping's x is expected to lie within one span
    // of the window.
    if (geo.x >= d.nGeoX1)
        geo.x -= d.nGeoSpan;
    else if (geo.x < d.nGeoX0)
        geo.x += d.nGeoSpan;
    return true;
}

template <class Px> void HaloPixel(PRecord& d, byte* p, int64 d2)
{
    // The weight falls from 200 at the disc's edge to 0 at the outer edge. For radius 100 and halo
    // 10 the ring is 12100 - 10000 = 2100, and d2 = 11050 gives 1050 * 200 / 2100 = 100, so about
    // 39% halo.
    const int32 u = int32((d.nOuterSq - d2) * 200 / d.nRingSq);
    int32 c[3];
    Px::Read(p, c);
    for (int k = 0; k < 3; ++k)
        c[k] = (d.nHalo[k] * u + c[k] * (256 - u)) >> 8;
    Px::Put(p, c);
}

// Works in two passes: the first draws the halo pixels and records which pixels of each row lie on
// the disc, the second textures those runs. Texture positions are interpolated between the ends of
// the first and last runs, so only four points are projected.
template <class Px> void PartialSquare(PRecord& d)
{
    int32 firstRow = -1, lastRow = -1;
    const int32 h = std::min<int32>(d.nBottom - d.nTop, 64);
    for (int32 i = 0; i < h; ++i) {
        const int32 y = d.nTop + i;
        byte* row = d.pDst + int64(i) * Px::RowBytes(d);
        // The record is reused for every square, so the entries of the previous one must be
        // cleared.
        d.nRuns[i][0] = d.nRuns[i][1] = 0;
        d.pRows[i] = nullptr;
        for (int32 x = d.nLeft; x < d.nRight; ++x) {
            const int64 dx = x - d.nCx, dy = y - d.nCy, d2 = dx * dx + dy * dy;
            byte* p = row + int64(x - d.nLeft) * d.nDstBpp;
            // This test must precede the halo test. Without a halo nOuterSq equals nRadiusSq, so
            // no pixel reaches HaloPixel, where nRingSq would be a zero divisor.
            if (d2 >= d.nOuterSq)
                continue;
            if (d2 >= d.nRadiusSq) {
                HaloPixel<Px>(d, p, d2);
                continue;
            }
            if (!d.pRows[i]) {
                d.pRows[i] = p;
                d.nRuns[i][0] = x;
            }
            // A row cuts the disc in one unbroken stretch, so moving the end along is enough to
            // describe it.
            d.nRuns[i][1] = x + 1;
        }
        if (d.pRows[i]) {
            if (firstRow < 0)
                firstRow = i;
            lastRow = i;
        }
    }
    // The square touched only halo or background, and the first pass has already drawn the halo.
    if (firstRow < 0)
        return;
    Vec2<int> g[4];
    // The run's end is exclusive, so its last pixel is one to the left; the end itself may lie off
    // the disc. If any of the four points has no position, the disc part stays unpainted.
    if (!Project(d, d.nRuns[firstRow][0], d.nTop + firstRow, g[0]) ||
        !Project(d, d.nRuns[firstRow][1] - 1, d.nTop + firstRow, g[1]) ||
        !Project(d, d.nRuns[lastRow][0], d.nTop + lastRow, g[2]) ||
        !Project(d, d.nRuns[lastRow][1] - 1, d.nTop + lastRow, g[3]))
        return;
    const Vec2<int> s0 = TexPos(d, g[0]), e0 = TexPos(d, g[1]), s1 = TexPos(d, g[2]), e1 = TexPos(d, g[3]);
    // With a single row the difference is 0, and the divisor must still be at least 1.
    const int32 n = std::max(1, lastRow - firstRow);
    const int32 P = d.nTexPeriod, H = d.nTexHalfPeriod;
    const int32 sdx = ShortWay(s1.x - s0.x, P, H) / n, sdy = (s1.y - s0.y) / n;
    const int32 edx = ShortWay(e1.x - e0.x, P, H) / n, edy = (e1.y - e0.y) / n;
    int64 sx = s0.x, sy = s0.y, ex = e0.x, ey = e0.y;
    // The steps sit in the loop header so that a skipped row still advances both edges.
    for (int32 i = firstRow; i <= lastRow; ++i, sx += sdx, sy += sdy, ex += edx, ey += edy) {
        if (!d.pRows[i])
            continue;
        const int32 len = d.nRuns[i][1] - d.nRuns[i][0];
        // len is at least 1, because a row with a pointer has a run. Both ends are wrapped first,
        // as the edges may have drifted into different periods, and only then is the shorter way
        // taken.
        const int64 stepX = ShortWay(int32(WrapX(ex, P) - WrapX(sx, P)), P, H) / len, stepY = (ey - sy) / len;
        int64 tx = sx, ty = sy;
        byte* p = d.pRows[i];
        // Rim squares always take the nearest texel, even when the whole squares are drawn
        // bilinearly.
        for (int32 j = 0; j < len; ++j, tx += stepX, ty += stepY, p += d.nDstBpp)
            Sample<Px, false>(d, p, tx, ty);
    }
}

// The cache keeps one entry per column: the bottom left corner of the square drawn there in the
// row above.
struct PCorner {
    Vec2<int> geo;
    bool bValid;
};

// The worker of both depths: boxes, square sizes, the adaptive rows and the corner cache.
template <class Px, class Rec>
void Worker(Offscreen& dst, const Offscreen& src, OrthoMappingi& ortho, TextureMapping<int, int>& tex, int haloWidth,
    int haloColor, void (*square)(Rec&), void (*partial)(Rec&), bool pixelStrides)
{
    Offscreen::PLock lockDst(dst), lockSrc(src);
    // A negative halo width counts as no halo.
    const int32 r = ortho.radius, a = std::max(0, haloWidth), cx = ortho.center.x, cy = ortho.center.y;
    if (r <= 0)
        return;
    // Half the side of the square inscribed in the disc, for a quick test of inner squares: radius
    // 100 gives 70.
    const int32 k = int32(r / 1.414);
    Envelope<int> inner(cx - k, cy - k, cx + k, cy + k, false),
        outer(cx - (r + a), cy - (r + a), cx + r + a, cy + r + a, false);
    const Envelope<int> image(0, 0, dst.GetWidth(), dst.GetHeight(), false);
    if (!outer.SetIntersection(image) || outer.right <= outer.left || outer.bottom <= outer.top)
        return;
    // An empty inner box fails the test below for every square, which leaves the decision to the
    // corner tests.
    if (!inner.SetIntersection(image))
        inner = Envelope<int>(0, 0, 0, 0, false);

    // One record serves all squares. The fields set here stay constant, while the bounds, corners
    // and destination pointer are refilled per square.
    Rec d{};
    const int32 bpp = obd::BytesPerPixel(dst);
    d.nTexStride = pixelStrides ? src.GetStride() / 2 : src.GetStride();
    d.nTexWidth1 = tex.texWidth - 1;
    d.nTexHeight1 = tex.texHeight - 1;
    d.nDstStride = pixelStrides ? dst.GetStride() / 2 : dst.GetStride();
    d.pTexMapping = &tex;
    d.pOrtho = &ortho;
    // The cast comes before the multiplication, so large radii do not overflow 32 bits.
    d.nOuterSq = int64(r + a) * (r + a);
    d.nRadiusSq = int64(r) * r;
    d.nRingSq = d.nOuterSq - d.nRadiusSq;
    const int32 hr = haloColor & 0xFF, hg = (haloColor >> 8) & 0xFF, hb = (haloColor >> 16) & 0xFF;
    const bool rgb = dst.GetColorType() == Offscreen::ctRGB;
    // The colour's low byte goes first for ctRGB and last for other orders.
    d.nHalo[0] = rgb ? hr : hb, d.nHalo[1] = hg, d.nHalo[2] = rgb ? hb : hr;
    d.nGeoX0 = tex.x0, d.nGeoX1 = tex.x1, d.nGeoSpan = tex.x1 - tex.x0;
    // The largest y still lies in the last row: (texHeight * 64 - 1) >> 6 is texHeight - 1.
    d.nTexYMin = 0, d.nTexYMax = tex.texHeight * 64 - 1, d.nTexPeriod = tex.texWidth * 64;
    d.nTexHalfPeriod = d.nTexPeriod / 2;
    d.nCx = cx, d.nCy = cy;
    d.nDstBpp = bpp, d.nTexBpp = obd::BytesPerPixel(src);
    d.pTexPixels = src.GetImage();

    // Square sizes by the diameter.
    const int32 D = 2 * r;
    // Squares grow with the disc: fixed at 10 by 5 below a diameter of 199, then a tenth by a
    // twentieth of the radius, so radius 200 gives 20 by 10. The height stops at 64, the number of
    // run entries in the record.
    int32 baseW = 10, baseH = 5;
    const bool adaptive = D >= 219;
    if (D > 2598)
        baseW = r / 10, baseH = 64;
    else if (D >= 199)
        baseW = r / 10, baseH = r / 20;
    baseW = std::max(1, baseW), baseH = std::max(1, std::min(64, baseH));

    vector<PCorner> cache;
    int32 lastW = 0;
    for (int32 top = outer.top; top < outer.bottom;) {
        ortho.precisionState = 1;
        int32 sw = baseW, sh = baseH;
        if (adaptive) {
            Vec2<int> geo;
            // Near the top and bottom of the geographic range the flat approximation needs smaller
            // squares, so such a row uses 10 by 5. The test looks at the middle of the row's top
            // line; if that point has no position, the base size stays.
            if (ortho.IMapP(Vec2<int>((outer.left + outer.right) / 2 - cx, top - cy), geo) &&
                (geo.y < -7000000 || geo.y > 7000000))
                sw = 10, sh = 5;
        }
        // Rounded up, plus one entry for the right corner of the last square: 205 pixels in steps
        // of 20 make 11 squares and 12 entries.
        const std::size_t columns = std::size_t((outer.right - outer.left + sw - 1) / sw) + 1;
        // With another square width the columns no longer line up with the row above, so all
        // stored corners are discarded.
        if (sw != lastW || cache.size() < columns) {
            cache.clear();
            cache.resize(columns);
            // The cache is only a saving. If memory runs out, the flag is reset, the cache stays
            // empty and the corners come from the left neighbour or from Project.
            if (cache.is_alloc_failed() || cache.size() < columns) {
                cache.set_alloc_failed(false);
                cache.clear();
            }
            for (PCorner& c : cache)
                c.bValid = false;
            lastW = sw;
        }
        const int32 bottom = std::min(outer.bottom, top + sh);
        bool prevFull = false;
        Vec2<int> prevTR;
        std::size_t col = 0;
        for (int32 left = outer.left; left < outer.right; left += sw, ++col) {
            const int32 right = std::min(outer.right, left + sw);
            auto inDisc = [&](int32 x, int32 y) {
                return int64(x - cx) * (x - cx) + int64(y - cy) * (y - cy) < d.nRadiusSq;
            };
            // The disc is convex, so four corner pixels on it put the whole square on it. The
            // corners are taken at right - 1 and bottom - 1, the last pixels actually drawn.
            bool full = (left >= inner.left && right <= inner.right && top >= inner.top && bottom <= inner.bottom) ||
                (inDisc(left, top) && inDisc(right - 1, top) && inDisc(left, bottom - 1) &&
                    inDisc(right - 1, bottom - 1));
            d.nLeft = left, d.nTop = top, d.nRight = right, d.nBottom = bottom;
            d.nSquareW = right - left, d.nSquareH = bottom - top;
            d.pDst = dst.GetImage() + int64(top) * dst.GetStride() + int64(left) * bpp;
            d.nDstStep = d.nDstStride - (pixelStrides ? d.nSquareW : d.nSquareW * bpp);
            PCorner* above = col < cache.size() ? &cache[col] : nullptr;
            PCorner* aboveRight = col + 1 < cache.size() ? &cache[col + 1] : nullptr;
            if (full) {
                bool ok = true;
                // The top left corner is taken from the square above, else from the left
                // neighbour's top right, and projected only if neither was drawn whole.
                if (above && above->bValid)
                    d.geoTL = above->geo;
                else if (prevFull)
                    d.geoTL = prevTR;
                else
                    ok = Project(d, left, top, d.geoTL);
                // The next column's entry still belongs to the row above, because squares are
                // drawn left to right and each one writes only its own column. The extra last
                // entry is never set, so the rightmost square projects this corner.
                if (ok && aboveRight && aboveRight->bValid)
                    d.geoTR = aboveRight->geo;
                else
                    ok = ok && Project(d, right, top, d.geoTR);
                ok = ok && Project(d, left, bottom, d.geoBL);
                // A corner on the exclusive edges may fall just off the disc: drawn as a rim square.
                full = ok;
            }
            if (full) {
                square(d);
                prevTR = d.geoTR;
                // This square's bottom left is the top left of the one below. It may be stored
                // only now, after the old entry has been read.
                if (above)
                    above->geo = d.geoBL, above->bValid = true;
            } else {
                partial(d);
                // Without this, the next row would pick up a corner left from an earlier row.
                if (above)
                    above->bValid = false;
            }
            prevFull = full;
        }
        top = bottom;
    }
}

} // namespace offscreen_sphere

namespace osph = offscreen_sphere;

// Two distinct types without fields of their own, so a 16-bit square function cannot be passed to
// the 24-bit worker or the reverse.
struct Offscreen::PSphereBltData16 : osph::PRecord { };
struct Offscreen::PSphereBltData24 : osph::PRecord { };

// Checks everything the worker takes for granted, then picks the pixel format and the function for
// whole squares. The 3 and 4 byte depths may be mixed freely, but a 16-bit image pairs only with
// another.
bool Offscreen::SphereBlt(const Offscreen& src, OrthoMappingi& ortho, TextureMapping<int, int>& texMapping,
    PInterpolationMethod method, int haloWidth, int haloColor)
{
    if (!osph::obd::SameColourTypes(*this, src))
        return false;
    const PColorDepth dd = GetColorDepth(), sd = src.GetColorDepth();
    auto isTrue = [](PColorDepth d) { return d == clrDepthRGB || d == clrDepthRGBA; };
    const bool pair = (dd == clrDepth64k && sd == clrDepth64k) || (isTrue(dd) && isTrue(sd));
    // The mapping may count no more texels than the texture has, and its geographic size must
    // survive the division by 5000.
    const TextureMapping<int, int>& m = texMapping;
    const bool mapping = m.texWidth > 0 && m.texHeight > 0 && m.texWidth <= src.GetWidth() &&
        m.texHeight <= src.GetHeight() && m.geoWidth / 5000 != 0 && m.geoHeight / 5000 != 0 &&
        int64(m.texWidth) * 64 <= INT32_MAX && int64(m.texHeight) * 64 <= INT32_MAX;
    // The method is checked as a range, which relies on the enumerators lying in order from
    // interpNearest to interpBicubic.
    if (!pair || !IsValid() || !src.IsValid() || !mapping || method < interpNearest || method > interpBicubic) {
        offscreen_detail::InvalidValue(osph::obd::kBlitSrc);
        return false;
    }
    const int32 least = dd == clrDepth64k ? std::min(m.texWidth, m.texHeight) : std::min(GetWidth(), GetHeight());
    // Interpolation is used only when the disc is clearly enlarged. For a 16-bit texture of 512 by
    // 256 the limit is 384, so radius 200 is interpolated and radius 190 takes the nearest texel.
    // A bicubic request is served bilinearly.
    const bool bilinear = method != interpNearest && 2.0 * ortho.radius > 1.5 * least;
    if (dd == clrDepth64k)
        SphereBlt16(src, ortho, texMapping, haloWidth, haloColor,
            bilinear ? &Offscreen::SphereBlt_InterpolateFullSquare16 : &Offscreen::SphereBlt_FullSquare16);
    else
        SphereBlt24(src, ortho, texMapping, haloWidth, haloColor,
            bilinear ? &Offscreen::SphereBlt_InterpolateFullSquare24 : &Offscreen::SphereBlt_FullSquare24);
    return true;
}

void Offscreen::SphereBlt16(const Offscreen& src, OrthoMappingi& ortho, TextureMapping<int, int>& texMapping,
    int haloWidth, int haloColor, void (*square)(PSphereBltData16&))
{
    // The last argument must agree with the pixel type: PPixels16 expects strides in pixels,
    // PPixels24 in bytes.
    osph::Worker<osph::PPixels16, PSphereBltData16>(
        *this, src, ortho, texMapping, haloWidth, haloColor, square, &Offscreen::SphereBlt_PartialSquare16, true);
}

void Offscreen::SphereBlt24(const Offscreen& src, OrthoMappingi& ortho, TextureMapping<int, int>& texMapping,
    int haloWidth, int haloColor, void (*square)(PSphereBltData24&))
{
    osph::Worker<osph::PPixels24, PSphereBltData24>(
        *this, src, ortho, texMapping, haloWidth, haloColor, square, &Offscreen::SphereBlt_PartialSquare24, false);
}

// This and the functions after it give each template instance the plain signature that the
// worker's function pointers require; the flag selects nearest or bilinear.
void Offscreen::SphereBlt_FullSquare16(PSphereBltData16& d)
{
    osph::FullSquare<osph::PPixels16, false>(d);
}
void Offscreen::SphereBlt_FullSquare24(PSphereBltData24& d)
{
    osph::FullSquare<osph::PPixels24, false>(d);
}
void Offscreen::SphereBlt_InterpolateFullSquare16(PSphereBltData16& d)
{
    osph::FullSquare<osph::PPixels16, true>(d);
}
void Offscreen::SphereBlt_InterpolateFullSquare24(PSphereBltData24& d)
{
    osph::FullSquare<osph::PPixels24, true>(d);
}
void Offscreen::SphereBlt_PartialSquare16(PSphereBltData16& d)
{
    osph::PartialSquare<osph::PPixels16>(d);
}
void Offscreen::SphereBlt_PartialSquare24(PSphereBltData24& d)
{
    osph::PartialSquare<osph::PPixels24>(d);
}

} // namespace pz
