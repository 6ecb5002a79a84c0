// The renderer core's life: set-up, the frame, a context reset, and the listeners, which reach
// the GPU object manager and the shader manager that the core owns; and the atlases it makes.
#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>
#include <Renderer/Renderer.h>
#include <Renderer/ShaderManager.h>
#include <Renderer/TextureAtlas.h>
#include <Renderer/TextureManager.h>

#include <utility>

#define QOR_CORE_LOG(level, ...) pz::LogHelper(pz::Log::level, __FILE__, __LINE__, "Renderer").LogA_(__VA_ARGS__)

namespace renderer {

// The back end's destructor has released the GL objects while the managers still existed.
// Queued operations are destroyed without being run.
CRenderer::~CRenderer()
{
    delete m_pMainBatcher;
    m_pMainBatcher = nullptr;
    delete m_pTextureMgr;
    m_pTextureMgr = nullptr;
    delete m_pShaderMgr;
    m_pShaderMgr = nullptr;
    for (TDrawCallBatch& batch : m_drawCallBatches)
        delete batch.m_batcher;
    m_RenderThreadCheck = pz::function<bool>();
    m_operations.clear();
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

// What the main batcher still holds is drawn; each new peak of registered GPU memory is logged
// once.
void CRenderer::EndFrame()
{
    FlushDrawCallBatcher();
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

// A listener whose registration found no manager still unregisters, typically from its destructor.
void CRenderer::UnregisterObserver(IRenderingListener* listener)
{
    if (m_pTextureMgr != nullptr)
        m_pTextureMgr->UnregisterObserver(listener);
}

void CRenderer::SetActiveTexture(uint32 texture)
{
    if (m_pTextureMgr != nullptr)
        m_pTextureMgr->SetActiveTexture(texture);
}

void CRenderer::ResetActiveTexture(TTextureType type)
{
    if (m_pTextureMgr != nullptr)
        m_pTextureMgr->ResetActiveTexture(type);
}

uint32 CRenderer::GetActiveTexture(TTextureType type) const
{
    return m_pTextureMgr != nullptr ? m_pTextureMgr->GetActiveTexture(type) : 0xFFFFFFFF;
}

bool CRenderer::DeleteTexture(uint32 texture) { return m_pTextureMgr != nullptr && m_pTextureMgr->DeleteTexture(texture); }

bool CRenderer::DeleteFramebuffer(uint32 id) { return m_pTextureMgr != nullptr && m_pTextureMgr->DeleteFramebuffer(id); }

void CRenderer::SetActiveFramebuffer(uint32 id)
{
    if (m_pTextureMgr != nullptr)
        m_pTextureMgr->SetActiveFramebuffer(id);
}

void CRenderer::SetDefaultFramebuffer()
{
    if (m_pTextureMgr != nullptr)
        m_pTextureMgr->SetDefaultFramebuffer();
}

uint32 CRenderer::GetActiveFramebuffer() const
{
    return m_pTextureMgr != nullptr ? m_pTextureMgr->GetActiveFramebuffer() : 0xFFFFFFFF;
}

bool CRenderer::DeleteBuffer(uint32 id) { return m_pTextureMgr != nullptr && m_pTextureMgr->DeleteBufferObject(id); }

void CRenderer::UpdateBuffer(uint32 id, const void* data, uint32 offset, uint32 size)
{
    if (m_pTextureMgr != nullptr)
        m_pTextureMgr->UpdateBuffer(id, data, offset, size);
}

uint64 CRenderer::GetCurrentTextureMemSize() const { return GetCurMemoryUsed(); }

uint64 CRenderer::GetMaxTextureMemSize() const { return GetMaxMemoryUsed(); }

void CRenderer::SetActiveVertexBuffer(uint32 id)
{
    if (m_pTextureMgr != nullptr)
        m_pTextureMgr->SetActiveVertexBuffer(id);
}

void CRenderer::SetActiveIndexBuffer(uint32 id)
{
    if (m_pTextureMgr != nullptr)
        m_pTextureMgr->SetActiveIndexBuffer(id);
}

void CRenderer::ResetVertexBufferRendering()
{
    if (m_pTextureMgr != nullptr)
        m_pTextureMgr->ResetActiveVertexBuffer();
}

void CRenderer::ResetIndexBufferRendering()
{
    if (m_pTextureMgr != nullptr)
        m_pTextureMgr->ResetActiveIndexBuffer();
}

uint64 CRenderer::GetCurMemoryUsed() const { return m_pTextureMgr != nullptr ? m_pTextureMgr->GetCurMemoryUsed() : 0; }

uint64 CRenderer::GetMaxMemoryUsed() const { return m_pTextureMgr != nullptr ? m_pTextureMgr->GetMaxMemoryUsed() : 0; }

bool CRenderer::NotifyDraw(uint32 attributeMask)
{
    return m_pShaderMgr != nullptr && m_pShaderMgr->NotifyDraw(attributeMask);
}

bool CRenderer::Produce(ITextureAtlas*& atlas)
{
    atlas = new CTextureAtlas(this);
    return atlas != nullptr;
}

} // namespace renderer
