/*
 * Lays out a text along a polyline on screen and queues it for drawing as short straight runs that
 * follow the line's bends. PrepareForRender drives everything: it sets the font state, measures
 * the characters, has GetSplitedLabel place the runs, tests them against space already taken,
 * applies the fade, and only then queues commands and reserves space. The first placement projects
 * the line's vertices and searches for a start offset; later calls reuse the stored world points
 * and the remembered offset index until ResetLabel empties them. The steps share state in members,
 * above all m_charWidths, m_path, m_positionIndex and the start and end points, so their order
 * matters.
 */
#include <Sphere/Labels/GenericPolyLineLabel.h>

#include <Platform/Graphics/FontRenderer.h>
#include <Platform/Strings/BidiParser.h>
#include <Platform/Strings/Script.h>
#include <Platform/Utils/System.h>

#include <Renderer/IFontRenderer.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/Labels/CSymbolRenderer.h>
#include <Sphere/Labels/LabelRecords.h>
#include <Sphere/Labels/LabelRounding.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Labels/NTSOL.h>
#include <Sphere/Layers/LayerUtils.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Sphere/NCFrustumClip.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Ids looked up in the style container: the first for a number, the second for a sub-style.
constexpr long kStyleMinZoom = 52;
constexpr long kStyleLabel = 20;
// The bend limits apply to turns between neighbouring runs. The single turn is compared by size,
// the total as a signed sum, so 40 degrees one way and 40 back leave a total of 0.
constexpr double kMaxBend = 0.8726646259971648; // 50 degrees
constexpr double kMaxTotalBend = 4.712389;      // 270 degrees
constexpr uint32 kAnchorBaselineStart = 2;       // column 0 (start), row 2 (baseline)

// Gives 0 without a labeller or a font, so layout code can call it unchecked; Descent does the
// same.
float Ascent(NCLabeller* labeller)
{
    renderer::IFontRenderer* font = labeller ? labeller->GetFontRenderer() : nullptr;
    return font ? float(font->GetTextAscent()) : 0.0f;
}

float Descent(NCLabeller* labeller)
{
    renderer::IFontRenderer* font = labeller ? labeller->GetFontRenderer() : nullptr;
    return font ? float(font->GetTextDescent()) : 0.0f;
}

float Dist(const pz::Vec2<float>& a, const pz::Vec2<float>& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Coincident points give the zero vector instead of a division by zero.
pz::Vec2<float> UnitTo(const pz::Vec2<float>& from, const pz::Vec2<float>& to)
{
    const float len = Dist(from, to);
    return len > 0.0f ? pz::Vec2<float>((to.x - from.x) / len, (to.y - from.y) / len) : pz::Vec2<float>(0, 0);
}

// An all-zero envelope is empty and takes its first point whole.
void AddToBounds(pz::Envelope<float>& b, const pz::Vec2<float>& p)
{
    if (b.left == 0.0f && b.top == 0.0f && b.right == 0.0f && b.bottom == 0.0f) {
        b.Set(p.x, p.y, p.x, p.y, false);
        return;
    }
    b.left = std::min(b.left, p.x), b.right = std::max(b.right, p.x);
    b.top = std::min(b.top, p.y), b.bottom = std::max(b.bottom, p.y);
}

// Uses the same all-zero convention for empty as the point version, so a caller collecting
// rectangles must start from a zeroed envelope.
void AddToBounds(pz::Envelope<int>& b, const pz::Envelope<int>& r)
{
    if (b.left == 0 && b.top == 0 && b.right == 0 && b.bottom == 0) {
        b = r;
        return;
    }
    b.left = std::min(b.left, r.left), b.right = std::max(b.right, r.right);
    b.top = std::min(b.top, r.top), b.bottom = std::max(b.bottom, r.bottom);
}

void Grow(pz::Envelope<float>& b, float a)
{
    b.left -= a, b.top -= a, b.right += a, b.bottom += a;
}

// Widens the box by a on every side before comparing; boxes that merely touch the view's edge
// count as overlapping.
bool OverlapsView(const pz::Envelope<float>& b, float a, const pz::Envelope<int>& view)
{
    return b.right + a >= float(view.left) && b.left - a <= float(view.right) && b.bottom + a >= float(view.top) &&
           b.top - a <= float(view.bottom);
}

// Replaces the top byte and keeps the lower three: 0xFF102030 with alpha 0x80 gives 0x80102030.
uint32 WithAlpha(uint32 colour, uint8 alpha) { return (colour & 0xFFFFFFu) | uint32(alpha) << 24; }

} // namespace

