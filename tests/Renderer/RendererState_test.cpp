// The renderer core's bookkeeping over a back end that draws nothing: flags and the blocks they
// switch, the setters, the block comparisons, viewport and safe area, the matrix stacks, and the
// image preparation before an upload.
#include <Platform/Alloc/MemMgr.h>
#include <Renderer/Renderer.h>
#include <support/CoreBackEnd.h>
#include <support/CaptureLog.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {
namespace RendererState_test {

using namespace renderer;
using qortest::CoreBackEnd;
using R = IRenderer;

using RendererStateTest = qortest::CoreBackEndTest;

// The flag word and the state blocks are separate stores. SetFlag and ResetFlag write to both, and
// the test follows the two side by side to show where they agree and where they do not.
TEST_F(RendererStateTest, FlagsSwitchTheBlocksAndTheColourModesExcludeEachOther)
{
    // Culling is on in the block although the word does not say so.
    EXPECT_TRUE(Core().Rasterizer().m_cullingOn);
    EXPECT_FALSE(Core().IsFlagSet(R::EFlg_CullFace));

    // 0x30 is EFlg_Textured (0x10) with EFlg_TextureAlpha (0x20). When both arrive in one call,
    // the alpha mode 2 wins, and the word keeps both bits.
    Core().SetFlag(0x30);
    EXPECT_EQ(Core().Fragment().m_colorMode, 2);
    EXPECT_EQ(Core().FlagWord(), 0x30u);
    Core().SetFlag(0x10); // mode 1 takes the texture-alpha bit away
    EXPECT_EQ(Core().Fragment().m_colorMode, 1);
    EXPECT_EQ(Core().FlagWord(), 0x10u);
    // The exclusion works in this direction too: setting 0x20 alone drops the 0x10 that was there.
    Core().SetFlag(0x20);
    EXPECT_EQ(Core().FlagWord(), 0x20u);
    Core().ResetFlag(0x10); // either bit resets both
    EXPECT_EQ(Core().Fragment().m_colorMode, 0);
    EXPECT_EQ(Core().FlagWord(), 0u);

    // All flags outside the colour modes except culling, 0xCD in total, set in one call. The word
    // was 0 before it.
    Core().SetFlag(0x01 | 0x04 | 0x08 | 0x40 | 0x80);
    EXPECT_TRUE(Core().Blend().m_blendingOn);
    EXPECT_TRUE(Core().DepthStencil().m_depthTestOn);
    EXPECT_TRUE(Core().DepthStencil().m_stencilTestOn);
    EXPECT_TRUE(Core().Rasterizer().m_ditherOn);
    EXPECT_TRUE(Core().Fragment().m_alphaTest);
    // Leaves 0x01 out and adds 0x02, which was never set in the word. Culling is still switched
    // off in its block, so a reset acts on the block even where the word already has a zero.
    Core().ResetFlag(0x02 | 0x04 | 0x08 | 0x40 | 0x80);
    EXPECT_FALSE(Core().Rasterizer().m_cullingOn);
    EXPECT_FALSE(Core().DepthStencil().m_depthTestOn);
    EXPECT_FALSE(Core().DepthStencil().m_stencilTestOn);
    EXPECT_FALSE(Core().Rasterizer().m_ditherOn);
    EXPECT_FALSE(Core().Fragment().m_alphaTest);
    EXPECT_EQ(Core().FlagWord(), 0x01u);
}

// Every field of the five requested blocks, switches or not, so that no comparison skips one.
std::vector<double> AllFields(const CoreBackEnd& c)
{
    // The comparison operators of the blocks skip fields behind a switch that is off, so they
    // cannot prove that nothing changed. Here each field is listed by hand, and a field added to a
    // block must be added to the list below as well.
    const CoreBackEnd::TRasterizerState& r = c.Rasterizer();
    const CoreBackEnd::TDepthStencilState& d = c.DepthStencil();
    const CoreBackEnd::TBlendState& b = c.Blend();
    const CoreBackEnd::TFragmentState& f = c.Fragment();
    const CoreBackEnd::TClearState& k = c.Clear();
    // A double holds any 32-bit integer exactly, so colour words and masks survive the conversion,
    // and two cores can be compared as plain vectors.
    return {double(r.m_cullingOn), double(r.m_cullMode), double(r.m_frontFaceCCW), r.m_depthBiasFactor,
            r.m_depthBiasUnits, double(r.m_scissorOn), double(r.m_scissorLeft), double(r.m_scissorTop),
            double(r.m_scissorRight), double(r.m_scissorBottom), double(r.m_ditherOn),
            double(d.m_depthTestOn), double(d.m_depthWriteMask), double(d.m_depthComparison),
            double(d.m_stencilTestOn), double(d.m_stencilReference), double(d.m_stencilReadMask),
            double(d.m_stencilWriteMask), double(d.m_stencilFail), double(d.m_depthFail), double(d.m_pass),
            double(d.m_stencilComparison),
            double(b.m_blendingOn), double(b.m_colorMask), double(b.m_srcRGB), double(b.m_dstRGB), double(b.m_opRGB),
            double(b.m_srcAlpha), double(b.m_dstAlpha), double(b.m_opAlpha), b.m_blendColor[0], b.m_blendColor[1],
            b.m_blendColor[2], b.m_blendColor[3],
            double(f.m_colorMode), double(f.m_color.value), double(f.m_arrayColor), double(f.m_alphaTest),
            double(k.m_clearColor.value), k.m_depthClearValue, double(k.m_stencilClearValue)};
}

TEST_F(RendererStateTest, UnknownBitsStayInTheWordAndRestoreTouchesOnlyTheWord)
{
    const CoreBackEnd fresh;
    // One bit above the highest named flag, 0x80. The word stores it, but no block may react.
    Core().SetFlag(0x100);
    EXPECT_TRUE(Core().IsFlagSet(0x100));
    EXPECT_EQ(AllFields(Core()), AllFields(fresh));
    Core().ResetFlag(0x100);
    EXPECT_EQ(AllFields(Core()), AllFields(fresh));

    // Saves the word 0. Restoring brings that 0 back, while the blending switched on in between
    // stays on in its block. After a restore the word and the blocks can therefore disagree.
    Core().SaveFlags();
    Core().SetFlag(0x01);
    Core().RestoreFlags();
    EXPECT_FALSE(Core().IsFlagSet(0x01));
    EXPECT_TRUE(Core().Blend().m_blendingOn);
}

// A frame's usual save and restore of the flags takes no allocation.
TEST_F(RendererStateTest, TwoSavedFlagWordsNeedNoAllocation)
{
    qortest::ScopedCaptureLog quiet;
    Core().SetFlag(0x01);
    {
        // Refuses any platform heap request of one byte or more while the scope lasts.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        Core().SaveFlags();
        Core().SetFlag(0x04);
        Core().SaveFlags();
        // No refusal means that no request was made at all, which is stricter than finding that
        // the words were saved in spite of a failed one.
        EXPECT_EQ(faults.Refused(), 0u);
    }
    // Last saved, first out: the second save held 0x01 | 0x04 = 0x05 and the first only 0x01.
    EXPECT_EQ(Core().PopSavedFlags(), 0x05u);
    EXPECT_EQ(Core().PopSavedFlags(), 0x01u);
}

TEST_F(RendererStateTest, SettersStoreOnlyAndLoadDefaultStateResetsTheRequestedBlocks)
{
    // Choosing a comparison does not switch the depth test on. That takes the flag 0x04.
    Core().SetDepthTest(R::ECmp_Greater);
    EXPECT_EQ(Core().DepthStencil().m_depthComparison, R::ECmp_Greater);
    EXPECT_FALSE(Core().DepthStencil().m_depthTestOn);
    // The enumeration has 0 for clockwise and 1 for counter-clockwise. The block keeps just a yes
    // or no for counter-clockwise, and 2 ends up as no.
    Core().SetFrontFaceOrientation(R::TFrontFaceOrientation(2));
    EXPECT_FALSE(Core().Rasterizer().m_frontFaceCCW);
    // The arguments are a position and a size, but the block stores edges: right is 10 + 30 = 40
    // and bottom is 20 + 40 = 60. Switching the scissor off keeps the rectangle.
    Core().EnableScissors(10, 20, 30, 40);
    Core().DisableScissors();
    const CoreBackEnd::TRasterizerState& r = Core().Rasterizer();
    EXPECT_FALSE(r.m_scissorOn);
    EXPECT_EQ((std::vector<int32>{r.m_scissorLeft, r.m_scissorTop, r.m_scissorRight, r.m_scissorBottom}),
              (std::vector<int32>{10, 20, 40, 60}));
    Core().SetDepthBias(1.5f, 2.0f);
    Core().ResetDepthBias();
    EXPECT_EQ(Core().Rasterizer().m_depthBiasFactor, 0.0f);
    EXPECT_EQ(Core().Rasterizer().m_depthBiasUnits, 0.0f);

    // From here to LoadMatrix the test disturbs both what LoadDefaultState resets and what it must
    // leave alone, so that each check below has something to detect.
    Core().SetColor(TColor(0x11223344));
    Core().SetClearColor(TColor(0x55667788));
    Core().SetBlendFactorMode(R::EBlend_One, R::EBlend_One, R::EBlend_One, R::EBlend_One);
    Core().ResetFlag(0x02);
    Core().SetFlag(0x01);
    // The applied blocks are a second copy next to the requested ones. The 3 is a marker that must
    // still be there after the reset.
    Core().AppliedBlend().m_colorMask = 3;
    Core().SetViewport(1, 2, 3, 4);
    Core().LoadMatrix(R::EMatrix_Model, pz::Mat4<float>::Zero());

    Core().LoadDefaultState();
    const CoreBackEnd fresh;
    EXPECT_FALSE(Core().Rasterizer() != fresh.Rasterizer());
    EXPECT_TRUE(Core().Rasterizer().m_cullingOn); // whatever the word says
    EXPECT_TRUE(Core().DepthStencil() == fresh.DepthStencil());
    EXPECT_TRUE(Core().Blend() == fresh.Blend());
    EXPECT_FALSE(Core().Blend().m_blendingOn);
    // Checked directly because blending is off: the comparison with a fresh block skips the blend
    // factors then and would not notice a leftover EBlend_One.
    EXPECT_EQ(Core().Blend().m_srcRGB, R::EBlend_SrcAlpha);
    EXPECT_EQ(Core().GetColor().value, 0u);
    EXPECT_EQ(Core().Clear().m_clearColor.value, 0u);
    EXPECT_EQ(Core().Clear().m_depthClearValue, 1.0f);
    // What GL received, the word, the viewport and the matrices stay.
    EXPECT_EQ(Core().AppliedBlend().m_colorMask, 3);
    // The word still says blending although the block has just been switched off, so the two
    // disagree after LoadDefaultState.
    EXPECT_EQ(Core().FlagWord(), 0x01u);
    int32 x, y, w, h;
    Core().GetViewport(x, y, w, h);
    EXPECT_EQ(w, 3);
    // The first element is 0 in the zero matrix loaded above and would be 1 in an identity, so
    // this shows that the matrix was kept.
    EXPECT_EQ(Core().TopMatrix(R::EMatrix_Model).m[0], 0.0f);
}

// One change on two default blocks, and whether the comparison sees it.
struct ComparisonCase {
    const char* what;
    // Applied to one of the two cores, while the other keeps its defaults.
    std::function<void(CoreBackEnd&)> change;
    // Read only by the first loop, whose cases go both ways. The table for the switched-on fields
    // expects a difference throughout.
    bool differs;
};

TEST_F(RendererStateTest, ComparisonsSkipFieldsBehindASwitchThatIsOff)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<ComparisonCase> cases = {
        {"cull mode, culling on", [](CoreBackEnd& c) { c.SetCullMode(R::ECull_Front); }, true},
        {"culling switch", [](CoreBackEnd& c) { c.ResetFlag(0x02); }, true},
        {"front face, culling on", [](CoreBackEnd& c) { c.SetFrontFaceOrientation(R::EFace_CW); }, true},
        {"depth bias", [](CoreBackEnd& c) { c.SetDepthBias(0.5f, 0.0f); }, true},
        {"NaN bias", [nan](CoreBackEnd& c) { c.SetDepthBias(nan, 0.0f); }, true},
        {"scissor rectangle, scissor off",
         [](CoreBackEnd& c) { c.EnableScissors(1, 2, 3, 4), c.DisableScissors(); }, false},
        {"scissor switch", [](CoreBackEnd& c) { c.EnableScissors(0, 0, 0, 0); }, true},
        {"dither", [](CoreBackEnd& c) { c.SetFlag(0x40); }, true},
        {"depth comparison, test off", [](CoreBackEnd& c) { c.SetDepthTest(R::ECmp_Greater); }, false},
        {"depth write mask, test off", [](CoreBackEnd& c) { c.SetDepthWriteMask(false); }, false},
        {"stencil reference, test off", [](CoreBackEnd& c) { c.SetStencilTest(R::ECmp_Equal, 3); }, false},
        {"stencil actions, test off",
         [](CoreBackEnd& c) { c.SetStencilActions(R::EStencil_Zero, R::EStencil_Zero, R::EStencil_Zero); }, false},
        {"blend factors, blending off",
         [](CoreBackEnd& c) { c.SetBlendFactorMode(R::EBlend_One, R::EBlend_One, R::EBlend_One, R::EBlend_One); },
         false},
        {"blend colour, blending off", [](CoreBackEnd& c) { c.SetBlendFactor(1, 1, 1, 1); }, false},
        {"colour mask, blending off", [](CoreBackEnd& c) { c.SetColorMask(1); }, true},
        {"colour", [](CoreBackEnd& c) { c.SetColor(TColor(0xFF)); }, true},
        {"alpha test", [](CoreBackEnd& c) { c.SetFlag(0x80); }, true},
        {"colour mode", [](CoreBackEnd& c) { c.SetFlag(0x10); }, true},
    };
    for (const ComparisonCase& k : cases) {
        // A new pair for each case, so that no change carries over into the next one.
        CoreBackEnd a;
        k.change(a);
        const CoreBackEnd b;
        // Asks all four comparisons, so a case need not say which block it touches. The clear
        // block takes no part.
        const bool differs = (a.Rasterizer() != b.Rasterizer()) || !(a.DepthStencil() == b.DepthStencil()) ||
                             !(a.Blend() == b.Blend()) || !(a.Fragment() == b.Fragment());
        EXPECT_EQ(differs, k.differs) << k.what;
    }

