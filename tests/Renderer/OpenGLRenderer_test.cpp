// The OpenGL back end's state over the recording GL: the enumerant tables, the lazy updates of
// each block (what is held back while a switch is off, what goes out with it), the clear values,
// clears, the GL environment, the pen, framebuffer binding, texture units, render-buffer release,
// and ProduceModule.
#include <Platform/Utils/Platform.h>
#include <Renderer/OpenGLRenderer.h>
#include <Renderer/TextureManager.h>
#include <support/CaptureLog.h>
#include <support/OpenGLBackEndTest.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace OpenGLRenderer_test {

using namespace renderer;
using R = IRenderer;
using Calls = std::vector<std::string>;

// The back end with its blocks open for checking.
class GLBackEnd : public qortest::OpenGLTestBackEnd {
public:
    using OpenGLTestBackEnd::OpenGLTestBackEnd;

    // These checks compare the block last sent to GL with the block the setters filled in. An
    // update that sends a call but forgets to copy the field, or copies it without sending, shows
    // up here or in the recorded calls.
    bool BlendApplied() const { return m_appliedBlend == m_requestedBlend; }
    bool DepthStencilApplied() const { return m_appliedDepthStencil == m_requestedDepthStencil; }
    bool RasterizerApplied() const { return !(m_appliedRasterizer != m_requestedRasterizer); }
    // The colour mask is not compared here, although UpdateClearState sends it. It is tracked with
    // the blend block, so a test that cares about it asks BlendApplied instead.
    bool ClearApplied() const
    {
        return m_appliedClear.m_clearColor == m_requestedClear.m_clearColor &&
               m_appliedClear.m_depthClearValue == m_requestedClear.m_depthClearValue &&
               m_appliedClear.m_stencilClearValue == m_requestedClear.m_stencilClearValue;
    }
    const TDepthStencilState& AppliedDepthStencil() const { return m_appliedDepthStencil; }
    bool ThickLines() const { return m_useThickLines; }
};

using OpenGLRendererTest = qortest::OpenGLBackEndTest<GLBackEnd>;

// The tables are indexed by the numeric value of each enumerator, so renumbering an enum breaks
// this test even if the names still match. The loops run on to values where the answer is a
// default.
TEST(OpenGLRendererTables, EveryValueAndTheFallbacks)
{
    using G = COpenGLRenderer;
    // Nine entries for values 0 to 8. The last one repeats GL_ALWAYS, the answer for a value the
    // table does not know; a depth and stencil case below relies on the same answer for 9.
    const GLenum comparisons[] = {GL_NEVER, GL_LESS,  GL_LEQUAL,   GL_GREATER, GL_GEQUAL,
                                  GL_EQUAL, GL_NOTEQUAL, GL_ALWAYS, GL_ALWAYS};
    for (int v = 0; v < 9; ++v)
        EXPECT_EQ(G::ComparisonToGL(R::TComparison(v)), comparisons[v]) << v;
    // Value 8 answers GL_KEEP, so an unknown action leaves the stencil buffer as it is.
    const GLenum actions[] = {GL_KEEP, GL_ZERO,      GL_REPLACE, GL_INCR, GL_INCR_WRAP,
                              GL_DECR, GL_DECR_WRAP, GL_INVERT,  GL_KEEP};
    for (int v = 0; v < 9; ++v)
        EXPECT_EQ(G::StencilActionToGL(R::TStencilAction(v)), actions[v]) << v;
    // Factors come in pairs, each followed by its one-minus form, except GL_SRC_ALPHA_SATURATE,
    // which has none. Value 13 answers GL_ZERO, which the blend cases below use as an unknown
    // factor.
    const GLenum factors[] = {GL_ZERO,          GL_ONE,
                              GL_SRC_COLOR,     GL_ONE_MINUS_SRC_COLOR,
                              GL_DST_COLOR,     GL_ONE_MINUS_DST_COLOR,
                              GL_SRC_ALPHA,     GL_ONE_MINUS_SRC_ALPHA,
                              GL_DST_ALPHA,     GL_ONE_MINUS_DST_ALPHA,
                              GL_SRC_ALPHA_SATURATE, GL_CONSTANT_COLOR,
                              GL_ONE_MINUS_CONSTANT_COLOR, GL_ZERO};
    for (int v = 0; v < 14; ++v)
        EXPECT_EQ(G::BlendFactorToGL(R::TBlendFactorMode(v)), factors[v]) << v;
    // Values 3, 4 and 5 all answer GL_FUNC_ADD.
    const GLenum operations[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD, GL_FUNC_ADD,
                                 GL_FUNC_ADD};
    for (int v = 0; v < 6; ++v)
        EXPECT_EQ(G::BlendOperationToGL(R::TBlendOperation(v)), operations[v]) << v;
    EXPECT_EQ(G::CullModeToGL(R::ECull_Front), GLenum(GL_FRONT));
    EXPECT_EQ(G::CullModeToGL(R::ECull_Back), GLenum(GL_BACK));
    EXPECT_EQ(G::CullModeToGL(R::ECull_FrontAndBack), GLenum(GL_FRONT_AND_BACK));
}

