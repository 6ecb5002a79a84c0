/*
 * Draws the polygons and polylines of area tiles on the globe. UpdateLayerDataFromStyle first
 * fills the layer's caches with one look per style and zoom. BuildBuffers then plans and fills
 * CPU-side buffers from copies of those looks, UploadBuffers loads them to the GPU, and Render
 * draws outlines, fills and lines in that order. A component without a tile of its own draws its
 * parent's buffers through a texture window. The caches are guarded by m_syncFilter, and Release
 * brings a component back to a state from which it can be built again.
 */
#include <Sphere/Layers/AreasLayer.h>

#include "AreasComponent.h"

#include <DataProvider/AreaDataProvider.h>
#include <Platform/Math/SaturatingCast.h>
#include <Platform/Utils/System.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IRenderer.h>
#include <Sphere/CSphere.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/LayerUtils.h>
#include <Sphere/Layers/PrimitiveData.h>
#include <Sphere/Layers/PrimitiveStyleRenderer.h>
#include <Sphere/Layers/TileNeighbours.h>
#include <Sphere/Layers/TileWindow.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>

#include <cmath>
#include <cstdlib>

using qttools::TTileIdOps64;
using CAreaTile = dp::CAreaDataProvider::CAreaTile;
using CAreaData = CAreaTile::CAreaData;

namespace {

constexpr uint32 kNoIcon = 0xFFFFFFFFu;
constexpr int32 kTopLevel = 17;
// Up to this zoom the areas are drawn at the size of the tile's own level.
constexpr int kTileLevelPixelsUpTo = 10;

// A null style reads as 0, which for the zoom test on id 52 means no lower limit.
uint32 StyleUInt(IStyleContainer* style, long id)
{
    uint32 value = 0;
    if (style)
        style->GetUInt32Value(id, value);
    return value;
}

// Takes 64 bits so that the comparison runs before the narrowing cast: 20 becomes 17, -3 becomes 0
// and 9 stays 9.
int32 ClampLevel(int64 level) { return int32(level < 0 ? 0 : level > kTopLevel ? kTopLevel : level); }

// A shared buffer of the last entry, or a new entry: dedicated buffers are never shared.
template <class B> void PlanBuffer(pz::vector<pz::shared_ptr<B>>& buffers, TBufferSizes& sizes, bool dedicated)
{
    // Only the last entry may be shared, so buffers keep the order of the styles. Styles plain,
    // plain, textured, plain give entry 0 for the first two, entry 1 for the textured one and a
    // new entry 2 for the last.
    if (!dedicated && !sizes.empty() && !sizes.back().first)
        return;
    // Both vectors grow together, so one index names a buffer and its size; BuildBuffers relies on
    // that.
    buffers.push_back(pz::shared_ptr<B>(pz::make_shared<B>()));
    sizes.push_back(pz::make_pair(dedicated, TBufferInfo()));
}

// The area's vertices moved by the offset, or the area's own when the offset is 0.
const pz::Vec2<int>* OffsetVertices(const CAreaData& area, double ox, double oy, double px, double py, double pixel,
                                    pz::vector<pz::Vec2<int>>& scratch)
{
    if (ox == 0.0 && oy == 0.0 && px == 0.0 && py == 0.0)
        return area.GetVertices();
    // The pixel part is scaled to map units before the fixed part is added, and the sum is cut
    // towards zero: px 2, pixel 1.6 and ox 0.5 give 3.7, so 3.
    const int dx = int(std::trunc(px * pixel + ox));
    const int dy = int(std::trunc(py * pixel + oy));
    const uint32 n = area.GetVerticesCount();
    // The result points into scratch and holds only until the next call with the same vector. The
    // area's own vertices stay as they are, so another style can offset them differently.
    scratch.resize(n);
    for (uint32 i = 0; i < n; ++i)
        scratch[i] = pz::Vec2<int>(area.GetVertices()[i].x + dx, area.GetVertices()[i].y + dy);
    return scratch.data();
}

bool HasGpuData(const PrimitiveBuffer& buffer)
{
    return buffer.m_nVertexBuffer != PrimitiveBuffer::kNoBuffer ||
           buffer.m_nSecondaryVertexBuffer != PrimitiveBuffer::kNoBuffer;
}

} // namespace

// ---- The component ----

