// Lines of the software draw context: the one-pixel writers (aliased, antialiased, dashed,
// draft), the span-based thick lines and the pen entry points that choose among them. The stepping
// is written once over a pixel writer per depth; every depth gets the dashed and draft members.
#include "SoftDrawPrivate.h"
#include <Platform/Math/Geometry2D.h>
#include <Platform/Utils/System.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace pz {

namespace softdraw_lines {

using namespace softdraw_detail;

// Pens wider than this are drawn as this wide: the widened clip and the spans stay in int range.
constexpr int32 kMaxPenWidth = 1 << 24;

// Clamps instead of wrapping: INT_MAX + 5 becomes INT_MAX. Centre plus or minus half width is
// computed in 64 bits and brought back to int here, so a span far outside stays outside.
inline int32 Saturate(int64 v)
{
    return int32(v < INT_MIN ? INT_MIN : (v > INT_MAX ? INT_MAX : v));
}

// The dash counters: on pixels still to draw, off pixels still to skip.
struct PDash {
    // on and off count down; dash and gap keep the full lengths from which they are reloaded.
    int32 on, off, dash, gap;
    // A positive phase resumes inside a dash with that many pixels left, a negative one inside a
    // gap, and 0 starts a full dash. With dash 3 and gap 2, phase 2 draws two pixels and then
    // skips two; phase -2 skips two and then starts a new dash.
    PDash(int32 d, int32 g, int32 phase)
        : on(phase > 0 ? phase : (phase == 0 ? d : 0)), off(phase < 0 ? -phase : g), dash(d), gap(g)
    {
    }
    // Advances one position and tells whether it is drawn. It has to be called once for each
    // position, hidden ones included where the pattern should run on beneath them.
    bool Next()
    {
        if (on > 0) {
            --on;
            return true;
        }
        if (off > 0) {
            --off;
            return false;
        }
        // Both counters are spent, so this call is itself the first pixel of the new dash; hence
        // dash - 1. Dash 3 and gap 2 give three drawn, two skipped, three drawn.
        on = dash - 1;
        off = gap;
        return true;
    }
    // The next segment starts on the shared end pixel and counts it again.
    int32 Phase() const { return on > 0 ? on + 1 : -(off + 1); }
    // n positions at once, as n calls of Next.
    void Skip(int64 n)
    {
        // Uses up as much of n as the counter holds. A counter below zero, as a dash of 0 leaves
        // it, counts as empty.
        auto take = [&](int32& counter) {
            const int64 t = std::min<int64>(std::max(counter, 0), n);
            counter -= int32(t);
            n -= t;
        };
        // Same order as Next: the rest of the dash first, then the gap.
        take(on);
        take(off);
        if (n <= 0)
            return;
        // A reload in Next draws one pixel even for a dash of 0, so the cycle counts at least one
        // for the dash. This also keeps the divisor above zero.
        const int64 cycle = int64(std::max(dash, 1)) + std::max(gap, 0);
        n %= cycle;
        if (n == 0) {
            // Whole cycles end with both counters spent, as the last Next left them.
            on = std::min(dash - 1, 0), off = std::min(gap, 0);
            return;
        }
        // Next does the reload and takes the first position; the rest comes off the fresh
        // counters. From a fresh 3/2 pattern, Skip(12) uses 5, leaves 7, reduces that to 2 and
        // ends with on = 1 and off = 2, as twelve calls of Next would.
        Next();
        --n;
        take(on);
        take(off);
    }
};

// No dash: every position drawn.
struct PSolid {
    // Has the same two members as PDash, so the stepping templates take either one and a solid
    // line carries no counters.
    bool Next() { return true; }
    void Skip(int64) { }
};

// Pixel writers. Solid stores or blends the prepared colour (alpha 0 and 255 store); Cover blends
// with a coverage of 1024 (the colour's alpha scaling it); Weight blends ignoring the alpha.
struct PPixels8 {
    // Pixels8 fills this struct by position, so the order of the fields matters. Coverage cannot
    // be mixed into an index, so Cover and Weight store it whole; Cover must exist because LinesOf
    // compiles its antialiased cases for this writer too.
    byte* base;
    std::size_t stride;
    byte index;
    void Solid(int x, int y) { base[std::size_t(y) * stride + x] = index; }
    void Cover(int x, int y, int32) { Solid(x, y); }
    void Weight(int x, int y, int32) { Solid(x, y); }
};

struct PPixels16 {
    byte* base;
    std::size_t stride;
    // The prepared colour carries its alpha in the top byte and the 16-bit pixel in the low half,
    // which Solid stores directly when opaque.
    uint32 colour, alpha;
    bool opaque;
    uint32 h8, m8, l8; // the colour's fields widened

    PPixels16(byte* b, std::size_t s, uint32 c)
        : base(b), stride(s), colour(c), alpha(c >> 24), opaque(IsOpaque(c >> 24)), h8(High8(c)), m8(Mid8(c)),
          l8(Low8(c))
    {
    }
    // The stride is in bytes, so the row is found on the byte pointer before the cast; x then
    // counts 16-bit pixels.
    uint16& At(int x, int y) { return reinterpret_cast<uint16*>(base + std::size_t(y) * stride)[x]; }
    void Solid(int x, int y)
    {
        uint16& p = At(x, y);
        if (opaque) {
            p = uint16(colour);
            return;
        }
        // The two weights add up to 255 while the shift divides by 256, so a field cannot
        // overflow: 255 blended over 255 gives 65025 >> 8 = 254.
        const uint32 r = 255 - alpha;
        p = Pack565((alpha * h8 + r * High8(p)) >> 8, (alpha * m8 + r * Mid8(p)) >> 8, (alpha * l8 + r * Low8(p)) >> 8);
    }
    void Weight(int x, int y, int32 w)
    {
        // Zero coverage leaves the pixel untouched, without a read and rewrite.
        if (w <= 0)
            return;
        uint16& p = At(x, y);
        // w must not exceed 1024, or the unsigned r would wrap. At 1024 the result is exactly the
        // source field; at 256, a field of 200 over 100 gives (51200 + 76800) >> 10 = 125.
        const uint32 a = uint32(w), r = 1024 - a;
        p = Pack565((h8 * a + High8(p) * r) >> 10, (m8 * a + Mid8(p) * r) >> 10, (l8 * a + Low8(p) * r) >> 10);
    }
    // Alpha scales the coverage before the blend: alpha 128 at full coverage 1024 gives a weight
    // of 512, half and half.
    void Cover(int x, int y, int32 k) { Weight(x, y, opaque ? k : int32((alpha * uint32(k)) >> 8)); }
};

// 3- and 4-byte pixels: bytes 0 to 2 only.
struct PPixels24 {
    byte* base;
    std::size_t stride;
    // Bytes from one pixel to the next, 3 or 4. With 4, the last byte of the pixel is left as it
    // was.
    int step;
    uint32 colour, alpha;
    bool opaque;