// One case of a lazy update: steps of (change to the requested state, the calls that one
// non-forced update then makes). After the last step the applied copy equals the request.
struct Step {
    // It takes the interface, not the test back end, so a step can reach the state only through
    // the public setters.
    std::function<void(R&)> change;
    // It also predicts the update's return value: an empty list means the update must answer
    // false, any other list true.
    Calls expected;
};
// Steps build on each other within a case: what one step leaves pending is still there when the
// next step runs.
struct LazyCase {
    const char* name;
    std::vector<Step> steps;
};

// Each case starts from a fresh back end that fresh makes.
void RunLazyCases(qortest::RecordingGL& gl, const std::vector<LazyCase>& cases, const std::function<GLBackEnd&()>& fresh,
                  bool (GLBackEnd::*update)(bool), bool (GLBackEnd::*applied)() const)
{
    for (const LazyCase& c : cases) {
        // The reference is good until the next call of fresh, which replaces the back end, so it
        // is taken anew for each case.
        GLBackEnd& b = fresh();
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            c.steps[i].change(b);
            // Clearing between the change and the update drops what the setup or an earlier step
            // recorded, so the comparison sees the calls of this one update.
            gl.ClearCalls();
            const bool answer = (b.*update)(false);
            EXPECT_EQ(gl.Calls(), c.steps[i].expected) << c.name << ", step " << i;
            // The return value tells whether anything was sent. A wrong answer here would not show
            // in the call list, so it is checked separately.
            EXPECT_EQ(answer, !c.steps[i].expected.empty()) << c.name << ", step " << i;
        }
        // This is checked after the last step because in between a held-back field makes the two
        // blocks differ on purpose. A case must therefore end with nothing pending, or with its
        // switch turned on.
        EXPECT_TRUE((b.*applied)()) << c.name;
        gl.ClearCalls();
        // A second update with no change in between proves that the first one copied what it sent.
        // Without the copy, the same calls would go out again on each update.
        EXPECT_FALSE((b.*update)(false)) << c.name << ": nothing left to send";
        EXPECT_TRUE(gl.Calls().empty()) << c.name;
    }
}

TEST_F(OpenGLRendererTest, BlendUpdatesSendOnlyWhatChangedAndHoldFactorsWhileBlendingIsOff)
{
    // The first two steps of a held-back case show the rule: with blending off the setters produce
    // no call, and the enable then brings the pending values along. Only groups that differ go
    // out, so the equations case sends no glBlendFuncSeparate. The colour mask has no switch; 0x05
    // has bits 0 and 2 set, giving red and blue, hence glColorMask(1, 0, 1, 0).
    const std::vector<LazyCase> cases = {
        {"unchanged", {{[](R&) {}, {}}}},
        {"factors wait for the enable",
         {{[](R& r) { r.SetBlendFactorMode(R::EBlend_One, R::EBlend_Zero, R::TBlendFactorMode(13), R::EBlend_DstColor); },
           {}},
          {[](R& r) { r.SetFlag(R::EFlg_Blend); },
           {"glEnable(GL_BLEND)", "glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ZERO, GL_DST_COLOR)"}}}},
        {"equations and colour wait for the enable",
         {{[](R& r) {
               // Operation 5 is not a named one here and comes out as GL_FUNC_ADD for alpha, while
               // the colour equation is GL_FUNC_SUBTRACT.
               r.SetBlendOperation(R::EBlendOp_Subtract, R::TBlendOperation(5));
               r.SetBlendFactor(0.25f, 0.5f, 0.75f, 1.0f);
           },
           {}},
          {[](R& r) { r.SetFlag(R::EFlg_Blend); },
           {"glEnable(GL_BLEND)", "glBlendEquationSeparate(GL_FUNC_SUBTRACT, GL_FUNC_ADD)",
            "glBlendColor(0.25, 0.5, 0.75, 1)"}}}},
        {"the colour mask is always sent",
         {{[](R& r) { r.SetColorMask(0x05); }, {"glColorMask(1, 0, 1, 0)"}}}},
        {"blending on, then a factor change alone",
         {{[](R& r) { r.SetFlag(R::EFlg_Blend); }, {"glEnable(GL_BLEND)"}},
          {[](R& r) {
               // Blending is already on from the step before, so the new factors go out at once
               // and no second glEnable is sent. Turning blending off afterwards sends the disable
               // alone.
               r.SetBlendFactorMode(R::EBlend_SrcAlpha, R::EBlend_OneMinusSrcAlpha, R::EBlend_One,
                                    R::EBlend_OneMinusSrcAlpha);
           },
           {"glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA)"}},
          {[](R& r) { r.ResetFlag(R::EFlg_Blend); }, {"glDisable(GL_BLEND)"}}}},
    };
    // Make replaces the fixture's back end while the recording GL stays the same, so each case
    // starts from default state and shares one call list.
    RunLazyCases(gl, cases, [this]() -> GLBackEnd& { Make(pz::function<bool>()); return B(); },
                 &GLBackEnd::UpdateBlendState, &GLBackEnd::BlendApplied);
}

