// The one-way arrows layer: per redraw, the arrows of each style's one-way links, masked per tile.
#include <Sphere/Layers/OneWayLinksLayer.h>

#include "RoadFilterAttributes.h"

#include <DataProvider/LinkDataProvider.h>
#include <Renderer/IRenderer.h>
#include <Renderer/PackedPolygon.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/Layers/OneWayArrowPlacement.h>
#include <Sphere/Layers/RenderBufferData.h>
#include <Sphere/Layers/TileWindow.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>

#include <cmath>

namespace {

using CLinkTile = dp::CLinkDataProvider::CLinkTile;
using CLinkData = CLinkTile::CLinkData;
using TArrowVertices = renderer::PackedPolygon<3, float, false, 0, float, false, 0, unsigned char, true, 0, float, false>;

constexpr long kStyleLinkType = 54;
constexpr long kPaintProperties = 20;
constexpr long kLineWidth = 29;
constexpr long kLineWidthStops = 33;
constexpr int kLineWidthValue = 8;
constexpr int kDefaultEasing = 1;
constexpr uint32 kArrowColour = 0xFFC0C0C0u;
// Arrows may not outgrow this many screen pixels: satellite imagery is busier.
constexpr double kSizeCapSatellite = 7.0;
constexpr double kSizeCap = 20.0;
// Pipeline flag cleared while the arrows are drawn.
constexpr uint32 kArrowResetFlag = 16;

// Follows paint, width and stops down the style. A missing level, a failed evaluation or NaN gives
// 0, for which ArrowSize still returns 2, so such a style keeps small arrows.
double LineWidthMm(IStyleContainer* style, int zoom)
{
    IStyleContainer* paint = style->GetStyleAtId(kPaintProperties);
    IStyleContainer* width = paint ? paint->GetStyleAtId(kLineWidth) : nullptr;
    IStyleContainer* stops = width ? width->GetStyleAtId(kLineWidthStops) : nullptr;
    double v = 0.0;
    if (!stops || !IStyleContainer::ComputeDoubleValueFromStops(v, stops, kLineWidthValue, zoom, kDefaultEasing) ||
        std::isnan(v))
        return 0.0;
    return v;
}

// Edges count as touching: a box ending at 10 meets one starting at 10. Both boxes must have left
// <= right and top <= bottom.
bool Touches(const pz::Envelope<int>& a, const pz::Envelope<int>& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

} // namespace

// The filter keys are owned through a raw pointer and freed in the destructor.
CVBOOneWayLinksLayer::CVBOOneWayLinksLayer(renderer::IRenderer* renderer, const pz::Envelope<int>& tileRect)
    : IGraphicComponent(renderer, tileRect), m_pFilterKeys(new CRoadFilterKeys())
{
}

CVBOOneWayLinksLayer::~CVBOOneWayLinksLayer() { delete m_pFilterKeys; }

// Sets only the part of the source tile that this component shows: all of it for a tile of its
// own, otherwise a window into the fallback. The arrows themselves are built on each RenderBuffer
// call.
void CVBOOneWayLinksLayer::Upload()
{
    if (m_tile) {
        m_texCoordinate = pz::Envelope<float>(0.0f, 0.0f, 1.0f, 1.0f, false);
        return;
    }
    // A deeper fallback is reported and leaves an empty window, which draws nothing of it.
    CTileWindow::OfFallback(*this, m_texCoordinate);
}

// Tells whether the link at this position passes the layer's filter for the style. A tile of
// another type, a missing layer or a position out of range counts as not passing.
bool CVBOOneWayLinksLayer::CheckFilter(pz::shared_ptr<dp::ITile>& tile, int position, IStyleContainer* style,
                                       IRenderLayer* layer)
{
    auto* links = dynamic_cast<CLinkTile*>(tile.get());
    if (!links || !layer || position < 0 || uint32(position) >= links->GetItemsCount(0))
        return false;
    // The attribute set is reused from link to link, so values of the previous one must go before
    // Fill.
    m_attributes.clear();
    const auto& link = static_cast<const CLinkData&>(*links->GetItemAt(uint32(position), 0));
    m_pFilterKeys->Fill(link, layer, style, m_attributes);
    return layer->CheckFilter(m_attributes, style);
}

// Draws the arrows of each style's one-way links, taking them from its own tile or, without one,
// from the parent's. Every arrow has to win its place in the mask first, so links of earlier
// styles take precedence over later ones.
void CVBOOneWayLinksLayer::RenderBuffer(C3DCameraView* view, CTileTrolData* mask)
{
    IRenderLayer* layer = m_pLayer;
    if (!mask || !layer || !m_pRenderer || !layer->m_pStyles || !layer->m_pCameraSpecific)
        return;
    const bool ownData = m_tile != nullptr;
    // The source supplies both the links and the origin of the vertices; the envelope of this
    // component still decides what is visible.
    const IGraphicComponent* source = this;
    if (!ownData && m_parent)
        source = m_parent.get();
    auto* links = dynamic_cast<CLinkTile*>(source->m_tile.get());
    if (!links)
        return;
    renderer::IRenderer& r = *m_pRenderer;
    const float dx = std::fabs(m_texCoordinate.right - m_texCoordinate.left);
    const float dy = std::fabs(m_texCoordinate.bottom - m_texCoordinate.top);
    // An empty window means there is nothing to draw. Leaving here also keeps the division by dx
    // below defined.
    if (dx <= 0.0f || dy <= 0.0f)
        return;
    float W = float(std::abs(m_envelope.right - m_envelope.left));
    // The matrices need the width of the parent's tile: a component 1024 wide that shows a quarter
    // of it gives 4096.
    if (m_parent && !ownData)
        W *= 1.0f / dx;
    CTileWindow::LoadMatrices(m_pRenderer, double(W), m_texCoordinate);
    r.ResetFlag(kArrowResetFlag);

    CSphereDataCameraSpecific& state = *layer->m_pCameraSpecific;
    // A factor of 1 leaves x unscaled when no margin points are available.
    const float cosine = m_pMarginPointsCreator ? m_pMarginPointsCreator->GetCosArcMedian() : 1.0f;
    const float invCosine = m_pMarginPointsCreator ? m_pMarginPointsCreator->GetInvCosArcMedian() : 1.0f;
    const pz::Envelope<int>& sourceRect = source->m_envelope;
    pz::shared_ptr<dp::ITile> sourceTile = source->m_tile;
    pz::vector<owarrows::TArrowMesh> arrows;
    for (IStyleContainer* style : *layer->m_pStyles) {
        if (!style)
            continue;
        // Not constant, as the cap below may lower it. Without a view, 96 dpi is assumed.
        double size = owarrows::ArrowSize(view ? double(view->GetDPI()) : 96.0, LineWidthMm(style, state.GetMapZoomRange()));
        r.SetColor(renderer::TColor(kArrowColour));
        unsigned type = 0;
        style->GetUInt32Value(kStyleLinkType, type);
        const pz::vector<uint32>* positions = links->GetPositionsVectorOfLinksWithId(int(type));
        if (!positions || positions->empty())
            continue;
        const double cap = state.IsSatelliteMap() ? kSizeCapSatellite : kSizeCap;
        for (uint32 position : *positions) {
            if (position >= links->GetItemsCount(0))
                continue;
            const auto& link = static_cast<const CLinkData&>(*links->GetItemAt(position, 0));
            const uint32 count = link.GetVerticesCount();
            // The cheap tests run first; the filter, which has to fill an attribute set for the
            // link, comes last.
            if (count < 2 || !Touches(link.GetEnvelope(), m_envelope))
                continue;
            if (!link.IsOneWayFromTo() && !link.IsOneWayToFrom())
                continue;
            if (layer->HasFilters() && !CheckFilter(sourceTile, int(position), style, layer))
                continue;
            // The factor turns screen pixels into world units, so size divided by it is the size
            // on screen. With f = 0.5 and a cap of 20, a size of 12 would cover 24 pixels and is
            // lowered to 10. A factor near 0 is replaced by an inverse of 1 to avoid the division.
            const double f = state.GetScreenToWorldFactor();
            const double inverse = f > 0.00001 ? 1.0 / f : 1.0;
            // Once capped, the size stays capped for the rest of this style's links.
            if (inverse * size > cap)
                size = f * cap;
            const owarrows::TArrowMetrics metrics = owarrows::ArrowMetrics(owarrows::ArrowWidth(size));
            if (metrics.L <= 0)
                continue;
            arrows.clear();
            // A link flagged in both directions gets arrows from its first vertex to its last,
            // since that flag alone is passed on.
            owarrows::PlaceArrows(link.GetVertices(), count, link.IsOneWayFromTo(), cosine, invCosine, metrics, arrows);
            for (const owarrows::TArrowMesh& arrow : arrows) {
                // A refused arrow is skipped by itself; the others on the link are still tried.
                if (!owarrows::ReserveArrow(*mask, m_envelope, arrow))
                    continue;
                float vertices[7 * 3];
                for (int i = 0; i < 7; ++i) {
                    // The subtraction is done in integers, before the conversion: a float holds
                    // whole numbers exactly only up to 16777216, so large map coordinates would
                    // lose their low digits.
                    vertices[i * 3] = float(arrow.v[i].x - sourceRect.left);
                    vertices[i * 3 + 1] = float(arrow.v[i].y - sourceRect.top);
                    vertices[i * 3 + 2] = 0.0f;
                }
                r.DrawTriangles(TArrowVertices(7, vertices, 9, owarrows::kArrowIndices));
            }
        }
    }
}

CLayerOWLinksLayer::CLayerOWLinksLayer(CSphere* sphere, renderer::IRenderer* renderer,
                                       CSphereDataCameraSpecific* viewState, PrimitivesRenderer* primitives,
                                       MapOperations* operations, pz::vector<IStyleContainer*>* styles)
{
    InitLayer(sphere, renderer, viewState, primitives, operations, styles);
    m_pStash = pz::make_shared<CStashOWLinksLayer>(sphere, renderer, operations);
}

// Hands the mask of the given size to the arrows. Components of another type are ignored, and a
// null mask is caught in RenderBuffer.
void CLayerOWLinksLayer::RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component,
                                         C3DCameraView* view, TRenderBufferData* data)
{
    // The copy keeps the component alive while it draws, even if the caller's pointer is reset
    // meanwhile.
    const pz::shared_ptr<IGraphicComponent> held = component;
    auto* arrows = dynamic_cast<CVBOOneWayLinksLayer*>(held.get());
    if (!arrows || !data)
        return;
    arrows->RenderBuffer(view, data->GetTrolData(size, view));
}
