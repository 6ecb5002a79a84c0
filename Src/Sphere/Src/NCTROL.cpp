// The screen occupancy mask: byte-at-a-time rectangle fills and tests with edge masks, a
// whole-pixel scanline polygon fill, thick lines as 16.16 fixed-point quadrilaterals.
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Labels/LabelRounding.h>

#include <Platform/Graphics/Offscreen.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace nctrol_detail {

// Entry s: bits s to 7 set.
const uint8 pFillDataLeft[8] = {0xFF, 0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80};
// Entry e: bits 0 to e set.
const uint8 pFillDataRight[8] = {0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF};

// Entry [s][e]: bits s to e set when s <= e, else 0.
struct TStartEnd {
    // The first index is the starting bit and the second the ending bit, both inclusive, for a
    // span that begins and ends in one byte. For example m[2][5] is 0xFC & 0x3F = 0x3C, bits 2 to
    // 5.
    uint8 m[8][8];
    TStartEnd()
    {
        for (int s = 0; s < 8; ++s)
            for (int e = 0; e < 8; ++e)
                m[s][e] = s <= e ? uint8(pFillDataLeft[s] & pFillDataRight[e]) : 0;
    }
};
const TStartEnd pFillDataStartEnd;

// The sides of a bitmap beyond which its byte count could overflow.
constexpr int64 kMaxSide = 32768;
// Crossings a polygon row keeps; the system's polygons are quads, label boxes and arrows.
constexpr int kMaxCrossings = 64;

// 128-bit integer for the edge interpolation in DrawPolygon, where a product of two coordinate
// differences can exceed 64 bits.
typedef __int128 Wide;

using labelmath::RoundHalfAway;

