// The renderer core's life over a recording back end: Init and its failures, the order of a
// frame's work, a context reset on and off the render thread, and listeners before Init.
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <Renderer/DefaultShaders.h>
#include <Renderer/IShaderProgram.h>
#include <Renderer/RenderingListener.h>
#include <Renderer/ShaderManager.h>
#include <Renderer/TextureManager.h>
#include <support/CaptureLog.h>
#include <support/CoreBackEnd.h>
#include <support/PlatformFixture.h>
#include <support/RecordingGL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace RendererFrame_test {

using namespace renderer;
using qortest::CoreBackEnd;
using Calls = std::vector<std::string>;

// Counts ContextReset calls, so a test can tell a reset that reached the listeners from one that
// was ignored. It is registered by address and lives on the test's stack, which is why tests that
// did register it unregister it before they return.
struct CountingListener : IRenderingListener {
    int resets = 0;
    void ContextReset() override { ++resets; }
};

class RendererFrameTest : public qortest::CoreBackEndTest {
protected:
    // A texture of the manager, registered as if the back end had made it.
    void AddTexture(uint32 id)
    {
        // The manager is dereferenced unchecked, so it must already exist, through Init or an
        // earlier RegisterObserver. Each texture adds 64 to the memory count: one gives 64, two
        // give 128.
        CGPUObjectManager::TTexture texture;
        texture.m_id = id;
        texture.m_size = 64;
        Core().TextureMgr()->AddObjectToMap(texture);
    }
};

TEST_F(RendererFrameTest, InitMakesTheManagersReadsTheLimitsAndLogs)
{
    qortest::ScopedCaptureLog log;
    EXPECT_TRUE(Core().Init(pz::function<bool>()));
    EXPECT_NE(Core().ShaderMgr(), nullptr);
    EXPECT_NE(Core().TextureMgr(), nullptr);
    EXPECT_EQ(Core().log, (Calls{"SetDefaultEnvironment"}));
    const std::vector<qortest::LogLine> done = log.Matching("<renderer::CRenderer::Init> HW initialization ... done!");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].level, int(pz::Log::eDebug));
}

TEST_F(RendererFrameTest, RefusedManagerSetsResultCodeErrorAndAnswersFalse)
{
    qortest::ScopedCaptureLog quiet;
    {
        // Kth(1) refuses the first allocation made while this object lives. The inner block ends
        // the refusals before the checks below allocate anything themselves.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        EXPECT_FALSE(Core().Init(pz::function<bool>()));
    }
    EXPECT_EQ(pz::Platform::GetLastErrorData()->m_Type, pz::Exception::eResultCode);
    EXPECT_EQ(Core().ShaderMgr(), nullptr);
    EXPECT_TRUE(Core().log.empty()); // the limits are not read
}

// A back end that notes, when the first block is forced, what GL and the shader manager saw.
struct FrameOrderBackEnd : CoreBackEnd {
    // Must be set before the first BeginFrame, because the hook below reads it unchecked.
    const qortest::RecordingGL* gl = nullptr;
    Calls glBeforeBlocks;
    // Starts as true so that the later check for false also fails when the hook was never reached.
    bool programBeforeBlocks = true;
    bool UpdateRasterizerState(bool force) override
    {
        glBeforeBlocks = gl->Calls();
        programBeforeBlocks = ShaderMgr()->GetActiveProgram() != nullptr;
        // Passing the call on keeps its line in the log, which the test compares as a whole.
        return CoreBackEnd::UpdateRasterizerState(force);
    }
};

// The shader manager is made, the GPU object manager's block is refused: found by refusing each
// allocation of Init in turn.
TEST_F(RendererFrameTest, RefusedObjectManagerAfterTheShaderManagerAnswersFalse)
{
    qortest::ScopedCaptureLog quiet;
    bool found = false;
    // Each pass refuses one later allocation, on a fresh core so that nothing made by the pass
    // before remains. A k beyond Init's last allocation refuses nothing, Refused() is then 0 and
    // the ASSERT leaves the test, so the search cannot run forever.
    for (uint64 k = 1; !found; ++k) {
        CoreBackEnd core;
        // The last error outlives a core, so it is cleared here; otherwise the type checked below
        // could come from an earlier k. This happens before the fault scope opens, so it does not
        // shift which allocation is the k-th.
        pz::System::SetLastError_(pz::Exception::eNoError, 0, __LINE__, __FILE__, nullptr);
        bool ok = false;
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            ok = core.Init(pz::function<bool>());
            ASSERT_EQ(faults.Refused(), 1u) << "Init never failed with the shader manager made";
        }
        // Skips the refusals that Init survives and those that left no shader manager. What
        // remains is a failed Init with the shader manager made.
        if (ok || core.ShaderMgr() == nullptr)
            continue;
        found = true;
        EXPECT_EQ(pz::Platform::GetLastErrorData()->m_Type, pz::Exception::eResultCode);
        EXPECT_EQ(core.TextureMgr(), nullptr);
        EXPECT_TRUE(core.log.empty()); // the limits are not read
    }
}

