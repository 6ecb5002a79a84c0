#pragma once
// renderer::CRenderer: the core of the renderer, which keeps the requested and applied state,
// the matrix stacks and the batches, and reaches GL only through the back-end operations
// declared here. The core's own operations are completed with the state core.
#include <Renderer/IRenderer.h>
#include <Renderer/IShaderListener.h>
#include <Renderer/RenderingListener.h>

namespace renderer {

class CRenderer : public IRenderer, public IShaderListener, public IFlushListener {
public:
    // The back end, in this order; only the renderer's own classes (the GPU object manager, the
    // shader manager, the batchers, the thick-line renderer) call them.

    // Reads the GL limits.
    virtual void SetDefaultEnvironment() = 0;
    // 0xFFFFFFFF binds no texture.
    virtual void BindTexture(TTextureType type, uint32 id) = 0;
    virtual bool ReleaseTexture(uint32 id) = 0;
    // A new texture bound on the active unit, filtering and wrapping set; its name.
    virtual uint32 CreateTexture(const TTextureParam& param) = 0;
    // Uploads one level-0 image of the bound texture.
    virtual bool LoadTextureLayer(const TTextureParam& param, uint32 layer, const void* pixels) = 0;
    virtual void SetTextureWrapping(const TTextureParam& param) = 0;
    virtual void SetTextureFiltering(const TTextureParam& param) = 0;
    // A batcher is about to flush because an incompatible polygon arrived.
    void PreFlush(CDrawCallBatcher* batcher) override;
    // The back end deletes or forgets its own GL objects; the core holds none.
    virtual void ClearOpenGLObjects(bool deleteGLObjects) { (void)deleteGLObjects; }
    // Each applies its requested state block where it differs from what GL last received, or
    // all of it when force is set.
    virtual void UpdateRasterizerState(bool force) = 0;
    virtual void UpdateDepthStencilState(bool force) = 0;
    virtual void UpdateBlendState(bool force) = 0;
    virtual void UpdateClearState(bool force) = 0;
    virtual void UploadAttribute(uint32 location, const IVertexShader::TAttributeUpload& upload) = 0;
    virtual uint32 LoadFramebuffer(const TFramebufferParam& param) = 0;
    virtual bool ReleaseFramebuffer(uint32 id) = 0;
    virtual void BindVBO(EVBOType type, uint32 id) = 0;
    virtual bool ReleaseVBO(uint32 id) = 0;
    virtual uint32 CreateVBO(EVBOType type, const void* data, uint32 size) = 0;
    virtual void UpdateVBO(uint32 id, EVBOType type, const void* data, uint32 offset, uint32 size) = 0;
    // Makes a texture unit active in GL.
    virtual void UpdateActiveTextureUnit(uint32 unit) = 0;

    // Whether the calling thread may make GL calls: true when no render-thread check is set.
    bool IsRenderThread() const { return !m_RenderThreadCheck || m_RenderThreadCheck(); }

protected:
    // Answers whether the calling thread owns the GL context; empty until the renderer is set up.
    pz::function<bool> m_RenderThreadCheck;
};

} // namespace renderer