CGenericPolylineLabel::CGenericPolylineLabel(IStyleContainer* style, const char16_t* text, unsigned char flag)
    : m_flag(flag)
{
    m_text = pz::StringW(text ? text : u"");
    // Right-to-left text is stored in visual order, because layout walks the characters by rising
    // index along the path. If the parser is absent or fails, the text stays in logical order.
    if (pz::wcs_is_R2L(m_text.GetPtr())) {
        const int length = int(m_text.GetLength());
        pz::vector<char16_t> visual;
        // One more element than the text has, for the terminator that the StringW built from this
        // buffer relies on.
        visual.resize(std::size_t(length) + 1);
        pz::FontRenderer::TBidiParserPtr parser = pz::FontRenderer::GetBidiParserSingleton();
        if (parser && visual.size() == std::size_t(length) + 1 &&
            parser->Logical2Visual(m_text.GetPtr(), length, visual.data(), length + 1) > 0)
            m_text = pz::StringW(visual.data());
    }
    // m_minZoom is overwritten only when the style really holds a value; otherwise it keeps its
    // default.
    unsigned int minZoom = 0;
    if (style && style->GetUInt32Value(kStyleMinZoom, minZoom))
        m_minZoom = minZoom;
}

// Emptying m_coords is what makes the next GetSplitedLabel call treat the label as new and search
// for a position again.
void CGenericPolylineLabel::ResetLabel()
{
    m_coords.clear();
    m_segments.clear();
    m_screenPoints.clear();
    m_positions.clear();
    m_worldPoints.clear();
    ILabelItem::ResetLabel();
    // Clears bits 3 to 5, then sets bit 3 again, leaving the others alone: 0x3F becomes 0x0F.
    m_flags = uint8((m_flags & 0xC7) | 0x08);
}

// Appends the vertices to coords and, if asked, one piece that covers them all. Returns false,
// with nothing added, when there is no vertex array.
bool CGenericPolylineLabel::BuildFromPoints(TCoordLine& coords, pz::vector<CLineSegment>& segments, bool addSegment)
{
    const int n = GetVerticesCount();
    const pz::Vec2<int>* v = GetVertices();
    if (!v)
        return false;
    // A two-point line whose ends coincide is kept as a single point, so no zero-length step
    // arises from it.
    if (n == 2 && v[0] == v[1])
        coords.push_back(v[1]);
    else
        for (int k = 0; k < n; ++k)
            coords.push_back(v[k]);
    if (addSegment) {
        CLineSegment piece;
        piece.m_lastIndex = int16(int(coords.size()) - 1);
        segments.push_back(piece);
    }
    return true;
}

// Walks the path by arc length and cuts out the part between stretch.low and stretch.high, storing
// its ends in m_startPoint and m_endPoint and its extent in bounds. Returns false when the stretch
// ends on the path, and true when the path runs out first, in which case dir keeps the caller's
// value. With two steps of 10 and a stretch of 4 to 15, the start is found 6 back from the first
// step's end and the end 5 back from the second's.
bool CGenericPolylineLabel::PolylinePreprocess(const NTLabelPath& path, pz::Interval<float> stretch,
                                               pz::Vec2<float>& dir, pz::Envelope<float>& bounds)
{
    // Item 0 holds the path's starting point in m_dir, not a direction; real steps begin at index
    // 1.
    m_startPoint = path.m_items.empty() ? pz::Vec2<float>(0, 0) : path.m_items[0].m_dir;
    m_endPoint.Set(0.0f, 0.0f);
    bounds.Set(0.0f, 0.0f, 0.0f, 0.0f, false);
    pz::Vec2<float> running = m_startPoint;
    float s = 0.0f;
    bool started = false;
    for (std::size_t k = 1; k < path.m_items.size(); ++k) {
        const TUnitVectorF& step = path.m_items[k];
        running += step.m_dir * step.m_length;
        s += step.m_length;
        if (!started) {
            if (s < stretch.low)
                continue;
            m_endPoint = running;
            // s is already the length at the step's end, so the start lies back along the step by
            // the overshoot.
            m_startPoint = running - step.m_dir * (s - stretch.low);
            AddToBounds(bounds, m_startPoint);
            started = true;
            running = m_endPoint;
        }
        // Also reached in the pass that found the start, so a stretch lying within one step gets
        // both ends from that step.
        if (s >= stretch.high) {
            running -= step.m_dir * (s - stretch.high);
            m_endPoint = running;
            AddToBounds(bounds, running);
            dir = UnitTo(m_startPoint, m_endPoint);
            return false;
        }
        AddToBounds(bounds, running);
    }
    return true;
}

// Adds the signed turn to accumulated even when it is over the limit. Only the single turn is
// judged here; checking the sum is left to the caller.
bool CGenericPolylineLabel::IsAngleAboveLimit(float angle, float previous, float& accumulated)
{
    const float d = labelmath::WrapAngle(angle - previous);
    accumulated += d;
    return std::fabs(double(d)) > kMaxBend;
}