    PPixels24(byte* b, std::size_t s, int st, uint32 c)
        : base(b), stride(s), step(st), colour(c), alpha(c >> 24), opaque(IsOpaque(c >> 24))
    {
    }
    byte* At(int x, int y) { return base + std::size_t(y) * stride + std::size_t(x) * step; }
    void Solid(int x, int y)
    {
        byte* p = At(x, y);
        if (opaque) {
            // The lowest byte of the colour goes to the lowest address; the blending loops below
            // keep the same order through their shift by 8 * i.
            p[0] = byte(colour), p[1] = byte(colour >> 8), p[2] = byte(colour >> 16);
            return;
        }
        const uint32 r = 255 - alpha;
        for (int i = 0; i < 3; ++i)
            p[i] = byte((alpha * ((colour >> (8 * i)) & 0xFF) + r * p[i]) >> 8);
    }
    void Weight(int x, int y, int32 w)
    {
        if (w <= 0)
            return;
        byte* p = At(x, y);
        // The same 1024-based weights as in the 16-bit writer, applied to the bytes directly: w
        // must lie in 1 to 1024 here.
        const uint32 a = uint32(w), r = 1024 - a;
        for (int i = 0; i < 3; ++i)
            p[i] = byte((((colour >> (8 * i)) & 0xFF) * a + p[i] * r) >> 10);
    }
    void Cover(int x, int y, int32 k) { Weight(x, y, opaque ? k : int32((alpha * uint32(k)) >> 8)); }
};

// The segment cut to the clip; false when nothing of it is left or it is a single point.
inline bool ClipToRect(
    const Envelope<int>& clip, const Vec2<int>& from, const Vec2<int>& to, Vec2<int>& a, Vec2<int>& b)
{
    // The ends are copied first because ClipSegment moves them in place; the caller's points stay
    // as given.
    a = from, b = to;
    if (Geometry2D<int>::ClipSegment(clip, a, b) == Geometry2D<int>::SegOutside)
        return false;
    // Refusing a single point guarantees the callers a main axis at least one step long, which the
    // slope divisions in Antialiased and ThickSpansEx rely on.
    return !(a == b);
}

inline bool Inside(int v, int lo, int hi)
{
    // Both bounds belong to the range, matching m_ClipRect, whose right and bottom are the last
    // pixels that may be drawn.
    return lo <= v && v <= hi;
}

// The aliased stepping from a to b (both ends, M + 1 positions): at(x, y) per position. Ties
// (45 degrees) step along y. Returns whether it stepped along x.
template <class F> bool WalkAliased(const Vec2<int>& a, const Vec2<int>& b, F&& at)
{
    // Differences are taken in 64 bits, since two int ends can lie further apart than an int can
    // hold.
    const int64 dx = int64(b.x) - a.x, dy = int64(b.y) - a.y;
    const bool alongX = std::abs(dy) < std::abs(dx);
    const int64 M = alongX ? std::abs(dx) : std::abs(dy), m = alongX ? std::abs(dy) : std::abs(dx);
    const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    // D is the error term in units of 1 / 2M and decides when the minor coordinate moves. From
    // (0,0) to (4,2), M = 4, m = 2 and D starts at 0, which visits (0,0), (1,1), (2,1), (3,2),
    // (4,2).
    int64 D = 2 * m - M;
    int x = a.x, y = a.y;
    for (int64 i = 0; i <= M; ++i) {
        at(x, y);
        // The minor step is taken after the pixel has been reported, so it shows at the next
        // position.
        if (D >= 0) {
            if (alongX)
                y += sy;
            else
                x += sx;
            D -= 2 * M;
        }
        if (alongX)
            x += sx;
        else
            y += sy;
        D += 2 * m;
    }
    return alongX;
}

// False when the clip leaves nothing (a dash phase then stays as it was).
template <class Px, class Dash>
bool Aliased(Px& px, const Envelope<int>& clip, const Vec2<int>& from, const Vec2<int>& to, Dash& dash)
{
    Vec2<int> a, b;
    if (!ClipToRect(clip, from, to, a, b))
        return false;
    // The walk starts at the clipped end, so the dashes count visible positions only, unlike
    // AliasedTested, which also counts those outside.
    WalkAliased(a, b, [&](int x, int y) {
        if (dash.Next())
            px.Solid(x, y);
    });
    return true;
}

// Unclipped stepping, each pixel tested against 0..x1 and 0..y1 of the clip. Only the positions
// whose major coordinate can be inside are walked; the others only count for the dashes, so far
// ends cost nothing.
template <class Px, class Dash>
void AliasedTested(Px& px, const Envelope<int>& clip, const Vec2<int>& a, const Vec2<int>& b, Dash& dash)
{
    const int64 dx = int64(b.x) - a.x, dy = int64(b.y) - a.y;
    const bool alongX = std::abs(dy) < std::abs(dx);
    const int64 M = alongX ? std::abs(dx) : std::abs(dy), m = alongX ? std::abs(dy) : std::abs(dx);
    const int64 s = (alongX ? dx : dy) < 0 ? -1 : 1, sm = (alongX ? dy : dx) < 0 ? -1 : 1;
    // major0 + s * i and minor0 + sm * k give the pixel at position i, so the loop can begin at
    // any i without walking up to it.
    const int64 major0 = alongX ? a.x : a.y, minor0 = alongX ? a.y : a.x;
    const int64 limit = alongX ? clip.right : clip.bottom, minorLimit = alongX ? clip.bottom : clip.right;
    // lo and hi are the first and last positions whose major coordinate lies in 0..limit. With
    // major0 = -10, s = 1, limit = 99 and M = 200 they are 10 and 109, which are pixels 0 to 99.
    const int64 lo = std::max<int64>(0, s > 0 ? -major0 : major0 - limit);
    const int64 hi = std::min<int64>(M, s > 0 ? limit - major0 : major0);
    // Nothing can be visible, yet all M + 1 positions still move the dash pattern on.
    if (lo > hi) {
        dash.Skip(M + 1);
        return;
    }
    dash.Skip(lo);
    // The minor steps taken before position i: floor((2 m i + M) / 2M); D as the stepping has it.
    // (Products of two 33-bit lengths: 128 bits.)
    typedef __int128 Wide;
    // M is 0 only when both ends coincide, and then there is no minor step to count. For M = 4, m
    // = 2 and lo = 2, k = 12 / 8 = 1 and D = 0, the values WalkAliased has at its third position.
    int64 k = M ? int64((Wide(2) * m * lo + M) / (Wide(2) * M)) : 0;
    int64 D = int64(Wide(2) * m - M + Wide(2) * m * lo - Wide(2) * M * k);
    for (int64 i = lo; i <= hi; ++i) {
        const int64 major = major0 + s * i, minor = minor0 + sm * k;
        // Next comes first in the condition: if the minor test came before it, short-circuiting
        // would leave hidden positions uncounted and shift the dashes.
        if (dash.Next() && minor >= 0 && minor <= minorLimit)
            px.Solid(int(alongX ? major : minor), int(alongX ? minor : major));
        if (D >= 0) {
            ++k;
            D -= 2 * M;
        }
        D += 2 * m;
    }
    // The positions after hi. Together with lo and the loop they make M + 1: in the example above,
    // 10 + 100 + 91 = 201.
    dash.Skip(M - hi);
}

// Draws count pixels downwards from y. Rows outside 0..rowLimit are not written but still use up
// the dash; x is not tested, so the caller must pass a column inside the image.
template <class Px, class Dash> void Vertical(Px& px, int x, int y, int count, Dash& dash, int rowLimit = INT_MAX)
{
    for (int i = 0; i < count; ++i)
        if (dash.Next() && Inside(y + i, 0, rowLimit))
            px.Solid(x, y + i);
}

// The antialiased stepping of a clipped segment: two pixels a step with coverages 1024 - f and
// f, each written only inside the clip on both axes. Vertical segments go to vert (from the top).
template <class Px, class Dash, class V>
bool Antialiased(Px& px, const Envelope<int>& clip, const Vec2<int>& from, const Vec2<int>& to, Dash& dash, V&& vert)
{
    Vec2<int> a, b;
    if (!ClipToRect(clip, from, to, a, b))
        return false;
    // A vertical segment has no fractional column, so it needs no coverage. Returning true lets
    // the caller store the dash phase that vert has advanced.
    if (a.x == b.x) {
        vert(a.x, std::min(a.y, b.y), std::abs(b.y - a.y) + 1);
        return true;
    }
    const bool alongY = std::abs(b.x - a.x) < std::abs(b.y - a.y); // 45 degrees steps along x
    // The loop runs upwards along the main axis, so the ends are swapped when needed. The dashes
    // therefore run from the top or left end, whichever way the segment was given.
    if ((alongY ? b.y < a.y : b.x < a.x))
        std::swap(a, b);
    const int s0 = alongY ? a.y : a.x, s1 = alongY ? b.y : b.x;
    const int m0 = alongY ? a.x : a.y, m1 = alongY ? b.x : b.y;
    // Minor step per main step with 10 fraction bits, at most 1024 either way. From (0,0) to (4,1)
    // it is 256, so at x = 2 v is 512 and rows 0 and 1 each get a coverage of 512.
    const int32 slope = int32(int64(m1 - m0) * 1024 / (s1 - s0));
    int64 v = int64(m0) * 1024;
    for (int s = s0; s <= s1; ++s, v += slope) {
        // A gap position skips only the writing; v still advances in the loop header.
        if (!dash.Next())
            continue;
        // The shift rounds down and the mask gives a fraction that is not negative, also below
        // zero: v = -256 gives c = -1 and f = 768.
        const int c = int(v >> 10);
        const int32 f = int32(v & 1023);
        for (int k = 0; k < 2; ++k) {
            const int minor = c + k, x = alongY ? minor : s, y = alongY ? s : minor;
            // Clipping the segment bounds the line itself, but its second pixel, c + 1, may lie
            // one past the edge, hence the test for each pixel.
            if (Inside(x, clip.left, clip.right) && Inside(y, clip.top, clip.bottom))
                px.Cover(x, y, k == 0 ? 1024 - f : f);
        }
    }
    return true;
}

// The draft stepping without segment clipping: spans of 2h + 2 pixels across the line, the
// outer two at coverages 1024 - f and f and the inner ones solid, every pixel tested against
// the clip. Only the steps inside the clip are visited, so far ends cost nothing.
template <class Px>
void Draft(Px& px, const Envelope<int>& clip, const Vec2<int>& p, const Vec2<int>& q, int h,
    void (*fill)(Px&, int, int, int, int))
{
    // A vertical line becomes one solid rectangle of 2h + 1 columns without soft edges, cut to the
    // clip before it is filled. The 64-bit arithmetic keeps p.x - h and p.x + h from wrapping.
    if (p.x == q.x) {
        const int64 l = std::max<int64>(int64(p.x) - h, clip.left), r = std::min<int64>(int64(p.x) + h, clip.right);
        const int top = std::max(std::min(p.y, q.y), clip.top), bottom = std::min(std::max(p.y, q.y), clip.bottom);
        if (l <= r && top <= bottom)
            fill(px, int(l), top, int(r), bottom);
        return;
    }
    const int64 dx = int64(q.x) - p.x, dy = int64(q.y) - p.y;
    const bool alongY = std::abs(dx) < std::abs(dy);
    int64 s0, s1, sStep, v, slope;
    if (alongY) {
        // Sorted from top to bottom, so s grows by 1 and the slope carries the sign of the
        // sideways movement.
        const Vec2<int>& a = p.y <= q.y ? p : q;
        const Vec2<int>& b = p.y <= q.y ? q : p;
        s0 = a.y, s1 = b.y, sStep = 1;
        v = int64(a.x) * 1024;
        slope = (int64(b.x) - a.x) * 1024 / (int64(b.y) - a.y);
    } else {
        // Here too the upper end comes first, so the minor coordinate cannot decrease and the
        // slope is not negative. x may then run right to left, which sStep handles. The divisor is
        // not zero, since equal x has returned above.
        const Vec2<int>& a = q.y < p.y ? q : p;
        const Vec2<int>& b = q.y < p.y ? p : q;
        s0 = a.x, s1 = b.x, sStep = b.x < a.x ? -1 : 1;
        v = int64(a.y) * 1024;
        slope = std::abs(int64(b.y) - a.y) * 1024 / std::abs(int64(b.x) - a.x);
    }
    const int lo = alongY ? clip.top : clip.left, hi = alongY ? clip.bottom : clip.right;
    const int mlo = alongY ? clip.left : clip.top, mhi = alongY ? clip.right : clip.bottom;
    // Skip to the first step inside the clip.
    int64 first = s0, skip = 0;
    // The start lies before the clip in the direction of travel. With s0 = -50 and lo = 0, 50
    // steps are left out, and v + i * slope below still gives the right minor position for step
    // 50.
    if (sStep > 0 && first < lo)
        skip = lo - first;
    else if (sStep < 0 && first > hi)
        skip = first - hi;
    const int64 steps = std::abs(s1 - s0) + 1;
    for (int64 i = skip; i < steps; ++i) {
        const int64 s = s0 + i * sStep;
        // A start beyond the far edge fails at the first step and ends the loop at the second,
        // because s only moves further away.
        if (s < lo || s > hi) {
            if (i > skip)
                break; // left the clip for good
            continue;
        }
        const int64 vv = v + i * slope;
        const int64 c = vv >> 10;
        const int32 f = int32(vv & 1023);
        // The minor position stays 64-bit until it has passed the clip test, so the casts to int
        // below cannot lose anything.
        auto put = [&](int64 minor, int kind) {
            if (minor < mlo || minor > mhi)
                return;
            const int x = int(alongY ? minor : s), y = int(alongY ? s : minor);
            if (kind == 0)
                px.Cover(x, y, 1024 - f);
            else if (kind == 2)
                px.Cover(x, y, f);
            else
                px.Solid(x, y);
        };
        // For h = 2 and c = 10: row or column 8 gets 1024 - f, 9 to 12 are solid and 13 gets f.
        // For h = 0 the solid part is empty and two soft pixels remain.
        put(c - h, 0);
        // The solid part is cut to the clip before the loop, so a very wide pen costs no more than
        // the visible pixels.
        const int64 from = std::max<int64>(c - h + 1, mlo), to = std::min<int64>(c + h, mhi);
        for (int64 m = from; m <= to; ++m)
            put(m, 1);
        put(c + h + 1, 2);
    }
}

// All four bounds are included. Going through Solid lets a translucent colour blend in the same
// way as the rest of the line.
template <class Px> void FillSolid(Px& px, int l, int t, int r, int b)
{
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x)
            px.Solid(x, y);
}

} // namespace softdraw_lines

