#pragma once
// The engine's wrapper of the GL context a host hands to a screen: the host's listener, the thread
// that renders the screen and its first-frame flag. Every call finds the host anew and gives a
// fixed answer when the host is gone. Beside it, the renderer's enumerations as GL constants.
#include <API/Listener.h>
#include <API/OpenGLContext.h>
#include <Platform/Types.h>
#include <Renderer/IRenderer.h>
#include <Renderer/RendererTypes.h>

#include <memory>

namespace qorImpl {

class OpenGLContext {
public:
    OpenGLContext() = default;
    explicit OpenGLContext(qor::Listener<qor::IOpenGLContext> listener) : m_listener(std::move(listener)) {}

    // The host's answers; false without a host.
    bool MakeCurrent() const;
    bool DoneCurrent() const;
    bool GetCapability(qor::ECapability capability) const;
    bool DoAction(qor::EAction action) const;
    // Once the render thread is known: whether the calling thread is another one; before that the
    // host's wish (false without a host).
    bool IsDelayedInitRequired() const;
    // 100 without a host.
    int GetDpi() const;
    // 0 without a host.
    int GetDisplayType() const;
    // (1.0, false) without a host.
    qor::FontModifiers GetFontModifiers() const;
    // 1.0 without a host.
    float GetTextureScaleFactor() const;

    // The host context for one call, kept alive in hold; null when the host is gone.
    qor::IOpenGLContext* Lock(std::shared_ptr<qor::IOpenGLContext>& hold) const
    {
        return m_listener.getLockedPointer(hold);
    }
    bool IsGone() const { return m_listener.isEmpty(); }
    const qor::Listener<qor::IOpenGLContext>& GetListener() const { return m_listener; }

    // 0 until the screen's first Render.
    uint64 GetRenderThread() const { return m_renderThread; }
    void SetRenderThread(uint64 thread) { m_renderThread = thread; }
    bool IsFirstFrame() const { return m_firstFrame; }
    void SetFirstFrame(bool first) { m_firstFrame = first; }

private:
    qor::Listener<qor::IOpenGLContext> m_listener;
    uint64 m_renderThread = 0;
    bool m_firstFrame = true;
};

// The renderer's enumerations as GL constants; the GL back end's own tables, one copy.
uint32 GetGLColorInternalFormat(renderer::IRenderer::TColorFormat format);
uint32 GetWrapParam(renderer::IRenderer::TWrapType wrap);
uint32 GetDrawMode(renderer::IRenderer::TPrimitive primitive);
uint32 GetComparisonFunc(renderer::IRenderer::TComparison comparison);
uint32 GetStencilAction(renderer::IRenderer::TStencilAction action);
uint32 GetBlendFactorMode(renderer::IRenderer::TBlendFactorMode factor);
uint32 GetBlendOperation(renderer::IRenderer::TBlendOperation operation);
uint32 GetStorageType(renderer::TStorageType type);
// GL_INVALID_ENUM for a type above 3.
uint32 GetTextureType(renderer::IRenderer::TTextureType type);

} // namespace qorImpl
