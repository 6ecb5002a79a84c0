#pragma once
// pz::SoftDrawContext: the software draw context. It is itself the image it draws on (a
// pz::Offscreen) and keeps a stack of drawing states (brush, pen, fill mode), two forms of one
// clip (inclusive for lines and polygons, half-open for rectangles), an optional 8-bit mask, and
// the polygon work lists. The depth classes supply the pixel routines: 8-bit palette, 16-bit
// 5-6-5, 24-bit (which also serves 32-bit pixels).
//
// Colours are colour values (R bits 0-7, G 8-15, B 16-23, alpha 24-31); each operation prepares
// its colour once into the depth's stored form, keeping the alpha in bits 24-31. Alpha 0 and 255
// store, 1 to 254 blend.
#include <Platform/Graphics/DrawContext.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/Graphics/ThickLine.h>
#include <Platform/STL/stl_vector.h>

namespace pz {

class SoftDrawContext : public Offscreen, public DrawContext {
public:
    // A non-horizontal polygon side: it runs from pVecs[nIdx] to pVecs[nIdx + 1].
    struct PEdge {
        int32 nYMin;
        uint32 nIdx;
    };

    // A side crossing the current row. Its exact x there is nX + nErr / nDy; nX1024 is the same
    // in 1/1024 pixel, stepped by nDx1024 a row. Depths (perspective-correct) when given.
    struct PActiveEdge {
        int32 nYMax;
        int32 nX;
        int32 nDx;
        int32 nDy;
        int32 nErr;
        byte bDown;
        int32 nX1024;
        int32 nDx1024;
        uint32 currentZ;
        uint32 c2;
        uint32 c1;
        int32 dz;
    };

    class PTextureBrush;

    // A prepared colour for solid fills, or the state's brush for pattern fills.
    union PBrushParam {
        int32 nColor;
        PTextureBrush* pBrush;
    };

    // A texture repeated over the whole image, anchored at the image origin.
    class PTextureBrush : public pzAlloc {
    public:
        PTextureBrush() = default;
        virtual ~PTextureBrush() = default;
        PTextureBrush(const PTextureBrush&) = delete;
        PTextureBrush& operator=(const PTextureBrush&) = delete;
        virtual void Create(const Offscreen& texture, uint8 alpha, uint16 scale, bool alphaBit, bool flag2) = 0;
        // Locks a system texture and takes its pixels; false without pixels.
        virtual bool Init(const void* shape) = 0;
        // The texel of an image position.
        virtual bool MapFromTexture(const Vec2<int>& pos, int& texel) const = 0;
        virtual DrawContext::PPatternBrushType GetType() const = 0;
        // A brush of the same kind on the same texture; null without memory.
        virtual PTextureBrush* Clone() const = 0;
        void Uninit();
        operator const Offscreen&() const { return *m_pTexture; }

        const Offscreen* m_pTexture = nullptr;
        int32 m_nPitch = 0;
        int32 m_nBytesPerPixel = 0;
        int32 m_nOrgX = 0;
        int32 m_nOrgY = 0;
        int32 m_nWidth = 0;
        int32 m_nHeight = 0;
        uint8 m_nAlpha = 0;
        uint16 m_nScale = 256;
        bool m_bAlphaBit = false;
        bool m_bFlag2 = false;

        // The texels of a texture for a fill (a system texture is marked in use); null without.
        static const byte* LockTexels(const Offscreen* texture);

    protected:
        // Texture, pitch (pitchUnit bytes a unit), size, origin and the drawing values.
        void Take(const Offscreen& texture, int32 pitchUnit, uint8 alpha, uint16 scale, bool alphaBit, bool flag2);
    };

    // What the simple brushes of every depth share: the texels taken at Init, and copies.
    template <class Self> class PSimpleBrushOf : public PTextureBrush {
    public:
        bool Init(const void*) override
        {
            m_pTexels = LockTexels(m_pTexture);
            return m_pTexels != nullptr;
        }
        DrawContext::PPatternBrushType GetType() const override { return pbtSimple; }
        PTextureBrush* Clone() const override
        {
            Self* copy = new Self();
            if (copy && m_pTexture)
                copy->Create(*m_pTexture, m_nAlpha, m_nScale, m_bAlphaBit, m_bFlag2);
            return copy;
        }
        const byte* m_pTexels = nullptr;
    };

    // One drawing state. It owns its pattern brush; a copy has none.
    struct PState {
        PBrushStyles BrushStyle = bsSolid;
        int32 BrushColor = int32(0xFFFFFFFF);
        PTextureBrush* pBrush = nullptr;
        PPenStyles PenStyle = psSolid;
        int32 PenColor = 0;
        uint32 nPenSize = 1;
        int32 TextColor = 0;
        PFillModes FillMode = fmWinding;

        PState() = default;
        PState(const PState& other);
        // Growth of the stack moves the brush along with its state.
        PState(PState&& other) noexcept;
        PState& operator=(const PState& other);
        PState& operator=(PState&& other) noexcept;
        ~PState();
    };

