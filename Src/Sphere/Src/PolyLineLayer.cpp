/*
 * Turns the polylines of a tile into vertex bands and draws them into the tile's texture, outer
 * bands first and inner bands over them. UpdateLayerDataFromStyle fills the line properties of a
 * zoom under m_lock; Build copies them, lets the customization adjust them per item and fills the
 * tile's one buffer, which UploadBuffer then loads. RenderPass draws that buffer, or the parent's
 * through a window while the tile has no data, and then the edge neighbours' buffers. Build also
 * tells the stash how far its bands stick out, and ZoneReaches uses that to decide which tiles new
 * data touches.
 */
#include <Sphere/Layers/PolyLineLayer.h>

#include "PolyLineComponent.h"

#include <DataProvider/PolylineDataProvider.h>
#include <Platform/Math/SaturatingCast.h>
#include <Platform/Utils/System.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IRenderer.h>
#include <Sphere/CSphere.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/LayerUtils.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/Layers/PrimitiveData.h>
#include <Sphere/Layers/TileNeighbours.h>
#include <Sphere/Layers/TileWindow.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using qttools::TTileIdOps64;
using TPolylineTile = dp::CPolylineDataProvider::CPolylineTile;

namespace {

constexpr uint32 kNoTexture = PrimitivePolyLineRenderer::kNoTexture;

uint32 LevelOf(uint64 tileId) { return TTileIdOps64::GetLevel64(tileId); }

// Texture coordinates depend on the line's two widths only: lines of one tile that share them
// share the coordinates, lines of other widths get their own.
uint64 WidthsKey(const PrimitiveDataPolyLine& line)
{
    // The key is the exact bits of both floats, outer width in the high half and inner width in
    // the low half. Widths that differ in the last bit get separate entries, which costs a
    // computation but cannot mix up coordinates.
    const float outer = line.GetOutterWidth();
    const float inner = line.GetInnerWidth();
    uint32 a, b;
    std::memcpy(&a, &outer, sizeof a);
    std::memcpy(&b, &inner, sizeof b);
    return (uint64(a) << 32) | b;
}

// Both widths have to be final before this call, since the key is read from the line. The cache
// does not record the atlas, so one cache must serve one atlas; Build keeps it local for that.
void TakeTextureCoordinates(PrimitiveDataPolyLine& line, pz::map<uint64, TLineTextureCoords>& cache,
                            const CMapTexture* atlas)
{
    const uint64 key = WidthsKey(line);
    const auto found = cache.find(key);
    if (found != cache.end()) {
        line.SetLineTextureCoordinates(found->second);
        return;
    }
    line.ComputeTextureCoordinates(atlas);
    cache[key] = line.GetLineTexCoords();
}

// The subtraction is done in 64 bits because the width of an envelope spanning the int range does
// not fit an int. The absolute value also covers envelopes with swapped sides.
int64_t WidthOf(const pz::Envelope<int>& e) { return std::llabs(int64_t(e.right) - e.left); }

// How far the bands added to the buffer from floats outer0 and inner0 on reach beyond the box of
// their centre lines (left, top, right, bottom), in map units: widths, caps, twin shifts and
// offsets are all in the vertices.
int64_t ReachOf(const PrimitiveBufferPolyLine& buffer, const pz::Envelope<int>& tile, const int64_t centres[4],
                unsigned outer0, unsigned inner0)
{
    // Starting from 0 means bands that stay inside the box give no negative reach.
    int64_t reach = 0;
    for (const bool outer : {true, false}) {
        const float* v = buffer.GetVertices(outer);
        const unsigned used = buffer.GetFloatsUsed(outer);
        // A vertex takes seven floats, the first two being x and y relative to the tile's left and
        // top. A null array makes the loop end at once.
        for (unsigned i = outer ? outer0 : inner0; v && i + 7 <= used; i += 7) {
            // Rounds outwards on both sides: floor serves the left and top, floor + 1 the right
            // and bottom. With tile.left = 0 and a box ending at 100, a vertex at 103.5 gives 103
            // + 1 - 100 = 4.
            const int64_t x = tile.left + int64_t(std::floor(v[i])), y = tile.top + int64_t(std::floor(v[i + 1]));
            reach = std::max({reach, centres[0] - x, x + 1 - centres[2], centres[1] - y, y + 1 - centres[3]});
        }
    }
    return reach;
}

} // namespace

