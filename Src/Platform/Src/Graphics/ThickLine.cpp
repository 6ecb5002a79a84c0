/*
 * Draws thick lines and polylines with smoothed edges straight into an Offscreen's pixels.
 * Segments, joins and caps become closed outlines, whose edges Scanline turns into packed
 * crossings on four sub-rows per pixel row; Flush sorts these, and DrawBuffer sweeps them into
 * coverage for DrawScanline, which the 16-bit and 24-bit engines supply. The crossings, points and
 * outline live in a work record taken from the platform data, so Polyline and LineT hold its lock
 * while drawing. InitCoreData must have prepared that record, and Init and SetClipRect must come
 * before the first figure.
 */
#include <Platform/Graphics/Offscreen.h>
#include <Platform/Graphics/ThickLine.h>
#include <Platform/Utils/Platform.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pz {

namespace thickline_detail {

// A compiler extension of GCC and Clang, used where products of 16.16 values do not fit 64 bits.
typedef __int128 Wide;

inline long Abs(long v) { return v < 0 ? -v : v; }

// Saturates a wide value into the range where later sums of coordinates cannot wrap.
inline long Narrow(Wide v)
{
    const Wide limit = Wide(1) << 61;
    return long(v > limit ? limit : (v < -limit ? -limit : v));
}

// Position of the highest set bit, counted from 1: 0 gives 0 and 1600 gives 11.
inline int32 BitLength(uint32 v)
{
    int32 n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

// Half the pen in 16.16; the cross-section arithmetic takes it as an int, so wider pens are
// drawn at the widest it holds.
inline long HalfWidth(int width) { return (long(std::min(std::max(width, 0), 65535)) * 65536) >> 1; }

// Multiplies instead of shifting, so negative coordinates convert without shifting a negative
// value.
inline Vec2<long> Fixed(const Vec2<int>& p) { return Vec2<long>(long(p.x) * 65536, long(p.y) * 65536); }

MemMgr* Heap()
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    return data ? data->m_pMemMgr : nullptr;
}

} // namespace thickline_detail

using thickline_detail::Wide;

// ---------------------------------------------------------------------------------------------
// The work record

_PThickLineCoreData::_PThickLineCoreData()
{
    // No buffers exist yet; InitCoreData has to succeed before an engine draws with the record.
    std::memset(m_Counts, 0, sizeof(m_Counts));
    std::memset(m_Offsets, 0, sizeof(m_Offsets));
}

_PThickLineCoreData::~_PThickLineCoreData()
{
    _PThickLineEngine::EmptyCoreData(this);
}

// May be called again after a failure: buffers already obtained are kept and the missing ones
// requested. The record's destructor releases whatever was obtained.
bool _PThickLineEngine::InitCoreData(_PThickLineCoreData* data)
{
    // The record owns its buffers: the starting thread's working buffer is lent to other work
    // (inflating, image and XML readers) while engines on other threads draw.
    MemMgr* heap = thickline_detail::Heap();
    if (!heap)
        return false;
    const unsigned long bytes = sizeof(int32) * _PThickLineCoreData::kItems;
    if (!data->m_pItems)
        data->m_pItems = static_cast<int32*>(heap->Malloc(bytes));
    // As large as m_pItems, because RadixSort moves the whole item list back and forth between the
    // two.
    if (!data->m_pSort)
        data->m_pSort = static_cast<int32*>(heap->Malloc(bytes));
    if (!data->m_pItems || !data->m_pSort)
        return false;
    if (data->m_Points.capacity() < 64)
        data->m_Points.reserve(64);
    if (data->m_Points.is_alloc_failed()) {
        // Clears the flag so that a later attempt is not taken for a failed one.
        data->m_Points.set_alloc_failed(false);
        return false;
    }
    static const long kDirections[8][2] = {{0, 0},          {25079, 60547},  {46340, 46340},
                                           {60547, 25079},  {65536, 0},      {60547, -25079},
                                           {46340, -46340}, {25079, -60547}};
    // Entry k is a point on the half circle at k * 22.5 degrees in 16.16; 25079 / 65536 = 0.3827,
    // the sine of 22.5 degrees. Entry 0 is not read, since AddLineCap sets both ends of the arc
    // itself.
    for (int k = 0; k < 8; ++k)
        data->m_Directions[k] = Vec2<long>(kDirections[k][0], kDirections[k][1]);
    data->m_nItems = 0;
    return true;
}

