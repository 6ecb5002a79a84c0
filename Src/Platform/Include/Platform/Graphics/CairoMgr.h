#pragma once
// pz::CCairoMgr: the thin wrapper through which vector-graphics elements draw. It owns a cairo
// image surface laid directly over a 32-bit target's pixels and the context drawing on it, and
// hands cairo every colour so that its red lands in the byte the target calls R (cairo's pixel
// is a native word, blue in byte 0 on this little-endian machine). pz::CCairoMgrEx draws one
// colour as another.
#include <Platform/Containers/mbuffer.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

#include <cairo.h>

namespace pz {

class CCairoMgr {
public:
    enum EImageFormat : int32 { ifARGB32 = 0, ifInvalid = -1 };
    enum EImageColor : int32 { icRGB = 0, icBGR = 1 };
    enum ELineCap : int32 { lcButt = 0, lcRound = 1, lcSquare = 2 };
    enum ELineJoin : int32 { ljMiter = 0, ljRound = 1, ljBevel = 2 };
    // The limit of the 16-bit signed sizes: widths and heights up to 32767, strides as well, so
    // 32-bit rows hold at most 8191 pixels.
    static constexpr int32 kMaxSurfaceExtent = 32767;

    struct stop_color {
        float offset;
        uint32 color; // R in bits 0-7, G 8-15, B 16-23
        float opacity;
    };
    typedef vector<stop_color> TStops;

    CCairoMgr() = default;
    virtual ~CCairoMgr();
    CCairoMgr(const CCairoMgr&) = delete;
    CCairoMgr& operator=(const CCairoMgr&) = delete;

    // Hands cairo colour (R in bits 0-7) at the opacity as its source, in the target's order.
    virtual void SetColor(uint32 colour, float opacity) const;

    // Replaces the surface and context by new ones over data. False when a size does not fit the
    // 16-bit range or cairo reports an error (a format of -1 does); nothing is then kept.
    bool CreateImage(byte* data, EImageFormat format, EImageColor colour, int32 width, int32 height, int32 stride);
    // Destroys the surface and the context: nothing points at the target's pixels afterwards.
    void UnloadResources();
    EImageColor GetImageColor() const { return m_eImageColor; }
    cairo_t* GetContext() const { return m_pContext; }
    cairo_surface_t* GetSurface() const { return m_pSurface; }

    // ---- Shapes (added to the current path) ----
    void DrawRect(float x, float y, float w, float h);
    void DrawCircle(float cx, float cy, float r);
    void DrawEllipse(float cx, float cy, float rx, float ry);
    void DrawLine(float x1, float y1, float x2, float y2);
    void DrawPolygon(const mbuffer<Vec2<float>>& points);
    void DrawPolyLine(const mbuffer<Vec2<float>>& points);

    // ---- Path primitives ----
    void MoveTo(float x, float y);
    void RelativeMoveTo(float dx, float dy);
    void LineTo(float x, float y);
    void RelativeLineTo(float dx, float dy);
    void HorizontalLineTo(float x);
    void VerticalLineTo(float y);
    void RelativeHorizontalLineTo(float dx);
    void RelativeVerticalLineTo(float dy);
    void CurveTo(float x1, float y1, float x2, float y2, float x, float y);
    void RelativeCurveTo(float dx1, float dy1, float dx2, float dy2, float dx, float dy);
    void ClosePath();
    void NewPath();
    // cairo's current point, (0, 0) when there is none.
    Vec2<float> GetCurrentPoint() const;

    // ---- Painting state ----
    void Fill();
    void Stroke();
    // Non-zero rule: winding, 0: even-odd.
    void SetFillRule(uint8 rule);
    void SetLineWidth(float width);
    // Values other than 0, 1, 2 leave the previous cap or join in force.
    void SetLineCap(int32 cap);
    void SetLineJoin(int32 join);

    // ---- The current transformation ----
    void Translate(float tx, float ty);
    void Scale(float sx, float sy);
    // About (cx, cy) when either is non-zero.
    void Rotate(float angle, float cx, float cy);
    void Transform(const cairo_matrix_t& matrix);
    // No drawing effect.
    void SkewX(float angle);
    void SkewY(float angle);

    // ---- Matrices of gradients ----
    static void SetIdentityMatrix(cairo_matrix_t& m);
    static bool InvertMatrix(cairo_matrix_t& m);
    // m becomes m followed by other.
    static void Transform(cairo_matrix_t& m, const cairo_matrix_t& other);
    static void Translate(float tx, float ty, cairo_matrix_t& m);
    static void Scale(float sx, float sy, cairo_matrix_t& m);
    static void Rotate(float angle, float cx, float cy, cairo_matrix_t& m);

    // ---- Gradients: the caller owns the returned pattern; null when cairo cannot make it ----
    cairo_pattern_t* SetLinearGradient(float x1, float y1, float x2, float y2, const TStops& stops) const;
    cairo_pattern_t* SetRadialGradient(float cx, float cy, float r, const TStops& stops) const;
    // Maps the unit square onto box: user point (left, top) becomes pattern point (0, 0).
    static void SetPatternMatrix(cairo_pattern_t* pattern, const Envelope<float>& box);
    // The pattern's matrix becomes its matrix followed by m.
    static void SetPatternMatrix(cairo_pattern_t* pattern, const cairo_matrix_t& m);
    void SetSource(cairo_pattern_t* pattern);

protected:
    // colour as cairo's red, green and blue for the target's order; false for an unknown order.
    bool Channels(uint32 colour, double& r, double& g, double& b) const;

private:
    void AddStopColors(cairo_pattern_t* pattern, const TStops& stops) const;

    cairo_surface_t* m_pSurface = nullptr;
    cairo_t* m_pContext = nullptr;
    EImageFormat m_eImageFormat = ifARGB32;
    EImageColor m_eImageColor = icRGB;
};

class CCairoMgrEx : public CCairoMgr {
public:
    void SetReplacement(uint32 fromColour, uint32 toColour)
    {
        m_nFromColour = fromColour;
        m_nToColour = toColour;
    }
    // The colour to replace (compared in all 32 bits) is handed over as its replacement.
    void SetColor(uint32 colour, float opacity) const override;

private:
    uint32 m_nFromColour = 0;
    uint32 m_nToColour = 0;
};

} // namespace pz