// ---- The stash ----

void CStashPolyline::NoteReach(int64_t reach, const pz::Envelope<int>& tile)
{
    // An empty reach or a tile without width is ignored; the width is the divisor below.
    const int64_t width = WidthOf(tile);
    if (reach <= 0 || width <= 0)
        return;
    // Rounded up so that the reach is not understated, and capped at one whole tile. A reach of
    // 100 in a tile 65536 wide is 6.25 units and is noted as 7.
    const uint32_t relative = uint32_t(std::min<int64_t>((reach * kReachUnit + width - 1) / width, kReachUnit));
    uint32_t seen = m_reach.load(std::memory_order_relaxed);
    // Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends once
    // this value is stored or another thread has stored one at least as large. Relaxed order is
    // enough because no other data is published through this number.
    while (seen < relative && !m_reach.compare_exchange_weak(seen, relative, std::memory_order_relaxed)) {
    }
}

bool CStashPolyline::ZoneReaches(const pz::Envelope<int>& tile, const pz::Envelope<int>& zone) const
{
    // Turns the relative reach back into map units for this tile, again rounding up: 7 units of a
    // tile 65536 wide are 112, which covers the 100 that was noted.
    const int64_t grow = (int64_t(GetReach()) * WidthOf(tile) + kReachUnit - 1) / kReachUnit;
    // Growing a tile at the border of the int range would leave it, so the sides are clamped
    // instead of wrapping round to the far side.
    const auto at = [](int64_t v) { return int(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v))); };
    const pz::Envelope<int> near(at(tile.left - grow), at(tile.top - grow), at(tile.right + grow), at(tile.bottom + grow),
                                 false);
    return CLineStash<CVBOPolyLine>::ZoneReaches(near, zone);
}

// ---- The component ----

CVBOPolyLine::CVBOPolyLine(renderer::IRenderer* renderer, const pz::Envelope<int>& tileEnvelope)
    : IGraphicComponent(renderer, tileEnvelope), m_textureWindow(0.0f, 0.0f, 0.0f, 0.0f, false)
{
    // Registration is what brings ContextReset calls here; the destructor has to undo it, or the
    // renderer would keep a pointer to a dead component.
    if (m_pRenderer)
        m_pRenderer->RegisterObserver(this);
}

CVBOPolyLine::~CVBOPolyLine()
{
    Release(true);
    if (m_pRenderer)
        m_pRenderer->UnregisterObserver(this);
}

// The result tells whether the own buffer was loaded, not whether there is something to draw:
// drawing through a parent returns false although its window is ready.
bool CVBOPolyLine::UploadBuffer()
{
    if (m_tile) {
        const bool loaded = m_pLineBuffer && m_pLineBuffer->LoadBufferToGPU(m_pRenderer);
        // Set even if the load failed, so a window left from drawing through a parent does not
        // outlive the arrival of the tile's own data.
        m_textureWindow = pz::Envelope<float>(0.0f, 0.0f, 1.0f, 1.0f, false);
        return loaded;
    }
    if (!m_parent)
        return false;
    int lvlDiff = 0;
    pz::Envelope<float> window;
    // The window is the part of the parent's tile that this tile covers; RenderPass combines it
    // with the parent's envelope.
    if (CTileWindow::InAncestor(m_tileId, m_parent->m_tileId, lvlDiff, window)) {
        m_textureWindow = window;
        return false;
    }
    PZ_ASSERT(lvlDiff >= 0);
    // A deeper fallback covers only part of this tile: drawn whole rather than through a window
    // of negative size.
    if (lvlDiff < 0)
        m_textureWindow = pz::Envelope<float>(0.0f, 0.0f, 1.0f, 1.0f, false);
    return false;
}

