/*
 * Lays out a bubble with text and icons at a symbol on the globe and queues its draw commands.
 * Preprocess first turns the symbol's position into a 3D point and culls it; PrepareForRender then
 * measures the content, looks for a free place, obtains the body texture and queues body and
 * content. The label holds its symbol weakly, so the methods that need it lock it first and cope
 * with one that is gone. The rectangle stored at the end serves hit testing and keeps other labels
 * away.
 */
#include <Sphere/Labels/BubbleLabel.h>

#include <Renderer/IFontRenderer.h>
#include <Renderer/IRenderer.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CSphere.h>
#include <Sphere/Labels/BubbleTexture.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Labels/RenderCommand.h>
#include <Sphere/Labels/SymbolLabel.h>
#include <Sphere/Layers/LayerBubble.h>
#include <Sphere/SphereViewState.h>

#include <algorithm>

namespace bubblelabel_detail {

// Policy 1 tests against the custom mask, 2 and 3 test against none, and any other value uses the
// labeller's ordinary mask.
constexpr int kPolicyCustomMask = 1;
constexpr int kPolicySkipTests = 2;
constexpr int kPolicyIgnorePlacement = 3;
// 3 x column + row: centre, and middle of the left edge.
constexpr uint32 kAnchorCentre = 4;
constexpr uint32 kAnchorMiddleLeft = 1;
// Levels up to this one show the globe whole: the far side must be culled.
constexpr unsigned int kFarSideLevel = 9;

// The zero point stands for "not computed yet"; a point on the globe lies about 1 away from the
// origin.
bool IsZero(const pz::Vec3<double>& p) { return p.x == 0.0 && p.y == 0.0 && p.z == 0.0; }

pz::Envelope<int> Truncated(const pz::Envelope<float>& b)
{
    // Truncates exactly as bubblegeometry::FreeIn does, so the area reserved is the area that was
    // tested.
    return pz::Envelope<int>(int(b.left), int(b.top), int(b.right), int(b.bottom), false);
}

renderer::IFontRenderer::TTextState TextState(renderer::IFontRenderer* font, const TSymbolProperties& p,
                                              uint32 anchor)
{
    // Starting from the font's current state keeps the fields that are not set here. The size
    // loses its fraction, 12.7 becoming 12, and of the style the lowest three bits are used: 13
    // becomes 5.
    renderer::IFontRenderer::TTextState state = font ? font->GetTextState() : RenderCommand::MakeDefaultTextState();
    state.m_color = renderer::TColor(p.m_textColor);
    state.m_outlineColor = renderer::TColor(p.m_textOutlineColor);
    state.m_outlineWidth = float(p.m_textOutlineWidth);
    state.m_fontSize = uint8(int(p.m_textSize));
    state.SetStyle(p.m_textStyle & 7u);
    state.SetAnchor(anchor);
    return state;
}

} // namespace bubblelabel_detail

CBubbleLabel::CBubbleLabel(const pz::shared_ptr<TBubbleSymbol>& symbol, pz::vector<pz::Vec3<double>> candidates,
                           uint32 layerId)
    : m_symbol(symbol), m_candidates(std::move(candidates))
{
    m_layerId = layerId;
}

bool CBubbleLabel::Preprocess(IRenderLayer* layer, Camera* camera, C3DCameraView* view, unsigned int level)
{
    const pz::shared_ptr<TBubbleSymbol> symbol = m_symbol.lock();
    if (!symbol || !layer || !layer->m_pSphere || !view)
        return false;
    const pz::Vec2<int> position = symbol->GetPos();
    // The 3D point is computed again only when it is unset or the symbol has moved, which spares
    // the transformation and the elevation lookup on other calls.
    if (bubblelabel_detail::IsZero(m_point3D) || position != m_position) {
        CSphereDataCameraSpecific* state = layer->m_pCameraSpecific;
        pz::Vec3<double> point = layer->m_pSphere->TransformShiftedToCartesian(position);
        if (state && state->Is3DMap()) {
            const int elevation = state->GetElevationOnPoint(position, eElevationOnPointPlanarTriangle, false);
            // The smallest int means that no elevation is available. Returning before the point is
            // stored makes the next call try again.
            if (elevation == int(0x80000000))
                return false;
            // Elevation 0 gives length 1, the surface of the sphere; the direction does not
            // change.
            point.SetLength(1.0 + elevation * 4.905038455501491e-9);
        }
        m_position = position;
        m_point3D = point;
    }
    if (!view->IsPointVisible(m_point3D))
        return false;
    if (level < bubblelabel_detail::kFarSideLevel)
        return layer->m_pSphere->IsNormalFrontFacing(m_point3D, camera);
    return true;
}

