/*
 * Lays a street's name along its road and queues it for drawing. PrepareForRender picks the style,
 * measures the text, has GetSplitedLabel produce the runs, and queues them only after the
 * intersection and visibility checks pass. The first placement projects the road and searches for
 * a position; later ones reproject the kept world points and reuse the position index found
 * earlier. Candidate positions are distances along the projected line, so they are computed again
 * after a reprojection.
 */
#include <Sphere/Labels/StreetLabel.h>

#include <Platform/Utils/System.h>
#include <Renderer/IFontRenderer.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CSphere.h>
#include <Sphere/Labels/CSymbolRenderer.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NTSOL.h>
#include <Sphere/Labels/RenderCommand.h>
#include <Sphere/Layers/LayerUtils.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>

#include <algorithm>
#include <climits>

namespace streetlabel_detail {

constexpr long kStyleLinkType = 54;
constexpr long kStyleLayerId = 1;
constexpr long kStyleLabel = 20;
constexpr uint32 kAnchorBaselineStart = 2; // column 0 (start), row 2 (baseline)
// Beyond this ratio the halved count is pinned to the largest 14-bit mask.
constexpr float kRatioCap = 32767.0f;
constexpr int16 kMaxRepeat = 16383;

float Ascent(NCLabeller* labeller)
{
    renderer::IFontRenderer* font = labeller ? labeller->GetFontRenderer() : nullptr;
    return font ? float(font->GetTextAscent()) : 0.0f;
}

void Grow(pz::Envelope<float>& b, float a) { b.left -= a, b.top -= a, b.right += a, b.bottom += a; }

bool OverlapsView(const pz::Envelope<float>& b, float a, const pz::Envelope<int>& view)
{
    return b.right + a >= float(view.left) && b.left - a <= float(view.right) && b.bottom + a >= float(view.top) &&
           b.top - a <= float(view.bottom);
}

pz::Vec2<float> ToScreen(C3DCameraView* view, const pz::Vec3<double>& p)
{
    const pz::Vec2<double> s = view->TransformToScreen(p, nullptr);
    return pz::Vec2<float>(float(s.x), float(s.y));
}

} // namespace streetlabel_detail

namespace sld = streetlabel_detail;

CStreetLabel::CStreetLabel(IStyleContainer* style, const char16_t* text, const CLinkData* link)
    : CGenericPolylineLabel(style, text, 0), m_link(link)
{
    unsigned int layerId = 0;
    if (style && style->GetUInt32Value(sld::kStyleLayerId, layerId))
        m_layerId = layerId;
}

// Halves the whole part of the ratio and rounds up to a number of the form 2^k - 1: 9.6 gives 9,
// then 4, and the mask grows 1, 3, 7, so 7 is returned. Ratios below 2 give 0. Any other result is
// odd, which keeps one of the evenly spread positions at the middle of its piece.
int16 CStreetLabel::RepeatCount(float ratio)
{
    const int n = ratio >= sld::kRatioCap ? sld::kMaxRepeat : (ratio > 0.0f ? int(ratio) >> 1 : 0);
    if (n == 0)
        return 0;
    int mask = 1;
    while (mask < n)
        mask = mask << 1 | 1;
    return int16(mask);
}

// The font's scale is divided out of the measured width before the factors apply: width 90 at
// scale 1.5 with m_unit 2 and m_far 200 gives 2 * 60 + 200 = 320. A zero scale counts as 1 to
// avoid dividing by zero. The labeller must not be null; GetSplitedLabel checks it first.
float CStreetLabel::Spacing(NCLabeller* labeller) const
{
    const TLabelsFactor& factors = labeller->GetLabelsFactor();
    renderer::IFontRenderer* font = labeller->GetFontRenderer();
    double scale = font ? font->GetCustomModifiers().first : 1.0;
    if (scale == 0.0)
        scale = 1.0;
    return float(double(factors.m_unit) * (double(m_textWidth) / scale)) + factors.m_far;
}