TEST_F(OpenGLRendererTest, DepthStencilUpdatesHoldFieldsUntilTheirTestIsOn)
{
    const std::vector<LazyCase> cases = {
        {"unchanged", {{[](R&) {}, {}}}},
        {"depth comparison and mask wait for the test",
         {{[](R& r) {
               // Both values stay pending while the depth test is off. When it comes on, the order
               // is enable, mask, comparison.
               r.SetDepthTest(R::ECmp_GreaterEqual);
               r.SetDepthWriteMask(false);
           },
           {}},
          {[](R& r) { r.SetFlag(R::EFlg_DepthTest); },
           {"glEnable(GL_DEPTH_TEST)", "glDepthMask(0)", "glDepthFunc(GL_GEQUAL)"}}}},
        {"stencil function, masks and actions wait for the test",
         {{[](R& r) {
               // The four setters feed three GL calls: the write mask 0x0F becomes
               // glStencilMask(15), while the comparison, the reference 3 and the read mask 0x07
               // are joined in glStencilFunc(GL_EQUAL, 3, 7).
               r.SetStencilWriteMask(0x0F);
               r.SetStencilTest(R::ECmp_Equal, 3);
               r.SetStencilReadMask(0x07);
               // Action 8 is outside the table, so the third argument of glStencilOp is GL_KEEP.
               r.SetStencilActions(R::EStencil_Replace, R::EStencil_Incr, R::TStencilAction(8));
           },
           {}},
          {[](R& r) { r.SetFlag(R::EFlg_StencilTest); },
           {"glEnable(GL_STENCIL_TEST)", "glStencilFunc(GL_EQUAL, 3, 7)", "glStencilMask(15)",
            "glStencilOp(GL_REPLACE, GL_INCR, GL_KEEP)"}}}},
        {"a comparison outside the table while the test is on",
         {{[](R& r) { r.SetFlag(R::EFlg_StencilTest); }, {"glEnable(GL_STENCIL_TEST)"}},
          {[](R& r) { r.SetStencilTest(R::TComparison(9), 1); }, {"glStencilFunc(GL_ALWAYS, 1, 255)"}},
          {[](R& r) { r.SetStencilActions(R::EStencil_Keep, R::EStencil_Zero, R::EStencil_Invert); },
           {"glStencilOp(GL_KEEP, GL_ZERO, GL_INVERT)"}}}},
    };
    RunLazyCases(gl, cases, [this]() -> GLBackEnd& { Make(pz::function<bool>()); return B(); },
                 &GLBackEnd::UpdateDepthStencilState, &GLBackEnd::DepthStencilApplied);
}

TEST_F(OpenGLRendererTest, RasterizerUpdatesHoldCullingAndScissorFieldsButNotTheBias)
{
    // Culling is on in a fresh back end, which is why these cases first reset the flag and expect
    // a glDisable. The depth bias does not depend on culling. Setting it back to zero sends no
    // glPolygonOffset(0, 0), yet the applied block must still take the zeros, or the check after
    // the last step fails.
    const std::vector<LazyCase> cases = {
        {"unchanged", {{[](R&) {}, {}}}},
        {"bias goes out with culling off, and back to zero only disables the offset",
         {{[](R& r) { r.ResetFlag(R::EFlg_CullFace); }, {"glDisable(GL_CULL_FACE)"}},
          {[](R& r) { r.SetDepthBias(1.0f, 2.0f); },
           {"glPolygonOffset(1, 2)", "glEnable(GL_POLYGON_OFFSET_FILL)"}},
          {[](R& r) { r.SetDepthBias(0.0f, 0.0f); }, {"glDisable(GL_POLYGON_OFFSET_FILL)"}}}},
        {"cull mode and front face wait for culling",
         {{[](R& r) { r.ResetFlag(R::EFlg_CullFace); }, {"glDisable(GL_CULL_FACE)"}},
          {[](R& r) {
               // With culling off neither value is sent; both follow glEnable(GL_CULL_FACE) once
               // the flag is set again.
               r.SetCullMode(R::ECull_FrontAndBack);
               r.SetFrontFaceOrientation(R::EFace_CW);
           },
           {}},
          {[](R& r) { r.SetFlag(R::EFlg_CullFace); },
           {"glEnable(GL_CULL_FACE)", "glCullFace(GL_FRONT_AND_BACK)", "glFrontFace(GL_CW)"}}}},
        {"the scissor rectangle waits for the test",
         {{[](R& r) {
               // Enabling and then disabling between two updates leaves the switch unchanged but
               // the rectangle stored. Nothing is sent, and the rectangle is still pending when
               // the next step enables the test with the same numbers, so glScissor goes out then.
               r.EnableScissors(10, 20, 30, 40);
               r.DisableScissors();
           },
           {}},
          {[](R& r) { r.EnableScissors(10, 20, 30, 40); }, {"glEnable(GL_SCISSOR_TEST)", "glScissor(10, 20, 30, 40)"}},
          {[](R& r) { r.DisableScissors(); }, {"glDisable(GL_SCISSOR_TEST)"}}}},
        {"dither", {{[](R& r) { r.SetFlag(R::EFlg_Dither); }, {"glEnable(GL_DITHER)"}}}},
    };
    RunLazyCases(gl, cases, [this]() -> GLBackEnd& { Make(pz::function<bool>()); return B(); },
                 &GLBackEnd::UpdateRasterizerState, &GLBackEnd::RasterizerApplied);
}