    // Culling off on both sides: the cull mode and front face are not compared.
    CoreBackEnd noCull, noCullFront;
    noCull.ResetFlag(0x02);
    noCullFront.ResetFlag(0x02);
    noCullFront.SetCullMode(R::ECull_Front);
    noCullFront.SetFrontFaceOrientation(R::EFace_CW);
    EXPECT_FALSE(noCullFront.Rasterizer() != noCull.Rasterizer());
    // Gives bottom edges 2 and 3 and leaves the other edges equal, so the difference found below
    // can come only from the rectangle.
    noCullFront.EnableScissors(1, 1, 1, 1);
    noCull.EnableScissors(1, 1, 1, 2); // with the scissor on, the rectangle counts
    EXPECT_TRUE(noCullFront.Rasterizer() != noCull.Rasterizer());

    // With its switch on, each field behind it counts.
    const std::vector<ComparisonCase> switchedOn = {
        {"depth comparison", [](CoreBackEnd& c) { c.SetDepthTest(R::ECmp_Greater); }, true},
        {"depth write mask", [](CoreBackEnd& c) { c.SetDepthWriteMask(false); }, true},
        {"stencil read mask", [](CoreBackEnd& c) { c.SetStencilReadMask(1); }, true},
        {"stencil pass action",
         [](CoreBackEnd& c) { c.SetStencilActions(R::EStencil_Keep, R::EStencil_Keep, R::EStencil_Zero); }, true},
        {"blend operation", [](CoreBackEnd& c) { c.SetBlendOperation(R::EBlendOp_Add, R::EBlendOp_Subtract); }, true},
        {"blend colour alpha", [](CoreBackEnd& c) { c.SetBlendFactor(0, 0, 0, 1); }, true},
        {"blend NaN colour", [nan](CoreBackEnd& c) { c.SetBlendFactor(nan, 0, 0, 0); }, true},
    };
    for (const ComparisonCase& k : switchedOn) {
        CoreBackEnd a, b;
        // 0x0D is blending, depth test and stencil test together. Both cores get it, so the only
        // difference left is the one field the case changes.
        a.SetFlag(0x0D);
        b.SetFlag(0x0D);
        k.change(a);
        // Each change touches either the depth-stencil or the blend block, so it is enough that
        // one of the two comparisons fails.
        EXPECT_FALSE(a.DepthStencil() == b.DepthStencil() && a.Blend() == b.Blend()) << k.what;
    }

