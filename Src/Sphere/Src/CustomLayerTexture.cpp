// The weather component: its data texture through the palette shader, the terrain height beside
// it, and for the pressure contours its own tile image and the mesh that puts it on the globe.
#include <Sphere/Layers/CustomLayerTexture.h>

#include <Renderer/IRenderer.h>
#include <Sphere/CSphere.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/Layers/ElevationData.h>
#include <Sphere/Layers/ElevationLayer.h>
#include <Sphere/Layers/PaletteShaders.h>
#include <Sphere/Layers/RasterLayer.h>
#include <Sphere/TileRender.h>

#include "BufferAttribute.h"

namespace {

using R = renderer::IRenderer;

// As a mesh's index buffer this means there is none, and the indices come from client memory.
constexpr uint32 kNone = 0xFFFFFFFF;

// Bytes from one vertex to the next: two position floats followed by four texture coordinate
// floats.
constexpr int32 kQuadStride = int32(6 * sizeof(float));

} // namespace

// Sets ordinary "over" blending: with a source alpha of 0.25 the result is a quarter source and
// three quarters destination. It leaves blending switched on, so the caller resets the flag after
// drawing.
void CustomTLayerTexture::BlendOver(renderer::IRenderer* renderer)
{
    renderer->SetFlag(R::EFlg_Blend);
    renderer->SetBlendOperation(R::EBlendOp_Add, R::EBlendOp_Add);
    renderer->SetBlendFactorMode(R::EBlend_SrcAlpha, R::EBlend_OneMinusSrcAlpha, R::EBlend_SrcAlpha,
                                 R::EBlend_OneMinusSrcAlpha);
}

// Draws four corners as a strip, forming triangles 0-1-2 and 1-2-3, so the caller must list them
// right then left, one edge after the other. The attributes point straight into the caller's
// array, which must stay alive until Draw returns. Both texture coordinate pairs travel in one
// four-float attribute.
void CustomTLayerTexture::DrawQuad(renderer::IRenderer* renderer, const float (&quad)[4][6], uint8 positionSlot,
                                   uint8 texCoordSlot)
{
    static const uint16 kIndices[4] = {0, 1, 2, 3};
    R::TMeshDesc mesh;
    mesh.Reset();
    mesh.primitive = R::EPrim_TriangleStrip;
    mesh.vertexCount = 4;
    mesh.indexCount = 4;
    mesh.indexBuffer = kNone;
    mesh.indices = kIndices;
    mesh.SetAttribute(positionSlot, sphere_mesh::ClientFloats(2, kQuadStride, &quad[0][0]));
    mesh.SetAttribute(texCoordSlot, sphere_mesh::ClientFloats(4, kQuadStride, &quad[0][2]));
    renderer->Draw(mesh);
}

CustomTLayerTexture::CustomTLayerTexture(renderer::IRenderer* renderer, const pz::Envelope<int>& envelope)
    : CRasterLayerTexture(renderer, envelope)
{
    if (m_pRenderer)
        m_pRenderer->RegisterObserver(this);
}

// Returns the borrowed tile image to the pool and deletes the mesh buffers, which are the tile's
// own. An id of -1 means nothing is held, and the ids are signed for that reason, hence the casts.
CustomTLayerTexture::~CustomTLayerTexture()
{
    if (m_pRenderer)
        m_pRenderer->UnregisterObserver(this);
    if (m_nTileFramebufferId != -1 && m_pFBOPoolMgr)
        m_pFBOPoolMgr->ReleaseFramebuffer(uint32(m_nTileTextureId), uint32(m_nTileFramebufferId));
    if (m_pRenderer) {
        if (m_nIndexBufferId != -1)
            m_pRenderer->DeleteBuffer(uint32(m_nIndexBufferId));
        if (m_nVertexBufferId != -1)
            m_pRenderer->DeleteBuffer(uint32(m_nVertexBufferId));
    }
}

void CustomTLayerTexture::ContextReset()
{
    // Handing the dead ids back would have the pool, or the renderer, delete or lend again ids
    // that the new context may already use for something else; the pool forgets its entries.
    Release(false);
    // These values also trigger the rebuild: the on-screen Render borrows an image when the
    // framebuffer id is -1, and CreateMesh builds again when the vertex buffer id is -1.
    m_nTileFramebufferId = -1;
    m_nTileTextureId = -1;
    m_nVertexBufferId = -1;
    m_nIndexBufferId = -1;
    m_nIndexCount = 0;
    m_nMeshGridSize = 0;
}

