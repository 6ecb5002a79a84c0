#pragma once
// NCTROL: a one-bit-per-pixel occupancy grid over a rectangle of pixels, where the label
// placement marks the room its labels take. Only making, clearing and freeing it so far; the
// label placement completes this file.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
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

private:
    void Free();

    uint8* m_bits = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_dpi = 1;
};