namespace sdl = softdraw_lines;

// ---------------------------------------------------------------------------------------------
// Spans and caps of the thick lines (every depth)

void SoftDrawContext::ThickLineSpanH(int xFrom, int xTo, int y, int colour)
{
    // Only x is clipped here; the caller must have checked that row y is inside m_ClipRect, as
    // ThickSpans and ThickSpansEx do. The + 1 is there because both ends are drawn.
    const int l = std::max(xFrom, m_ClipRect.left), r = std::min(xTo, m_ClipRect.right);
    if (l <= r)
        HorzLine(l, y, r - l + 1, colour);
}

void SoftDrawContext::ThickLineSpanV(int x, int yFrom, int yTo, int colour)
{
    // The counterpart for columns: the rows are clipped here, and x must already have been tested
    // by the caller.
    const int t = std::max(yFrom, m_ClipRect.top), b = std::min(yTo, m_ClipRect.bottom);
    if (t <= b)
        VertLine(x, t, b - t + 1, colour);
}

void SoftDrawContext::ThickLineCap(const Vec2<int>& centre, int h, int colour)
{
    // Below this half width no cap is drawn. Line and PolylineSegments make the same test before
    // the closing cap.
    if (h < 3)
        return;
    // A diamond beside the clip draws nothing; one that meets it has all its corners in range.
    const int64 cx = centre.x, cy = centre.y;
    if (cx + h < m_ClipRect.left || cx - h > m_ClipRect.right || cy + h < m_ClipRect.top ||
        cy - h > m_ClipRect.bottom || int64(h) > INT_MAX / 4)
        return;
    const int x = centre.x, y = centre.y;
    // The polygon is closed by repeating its first corner, hence five points for four corners.
    const Vec2<int> diamond[5] = {
        Vec2<int>(x - h, y), Vec2<int>(x, y - h), Vec2<int>(x + h, y), Vec2<int>(x, y + h), Vec2<int>(x - h, y)};
    PBrushParam param;
    param.nColor = colour;
    // DrawScanline is overloaded, so the casts select the version meant for each function type.
    // The antialiased edge function is passed only at qEnhanced.
    const PScanFn scan = static_cast<PScanFn>(&SoftDrawContext::DrawScanline);
    const PEdgeFn edge = m_RenderQuality == qEnhanced ? &SoftDrawContext::DrawScanlineEx
                                                      : static_cast<PEdgeFn>(&SoftDrawContext::DrawScanline);
    FillPolygon(diamond, 5, scan, edge, param, nullptr, nullptr);
}