    typedef void (SoftDrawContext::*PScanFn)(int x1, int x2, int y, const Envelope<int>& clip, PBrushParam param);
    typedef void (SoftDrawContext::*PEdgeFn)(const PActiveEdge& left, const PActiveEdge& right, int y,
                                             const Envelope<int>& clip, PBrushParam param);

    SoftDrawContext();
    ~SoftDrawContext() override;
    SoftDrawContext(const SoftDrawContext&) = delete;
    SoftDrawContext& operator=(const SoftDrawContext&) = delete;

    _SimpleDC* GetSysDrawContext() const override { return nullptr; }
    void ReleaseSysDrawContext(_SimpleDC*) const override {}

    // ---- State ----
    // Pushes a default state on an empty stack, else a copy of the current one (its pattern brush
    // cloned); false when the stack cannot grow.
    bool Save() override;
    // Pops up to n states; the stack may end empty.
    bool Restore(unsigned int n) override;
    bool SetBrush(PBrushStyles style, int32 colour) override;
    bool SetPatternBrush(Offscreen& image) override;
    // False (nothing changed) for a texture of another colour type or a depth the brush cannot read.
    virtual bool SetPatternBrush(Offscreen& image, PPatternBrushType type, uint8 alpha, uint16 scale,
                                 bool alphaBit) = 0;
    bool SetPen(PPenStyles style, uint32 width, int32 colour, PPenCapStyles cap, PPenJoinStyles join) override;
    // The software context draws no text: fonts are accepted and not kept.
    bool SetFont(const char16_t*, uint32, bool, bool, bool, double, bool) override { return true; }
    void SetFont(void*, bool) override {}
    bool RotateFont(double, bool) override { return true; }
    void GetFontStyle(StringW*, uint32*, bool*, bool*, bool*, double*) override {}
    // Reported: a software context draws only on its own pixels.
    bool SetOffscreen(Offscreen* image) override;
    int32 GetBrushColor() override { return Current().BrushColor; }
    PBrushStyles GetBrushStyle() override { return Current().BrushStyle; }
    int32 GetPenColor() override { return Current().PenColor; }
    uint32 GetPenSize() override { return Current().nPenSize; }
    PPenStyles GetPenStyle() override { return Current().PenStyle; }
    bool SetRasterOp(DrawContext::PRasterOps) override { return true; }
    bool SetTextAlign(PHTextAligns, PVTextAligns) override { return true; }
    bool GetTextAlign(PHTextAligns&, PVTextAligns&) override { return true; }
    bool SetTextColor(int32 colour) override;
    int32 GetTextColor() override { return Current().TextColor; }
    bool SetBkColor(int32) override { return true; }
    int32 GetBkColor() override { return 0; }
    bool SetBkTransparent(bool) override { return true; }
    bool IsBkTransparent() const override { return false; }
    bool SetFillMode(PFillModes mode) override;
    PFillModes GetFillMode() override { return Current().FillMode; }
    bool SetRenderingOrg(int, int) override { return true; }
    bool SetRenderQuality(PQuality q) override;
    bool SetInterpolationQuality(PQuality q) override;
    PQuality GetRenderQuality() override { return m_RenderQuality; }
    PQuality GetInterpolationQuality() override { return m_InterpolationQuality; }
    bool GetDeviceAspect(PDeviceAspect&) const override { return false; }
    bool IsSaved() const { return !m_States.empty(); }

    // ---- Pixels (neither clip nor mask) ----
    int32 SetPixel(int32 x, int32 y, int32 colour) override;
    int32 SetPixel(const Vec2<int>& p, int32 colour) override { return SetPixel(p.x, p.y, colour); }
    int32 GetPixel(int32 x, int32 y) override;
    int32 GetPixel(const Vec2<int>& p) override { return GetPixel(p.x, p.y); }
    bool MoveTo(int x, int y) override;
    bool MoveTo(const Vec2<int>& p) override { return MoveTo(p.x, p.y); }
    bool PolyBezier(const Vec2<int>*, uint32) override { return false; }

    // ---- Polygons ----
    bool Polygon(const Vec2<int>* pVecs, uint32 nVecs) override;
    bool PolyPolygon(const Vec2<int>* pVecs, const uint32* counts, uint32 nPolys) override;
    // Fill only, with an optional depth (at least 1) per vertex; extra is not read.
    virtual bool PrepareFillPolygon(const Vec2<int>* pVecs, uint32 nVecs, uint16* pDepths, Vec2<int>* extra);

    // ---- Clip ----
    bool GetClipRect(Envelope<int>& rect) override;
    bool SetClipRect(const Envelope<int>* rect) override;
    // False (clip kept) for a rectangle of zero width or height.
    bool IntersectClipRect(const Envelope<int>& rect) override;
    bool ExcludeClipRect(const Envelope<int>&) override { return false; }

