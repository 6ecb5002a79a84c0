// The cairo drawing manager of the vector-graphics renderer.
#include <Platform/Graphics/CairoMgr.h>

#include <cmath>

namespace pz {

namespace cairomgr_detail {
// A full turn in radians, the unit cairo_arc expects for its end angle.
constexpr double kFullCircle = 2.0 * M_PI;
// Takes eight bits starting at the given shift and maps 0..255 onto cairo's 0.0..1.0. Example:
// colour 0x00336699 with shift 8 gives 0x66 = 102, so 102 / 255 = 0.4.
inline double Channel(uint32 colour, int shift) { return ((colour >> shift) & 0xFF) / 255.0; }
} // namespace cairomgr_detail

CCairoMgr::~CCairoMgr() { UnloadResources(); }

// Splits a packed colour into cairo channels, swapping red and blue to suit the byte order of the
// target image. Example: 0x000000FF gives b = 1.0 under icRGB but r = 1.0 under icBGR. On false, r
// and b are left unset, so callers must test the result before using them.
bool CCairoMgr::Channels(uint32 colour, double& r, double& g, double& b) const
{
    using cairomgr_detail::Channel;
    g = Channel(colour, 8);
    switch (m_eImageColor) {
    case icRGB:
        // cairo writes its blue into byte 0, which the target calls R.
        r = Channel(colour, 16);
        b = Channel(colour, 0);
        return true;
    case icBGR:
        r = Channel(colour, 0);
        b = Channel(colour, 16);
        return true;
    default:
        return false;
    }
}

// Bits 24 to 31 of the colour are ignored; alpha comes from the opacity argument alone. Without a
// context, or with an image colour order Channels doesn't know, the current source stays as it
// was.
void CCairoMgr::SetColor(uint32 colour, float opacity) const
{
    double r, g, b;
    if (m_pContext && Channels(colour, r, g, b))
        cairo_set_source_rgba(m_pContext, r, g, b, opacity);
}

// Swaps one flat colour for another before the base class unpacks it. The comparison covers all 32
// bits, so a colour that differs only in its top byte is not replaced.
void CCairoMgrEx::SetColor(uint32 colour, float opacity) const
{
    CCairoMgr::SetColor(colour == m_nFromColour ? m_nToColour : colour, opacity);
}

// Wraps the caller's pixel buffer in a cairo surface and makes a context for it. Cairo neither
// copies nor frees the buffer, so it must outlive the surface, up to UnloadResources or the next
// CreateImage. The previous surface is released before the checks, so after a false return there
// is no context and the drawing methods must not be called.
bool CCairoMgr::CreateImage(byte* data, EImageFormat format, EImageColor colour, int32 width, int32 height,
                            int32 stride)
{
    m_eImageFormat = format;
    m_eImageColor = colour;
    UnloadResources();
    if (width < 0 || height < 0 || stride < 0 || width > kMaxSurfaceExtent || height > kMaxSurfaceExtent ||
        stride > kMaxSurfaceExtent)
        return false;
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(data, static_cast<cairo_format_t>(format), width, height, stride);
    // Cairo reports failure through the status of the object it returns, not through a null
    // pointer. The error object is still handed back to cairo with destroy.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* context = cairo_create(surface);
    if (cairo_status(context) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(context);
        cairo_surface_destroy(surface);
        return false;
    }
    // The members are set only once both objects are good, so surface and context are either both
    // present or both null.
    m_pSurface = surface;
    m_pContext = context;
    return true;
}

// Can be called repeatedly, since both pointers end up null. The context goes first because it
// draws on the surface. Finishing the surface then ends cairo's use of the caller's buffer even if
// something else still holds a reference to the surface.
void CCairoMgr::UnloadResources()
{
    if (m_pContext)
        cairo_destroy(m_pContext);
    if (m_pSurface) {
        cairo_surface_finish(m_pSurface);
        cairo_surface_destroy(m_pSurface);
    }
    m_pContext = nullptr;
    m_pSurface = nullptr;
}

void CCairoMgr::DrawRect(float x, float y, float w, float h) { cairo_rectangle(m_pContext, x, y, w, h); }

void CCairoMgr::DrawCircle(float cx, float cy, float r)
{
    // Starts a new subpath at the arc's first point, angle 0. Without it cairo would join an
    // existing current point to the circle with a straight line.
    cairo_move_to(m_pContext, double(cx) + r, cy);
    cairo_arc(m_pContext, cx, cy, r, 0.0, cairomgr_detail::kFullCircle);
}

// Draws a unit circle under a translated and scaled matrix. The path is not part of the state
// cairo saves, so the ellipse survives the restore, while a later stroke uses the restored matrix
// and keeps an even line width.
void CCairoMgr::DrawEllipse(float cx, float cy, float rx, float ry)
{
    cairo_save(m_pContext);
    cairo_translate(m_pContext, cx, cy);
    cairo_scale(m_pContext, rx, ry);
    cairo_arc(m_pContext, 0.0, 0.0, 1.0, 0.0, cairomgr_detail::kFullCircle);
    cairo_restore(m_pContext);
}

void CCairoMgr::DrawLine(float x1, float y1, float x2, float y2)
{
    cairo_move_to(m_pContext, x1, y1);
    cairo_line_to(m_pContext, x2, y2);
}

void CCairoMgr::DrawPolyLine(const mbuffer<Vec2<float>>& points)
{
    if (points.empty())
        return;
    cairo_move_to(m_pContext, points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i)
        cairo_line_to(m_pContext, points[i].x, points[i].y);
}

void CCairoMgr::DrawPolygon(const mbuffer<Vec2<float>>& points)
{
    // For an empty list this adds nothing, and closing a path that has no current point has no
    // effect in cairo.
    DrawPolyLine(points);
    cairo_close_path(m_pContext);
}

void CCairoMgr::MoveTo(float x, float y) { cairo_move_to(m_pContext, x, y); }
// The relative calls need a current point. Without one cairo puts the context into an error state
// that sticks, and later drawing on it is ignored.
void CCairoMgr::RelativeMoveTo(float dx, float dy) { cairo_rel_move_to(m_pContext, dx, dy); }
void CCairoMgr::LineTo(float x, float y) { cairo_line_to(m_pContext, x, y); }
void CCairoMgr::RelativeLineTo(float dx, float dy) { cairo_rel_line_to(m_pContext, dx, dy); }
void CCairoMgr::RelativeHorizontalLineTo(float dx) { cairo_rel_line_to(m_pContext, dx, 0.0); }
void CCairoMgr::RelativeVerticalLineTo(float dy) { cairo_rel_line_to(m_pContext, 0.0, dy); }

void CCairoMgr::HorizontalLineTo(float x)
{
    // Cairo has no horizontal line call, so the current y is fetched and reused as the end point's
    // y.
    double cx, cy;
    cairo_get_current_point(m_pContext, &cx, &cy);
    cairo_line_to(m_pContext, x, cy);
}

void CCairoMgr::VerticalLineTo(float y)
{
    double cx, cy;
    cairo_get_current_point(m_pContext, &cx, &cy);
    cairo_line_to(m_pContext, cx, y);
}

void CCairoMgr::CurveTo(float x1, float y1, float x2, float y2, float x, float y)
{
    cairo_curve_to(m_pContext, x1, y1, x2, y2, x, y);
}

void CCairoMgr::RelativeCurveTo(float dx1, float dy1, float dx2, float dy2, float dx, float dy)
{
    cairo_rel_curve_to(m_pContext, dx1, dy1, dx2, dy2, dx, dy);
}

void CCairoMgr::ClosePath() { cairo_close_path(m_pContext); }
void CCairoMgr::NewPath() { cairo_new_path(m_pContext); }

// Gives (0, 0) when the path has no current point, which can't be told apart from a real point at
// the origin.
Vec2<float> CCairoMgr::GetCurrentPoint() const
{
    double x = 0.0, y = 0.0;
    cairo_get_current_point(m_pContext, &x, &y);
    return Vec2<float>(static_cast<float>(x), static_cast<float>(y));
}

// Keeps the path so that a following Stroke can outline the same shape; Stroke then consumes it.
void CCairoMgr::Fill() { cairo_fill_preserve(m_pContext); }
void CCairoMgr::Stroke() { cairo_stroke(m_pContext); }

void CCairoMgr::SetFillRule(uint8 rule)
{
    // The value can't simply be cast: cairo numbers winding as 0 and even-odd as 1, while here 0
    // means even-odd and anything else winding.
    cairo_set_fill_rule(m_pContext, rule ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
}

void CCairoMgr::SetLineWidth(float width) { cairo_set_line_width(m_pContext, width); }

void CCairoMgr::SetLineCap(int32 cap)
{
    // A value outside the range is ignored and the context keeps its previous cap, so the cast
    // never produces an invalid enum value.
    if (cap >= lcButt && cap <= lcSquare)
        cairo_set_line_cap(m_pContext, static_cast<cairo_line_cap_t>(cap));
}

void CCairoMgr::SetLineJoin(int32 join)
{
    if (join >= ljMiter && join <= ljBevel)
        cairo_set_line_join(m_pContext, static_cast<cairo_line_join_t>(join));
}

void CCairoMgr::Translate(float tx, float ty) { cairo_translate(m_pContext, tx, ty); }
void CCairoMgr::Scale(float sx, float sy) { cairo_scale(m_pContext, sx, sy); }

// Rotates about (cx, cy) by an angle in radians. Cairo applies the last call to a point first, so
// the code reads backwards: move the centre to the origin, turn, move back. Example: a quarter
// turn about (10, 0) takes (12, 0) to (2, 0), then (0, 2), then (10, 2).
void CCairoMgr::Rotate(float angle, float cx, float cy)
{
    if (cx != 0.0f || cy != 0.0f) {
        cairo_translate(m_pContext, cx, cy);
        cairo_rotate(m_pContext, angle);
        cairo_translate(m_pContext, -double(cx), -double(cy));
    } else {
        cairo_rotate(m_pContext, angle);
    }
}

void CCairoMgr::Transform(const cairo_matrix_t& matrix) { cairo_transform(m_pContext, &matrix); }
void CCairoMgr::SkewX(float) {}
void CCairoMgr::SkewY(float) {}

void CCairoMgr::SetIdentityMatrix(cairo_matrix_t& m) { cairo_matrix_init_identity(&m); }
bool CCairoMgr::InvertMatrix(cairo_matrix_t& m) { return cairo_matrix_invert(&m) == CAIRO_STATUS_SUCCESS; }

void CCairoMgr::Transform(cairo_matrix_t& m, const cairo_matrix_t& other)
{
    const cairo_matrix_t first = m;
    cairo_matrix_multiply(&m, &first, &other);
}

void CCairoMgr::Translate(float tx, float ty, cairo_matrix_t& m) { cairo_matrix_translate(&m, tx, ty); }
void CCairoMgr::Scale(float sx, float sy, cairo_matrix_t& m) { cairo_matrix_scale(&m, sx, sy); }

void CCairoMgr::Rotate(float angle, float cx, float cy, cairo_matrix_t& m)
{
    if (cx != 0.0f || cy != 0.0f) {
        cairo_matrix_translate(&m, cx, cy);
        cairo_matrix_rotate(&m, angle);
        cairo_matrix_translate(&m, -double(cx), -double(cy));
    } else {
        cairo_matrix_rotate(&m, angle);
    }
}

void CCairoMgr::AddStopColors(cairo_pattern_t* pattern, const TStops& stops) const
{
    // Stops are never replaced: only flat colours go through SetColor.
    double r, g, b;
    for (std::size_t i = 0; i < stops.size(); ++i)
        if (Channels(stops[i].color, r, g, b))
            cairo_pattern_add_color_stop_rgba(pattern, stops[i].offset, r, g, b, stops[i].opacity);
}

namespace cairomgr_detail {
// Takes over the new pattern and turns cairo's error object into a null pointer, so the gradient
// makers have one simple test.
inline cairo_pattern_t* Checked(cairo_pattern_t* pattern)
{
    if (cairo_pattern_status(pattern) == CAIRO_STATUS_SUCCESS)
        return pattern;
    cairo_pattern_destroy(pattern);
    return nullptr;
}
} // namespace cairomgr_detail

// Builds the pattern but does not make it the source; that takes SetSource. The caller owns the
// returned reference and must destroy it. Null means cairo could not create the pattern.
cairo_pattern_t* CCairoMgr::SetLinearGradient(float x1, float y1, float x2, float y2, const TStops& stops) const
{
    cairo_pattern_t* pattern = cairomgr_detail::Checked(cairo_pattern_create_linear(x1, y1, x2, y2));
    if (pattern)
        AddStopColors(pattern, stops);
    return pattern;
}

cairo_pattern_t* CCairoMgr::SetRadialGradient(float cx, float cy, float r, const TStops& stops) const
{
    // Both circles share the centre and the inner one has radius 0, so offset 0 lies at the centre
    // and offset 1 at distance r.
    cairo_pattern_t* pattern = cairomgr_detail::Checked(cairo_pattern_create_radial(cx, cy, 0.0, cx, cy, r));
    if (pattern)
        AddStopColors(pattern, stops);
    return pattern;
}

// Makes gradient coordinates count as fractions of the box. Translate and scale map the unit
// square onto the box, and the inverse is stored because a pattern matrix goes from user space to
// pattern space. Example: for a box from (10, 20) to (110, 70), user point (60, 45) becomes (0.5,
// 0.5). Meant for a fresh pattern, whose matrix is still the identity.
void CCairoMgr::SetPatternMatrix(cairo_pattern_t* pattern, const Envelope<float>& box)
{
    cairo_matrix_t m;
    cairo_pattern_get_matrix(pattern, &m);
    cairo_matrix_translate(&m, box.left, box.top);
    cairo_matrix_scale(&m, std::fabs(double(box.right) - box.left), std::fabs(double(box.bottom) - box.top));
    cairo_matrix_invert(&m);
    cairo_pattern_set_matrix(pattern, &m);
}

void CCairoMgr::SetPatternMatrix(cairo_pattern_t* pattern, const cairo_matrix_t& m)
{
    cairo_matrix_t current, result;
    cairo_pattern_get_matrix(pattern, &current);
    // The product applies the pattern's current matrix first and m second, so a box mapping has to
    // be set before this call.
    cairo_matrix_multiply(&result, &current, &m);
    cairo_pattern_set_matrix(pattern, &result);
}

// The context takes its own reference, so the caller may destroy the pattern straight afterwards.
void CCairoMgr::SetSource(cairo_pattern_t* pattern) { cairo_set_source(m_pContext, pattern); }

} // namespace pz