// The span-based thick segment, the same for every depth.
void SoftDrawContext::ThickSpans(
    const Vec2<int>& from, const Vec2<int>& to, int32 h, int32 colour, const Envelope<int>& clip, int32& state)
{
    Vec2<int> a, b;
    // A segment outside the widened clip leaves state as it was. If no segment is visible, state
    // stays -1 and the callers omit the closing cap.
    if (!sdl::ClipToRect(clip, from, to, a, b))
        return;
    // state records the last visible segment: -1 for none yet, 0 stepped along y, 1 stepped along
    // x.
    const bool alongX = std::abs(b.y - a.y) < std::abs(b.x - a.x);
    // The cap is put at the start of the first visible segment and wherever the stepping axis
    // changes, since the spans turn from columns to rows there and would leave the corner open.
    if (alongX ? (state == -1 || state == 0) : (state == -1 || state == 1))
        ThickLineCap(a, h, colour);
    sdl::WalkAliased(a, b, [&](int x, int y) {
        if (alongX) {
            // The centre line was cut to the widened clip only, so a step may lie outside
            // m_ClipRect. The span functions do not test this coordinate, so it is tested here.
            if (sdl::Inside(x, m_ClipRect.left, m_ClipRect.right))
                ThickLineSpanV(x, sdl::Saturate(int64(y) - h), sdl::Saturate(int64(y) + h), colour);
        } else if (sdl::Inside(y, m_ClipRect.top, m_ClipRect.bottom)) {
            ThickLineSpanH(sdl::Saturate(int64(x) - h), sdl::Saturate(int64(x) + h), y, colour);
        }
    });
    state = alongX ? 1 : 0;
}