// Dropping the pointer is what lets Build run again, since it refuses while a buffer exists, and
// clearing the flag allows the buffers to be requested anew. releaseGpu is false after a context
// reset, when the GL objects are already gone.
void CVBOPolyLine::Release(bool releaseGpu)
{
    if (m_pLineBuffer)
        m_pLineBuffer->Release(m_pRenderer, releaseGpu);
    m_pLineBuffer = pz::shared_ptr<PrimitiveBufferPolyLine>();
    m_bBuffersRequested = false;
}

void CVBOPolyLine::Render(int pass)
{
    if (!m_pLayer || !m_pLayer->m_pPrimitivesRenderer)
        return;
    PrimitivesRenderer* primitives = m_pLayer->m_pPrimitivesRenderer;
    auto* lines = static_cast<PrimitivePolyLineRenderer*>(primitives->GetSpecificPrimitiveRenderer(1));
    // The cast is unchecked, so the parent of a polyline component has to be a polyline component
    // too.
    const CVBOPolyLine& source = (!m_tile && m_parent) ? static_cast<const CVBOPolyLine&>(*m_parent) : *this;
    // A copy: a release on another path must not drop the buffer under the draw.
    const pz::shared_ptr<PrimitiveBufferPolyLine> pointer = source.m_pLineBuffer;
    if (!lines || !pointer || !pointer->IsSetup())
        return;
    PrimitiveBufferPolyLine& buffer = *pointer;
    CMapTexture* atlas = m_pLayer->m_pMapOperations ? m_pLayer->m_pMapOperations->GetMapTexture() : nullptr;
    if (atlas)
        atlas->PrepareMapTexture(m_pRenderer, buffer.GetCapValue(), 0, 0);
    lines->SetShaderMode(EPrimitiveShaderDefault);
    // Just the low 16 bits count: 0x10000 is still an outer pass, 1 is an inner one.
    const bool outer = (pass & 0xFFFF) == 0;
    lines->SetPolyLineType(outer ? ePolyLineOuter : ePolyLineInner);
    if (buffer.GetBlur())
        lines->SetShaderMode(EPrimitiveShaderBlur);
    // The pattern wins over blur.
    if (buffer.GetTextureId() != kNoTexture) {
        lines->SetShaderMode(EPrimitiveShaderPattern);
        lines->SetTexture(buffer.GetTextureId());
    }
    if (outer && atlas)
        atlas->PrepareMapTexture(m_pRenderer, buffer.GetCapValue(), 0, 0);
    // Always set, (0, 0) included, so that no buffer inherits the previous one's offset.
    lines->SetTranslateValue(buffer.GetTranslateValue());
    primitives->RenderBuffer(&buffer);
    // Texture and mode are state of the shared line renderer; without this reset the next buffer
    // would start with this one's pattern.
    lines->SetTexture(kNoTexture);
    lines->SetShaderMode(EPrimitiveShaderDefault);
}