    // A NaN differs even from a NaN, so a NaN bias or blend colour is sent every time.
    CoreBackEnd nanA, nanB;
    // Both cores receive the same calls, so their blocks differ in nothing but the rule that a NaN
    // is unequal to itself.
    for (CoreBackEnd* c : {&nanA, &nanB}) {
        c->SetDepthBias(nan, 0.0f);
        c->SetFlag(0x01);
        c->SetBlendFactor(nan, 0, 0, 0);
    }
    EXPECT_TRUE(nanA.Rasterizer() != nanB.Rasterizer());
    EXPECT_FALSE(nanA.Blend() == nanB.Blend());
}

TEST_F(RendererStateTest, FragmentWithPerVertexColoursIgnoresTheColourOnTheLeftOnly)
{
    CoreBackEnd::TFragmentState left, right;
    // With vertex colours in use on both sides, the single colour has no effect on drawing, so
    // 0x10 against 0x20 counts as equal.
    left.m_arrayColor = right.m_arrayColor = true;
    left.m_color = TColor(0x10);
    right.m_color = TColor(0x20);
    EXPECT_TRUE(left == right);
    // The exception covers the colour alone; the alpha test is still compared.
    right.m_alphaTest = true;
    EXPECT_FALSE(left == right);
    right.m_alphaTest = false;
    left.m_arrayColor = false; // now the left block draws with its colour
    // Makes the colours equal first, so that the difference in the next check can come only from
    // the array-colour flags.
    right.m_color = left.m_color;
    EXPECT_FALSE(left == right); // the array-colour flags differ
    right.m_arrayColor = false;
    EXPECT_TRUE(left == right);
    right.m_color = TColor(0x20);
    EXPECT_FALSE(left == right);
}

