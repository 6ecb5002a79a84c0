// The scene view's picking and per-view presentation queries: the object, label and layers under
// an area, the nearest selectable layer, label highlights, the flat-buildings switch, the link
// widths, and the visible tiles.
#include <Sphere/SceneView.h>

#include <Platform/Math/SaturatingCast.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/Culler.h>
#include <Sphere/IScene.h>
#include <Sphere/ISceneCore.h>
#include <Sphere/Labels/ILabelItem.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Layers/BuildingsLayer.h>
#include <Sphere/Layers/CLayerFactory.h>
#include <Sphere/Layers/LayerUtils.h>
#include <Sphere/Layers/PrimitiveData.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Sphere/MapLinkCurrentWidths.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/TileRender.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace sceneselection_detail {

// Style values read here: the layer's style id, its name, and the value the providers test a point
// against (the upper half of a link-width key).
constexpr long kStyleId = 1;
// Read together by LayerEntry to form the id and name pair that the layer queries return.
constexpr long kLayerName = 40;
constexpr long kSelectValue = 54;
// Map buildings, road links and the country labels as (source, parameter).
constexpr unsigned kMapSource = 1;
// Each is matched along with kMapSource: the provider (1, 4) holds buildings and (1, 1) links.
// Hits on country labels are reported as (1, 8).
constexpr unsigned kBuildingsParam = 4;
constexpr unsigned kLinksParam = 1;
constexpr unsigned kCountriesParam = 8;
constexpr int kLinkLayerType = 2;
// GetSelectedLayer returns this as an int, so its callers see -1 when nothing was found.
constexpr unsigned kNoLayer = 0xFFFFFFFFu;
// World coordinates are integers at this scale: 180 degrees is 576000000, well inside a 32-bit
// int.
constexpr double kUnitsPerDegree = 3200000.0;
// Keeps some height in the box near the poles, where cos(latitude) goes to 0.
constexpr float kMinLatitudeFactor = 0.34f;

using TLayerList = pz::pair<unsigned int, pz::StringW>;

// Takes wide edges so that callers can add and subtract a reach without int overflow. Nothing is
// clamped here: the final edges must fit an int.
pz::Envelope<int> Make(long long l, long long t, long long r, long long b)
{
    pz::Envelope<int> e;
    e.left = int(l);
    e.top = int(t);
    e.right = int(r);
    e.bottom = int(b);
    return e;
}

// Turns logical pixels into device pixels, dropping fractions towards zero: at a ratio of 1.5 the
// edges 10 and 21 become 15 and 31.
pz::Envelope<int> Scaled(const pz::Envelope<int>& e, double ratio)
{
    return Make((long long)(e.left * ratio), (long long)(e.top * ratio), (long long)(e.right * ratio),
                (long long)(e.bottom * ratio));
}

// Edges included.
bool Overlaps(const pz::Envelope<int>& a, const pz::Envelope<int>& b)
{
    // Boxes that merely touch count as overlapping: one ending at x = 10 meets one starting at x =
    // 10.
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Tests for null first, so list entries can be passed unchecked.
bool IsCandidate(ILabelItem* label) { return label && label->IsSelectable() && label->GetTileObject(); }
// Does not test for null, so callers check the pointer or call IsCandidate first.
bool IsDrawn(const ILabelItem* label) { return label->m_placementRank != 0; }

dp::CDataProvider* ProviderOf(const IRenderLayer* layer)
{
    return layer && layer->m_pStash ? layer->m_pStash->GetDataProvider() : nullptr;
}

bool IsProvider(const IRenderLayer* layer, unsigned source, unsigned param)
{
    const dp::CDataProvider* provider = ProviderOf(layer);
    // A layer without a provider matches no pair.
    return provider && unsigned(provider->GetSourceId()) == source && unsigned(provider->GetParamId()) == param;
}

IStyleContainer* FirstStyle(const IRenderLayer* layer)
{
    const pz::vector<IStyleContainer*>* styles = layer ? layer->GetStyles() : nullptr;
    // Null for a missing or empty list, but the first entry itself may be null too, so callers
    // test the result either way.
    return styles && !styles->empty() ? (*styles)[0] : nullptr;
}

// The first non-zero style id among the layer's containers; 0 when none has one.
unsigned StyleIdOf(const IRenderLayer* layer)
{
    const pz::vector<IStyleContainer*>* styles = layer ? layer->GetStyles() : nullptr;
    if (styles)
        for (IStyleContainer* style : *styles) {
            unsigned id = 0;
            if (style && style->GetUInt32Value(kStyleId, id) && id != 0)
                return id;
        }
    return 0;
}

// The style must not be null. The results of the reads are not tested; the id starts at 0 and the
// name empty.
TLayerList LayerEntry(const IStyleContainer* style)
{
    unsigned id = 0;
    pz::StringW name;
    style->GetUInt32Value(kStyleId, id);
    style->GetStringValue(kLayerName, name);
    return TLayerList(id, name);
}

// Half away from zero in single precision.
long long RoundF(float v) { return (long long)std::round(v); }

} // namespace sceneselection_detail