TEST_F(RendererFrameTest, BeginFrameDeletesThenForcesEveryBlockThenClears)
{
    qortest::RecordingGL gl;
    // Gives the program two attribute arrays, 0 and 1, so both have to be switched off when the
    // frame begins.
    gl.script.locations = {{"avPosition", 0}, {"avTexCoord", 1}};
    FrameOrderBackEnd core;
    core.gl = &gl;
    ASSERT_TRUE(core.Init(pz::function<bool>()));
    // One texture unit with a texture requested, a program active with its arrays on.
    CGPUObjectManager& mgr = *core.TextureMgr();
    // With a single unit the forced texture pass logs just one UpdateActiveTextureUnit line, for
    // unit 0.
    mgr.SetTextureUnitsCount(1);
    mgr.SetActiveTextureUnit(0);
    CGPUObjectManager::TTexture texture;
    texture.m_id = 7;
    mgr.AddObjectToMap(texture);
    core.SetActiveTexture(7);
    IShaderProgram* program = core.ShaderMgr()->CreateProgram(nullptr, EDefVS_PT, EDefFS_T_EnvColor);
    ASSERT_NE(program, nullptr);
    core.ShaderMgr()->SetActiveProgramId(program->GetHandle());
    core.ShaderMgr()->SetupVertexAttributes(program, 0);
    // The same struct is registered again under id 5. DeleteTexture only marks that texture as
    // pending; the release itself shows up as the first entry of the next BeginFrame. Texture 7
    // stays requested and is the one bound again.
    texture.m_id = 5;
    mgr.AddObjectToMap(texture);
    mgr.DeleteTexture(5);
    // Both recorders are emptied so that the setup's own calls do not appear in the exact
    // comparisons below.
    core.log.clear();
    gl.ClearCalls();

    core.BeginFrame(true);
    // The argument 1 is the force flag, so blocks are applied even where nothing changed. The
    // binds run from index 3 down to 0; 4294967295 is 0xFFFFFFFF, the id for no texture, and only
    // index 0 has a request, texture 7. ClearBuffers comes last, after UpdateClearState has set
    // the state it clears with.
    EXPECT_EQ(core.log, (Calls{"ReleaseTexture(5)", "UpdateRasterizerState(1)", "UpdateDepthStencilState(1)",
                               "UpdateBlendState(1)", "UpdateClearState(1)", "UpdateActiveTextureUnit(0)",
                               "BindTexture(3,4294967295)", "BindTexture(2,4294967295)", "BindTexture(1,4294967295)",
                               "BindTexture(0,7)", "ClearBuffers"}));
    // The arrays went off and no program was active before the first block was forced.
    EXPECT_EQ(core.glBeforeBlocks, (Calls{"glDisableVertexAttribArray(1)", "glDisableVertexAttribArray(0)"}));
    EXPECT_FALSE(core.programBeforeBlocks);
    // Equal to the snapshot taken at the first block, so the rest of the frame made no direct GL
    // call; the back end's work goes to core.log instead.
    EXPECT_EQ(gl.Calls(), core.glBeforeBlocks);

    core.log.clear();
    core.BeginFrame(false);
    EXPECT_EQ(core.log.back(), "BindTexture(0,7)"); // forced again, and no clear
}

TEST_F(RendererFrameTest, EndFrameLogsEachNewPeakOnce)
{
    ASSERT_TRUE(Core().Init(pz::function<bool>()));
    qortest::ScopedCaptureLog log;
    Core().EndFrame(); // no memory yet: no peak
    AddTexture(1);
    Core().EndFrame();
    // Use is still 64, which is no new peak. The second texture raises it to 128, giving the
    // second of the two lines counted below.
    Core().EndFrame();
    AddTexture(2);
    Core().EndFrame();
    EXPECT_EQ(log.Matching("GPU memory peak").size(), 2u);
}

