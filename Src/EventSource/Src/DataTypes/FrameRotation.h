#pragma once
// The turns of a semi-planar 4:2:0 image (a w x h luma plane, then h / 2 rows of w bytes of
// interleaved chroma pairs) by a half or a quarter turn clockwise, into a buffer of the same
// layout and the same width and height. With S = w x h:
//
//   180:  dst[k] = src[S - 1 - k] for k < S; then for i from 3S/2 - 1 down to S in steps of 2,
//         the next two bytes are src[i - 1], src[i] (pairs reversed in order, each kept)
//   90:   for x up from 0 and y down from h - 1 the next byte is src[y w + x]; then from
//         dst[3S/2 - 1] downward, for x from w - 1 down to 1 in steps of 2 and y up from 0 to
//         h/2 - 1: src[S + y w + x], then src[S + y w + x - 1] below it
//
// Both are walked in tiles that give the same bytes as those orders.
#include <Platform/Types.h>

namespace esm {
namespace datatypes {

class FrameRotation {
public:
    // angle 90 or 180; dimensions are taken as 64-bit counts, so no product overflows.
    FrameRotation(int angle, uint64 width, uint64 height);

    // Bytes of the source read from its start: 3S/2.
    uint64 ReadBytes() const { return m_read; }
    // Bytes of the target written from its start: 3S/2, and one pair more for a half turn
    // whose chroma plane has an odd byte count.
    uint64 WrittenBytes() const { return m_written; }
    // src holds ReadBytes(), dst WrittenBytes().
    void Run(const unsigned char* src, unsigned char* dst) const;

private:
    void HalfTurn(const unsigned char* src, unsigned char* dst) const;
    void QuarterTurn(const unsigned char* src, unsigned char* dst) const;

    int m_angle;
    uint64 m_width;
    uint64 m_height;
    uint64 m_luma;
    uint64 m_read;
    uint64 m_written;
};

} // namespace datatypes
} // namespace esm