bool CBubbleLabel::IsSelected(pz::Envelope<int> selection, pz::Envelope<int>, float)
{
    // An all-zero selection means that there is none; without this test it would hit a label at
    // the screen's corner. Below, touching edges count as a hit.
    if (selection == pz::Envelope<int>(0, 0, 0, 0, false))
        return false;
    return selection.right >= m_textRect.left && m_textRect.right >= selection.left &&
           selection.bottom >= m_textRect.top && m_textRect.bottom >= selection.top;
}

int CBubbleLabel::GetPriority() const
{
    const pz::shared_ptr<TBubbleSymbol> symbol = m_symbol.lock();
    return symbol ? symbol->GetLabelPriority() : 0;
}

dp::ITileObject* CBubbleLabel::GetTileObject()
{
    const pz::shared_ptr<TBubbleSymbol> symbol = m_symbol.lock();
    // The lock ends with this method, so the pointer stays valid only as long as another owner
    // keeps the symbol.
    return symbol.get();
}

pz::Vec2<int> CBubbleLabel::GetPos2D()
{
    const pz::shared_ptr<TBubbleSymbol> symbol = m_symbol.lock();
    // Falls back to the position Preprocess saw last when the symbol is gone.
    return symbol ? symbol->GetPos() : m_position;
}

// Returns the pin code, or 0 when the bubble fits nowhere around the anchor. The box must come in
// as all zeros: it is written only on success, and the zeros are how failure is recognised.
int CBubbleLabel::GetBestPinOrientationandSRectangle(pz::Vec2<float> anchor, pz::Envelope<float>& box,
                                                     pz::Envelope<int>& content, pz::Vec2<float>& size,
                                                     NCTROL* occupancy, NCLabeller* labeller, pz::Envelope<int> clip)
{
    if (clip == pz::Envelope<int>(0, 0, 0, 0, false) && labeller)
        clip = labeller->GetLabelsClipBounds();
    const int fitting =
        bubblegeometry::FirstFitting(anchor, m_bubbleWidth, m_bubbleHeight, clip, bubblegeometry::FreeIn(occupancy), box);
    // m_orientation changes only on success; the content rectangle and the pin code below are
    // derived from it.
    if (fitting)
        m_orientation = fitting;
    if (box == pz::Envelope<float>(0.0f, 0.0f, 0.0f, 0.0f, false))
        return 0;
    const TBubbleGeometry g = bubblegeometry::Compute(m_contentWidth, m_contentHeight);
    size = pz::Vec2<float>(float(g.m_width), float(g.m_height));
    content = bubblegeometry::ContentRect(g, m_contentWidth, m_contentHeight, m_orientation);
    return bubblegeometry::PinCode(m_orientation);
}