CVBOAreas::CVBOAreas(renderer::IRenderer* renderer, const pz::Envelope<int>& tileRect)
    : IGraphicComponent(renderer, tileRect)
{
    if (m_pRenderer)
        m_pRenderer->RegisterObserver(this);
}

CVBOAreas::~CVBOAreas()
{
    if (m_pRenderer)
        m_pRenderer->UnregisterObserver(this);
    Release(true);
}

// Decides whether one area passes the style's filter, by handing the layer its geometry type and
// name as attributes. A tile of another kind, a null layer or a position out of range counts as
// not passing.
bool CVBOAreas::CheckFilter(pz::shared_ptr<dp::ITile>& tile, int position, IStyleContainer* style, IRenderLayer* layer)
{
    // The map is a member reused for each area; without the clear, a nameless area would be tested
    // with the name of the one before.
    m_attributes.clear();
    auto* areas = dynamic_cast<CAreaTile*>(tile.get());
    if (!areas || !layer || position < 0 || size_t(position) >= areas->GetAreas().size())
        return false;
    CAreaData& area = areas->GetAreaAt(position);
    m_attributes[pz::StringW(u"Geometry Type")] = KeyContainer(pz::StringW(area.IsPolyline() ? u"Line" : u"Polygon"));
    if (area.HasName())
        m_attributes[pz::StringW(u"Name")] = KeyContainer(pz::StringW(area.GetName()));
    return layer->CheckFilter(m_attributes, style);
}

// First of two passes: picks a buffer for each style's areas and adds up the sizes, without
// converting geometry. BuildBuffers needs the totals up front because it sets a buffer up once,
// before its first area goes in.
void CVBOAreas::PlanBuffers(CLayerAreas& layer, CAreaTile& areas, int z, TAreaPlan& plan)
{
    TPolygonBuffers& polygons = plan.polygons;
    TPolyLineBuffers& lines = plan.lines;
    TBufferSizes& vPolygonsSizes = plan.vPolygonsSizes;
    TBufferSizes& vPolyLinesSizes = plan.vPolyLinesSizes;
    if (!layer.GetStyles())
        return;
    for (IStyleContainer* style : *layer.GetStyles()) {
        // The value under id 52 is the lowest zoom at which the style is used: with 12 it is
        // skipped at zoom 11 and used at 12. UpdateLayerDataFromStyle makes the same test, so the
        // two must change together.
        if (!style || StyleUInt(style, 52) > uint32(z))
            continue;
        const pz::vector<uint32>* positions = areas.GetPositionsVectorOfAreasWithId(int(StyleUInt(style, 54)));
        if (!positions || positions->empty())
            continue;
        // Records refer to looks by index, because a later push_back may move the elements.
        plan.looks.push_back(TAreaPlan::TLook());
        TAreaPlan::TLook& look = plan.looks.back();
        // Copies the look, so later cache changes do not reach this build. With nothing cached for
        // this zoom the look keeps its initial values.
        layer.GetCachedProperties(style, z, look.line, look.polygon);
        // The texture is set once per buffer, so a textured fill cannot share one with other
        // styles. The same holds for texture and blur of lines below.
        PlanBuffer(polygons, vPolygonsSizes, look.polygon.m_textureId != -1);
        if (look.polygon.m_outlineColorSet && !plan.outlines)
            plan.outlines = pz::make_shared<PrimitiveBufferPolygon>();
        PlanBuffer(lines, vPolyLinesSizes, look.line.m_textureId != -1 || look.line.m_value52 != 0.0);
        for (uint32 position : *positions) {
            if (position >= areas.GetAreas().size())
                continue;
            if (layer.HasFilters()) {
                pz::ThreadSyncLock lock(layer.GetLock());
                if (!CheckFilter(m_tile, int(position), style, &layer))
                    continue;
            }
            CAreaData& area = areas.GetAreaAt(int(position));
            const int32 vertices = int32(area.GetVerticesCount());
            // Each kind counts into its own entry, so that a style with both kinds sizes both.
            TBufferInfo& size = area.IsPolyline() ? vPolyLinesSizes.back().second : vPolygonsSizes.back().second;
            size.vertices += vertices;
            // Ten line vertices count 8 indices without a texture and 2 with one. A polygon
            // without ready indices is counted as n - 2 triangles, so five vertices give 3 * 5 - 6
            // = 9.
            if (area.IsPolyline())
                size.indices += look.line.m_textureId == -1 ? vertices - 2 : vertices / 4;
            else
                size.indices += area.GetIndexesCount() ? int32(area.GetIndexesCount()) : 3 * vertices - 6;
            // The area's buffer is the last one at this moment; later styles may append more, so
            // its index is stored now.
            plan.records.push_back({&area, plan.looks.size() - 1, (area.IsPolyline() ? lines.size() : polygons.size()) - 1});
        }
    }
}

