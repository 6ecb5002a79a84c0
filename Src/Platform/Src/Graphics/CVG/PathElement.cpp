// The path element of the vector-graphics renderer: its commands, the bounding box they build
// and the smooth-curve rule.
#include "CVGLog.h"

#include <Platform/Graphics/CVGPathElement.h>
#include <Platform/Math/Geometry2D.h>

#include <cmath>

namespace pz {

namespace cvgpath_detail {

// Replays a stored vector path: Draw reads one operation code after another from the stream,
// fetches the matching command object and lets it read its operands, grow the bounding box and
// draw through the cairo wrapper. GetCommand builds those objects on first use and the element
// keeps them for later paths. Commands share state through the element: the last recorded point,
// which starts a curve in the box calculation, and the last control point with its flag, which a
// smooth curve reflects. Relative operands are resolved against cairo's current point, so a
// command must record a point before it draws it.
constexpr std::size_t kCommandCount = IElement::roEndOfPath - IElement::roMoveTo + 1;

// A repeat count is a number truncated toward zero; NaN and counts beyond int draw nothing.
inline bool ReadCount(BinMem& stream, long& n)
{
    float v;
    if (!stream.Read(v))
        return false;
    // The bound is 2^31, so the cast fits even where long has 32 bits. A count of 2.9 gives 2,
    // while 0.5 and -3 give 0.
    n = (v > 0.0f && v < 2147483648.0f) ? static_cast<long>(v) : 0;
    return true;
}

// The reflection of l about p, per coordinate.
inline float Reflect(float p, float l) { return p > l ? p + std::fabs(p - l) : p - std::fabs(p - l); }

} // namespace cvgpath_detail

CPathElement::ICommand::~ICommand() = default;

CPathElement::CPathElement(CElementsMgr& elements) : IGraphicsElement(elements) {}

CPathElement::~CPathElement()
{
    // The element owns its commands. Slots that were never asked for hold null, which delete
    // accepts.
    for (std::size_t i = 0; i < m_Commands.size(); ++i)
        delete m_Commands[i];
}

void CPathElement::Init()
{
    // Raising the flag makes the next recorded point replace the box instead of widening it, so
    // nothing of an earlier path remains in it.
    m_BoundingBox = Envelope<float>();
    m_bFirstPoint = true;
}

bool CPathElement::GetBoundingBox(Envelope<float>& box) const
{
    // The answer is true even when no point has been recorded; the box is then the default one
    // that Init stores.
    box = m_BoundingBox;
    return true;
}

// Returns the command object for a code, creating it on first use and reusing it afterwards. Null
// means a code outside the path range or a table that could not be allocated, and Draw gives up on
// either.
CPathElement::ICommand* CPathElement::GetCommand(ERenderOperation code)
{
    if (code < roMoveTo || code > roEndOfPath)
        return nullptr;
    if (m_Commands.empty()) {
        m_Commands.resize(cvgpath_detail::kCommandCount);
        // The failure flag is cleared and the table emptied, so that a later call finds it empty
        // and tries the allocation again.
        if (m_Commands.is_alloc_failed() || m_Commands.size() != cvgpath_detail::kCommandCount) {
            m_Commands.set_alloc_failed(false);
            m_Commands.clear();
            return nullptr;
        }
        // Null marks a command that is not built yet; both the test below and the destructor
        // depend on it.
        for (std::size_t i = 0; i < m_Commands.size(); ++i)
            m_Commands[i] = nullptr;
    }
    // A reference into the table, so that the assignments in the switch store the new object in
    // its place.
    ICommand*& slot = m_Commands[code - roMoveTo];
    if (!slot) {
        switch (code) {
        case roMoveTo: slot = new CMoveTo(*this); break;
        case roRelativeMoveTo: slot = new CRelativeMoveTo(*this); break;
        case roLineTo: slot = new CLineTo(*this); break;
        case roRelativeLineTo: slot = new CRelativeLineTo(*this); break;
        case roHorizontalLineTo: slot = new CHorizontalLineTo(*this); break;
        case roRelativeHorizontalLineTo: slot = new CRelativeHorizontalLineTo(*this); break;
        case roVerticalLineTo: slot = new CVerticalLineTo(*this); break;
        case roRelativeVerticalLineTo: slot = new CRelativeVerticalLineTo(*this); break;
        case roCurveTo: slot = new CCurveTo(*this); break;
        case roRelativeCurveTo: slot = new CRelativeCurveTo(*this); break;
        case roSmoothCurveTo: slot = new CSmoothCurveTo(*this); break;
        case roRelativeSmoothCurveTo: slot = new CRelativeSmoothCurveTo(*this); break;
        // This command and the next keep no pointer to the element; they work on the path handed
        // to Render.
        case roClosePath: slot = new CClosePath; break;
        default: slot = new CEndOfPath; break;
        }
    }
    return slot;
}

bool CPathElement::Draw(CCairoMgr& cairo, BinMem& stream)
{
    if (!ReadAttributeWord(stream))
        return false;
    for (;;) {
        uint8 code = 0;
        if (!stream.Read(code))
            return false;
        ICommand* command = GetCommand(static_cast<ERenderOperation>(code));
        if (!command) {
            PZ_CVG_LOG_OPERATION(PZ_CVG_ERR_HANDLING, code);
            return false;
        }
        // Render answers false for the end command and also when operands run out. Either way the
        // path ends here and what was drawn so far counts as success, as does a stream that ends
        // right after a command.
        if (!command->Render(cairo, stream, *this) || stream.IsEOF())
            return true;
    }
}

// ---- Bookkeeping ----

void CPathElement::Extend(const Vec2<float>& p)
{
    if (m_bFirstPoint) {
        m_bFirstPoint = false;
        // The first point gives a box of no size. Merging it into the default box instead would
        // let that box's own corners take part.
        m_BoundingBox = Envelope<float>(p.x, p.y, p.x, p.y, false);
    } else {
        m_BoundingBox.Compute(p);
    }
}

// Moves the last point and widens the box. Points that only lie on a curve go to Extend alone,
// since they must not become the start of the next segment.
void CPathElement::Record(const Vec2<float>& p)
{
    m_LastPoint = p;
    Extend(p);
}

void CPathElement::AddAbsolutePoint(CCairoMgr&, float x, float y) { Record(Vec2<float>(x, y)); }

void CPathElement::AddRelativePoint(CCairoMgr& cairo, float dx, float dy)
{
    // This has to run before cairo draws: with the current point at x 10 and dx 5 the result is
    // 15, but after the draw the same sum would give 20.
    const Vec2<float> c = cairo.GetCurrentPoint();
    Record(Vec2<float>(c.x + dx, c.y + dy));
}

void CPathElement::AddHAbsolutePoint(CCairoMgr& cairo, float x) { Record(Vec2<float>(x, cairo.GetCurrentPoint().y)); }

void CPathElement::AddHRelativePoint(CCairoMgr& cairo, float dx)
{
    const Vec2<float> c = cairo.GetCurrentPoint();
    Record(Vec2<float>(c.x + dx, c.y));
}

void CPathElement::AddVAbsolutePoint(CCairoMgr& cairo, float y) { Record(Vec2<float>(cairo.GetCurrentPoint().x, y)); }

void CPathElement::AddVRelativePoint(CCairoMgr& cairo, float dy)
{
    const Vec2<float> c = cairo.GetCurrentPoint();
    Record(Vec2<float>(c.x, c.y + dy));
}

void CPathElement::AddCurveAbsolutePoints(CCairoMgr&, const float* xs, const float* ys)
{
    // The start point is copied here, before Record moves m_LastPoint to the end of the curve.
    const Vec2<float> control[4] = {m_LastPoint, Vec2<float>(xs[0], ys[0]), Vec2<float>(xs[1], ys[1]),
                                    Vec2<float>(xs[2], ys[2])};
    // The box takes in eleven samples of the curve, at t from 0 to about 1 in steps of 0.1, not
    // the control points, which may lie well outside the curve.
    double t = 0.0;
    for (int i = 0; i <= 10; ++i, t += 0.1)
        Extend(Geometry2D<float>::BezierPoint(control, t));
    // Repeated addition of 0.1 does not land exactly on 1, so the true end point is recorded
    // separately; this also makes it the start of the next segment.
    Record(control[3]);
}

void CPathElement::AddCurveRelativePoints(CCairoMgr& cairo, const float* xs, const float* ys)
{
    // One current point serves the three pairs, because the offsets of a relative curve count from
    // the segment's start, not from one another.
    const Vec2<float> c = cairo.GetCurrentPoint();
    const float ax[3] = {c.x + xs[0], c.x + xs[1], c.x + xs[2]};
    const float ay[3] = {c.y + ys[0], c.y + ys[1], c.y + ys[2]};
    AddCurveAbsolutePoints(cairo, ax, ay);
}

// ---- Commands ----

bool CPathElement::IMove::Render(CCairoMgr& cairo, BinMem& stream, TDraw2 draw, TAdd2 add)
{
    float x, y;
    if (!stream.Read(x) || !stream.Read(y))
        return false;
    (m_pPath->*add)(cairo, x, y);
    (cairo.*draw)(x, y);
    // A smooth curve after a move must start from the current point, not from a reflected control
    // point.
    m_pPath->m_bPreviousCurve = false;
    return true;
}

bool CPathElement::ILine::Render(CCairoMgr& cairo, BinMem& stream, TDraw2 draw, TAdd2 add)
{
    long n;
    if (!cvgpath_detail::ReadCount(stream, n))
        return false;
    // Points drawn before a short read stay in the path and in the box; the false return then ends
    // the path.
    for (long i = 0; i < n; ++i) {
        float x, y;
        if (!stream.Read(x) || !stream.Read(y))
            return false;
        (m_pPath->*add)(cairo, x, y);
        (cairo.*draw)(x, y);
    }
    // Cleared even for a count of 0.
    m_pPath->m_bPreviousCurve = false;
    return true;
}

bool CPathElement::ILine::Render(CCairoMgr& cairo, BinMem& stream, TDraw1 draw, TAdd1 add)
{
    long n;
    if (!cvgpath_detail::ReadCount(stream, n))
        return false;
    for (long i = 0; i < n; ++i) {
        float v;
        if (!stream.Read(v))
            return false;
        (m_pPath->*add)(cairo, v);
        (cairo.*draw)(v);
    }
    m_pPath->m_bPreviousCurve = false;
    return true;
}

bool CPathElement::ICurve::Render(CCairoMgr& cairo, BinMem& stream, bool relative)
{
    long n;
    if (!cvgpath_detail::ReadCount(stream, n))
        return false;
    CPathElement& path = *m_pPath;
    // With no segment there is no control point to reflect: the current point stands in.
    Vec2<float> lastControl = cairo.GetCurrentPoint();
    for (long i = 0; i < n; ++i) {
        float v[6];
        for (float& f : v)
            if (!stream.Read(f))
                return false;
        // The operands come as x1 y1 x2 y2 x y and are split into separate x and y lists for the
        // box calculation.
        const float xs[3] = {v[0], v[2], v[4]};
        const float ys[3] = {v[1], v[3], v[5]};
        if (relative) {
            // Taken before the draw, because the second control point is an offset from the
            // segment's start and cairo's current point moves to its end.
            const Vec2<float> start = cairo.GetCurrentPoint();
            path.AddCurveRelativePoints(cairo, xs, ys);
            cairo.RelativeCurveTo(v[0], v[1], v[2], v[3], v[4], v[5]);
            lastControl = Vec2<float>(start.x + v[2], start.y + v[3]);
        } else {
            path.AddCurveAbsolutePoints(cairo, xs, ys);
            cairo.CurveTo(v[0], v[1], v[2], v[3], v[4], v[5]);
            lastControl = Vec2<float>(v[2], v[3]);
        }
    }
    // Stored after the last segment only, so an early return leaves the previous curve's state as
    // it was.
    path.m_bPreviousCurve = true;
    path.m_LastControlPoint = lastControl;
    return true;
}

bool CPathElement::ICurve::SmoothRender(CCairoMgr& cairo, BinMem& stream, bool relative)
{
    using cvgpath_detail::Reflect;
    long n;
    if (!cvgpath_detail::ReadCount(stream, n))
        return false;
    CPathElement& path = *m_pPath;
    const Vec2<float> p = cairo.GetCurrentPoint();
    const Vec2<float>& l = path.m_LastControlPoint;
    // The first control point: the last one reflected about the current point, or the current
    // point itself after anything but a curve. Relative commands keep it relative.
    Vec2<float> c = path.m_bPreviousCurve ? Vec2<float>(Reflect(p.x, l.x), Reflect(p.y, l.y)) : p;
    // With the current point (10, 10) and the last control point (7, 12), the absolute form gives
    // (13, 8) and the relative form the same point as the offset (3, -2).
    if (relative)
        c = path.m_bPreviousCurve ? Vec2<float>(p.x - l.x, p.y - l.y) : Vec2<float>(0.0f, 0.0f);
    Vec2<float> lastControl = p;
    for (long i = 0; i < n; ++i) {
        float x2, y2, x, y;
        if (!stream.Read(x2) || !stream.Read(y2) || !stream.Read(x) || !stream.Read(y))
            return false;
        const float xs[3] = {c.x, x2, x};
        const float ys[3] = {c.y, y2, y};
        if (relative) {
            path.AddCurveRelativePoints(cairo, xs, ys);
            cairo.RelativeCurveTo(c.x, c.y, x2, y2, x, y);
            // The reflected control point for the next segment, as an offset from this segment's
            // end: with x2 4 and x 10 it is 6.
            c = Vec2<float>(x - x2, y - y2);
            // Read after the draw, so this is the segment's end. Taking off x and adding x2 gives
            // the second control point in absolute coordinates, the form m_LastControlPoint is
            // kept in.
            const Vec2<float> end = cairo.GetCurrentPoint();
            lastControl = Vec2<float>(end.x + x2 - x, end.y + y2 - y);
        } else {
            path.AddCurveAbsolutePoints(cairo, xs, ys);
            cairo.CurveTo(c.x, c.y, x2, y2, x, y);
            c = Vec2<float>(Reflect(x, x2), Reflect(y, y2));
            lastControl = Vec2<float>(x2, y2);
        }
    }
    path.m_bPreviousCurve = true;
    path.m_LastControlPoint = lastControl;
    return true;
}

bool CPathElement::CClosePath::Render(CCairoMgr& cairo, BinMem&, CPathElement& path)
{
    cairo.ClosePath();
    path.m_bPreviousCurve = false;
    return true;
}

bool CPathElement::CEndOfPath::Render(CCairoMgr&, BinMem&, CPathElement& path)
{
    // The false return is what stops the loop in Draw, which still reports success.
    path.m_bPreviousCurve = false;
    return false;
}

} // namespace pz