// Counts the whole characters from index on that fit in distance; an exact fit counts. With widths
// 5, 6, 7 and a distance of 12 the result is 2, since 5 + 6 = 11 fits and 18 does not. An index
// outside 0 to count - 1 gives 0.
int CGenericPolylineLabel::GetCharsInsideDistance(int index, const float& distance, int count) const
{
    if (index >= count || count == 0 || index < 0)
        return 0;
    float sum = 0.0f;
    int m = 0;
    for (int k = index; k < count && k < int(m_charWidths.size()); ++k) {
        if (sum + m_charWidths[k] > distance)
            break;
        sum += m_charWidths[k];
        ++m;
    }
    return m;
}

// Stops at the end of m_charWidths, so a count reaching past it adds nothing more.
float CGenericPolylineLabel::GetCharsWidth(int index, int count) const
{
    float sum = 0.0f;
    for (int k = index; k < index + count && k < int(m_charWidths.size()); ++k)
        sum += m_charWidths[k];
    return sum;
}

// Solves the quadratic for the line through p1 and p2. Centre (0,0), radius 5, p1 (3,0) and p2
// (13,0) give a = 100, b = 60, c = -16, so t = 0.2 and out = (5,0). The parameter t is not held to
// 0..1, and out is left untouched when the points nearly coincide or the line misses the circle.
void CGenericPolylineLabel::FindLineCircleIntersection(const pz::Vec2<float>& center, float radius,
                                                       const pz::Vec2<float>& p1, const pz::Vec2<float>& p2,
                                                       pz::Vec2<float>& out)
{
    const pz::Vec2<float> d(p2.x - p1.x, p2.y - p1.y), f(p1.x - center.x, p1.y - center.y);
    const float a = d.x * d.x + d.y * d.y;
    if (double(a) <= 0.0000001)
        return;
    const float b = 2.0f * (d.x * f.x + d.y * f.y);
    const float c = f.x * f.x + f.y * f.y - radius * radius;
    const float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f)
        return;
    // The larger root: where the line from p1 to p2 leaves the circle.
    const double t = disc == 0.0f ? double(-b / (2.0f * a)) : (double(-b) + std::sqrt(double(disc))) / (2.0 * a);
    out.Set(p1.x + d.x * float(t), p1.y + d.y * float(t));
}