// Fills m_positions with distances from the start of the whole line, piece by piece. Neighbouring
// pieces share a point, hence from = to, and before carries the length already passed.
bool CStreetLabel::ComputeStreetCandidates(float spacing)
{
    m_positions.clear();
    if (m_segments.empty() || m_screenPoints.empty())
        return false;
    const int last = int(m_screenPoints.size()) - 1;
    int from = 0;
    float before = 0.0f;
    for (CLineSegment& piece : m_segments) {
        piece.m_firstPosition = uint16(m_positions.size());
        const int to = std::min(int(piece.m_lastIndex), last);
        piece.m_length = m_screenPoints.GetLength(from, to);
        const float length = float(piece.m_length);
        piece.m_repeat = spacing > 0.0f ? RepeatCount(length / spacing) : sld::kMaxRepeat;
        // A piece too short to repeat still offers its midpoint.
        if (piece.m_repeat == 0) {
            m_positions.push_back(before + length * 0.5f);
        } else {
            const float q = float(piece.m_repeat);
            // This reduces to length / q, with the first position half a step in: length 700 and q
            // 7 give a step of 100 and positions 50, 150 and so on up to 650.
            const float step = (length - q * m_textWidth) / q + m_textWidth;
            float at = before + 0.5f * step;
            for (int i = 0; i < piece.m_repeat; ++i, at += step)
                m_positions.push_back(at);
        }
        before += length;
        from = to;
    }
    return !m_positions.empty();
}

// With first set, tries the path's start and then the candidates in order until one is accepted,
// leaving its index in m_positionIndex. Otherwise it tries only the recorded index.
bool CStreetLabel::PlaceStreet(NCLabeller* labeller, pz::vector<CRenderItem>& items, uint32 groupId, bool first)
{
    const float a = sld::Ascent(labeller) * 0.5f;
    const pz::Envelope<int>& view = labeller->GetViewRect();
    m_path.Set(m_screenPoints, 0.0f, m_firstIndex, m_lastIndex, labeller, false);
    // This returns before items is cleared, so the caller must heed the result and not just look
    // for runs.
    if (m_textWidth > m_path.m_length)
        return false;
    pz::Vec2<float> dir(0.0f, 0.0f);
    float candidate = 0.0f;
    items.clear();
    if (first) {
        if (PolylinePreprocess(m_path, pz::Interval<float>(0.0f, m_textWidth), dir, m_bounds))
            return false;
        if (!sld::OverlapsView(m_bounds, a, view))
            return false;
        const bool reversed = IsReversed(dir, false);
        if (reversed)
            m_path.Reverse(true);
        bool accepted = false;
        BeginCandidates(m_path);
        // Index -1 stands for the very start of the path, tried before the computed positions.
        for (int k = -1; k < int(m_positions.size()) && !accepted; ++k) {
            candidate = k < 0 ? 0.0f : m_positions[std::size_t(k)];
            m_positionIndex = k;
            items.clear();
            // A reversed path is measured from its other end, so the same stretch starts at the
            // length minus the stretch's end: on a path of 500, width 80 at candidate 100 starts
            // at 320.
            accepted = CreateRenderItemList(m_path, reversed ? m_path.m_length - (candidate + m_textWidth) : candidate,
                                            items, labeller) == eRunsPlaced;
        }
        EndCandidates();
        if (!accepted || candidate + m_textWidth > m_path.m_length) {
            items.clear();
            return false;
        }
        return true;
    }
    // The recorded index can lie beyond the recomputed list, since a road that shrinks on screen
    // yields fewer positions; clamping then takes the last one.
    candidate = m_positionIndex < 0 || m_positions.empty()
                    ? 0.0f
                    : m_positions[std::size_t(std::min(int(m_positionIndex), int(m_positions.size()) - 1))];
    PolylinePreprocess(m_path, pz::Interval<float>(candidate, candidate + m_textWidth), dir, m_bounds);
    sld::Grow(m_bounds, a);
    if (!sld::OverlapsView(m_bounds, a, view))
        return false;
    float offset = candidate;
    if (IsReversed(dir, false)) {
        m_path.Reverse(true);
        offset = m_path.m_length - (candidate + m_textWidth);
    }
    if (CreateRenderItemList(m_path, offset, items, labeller) != eRunsPlaced ||
        candidate + m_textWidth > m_path.m_length) {
        items.clear();
        return false;
    }
    // Both ends are recorded under the text's hash and the group, but only by a later pass that
    // succeeds; the first pass returns before this.
    if (NTSOL* placed = labeller->GetPlacedScreenItems()) {
        const uint32 hash = NTSOL::TsoHash(m_text.GetPtr());
        placed->Add(hash, m_startPoint, int(groupId));
        placed->Add(hash, m_endPoint, int(groupId));
    }
    return true;
}

