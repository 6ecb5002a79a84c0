/*
 * Draws a tile's polylines into its texture in three passes, and caches the line properties of
 * each style by zoom. RenderToTexture runs the passes; for each, RenderTextureStep loads the
 * matrices, has the tile's component draw itself, then has components found in the stash for
 * adjoining tiles draw into the same tile. A component without a tile of its own draws its
 * parent's buffers, through the window that UploadBuffers computed, so UploadBuffers has to run
 * before drawing. UpdateLayerDataFromStyle fills the property cache and GetLineProperties copies
 * entries out of it, both under m_lock.
 */
#include <Sphere/Layers/LinksLayer.h>

#include "LinksComponent.h"

#include <Icon/IconImpl.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Math/Matrices/Matrix4.h>
#include <Platform/Utils/System.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IRenderer.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CSphere.h>
#include <Sphere/IView.h>
#include <Sphere/IconData.h>
#include <Sphere/Labels/CustomIconData.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/LayerUtils.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/Layers/PrimitiveData.h>
#include <Sphere/Layers/TileWindow.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>

#include <cmath>
#include <cstdlib>

using qttools::TTileIdOps64;

namespace {

constexpr uint32 kNoTexture = PrimitivePolyLineRenderer::kNoTexture;
// Roads are wide against the tiles only deeper than this: shallower tiles draw no neighbours.
constexpr uint32 kNeighbourMinLevel = 12;

uint32 LevelOf(uint64 tileId) { return TTileIdOps64::GetLevel64(tileId); }

} // namespace

// ---- The component ----

CVBOLinks::CVBOLinks(renderer::IRenderer* renderer, const pz::Envelope<int>& tileEnvelope)
    : IGraphicComponent(renderer, tileEnvelope)
{
    if (m_pRenderer)
        m_pRenderer->RegisterObserver(this);
}

// Unregisters first, so that the renderer keeps no pointer to a component whose buffers are going.
CVBOLinks::~CVBOLinks()
{
    if (m_pRenderer)
        m_pRenderer->UnregisterObserver(this);
    Release(true);
}

// True when at least one buffer of the component's own tile was loaded. Without an own tile
// nothing is uploaded: only the window onto the fallback is computed, and the result is false.
bool CVBOLinks::UploadBuffers()
{
    if (m_tile) {
        bool loaded = false;
        // The loop goes on after a success: each buffer needs its own load, and a failed one does
        // not stop the others.
        for (const auto& buffer : m_vPolylineBuffers)
            if (buffer && buffer->LoadBufferToGPU(m_pRenderer))
                loaded = true;
        m_textureWindow = pz::Envelope<float>(0.0f, 0.0f, 1.0f, 1.0f, false);
        return loaded;
    }
    // A deeper fallback leaves an empty window: nothing of it is drawn.
    CTileWindow::OfFallback(*this, m_textureWindow);
    return false;
}

// The list is emptied whatever releaseGpu says; the flag is only handed on to the buffers.
void CVBOLinks::Release(bool releaseGpu)
{
    for (const auto& buffer : m_vPolylineBuffers)
        if (buffer)
            buffer->Release(m_pRenderer, releaseGpu);
    m_vPolylineBuffers.clear();
    m_bBuffersRequested = false;
}