// A forced update sends every call, the stored scissor rectangle too; on a desktop context it
// also switches program point size on, which the compatibility profile needs for gl_PointSize.
TEST_F(OpenGLRendererTest, ForcedRasterizerUpdateSendsEverythingAndProgramPointSizeOnDesktop)
{
    // This leaves a stored rectangle with the scissor test off, so the forced update has a
    // held-back value to send.
    B().EnableScissors(1, 2, 3, 4);
    B().DisableScissors();
    // The order is part of the expectation. With a zero bias even the forced update sends just the
    // disable of the polygon offset, without glPolygonOffset.
    const Calls forced = {"glEnable(GL_CULL_FACE)",        "glCullFace(GL_BACK)",
                          "glFrontFace(GL_CCW)",           "glDisable(GL_POLYGON_OFFSET_FILL)",
                          "glDisable(GL_SCISSOR_TEST)",    "glScissor(1, 2, 3, 4)",
                          "glDisable(GL_DITHER)"};
    EXPECT_TRUE(B().UpdateRasterizerState(true));
    EXPECT_EQ(gl.Calls(), forced);

    // The same back end is used again after the switch to desktop, so the update must take the
    // kind of context into account at this call.
    gl.script.openGLES = false;
    gl.ClearCalls();
    B().UpdateRasterizerState(true);
    Calls desktop = forced;
    desktop.push_back("glEnable(GL_PROGRAM_POINT_SIZE)");
    EXPECT_EQ(gl.Calls(), desktop);
    gl.ClearCalls();
    // The point size switch belongs to the forced path: an ordinary update with nothing changed
    // must stay silent on desktop too.
    B().UpdateRasterizerState(false);
    EXPECT_TRUE(gl.Calls().empty());
}

// Frame start forces every block over whatever GL holds, so a forced update sends the fields a
// switch holds back too, and copies them: the switch coming on later then sends itself alone.
TEST_F(OpenGLRendererTest, ForcedUpdatesSendAndCopyTheFieldsTheirSwitchHoldsBack)
{
    // The member pointers let one loop drive three different blocks; each case pairs an update
    // with the check for the same block.
    struct ForcedCase {
        const char* name;
        std::function<void(R&)> pending; // non-default values, every switch left off
        bool (GLBackEnd::*update)(bool);
        bool (GLBackEnd::*applied)() const;
        Calls forced;
        std::function<void(R&)> switchOn; // null: the block has no switch
        Calls afterSwitchOn;
    };
    // The setters in each case leave the switches off, so the forced lists start with the
    // glDisable calls and still contain the values behind them. The blend case also expects
    // glColorMask(1, 1, 1, 1), which was never changed: forcing ignores whether a value differs.
    const ForcedCase cases[] = {
        {"depth and stencil",
         [](R& r) {
             r.SetDepthTest(R::ECmp_GreaterEqual);
             r.SetDepthWriteMask(false);
             r.SetStencilTest(R::ECmp_Equal, 3);
             r.SetStencilReadMask(7);
             r.SetStencilWriteMask(15);
             r.SetStencilActions(R::EStencil_Replace, R::EStencil_Incr, R::EStencil_Invert);
         },
         &GLBackEnd::UpdateDepthStencilState, &GLBackEnd::DepthStencilApplied,
         {"glDisable(GL_DEPTH_TEST)", "glDepthMask(0)", "glDepthFunc(GL_GEQUAL)", "glDisable(GL_STENCIL_TEST)",
          "glStencilFunc(GL_EQUAL, 3, 7)", "glStencilMask(15)", "glStencilOp(GL_REPLACE, GL_INCR, GL_INVERT)"},
         [](R& r) { r.SetFlag(R::EFlg_DepthTest | R::EFlg_StencilTest); },
         {"glEnable(GL_DEPTH_TEST)", "glEnable(GL_STENCIL_TEST)"}},
        {"blend",
         [](R& r) {
             r.SetBlendFactorMode(R::EBlend_One, R::EBlend_Zero, R::EBlend_One, R::EBlend_Zero);
             r.SetBlendOperation(R::EBlendOp_Subtract, R::EBlendOp_ReverseSubtract);
             r.SetBlendFactor(0.25f, 0.5f, 0.75f, 1.0f);
         },
         &GLBackEnd::UpdateBlendState, &GLBackEnd::BlendApplied,
         {"glDisable(GL_BLEND)", "glColorMask(1, 1, 1, 1)", "glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO)",
          "glBlendEquationSeparate(GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT)", "glBlendColor(0.25, 0.5, 0.75, 1)"},
         [](R& r) { r.SetFlag(R::EFlg_Blend); },
         {"glEnable(GL_BLEND)"}},
        {"clear values",
         [](R& r) {
             // 0x06 has bits 1 and 2 set, so green and blue are written: glColorMask(0, 1, 1, 0).
             r.SetColorMask(0x06);
             // A byte of 255 becomes 0.99999982 and not 1, because bytes are scaled by a constant
             // slightly below 1/255. The expected text has to carry that rounding.
             r.SetClearColor(TColor(255, 0, 0, 255));
             r.SetDepthClearValue(0.5f);
             r.SetStencilClearValue(3);
         },
         &GLBackEnd::UpdateClearState, &GLBackEnd::ClearApplied,
         {"glColorMask(0, 1, 1, 0)", "glClearColor(0.99999982, 0, 0, 0.99999982)", "glClearDepthf(0.5)",
          "glClearStencil(3)"},
         nullptr,
         {}},
    };
    for (const ForcedCase& c : cases) {
        Make(pz::function<bool>());
        c.pending(B());
        gl.ClearCalls();
        EXPECT_TRUE((B().*c.update)(true)) << c.name;
        EXPECT_EQ(gl.Calls(), c.forced) << c.name;
        EXPECT_TRUE((B().*c.applied)()) << c.name;
        gl.ClearCalls();
        // The unforced update right after the forced one must find both blocks equal, including
        // the fields whose switch is still off.
        EXPECT_FALSE((B().*c.update)(false)) << c.name;
        EXPECT_TRUE(gl.Calls().empty()) << c.name;
        if (!c.switchOn)
            continue;
        // If the forced update had sent the held-back fields without copying them, they would go
        // out again here together with the enable.
        c.switchOn(B());
        gl.ClearCalls();
        (B().*c.update)(false);
        EXPECT_EQ(gl.Calls(), c.afterSwitchOn) << c.name << ": nothing left pending";
    }
}

