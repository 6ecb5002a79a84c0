#include "FrameRotation.h"

#include <algorithm>
#include <cstring>

namespace esm {
namespace datatypes {

namespace {

// A tile's rows of source stay in the cache while its columns are written.
constexpr uint64 kTile = 32;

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
    if (m_angle == 180)
        HalfTurn(src, dst);
    else
        QuarterTurn(src, dst);
}

void FrameRotation::HalfTurn(const unsigned char* src, unsigned char* dst) const
{
    const uint64 s = m_luma;
    const unsigned char* last = src + s;
    for (uint64 k = 0; k < s; ++k)
        dst[k] = *--last;
    if (m_read <= s)
        return;
    // The pair ending at byte i = 3S/2 - 1 - 2j goes to dst[S + 2j].
    const uint64 pairs = (m_written - s) / 2;
    const unsigned char* pairEnd = src + m_read - 1;
    unsigned char* out = dst + s;
    for (uint64 j = 0; j < pairs; ++j, out += 2, pairEnd -= 2) {
        uint16 pair;
        std::memcpy(&pair, pairEnd - 1, 2);
        std::memcpy(out, &pair, 2);
    }
}

void FrameRotation::QuarterTurn(const unsigned char* src, unsigned char* dst) const
{
    const uint64 w = m_width;
    const uint64 h = m_height;
    // Luma: (x, y) goes to dst[x h + h - 1 - y].
    for (uint64 y0 = 0; y0 < h; y0 += kTile) {
        const uint64 y1 = std::min(h, y0 + kTile);
        for (uint64 x0 = 0; x0 < w; x0 += kTile) {
            const uint64 x1 = std::min(w, x0 + kTile);
            for (uint64 y = y0; y < y1; ++y) {
                const unsigned char* row = src + y * w;
                unsigned char* column = dst + h - 1 - y;
                for (uint64 x = x0; x < x1; ++x)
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
    for (uint64 y0 = 0; y0 < rows; y0 += kTile) {
        const uint64 y1 = std::min(rows, y0 + kTile);
        for (uint64 k0 = 0; k0 < pairs; k0 += kTile) {
            const uint64 k1 = std::min(pairs, k0 + kTile);
            for (uint64 y = y0; y < y1; ++y) {
                const unsigned char* row = chroma + y * w + w - 2;
                unsigned char* out = top - 2 * y;
                for (uint64 k = k0; k < k1; ++k) {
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