// The main batcher's geometry belongs to the old viewport: it is drawn before a new one is
// recorded, and only then.
TEST_F(RendererStateTest, NewViewportFlushesTheMainBatcherFirst)
{
    const float positions[6] = {0, 0, 1, 0, 0, 1};
    // Three vertices with two floats each, taken from positions. The other arrays are left out.
    const R::TPolygonUnpacked_2D triangle{3, positions, nullptr, nullptr, nullptr, 0, nullptr};
    // Recorded before batching is enabled, so that the later call with the same numbers brings
    // nothing new.
    Core().SetViewport(0, 0, 640, 480);
    Core().EnableDrawCallBatching();
    ASSERT_TRUE(Core().MainBatcher()->AddPolygon(triangle, R::EPrim_Triangles));
    // An unchanged viewport must not cost a draw call: the triangle stays in the batcher and no
    // mesh reaches the back end.
    Core().SetViewport(0, 0, 640, 480); // the recorded values
    EXPECT_TRUE(Core().meshes.empty());
    Core().SetViewport(pz::Envelope<int32>(0, 0, 800, 480, false));
    // The width noted at the draw is 640, not 800, which proves that the flush ran before the new
    // values were stored.
    EXPECT_EQ(Core().drawnViewportWidths, std::vector<int32>{640});

    // With batching off the batcher is left alone.
    Core().DisableDrawCallBatching();
    // Put into the batcher directly, so geometry is waiting even though batching is off.
    ASSERT_TRUE(Core().MainBatcher()->AddPolygon(triangle, R::EPrim_Triangles));
    Core().SetViewport(0, 0, 1024, 480);
    // The one mesh is still that of the earlier flush. The new viewport was recorded without
    // drawing the waiting triangle.
    EXPECT_EQ(Core().meshes.size(), 1u);
    int32 x, y, w, h;
    Core().GetViewport(x, y, w, h);
    EXPECT_EQ(w, 1024);
}

