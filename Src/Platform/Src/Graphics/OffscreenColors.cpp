// pz::Offscreen: colour replacement, tints, gradient fills, chequered patterns and scrolling.
#include <Platform/Graphics/Offscreen.h>

#include "OffscreenBlitPrivate.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pz {

namespace offscreen_colors_detail {

namespace obd = offscreen_blit_detail;

using offscreen_blit_detail::EntryOf;

// The value is put together from single bytes, so it needs no alignment and p[0] lands in the low
// bits on any host. Reading just three bytes also keeps the last pixel of a 24-bit row from
// reaching past the row.
inline uint32 Bytes3(const byte* p) { return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16; }
inline uint32 Bytes4(const byte* p) { return Bytes3(p) | uint32(p[3]) << 24; }
inline void Put3(byte* p, uint32 v)
{
    p[0] = byte(v);
    p[1] = byte(v >> 8);
    p[2] = byte(v >> 16);
}
inline void Put4(byte* p, uint32 v)
{
    Put3(p, v);
    p[3] = byte(v >> 24);
}

// A colour value with alpha in the stored order of a true-colour image.
inline uint32 Stored32(uint32 colour, Offscreen::PColorTypes type)
{
    return obd::StoredOrder(colour, type) | (colour & 0xFF000000u);
}

// The largest colour value of an image (no more than top) and the channel in which it was first
// met, scanning rows top down, pixels left to right, channels 0-2; the scan ends after the row
// that reaches top. A row is first reduced to its largest value without branches; only a row
// that raises the maximum is searched again for where that value first stands.
template <class Value, class RowMax>
void FindDominant(const Offscreen& img, int32 top, Value value, RowMax rowMaxOf, int32& maxV, int32& dominant)
{
    // The caller sets maxV to 0 and picks the starting channel. An image whose colour values are
    // all 0 leaves both untouched, so maxV == 0 afterwards means there is nothing to recolour.
    const int32 width = img.GetWidth(), height = img.GetHeight();
    for (int32 r = 0; r < height && maxV < top; ++r) {
        const byte* row = obd::RowAt(img, 0, r);
        const int32 rowMax = rowMaxOf(row);
        // A row that merely equals the maximum is skipped too, which keeps the first place found.
        // With row maxima 40, 90, 90 the second row sets the channel and the third changes
        // nothing.
        if (rowMax <= maxV)
            continue;
        maxV = rowMax;
        for (int32 i = 0, found = 0; i < width && !found; ++i)
            for (int32 k = 0; k < 3 && !found; ++k)
                if (value(row, i, k) == rowMax) {
                    dominant = k;
                    found = 1;
                }
    }
}

// The largest colour byte of a row of width pixels of Step bytes (3, or 4 with alpha last),
// sixteen bytes at a time where the processor has vector registers.
template <int32 Step> int32 RowMaxBytes(const byte* row, int32 width)
{
    const int32 n = width * Step;
    int32 j = 0, m = 0;
#if defined(__SSE2__)
    // Blocks start on a pixel boundary, so the alpha bytes of 32-bit pixels are the top byte of
    // every 32-bit lane.
    const __m128i colourBytes = Step == 4 ? _mm_set1_epi32(0x00FFFFFF) : _mm_set1_epi8(-1);
    __m128i acc = _mm_setzero_si128();
    // With three-byte pixels a block may end in the middle of a pixel; that does no harm, as the
    // position of a byte does not matter to the maximum. For 10 such pixels n is 30: one block
    // takes 16 bytes and the loop below the other 14.
    for (; j + 16 <= n; j += 16)
        acc = _mm_max_epu8(acc, _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j)), colourBytes));
    // Each step folds the upper half of what is left onto the lower half, 8, 4, 2 and then 1 byte
    // apart, until the lowest byte holds the maximum of all sixteen.
    acc = _mm_max_epu8(acc, _mm_srli_si128(acc, 8));
    acc = _mm_max_epu8(acc, _mm_srli_si128(acc, 4));
    acc = _mm_max_epu8(acc, _mm_srli_si128(acc, 2));
    acc = _mm_max_epu8(acc, _mm_srli_si128(acc, 1));
    m = _mm_cvtsi128_si32(acc) & 0xFF;
#endif
    // This takes the tail after the blocks, or the whole row without vector registers. The blocks
    // advance j by 16, a multiple of 4, so j % 4 == 3 still picks out the alpha byte.
    for (; j < n; ++j)
        if (Step == 3 || j % 4 != 3)
            m = std::max(m, int32(row[j]));
    return m;
}