// Second pass: converts the planned areas into the buffers. Returns false if there is no tile or
// buffers already exist, and true otherwise, even when the layer or camera is missing and nothing
// was filled.
bool CVBOAreas::BuildBuffers()
{
    if (!m_tile || !m_vPrimitivePolygons.empty() || !m_vPrimitivePolyLines.empty())
        return false;
    PZ_ASSERT(m_nVBOId == -1 && m_nIndexId == -1);
    auto* layer = static_cast<CLayerAreas*>(m_pLayer);
    auto* areas = dynamic_cast<CAreaTile*>(m_tile.get());
    if (!layer || !areas || !layer->m_pCameraSpecific)
        return true;
    const int z = layer->m_pCameraSpecific->GetMapZoomRange();
    const float f = layer->m_pSphere ? layer->m_pSphere->GetReferenceAltitudeFactor() : 1.0f;

    TAreaPlan plan;
    PlanBuffers(*layer, *areas, z, plan);
    // The swap empties the plan's vectors but keeps the order of entries, so the buffer indices in
    // the records now apply to the members.
    m_vPrimitivePolygons.swap(plan.polygons);
    m_vPrimitivePolyLines.swap(plan.lines);
    m_pPrimitiveOutlines = plan.outlines;
    TPolygonBuffers& polygons = m_vPrimitivePolygons;
    TPolyLineBuffers& lines = m_vPrimitivePolyLines;
    pz::shared_ptr<PrimitiveBufferPolygon>& outlines = m_pPrimitiveOutlines;
    const TBufferSizes& vPolygonsSizes = plan.vPolygonsSizes;
    const TBufferSizes& vPolyLinesSizes = plan.vPolyLinesSizes;

    // Zoom 9 on a level 7 tile uses the pixel size of level 7, zoom 12 uses that of level 12, and
    // zoom 19 is cut to 17.
    const int32 pixelLevel = z > kTileLevelPixelsUpTo ? ClampLevel(z) : ClampLevel(TTileIdOps64::GetLevel64(m_tileId));
    const double p = layer->m_pCameraSpecific->GetPixelSize(pixelLevel);
    PZ_ASSERT(m_vPrimitivePolygons.size() == vPolygonsSizes.size());

    // Build.
    pz::map<uint32, TLineTextureCoords> texCoords; // by draw type
    pz::vector<pz::Vec2<int>> scratch;
    for (const TAreaPlan::TRecord& record : plan.records) {
        CAreaData& area = *record.area;
        const TAreaPlan::TLook& look = plan.looks[record.look];
        const uint32 count = area.GetVerticesCount();
        if (!area.IsPolyline()) {
            const TPolygonProperties& P = look.polygon;
            const pz::Vec2<int>* points =
                OffsetVertices(area, P.m_value57, P.m_value58, P.m_value55, P.m_value56, p, scratch);
            // Outlines only under opaque fills: a translucent fill would show the band through.
            if (P.m_outlineColorSet && P.m_fillOpacity == 255.0 && outlines) {
                // Set up by the first outlined area only. If no area qualifies, the buffer stays
                // without setup, and UploadBuffers and Release pass over it.
                if (!outlines->IsSetup()) {
                    outlines->SetMapTexture(m_pMapTexture);
                    outlines->SetMarginPointsCreator(m_pMarginPointsCreator);
                    outlines->SetRect(m_envelope);
                    outlines->Setup(0, -1, nullptr);
                }
                PrimitiveDataPolygon d(EPrimitivePolygon);
                if (area.GetIndexesCount())
                    d.SetIndices(area.GetIndexes(), area.GetIndexesCount());
                d.SetPoints(points, count);
                d.SetWidthOut(float(double(uint32(P.m_value)) * p));
                // Opacity goes into the top byte and the colour's own top byte is masked off: 255
                // with 0x12AABBCC gives 0xFFAABBCC.
                d.SetInnerColor((uint32(int32(P.m_outlineOpacity)) << 24) | (P.m_outlineColor & 0xFFFFFFu));
                outlines->AddAndConvertPolyLineToPolygonBuffer(&d, m_pMapTexture, &m_envelope);
            }
            PrimitiveBufferPolygon& buffer = *polygons[record.buffer];
            // The first area sets the buffer up with the totals of all areas planned for it, and
            // later ones only append. Taking the texture from this area's style is enough, because
            // a textured buffer serves a single style.
            if (!buffer.IsSetup()) {
                const TBufferInfo& size = vPolygonsSizes[record.buffer].second;
                buffer.SetMapTexture(m_pMapTexture);
                buffer.SetMarginPointsCreator(m_pMarginPointsCreator);
                buffer.SetRect(m_envelope);
                buffer.Setup(size.vertices, size.indices, nullptr);
                buffer.SetTextureID(unsigned(P.m_textureId));
            }
            PrimitiveDataPolygon d(EPrimitivePolygon);
            if (area.GetIndexesCount())
                d.SetIndices(area.GetIndexes(), area.GetIndexesCount());
            d.SetInnerColor((uint32(int32(P.m_fillOpacity)) << 24) | (P.m_fillColor & 0xFFFFFFu));
            d.SetPoints(points, count);
            buffer.AddPolygonToBuffer(&d, m_pMapTexture, &m_envelope, pz::Vec2<int>(0, 0), false);
            continue;
        }
        const TLineProperties& L = look.line;
        PrimitiveBufferPolyLine& buffer = *lines[record.buffer];
        if (!buffer.IsSetup()) {
            const TBufferInfo& size = vPolyLinesSizes[record.buffer].second;
            buffer.SetMarginPointsCreator(m_pMarginPointsCreator);
            buffer.Setup(size.vertices, size.indices, nullptr);
            if (L.m_textureId != -1)
                buffer.SetTextureId(unsigned(L.m_textureId));
            else if (L.m_value52 > 0.0)
                buffer.SetBlur(true);
        }
        float outer = float(L.m_totalWidth);
        float inner = float(L.m_width);
        // The opacity comes from the style file: one far out of range saturates rather than going
        // through an undefined cast.
        const uint32 alpha = uint32(pz::SaturateToInt32(L.m_opacity)) << 24;
        uint32 innerColour = (L.m_color & 0xFFFFFFu) | alpha;
        uint32 outerColour = (L.m_borderColor & 0xFFFFFFu) | alpha;
        // With width 4 and total width 0 the mesh gets outer 4 and inner 0, and the colours swap
        // so that the outer part takes the fill colour. With both at 0 there is nothing to draw.
        if (outer == 0.0f) {
            if (inner == 0.0f)
                continue;
            // A line without border: its fill is drawn as the outer mesh.
            outer = inner;
            inner = 0.0f;
            std::swap(innerColour, outerColour);
        }
        PrimitiveDataPolyLine d(f);
        d.SetLayerType(area.GetDrawType());
        d.SetPoints(OffsetVertices(area, L.m_value57, L.m_value58, L.m_value55, L.m_value56, p, scratch), count);
        d.SetColors(innerColour, outerColour);
        d.SetOuterWidth(outer);
        d.SetInnerWidth(inner);
        d.SetBlur(float(L.m_value52));
        // Coordinates are computed for the first line of a draw type and reused for the rest of
        // this build.
        const auto known = texCoords.find(area.GetDrawType());
        if (known != texCoords.end()) {
            d.SetLineTextureCoordinates(known->second);
        } else {
            d.ComputeTextureCoordinates(m_pMapTexture);
            texCoords[area.GetDrawType()] = d.GetLineTexCoords();
        }
        buffer.AddPolyLineToBuffer(&d, z, false, &m_envelope, CMapTexture::TTextureType(PrimitiveBufferPolyLine::kNoPatternType),
                                   nullptr);
    }
    // Closes the line buffers once all areas are in. An entry whose areas were all filtered out
    // was never set up and is skipped.
    for (const auto& buffer : lines)
        if (buffer->IsSetup())
            buffer->EndSetup();

    return true;
}