// The antialiased span-based thick segment over a depth's pixel writer.
template <class Px>
void SoftDrawContext::ThickSpansEx(
    Px& px, const Vec2<int>& from, const Vec2<int>& to, int32 h, int32 colour, const Envelope<int>& clip, int32& state)
{
    Vec2<int> a, b;
    if (!sdl::ClipToRect(clip, from, to, a, b))
        return;
    // A vertical segment has no fraction to blend and is filled as one rectangle, provided
    // something remains after the cut to m_ClipBox.
    if (a.x == b.x) {
        Envelope<int> r(sdl::Saturate(int64(a.x) - h - 1), std::min(a.y, b.y), sdl::Saturate(int64(a.x) + h),
            std::max(a.y, b.y), false);
        if (r.SetIntersection(m_ClipBox))
            FillRectangle(r, colour);
        if (state == -1 || state == 1)
            ThickLineCap(a, h, colour);
        // A vertical segment counts as stepped along y, so a following steep segment adds no cap.
        state = 0;
        return;
    }
    const bool alongY = std::abs(b.x - a.x) < std::abs(b.y - a.y);
    // The cap must be drawn before the swap below: at this point a is still the joint with the
    // previous segment.
    if (alongY ? state != 0 : (state == -1 || state == 0))
        ThickLineCap(a, h, colour);
    state = alongY ? 0 : 1;
    if ((alongY ? b.y < a.y : b.x < a.x))
        std::swap(a, b);
    const int s0 = alongY ? a.y : a.x, s1 = alongY ? b.y : b.x;
    const int m0 = alongY ? a.x : a.y, m1 = alongY ? b.x : b.y;
    const int lo = alongY ? m_ClipRect.top : m_ClipRect.left, hi = alongY ? m_ClipRect.bottom : m_ClipRect.right;
    const int mlo = alongY ? m_ClipRect.left : m_ClipRect.top, mhi = alongY ? m_ClipRect.right : m_ClipRect.bottom;
    const int64 slope = int64(m1 - m0) * 1024 / (s1 - s0);
    int64 v = int64(m0) * 1024;
    for (int s = s0; s <= s1; ++s, v += slope) {
        // Steps in the margin of the widened clip draw nothing, but v moves on, so the first
        // visible step has its right position.
        if (!sdl::Inside(s, lo, hi))
            continue;
        const int64 c = v >> 10;
        const int32 f = int32(v & 1023);
        if (alongY)
            ThickLineSpanH(sdl::Saturate(c - h), sdl::Saturate(c + h), s, colour);
        else
            ThickLineSpanV(s, sdl::Saturate(c - h), sdl::Saturate(c + h), colour);
        // One pixel beyond each side of the solid span, weighted by the fraction. With h = 2, c =
        // 10 and f = 256, 8 to 12 are solid, 7 gets 768 and 13 gets 256.
        const int64 outer[2] = {c - h - 1, c + h + 1};
        for (int k = 0; k < 2; ++k)
            if (outer[k] >= mlo && outer[k] <= mhi)
                px.Weight(alongY ? int(outer[k]) : s, alongY ? s : int(outer[k]), k == 0 ? 1024 - f : f);
    }
}

// ---------------------------------------------------------------------------------------------
// Entry points

bool SoftDrawContext::EngineCondition(uint32 width) const
{
    // Width 0 goes to the one-pixel writers at any quality, so the engine is not asked for it.
    return m_RenderQuality == qEnhanced && m_bExternalThickLineDraw && width != 0;
}

Envelope<int> SoftDrawContext::WidenedClip(int32 w) const
{
    // The margin keeps centre lines that run just outside the clip while their width still reaches
    // in. For a clip of 0 to 99 and w = 10, the horizontal range becomes -10 to 109; the pixels
    // are still cut to m_ClipRect.
    return Envelope<int>(sdl::Saturate(int64(m_ClipRect.left) - w), sdl::Saturate(int64(m_ClipRect.top) - w),
        sdl::Saturate(int64(m_ClipRect.right) + w), sdl::Saturate(int64(m_ClipRect.bottom) + w), false);
}

bool SoftDrawContext::Line(int x1, int y1, int x2, int y2)
{
    PZ_ASSERT(IsValid() && (Is64kColor() || Is256Color() || IsTrueColor()));
    const PState& s = Current();
    // These early returns leave m_CurPos where it was and come before the lock, since nothing is
    // drawn.
    if (s.PenStyle == psNull || (x1 == x2 && y1 == y2))
        return true;
    PLock lock(*this);
    // A copy, because PrepareColor rewrites its argument; the pen in the state must keep its
    // unprepared colour for the next call.
    int32 colour = s.PenColor;
    PrepareColor(colour);
    const Vec2<int> a(x1, y1), b(x2, y2);
    const uint32 width = std::min<uint32>(s.nPenSize, sdl::kMaxPenWidth);
    if (EngineCondition(width)) {
        // Without an engine nothing is drawn, yet m_CurPos still moves to the end point below.
        if (_PThickLineEngine* engine = GetThickLineDraw()) {
            const Vec2<int> points[2] = {a, b};
            engine->Polyline(points, 2, int(width), colour);
        }
    } else if (width == 0) {
        if (m_RenderQuality == qEnhanced)
            ThinLineEx(a, b, colour);
        else
            ThinLine(a, b, colour);
    } else {
        // The spans are 2h + 1 pixels wide, so widths 4 and 5 both give h = 2 and draw 5 pixels.
        // Width 1 gives h = 0, a single pixel per step.
        const int32 h = int32(width >> 1);
        int32 state = -1;
        const Envelope<int> clip = WidenedClip(int32(width));
        if (m_RenderQuality == qEnhanced)
            ThickLineEx(a, b, h, colour, clip, state);
        else
            ThickLine(a, b, h, colour, clip, state);
        // ThickLine and ThickLineEx cap only the start of a segment, so the far end is closed
        // here, if any part of the line was visible.
        if (state != -1 && h >= 3)
            ThickLineCap(b, h, colour);
    }
    m_CurPos = b;
    return true;
}

