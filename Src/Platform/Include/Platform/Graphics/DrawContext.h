/*
 * Lets callers draw without knowing what paints the pixels. The context is a state machine: pen,
 * brush, font, text colours, alignment, fill mode, clip and current position are set by some calls
 * and used by later drawing calls, so the order of calls matters. Many shapes can be given as
 * loose ints or Vec2 points, and some as an Envelope; image data comes in from an Offscreen or
 * from another context. A concrete context has to implement nearly everything, as only the
 * triangle outlines and the text-metrics hook can be left as they are.
 */
#pragma once
// pz::DrawContext: the engine's abstract 2-D drawing interface in integer pixel coordinates: pens,
// brushes, fill modes, clipping, pixels and polygons. pz::SoftDrawContext implements it in
// software on its own pixels.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>

namespace pz {

// Declarations are enough for these types, as they appear below only behind pointers and
// references. A source file that makes or reads an Offscreen or a string has to include its header
// itself.
class Offscreen;
class StringA;
class StringW;
struct _SimpleDC;
struct _SimpleSurface;

class DrawContext : public pzAlloc {
public:
    // The enums here have a fixed int32 base, so a variable can hold a number with no enumerator,
    // such as 2 for a brush style. Code that switches on a value needs a path for the rest, and
    // the gaps make the numbers unfit as dense table indexes.
    enum PBrushStyles : int32 { bsNull = 0, bsSolid = 1, bsPattern = 8 };
    enum PPenStyles : int32 { psNull = 0, psSolid = 1, psDash = 3 };
    // Any value other than fmAlternate fills by the non-zero rule.
    enum PFillModes : int32 { fmAlternate = 0, fmWinding = 1 };
    // The numbers are not a scale from low to high: draft (2) comes after enhanced (1). Compare
    // for equality, not with less or greater.
    enum PQuality : int32 { qNormal = 0, qEnhanced = 1, qDraft = 2 };
    enum PPatternBrushType : int32 { pbtSimple = 0 };
    // Accepted and ignored by the software context.
    enum PPenCapStyles : int32 { pcsRound = 0, pcsSquare = 1, pcsFlat = 2 };
    enum PPenJoinStyles : int32 { pjsRound = 0, pjsBevel = 1, pjsMiter = 2 };
    // Offscreen has an enum of the same name with further values. The two are distinct types, and
    // neither converts to the other without a cast.
    enum PRasterOps : int32 { ropCopy = 0 };
    enum PHTextAligns : int32 { htaLeft = 0, htaCenter = 1, htaRight = 2 };
    enum PVTextAligns : int32 { vtaTop = 0, vtaCenter = 1, vtaBottom = 2, vtaBaseline = 3 };
    enum PDeviceAspect : int32 { daNormal = 0 };

    DrawContext() = default;
    virtual ~DrawContext() = default;

