// Country labels: made once per country from the country data resource, each places itself in
// the labeller's country pass, fades in over 300 ms and out over 500 ms.
#include <Sphere/Labels/CountryLabelsCollector.h>

#include <DBTools/CountryData.h>
#include <DataProvider/CountryDataProvider.h>
#include <DataProvider/ExternalInterfaces.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Utils/System.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CSphere.h>
#include <Sphere/Labels/CSymbolRenderer.h>
#include <Sphere/Labels/LabelRounding.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Labels/VisualStringHandling.h>
#include <Sphere/Layers/LayerUtils.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>

#include <cmath>

namespace countrylabels_detail {

// These three are keys handed to GetUInt32Value, not layer ids or zoom levels themselves.
constexpr long kValueLayerId = 1;
constexpr long kValueMinZoom = 52;
constexpr long kValueMaxZoom = 53;
// Country names are shown below this map zoom level.
constexpr int kFirstHiddenZoom = 9;
// Free space kept around a country name on every side, pixels.
constexpr int kPadding = 15;
constexpr int64 kFadeOutMs = 500;
constexpr uint32 kHighlightText = 0xFFFF8C2Eu;
constexpr uint32 kHighlightOutline = 0xFFFFFFFFu;
// Degrees to engine units.
constexpr double kUnitsPerDegree = 3200000.0;

// The style's zoom range; a missing or 0 upper end stands for the deepest level, as for every
// other label group.
void ZoomRange(IStyleContainer* style, unsigned int& low, unsigned int& high)
{
    // Defaults go in first, so that a null style leaves the full range 0 to 17.
    low = 0;
    high = 17;
    if (!style)
        return;
    style->GetUInt32Value(kValueMinZoom, low);
    if (!style->GetUInt32Value(kValueMaxZoom, high) || high == 0)
        high = 17;
}

bool InRange(IStyleContainer* style, int zoom)
{
    // This cap comes before the style's range: a style allowing 0 to 17 still shows names only up
    // to zoom 8.
    if (zoom >= kFirstHiddenZoom)
        return false;
    unsigned int low = 0, high = 17;
    ZoomRange(style, low, high);
    // The casts turn a negative zoom into a huge number: -1 becomes 4294967295 and fails against
    // an upper end such as 17.
    return unsigned(zoom) >= low && unsigned(zoom) <= high;
}

// Rounds halves away from zero, 2.5 to 3 and -2.5 to -3, where a bare cast would cut towards zero.
// The result must fit an int.
int Nearest(double v) { return int(v >= 0.0 ? v + 0.5 : v - 0.5); }

// Replaces the top byte, so the colour's own alpha is lost: 0xFFFF8C2E with alpha 128 gives
// 0x80FF8C2E.
uint32 WithAlpha(uint32 colour, uint8 alpha) { return (colour & 0xFFFFFFu) | uint32(alpha) << 24; }

// One country's name on the map. It lives in the labeller's list across frames, so it keeps its 3D
// point and fade times between calls, while zoom, style properties, line breaks and screen
// position are worked out anew in each PrepareForRender.
class CCountryLabel : public ISelectableLabel {
public:
    CCountryLabel(CSphereDataCameraSpecific* state, CSphere* sphere, IStyleContainer* style, uint32 layerId,
                  const pz::Vec2<int>& position, const pz::StringW& name, const pz::StringA& iso)
        : m_state(state), m_sphere(sphere), m_style(style),
          m_country(pz::make_shared<dp::CCountryDataProvider::CCountryData>(pz::StringW(iso)))
    {
        m_position = position;
        m_layerId = layerId;
        // All zeros marks the point as not yet computed; PrepareForRender tests for exactly this.
        m_point3D = pz::Vec3<double>(0.0, 0.0, 0.0);
        // The returned buffer has to be released here with pz::HeapFree, and only after m_text has
        // been built from it. Without a buffer the name is used as it came.
        char16_t* visual = name.GetPtr() ? CVisualStringHandling::GetVisualString(name.GetPtr()) : nullptr;
        m_text = visual ? pz::StringW(visual) : name;
        if (visual)
            pz::HeapFree(visual);
    }

    bool PrepareForRender(C3DCameraView* view, Camera* camera, NCLabeller* labeller, IRenderLayer* layer) override;
    bool IsSelectable() const override { return true; }
    // The 3D point, once computed, stays.
    void ResetLabel() override {}
    // The label keeps ownership; the pointer is good only as long as m_country holds the object.
    dp::ITileObject* GetTileObject() override { return m_country.get(); }

private:
    // The lines of the text in the style's case, balanced; false when it has none.
    bool SplitLines(NCLabeller* labeller, const TSymbolProperties& properties, pz::vector<pz::StringW>& lines) const;

