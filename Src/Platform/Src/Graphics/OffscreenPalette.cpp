// Nearest colour-table indexes of 8-bit images through a 32 x 32 x 32 search table, and the
// colour helpers (percentage interpolation, RGB <-> HSV).
#include <Platform/Graphics/Offscreen.h>
#include "OffscreenPrivate.h"
#include <Platform/Utils/System.h>

#include <algorithm>
#include <cmath>

namespace pz {

namespace offscreen_palette_detail {

// Weights of the entry's byte positions 0, 1, 2 (blue, green, red of a ctBGR table). The largest
// distance, 1000 x 255^2, fits 32 bits.
inline int32 Distance(const byte* e, int32 c0, int32 c1, int32 c2)
{
    // The three values must come in the byte order of the table. Entry 10, 20, 30 against 12, 20,
    // 29 gives 114 x 4 + 0 + 299 x 1 = 755.
    const int32 d0 = e[0] - c0, d1 = e[1] - c1, d2 = e[2] - c2;
    return 114 * d0 * d0 + 587 * d1 * d1 + 299 * d2 * d2;
}

// Repeats the top bits at the bottom so that 5-bit levels span the full range: 0 stays 0, 16
// becomes 132 and 31 becomes 255.
inline int32 Widen5(int32 level)
{
    return (level << 3) + (level >> 2);
}

inline int32 Clamp8(int32 v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Clamping keeps the result within 0 to 32767 for any input. Red 255, green 128, blue 0 gives 0 +
// 16 x 32 + 31 = 543. The layout must match the one CreateSearchColorTable fills.
inline int32 Cell(int32 r, int32 g, int32 b)
{
    return (Clamp8(b) >> 3) * 1024 + (Clamp8(g) >> 3) * 32 + (Clamp8(r) >> 3);
}

} // namespace offscreen_palette_detail

// Takes the channels in the table's byte order, not as red, green, blue. Without a table, or with
// a single entry, the answer is 0.
int32 Offscreen::NearestIndex(int32 c0, int32 c1, int32 c2) const
{
    namespace pd = offscreen_palette_detail;
    const byte* table = m_Info.pColorTable;
    const int32 n = m_Info.nColorTableSize;
    if (!table || n <= 1)
        return 0;
    int32 best = 0, bestDistance = pd::Distance(table, c0, c1, c2);
    // Unrolled by four; strictly smaller only, so ties keep the lowest index.
    int32 i = 1;
    // Entry 0 is the starting best, so blocks begin at 1. With 256 entries they cover 1 to 252,
    // and the loop below takes the last three.
    for (; i + 3 < n; i += 4) {
        const byte* e = table + 4 * i;
        const int32 a = pd::Distance(e, c0, c1, c2), b = pd::Distance(e + 4, c0, c1, c2);
        const int32 c = pd::Distance(e + 8, c0, c1, c2), d = pd::Distance(e + 12, c0, c1, c2);
        if (a < bestDistance) {
            bestDistance = a;
            best = i;
        }
        if (b < bestDistance) {
            bestDistance = b;
            best = i + 1;
        }
        if (c < bestDistance) {
            bestDistance = c;
            best = i + 2;
        }
        if (d < bestDistance) {
            bestDistance = d;
            best = i + 3;
        }
    }
    for (; i < n; ++i) {
        const int32 a = pd::Distance(table + 4 * i, c0, c1, c2);
        if (a < bestDistance) {
            bestDistance = a;
            best = i;
        }
    }
    return best;
}

bool Offscreen::CreateSearchColorTable()
{
    namespace pd = offscreen_palette_detail;
    PZ_ASSERT(m_Info.nColorTableSize == 256);
    // Resizes the present block if there is one, so the call also rebuilds the table after the
    // colours have changed. SearchTableIndex builds only when there is no table, so changed
    // colours need this call or a release.
    int32* cells = static_cast<int32*>(offscreen_detail::HeapResize(m_Info.pSearchTable, 32768ul * sizeof(int32)));
    if (!cells) {
        // A failed resize leaves the old block allocated; it is released here so that no outdated
        // table stays in use.
        m_Info.ReleaseSearchTable();
        return false;
    }
    m_Info.pSearchTable = cells;
    // The cell layout is the same for both colour types, with blue outermost. Only the order in
    // which the channels go to NearestIndex follows the table.
    const bool bgr = GetColorType() == ctBGR;
    for (int32 i = 0; i < 32; ++i)         // blue
        for (int32 j = 0; j < 32; ++j)     // green
            for (int32 k = 0; k < 32; ++k) // red
                cells[i * 1024 + j * 32 + k] =
                    bgr ? NearestIndex(pd::Widen5(i), pd::Widen5(j), pd::Widen5(k))
                        : NearestIndex(pd::Widen5(k), pd::Widen5(j), pd::Widen5(i));
    return true;
}

int32 Offscreen::FindColorIdx(RGBAColor colour) const
{
    PZ_ASSERT(m_Info.nColorTableSize == 256);
    return NearestIndex(colour.r, colour.g, colour.b);
}

// Built on first use; -1 when there is no memory for it. Colours that share the top five bits of
// each channel share a cell, so the answer may differ from a full NearestIndex scan.
int32 Offscreen::SearchTableIndex(int32 r, int32 g, int32 b) const
{
    // The table is a cache of the description: building it does not change the image.
    if (!m_Info.pSearchTable && !const_cast<Offscreen*>(this)->CreateSearchColorTable())
        return -1;
    return m_Info.pSearchTable[offscreen_palette_detail::Cell(r, g, b)];
}

int32 Offscreen::GetColorIdx(int32 r, int32 g, int32 b) const
{
    PZ_ASSERT(m_Info.nColorTableSize == 256);
    return SearchTableIndex(r, g, b);
}

// The colour is packed with red in the lowest byte. With exact set, an identical entry is looked
// for first; if there is none, the search table gives a near one.
int32 Offscreen::GetColorIdx(int32 colour, bool exact) const
{
    PZ_ASSERT(m_Info.nColorTableSize == 256);
    const uint32 v = uint32(colour);
    const byte r = byte(v), g = byte(v >> 8), b = byte(v >> 16);
    const byte* table = m_Info.pColorTable;
    const int32 n = m_Info.nColorTableSize;
    if (exact && table && n > 0) {
        // In the table's byte order.
        const byte c0 = GetColorType() == ctBGR ? b : r, c2 = GetColorType() == ctBGR ? r : b;
        auto same = [&](int32 i) {
            const byte* e = table + 4 * i;
            return e[0] == c0 && e[1] == g && e[2] == c2;
        };
        // Black and white are usually the first and last entries: those two are tried first.
        if (same(0))
            return 0;
        // Because the last entry is tried before the middle ones, a colour stored both there and
        // in the middle yields n - 1, not the lower index.
        if (same(n - 1))
            return n - 1;
        for (int32 i = 1; i < n - 1; ++i)
            if (same(i))
                return i;
    }
    return SearchTableIndex(r, g, b);
}

RGBAColor Offscreen::GetColor(int32 r, int32 g, int32 b) const
{
    PZ_ASSERT(m_Info.nColorTableSize == 256);
    const int32 index = SearchTableIndex(r, g, b);
    // If the search table could not be built, entry 0 stands in.
    return RGBAColor(GetColor(index < 0 ? 0 : index));
}

// Percent 0 gives colour1 and 100 the channels of colour2; the top byte is always colour1's.
// Signed 64-bit arithmetic lets a channel fall: from 200 to 101 at 50 percent, -4950 / 100
// truncates to -49, giving 151.
uint32 Offscreen::InterpolateColors24(uint32 colour1, uint32 colour2, uint32 percent)
{
    const int64 p = int64(percent);
    uint32 out = colour1 & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int64 c1 = int64(colour1 >> shift & 0xFF), c2 = int64(colour2 >> shift & 0xFF);
        out |= (uint32(c1 + p * (c2 - c1) / 100) & 0xFF) << shift;
    }
    return out;
}

// Hue is in degrees, saturation from 0 to 1, and value stays on the 0 to 255 scale.
Offscreen::Hsv Offscreen::Rgb2Hsv(uint32 colour)
{
    const float r = float(colour & 0xFF), g = float(colour >> 8 & 0xFF), b = float(colour >> 16 & 0xFF);
    const float max = std::max({r, g, b}), min = std::min({r, g, b}), delta = max - min;
    Hsv out{0.0f, 0.0f, max};
    // Greys have no hue, and leaving here avoids dividing by zero below. Black leaves here too, so
    // max is above 0 from here on.
    if (delta == 0.0f)
        return out;
    out.fSaturation = delta / max;
    float h;
    if (r >= max)
        h = (g - b) / delta;
    else if (g >= max)
        h = (b - r) / delta + 2.0f;
    else
        h = (r - g) / delta + 4.0f;
    // For 200, 50, 100 the delta is 150 and h = -50 / 150, so the hue is -20 and wraps to 340; the
    // saturation is 0.75.
    out.fHue = 60.0f * h;
    if (out.fHue < 0.0f)
        out.fHue += 360.0f;
    return out;
}

uint32 Offscreen::Hsv2Rgb(const Hsv& hsv)
{
    const float s = hsv.fSaturation, v = hsv.fValue;
    // Any hue from 360 up counts as 0, not as its remainder: a full turn is red, and sector 6
    // would otherwise fall into the default case.
    const float hue = hsv.fHue >= 360.0f ? 0.0f : hsv.fHue;
    const float c = hue / 60.0f;
    const int32 sector = int32(c);
    const float f = c - float(sector);
    // Hue 340, saturation 0.75 and value 200 give sector 5 and f = 0.667, so p = 50 and q = 100.
    // The default case then returns 200, 50, 100, the colour traced in Rgb2Hsv.
    const float p = (1.0f - s) * v, q = (1.0f - s * f) * v, t = (1.0f - s * (1.0f - f)) * v;
    float rgb[3];
    switch (sector) {
    case 0:
        rgb[0] = v, rgb[1] = t, rgb[2] = p;
        break;
    case 1:
        rgb[0] = q, rgb[1] = v, rgb[2] = p;
        break;
    case 2:
        rgb[0] = p, rgb[1] = v, rgb[2] = t;
        break;
    case 3:
        rgb[0] = p, rgb[1] = q, rgb[2] = v;
        break;
    case 4:
        rgb[0] = t, rgb[1] = p, rgb[2] = v;
        break;
    default:
        rgb[0] = v, rgb[1] = p, rgb[2] = q;
        break;
    }
    uint32 out = 0xFF000000u;
    // Rounded, not truncated, so that a float result just below a whole number, such as 99.9999,
    // does not lose a level.
    for (int i = 0; i < 3; ++i)
        out |= (uint32(int32(std::lround(rgb[i]))) & 0xFF) << (8 * i);
    return out;
}

} // namespace pz