// The returns of false come before the first command is queued, so a label that cannot be shown
// leaves no partial bubble in the queue.
bool CBubbleLabel::PrepareForRender(C3DCameraView* view, Camera* camera, NCLabeller* labeller, IRenderLayer* layer)
{
    using namespace bubblelabel_detail;
    (void)camera;
    const pz::shared_ptr<TBubbleSymbol> symbol = m_symbol.lock();
    // The cast also gives null for a null layer, so the test below covers both cases.
    CLayerBubble* bubbles = dynamic_cast<CLayerBubble*>(layer);
    if (!symbol || !view || !labeller || !bubbles)
        return false;

    // 1-3: the text, split again only when it changed.
    const char16_t* text = symbol->GetText();
    const pz::StringW current(text ? text : u"");
    bool rebuilt = false;
    if (current.Compare(m_text.GetString() ? m_text.GetString() : u"") != 0) {
        m_text = current;
        // Emptying the parsed lines as well is what makes step 7 parse the new text.
        m_textLines.clear();
        m_parsedLines.clear();
        bubbletext::SplitLines(m_text.GetString(), m_textLines);
        rebuilt = true;
    }
    if (m_text.IsEmpty())
        return false;

    // 4-6: the anchor and the layer's properties at this zoom.
    const pz::Vec2<double> anchor = view->TransformToScreen(m_point3D, nullptr);
    const int zoom = symbollabels::ZoomOf(layer);
    const TSymbolProperties* cached = symbollabels::CachedProperties(layer, zoom, labeller->GetDPI());
    // A copy, because the customization below changes values for this symbol alone, while the
    // cached set belongs to the layer.
    TSymbolProperties properties = cached ? *cached : TSymbolProperties();
    if (const ILayerCustomization* customization = bubbles->GetCustomization())
        customization->UpdateProperties(*symbol, unsigned(zoom), properties);
    properties.m_position = anchor;
    properties.m_fadeInTimeCopy = m_fadeInTime;
    properties.m_fadeOutTimeCopy = m_fadeOutTime;
    // Only on a rebuild: m_textLines survives between calls, and the line would otherwise be added
    // again each time.
    if (rebuilt && !properties.m_auxText.IsEmpty())
        m_textLines.push_back(properties.m_auxText);

    // 7: segments, once per text and icon count: the item may change its icons under the same
    // text, and a reference parsed against a longer list would index past the end of this one.
    const pz::vector<pz::shared_ptr<qor::IIcon>> icons = symbol->GetIcons();
    if (m_parsedLines.empty() || m_parsedIconCount != icons.size()) {
        m_parsedLines.clear();
        m_parsedIconCount = icons.size();
        for (const pz::StringW& line : m_textLines)
            m_parsedLines.push_back(bubbletext::ParseLine(line, int(icons.size())));
    }

    // 8: the mask the bubble must keep clear of.
    const int policy = symbol->GetOverlapPolicy();
    NCTROL* mask = policy == kPolicyCustomMask ? labeller->GetCustomTrol()
                   : (policy == kPolicySkipTests || policy == kPolicyIgnorePlacement) ? nullptr
                                                                                       : labeller->GetTrol();

    // 9-10: measures.
    renderer::IFontRenderer* font = labeller->GetFontRenderer();
    // Must be set before measuring, since text width and height depend on font size and style.
    if (font)
        font->SetTextState(TextState(font, properties, kAnchorCentre));
    const int iconSide = int(properties.m_iconSize);
    int blockWidth = 0, blockHeight = 0;
    for (TBubbleLine& line : m_parsedLines) {
        int width = 0, height = 0;
        for (const TBubbleSegment& segment : line.m_segments) {
            // Gaps count as wide as an icon. A line with a 16 pixel icon and text of 30 x 12
            // measures 46 x 16; the block takes the widest line and the sum of the heights.
            if (segment.m_iconIndex != TBubbleSegment::kText) {
                width += iconSide;
                height = std::max(height, iconSide);
            } else if (font) {
                height = std::max(height, font->GetTextHeight());
                width += font->GetTextWidth(segment.m_text.GetString(), -1, nullptr, false);
            }
        }
        line.m_height = height;
        blockHeight += height;
        blockWidth = std::max(blockWidth, width);
    }
    // The margin is added once per direction; half of it comes back below as the inset at the left
    // and top.
    const int p = bubblegeometry::Margin(float(labeller->GetDPI()));
    m_contentWidth = blockWidth + p;
    m_contentHeight = blockHeight + p;
    const TBubbleGeometry g = bubblegeometry::Compute(m_contentWidth, m_contentHeight);
    // Has to be set before the search for a place, which reads the bubble's size from these
    // members.
    m_bubbleWidth = g.m_width;
    m_bubbleHeight = g.m_height;

    // 11: the own position first, then the candidates in order.
    pz::Envelope<float> box(0.0f, 0.0f, 0.0f, 0.0f, false);
    pz::Vec2<float> size;
    int pin = GetBestPinOrientationandSRectangle(pz::Vec2<float>(float(anchor.x), float(anchor.y)), box,
                                                 m_contentRect, size, mask, labeller, view->GetFocusViewport());
    for (std::size_t i = 0; !pin && i < m_candidates.size(); ++i) {
        const pz::Vec2<double> at = view->TransformToScreen(m_candidates[i], nullptr);
        pin = GetBestPinOrientationandSRectangle(pz::Vec2<float>(float(at.x), float(at.y)), box, m_contentRect, size,
                                                 mask, labeller, view->GetFocusViewport());
    }
    if (!pin)
        return false;

    // 12: the body's texture, shared by bubbles of the same orientation, colour and size.
    const int W2 = bubblegeometry::TextureSide(m_bubbleWidth), H2 = bubblegeometry::TextureSide(m_bubbleHeight);
    const TBubbleTextureKey key{properties.m_iconColor, m_bubbleWidth, m_bubbleHeight};
    m_texture = bubbles->FindBubbleTexture(uint8(m_orientation), key);
    if (m_texture == CLayerBubble::kNoTexture && bubbles->m_pRenderer) {
        pz::Offscreen image;
        bubbletexture::Draw(m_orientation, g, properties.m_iconColor, image);
        renderer::IRenderer::TTextureParam param;
        param.width = W2;
        param.height = H2;
        m_texture = bubbles->m_pRenderer->LoadTexture(param, &image);
        // A refused upload is not cached: the cache would grow by one dead entry every frame.
        if (m_texture != CLayerBubble::kNoTexture)
            bubbles->AddBubbleTexture(uint8(m_orientation), key, m_texture);
    }
    m_textureScale = pz::Vec2<float>(float(m_bubbleWidth) / float(W2), float(m_bubbleHeight) / float(H2));

    // 13: the body, then the lines.
    pz::vector<RenderCommand>& commands = labeller->GetTopCommands();
    RenderCommand body;
    body.m_textureId = m_texture;
    body.m_textureRect = pz::Envelope<float>(0.0f, 0.0f, m_textureScale.x, m_textureScale.y, false);
    body.m_screenRect = box;
    body.m_color = properties.m_iconColor;
    commands.push_back(body);
    m_iconSize = int(0.5f * std::max(box.right - box.left, box.bottom - box.top));

    // m_contentRect is relative to the bubble's corner; adding the box's corner turns it into
    // screen coordinates.
    const int left = int(box.left) + m_contentRect.left, top = int(box.top) + m_contentRect.top;
    const int h = p / 2;
    const float s = float(properties.m_iconSize);
    // Measuring used the centre anchor, but the runs are placed from their left edge at
    // mid-height, which is what pen and the line's middle describe.
    const renderer::IFontRenderer::TTextState textState = TextState(font, properties, kAnchorMiddleLeft);
    int lineTop = top + h;
    for (const TBubbleLine& line : m_parsedLines) {
        int pen = left + h;
        const int lineBottom = lineTop + line.m_height;
        for (const TBubbleSegment& segment : line.m_segments) {
            if (segment.m_iconIndex == TBubbleSegment::kGap) {
                // A gap queues nothing but advances by the icon width it was measured with, so the
                // line keeps its computed length.
                pen = int(float(pen) + s);
            } else if (segment.m_iconIndex != TBubbleSegment::kText) {
                // Centres the icon in a taller line: height 20 and icon 16 shift it down by 2.
                const int y = float(line.m_height) > s ? lineTop + int((float(line.m_height) - s) * 0.5f) : lineTop;
                RenderCommand icon;
                // The index was parsed against a list of this same length, which step 7 ensures by
                // comparing the counts.
                icon.m_icon = icons[std::size_t(segment.m_iconIndex)];
                icon.m_color = properties.m_textColor;
                icon.m_screenRect =
                    pz::Envelope<float>(float(pen), float(y), float(int(float(pen) + s)), float(int(float(y) + s)), false);
                commands.push_back(icon);
                pen = int(float(pen) + s);
            } else {
                RenderCommand run;
                run.m_text = segment.m_text;
                // Integer halves: a line from 10 to 25 puts the text at 17.
                run.m_textPosition = pz::Vec2<double>(pen, (lineTop + lineBottom) / 2);
                run.m_textState = textState;
                commands.push_back(run);
                // Advances by the same width function as the measuring pass, so that the segments
                // fill the width reserved for them.
                if (font)
                    pen += font->GetTextWidth(segment.m_text.GetString(), -1, nullptr, false);
            }
        }
        lineTop = lineBottom;
    }

    // 14: the box is reserved in both masks whatever the policy.
    m_textRect = Truncated(box);
    // Bubbles that skip the tests themselves are reserved too, so that labels tested later keep
    // clear of them.
    labeller->TrolAdd(m_textRect);
    if (NCTROL* custom = labeller->GetCustomTrol())
        custom->Add(m_textRect);
    return true;
}