    bool CreatePath() override { return false; }
    void DestroyPath() override {}
    bool StrokePath() override { return false; }
    bool FillPath() override { return false; }
    bool StrokeAndFillPath() override { return false; }
    bool BitBltFrom(int, int, int, int, const DrawContext&, int, int) override { return false; }
    bool BitBltFrom(Vec2<int>& at, int w, int h, const DrawContext& src, Vec2<int>& from) override
    {
        return BitBltFrom(at.x, at.y, w, h, src, from.x, from.y);
    }
    bool StretchBltFrom(int, int, int, int, const DrawContext&, int, int, int, int) override { return false; }
    bool StretchBltFrom(Vec2<int>& at, int w, int h, const DrawContext& src, Vec2<int>& from, int srcW,
                        int srcH) override
    {
        return StretchBltFrom(at.x, at.y, w, h, src, from.x, from.y, srcW, srcH);
    }
    void Flush() override {}
    bool IsEnhancedDraw() const override { return m_RenderQuality == qEnhanced; }
    bool IsOffscreenSelected(Offscreen&) const override { return true; }
    void* CreateFont(const char16_t*, uint32, bool, bool, bool, double, bool) const override { return nullptr; }
    void DestroyFont(void*) const override {}
    bool IsFontInstalled(const char16_t*) const override { return false; }
    // A memory image has none: reported, null.
    _SimpleSurface* GetOffscreen() const override;
    // Reported; the origin stays (0, 0).
    void SetViewportOrg(int x, int y, Vec2<int>* previous) const override;
    Vec2<int> GetViewportOrg() const override { return m_ViewportOrg; }
    // Reported; nothing is drawn.
    void TransparentBltFrom(DrawContext* src, const Envelope<int>& to, const Envelope<int>& from,
                            uint32 colour) const override;

    // ---- Image ----
    // Empties the image and makes pixels of the depth: otSystem a surface, otherwise memory (ctBGR).
    virtual bool Create(int w, int h, PTypes type) = 0;
    // After pixels were given (Create, or Attach): clip the whole image, row stride cached.
    virtual bool Init() = 0;
    // The render quality applied again after new pixels; true.
    virtual bool Resize();
    // New pixels, clip reset; states kept.
    bool Resize(int w, int h);
    // Image and states gone (stack storage kept).
    void Empty();
    // An 8-bit mask: masked routines draw where its byte equals value. Not owned.
    void SetMask(Offscreen* mask, byte value);
    void SetExternalThickLineDraw(bool on) { m_bExternalThickLineDraw = on; }
    bool IsExternalThickLineDraw() const { return m_bExternalThickLineDraw; }
    void ReleaseExtEngine() {}
    // Re-applies the render quality with the pixels locked; true.
    bool CreateExtDrawEngineData();

    // ---- Per-depth pixel routines ----
    virtual void PrepareColor(int32& colour) = 0;
    virtual void Point(int32 x, int32 y, int32 prepared) = 0;
    virtual int32 Point(int32 x, int32 y) = 0;
    virtual void HorzLine(int x, int y, int count, int colour) = 0;
    virtual void HorzLineMasked(int x, int y, int count, int colour) = 0;
    virtual void PatternHorzLine(int x, int y, int count, PTextureBrush* brush) = 0;
    // Half-open rectangle.
    virtual void FillRectangle(const Envelope<int>& rect, int colour) = 0;
    virtual void DrawScanlineEx(const PActiveEdge& left, const PActiveEdge& right, int y, const Envelope<int>& clip,
                                PBrushParam colour) = 0;
    virtual void Draft_DrawScanlineEx(const PActiveEdge& left, const PActiveEdge& right, int y,
                                      const Envelope<int>& clip, PBrushParam colour) = 0;
    virtual void DrawScanlineMaskedEx(const PActiveEdge& left, const PActiveEdge& right, int y,
                                      const Envelope<int>& clip, PBrushParam colour) = 0;
    virtual _PThickLineEngine* GetThickLineDraw() = 0;

    // ---- Scan conversion ----
    static bool SortEdges(const PEdge& a, const PEdge& b) { return a.nYMin < b.nYMin; }
    // By exact x on the row (nX + nErr / nDy), then by slope.
    static bool SortActiveEdges(const PActiveEdge& a, const PActiveEdge& b);
    void FillPolygon(const Vec2<int>* pVecs, uint32 nVecs, PScanFn scanFn, PEdgeFn edgeFn, PBrushParam param,
                     uint16* pDepths, Vec2<int>* extra);
    void FillPolyPolygon(const Vec2<int>* pVecs, const uint32* counts, uint32 nPolys, PScanFn scanFn, PEdgeFn edgeFn,
                         PBrushParam param);
    void SetInitialActiveEdgesList(const Vec2<int>* pVecs, int32 y, uint16* pDepths, Vec2<int>* extra);
    void UpdateActiveEdgesList(const Vec2<int>* pVecs, int32 y, uint16* pDepths, Vec2<int>* extra);
    void DrawScanline(int x1, int x2, int y, const Envelope<int>& clip, PBrushParam param);
    void DrawScanline(const PActiveEdge& left, const PActiveEdge& right, int y, const Envelope<int>& clip,
                      PBrushParam param);
    void DrawPatternScanline(int x1, int x2, int y, const Envelope<int>& clip, PBrushParam param);
    void DrawPatternScanline(const PActiveEdge& left, const PActiveEdge& right, int y, const Envelope<int>& clip,
                             PBrushParam param);