// Cuts the text into straight runs, starting offset along the path. Characters that fit on a step
// go into one run; a character that would cross a corner gets a run of its own, laid as a chord
// over the corner. Returns eRunsRefused on a bend or overlap, eRunsOutside when no run came back
// from the mask test with clear bits, and eRunsPlaced otherwise. The runs point into m_text, so
// the text must not change while they are in use.
int CGenericPolylineLabel::CreateRenderItemList(const NTLabelPath& path, float offset, pz::vector<CRenderItem>& items,
                                                NCLabeller* labeller)
{
    const int n = int(m_text.GetLength());
    const char16_t* text = m_text.GetPtr();
    items.clear();
    items.reserve(std::size_t(n));
    // Moves each run sideways by a quarter of the ascent, so that the line passes through the
    // letters rather than under them. For a run heading right, (1,0), the shift is +y, which is
    // downwards here.
    const float shift = Ascent(labeller) * 0.25f;
    int i = 0;
    bool inside = false;
    float previous = 0.0f, bend = 0.0f;

    // false: the run is refused (bend or mask hit).
    auto addRun = [&](const pz::Vec2<float>& p, const pz::Vec2<float>& u, int count, float width) {
        const float angle = labelmath::DirectionAngle(u);
        // The first run has no predecessor, so its angle only sets the reference. After that,
        // seven turns of 40 degrees the same way each pass the single limit, but their sum of 280
        // breaks the total one.
        if (!items.empty()) {
            const float d = labelmath::WrapAngle(angle - previous);
            bend += d;
            if (std::fabs(double(d)) > kMaxBend || std::fabs(double(bend)) > kMaxTotalBend)
                return false;
        }
        const NTSeg seg = {p.x, p.y, u.x, u.y, width};
        int bits = 0;
        if (labeller && labeller->IsOverlapping(&seg, 1, bits))
            return false;
        // One run with clear bits is enough for the whole text to count as inside.
        if (bits == 0)
            inside = true;
        CRenderItem run;
        run.m_pText = text + i;
        run.m_count = count;
        run.m_pos.Set(p.x - shift * u.y, p.y + shift * u.x);
        run.m_dir = u;
        run.m_width = width;
        items.push_back(run);
        // The reference angle and text index advance only for an accepted run; the main loop
        // relies on i having moved when addRun returns true.
        previous = angle;
        i += count;
        return true;
    };
    const int done = eRunsPlaced;
    auto finish = [&]() { return inside ? done : int(eRunsOutside); };

    const std::size_t steps = path.m_items.size();
    // Without a width per character (text not measured) nothing can be laid out.
    if (steps < 2 || n == 0 || m_charWidths.size() < std::size_t(n))
        return finish();
    pz::Vec2<float> cursor = path.m_items[0].m_dir;
    std::size_t k = 1;
    // The steps wholly before the offset. The offset left on a step is the offset less the
    // lengths before it, summed in step order, so a walk resumed from a mark lays out exactly as
    // one from the first step.
    float walked = 0.0f;
    // The mark helps only if this offset is not before the marked one. On a reversed path later
    // candidates have smaller offsets, so the walk then starts again from the first step.
    if (m_walk.path == &path && offset >= m_walk.offset && m_walk.step < steps) {
        k = m_walk.step, cursor = m_walk.cursor, walked = m_walk.walked;
    }
    while (k < steps && offset - walked > path.m_items[k].m_length) {
        walked += path.m_items[k].m_length;
        cursor += path.m_items[k].m_dir * path.m_items[k].m_length;
        ++k;
    }
    // Saved before any run is laid, so a refused candidate still leaves its mark for the next one.
    if (m_walk.path == &path && k < steps) {
        m_walk.offset = offset, m_walk.step = k, m_walk.cursor = cursor, m_walk.walked = walked;
    }
    // From here o is the distance already used on step k, and cursor is that step's start.
    float o = offset - walked;
    while (k < steps) {
        const TUnitVectorF& step = path.m_items[k];
        if (o > step.m_length) {
            o -= step.m_length;
            cursor += step.m_dir * step.m_length;
            ++k;
            continue;
        }
        // Only the rest of the step beyond o is available for whole characters.
        const int m = GetCharsInsideDistance(i, step.m_length - o, n);
        const pz::Vec2<float> p = cursor + step.m_dir * o;
        pz::Vec2<float> q = p;
        if (m >= 1) {
            const float width = GetCharsWidth(i, m);
            if (!addRun(p, step.m_dir, m, width))
                return eRunsRefused;
            if (i >= n)
                return finish();
            q = cursor + step.m_dir * (o + width);
        }
        // The next character does not fit on this step: turn the corner from q.
        const float w = m_charWidths[std::size_t(i)];
        pz::Vec2<float> e = cursor + step.m_dir * step.m_length;
        std::size_t j = k + 1;
        for (; j < steps; ++j) {
            const pz::Vec2<float> e2 = e + path.m_items[j].m_dir * path.m_items[j].m_length;
            // A step whose far end is still nearer than w is passed over entirely; the character
            // spans it.
            if (Dist(q, e2) >= w)
                break;
            e = e2;
        }
        if (j == steps) {
            // The path ends first: the rest in one run towards its end, past it if need be.
            if (!addRun(q, UnitTo(q, e), n - i, GetCharsWidth(i, n - i)))
                return eRunsRefused;
            return finish();
        }
        pz::Vec2<float> x(0.0f, 0.0f);
        FindLineCircleIntersection(q, w, e, e + path.m_items[j].m_dir * path.m_items[j].m_length, x);
        if (!addRun(q, UnitTo(q, x), 1, Dist(q, x)))
            return eRunsRefused;
        if (i >= n)
            return finish();
        // Carry on from step j: e is its start, and the chord's end x lies o along it.
        cursor = e;
        o = Dist(x, e);
        k = j;
    }
    return finish();
}

// Gives the run's turned box as four corners, plus the upright rectangle around them. The box
// reaches the descent below the baseline and ascent plus descent above it, with half a unit of
// margin at both ends. A run at (10,20) heading right, 30 wide, with ascent 8 and descent 2, spans
// x 9.5 to 40.5 and y 10.5 to 22.5 before rounding.
void CGenericPolylineLabel::GetRunBox(const CRenderItem& item, NCLabeller* labeller, pz::Vec2<int> corners[4],
                                      pz::Envelope<int>& rect) const
{
    const float a = Ascent(labeller), d = Descent(labeller);
    const pz::Vec2<float> u = item.m_dir, nrm(-u.y, u.x);
    const pz::Vec2<float> s = item.m_pos - u * 0.5f + nrm * 0.5f;
    const pz::Vec2<float> e = s + u * (item.m_width + 1.0f);
    const pz::Vec2<float> box[4] = {s + nrm * d, e + nrm * d, e - nrm * (a + d), s - nrm * (a + d)};
    for (int k = 0; k < 4; ++k)
        corners[k].Set(int(labelmath::RoundHalfAway(box[k].x)), int(labelmath::RoundHalfAway(box[k].y)));
    rect.Set(corners[0].x, corners[0].y, corners[0].x, corners[0].y, false);
    for (int k = 1; k < 4; ++k) {
        rect.left = std::min(rect.left, corners[k].x), rect.right = std::max(rect.right, corners[k].x);
        rect.top = std::min(rect.top, corners[k].y), rect.bottom = std::max(rect.bottom, corners[k].y);
    }
}