using namespace sceneselection_detail;

CSphere* SceneView::Globe() const { return m_Camera ? m_Camera->GetSphere() : nullptr; }

// The globe keeps this state per camera view and looks it up by the view's pointer, so two views
// of one globe have their own layers and tiles.
CSphereDataCameraSpecific* SceneView::ViewState() const
{
    CSphere* globe = Globe();
    return globe ? globe->GetSphereDataCameraSpecific(m_CameraView.get()) : nullptr;
}

// Points to the layer factory's own list, or is null when any link on the way is missing. Most
// callers copy the list before walking it, which holds the layers even if the list changes
// meanwhile.
pz::vector<pz::shared_ptr<IRenderLayer>>* SceneView::VisibleLayers() const
{
    CSphereDataCameraSpecific* state = ViewState();
    return state && state->GetLayerFactory() ? state->GetLayerFactory()->GetVisibleLayers() : nullptr;
}

float SceneView::ScreenToWorldFactor() const
{
    float worldToScreen = 0.0f, screenToWorld = 0.0f;
    GetWorldToScreenAndScreenToWorldFactorsForObject(worldToScreen, screenToWorld, 0);
    return screenToWorld;
}

// Ten millimetres in pixels, rounded, plus two: at 160 dpi 10 mm is 62.99 pixels, which rounds to
// 63 and gives 65.
int SceneView::PickBoxPixels() const { return int(float(m_nDPI) * 10.0f / 25.4f + 0.5f) + 2; }

// --- objects ---

pz::shared_ptr<IGraphicObject> SceneView::GetSelectedObject(pz::Envelope<int> screen)
{
    // A null scene, or one that does not implement IScene, gives an empty answer.
    IScene* scene = dynamic_cast<IScene*>(m_pScene);
    if (!scene)
        return {};
    // The scene's own list, not a copy: the pick runs under the SDK lock that every change of the
    // list is made under, and a hit test, like a frame step, never changes the scene; so the
    // list's references keep each object alive while it is asked. A copy cost a reference
    // increment and decrement per object and pick, most of the pick's time. Only the answer
    // takes a reference of its own.
    const IScene::TObjectList& objects = scene->GetObjectList();
    const pz::Envelope<int> scaled = Scaled(screen, m_dPixelRatio);
    C3DCameraView* const cameraView = m_CameraView.get();
    // Backwards, so of overlapping objects the one later in the list wins. The test comes before
    // the decrement, so an empty list is not entered and the unsigned index does not wrap inside
    // the loop.
    for (size_t i = objects.size(); i-- > 0;) {
        IGraphicObject* const object = objects[i].get();
        if (object && !object->IsHidden() && object->IsSelected(scaled, cameraView))
            return objects[i];
    }
    return {};
}

void SceneView::HideObjectFromView(ISceneNode* node, bool hide)
{
    // Hiding is recorded against this camera view, so other views of the same node are not
    // addressed.
    if (node)
        node->HideObjectFromView(m_CameraView.get(), hide);
}

bool SceneView::IsObjectFromViewHidden(ISceneNode* node) const
{
    // A null node counts as not hidden.
    return node && node->IsObjectFromViewHidden(m_CameraView.get());
}

// --- labels ---