// The recoloured pixel make(v, (v x 1024) / m) for each dominant value v of an image whose
// largest value is m (no pixel holds more, so v is 0..m), so that no pixel costs a division. An
// image of at least 8 pixels per entry has the whole table made first, each factor stepped from
// the last by 1024 / m with the remainder carried; a smaller one (an icon holds few distinct
// values) makes an entry with one division when its value is first met, a check that costs each
// pixel about an eighth of making an entry. A made value never has all 32 bits set, which marks
// an unmade entry.
template <class Make> class TShades {
public:
    // m must be 1 to 255: it is a divisor here and in the look-up, and the table has 256 entries.
    // Callers therefore leave before this point when the largest value is 0. For m = 255 the whole
    // table is made from 2048 pixels upwards.
    TShades(int32 m, int64 pixels, Make make) : m_Max(m), m_Make(make), m_Whole(pixels >= 8 * int64(m + 1))
    {
        if (!m_Whole) {
            std::memset(m_Values, 0xFF, sizeof m_Values);
            return;
        }
        // The remainder makes each f equal to the rounded-down quotient. For m = 3, q is 341 and r
        // is 1, so f runs 0, 341, 682; at v = 3 the remainder reaches 3 and lifts 1023 to 1024.
        // The largest value thus gets exactly 1024, which leaves a channel unchanged after the
        // shift by 10.
        const int32 q = 1024 / m, r = 1024 % m;
        for (int32 v = 0, f = 0, rem = 0; v <= m; ++v) {
            m_Values[v] = m_Make(v, f);
            f += q;
            rem += r;
            if (rem >= m) {
                ++f;
                rem -= m;
            }
        }
    }
    // Calls fn with the look-up that suits the table: fn(lookup), lookup(v) giving the shade.
    template <class Fn> void With(Fn fn)
    {
        // The choice is made once per call and not once per pixel. The two look-ups have different
        // types, so fn must be generic and its pixel loop is built separately for each. Both refer
        // to this object, so a look-up must not outlive it.
        if (m_Whole)
            fn([this](int32 v) { return m_Values[v]; });
        else
            fn([this](int32 v) {
                // The entry is held by reference, so that a shade made here is stored for the next
                // pixel with the same value.
                uint32& e = m_Values[v];
                if (e == kUnmade)
                    e = m_Make(v, (v * 1024) / m_Max);
                return e;
            });
    }

private:
    static constexpr uint32 kUnmade = 0xFFFFFFFFu;
    int32 m_Max;
    Make m_Make;
    bool m_Whole;
    // With a whole table only entries 0 to m_Max are filled; a look-up above m_Max would read an
    // unset entry.
    uint32 m_Values[256];
};
template <class Make> TShades<Make> MakeShades(int32 m, int64 pixels, Make make)
{
    return TShades<Make>(m, pixels, make);
}

inline bool ScrollDepthOk(const Offscreen& img) { return obd::IsWorkerDepth(img.GetColorDepth()); }

const char* const kPatternDepth = "m_Info.ColorDepth==clrDepth64k";

} // namespace offscreen_colors_detail

namespace occ = offscreen_colors_detail;
namespace obd = offscreen_blit_detail;

// ---------------------------------------------------------------------------------------------
// Replacement

bool Offscreen::ReplaceColorBlt(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX,
                                int32 srcY, uint32 oldColor, uint32 newColor)
{
    // The colour types must agree even though each worker converts the two colours for each image
    // separately. A refused transfer gives false, while an area with nothing left in it counts as
    // done and gives true.
    if (!obd::SameColourTypes(*this, source))
        return false;
    if (!obd::ClipTransfer(*this, x, y, srcX, srcY, width, height, source, obd::TransferDepthsFit))
        return false;
    if (width <= 0 || height <= 0)
        return true;
    obd::ByDepth(*this, &Offscreen::ReplaceColorBlt8, &Offscreen::ReplaceColorBlt16, &Offscreen::ReplaceColorBlt24, x,
                 y, width, height, source, srcX, srcY, oldColor, newColor);
    return true;
}