// Draws the tile's data as a quad over the whole current viewport, using the shader the caller has
// made active. RenderToTexture calls it with pass 0, and the on-screen overload with pass 1 to
// fill the tile image. It overwrites the view and projection matrices without restoring them.
void CustomTLayerTexture::Render(int pass)
{
    uint32 texture = m_nTextureId;
    // A parent's texture takes precedence over the tile's own, so m_texCoords must then address
    // this tile's part of the parent's image.
    if (m_parent)
        texture = static_cast<CRasterLayerTexture*>(m_parent.get())->m_nTextureId;
    if (texture == kINVALID_ID)
        return;
    // Goes to the unit the caller selected, so it has to come before the switch to unit 4 for the
    // height below.
    m_pRenderer->SetActiveTexture(texture);
    // For a tile with its own image this sets the flag again after the on-screen overload has
    // cleared it. The image is therefore repainted on the next draw too, picking up the step
    // factor in force by then.
    if (m_nTileFramebufferId != -1)
        m_bRedraw = true;

    // The terrain height under the tile: its own height texture, else its parent's.
    float s0 = 0, t0 = 0, s1 = 0, t1 = 0;
    auto* layer = dynamic_cast<CLayerCustom*>(m_pLayer);
    if (layer && layer->m_pElevationLayer && layer->m_pElevationLayer->m_pStash) {
        pz::shared_ptr<IGraphicComponent> found;
        layer->m_pElevationLayer->m_pStash->GetComponentS(found, m_tileId, true);
        if (auto* elevation = dynamic_cast<CElevationData*>(found.get())) {
            auto* parent = dynamic_cast<CElevationData*>(elevation->m_parent.get());
            uint32 height = elevation->GetHeightTexture();
            if (height == CElevationData::kNoObject && parent)
                height = parent->GetHeightTexture();
            if (height != CElevationData::kNoObject) {
                m_pRenderer->SetActiveTextureUnit(4);
                m_pRenderer->SetActiveTexture(height);
                const pz::Envelope<float> rect = elevation->ComputeTextureCoordsForScalarTexture();
                s0 = rect.left;
                t0 = rect.top;
                s1 = rect.right;
                t1 = rect.bottom;
            } else {
                m_bRedraw = true; // the height arrives later: draw again then
            }
        }
    }

    // Pass 0 sets its own blending. Pass 1 draws with whatever blend state its caller left.
    if (pass == 0)
        BlendOver(m_pRenderer);
    m_pRenderer->LoadMatrix(R::EMatrix_View, pz::Mat4<float>::Ident());
    m_pRenderer->LoadMatrix(R::EMatrix_Projection, pz::Mat4<float>::Ident());
    const pz::Envelope<float>& r = m_texCoords;
    // The height rows run opposite to the quad's, hence 1 - t: a rectangle with t0 = 0.25 and t1 =
    // 0.5 gives 0.75 at the top corners and 0.5 at the bottom ones. The data coordinates are used
    // as they are.
    const float quad[4][6] = {{1, -1, r.right, r.bottom, s1, 1 - t1},
                              {-1, -1, r.left, r.bottom, s0, 1 - t1},
                              {1, 1, r.right, r.top, s1, 1 - t0},
                              {-1, 1, r.left, r.top, s0, 1 - t0}};
    // Slots used when the layer is not a CLayerCustom or has no shader.
    uint8 position = 0, texCoord = 1;
    if (auto* owner = dynamic_cast<CLayerCustom*>(m_pLayer))
        if (GenericShaderWithPalletAndAlpha* shader = owner->m_pShader) {
            position = shader->GetPositionAttribute();
            texCoord = shader->GetTexCoordAttribute();
        }
    DrawQuad(m_pRenderer, quad, position, texCoord);
    m_pRenderer->ResetFlag(R::EFlg_Blend);
}

