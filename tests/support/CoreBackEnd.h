#pragma once
// qortest::CoreBackEnd: the renderer core with a back end that draws nothing and writes down the
// back-end calls the core makes ("UpdateBlendState(1)", "ClearBuffers", ...), so that the core's
// own bookkeeping (state blocks, flags, viewport, matrix stacks) runs unchanged underneath. The
// requested and applied blocks are open for checking.
#include <Renderer/Renderer.h>

#include <string>
#include <vector>

namespace qortest {

class CoreBackEnd : public renderer::CRenderer {
public:
    using CRenderer::TBlendState;
    using CRenderer::TClearState;
    using CRenderer::TDepthStencilState;
    using CRenderer::TFragmentState;
    using CRenderer::TRasterizerState;

    std::vector<std::string> log;

    const TRasterizerState& Rasterizer() const { return m_requestedRasterizer; }
    const TDepthStencilState& DepthStencil() const { return m_requestedDepthStencil; }
    const TBlendState& Blend() const { return m_requestedBlend; }
    const TFragmentState& Fragment() const { return m_requestedFragment; }
    const TClearState& Clear() const { return m_requestedClear; }
    TRasterizerState& AppliedRasterizer() { return m_appliedRasterizer; }
    TBlendState& AppliedBlend() { return m_appliedBlend; }
    uint32 FlagWord() const { return m_Flags; }
    bool MatricesChanged() const { return m_matricesChanged; }
    std::size_t StackSize(TMatrixType type) const { return StackOf(type) ? StackOf(type)->size() : 0; }

    // The back end.
    void SetDefaultEnvironment() override { log.push_back("SetDefaultEnvironment"); }
    void BindTexture(TTextureType, uint32) override {}
    bool ReleaseTexture(uint32) override { return false; }
    uint32 CreateTexture(const TTextureParam&) override { return kNone; }
    bool LoadTextureLayer(const TTextureParam&, uint32, const void*) override { return false; }
    void SetTextureWrapping(const TTextureParam&) override {}
    void SetTextureFiltering(const TTextureParam&) override {}
    void UpdateRasterizerState(bool force) override { Note("UpdateRasterizerState", force); }
    void UpdateDepthStencilState(bool force) override { Note("UpdateDepthStencilState", force); }
    void UpdateBlendState(bool force) override { Note("UpdateBlendState", force); }
    void UpdateClearState(bool force) override { Note("UpdateClearState", force); }
    void UploadAttribute(uint32, const renderer::IVertexShader::TAttributeUpload&) override {}
    uint32 LoadFramebuffer(const TFramebufferParam&) override { return kNone; }
    bool ReleaseFramebuffer(uint32) override { return false; }
    void BindVBO(renderer::EVBOType, uint32) override {}
    bool ReleaseVBO(uint32) override { return false; }
    uint32 CreateVBO(renderer::EVBOType, const void*, uint32) override { return kNone; }
    void UpdateVBO(uint32, renderer::EVBOType, const void*, uint32, uint32) override {}
    void UpdateActiveTextureUnit(uint32) override {}
    void UpdateUniformLocations(uint32) override {}
    void UploadUniforms(renderer::IShaderManager*, bool) override {}