    // ---- Lines (the pen: psNull draws nothing, psDash dashes thin lines only) ----
    bool Line(int x, int y) override { return Line(m_CurPos.x, m_CurPos.y, x, y); }
    bool Line(const Vec2<int>& p) override { return Line(m_CurPos.x, m_CurPos.y, p.x, p.y); }
    // Never dashed; leaves the current position at (x2, y2) when it draws.
    bool Line(int x1, int y1, int x2, int y2) override;
    bool Line(const Vec2<int>& a, const Vec2<int>& b) override { return Line(a.x, a.y, b.x, b.y); }
    bool Polyline(const Vec2<int>* points, uint32 count) override;
    bool PolyPolyline(const Vec2<int>* points, const uint32* counts, uint32 polylines) override;
    // The first t of the segment; only the thick-line engine draws it.
    virtual bool LineT(const Vec2<int>& from, const Vec2<int>& to, float t);
    // A closed polygon outline with the pen (the outline must repeat its first point).
    virtual bool PreparePolyline(const Vec2<int>* pVecs, uint32 nVecs, uint16* pDepths);
    // The outline of the polygons: a width and a prepared colour, no pen test, no engine.
    virtual bool Polyline(const Vec2<int>* pVecs, uint32 nVecs, uint32 width, int32 prepared, uint16* pDepths);

    // ---- Shapes ----
    // Fill over [x0, x1) x [y0, y1), outline through both columns and rows.
    bool Rectangle(int x0, int y0, int x1, int y1) override;
    bool Rectangle(const Vec2<int>& a, const Vec2<int>& b) override { return Rectangle(a.x, a.y, b.x, b.y); }
    bool Rectangle(const Envelope<int>& r) override { return Rectangle(r.left, r.top, r.right, r.bottom); }
    // The brush colour over the half-open rectangle, for every style but bsNull.
    bool FillRect(int x0, int y0, int x1, int y1) override;
    bool FillRect(const Vec2<int>& a, const Vec2<int>& b) override { return FillRect(a.x, a.y, b.x, b.y); }
    bool FillRect(const Envelope<int>& r) override { return FillRect(r.left, r.top, r.right, r.bottom); }
    bool FillSolidRect(const Envelope<int>* rect, int32 colour) override;
    // 24-gons through Polygon, whatever the size.
    bool Ellipse(int x0, int y0, int x1, int y1) override;
    bool Ellipse(const Vec2<int>& a, const Vec2<int>& b) override { return Ellipse(a.x, a.y, b.x, b.y); }
    bool Ellipse(const Envelope<int>& r) override { return Ellipse(r.left, r.top, r.right, r.bottom); }
    bool Circle(int cx, int cy, int r) override;
    bool Circle(const Vec2<int>& c, int r) override { return Circle(c.x, c.y, r); }
    // Not drawn.
    bool RoundRect(int, int, int, int, int, int) override { return true; }
    bool RoundRect(const Vec2<int>& a, const Vec2<int>& b, int rx, int ry) override
    {
        return RoundRect(a.x, a.y, b.x, b.y, rx, ry);
    }
    bool RoundRect(const Envelope<int>& r, int rx, int ry) override
    {
        return RoundRect(r.left, r.top, r.right, r.bottom, rx, ry);
    }
    // One-pixel solid runs in the pen colour, both ends included, cut to the clip.
    bool HLine(int32 x1, int32 x2, int32 y);
    bool VLine(int32 x, int32 y1, int32 y2);

    // ---- Text: the software context draws none; the outputs are not written ----
    bool GetTextSize(const char*, uint32, Size<int>&) override { return true; }
    bool GetTextSize(const StringA& text, Size<int>& size) override;
    bool GetTextSize(const char16_t*, uint32, Size<int>&) override { return true; }
    bool GetTextSize(const StringW& text, Size<int>& size) override;
    bool GetTextSizeEx(const char*, uint32, int, int*, int*, Size<int>&) override { return true; }
    bool GetTextSizeEx(const StringA& text, int maxWidth, int* fit, int* widths, Size<int>& size) override;
    bool GetTextSizeEx(const char16_t*, uint32, int, int*, int*, Size<int>&) override { return true; }
    bool GetTextSizeEx(const StringW& text, int maxWidth, int* fit, int* widths, Size<int>& size) override;
    bool DrawText(int, int, const char*, uint32) override { return true; }
    bool DrawText(int x, int y, const StringA& text) override;
    bool DrawText(int, int, const char16_t*, uint32) override { return true; }
    bool DrawText(int x, int y, const StringW& text) override;
    bool DrawText(const char*, uint32, Envelope<int>&, uint32) override { return true; }
    bool DrawText(const StringA& text, Envelope<int>& rect, uint32 flags) override;
    bool DrawText(const char16_t*, uint32, Envelope<int>&, uint32) override { return true; }
    bool DrawText(const StringW& text, Envelope<int>& rect, uint32 flags) override;