bool CStreetLabel::GetSplitedLabel(NCLabeller* labeller, C3DCameraView* view, pz::vector<CRenderItem>& items,
                                   uint32 groupId, CSphereDataCameraSpecific* globe)
{
    m_charWidths.resize(m_text.GetLength());
    if (!view || !labeller)
        return false;
    const float spacing = Spacing(labeller);
    if (m_coords.empty()) {
        // Read before m_segments is cleared below, or it would be true every time.
        const bool addSegment = m_segments.empty();
        m_positions.clear();
        m_worldPoints.clear();
        m_segments.clear();
        m_screenPoints.clear();
        if (!BuildFromPoints(m_coords, m_segments, addSegment))
            return false;
        if (!ProjectCoords(view, globe))
            return false;
        if (addSegment)
            ComputeStreetCandidates(spacing);
        return PlaceStreet(labeller, items, groupId, true);
    }
    // Points off the view are kept: a long road leaves the screen at both ends.
    m_screenPoints.clear();
    for (const pz::Vec3<double>& p : m_worldPoints)
        m_screenPoints.push_back(sld::ToScreen(view, p));
    if (m_segments.empty())
        return false;
    ComputeStreetCandidates(spacing);
    return PlaceStreet(labeller, items, groupId, false);
}

bool CStreetLabel::PrepareForRender(C3DCameraView* view, Camera* camera, NCLabeller* labeller, IRenderLayer* layer)
{
    if (!labeller || !layer || !m_link)
        return false;
    const long now = long(labeller->GetElapsedTime());
    CSphereDataCameraSpecific* globe = layer->m_pCameraSpecific;
    const int zoom = globe ? globe->GetMapZoomRange() : 0;
    if (zoom < 0 || uint32(zoom) < m_minZoom)
        return false;
    IStyleContainer* container = nullptr;
    // The first style in the layer's order whose type matches the link wins. With no match,
    // container stays null and is passed to SetUpLabelText that way.
    if (const pz::vector<IStyleContainer*>* styles = layer->GetStyles())
        for (IStyleContainer* candidate : *styles) {
            unsigned int type = 0;
            if (candidate && candidate->GetUInt32Value(sld::kStyleLinkType, type) && uint8(type) == m_link->GetType()) {
                container = candidate;
                break;
            }
        }
    renderer::IFontRenderer::TTextState state;
    const TSymbolProperties* label = SetUpLabelText(labeller, layer, container, zoom, state);
    if (!label)
        return false;
    const TSymbolProperties& props = *label;

    m_zoomLevel = zoom;
    const int fontSize = int(props.m_textSize);
    // m_streetIndex holds the font size the widths were measured at, so the text is measured again
    // only when that size changes or no usable widths exist. This must precede GetSplitedLabel,
    // which places by m_textWidth.
    if (fontSize != m_streetIndex || m_textWidth == 0.0f || m_charWidths.empty()) {
        m_streetIndex = fontSize;
        const int length = int(m_text.GetLength());
        m_charWidths.resize(std::size_t(length));
        m_textWidth = labeller->GetTextWidth(m_text.GetPtr(), length, m_charWidths.data());
        if (m_textWidth == 0.0f)
            return false;
    }
    const int group = layer->m_labelGroup;
    const bool placedRuns = GetSplitedLabel(labeller, view, m_runs, uint32(group), globe);
    if (m_runs.empty() || !placedRuns || SegmentIntersect(m_runs, labeller, camera, view))
        return false;
    uint8 alpha = 0;
    if (!ShownAndFaded(m_runs, labeller, view, camera, globe, now, props, state, alpha))
        return false;

    // No text allowance: repeats of a name along its road are thinned by spacing and the mask.
    pz::Envelope<int> envelope(0, 0, 0, 0, false);
    // m_textWidth covers the whole text, so it fits only a single run; split labels pass -1
    // instead.
    const float width = m_runs.size() == 1 ? m_textWidth : -1.0f;
    for (const CRenderItem& run : m_runs) {
        pz::Vec2<double> at(run.m_pos.x, run.m_pos.y);
        RenderCommand command;
        command.m_text = pz::StringW(run.m_pText);
        command.m_charCount = run.m_count;
        command.m_textPosition = at;
        command.m_textDirection = run.m_dir;
        command.m_textState = state;
        command.m_textWidth = width;
        labeller->GetCommands().push_back(command);
        AddToTROL(run, labeller, envelope);
        labeller->AddLabelText(at, run.m_pText, group);
    }
    // Alpha is still below the style's own, so another frame is requested for the fade to go on.
    if (alpha < props.m_alpha && globe)
        globe->SetNeedRedraw();
    m_textRect = envelope;
    return true;
}