// Tests the upright rectangle around the run, which for a slanted run is larger than the turned
// polygon AddToTROL reserves. The labeller must not be null.
bool CGenericPolylineLabel::TROLIntersect(const CRenderItem& item, NCLabeller* labeller) const
{
    pz::Vec2<int> corners[4];
    pz::Envelope<int> rect;
    GetRunBox(item, labeller, corners, rect);
    return labeller->TrolIntersects(rect);
}

void CGenericPolylineLabel::AddToTROL(const CRenderItem& item, NCLabeller* labeller, pz::Envelope<int>& bounds) const
{
    pz::Vec2<int> polygon[5];
    pz::Envelope<int> rect;
    GetRunBox(item, labeller, polygon, rect);
    // Repeats the first corner so the outline is closed.
    polygon[4] = polygon[0];
    AddToBounds(bounds, rect);
    labeller->TrolAdd(polygon, 5);
}

// A coarse test made before the exact run boxes: it takes the upright box of each run's baseline,
// without ascent or descent, and widens it by the inflate value for this label's rank. Returns
// true when that space is taken.
bool CGenericPolylineLabel::SegmentIntersect(pz::vector<CRenderItem> items, NCLabeller* labeller, Camera* camera,
                                             C3DCameraView* view)
{
    double radius = 1.0;
    const pz::Vec3<double> focus = camera ? camera->GetFocusedObj(radius) : pz::Vec3<double>(0, 0, 0);
    const int inflate = NCLabeller::GetLabelInflateValue(this, m_placementRank);
    const pz::Envelope<int> clip = labeller->GetLabelsClipBounds();
    for (const CRenderItem& run : items) {
        if (view) {
            const pz::Vec2<int> start(int(run.m_pos.x), int(run.m_pos.y));
            const pz::Vec3<double> p = view->TransformScreenToCartesian(start, focus, 1.0);
            const NCFrustumClip* frustum = view->GetFrustum();
            if (!frustum || !frustum->CheckPointIsInside(p))
                return false;
        }
        const pz::Vec2<float> end = run.m_pos + run.m_dir * run.m_width;
        pz::Envelope<int> r(int(run.m_pos.x), int(run.m_pos.y), int(end.x), int(end.y), true);
        // Inflated first and clipped afterwards, so the margin never reaches outside the labels'
        // clip bounds.
        r.left = std::max(r.left - inflate, clip.left), r.top = std::max(r.top - inflate, clip.top);
        r.right = std::min(r.right + inflate, clip.right), r.bottom = std::min(r.bottom + inflate, clip.bottom);
        if (labeller->TrolIntersects(r))
            return true;
    }
    return false;
}

// Offers the middle of each piece as a start for the text, measured from the line's first point.
// Pieces 100 and 60 long give 50 and 130. Returns false when there are no pieces or no screen
// points.
bool CGenericPolylineLabel::ComputeCandidates()
{
    m_positions.clear();
    if (m_segments.empty() || m_screenPoints.empty())
        return false;
    const int last = int(m_screenPoints.size()) - 1;
    double before = 0.0;
    int from = 0;
    for (CLineSegment& piece : m_segments) {
        piece.m_firstPosition = uint16(m_positions.size());
        // ProjectCoords may drop vertices, so a piece's last index can lie beyond the screen
        // points and is clamped.
        const int to = std::min(int(piece.m_lastIndex), last);
        piece.m_length = m_screenPoints.GetLength(from, to);
        m_positions.push_back(float(before + piece.m_length * 0.5));
        before += piece.m_length;
        from = to;
    }
    return !m_positions.empty();
}

// Ties the walk mark to this path by address. The path must not be changed until the candidates
// are done, which is why reversal comes before this call.
void CGenericPolylineLabel::BeginCandidates(const NTLabelPath& path)
{
    m_walk = TWalkMark();
    m_walk.path = &path;
    m_walk.cursor = path.m_items.empty() ? pz::Vec2<float>(0, 0) : path.m_items[0].m_dir;
}