void SceneView::GetSelectedLabel(pz::Envelope<int> world, pz::Envelope<int> screen,
                                 pz::function<void, ILabelItem*, unsigned int, unsigned int> found)
{
    // An unset callback has nobody to report to, so the search is skipped.
    if (!m_Labeller || !found.obj_ref())
        return;
    const float f = ScreenToWorldFactor();
    const pz::Envelope<int> s = Scaled(screen, m_dPixelRatio);
    // Groups are asked first, then the visible labels, then the countries. The first hit is
    // reported and ends the search, so the callback runs at most once, and not at all when nothing
    // is hit.
    for (const pz::shared_ptr<IGroupLabel>& group : m_Labeller->GetGroups()) {
        // A group label is drawn through its children: no render-index test.
        if (IsCandidate(group.get()) && group->IsSelected(s, world, f)) {
            found(group.get(), unsigned(group->GetDataProviderID()), unsigned(group->GetDataParamId()));
            return;
        }
    }
    for (const NCLabeller::TLabelPair& pair : m_Labeller->GetVisibleLabels()) {
        ILabelItem* label = pair.first;
        if (!IsCandidate(label) || !IsDrawn(label) || !label->IsSelected(s, world, f))
            continue;
        const pz::shared_ptr<IGraphicComponent> component =
            pair.second ? pair.second->m_component.lock() : pz::shared_ptr<IGraphicComponent>();
        // The label holds its component weakly. Once the component is gone its layer cannot be
        // named, so the search moves on to the next label.
        if (!component)
            continue;
        const IRenderLayer* layer = component->m_pLayer;
        // These values are reported when the label has no layer or the layer has no stash; a stash
        // without a provider gives 0 for both instead.
        unsigned source = 0xFFFFFFFFu, param = 0xFFFFFFFFu;
        if (layer && layer->m_pStash) {
            const dp::CDataProvider* provider = layer->m_pStash->GetDataProvider();
            source = provider ? unsigned(provider->GetSourceId()) : 0;
            param = provider ? unsigned(provider->GetParamId()) : 0;
        }
        found(label, source, param);
        return;
    }
    for (const pz::shared_ptr<ILabelItem>& country : m_Labeller->GetCountryLabels()) {
        if (IsCandidate(country.get()) && IsDrawn(country.get()) && country->IsSelected(s, world, f)) {
            // No component is looked up for country labels, so their source and parameter are
            // fixed.
            found(country.get(), kMapSource, kCountriesParam);
            return;
        }
    }
}

void SceneView::HighlightLabel(ILabelItem* label, bool on)
{
    if (!m_Labeller || !label)
        return;
    // The given pointer is only compared until a list is found to hold it, and IsCandidate reads
    // it after that. Keep this order: a caller may pass a label that the labeller has since
    // dropped. Group labels are not searched.
    for (const pz::shared_ptr<ILabelItem>& country : m_Labeller->GetCountryLabels())
        if (country.get() == label && IsCandidate(label)) {
            label->m_highlighted = on ? 1 : 0;
            return;
        }
    for (const NCLabeller::TLabelPair& pair : m_Labeller->GetVisibleLabels())
        if (pair.first == label && IsCandidate(label)) {
            label->m_highlighted = on ? 1 : 0;
            return;
        }
}

void SceneView::ParseGroupLabelItems(
    pz::function<bool, dp::ITileObject const*, dp::ITileObject const*, unsigned int, unsigned int> visit)
{
    if (!m_Labeller || !visit.obj_ref())
        return;
    // On copies that hold the labels: the visitor may empty the labeller's lists (CleanLabels) or a
    // group's children while the walk goes on.
    const pz::deque<pz::shared_ptr<IGroupLabel>> groups = m_Labeller->GetGroups();
    for (const pz::shared_ptr<IGroupLabel>& group : groups) {
        const dp::ITileObject* head = group ? group->GetTileObject() : nullptr;
        if (!head)
            continue;
        const pz::vector<pz::shared_ptr<IGroupLabel>> children = group->GetChilds();
        for (const pz::shared_ptr<IGroupLabel>& child : children) {
            const dp::ITileObject* item = child ? child->GetTileObject() : nullptr;
            // A false answer ends the whole walk, not just this group. Both ids come from the
            // group, so its children are reported under the group's provider.
            if (item &&
                !visit(head, item, unsigned(group->GetDataProviderID()), unsigned(group->GetDataParamId())))
                return;
        }
    }
}