void _PThickLineEngine::EmptyCoreData(_PThickLineCoreData* data)
{
    if (!data)
        return;
    // Swapping with an empty vector gives the storage back, which clear() would keep.
    vector<Vec2<long>>().swap(data->m_Points);
    HeapFree(data->m_pItems);
    HeapFree(data->m_pSort);
    // Null pointers let InitCoreData allocate afresh and keep a second call from freeing the
    // buffers twice.
    data->m_pItems = nullptr;
    data->m_pSort = nullptr;
    data->m_nItems = 0;
}

// ---------------------------------------------------------------------------------------------
// Set-up

_PThickLineEngine::_PThickLineEngine(Offscreen& image) : m_pImage(&image) {}

_PThickLineEngine::~_PThickLineEngine() = default;

// Reports true even when there is no work record; Polyline and LineT then return without drawing.
bool _PThickLineEngine::Init()
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    m_pCore = data ? data->m_pThickLineCore : nullptr;
    return true;
}

void _PThickLineEngine::SetClipRect(const Envelope<int>& clip)
{
    // X is kept in sixteenths of a pixel and Y in quarters. The clip's right and bottom are
    // inclusive, so + 1 makes exclusive ends: columns 0..99 give 0 and 1600.
    m_nClipLeft = clip.left * 16;
    m_nClipRight = (clip.right + 1) * 16;
    m_nClipTop = clip.top * 4;
    m_nClipBottom = (clip.bottom + 1) * 4;
    const int32 depth = m_pImage->GetColorDepth();
    m_nBytesPerRow = (m_pImage->GetWidth() * depth + 7) / 8 + m_pImage->GetPaddingBytes();
    m_nBytesPerPixel = depth / 8;
    // Wide clips take more X bits; the row gets what is left of the 31 bits above the direction.
    m_nXBits = std::max<int32>(16, thickline_detail::BitLength(uint32(std::max(m_nClipRight, 0))));
    // An item holds the direction in bit 0, then m_nXBits of X, then the row. With 16 X bits the
    // shift is 17, which leaves 15 bits or 32768 rows.
    m_nRowShift = 1 + m_nXBits;
}

// ---------------------------------------------------------------------------------------------
// Geometry

long _PThickLineEngine::Distance(long dx, long dy)
{
    // Length in 16.16 without floating point: the estimate max + min / 2 followed by two Newton
    // steps for the square root. For (3, 4) pixels the estimate 5.5 becomes 5.023 and then 5.0001.
    if (dx == 0)
        return thickline_detail::Abs(dy);
    if (dy == 0)
        return thickline_detail::Abs(dx);
    // Squares of 16.16 values pass 64 bits beyond some 2^15 pixels.
    const Wide s = ((Wide(dx) * dx >> 16) + (Wide(dy) * dy >> 16)) << 16;
    const Wide ax = thickline_detail::Abs(dx), ay = thickline_detail::Abs(dy);
    const Wide hi = std::max(ax, ay), lo = std::min(ax, ay);
    Wide e = hi + lo - (lo >> 1);
    Wide g = (e + s / e) >> 1;
    if (g == 0)
        return long(e);
    return long((g + s / g) >> 1);
}

void _PThickLineEngine::GetHeadOutline(const Vec2<long>& p0, const Vec2<long>& p1, int hw, PLine& head)
{
    const long dx = p1.x - p0.x, dy = p1.y - p0.y;
    long len = Distance(dx, dy);
    // Not just coinciding points measure 0: a vector of (1, 1) units does too, since its squares
    // vanish in the shift.
    if (len == 0)
        len = 1;
    // (ox, oy) is the segment's normal scaled to the half width. For (0, 0) to (10, 0) with half
    // width 2 it is (0, -2), so a = (0, 2) and b = (0, -2). The joins depend on a and b keeping
    // their sides along the line.
    const long ox = (((dy * 65536) / len) * long(hw)) >> 16;
    const long oy = (((-dx * 65536) / len) * long(hw)) >> 16;
    head.a = Vec2<long>(p0.x - ox, p0.y - oy);
    head.b = Vec2<long>(p0.x + ox, p0.y + oy);
}

