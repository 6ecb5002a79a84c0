#pragma once
// qortest::StandInRenderer: a renderer core that carries only its render-thread check, for the
// renderer's own classes that consult it (the shader manager). Every drawing and back-end
// operation does nothing and answers 0, false or 0xFFFFFFFF.
#include <Renderer/Renderer.h>
#include <support/FakeRenderer.h>

#include <utility>

namespace qortest {

// StandInBackEndOn<TBase>: the core's back-end operations over TBase (a renderer core below),
// doing nothing and answering 0, false or 0xFFFFFFFF.
template <class TBase> class StandInBackEndOn : public TBase {
public:
    using typename TBase::TFramebufferParam;
    using typename TBase::TTextureParam;
    using typename TBase::TTextureType;

    void SetDefaultEnvironment() override {}
    void BindTexture(TTextureType, uint32) override {}
    bool ReleaseTexture(uint32) override { return false; }
    uint32 CreateTexture(const TTextureParam&) override { return kNoObject; }
    bool LoadTextureLayer(const TTextureParam&, uint32, const void*) override { return false; }
    void SetTextureWrapping(const TTextureParam&) override {}
    void SetTextureFiltering(const TTextureParam&) override {}
    bool UpdateRasterizerState(bool) override { return false; }
    bool UpdateDepthStencilState(bool) override { return false; }
    bool UpdateBlendState(bool) override { return false; }
    bool UpdateClearState(bool) override { return false; }
    void UploadAttribute(uint32, const renderer::IVertexShader::TAttributeUpload&) override {}
    uint32 LoadFramebuffer(const TFramebufferParam&) override { return kNoObject; }
    bool ReleaseFramebuffer(uint32) override { return false; }
    void BindVBO(renderer::EVBOType, uint32) override {}
    bool ReleaseVBO(uint32) override { return false; }
    uint32 CreateVBO(renderer::EVBOType, const void*, uint32) override { return kNoObject; }
    void UpdateVBO(uint32, renderer::EVBOType, const void*, uint32, uint32) override {}
    void UpdateActiveTextureUnit(uint32) override {}
    void UpdateUniformLocations(uint32) override {}
    void UploadUniforms(renderer::IShaderManager*, bool) override {}

private:
    static constexpr uint32 kNoObject = 0xFFFFFFFF;
};

class StandInRenderer : public StandInBackEndOn<FakeRendererOn<renderer::CRenderer>> {
public:
    // An empty check: every thread counts as the render thread.
    StandInRenderer() = default;
    explicit StandInRenderer(pz::function<bool> isRenderThread) { m_RenderThreadCheck = std::move(isRenderThread); }
};

} // namespace qortest