    // ---- Images: equal sizes copy, others stretch (bilinear at qEnhanced interpolation) ----
    bool DrawOffscreen(int x, int y, int w, int h, const Offscreen& src, int sx, int sy, int sw, int sh) override;
    bool DrawOffscreen(const Vec2<int>& pos, const Size<int>& size, const Offscreen& src, const Vec2<int>& srcPos,
                       const Size<int>& srcSize) override
    {
        return DrawOffscreen(pos.x, pos.y, size.width, size.height, src, srcPos.x, srcPos.y, srcSize.width,
                             srcSize.height);
    }
    bool DrawOffscreen(const Envelope<int>& dst, const Offscreen& src, const Envelope<int>& srcRect) override;
    bool IsRectVisible(const Envelope<int>& r) override;
    bool IsPointVisible(const Vec2<int>& p) override;

    // ---- Per-depth line writers (colours prepared; the clip is m_ClipRect) ----
    // Aliased, both ends drawn; a single point draws nothing.
    virtual void ThinLine(const Vec2<int>& a, const Vec2<int>& b, int32 colour) = 0;
    // The phase: p > 0 pixels of the dash left, 0 a new dash, -p pixels of the gap left.
    virtual void ThinDashLine(const Vec2<int>& a, const Vec2<int>& b, int32 colour, int32 dash, int32 gap,
                              int32& phase) = 0;
    // Unclipped, tested pixel by pixel; the depths do not change the pixels.
    virtual void ThinLine(const Vec2<int>& a, const Vec2<int>& b, int32 colour, int32 depth1, int32 depth2) = 0;
    virtual void ThinDashLine(const Vec2<int>& a, const Vec2<int>& b, int32 colour, int32 depth1, int32 depth2,
                              int32 dash, int32 gap, int32& phase) = 0;
    // Antialiased over two pixels a step; vertical segments unantialiased.
    virtual void ThinLineEx(const Vec2<int>& a, const Vec2<int>& b, int32 colour) = 0;
    virtual void ThinDashLineEx(const Vec2<int>&, const Vec2<int>&, int32, int32, int32, int32&) {}
    // Antialiased without segment clipping; a single point inside the clip is drawn.
    virtual void Draft_ThinLineEx(const Vec2<int>& a, const Vec2<int>& b, int32 colour) = 0;
    virtual void ThinLineEx(const Vec2<int>&, const Vec2<int>&, int32, int32, int32) {}
    virtual void ThinDashLineEx(const Vec2<int>&, const Vec2<int>&, int32, int32, int32, int32, int32, int32&) {}
    // count pixels downwards from (x, y), unclipped.
    virtual void VertLine(int x, int y, int count, int colour) = 0;
    // Spans of 2h + 1 pixels along the aliased stepping; state -1 first, then 1 (stepped along x)
    // or 0 (along y). clip is the widened clip.
    virtual void ThickLine(const Vec2<int>& a, const Vec2<int>& b, int32 h, int32 colour, const Envelope<int>& clip,
                           int32& state) = 0;
    virtual void ThickLineEx(const Vec2<int>& a, const Vec2<int>& b, int32 h, int32 colour,
                             const Envelope<int>& clip, int32& state) = 0;
    virtual void Draft_ThickLineEx(const Vec2<int>& a, const Vec2<int>& b, int32 h, int32 colour) = 0;
    // A filled diamond of half-diagonal h (nothing below 3).
    void ThickLineCap(const Vec2<int>& centre, int h, int colour);
    void ThickLineSpanH(int xFrom, int xTo, int y, int colour);
    void ThickLineSpanV(int x, int yFrom, int yTo, int colour);

protected:
    // The writers LinesOf runs.
    enum PLineKind { kThin, kThinDash, kThinTested, kThinDashTested, kThinEx, kThinDashEx, kDraft };
    // Pens of width 1 and more at qEnhanced go to the thick-line engine when the flag is set.
    bool EngineCondition(uint32 width) const;
    // m_ClipRect grown by w on every side: thick segments are clipped to it.
    Envelope<int> WidenedClip(int32 w) const;
    // The non-engine segments of one figure: its own dash phase, state and end cap.
    void PolylineSegments(const Vec2<int>* points, uint32 count, uint32 width, int32 colour, uint16* pDepths);
    void ThickSpans(const Vec2<int>& from, const Vec2<int>& to, int32 h, int32 colour, const Envelope<int>& clip,
                    int32& state);
    template <class Px>
    void ThickSpansEx(Px& px, const Vec2<int>& from, const Vec2<int>& to, int32 h, int32 colour,
                      const Envelope<int>& clip, int32& state);
    // HLine and VLine: a pen run at row (column) at from..to, both ends included, cut to the clip.
    bool PenRun(bool horizontal, int32 at, int32 from, int32 to);
    template <class Px>
    void LinesOf(Px& px, int which, const Vec2<int>& a, const Vec2<int>& b, int32 dash, int32 gap, int32* phase);