TEST_F(OpenGLRendererTest, ClearStateSendsOnlyAChangedClearColourThroughTheByteConstant)
{
    // Blue 255 gives 0.99999982 and alpha 128 gives 0.50196069, both through the byte scale. Depth
    // and stencil clear values are unchanged, so no call for them is expected.
    B().SetClearColor(TColor(0, 0, 255, 128));
    EXPECT_TRUE(B().UpdateClearState(false));
    EXPECT_EQ(gl.Calls(), (Calls{"glClearColor(0, 0, 0.99999982, 0.50196069)"}));
    gl.ClearCalls();
    EXPECT_FALSE(B().UpdateClearState(false));
    EXPECT_TRUE(gl.Calls().empty());

    B().SetDepthClearValue(0.5f);
    B().SetStencilClearValue(3);
    // Bit 3 is alpha, hence glColorMask(0, 0, 0, 1). The mask goes out with the clear values
    // because glClear obeys it for the colour buffer.
    B().SetColorMask(0x08);
    B().UpdateClearState(false);
    EXPECT_EQ(gl.Calls(), (Calls{"glColorMask(0, 0, 0, 1)", "glClearDepthf(0.5)", "glClearStencil(3)"}));
    EXPECT_TRUE(B().BlendApplied()); // the colour mask counts as sent for the blend block too
}

TEST_F(OpenGLRendererTest, ClearsFlushThenClearStateThenRasterizerThenClear)
{
    struct ClearCase {
        void (COpenGLRenderer::*clear)();
        const char* call;
    };
    const ClearCase cases[] = {
        {&COpenGLRenderer::ClearColorBuffer, "glClear(GL_COLOR_BUFFER_BIT)"},
        {&COpenGLRenderer::ClearDepthBuffer, "glClear(GL_DEPTH_BUFFER_BIT)"},
        {&COpenGLRenderer::ClearStencilBuffer, "glClear(GL_STENCIL_BUFFER_BIT)"},
        {&COpenGLRenderer::ClearBuffers, "glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT|GL_STENCIL_BUFFER_BIT)"},
    };
    // The same state calls are expected before each kind of clear, so even a depth-only clear
    // sends a pending clear colour.
    for (const ClearCase& c : cases) {
        Make(pz::function<bool>());
        // A batched triangle gives the clear something to flush. It has to be drawn before the
        // clear, or it would appear on top of the cleared buffer.
        B().BatchTriangle();
        B().SetClearColor(TColor(255, 0, 0, 255));
        // glClear is limited by the scissor rectangle, so a pending scissor change must reach GL
        // before the clear.
        B().EnableScissors(10, 20, 30, 40);
        gl.ClearCalls();
        (B().*c.clear)();
        // The single entry 0 means one flush, made before any GL call of the clear was recorded.
        EXPECT_EQ(B().flushedAt, std::vector<std::size_t>{0}) << c.call;
        EXPECT_EQ(gl.Calls(), (Calls{"glClearColor(0.99999982, 0, 0, 0.99999982)", "glEnable(GL_SCISSOR_TEST)",
                                     "glScissor(10, 20, 30, 40)", c.call}));
    }
}

