/*
 * Turns each tile's polygon items into one vertex buffer, uploads it and draws it, either from the
 * tile's own data or from an attached fallback component. BuildBuffer fills the client-side
 * buffer, UploadBuffer moves it to the GPU and sets the texture window, and Render needs both done
 * on the component it draws from. Release drops the buffer, after which BuildBuffer can run again.
 * The layer's constructor connects a stash of these components to the customization's data
 * provider.
 */
#include <Sphere/Layers/PolygonLayer.h>

#include "PolygonComponent.h"

#include <DataProvider/PolygonDataProvider.h>
#include <Platform/Utils/System.h>
#include <Renderer/IRenderer.h>
#include <Sphere/Layers/LayerProperties.h>
#include <Sphere/Layers/LayerUtils.h>
#include <Sphere/Layers/PrimitiveData.h>
#include <Sphere/Layers/PrimitiveStyleRenderer.h>
#include <Sphere/Layers/TileWindow.h>
#include <Sphere/SphereViewState.h>

#include <cmath>
#include <cstdlib>

using CPolylineTile = dp::CPolylineDataProvider::CPolylineTile;
using CPolygon = dp::CPolygonDataProvider::CPolygonTile::CPolygon;

// ---- The component ----

CVBOPolygon::CVBOPolygon(renderer::IRenderer* renderer, const pz::Envelope<int>& tileEnvelope)
    : IGraphicComponent(renderer, tileEnvelope)
{
    if (m_pRenderer)
        m_pRenderer->RegisterObserver(this);
}

CVBOPolygon::~CVBOPolygon()
{
    if (m_pRenderer)
        m_pRenderer->UnregisterObserver(this);
    // Runs after unregistering, so no context reset can arrive through the renderer's listeners
    // while the buffer is torn down.
    Release(true);
}

bool CVBOPolygon::BuildBuffer()
{
    // An existing buffer counts as built even if it is empty, because it is created before the
    // items are read.
    if (!m_tile || m_pBuffer)
        return false;
    auto* layer = static_cast<CLayerPolygon*>(m_pLayer);
    const int z = layer && layer->m_pCameraSpecific ? layer->m_pCameraSpecific->GetMapZoomRange() : 0;
    m_pBuffer = pz::make_shared<PrimitiveBufferPolygon>();
    PrimitiveBufferPolygon& buffer = *m_pBuffer;

    dp::ITile* tile = m_tile.get();
    // A combo tile is first narrowed to its polygon part; if the result is no polyline tile, the
    // cast below gives null and the buffer stays empty.
    if (tile->IsCombo())
        tile = static_cast<dp::IComboTile*>(tile)->ToPolygonTile();
    auto* items = dynamic_cast<CPolylineTile*>(tile);
    if (!items || !layer)
        return true;
    const ILayerCustomization* customization = layer->GetCustomization();
    // Opens an access that DoneItemsAccess must close with the same value, so the loop below skips
    // items with continue and never returns.
    const uint32 access = items->PrepareItemsAccess(layer->m_pCameraSpecific, customization, layer);

    TPolygonProperties P;
    const pz::vector<IStyleContainer*>* styles = layer->GetStyles();
    // Only the first style counts. The customization comes afterwards, so its values win over the
    // style's.
    if (styles && !styles->empty())
        CLayerUtils::GetPolygonProperties(styles->front(), P, z);
    if (customization)
        customization->UpdateProperties(unsigned(z), P);

    const uint32 count = items->GetItemsCount(access);
    for (uint32 i = 0; i < count; ++i) {
        CPolylineTile::CPolyline* item = items->GetItemAt(i, access);
        if (!item)
            continue;
        // A fresh copy per item keeps one item's overrides from reaching the next.
        TPolygonProperties Q = P;
        if (customization)
            customization->UpdateProperties(*item, unsigned(z), Q);
        PrimitiveDataPolygon d(EPrimitivePolygon);
        // The first item decides the buffer's texture.
        if (!buffer.IsSetup()) {
            // Set-up waits for the first non-null item. A tile without one leaves the buffer not
            // set up, and UploadBuffer then returns false.
            buffer.Setup(-1, -1, nullptr);
            buffer.SetMapTexture(m_pMapTexture);
            buffer.SetRect(m_envelope);
            if (Q.m_textureId != -1)
                buffer.SetTextureID(unsigned(Q.m_textureId));
        }
        const auto* polygon = dynamic_cast<const CPolygon*>(item);
        if (polygon && polygon->GetIndexesCount() && polygon->GetIndexes())
            d.SetIndices(polygon->GetIndexes(), polygon->GetIndexesCount());
        d.SetPoints(item->GetVertices(), item->GetVerticesCount());
        // The opacity loses its fraction and becomes the top byte, replacing that of the colour:
        // 127.9 with 0xFF336699 gives 0x7F336699.
        d.SetInnerColor((uint32(int32(std::trunc(Q.m_fillOpacity))) << 24) | (Q.m_fillColor & 0xFFFFFFu));
        buffer.AddPolygonToBuffer(&d, m_pMapTexture, &m_envelope, pz::Vec2<int>(0, 0), false);
    }
    items->DoneItemsAccess(access);
    return true;
}