// Draws the buffers that belong to this step, the parent's when there is a parent. Matrices must
// already be loaded by the caller.
void CVBOLinks::Render(int step)
{
    if (!m_pLayer || !m_pLayer->m_pPrimitivesRenderer)
        return;
    PrimitivesRenderer* primitives = m_pLayer->m_pPrimitivesRenderer;
    // The cast is unchecked: the renderer registered under 1 has to be the polyline one.
    auto* lines = static_cast<PrimitivePolyLineRenderer*>(primitives->GetSpecificPrimitiveRenderer(1));
    if (!lines)
        return;
    // A copy: a release on another path must not pull the list from under the loop.
    const TBuffers buffers = m_parent ? static_cast<CVBOLinks&>(*m_parent).m_vPolylineBuffers : m_vPolylineBuffers;
    CMapTexture* atlas = m_pMapTexture ? m_pMapTexture
                                       : (m_parent ? static_cast<CVBOLinks&>(*m_parent).m_pMapTexture : nullptr);

    // Sets type, shader mode and texture before the draw call that uses them. Mode and texture are
    // set only for blurred or patterned buffers and are not restored here; the loop below does
    // that.
    const auto drawType = [&](PrimitiveBufferPolyLine& buffer, ePolyLineType type) {
        lines->SetPolyLineType(type);
        if (buffer.GetBlur())
            lines->SetShaderMode(EPrimitiveShaderBlur);
        // The pattern wins over blur.
        if (buffer.GetTextureId() != kNoTexture) {
            lines->SetShaderMode(EPrimitiveShaderPattern);
            lines->SetTexture(buffer.GetTextureId());
        }
        lines->SetTranslateValue(buffer.GetTranslateValue());
        primitives->RenderBuffer(&buffer);
    };

    for (const auto& pointer : buffers) {
        if (!pointer || !pointer->IsSetup())
            continue;
        PrimitiveBufferPolyLine& buffer = *pointer;
        // A mixed buffer is drawn in eStepMixed alone, the others in the outer and inner steps
        // alone, so none is drawn twice over the three passes.
        if ((step == CLayerLinks::eStepMixed) != buffer.IsMixedRendering())
            continue;
        if (atlas)
            atlas->PrepareMapTexture(m_pRenderer, buffer.GetCapValue(), 0, 0);
        if (step == CLayerLinks::eStepOuter) {
            drawType(buffer, ePolyLineOuter);
        } else if (step == CLayerLinks::eStepInner) {
            drawType(buffer, ePolyLineInner);
        } else {
            // Outer and inner of one buffer are drawn together, before the next buffer. In the
            // separate steps all outer lines come before all inner ones.
            drawType(buffer, ePolyLineOuter);
            lines->SetTexture(kNoTexture);
            drawType(buffer, ePolyLineInner);
        }
        // Without this reset a plain buffer would inherit the pattern or blur of the one before
        // it, as drawType sets neither for it.
        lines->SetTexture(kNoTexture);
        lines->SetShaderMode(EPrimitiveShaderDefault);
    }
}

// ---- The layer ----

CLayerLinks::CLayerLinks(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                         PrimitivesRenderer* primitives, MapOperations* operations,
                         pz::vector<IStyleContainer*>* styles)
{
    InitLayer(globe, renderer, viewState, primitives, operations, styles);
    m_pStash = pz::shared_ptr<IGraphicStash>(pz::make_shared<CStashLinks>(globe, renderer, operations));
    if (m_pRenderer)
        m_pRenderer->RegisterObserver(this);
}

CLayerLinks::~CLayerLinks()
{
    if (m_pRenderer)
        m_pRenderer->UnregisterObserver(this);
    DeletePatternTextures();
    m_lineProperties.clear();
    m_textures.clear();
}

pz::shared_ptr<LinksLabelsCollector> CLayerLinks::ProduceStreetsLabelsCollector()
{
    return pz::make_shared<LinksLabelsCollector>();
}

pz::shared_ptr<RoadShieldsCollector> CLayerLinks::ProduceShieldsLabelsCollector()
{
    return pz::make_shared<RoadShieldsCollector>();
}

// Each step covers the tile and its neighbours before the next begins, so a neighbour's outer
// lines cannot land on top of this tile's inner ones.
void CLayerLinks::RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                                  TRenderBufferData* data)
{
    (void)size;
    (void)data;
    RenderTextureStep(component, eStepOuter, view);
    RenderTextureStep(component, eStepInner, view);
    RenderTextureStep(component, eStepMixed, view);
}