// True means the attempt is finished, not that there are lines: a tile of another kind leaves a
// buffer that was never set up, which Render skips. That buffer also blocks another build until
// Release.
bool CVBOPolyLine::Build()
{
    if (!m_tile || m_pLineBuffer)
        return false;
    auto* layer = static_cast<CLayerPolyline*>(m_pLayer);
    CSphereDataCameraSpecific* view = layer ? layer->m_pCameraSpecific : nullptr;
    const int z = view ? view->GetMapZoomRange() : 0;
    const float f = (layer && layer->m_pSphere) ? layer->m_pSphere->GetReferenceAltitudeFactor() : 1.0f;
    m_pLineBuffer = pz::make_shared<PrimitiveBufferPolyLine>();
    if (!m_pLineBuffer)
        return false;
    PrimitiveBufferPolyLine& buffer = *m_pLineBuffer;
    PrimitiveDataPolyLine R(f);

    dp::ITile* tile = m_tile.get();
    if (tile->IsCombo())
        tile = static_cast<dp::IComboTile*>(tile)->ToPolylineTile();
    auto* T = dynamic_cast<TPolylineTile*>(tile);
    if (!T || !layer)
        return true;
    const ILayerCustomization& customization = layer->GetCustomization();
    // The handle h must be given back by DoneItemsAccess below. There is no return between the
    // two; an early exit added there would have to release it as well.
    const uint32 h = T->PrepareItemsAccess(view, &customization, layer);
    const uint32 n = T->GetItemsCount(h);
    // Setup needs the vertex total before the first line is added, hence this separate pass over
    // the items.
    int vertexTotal = 0;
    for (uint32 i = 0; i < n; ++i) {
        const TPolylineTile::CPolyline* item = T->GetItemAt(i, h);
        if (item && item->GetVerticesCount() >= 2)
            vertexTotal += int(item->GetVerticesCount());
    }
    TLineProperties P0;
    // If no properties are cached for this zoom, the call leaves P0 at its defaults. Changes for
    // the whole zoom go into P0; changes for one item go into a copy of it below, so they do not
    // carry over to the next item.
    layer->GetLineProperties(z, P0);
    customization.UpdateProperties(unsigned(z), P0);

    pz::map<uint64, TLineTextureCoords> texCoords;
    pz::vector<pz::Vec2<int>> points;
    pz::vector<pz::Vec2<int>> twin;
    // The farthest any item's bands reach beyond the box of its centre line (the provider's zones
    // are such boxes), in map units.
    int64_t reach = 0;
    for (uint32 i = 0; i < n; ++i) {
        const TPolylineTile::CPolyline* item = T->GetItemAt(i, h);
        if (!item || item->GetVerticesCount() < 2 || !item->GetVertices())
            continue;
        int64_t centres[4] = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
        for (uint32 k = 0; k < item->GetVerticesCount(); ++k) {
            const pz::Vec2<int>& p = item->GetVertices()[k];
            centres[0] = std::min<int64_t>(centres[0], p.x);
            centres[1] = std::min<int64_t>(centres[1], p.y);
            centres[2] = std::max<int64_t>(centres[2], p.x);
            centres[3] = std::max<int64_t>(centres[3], p.y);
        }
        // The fill marks from before this item is added let ReachOf measure its bands alone,
        // against its own box.
        const unsigned outer0 = buffer.GetFloatsUsed(true), inner0 = buffer.GetFloatsUsed(false);
        const auto noteReach = [&] {
            reach = std::max(reach, ReachOf(buffer, m_envelope, centres, outer0, inner0));
        };
        TLineProperties P = P0;
        customization.UpdateProperties(*item, unsigned(z), P);
        // The first usable item sets the buffer up, so its translation, cap and gap or dash hold
        // for all lines of the tile; the values of later items are not looked at. The texture and
        // blur below are per buffer too: the last item with a texture wins, and one blurred item
        // turns blur on for all.
        if (!buffer.IsSetup()) {
            buffer.SetMarginPointsCreator(m_pMarginPointsCreator);
            if (P.m_value55 != 0.0 || P.m_value56 != 0.0)
                buffer.SetTranslateValue(pz::Vec2<float>(float(P.m_value55), float(P.m_value56)));
            buffer.SetCapValue(P.m_cap);
            if (P.m_gap != 0 || P.m_dash != 0)
                buffer.SetGapAndDash(true);
            buffer.Setup(vertexTotal, -1, nullptr);
        }
        if (P.m_textureId != -1)
            buffer.SetTextureId(uint32(P.m_textureId));
        if (P.m_value52 > 0.0)
            buffer.SetBlur(true);
        // The opacity comes from the style file: one far out of range saturates rather than going
        // through an undefined cast.
        const uint32 a = uint32(pz::SaturateToInt32(P.m_opacity)) << 24;
        // The opacity replaces the colour's own top byte: 0x112233 with opacity 128 becomes
        // 0x80112233.
        const uint32 inner = (P.m_color & 0xFFFFFFu) | a;
        const uint32 outer = (P.m_borderColor & 0xFFFFFFu) | a;
        const uint32 count = item->GetVerticesCount();
        const pz::Vec2<int>* vertices = item->GetVertices();

        if (P.m_twinSpacing == 0) {
            points.assign(vertices, vertices + count);
            if (P.m_value57 != 0.0 || P.m_value58 != 0.0) {
                // The offsets are cut to whole map units towards zero: 2.9 moves the line by 2,
                // -0.5 not at all.
                const int dx = int(P.m_value57), dy = int(P.m_value58);
                for (auto& p : points)
                    p = pz::Vec2<int>(p.x + dx, p.y + dy);
            }
            R.SetBlur(float(P.m_value52));
            if (!R.SetPoints(points.data(), count))
                continue;
            R.SetColors(inner, outer);
            R.SetOuterWidth(float(P.m_totalWidth));
            R.SetInnerWidth(float(P.m_width));
            // Without a total width the line is drawn as an outer band alone: width 4 and total 0
            // become outer 4 and inner 0, both in the inner colour. The outer width has to be
            // copied before the inner one is cleared. With both widths 0 there is nothing to draw.
            if (P.m_totalWidth == 0.0) {
                if (P.m_width == 0.0)
                    continue;
                R.SetOuterWidth(R.GetInnerWidth());
                R.SetInnerWidth(0.0f);
                R.SetColors(inner, inner);
            }
            TakeTextureCoordinates(R, texCoords, m_pMapTexture);
            buffer.AddPolyLineToBuffer(&R, z, false, &m_envelope, CMapTexture::TTextureType(P.m_value), m_pMapTexture);
            noteReach();
            continue;
        }

        // Twin form: two copies shifted diagonally, the first by the inner width and the
        // second by the outer width, times the spacing.
        if (P.m_width == 0.0)
            continue;
        // With width 2, total width 3 and spacing 2 the copies move by (-4, -4) and (6, 6). The
        // widths are cut to integers first, so a width of 0.8 does not shift the first copy.
        const int m = P.m_twinSpacing;
        const int iw = int(P.m_width), ow = int(P.m_totalWidth);
        PrimitiveDataPolyLine A(f), B(f);
        points.resize(count);
        twin.resize(count);
        for (uint32 k = 0; k < count; ++k) {
            points[k] = pz::Vec2<int>(vertices[k].x - iw * m, vertices[k].y - iw * m);
            twin[k] = pz::Vec2<int>(vertices[k].x + ow * m, vertices[k].y + ow * m);
        }
        if (!A.SetPoints(points.data(), count) || !B.SetPoints(twin.data(), count))
            continue;
        for (PrimitiveDataPolyLine* copy : {&A, &B}) {
            copy->SetBlur(float(P.m_value52));
            copy->SetColors(inner, outer);
        }
        A.SetOuterWidth(float(P.m_totalWidth));
        A.SetInnerWidth(float(P.m_width));
        // The second copy has the same width for both bands. It is not 0 here, so just the first
        // copy needs the substitution below.
        B.SetOuterWidth(float(P.m_width));
        B.SetInnerWidth(float(P.m_width));
        // Same substitution as in the single form, but the two colours are swapped rather than
        // both set to the inner one; the visible band still gets the inner colour.
        if (A.GetOutterWidth() == 0.0f && A.GetInnerWidth() != 0.0f) {
            A.SetOuterWidth(A.GetInnerWidth());
            A.SetInnerWidth(0.0f);
            A.SetColors(outer, inner);
        }
        TakeTextureCoordinates(A, texCoords, m_pMapTexture);
        TakeTextureCoordinates(B, texCoords, m_pMapTexture);
        buffer.AddPolyLineToBuffer(&A, z, false, &m_envelope, CMapTexture::TTextureType(3), nullptr);
        buffer.AddPolyLineToBuffer(&B, z, false, &m_envelope, CMapTexture::TTextureType(3), nullptr);
        noteReach();
    }
    T->DoneItemsAccess(h);
    // A buffer that was never set up got no lines: nothing to finish and no reach to report.
    if (buffer.IsSetup()) {
        buffer.EndSetup();
        // The translation moves every band.
        const pz::Vec2<float> t = buffer.GetTranslateValue();
        // The larger shift, rounded up, is added to the reach: a translation of (-2.5, 1) adds 3.
        reach += int64_t(std::ceil(std::max(std::fabs(t.x), std::fabs(t.y))));
        if (auto* stash = dynamic_cast<CStashPolyline*>(layer->m_pStash.get()))
            stash->NoteReach(reach, m_envelope);
    }
    return true;
}

