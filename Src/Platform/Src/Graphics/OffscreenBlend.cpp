// pz::Offscreen: blending with a constant opacity, through a source's alpha, in vertical
// gradients, and the alpha-channel adjustments and transparent colour.
#include <Platform/Graphics/Offscreen.h>

#include "OffscreenBlitPrivate.h"

#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace pz {

namespace offscreen_blend_detail {

namespace obd = offscreen_blit_detail;

using offscreen_blit_detail::EntryOf;
using offscreen_blit_detail::NearestIndexOf;

// The nearest-index search needs its table; one probe per call builds it (or finds it missing).
inline bool HasSearchTable(const Offscreen& image) { return image.GetColorIdx(0, 0, 0) >= 0; }

// SB and DB are the bytes per source and destination pixel. Three bytes are mixed in either case,
// so the fourth byte of a 32-bit destination stays as it was. The key is compared with three
// bytes, so its top byte must be 0 for a pixel to match.
template <int SB, int DB, bool Keyed> void BlendRow24(byte* d, const byte* s, int32 n, int32 w, uint32 key)
{
    for (int32 i = 0; i < n; ++i, d += DB, s += SB) {
        if (Keyed && (uint32(s[0]) | uint32(s[1]) << 8 | uint32(s[2]) << 16) == key)
            continue;
        d[0] = byte(obd::Mix(s[0], d[0], w));
        d[1] = byte(obd::Mix(s[1], d[1], w));
        d[2] = byte(obd::Mix(s[2], d[2], w));
    }
}

template <int SB, int DB>
void BlendRows24(Offscreen& dst, int32 x, int32 y, int32 n, int32 h, const Offscreen& src, int32 sx, int32 sy, int32 w,
                 bool keyed, uint32 key)
{
    // Picks the keyed or plain loop once for the whole area, so that rows without a key carry no
    // test for each pixel.
    auto row = keyed ? BlendRow24<SB, DB, true> : BlendRow24<SB, DB, false>;
    obd::ForRows(dst, x, y, src, sx, sy, h, [&](byte* d, const byte* s) { row(d, s, n, w, key); });
}

// Mixes a 16-bit pixel with a colour whose channels are on the 8-bit scale, c0 belonging to the
// lowest field. The fields of v are widened, mixed and packed again.
inline uint16 Mix565(uint32 v, int32 c0, int32 c1, int32 c2, int32 w)
{
    return obd::Pack(obd::Mix(c0, obd::Field(v, 0), w), obd::Mix(c1, obd::Field(v, 1), w),
                     obd::Mix(c2, obd::Field(v, 2), w));
}

// 32 over 32, two channels a multiply: (d x (256 - k) + s x k) stays below 65536 in each 16-bit
// lane, so the lanes never carry into each other and the result equals the per-byte form.
inline void AlphaRow32(byte* d, const byte* s, int32 n, int32 W)
{
    // Shared by both loops: the vector part stops at the last full group of four and the plain
    // loop finishes the row from there, or does all of it without SSE2. Both need W in the range 0
    // to 256, or 256 - k would go below 0.
    int32 i = 0;
#ifdef __SSE2__
    // Four pixels at a time in 16-bit lanes: every product and sum stays below 65536, and a
    // weight of 0 leaves a pixel as it was, so the lanes give the per-byte results exactly.
    const __m128i zero = _mm_setzero_si128(), w = _mm_set1_epi16(short(W)), full = _mm_set1_epi16(256);
    // Selects lanes 3 and 7, the alpha of the two pixels in a widened register.
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    auto mix = [&](__m128i dv, __m128i sv) {
        // Copies each pixel's alpha lane over all four of its lanes, so that one multiply weights
        // the whole pixel.
        __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sv, 0xFF), 0xFF);
        // The product is at most 255 x 256 = 65280, which fits an unsigned lane; the shift must be
        // the logical one, as the top bit can be set.
        const __m128i k = _mm_srli_epi16(_mm_mullo_epi16(a, w), 8);
        const __m128i r = _mm_sub_epi16(full, k);
        __m128i out = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(dv, r), _mm_mullo_epi16(sv, k)), 8);
        // Marks alpha lanes whose destination alpha is 0. There the weight itself becomes the new
        // alpha, the same rule as in the plain loop.
        const __m128i transparent = _mm_and_si128(_mm_cmpeq_epi16(dv, zero), alphaLanes);
        return _mm_or_si128(_mm_andnot_si128(transparent, out), _mm_and_si128(transparent, k));
    };
    // Needs four whole pixels on both sides, since it loads and stores 16 bytes. The unaligned
    // forms are used because a row can start at any pixel.
    for (; i + 4 <= n; i += 4, d += 16, s += 16) {
        const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        const __m128i lo = mix(_mm_unpacklo_epi8(dp, zero), _mm_unpacklo_epi8(sp, zero));
        const __m128i hi = mix(_mm_unpackhi_epi8(dp, zero), _mm_unpackhi_epi8(sp, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i, d += 4, s += 4) {
        uint32 sp, dp;
        std::memcpy(&sp, s, 4);
        // The top byte is the alpha, as byte 3 of a pixel loaded on a little-endian machine.
        // Opaque source at full weight gives (256 x 255) >> 8 = 255, not 256, so a trace of the
        // destination remains: 200 over 100 gives (100 + 200 x 255) >> 8 = 199.
        const uint32 k = (uint32(W) * (sp >> 24)) >> 8;
        if (k == 0)
            continue;
        std::memcpy(&dp, d, 4);
        const uint32 r = 256 - k;
        const uint32 lo = (((dp & 0x00FF00FFu) * r + (sp & 0x00FF00FFu) * k) >> 8) & 0x00FF00FFu;
        // Bytes 1 and 3 were shifted down for the multiply; the products lie 8 bits higher, which
        // is their final place, so no shift back is needed.
        uint32 hi = (((dp >> 8) & 0x00FF00FFu) * r + ((sp >> 8) & 0x00FF00FFu) * k) & 0xFF00FF00u;
        // A transparent destination takes the weight as its alpha.
        if ((dp >> 24) == 0)
            hi = (hi & 0x0000FF00u) | (k << 24);
        const uint32 out = lo | hi;
        std::memcpy(d, &out, 4);
    }
}

// 32 over 5-6-5: source bytes cut to the fields' precision, mixed with the widened fields.
inline void AlphaRow16(uint16* d, const byte* s, int32 n, int32 W)
{
    // Counts pixels for both loops. The vector loop indexes d with it but advances s itself, so
    // the plain loop can go on from the same state.
    int32 i = 0;
#ifdef __SSE2__
    // Eight pixels at a time, one channel per register; as in the 32-bit rows the lanes hold
    // every product exactly and a weight of 0 gives the pixel back unchanged.
    const __m128i w = _mm_set1_epi16(short(W)), full = _mm_set1_epi16(256), byteMask = _mm_set1_epi32(0xFF);
    // Cut a byte to the 5 or 6 top bits a field can hold, so that source and destination are mixed
    // at the same precision.
    const __m128i m5 = _mm_set1_epi16(0xF8), m6 = _mm_set1_epi16(0xFC);
    // Gathers one byte of each of eight pixels into 16-bit lanes. The mask leaves values up to
    // 255, so the signed saturation of the pack never takes effect.
    auto plane = [&](__m128i a, __m128i b, int shift) {
        return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(a, shift), byteMask),
                               _mm_and_si128(_mm_srli_epi32(b, shift), byteMask));
    };
    for (; i + 8 <= n; i += 8, s += 32) {
        const __m128i sa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i sb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i k = _mm_srli_epi16(_mm_mullo_epi16(plane(sa, sb, 24), w), 8);
        const __m128i r = _mm_sub_epi16(full, k);
        auto mix = [&](__m128i src, __m128i dst) {
            return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(src, k), _mm_mullo_epi16(dst, r)), 8);
        };
        // Shifting left by 3 moves the low field to the top of a byte; the next two lines do the
        // same for the middle and high fields. A pixel of 0xFC02 yields 0x10, 0x80 and 0xF8.
        const __m128i c0 = mix(_mm_and_si128(plane(sa, sb, 0), m5), _mm_and_si128(_mm_slli_epi16(v, 3), m5));
        const __m128i c1 = mix(_mm_and_si128(plane(sa, sb, 8), m6), _mm_and_si128(_mm_srli_epi16(v, 3), m6));
        const __m128i c2 = mix(_mm_and_si128(plane(sa, sb, 16), m5), _mm_and_si128(_mm_srli_epi16(v, 8), m5));
        // Reverses the widening: each channel is shifted to its field, and the masks drop the low
        // bits that the mix may have produced.
        const __m128i out = _mm_or_si128(
            _mm_or_si128(_mm_and_si128(_mm_slli_epi16(c2, 8), _mm_set1_epi16(short(0xF800))),
                         _mm_and_si128(_mm_slli_epi16(c1, 3), _mm_set1_epi16(0x07E0))),
            _mm_srli_epi16(c0, 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
    }
#endif
    for (; i < n; ++i, s += 4) {
        const int32 k = (W * s[3]) >> 8;
        // Leaving the pixel alone at weight 0 matches what the vector loop stores for it.
        if (k != 0)
            d[i] = Mix565(d[i], s[0] & 0xF8, s[1] & 0xFC, s[2] & 0xF8, k);
    }
}