void Offscreen::ReplaceColorBlt8(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX,
                                 int32 srcY, uint32 oldColor, uint32 newColor)
{
    PLock lockDst(*this), lockSrc(source);
    // Both indexes come from this image's colour table, and the source bytes are compared as bare
    // indexes, without a look-up in either table. Other entries that happen to hold the same
    // colour as oldIdx are not replaced.
    const byte oldIdx = byte(GetColorIdx(int32(oldColor), true)), newIdx = byte(GetColorIdx(int32(newColor), true));
    obd::ForRows(*this, x, y, source, srcX, srcY, height, [&](byte* d, const byte* s) {
        for (int32 i = 0; i < width; ++i)
            d[i] = s[i] == oldIdx ? newIdx : s[i];
    });
}

void Offscreen::ReplaceColorBlt16(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX,
                                  int32 srcY, uint32 oldColor, uint32 newColor)
{
    PLock lockDst(*this), lockSrc(source);
    // The old colour is matched against source pixels and the new one is written here, so each is
    // converted with the colour type of its own image. Colours that share one 5-6-5 value cannot
    // be told apart and are replaced together.
    const uint16 oldV = uint16(obd::To565(oldColor, source.GetColorType()));
    const uint16 newV = uint16(obd::To565(newColor, GetColorType()));
    obd::ForRows(*this, x, y, source, srcX, srcY, height, [&](byte* db, const byte* sb) {
        uint16* d = reinterpret_cast<uint16*>(db);
        const uint16* s = reinterpret_cast<const uint16*>(sb);
        for (int32 i = 0; i < width; ++i)
            d[i] = s[i] == oldV ? newV : s[i];
    });
}

void Offscreen::ReplaceColorBlt24(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX,
                                  int32 srcY, uint32 oldColor, uint32 newColor)
{
    PLock lockDst(*this), lockSrc(source);
    const uint32 oldV = occ::Stored32(oldColor, source.GetColorType()), newV = occ::Stored32(newColor, GetColorType());
    const int32 db = obd::BytesPerPixel(*this), sb = obd::BytesPerPixel(source);
    // Between two 32-bit images the alpha byte takes part: a pixel matches only if its alpha
    // equals the top byte of oldColor, and a replaced pixel takes the alpha of newColor. Other
    // pixels are copied with their alpha.
    if (db == 4 && sb == 4) {
        obd::ForRows(*this, x, y, source, srcX, srcY, height, [&](byte* d, const byte* s) {
            for (int32 i = 0; i < width; ++i, d += 4, s += 4) {
                const uint32 v = occ::Bytes4(s);
                occ::Put4(d, v == oldV ? newV : v);
            }
        });
        return;
    }
    // With a three-byte pixel on either side only the colour bytes count. The mask is needed
    // because Bytes3 leaves the top byte 0, so an old value with alpha bits would match nothing.
    // Put3 leaves the alpha byte of a 32-bit destination as it was.
    const uint32 old3 = oldV & 0xFFFFFF;
    obd::ForRows(*this, x, y, source, srcX, srcY, height, [&](byte* d, const byte* s) {
        for (int32 i = 0; i < width; ++i, d += db, s += sb) {
            const uint32 v = occ::Bytes3(s);
            occ::Put3(d, v == old3 ? newV : v);
        }
    });
}

bool Offscreen::ReplaceColor(int32 x, int32 y, int32 width, int32 height, uint32 oldColor, uint32 newColor,
                             bool rgbOnly)
{
    const PColorDepth d = GetColorDepth();
    if (!obd::IsWorkerDepth(d)) {
        offscreen_detail::InvalidValue(obd::kBlitSrc);
        return false;
    }
    // Here a false from AdjustPos is passed on as failure, unlike in CustomPattern, which reports
    // success in that case.
    if (!AdjustPos(x, y, width, height))
        return false;
    if (d == clrDepth256)
        ReplaceColor8(x, y, width, height, oldColor, newColor);
    else if (d == clrDepth64k)
        ReplaceColor16(x, y, width, height, oldColor, newColor);
    else
        ReplaceColor24(x, y, width, height, oldColor, newColor, rgbOnly);
    return true;
}

void Offscreen::ReplaceColor8(int32 x, int32 y, int32 width, int32 height, uint32 oldColor, uint32 newColor)
{
    PLock lock(*this);
    const byte oldIdx = byte(GetColorIdx(int32(oldColor), true)), newIdx = byte(GetColorIdx(int32(newColor), true));
    obd::ForRows(*this, x, y, height, [&](byte* d, int32) {
        for (int32 i = 0; i < width; ++i)
            if (d[i] == oldIdx)
                d[i] = newIdx;
    });
}