void _PThickLineEngine::CalcHeadTail(const Vec2<long>& p0, const Vec2<long>& p1, PLine& head, PLine& tail, int hw)
{
    GetHeadOutline(p0, p1, hw, head);
    const long dx = p1.x - p0.x, dy = p1.y - p0.y;
    // Moving the head by the segment's own vector keeps the long sides exactly parallel to it.
    tail.a = Vec2<long>(head.a.x + dx, head.a.y + dy);
    tail.b = Vec2<long>(head.b.x + dx, head.b.y + dy);
}

// Intersects the infinite lines through p1-p2 and p3-p4. The result is 8 for parallel lines, with
// out untouched; otherwise 2 if the point lies within the first segment's box plus 4 if within the
// second's, so 6 means a real crossing and 0 a point outside both.
int _PThickLineEngine::SegmentsIntersection(const Vec2<long>& p1, const Vec2<long>& p2, const Vec2<long>& p3,
                                            const Vec2<long>& p4, Vec2<long>& out)
{
    // Products of 16.16 coordinates shifted by 16 more bits pass 64 bits on long segments.
    const Wide den = Wide(p2.x - p1.x) * (p4.y - p3.y) - Wide(p2.y - p1.y) * (p4.x - p3.x);
    if (den == 0)
        return 8;
    const Wide num = Wide(p1.y - p3.y) * (p4.x - p3.x) - Wide(p4.y - p3.y) * (p1.x - p3.x);
    // t is the position along p1-p2 in 16.16. For (0, 0)-(4, 0) and (2, -1)-(2, 1), in pixels, num
    // / den is 4 / 8, so t = 32768 and out = (2, 0).
    const Wide t = (num * 65536) / den;
    out.x = thickline_detail::Narrow((Wide(p2.x) * t + Wide(p1.x) * (65536 - t)) >> 16);
    out.y = thickline_detail::Narrow((Wide(p2.y) * t + Wide(p1.y) * (65536 - t)) >> 16);
    int flags = 0;
    if (out.x >= std::min(p1.x, p2.x) && out.x <= std::max(p1.x, p2.x) && out.y >= std::min(p1.y, p2.y) &&
        out.y <= std::max(p1.y, p2.y))
        flags |= 2;
    if (out.x >= std::min(p3.x, p4.x) && out.x <= std::max(p3.x, p4.x) && out.y >= std::min(p3.y, p4.y) &&
        out.y <= std::max(p3.y, p4.y))
        flags |= 4;
    return flags;
}

// ---------------------------------------------------------------------------------------------
// Scan conversion

