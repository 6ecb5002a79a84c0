#include "FrameRotation.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace esm {
namespace datatypes {

namespace {

// A tile's rows of source stay in the cache while its columns are written.
constexpr uint64 kTile = 32;

#if defined(__SSE2__)
// The 16 bytes in reverse order.
inline __m128i ReverseBytes(__m128i v)
{
    v = _mm_shuffle_epi32(v, 0x1B);
    v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}
// The eight two-byte units in reverse order, each unit's bytes kept.
inline __m128i ReversePairs(__m128i v)
{
    v = _mm_shuffle_epi32(v, 0x1B);
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
}

// Rows r[0..7] of 8 bytes: column j goes to out + j * outStride, rows in the order given.
inline void Transpose8x8Bytes(const unsigned char* const r[8], unsigned char* out, uint64 outStride)
{
    const __m128i a0 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r[0])),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r[1])));
    const __m128i a1 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r[2])),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r[3])));
    const __m128i a2 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r[4])),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r[5])));
    const __m128i a3 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r[6])),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r[7])));
    const __m128i b0 = _mm_unpacklo_epi16(a0, a1), b1 = _mm_unpackhi_epi16(a0, a1);
    const __m128i b2 = _mm_unpacklo_epi16(a2, a3), b3 = _mm_unpackhi_epi16(a2, a3);
    const __m128i c[4] = {_mm_unpacklo_epi32(b0, b2), _mm_unpackhi_epi32(b0, b2), _mm_unpacklo_epi32(b1, b3),
                          _mm_unpackhi_epi32(b1, b3)};
    for (int i = 0; i < 4; ++i) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (2 * i) * outStride), c[i]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (2 * i + 1) * outStride), _mm_srli_si128(c[i], 8));
    }
}

// Rows r[0..7] of 8 two-byte units: unit column j goes to out[j], rows in the order given.
inline void Transpose8x8Pairs(const unsigned char* const r[8], unsigned char* const out[8])
{
    __m128i a[8];
    for (int i = 0; i < 4; ++i) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r[2 * i]));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r[2 * i + 1]));
        a[2 * i] = _mm_unpacklo_epi16(x, y);
        a[2 * i + 1] = _mm_unpackhi_epi16(x, y);
    }
    // a[0], a[1]: rows 0-1; a[2], a[3]: rows 2-3; ...
    const __m128i b0 = _mm_unpacklo_epi32(a[0], a[2]), b1 = _mm_unpackhi_epi32(a[0], a[2]);
    const __m128i b2 = _mm_unpacklo_epi32(a[1], a[3]), b3 = _mm_unpackhi_epi32(a[1], a[3]);
    const __m128i b4 = _mm_unpacklo_epi32(a[4], a[6]), b5 = _mm_unpackhi_epi32(a[4], a[6]);
    const __m128i b6 = _mm_unpacklo_epi32(a[5], a[7]), b7 = _mm_unpackhi_epi32(a[5], a[7]);
    const __m128i c[8] = {_mm_unpacklo_epi64(b0, b4), _mm_unpackhi_epi64(b0, b4), _mm_unpacklo_epi64(b1, b5),
                          _mm_unpackhi_epi64(b1, b5), _mm_unpacklo_epi64(b2, b6), _mm_unpackhi_epi64(b2, b6),
                          _mm_unpacklo_epi64(b3, b7), _mm_unpackhi_epi64(b3, b7)};
    for (int j = 0; j < 8; ++j)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out[j]), c[j]);
}
#endif

} // namespace

FrameRotation::FrameRotation(int angle, uint64 width, uint64 height)
    : m_angle(angle), m_width(width), m_height(height), m_luma(width * height), m_read(3 * m_luma / 2),
      m_written(m_read)
{
    if (m_angle == 180 && m_read > m_luma) {
        const uint64 pairs = (m_read - 1 - m_luma) / 2 + 1;
        m_written = m_luma + 2 * pairs;
    }
}

void FrameRotation::Run(const unsigned char* src, unsigned char* dst) const
{
    // A width or height of 0 has no pixels, however large the other: no empty rows to walk.
    if (m_luma == 0)
        return;
    if (m_angle == 180)
        HalfTurn(src, dst);
    else
        QuarterTurn(src, dst);
}

void FrameRotation::HalfTurn(const unsigned char* src, unsigned char* dst) const
{
    const uint64 s = m_luma;
    const unsigned char* last = src + s;
    uint64 k = 0;
#if defined(__SSE2__)
    for (; k + 16 <= s; k += 16) {
        last -= 16;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k),
                         ReverseBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(last))));
    }
