// Shapes of the software draw context: rectangles and their fills, ellipses and circles as
// 24-gons, pixel runs, triangle outlines, image drawing, visibility tests and the text entry
// points (the software context draws no text).
#include "SoftDrawPrivate.h"
#include <Platform/Math/Geometry2D.h>
#include <Platform/Strings/DString.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/System.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace pz {

namespace softdraw_shapes {

// Every ellipse and circle: 24 points and the first repeated.
constexpr uint32 kPolygonPoints = 25;

} // namespace softdraw_shapes

bool DrawContext::TriangleStrip(const Vec2<int>* p, uint32 n)
{
    return TriangleOutlines(p, n, false);
}

bool DrawContext::TriangleFan(const Vec2<int>* p, uint32 n)
{
    return TriangleOutlines(p, n, true);
}

// p0-p1 first; then each triangle adds its two edges not yet drawn: strip p(i)-p(i+2)-p(i+1),
// fan p0-p(i+2)-p(i+1).
bool DrawContext::TriangleOutlines(const Vec2<int>* p, uint32 n, bool fan)
{
    // Fewer than three points make no triangle and count as a failure, with nothing drawn.
    if (!p || n < 3)
        return false;
    Line(p[0], p[1]);
    bool result = true;
    // For four points a strip draws p0-p2-p1 and then p1-p3-p2, a fan p0-p2-p1 and then p0-p3-p2.
    // With the opening line that is five edges, each drawn once. The first Polyline that fails
    // ends the loop, leaving the earlier edges drawn.
    for (uint32 i = 0; i + 2 < n; ++i) {
        const Vec2<int> tri[3] = {fan ? p[0] : p[i], p[i + 2], p[i + 1]};
        if (!(result = Polyline(tri, 3)))
            return false;
    }
    return result;
}

bool SoftDrawContext::Rectangle(int x0, int y0, int x1, int y1)
{
    PZ_ASSERT(IsValid() && (Is64kColor() || Is256Color() || IsTrueColor()));
    // Held over both steps. FillSolidRect takes a lock on the same context again inside this one,
    // so PLock has to allow nesting.
    PLock lock(*this);
    // The fill comes first so that the outline ends up on top of it.
    FillRect(x0, y0, x1, y1);
    const Vec2<int> outline[5] = {
        Vec2<int>(x0, y0), Vec2<int>(x1, y0), Vec2<int>(x1, y1), Vec2<int>(x0, y1), Vec2<int>(x0, y0)};
    Polyline(outline, 5);
    return true;
}

bool SoftDrawContext::FillSolidRect(const Envelope<int>* rect, int32 colour)
{
    PZ_ASSERT(IsValid() && (Is64kColor() || Is256Color() || IsTrueColor()));
    // A null rect means the whole clip box.
    Envelope<int> r = m_ClipBox;
    if (rect) {
        // Put in order before meeting the clip, so that a reversed rectangle is the same area.
        r = Envelope<int>(std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
            std::max(rect->left, rect->right), std::max(rect->top, rect->bottom), false);
        // An area wholly outside the clip is a success with nothing to draw, not an error.
        if (!r.SetIntersection(m_ClipBox))
            return true;
    }
    PLock lock(*this);
    PrepareColor(colour);
    FillRectangle(r, colour);
    return true;
}

bool SoftDrawContext::FillRect(int x0, int y0, int x1, int y1)
{
    PZ_ASSERT(IsValid() && (Is64kColor() || Is256Color() || IsTrueColor()));
    const PState& s = Current();
    // bsNull is the only style singled out; the others fill with BrushColor.
    if (s.BrushStyle == bsNull)
        return true;
    const Envelope<int> r(x0, y0, x1, y1, false);
    return FillSolidRect(&r, s.BrushColor);
}

bool SoftDrawContext::Ellipse(int x0, int y0, int x1, int y1)
{
    // The last point repeats the first, which Polygon asserts. Brush, pen, mask and render quality
    // therefore act on an ellipse as on any other polygon.
    Vec2<int> points[softdraw_shapes::kPolygonPoints];
    Geometry2D<int>::EllipseToPolygon(Envelope<int>(x0, y0, x1, y1, false), points, softdraw_shapes::kPolygonPoints);
    return Polygon(points, softdraw_shapes::kPolygonPoints);
}

bool SoftDrawContext::Circle(int cx, int cy, int r)
{
    Vec2<int> points[softdraw_shapes::kPolygonPoints];
    Geometry2D<int>::CircleToPolygon(Vec2<int>(cx, cy), r, points, softdraw_shapes::kPolygonPoints);
    return Polygon(points, softdraw_shapes::kPolygonPoints);
}

bool SoftDrawContext::HLine(int32 x1, int32 x2, int32 y)
{
    return PenRun(true, y, x1, x2);
}

bool SoftDrawContext::VLine(int32 x, int32 y1, int32 y2)
{
    return PenRun(false, x, y1, y2);
}