void SceneView::CleanLabels()
{
    if (m_Labeller)
        m_Labeller->ClearLabelsList();
    if (pz::vector<pz::shared_ptr<IRenderLayer>>* visible = VisibleLayers()) {
        const pz::vector<pz::shared_ptr<IRenderLayer>> layers = *visible;
        for (const pz::shared_ptr<IRenderLayer>& layer : layers)
            if (layer)
                layer->CleanCachedLabelsProperties();
    }
    // Set even when there was no labeller or layer to clean.
    SetForceRedrawFlag();
}

// --- layers ---

void SceneView::GetSelectedMapLayersID(pz::Vec2<int> world, pz::Vec2<int> screen, pz::vector<TLayerList>& out)
{
    const int n = PickBoxPixels();
    // The same reach in world units: at 65 pixels and a factor of 2.0 it is 130 to each side of
    // the point.
    const long long reach = (long long)(float(n) * ScreenToWorldFactor());
    const pz::Envelope<int> w = Make(world.x - reach, world.y - reach, world.x + reach, world.y + reach);
    // The screen box stays in logical pixels, unlike the other screen envelopes here.
    const pz::Envelope<int> s = Make(screen.x - n / 2, screen.y - n / 2, screen.x + n / 2, screen.y + n / 2);
    pz::vector<pz::shared_ptr<IRenderLayer>>* visible = VisibleLayers();
    if (!visible)
        return;
    const pz::vector<pz::shared_ptr<IRenderLayer>> layers = *visible;
    for (const pz::shared_ptr<IRenderLayer>& layer : layers) {
        if (!layer || !layer->GetStyles())
            continue;
        // Label layers are tested by their drawn icons and texts, not through the provider's data,
        // and add their entries in the call below.
        if (layer->m_pLabelCollector) {
            GetSelectedLabelLayerID(out, layer.get(), w, s);
            continue;
        }
        dp::CDataProvider* provider = ProviderOf(layer.get());
        if (!provider)
            continue;
        // Each style is tested on its own, so one layer may add several entries.
        for (IStyleContainer* style : *layer->GetStyles()) {
            if (!style)
                continue;
            unsigned value = 0;
            style->GetUInt32Value(kSelectValue, value);
            if (provider->IsLayerSelected(w, value))
                out.push_back(LayerEntry(style));
        }
    }
    // The layers were walked in drawing order, so this puts the last drawn first. The whole vector
    // is turned round, including anything the caller had in it, so it should come in empty.
    std::reverse(out.begin(), out.end());
}

void SceneView::GetSelectedLabelLayerID(pz::vector<TLayerList>& out, IRenderLayer* layer, pz::Envelope<int> world,
                                        pz::Envelope<int> screen)
{
    if (!m_Labeller || !layer)
        return;
    const float f = ScreenToWorldFactor();
    // Labels are matched to the layer by style id, not by layer pointer; 0 here means that no
    // container of the layer has an id.
    const unsigned layerStyleId = StyleIdOf(layer);
    for (const NCLabeller::TLabelPair& pair : m_Labeller->GetVisibleLabels()) {
        ILabelItem* label = pair.first;
        const pz::shared_ptr<IGraphicComponent> component =
            pair.second ? pair.second->m_component.lock() : pz::shared_ptr<IGraphicComponent>();
        // The label's layer is named by its first style; a layer without one names nothing.
        IStyleContainer* style = component ? FirstStyle(component->m_pLayer) : nullptr;
        if (!label || !style)
            continue;
        unsigned id = 0;
        style->GetUInt32Value(kStyleId, id);
        if (!label->IsSelectable() || layerStyleId != id || !IsDrawn(label))
            continue;
        const pz::Vec2<int> p = label->GetPos2D();
        // Half the icon's size in world units, as the position is in world units too: 32 pixels at
        // a factor of 100.0 give 3200, so 1600 to each side.
        const long long half = (long long)(float(label->GetIconSize()) * f) >> 1;
        const pz::Envelope<int> icon = Make(p.x - half, p.y - half, p.x + half, p.y + half);
        // The icon is compared in world units and the text in screen pixels, so each needs its own
        // box. A hit on either is enough.
        if (Overlaps(icon, world) || Overlaps(label->GetTextRectangle(), screen)) {
            out.push_back(LayerEntry(style));
            // Leaves only this loop: one label is enough to name the layer, but the country labels
            // below are still tested and may add a second entry.
            break;
        }
    }
    IStyleContainer* own = FirstStyle(layer);
    if (!own)
        return;
    // Country labels are not matched by style id. A hit is credited to the first style of the
    // layer passed in.
    for (const pz::shared_ptr<ILabelItem>& country : m_Labeller->GetCountryLabels())
        if (country && Overlaps(country->GetTextRectangle(), screen) && IsDrawn(country.get())) {
            out.push_back(LayerEntry(own));
            return;
        }
}