template <int DB> void AlphaRow24(byte* d, const byte* s, int32 n, int32 W)
{
    for (int32 i = 0; i < n; ++i, d += DB, s += 4) {
        // The source's own alpha scales the overall weight: alpha 128 at W = 128 gives 16384 >> 8
        // = 64, a quarter of the source.
        const int32 a = s[3], k = (W * a) >> 8;
        if (k == 0)
            continue;
        const int32 r = 256 - k;
        d[0] = byte((d[0] * r + s[0] * k) >> 8);
        d[1] = byte((d[1] * r + s[1] * k) >> 8);
        d[2] = byte((d[2] * r + s[2] * k) >> 8);
        if (DB == 4)
            d[3] = byte(d[3] == 0 ? k : (d[3] * r + a * k) >> 8);
    }
}

// The text of the range tests in BlendBlt and ProgressiveBlend, handed to System::Assert; it has
// to be kept in step with them.
const char* const kAlphaRange = "Alpha >= 0 && Alpha <= 1";
const char* const kProgressiveRange = "startAlpha >= 0 && startAlpha <= 1.1 && endAlpha >= 0 && endAlpha <= 1.1";

} // namespace offscreen_blend_detail

namespace obl = offscreen_blend_detail;
namespace obd = offscreen_blit_detail;

