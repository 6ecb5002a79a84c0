// pz::Offscreen: point samplers, mirrors and the destination clip of transfers.
#include <Platform/Graphics/Offscreen.h>

#include "OffscreenCubic.h"
#include "OffscreenPrivate.h"

#include <cstring>

namespace pz {

namespace offscreen_ops_detail {

using offscreen_cubic_detail::CubicAxis;
using offscreen_cubic_detail::CubicTaps;

const char* const kOpsSrc = "Src/Platform/Src/Graphics/OffscreenOps";

// Weight pairs of a 2 x 2 sample: float, or integers out of 2^bits per axis.
template <class W> struct Weights2 {
    // The x0 and y0 weights belong to the near column and row, x1 and y1 to the far ones. The
    // arguments must come in the order of Quad::p: near, right, below, diagonal.
    W x0, x1, y0, y1;
    W Sum(W a00, W a10, W a01, W a11) const { return (a00 * y0 + a01 * y1) * x0 + (a10 * y0 + a11 * y1) * x1; }
};

// The four samples p00, p10, p01, p11 and their weights. The last column and row have no far
// neighbour: p00's own column and row stand in.
template <class T, class W> struct Quad {
    const T* p[4];
    Weights2<W> w;
    int32 shift; // fraction bits of a fixed-point sum, 0 for float
};

// Offsets are counted in T, so for uint16 data the stride is in words and the step is 1. Only the
// far neighbours are held inside the image: x0 and y0 themselves are not checked and must already
// lie within it.
template <class T>
const T* Corner(const T* data, int32 x0, int32 y0, int32 stride, int32 step, int32 width, int32 height,
                const T* (&p)[4])
{
    // In the last column the offset is 0, so p[1] equals p[0] and the two weights fall on the same
    // sample. The same holds for an image one pixel wide.
    const int64 dx = x0 < width - 1 ? step : 0;
    const int64 dy = y0 < height - 1 ? stride : 0;
    p[0] = data + int64(y0) * stride + int64(x0) * step;
    p[1] = p[0] + dx;
    p[2] = p[0] + dy;
    p[3] = p[0] + dx + dy;
    return p[0];
}

// Splits a float position into a whole cell and a fraction: x = 2.25 gives column 2 with weights
// 0.75 and 0.25. The cast truncates, which equals rounding down only from 0 upwards, so
// coordinates must not be negative.
template <class T>
Quad<T, float> QuadAt(const T* data, float x, float y, int32 stride, int32 step, int32 width, int32 height)
{
    Quad<T, float> q;
    const int32 x0 = int32(x), y0 = int32(y);
    q.w.x1 = x - float(x0);
    q.w.x0 = 1.0f - q.w.x1;
    q.w.y1 = y - float(y0);
    q.w.y0 = 1.0f - q.w.y1;
    q.shift = 0;
    Corner(data, x0, y0, stride, step, width, height, q.p);
    return q;
}

// The fixed-point twin: the low bits of a coordinate are the fraction, the rest the cell. With
// bits = 4, x = 37 is column 2 with x1 = 5 and x0 = 11, so each weight pair adds up to 16.
template <class T>
Quad<T, int32> QuadAt(const T* data, int32 x, int32 y, int32 bits, int32 stride, int32 step, int32 width,
                      int32 height)
{
    Quad<T, int32> q;
    const int32 one = 1 << bits, mask = one - 1;
    q.w.x1 = x & mask;
    q.w.x0 = one - q.w.x1;
    q.w.y1 = y & mask;
    q.w.y0 = one - q.w.y1;
    // Each sample is multiplied by one weight per axis, so the sum carries the fraction bits
    // twice. With 10 bits the largest sum is 255 x 2^20, which still fits a signed 32-bit integer.
    q.shift = 2 * bits;
    Corner(data, x >> bits, y >> bits, stride, step, width, height, q.p);
    return q;
}

// A weighted sum back to an 8-bit channel: float truncated, fixed point shifted (truncating).
inline int32 Channel(float sum, int32) { return int32(sum) & 0xFF; }
// With bits = 4, four samples of 200 sum to 200 x 256 = 51200, and the shift by 8 returns 200.
inline int32 Channel(int32 sum, int32 shift) { return (sum >> shift) & 0xFF; }

template <class T, class W> W ByteSum(const Quad<T, W>& q, int32 i)
{
    return q.w.Sum(W(q.p[0][i]), W(q.p[1][i]), W(q.p[2][i]), W(q.p[3][i]));
}

// What the top byte of a mixed pixel holds: 255, the mixed fourth byte, or the mixed fourth byte
// only when its sum is above zero.
enum AlphaRule { alphaOpaque, alphaMixed, alphaIfPositive };

// Mixes bytes 0 to 2 separately and puts byte i at bit 8 x i, so the result keeps the channel
// order of the image, whether red or blue comes first.
template <class W> uint32 MixTrueColour(const Quad<byte, W>& q, int32 bytesPerPixel, AlphaRule rule)
{
    uint32 v = 0;
    for (int32 i = 0; i < 3; ++i)
        v |= uint32(Channel(ByteSum(q, i), q.shift)) << (8 * i);
    // This return must come before the fourth byte is summed: in a 3-byte pixel, byte 3 already
    // belongs to the next pixel or lies past the row.
    if (bytesPerPixel < 4 || rule == alphaOpaque)
        return v | 0xFF000000u;
    const W a = ByteSum(q, 3);
    // A sum of zero leaves the top byte 0 under both remaining rules.
    if (rule == alphaMixed || a > W(0))
        v |= uint32(Channel(a, q.shift)) << 24;
    return v;
}

// 16-bit fields widened by shifting only; repacked from the top bits of each channel.
struct Layout16 {
    // Channel 0 is the topmost field of the word and channel 2 the lowest colour field; pack takes
    // its arguments in the same order.
    int32 (*widen)(uint32 v, int32 channel);
    uint16 (*pack)(int32 r, int32 g, int32 b);
};

// The low bits stay zero, so 0xFFFF widens to 248, 252, 248 and not to 255. Pack565 drops those
// same bits, so a word that is widened and packed again comes back unchanged.
inline int32 Widen565(uint32 v, int32 c)
{
    return c == 0 ? int32((v >> 8) & 0xF8) : c == 1 ? int32((v >> 3) & 0xFC) : int32((v << 3) & 0xF8);
}
inline uint16 Pack565(int32 r, int32 g, int32 b)
{
    return uint16(((r << 8) & 0xF800) | ((g << 3) & 0x07E0) | ((b & 0xFF) >> 3));
}
// The fields lie at bits 15-11, 10-6 and 5-1. Bit 0 is not a colour bit and is ignored here.
inline int32 Widen5551(uint32 v, int32 c)
{
    return c == 0 ? int32((v >> 8) & 0xF8) : c == 1 ? int32((v >> 3) & 0xF8) : int32((v << 2) & 0xF8);
}
// Bit 0 is left clear, so the caller has to put it back.
inline uint16 Pack5551(int32 r, int32 g, int32 b)
{
    return uint16(((r << 8) & 0xF800) | ((g << 3) & 0x07C0) | ((b >> 2) & 0x3E));
}

// The fields are widened before they are weighted: mixing whole words would let the carry of one
// field run into the next.
template <class W> uint16 Mix16(const Quad<uint16, W>& q, int32 (*widen)(uint32, int32), uint16 (*pack)(int32, int32, int32))
{
    int32 c[3];
    for (int32 i = 0; i < 3; ++i)
        c[i] = Channel(q.w.Sum(W(widen(*q.p[0], i)), W(widen(*q.p[1], i)), W(widen(*q.p[2], i)),
                               W(widen(*q.p[3], i))),
                       q.shift);
    return pack(c[0], c[1], c[2]);
}

// A colour-table entry; an index past a short table reads black rather than stray bytes.
inline const byte* EntryOf(const Offscreen::POffscreenInfo& info, int32 index)
{
    // Static because EntryOf returns a pointer to it, which must outlive the call.
    static const byte kBlackEntry[4] = {0, 0, 0, 0};
    return info.pColorTable && index < info.nColorTableSize ? info.pColorTable + 4 * index : kBlackEntry;
}

// The four colour-table entries of an 8-bit sample, mixed, as the nearest index of the table.
inline int32 Mix8(const Offscreen& image, Quad<byte, float> q, bool swapRB)
{
    // The quad is a copy, so its pointers can be turned from index bytes to table entries while
    // the weights stay. Indexes themselves must not be mixed: halfway between indexes 10 and 20 is
    // entry 15, whose colour need not resemble either.
    for (auto& p : q.p)
        p = EntryOf(image.GetInfo(), *p);
    int32 c[3];
    for (int32 i = 0; i < 3; ++i)
        c[i] = Channel(ByteSum(q, i), 0);
    // GetColorIdx expects red first, while c[] is in the byte order of the table; swapRB therefore
    // belongs to a table whose entries start with blue. The result is -1 when the search table
    // cannot be built.
    return swapRB ? image.GetColorIdx(c[2], c[1], c[0]) : image.GetColorIdx(c[0], c[1], c[2]);
}

// Sums of three channels over the taps; fetch(column, row, channel) reads one sample.
template <class F> void CubicSums(const CubicAxis& cx, const CubicAxis& cy, F fetch, float (&sum)[3])
{
    // Each channel is a sum of 16 samples, each weighted by its row tap times its column tap.
    // Nothing is rounded or limited here; that is left to the callers.
    for (int32 ch = 0; ch < 3; ++ch) {
        float s = 0.0f;
        for (int32 r = 0; r < 4; ++r)
            for (int32 c = 0; c < 4; ++c)
                s += cy.w[r] * cx.w[c] * fetch(cx.at[c], cy.at[r], ch);
        sum[ch] = s;
    }
}

// The cast truncates towards zero, so the half must carry the sign of the value: 2.5 becomes 3 and
// -2.5 becomes -3.
inline int32 RoundHalfAway(float v) { return int32(v < 0.0f ? v - 0.5f : v + 0.5f); }

// One axis of the destination clip; src moves with the near edge (by trunc(shift x scale)).
inline bool ClipAxis(int& pos, int& len, int* src, float scale, bool scaled, int32 limit)
{
    // The near edge is cut first because it shortens len, which the far-edge test then uses. With
    // pos = -3 and len = 10, pos becomes 0, len 7, and an unscaled source moves on by 3.
    if (pos < 0) {
        // Widened to 64 bits so that a large position and length cannot overflow the sum. A span
        // that ends at or before 0 is refused with its values unchanged.
        if (int64(pos) + len <= 0)
            return false;
        len += pos;
        // pos is still negative here, so subtracting moves the source forwards; this has to happen
        // before pos is set to 0. With pos = -3 and scale 1.5 the product -4.5 truncates to -4,
        // and the source moves by 4.
        if (src)
            *src -= scaled ? int(float(pos) * scale) : pos;
        pos = 0;
    }
    // With pos = 95, len = 10 and limit = 100, len becomes 5. The source start stays, since only
    // the far end is cut.
    if (int64(pos) + len > limit) {
        if (pos >= limit)
            return false;
        len = limit - pos;
    }
    return true;
}

} // namespace offscreen_ops_detail

namespace ood = offscreen_ops_detail;

// ---------------------------------------------------------------------------------------------
// Point samplers

int32 Offscreen::BilinearInterpolate8(const byte* data, float x, float y, int32 stride, bool swapRB) const
{
    PLock lock(*this);
    return ood::Mix8(*this, ood::QuadAt(data, x, y, stride, 1, GetWidth(), GetHeight()), swapRB);
}

int32 Offscreen::BicubicInterpolate8(const byte* data, float x, float y, int32 stride, bool swapRB) const
{
    PLock lock(*this);
    float s[3];
    // The taps are blended as table colours, not as indexes, and the blended colour is then looked
    // up again as an index.
    ood::CubicSums(ood::CubicTaps(x, GetWidth()), ood::CubicTaps(y, GetHeight()),
                   [&](int32 c, int32 r, int32 ch) { return float(ood::EntryOf(m_Info, data[int64(r) * stride + c])[ch]); },
                   s);
    const int32 c0 = int32(s[0]) & 0xFF, c1 = int32(s[1]) & 0xFF, c2 = int32(s[2]) & 0xFF;
    return swapRB ? GetColorIdx(c2, c1, c0) : GetColorIdx(c0, c1, c2);
}

uint16 Offscreen::BilinearInterpolate16(const uint16* data, float x, float y, int32 stride) const
{
    PLock lock(*this);
    return ood::Mix16(ood::QuadAt(data, x, y, stride, 1, GetWidth(), GetHeight()), ood::Widen565, ood::Pack565);
}

uint16 Offscreen::BicubicInterpolate16(const uint16* data, float x, float y, int32 stride) const
{
    PLock lock(*this);
    float s[3];
    ood::CubicSums(ood::CubicTaps(x, GetWidth()), ood::CubicTaps(y, GetHeight()),
                   [&](int32 c, int32 r, int32 ch) { return float(ood::Widen565(data[int64(r) * stride + c], ch)); },
                   s);
    // The sums are truncated here, whereas BicubicInterpolate24 rounds them. Pack565 masks each
    // channel to its field.
    return ood::Pack565(int32(s[0]), int32(s[1]), int32(s[2]));
}

uint32 Offscreen::BilinearInterpolate24(const byte* data, float x, float y, int32 stride, int32 bytesPerPixel,
                                        bool withAlpha) const
{
    PLock lock(*this);
    return ood::MixTrueColour(ood::QuadAt(data, x, y, stride, bytesPerPixel, GetWidth(), GetHeight()),
                              bytesPerPixel, withAlpha ? ood::alphaIfPositive : ood::alphaOpaque);
}

uint32 Offscreen::BicubicInterpolate24(const byte* data, float x, float y, int32 stride, int32 bytesPerPixel) const
{
    PLock lock(*this);
    float s[3];
    ood::CubicSums(ood::CubicTaps(x, GetWidth()), ood::CubicTaps(y, GetHeight()),
                   [&](int32 c, int32 r, int32 ch) {
                       return float(data[int64(r) * stride + int64(c) * bytesPerPixel + ch]);
                   },
                   s);
    // The result is opaque even for 4-byte pixels: their fourth byte is not sampled.
    uint32 v = 0xFF000000u;
    for (int32 i = 0; i < 3; ++i)
        v |= uint32(ood::RoundHalfAway(s[i]) & 0xFF) << (8 * i);
    return v;
}

uint32 Offscreen::BilinearInterpolate32(const byte* data, float x, float y, int32 stride, int32 bytesPerPixel) const
{
    PLock lock(*this);
    return ood::MixTrueColour(ood::QuadAt(data, x, y, stride, bytesPerPixel, GetWidth(), GetHeight()),
                              bytesPerPixel, ood::alphaMixed);
}

// Coordinates carry 10 fraction bits: x = 1536 is column 1 and a half.
uint32 Offscreen::BilinearInterpolateEx24(const byte* data, int x, int y, int32 stride, int32 bytesPerPixel,
                                          bool withAlpha) const
{
    PLock lock(*this);
    return ood::MixTrueColour(ood::QuadAt(data, x, y, 10, stride, bytesPerPixel, GetWidth(), GetHeight()),
                              bytesPerPixel, withAlpha ? ood::alphaIfPositive : ood::alphaOpaque);
}

// Here coordinates carry 4 fraction bits, and only the argument type separates this overload from
// the float one: an int 24 means column 1.5, a float 24 means column 24.
uint32 Offscreen::BilinearInterpolate32(const byte* data, int x, int y, int32 stride, int32 bytesPerPixel) const
{
    PLock lock(*this);
    return ood::MixTrueColour(ood::QuadAt(data, x, y, 4, stride, bytesPerPixel, GetWidth(), GetHeight()),
                              bytesPerPixel, ood::alphaMixed);
}

uint32 Offscreen::BilinearInterpolate24(const byte* data, int x, int y, int32 stride, int32 bytesPerPixel) const
{
    PLock lock(*this);
    return ood::MixTrueColour(ood::QuadAt(data, x, y, 4, stride, bytesPerPixel, GetWidth(), GetHeight()),
                              bytesPerPixel, ood::alphaOpaque);
}

uint16 Offscreen::BilinearInterpolate16(const uint16* data, int x, int y, int32 stride) const
{
    // Unlike the float samplers, this one takes no lock: for a system image the caller must
    // already hold it.
    PZ_ASSERT(!IsSysOffscreen() || IsLocked());
    return ood::Mix16(ood::QuadAt(data, x, y, 4, stride, 1, GetWidth(), GetHeight()), ood::Widen565, ood::Pack565);
}

uint16 Offscreen::BilinearInterpolate16Ex(const uint16* data, int x, int y, int32 stride) const
{
    PZ_ASSERT(!IsSysOffscreen() || IsLocked());
    return ood::Mix16(ood::QuadAt(data, x, y, 10, stride, 1, GetWidth(), GetHeight()), ood::Widen565,
                      ood::Pack565);
}

uint16 Offscreen::BilinearInterpolate5551(const uint16* data, int x, int y, int32 stride) const
{
    PZ_ASSERT(!IsSysOffscreen() || IsLocked());
    const auto q = ood::QuadAt(data, x, y, 4, stride, 1, GetWidth(), GetHeight());
    // The lowest bit is a flag that cannot be blended, so it is taken from the near sample p00
    // alone.
    return uint16(ood::Mix16(q, ood::Widen5551, ood::Pack5551) | (*q.p[0] & 1));
}

// ---------------------------------------------------------------------------------------------
// Mirrors

bool Offscreen::FlipHorizontal()
{
    // Pixels narrower than a byte share bytes and cannot be swapped bytewise, so those depths are
    // refused like an invalid image.
    if (m_Info.ColorDepth < clrDepth256 || !IsValid()) {
        offscreen_detail::InvalidValue(ood::kOpsSrc);
        return false;
    }
    PLock lock(*this);
    const int32 width = GetWidth(), step = int32(m_Info.ColorDepth) / 8;
    if (width < 2)
        return true;
    byte* row = GetImage();
    // Only the pixels are swapped, so row padding stays at the end. In a row of 5, columns 0 and 4
    // and columns 1 and 3 change places; the middle one stays.
    for (int32 y = 0; y < GetHeight(); ++y, row += GetStride())
        for (int32 i = 0; i < width / 2; ++i) {
            byte* a = row + int64(i) * step;
            byte* b = row + int64(width - 1 - i) * step;
            for (int32 k = 0; k < step; ++k)
                std::swap(a[k], b[k]);
        }
    return true;
}

// Whole rows are exchanged, padding included, so any colour depth works. A buffer passed in must
// hold at least one stride of bytes and stays the caller's.
bool Offscreen::FlipVertical(byte* rowBuffer)
{
    if (!IsValid()) {
        offscreen_detail::InvalidValue(ood::kOpsSrc);
        return false;
    }
    PLock lock(*this);
    const int32 stride = GetStride();
    byte* scratch = rowBuffer;
    // A single row needs no exchange, so nothing is allocated for it. A failed allocation returns
    // before any row has moved.
    if (!scratch && GetHeight() > 1) {
        scratch = static_cast<byte*>(offscreen_detail::HeapResize(nullptr, static_cast<unsigned long>(stride)));
        if (!scratch)
            return false;
    }
    byte* top = GetImage();
    byte* bottom = top + int64(GetHeight() - 1) * stride;
    // The pointers close in from both ends; with an odd height they meet on the middle row, which
    // stays.
    for (; bottom > top; top += stride, bottom -= stride) {
        std::memcpy(scratch, bottom, std::size_t(stride));
        std::memcpy(bottom, top, std::size_t(stride));
        std::memcpy(top, scratch, std::size_t(stride));
    }
    // Frees only the block allocated above, never the caller's buffer.
    if (scratch != rowBuffer)
        HeapFree(scratch);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Destination clipping

bool Offscreen::AdjustPos(int& x, int& y, int& w, int& h) const
{
    // The x axis is clipped first, so when y then fails, x and w may already have changed. The
    // values are meant for use only after true.
    return ood::ClipAxis(x, w, nullptr, 1.0f, false, GetWidth()) &&
           ood::ClipAxis(y, h, nullptr, 1.0f, false, GetHeight());
}

bool Offscreen::AdjustPos(int& x, int& y, int& srcX, int& srcY, int& w, int& h) const
{
    return ood::ClipAxis(x, w, &srcX, 1.0f, false, GetWidth()) &&
           ood::ClipAxis(y, h, &srcY, 1.0f, false, GetHeight());
}

// The scales are source pixels per destination pixel. Positions and sizes are in destination
// pixels, and only the source start is scaled.
bool Offscreen::AdjustPos(int& x, int& y, int& srcX, int& srcY, int& w, int& h, float scaleX, float scaleY) const
{
    return ood::ClipAxis(x, w, &srcX, scaleX, true, GetWidth()) &&
           ood::ClipAxis(y, h, &srcY, scaleY, true, GetHeight());
}

} // namespace pz