    // The three raw pointers are used in each PrepareForRender, so what they point to must outlive
    // the label's stay in the list.
    CSphereDataCameraSpecific* m_state; // not owned
    CSphere* m_sphere;                  // not owned: the globe of that view
    IStyleContainer* m_style;           // not owned: the layer's first style group
    pz::shared_ptr<dp::CCountryDataProvider::CCountryData> m_country;
};

bool CCountryLabel::SplitLines(NCLabeller* labeller, const TSymbolProperties& properties,
                               pz::vector<pz::StringW>& lines) const
{
    // The case change works on a copy, since m_text is also what AddLabelText receives and the
    // style may ask for another case at another zoom.
    pz::StringW text(m_text);
    if (properties.m_textPlacement == 1)
        text.ToLower();
    else if (properties.m_textPlacement == 2)
        text.ToUpper();
    lines.clear();
    // Fills lines as well as counting. A single word needs no balancing; several are regrouped
    // using the width of the whole unsplit text and the style's characters per line.
    const int words = CSymbolRenderer::GetNumberOfWords(text.GetPtr(), lines);
    if (words > 1 && labeller->GetSymbolRenderer())
        labeller->GetSymbolRenderer()->BalanceNameMultipleLines(
            int(labeller->GetTextWidth(text.GetPtr(), int(text.GetLength()), nullptr)), lines, words, false,
            unsigned(int(properties.m_charsPerLine)));
    return !lines.empty();
}

// Runs in stages: reject by zoom and clip area, measure the text, test for collisions, settle the
// alpha, then queue one command per line and reserve the space. It returns true only when commands
// were queued; each early return of false leaves the label undrawn for this frame.
bool CCountryLabel::PrepareForRender(C3DCameraView* view, Camera* camera, NCLabeller* labeller, IRenderLayer* layer)
{
    (void)layer;
    if (!m_state || !m_sphere || !view || !labeller || !labeller->GetFontRenderer())
        return false;
    const int zoom = m_state->GetMapZoomRange();
    // The collector checked the zoom only when it filled the list; labels stay there while the
    // zoom changes, so it is tested again.
    if (!InRange(m_style, zoom))
        return false;
    const long now = pz::System::GetTimeEllapsedFrom(0);
    if (m_point3D.x == 0.0 && m_point3D.y == 0.0 && m_point3D.z == 0.0) {
        if (!ComputeLabelPoint3D(*m_sphere, m_state, m_position, m_point3D))
            return false;
    }
    pz::Vec2<double> s = view->TransformToScreen(m_point3D, nullptr);
    const pz::Envelope<int> bounds = labeller->GetLabelsClipBounds();
    const int ix = int(s.x), iy = int(s.y);
    // Right and bottom edges are exclusive, and the point is tested before the style's offsets are
    // added. A label whose point leaves this area disappears at once, because the fade-out code
    // below is not reached.
    if (!(bounds.left <= ix && ix < bounds.right && bounds.top <= iy && iy < bounds.bottom))
        return false;

    TSymbolProperties properties;
    CLayerUtils::GetSymbolProperties(properties, m_style, zoom, labeller->GetDPI());
    s.x += double(properties.m_textOffset.x + properties.m_textOffset2.x);
    s.y += double(properties.m_textOffset.y + properties.m_textOffset2.y);
    // Highlighting overrides the style's colours but not its opacity: the alpha of both constants
    // is replaced further down.
    if (m_highlighted) {
        properties.m_textColor = kHighlightText;
        properties.m_textOutlineColor = kHighlightOutline;
    }
    renderer::IFontRenderer* font = labeller->GetFontRenderer();
    renderer::IFontRenderer::TTextState state = font->GetTextState();
    state.m_color = renderer::TColor(properties.m_textColor);
    state.m_outlineColor = renderer::TColor(properties.m_textOutlineColor);
    state.m_outlineWidth = float(properties.m_textOutlineWidth);
    state.m_fontSize = uint8(int(properties.m_textSize));
    state.SetAnchor(properties.m_textAlignment);
    state.SetStyle(properties.m_textStyle & 7u);
    // Must come before SplitLines and the width and height calls, which take no font settings of
    // their own.
    font->SetTextState(state);

    pz::vector<pz::StringW> lines;
    if (!SplitLines(labeller, properties, lines))
        return false;
    const int n = int(lines.size());
    const int h = font->GetTextHeight();
    // Widest line. A negative width counts as -1, so a line that could be measured wins over one
    // that could not.
    int w = -1;
    for (const pz::StringW& line : lines) {
        int width = int(labeller->GetTextWidth(line.GetPtr(), int(line.GetLength()), nullptr));
        if (width < 0)
            width = -1;
        if (width > w)
            w = width;
    }
    const float m = float(properties.m_textMargin);
    // Half the height of the test box. With h = 20, line spacing 2 and two lines it is (10 + 2) *
    // 2 = 24 pixels above and below the anchor.
    const float H = float(((h >> 1) + int(properties.m_lineSpacing)) * n);
    // With s.x = 400, w = 100 and margin 2 the box runs from 400 - 50 - 2 - 15 = 333 to 467.
    pz::Envelope<double> test(double(float(s.x - (w >> 1)) - m - kPadding), double(float(s.y - H) - m - kPadding),
                              double(float(s.x + (w >> 1)) + m + kPadding), double(float(s.y + H) + m + kPadding),
                              false);
    const int angle = int(properties.m_textRotation);
    if (angle != 0) {
        pz::Envelope<double> turned;
        CSymbolRenderer::RotateRectangle(test, turned, angle);
        test = turned;
    }
    const pz::Envelope<int> testRect(int(test.left), int(test.top), int(test.right), int(test.bottom), false);
    // Ignoring placement only skips this test; such a label still reserves its space below and can
    // block later ones.
    const bool blocked = !properties.m_textIgnorePlacement && labeller->TrolIntersects(testRect);
    const bool visible = m_state->GetDepthTest(s, m_point3D, view, camera);

    const uint8 textAlpha = properties.m_alpha;
    uint8 alpha = textAlpha;
    const bool wasPlaced = m_placementRank != 0;
    if (visible && !blocked) {
        // Becoming visible cancels a running fade-out.
        m_flags = uint8(m_flags & ~eFadingOut);
        m_fadeOutTime = -1;
        // The helper updates the start time through a reference, hence the local copy that is
        // written back.
        long start = long(m_fadeInTime);
        CSymbolRenderer::CheckAndStartFadeIn(start, now, wasPlaced, alpha, textAlpha);
        m_fadeInTime = start;
        if (alpha < textAlpha && wasPlaced)
            m_state->SetNeedRedraw();
    } else {
        // Only a label that was on screen fades out; one that was neither placed nor already
        // fading is simply not drawn.
        if (!(m_flags & eFadingOut) && !wasPlaced)
            return false;
        m_flags = uint8(m_flags | eFadingOut);
        // -1 means no fade-out is running. The first hidden frame sets the end time and still
        // draws at full alpha.
        if (m_fadeOutTime == -1) {
            m_fadeOutTime = now + kFadeOutMs;
            alpha = textAlpha;
        } else {
            // The alpha falls linearly with the time left: 300 of 500 ms at a text alpha of 200
            // gives 120. It is capped at the text alpha, and at 0 the fade state is reset and
            // drawing stops.
            const float t = float(m_fadeOutTime - now) / float(kFadeOutMs) * float(textAlpha);
            const int faded = t < 0.0f ? 0 : Nearest(double(t < float(textAlpha) ? t : float(textAlpha)));
            if (faded <= 0) {
                m_flags = uint8(m_flags & ~eFadingOut);
                m_fadeOutTime = -1;
                return false;
            }
            alpha = uint8(faded);
        }
        // Nothing else here would ask for the next step of the fade while the camera rests.
        m_state->SetNeedRedraw();
    }

    // The alpha was unknown when the font state was set, so it goes into the local state, which
    // each command carries with it.
    state.m_color = renderer::TColor(WithAlpha(properties.m_textColor, alpha));
    state.m_outlineColor = renderer::TColor(WithAlpha(properties.m_textOutlineColor, alpha));
    const double radians = double(angle) * 3.14159265358979323846 / 180.0;
    const pz::Vec2<float> direction =
        angle == 0 ? pz::Vec2<float>(1.0f, 0.0f) : pz::Vec2<float>(float(std::cos(radians)), float(std::sin(radians)));
    pz::Envelope<float> all;
    bool first = true;
    for (int i = 0; i < n; ++i) {
        pz::Envelope<float> line;
        // Lines start inside the padding of the tested box, and all share the width w so that
        // alignment works against a common box. With h = 20 and line spacing 2, each line starts
        // 20 + 2 + 2 = 24 pixels below the one before.
        line.left = float(testRect.left + kPadding);
        line.right = line.left + float(w);
        line.top = float(testRect.top + kPadding) + float(i) * (float(h) + 2.0f + float(properties.m_lineSpacing));
        line.bottom = line.top + float(h);
        pz::Vec2<double> anchor;
        CSymbolRenderer::GetLabelRenderingPosition(properties.m_textAlignment, anchor, line);
        RenderCommand command;
        command.m_text = lines[size_t(i)];
        command.m_textPosition = anchor;
        command.m_textDirection = direction;
        command.m_textState = state;
        command.m_color = state.m_color.value;
        labeller->GetCommands().push_back(command);
        // The first line seeds the union, so the default envelope's contents never enter it.
        if (first)
            all = line;
        else
            all.SetUnion(line);
        first = false;
    }
    if (angle == 0) {
        // Reserved without the padding: the next label brings its own 15 pixels to the test, so
        // the gap is counted once. Labels that are fading out reserve space too.
        const pz::Envelope<int> reserved(int(all.left), int(all.top), int(all.right), int(all.bottom), false);
        labeller->TrolAdd(reserved);
        m_textRect = reserved;
    } else {
        pz::Envelope<double> turned;
        CSymbolRenderer::RotateRectangle(
            pz::Envelope<double>(double(all.left), double(all.top), double(all.right), double(all.bottom), false),
            turned, angle);
        labeller->TrolAdd(
            pz::Envelope<int>(int(turned.left), int(turned.top), int(turned.right), int(turned.bottom), false));
    }
    labeller->AddLabelText(s, m_text.GetPtr(), 0);
    return true;
}

} // namespace countrylabels_detail

