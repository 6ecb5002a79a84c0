// The turn arrow layer: one element per provider arrow, drawn into the tile textures, and the
// arrows' screen area reserved in the labeller's occupancy mask.
#include <Sphere/Layers/TurnArrowLayer.h>

#include <DataProvider/PolylineDataProvider.h>
#include <Platform/Math/SaturatingCast.h>
#include <Renderer/IRenderer.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CSphere.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Labels/TurnArrowLabelCollector.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/LayerProperties.h>
#include <Sphere/Layers/LayerUtils.h>
#include <Sphere/Layers/PrimitiveData.h>
#include <Sphere/Layers/TileWindow.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>

#include <climits>
#include <cmath>

namespace {

using CPolylineTile = dp::CPolylineDataProvider::CPolylineTile;

// Ids under which Reserve asks the first style for the lowest and highest zoom at which arrows
// take up label space.
constexpr long kStyleMinLevel = 52;
constexpr long kStyleMaxLevel = 53;
// 1 / (32 x 6,371,000): terrain heights in 1/32 m to unit-sphere radii.
constexpr double kHeightToRadius = 4.905038455501491e-9;

} // namespace

// ---- The component ----

CVBOTurnArrow::CVBOTurnArrow(renderer::IRenderer* renderer, const pz::Envelope<int>& tileEnvelope)
    : IGraphicComponent(renderer, tileEnvelope)
{
}

CVBOTurnArrow::~CVBOTurnArrow() = default;

// Rebuilds m_turnArrows from the polyline items of the tile, which RenderToTexture and
// PrepareLabelCollection then read. False means there was nothing to build from: no tile, items,
// layer or style. True can still leave the list empty, when every item was skipped.
bool CVBOTurnArrow::CreateTurnArrows()
{
    // A component is built again over its tile's new data: a tile that now has no arrows must
    // not keep drawing (and reserving) the arrows of the old one.
    m_turnArrows.clear();
    dp::ITile* tile = m_tile.get();
    if (!tile)
        return false;
    // A combo tile has to be unwrapped first, since the cast below accepts only a polyline tile
    // and gives null for anything else, null included.
    if (tile->IsCombo())
        tile = static_cast<dp::IComboTile*>(tile)->ToPolylineTile();
    auto* items = dynamic_cast<CPolylineTile*>(tile);
    auto* layer = static_cast<CLayerTurnArrow*>(m_pLayer);
    if (!items || !layer)
        return false;
    const uint32 n = items->GetItemsCount(0);
    const pz::vector<IStyleContainer*>* styles = layer->GetStyles();
    if (n == 0 || !styles || styles->empty())
        return false;
    CSphereDataCameraSpecific* view = layer->m_pCameraSpecific;
    const int zoom = view ? view->GetMapZoomRange() : 0;
    // The sphere of the view comes first, that of the layer is the fallback; with neither, the
    // widths are adjusted with a factor of 1.
    CSphere* globe = view && view->GetSphere() ? view->GetSphere() : layer->m_pSphere;

    TLineProperties P;
    CLayerUtils::GetLineProperties(styles->front(), P, zoom);
    PrimitiveDataPolyLine::AdjustLineWidths(zoom, P.m_width, P.m_totalWidth,
                                            globe ? globe->GetReferenceAltitudeFactor() : 1.0f, false,
                                            P.m_zoomScaledWidths != 0);
    // The customization runs after the width adjustment, so it receives widths already fitted to
    // the zoom and has the last word on P, which all arrows of the tile share.
    const ILayerCustomization* customization = layer->GetCustomization();
    if (customization)
        customization->UpdateProperties(unsigned(zoom), P);

    pz::vector<pz::Vec2<int>> points;
    for (uint32 i = 0; i < n; ++i) {
        const CPolylineTile::CPolyline* item = items->GetItemAt(i, 0);
        if (!item || item->GetLinkType() == -1)
            continue;
        // The item's copy only tells whether the current view shows the arrow.
        TLineProperties Q = P;
        if (customization)
            customization->UpdateProperties(*item, unsigned(zoom), Q);
        // Both widths must be zero to drop the arrow. If Q comes back with 0 and 6, the arrow is
        // still built, and with the widths of P, not those of Q.
        if (Q.m_width == 0.0 && Q.m_totalWidth == 0.0)
            continue;
        const pz::Vec2<int>* vertices = item->GetVertices();
        const uint32 count = vertices ? item->GetVerticesCount() : 0;
        if (count == 0)
            continue;
        points.assign(vertices, vertices + count);
        CTurnArrowElement element(m_pMarginPointsCreator, m_pMapTexture);
        element.SetInnerWidth(float(P.m_width));
        element.SetOutterWidth(float(P.m_totalWidth));
        element.SetInnerColor(int(P.m_color));
        element.SetOutterColor(int(P.m_borderColor));
        element.SetVisible(true);
        element.Create(points);
        // The list stores a copy, so whatever the element needs must be set before this point.
        m_turnArrows.push_back(element);
    }
    return true;
}