// Returns true when there is something new to show: with a tile, if at least one buffer was
// loaded; without one, only the first time a fallback window is found since the last Release.
bool CVBOAreas::UploadBuffers()
{
    if (m_tile) {
        bool loaded = false;
        for (const auto& buffer : m_vPrimitivePolyLines)
            if (buffer && buffer->IsSetup() && buffer->LoadBufferToGPU(m_pRenderer))
                loaded = true;
        for (const auto& buffer : m_vPrimitivePolygons)
            if (buffer && buffer->IsSetup() && buffer->LoadBufferToGPU(m_pRenderer))
                loaded = true;
        if (m_pPrimitiveOutlines && m_pPrimitiveOutlines->IsSetup() && m_pPrimitiveOutlines->LoadBufferToGPU(m_pRenderer))
            loaded = true;
        m_texCoordinate = pz::Envelope<float>(0.0f, 0.0f, 1.0f, 1.0f, false);
        return loaded;
    }
    if (!CTileWindow::OfFallback(*this, m_texCoordinate))
        return false;
    const bool first = !m_bFallbackWindowSet;
    m_bFallbackWindowSet = true;
    return first;
}

// Drops the buffers and clears both flags. Emptying the vectors is what allows a rebuild, because
// BuildBuffers refuses to run while either holds an entry.
void CVBOAreas::Release(bool releaseGpu)
{
    for (const auto& buffer : m_vPrimitivePolyLines)
        if (buffer && buffer->IsSetup())
            buffer->Release(m_pRenderer, releaseGpu);
    for (const auto& buffer : m_vPrimitivePolygons)
        if (buffer && buffer->IsSetup())
            buffer->Release(m_pRenderer, releaseGpu);
    if (m_pPrimitiveOutlines && m_pPrimitiveOutlines->IsSetup())
        m_pPrimitiveOutlines->Release(m_pRenderer, releaseGpu);
    m_vPrimitivePolyLines.clear();
    m_vPrimitivePolygons.clear();
    m_pPrimitiveOutlines = pz::shared_ptr<PrimitiveBufferPolygon>();
    m_bBuffersRequested = false;
    m_bFallbackWindowSet = false;
}