    vector<PState> m_States;
    Envelope<int> m_ClipRect;
    Envelope<int> m_ClipBox;
    Vec2<int> m_CurPos;
    PQuality m_RenderQuality = qNormal;
    PQuality m_InterpolationQuality = qNormal;
    bool m_bExternalThickLineDraw = true;
    vector<PEdge> m_Edges;
    vector<PActiveEdge> m_ActiveEdges;
    PEdge* m_pNextEdge = nullptr;
    int32 m_nBytesPerRow = 0;
    Offscreen* m_pMask = nullptr;
    int32 m_nMaskBytesPerRow = 0;
    byte m_MaskValue = 0;

    // The current state; an empty stack is a caller error, reported, and gets a default state.
    PState& Current();
    // Clip and stride of new pixels, then the render quality again (Init and Resize).
    void ResetClip();
    int32 StrideOf(const Offscreen& image) const;
    bool MaskMatches(int x, int y) const
    {
        return m_pMask->GetImage()[std::size_t(y) * m_nMaskBytesPerRow + x] == m_MaskValue;
    }
    // Creates the pixels of depth (Create's shared steps).
    bool CreateOfDepth(int w, int h, PTypes type, PColorDepth depth);
    // Init's shared steps; engine may be null (8 bits).
    bool InitPixels(_PThickLineEngine* engine);
    const byte* MaskRow(int y) const
    {
        return m_pMask ? m_pMask->GetImage() + std::size_t(y) * m_nMaskBytesPerRow : nullptr;
    }
    // The brush of a fill: null (fill nothing) when the state lacks it or it has no texels.
    PTextureBrush* PreparePattern();
    // SetPatternBrush's shared steps; make allocates the depth's brush.
    bool SetPatternBrushWith(Offscreen& texture, PPatternBrushType type, uint8 alpha, uint16 scale, bool alphaBit,
                             bool depthFits, PTextureBrush* (*make)());
    // The edge callbacks and parameter of a fill.
    void ChooseCallbacks(PScanFn& scanFn, PEdgeFn& edgeFn, PBrushParam& param, bool withMaskAndDraft);
    // Calls fill(scanFn, edgeFn, param) by the current brush: not for bsNull, nor for a pattern
    // style without texels; a pattern brush is inited around it.
    template <class F> void FillWithBrush(bool withMaskAndDraft, F&& fill);

private:
    PState m_Fallback; // stands in when even the default state cannot be pushed
    // Clips the box and empties the work lists; false when nothing can be drawn.
    bool StartFill(Envelope<int>& box, int32& top, uint32 edges);
    void ScanRows(const Vec2<int>* pVecs, Envelope<int>& box, int32 top, PEdgeFn edgeFn, PBrushParam param,
                  uint16* pDepths, Vec2<int>* extra);
    void AddSide(const Vec2<int>* pVecs, uint32 i, const Envelope<int>& box, PScanFn scanFn, PBrushParam param);
    void Activate(const Vec2<int>* pVecs, const PEdge& edge, uint16* pDepths);
};

class SoftDrawContext8 : public SoftDrawContext {
public:
    class PSimpleTextureBrush : public PSimpleBrushOf<PSimpleTextureBrush> {
    public:
        void Create(const Offscreen& texture, uint8 alpha, uint16 scale, bool alphaBit, bool flag2) override;
        bool MapFromTexture(const Vec2<int>& pos, int& texel) const override;
    };