// ---- The layer ----

CLayerPolyline::CLayerPolyline(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                               PrimitivesRenderer* primitives, MapOperations* operations,
                               const ILayerCustomization& customization, pz::vector<IStyleContainer*>* styles)
    : m_pCustomization(&customization)
{
    // Comes first because it supplies the members used below, m_pRenderer among them. The layer
    // keeps just the address of the customization, which must therefore outlive it.
    InitLayer(globe, renderer, viewState, primitives, operations, styles);
    auto stash = pz::make_shared<CStashPolyline>(globe, renderer, operations);
    const pz::shared_ptr<dp::CDataProvider> provider = customization.GetDataProvider();
    if (stash && provider)
        stash->SetDataProvider(provider);
    m_pStash = pz::shared_ptr<IGraphicStash>(stash);
    if (m_pRenderer)
        m_pRenderer->RegisterObserver(this);
}

CLayerPolyline::~CLayerPolyline()
{
    if (m_pRenderer)
        m_pRenderer->UnregisterObserver(this);
    DeletePatternTextures();
}

void CLayerPolyline::RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component,
                                     C3DCameraView* view, TRenderBufferData* data)
{
    (void)size;
    (void)data;
    // Each call also covers the edge neighbours, so all outer bands are down before the first
    // inner band. Drawing tile by tile instead would lay a neighbour's border over this tile's
    // inner bands.
    RenderOutersToTexture(component, view);
    RenderInnersToTexture(component, view);
}

