#pragma once
// qortest::CoreBackEnd: the renderer core with a back end that writes down the back-end calls the
// core makes ("UpdateBlendState(1)", "ClearBuffers", ...) and keeps each mesh drawn (with the
// requested colour, 2D texture and viewport width at the draw), so that the core's own bookkeeping (state
// blocks, flags, viewport, matrix stacks, batches, operation queue) runs unchanged underneath.
// The requested and applied blocks and the batches are open for checking.
#include <Renderer/Renderer.h>
#include <support/FakeRenderer.h>
#include <support/MeshRecorder.h>
#include <support/PlatformFixture.h>
#include <support/StandInRenderer.h>

#include <memory>
#include <string>
#include <vector>

namespace qortest {

class CoreBackEnd : public StandInBackEndOn<MeshRecorderOn<FakeDrawingOn<renderer::CRenderer>>> {
public:
    using CRenderer::TDrawCallBatch;
    using TMatrixType = renderer::IRenderer::TMatrixType;
    using CRenderer::TBlendState;
    using CRenderer::TClearState;
    using CRenderer::TDepthStencilState;
    using CRenderer::TFragmentState;
    using CRenderer::TRasterizerState;

    std::vector<std::string> log;
    std::vector<uint32> drawnColors;         // the requested colour at each draw
    std::vector<uint32> drawnTextures;       // the requested 2D texture at each draw
    std::vector<int32> drawnViewportWidths;  // the recorded viewport width at each draw

    const TRasterizerState& Rasterizer() const { return m_requestedRasterizer; }
    const TDepthStencilState& DepthStencil() const { return m_requestedDepthStencil; }
    const TBlendState& Blend() const { return m_requestedBlend; }
    const TFragmentState& Fragment() const { return m_requestedFragment; }
    const TClearState& Clear() const { return m_requestedClear; }
    TRasterizerState& AppliedRasterizer() { return m_appliedRasterizer; }
    TBlendState& AppliedBlend() { return m_appliedBlend; }
    uint32 FlagWord() const { return m_Flags; }
    renderer::CGPUObjectManager* TextureMgr() const { return m_pTextureMgr; }
    renderer::CShaderManager* ShaderMgr() const { return m_pShaderMgr; }
    bool MatricesChanged() const { return m_matricesChanged; }
    std::size_t StackSize(TMatrixType type) const { return StackOf(type) ? StackOf(type)->size() : 0; }
    renderer::CDrawCallBatcher* MainBatcher() const { return m_pMainBatcher; }
    std::size_t BatchEntries() const { return m_drawCallBatches.size(); }
    // The open batch of this id, or null.
    const TDrawCallBatch* BatchOf(int32 id) const
    {
        for (const TDrawCallBatch& batch : m_drawCallBatches) {
            if (batch.m_id == id)
                return &batch;
        }
        return nullptr;
    }
    renderer::CDrawCallBatcher* BatcherOf(int32 id) const { return BatchOf(id) ? BatchOf(id)->m_batcher : nullptr; }
    std::size_t QueuedOperations() const { return m_operations.size(); }
    std::size_t QueueCapacity() const { return m_operations.capacity(); }

    // The back-end calls the core makes, written down.
    void SetDefaultEnvironment() override { log.push_back("SetDefaultEnvironment"); }
    bool UpdateRasterizerState(bool force) override { return Note("UpdateRasterizerState", force); }
    bool UpdateDepthStencilState(bool force) override { return Note("UpdateDepthStencilState", force); }
    bool UpdateBlendState(bool force) override { return Note("UpdateBlendState", force); }
    bool UpdateClearState(bool force) override { return Note("UpdateClearState", force); }
    void ClearBuffers() override { log.push_back("ClearBuffers"); }
    bool ReleaseTexture(uint32 id) override
    {
        log.push_back("ReleaseTexture(" + std::to_string(id) + ")");
        return true;
    }
    void UpdateActiveTextureUnit(uint32 unit) override
    {
        log.push_back("UpdateActiveTextureUnit(" + std::to_string(unit) + ")");
    }
    void BindTexture(TTextureType type, uint32 id) override
    {
        log.push_back("BindTexture(" + std::to_string(type) + "," + std::to_string(id) + ")");
    }
    void BindVBO(renderer::EVBOType type, uint32 id) override
    {
        log.push_back("BindVBO(" + std::to_string(type) + "," + std::to_string(id) + ")");
    }
    void UpdateVBO(uint32 id, renderer::EVBOType type, const void*, uint32 offset, uint32 size) override
    {
        log.push_back("UpdateVBO(" + std::to_string(id) + "," + std::to_string(type) + "," + std::to_string(offset) +
                      "," + std::to_string(size) + ")");
    }

    void SetPenWidth(float width) override { m_penWidth = width; }
    float GetPenWidth() const override { return m_penWidth; }

protected:
    void OnDraw() override
    {
        drawnColors.push_back(m_requestedFragment.m_color.value);
        drawnTextures.push_back(GetActiveTexture(ETex_2D));
        drawnViewportWidths.push_back(m_viewportWidth);
    }

private:
    bool Note(const char* name, bool force)
    {
        log.push_back(std::string(name) + (force ? "(1)" : "(0)"));
        return false;
    }
};

// A fixture whose core lives between the platform's set-up and tear-down.
class CoreBackEndTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_core.reset(new CoreBackEnd);
    }
    void TearDown() override
    {
        m_core.reset();
        PlatformTest::TearDown();
    }
    CoreBackEnd& Core() { return *m_core; }
    std::unique_ptr<CoreBackEnd> m_core;
};

} // namespace qortest