void Offscreen::ReplaceColor16(int32 x, int32 y, int32 width, int32 height, uint32 oldColor, uint32 newColor)
{
    PLock lock(*this);
    const uint16 oldV = uint16(obd::To565(oldColor, GetColorType())), newV = uint16(obd::To565(newColor, GetColorType()));
    obd::ForRows(*this, x, y, height, [&](byte* db, int32) {
        uint16* d = reinterpret_cast<uint16*>(db);
        for (int32 i = 0; i < width; ++i)
            if (d[i] == oldV)
                d[i] = newV;
    });
}

void Offscreen::ReplaceColor24(int32 x, int32 y, int32 width, int32 height, uint32 oldColor, uint32 newColor,
                               bool rgbOnly)
{
    PLock lock(*this);
    const uint32 oldV = occ::Stored32(oldColor, GetColorType()), newV = occ::Stored32(newColor, GetColorType());
    const int32 step = obd::BytesPerPixel(*this);
    // All four bytes are compared and written only for 32-bit pixels without rgbOnly. Otherwise a
    // pixel matches whatever its alpha is, and keeps that alpha when its colour changes.
    const bool whole = step == 4 && !rgbOnly;
    obd::ForRows(*this, x, y, height, [&](byte* d, int32) {
        for (int32 i = 0; i < width; ++i, d += step) {
            if (whole) {
                if (occ::Bytes4(d) == oldV)
                    occ::Put4(d, newV);
            } else if (occ::Bytes3(d) == (oldV & 0xFFFFFF)) {
                occ::Put3(d, newV);
            }
        }
    });
}

// Finds the largest colour byte and its channel, then rewrites each pixel as colour scaled by that
// pixel's value in the same channel. With a largest value of 200, a pixel holding 100 gets the
// factor 512, so a colour channel of 240 becomes 120. The pixel's other two channels have no
// influence on the result.
bool Offscreen::ReplaceDominantColor(uint32 colour)
{
    const PColorDepth depth = GetColorDepth();
    if (depth == clrDepth64k) {
        ReplaceDominantColor16(colour);
        return true;
    }
    if (depth != clrDepthRGB && depth != clrDepthRGBA)
        return false;
    PLock lock(*this);
    const int32 step = obd::BytesPerPixel(*this), width = GetWidth(), height = GetHeight();
    int32 maxV = 0, dominant = 0;
    auto value = [step](const byte* row, int32 i, int32 k) { return int32(row[i * step + k]); };
    if (step == 4)
        occ::FindDominant(*this, 255, value, [width](const byte* row) { return occ::RowMaxBytes<4>(row, width); },
                          maxV, dominant);
    else
        occ::FindDominant(*this, 255, value, [width](const byte* row) { return occ::RowMaxBytes<3>(row, width); },
                          maxV, dominant);
    // A black image stays as it is; going on would also divide by zero when the shades are made.
    if (maxV == 0)
        return true;
    const uint32 c = obd::StoredOrder(colour, GetColorType());
    const int32 c0 = int32(c & 0xFF), c1 = int32((c >> 8) & 0xFF), c2 = int32((c >> 16) & 0xFF);
    // A pixel's three colour bytes as one stored word; a 32-bit pixel keeps its alpha byte.
    auto shades = occ::MakeShades(maxV, int64(width) * height, [c0, c1, c2](int32, int32 f) {
        // The bytes are laid out in memory order and copied into the word, so copying the word
        // back into a pixel restores that order on any host. The factor is at most 1024, so no
        // channel exceeds its full value. The zero in byte 3 lets the shade be combined with a
        // kept alpha by a plain OR.
        const byte b[4] = {byte((c0 * f) >> 10), byte((c1 * f) >> 10), byte((c2 * f) >> 10), 0};
        uint32 v;
        std::memcpy(&v, b, 4);
        return v;
    });
    shades.With([&](auto shade) {
        if (step == 4) {
            // The mask is built through memory like the shades, so that it selects the fourth byte
            // of the pixel whatever the byte order of the host.
            const byte alphaBytes[4] = {0, 0, 0, 0xFF};
            uint32 alpha;
            std::memcpy(&alpha, alphaBytes, 4);
            obd::ForRows(*this, 0, 0, height, [&](byte* d, int32) {
                for (int32 i = 0; i < width; ++i, d += 4) {
                    uint32 px;
                    std::memcpy(&px, d, 4);
                    px = (px & alpha) | shade(d[dominant]);
                    std::memcpy(d, &px, 4);
                }
            });
        } else {
            obd::ForRows(*this, 0, 0, height, [&](byte* d, int32) {
                for (int32 i = 0; i < width; ++i, d += 3) {
                    const uint32 v = shade(d[dominant]);
                    // Only three bytes may be written: a fourth would change the first byte of the
                    // next pixel before that pixel is read, or run past the end of the row.
                    std::memcpy(d, &v, 3);
                }
            });
        }
    });
    return true;
}