void CLayerPolyline::RenderOutersToTexture(const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView*)
{
    RenderPass(component, 0);
}

void CLayerPolyline::RenderInnersToTexture(const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView*)
{
    RenderPass(component, 1);
}

void CLayerPolyline::UpdateLayerDataFromStyle()
{
    if (m_pStyles && !m_pStyles->empty() && (*m_pStyles)[0] && m_pCameraSpecific) {
        IStyleContainer* S = (*m_pStyles)[0];
        const int z = m_pCameraSpecific->GetMapZoomRange();
        const float f = m_pSphere ? m_pSphere->GetReferenceAltitudeFactor() : 1.0f;
        // Below the style's first zoom the update stops altogether: no entry is made and the
        // customization is not prepared.
        uint32 fromZoom = 0;
        S->GetUInt32Value(52, fromZoom);
        if (fromZoom > uint32(z))
            return;
        // Held while the pattern texture is made as well, because the same lock guards m_textures
        // against ContextReset.
        pz::ThreadSyncLock lock(m_lock);
        // Each zoom is worked out once. The entry then stands as it is, pattern included, until
        // CleanCachedLayerProperties or ContextReset empties the map.
        if (m_lineProperties.find(z) == m_lineProperties.end()) {
            TLineProperties& entry = m_lineProperties[z];
            CLayerUtils::GetLineProperties(S, entry, z);
            PrimitiveDataPolyLine::AdjustLineWidths(z, entry.m_width, entry.m_totalWidth, f, false,
                                                    entry.m_zoomScaledWidths != 0);
            const uint32 iconId = PatternIconId(S, z);
            // Both 0 and 0xFFFFFFFF mean that the style has no pattern icon.
            if (iconId != 0 && iconId != 0xFFFFFFFFu) {
                bool invalid = false;
                const int32 texture = PatternTexture(iconId, &invalid);
                // An icon that cannot be opened ends this update: the customization is not
                // prepared either.
                if (invalid)
                    return;
                if (texture != -1)
                    entry.m_textureId = texture;
            }
        }
    }
    if (m_pCustomization)
        m_pCustomization->PrepareRendering(m_pRenderer);
}