// A draw with depth (or stencil) writes off leaves that mask in GL; a clear requested with writes
// on must send the mask first, or it clears nothing. The test switch plays no part.
TEST_F(OpenGLRendererTest, DepthAndStencilClearsSendTheRequestedWriteMaskFirst)
{
    // The tests are on for the next update so that the zero masks really reach GL and the applied
    // block; with the tests off they would stay pending.
    B().SetFlag(R::EFlg_DepthTest | R::EFlg_StencilTest);
    B().SetDepthWriteMask(false);
    B().SetStencilWriteMask(0x00);
    B().UpdateDepthStencilState(false);
    B().ResetFlag(R::EFlg_DepthTest | R::EFlg_StencilTest);
    B().SetDepthWriteMask(true);
    B().SetStencilWriteMask(0xFF);
    B().UpdateDepthStencilState(false); // the tests go off; the masks stay pending
    gl.ClearCalls();

    // A colour clear is not affected by these masks, so it leaves them pending.
    B().ClearColorBuffer();
    EXPECT_EQ(gl.Calls(), (Calls{"glClear(GL_COLOR_BUFFER_BIT)"}));
    gl.ClearCalls();
    B().ClearDepthBuffer();
    EXPECT_EQ(gl.Calls(), (Calls{"glDepthMask(1)", "glClear(GL_DEPTH_BUFFER_BIT)"}));
    // The clear must record the mask it sent. Otherwise the applied block would keep the old value
    // and later calls would send the mask again.
    EXPECT_TRUE(B().AppliedDepthStencil().m_depthWriteMask);
    gl.ClearCalls();
    B().ClearStencilBuffer();
    EXPECT_EQ(gl.Calls(), (Calls{"glStencilMask(255)", "glClear(GL_STENCIL_BUFFER_BIT)"}));
    EXPECT_EQ(B().AppliedDepthStencil().m_stencilWriteMask, 0xFF);
    gl.ClearCalls();
    // The two clears before have already brought both masks up to date, so the combined clear
    // sends none.
    B().ClearBuffers();
    EXPECT_EQ(gl.Calls(), (Calls{"glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT|GL_STENCIL_BUFFER_BIT)"}));

    // ClearBuffers sends both.
    B().SetFlag(R::EFlg_DepthTest | R::EFlg_StencilTest);
    B().SetDepthWriteMask(false);
    B().SetStencilWriteMask(0x01);
    B().UpdateDepthStencilState(false);
    // This time no update runs after the masks change, so ClearBuffers itself has to send them:
    // depth first, then stencil, with 0xF0 shown as 240.
    B().SetDepthWriteMask(true);
    B().SetStencilWriteMask(0xF0);
    gl.ClearCalls();
    B().ClearBuffers();
    EXPECT_EQ(gl.Calls(), (Calls{"glDepthMask(1)", "glStencilMask(240)",
                                 "glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT|GL_STENCIL_BUFFER_BIT)"}));
}

TEST_F(OpenGLRendererTest, EnvironmentSizesTheUnitsReadsTheScreenFramebufferAndTheExtensions)
{
    struct EnvCase {
        GLint units;
        const char* extensions;
        int32 expectedUnits;
    };
    // The unit count never goes below 8: a reported 4 is raised to 8, while 8, 16 and 32 are taken
    // as they are.
    const EnvCase cases[] = {
        {4, "GL_OES_depth24", 8},
        {32, "GL_ARB_multitexture", 32},
        {8, "GL_EXT_texture_format_BGRA8888", 8},
        {16, "", 16},
    };
    for (const EnvCase& c : cases) {
        // The framebuffer bound when Init runs, here 5, becomes the screen framebuffer.
        gl.script.integers = {{GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, c.units}, {GL_FRAMEBUFFER_BINDING, 5}};
        gl.script.extensions = c.extensions;
        gl.script.lineWidthRange[0] = 1.0f;
        gl.script.lineWidthRange[1] = 7.0f;
        GLBackEnd b(gl);
        ASSERT_TRUE(b.Init(pz::function<bool>()));
        EXPECT_EQ(b.TextureMgr()->GetTextureUnitsCount(), uint32(c.expectedUnits)) << c.units;
        EXPECT_EQ(b.TextureMgr()->GetActiveTextureUnit(), 0u);
        EXPECT_EQ(b.GetScreenFramebuffer(), 5u);
        EXPECT_FALSE(b.UseSmallAtlasTextures());
        // The line range ends at 7, so a width of 8 selects thick lines. This shows that Init
        // stored the range GL reported.
        b.SetPenWidth(8.0f); // beyond the range read
        EXPECT_TRUE(b.ThickLines());
    }
    EXPECT_EQ(gl.CallsOf("glEnable"), Calls{}); // ES: no program point size

    // The script keeps the last case's values, which is why the list below shows 16 units,
    // framebuffer 5 and an empty extension string. The full sequence is compared, so adding or
    // moving a query in Init changes this expectation.
    gl.script.openGLES = false;
    gl.ClearCalls();
    GLBackEnd desktop(gl);
    ASSERT_TRUE(desktop.Init(pz::function<bool>()));
    EXPECT_EQ(gl.Calls(), (Calls{"glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS) -> 16",
                                 "glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE)", "glGetIntegerv(GL_FRAMEBUFFER_BINDING) -> 5",
                                 "glGetString(GL_EXTENSIONS) -> \"\"", "glEnable(GL_PROGRAM_POINT_SIZE)"}));
}