int SceneView::GetSelectedLayer(pz::Vec2<float> lonLatDeg)
{
    const int n = PickBoxPixels();
    const long long reach = (long long)(float(n) * ScreenToWorldFactor());
    // Degrees to world units in single precision: a longitude of 10 gives 32000000.
    const long long px = RoundF(lonLatDeg.x * float(kUnitsPerDegree));
    const long long py = RoundF(lonLatDeg.y * float(kUnitsPerDegree));
    const pz::Envelope<int> w = Make(px - reach, py - reach, px + reach, py + reach);
    pz::vector<pz::shared_ptr<IRenderLayer>>* visible = VisibleLayers();
    if (!visible)
        return int(kNoLayer);
    const pz::vector<pz::shared_ptr<IRenderLayer>> layers = *visible;
    // Any smaller distance replaces this. A provider that answers DBL_MAX itself fails the strict
    // comparison and is not chosen.
    double best = DBL_MAX;
    unsigned result = kNoLayer;
    // Backwards, with a strict comparison: of equal distances the later layer in drawing order wins.
    for (size_t i = layers.size(); i-- > 0;) {
        IRenderLayer* layer = layers[i].get();
        if (!layer || !layer->IsSelectable())
            continue;
        dp::CDataProvider* provider = ProviderOf(layer);
        if (!provider)
            continue;
        const double d = provider->GetDistanceToNearestObject(w);
        // With layers 1 and 3 both at distance 0, layer 3 is met first and layer 1 is not smaller,
        // so 3 stays.
        if (d < best) {
            best = d;
            // Layers are named by creation index, cut to its low 32 bits, not by their place in
            // the visible list.
            result = unsigned(uint64(layer->m_creationIndex) & 0xFFFFFFFFu);
        }
    }
    return int(result);
}

void SceneView::Set2DBuildings(bool flat)
{
    CSphereDataCameraSpecific* state = ViewState();
    pz::vector<pz::shared_ptr<IRenderLayer>>* visible = VisibleLayers();
    if (visible) {
        const pz::vector<pz::shared_ptr<IRenderLayer>> layers = *visible;
        for (const pz::shared_ptr<IRenderLayer>& layer : layers) {
            if (!IsProvider(layer.get(), kMapSource, kBuildingsParam))
                continue;
            // The layer gets the new setting before any component is released, so that geometry
            // rebuilt afterwards follows it.
            if (CLayerBuildings* buildings = dynamic_cast<CLayerBuildings*>(layer.get()))
                buildings->SetFlat(flat);
            // Without a culler there are no tiles to reset, but the layer has already been
            // switched.
            if (!state || !state->GetCuller())
                continue;
            for (const pz::shared_ptr<CTileRender>& tile : state->GetCuller()->GetVisTiles()) {
                if (!tile)
                    continue;
                for (const pz::shared_ptr<IGraphicComponent>& entry : tile->GetGraphicComponents()) {
                    // A tile carries components of several layers, so those that are not buildings
                    // keep their data.
                    if (!entry || !IsProvider(entry->m_pLayer, kMapSource, kBuildingsParam))
                        continue;
                    // An entry drawn through a coarser tile's component holds no data of its own.
                    IGraphicComponent* target = entry->m_tile ? entry.get() : entry->m_parent.get();
                    if (!target)
                        continue;
                    target->Release(true);
                    // Cleared along with the release, so that the component does not pass for
                    // uploaded while its data is gone.
                    target->m_bUploaded = false;
                }
            }
        }
    }
    // Raised even when no buildings layer was found.
    SetForceRedrawFlag();
}

