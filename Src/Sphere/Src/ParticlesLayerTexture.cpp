// The wind tile: its 256 x 256 copy of the wind image and the mesh that draws it over the globe.
#include <Sphere/Layers/ParticlesLayerTexture.h>

#include <Platform/Utils/System.h>
#include <Renderer/IRenderer.h>
#include <Sphere/FBOPoolMgr.h>

#include "BufferAttribute.h"

namespace {

using R = renderer::IRenderer;

} // namespace

ParticlesTLayerTexture::~ParticlesTLayerTexture()
{
    // The mesh buffers belong to this tile and are deleted through the renderer, while the copy is
    // borrowed and goes back to the pool.
    if (m_pRenderer) {
        if (m_nIndexBufferId != -1)
            m_pRenderer->DeleteBuffer(uint32(m_nIndexBufferId));
        if (m_nVertexBufferId != -1)
            m_pRenderer->DeleteBuffer(uint32(m_nVertexBufferId));
    }
    if (m_nCopyFramebufferId != -1 && m_pFBOPoolMgr)
        m_pFBOPoolMgr->ReleaseFramebuffer(uint32(m_nCopyTextureId), uint32(m_nCopyFramebufferId));
}

uint32 ParticlesTLayerTexture::SourceTexture() const
{
    // A parent takes precedence even when it has no texture yet; the result is then its invalid id
    // and not this tile's own. The cast relies on the parent being a CRasterLayerTexture.
    if (m_parent)
        return static_cast<const CRasterLayerTexture*>(m_parent.get())->m_nTextureId;
    return m_nTextureId;
}

void ParticlesTLayerTexture::CreateMesh(int, CSphere* sphere, int height)
{
    // The mesh is built once, so a different height in a later call has no effect.
    if (m_nVertexBufferId != -1)
        return;
    if (MakeTileMesh(sphere, kMeshGridSize, height, nullptr, m_nVertexBufferId, m_nIndexBufferId, m_nIndexCount))
        m_nMeshGridSize = kMeshGridSize;
}

void ParticlesTLayerTexture::DrawCopy(uint32 source)
{
    R* r = m_pRenderer;
    r->PushMatrix(R::EMatrix_View);
    r->PushMatrix(R::EMatrix_Projection);
    // The caller's target, the wind image when called from RenderOnScreen, has to be active again
    // before Render draws the mesh.
    const uint32 previous = r->GetActiveFramebuffer();
    int32 vx = 0, vy = 0, vw = 0, vh = 0;
    r->GetViewport(vx, vy, vw, vh);
    r->SetActiveFramebuffer(uint32(m_nCopyFramebufferId));
    // With culling and the depth test off, neither the winding of the quad nor old depth values
    // can reject it.
    r->ResetFlag(R::EFlg_CullFace);
    r->SetColorMask(15);
    r->SetViewport(0, 0, kCopySize, kCopySize);
    r->ResetFlag(R::EFlg_DepthTest);
    r->ClearBuffers();
    r->SetActiveTextureUnit(0);
    // The call names the base class on purpose: a virtual call would land in Render(int) below,
    // which would start DrawCopy again without end, as m_nCopySourceId is set only afterwards.
    CRasterLayerTexture::Render(0);
    r->SetActiveTextureUnit(0);
    r->SetActiveFramebuffer(previous);
    r->SetViewport(0, 0, vw, vh);
    r->PopMatrix(R::EMatrix_View);
    r->PopMatrix(R::EMatrix_Projection);
    m_nCopySourceId = source;
}

void ParticlesTLayerTexture::Render(int mode)
{
    if (mode == 2 || !m_pRenderer)
        return;
    R* r = m_pRenderer;
    r->SetActiveTextureUnit(0);
    const uint32 source = SourceTexture();
    if (source == kINVALID_ID)
        return;
    r->SetActiveTexture(source);
    r->EnableShaderAutoselect();
    if (m_nCopyFramebufferId == -1 && m_pFBOPoolMgr) {
        const NCFBOPoolMgr::TFBOItem item = m_pFBOPoolMgr->GetFramebuffer(pz::Vec2<int>(kCopySize, kCopySize),
                                                                          R::EClr_RGBA32_8_8_8_8, R::EFilter_Nearest);
        m_nCopyFramebufferId = int(item.framebufferId);
        m_nCopyTextureId = int(item.textureId);
        // A framebuffer fresh from the pool holds nothing of this tile, so the invalid id forces a
        // copy.
        m_nCopySourceId = kINVALID_ID;
    }
    if (m_nCopyFramebufferId == -1)
        return;
    // A copy made from the parent's texture (or an older field) would otherwise stay for ever.
    if (m_nCopySourceId != source)
        DrawCopy(source);
    r->SetActiveTextureUnit(0);
    r->SetActiveTexture(uint32(m_nCopyTextureId));
    // Without a mesh nothing is drawn, but the copy is already up to date for a later call.
    if (m_nVertexBufferId != -1 && m_nIndexBufferId != -1)
        DrawTileMesh(m_nVertexBufferId, m_nIndexBufferId, m_nIndexCount);
    r->SetActiveTextureUnit(0);
    r->ResetActiveTexture(R::ETex_2D);
}

void ParticlesTLayerTexture::Render(pz::Vec2<float>, pz::Vec2<float>)
{
    if (!m_pRenderer)
        return;
    if (m_parent && SourceTexture() == kINVALID_ID)
        pz::System::Assert(false, "pParent->m_nTextureId != -1", PZ_FUNC_NAME, __FILE__, __LINE__);
    const uint32 source = SourceTexture(); // may have become valid meanwhile
    if (source == kINVALID_ID)
        return;
    m_pRenderer->SetActiveTexture(source);
    const pz::Envelope<int>& e = m_envelope;
    const pz::Envelope<float>& t = m_texCoords;
    const float l = float(e.left), tp = float(e.top), rt = float(e.right), b = float(e.bottom);
    // The vertical texture coordinate is flipped: the top edge takes t.bottom and the bottom edge
    // t.top. The corners are already in strip order, so the indices just count up.
    const float quad[16] = {rt, tp, t.right, t.bottom, l, tp, t.left, t.bottom,
                            rt, b,  t.right, t.top,    l, b,  t.left, t.top};
    static const uint16 kIndices[4] = {0, 1, 2, 3};
    R::TMeshDesc mesh;
    mesh.Reset();
    mesh.primitive = R::EPrim_TriangleStrip;
    mesh.vertexCount = 4;
    mesh.indexCount = 4;
    mesh.indexBuffer = kINVALID_ID;
    mesh.indices = kIndices;
    // The attributes point into a local array, so the draw has to happen before this method
    // returns.
    mesh.SetAttribute(0, sphere_mesh::ClientFloats(2, int32(4 * sizeof(float)), quad));
    mesh.SetAttribute(1, sphere_mesh::ClientFloats(2, int32(4 * sizeof(float)), quad + 2));
    m_pRenderer->Draw(mesh);
}