void Offscreen::ReplaceDominantColor16(uint32 colour)
{
    if (GetColorDepth() != clrDepth64k)
        return;
    PLock lock(*this);
    const int32 width = GetWidth(), height = GetHeight();
    int32 maxV = 0, dominant = 0;
    // 252 is the largest value a widened field reaches.
    auto value = [](const byte* row, int32 i, int32 k) {
        return obd::Field(reinterpret_cast<const uint16*>(row)[i], k);
    };
    occ::FindDominant(*this, 252, value,
                      [&](const byte* row) {
                          int32 m = 0;
                          for (int32 i = 0; i < width; ++i)
                              for (int32 k = 0; k < 3; ++k)
                                  m = std::max(m, value(row, i, k));
                          return m;
                      },
                      maxV, dominant);
    if (maxV == 0)
        return;
    const uint32 c = obd::StoredOrder(colour, GetColorType());
    const int32 c0 = int32(c & 0xFF), c1 = int32((c >> 8) & 0xFF), c2 = int32((c >> 16) & 0xFF);
    // The factors are relative to maxV and not to 255, so a pixel with the largest value gets the
    // full colour, although a widened field stops short of 255.
    auto shades = occ::MakeShades(maxV, int64(width) * height, [c0, c1, c2](int32, int32 f) {
        return uint32(obd::Pack((c0 * f) >> 10, (c1 * f) >> 10, (c2 * f) >> 10));
    });
    shades.With([&](auto shade) {
        obd::ForRows(*this, 0, 0, height, [&](byte* db, int32) {
            uint16* d = reinterpret_cast<uint16*>(db);
            // The dominant field is read from the old pixel before the new one replaces it, which
            // lets the image be recoloured in place.
            for (int32 i = 0; i < width; ++i)
                d[i] = uint16(shade(obd::Field(d[i], dominant)));
        });
    });
}

// ---------------------------------------------------------------------------------------------
// Tints and precision

void Offscreen::ProcessColors24(uint32 colour, float amount)
{
    if ((GetColorDepth() != clrDepthRGB && GetColorDepth() != clrDepthRGBA) || !IsValid())
        return;
    PLock lock(*this);
    const uint32 c = obd::StoredOrder(colour, GetColorType());
    const float a = amount > 0.0f ? (amount < 1.0f ? amount : 1.0f) : 0.0f; // NaN too: 0
    auto round = [](float v) { return int32(v < 0.0f ? v - 0.5f : v + 0.5f); };
    // The division by 3 is folded into the factor, so a pixel costs one multiplication of its
    // channel sum. For amount 0.5, a colour channel of 200 and a sum of 300, k is 10923 and cn
    // 6553600, which gives 150: half of 200 plus half of the mean 100.
    const int32 k = round((1.0f - a) * 65536.0f / 3.0f);
    int32 cn[3];
    for (int32 n = 0; n < 3; ++n)
        cn[n] = round(float((c >> (8 * n)) & 0xFF) * a * 65536.0f);
    const int32 step = obd::BytesPerPixel(*this), width = GetWidth();
    obd::ForRows(*this, 0, 0, GetHeight(), [&](byte* d, int32) {
        for (int32 i = 0; i < width; ++i, d += step) {
            const int32 s = k * (d[0] + d[1] + d[2]);
            for (int32 n = 0; n < 3; ++n) {
                // Adding 0x8000, one half in this scale, rounds to nearest. Neither term can be
                // negative, so only the upper end is limited.
                const int32 v = (cn[n] + s + 0x8000) >> 16;
                d[n] = byte(v > 255 ? 255 : v);
            }
        }
    });
}

bool Offscreen::RGBSimplify(uint32 bits)
{
    if (GetColorDepth() != clrDepthRGB && GetColorDepth() != clrDepthRGBA) {
        offscreen_detail::InvalidValue(obd::kBlitSrc);
        return false;
    }
    PLock lock(*this);
    // Clears the lowest bits of each colour byte: for bits = 3 the mask is 0xF8 and 125 becomes
    // 120. From 8 upwards the mask is 0 and the colours turn black; treating this apart also
    // avoids a shift by the width of the type or more, which is undefined. Alpha is not masked.
    const byte keep = bits >= 8 ? 0 : byte(0xFFu << bits);
    const int32 step = obd::BytesPerPixel(*this), width = GetWidth();
    obd::ForRows(*this, 0, 0, GetHeight(), [&](byte* d, int32) {
        for (int32 i = 0; i < width; ++i, d += step) {
            d[0] &= keep;
            d[1] &= keep;
            d[2] &= keep;
        }
    });
    return true;
}

