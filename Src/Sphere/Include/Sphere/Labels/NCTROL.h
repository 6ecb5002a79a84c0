#pragma once
// NCTROL: a one-bit-per-pixel occupancy grid over a rectangle of pixels, where the label
// placement marks the room its labels take and asks whether a rectangle is still free.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Types.h>

class NCTROL : public pzAlloc {
public:
    NCTROL() = default;
    ~NCTROL();
    NCTROL(const NCTROL&) = delete;
    NCTROL& operator=(const NCTROL&) = delete;

    // A grid of the envelope's pixel size, all clear; false (and no grid) when it cannot be made.
    bool Create(const pz::Envelope<int>& envelope);
    void DPIUpdate(int dpi) { m_dpi = dpi; }
    // Clears every pixel.
    void Reset();

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetDPI() const { return m_dpi; }
    // False outside the grid.
    bool IsSet(int x, int y) const;
    // Marks the envelope's pixels, clipped to the grid (right and bottom edges exclusive).
    void Add(const pz::Envelope<int>& envelope);
    // Marks the pixels whose centre lies inside the polygon (even-odd), clipped to the grid;
    // nothing for fewer than three points.
    void Add(const pz::Vec2<int>* points, int count);
    // Whether a marked pixel lies in the envelope clipped to the grid; false for an empty clip.
    bool Intersects(const pz::Envelope<int>& envelope) const;

private:
    void Free();
    // The envelope clipped to the grid; false when nothing is left.
    bool Clip(const pz::Envelope<int>& envelope, int& left, int& top, int& right, int& bottom) const;

    uint8* m_bits = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_dpi = 1;
};
