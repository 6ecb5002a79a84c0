// The program record of the primitive renderers: building its program, resolving its uniforms and
// uploading only what changed.
#include <Sphere/Layers/PrimitiveStyleRenderer.h>

#include <Renderer/GenericShaders.h>
#include <Renderer/IRenderer.h>
#include <Renderer/IShaderManager.h>
#include <Renderer/IShaderProgram.h>

#include "PrimitiveShaderSources.h"

using renderer::IRenderer;
using renderer::IShaderManager;

namespace {
// The texture unit the line-pattern atlas and the pattern textures are bound on.
constexpr int32 kPrimitivePatternUnit = 1;
} // namespace

CPrimitiveRenderer::PrimitiveShader::PrimitiveShader()
{
    m_Matrix.name.SetString("u_mvp");
    m_Sampler.name.SetString("s_texture");
    m_Color.name.SetString("u_color");
}

CPrimitiveRenderer::PrimitiveShader::~PrimitiveShader()
{
    if (!m_pRenderer || !m_pProgram)
        return;
    IShaderManager* manager = m_pRenderer->GetShaderManager();
    if (!manager)
        return;
    SetActive();
    // Programs are shared by name between views: only the last listener unloads it.
    if (m_pProgram->RemoveListener(this))
        manager->UnloadProgram(m_nProgram, false);
}

template <class T> void CPrimitiveRenderer::PrimitiveShader::Bind(TUniform<T>& slot, const char* name)
{
    if (slot.name.Compare(name) == 0)
        return;
    slot.name.SetString(name);
    slot.location = -1;
}

template <class T> void CPrimitiveRenderer::PrimitiveShader::Assign(TUniform<T>& slot, const T& value)
{
    if (slot.value == value)
        return;
    slot.value = value;
    slot.dirty = true;
}

bool CPrimitiveRenderer::PrimitiveShader::Init(const char* fragmentSource, const char* vertexSource,
                                               IRenderer* renderer, const char* name)
{
    renderer::IShaderProgram* const former = m_pProgram;
    const uint32 formerHandle = m_nProgram;
    IShaderManager* const formerManager = m_pRenderer && former ? m_pRenderer->GetShaderManager() : nullptr;
    m_pRenderer = renderer;
    m_pProgram = nullptr;
    m_nProgram = kNoProgram;
    if (!vertexSource) {
        vertexSource = primitive_shaders::kDefaultStyleVertex;
        fragmentSource = primitive_shaders::kDefaultStyleFragment;
    }
    IShaderManager* manager = renderer ? renderer->GetShaderManager() : nullptr;
    // A program this record no longer uses would go on calling it, and hold it after its death.
    const auto leaveFormer = [&](const renderer::IShaderProgram* kept) {
        if (formerManager && former != kept && former->RemoveListener(this))
            formerManager->UnloadProgram(formerHandle, false);
    };
    if (!manager) {
        leaveFormer(nullptr);
        return false;
    }
    const CGenericVertexShader vertexShader(vertexSource);
    const CGenericFragmentShader fragmentShader(fragmentSource);
    IShaderManager::TShaderProgramDesc desc;
    desc.name.SetString(name);
    desc.listener = this;
    desc.vertexShader = &vertexShader;
    desc.fragmentShader = &fragmentShader;
    renderer::IShaderProgram* program = manager->CreateProgram(desc);
    leaveFormer(program);
    if (!program)
        return false;
    m_pProgram = program;
    m_nProgram = program->GetHandle();
    // An attribute the program does not have reports -1, kept as its byte 255: no mesh slot.
    m_nPosition = uint8(program->GetAttributeIndex("a_position"));
    m_nTexCoord = uint8(program->GetAttributeIndex("a_texCoord"));
    m_nColor = uint8(program->GetAttributeIndex("a_color"));
    m_nBlurValue = uint8(program->GetAttributeIndex("a_blurValue"));
    m_nBlurCoordinate = uint8(program->GetAttributeIndex("a_blurCoordinate"));

    Assign(m_Sampler, kPrimitivePatternUnit);
    Bind(m_Sampler, "s_texture");
    Bind(m_Matrix, "u_mvp");
    Assign(m_Color, pz::Vec4<float>(1.0f, 1.0f, 1.0f, 1.0f));
    Bind(m_Color, "u_color");
    // Only "defaultStylePrimitiveShader" reads it; full opacity leaves its colour as drawn.
    Assign(m_Opacity, 1.0f);
    Bind(m_Opacity, "u_opacity");

    // The first activation resolves the uniform locations; the caller's program comes back after.
    const uint32 previous = manager->GetActiveProgramId();
    manager->SetActiveProgramId(m_nProgram);
    if (previous == kNoProgram)
        manager->ResetActiveProgram();
    else
        manager->SetActiveProgramId(previous);
    // A program found by name (another view's) was prepared before this record joined it, and
    // the manager resolves only on first use: left unresolved, this record would never upload.
    UpdateUniformLocations(m_nProgram);
    return true;
}

void CPrimitiveRenderer::PrimitiveShader::Forget()
{
    m_pProgram = nullptr;
    m_nProgram = kNoProgram;
}

void CPrimitiveRenderer::PrimitiveShader::SetActive()
{
    IShaderManager* manager = m_pRenderer ? m_pRenderer->GetShaderManager() : nullptr;
    if (manager && m_nProgram != kNoProgram)
        manager->SetActiveProgramId(m_nProgram);
}

void CPrimitiveRenderer::PrimitiveShader::SetTextureId(int unit) { Assign(m_Sampler, int32(unit)); }

void CPrimitiveRenderer::PrimitiveShader::SetColor(const pz::Vec4<float>& colour) { Assign(m_Color, colour); }

void CPrimitiveRenderer::PrimitiveShader::SetOpacity(float opacity) { Assign(m_Opacity, opacity); }

void CPrimitiveRenderer::PrimitiveShader::UpdateUniformLocations(uint32 program)
{
    const auto resolve = [program](const pz::StringA& name) {
        return name.IsEmpty() ? -1 : IShaderManager::GetUniformLocation(program, name.GetPtr());
    };
    m_Matrix.location = resolve(m_Matrix.name);
    m_Sampler.location = resolve(m_Sampler.name);
    m_Opacity.location = resolve(m_Opacity.name);
    m_Color.location = resolve(m_Color.name);
}

void CPrimitiveRenderer::PrimitiveShader::UploadUniforms(IShaderManager* manager, bool force)
{
    if (m_pRenderer) {
        // Model, then view, then projection, as the renderer's own programs take them.
        const pz::Mat4<float> mvp = m_pRenderer->TopMatrix(IRenderer::EMatrix_Model) *
                                    m_pRenderer->TopMatrix(IRenderer::EMatrix_View) *
                                    m_pRenderer->TopMatrix(IRenderer::EMatrix_Projection);
        Assign(m_Matrix, mvp);
    }
    if (!manager)
        return;
    const auto due = [force](auto& slot) {
        if (slot.location == -1 || !(slot.dirty || force))
            return false;
        slot.dirty = false;
        return true;
    };
    if (due(m_Matrix))
        manager->UploadUniformMatrix4fv(m_Matrix.location, 1, 0, m_Matrix.value.m);
    if (due(m_Color))
        manager->UploadUniform4fv(m_Color.location, 1, &m_Color.value.x);
    if (due(m_Sampler))
        manager->UploadUniform1i(m_Sampler.location, m_Sampler.value);
    if (due(m_Opacity))
        manager->UploadUniform1f(m_Opacity.location, m_Opacity.value);
}