TEST_F(RendererStateTest, ViewportAndSafeArea)
{
    // The right edge lies left of the left one, and the bottom above the top. The size becomes the
    // distance, 100 - 20 = 80 and 50 - 10 = 40, while the origin stays at the given left and top.
    Core().SetViewport(pz::Envelope<int32>(100, 50, 20, 10, false));
    int32 x, y, w, h;
    Core().GetViewport(x, y, w, h);
    EXPECT_EQ((std::vector<int32>{x, y, w, h}), (std::vector<int32>{100, 50, 80, 40}));
    pz::Envelope<int32> rect;
    // The rectangle is rebuilt from origin and size, so it does not return the edges passed in:
    // right is 100 + 80 = 180 where 20 was given.
    Core().GetViewport(rect);
    EXPECT_EQ((std::vector<int32>{rect.left, rect.top, rect.right, rect.bottom}),
              (std::vector<int32>{100, 50, 180, 90}));

    // Position and size go in, and the rectangle form answers edges: 5 + 7 = 12 and 6 + 8 = 14.
    Core().SetViewportSafeArea(5, 6, 7, 8);
    Core().GetViewportSafeArea(rect);
    EXPECT_EQ((std::vector<int32>{rect.left, rect.top, rect.right, rect.bottom}), (std::vector<int32>{5, 6, 12, 14}));
    Core().GetViewportSafeArea(x, y, w, h);
    EXPECT_EQ((std::vector<int32>{x, y, w, h}), (std::vector<int32>{5, 6, 7, 8}));
}

// The envelope form goes through the interface, so a back end's override sees it.
TEST_F(RendererStateTest, EnvelopeViewportReachesTheOverride)
{
    struct Backend : CoreBackEnd {
        // Holds the numbers of the latest call that reached the override.
        std::vector<int32> seen;
        // Overriding one overload hides the others of that name in this struct, which is why the
        // using declaration below brings the envelope form back.
        void SetViewport(int32 x, int32 y, int32 width, int32 height) override
        {
            // The base version still has to run, as the core's own record of the viewport is kept
            // there.
            CoreBackEnd::SetViewport(x, y, width, height);
            seen = {x, y, width, height};
        }
        using CoreBackEnd::SetViewport;
    } backend;
    // Called through the interface type, as ordinary callers do. The envelope form turns its edges
    // into numbers and passes them on by a virtual call.
    static_cast<IRenderer&>(backend).SetViewport(pz::Envelope<int32>(100, 50, 20, 10, false));
    EXPECT_EQ(backend.seen, (std::vector<int32>{100, 50, 80, 40}));
}