bool _PThickLineEngine::Scanline(const long& x0, const long& y0, const long& x1, const long& y1)
{
    // Sub-rows are taken from top up to but not including bottom. Edges that share an end point
    // therefore do not both count its sub-row, and horizontal edges give nothing. An edge from y =
    // 0 to y = 2 pixels covers sub-rows 0 to 7.
    const long s0 = (y0 * 4) >> 16, s1 = (y1 * 4) >> 16;
    const long top = std::min(s0, s1), bottom = std::max(s0, s1);
    // The units differ: m_nBandTop counts pixel rows, while m_nBandBottom and the clip limits
    // count sub-rows.
    const long first = std::max<long>(top, std::max<long>(m_nClipTop, long(m_nBandTop) * 4));
    const long end = std::min<long>(bottom, std::min<long>(m_nClipBottom, m_nBandBottom));
    if (top == bottom || first >= end)
        return true;
    const bool down = y0 < y1;
    const long xTop = (down ? x0 : x1) >> 12, xBottom = (down ? x1 : x0) >> 12;
    const long adx = thickline_detail::Abs(xBottom - xTop), dy = bottom - top;
    const long sign = xBottom < xTop ? -1 : 1;
    // X on the k-th sub-row is xTop + sign * ceil(k * adx / dy): q = ceil(num / dy), num = q dy - r.
    const long k0 = first - top;
    // Starts directly at the first visible sub-row instead of stepping through the clipped ones.
    // With adx = 10 and dy = 4, k = 1 gives q = 3, r = 2; the steps of 2 and remainder 2 then give
    // 5 and 8, the rounded-up values of 5 and 7.5.
    const Wide num0 = Wide(k0) * adx;
    long q = long((num0 + dy - 1) / dy);
    long r = long(Wide(q) * dy - num0);
    const long stepQ = adx / dy, stepR = adx % dy;
    _PThickLineCoreData& core = *m_pCore;
    const uint32 dir = down ? 1u : 0u;
    for (long s = first; s < end; ++s) {
        // Part of the outline may already be in the buffer. The caller has to set m_nItems back,
        // or the unbalanced edges would spill coverage along the row.
        if (core.m_nItems >= _PThickLineCoreData::kItems)
            return false;
        long x = xTop + sign * q;
        // Clamped, not dropped: an edge left of the clip still decides whether the pixels to its
        // right are inside.
        x = std::min<long>(std::max<long>(x, m_nClipLeft), m_nClipRight);
        const uint32 row = uint32(s / 4 - m_nBandTop);
        // Row 2, X = 35 and a downward edge with shift 17 give 262144 + 70 + 1 = 262215; X = 35 is
        // column 2, sixteenth 3.
        core.m_pItems[core.m_nItems++] = int32(row << m_nRowShift | uint32(x) << 1 | dir);
        q += stepQ;
        r -= stepR;
        if (r < 0) {
            r += dy;
            ++q;
        }
    }
    return true;
}

bool _PThickLineEngine::AddClosed(const Vec2<long>* points, int n)
{
    for (int i = 0; i < n; ++i) {
        const Vec2<long>& a = points[i];
        // The last point joins the first. A closed outline crosses a sub-row as often downwards as
        // upwards, which is what brings DrawBuffer's winding back to 0.
        const Vec2<long>& b = points[i + 1 == n ? 0 : i + 1];
        if (!Scanline(a.x, a.y, b.x, b.y))
            return false;
    }
    return true;
}

bool _PThickLineEngine::AddQuad(const PLine& head, const PLine& tail)
{
    // This order walks round the rectangle; swapping the two tail points would cross its sides.
    const Vec2<long> quad[4] = {head.a, tail.a, tail.b, head.b};
    return AddClosed(quad, 4);
}

// Adds a half disc of eight chords centred on at and bulging away from from. With from (0, 0), at
// (10, 0) and half width 2 the arc runs from (10, 2) over (12, 0) to (10, -2). That is the turning
// direction of AddQuad, so overlapping windings add up instead of cancelling.
bool _PThickLineEngine::AddLineCap(const Vec2<long>& from, const Vec2<long>& at, int hw)
{
    const long dx = at.x - from.x, dy = at.y - from.y;
    const long len = Distance(dx, dy);
    // Without a direction there is no cap; this counts as success, not as a full buffer.
    if (len == 0)
        return true;
    const long fx = (((dx * 65536) / len) * long(hw)) >> 16;
    const long fy = (((dy * 65536) / len) * long(hw)) >> 16;
    Vec2<long>* out = m_pCore->m_Outline;
    const Vec2<long>* dirs = m_pCore->m_Directions;
    for (int i = 0; i < 9; ++i) {
        const long p = i == 0 || i == 8 ? 0 : dirs[i].x;
        const long q = i == 0 ? 65536 : (i == 8 ? -65536 : dirs[i].y);
        out[i] = Vec2<long>(at.x + ((q * -fy) >> 16) + ((p * fx) >> 16), at.y + ((p * fy) >> 16) + ((q * fx) >> 16));
    }
    return AddClosed(out, 9);
}