// Adds the entries missing for the current zoom and leaves existing ones alone. A changed style
// therefore shows only after CleanCachedLayerProperties or ContextReset has emptied the cache.
void CLayerLinks::UpdateLayerDataFromStyle()
{
    if (!m_pStyles || !m_pCameraSpecific)
        return;
    const int zoom = m_pCameraSpecific->GetMapZoomRange();
    const float factor = m_pSphere ? m_pSphere->GetReferenceAltitudeFactor() : 1.0f;
    for (IStyleContainer* style : *m_pStyles) {
        if (!style)
            continue;
        // Starts at 0, which excludes no style should the call write nothing. With a value of 14
        // the style is skipped at zoom 13 and taken at 14.
        uint32 fromZoom = 0;
        style->GetUInt32Value(52, fromZoom);
        if (fromZoom > uint32(zoom))
            continue;
        // Taken per style, so readers can get in between styles. Insertion and filling share one
        // hold: GetLineProperties cannot see a half-filled entry.
        pz::ThreadSyncLock lock(m_lock);
        TLevelProperties& levels = m_lineProperties[style];
        if (levels.find(zoom) != levels.end())
            continue;
        TLineProperties& entry = levels[zoom];
        CLayerUtils::GetLineProperties(style, entry, zoom);
        // Changes the widths in place, so it must run once per entry; the look-up above ensures
        // that.
        PrimitiveDataPolyLine::AdjustLineWidths(zoom, entry.m_width, entry.m_totalWidth, factor, false,
                                                entry.m_zoomScaledWidths != 0);
        const uint32 iconId = PatternIconId(style, zoom);
        if (iconId == 0xFFFFFFFFu)
            continue;
        entry.m_textureId = PatternTexture(iconId);
    }
}

// Matches the exact zoom, with no fall-back to a near one. On false, out is left untouched. The
// result is a copy, so it stays valid when the cache is cleared.
bool CLayerLinks::GetLineProperties(IStyleContainer* style, int zoom, TLineProperties& out)
{
    pz::ThreadSyncLock lock(m_lock);
    const auto levels = m_lineProperties.find(style);
    if (levels == m_lineProperties.end())
        return false;
    const auto found = levels->second.find(zoom);
    if (found == levels->second.end())
        return false;
    out = found->second;
    return true;
}

void CLayerLinks::CleanCachedLayerProperties()
{
    pz::ThreadSyncLock lock(m_lock);
    m_lineProperties.clear();
}

// The cached properties hold texture ids, so they have to go together with the textures.
void CLayerLinks::ContextReset()
{
    pz::ThreadSyncLock lock(m_lock);
    m_textures.clear();
    m_lineProperties.clear();
}

void CLayerLinks::PrepareTileMatrix(const pz::Envelope<int>& sourceEnvelope, const pz::Envelope<float>& window)
{
    CTileWindow::LoadLineMatrices(m_pRenderer, m_pMapOperations ? m_pMapOperations->GetMapTexture() : nullptr,
                                  sourceEnvelope, window);
}