TEST_F(RendererStateTest, MatrixStacksHoldSixtyFourAndNeverEmpty)
{
    for (R::TMatrixType type : {R::EMatrix_Projection, R::EMatrix_View, R::EMatrix_Model}) {
        CoreBackEnd c;
        pz::Mat4<float> m = pz::Mat4<float>::Ident();
        // A marker that an identity does not have, so that a copied top can be told from a reset
        // one.
        m.m[12] = 7;
        c.LoadMatrix(type, m);
        // A stack starts with one matrix, so 63 pushes fill it to 64 and the next push is refused
        // without changing the size.
        for (int i = 0; i < 63; ++i)
            EXPECT_TRUE(c.PushMatrix(type)) << i;
        EXPECT_FALSE(c.PushMatrix(type));
        EXPECT_EQ(c.StackSize(type), 64u);
        EXPECT_EQ(c.TopMatrix(type).m[12], 7.0f); // pushes copy the top
        // Seven more pops than there were pushes. The first 63 bring back the bottom matrix with
        // its 7, and the further ones replace it with the identity instead of emptying the stack,
        // which is why the final check finds no 7.
        for (int i = 0; i < 70; ++i)
            c.PopMatrix(type);
        EXPECT_EQ(c.StackSize(type), 1u);
        EXPECT_TRUE(c.TopMatrix(type) == pz::Mat4<float>::Ident());
    }
}

TEST_F(RendererStateTest, PopOnAFreshStackLeavesIdentityAndOtherTypesAreIgnored)
{
    EXPECT_FALSE(Core().MatricesChanged());
    EXPECT_TRUE(Core().PushMatrix(R::EMatrix_View));
    // A push copies the top, so the matrix in force is the same as before.
    EXPECT_FALSE(Core().MatricesChanged()); // the top did not change
    CoreBackEnd fresh;
    fresh.PopMatrix(R::EMatrix_Model);
    // Popping the last entry counts as a change even though the identity is replaced by an
    // identity. The values are not compared.
    EXPECT_TRUE(fresh.MatricesChanged());
    EXPECT_EQ(fresh.StackSize(R::EMatrix_Model), 1u);
    EXPECT_TRUE(fresh.TopMatrix(R::EMatrix_Model) == pz::Mat4<float>::Ident());

    // Loading a top, and popping back to a lower one, change the top as well.
    CoreBackEnd loaded;
    loaded.LoadMatrix(R::EMatrix_Model, pz::Mat4<float>::Zero());
    EXPECT_TRUE(loaded.MatricesChanged());
    CoreBackEnd deeper;
    ASSERT_TRUE(deeper.PushMatrix(R::EMatrix_View));
    // Makes sure that the change reported after the pop comes from the pop and not from the push.
    ASSERT_FALSE(deeper.MatricesChanged());
    deeper.PopMatrix(R::EMatrix_View);
    EXPECT_TRUE(deeper.MatricesChanged());
    EXPECT_EQ(deeper.StackSize(R::EMatrix_View), 1u);

    // EMatrix_Transform has no stack of its own: reading it answers a zero matrix, and pushing is
    // refused.
    EXPECT_TRUE(Core().TopMatrix(R::EMatrix_Transform) == pz::Mat4<float>::Zero());
    EXPECT_FALSE(Core().PushMatrix(R::EMatrix_Transform));
    // A value outside the enumeration takes the same path: loading does nothing and reading
    // answers zeros.
    Core().LoadMatrix(R::TMatrixType(7), pz::Mat4<float>::Ident());
    Core().PopMatrix(R::EMatrix_Transform);
    // The calls for types without a stack must not mark the matrices as changed, or the back end
    // would be told of a change that never happened.
    EXPECT_FALSE(Core().MatricesChanged());
    EXPECT_TRUE(Core().TopMatrix(R::TMatrixType(7)) == pz::Mat4<float>::Zero());
}

// A core made without memory has empty stacks; they still answer the identity and take their
// first matrix once memory is back.
TEST_F(RendererStateTest, StacksMadeWithoutMemoryStillWork)
{
    qortest::ScopedCaptureLog quiet;
    // The object itself comes from outside the platform heap, which refuses everything.
    alignas(CoreBackEnd) unsigned char storage[sizeof(CoreBackEnd)];
    CoreBackEnd* starved = nullptr;
    {
        // The refusal covers construction only. It ends with this block, so the calls below have
        // memory again.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        // The global placement form with a void pointer uses the storage above and bypasses any
        // operator new the class may have, so the object does not depend on the refusing heap.
        starved = ::new (static_cast<void*>(storage)) CoreBackEnd;
    }
    ASSERT_EQ(starved->StackSize(R::EMatrix_Projection), 0u);
    EXPECT_TRUE(starved->TopMatrix(R::EMatrix_View) == pz::Mat4<float>::Ident());
    EXPECT_TRUE(starved->PushMatrix(R::EMatrix_View));
    // An empty stack grows by two on its first push: the identity it stands for, and the copy the
    // push asks for.
    EXPECT_EQ(starved->StackSize(R::EMatrix_View), 2u);
    pz::Mat4<float> m = pz::Mat4<float>::Zero();
    // Loading on an empty stack has no top to overwrite, so it has to add the first entry.
    starved->LoadMatrix(R::EMatrix_Model, m);
    EXPECT_TRUE(starved->TopMatrix(R::EMatrix_Model) == m);
    // Placement new has no matching delete here, so the destructor is called by hand to release
    // what the stacks took after memory came back.
    starved->~CoreBackEnd();
}

