#pragma once
// What the depth classes of the software draw context share: the texture lock of a pattern
// fill, the 5-6-5 field arithmetic and the antialiased edge walk of the scanline routines.
#include <Platform/Graphics/SoftDrawContext.h>

#include <algorithm>

namespace pz {

namespace softdraw_detail {

// 5-6-5 fields widened to 8 bits by shifting only, and packed back by truncation.
inline uint32 High8(uint32 p) { return (p >> 8) & 0xF8; }
inline uint32 Mid8(uint32 p) { return (p >> 3) & 0xFC; }
inline uint32 Low8(uint32 p) { return (p << 3) & 0xFF; }
inline uint16 Pack565(uint32 high, uint32 mid, uint32 low) { return uint16((high >> 3) << 11 | (mid >> 2) << 5 | (low >> 3)); }

inline bool IsOpaque(uint32 alpha) { return alpha == 0 || alpha == 255; }

// Whether a pattern run has texels, and the depth's simple brush when the brush is one (its
// texels are then fetched without the virtual call).
template <class Simple> bool PatternSource(SoftDrawContext::PTextureBrush* brush, int count, const Simple*& simple)
{
    simple = nullptr;
    if (!brush || count <= 0 || brush->m_nWidth <= 0 || brush->m_nHeight <= 0)
        return false;
    simple = dynamic_cast<const Simple*>(brush);
    return !simple || simple->m_pTexels;
}

template <class Simple> int Texel(const SoftDrawContext::PTextureBrush* brush, const Simple* simple, int x, int y)
{
    int texel = 0;
    const Vec2<int> pos(x, y);
    if (simple)
        simple->Simple::MapFromTexture(pos, texel);
    else
        brush->MapFromTexture(pos, texel);
    return texel;
}

// One edge on one row: its top crossing X, row step D, bottom crossing B (1/1024 pixel), column c
// and the number n of column boundaries it crosses inside the row.
struct PEdgeRow {
    int32 X, D, B, c, f, n;
    explicit PEdgeRow(const SoftDrawContext::PActiveEdge& e)
        : X(e.nX1024), D(e.nDx1024), B(e.nX1024 + e.nDx1024), c(e.nX), f(e.nX1024 - 1024 * e.nX),
          n(std::abs((B >> 10) - (X >> 10)))
    {
    }
    // Drawn at all with the clip's columns x0..x1 (n >= 1).
    bool Visible(bool left, int x0, int x1) const
    {
        if (D < 0)
            return c - n <= x1 && x0 < c;
        return left ? (x0 < c + n && c <= x1) : (x0 <= c + n && c <= x1);
    }
};

inline int32 Clamp1024(int64 k) { return int32(k < 0 ? 0 : (k > 1024 ? 1024 : k)); }

// Coverage (of 1024) of the columns an edge touches, from its top crossing to its bottom one.
template <class F> void WalkEdge(const PEdgeRow& e, bool left, F&& column)
{
    if (e.n == 0) {
        const int32 m = e.f + (e.D >> 1);
        column(e.c, Clamp1024(left ? 1024 - m : m));
        return;
    }
    const int64 twoD = 2 * int64(std::abs(e.D));
    const int32 v = 1024 / e.n;
    const int32 step = e.D < 0 ? -1 : 1;
    int64 first, last;
    if (e.D < 0) {
        const int64 g = 1024 * int64(e.c - e.n + 1) - e.B;
        const int64 ff = int64(e.f) * e.f / twoD, gg = g * g / twoD;
        first = left ? 1024 - ff : ff;
        last = left ? gg : 1024 - gg;
    } else {
        const int64 g = 1024 * int64(e.c + 1) - e.X;
        const int64 h = e.B - 1024 * int64(e.c + e.n);
        const int64 gg = g * g / twoD, hh = h * h / twoD;
        first = left ? gg : 1024 - gg;
        last = left ? 1024 - hh : hh;
    }
    // Inside the edge the coverage grows towards the shape: left edges running left and right
    // edges running right lose it, the others gain it.
    const int64 sign = (left == (e.D < 0)) ? -1 : 1;
    column(e.c, Clamp1024(first));
    for (int32 k = 1; k < e.n; ++k)
        column(e.c + step * k, Clamp1024(first + sign * k * v));
    column(e.c + step * e.n, Clamp1024(last));
}

// One antialiased polygon row: px.Cover(x, coverage) blends an edge pixel, px.Run(from, to) fills
// [from, to). draft writes the left edge one column to the right.
template <class Px>
void ScanlineEx(Px& px, const SoftDrawContext::PActiveEdge& left, const SoftDrawContext::PActiveEdge& right,
                const Envelope<int>& clip, bool draft)
{
    const int x0 = clip.left, x1 = clip.right;
    const int shift = draft ? 1 : 0;
    const PEdgeRow l(left), r(right);
    bool drawn = false;
    auto leftColumn = [&](int col, int32 k) {
        const int at = col + shift;
        if (x0 <= at && at < x1) {
            px.Cover(at, k);
            drawn = true;
        }
    };
    int L;
    if (l.n == 0) {
        WalkEdge(l, true, leftColumn);
        L = l.c + 1 + (drawn ? shift : 0);
    } else {
        const bool visible = l.Visible(true, x0, x1);
        if (visible)
            WalkEdge(l, true, leftColumn);
        if (l.D < 0)
            L = l.c + 1 + (visible ? shift : 0);
        else
            L = visible ? l.c + l.n + 1 + shift : l.c + shift;
    }
    auto rightColumn = [&](int col, int32 k) {
        if (x0 <= col && col < x1)
            px.Cover(col, k);
    };
    int R = r.c;
    if (r.n == 0) {
        WalkEdge(r, false, rightColumn);
    } else if (r.Visible(false, x0, x1)) {
        WalkEdge(r, false, rightColumn);
        if (r.D < 0)
            R = r.c - r.n;
    }
    const int S = std::max(L, x0), E = std::min(R, x1 + 1);
    if (E > S)
        px.Run(S, E);
}

} // namespace softdraw_detail
} // namespace pz