// ---------------------------------------------------------------------------------------------
// Constant opacity

bool Offscreen::BlendBlt(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX,
                         int32 srcY, float Alpha, PRasterOps op)
{
    // Written as a negated range so that a NaN, for which each comparison is false, is reported
    // too.
    if (!(Alpha >= 0.0f && Alpha <= 1.0f))
        System::Assert(false, obl::kAlphaRange, PZ_FUNC_NAME, obd::kBlitSrc, __LINE__);
    // The workers mix bytes by position without reordering channels, so both images must store
    // them alike.
    if (!obd::SameColourTypes(*this, source))
        return false;
    if (!obd::ClipTransfer(*this, x, y, srcX, srcY, width, height, source, obd::TransferDepthsFit))
        return false;
    // An area that is clipped away entirely counts as success. The test follows ClipTransfer,
    // which settles the final size.
    if (width <= 0 || height <= 0)
        return true;
    // The worker follows this image's depth; the three must keep the same signature to be passed
    // together.
    obd::ByDepth(*this, &Offscreen::BlendBlt8, &Offscreen::BlendBlt16, &Offscreen::BlendBlt24, x, y, width, height,
                 source, srcX, srcY, Alpha, op);
    return true;
}

void Offscreen::BlendBlt8(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX,
                          int32 srcY, float Alpha, PRasterOps op)
{
    // Another raster operation, or an image without a search table, leaves the pixels untouched.
    if ((op != ropCopy && op != ropTransparent) || !obl::HasSearchTable(*this))
        return;
    PLock lockDst(*this), lockSrc(source);
    const int32 w = obd::Weight(Alpha);
    const bool keyed = op == ropTransparent;
    const byte key = byte(source.m_TrColor);
    obd::ForRows(*this, x, y, source, srcX, srcY, height, [&](byte* d, const byte* s) {
        for (int32 i = 0; i < width; ++i) {
            // Compares indexes, not colours: a second entry with the same colour as the key is
            // still drawn.
            if (keyed && s[i] == key)
                continue;
            const byte *se = obl::EntryOf(source, s[i]), *de = obl::EntryOf(*this, d[i]);
            // Indexes cannot be mixed, so the two table colours are, and the nearest entry of this
            // image's table is stored. The result is as close as that table allows.
            d[i] = byte(obl::NearestIndexOf(*this, obd::Mix(se[0], de[0], w), obd::Mix(se[1], de[1], w),
                                       obd::Mix(se[2], de[2], w)));
        }
    });
}