bool _PThickLineEngine::AddLineJoin(const PLine& prevHead, const PLine& prevTail, const PLine& head,
                                    const PLine& tail, const Vec2<long>& joint)
{
    // A parallel pair leaves its point untouched: start from the joint's own cross-section.
    Vec2<long> xl = head.a, xr = head.b;
    // The sides that cross within both segments (6) are on the inside of the bend; the extended
    // sides on the other side meet at the mitre point.
    const int a = SegmentsIntersection(head.a, tail.a, prevHead.a, prevTail.a, xl);
    const int b = SegmentsIntersection(head.b, tail.b, prevHead.b, prevTail.b, xr);
    Vec2<long>* out = m_pCore->m_Outline;
    // Side a is the inner one: the four-sided piece runs from the inner crossing over the new
    // segment's corner and the mitre point to the old segment's corner. The next case is its
    // mirror image.
    if ((a == 6 && b != 6) || (a != 6 && b != 6 && (a == 2 || a == 4))) {
        out[0] = xl, out[1] = head.b, out[2] = xr, out[3] = prevTail.b;
        return AddClosed(out, 4);
    }
    if ((b == 6 && a != 6) || (a != 6 && b != 6 && (b == 2 || b == 4))) {
        out[0] = xr, out[1] = prevTail.a, out[2] = xl, out[3] = head.a;
        return AddClosed(out, 4);
    }
    // Neither side qualified, so two triangles from the joint fill the gaps. Segments that run
    // straight on have parallel sides (8 twice) and arrive here with next to nothing to fill.
    out[0] = joint, out[1] = prevTail.a, out[2] = head.a;
    if (!AddClosed(out, 3))
        return false;
    out[0] = joint, out[1] = prevTail.b, out[2] = head.b;
    return AddClosed(out, 3);
}

// ---------------------------------------------------------------------------------------------
// Sort and sweep

void _PThickLineEngine::RadixSort(int* items, int* temp, int count)
{
    // Sorts by one byte per pass, lowest first, keeping the order of equal bytes. The number of
    // passes is even, so the result ends in the buffer passed as items. Bytes are taken unsigned
    // because the row can occupy the top bit.
    int32* counts = m_pCore->m_Counts;
    int32* offsets = m_pCore->m_Offsets;
    for (int shift = 0; shift < 32; shift += 8) {
        std::memset(counts, 0, 256 * sizeof(int32));
        for (int i = 0; i < count; ++i)
            ++counts[(uint32(items[i]) >> shift) & 0xFF];
        int32 sum = 0;
        for (int d = 0; d < 256; ++d) {
            // Each digit starts where the smaller ones end: counts 3, 0, 2 give offsets 0, 3, 3.
            offsets[d] = sum;
            sum += counts[d];
        }
        for (int i = 0; i < count; ++i)
            temp[offsets[(uint32(items[i]) >> shift) & 0xFF]++] = items[i];
        std::swap(items, temp);
    }
}

void _PThickLineEngine::DrawBuffer()
{
    _PThickLineCoreData& core = *m_pCore;
    const int32 firstColumn = m_nClipLeft >> 4, lastColumn = (m_nClipRight >> 4) - 1;
    // Shifting an item by 5 drops the direction and the sixteenths, leaving m_nXBits - 4 bits of
    // column.
    const uint32 columnMask = (1u << (m_nXBits - 4)) - 1;
    int32 e = 0, h = 0, a = 0, b = 0, c = 0, g = 0;
    // Only pixels inside the clip are written: the column after it collects the clamped
    // crossings and balances to 0 there.
    auto pixel = [&](int32 x, int32 y, int32 count, int32 coverage) {
        const int32 from = std::max(x, firstColumn), to = std::min(x + count - 1, lastColumn);
        if (to >= from)
            DrawScanline(from, y + m_nBandTop, to - from + 1, coverage);
    };
    auto flush = [&]() {
        // A sub-row is worth 64 of 256. c is the winding on entering the column; a and b add the
        // part of the pixel right of the crossings made in it. Four downward crossings at
        // sixteenth 8 give a = 4 * 7 = 28 and a coverage of 119, about half.
        const int32 u = 64 * c + (64 * a) / 15 + (64 * b) / 15;
        if (u != 0)
            pixel(e, h, 1, std::min(std::abs(u), 256));
        a = b = 0;
    };
    for (int32 i = 0; i < core.m_nItems; ++i) {
        const uint32 item = uint32(core.m_pItems[i]);
        const int32 x = int32((item >> 5) & columnMask);
        const int32 row = int32(item >> m_nRowShift);
        const int32 m = 15 - int32((item >> 1) & 15);
        if (x != e || row != h) {
            flush();
            // A new row starts with no winding; closed outlines have balanced it by the end of the
            // previous one.
            if (row != h) {
                c = g = 0;
                h = row;
            } else {
                // Columns between two crossings are covered evenly, so they go out as one run.
                // Overlapping shapes wind more than once, hence the cap at 256.
                if (g != 0 && x - e - 1 > 0)
                    pixel(e + 1, h, x - e - 1, std::min(64 * std::abs(g), 256));
                c = g;
            }
            e = x;
        }
        if (item & 1) {
            a += m;
            ++g;
        } else {
            b -= m;
            --g;
        }
    }
    // Pixels are written when the position changes, so the last one still has to go out.
    flush();
    core.m_nItems = 0;
}