// Lays the text along m_screenPoints. The first time it tries offset 0 and then each candidate,
// and remembers the winner in m_positionIndex; later it lays out that one choice again, so the
// name does not jump between positions. On false the label is not to be drawn.
bool CGenericPolylineLabel::PlaceAlongScreenPoints(NCLabeller* labeller, pz::vector<CRenderItem>& items,
                                                   uint32 groupId, bool first)
{
    NTSOL* placed = labeller->GetPlacedScreenItems();
    const uint32 hash = NTSOL::TsoHash(m_text.GetPtr());
    const float a = Ascent(labeller) * 0.5f;
    const pz::Envelope<int>& view = labeller->GetViewRect();
    // On a repeat the start and end points still hold the last placement, so a same text already
    // placed near either one rejects this label before any layout work.
    if (!first && placed &&
        (placed->IsAlreadyPresent(m_text.GetPtr(), pz::Vec2<int>(int(m_startPoint.x), int(m_startPoint.y)), true,
                                  int(groupId)) ||
         placed->IsAlreadyPresent(m_text.GetPtr(), pz::Vec2<int>(int(m_endPoint.x), int(m_endPoint.y)), true,
                                  int(groupId))))
        return false;
    // A first placement without pieces tries offset 0 alone.
    if ((!first || !m_segments.empty()) && !ComputeCandidates())
        return false;
    m_path.Set(m_screenPoints, 0.0f, m_firstIndex, m_lastIndex, labeller, false);
    // Text longer than the whole path fits at no offset, so no candidate needs trying.
    if (m_textWidth > m_path.m_length)
        return false;
    pz::Vec2<float> dir(0.0f, 0.0f);
    // candidate: the text's start counted from the line's first point; offset: from the start of
    // the path as laid out (its other end when reversed).
    float candidate = 0.0f, offset = 0.0f;
    if (first) {
        if (PolylinePreprocess(m_path, pz::Interval<float>(0.0f, m_textWidth), dir, m_bounds))
            return false;
        if (!OverlapsView(m_bounds, a, view))
            return false;
        if (placed && (placed->IsAlreadyPresent(hash, int(m_startPoint.x), int(m_startPoint.y), true, int(groupId)) ||
                       placed->IsAlreadyPresent(hash, int(m_endPoint.x), int(m_endPoint.y), true, int(groupId))))
            return false;
        Grow(m_bounds, a);
        // Decided once, from the stretch at offset 0, because the path has to stay fixed while the
        // candidates are tried.
        const bool reversed = IsReversed(dir, false);
        if (reversed)
            m_path.Reverse(true);
        // Turns a start counted from the line's first point into an offset on the path as laid
        // out. With length 200, text 60 and candidate 30, the reversed offset is 110: the text
        // covers 110 to 170 from the far end, which is 30 to 90 from the first point.
        auto along = [&](float c) { return reversed ? m_path.m_length - (c + m_textWidth) : c; };
        bool accepted = false;
        BeginCandidates(m_path);
        // Index -1 stands for offset 0 and is tried before the piece middles; the same meaning
        // applies when the index is read on later calls.
        for (int k = -1; k < int(m_positions.size()) && !accepted; ++k) {
            candidate = k < 0 ? 0.0f : m_positions[std::size_t(k)];
            offset = along(candidate);
            m_positionIndex = k;
            items.clear();
            accepted = CreateRenderItemList(m_path, offset, items, labeller) == eRunsPlaced;
        }
        EndCandidates();
        if (!accepted) {
            items.clear();
            return false;
        }
    } else {
        // The index is clamped to the list just computed, which cannot be empty here because
        // ComputeCandidates succeeded.
        const float c = m_positionIndex < 0
                            ? 0.0f
                            : m_positions[std::size_t(std::min(int(m_positionIndex), int(m_positions.size()) - 1))];
        candidate = c;
        // The result is not needed: a stretch running off the line's end is turned away by the
        // candidate test further down.
        PolylinePreprocess(m_path, pz::Interval<float>(c, c + m_textWidth), dir, m_bounds);
        Grow(m_bounds, a);
        if (!OverlapsView(m_bounds, a, view))
            return false;
        offset = c;
        if (IsReversed(dir, false)) {
            m_path.Reverse(true);
            offset = m_path.m_length - (c + m_textWidth);
        }
        if (CreateRenderItemList(m_path, offset, items, labeller) != eRunsPlaced) {
            items.clear();
            return false;
        }
    }
    // Tested on the candidate: a reversed path's offset of a text that overruns the line is
    // negative, and its end test would pass while the text hangs off the line's end.
    if (candidate + m_textWidth > m_path.m_length) {
        items.clear();
        return false;
    }
    // Both ends are recorded, and only once the layout has succeeded, so later labels with the
    // same text can be compared with either end.
    if (placed) {
        placed->Add(hash, m_startPoint, int(groupId));
        placed->Add(hash, m_endPoint, int(groupId));
    }
    return true;
}

// Fills the world and screen points together, so equal indices mean the same vertex in both. The
// world points are kept so that later calls need only project them again.
bool CGenericPolylineLabel::ProjectCoords(C3DCameraView* view, CSphereDataCameraSpecific* globe)
{
    CSphere* sphere = globe ? globe->GetSphere() : nullptr;
    if (!sphere || !view)
        return false;
    for (const pz::Vec2<int>& vertex : m_coords) {
        const int e = globe->GetElevationOnPoint(vertex, eElevationOnPointMode(1), true);
        // Both lists can therefore end up shorter than m_coords.
        if (e == INT_MIN)
            continue; // no elevation known yet
        pz::Vec3<double> p = sphere->TransformShiftedToCartesian(vertex);
        // The globe has radius 1, so elevation 0 gives length 1. A zero vector has no direction to
        // scale and is left as it is.
        if (p.Length() != 0.0)
            p.SetLength(1.0 + double(e) * CSphere::kHeightScale);
        m_worldPoints.push_back(p);
        const pz::Vec2<double> s = view->TransformToScreen(p, nullptr);
        m_screenPoints.push_back(pz::Vec2<float>(float(s.x), float(s.y)));
    }
    return true;
}