bool CVBOPolygon::UploadBuffer()
{
    if (m_tile) {
        const bool loaded = m_pBuffer && m_pBuffer->IsSetup() && m_pBuffer->LoadBufferToGPU(m_pRenderer);
        m_textureWindow = pz::Envelope<float>(0.0f, 0.0f, 1.0f, 1.0f, false);
        return loaded;
    }
    // Only the window: the fallback's buffer is on the GPU already.
    CTileWindow::OfFallback(*this, m_textureWindow);
    return false;
}

void CVBOPolygon::Release(bool releaseGpu)
{
    if (m_pBuffer && m_pBuffer->IsSetup())
        m_pBuffer->Release(m_pRenderer, releaseGpu);
    // Drops only this reference; a draw that holds its own copy keeps the object alive until it
    // ends.
    m_pBuffer = pz::shared_ptr<PrimitiveBufferPolygon>();
    m_bBuffersRequested = false;
}

void CVBOPolygon::Render(int pass)
{
    (void)pass;
    if (!m_pRenderer || !m_pLayer || !m_pLayer->m_pPrimitivesRenderer)
        return;
    if (!CTileWindow::BeginDraw(m_pRenderer, *this, m_textureWindow))
        return;
    const CVBOPolygon* source = this;
    if (m_parent)
        source = static_cast<const CVBOPolygon*>(m_parent.get());
    // A copy: a release on another path must not pull the buffer from under the draw.
    const pz::shared_ptr<PrimitiveBufferPolygon> buffer = source->m_pBuffer;
    if (!buffer || buffer->m_nVertexBuffer == PrimitiveBuffer::kNoBuffer)
        return;
    // A fallback's buffer also serves its own tile, so window and rectangle are set again before
    // each draw.
    buffer->SetTexCoordinate(m_textureWindow);
    buffer->SetRect(m_envelope);
    PrimitivesRenderer* primitives = m_pLayer->m_pPrimitivesRenderer;
    if (auto* fills = static_cast<PrimitivePolygonRenderer*>(primitives->GetSpecificPrimitiveRenderer(2)))
        fills->SetTextureID(int(buffer->GetTextureID()));
    primitives->RenderBuffer(buffer.get());
}

void CStashPolygon::Preprocess(pz::shared_ptr<IGraphicComponent>& component)
{
    // BuildBuffer hands this pointer to the buffer, so it has to be set before the build. The cast
    // relies on this stash holding CVBOPolygon components.
    if (component && m_pMapOperations)
        static_cast<CVBOPolygon&>(*component).m_pMapTexture = m_pMapOperations->GetMapTexture();
}

// ---- The layer ----

CLayerPolygon::CLayerPolygon(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                             PrimitivesRenderer* primitives, MapOperations* operations,
                             const ILayerCustomization& customization, pz::vector<IStyleContainer*>* styles)
    : m_pCustomization(&customization)
{
    InitLayer(globe, renderer, viewState, primitives, operations, styles);
    auto stash = pz::make_shared<CStashPolygon>(globe, renderer, operations);
    // The layer keeps the customization's address, not a copy, so the customization must outlive
    // the layer.
    stash->SetDataProvider(customization.GetDataProvider());
    m_pStash = pz::shared_ptr<IGraphicStash>(stash);
}

void CLayerPolygon::RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                                    TRenderBufferData* data)
{
    (void)size;
    (void)view;
    (void)data;
    if (component)
        component->Render(0);
}

void CLayerPolygon::UpdateLayerDataFromStyle()
{
    if (m_pCustomization)
        m_pCustomization->PrepareRendering(m_pRenderer);
}