// Fills the labeller's country list in one go and does nothing while that list has entries.
// Changes of language, style or filter therefore reach the labels only after the list has been
// emptied elsewhere.
void CountryLabelsCollector::CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                                                  NCLabeller* labeller, pz::shared_ptr<dp::ITile>& tile,
                                                  IRenderLayer* layer, bool flag)
{
    (void)component;
    (void)view;
    (void)tile;
    (void)flag;
    if (!labeller || !layer || !layer->m_pCameraSpecific || !layer->GetStyles() || layer->GetStyles()->empty())
        return;
    // The first style group alone supplies zoom range, layer id and text properties.
    IStyleContainer* style = (*layer->GetStyles())[0];
    if (!countrylabels_detail::InRange(style, layer->m_pCameraSpecific->GetMapZoomRange()))
        return;
    const pz::shared_ptr<dp::IExternalRenderParams> params = dp::IExternalRenderParams::Instance();
    const bool native = params && params->IsNativeLanguage();
    // Held to the end of the function, so the emptiness test and the filling are one step;
    // otherwise two collecting threads could both find the list empty and add each country twice.
    pz::ThreadSyncLock lock(labeller->GetCollectSync());
    pz::deque<pz::shared_ptr<ILabelItem>>& list = labeller->GetCountryLabels();
    if (!list.empty())
        return;
    unsigned int layerId = 0;
    if (style)
        style->GetUInt32Value(countrylabels_detail::kValueLayerId, layerId);
    const pz::shared_ptr<CCountryDataResource> countries = CCountryDataResource::GetInstance();
    if (!countries)
        return;
    const size_t count = countries->GetCountriesCount();
    for (size_t i = 0; i < count; ++i) {
        // The map is a member reused for each country; clearing it keeps one country's values out
        // of the next one's filter test.
        m_filterValues.clear();
        const CCountryData country = countries->GetCountryDataByIndex(i);
        if (!country.IsValid())
            continue;
        const pz::vec2d reference = country.GetReferencePoint();
        // Both coordinates must be 0 to be skipped as having no reference point; a country on the
        // equator or the prime meridian alone passes.
        if (reference.x == 0.0 && reference.y == 0.0)
            continue;
        const pz::StringW name(native ? country.GetNativeName() : country.GetName());
        if (name.IsEmpty())
            continue;
        const pz::StringA iso(country.GetIso3Code().GetText());
        // The two keys are the names by which the layer's filters can refer to a country.
        m_filterValues[pz::StringW(u"Country ISO code")] = KeyContainer(pz::StringW(iso));
        m_filterValues[pz::StringW(u"Name")] = KeyContainer(name);
        if (layer->HasFilters() && !layer->CheckFilter(m_filterValues, style))
            continue;
        // 10.5 degrees becomes 33,600,000 units; even 180 degrees, 576,000,000 units, fits an int.
        const pz::Vec2<int> position(countrylabels_detail::Nearest(reference.x * countrylabels_detail::kUnitsPerDegree),
                                     countrylabels_detail::Nearest(reference.y * countrylabels_detail::kUnitsPerDegree));
        pz::shared_ptr<ILabelItem> label(pz::make_shared<countrylabels_detail::CCountryLabel>(
            layer->m_pCameraSpecific, layer->m_pSphere, style, layerId, position, name, iso));
        if (label)
            list.push_back(label);
    }
    m_filterValues.clear();
}
