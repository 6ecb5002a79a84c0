#pragma once
// pz::_PThickLineEngine: wide antialiased polylines. The figure becomes closed outline polygons
// (a quadrilateral per segment; above width 2 a join or a round disc per inner vertex and half
// discs at the ends) whose edges are scan-converted into one buffer of crossings at four sub-rows
// per pixel row and 1/16 pixel across, radix-sorted, and swept into coverages 0..256 that the
// per-depth writer blends into the image. Overlapping pieces add their windings and are clamped,
// so joins and caps never darken the line.
//
// Crossing item (uint32), for images up to 4095 columns:
//   bit 0      direction (1: the edge runs downwards)
//   bits 1-16  X in 1/16 pixel (bits 1-4 inside the pixel, bits 5-16 the column)
//   bits 17-31 row
// Wider clips take as many X bits as their right edge needs and leave the rest to the row; rows
// are counted from the top of a band, and a clip taller than the row bits hold is drawn band by
// band, so no item ever wraps into a wrong pixel.
//
// All engines share the one work record of the process (made at platform start-up); each drawing
// call holds its lock, so engines on several threads take turns.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Threads/ThreadSync.h>

namespace pz {

class Offscreen;

class _PThickLineCoreData : public pzAlloc {
public:
    static constexpr int32 kItems = 65536; // items per buffer (256 KiB each)

    _PThickLineCoreData();
    ~_PThickLineCoreData();
    _PThickLineCoreData(const _PThickLineCoreData&) = delete;
    _PThickLineCoreData& operator=(const _PThickLineCoreData&) = delete;

    int32* m_pItems = nullptr; // owned, kItems entries
    int32* m_pSort = nullptr;  // owned, the radix sort's second array
    int32 m_Counts[256];
    int32 m_Offsets[256];
    Vec2<long> m_Outline[10];
    Vec2<long> m_Directions[8]; // entries 1..7: 65536 x (sin, cos) of 22.5 degrees x k
    vector<Vec2<long>> m_Points;
    int32 m_nItems = 0;
    // One figure at a time in the whole process.
    ThreadSync m_Sync;
};

class _PThickLineEngine {
public:
    // The left and the right end of a cross-section of the line (16.16).
    struct PLine {
        Vec2<long> a;
        Vec2<long> b;
    };

    explicit _PThickLineEngine(Offscreen& image);
    virtual ~_PThickLineEngine();
    _PThickLineEngine(const _PThickLineEngine&) = delete;
    _PThickLineEngine& operator=(const _PThickLineEngine&) = delete;

    virtual void PrepareColor(int colour) = 0;
    // count pixels from (x, y) rightwards at coverage 1..256.
    virtual void DrawScanline(int x, int y, int count, int coverage) = 0;

    // Binds the platform's work record; true.
    bool Init();
    // The clip (inclusive) and the image's row layout.
    void SetClipRect(const Envelope<int>& clip);
    void Polyline(const Vec2<int>* points, int count, int width, int colour);
    // The first t of the segment from `from` to `to`.
    void LineT(const Vec2<int>& from, const Vec2<int>& to, float t, int width, int colour);

    // The working buffer start-up gives the starting thread (512 KiB).
    static unsigned int GetCoreDataSize() { return 0x80000; }
    // Allocates the record's buffers and point store; false when they cannot be had.
    static bool InitCoreData(_PThickLineCoreData* data);
    static void EmptyCoreData(_PThickLineCoreData* data);

    // Length of a 16.16 vector (integer Newton steps).
    static long Distance(long dx, long dy);
    void CalcHeadTail(const Vec2<long>& p0, const Vec2<long>& p1, PLine& head, PLine& tail, int hw);
    static void GetHeadOutline(const Vec2<long>& p0, const Vec2<long>& p1, int hw, PLine& head);
    // Flags: 8 parallel (out untouched); else 2 when out lies in p1p2's box, plus 4 in p3p4's.
    static int SegmentsIntersection(const Vec2<long>& p1, const Vec2<long>& p2, const Vec2<long>& p3,
                                    const Vec2<long>& p4, Vec2<long>& out);
    // The crossings of one edge; false when the buffer is full.
    bool Scanline(const long& x0, const long& y0, const long& x1, const long& y1);
    bool AddLineCap(const Vec2<long>& from, const Vec2<long>& at, int hw);
    bool AddLineJoin(const PLine& prevHead, const PLine& prevTail, const PLine& head, const PLine& tail,
                     const Vec2<long>& joint);
    void RadixSort(int* items, int* temp, int count);
    // Sweeps the sorted items into DrawScanline calls and empties the buffer.
    void DrawBuffer();

protected:
    Offscreen* m_pImage;
    _PThickLineCoreData* m_pCore = nullptr;
    // Clip in sub-units: x in 1/16 pixel, y in quarter rows; right and bottom exclusive.
    int32 m_nClipLeft = 0;
    int32 m_nClipRight = 0;
    int32 m_nClipTop = 0;
    int32 m_nClipBottom = 0;
    int32 m_nBytesPerRow = 0;
    int32 m_nBytesPerPixel = 0;
    byte m_Colour[8] = {};
    bool m_bBlend = false;

private:
    // Item layout of the current clip and the band being drawn.
    int32 m_nXBits = 16;
    int32 m_nRowShift = 17;
    int32 m_nBandTop = 0;    // first pixel row of the band
    int32 m_nBandBottom = 0; // quarter rows, exclusive

    bool AddQuad(const PLine& head, const PLine& tail);
    bool AddClosed(const Vec2<long>* points, int n);
    void Flush();
    void PolylineBand(const Vec2<int>* points, int count, long hw, bool caps);
    void LineTBand(const Vec2<long>& p0, const Vec2<long>& p1, long hw, bool caps);
    // Adds the end caps; a buffer that fills meanwhile is drawn and the caps go again alone.
    void AddEndCaps(const Vec2<long>& from0, const Vec2<long>& at0, const Vec2<long>& from1, const Vec2<long>& at1,
                    long hw);
    template <class F> void ForEachBand(F&& draw);
};

// 16-bit 5-6-5 images.
class _PThickLineEngine16 : public _PThickLineEngine {
public:
    explicit _PThickLineEngine16(Offscreen& image) : _PThickLineEngine(image) {}
    void PrepareColor(int colour) override;
    void DrawScanline(int x, int y, int count, int coverage) override;
};

// 24- and 32-bit images (three channel bytes; a fourth byte is left alone).
class _PThickLineEngine24 : public _PThickLineEngine {
public:
    explicit _PThickLineEngine24(Offscreen& image) : _PThickLineEngine(image) {}
    void PrepareColor(int colour) override;
    void DrawScanline(int x, int y, int count, int coverage) override;
};

} // namespace pz