    virtual _SimpleDC* GetSysDrawContext() const = 0;
    // Both this and GetSysDrawContext are const, so they can also be called on a context held by
    // const reference, such as the source of BitBltFrom.
    virtual void ReleaseSysDrawContext(_SimpleDC* dc) const = 0;
    virtual bool Save() = 0;
    // Save answers only success, not a level number, so a caller has to keep its own count of
    // saves to choose n.
    virtual bool Restore(unsigned int n) = 0;
    virtual bool SetBrush(PBrushStyles style, int32 colour) = 0;
    virtual bool SetPatternBrush(Offscreen& image) = 0;
    virtual bool SetPen(PPenStyles style, uint32 width, int32 colour, PPenCapStyles cap, PPenJoinStyles join) = 0;
    virtual bool SetFont(const char16_t* face, uint32 size, bool bold, bool italic, bool underline, double angle,
                         bool antialias) = 0;
    // The handle is untyped, as from CreateFont, so the compiler accepts a pointer to any
    // non-const object here. Unlike the form that takes a face name, this one returns nothing, and
    // a caller cannot learn of a failure from it.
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
    // The mode matters where outlines overlap. With two nested squares drawn in the same
    // direction, a point in the inner one has winding number 2: even, so fmAlternate leaves it
    // empty; not zero, so fmWinding fills it.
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
    // As a previous colour carries alpha 0xFF, even black is not 0, so an answer of 0 can only
    // mean that the point lay outside the image.
    virtual int32 SetPixel(const Vec2<int>& p, int32 colour) = 0;
    virtual int32 GetPixel(int32 x, int32 y) = 0;
    virtual int32 GetPixel(const Vec2<int>& p) = 0;
    virtual bool MoveTo(int x, int y) = 0;
    virtual bool MoveTo(const Vec2<int>& p) = 0;
    // From the current position.
    virtual bool Line(int x, int y) = 0;
    virtual bool Line(const Vec2<int>& p) = 0;
    // Brings its own start point, so it needs no MoveTo before it.
    virtual bool Line(int x1, int y1, int x2, int y2) = 0;
    virtual bool Line(const Vec2<int>& a, const Vec2<int>& b) = 0;
    virtual bool Polyline(const Vec2<int>* points, uint32 n) = 0;
    virtual bool PolyBezier(const Vec2<int>* points, uint32 n) = 0;
    // Runs of counts[i] points stored one after the other, each its own figure.
    virtual bool PolyPolyline(const Vec2<int>* points, const uint32* counts, uint32 polylines) = 0;
    virtual bool Rectangle(int x0, int y0, int x1, int y1) = 0;
    virtual bool Rectangle(const Vec2<int>& a, const Vec2<int>& b) = 0;
    virtual bool Rectangle(const Envelope<int>& r) = 0;
    virtual bool FillRect(int x0, int y0, int x1, int y1) = 0;
    virtual bool FillRect(const Vec2<int>& a, const Vec2<int>& b) = 0;
    virtual bool FillRect(const Envelope<int>& r) = 0;
    // Null: the whole clip.
    virtual bool FillSolidRect(const Envelope<int>* rect, int32 colour) = 0;
    virtual bool Ellipse(int x0, int y0, int x1, int y1) = 0;
    virtual bool Ellipse(const Vec2<int>& a, const Vec2<int>& b) = 0;
    virtual bool Ellipse(const Envelope<int>& r) = 0;
    virtual bool Circle(int cx, int cy, int r) = 0;
    virtual bool Circle(const Vec2<int>& c, int r) = 0;
    virtual bool RoundRect(int x0, int y0, int x1, int y1, int rx, int ry) = 0;
    virtual bool RoundRect(const Vec2<int>& a, const Vec2<int>& b, int rx, int ry) = 0;
    virtual bool RoundRect(const Envelope<int>& r, int rx, int ry) = 0;
    // Closed outlines: the first vertex repeated as the last.
    virtual bool Polygon(const Vec2<int>* pVecs, uint32 nVecs) = 0;
    // No total is passed: pVecs must hold as many points as the counts add up to. For a triangle
    // and a square, each closed by its repeated first vertex, counts is {4, 5}, pVecs has 9 points
    // and the square starts at pVecs[4].
    virtual bool PolyPolygon(const Vec2<int>* pVecs, const uint32* counts, uint32 nPolys) = 0;
    // The outlines of triangle lists, every edge once; false under 3 points.
    virtual bool TriangleStrip(const Vec2<int>* p, uint32 n);
    // Point 0 is shared by every triangle: 5 points give (0,1,2), (0,2,3) and (0,3,4). Their 9
    // sides are only 7 different edges, since 0-2 and 0-3 each belong to two triangles.
    virtual bool TriangleFan(const Vec2<int>* p, uint32 n);
    virtual bool GetTextSize(const char* text, uint32 length, Size<int>& size) = 0;
    virtual bool GetTextSize(const StringA& text, Size<int>& size) = 0;
    // length is unsigned, so the -1 that FontRenderer::GetTextWidthFT_ takes as "to the NUL" would
    // arrive here as 4294967295.
    virtual bool GetTextSize(const char16_t* text, uint32 length, Size<int>& size) = 0;
    virtual bool GetTextSize(const StringW& text, Size<int>& size) = 0;
    virtual bool GetTextSizeEx(const char* text, uint32 length, int maxWidth, int* fit, int* widths,
                               Size<int>& size) = 0;
    virtual bool GetTextSizeEx(const StringA& text, int maxWidth, int* fit, int* widths, Size<int>& size) = 0;
    // No capacity goes with widths, so the callee cannot check how many entries fit; providing
    // enough room is up to the caller.
    virtual bool GetTextSizeEx(const char16_t* text, uint32 length, int maxWidth, int* fit, int* widths,
                               Size<int>& size) = 0;
    virtual bool GetTextSizeEx(const StringW& text, int maxWidth, int* fit, int* widths, Size<int>& size) = 0;
    virtual bool DrawText(int x, int y, const char* text, uint32 length) = 0;
    virtual bool DrawText(int x, int y, const StringA& text) = 0;
    virtual bool DrawText(int x, int y, const char16_t* text, uint32 length) = 0;
    virtual bool DrawText(int x, int y, const StringW& text) = 0;
    // rect is a non-const reference in the four rectangle forms, so a call may change it. Keep a
    // copy if the original is needed afterwards.
    virtual bool DrawText(const char* text, uint32 length, Envelope<int>& rect, uint32 flags) = 0;
    virtual bool DrawText(const StringA& text, Envelope<int>& rect, uint32 flags) = 0;
    virtual bool DrawText(const char16_t* text, uint32 length, Envelope<int>& rect, uint32 flags) = 0;
    virtual bool DrawText(const StringW& text, Envelope<int>& rect, uint32 flags) = 0;
    virtual bool DrawOffscreen(int x, int y, int w, int h, const Offscreen& src, int sx, int sy, int sw, int sh) = 0;
    // In these terms, an Envelope destination whose first corner is (50, 20) and second (10, 0)
    // has pos (50, 20) and size 40 x 20.
    virtual bool DrawOffscreen(const Vec2<int>& pos, const Size<int>& size, const Offscreen& src,
                               const Vec2<int>& srcPos, const Size<int>& srcSize) = 0;
    // The first corners are the origins, also when reversed; sizes are absolute.
    virtual bool DrawOffscreen(const Envelope<int>& dst, const Offscreen& src, const Envelope<int>& srcRect) = 0;
    virtual bool GetClipRect(Envelope<int>& rect) = 0;
    // Null: the whole image.
    virtual bool SetClipRect(const Envelope<int>* rect) = 0;
    virtual bool IntersectClipRect(const Envelope<int>& rect) = 0;
    // What is left need not be a rectangle: cutting the middle out of a square leaves a frame,
    // which the single Envelope of GetClipRect cannot describe.
    virtual bool ExcludeClipRect(const Envelope<int>& rect) = 0;
    // Touching the clip's edge counts as visible.
    virtual bool IsRectVisible(const Envelope<int>& r) = 0;
    virtual bool IsPointVisible(const Vec2<int>& p) = 0;
    // No path handle is passed to or returned by the path calls, so the path is part of the
    // context's own state.
    virtual bool CreatePath() = 0;
    virtual void DestroyPath() = 0;
    virtual bool StrokePath() = 0;
    virtual bool FillPath() = 0;
    virtual bool StrokeAndFillPath() = 0;
    virtual bool BitBltFrom(int x, int y, int w, int h, const DrawContext& src, int srcX, int srcY) = 0;
    // The points are non-const references, so temporaries do not bind to them; pass named
    // variables.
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
    // A handle has to be released here, because deleting a void pointer directly is undefined
    // behaviour.
    virtual void DestroyFont(void* font) const = 0;
    virtual bool IsFontInstalled(const char16_t* face) const = 0;
    // The system surface drawn on, or null.
    virtual _SimpleSurface* GetOffscreen() const = 0;
    virtual void SetViewportOrg(int x, int y, Vec2<int>* previous) const = 0;
    virtual Vec2<int> GetViewportOrg() const = 0;
    // Returns nothing, so failure cannot be seen by the caller. The colour is unsigned here but
    // int32 in the setters; converting between them keeps the bits, so -1 becomes 0xFFFFFFFF.
    virtual void TransparentBltFrom(DrawContext* src, const Envelope<int>& to, const Envelope<int>& from,
                                    uint32 colour) const = 0;
    // Does nothing unless overridden, so it can be called on any context.
    virtual void PrepareTextMetrics() {}

protected:
    // Not virtual: derived classes can call it but not replace it. In the usual orders, triangle i
    // of a strip takes points i, i+1 and i+2, and that of a fan takes 0, i+1 and i+2.
    bool TriangleOutlines(const Vec2<int>* p, uint32 n, bool fan);

    // The only data member of the base. The defaulted constructor does not set it, so its first
    // value is what Vec2's default constructor leaves.
    Vec2<int> m_ViewportOrg;
};

} // namespace pz
