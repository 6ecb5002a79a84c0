#pragma once
// pz::DrawContext: the engine's abstract 2-D drawing interface in integer pixel coordinates: pens,
// brushes, fill modes, clipping, pixels and polygons. pz::SoftDrawContext implements it in
// software on its own pixels.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>

namespace pz {

class Offscreen;
class StringW;
struct _SimpleDC;
struct _SimpleSurface;

class DrawContext : public pzAlloc {
public:
    enum PBrushStyles : int32 { bsNull = 0, bsSolid = 1, bsPattern = 8 };
    enum PPenStyles : int32 { psNull = 0, psSolid = 1, psDash = 3 };
    // Any value other than fmAlternate fills by the non-zero rule.
    enum PFillModes : int32 { fmAlternate = 0, fmWinding = 1 };
    enum PQuality : int32 { qNormal = 0, qEnhanced = 1, qDraft = 2 };
    enum PPatternBrushType : int32 { pbtSimple = 0 };
    // Accepted and ignored by the software context.
    enum PPenCapStyles : int32 { pcsRound = 0, pcsSquare = 1, pcsFlat = 2 };
    enum PPenJoinStyles : int32 { pjsRound = 0, pjsBevel = 1, pjsMiter = 2 };
    enum PRasterOps : int32 { ropCopy = 0 };
    enum PHTextAligns : int32 { htaLeft = 0, htaCenter = 1, htaRight = 2 };
    enum PVTextAligns : int32 { vtaTop = 0, vtaCenter = 1, vtaBottom = 2, vtaBaseline = 3 };
    enum PDeviceAspect : int32 { daNormal = 0 };

    DrawContext() = default;
    virtual ~DrawContext() = default;

    virtual _SimpleDC* GetSysDrawContext() const = 0;
    virtual void ReleaseSysDrawContext(_SimpleDC* dc) const = 0;
    virtual bool Save() = 0;
    virtual bool Restore(unsigned int n) = 0;
    virtual bool SetBrush(PBrushStyles style, int32 colour) = 0;
    virtual bool SetPatternBrush(Offscreen& image) = 0;
    virtual bool SetPen(PPenStyles style, uint32 width, int32 colour, PPenCapStyles cap, PPenJoinStyles join) = 0;
    virtual bool SetFont(const char16_t* face, uint32 size, bool bold, bool italic, bool underline, double angle,
                         bool antialias) = 0;
    virtual void SetFont(void* font, bool own) = 0;
    virtual bool RotateFont(double angle, bool keep) = 0;
    virtual bool SetOffscreen(Offscreen* image) = 0;
    virtual int32 GetBrushColor() = 0;
    virtual PBrushStyles GetBrushStyle() = 0;
    virtual int32 GetPenColor() = 0;
    virtual uint32 GetPenSize() = 0;
    virtual PPenStyles GetPenStyle() = 0;
    virtual void GetFontStyle(StringW* face, uint32* size, bool* bold, bool* italic, bool* underline,
                              double* angle) = 0;
    virtual bool SetRasterOp(PRasterOps op) = 0;
    virtual bool SetTextAlign(PHTextAligns h, PVTextAligns v) = 0;
    virtual bool GetTextAlign(PHTextAligns& h, PVTextAligns& v) = 0;
    virtual bool SetTextColor(int32 colour) = 0;
    virtual int32 GetTextColor() = 0;
    virtual bool SetBkColor(int32 colour) = 0;
    virtual int32 GetBkColor() = 0;
    virtual bool SetBkTransparent(bool transparent) = 0;
    virtual bool IsBkTransparent() const = 0;
    virtual bool SetFillMode(PFillModes mode) = 0;
    virtual PFillModes GetFillMode() = 0;
    virtual bool SetRenderingOrg(int x, int y) = 0;
    virtual bool SetRenderQuality(PQuality q) = 0;
    virtual bool SetInterpolationQuality(PQuality q) = 0;
    virtual PQuality GetRenderQuality() = 0;
    virtual PQuality GetInterpolationQuality() = 0;
    virtual bool GetDeviceAspect(PDeviceAspect& aspect) const = 0;
    // The previous colour (alpha 0xFF); 0 outside the image.
    virtual int32 SetPixel(int32 x, int32 y, int32 colour) = 0;
    virtual int32 SetPixel(const Vec2<int>& p, int32 colour) = 0;
    virtual int32 GetPixel(int32 x, int32 y) = 0;
    virtual int32 GetPixel(const Vec2<int>& p) = 0;
    virtual bool MoveTo(int x, int y) = 0;
    virtual bool MoveTo(const Vec2<int>& p) = 0;
    virtual bool PolyBezier(const Vec2<int>* points, uint32 n) = 0;
    // Closed outlines: the first vertex repeated as the last.
    virtual bool Polygon(const Vec2<int>* pVecs, uint32 nVecs) = 0;
    virtual bool PolyPolygon(const Vec2<int>* pVecs, const uint32* counts, uint32 nPolys) = 0;
    virtual bool GetClipRect(Envelope<int>& rect) = 0;
    // Null: the whole image.
    virtual bool SetClipRect(const Envelope<int>* rect) = 0;
    virtual bool IntersectClipRect(const Envelope<int>& rect) = 0;
    virtual bool ExcludeClipRect(const Envelope<int>& rect) = 0;
    virtual bool CreatePath() = 0;
    virtual void DestroyPath() = 0;
    virtual bool StrokePath() = 0;
    virtual bool FillPath() = 0;
    virtual bool StrokeAndFillPath() = 0;
    virtual bool BitBltFrom(int x, int y, int w, int h, const DrawContext& src, int srcX, int srcY) = 0;
    virtual bool BitBltFrom(Vec2<int>& at, int w, int h, const DrawContext& src, Vec2<int>& from) = 0;
    virtual bool StretchBltFrom(int x, int y, int w, int h, const DrawContext& src, int srcX, int srcY, int srcW,
                                int srcH) = 0;
    virtual bool StretchBltFrom(Vec2<int>& at, int w, int h, const DrawContext& src, Vec2<int>& from, int srcW,
                                int srcH) = 0;
    virtual void Flush() = 0;
    virtual bool IsEnhancedDraw() const = 0;
    virtual bool IsOffscreenSelected(Offscreen& image) const = 0;
    virtual void* CreateFont(const char16_t* face, uint32 size, bool bold, bool italic, bool underline, double angle,
                             bool antialias) const = 0;
    virtual void DestroyFont(void* font) const = 0;
    virtual bool IsFontInstalled(const char16_t* face) const = 0;
    // The system surface drawn on, or null.
    virtual _SimpleSurface* GetOffscreen() const = 0;
    virtual void SetViewportOrg(int x, int y, Vec2<int>* previous) const = 0;
    virtual Vec2<int> GetViewportOrg() const = 0;
    virtual void TransparentBltFrom(DrawContext* src, const Envelope<int>& to, const Envelope<int>& from,
                                    uint32 colour) const = 0;
    virtual void PrepareTextMetrics() {}

protected:
    Vec2<int> m_ViewportOrg;
};

} // namespace pz