    // The rest of the interface, outside the core so far.
    renderer::IShaderManager* GetShaderManager() const override { return nullptr; }
    bool Produce(renderer::ITextureAtlas*& atlas) override
    {
        atlas = nullptr;
        return false;
    }
    void ExecuteOperation(pz::procedure<void>) override {}
    void FlushQueuedOperations() override {}
    void BeginFrame(bool) override {}
    void EndFrame() override {}
    void SetActiveTexture(uint32) override {}
    void ResetActiveTexture(TTextureType) override {}
    uint32 GetActiveTexture(TTextureType) const override { return kNone; }
    void SetActiveTextureUnit(uint32) override {}
    uint32 LoadTexture(const TTextureParam&, const pz::StringW*, renderer::TImageFileFormat, pz::Offscreen::PColorDepth) override { return kNone; }
    uint32 LoadTexture(const TTextureParam&, pz::Stream*, renderer::TImageFileFormat, pz::Offscreen::PColorDepth) override { return kNone; }
    uint32 LoadTexture(const TTextureParam&, const pz::Offscreen*) override { return kNone; }
    uint32 LoadTexture(const TTextureParam&, const void**) override { return kNone; }
    void UpdateTexture(pz::Envelope<int32>&, TColorFormat, const void*) override {}
    bool DeleteTexture(uint32) override { return false; }
    uint32 CreateDepthBuffer(int32, int32) override { return kNone; }
    uint32 CreateStencilBuffer(int32, int32) override { return kNone; }
    uint32 CreateDepthStencilBuffer(int32, int32, uint32& stencil) override { return stencil = kNone; }
    bool DeleteRenderBuffer(uint32) override { return false; }
    uint32 CreateFramebuffer(const TFramebufferParam&) override { return kNone; }
    bool DeleteFramebuffer(uint32) override { return false; }
    void SetActiveFramebuffer(uint32) override {}
    void SetDefaultFramebuffer() override {}
    uint32 GetActiveFramebuffer() const override { return kNone; }
    void SetScreenFramebuffer(uint32) override {}
    void BindFramebuffer(uint32) override {}
    uint32 GetScreenFramebuffer() override { return kNone; }
    uint32 CreateVertexBuffer(const void*, uint32) override { return kNone; }
    uint32 CreateIndexBuffer(const void*, uint32) override { return kNone; }
    bool DeleteBuffer(uint32) override { return false; }
    void UpdateBuffer(uint32, const void*, uint32, uint32) override {}
    void ClearColorBuffer() override {}
    void ClearDepthBuffer() override {}
    void ClearStencilBuffer() override {}
    void ClearBuffers() override { log.push_back("ClearBuffers"); }
    void EnableDrawCallBatching() override {}
    void DisableDrawCallBatching() override {}
    bool DrawCallBatching() const override { return false; }
    void BeginDrawCallBatch(int32, uint32) override {}
    void EndDrawCallBatch(int32) override {}
    void FlushDrawCalls() override {}
    void DrawPoints(const renderer::IPackedPolygon&) override {}
    void DrawPoints(const TPolygonUnpacked_2D&) override {}
    void DrawPoints(const TPolygonUnpacked&) override {}
    void DrawLines(const renderer::IPackedPolygon&) override {}
    void DrawLines(const TPolygonUnpacked_2D&) override {}
    void DrawLines(const TPolygonUnpacked&) override {}
    void DrawLineStrip(const renderer::IPackedPolygon&) override {}
    void DrawLineStrip(const TPolygonUnpacked_2D&) override {}
    void DrawLineStrip(const TPolygonUnpacked&) override {}
    void DrawTriangles(const renderer::IPackedPolygon&) override {}
    void DrawTriangles(const TPolygonUnpacked_2D&) override {}
    void DrawTriangles(const TPolygonUnpacked&) override {}
    void DrawTriangleStrip(const renderer::IPackedPolygon&) override {}
    void DrawTriangleStrip(const TPolygonUnpacked_2D&) override {}
    void DrawTriangleStrip(const TPolygonUnpacked&) override {}
    uint32 GetSystemActiveFrameBuffer() override { return 0; }
    void Draw(const TMeshDesc&) override {}
    void SetPenWidth(float width) override { m_penWidth = width; }
    float GetPenWidth() const override { return m_penWidth; }
    bool ReadPixels(const pz::Envelope<int32>&, TColorFormat, void*) override { return false; }
    void ResetContext(bool) override {}
    void RegisterObserver(renderer::IRenderingListener*) override {}
    void UnregisterObserver(renderer::IRenderingListener*) override {}
    bool UseSmallAtlasTextures() override { return false; }
    uint64 GetCurrentTextureMemSize() const override { return 0; }
    uint64 GetMaxTextureMemSize() const override { return 0; }

private:
    static constexpr uint32 kNone = 0xFFFFFFFF;
    void Note(const char* name, bool force) { log.push_back(std::string(name) + (force ? "(1)" : "(0)")); }
};

} // namespace qortest