void CLayerLinks::RenderTextureStep(const pz::shared_ptr<IGraphicComponent>& component, TDrawStep step,
                                    C3DCameraView* view)
{
    if (!component || !m_pRenderer)
        return;
    IGraphicComponent& own = *component;
    uint32 x, y, level;
    if (!TTileIdOps64::UnbuildID64(own.m_tileId, x, y, level))
        return;
    // Level 12 draws no neighbours, level 13 does, except in column 0. A null view leaves this
    // decision as it is; a view without a parent view, or with low detail, turns neighbours off.
    bool neighbours = level > kNeighbourMinLevel && x != 0;
    if (neighbours && view) {
        IView* parent = view->GetParentView();
        neighbours = parent && parent->GetCullerDetail() != IView::eViewDetailLow;
    }
    IGraphicComponent* data = own.m_tile ? &own : own.m_parent.get();
    if (!data)
        return;

    // Both matrices are overwritten for the tile and again for each neighbour. No return may be
    // added between here and the two pops, which run in reverse order.
    m_pRenderer->PushMatrix(renderer::IRenderer::TMatrixType(0));
    m_pRenderer->PushMatrix(renderer::IRenderer::TMatrixType(1));
    // A fallback deeper than the tile leaves it no window: nothing of it is drawn, rather than
    // drawing through a matrix of infinities.
    const pz::Envelope<float>& window = static_cast<CVBOLinks&>(own).m_textureWindow;
    if (!window.IsEmpty()) {
        PrepareTileMatrix(data->m_envelope, window);
        own.Render(step);
    }

    const uint32 dataLevel = LevelOf(data->m_tileId);
    const bool throughFallback = data != &own;
    const uint64 fallbackId = data->m_tileId;

    if (neighbours && m_pStash) {
        struct TSide {
            int64 column, row;       // the neighbour at level
            int64 childColumn[2];    // its two children touching this tile, at level + 1
            int64 childRow[2];
        };
        // Signed and wide, so that row 0 minus 1 gives -1, which idOf rejects, instead of wrapping
        // to a huge row.
        const int64 cx = x, cy = y;
        // For tile (10, 20) the left neighbour is (9, 20), whose touching children are column 19,
        // rows 40 and 41. The right one is (11, 20), with children in column 22. Above, the
        // children are in row 39; below, in row 42.
        const TSide sides[4] = {
            {cx - 1, cy, {2 * cx - 1, 2 * cx - 1}, {2 * cy, 2 * cy + 1}},
            {cx + 1, cy, {2 * cx + 2, 2 * cx + 2}, {2 * cy, 2 * cy + 1}},
            {cx, cy - 1, {2 * cx, 2 * cx + 1}, {2 * cy - 1, 2 * cy - 1}},
            {cx, cy + 1, {2 * cx, 2 * cx + 1}, {2 * cy + 2, 2 * cy + 2}},
        };
        // The grid has no tile above row 0 or left of column 0.
        const auto idOf = [](int64 column, int64 row, uint32 at) -> uint64 {
            return column < 0 || row < 0 ? 0 : TTileIdOps64::BuildID64(uint32(column), uint32(row), at);
        };
        for (const TSide& side : sides) {
            pz::shared_ptr<IGraphicComponent> candidates[2];
            const uint64 id = idOf(side.column, side.row, level);
            if (id == 0)
                continue;
            // Search order: the neighbour at the same level, then its parent, then the two
            // touching children. Only the children can fill both slots.
            m_pStash->GetComponentS(candidates[0], id, true);
            if (!candidates[0] && level > 0)
                m_pStash->GetComponentS(candidates[0], TTileIdOps64::BuildParentId64(id, level - 1), true);
            if (!candidates[0]) {
                for (int child = 0; child < 2; ++child) {
                    const uint64 childId = idOf(side.childColumn[child], side.childRow[child], level + 1);
                    pz::shared_ptr<IGraphicComponent> found;
                    if (childId != 0)
                        m_pStash->GetComponentS(found, childId, true);
                    if (found)
                        candidates[child == 0 ? 0 : 1] = found;
                }
            }
            for (const auto& candidate : candidates) {
                if (!candidate)
                    continue;
                // A neighbour may itself be showing a fallback; level, identity and envelope are
                // then those of the tile that really holds the data.
                IGraphicComponent* source = candidate->m_tile ? candidate.get() : candidate->m_parent.get();
                if (!source)
                    continue;
                const uint32 sourceLevel = LevelOf(source->m_tileId);
                // Accepts data of the same level or one level coarser: with dataLevel 14, sources
                // at 14 and 13 pass, 15 and 12 do not. A child found above thus counts only if its
                // source meets this too.
                if (sourceLevel != dataLevel && sourceLevel + 1 != dataLevel)
                    continue;
                // The fallback reaches beyond this tile and may already contain the neighbour's
                // lines. Both ids are raised to the coarser of the two levels; if they match, one
                // tile is or contains the other, and drawing it would repeat the same lines.
                if (throughFallback) {
                    const uint32 common = std::min(sourceLevel, dataLevel);
                    if (TTileIdOps64::BuildParentId64(source->m_tileId, common) ==
                        TTileIdOps64::BuildParentId64(fallbackId, common))
                        continue;
                }
                PrepareTileMatrix(source->m_envelope, CTileWindow::OfNeighbour(own.m_envelope, source->m_envelope));
                candidate->Render(step);
            }
        }
    }

    m_pRenderer->PopMatrix(renderer::IRenderer::TMatrixType(1));
    m_pRenderer->PopMatrix(renderer::IRenderer::TMatrixType(0));
}