// Draws a one-pixel run along a row or a column; at is the fixed coordinate, from and to the
// moving one. Both ends are included and must be in ascending order, since a reversed run is taken
// as empty. With the clip starting at 0, a run from -3 to 4 is cut to 0 to 4 and draws 5 pixels.
bool SoftDrawContext::PenRun(bool horizontal, int32 at, int32 from, int32 to)
{
    PZ_ASSERT(IsValid() && (Is64kColor() || Is256Color() || IsTrueColor()));
    const PState& s = Current();
    // m_ClipRect includes its last row and column, so at equal to hi is still drawn.
    const int32 lo = horizontal ? m_ClipRect.top : m_ClipRect.left,
                hi = horizontal ? m_ClipRect.bottom : m_ClipRect.right;
    if (s.PenStyle == psNull || at < lo || at > hi)
        return true;
    from = std::max(from, horizontal ? m_ClipRect.left : m_ClipRect.top);
    to = std::min(to, horizontal ? m_ClipRect.right : m_ClipRect.bottom);
    if (to < from)
        return true;
    PLock lock(*this);
    int32 colour = s.PenColor;
    PrepareColor(colour);
    if (horizontal)
        HorzLine(from, at, to - from + 1, colour);
    else
        VertLine(at, from, to - from + 1, colour);
    return true;
}

bool SoftDrawContext::DrawOffscreen(int x, int y, int w, int h, const Offscreen& src, int sx, int sy, int sw, int sh)
{
    // Equal sizes need no resampling and are copied directly; the interpolation quality matters
    // only when the size changes.
    if (w == sw && h == sh)
        return BitBlt(x, y, w, h, src, sx, sy, Offscreen::ropCopy);
    return StretchBlt(
        x, y, w, h, src, sx, sy, sw, sh, m_InterpolationQuality == qEnhanced ? interpBilinear : interpNearest);
}

bool SoftDrawContext::DrawOffscreen(const Envelope<int>& dst, const Offscreen& src, const Envelope<int>& srcRect)
{
    // The difference is taken in 64 bits because two int coordinates can lie further apart than an
    // int holds: -2000000000 to 2000000000 is 4000000000, which is capped at INT32_MAX.
    auto extent = [](int a, int b) { return int(std::min<int64>(std::abs(int64(b) - a), INT32_MAX)); };
    return DrawOffscreen(dst.left, dst.top, extent(dst.left, dst.right), extent(dst.top, dst.bottom), src, srcRect.left,
        srcRect.top, extent(srcRect.left, srcRect.right), extent(srcRect.top, srcRect.bottom));
}

bool SoftDrawContext::IsRectVisible(const Envelope<int>& r)
{
    // A rectangle without width or height is never visible, even inside the clip box.
    if (r.left == r.right || r.top == r.bottom)
        return false;
    // Touching counts as visible: with the clip box ending at 100, a rectangle starting at 100
    // passes. The test expects left <= right and top <= bottom.
    return r.left <= m_ClipBox.right && r.right >= m_ClipBox.left && r.top <= m_ClipBox.bottom &&
        r.bottom >= m_ClipBox.top;
}

bool SoftDrawContext::IsPointVisible(const Vec2<int>& p)
{
    // Right and bottom are excluded here, so with the same box a point at x = 100 is not visible.
    return m_ClipBox.left <= p.x && p.x < m_ClipBox.right && m_ClipBox.top <= p.y && p.y < m_ClipBox.bottom;
}

// The string forms hand their characters to the pointer forms, up to the first NUL.
namespace softdraw_shapes {
inline uint32 LengthOf(const StringA& s)
{
    // Characters after an embedded NUL are not counted: a string holding a, b, NUL, c has length
    // 2.
    return uint32(std::strlen(s.GetString()));
}
inline uint32 LengthOf(const StringW& s)
{
    return uint32(pz::wcslen(s.GetString()));
}
} // namespace softdraw_shapes

bool SoftDrawContext::GetTextSize(const StringA& text, Size<int>& size)
{
    // The added length argument selects the pointer overload, so the call does not come back to
    // this one; the other string forms below work the same way.
    return GetTextSize(text.GetString(), softdraw_shapes::LengthOf(text), size);
}

bool SoftDrawContext::GetTextSize(const StringW& text, Size<int>& size)
{
    return GetTextSize(text.GetString(), softdraw_shapes::LengthOf(text), size);
}

bool SoftDrawContext::GetTextSizeEx(const StringA& text, int maxWidth, int* fit, int* widths, Size<int>& size)
{
    return GetTextSizeEx(text.GetString(), softdraw_shapes::LengthOf(text), maxWidth, fit, widths, size);
}

bool SoftDrawContext::GetTextSizeEx(const StringW& text, int maxWidth, int* fit, int* widths, Size<int>& size)
{
    return GetTextSizeEx(text.GetString(), softdraw_shapes::LengthOf(text), maxWidth, fit, widths, size);
}

bool SoftDrawContext::DrawText(int x, int y, const StringA& text)
{
    return DrawText(x, y, text.GetString(), softdraw_shapes::LengthOf(text));
}

bool SoftDrawContext::DrawText(int x, int y, const StringW& text)
{
    return DrawText(x, y, text.GetString(), softdraw_shapes::LengthOf(text));
}

bool SoftDrawContext::DrawText(const StringA& text, Envelope<int>& rect, uint32 flags)
{
    // rect is passed on by reference, so a change made to it by the pointer form reaches the
    // caller.
    return DrawText(text.GetString(), softdraw_shapes::LengthOf(text), rect, flags);
}

bool SoftDrawContext::DrawText(const StringW& text, Envelope<int>& rect, uint32 flags)
{
    return DrawText(text.GetString(), softdraw_shapes::LengthOf(text), rect, flags);
}

} // namespace pz