// The flag itself is read by nothing else: it is checked through the subclass.
class PackedFlagBackEnd : public GLBackEnd {
public:
    using GLBackEnd::GLBackEnd;
    bool Packed() const { return m_packedDepthStencil; }
};

TEST_F(OpenGLRendererTest, PackedDepthStencilFlagFromEitherExtensionName)
{
    // Either name is enough, and the second row puts it after another extension, so it has to be
    // found anywhere in the list.
    const std::pair<const char*, bool> cases[] = {
        {"GL_OES_packed_depth_stencil", true},
        {"GL_EXT_texture_format_BGRA8888 GL_EXT_packed_depth_stencil", true},
        {"GL_OES_depth24 GL_OES_stencil8", false},
        {"", false},
    };
    for (const auto& c : cases) {
        gl.script.extensions = c.first;
        PackedFlagBackEnd b(gl);
        ASSERT_TRUE(b.Init(pz::function<bool>()));
        EXPECT_EQ(b.Packed(), c.second) << c.first;
    }
}

TEST_F(OpenGLRendererTest, PenWithinTheLineRangeIsAGLLineAndBeyondItThickLines)
{
    // The range is set before Make because Init reads it; changing the script afterwards would not
    // reach a back end that already exists.
    gl.script.lineWidthRange[0] = 1.0f;
    gl.script.lineWidthRange[1] = 10.0f;
    struct PenCase {
        float width;
        float pen;
        const char* call; // null: no GL call and no flush
    };
    // A width below the range is raised to its lower end, so 0.5 is stored and sent as 1. At the
    // upper end there is a small tolerance: with a limit of 10, a width of 10.005 is still a GL
    // line, while 10.01 switches to thick lines and is stored unchanged.
    const PenCase cases[] = {
        {0.5f, 1.0f, "glLineWidth(1)"},
        {10.005f, 10.005f, "glLineWidth(10.005)"},
        {10.01f, 10.01f, nullptr},
        {25.0f, 25.0f, nullptr},
    };
    for (const PenCase& c : cases) {
        Make(pz::function<bool>());
        B().BatchTriangle();
        gl.ClearCalls();
        B().SetPenWidth(c.width);
        EXPECT_EQ(B().GetPenWidth(), c.pen) << c.width;
        EXPECT_EQ(B().ThickLines(), c.call == nullptr) << c.width;
        EXPECT_EQ(gl.Calls(), c.call ? Calls{c.call} : Calls{}) << c.width;
        // A new GL line width would also apply to geometry still batched, so that geometry is
        // drawn first. Thick lines leave the GL width alone and need no flush.
        EXPECT_EQ(B().flushedAt.size(), c.call ? 1u : 0u) << c.width;
    }
}

TEST_F(OpenGLRendererTest, FramebufferViewportAndTextureUnits)
{
    // 0xFFFFFFFF asks for the screen framebuffer. While that is 0 the default framebuffer 3 is
    // bound, and after it is set to 7 the same request binds 7. A request for 0 still binds 3, and
    // any other id, such as 9, goes through unchanged.
    gl.script.defaultFramebuffer = 3;
    B().SetScreenFramebuffer(0);
    B().BindFramebuffer(0xFFFFFFFF);
    B().SetScreenFramebuffer(7);
    B().BindFramebuffer(0xFFFFFFFF);
    B().BindFramebuffer(0);
    B().BindFramebuffer(9);
    EXPECT_EQ(gl.Calls(), (Calls{"glBindFramebuffer(GL_FRAMEBUFFER, 3)", "glBindFramebuffer(GL_FRAMEBUFFER, 7)",
                                 "glBindFramebuffer(GL_FRAMEBUFFER, 3)", "glBindFramebuffer(GL_FRAMEBUFFER, 9)"}));
    // The answer is the binding GL reports at the time of the call, not the id bound last through
    // the back end.
    gl.script.integers[GL_FRAMEBUFFER_BINDING] = 12;
    EXPECT_EQ(B().GetSystemActiveFrameBuffer(), 12u);

    // Binding draws what is batched first.
    B().BatchTriangle();
    gl.ClearCalls();
    B().BindFramebuffer(9);
    EXPECT_EQ(B().flushedAt, std::vector<std::size_t>{0});

    gl.ClearCalls();
    // The viewport is not cached: an equal second call is sent again. For the envelope the origin
    // is the first pair, 100 and 50, and the size is the distance to the second pair: 100 to 20
    // gives 80, 50 to 10 gives 40.
    B().SetViewport(0, 0, 64, 32);
    B().SetViewport(0, 0, 64, 32);
    B().SetViewport(pz::Envelope<int32>(100, 50, 20, 10, false));
    EXPECT_EQ(gl.Calls(), (Calls{"glViewport(0, 0, 64, 32)", "glViewport(0, 0, 64, 32)", "glViewport(100, 50, 80, 40)"}));

    // The recording GL answers 0 units, so the count is 8.
    B().SetActiveTextureUnit(7);
    EXPECT_EQ(B().TextureMgr()->GetActiveTextureUnit(), 7u);
    // With 8 units the highest index is 7. A request beyond that is ignored and leaves the earlier
    // unit active, even for the largest unsigned value.
    for (uint32 unit : {8u, 9u, 0xFFFFFFFFu}) {
        B().SetActiveTextureUnit(unit);
        EXPECT_EQ(B().TextureMgr()->GetActiveTextureUnit(), 7u) << unit;
    }
    gl.ClearCalls();
    // Unlike SetActiveTextureUnit, this passes the unit to GL without comparing it with the count,
    // so 40 is sent although there are 8 units.
    B().UpdateActiveTextureUnit(3);
    B().UpdateActiveTextureUnit(40);
    EXPECT_EQ(gl.Calls(), (Calls{"glActiveTexture(GL_TEXTURE0+3)", "glActiveTexture(GL_TEXTURE0+40)"}));
}