void _PThickLineEngine::Flush()
{
    RadixSort(m_pCore->m_pItems, m_pCore->m_pSort, m_pCore->m_nItems);
    DrawBuffer();
}

// ---------------------------------------------------------------------------------------------
// Figures

template <class F> void _PThickLineEngine::ForEachBand(F&& draw)
{
    // Rows beyond what an item's row bits hold are drawn band by band.
    const int32 rows = int32(1) << (31 - m_nXBits);
    const int32 firstRow = m_nClipTop / 4, endRow = m_nClipBottom / 4;
    // Starts at a multiple of the band height. The whole figure is built again for each band, and
    // Scanline keeps the sub-rows that fall inside it.
    for (int32 band = (firstRow / rows) * rows; band < endRow; band += rows) {
        m_nBandTop = band;
        m_nBandBottom = int32(std::min<int64>(int64(band + int64(rows)) * 4, m_nClipBottom));
        draw();
    }
    m_nBandTop = 0;
}

void _PThickLineEngine::AddEndCaps(const Vec2<long>& from0, const Vec2<long>& at0, const Vec2<long>& from1,
                                   const Vec2<long>& at1, long hw)
{
    // Marks where the caps begin, so that a half-added cap can be taken back.
    const int32 start = m_pCore->m_nItems;
    if (AddLineCap(from0, at0, int(hw)) && AddLineCap(from1, at1, int(hw)))
        return;
    // The buffer filled: draw what was there before the caps and add the caps alone.
    m_pCore->m_nItems = start;
    Flush();
    if (!AddLineCap(from0, at0, int(hw)) || !AddLineCap(from1, at1, int(hw)))
        m_pCore->m_nItems = 0;
}

void _PThickLineEngine::PolylineBand(const Vec2<int>* points, int count, long hw, bool caps)
{
    _PThickLineCoreData& core = *m_pCore;
    Vec2<long>* P = core.m_Points.data();
    // P collects the distinct points in 16.16, k being their number so far. Polyline has sized the
    // store for count points.
    P[0] = thickline_detail::Fixed(points[0]);
    int k = 1;
    PLine prevHead, prevTail;
    for (int j = 1; j < count; ++j) {
        // A repeated point gives a segment without direction, so it is passed over.
        if (points[j].x == points[j - 1].x && points[j].y == points[j - 1].y)
            continue;
        // A segment and its join enter the buffer together or not at all.
        const int32 start = core.m_nItems;
        P[k] = thickline_detail::Fixed(points[j]);
        PLine head, tail;
        CalcHeadTail(P[k - 1], P[k], head, tail, int(hw));
        bool ok = true;
        if (caps && k > 1) {
            const Vec2<long> back(P[k - 2].x - P[k - 1].x, P[k - 2].y - P[k - 1].y);
            const Vec2<long> fwd(P[k].x - P[k - 1].x, P[k].y - P[k - 1].y);
            // 16.16 products of 16.16 values: the dot product shifted by 16 needs 128 bits.
            const Wide lengths = Wide(Distance(back.x, back.y)) * Distance(fwd.x, fwd.y);
            const Wide dot = Wide(back.x) * fwd.x + Wide(back.y) * fwd.y;
            const Wide cosine = lengths == 0 ? 0 : (dot * 65536) / lengths;
            // back points to the previous point, so running straight on gives -65536 and a right
            // angle 0. Turns below about 60 degrees get a mitred join; sharper ones get two half
            // discs at the joint.
            if (cosine < -32767)
                ok = AddLineJoin(prevHead, prevTail, head, tail, P[k - 1]);
            else
                ok = AddLineCap(P[k], P[k - 1], int(hw)) && AddLineCap(P[k - 2], P[k - 1], int(hw));
        }
        ok = ok && AddQuad(head, tail);
        if (ok) {
            prevHead = head;
            prevTail = tail;
            ++k;
            continue;
        }
        core.m_nItems = start;
        // Flushing could not make room here, and trying the point again would loop for ever.
        if (start == 0)
            return; // one segment with its join does not fit an empty buffer
        Flush();
        --j; // the same input point again, into the empty buffer
    }
    // Both caps point outwards: at P[0] coming from P[1], and at the last point coming from the
    // one before it. If the points all coincide, k stays 1 and nothing is drawn.
    if (k > 1 && caps)
        AddEndCaps(P[1], P[0], P[k - 2], P[k - 1], hw);
    Flush();
}