// GetExpandedImage: the buffer it answers, which the caller frees when it is not the source.
struct Expanded {
    CRenderer::TExpandedImage image;
    // Kept only for comparing addresses; the test still owns these bytes.
    const uint8* source;
    ~Expanded()
    {
        // GetExpandedImage may answer null, the source itself or a new buffer. Only the last
        // belongs to the caller, and it goes back to the platform heap it came from. Freeing the
        // source would hand over memory owned by a vector.
        if (image.pixels != nullptr && image.pixels != source)
            pz::MemMgr::Instance()->Free(const_cast<uint8*>(image.pixels));
    }
};

R::TTextureParam Param(int32 w, int32 h, R::TColorFormat format, int32 alignment, bool expand)
{
    R::TTextureParam p;
    p.width = w;
    p.height = h;
    p.format = format;
    p.alignment = alignment;
    p.expandPowerOf2 = expand;
    return p;
}

// Leaves a freed block of that size full of 0xAB, so that a buffer taken without zeroing shows it.
void DirtyHeap(unsigned long bytes)
{
    void* block = pz::MemMgr::Instance()->Malloc(bytes);
    // An ASSERT ends only this helper, not the test that called it.
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xAB, bytes);
    pz::MemMgr::Instance()->Free(block);
}

std::vector<uint8> Numbered(std::size_t n)
{
    std::vector<uint8> bytes(n);
    // Values wrap after 255, so bytes stay non-zero only up to that length. The two tests that
    // compare contents use at most 120 bytes. The 1024-byte source further down is compared by
    // address alone.
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = uint8(i + 1); // never 0, so a copied byte is told from the zero fill
    return bytes;
}

// An image expanded into a 16 x 16 canvas: source rows of pitch bytes, row of them copied.
struct CanvasCase {
    const char* what;
    int32 w, h;
    R::TColorFormat format;
    int32 alignment;
    // srcPitch includes the padding of a source row and row does not. dstPitch is 16 pixels of the
    // format: 64 bytes for RGBA and 48 for RGB.
    int srcPitch, row, dstPitch;
};

TEST_F(RendererStateTest, ExpandedCanvasHoldsTheRowsAndZeroElsewhere)
{
    // Three RGB pixels take 9 bytes, which alignment 4 rounds up to 12. Both images become 16 x
    // 16, although 4 x 2 would already be a power-of-two size for the second, so the canvas does
    // not shrink to the nearest fit.
    const std::vector<CanvasCase> cases = {
        {"RGBA rows without padding", 10, 3, R::EClr_RGBA32_8_8_8_8, 4, 40, 40, 64},
        {"RGB rows padded to 4 bytes", 3, 2, R::EClr_RGB24_8_8_8, 4, 12, 9, 48},
    };
    for (const CanvasCase& k : cases) {
        const std::vector<uint8> src = Numbered(std::size_t(k.srcPitch * k.h));
        // The exact size of the canvas, 1024 or 768 bytes, which makes it likely that the request
        // to come receives this dirty block.
        DirtyHeap(16 * unsigned(k.dstPitch));
        Expanded e{CRenderer::GetExpandedImage(Param(k.w, k.h, k.format, k.alignment, true), src.data()), src.data()};
        // These two stop the test because the loops below read 16 full rows, which a null answer
        // or the smaller source does not have.
        ASSERT_NE(e.image.pixels, nullptr) << k.what;
        ASSERT_NE(e.image.pixels, src.data()) << k.what;
        EXPECT_EQ(e.image.width, 16) << k.what;
        EXPECT_EQ(e.image.height, 16) << k.what;
        for (int r = 0; r < 16; ++r) {
            for (int b = 0; b < k.dstPitch; ++b) {
                // Source bytes 9 to 11 of a padded RGB row are not zero in the test data, so
                // copying the padding along with the pixels would show here.
                const uint8 want = (r < k.h && b < k.row) ? src[std::size_t(r * k.srcPitch + b)] : 0;
                ASSERT_EQ(e.image.pixels[r * k.dstPitch + b], want) << k.what << ": row " << r << " byte " << b;
            }
        }
    }
}