void SceneView::GetAdjustedLinkWidths(pz::map<unsigned long, TMapLinkCurrentWidths>& widths)
{
    CSphere* globe = Globe();
    pz::vector<pz::shared_ptr<IRenderLayer>>* visible = VisibleLayers();
    if (!globe || !visible)
        return;
    const float factor = globe->GetReferenceAltitudeFactor();
    const pz::vector<pz::shared_ptr<IRenderLayer>> layers = *visible;
    for (const pz::shared_ptr<IRenderLayer>& layer : layers) {
        // The provider alone is not enough: the layer must also have the link type and a style
        // list.
        if (!layer || !IsProvider(layer.get(), kMapSource, kLinksParam) || layer->GetLayerType() != kLinkLayerType ||
            !layer->GetStyles())
            continue;
        for (IStyleContainer* style : *layer->GetStyles()) {
            if (!style)
                continue;
            unsigned k = 0;
            style->GetUInt32Value(kSelectValue, k);
            for (int level = 0; level < int(IRenderLayer::kLevelCount); ++level) {
                // The key holds the select value above the level: 5 at level 3 gives 21474836483.
                // This needs a 64-bit unsigned long. An entry already under the key is
                // overwritten, so of two styles with the same value the later one counts.
                TMapLinkCurrentWidths& entry = widths[(unsigned long)k << 32 | (unsigned long)level];
                TLineProperties line;
                CLayerUtils::GetLineProperties(style, line, level);
                entry.m_fTotalWidth = float(line.m_totalWidth);
                entry.m_fLineWidth = float(line.m_width);
                // The total width is adjusted if there is one, otherwise the line width: a total
                // of 0 and a line of 4 use 4.
                const float w = line.m_totalWidth != 0.0 ? float(line.m_totalWidth) : float(line.m_width);
                entry.m_fAdjustedWidth = PrimitiveDataPolyLine::GetAdjustedWidthExternal(level, w, factor);
            }
        }
    }
}

bool SceneView::GetLayerSymbolProperties(dp::CDataProvider const* provider, TSymbolProperties& out,
                                         unsigned int level) const
{
    pz::vector<pz::shared_ptr<IRenderLayer>>* visible = VisibleLayers();
    // No provider names no layer, not the layers that lack one.
    if (!visible || !provider)
        return false;
    // The first layer with this provider and a style decides. When none matches, the result is
    // false and out is left as it came.
    for (const pz::shared_ptr<IRenderLayer>& layer : *visible) {
        IStyleContainer* style = FirstStyle(layer.get());
        if (style && ProviderOf(layer.get()) == provider) {
            CLayerUtils::GetSymbolProperties(out, style, int(level), m_nDPI);
            return true;
        }
    }
    return false;
}

// --- visible tiles ---

pz::vector<unsigned long> SceneView::GetVisibleTilesList() const
{
    pz::vector<unsigned long> ids;
    CSphereDataCameraSpecific* state = ViewState();
    if (!state || !state->GetCuller())
        return ids;
    // The ids keep the culler's order, and null tiles are skipped, so the list can be shorter than
    // the culler's.
    for (const pz::shared_ptr<CTileRender>& tile : state->GetCuller()->GetVisTiles())
        if (tile)
            ids.push_back(tile->GetId());
    return ids;
}

