/*
 * Answers the renderer interface in two layers, so that code under test can run without a graphics
 * context. The lower template covers resource creation, clearing and drawing, while the upper one
 * adds state, matrices, frames and the two recorded modes. Setters outside those modes drop their
 * arguments, so a getter answers its fixed value whatever was set before it. Either template takes
 * its base as a parameter, which decides how much real behaviour stays underneath. No call has to
 * come before another, because no operation checks what was done earlier.
 */
#pragma once
// qortest::FakeRenderer: a renderer::IRenderer that draws nothing. Batching and shader
// autoselection are kept as flags and every switch of them is recorded in calls, so that code
// driving those modes can be checked; every other operation does nothing and answers 0, false
// or 0xFFFFFFFF. FakeRendererOn<TBase> puts the same operations over another base of the
// interface (the renderer core, for a stand-in renderer).
#include <Renderer/IRenderer.h>
#include <string>
#include <vector>

namespace qortest {

// FakeDrawingOn<TBase>: the operations outside the renderer core's bookkeeping (drawing,
// textures, buffers, framebuffers), doing nothing; a test over the real core derives
// from it directly.
template <class TBase> class FakeDrawingOn : public TBase {
public:
    using IRenderer = renderer::IRenderer;
    using TBlendFactorMode = IRenderer::TBlendFactorMode;
    using TBlendOperation = IRenderer::TBlendOperation;
    using TColorFormat = IRenderer::TColorFormat;
    using TComparison = IRenderer::TComparison;
    using TCullMode = IRenderer::TCullMode;
    using TFramebufferParam = IRenderer::TFramebufferParam;
    using TFrontFaceOrientation = IRenderer::TFrontFaceOrientation;
    using TMatrixType = IRenderer::TMatrixType;
    using TMeshDesc = IRenderer::TMeshDesc;
    using TPolygonUnpacked = IRenderer::TPolygonUnpacked;
    using TPolygonUnpacked_2D = IRenderer::TPolygonUnpacked_2D;
    using TStencilAction = IRenderer::TStencilAction;
    using TTextureParam = IRenderer::TTextureParam;
    using TTextureType = IRenderer::TTextureType;

    // Code that reaches for a shader through this pointer has to test it for null first.
    renderer::IShaderManager* GetShaderManager() const override { return nullptr; }
    // The reference is cleared as well as false returned, so a caller that ignores the result
    // finds null and not an uninitialised pointer.
    bool Produce(renderer::ITextureAtlas*& atlas) override
    {
        atlas = nullptr;
        return false;
    }
    void SetActiveTextureUnit(uint32) override {}
    // The parameters are unnamed and unread, so a null path or an unknown format gives the same
    // failed handle as a good one.
    uint32 LoadTexture(const TTextureParam&, const pz::StringW*, renderer::TImageFileFormat,
                       pz::Offscreen::PColorDepth) override
    {
        return kNone;
    }
    // The stream is not read, so its position is the same after the call.
    uint32 LoadTexture(const TTextureParam&, pz::Stream*, renderer::TImageFileFormat,
                       pz::Offscreen::PColorDepth) override
    {
        return kNone;
    }
    uint32 LoadTexture(const TTextureParam&, const pz::Offscreen*) override { return kNone; }
    uint32 LoadTexture(const TTextureParam&, const void**) override { return kNone; }
    void UpdateTexture(pz::Envelope<int32>&, TColorFormat, const void*) override {}
    uint32 CreateDepthBuffer(int32, int32) override { return kNone; }
    uint32 CreateStencilBuffer(int32, int32) override { return kNone; }
    // There are two results, the returned depth handle and the stencil handle written through the
    // reference. Both must be set, or the caller would go on with an indeterminate stencil value.
    uint32 CreateDepthStencilBuffer(int32, int32, uint32& stencil) override
    {
        stencil = kNone;
        return kNone;
    }
    bool DeleteRenderBuffer(uint32) override { return false; }
    uint32 CreateFramebuffer(const TFramebufferParam&) override { return kNone; }
    void SetScreenFramebuffer(uint32) override {}
    void BindFramebuffer(uint32) override {}
    // Stays at kNone even after SetScreenFramebuffer(5), as the setter stores nothing.
    uint32 GetScreenFramebuffer() override { return kNone; }
    uint32 CreateVertexBuffer(const void*, uint32) override { return kNone; }
    uint32 CreateIndexBuffer(const void*, uint32) override { return kNone; }
    void ClearColorBuffer() override {}
    void ClearDepthBuffer() override {}
    void ClearStencilBuffer() override {}
    void ClearBuffers() override {}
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
    uint32 GetSystemActiveFrameBuffer() override { return kNone; }
    void Draw(const TMeshDesc&) override {}
    void SetPenWidth(float) override {}
    float GetPenWidth() const override { return 0; }
    // The destination buffer is left as the caller had it, so its contents mean nothing after the
    // false result.
    bool ReadPixels(const pz::Envelope<int32>&, TColorFormat, void*) override { return false; }
    bool UseSmallAtlasTextures() override { return false; }

protected:
    // The handle that stands for no object: all 32 bits set, which reads as -1 when converted to a
    // signed int. Zero is not used for this, so a test must compare with this value and not check
    // for nonzero.
    static constexpr uint32 kNone = 0xFFFFFFFF;
};

// The base depends on TBase, so its names are not found by plain lookup inside this template. The
// using declarations bring in the types and kNone that the signatures and bodies below need;
// without them those names would not compile.
template <class TBase> class FakeRendererOn : public FakeDrawingOn<TBase> {
public:
    using typename FakeDrawingOn<TBase>::TBlendFactorMode;
    using typename FakeDrawingOn<TBase>::TBlendOperation;
    using typename FakeDrawingOn<TBase>::TComparison;
    using typename FakeDrawingOn<TBase>::TCullMode;
    using typename FakeDrawingOn<TBase>::TFrontFaceOrientation;
    using typename FakeDrawingOn<TBase>::TMatrixType;
    using typename FakeDrawingOn<TBase>::TStencilAction;
    using typename FakeDrawingOn<TBase>::TTextureType;
    using FakeDrawingOn<TBase>::kNone;

    // Public, so a test can preset either mode directly; doing so adds no entry to calls.
    bool batching = false;
    bool autoselect = false;
    // Both modes share this one list, which keeps their relative order: enabling batching and then
    // autoselection gives two entries in that sequence. Nothing here empties it, so a test that
    // checks a later phase has to clear it first.
    std::vector<std::string> calls; // "EnableDrawCallBatching", ...

    // The procedure is dropped and not run, neither now nor at FlushQueuedOperations, so effects
    // expected from it do not happen.
    void ExecuteOperation(pz::procedure<void>) override {}
    void FlushQueuedOperations() override {}
    // Opening or closing a batch leaves the batching flag and calls alone; only the enable and
    // disable pair below changes them.
    void BeginDrawCallBatch(int32, uint32) override {}
    void EndDrawCallBatch(int32) override {}
    void FlushDrawCalls() override {}
    void SetActiveTexture(uint32) override {}
    void ResetActiveTexture(TTextureType) override {}
    uint32 GetActiveTexture(TTextureType) const override { return kNone; }
    bool DeleteTexture(uint32) override { return false; }
    bool DeleteFramebuffer(uint32) override { return false; }
    void SetActiveFramebuffer(uint32) override {}
    void SetDefaultFramebuffer() override {}
    uint32 GetActiveFramebuffer() const override { return kNone; }
    bool DeleteBuffer(uint32) override { return false; }
    void UpdateBuffer(uint32, const void*, uint32, uint32) override {}
    // Used and maximum size are both 0, so a budget worked out as maximum minus used is 0 - 0 = 0,
    // which leaves no room for textures.
    uint64 GetCurrentTextureMemSize() const override { return 0; }
    uint64 GetMaxTextureMemSize() const override { return 0; }
    void BeginFrame(bool) override {}
    void EndFrame() override {}
    // The mode flags and the recorded calls survive a reset.
    void ResetContext(bool) override {}
    // The listener is not kept, so it gets no callbacks from here and its lifetime does not matter
    // to this object.
    void RegisterObserver(renderer::IRenderingListener*) override {}
    void UnregisterObserver(renderer::IRenderingListener*) override {}
    void EnableDrawCallBatching() override { Switch(batching, true, "EnableDrawCallBatching"); }
    void DisableDrawCallBatching() override { Switch(batching, false, "DisableDrawCallBatching"); }
    bool DrawCallBatching() const override { return batching; }
    void EnableShaderAutoselect() override { Switch(autoselect, true, "EnableShaderAutoselect"); }
    void DisableShaderAutoselect() override { Switch(autoselect, false, "DisableShaderAutoselect"); }
    bool ShaderAutoselect() const override { return autoselect; }
    // All four outputs are written, so after SetViewport(0, 0, 800, 600) the caller still reads a
    // width and height of 0. Code that divides by the height must cope with that.
    void GetViewport(int32& x, int32& y, int32& width, int32& height) const override { x = y = width = height = 0; }
    void SetViewport(int32, int32, int32, int32) override {}
    void GetViewport(pz::Envelope<int32>& rect) const override { rect = pz::Envelope<int32>(0, 0, 0, 0, false); }
    void SetViewport(const pz::Envelope<int32>&) override {}
    void GetViewportSafeArea(pz::Envelope<int32>& rect) const override
    {
        rect = pz::Envelope<int32>(0, 0, 0, 0, false);
    }
    void GetViewportSafeArea(int32& x, int32& y, int32& width, int32& height) const override
    {
        x = y = width = height = 0;
    }
    void SetViewportSafeArea(int32, int32, int32, int32) override {}
    // Does not switch batching or autoselection back off.
    void LoadDefaultState() override {}
    void SetCullMode(TCullMode) override {}
    void SetFrontFaceOrientation(TFrontFaceOrientation) override {}
    void SetDepthBias(float, float) override {}
    void ResetDepthBias() override {}
    void EnableScissors(int32, int32, int32, int32) override {}
    void DisableScissors() override {}
    void SetDepthWriteMask(bool) override {}
    void SetDepthTest(TComparison) override {}
    void SetStencilTest(TComparison, uint8) override {}
    void SetStencilReadMask(uint8) override {}
    void SetStencilWriteMask(uint8) override {}
    void SetStencilActions(TStencilAction, TStencilAction, TStencilAction) override {}
    void SetColorMask(uint8) override {}
    void SetBlendOperation(TBlendOperation, TBlendOperation) override {}
    void SetBlendFactorMode(TBlendFactorMode, TBlendFactorMode, TBlendFactorMode, TBlendFactorMode) override {}
    void SetBlendFactor(float, float, float, float) override {}
    // No stack is kept, so the answer is false at any depth and an unmatched PopMatrix has no
    // effect.
    bool PushMatrix(TMatrixType) override { return false; }
    void PopMatrix(TMatrixType) override {}
    void LoadMatrix(TMatrixType, const pz::Mat4<float>&) override {}
    // Returns a reference, so it needs a member to refer to; a temporary would be gone before the
    // caller read it. The same matrix answers for every type, is unaffected by LoadMatrix and
    // lives as long as the renderer.
    const pz::Mat4<float>& TopMatrix(TMatrixType) const override { return m_matrix; }
    void SetClearColor(renderer::TColor) override {}
    void SetDepthClearValue(float) override {}
    void SetStencilClearValue(int32) override {}
    void SetColor(renderer::TColor) override {}
    renderer::TColor GetColor() const override { return renderer::TColor(); }
    void SetTextureCustomScaleFactor(double) override {}
    // A caller that multiplies by this factor gets 0, not an unscaled size.
    double GetTextureCustomScaleFactor() const override { return 0; }

private:
    // The common path of the four mode switches; mode refers to one of the two flags. The old
    // value is not compared, so enabling twice leaves the flag true but records two entries, which
    // lets a test see redundant switches.
    void Switch(bool& mode, bool on, const char* name)
    {
        mode = on;
        calls.push_back(name);
    }

    pz::Mat4<float> m_matrix;
};

using FakeRenderer = FakeRendererOn<renderer::IRenderer>;

} // namespace qortest