TEST_F(RendererStateTest, RealignedRowsHoldTheRowsAndZeroPadding)
{
    // With alignment 1 the two rows of three RGB pixels lie directly one after the other, 9 bytes
    // each.
    const std::vector<uint8> src = Numbered(9 * 2);
    DirtyHeap(2 * 12);
    Expanded e{CRenderer::GetExpandedImage(Param(3, 2, R::EClr_RGB24_8_8_8, 1, false), src.data()), src.data()};
    ASSERT_NE(e.image.pixels, nullptr);
    ASSERT_NE(e.image.pixels, src.data());
    // Without expansion the size in pixels stays the same; only the distance between rows grows
    // from 9 to 12 bytes.
    EXPECT_EQ(e.image.width, 3);
    EXPECT_EQ(e.image.height, 2);
    for (int r = 0; r < 2; ++r) {
        for (int b = 0; b < 12; ++b) {
            // Row 1 starts at byte 9 in the source and at byte 12 in the answer, so copying the
            // whole block at once would put it in the wrong place.
            const uint8 want = b < 9 ? src[std::size_t(r * 9 + b)] : 0;
            EXPECT_EQ(e.image.pixels[r * 12 + b], want) << "row " << r << " byte " << b;
        }
    }
}

TEST_F(RendererStateTest, ExpandedImageAnswersTheSourceWhenNothingMoves)
{
    // Large enough for the biggest image in the table, 16 x 16 pixels of 4 bytes.
    const std::vector<uint8> src = Numbered(16 * 16 * 4);
    struct Case {
        R::TTextureParam param;
        const uint8* pixels;
        int32 w, h;
    };
    const std::vector<Case> cases = {
        {Param(3, 2, R::EClr_RGB24_8_8_8, 4, false), src.data(), 3, 2},  // GL's own alignment
        {Param(4, 2, R::EClr_RGB24_8_8_8, 1, false), src.data(), 4, 2},  // 12-byte rows are aligned already
        {Param(16, 16, R::EClr_RGBA32_8_8_8_8, 4, true), src.data(), 16, 16}, // a power-of-two canvas already
        {Param(10, 3, R::EClr_RGBA32_8_8_8_8, 4, true), nullptr, 10, 3},  // no pixels, whatever the flags
        {Param(0, 3, R::EClr_RGBA32_8_8_8_8, 1, true), src.data(), 0, 3},
        // Sizes and alignments no image has: nothing to prepare, rather than a crash.
        {Param(3, 2, R::EClr_RGB24_8_8_8, 0, false), src.data(), 3, 2},
        {Param(3, 2, R::EClr_RGB24_8_8_8, 0, true), src.data(), 3, 2},
        {Param(3, 2, R::EClr_RGB24_8_8_8, -4, true), src.data(), 3, 2},
        {Param(-3, 2, R::EClr_RGB24_8_8_8, 1, true), src.data(), -3, 2},
        {Param(3, -2, R::EClr_RGB24_8_8_8, 1, false), src.data(), 3, -2},
    };
    for (const Case& k : cases) {
        // No Expanded holder is needed, because the expected answer is the source or null, and
        // neither is the caller's to free.
        const CRenderer::TExpandedImage image = CRenderer::GetExpandedImage(k.param, k.pixels);
        EXPECT_EQ(image.pixels, k.pixels);
        EXPECT_EQ(image.width, k.w);
        EXPECT_EQ(image.height, k.h);
    }
}

TEST_F(RendererStateTest, ExpandedImageOutOfMemoryAnswersNull)
{
    const std::vector<uint8> src = Numbered(10 * 3 * 4);
    struct Case {
        R::TTextureParam param;
        // The size of the buffer the case needs, used as the lowest size to refuse: 1024 bytes for
        // the canvas and 24 for the realigned rows.
        unsigned long bufferBytes;
        int32 w, h;
    };
    const std::vector<Case> cases = {
        {Param(10, 3, R::EClr_RGBA32_8_8_8_8, 4, true), 16 * 16 * 4, 16, 16}, // the canvas
        {Param(3, 2, R::EClr_RGB24_8_8_8, 1, false), 2 * 12, 3, 2},           // the realigned rows
    };
    qortest::ScopedCaptureLog quiet;
    for (const Case& k : cases) {
        // Smaller requests still succeed. If the preparation asked for less than the stated size,
        // it would get its memory, and the null check below would fail.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(k.bufferBytes));
        Expanded e{CRenderer::GetExpandedImage(k.param, src.data()), src.data()};
        EXPECT_EQ(e.image.pixels, nullptr) << k.w;
        // The size is that of the image that was to be made, even without pixels: 16 x 16 for the
        // canvas. A caller must therefore look at the pointer, not at the size, to notice the
        // failure.
        EXPECT_EQ(e.image.width, k.w);
        EXPECT_EQ(e.image.height, k.h);
    }
}

} // namespace RendererState_test
} // namespace