// With a tile of its own the component maps its whole texture, 0 to 1 both ways. RenderToTexture
// draws nothing from a component whose rectangle is still empty.
void CVBOTurnArrow::Upload()
{
    // Drawn from a fallback, the fallback's rectangle serves.
    if (m_tile)
        m_texCoords = pz::Envelope<float>(0.0f, 0.0f, 1.0f, 1.0f, false);
}

void CVBOTurnArrow::PrepareLabelCollection()
{
    // The previous frame's task reads the copy until it ends.
    WaitSessionCollectLabels();
    // Cleared before the tile check, so a component that lost its tile keeps no outlines from an
    // earlier frame.
    m_outlines.clear();
    if (!m_tile)
        return;
    for (const CTurnArrowElement& element : m_turnArrows) {
        if (!element.IsVisible())
            continue;
        // Outline and arrow envelope stay separate entries because Reserve turns each entry into
        // its own triangle strip; joined, they would also reserve the area between them.
        m_outlines.push_back(element.GetPolygon());
        m_outlines.push_back(element.GetArrowEnvelope());
    }
}

void CVBOTurnArrow::CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& self, C3DCameraView*, NCLabeller* labeller)
{
    if (!m_tile)
        return;
    // The caller's pointer comes by reference and could be reset during the call; this copy keeps
    // the component alive until the end.
    const pz::shared_ptr<IGraphicComponent> held = self;
    AddTrolPolygon(labeller);
}

void CVBOTurnArrow::AddTrolPolygon(NCLabeller* labeller)
{
    // Copied before the labeller is checked, so an empty outline list also replaces the polygons
    // of the previous collection. Reserve reads this copy, not m_outlines.
    m_trolPolygons = m_outlines;
    if (m_trolPolygons.empty() || !labeller)
        return;
    // Empty while the component is being destroyed: the labeller then skips it.
    pz::shared_ptr<CVBOTurnArrow> me = weak_from_this().lock();
    labeller->ReserveTrol(pz::shared_ptr<ITrolReserve>(me));
}

// Projects the polygons stored by AddTrolPolygon to the screen and adds them to the mask as
// triangles. Without a mask, view, layer or globe it reserves nothing.
void CVBOTurnArrow::Reserve(NCTROL* mask, C3DCameraView* view, Camera*)
{
    IRenderLayer* layer = m_pLayer;
    if (!mask || !view || !layer)
        return;
    CSphereDataCameraSpecific* state = layer->m_pCameraSpecific;
    const unsigned zoom = state ? unsigned(state->GetMapZoomRange()) : 0u;
    unsigned lowest = 0, highest = 0;
    const pz::vector<IStyleContainer*>* styles = layer->GetStyles();
    if (styles && !styles->empty() && styles->front()) {
        styles->front()->GetUInt32Value(kStyleMinLevel, lowest);
        styles->front()->GetUInt32Value(kStyleMaxLevel, highest);
    }
    // Two zeros mean no zoom limit. Otherwise both bounds are inclusive: with 10 and 15, zooms 10
    // and 15 reserve space while 9 and 16 do not.
    if ((lowest != 0 || highest != 0) && (zoom < lowest || zoom > highest))
        return;
    CSphere* globe = state && state->GetSphere() ? state->GetSphere() : layer->m_pSphere;
    if (!globe)
        return;
    const bool is3D = state && state->Is3DMap();
    pz::vector<pz::Vec2<int>> screen;
    for (const pz::vector<pz::Vec2<int>>& polygon : m_trolPolygons) {
        screen.clear();
        for (const pz::Vec2<int>& point : polygon) {
            int elevation = 0;
            if (is3D) {
                elevation = state->GetElevationOnPoint(point, eElevationOnPointPlanarTriangle, false);
                // INT_MIN stands for no elevation here. Such a point is left out, and its
                // neighbours become adjacent in the strip.
                if (elevation == INT_MIN)
                    continue;
            }
            pz::Vec3<double> p = globe->TransformShiftedToCartesian(point);
            if (is3D) {
                const double length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
                if (length != 0.0) {
                    // Dividing by the length puts the point on the unit sphere, and the numerator
                    // lifts it to the terrain. An elevation of 32000, that is 1000 m, gives a
                    // radius of about 1.000157.
                    const double scale = (1.0 + double(elevation) * kHeightToRadius) / length;
                    p = pz::Vec3<double>(p.x * scale, p.y * scale, p.z * scale);
                }
            }
            const pz::Vec2<double> s = view->TransformToScreen(p, nullptr);
            // Saturated, so that a point behind the camera cannot overflow the cast.
            screen.push_back(pz::Vec2<int>(pz::SaturateToInt32(s.x), pz::SaturateToInt32(s.y)));
        }
        // Each run of three neighbouring points is one triangle, so 5 points give 3. The test adds
        // to i because size() - 2 would wrap around for fewer than two points.
        for (size_t i = 0; i + 2 < screen.size(); ++i)
            mask->Add(&screen[i], 3);
    }
}