void Offscreen::BlendBlt16(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX,
                           int32 srcY, float Alpha, PRasterOps op)
{
    if (op != ropCopy && op != ropTransparent)
        return;
    PLock lockDst(*this), lockSrc(source);
    const int32 w = obd::Weight(Alpha);
    const bool keyed = op == ropTransparent;
    // SetTrColor keeps the top byte of a converted colour in the key, so it is cut to the 16 bits
    // of a pixel here.
    const uint32 key = uint32(source.m_TrColor) & 0xFFFF;
    obd::ForRows(*this, x, y, source, srcX, srcY, height, [&](byte* db, const byte* sb) {
        uint16* d = reinterpret_cast<uint16*>(db);
        const uint16* s = reinterpret_cast<const uint16*>(sb);
        for (int32 i = 0; i < width; ++i) {
            const uint32 v = s[i];
            if (keyed && v == key)
                continue;
            d[i] = obl::Mix565(d[i], obd::Field(v, 0), obd::Field(v, 1), obd::Field(v, 2), w);
        }
    });
}

void Offscreen::BlendBlt24(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX,
                           int32 srcY, float Alpha, PRasterOps op)
{
    if (op != ropCopy && op != ropTransparent)
        return;
    PLock lockDst(*this), lockSrc(source);
    const int32 w = obd::Weight(Alpha), db = obd::BytesPerPixel(*this), sb = obd::BytesPerPixel(source);
    const bool keyed = op == ropTransparent;
    const uint32 key = uint32(source.m_TrColor);
    // Turns the run-time pixel sizes into template arguments, one branch for each pair of 3 and 4
    // bytes, so the inner loop steps by constants.
    if (sb == 3 && db == 3)
        obl::BlendRows24<3, 3>(*this, x, y, width, height, source, srcX, srcY, w, keyed, key);
    else if (sb == 3)
        obl::BlendRows24<3, 4>(*this, x, y, width, height, source, srcX, srcY, w, keyed, key);
    else if (db == 3)
        obl::BlendRows24<4, 3>(*this, x, y, width, height, source, srcX, srcY, w, keyed, key);
    else
        obl::BlendRows24<4, 4>(*this, x, y, width, height, source, srcX, srcY, w, keyed, key);
}

// ---------------------------------------------------------------------------------------------
// Through the source's alpha

bool Offscreen::AlphaBlendBlt(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX,
                              int32 srcY, float Alpha)
{
    // The weights come from the source's fourth byte, so a source of another depth has none to
    // offer.
    if (source.GetColorDepth() != clrDepthRGBA) {
        offscreen_detail::InvalidValue(obd::kBlitSrc);
        return false;
    }
    // Decides on the destination alone, since the source's depth was checked above. An 8-bit
    // destination is not among the depths accepted.
    auto blendable = [](const Offscreen& dst, const Offscreen&) {
        const PColorDepth d = dst.GetColorDepth();
        return d == clrDepth64k || d == clrDepthRGB || d == clrDepthRGBA;
    };
    if (!obd::ClipTransfer(*this, x, y, srcX, srcY, width, height, source, blendable))
        return false;
    if (width <= 0 || height <= 0)
        return true;
    if (GetColorDepth() == clrDepth64k)
        AlphaBlendBlt16(x, y, width, height, source, srcX, srcY, Alpha);
    else
        AlphaBlendBlt24(x, y, width, height, source, srcX, srcY, Alpha);
    return true;
}

void Offscreen::AlphaBlendBlt16(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX,
                                int32 srcY, float Alpha)
{
    PLock lockDst(*this), lockSrc(source);
    // The overall weight is computed once; the row function multiplies it with each pixel's alpha.
    const int32 W = obd::Weight(Alpha);
    obd::ForRows(*this, x, y, source, srcX, srcY, height,
                 [&](byte* db, const byte* s) { obl::AlphaRow16(reinterpret_cast<uint16*>(db), s, width, W); });
}

void Offscreen::AlphaBlendBlt24(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX,
                                int32 srcY, float Alpha)
{
    PLock lockDst(*this), lockSrc(source);
    const int32 W = obd::Weight(Alpha);
    // A 32-bit destination has an alpha of its own to update and gets the row function that does
    // so; 24 bits use the form with a 3-byte step.
    auto row = obd::BytesPerPixel(*this) == 4 ? obl::AlphaRow32 : obl::AlphaRow24<3>;
    obd::ForRows(*this, x, y, source, srcX, srcY, height, [&](byte* d, const byte* s) { row(d, s, width, W); });
}

