// The renderer core's life: set-up, the frame, a context reset, and the listeners, which reach
// the GPU object manager and the shader manager that the core owns.
#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>
#include <Renderer/Renderer.h>
#include <Renderer/ShaderManager.h>
#include <Renderer/TextureManager.h>

#include <utility>

#define QOR_CORE_LOG(level, ...) pz::LogHelper(pz::Log::level, __FILE__, __LINE__, "Renderer").LogA_(__VA_ARGS__)

namespace renderer {

// The back end's destructor has released the GL objects while the managers still existed.
CRenderer::~CRenderer()
{
    delete m_pTextureMgr;
    m_pTextureMgr = nullptr;
    delete m_pShaderMgr;
    m_pShaderMgr = nullptr;
}

bool CRenderer::Init(pz::function<bool> isRenderThread)
{
    m_RenderThreadCheck = std::move(isRenderThread);
    if (m_pShaderMgr == nullptr) {
        m_pShaderMgr = new CShaderManager(this);
        if (m_pShaderMgr == nullptr) {
            pz::System::SetLastError_(pz::Exception::eResultCode, 0, __LINE__, __FILE__, nullptr);
            return false;
        }
    }
    if (m_pTextureMgr == nullptr) {
        m_pTextureMgr = new CGPUObjectManager(this);
        if (m_pTextureMgr == nullptr) {
            pz::System::SetLastError_(pz::Exception::eResultCode, 0, __LINE__, __FILE__, nullptr);
            return false;
        }
    }
    SetDefaultEnvironment();
    QOR_CORE_LOG(eDebug, "<%s> HW initialization ... done!", PZ_FUNC_NAME);
    return true;
}

// The host may have changed GL state between frames, so every block is forced into GL once.
void CRenderer::BeginFrame(bool clear)
{
    if (m_pTextureMgr != nullptr)
        m_pTextureMgr->DeleteRegisteredObjects();
    if (m_pShaderMgr != nullptr) {
        m_pShaderMgr->DisableVertexAttributes();
        m_pShaderMgr->ResetActiveProgram();
    }
    UpdateRasterizerState(true);
    UpdateDepthStencilState(true);
    UpdateBlendState(true);
    UpdateClearState(true);
    if (m_pTextureMgr != nullptr)
        m_pTextureMgr->UpdateAllTextureUnits(true);
    if (clear)
        ClearBuffers();
}

// Each new peak of registered GPU memory is logged once.
void CRenderer::EndFrame()
{
    if (m_pTextureMgr != nullptr && m_pTextureMgr->GetMaxMemoryUsed() > m_reportedMemoryPeak) {
        m_reportedMemoryPeak = m_pTextureMgr->GetMaxMemoryUsed();
        m_pTextureMgr->PrintPeakMemoryUse();
    }
}

// Off the render thread GL objects cannot be deleted; forgetting them needs no GL call.
void CRenderer::ResetContext(bool deleteGLObjects)
{
    if (!IsRenderThread() && deleteGLObjects)
        return;
    if (m_pTextureMgr != nullptr) {
        m_pTextureMgr->NotifyObservers();
        m_pTextureMgr->CleanAllObjects(deleteGLObjects);
        if (deleteGLObjects)
            m_pTextureMgr->DeleteRegisteredObjects();
        else
            m_pTextureMgr->ClearDeletionLists();
    }
    if (m_pShaderMgr != nullptr)
        m_pShaderMgr->UnloadAllPrograms(deleteGLObjects);
}

// Listeners may register before Init, so the manager is made here when it is missing.
void CRenderer::RegisterObserver(IRenderingListener* listener)
{
    if (m_pTextureMgr == nullptr)
        m_pTextureMgr = new CGPUObjectManager(this);
    if (m_pTextureMgr == nullptr) {
        QOR_CORE_LOG(eError, "<%s> RegisterObserver failed m_pTextureMgr == NULL!", PZ_FUNC_NAME);
        return;
    }
    m_pTextureMgr->RegisterObserver(listener);
}

void CRenderer::UnregisterObserver(IRenderingListener* listener) { m_pTextureMgr->UnregisterObserver(listener); }

} // namespace renderer