// ---------------------------------------------------------------------------------------------
// Gradient fills

bool Offscreen::ProgressiveFill(int32 x, int32 y, int32 width, int32 height, int32 startColor, int32 endColor)
{
    // The workers get the area as AdjustPos leaves it, so the gradient runs over those rows and
    // starts with startColor on the first of them.
    if (!AdjustPos(x, y, width, height))
        return false;
    if (!obd::IsWorkerDepth(GetColorDepth())) {
        offscreen_detail::InvalidValue(obd::kBlitSrc);
        return false;
    }
    obd::ByDepth(*this, &Offscreen::ProgressiveFill8, &Offscreen::ProgressiveFill16, &Offscreen::ProgressiveFill24, x,
                 y, width, height, startColor, endColor);
    return true;
}

namespace offscreen_colors_detail {

// Row i of h between two three-channel values (R low): ((h - i) s + i e) / h per channel.
inline uint32 GradientAt(uint32 s, uint32 e, int32 i, int32 h)
{
    // h must not be 0, which the fills ensure by returning early. The end value belongs to row h,
    // one past the last: from 0 to 200 over 4 rows the result is 0, 50, 100, 150.
    uint32 v = 0;
    for (int32 n = 0; n < 24; n += 8) {
        const int32 a = int32((s >> n) & 0xFF), b = int32((e >> n) & 0xFF);
        v |= uint32(((h - i) * a + i * b) / h) << n;
    }
    return v;
}

} // namespace offscreen_colors_detail

void Offscreen::ProgressiveFill8(int32 x, int32 y, int32 width, int32 height, int32 startColor, int32 endColor)
{
    if (height <= 0)
        return;
    PLock lock(*this);
    // The ends are the table entries chosen for the two colours, not the colours themselves. They
    // are mixed in the byte order of the table, so the result goes to NearestIndexOf without a
    // change of channel order.
    const byte* se = occ::EntryOf(*this, GetColorIdx(startColor, true));
    const byte* ee = occ::EntryOf(*this, GetColorIdx(endColor, true));
    const uint32 s = occ::Bytes3(se), e = occ::Bytes3(ee);
    obd::ForRows(*this, x, y, height, [&](byte* d, int32 i) {
        const uint32 v = occ::GradientAt(s, e, i, height);
        const int32 c0 = int32(v & 0xFF), c1 = int32((v >> 8) & 0xFF), c2 = int32((v >> 16) & 0xFF);
        // A row has a single colour, so the search of the table is done once per row and the index
        // is then spread over it.
        std::memset(d, obd::NearestIndexOf(*this, c0, c1, c2), std::size_t(width));
    });
}

void Offscreen::ProgressiveFill16(int32 x, int32 y, int32 width, int32 height, int32 startColor, int32 endColor)
{
    if (height <= 0)
        return;
    PLock lock(*this);
    obd::ForRows(*this, x, y, height, [&](byte* db, int32 i) {
        const uint16 v = uint16(obd::To565(occ::GradientAt(uint32(startColor), uint32(endColor), i, height),
                                           GetColorType()));
        uint16* d = reinterpret_cast<uint16*>(db);
        for (int32 k = 0; k < width; ++k)
            d[k] = v;
    });
}

void Offscreen::ProgressiveFill24(int32 x, int32 y, int32 width, int32 height, int32 startColor, int32 endColor)
{
    if (height <= 0)
        return;
    PLock lock(*this);
    const int32 step = obd::BytesPerPixel(*this);
    obd::ForRows(*this, x, y, height, [&](byte* d, int32 i) {
        // The mixing is done on colour values and the result is put into stored order once per
        // row. Put3 writes colour bytes only, so a 32-bit image keeps its alpha.
        const uint32 v =
            obd::StoredOrder(occ::GradientAt(uint32(startColor), uint32(endColor), i, height), GetColorType());
        for (int32 k = 0; k < width; ++k, d += step)
            occ::Put3(d, v);
    });
}

// ---------------------------------------------------------------------------------------------
// Patterns