TEST_F(OpenGLRendererTest, ClearOpenGLObjectsDeletesRenderBuffersInAscendingOrderOrForgetsThem)
{
    // The ids go in out of order so that the ascending deletes below come from the container's key
    // order and not from the order of insertion.
    for (uint32 id : {9u, 2u, 5u})
        B().RenderBuffers()[id] = id;
    B().ClearOpenGLObjects(true);
    EXPECT_EQ(gl.Calls(), (Calls{"glDeleteRenderbuffers(1, [2])", "glDeleteRenderbuffers(1, [5])",
                                 "glDeleteRenderbuffers(1, [9])"}));
    EXPECT_EQ(B().RenderBuffers().size(), 0u);

    B().RenderBuffers()[4] = 4;
    gl.ClearCalls();
    // With false the records are dropped without a GL call, as is needed when the GL objects must
    // not be touched.
    B().ClearOpenGLObjects(false);
    EXPECT_TRUE(gl.Calls().empty());
    EXPECT_EQ(B().RenderBuffers().size(), 0u);
}

TEST_F(OpenGLRendererTest, DestructorReleasesGLObjectsOnlyOnTheRenderThread)
{
    for (bool renderThread : {true, false}) {
        // The function given to Make tells the back end whether it is on the render thread; the
        // destructor asks it before deleting anything in GL.
        Make(pz::function<bool>([renderThread]() { return renderThread; }));
        B().RenderBuffers()[6] = 6;
        gl.ClearCalls();
        m_backEnd.reset();
        EXPECT_EQ(gl.CallsOf("glDeleteRenderbuffers"), renderThread ? Calls{"glDeleteRenderbuffers(1, [6])"} : Calls{})
            << renderThread;
    }
}

TEST_F(OpenGLRendererTest, ProduceModuleAnswersNullWhenInitCannotMakeAManager)
{
    // ProduceModule hands over a raw pointer that the caller owns, so the test wraps it at once.
    std::unique_ptr<IRenderer> made(IRenderer::ProduceModule(pz::function<bool>()));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<COpenGLRenderer*>(made.get()), nullptr);
    EXPECT_NE(made->GetShaderManager(), nullptr);
    made.reset();

    // The first request is the renderer itself.
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        EXPECT_EQ(IRenderer::ProduceModule(pz::function<bool>()), nullptr);
        EXPECT_EQ(faults.Refused(), 1u);
    }
    // A later refusal is a manager inside Init, which records the error; the half-made renderer
    // is destroyed, so nothing stays held.
    qortest::ScopedCaptureLog quiet;
    bool initFailed = false;
    // Each round refuses a later memory request until one makes Init fail. The upper limit of 64
    // keeps the loop finite if that never happens, and the check after the loop then fails.
    for (uint64 k = 2; k < 64 && !initFailed; ++k) {
        // The last error outlives a round, so it is reset first; otherwise the type read below
        // could come from an earlier failure.
        pz::System::SetLastError_(pz::Exception::PTypes(0), 0, __LINE__, __FILE__, nullptr);
        const long held = Mem()->GetCurrentAllocSize();
        IRenderer* renderer = nullptr;
        {
            // The inner scope ends the refusals before the renderer is deleted or the results are
            // examined, so that work can allocate normally.
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            renderer = IRenderer::ProduceModule(pz::function<bool>());
        }
        // A renderer despite the refusal means that request was not essential, or that fewer than
        // k were made. It is deleted before the next round takes its memory baseline.
        if (renderer != nullptr) {
            delete renderer;
            continue;
        }
        initFailed = int(pz::Platform::GetLastErrorData()->m_Type) == 33;
        // On a null answer the allocated size must be back at the value taken before the call,
        // which covers the renderer and the managers it had already made.
        EXPECT_EQ(Mem()->GetCurrentAllocSize(), held) << "refusal " << k;
    }
    EXPECT_TRUE(initFailed);
}

} // namespace OpenGLRenderer_test
} // namespace