void SoftDrawContext::PolylineSegments(
    const Vec2<int>* points, uint32 count, uint32 width, int32 colour, uint16* pDepths)
{
    // Expects a colour already prepared and takes no lock itself; Polyline and PreparePolyline
    // hold one around the call.
    PZ_ASSERT(IsValid() && (Is64kColor() || Is256Color() || IsTrueColor()));
    if (!points || count < 2)
        return;
    width = std::min<uint32>(width, sdl::kMaxPenWidth);
    // Any quality other than qNormal and qEnhanced uses the draft writers, which ignore dashes and
    // depths.
    const bool draft = m_RenderQuality != qNormal && m_RenderQuality != qEnhanced;
    if (width <= 1) {
        const bool dashed = Current().PenStyle == psDash;
        const bool depths = m_RenderQuality == qEnhanced && pDepths;
        // Passed by reference from segment to segment, so the 3 on, 2 off pattern runs on around
        // the corners instead of restarting at each point.
        int32 phase = 0;
        // Written as i + 1 < count to pair each point with its successor; count is at least 2
        // here.
        for (uint32 i = 0; i + 1 < count; ++i) {
            const Vec2<int>&a = points[i], &b = points[i + 1];
            if (draft)
                Draft_ThinLineEx(a, b, colour);
            else if (m_RenderQuality == qEnhanced) {
                if (dashed && depths)
                    ThinDashLineEx(a, b, colour, pDepths[i], pDepths[i + 1], 3, 2, phase);
                else if (dashed)
                    ThinDashLineEx(a, b, colour, 3, 2, phase);
                else if (depths)
                    ThinLineEx(a, b, colour, pDepths[i], pDepths[i + 1]);
                else
                    ThinLineEx(a, b, colour);
            } else if (dashed)
                ThinDashLine(a, b, colour, 3, 2, phase);
            else
                ThinLine(a, b, colour);
        }
        return;
    }
    const int32 h = int32(width >> 1);
    if (draft) {
        for (uint32 i = 0; i + 1 < count; ++i)
            Draft_ThickLineEx(points[i], points[i + 1], h, colour);
        return;
    }
    // Made once, since all segments share the same width. Draft has returned before this, as it
    // does its own clipping against m_ClipRect.
    const Envelope<int> clip = WidenedClip(int32(width));
    // Shared by all segments, so a joint gets a cap only where the stepping axis changes.
    int32 state = -1;
    for (uint32 i = 0; i + 1 < count; ++i) {
        if (m_RenderQuality == qEnhanced)
            ThickLineEx(points[i], points[i + 1], h, colour, clip, state);
        else
            ThickLine(points[i], points[i + 1], h, colour, clip, state);
    }
    // The last point has no following segment to put a cap on it.
    if (state != -1 && h >= 3)
        ThickLineCap(points[count - 1], h, colour);
}

bool SoftDrawContext::Polyline(const Vec2<int>* points, uint32 count)
{
    const PState& s = Current();
    if (s.PenStyle == psNull)
        return true;
    PLock lock(*this);
    int32 colour = s.PenColor;
    PrepareColor(colour);
    if (EngineCondition(s.nPenSize)) {
        if (_PThickLineEngine* engine = GetThickLineDraw())
            if (points && count > 0)
                engine->Polyline(points, int(std::min<uint32>(count, INT_MAX)),
                    int(std::min<uint32>(s.nPenSize, sdl::kMaxPenWidth)), colour);
        // Returns even if no engine was available; there is no fallback to the span-based lines.
        return true;
    }
    PolylineSegments(points, count, s.nPenSize, colour, nullptr);
    return true;
}

bool SoftDrawContext::Polyline(const Vec2<int>* pVecs, uint32 nVecs, uint32 width, int32 prepared, uint16* pDepths)
{
    // The width and colour come from the caller and the engine is not considered, but
    // PolylineSegments still reads the current pen style to decide on dashes.
    PolylineSegments(pVecs, nVecs, width, prepared, pDepths);
    return true;
}

bool SoftDrawContext::PolyPolyline(const Vec2<int>* points, const uint32* counts, uint32 polylines)
{
    if (!points || !counts)
        return true;
    // Held across the whole loop while each Polyline call takes its own, so PLock has to allow
    // nesting.
    PLock lock(*this);
    for (uint32 i = 0; i < polylines; ++i) {
        Polyline(points, counts[i]);
        // The points of all polylines lie one after another, so the pointer advances by the length
        // just drawn, even when that polyline was too short to draw.
        points += counts[i];
    }
    return true;
}

bool SoftDrawContext::LineT(const Vec2<int>& from, const Vec2<int>& to, float t)
{
    const PState& s = Current();
    if (s.PenStyle == psNull)
        return true;
    PLock lock(*this);
    int32 colour = s.PenColor;
    PrepareColor(colour);
    // Drawn by the engine alone: when the condition fails or no engine exists, nothing is drawn
    // and the result is still true.
    if (EngineCondition(s.nPenSize))
        if (_PThickLineEngine* engine = GetThickLineDraw())
            engine->LineT(from, to, t, int(std::min<uint32>(s.nPenSize, sdl::kMaxPenWidth)), colour);
    return true;
}

bool SoftDrawContext::PreparePolyline(const Vec2<int>* pVecs, uint32 nVecs, uint16* pDepths)
{
    // The outline must be closed, with its last point equal to its first; an empty or null list
    // passes the check.
    if (pVecs && nVecs > 0)
        PZ_ASSERT(pVecs[0] == pVecs[nVecs - 1]);
    PLock lock(*this);
    const PState& s = Current();
    int32 colour = s.PenColor;
    PrepareColor(colour);
    // Uses the overload that takes a prepared colour. The other one would prepare the pen colour
    // itself and might choose the engine.
    if (s.PenStyle != psNull)
        Polyline(pVecs, nVecs, s.nPenSize, colour, pDepths);
    // The tests run in this order so that the brush and then its texture are known to exist before
    // they are used.
    if (s.BrushStyle == bsPattern && s.pBrush && s.pBrush->m_pTexture && s.pBrush->m_pTexture->IsSysOffscreen() &&
        s.pBrush->m_pTexture->IsLocked())
        s.pBrush->Uninit();
    return true;
}