bool Offscreen::CheckedPattern(int32 x, int32 y, int32 width, int32 height, int32 colour, int32 phaseX,
                               int32 phaseY, byte* doneMask)
{
    if (!AdjustPos(x, y, width, height))
        return false;
    // The depths use different arguments: 64k images take the phases and doneMask but not colour,
    // true-colour images take colour but neither phases nor doneMask. A 256-colour image gives
    // false without reporting an invalid value.
    switch (GetColorDepth()) {
    case clrDepth256:
        return false;
    case clrDepth64k:
        return CustomPattern(x, y, width, height, true, phaseX, phaseY, doneMask);
    case clrDepthRGB:
    case clrDepthRGBA:
        CheckedPattern24(x, y, width, height, colour, phaseX, phaseY);
        return true;
    default:
        offscreen_detail::InvalidValue(obd::kBlitSrc);
        return false;
    }
}

bool Offscreen::CheckedPattern16(int32 x, int32 y, int32 width, int32 height, int32, int32 phaseX, int32 phaseY,
                                 byte* doneMask)
{
    return CustomPattern(x, y, width, height, true, phaseX, phaseY, doneMask);
}

void Offscreen::CheckedPattern24(int32 x, int32 y, int32 width, int32 height, int32 colour, int32, int32)
{
    if ((GetColorDepth() != clrDepthRGB && GetColorDepth() != clrDepthRGBA) || !AdjustPos(x, y, width, height))
        return;
    PLock lock(*this);
    const int32 step = obd::BytesPerPixel(*this);
    const bool bgr = GetColorType() == ctBGR;
    const uint32 c = obd::StoredOrder(uint32(colour), GetColorType());
    obd::ForRows(*this, x, y, height, [&](byte* d, int32 j) {
        // Parity is taken from image coordinates and not from the corner of the area, so patterns
        // drawn in adjoining areas line up. Only pixels with odd x and odd y take the colour, one
        // in four; the rest turn grey.
        const bool oddRow = ((y + j) & 1) != 0;
        for (int32 i = 0; i < width; ++i, d += step) {
            if (oddRow && ((x + i) & 1) != 0) {
                occ::Put3(d, c);
            } else {
                const int32 r = bgr ? d[2] : d[0], g = d[1], b = bgr ? d[0] : d[2];
                // The weights add up to 100, so the result fits a byte: 200, 100, 50 gives 12450 /
                // 100 = 124. The channels are copied out first because all three bytes are then
                // overwritten.
                const byte grey = byte((30 * r + 59 * g + 11 * b) / 100);
                d[0] = d[1] = d[2] = grey;
            }
            if (step == 4)
                d[3] = 255;
        }
    });
}

bool Offscreen::CustomPattern(int32 x, int32 y, int32 width, int32 height, bool blend, int32 phaseX, int32 phaseY,
                              byte* doneMask)
{
    if (m_Info.ColorDepth != clrDepth64k) {
        // The cells are 5-6-5 values: drawing them into other depths would garble the pixels.
        System::Assert(false, occ::kPatternDepth, PZ_FUNC_NAME, obd::kBlitSrc, __LINE__);
        return false;
    }
    if (!AdjustPos(x, y, width, height))
        return true;
    PLock lock(*this);
    auto phase = [](int32 v) { return v < 0 ? v + 10 : v % 10; };
    const int64 imageWidth = GetWidth();
    obd::ForRows(*this, x, y, height, [&](byte* db, int32 j) {
        uint16* d = reinterpret_cast<uint16*>(db);
        const int32 py = y + j;
        // The pattern repeats every 10 pixels, and positions 0 to 4 of a period form its first
        // half, down as well as across.
        const bool lowY = phase(phaseY + py) < 5;
        for (int32 i = 0; i < width; ++i) {
            const int32 px = x + i;
            // doneMask holds one bit per pixel of the whole image, with no padding between rows,
            // so it needs at least width x height bits. In an image 100 wide, pixel (7, 3) is bit
            // 307: byte 38, bit 3. The 64-bit product keeps large images from overflowing.
            const int64 bit = int64(py) * imageWidth + px;
            if (doneMask && (doneMask[bit >> 3] & (1 << (bit & 7))))
                continue;
            // A pixel is marked when exactly one of its two positions lies in the first half,
            // which gives squares of 5 by 5. With both phases 0, (0, 0) is plain, (5, 0) marked
            // and (5, 5) plain again.
            const bool marked = lowY != (phase(phaseX + px) < 5);
            if (blend) {
                if (marked) {
                    // Mixes the field about half and half with 216, so dark pixels rise and very
                    // light ones drop a little: 0 becomes 108 and 252 becomes 233.
                    auto toGrey = [](int32 c) { return (c * 127 + 216 * 128) >> 8; };
                    const uint32 v = d[i];
                    d[i] = obd::Pack(toGrey(obd::Field(v, 0)), toGrey(obd::Field(v, 1)), toGrey(obd::Field(v, 2)));
                }
            } else {
                d[i] = marked ? 0xDEDB : 0xFFFF;
            }
            // Plain pixels are recorded as well, so a later call with the same mask passes over
            // every pixel handled here, even with another phase. Without this, overlapping areas
            // would be blended twice.
            if (doneMask)
                doneMask[bit >> 3] = byte(doneMask[bit >> 3] | (1 << (bit & 7)));
        }
    });
    return true;
}

