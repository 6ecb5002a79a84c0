// The primitive renderers' common draw path and the per-view owner of both renderers.
#include <Sphere/Layers/PrimitiveStyleRenderer.h>

#include <Platform/Utils/System.h>
#include <Renderer/IRenderer.h>
#include <Sphere/Layers/PrimitiveBuffer.h>

using renderer::IRenderer;

namespace {
// Where the missing renderer is reported, as the engine's logs have always named it.
const char kPrimitiveRendererSource[] = "Src/Sphere/Src/Style/PrimitiveStyleRenderer";
constexpr int kNoRendererLine = 194;
} // namespace

void CPrimitiveRenderer::InitShader(IRenderer* renderer, char*)
{
    m_pRenderer = renderer;
    CreateShader(m_nShaderMode, nullptr, nullptr, "defaultStylePrimitiveShader");
}

bool CPrimitiveRenderer::CreateShader(TPrimitiveShaderMode mode, const char* fragmentSource, const char* vertexSource,
                                      const char* name)
{
    return Shader(mode).Init(fragmentSource, vertexSource, m_pRenderer, name);
}

const CPrimitiveRenderer::PrimitiveShader* CPrimitiveRenderer::FindShader(TPrimitiveShaderMode mode) const
{
    auto it = m_Shaders.find(mode);
    return it == m_Shaders.end() ? nullptr : &it->second;
}

void CPrimitiveRenderer::ForgetPrograms()
{
    for (auto& entry : m_Shaders)
        entry.second.Forget();
}

void CPrimitiveRenderer::RenderBuffer(PrimitiveBuffer* buffer)
{
    // Every draw sets its mode first: whatever happens here, the next one starts from 0.
    const TPrimitiveShaderMode mode = m_nShaderMode;
    m_nShaderMode = EPrimitiveShaderDefault;
    if (!buffer || buffer->m_nVertexBuffer == PrimitiveBuffer::kNoBuffer ||
        buffer->m_nIndexBuffer == PrimitiveBuffer::kNoBuffer)
        return;
    if (!m_pRenderer) {
        pz::System::Assert(false, "m_pRenderer", PZ_FUNC_NAME, kPrimitiveRendererSource, kNoRendererLine);
        return;
    }
    m_pRenderer->DisableShaderAutoselect();
    m_nShaderMode = mode;
    Shader(mode).SetActive();
    RenderStep(buffer);
    m_pRenderer->EnableShaderAutoselect();
    m_nShaderMode = EPrimitiveShaderDefault;
}

void CPrimitiveRenderer::SetTextureId(int unit) { Shader(m_nShaderMode).SetTextureId(unit); }

void CPrimitiveRenderer::SetColor(unsigned rgba)
{
    const auto channel = [rgba](unsigned shift) { return float((rgba >> shift) & 0xFFu) / 255.0f; };
    Shader(m_nShaderMode).SetColor(pz::Vec4<float>(channel(0), channel(8), channel(16), channel(24)));
}

void CPrimitiveRenderer::SetOpacity(float opacity) { Shader(m_nShaderMode).SetOpacity(opacity); }

PrimitivesRenderer::~PrimitivesRenderer()
{
    if (m_pRenderer)
        m_pRenderer->UnregisterObserver(this);
}

void PrimitivesRenderer::InitPrograms(IRenderer* renderer)
{
    m_PolyLineRenderer.InitShaderProgram(renderer);
    m_PolygonRenderer.InitShaderProgram(renderer);
    m_pRenderer = renderer;
    if (!renderer)
        return; // asked again on the next draw
    renderer->RegisterObserver(this);
    m_bNeedsInit = false;
}

void PrimitivesRenderer::Init(IRenderer* renderer)
{
    if (m_bNeedsInit)
        InitPrograms(renderer);
}

void PrimitivesRenderer::RenderBuffer(PrimitiveBuffer* buffer)
{
    if (!buffer)
        return;
    if (m_bNeedsInit && m_pRenderer)
        InitPrograms(m_pRenderer);
    if (buffer->GetBufferKind() == PrimitiveBuffer::EKindPolyLine)
        m_PolyLineRenderer.RenderBuffer(buffer);
    else if (buffer->GetBufferKind() == PrimitiveBuffer::EKindPolygon)
        m_PolygonRenderer.RenderBuffer(buffer);
}

CPrimitiveRenderer* PrimitivesRenderer::GetSpecificPrimitiveRenderer(int kind)
{
    if (kind == PrimitiveBuffer::EKindPolyLine)
        return &m_PolyLineRenderer;
    if (kind == PrimitiveBuffer::EKindPolygon)
        return &m_PolygonRenderer;
    return nullptr;
}

void PrimitivesRenderer::ContextReset()
{
    // The renderer drops every program right after telling its listeners: the records must not
    // reach them again, neither to draw nor to leave their listener sets.
    m_PolyLineRenderer.ForgetPrograms();
    m_PolygonRenderer.ForgetPrograms();
    m_bNeedsInit = true;
}