#endif
    for (; k < s; ++k)
        dst[k] = *--last;
    if (m_read <= s)
        return;
    // The pair ending at byte i = 3S/2 - 1 - 2j goes to dst[S + 2j].
    const uint64 pairs = (m_written - s) / 2;
    const unsigned char* pairEnd = src + m_read - 1;
    unsigned char* out = dst + s;
    uint64 j = 0;
#if defined(__SSE2__)
    for (; j + 8 <= pairs; j += 8, out += 16, pairEnd -= 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         ReversePairs(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pairEnd - 15))));
#endif
    for (; j < pairs; ++j, out += 2, pairEnd -= 2) {
        uint16 pair;
        std::memcpy(&pair, pairEnd - 1, 2);
        std::memcpy(out, &pair, 2);
    }
}

void FrameRotation::QuarterTurn(const unsigned char* src, unsigned char* dst) const
{
    const uint64 w = m_width;
    const uint64 h = m_height;
    // Luma: (x, y) goes to dst[x h + h - 1 - y]. Whole blocks of 8 x 8 first, rows taken
    // bottom up so that each column comes out in the order it is stored.
    uint64 blockRows = 0, blockColumns = 0;
#if defined(__SSE2__)
    blockRows = h / 8 * 8;
    blockColumns = w / 8 * 8;
    for (uint64 y0 = 0; y0 < blockRows; y0 += 8) {
        const unsigned char* rows[8];
        for (int i = 0; i < 8; ++i)
            rows[i] = src + (y0 + 7 - i) * w;
        for (uint64 x0 = 0; x0 < blockColumns; x0 += 8) {
            Transpose8x8Bytes(rows, dst + x0 * h + h - 8 - y0, h);
            for (int i = 0; i < 8; ++i)
                rows[i] += 8;
        }
    }
#endif
    for (uint64 y0 = 0; y0 < h; y0 += kTile) {
        const uint64 y1 = std::min(h, y0 + kTile);
        for (uint64 x0 = 0; x0 < w; x0 += kTile) {
            const uint64 x1 = std::min(w, x0 + kTile);
            for (uint64 y = y0; y < y1; ++y) {
                const unsigned char* row = src + y * w;
                unsigned char* column = dst + h - 1 - y;
                // Past the blocks: the right margin of their rows, and the rows below them.
                for (uint64 x = y < blockRows ? std::max(x0, blockColumns) : x0; x < x1; ++x)
                    column[x * h] = row[x];
            }
        }
    }
    // Chroma: the pair k from the right (bytes x - 1 and x, x = w - 1 - 2k) of row y goes to
    // dst[3S/2 - 2 - 2 (k h/2 + y)], its two bytes kept in order.
    const uint64 rows = h / 2;
    const uint64 pairs = w / 2;
    if (rows == 0 || pairs == 0)
        return;
    const unsigned char* chroma = src + m_luma;
    unsigned char* top = dst + m_read - 2;
    uint64 blockChromaRows = 0, blockPairs = 0;
#if defined(__SSE2__)
    // Blocks of 8 rows by the 8 pairs k0 to k0 + 7 from the right: rows bottom up, and the pair
    // k of each row at column j = 7 - (k - k0) of the block.
    blockChromaRows = rows / 8 * 8;
    blockPairs = pairs / 8 * 8;
    for (uint64 y0 = 0; y0 < blockChromaRows; y0 += 8) {
        for (uint64 k0 = 0; k0 < blockPairs; k0 += 8) {
            const unsigned char* in[8];
            for (int i = 0; i < 8; ++i)
                in[i] = chroma + (y0 + 7 - i) * w + w - 2 - 2 * (k0 + 7);
            unsigned char* out[8];
            for (int j = 0; j < 8; ++j)
                out[j] = top - 2 * ((k0 + 7 - j) * rows + y0 + 7);
            Transpose8x8Pairs(in, out);
        }
    }
#endif
    for (uint64 y0 = 0; y0 < rows; y0 += kTile) {
        const uint64 y1 = std::min(rows, y0 + kTile);
        for (uint64 k0 = 0; k0 < pairs; k0 += kTile) {
            const uint64 k1 = std::min(pairs, k0 + kTile);
            for (uint64 y = y0; y < y1; ++y) {
                const unsigned char* row = chroma + y * w + w - 2;
                unsigned char* out = top - 2 * y;
                for (uint64 k = y < blockChromaRows ? std::max(k0, blockPairs) : k0; k < k1; ++k) {
                    uint16 pair;
                    std::memcpy(&pair, row - 2 * k, 2);
                    std::memcpy(out - 2 * k * rows, &pair, 2);
                }
            }
        }
    }
}

} // namespace datatypes
} // namespace esm