pz::Envelope<int> SceneView::GetVisibleTilesEnvelope() const
{
    // Also the answer when there is no state, culler or tile, so callers should read four zeros as
    // nothing visible.
    pz::Envelope<int> all = Make(0, 0, 0, 0);
    CSphereDataCameraSpecific* state = ViewState();
    if (!state || !state->GetCuller())
        return all;
    for (const pz::shared_ptr<CTileRender>& tile : state->GetCuller()->GetVisTiles()) {
        if (!tile)
            continue;
        const pz::Envelope<int>& e = tile->GetRectEnclosing();
        // An all-zero union is empty: the first rectangle replaces it.
        if (all.left == 0 && all.top == 0 && all.right == 0 && all.bottom == 0) {
            all = e;
            continue;
        }
        // Grows the union to cover both: (10, 10, 20, 20) with (15, 5, 30, 18) gives (10, 5, 30,
        // 20).
        all = Make(std::min(all.left, e.left), std::min(all.top, e.top), std::max(all.right, e.right),
                   std::max(all.bottom, e.bottom));
    }
    return all;
}

void SceneView::GetVisibleObjectRectangleInScreen(pz::Envelope<int>& out)
{
    CSphere* globe = Globe();
    // Without a globe or camera view, out is left untouched, so the caller should set it
    // beforehand.
    if (!globe || !m_CameraView)
        return;
    const pz::Vec2<int> size = m_CameraView->GetViewSizes();
    const pz::Vec2<double> cd = m_CameraView->TransformToScreen(globe->GetCenter(), nullptr);
    // The camera's right vector is taken as a point: it lies sideways from the globe centre as
    // seen on the screen, so the distance between the two projections measures the globe there.
    const pz::Vec2<double> ed = m_CameraView->TransformToScreen(m_Camera->GetRightVector(), nullptr);
    // A point in the camera's plane projects to infinity (a view along the horizon): saturated,
    // where a plain cast would be undefined.
    const pz::Vec2<int> c(pz::SaturateToInt32(cd.x), pz::SaturateToInt32(cd.y));
    const pz::Vec2<int> e(pz::SaturateToInt32(ed.x), pz::SaturateToInt32(ed.y));
    // The globe's radius on the screen.
    const long long d = c.Distance(e);
    // The part of the globe's square on the screen.
    pz::Envelope<int> part = Make(std::max<long long>(c.x - d, 0), std::max<long long>(c.y - d, 0),
                                  std::min<long long>(c.x + d, size.x), std::min<long long>(c.y + d, size.y));
    // Clipping turns the box inside out when the globe is off the screen: a centre at x = -500
    // with a radius of 100 gives left 0 and right -400. Such a box is made empty.
    if (part.left > part.right || part.top > part.bottom)
        part = Make(0, 0, 0, 0);
    const pz::Vec2<int> middle((part.left + part.right) / 2, (part.top + part.bottom) / 2);
    // The middle of the visible part, not the globe's own centre, is put back onto the globe, so
    // the result follows what is in view when the globe is partly cut off.
    const pz::Vec3<double> p = m_CameraView->TransformScreenToCartesian(middle, globe->GetCenter(), globe->GetRadius());
    const pz::Vec2<double> lonLat = CameraUtils::XYZUnitVecToLonLatDeg(p, false);
    // Degrees to world units, rounded in double precision: a longitude of 10 gives 32000000.
    const long long qx = std::llround(lonLat.x * kUnitsPerDegree);
    const long long qy = std::llround(lonLat.y * kUnitsPerDegree);
    const float f = ScreenToWorldFactor();
    // Half the box's width, which comes to sixteen times the visible width in world units: 800
    // pixels at a factor of 2.0 are 1600, times 32 is 51200, halved 25600.
    const unsigned hx = unsigned(RoundF(float(std::abs(part.right - part.left)) * f) * 32) >> 1;
    const unsigned hh = unsigned(RoundF(float(std::abs(part.bottom - part.top)) * f) * 32) >> 1;
    const float cosLat = float(std::cos(lonLat.y * M_PI / 180.0));
    // Only the height shrinks with latitude: 25600 becomes 12800 at 60 degrees. At 80 degrees the
    // cosine is about 0.17, so the floor of 0.34 applies and gives 8704.
    const long long hy = RoundF(float(hh) * std::max(cosLat, kMinLatitudeFactor));
    // The centre is a long long, so the unsigned half width widens before the subtraction and a
    // left edge west of zero comes out negative instead of wrapping.
    out = Make(qx - hx, qy - hy, qx + hx, qy + hy);
}