void CVBOAreas::Render(int pass)
{
    (void)pass;
    if (!m_pRenderer || !m_pLayer || !m_pLayer->m_pPrimitivesRenderer)
        return;
    if (!CTileWindow::BeginDraw(m_pRenderer, *this, m_texCoordinate))
        return;
    // A component with a parent draws the parent's buffers but keeps its own window and envelope,
    // which are therefore set on each buffer right before it is drawn.
    const CVBOAreas* source = this;
    if (m_parent)
        source = static_cast<const CVBOAreas*>(m_parent.get());

    PrimitivesRenderer* primitives = m_pLayer->m_pPrimitivesRenderer;
    auto* fills = static_cast<PrimitivePolygonRenderer*>(primitives->GetSpecificPrimitiveRenderer(2));
    // Copies: a release on another path must not pull the buffers from under the draw.
    const TPolygonBuffers polygons = source->m_vPrimitivePolygons;
    const TPolyLineBuffers lines = source->m_vPrimitivePolyLines;
    const pz::shared_ptr<PrimitiveBufferPolygon> outlines = source->m_pPrimitiveOutlines;

    // Outlines first: the fills cover their inner half.
    if (outlines && HasGpuData(*outlines)) {
        outlines->SetTexCoordinate(m_texCoordinate);
        outlines->SetRect(m_envelope);
        primitives->RenderBuffer(outlines.get());
    }
    for (const auto& buffer : polygons) {
        if (!buffer || !HasGpuData(*buffer))
            continue;
        buffer->SetTexCoordinate(m_texCoordinate);
        buffer->SetRect(m_envelope);
        if (fills)
            fills->SetTextureID(int(buffer->GetTextureID()));
        primitives->RenderBuffer(buffer.get());
        m_pRenderer->ResetActiveTexture(renderer::IRenderer::ETex_2D);
    }
    // Lines come last and so lie over the fills. The atlas is that of the component owning the
    // buffers, or this one's if the owner has none.
    RenderLines(lines, source->m_pMapTexture ? source->m_pMapTexture : m_pMapTexture);
}