TEST_F(RendererFrameTest, EndFrameDrawsWhatTheMainBatcherHolds)
{
    ASSERT_TRUE(Core().Init(pz::function<bool>()));
    const float positions[6] = {0, 0, 1, 0, 0, 1};
    const IRenderer::TPolygonUnpacked_2D triangle{3, positions, nullptr, nullptr, nullptr, 0, nullptr};
    Core().EnableDrawCallBatching();
    ASSERT_TRUE(Core().MainBatcher()->AddPolygon(triangle, IRenderer::EPrim_Triangles));
    Core().EndFrame();
    EXPECT_EQ(Core().meshes.size(), 1u);

    Core().DisableDrawCallBatching(); // off: the frame's end leaves the batcher alone
    // Switching off keeps the batcher object, and it still accepts polygons when addressed
    // directly. This one stays undrawn, so the mesh count remains 1 after the frame ends.
    ASSERT_TRUE(Core().MainBatcher()->AddPolygon(triangle, IRenderer::EPrim_Triangles));
    Core().EndFrame();
    EXPECT_EQ(Core().meshes.size(), 1u);
}

TEST_F(RendererFrameTest, ResetContextOffTheRenderThread)
{
    qortest::RecordingGL gl;
    bool onRenderThread = true;
    // The function tells the core whether the caller is on the render thread. It captures the flag
    // by reference, so flipping the flag plays both cases without starting a second thread.
    ASSERT_TRUE(Core().Init([&onRenderThread] { return onRenderThread; }));
    CShaderManager& shaders = *Core().ShaderMgr();
    // An active program made on the render thread; 0 when none is active.
    auto makeActiveProgram = [&shaders, &gl]() -> uint32 {
        IShaderProgram* program = shaders.CreateProgram(nullptr, EDefVS_P, EDefFS_C);
        // A fatal gtest assertion needs a function returning void, so a failure is answered as 0
        // and each caller asserts on it.
        if (program == nullptr)
            return 0;
        shaders.SetActiveProgramId(program->GetHandle());
        // Drops the calls that creating the program made, so later comparisons see only what the
        // reset does.
        gl.ClearCalls();
        return program->GetHandle();
    };
    ASSERT_NE(makeActiveProgram(), 0u);
    onRenderThread = false;
    CountingListener listener;
    Core().RegisterObserver(&listener);
    AddTexture(3);
    Core().log.clear();

    Core().ResetContext(true); // cannot delete from here: nothing at all
    EXPECT_EQ(listener.resets, 0);
    EXPECT_EQ(Core().TextureMgr()->GetCurMemoryUsed(), 64u);
    EXPECT_NE(shaders.GetActiveProgram(), nullptr);
    EXPECT_EQ(gl.Calls(), Calls{});

    Core().ResetContext(false); // forgets everything without GL calls
    EXPECT_EQ(listener.resets, 1);
    EXPECT_EQ(Core().TextureMgr()->GetCurMemoryUsed(), 0u);
    EXPECT_EQ(shaders.GetActiveProgram(), nullptr);
    EXPECT_EQ(gl.Calls(), Calls{}); // no glDeleteProgram, no glFinish
    Core().BeginFrame(false);
    // A release would be logged ahead of the first block, as ReleaseTexture(3), so this entry at
    // the front shows that the texture was forgotten and not left pending.
    EXPECT_EQ(Core().log.front(), "UpdateRasterizerState(1)"); // nothing was left to release

    // On the render thread forgetting still makes no GL call; deleting releases everything.
    onRenderThread = true;
    ASSERT_NE(makeActiveProgram(), 0u);
    Core().ResetContext(false);
    EXPECT_EQ(shaders.GetActiveProgram(), nullptr);
    EXPECT_EQ(gl.Calls(), Calls{});
    const uint32 program = makeActiveProgram();
    ASSERT_NE(program, 0u);
    AddTexture(4);
    Core().log.clear();
    Core().ResetContext(true);
    // Two forgetting resets and this deleting one make 3; the reset refused off the render thread
    // did not notify.
    EXPECT_EQ(listener.resets, 3);
    EXPECT_EQ(Core().log, (Calls{"ReleaseTexture(4)"}));
    EXPECT_EQ(gl.Calls(), (Calls{"glDeleteProgram(" + std::to_string(program) + ")", "glFinish()"}));
    Core().UnregisterObserver(&listener);
}