// ---------------------------------------------------------------------------------------------
// Scrolling

bool Offscreen::Scroll(int32 dx, int32 dy)
{
    if (!occ::ScrollDepthOk(*this)) {
        offscreen_detail::InvalidValue(obd::kBlitSrc);
        return false;
    }
    const int32 width = GetWidth(), height = GetHeight();
    // A shift by the full width or height, or more, moves nothing and still gives true. The strip
    // uncovered by a smaller shift is not cleared either: it keeps its old pixels until the caller
    // draws there.
    if ((dx == 0 && dy == 0) || dx >= width || -dx >= width || dy >= height || -dy >= height || !IsValid())
        return true;
    PLock lock(*this);
    const int32 step = obd::BytesPerPixel(*this), n = width - (dx < 0 ? -dx : dx);
    // For a width of 10 and dx = 3, n is 7 and columns 0-6 go to 3-9; for dx = -3 columns 3-9 go
    // to 0-6.
    const int32 fromX = dx < 0 ? -dx : 0, toX = dx < 0 ? 0 : dx;
    const int32 rows = height - (dy < 0 ? -dy : dy);
    // Bottom to top when moving down, so that no row is overwritten before it is read.
    for (int32 k = 0; k < rows; ++k) {
        // For a height of 5 and dy = 2, rows 4, 3, 2 are filled from 2, 1, 0 in that order. With
        // dy = 0 each row is its own source, and memmove copes with the overlap.
        const int32 to = dy < 0 ? k : height - 1 - k;
        std::memmove(obd::RowAt(*this, toX, to), obd::RowAt(*this, fromX, to - dy), std::size_t(n) * std::size_t(step));
    }
    return true;
}

bool Offscreen::ScrollLeft(int32 count)
{
    // A negative count is refused rather than taken as a scroll to the right. This also means that
    // the negation below cannot overflow.
    if (count < 0) {
        offscreen_detail::InvalidValue(obd::kBlitSrc);
        return false;
    }
    return Scroll(-count, 0);
}

bool Offscreen::ScrollRight(int32 count)
{
    if (count < 0) {
        offscreen_detail::InvalidValue(obd::kBlitSrc);
        return false;
    }
    return Scroll(count, 0);
}

namespace offscreen_colors_detail {

// Whole rows, padding included, in one overlapping move.
inline bool ScrollRows(Offscreen& img, int32 count, bool up)
{
    if (!ScrollDepthOk(img) || count < 0) {
        offscreen_detail::InvalidValue(obd::kBlitSrc);
        return false;
    }
    const int32 height = img.GetHeight();
    // As in Scroll, a count of the whole height or more leaves the image unchanged and counts as
    // success; it also keeps height - count positive for the size below.
    if (count == 0 || count >= height || !img.IsValid())
        return true;
    Offscreen::PLock lock(img);
    // For 100 rows of 64 bytes and a count of 10, 90 rows or 5760 bytes move. The 10 rows left
    // over at the other end keep their old contents.
    const std::size_t stride = std::size_t(img.GetStride()), bytes = std::size_t(height - count) * stride;
    byte* top = img.GetImage();
    if (up)
        std::memmove(top, top + std::size_t(count) * stride, bytes);
    else
        std::memmove(top + std::size_t(count) * stride, top, bytes);
    return true;
}

} // namespace offscreen_colors_detail

bool Offscreen::ScrollUp(int32 count) { return occ::ScrollRows(*this, count, true); }

bool Offscreen::ScrollDown(int32 count) { return occ::ScrollRows(*this, count, false); }

} // namespace pz
