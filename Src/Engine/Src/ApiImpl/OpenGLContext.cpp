// The host context wrapper and the GL constant lookups.
#include <Engine/ApiImpl/OpenGLContext.h>

#include <Platform/Utils/System.h>
#include <Renderer/OpenGLRenderer.h>

namespace qorImpl {

namespace {
// The host's answer to call, or fallback without a host; the host stays alive for the call.
template <class R, class Call> R WithHost(const OpenGLContext& context, R fallback, Call call)
{
    std::shared_ptr<qor::IOpenGLContext> hold;
    qor::IOpenGLContext* host = context.Lock(hold);
    return host != nullptr ? call(*host) : fallback;
}
} // namespace

bool OpenGLContext::MakeCurrent() const
{
    return WithHost(*this, false, [](qor::IOpenGLContext& host) { return host.makeCurrent(); });
}

bool OpenGLContext::DoneCurrent() const
{
    return WithHost(*this, false, [](qor::IOpenGLContext& host) { return host.doneCurrent(); });
}

bool OpenGLContext::GetCapability(qor::ECapability capability) const
{
    return WithHost(*this, false, [capability](qor::IOpenGLContext& host) { return host.getCapability(capability) != 0; });
}

bool OpenGLContext::DoAction(qor::EAction action) const
{
    return WithHost(*this, false, [action](qor::IOpenGLContext& host) { return host.doAction(action) != 0; });
}

bool OpenGLContext::IsDelayedInitRequired() const
{
    // Once the render thread is known it alone decides, host or no host.
    if (m_renderThread != 0)
        return pz::System::GetThreadID() != m_renderThread;
    return WithHost(*this, false, [](qor::IOpenGLContext& host) { return host.isDelayedInitializationRequired(); });
}

int OpenGLContext::GetDpi() const
{
    return WithHost(*this, 100, [](qor::IOpenGLContext& host) { return host.getDpi(); });
}

int OpenGLContext::GetDisplayType() const
{
    return WithHost(*this, 0, [](qor::IOpenGLContext& host) { return host.getDisplayType(); });
}

qor::FontModifiers OpenGLContext::GetFontModifiers() const
{
    return WithHost(*this, qor::FontModifiers(), [](qor::IOpenGLContext& host) { return host.getFontModifiers(); });
}

float OpenGLContext::GetTextureScaleFactor() const
{
    return WithHost(*this, 1.0f, [](qor::IOpenGLContext& host) { return host.getTextureScaleFactor(); });
}

using GL = renderer::COpenGLRenderer;

uint32 GetGLColorInternalFormat(renderer::IRenderer::TColorFormat format)
{
    return renderer::GetGLColorInternalFormat(format);
}
uint32 GetWrapParam(renderer::IRenderer::TWrapType wrap) { return renderer::WrapToGL(wrap); }
uint32 GetDrawMode(renderer::IRenderer::TPrimitive primitive) { return GL::PrimitiveToGL(primitive); }
uint32 GetComparisonFunc(renderer::IRenderer::TComparison comparison) { return GL::ComparisonToGL(comparison); }
uint32 GetStencilAction(renderer::IRenderer::TStencilAction action) { return GL::StencilActionToGL(action); }
uint32 GetBlendFactorMode(renderer::IRenderer::TBlendFactorMode factor) { return GL::BlendFactorToGL(factor); }
uint32 GetBlendOperation(renderer::IRenderer::TBlendOperation operation) { return GL::BlendOperationToGL(operation); }
uint32 GetStorageType(renderer::TStorageType type) { return GL::StorageTypeToGL(type); }

uint32 GetTextureType(renderer::IRenderer::TTextureType type)
{
    // The back end answers 0 for an unknown target so that it skips the GL call; this lookup gives
    // GL's own name for a bad value.
    const uint32 target = GL::TextureTargetToGL(type);
    return target != 0 ? target : uint32(GL_INVALID_ENUM);
}

} // namespace qorImpl