// ---------------------------------------------------------------------------------------------
// Gradients of opacity

bool Offscreen::ProgressiveBlend(int32 x, int32 y, int32 width, int32 height, float startAlpha, float endAlpha,
                                 int32 colour)
{
    // The upper limit of 1.1 lets a gradient go slightly past full opacity; a NaN fails the test
    // as well.
    if (!(startAlpha >= 0.0f && startAlpha <= 1.1f && endAlpha >= 0.0f && endAlpha <= 1.1f))
        System::Assert(false, obl::kProgressiveRange, PZ_FUNC_NAME, obd::kBlitSrc, __LINE__);
    // Must come before the workers, which write to the rows and columns they are given without
    // checking them.
    if (!AdjustPos(x, y, width, height))
        return false;
    if (!obd::IsWorkerDepth(GetColorDepth())) {
        offscreen_detail::InvalidValue(obd::kBlitSrc);
        return false;
    }
    obd::ByDepth(*this, &Offscreen::ProgressiveBlend8, &Offscreen::ProgressiveBlend16, &Offscreen::ProgressiveBlend24,
                 x, y, width, height, startAlpha, endAlpha, colour);
    return true;
}

namespace offscreen_blend_detail {

// Row weights of a gradient: the running opacity starts at start and grows by one step a row.
template <class Fn> void GradientRows(const Offscreen& img, int32 x, int32 y, int32 h, float start, float end, Fn fn)
{
    // Also keeps the division below from dividing by 0.
    if (h <= 0)
        return;
    // Divides by the number of rows, not by one less, so the end value itself is not reached: 0 to
    // 1 over 4 rows gives 0, 0.25, 0.5 and 0.75.
    const float step = (end - start) / float(h);
    float a = start;
    offscreen_blit_detail::ForRows(img, x, y, h, [&](byte* d, int32) {
        fn(d, offscreen_blit_detail::Weight(a));
        // Advanced after the row is drawn, so the first row has exactly the start opacity.
        a += step;
    });
}

} // namespace offscreen_blend_detail

void Offscreen::ProgressiveBlend8(int32 x, int32 y, int32 width, int32 height, float startAlpha, float endAlpha,
                                  int32 colour)
{
    if (!obl::HasSearchTable(*this))
        return;
    PLock lock(*this);
    // The colour is replaced by its nearest table entry first, so rows blend towards a colour the
    // table has. Its bytes come from the table in stored order and need no reordering.
    const int32 index = GetColorIdx(colour, true);
    const byte* ce = obl::EntryOf(*this, index);
    obl::GradientRows(*this, x, y, height, startAlpha, endAlpha, [&](byte* d, int32 w) {
        for (int32 i = 0; i < width; ++i) {
            const byte* de = obl::EntryOf(*this, d[i]);
            d[i] = byte(obl::NearestIndexOf(*this, obd::Mix(ce[0], de[0], w), obd::Mix(ce[1], de[1], w),
                                       obd::Mix(ce[2], de[2], w)));
        }
    });
}

void Offscreen::ProgressiveBlend16(int32 x, int32 y, int32 width, int32 height, float startAlpha, float endAlpha,
                                   int32 colour)
{
    PLock lock(*this);
    // Brings red and blue into the order of this image's channels, after which c0 to c2 pair up
    // with fields 0 to 2.
    const uint32 c = obd::StoredOrder(uint32(colour), GetColorType());
    const int32 c0 = int32(c & 0xFF), c1 = int32((c >> 8) & 0xFF), c2 = int32((c >> 16) & 0xFF);
    obl::GradientRows(*this, x, y, height, startAlpha, endAlpha, [&](byte* db, int32 w) {
        uint16* d = reinterpret_cast<uint16*>(db);
        for (int32 i = 0; i < width; ++i)
            d[i] = obl::Mix565(d[i], c0, c1, c2, w);
    });
}