void _PThickLineEngine::Polyline(const Vec2<int>* points, int count, int width, int colour)
{
    if (!m_pCore || !points || count <= 0 || !m_pImage->IsValid())
        return;
    // Held to the end of the call, since the bands share the record's points, items and outline.
    ThreadSyncLock lock(m_pCore->m_Sync);
    PrepareColor(colour);
    vector<Vec2<long>>& store = m_pCore->m_Points;
    if (store.size() < std::size_t(count)) {
        store.resize(std::size_t(count));
        if (store.is_alloc_failed() || store.size() < std::size_t(count)) {
            store.set_alloc_failed(false);
            return;
        }
    }
    if (count < 2)
        return;
    const long hw = thickline_detail::HalfWidth(width);
    // Pens up to 2 pixels wide are drawn without joins and caps.
    ForEachBand([&] { PolylineBand(points, count, hw, width > 2); });
}

void _PThickLineEngine::LineTBand(const Vec2<long>& p0, const Vec2<long>& p1, long hw, bool caps)
{
    PLine head, tail;
    CalcHeadTail(p0, p1, head, tail, int(hw));
    if (!AddQuad(head, tail)) {
        m_pCore->m_nItems = 0;
        return;
    }
    if (caps)
        AddEndCaps(p1, p0, p0, p1, hw);
    Flush();
}

void _PThickLineEngine::LineT(const Vec2<int>& from, const Vec2<int>& to, float t, int width, int colour)
{
    // Draws the part of the line from its start up to the fraction t; values above 1 extend it
    // past the end.
    if (!m_pCore || (from.x == to.x && from.y == to.y) || t < 0 || !m_pImage->IsValid())
        return;
    ThreadSyncLock lock(m_pCore->m_Sync);
    PrepareColor(colour);
    vector<Vec2<long>>& store = m_pCore->m_Points;
    if (store.size() < 2) {
        store.resize(2);
        if (store.is_alloc_failed() || store.size() < 2) {
            store.set_alloc_failed(false);
            return;
        }
    }
    const Vec2<long> p0 = thickline_detail::Fixed(from);
    Vec2<long> p1 = thickline_detail::Fixed(to);
    // From x = 10 to 20 with t = 0.25 the end is 7.5 + 5 = 12.5 pixels. At t = 0 both ends
    // coincide and no crossings arise.
    p1.x = long(double(p0.x) * (1.0 - double(t)) + double(float(p1.x) * t));
    p1.y = long(double(p0.y) * (1.0 - double(t)) + double(float(p1.y) * t));
    store[0] = p0;
    store[1] = p1;
    const long hw = thickline_detail::HalfWidth(width);
    ForEachBand([&] { LineTBand(p0, p1, hw, width > 2); });
}

// ---------------------------------------------------------------------------------------------
// Pixel writers