TEST_F(RendererFrameTest, ListenersMayRegisterBeforeInit)
{
    CountingListener listener;
    Core().RegisterObserver(&listener);
    CGPUObjectManager* made = Core().TextureMgr();
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(Core().Init(pz::function<bool>()));
    // Init keeps the manager that the registration made. A replacement would lose the listener,
    // and the reset below would not reach it.
    EXPECT_EQ(Core().TextureMgr(), made);
    Core().ResetContext(false);
    EXPECT_EQ(listener.resets, 1);
    Core().UnregisterObserver(&listener);
}

TEST_F(RendererFrameTest, RefusedManagerForAListenerIsLogged)
{
    CountingListener listener;
    qortest::ScopedCaptureLog log;
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        Core().RegisterObserver(&listener);
    }
    EXPECT_EQ(Core().TextureMgr(), nullptr);
    const std::vector<qortest::LogLine> failed = log.Matching("RegisterObserver");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(qortest::LoggedMessage(failed[0]),
              "<renderer::CRenderer::RegisterObserver> RegisterObserver failed m_pTextureMgr == NULL!");
    EXPECT_EQ(failed[0].level, int(pz::Log::eError));

    // Nothing was registered: a manager made later does not know the listener.
    ASSERT_TRUE(Core().Init(pz::function<bool>()));
    Core().ResetContext(false);
    EXPECT_EQ(listener.resets, 0);
}

// Before Init (or after a failed one) the forwarders answer 0, false, no id or nothing.
TEST_F(RendererFrameTest, ForwardersWithoutManager)
{
    EXPECT_FALSE(Core().DeleteTexture(1));
    EXPECT_FALSE(Core().DeleteBuffer(1));
    EXPECT_FALSE(Core().DeleteFramebuffer(1));
    const uint8 bytes[4] = {};
    Core().UpdateBuffer(1, bytes, 0, 4);
    Core().SetActiveVertexBuffer(1);
    Core().SetActiveIndexBuffer(1);
    Core().ResetVertexBufferRendering();
    Core().ResetIndexBufferRendering();
    Core().SetActiveTexture(1);
    Core().ResetActiveTexture(IRenderer::ETex_2D);
    EXPECT_EQ(Core().GetActiveTexture(IRenderer::ETex_2D), 0xFFFFFFFFu);
    Core().SetActiveFramebuffer(1);
    Core().SetDefaultFramebuffer();
    EXPECT_EQ(Core().GetActiveFramebuffer(), 0xFFFFFFFFu);
    EXPECT_EQ(Core().GetCurMemoryUsed(), 0u);
    EXPECT_EQ(Core().GetMaxMemoryUsed(), 0u);
    EXPECT_EQ(Core().GetCurrentTextureMemSize(), 0u);
    EXPECT_EQ(Core().GetMaxTextureMemSize(), 0u);
    EXPECT_FALSE(Core().NotifyDraw(1));
    CountingListener listener;
    Core().UnregisterObserver(&listener);
    // Unlike RegisterObserver, none of these calls makes a manager on demand, UnregisterObserver
    // included.
    EXPECT_EQ(Core().TextureMgr(), nullptr);
    EXPECT_EQ(Core().ShaderMgr(), nullptr);
}

// A listener whose registration could not make the manager unregisters later without harm.
TEST_F(RendererFrameTest, ListenerRefusedAManagerMayUnregister)
{
    qortest::ScopedCaptureLog quiet;
    CountingListener listener;
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        Core().RegisterObserver(&listener);
    }
    ASSERT_EQ(Core().TextureMgr(), nullptr);
    Core().UnregisterObserver(&listener);
    EXPECT_EQ(Core().TextureMgr(), nullptr);
}