// Empty m_coords means a first placement: build the line, project it and search. Otherwise the
// stored world points are projected with the current view and the earlier choice is laid out
// again.
bool CGenericPolylineLabel::GetSplitedLabel(NCLabeller* labeller, C3DCameraView* view, pz::vector<CRenderItem>& items,
                                            uint32 groupId, CSphereDataCameraSpecific* globe)
{
    m_charWidths.resize(m_text.GetLength());
    if (!view)
        return false;
    if (m_coords.empty()) {
        // Must be read before m_segments is cleared. Pieces left from before are dropped without a
        // replacement, and the first placement then tries offset 0 alone.
        const bool addSegment = m_segments.empty();
        m_screenPoints.clear();
        m_worldPoints.clear();
        m_segments.clear();
        m_positions.clear();
        if (!BuildFromPoints(m_coords, m_segments, addSegment))
            return false;
        if (!ProjectCoords(view, globe))
            return false;
        return PlaceAlongScreenPoints(labeller, items, groupId, true);
    }
    m_screenPoints.clear();
    for (const pz::Vec3<double>& p : m_worldPoints) {
        // A single hidden vertex rejects the whole label for this call.
        if (!view->IsPointVisible(p))
            return false;
        const pz::Vec2<double> s = view->TransformToScreen(p, nullptr);
        m_screenPoints.push_back(pz::Vec2<float>(float(s.x), float(s.y)));
    }
    return PlaceAlongScreenPoints(labeller, items, groupId, false);
}

IStyleContainer* CGenericPolylineLabel::LabelContainer(IRenderLayer* layer)
{
    const pz::vector<IStyleContainer*>* styles = layer->GetStyles();
    return styles && !styles->empty() ? (*styles)[0] : nullptr;
}

// Finds the symbol properties for this zoom and loads the text state into the font. It has to run
// before the text is measured. Returns null when there is no label style; otherwise the pointer
// refers to the layer's own cache. The zoom must not be negative, which PrepareForRender checks
// first.
const TSymbolProperties* CGenericPolylineLabel::SetUpLabelText(NCLabeller* labeller, IRenderLayer* layer,
                                                              IStyleContainer* container, int zoom,
                                                              renderer::IFontRenderer::TTextState& state)
{
    // A group without a label sub-style shows no text; the properties are read from the group,
    // which finds that sub-style itself.
    if (!container || !container->GetStyleAtId(kStyleLabel))
        return nullptr;
    IRenderLayer::TLabelLevels& levels = layer->GetLabelProperties()[container];
    if (levels.size() < IRenderLayer::kLevelCount)
        levels.resize(IRenderLayer::kLevelCount);
    // The properties are read from the style once per container and level; the flag in first marks
    // a filled entry. Zooms beyond the last level share that level's entry.
    const std::size_t level = std::min(std::size_t(zoom), IRenderLayer::kLevelCount - 1);
    if (!levels[level].first) {
        CLayerUtils::GetSymbolProperties(levels[level].second, container, zoom, labeller->GetDPI());
        levels[level].first = true;
    }
    const TSymbolProperties& props = levels[level].second;

    renderer::IFontRenderer* font = labeller->GetFontRenderer();
    state = font ? font->GetTextState() : RenderCommand::MakeDefaultTextState();
    state.m_color = renderer::TColor(WithAlpha(props.m_textColor, props.m_alpha));
    state.m_outlineColor = renderer::TColor(WithAlpha(props.m_textOutlineColor, props.m_alpha));
    state.m_outlineWidth = float(props.m_textOutlineWidth);
    state.m_fontSize = uint8(int(props.m_textSize));
    state.SetStyle(props.m_textStyle & 7u);
    // A run's position is the start of its baseline, whatever anchor the symbols used last.
    state.SetAnchor(kAnchorBaselineStart);
    state.m_scale = 1.0f;
    if (font)
        font->SetTextState(state);
    return &props;
}