void _PThickLineEngine16::PrepareColor(int colour)
{
    const uint32 c = uint32(colour);
    // Spreads the 5-6-5 word into bytes with the low bits clear, so 0xFFFF becomes F8, FC, F8. The
    // top byte of colour is the alpha.
    m_Colour[0] = byte((c << 3) & 0xFF);
    m_Colour[1] = byte((c >> 3) & 0xFC);
    m_Colour[2] = byte((c >> 8) & 0xF8);
    m_Colour[3] = byte(c >> 24);
    const uint32 pair = (c & 0xFFFF) | (c & 0xFFFF) << 16;
    std::memcpy(m_Colour + 4, &pair, 4);
    // Alpha 0 draws opaque, just like 255.
    m_bBlend = m_Colour[3] != 0 && m_Colour[3] != 255;
}

void _PThickLineEngine16::DrawScanline(int x, int y, int count, int coverage)
{
    if (count <= 0)
        return;
    uint16* p = reinterpret_cast<uint16*>(m_pImage->GetImage() + std::size_t(y) * m_nBytesPerRow) + x;
    if (coverage >= 256 && !m_bBlend) {
        uint32 pair;
        std::memcpy(&pair, m_Colour + 4, 4);
        const uint16 word = uint16(pair);
        // One pixel is written first where needed, so that the 32-bit stores of two pixels are
        // aligned.
        if ((reinterpret_cast<std::uintptr_t>(p) & 3) != 0) {
            *p++ = word;
            --count;
        }
        for (; count >= 2; count -= 2, p += 2)
            *reinterpret_cast<uint32*>(p) = pair;
        if (count)
            *p = word;
        return;
    }
    // k is the colour's share of 256: alpha 128 at full coverage gives 128, and the old pixel
    // keeps the rest.
    const int32 k = m_bBlend ? (coverage * m_Colour[3]) >> 8 : coverage;
    const int32 r = 256 - k;
    const int32 low = k * m_Colour[0], mid = k * m_Colour[1], high = k * m_Colour[2];
    for (; count > 0; --count, ++p) {
        const uint32 v = *p;
        const uint32 l = uint32(low + r * int32((v << 3) & 0xFF)) >> 8;
        const uint32 m = uint32(mid + r * int32((v >> 3) & 0xFC)) >> 8;
        const uint32 h = uint32(high + r * int32((v >> 8) & 0xF8)) >> 8;
        *p = uint16((h >> 3) << 11 | (m >> 2) << 5 | (l >> 3));
    }
}

void _PThickLineEngine24::PrepareColor(int colour)
{
    std::memcpy(m_Colour, &colour, 4);
    std::memcpy(m_Colour + 4, &colour, 4);
    m_bBlend = m_Colour[3] != 0 && m_Colour[3] != 255;
}

void _PThickLineEngine24::DrawScanline(int x, int y, int count, int coverage)
{
    if (count <= 0)
        return;
    byte* p = m_pImage->GetImage() + std::size_t(y) * m_nBytesPerRow + std::size_t(x) * m_nBytesPerPixel;
    // The step may be four bytes: a 32-bit pixel is then written in its first three, and the
    // fourth keeps its value.
    const int32 step = m_nBytesPerPixel;
    if (coverage >= 256 && !m_bBlend) {
        for (; count > 0; --count, p += step) {
            p[0] = m_Colour[0];
            p[1] = m_Colour[1];
            p[2] = m_Colour[2];
        }
        return;
    }
    const int32 k = m_bBlend ? (coverage * m_Colour[3]) >> 8 : coverage;
    const int32 r = 256 - k;
    const int32 c0 = k * m_Colour[0], c1 = k * m_Colour[1], c2 = k * m_Colour[2];
    for (; count > 0; --count, p += step) {
        // Colour 200 over 100 at coverage 64 gives (64 * 200 + 192 * 100) >> 8 = 125.
        p[0] = byte((c0 + r * p[0]) >> 8);
        p[1] = byte((c1 + r * p[1]) >> 8);
        p[2] = byte((c2 + r * p[2]) >> 8);
    }
}

} // namespace pz