TEST_F(RendererFrameTest, ForwardersReachTheManager)
{
    ASSERT_TRUE(Core().Init(pz::function<bool>()));
    CGPUObjectManager& mgr = *Core().TextureMgr();
    AddTexture(6);
    EXPECT_EQ(Core().GetCurrentTextureMemSize(), 64u);
    EXPECT_EQ(Core().GetCurMemoryUsed(), 64u);
    EXPECT_EQ(Core().GetMaxTextureMemSize(), 64u);
    EXPECT_EQ(Core().GetMaxMemoryUsed(), 64u);
    EXPECT_TRUE(Core().DeleteTexture(6));
    EXPECT_FALSE(Core().DeleteTexture(6)); // already pending
    // Ids are looked up by kind: 6 names a texture here, so there is no buffer 6 to delete.
    EXPECT_FALSE(Core().DeleteBuffer(6));
    Core().BeginFrame(false); // releases texture 6: the current use drops, the peak stays
    EXPECT_EQ(Core().GetCurrentTextureMemSize(), 0u);
    EXPECT_EQ(Core().GetCurMemoryUsed(), 0u);
    EXPECT_EQ(Core().GetMaxTextureMemSize(), 64u);
    EXPECT_EQ(Core().GetMaxMemoryUsed(), 64u);

    for (uint32 id : {8u, 10u}) {
        CGPUObjectManager::TBufferObject buffer;
        buffer.m_id = id;
        buffer.m_size = 16;
        // Buffer 8 becomes a vertex buffer and buffer 10 an index buffer, matching the 0 and 1
        // that lead the BindVBO entries below.
        buffer.m_isIndexBuffer = id == 10 ? 1 : 0;
        mgr.AddObjectToMap(buffer);
    }
    Core().log.clear();
    Core().SetActiveVertexBuffer(8);
    Core().SetActiveIndexBuffer(10);
    Core().ResetVertexBufferRendering();
    Core().ResetIndexBufferRendering();
    const uint8 bytes[8] = {};
    // Writes 8 bytes at offset 4, ending at 12 and so within the buffer's 16.
    Core().UpdateBuffer(8, bytes, 4, 8);
    EXPECT_EQ(Core().log,
              (Calls{"BindVBO(0,8)", "BindVBO(1,10)", "BindVBO(0,0)", "BindVBO(1,0)", "UpdateVBO(8,0,4,8)"}));
    EXPECT_TRUE(Core().DeleteBuffer(8));
    EXPECT_FALSE(Core().DeleteBuffer(8)); // already pending

    CGPUObjectManager::TFramebuffer framebuffer;
    framebuffer.m_id = 9;
    mgr.AddObjectToMap(framebuffer);
    Core().SetActiveFramebuffer(9);
    EXPECT_EQ(mgr.GetActiveFramebuffer(), 9u);
    EXPECT_EQ(Core().GetActiveFramebuffer(), 9u);
    Core().SetDefaultFramebuffer();
    // The default framebuffer's id is not fixed here; the forwarder only has to agree with the
    // manager and no longer answer 9.
    EXPECT_EQ(Core().GetActiveFramebuffer(), mgr.GetActiveFramebuffer());
    EXPECT_NE(Core().GetActiveFramebuffer(), 9u);

    mgr.SetTextureUnitsCount(2);
    mgr.SetActiveTextureUnit(0);
    AddTexture(7);
    Core().SetActiveTexture(7);
    EXPECT_EQ(Core().GetActiveTexture(IRenderer::ETex_2D), 7u);
    Core().ResetActiveTexture(IRenderer::ETex_2D);
    EXPECT_EQ(Core().GetActiveTexture(IRenderer::ETex_2D), 0xFFFFFFFFu);
}

// A program listener that uploads one uniform for each draw.
struct UploadingListener : IShaderListener {
    void UpdateUniformLocations(uint32) override {}
    // Uploads on every call, so a glUniform1f entry in the GL record proves that the draw
    // notification got as far as the listener.
    void UploadUniforms(IShaderManager* manager, bool) override { manager->UploadUniform1f(3, 1.0f); }
};

TEST_F(RendererFrameTest, NotifyDrawReachesTheShaderManager)
{
    qortest::RecordingGL gl;
    gl.script.locations = {{"avPosition", 0}};
    ASSERT_TRUE(Core().Init(pz::function<bool>()));
    EXPECT_FALSE(Core().NotifyDraw(0)); // no active program
    UploadingListener listener;
    IShaderProgram* program = Core().ShaderMgr()->CreateProgram(&listener, EDefVS_P, EDefFS_C);
    ASSERT_NE(program, nullptr);
    Core().ShaderMgr()->SetActiveProgramId(program->GetHandle());
    gl.ClearCalls();
    EXPECT_TRUE(Core().NotifyDraw(0));
    // The attribute array is enabled before the listener uploads its uniform. Both happen inside
    // NotifyDraw, as the record was cleared just before it.
    EXPECT_EQ(gl.Calls(), (Calls{"glEnableVertexAttribArray(0)", "glUniform1f(3, 1)"}));
}

} // namespace RendererFrame_test
} // namespace