// Ascending order for qsort. It compares instead of returning x - y, because that difference can
// overflow when the two values lie far apart.
int _IntCompare(const void* a, const void* b)
{
    const int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace nctrol_detail

using namespace nctrol_detail;

NCTROL::~NCTROL() { FreeBits(); }

// Frees the bitmap only when Create allocated it; memory taken over by Attach is merely forgotten.
// m_rect and m_stride keep their old values, so a caller that needs them reset must do so itself.
void NCTROL::FreeBits()
{
    if (m_bits && m_owned)
        pz::MemMgr::Instance()->Free(m_bits);
    m_bits = nullptr;
    m_bitsSize = 0;
    m_owned = false;
}

// Sizes the mask to a rectangle in screen coordinates. The new memory is not cleared here: m_dirty
// is set so that the next Reset zeroes it, so Reset has to run before the mask is drawn to or
// tested.
bool NCTROL::Create(const pz::Envelope<int>& rect)
{
    // The same rectangle keeps its buffer; raising m_dirty makes the next Reset clear the old
    // contents.
    if (rect == m_rect) {
        m_dirty = true;
        return true;
    }
    m_rect = rect;
    // The difference is taken in 64 bits because right - left can overflow an int, and the
    // absolute value lets an inverted rectangle yield a positive size.
    const int64 width = std::llabs(int64(rect.right) - rect.left);
    const int64 height = std::llabs(int64(rect.bottom) - rect.top);
    // An empty rectangle succeeds without allocating. The clipping in the drawing and testing
    // methods then leaves them no pixels.
    if (width == 0 || height == 0) {
        m_dirty = true;
        return true;
    }
    FreeBits();
    if (width > kMaxSide || height > kMaxSide) {
        m_stride = 0;
        return false;
    }
    // One bit per pixel, rounded up to whole bytes: a width of 17 gives 16 / 8 + 1 = 3 bytes.
    m_stride = int32((width - 1) / 8 + 1);
    // With both sides limited to 32768 the largest mask takes 32768 x 4096 = 134217728 bytes, so
    // the size also fits in 32 bits.
    const size_t size = size_t(height) * size_t(m_stride);
    m_bits = static_cast<uint8*>(pz::MemMgr::Instance()->Malloc((unsigned long)size));
    if (!m_bits)
        return false;
    m_bitsSize = size;
    m_owned = true;
    m_dirty = true;
    return true;
}

// The argument is ignored. Rectangle tests then look at every second row, and segment tests take a
// sample every 4 pixels (0x40000 in 16.16).
void NCTROL::DPIUpdate(int)
{
    m_rowStep = 2;
    m_sampleStep = 0x40000;
}

// Clears the bits and the placed texts together, and only if m_dirty was raised since the last
// clearing. Create, the Add methods, TrolLineTo and DrawLine raise it; DrawRectangle, DrawPolygon
// and DrawThickLine do not, so code that calls those directly must see to the flag itself.
void NCTROL::Reset()
{
    if (!m_bits || !m_dirty)
        return;
    m_dirty = false;
    std::memset(m_bits, 0, m_bitsSize);
    m_placedTexts.Clear();
}

// m_rect is reset along with the memory because Create returns early when asked for the rectangle
// it already has; with the old one left in place, a later Create for it would allocate nothing.
void NCTROL::Destroy()
{
    FreeBits();
    m_rect = pz::Envelope<int>();
    m_stride = 0;
}

// Draws into memory owned by the caller, which must outlive its use here. FreeBits has left
// m_owned false, so this memory is not freed by the mask. The rectangle starts at 0,0, and rows
// must be packed to whole bytes: a width of 20 needs (20 + 7) / 8 = 3 bytes per row.
void NCTROL::Attach(uint8* bits, const pz::Offscreen::POffscreenInfo& info)
{
    FreeBits();
    m_bits = bits;
    m_rect = pz::Envelope<int>(0, 0, info.nWidth, info.nHeight, false);
    m_stride = (std::abs(info.nWidth) + 7) / 8;
    m_bitsSize = size_t(std::abs(info.nHeight)) * size_t(m_stride);
}

// For attached bits this only drops the pointer; the memory stays with its owner.
void NCTROL::Detach() { FreeBits(); }

int NCTROL::GetWidth() const { return int(std::llabs(int64(m_rect.right) - m_rect.left)); }

int NCTROL::GetHeight() const { return int(std::llabs(int64(m_rect.bottom) - m_rect.top)); }

pz::Offscreen::POffscreenInfo NCTROL::GetInfo() const
{
    return pz::Offscreen::POffscreenInfo(GetWidth(), GetHeight(), pz::Offscreen::clrDepth2, pz::Offscreen::ctRGB, 0,
                                         false);
}

// Sets the pixels x0 to x1 of one row, both inclusive, in screen coordinates. Nothing is clipped
// here, so callers must pass a row and columns inside m_rect with x0 <= x1. Bit 0 of a byte is its
// leftmost pixel. Local columns 3 to 20 become 0xF8 in byte 0, 0xFF in byte 1 and 0x1F in byte 2.
void NCTROL::FillSpan(int y, int x0, int x1)
{
    const int lx0 = x0 - m_rect.left, lx1 = x1 - m_rect.left;
    uint8* row = m_bits + size_t(y - m_rect.top) * size_t(m_stride);
    const int b0 = lx0 >> 3, b1 = lx1 >> 3;
    // Both ends in one byte need the combined mask; applying the left and right masks in turn
    // would set the whole byte's worth of bits outside the span.
    if (b0 == b1) {
        row[b0] |= pFillDataStartEnd.m[lx0 & 7][lx1 & 7];
        return;
    }
    row[b0] |= pFillDataLeft[lx0 & 7];
    if (b1 - b0 > 1)
        std::memset(row + b0 + 1, 0xFF, size_t(b1 - b0 - 1));
    row[b1] |= pFillDataRight[lx1 & 7];
}

// Splits the span into bytes as FillSpan does, with the same inclusive ends and the same need for
// clipped input, and stops at the first byte that has a bit set within the span.
bool NCTROL::TestSpan(int y, int x0, int x1) const
{
    const int lx0 = x0 - m_rect.left, lx1 = x1 - m_rect.left;
    const uint8* row = m_bits + size_t(y - m_rect.top) * size_t(m_stride);
    const int b0 = lx0 >> 3, b1 = lx1 >> 3;
    if (b0 == b1)
        return (row[b0] & pFillDataStartEnd.m[lx0 & 7][lx1 & 7]) != 0;
    if (row[b0] & pFillDataLeft[lx0 & 7])
        return true;
    for (int b = b0 + 1; b < b1; ++b)
        if (row[b])
            return true;
    return (row[b1] & pFillDataRight[lx1 & 7]) != 0;
}

// The right and bottom sides are exclusive, hence the right - 1 passed to FillSpan. A rectangle
// wholly outside the mask clips to nothing.
void NCTROL::DrawRectangle(const pz::Envelope<int>& r)
{
    if (!m_bits)
        return;
    const int left = std::max(r.left, m_rect.left), right = std::min(r.right, m_rect.right);
    const int top = std::max(r.top, m_rect.top), bottom = std::min(r.bottom, m_rect.bottom);
    if (left >= right || top >= bottom)
        return;
    for (int y = top; y < bottom; ++y)
        FillSpan(y, left, right - 1);
}

// Tells whether a set pixel lies in the rectangle, sampling rows m_rowStep apart; the rows between
// samples are not looked at. Without a bitmap nothing is occupied.
bool NCTROL::Intersects(const pz::Envelope<int>& r) const
{
    if (!m_bits)
        return false;
    const int left = std::max(r.left, m_rect.left), right = std::min(r.right, m_rect.right);
    const int top = std::max(r.top, m_rect.top), bottom = std::min(r.bottom, m_rect.bottom);
    if (left >= right || top >= bottom)
        return false;
    // A step of zero or less would keep the loop from advancing, so it falls back to every row.
    const int step = m_rowStep > 0 ? m_rowStep : 1;
    // Declared outside the loop because y - step afterwards is the last row tested. For rows 10 to
    // 15 and a step of 2 the loop tests 10, 12 and 14, so row 15 gets the extra test; for rows 10
    // to 14 it does not.
    int y = top;
    for (; y < bottom; y += step)
        if (TestSpan(y, left, right - 1))
            return true;
    // The stepping may have passed over the last row; it is always looked at.
    return y - step != bottom - 1 && TestSpan(bottom - 1, left, right - 1);
}

// True when the rectangle is at least in touch with the mask's area and no occupied pixel was
// found in it. The comparisons are strict, so a rectangle that merely shares an edge passes the
// first test, and with no pixels to examine it counts as free.
bool NCTROL::TestVisibility(const pz::Envelope<int>& rect) const
{
    if (rect.right < m_rect.left || rect.left > m_rect.right || rect.bottom < m_rect.top || rect.top > m_rect.bottom)
        return false;
    return !Intersects(rect);
}

void NCTROL::Add(const pz::Envelope<int>& rect)
{
    if (!m_bits)
        return;
    m_dirty = true;
    DrawRectangle(rect);
}

void NCTROL::Add(const pz::Vec2<int>* points, int count)
{
    if (!m_bits)
        return;
    m_dirty = true;
    DrawPolygon(points, count);
}

// Draws a polyline as separate quadrilaterals, one per pair of neighbouring points, with no joins
// added at the corners. Fewer than two points draw nothing.
void NCTROL::Add(const pz::Vec2<int>* points, int count, float width)
{
    if (!m_bits)
        return;
    m_dirty = true;
    if (!points)
        return;
    for (int k = 1; k < count; ++k)
        DrawThickLine(points[k - 1].x, points[k - 1].y, points[k].x, points[k].y, width);
}

// Draws from m_cursor, which is read but not moved here. The pen is at least 2 pixels wide.
void NCTROL::TrolLineTo(int x, int y)
{
    if (!m_bits)
        return;
    m_dirty = true;
    DrawThickLine(m_cursor.x, m_cursor.y, x, y, float(std::max(2, m_penSize)));
}

void NCTROL::DrawLine(int x0, int y0, int x1, int y1)
{
    if (!m_bits)
        return;
    m_dirty = true;
    DrawThickLine(x0, y0, x1, y1, float(std::max(2, m_penSize)));
}

// Builds the quadrilateral by moving both ends half the width to either side, at right angles to
// the line. From (10,20) to (30,20) with width 4, hw is 131072 and the direction is (65536, 0),
// which gives the corners (10,22), (30,22), (30,18) and (10,18). DrawPolygon then fills rows 18 to
// 21.
void NCTROL::DrawThickLine(int x0, int y0, int x1, int y1, float width)
{
    const int64 hw = RoundHalfAway(double(width) * 0.5 * 65536.0);
    const float dx = float(x1 - x0), dy = float(y1 - y0);
    const float length = std::sqrt(dx * dx + dy * dy);
    // A line of no length is a quadrilateral of no area.
    if (length == 0.0f)
        return;
    const int64 ux = RoundHalfAway(double(dx / length * 65536.0f));
    const int64 uy = RoundHalfAway(double(dy / length * 65536.0f));
    // Two 16.16 factors give a product with 32 fraction bits; the shifts by 16 below bring it back
    // to 16.16 before it is added to the corners.
    const int64 p = hw * uy, q = hw * ux;
    const int64 X0 = int64(x0) * 65536, Y0 = int64(y0) * 65536;
    const int64 X1 = int64(x1) * 65536, Y1 = int64(y1) * 65536;
    // >> on negative values is an arithmetic shift (toward minus infinity) with this compiler.
    const int64 corners[4][2] = {
        {X0 + ((-p) >> 16), Y0 - ((-q) >> 16)},
        {X1 + ((-p) >> 16), Y1 - ((-q) >> 16)},
        {X1 + (p >> 16), Y1 - (q >> 16)},
        {X0 + (p >> 16), Y0 - (q >> 16)},
    };
    pz::Vec2<int> quad[5];
    for (int i = 0; i < 4; ++i)
        quad[i] = pz::Vec2<int>(int(corners[i][0] >> 16), int(corners[i][1] >> 16));
    quad[4] = quad[0];
    DrawPolygon(quad, 5);
}

// Even-odd scanline fill: for each row it gathers where the edges cross, sorts the columns and
// fills between pairs. The outline may be given open or closed, since the edge loop joins the last
// point to the first by itself.
void NCTROL::DrawPolygon(const pz::Vec2<int>* points, int count)
{
    if (!m_bits || !points || count <= 0)
        return;
    if (count > 1 && points[count - 1].x == points[0].x && points[count - 1].y == points[0].y)
        --count;
    int minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (int i = 1; i < count; ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    int left = std::max(minX, m_rect.left), right = std::min(maxX, m_rect.right);
    int top = std::max(minY, m_rect.top), bottom = std::min(maxY, m_rect.bottom);
    // An outline whose clipped box has no width or no height is dropped, so a purely horizontal or
    // vertical one draws nothing.
    if (left >= right || top >= bottom)
        return;
    // Rows and columns below are inclusive: an edge on the mask's own edge is pulled inside.
    if (bottom == m_rect.bottom)
        --bottom;
    if (right == m_rect.right)
        --right;
    int crossings[kMaxCrossings];
    for (int y = top; y <= bottom; ++y) {
        int n = 0;
        const pz::Vec2<int>* prev = &points[count - 1];
        for (int i = 0; i < count && n < kMaxCrossings; prev = &points[i], ++i) {
            const pz::Vec2<int>& pt = points[i];
            // An edge counts for rows from its upper end up to but not including its lower end. A
            // vertex where the outline passes on downwards is thus counted once, not twice, and
            // horizontal edges are skipped, which also keeps the divisor below from being zero.
            if ((y < pt.y) == (y < prev->y))
                continue;
            // The product of two 33-bit differences may pass 64 bits; the quotient always lies
            // between the edge's ends.
            const Wide num = Wide(int64(y) - pt.y) * (int64(prev->x) - pt.x);
            // The division truncates, so the column is rounded toward pt.x. For pt (10,0), prev
            // (20,4) and y = 1 the offset is 10 / 4 = 2, giving column 12.
            crossings[n++] = int(pt.x + int64(num / (int64(prev->y) - pt.y)));
        }
        // A convex outline has two crossings per row, so that case is ordered by a swap without
        // calling qsort.
        if (n == 2) {
            if (crossings[1] < crossings[0])
                std::swap(crossings[0], crossings[1]);
        } else if (n > 2) {
            std::qsort(crossings, size_t(n), sizeof(int), _IntCompare);
        }
        // Crossings 0 and 1 bound the first filled run, 2 and 3 the next; the gap between 1 and 2
        // lies outside the shape. Both ends of a run are filled, but a pair on the same column
        // fills nothing.
        for (int k = 0; k + 1 < n; k += 2) {
            const int a = crossings[k], b = crossings[k + 1];
            // The crossings are sorted, so later pairs lie further right still.
            if (a > right)
                break;
            if (b >= left && a < b)
                FillSpan(y, std::max(a, left), std::min(b, right));
        }
    }
}

// Walks each segment in 16.16 fixed point and tests one pixel per step. Samples outside the mask
// are ignored. The start is sampled even when the length is zero; the far end only when the length
// is a multiple of the step.
bool NCTROL::Intersects(const NTSeg* segs, int count) const
{
    if (!m_bits || !segs)
        return false;
    // An unset step means one pixel, 0x10000 in 16.16.
    const int64 step = m_sampleStep > 0 ? m_sampleStep : 0x10000;
    for (int i = 0; i < count; ++i) {
        const NTSeg& s = segs[i];
        const int32 x = int32(RoundHalfAway(double(s.m_x) * 65536.0));
        const int32 y = int32(RoundHalfAway(double(s.m_y) * 65536.0));
        const int32 dx = int32(RoundHalfAway(double(s.m_dx) * 65536.0));
        const int32 dy = int32(RoundHalfAway(double(s.m_dy) * 65536.0));
        const int64 length = RoundHalfAway(double(s.m_length) * 65536.0);
        for (int64 t = 0; t <= length; t += step) {
            // Summed in 64 bits: far-off segments must not overflow on their way to being skipped.
            const int px = int((int64(x) + ((int64(dx) * t) >> 16)) >> 16);
            const int py = int((int64(y) + ((int64(dy) * t) >> 16)) >> 16);
            if (IsInside(px, py) && Bit(px, py))
                return true;
        }
    }
    return false;
}

// A false result has two meanings that flags tells apart: bit 2 is added when a segment has an end
// outside the mask, bit 1 together with true when an occupied pixel was hit. Bits are only added,
// so the caller must initialise flags. Segments are taken in order and the first such finding ends
// the search.
bool NCTROL::IsOverlapping(const NTSeg* segs, int count, int& flags) const
{
    if (!segs)
        return false;
    // The step in pixels: 0x40000 becomes 4.0.
    const float h = float(m_sampleStep > 0 ? m_sampleStep : 0x10000) / 65536.0f;
    for (int i = 0; i < count; ++i) {
        const NTSeg& s = segs[i];
        const int64 sx = RoundHalfAway(s.m_x), sy = RoundHalfAway(s.m_y);
        const int64 ex = RoundHalfAway(double(s.m_x) + double(s.m_dx) * s.m_length);
        const int64 ey = RoundHalfAway(double(s.m_y) + double(s.m_dy) * s.m_length);
        const auto inside = [this](int64 px, int64 py) {
            return px >= m_rect.left && px < m_rect.right && py >= m_rect.top && py < m_rect.bottom;
        };
        if (!inside(sx, sy) || !inside(ex, ey)) {
            flags |= 2;
            return false;
        }
        // Without a bitmap nothing can be hit, but the ends of the remaining segments are still
        // checked.
        if (!m_bits)
            continue;
        // The first pixel is the rounded start checked above; the walk's later ones truncate.
        // The distance is k x h rather than a float sum: the sum of steps of 4 stalls at 2^26,
        // and a walk that long would never end; below that the two are the same.
        float fx = s.m_x, fy = s.m_y;
        for (int64 k = 0; float(k) * h <= s.m_length; ++k) {
            const bool first = k == 0;
            const int px = first ? int(sx) : int(fx), py = first ? int(sy) : int(fy);
            // Both ends are inside, so the walk between them is too, but for rounding at the edge.
            if (IsInside(px, py) && Bit(px, py)) {
                flags |= 1;
                return true;
            }
            fx += s.m_dx * h;
            fy += s.m_dy * h;
        }
    }
    return false;
}

// Pixels outside the mask read as occupied, while a mask without a bitmap reads as free inside its
// rectangle. The second argument is ignored.
int NCTROL::GetPixel(const pz::Vec2<int>& p, bool) const
{
    if (!IsInside(p.x, p.y))
        return 1;
    return m_bits ? Bit(p.x, p.y) : 0;
}

// Expands the mask to one byte per pixel, 0xFF for occupied and 0 for free, with m_rect's top left
// corner as pixel 0,0. The result is null when there is no bitmap or the image cannot be created.
pz::shared_ptr<pz::Offscreen> NCTROL::GetOffscreen() const
{
    if (!m_bits)
        return pz::shared_ptr<pz::Offscreen>();
    pz::shared_ptr<pz::Offscreen> image = pz::make_shared<pz::Offscreen>();
    if (!image || !image->Create(GetWidth(), GetHeight(), pz::Offscreen::clrDepth256, pz::Offscreen::ctBGR, 1))
        return pz::shared_ptr<pz::Offscreen>();
    byte* pixels = image->GetImage();
    const int32 stride = image->GetStride();
    for (int y = 0; y < GetHeight(); ++y) {
        byte* row = pixels + size_t(y) * size_t(stride);
        for (int x = 0; x < GetWidth(); ++x)
            row[x] = Bit(m_rect.left + x, m_rect.top + y) ? 0xFF : 0;
    }
    return image;
}

bool NCTROL::SaveBMP(const char16_t* path) const
{
    const pz::shared_ptr<pz::Offscreen> image = GetOffscreen();
    return image && image->SaveBMP(path);
}
