#pragma once
// NCTROL: the screen occupancy mask of the label placement, one bit per pixel (1 = occupied).
// Placed labels mark their boxes, rectangles, polygons and thick line runs; later labels test
// theirs against the set bits. It also keeps the list of the texts placed in the frame.
//
//   pixel (x, y) -> byte y x m_stride + x / 8, bit x mod 8 (least significant bit first)
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Types.h>

#include <Sphere/Labels/NTSOL.h>

// One straight test segment in screen pixels: start, unit direction and length.
struct NTSeg {
    float m_x;
    float m_y;
    float m_dx;
    float m_dy;
    float m_length;
};

class NCTROL : public pzAlloc {
public:
    // No bitmap, rectangle all 0, dirty, pen 1, cursor (0, 0).
    NCTROL() = default;
    ~NCTROL();
    NCTROL(const NCTROL&) = delete;
    NCTROL& operator=(const NCTROL&) = delete;

    // Sizes the mask to rect (right and bottom exclusive). The same rect, or one with a zero side,
    // keeps the bitmap; otherwise a new one of uncleared bits is made. False (and no bitmap) when
    // it cannot be allocated or a side is beyond 32768 pixels.
    bool Create(const pz::Envelope<int>& rect);
    // Row step 2 and sample step 4 pixels whatever the dpi.
    void DPIUpdate(int dpi);
    // Clears the bits and the text list, but only when something was drawn since the last Reset.
    void Reset();
    // Frees an owned bitmap; rectangle and stride become 0.
    void Destroy();
    // Draws on the caller's bitmap of info's size, without owning it.
    void Attach(uint8* bits, const pz::Offscreen::POffscreenInfo& info);
    // Forgets the bitmap (an owned one is freed, nothing else holds it).
    void Detach();

    bool IsValid() const { return m_bits != nullptr; }
    int GetWidth() const;
    int GetHeight() const;
    const uint8* GetImage() const { return m_bits; }
    int32 GetStride() const { return m_stride; }
    bool IsDirty() const { return m_dirty; }
    // Width, height, depth 1.
    pz::Offscreen::POffscreenInfo GetInfo() const;
    NTSOL& GetPlacedTexts() { return m_placedTexts; }
    const NTSOL& GetPlacedTexts() const { return m_placedTexts; }

    void SetPenSize(int size) { m_penSize = size; }
    void TrolMoveTo(int x, int y) { m_cursor = pz::Vec2<int>(x, y); }
    // A line of width max(2, pen) from the cursor, which stays where it is.
    void TrolLineTo(int x, int y);
    // A line of width max(2, pen).
    void DrawLine(int x0, int y0, int x1, int y1);
    // Sets the bits of r (right and bottom exclusive), clipped to the mask.
    void DrawRectangle(const pz::Envelope<int>& r);
    // Scanline fill of a polygon in whole pixels; a row keeps its first 64 crossings.
    void DrawPolygon(const pz::Vec2<int>* points, int count);

    void Add(const pz::Envelope<int>& rect);
    void Add(const pz::Vec2<int>* points, int count);
    // The count - 1 segments of the run as lines of the given width (no minimum).
    void Add(const pz::Vec2<int>* points, int count, float width);

    // Whether r meets a set bit, looking at every m_rowStep-th row from the top and at the last
    // row: an obstacle only on skipped rows is not seen.
    bool Intersects(const pz::Envelope<int>& r) const;
    // False when rect lies wholly outside the mask (not even touching); else no set bit in it.
    bool TestVisibility(const pz::Envelope<int>& rect) const;
    // Samples every m_sampleStep along each segment; samples outside the mask are skipped.
    bool Intersects(const NTSeg* segs, int count) const;
    // As Intersects, but a segment whose start or end leaves the mask sets flag 2 and gives false;
    // a hit sets flag 1.
    bool IsOverlapping(const NTSeg* segs, int count, int& flags) const;
    // The bit at p; 1 outside the mask (also when unchecked: nothing is read there).
    int GetPixel(const pz::Vec2<int>& p, bool unchecked) const;

    // An 8-bit image of the mask: 0xFF for a set bit, 0 for a clear one; none without a bitmap.
    pz::shared_ptr<pz::Offscreen> GetOffscreen() const;
    bool SaveBMP(const char16_t* path) const;

private:
    void FreeBits();
    void DrawThickLine(int x0, int y0, int x1, int y1, float width);
    bool IsInside(int x, int y) const
    {
        return x >= m_rect.left && x < m_rect.right && y >= m_rect.top && y < m_rect.bottom;
    }
    int Bit(int x, int y) const
    {
        const int lx = x - m_rect.left, ly = y - m_rect.top;
        return (m_bits[size_t(ly) * size_t(m_stride) + size_t(lx >> 3)] >> (lx & 7)) & 1;
    }
    // Columns x0 to x1 inclusive of row y, all inside the mask.
    void FillSpan(int y, int x0, int x1);
    bool TestSpan(int y, int x0, int x1) const;

    NTSOL m_placedTexts;
    pz::Envelope<int> m_rect;
    int32 m_stride = 0;
    bool m_dirty = true;
    uint8* m_bits = nullptr;
    // Bytes of the bitmap as made or attached: a later zero-side rect keeps the bitmap but not its
    // height, so the clear must not follow the rect.
    size_t m_bitsSize = 0;
    bool m_owned = false;
    int32 m_penSize = 1;
    pz::Vec2<int> m_cursor = pz::Vec2<int>(0, 0);
    int32 m_rowStep = 2;
    int32 m_sampleStep = 0x40000; // 16.16
};