// Draws this tile's lines into a neighbour's image. The matrices are replaced here, so the caller
// must save and restore them, as RenderToTexture does. A component without a tile draws nothing.
void CVBOAreas::RenderLinesInto(const pz::Envelope<int>& target)
{
    if (!m_pRenderer || !m_tile)
        return;
    // The edges are widened to double before subtracting, so the difference cannot overflow an
    // int.
    CTileWindow::LoadMatrices(m_pRenderer, std::abs(double(m_envelope.right) - double(m_envelope.left)),
                              CTileWindow::OfNeighbour(target, m_envelope));
    // A copy, as in Render.
    const TPolyLineBuffers lines = m_vPrimitivePolyLines;
    RenderLines(lines, m_pMapTexture);
}

void CVBOAreas::RenderLines(const TPolyLineBuffers& lines, CMapTexture* atlas)
{
    if (!m_pLayer || !m_pLayer->m_pPrimitivesRenderer)
        return;
    PrimitivesRenderer* primitives = m_pLayer->m_pPrimitivesRenderer;
    auto* strokes = static_cast<PrimitivePolyLineRenderer*>(primitives->GetSpecificPrimitiveRenderer(1));
    if (!strokes)
        return;
    for (const auto& buffer : lines) {
        if (!buffer || !HasGpuData(*buffer))
            continue;
        if (atlas)
            atlas->PrepareMapTexture(m_pRenderer, 0, 0, 0);
        // The outer mesh goes first, so that the inner one covers its middle and leaves the border
        // showing on both sides.
        for (ePolyLineType type : {ePolyLineOuter, ePolyLineInner}) {
            strokes->SetPolyLineType(type);
            if (buffer->GetBlur())
                strokes->SetShaderMode(EPrimitiveShaderBlur);
            // The pattern wins over blur.
            if (buffer->GetTextureId() != PrimitiveBufferPolyLine::kNoTexture) {
                strokes->SetShaderMode(EPrimitiveShaderPattern);
                strokes->SetTexture(buffer->GetTextureId());
            }
            primitives->RenderBuffer(buffer.get());
        }
        // Without this the pattern would still be set when the next buffer, perhaps a plain one,
        // is drawn.
        strokes->SetTexture(PrimitivePolyLineRenderer::kNoTexture);
        m_pRenderer->SetActiveTextureUnit(1);
        m_pRenderer->ResetActiveTexture(renderer::IRenderer::ETex_2D);
    }
}

// ---- The layer ----

CLayerAreas::CLayerAreas(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                         PrimitivesRenderer* primitives, MapOperations* operations,
                         pz::vector<IStyleContainer*>* styles)
{
    InitLayer(globe, renderer, viewState, primitives, operations, styles);
    m_pStash = pz::shared_ptr<IGraphicStash>(pz::make_shared<CStashAreas>(globe, renderer, operations));
    if (m_pRenderer)
        m_pRenderer->RegisterObserver(this);
}

CLayerAreas::~CLayerAreas()
{
    if (m_pRenderer)
        m_pRenderer->UnregisterObserver(this);
    DeletePatternTextures();
}

pz::shared_ptr<AreasLabelCollector> CLayerAreas::ProduceLabelsCollector()
{
    return pz::make_shared<AreasLabelCollector>();
}

void CLayerAreas::RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                                  TRenderBufferData* data)
{
    (void)size;
    (void)view;
    (void)data;
    if (!component)
        return;
    component->Render(0);
    // The lines of the edge neighbours too: a wide line cut at the tile border is drawn whole
    // on both sides of it. Only the lines reach over: fills and outlines end at the border.
    const IGraphicComponent& C = *component;
    // The neighbour search needs the level of the tile whose content is drawn: the component's
    // own, or the parent's when it falls back.
    const IGraphicComponent* D = C.m_tile ? &C : (C.m_parent ? C.m_parent.get() : &C);
    if (m_pStash && m_pRenderer) {
        m_pRenderer->PushMatrix(renderer::IRenderer::TMatrixType(0));
        m_pRenderer->PushMatrix(renderer::IRenderer::TMatrixType(1));
        ForEachEdgeNeighbour(*m_pStash, C, qttools::TTileIdOps64::GetLevel64(D->m_tileId),
                             [&](IGraphicComponent& N) { static_cast<CVBOAreas&>(N).RenderLinesInto(C.m_envelope); });
        m_pRenderer->PopMatrix(renderer::IRenderer::TMatrixType(1));
        m_pRenderer->PopMatrix(renderer::IRenderer::TMatrixType(0));
    }
}