    SoftDrawContext8();
    bool Create(int w, int h, PTypes type) override;
    bool Init() override;
    using SoftDrawContext::SetPatternBrush;
    bool SetPatternBrush(Offscreen& image, PPatternBrushType type, uint8 alpha, uint16 scale, bool alphaBit) override;
    bool SetRenderQuality(PQuality q) override;
    void PrepareColor(int32& colour) override;
    void Point(int32 x, int32 y, int32 prepared) override;
    int32 Point(int32 x, int32 y) override;
    void HorzLine(int x, int y, int count, int colour) override;
    void HorzLineMasked(int x, int y, int count, int colour) override;
    void PatternHorzLine(int x, int y, int count, PTextureBrush* brush) override;
    void FillRectangle(const Envelope<int>& rect, int colour) override;
    void DrawScanlineEx(const PActiveEdge&, const PActiveEdge&, int, const Envelope<int>&, PBrushParam) override;
    void Draft_DrawScanlineEx(const PActiveEdge&, const PActiveEdge&, int, const Envelope<int>&, PBrushParam) override;
    void DrawScanlineMaskedEx(const PActiveEdge&, const PActiveEdge&, int, const Envelope<int>&, PBrushParam) override;
    // Lines: aliased, dashed and vertical; the antialiased members report "false".
    void ThinLine(const Vec2<int>& a, const Vec2<int>& b, int32 colour) override;
    void ThinDashLine(const Vec2<int>& a, const Vec2<int>& b, int32 colour, int32 dash, int32 gap,
                      int32& phase) override;
    void ThinLine(const Vec2<int>& a, const Vec2<int>& b, int32 colour, int32 depth1, int32 depth2) override;
    void ThinDashLine(const Vec2<int>& a, const Vec2<int>& b, int32 colour, int32 depth1, int32 depth2, int32 dash,
                      int32 gap, int32& phase) override;
    void ThinLineEx(const Vec2<int>& a, const Vec2<int>& b, int32 colour) override;
    void Draft_ThinLineEx(const Vec2<int>& a, const Vec2<int>& b, int32 colour) override;
    void VertLine(int x, int y, int count, int colour) override;
    void ThickLine(const Vec2<int>& a, const Vec2<int>& b, int32 h, int32 colour, const Envelope<int>& clip,
                   int32& state) override;
    void ThickLineEx(const Vec2<int>& a, const Vec2<int>& b, int32 h, int32 colour, const Envelope<int>& clip,
                     int32& state) override;
    void Draft_ThickLineEx(const Vec2<int>& a, const Vec2<int>& b, int32 h, int32 colour) override;
    _PThickLineEngine* GetThickLineDraw() override;
};

class SoftDrawContext16 : public SoftDrawContext {
public:
    class PSimpleTextureBrush : public PSimpleBrushOf<PSimpleTextureBrush> {
    public:
        void Create(const Offscreen& texture, uint8 alpha, uint16 scale, bool alphaBit, bool flag2) override;
        bool MapFromTexture(const Vec2<int>& pos, int& texel) const override;
        virtual bool MapFromTexture(const Vec2<int>& pos, short& texel) const;
    };

    SoftDrawContext16();
    bool Create(int w, int h, PTypes type) override;
    bool Init() override;
    using SoftDrawContext::SetPatternBrush;
    bool SetPatternBrush(Offscreen& image, PPatternBrushType type, uint8 alpha, uint16 scale, bool alphaBit) override;
    void PrepareColor(int32& colour) override;
    void Point(int32 x, int32 y, int32 prepared) override;
    int32 Point(int32 x, int32 y) override;
    void HorzLine(int x, int y, int count, int colour) override;
    void HorzLineMasked(int x, int y, int count, int colour) override;
    void PatternHorzLine(int x, int y, int count, PTextureBrush* brush) override;
    void FillRectangle(const Envelope<int>& rect, int colour) override;
    void DrawScanlineEx(const PActiveEdge& left, const PActiveEdge& right, int y, const Envelope<int>& clip,
                        PBrushParam colour) override;
    void Draft_DrawScanlineEx(const PActiveEdge& left, const PActiveEdge& right, int y, const Envelope<int>& clip,
                              PBrushParam colour) override;
    void DrawScanlineMaskedEx(const PActiveEdge& left, const PActiveEdge& right, int y, const Envelope<int>& clip,
                              PBrushParam colour) override;
    // Lines: the whole family.
    void ThinLine(const Vec2<int>& a, const Vec2<int>& b, int32 colour) override;
    void ThinDashLine(const Vec2<int>& a, const Vec2<int>& b, int32 colour, int32 dash, int32 gap,
                      int32& phase) override;
    void ThinLine(const Vec2<int>& a, const Vec2<int>& b, int32 colour, int32 depth1, int32 depth2) override;
    void ThinDashLine(const Vec2<int>& a, const Vec2<int>& b, int32 colour, int32 depth1, int32 depth2, int32 dash,
                      int32 gap, int32& phase) override;
    void ThinLineEx(const Vec2<int>& a, const Vec2<int>& b, int32 colour) override;
    void Draft_ThinLineEx(const Vec2<int>& a, const Vec2<int>& b, int32 colour) override;
    void VertLine(int x, int y, int count, int colour) override;
    void ThickLine(const Vec2<int>& a, const Vec2<int>& b, int32 h, int32 colour, const Envelope<int>& clip,
                   int32& state) override;
    void ThickLineEx(const Vec2<int>& a, const Vec2<int>& b, int32 h, int32 colour, const Envelope<int>& clip,
                     int32& state) override;
    void Draft_ThickLineEx(const Vec2<int>& a, const Vec2<int>& b, int32 h, int32 colour) override;
    void ThinDashLineEx(const Vec2<int>& a, const Vec2<int>& b, int32 colour, int32 dash, int32 gap,
                        int32& phase) override;
    void ThinLineEx(const Vec2<int>& a, const Vec2<int>& b, int32 colour, int32 depth1, int32 depth2) override;
    void ThinDashLineEx(const Vec2<int>& a, const Vec2<int>& b, int32 colour, int32 depth1, int32 depth2,
                        int32 dash, int32 gap, int32& phase) override;
    virtual void VertDashLine(int x, int y, int count, int colour, int dash, int gap, int& phase);
    // Rows past y1 of the clip are skipped (and counted by the dashes).
    virtual void VertDashLine(int x, int y, int count, int colour, int depth1, int depth2, int dash, int gap,
                              int& phase);
    virtual void VertLine(int x, int y, int count, int colour, int depth1, int depth2);
    _PThickLineEngine* GetThickLineDraw() override { return &m_ThickLineEngine; }