// The thin writers of one depth over its pixel writer.
template <class Px>
void SoftDrawContext::LinesOf(
    Px& px, int which, const Vec2<int>& a, const Vec2<int>& b, int32 dash, int32 gap, int32* phase)
{
    // All cases are compiled for each pixel writer, so a writer must offer both Solid and Cover.
    // phase is dereferenced only in the dash cases; the others may pass null.
    switch (which) {
    case kThin: {
        sdl::PSolid solid;
        sdl::Aliased(px, m_ClipRect, a, b, solid);
        break;
    }
    case kThinDash: {
        sdl::PDash d(dash, gap, *phase);
        // The phase is written back only if part of the segment was visible, so a fully clipped
        // segment does not move the pattern.
        if (sdl::Aliased(px, m_ClipRect, a, b, d))
            *phase = d.Phase();
        break;
    }
    case kThinTested: {
        sdl::PSolid solid;
        sdl::AliasedTested(px, m_ClipRect, a, b, solid);
        break;
    }
    case kThinDashTested: {
        sdl::PDash d(dash, gap, *phase);
        // Counts the hidden positions too, so the phase is stored whatever was visible.
        sdl::AliasedTested(px, m_ClipRect, a, b, d);
        *phase = d.Phase();
        break;
    }
    case kThinEx: {
        sdl::PSolid solid;
        sdl::Antialiased(px, m_ClipRect, a, b, solid, [&](int x, int y, int n) { sdl::Vertical(px, x, y, n, solid); });
        break;
    }
    case kThinDashEx: {
        sdl::PDash d(dash, gap, *phase);
        // The lambda refers to the same d, so a vertical run uses up the counters that Phase reads
        // afterwards.
        if (sdl::Antialiased(px, m_ClipRect, a, b, d, [&](int x, int y, int n) { sdl::Vertical(px, x, y, n, d); }))
            *phase = d.Phase();
        break;
    }
    case kDraft:
        // Half width 0: two soft pixels per step, or a single solid column when the line is
        // vertical.
        sdl::Draft(px, m_ClipRect, a, b, 0, &sdl::FillSolid<Px>);
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// 8 bits: aliased and dashed lines and the vertical run; no antialiasing

namespace softdraw_lines {
inline PPixels8 Pixels8(SoftDrawContext8& dc, int32 stride, int32 colour)
{
    // The colour is already a palette index, so cutting it to a byte keeps it whole. The image
    // pointer is fetched anew for each line.
    return PPixels8{dc.GetImage(), std::size_t(stride), byte(colour)};
}
} // namespace softdraw_lines

void SoftDrawContext8::ThinLine(const Vec2<int>& a, const Vec2<int>& b, int32 colour)
{
    sdl::PPixels8 px = sdl::Pixels8(*this, m_nBytesPerRow, colour);
    LinesOf(px, kThin, a, b, 0, 0, nullptr);
}

void SoftDrawContext8::ThinDashLine(
    const Vec2<int>& a, const Vec2<int>& b, int32 colour, int32 dash, int32 gap, int32& phase)
{
    sdl::PPixels8 px = sdl::Pixels8(*this, m_nBytesPerRow, colour);
    LinesOf(px, kThinDash, a, b, dash, gap, &phase);
}

void SoftDrawContext8::ThinLine(const Vec2<int>&, const Vec2<int>&, int32, int32, int32)
{
    PZ_ASSERT(false);
}

// Draws nothing and leaves the phase unchanged.
void SoftDrawContext8::ThinDashLine(const Vec2<int>&, const Vec2<int>&, int32, int32, int32, int32, int32, int32&) { }

void SoftDrawContext8::ThinLineEx(const Vec2<int>&, const Vec2<int>&, int32)
{
    // PolylineSegments and Line come here only at qEnhanced, a quality that SetRenderQuality does
    // not set in this class.
    PZ_ASSERT(false);
}

void SoftDrawContext8::Draft_ThinLineEx(const Vec2<int>&, const Vec2<int>&, int32)
{
    PZ_ASSERT(false);
}

void SoftDrawContext8::VertLine(int x, int y, int count, int colour)
{
    // Does no clipping: ThickLineSpanV has already cut the run to the clip. A count of zero or
    // less writes nothing.
    byte* p = GetImage() + std::size_t(y) * m_nBytesPerRow + x;
    for (int i = 0; i < count; ++i, p += m_nBytesPerRow)
        *p = byte(colour);
}

void SoftDrawContext8::ThickLine(
    const Vec2<int>& a, const Vec2<int>& b, int32 h, int32 colour, const Envelope<int>& clip, int32& state)
{
    ThickSpans(a, b, h, colour, clip, state);
}

void SoftDrawContext8::ThickLineEx(const Vec2<int>&, const Vec2<int>&, int32, int32, const Envelope<int>&, int32&)
{
    PZ_ASSERT(false);
}

void SoftDrawContext8::Draft_ThickLineEx(const Vec2<int>&, const Vec2<int>&, int32, int32)
{
    PZ_ASSERT(false);
}

// ---------------------------------------------------------------------------------------------
// 16 and 24/32 bits: the whole family over one set of templates

namespace softdraw_lines {
inline PPixels16 Pixels16(SoftDrawContext16& dc, int32 stride, int32 colour)
{
    // The cast to unsigned makes the shift by 24 yield the plain alpha byte, without copies of the
    // sign bit.
    return PPixels16(dc.GetImage(), std::size_t(stride), uint32(colour));
}
inline PPixels24 Pixels24(SoftDrawContext24& dc, int32 stride, int32 colour)
{
    // Depth 24 gives a step of 3 bytes and 32 gives 4, so one writer serves both.
    return PPixels24(dc.GetImage(), std::size_t(stride), dc.GetColorDepth() / 8, uint32(colour));
}
} // namespace softdraw_lines

// Defines the same line members for a class, with Make building its pixel writer. Comments inside
// must use the block form: the continued lines are joined, and a line comment would swallow the
// rest of the macro.
#define QOR_SOFTDRAW_LINES(Class, Make)                                                                                \
    void Class::ThinLine(const Vec2<int>& a, const Vec2<int>& b, int32 colour)                                         \
    {                                                                                                                  \
        auto px = Make(*this, m_nBytesPerRow, colour);                                                                 \
        LinesOf(px, kThin, a, b, 0, 0, nullptr);                                                                       \
    }                                                                                                                  \
    void Class::ThinDashLine(                                                                                          \
        const Vec2<int>& a, const Vec2<int>& b, int32 colour, int32 dash, int32 gap, int32& phase)                     \
    {                                                                                                                  \
        auto px = Make(*this, m_nBytesPerRow, colour);                                                                 \
        LinesOf(px, kThinDash, a, b, dash, gap, &phase);                                                               \
    }                                                                                                                  \
    void Class::ThinLine(const Vec2<int>& a, const Vec2<int>& b, int32 colour, int32, int32)                           \
    {                                                                                                                  \
        auto px = Make(*this, m_nBytesPerRow, colour);                                                                 \
        LinesOf(px, kThinTested, a, b, 0, 0, nullptr);                                                                 \
    }                                                                                                                  \
    void Class::ThinDashLine(                                                                                          \
        const Vec2<int>& a, const Vec2<int>& b, int32 colour, int32, int32, int32 dash, int32 gap, int32& phase)       \
    {                                                                                                                  \
        auto px = Make(*this, m_nBytesPerRow, colour);                                                                 \
        LinesOf(px, kThinDashTested, a, b, dash, gap, &phase);                                                         \
    }                                                                                                                  \
    void Class::ThinLineEx(const Vec2<int>& a, const Vec2<int>& b, int32 colour)                                       \
    {                                                                                                                  \
        auto px = Make(*this, m_nBytesPerRow, colour);                                                                 \
        LinesOf(px, kThinEx, a, b, 0, 0, nullptr);                                                                     \
    }                                                                                                                  \
    void Class::ThinDashLineEx(                                                                                        \
        const Vec2<int>& a, const Vec2<int>& b, int32 colour, int32 dash, int32 gap, int32& phase)                     \
    {                                                                                                                  \
        auto px = Make(*this, m_nBytesPerRow, colour);                                                                 \
        LinesOf(px, kThinDashEx, a, b, dash, gap, &phase);                                                             \
    }                                                                                                                  \
    void Class::Draft_ThinLineEx(const Vec2<int>& a, const Vec2<int>& b, int32 colour)                                 \
    {                                                                                                                  \
        auto px = Make(*this, m_nBytesPerRow, colour);                                                                 \
        LinesOf(px, kDraft, a, b, 0, 0, nullptr);                                                                      \
    }                                                                                                                  \
    /* After the segment clip every step lies inside the clip: the depth test never fails. */                          \
    void Class::ThinLineEx(const Vec2<int>& a, const Vec2<int>& b, int32 colour, int32, int32)                         \
    {                                                                                                                  \
        ThinLineEx(a, b, colour);                                                                                      \
    }                                                                                                                  \
    void Class::ThinDashLineEx(                                                                                        \
        const Vec2<int>& a, const Vec2<int>& b, int32 colour, int32, int32, int32 dash, int32 gap, int32& phase)       \
    {                                                                                                                  \
        ThinDashLineEx(a, b, colour, dash, gap, phase);                                                                \
    }                                                                                                                  \
    void Class::ThickLine(                                                                                             \
        const Vec2<int>& a, const Vec2<int>& b, int32 h, int32 colour, const Envelope<int>& clip, int32& state)        \
    {                                                                                                                  \
        ThickSpans(a, b, h, colour, clip, state);                                                                      \
    }                                                                                                                  \
    void Class::ThickLineEx(                                                                                           \
        const Vec2<int>& a, const Vec2<int>& b, int32 h, int32 colour, const Envelope<int>& clip, int32& state)        \
    {                                                                                                                  \
        auto px = Make(*this, m_nBytesPerRow, colour);                                                                 \
        ThickSpansEx(px, a, b, h, colour, clip, state);                                                                \
    }                                                                                                                  \
    void Class::Draft_ThickLineEx(const Vec2<int>& a, const Vec2<int>& b, int32 h, int32 colour)                       \
    {                                                                                                                  \
        auto px = Make(*this, m_nBytesPerRow, colour);                                                                 \
        sdl::Draft(px, m_ClipRect, a, b, h, &sdl::FillSolid<decltype(px)>);                                            \
    }                                                                                                                  \
    void Class::VertLine(int x, int y, int count, int colour)                                                          \
    {                                                                                                                  \
        auto px = Make(*this, m_nBytesPerRow, colour);                                                                 \
        sdl::PSolid solid;                                                                                             \
        sdl::Vertical(px, x, y, count, solid);                                                                         \
    }

// The expansions are complete function definitions, so no semicolon follows.
QOR_SOFTDRAW_LINES(SoftDrawContext16, sdl::Pixels16)
QOR_SOFTDRAW_LINES(SoftDrawContext24, sdl::Pixels24)
#undef QOR_SOFTDRAW_LINES

void SoftDrawContext16::VertDashLine(int x, int y, int count, int colour, int dash, int gap, int& phase)
{
    sdl::PPixels16 px = sdl::Pixels16(*this, m_nBytesPerRow, colour);
    // The phase is read at the start and written back at the end, so successive runs continue one
    // pattern. Without a row limit, only rows above 0 are left out.
    sdl::PDash d(dash, gap, phase);
    sdl::Vertical(px, x, y, count, d);
    phase = d.Phase();
}

void SoftDrawContext16::VertDashLine(int x, int y, int count, int colour, int, int, int dash, int gap, int& phase)
{
    sdl::PPixels16 px = sdl::Pixels16(*this, m_nBytesPerRow, colour);
    sdl::PDash d(dash, gap, phase);
    // Rows below m_ClipRect.bottom are not written but still advance the dashes, so the returned
    // phase covers the full count.
    sdl::Vertical(px, x, y, count, d, m_ClipRect.bottom);
    phase = d.Phase();
}

void SoftDrawContext16::VertLine(int x, int y, int count, int colour, int, int)
{
    sdl::PPixels16 px = sdl::Pixels16(*this, m_nBytesPerRow, colour);
    sdl::PSolid solid;
    // The two unnamed arguments are ignored; what differs from the plain VertLine is the stop at
    // the bottom of the clip.
    sdl::Vertical(px, x, y, count, solid, m_ClipRect.bottom);
}

} // namespace pz