// Fills the caches for the present zoom. It must run before BuildBuffers at that zoom, since
// GetCachedProperties only looks entries up and never makes them.
void CLayerAreas::UpdateLayerDataFromStyle()
{
    if (!m_pStyles || !m_pCameraSpecific)
        return;
    const int z = m_pCameraSpecific->GetMapZoomRange();
    const float f = m_pSphere ? m_pSphere->GetReferenceAltitudeFactor() : 1.0f;
    for (IStyleContainer* style : *m_pStyles) {
        if (!style || StyleUInt(style, 52) > uint32(z))
            continue;
        // Builds of earlier frames read the caches under this lock and copy what they read, so
        // an insertion never moves an entry under them.
        pz::ThreadSyncLock lock(m_syncFilter);
        TLevels<TLineProperties>& lineLevels = m_mapLineProperties[style];
        TLevels<TPolygonProperties>& polygonLevels = m_mapPolygonProperties[style];
        // Tested before the operator[] below, which inserts missing entries; asked afterwards, no
        // entry would look new and none would be filled.
        const bool newLine = lineLevels.find(z) == lineLevels.end();
        const bool newPolygon = polygonLevels.find(z) == polygonLevels.end();
        TLineProperties& line = lineLevels[z];
        TPolygonProperties& polygon = polygonLevels[z];
        if (newLine) {
            // Done for a new entry only: AdjustLineWidths works on the cached widths in place, so
            // a second run would scale them again.
            CLayerUtils::GetLineProperties(style, line, z);
            // Up to kTileLevelPixelsUpTo the styles give their line widths in map units of the
            // tile's level, and only the constant factor applies; above it the widths grow with the
            // level altitudes of the view's factor. Those altitudes are process-wide and published
            // by whichever line record was made last: read as they stood, the same zoom drew its
            // borders as hairlines before the first build and hundreds of pixels wide after it (a
            // new zoom, or any after CleanCachedLayerProperties), over every tile texture.
            const bool altitudes = z > kTileLevelPixelsUpTo && line.m_zoomScaledWidths != 0;
            if (altitudes)
                PrimitiveDataPolyLine(f).Init();
            PrimitiveDataPolyLine::AdjustLineWidths(z, line.m_width, line.m_totalWidth, f, true, altitudes);
        }
        if (newPolygon)
            CLayerUtils::GetPolygonProperties(style, polygon, z);
        // Resolved at every update, cached or not: an icon without bytes yet gets its texture once
        // the view's icon data holds it.
        const uint32 iconId = PatternIconId(style, z);
        if (iconId == kNoIcon)
            continue;
        const int32 texture = PatternTexture(iconId);
        if (texture == -1)
            continue;
        // Both records get the texture, because a style may have lines as well as polygons in a
        // tile. Components already built keep the look they copied until they are rebuilt.
        line.m_textureId = texture;
        polygon.m_textureId = texture;
    }
}

// Hands out copies made under the lock, so callers can use them after the caches change. Both
// records must exist: if either is missing, it returns false and leaves line and polygon as they
// were.
bool CLayerAreas::GetCachedProperties(IStyleContainer* style, int zoom, TLineProperties& line,
                                      TPolygonProperties& polygon)
{
    pz::ThreadSyncLock lock(m_syncFilter);
    const auto lines = m_mapLineProperties.find(style);
    const auto polygons = m_mapPolygonProperties.find(style);
    if (lines == m_mapLineProperties.end() || polygons == m_mapPolygonProperties.end())
        return false;
    const auto l = lines->second.find(zoom);
    const auto p = polygons->second.find(zoom);
    if (l == lines->second.end() || p == polygons->second.end())
        return false;
    line = l->second;
    polygon = p->second;
    return true;
}

// The next UpdateLayerDataFromStyle reads and scales the looks again; pattern textures are kept.
void CLayerAreas::CleanCachedLayerProperties()
{
    pz::ThreadSyncLock lock(m_syncFilter);
    m_mapLineProperties.clear();
    m_mapPolygonProperties.clear();
}

// Texture ids do not outlive their context. The cached looks carry them in m_textureId, so they
// must go together with m_textures, or later builds would use stale ids.
void CLayerAreas::ContextReset()
{
    pz::ThreadSyncLock lock(m_syncFilter);
    m_textures.clear();
    m_mapLineProperties.clear();
    m_mapPolygonProperties.clear();
}