// ---- The stash ----

CStashTurnArrow::CStashTurnArrow(CSphere* globe, renderer::IRenderer* renderer, MapOperations* operations,
                                 pz::shared_ptr<dp::CDataProvider> provider)
    : CLineStash<CVBOTurnArrow>(globe, renderer, operations)
{
    if (provider)
        SetDataProvider(provider);
}

// ---- The layer ----

CLayerTurnArrow::CLayerTurnArrow(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                                 PrimitivesRenderer* primitives, MapOperations* operations,
                                 const ILayerCustomization& customization, pz::shared_ptr<ILabelCollector>& collector,
                                 pz::vector<IStyleContainer*>* styles)
    : m_pCustomization(&customization)
{
    // The layer keeps only the address of the customization, which must therefore outlive it.
    InitLayer(globe, renderer, viewState, primitives, operations, styles);
    m_pLabelCollector = collector;
    m_pStash = pz::make_shared<CStashTurnArrow>(globe, renderer, operations, customization.GetDataProvider());
}

pz::shared_ptr<ILabelCollector> CLayerTurnArrow::ProduceLabelsCollector()
{
    return pz::make_shared<TurnArrowLabelCollector>();
}

void CLayerTurnArrow::RenderToTexture(int, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView*,
                                      TRenderBufferData*)
{
    if (!component || !m_pRenderer)
        return;
    renderer::IRenderer& r = *m_pRenderer;
    // From here on nothing returns early: batching and the texture binding must be restored even
    // when there is nothing to draw.
    r.DisableDrawCallBatching();
    // Held for the drawing: a release elsewhere must not free the fallback's elements meanwhile.
    const pz::shared_ptr<IGraphicComponent> held = component->m_tile ? component : component->m_parent;
    // Without a tile or a parent this is null, and every later step tests for that.
    auto* source = dynamic_cast<CVBOTurnArrow*>(held.get());
    pz::vector<CTurnArrowElement>* elements = source ? &source->GetTurnArrows() : nullptr;
    const bool any = elements && !elements->empty();

    r.SetActiveTextureUnit(0);
    const uint32 remembered = r.GetActiveTexture(renderer::IRenderer::ETex_2D);
    CMapTexture* atlas = source ? source->GetMapTexture() : nullptr;
    if (any && atlas) {
        atlas->PrepareMapTexture(&r, 0, 0, 0);
        // Selected again so that the atlas is bound to unit 0 whichever unit PrepareMapTexture
        // leaves active.
        r.SetActiveTextureUnit(0);
        // An id of -1 means no texture; cast to unsigned it would bind 4294967295.
        if (atlas->GetTextureId() != -1)
            r.SetActiveTexture(uint32(atlas->GetTextureId()));
    }
    // A rectangle still empty (its component never uploaded) would give an infinite mapping.
    const pz::Envelope<float> rect = source ? source->GetTexCoords() : pz::Envelope<float>();
    if (any && rect.right != rect.left && rect.bottom != rect.top) {
        // The envelope is always the component's own, even when elements and rectangle come from
        // the parent, so the parent's arrows land on the part this tile covers.
        const pz::Envelope<int>& tile = component->m_envelope;
        // Subtracted as doubles because an int difference can overflow: from -2000000000 to
        // 2000000000 the width is 4000000000.
        CTileWindow::LoadMatrices(&r, std::fabs(double(tile.right) - double(tile.left)), rect);
        for (CTurnArrowElement& element : *elements) {
            if (!element.IsVisible())
                continue;
            element.ComputeArrowPoints(true);
            element.ComputeArrowPoints(false);
            element.Render(&r, m_pCameraSpecific, tile);
        }
    }
    r.EnableDrawCallBatching();
    r.SetActiveTextureUnit(0);
    r.ResetActiveTexture(renderer::IRenderer::ETex_2D);
    r.SetActiveTexture(remembered);
}