bool CLayerPolyline::GetLineProperties(int zoom, TLineProperties& out)
{
    // The properties are copied out under the lock, since Build asks for them on a worker thread
    // while an update may be changing the map. On false, out is left untouched.
    pz::ThreadSyncLock lock(m_lock);
    const auto found = m_lineProperties.find(zoom);
    if (found == m_lineProperties.end())
        return false;
    out = found->second;
    return true;
}

size_t CLayerPolyline::GetCachedLevelCount()
{
    pz::ThreadSyncLock lock(m_lock);
    return m_lineProperties.size();
}

// The pattern textures stay, so entries made afresh find their icons in m_textures without loading
// them again.
void CLayerPolyline::CleanCachedLayerProperties()
{
    pz::ThreadSyncLock lock(m_lock);
    m_lineProperties.clear();
}

void CLayerPolyline::ContextReset()
{
    // The textures died with the context, so their ids are dropped without being deleted. The line
    // properties have to go too, because they hold such ids.
    pz::ThreadSyncLock lock(m_lock);
    m_textures.clear();
    m_lineProperties.clear();
}

void CLayerPolyline::PrepareTileMatrix(const pz::Envelope<int>& source, const pz::Envelope<float>& window)
{
    CTileWindow::LoadLineMatrices(m_pRenderer, m_pMapOperations ? m_pMapOperations->GetMapTexture() : nullptr, source,
                                  window);
}

void CLayerPolyline::RenderPass(const pz::shared_ptr<IGraphicComponent>& component, int pass)
{
    if (!component || !m_pRenderer)
        return;
    IGraphicComponent& C = *component;
    uint32 x, y, L;
    if (!TTileIdOps64::UnbuildID64(C.m_tileId, x, y, L))
        return;
    // Both pushes are matched by the pops at the end; a return added in between would leave the
    // renderer's stacks unbalanced.
    m_pRenderer->PushMatrix(renderer::IRenderer::TMatrixType(0));
    m_pRenderer->PushMatrix(renderer::IRenderer::TMatrixType(1));

    // D is the component whose data gets drawn: C itself, or its parent while C has no tile. The
    // envelope has to come from D, as the vertices are relative to it, while the window comes from
    // C.
    IGraphicComponent* D = C.m_tile ? &C : (C.m_parent ? C.m_parent.get() : &C);
    PrepareTileMatrix(D->m_envelope, static_cast<CVBOPolyLine&>(C).m_textureWindow);
    C.Render(pass);
    // The level of the data really drawn, which is the parent's when C draws through it; the
    // neighbours are looked up with it.
    const uint32 dataLevel = LevelOf(D->m_tileId);

    if (m_pStash)
        ForEachEdgeNeighbour(*m_pStash, C, dataLevel, [&](IGraphicComponent& N) {
            // Each neighbour's vertices are relative to its own envelope, so it needs its own
            // matrix. The window places C's area relative to the neighbour, which brings in the
            // bands that cross the shared edge.
            PrepareTileMatrix(N.m_envelope, CTileWindow::OfNeighbour(C.m_envelope, N.m_envelope));
            N.Render(pass);
        });

    m_pRenderer->PopMatrix(renderer::IRenderer::TMatrixType(1));
    m_pRenderer->PopMatrix(renderer::IRenderer::TMatrixType(0));
}