// Works in two stages: if needed, it paints the data through the palette shader into the tile's
// own image, then draws that image on the globe mesh into the framebuffer the caller had bound.
// CreateMesh must have run before, since the second stage uses its buffers and origin.
void CustomTLayerTexture::Render(GenericShaderWithPalletAndAlpha* shader, C3DCameraView* view, int paletteTexture)
{
    if (!shader || !view)
        return;
    m_pRenderer->EnableShaderAutoselect();
    m_pRenderer->SetFlag(R::EFlg_Textured);
    m_pRenderer->SetColor(renderer::TColor(0xFFFFFFFFu));
    bool draw = m_bRedraw;
    if (m_nTileFramebufferId == -1 && m_pFBOPoolMgr) {
        const NCFBOPoolMgr::TFBOItem item = m_pFBOPoolMgr->GetFramebuffer(
            pz::Vec2<int>(kTileImageSize, kTileImageSize), R::EClr_RGBA32_8_8_8_8, R::EFilter_Linear);
        m_nTileTextureId = int(item.textureId);
        m_nTileFramebufferId = int(item.framebufferId);
        m_pRenderer->ResetActiveTexture(R::ETex_2D);
        // A newly borrowed image holds nothing of this tile, so it is painted whatever m_bRedraw
        // says.
        draw = true;
    }
    if (m_nTileFramebufferId == -1)
        return;
    if (draw) {
        // Cleared before Render(1), not after, because that call may set it again to ask for
        // another repaint, and clearing later would lose the request.
        m_bRedraw = false;
        m_pRenderer->PushMatrix(R::EMatrix_View);
        m_pRenderer->PushMatrix(R::EMatrix_Projection);
        const uint32 previous = m_pRenderer->GetActiveFramebuffer();
        int32 vx = 0, vy = 0, vw = 0, vh = 0;
        m_pRenderer->GetViewport(vx, vy, vw, vh);
        m_pRenderer->SetActiveFramebuffer(uint32(m_nTileFramebufferId));
        m_pRenderer->ResetFlag(R::EFlg_CullFace);
        m_pRenderer->SetColorMask(15);
        // Makes the quad fill the tile image exactly. The caller's viewport was saved above and
        // returns with its framebuffer.
        m_pRenderer->SetViewport(0, 0, kTileImageSize, kTileImageSize);
        // Band values, not colours: no data is zero, opaque, for the palette pass blends over it.
        // The clear colour found is anyone's (the view's background, a tile's, a pool clear's).
        m_pRenderer->SetClearColor(renderer::TColor(0, 0, 0, 255));
        m_pRenderer->ClearBuffers();
        m_pRenderer->SetActiveTextureUnit(3);
        m_pRenderer->SetActiveTexture(uint32(paletteTexture));
        // Unit 1 is selected after the palette's unit 3 so that Render(1) binds the data texture
        // here and leaves the palette in place.
        m_pRenderer->SetActiveTextureUnit(1);
        shader->SetShaderActive(m_pRenderer);
        Render(1);
        m_pRenderer->SetActiveFramebuffer(previous);
        m_pRenderer->SetViewport(vx, vy, vw, vh);
        m_pRenderer->PopMatrix(R::EMatrix_View);
        m_pRenderer->PopMatrix(R::EMatrix_Projection);
    }

    m_pRenderer->PushMatrix(R::EMatrix_View);
    // The mesh was built around m_meshOrigin, so the view matrix must be taken relative to that
    // same point, or the tile would land elsewhere. Keeping vertices relative to a nearby origin
    // also preserves float precision.
    m_pRenderer->LoadMatrix(R::EMatrix_View, CTileRender::ModelViewRelativeTo(view, m_meshOrigin));
    m_pRenderer->SetActiveTextureUnit(0);
    m_pRenderer->SetActiveTexture(uint32(m_nTileTextureId));
    m_pRenderer->EnableShaderAutoselect();
    BlendOver(m_pRenderer);
    DrawTileMesh(m_nVertexBufferId, m_nIndexBufferId, m_nIndexCount);
    m_pRenderer->EnableShaderAutoselect();
    m_pRenderer->PopMatrix(R::EMatrix_View);
    m_pRenderer->ResetFlag(R::EFlg_Blend);
}

// Builds the globe mesh once, and again after ContextReset has dropped the buffers. The altitude
// therefore counts only on the call that builds. The sphere used is the member, not the parameter.
void CustomTLayerTexture::CreateMesh(int, CSphere*, int altitude)
{
    if (m_nVertexBufferId != -1 || !m_pSphere || !m_pRenderer)
        return;
    const pz::Envelope<int>& e = m_envelope;
    // Integer halves may fall just off the true middle, for example 10 and 21 give 15. That does
    // no harm, as the point is only the reference shared by the mesh and the view matrix.
    const pz::Vec2<int> centre((e.left + e.right) / 2, (e.top + e.bottom) / 2);
    m_meshOrigin = m_pSphere->TransformShiftedToCartesian(centre);
    if (MakeTileMesh(m_pSphere, kMeshGridSize, altitude, &m_meshOrigin, m_nVertexBufferId, m_nIndexBufferId,
                     m_nIndexCount))
        m_nMeshGridSize = kMeshGridSize;
}
