// The elevation component's GL objects: taken from the pool, given back on release, forgotten
// with a lost context.
#include <Sphere/Layers/ElevationData.h>

#include <Renderer/IRenderer.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/Layers/RasterLayerTexture.h>

CElevationData::CElevationData(renderer::IRenderer* renderer, const pz::Envelope<int>& envelope)
    : IElevationComponent(renderer, envelope)
{
    if (m_pRenderer)
        m_pRenderer->RegisterObserver(this);
}

CElevationData::~CElevationData()
{
    if (m_pRenderer)
        m_pRenderer->UnregisterObserver(this);
}

void CElevationData::Release(bool releaseGpu)
{
    CRasterLayerTexture::ReleasePoolTexture(m_pFBOPoolMgr, m_heightTextureId, releaseGpu);
    // The framebuffer goes back whatever the flag says: the pool would never hand it out again.
    if (m_framebufferId != kNoObject && m_pFBOPoolMgr)
        m_pFBOPoolMgr->ReleaseFramebuffer(m_framebufferTextureId, m_framebufferId);
    m_framebufferId = kNoObject;
    m_framebufferTextureId = kNoObject;
    m_bBuffersRequested = false;
}

pz::shared_ptr<int[]> CElevationData::GetElevationGrid(int& division)
{
    WaitSessionGPU();
    division = m_division;
    return m_grid;
}

void CElevationData::ContextReset()
{
    m_heightTextureId = kNoObject;
    m_framebufferId = kNoObject;
    m_framebufferTextureId = kNoObject;
}