void Offscreen::ProgressiveBlend24(int32 x, int32 y, int32 width, int32 height, float startAlpha, float endAlpha,
                                   int32 colour)
{
    PLock lock(*this);
    const uint32 c = obd::StoredOrder(uint32(colour), GetColorType());
    const int32 c0 = int32(c & 0xFF), c1 = int32((c >> 8) & 0xFF), c2 = int32((c >> 16) & 0xFF);
    // Three or four bytes; in a 32-bit image the alpha is stepped over and keeps its value.
    const int32 step = obd::BytesPerPixel(*this);
    obl::GradientRows(*this, x, y, height, startAlpha, endAlpha, [&](byte* d, int32 w) {
        for (int32 i = 0; i < width; ++i, d += step) {
            d[0] = byte(obd::Mix(c0, d[0], w));
            d[1] = byte(obd::Mix(c1, d[1], w));
            d[2] = byte(obd::Mix(c2, d[2], w));
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Alpha channel and transparent colour

bool Offscreen::AdjustAlphaBlend(int32 x, int32 y, int32 width, int32 height, float factor)
{
    // The negated comparison refuses a NaN along with negative factors.
    if (GetColorDepth() != clrDepthRGBA || !(factor >= 0.0f)) {
        offscreen_detail::InvalidValue(obd::kBlitSrc);
        return false;
    }
    if (!AdjustPos(x, y, width, height))
        return false;
    PLock lock(*this);
    // Any weight from 65536 on saturates every alpha above 0; the cap keeps the product in range.
    const float scaled = factor * 256.0f;
    // Compared as a float before the cast, because converting an out-of-range float to int32 is
    // undefined. The largest product is then 65536 x 255, which fits an int32.
    const int32 W = scaled >= 65536.0f ? 65536 : int32(scaled);
    obd::ForRows(*this, x, y, height, [&](byte* d, int32) {
        for (int32 i = 0; i < width; ++i, d += 4) {
            // Scales in 1/256 steps and stops at 255. Factor 1.5 gives W = 384: alpha 100 becomes
            // 38400 >> 8 = 150, while alpha 200 gives 76800 and is held at 255. An alpha of 0
            // stays 0 for any factor.
            const int32 p = W * d[3];
            d[3] = byte(p > 0xFFFF ? 255 : p >> 8);
        }
    });
    return true;
}

// Clears the alpha of matching pixels over the whole image. Their colour bytes stay, and other
// pixels keep their alpha, so calling it for a second colour adds to the first.
void Offscreen::AdjustAlphaBlendForTrColor(int32 colour)
{
    if (GetColorDepth() != clrDepthRGBA || !IsValid())
        return;
    PLock lock(*this);
    const uint32 key = obd::StoredOrder(uint32(colour), GetColorType());
    const int32 width = GetWidth();
    obd::ForRows(*this, 0, 0, GetHeight(), [&](byte* d, int32) {
        for (int32 i = 0; i < width; ++i, d += 4)
            if ((uint32(d[0]) | uint32(d[1]) << 8 | uint32(d[2]) << 16) == key)
                d[3] = 0;
    });
}

// The stored form depends on the depth, since the blend workers compare the key with raw pixel
// values. It therefore has to be set again after a change of depth.
void Offscreen::SetTrColor(int32 colour, bool convert)
{
    const uint32 c = uint32(colour);
    switch (GetColorDepth()) {
    case clrDepth256:
        // Without convert the value is taken to be a table index already.
        m_TrColor = convert ? GetColorIdx(colour, true) : colour;
        break;
    case clrDepth64k:
        // Packs the top 5, 6 and 5 bits with the colour's low byte in the low field: 0x00FF8010
        // becomes 0x0002 | 0x0400 | 0xF800 = 0xFC02.
        m_TrColor = convert ? int32(((c >> 3) & 0x1F) | ((c >> 5) & 0x7E0) | ((c >> 8) & 0xF800) | (c & 0xFF000000u))
                            : colour;
        break;
    case clrDepthRGB:
        // Drops the top byte because the row loop compares three bytes, and a leftover bit would
        // prevent each match. The convert flag has no effect here.
        m_TrColor = int32(c & 0xFFFFFF);
        break;
    case clrDepthRGBA:
        m_TrColor = colour;
        // At this depth the pixels change at once, so the colour should be set after they are
        // drawn; pixels written later are not affected.
        AdjustAlphaBlendForTrColor(colour);
        break;
    default:
        break;
    }
}

bool Offscreen::CreateAlphaFrom(const Offscreen& source, int32 colour, PTypes type)
{
    // Keeps the source's channel order and padding; only the depth becomes 32 bits, which provides
    // the alpha that is cleared below.
    if (!Convert(source, type, clrDepthRGBA, false, nullptr, source.GetColorType(), source.GetInfo().GetPadding()))
        return false;
    // Set after the conversion has replaced this image's content, so that the key belongs to the
    // new pixels.
    m_TrColor = colour;
    AdjustAlphaBlendForTrColor(colour);
    return true;
}

} // namespace pz