// The last tests before drawing: depth of the line's ends, exact run boxes against taken space,
// then the fade. On true, alpha and the text state hold the faded opacity.
bool CGenericPolylineLabel::ShownAndFaded(const pz::vector<CRenderItem>& runs, NCLabeller* labeller,
                                          C3DCameraView* view, Camera* camera, CSphereDataCameraSpecific* globe,
                                          long now, const TSymbolProperties& props,
                                          renderer::IFontRenderer::TTextState& state, uint8& alpha)
{
    // Depth is tested only on a 3D map, and only when both indices refer to stored world points.
    if (globe && globe->Is3DMap() && m_firstIndex >= 0 && m_lastIndex >= 0 && view &&
        std::size_t(std::max(m_firstIndex, m_lastIndex)) < m_worldPoints.size()) {
        for (int index : {int(m_firstIndex), int(m_lastIndex)}) {
            pz::Vec3<double> world = m_worldPoints[std::size_t(index)];
            pz::Vec2<double> screen = view->TransformToScreen(world, nullptr);
            if (!globe->GetDepthTest(screen, world, view, camera))
                return false; // an end behind terrain or the globe
        }
    }
    for (const CRenderItem& run : runs)
        if (TROLIntersect(run, labeller))
            return false;

    // A time of -1 means not set yet, so the fade is timed from the first call that gets this far,
    // not restarted on each one.
    if (m_fadeOutTime == -1)
        m_fadeOutTime = now + CSymbolRenderer::kFadeOutMs;
    if (m_fadeInTime == -1)
        m_fadeInTime = now + CSymbolRenderer::kFadeInMs;
    bool fadingOut = (m_flags & eFadingOut) != 0;
    long reference = long(m_fadeInTime), end = long(m_fadeOutTime);
    alpha = props.m_alpha;
    if (!CSymbolRenderer::DoFading(fadingOut, now, reference, end, alpha, globe, props.m_alpha))
        return false;
    m_fadeOutTime = end;
    // SetUpLabelText filled in the style's full alpha, so both colours are rebuilt with the faded
    // one and handed to the font again.
    state.m_color = renderer::TColor(WithAlpha(props.m_textColor, alpha));
    state.m_outlineColor = renderer::TColor(WithAlpha(props.m_textOutlineColor, alpha));
    if (renderer::IFontRenderer* font = labeller->GetFontRenderer())
        font->SetTextState(state);
    return true;
}

// Returns true only if the label was queued for drawing. The tests run first and change neither
// the command list nor the taken space.
bool CGenericPolylineLabel::PrepareForRender(C3DCameraView* view, Camera* camera, NCLabeller* labeller,
                                             IRenderLayer* layer)
{
    if (!labeller || !layer)
        return false;
    const long now = pz::System::GetTimeEllapsedFrom(0);
    CSphereDataCameraSpecific* globe = layer->m_pCameraSpecific;
    const int zoom = globe ? globe->GetMapZoomRange() : 0;
    if (zoom < 0 || uint32(zoom) < m_minZoom)
        return false;
    IStyleContainer* container = LabelContainer(layer);
    renderer::IFontRenderer::TTextState state;
    const TSymbolProperties* label = SetUpLabelText(labeller, layer, container, zoom, state);
    if (!label)
        return false;
    const TSymbolProperties& props = *label;

    const int length = int(m_text.GetLength());
    // The widths must have one slot per character before measuring, because GetTextWidth is given
    // the raw array.
    m_charWidths.resize(std::size_t(length));
    m_textWidth = labeller->GetTextWidth(m_text.GetPtr(), length, m_charWidths.data());
    if (m_textWidth == 0.0f)
        return false;
    m_zoomLevel = zoom;
    const bool placedRuns = GetSplitedLabel(labeller, view, m_items, uint32(layer->m_labelGroup), globe);
    if (m_items.empty() || !placedRuns || SegmentIntersect(m_items, labeller, camera, view))
        return false;
    uint8 alpha = 0;
    if (!ShownAndFaded(m_items, labeller, view, camera, globe, now, props, state, alpha))
        return false;

    // Every run must be allowed before any is queued or reserved: a refusal half-way would leave
    // half a name drawn and its space taken.
    const int group = layer->m_labelGroup;
    for (const CRenderItem& run : m_items) {
        pz::Vec2<double> at(run.m_pos.x, run.m_pos.y);
        if (!labeller->GetLabelTextAllowance(at, run.m_pText, group))
            return false;
    }
    // Starts at all zeros, which AddToBounds takes as empty.
    pz::Envelope<int> envelope(0, 0, 0, 0, false);
    for (const CRenderItem& run : m_items) {
        pz::Vec2<double> at(run.m_pos.x, run.m_pos.y);
        RenderCommand command;
        // The run's text pointer leads into the full text and runs to its end, so the count is
        // what limits the command. For "Main Street" split after four letters, the first command
        // holds the whole name with a count of 4.
        command.m_text = pz::StringW(run.m_pText);
        command.m_charCount = run.m_count;
        command.m_textPosition = at;
        command.m_textDirection = run.m_dir;
        command.m_textState = state;
        command.m_textWidth = -1.0f;
        labeller->GetCommands().push_back(command);
        // Space is reserved only after all runs have been tested; otherwise neighbouring runs of
        // the same name could block each other.
        AddToTROL(run, labeller, envelope);
        labeller->AddLabelText(at, run.m_pText, group);
    }
    // Still below full opacity, so another frame is requested to carry the fade on.
    if (alpha < props.m_alpha && globe)
        globe->SetNeedRedraw();
    if (IsSelectable())
        m_textRect = envelope;
    return true;
}