    // Occupancy map: marks [left, right) x [top, bottom) of rect within the clip with value.
    bool AddRectangle(const Envelope<int>* rect, short value);
    // The first non-zero pixel of rect (null: the clip), row by row; false when there is none.
    bool CheckIntersection(const Envelope<int>* rect, short& value);

protected:
    _PThickLineEngine16 m_ThickLineEngine;

private:
    bool OccupancyRect(const Envelope<int>* rect, Envelope<int>& r) const;
};

class SoftDrawContext24 : public SoftDrawContext {
public:
    class PSimpleTextureBrush : public PSimpleBrushOf<PSimpleTextureBrush> {
    public:
        void Create(const Offscreen& texture, uint8 alpha, uint16 scale, bool alphaBit, bool flag2) override;
        bool MapFromTexture(const Vec2<int>& pos, int& texel) const override;
    };

    SoftDrawContext24();
    bool Create(int w, int h, PTypes type) override;
    bool Init() override;
    using SoftDrawContext::SetPatternBrush;
    bool SetPatternBrush(Offscreen& image, PPatternBrushType type, uint8 alpha, uint16 scale, bool alphaBit) override;
    void PrepareColor(int32& colour) override;
    void Point(int32 x, int32 y, int32 prepared) override;
    int32 Point(int32 x, int32 y) override;
    void HorzLine(int x, int y, int count, int colour) override;
    void HorzLineMasked(int x, int y, int count, int colour) override;
    void PatternHorzLine(int x, int y, int count, PTextureBrush* brush) override;
    void FillRectangle(const Envelope<int>& rect, int colour) override;
    void DrawScanlineEx(const PActiveEdge& left, const PActiveEdge& right, int y, const Envelope<int>& clip,
                        PBrushParam colour) override;
    // The 16-bit draft rule on 3- and 4-byte pixels.
    void Draft_DrawScanlineEx(const PActiveEdge& left, const PActiveEdge& right, int y, const Envelope<int>& clip,
                              PBrushParam colour) override;
    void DrawScanlineMaskedEx(const PActiveEdge& left, const PActiveEdge& right, int y, const Envelope<int>& clip,
                              PBrushParam colour) override;
    // Lines: the whole family of the 16-bit context on 3- and 4-byte pixels.
    void ThinLine(const Vec2<int>& a, const Vec2<int>& b, int32 colour) override;
    void ThinDashLine(const Vec2<int>& a, const Vec2<int>& b, int32 colour, int32 dash, int32 gap,
                      int32& phase) override;
    void ThinLine(const Vec2<int>& a, const Vec2<int>& b, int32 colour, int32 depth1, int32 depth2) override;
    void ThinDashLine(const Vec2<int>& a, const Vec2<int>& b, int32 colour, int32 depth1, int32 depth2, int32 dash,
                      int32 gap, int32& phase) override;
    void ThinLineEx(const Vec2<int>& a, const Vec2<int>& b, int32 colour) override;
    void Draft_ThinLineEx(const Vec2<int>& a, const Vec2<int>& b, int32 colour) override;
    void VertLine(int x, int y, int count, int colour) override;
    void ThickLine(const Vec2<int>& a, const Vec2<int>& b, int32 h, int32 colour, const Envelope<int>& clip,
                   int32& state) override;
    void ThickLineEx(const Vec2<int>& a, const Vec2<int>& b, int32 h, int32 colour, const Envelope<int>& clip,
                     int32& state) override;
    void Draft_ThickLineEx(const Vec2<int>& a, const Vec2<int>& b, int32 h, int32 colour) override;
    void ThinDashLineEx(const Vec2<int>& a, const Vec2<int>& b, int32 colour, int32 dash, int32 gap,
                        int32& phase) override;
    void ThinLineEx(const Vec2<int>& a, const Vec2<int>& b, int32 colour, int32 depth1, int32 depth2) override;
    void ThinDashLineEx(const Vec2<int>& a, const Vec2<int>& b, int32 colour, int32 depth1, int32 depth2,
                        int32 dash, int32 gap, int32& phase) override;
    _PThickLineEngine* GetThickLineDraw() override { return &m_ThickLineEngine; }

protected:
    _PThickLineEngine24 m_ThickLineEngine;
};

class SoftDrawContext32 : public SoftDrawContext24 {
public:
    ~SoftDrawContext32() override = default;
    bool Create(int w, int h, PTypes type) override;
};

} // namespace pz
