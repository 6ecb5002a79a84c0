/*
 * Checks two things apart from each other: the wrapper through which the engine talks to an
 * application's GL host, and the lookups that turn renderer enumerations into GL constants. The
 * wrapper tests build a qorImpl::OpenGLContext over a listener to a host, then change the host's
 * fields, drop the host or name a render thread, and look at how the wrapper's answers follow. An
 * answer can come from the host, from the interface's own bodies or from the wrapper when no host
 * is left, so the hosts use numbers that tell these sources apart. The lookup test needs no host
 * and walks one table.
 */
#include "support/RecordingGLHost.h"
#include <Engine/ApiImpl/OpenGLContext.h>
#include <Platform/Utils/System.h>
#include <Renderer/OpenGLRenderer.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// A host that implements only what it must: the interface's defaults answer the rest.
class MinimalHost : public qor::IOpenGLContext {
public:
    // No test here looks at the pixel format or the viewport, so neutral values are enough to make
    // the class complete.
    qor::EPixelFormat encoding() const override { return static_cast<qor::EPixelFormat>(0); }
    qor::RectType<int> viewport() const override { return {}; }
    bool initialize() override { return true; }
    bool isInitialized() const override { return true; }
    bool makeCurrent() override { return true; }
    bool doneCurrent() override { return true; }
    bool needsRender() override { return true; }
    // 72 is neither the 160 of the recording host nor the 100 the wrapper gives without a host, so
    // the number alone shows who answered.
    int getDpi() const override { return 72; }
};

using qortest::RecordingGLHost;

// A host with answers apart from every default.
std::shared_ptr<RecordingGLHost> MakeHost()
{
    auto host = std::make_shared<RecordingGLHost>(true);
    // With no host the wrapper answers 0 for the display type, 1.0 without bold for the fonts and
    // 1.0 for the texture scale. The values 2, 1.5 with bold and 2.0 therefore prove that an
    // answer was really fetched from the host.
    host->displayType = 2;
    host->fontModifiers = {1.5f, true};
    host->textureScale = 2.0f;
    return host;
}

// The wrapper outlives its host here. Each getter must then fall back to a fixed value and each
// operation must return false, with no call reaching the destroyed object.
TEST(OpenGLContextWrapper, HostGoneGivesTheFixedAnswers)
{
    std::shared_ptr<RecordingGLHost> host = MakeHost();
    qorImpl::OpenGLContext context{qor::Listener<qor::IOpenGLContext>(host)};
    // Read once while the host lives. The getter gives 160 now and 100 after the reset, so the
    // later value is a fallback and not a remembered answer.
    ASSERT_EQ(context.GetDpi(), 160);
    // This is the only owner of the host. If the wrapper's listener held a strong reference, the
    // host would live on and IsGone would stay false.
    host.reset();

    EXPECT_TRUE(context.IsGone());
    EXPECT_FALSE(context.MakeCurrent());
    EXPECT_FALSE(context.DoneCurrent());
    EXPECT_EQ(context.GetDpi(), 100);
    EXPECT_EQ(context.GetDisplayType(), 0);
    EXPECT_FLOAT_EQ(context.GetFontModifiers().factor, 1.0f);
    EXPECT_FALSE(context.GetFontModifiers().bold);
    EXPECT_FLOAT_EQ(context.GetTextureScaleFactor(), 1.0f);
    // Capability 1 is the one a living recording host grants, so false can only come from the
    // host's absence.
    EXPECT_FALSE(context.GetCapability(static_cast<qor::ECapability>(1)));
    EXPECT_FALSE(context.DoAction(static_cast<qor::EAction>(0)));
    // No render thread has been named yet and there is no host to ask, which leaves nothing that
    // calls for a delay.
    EXPECT_FALSE(context.IsDelayedInitRequired());
    // A known render thread still keeps GL work off every other thread.
    uint64 renderThread = 0;
    // The helper thread only lends its id. The join makes sure the id is written before it is
    // read, and since the calling thread lives all the while, the two ids must differ.
    std::thread([&] { renderThread = pz::System::GetThreadID(); }).join();
    context.SetRenderThread(renderThread);
    EXPECT_TRUE(context.IsDelayedInitRequired());
    // A second call replaces the thread named before. The caller now is the render thread, so the
    // answer turns from true to false.
    context.SetRenderThread(pz::System::GetThreadID());
    EXPECT_FALSE(context.IsDelayedInitRequired());

    // A wrapper made without a listener never had a host, and it has to answer like one whose host
    // went away.
    qorImpl::OpenGLContext empty;
    EXPECT_FALSE(empty.MakeCurrent());
    EXPECT_EQ(empty.GetDpi(), 100);
}

// Changes the host's fields between calls to show that the wrapper asks again each time and passes
// on failures as well as successes.
TEST(OpenGLContextWrapper, ForwardsTheHostsAnswers)
{
    std::shared_ptr<RecordingGLHost> host = MakeHost();
    qorImpl::OpenGLContext context{qor::Listener<qor::IOpenGLContext>(host)};
    EXPECT_TRUE(context.MakeCurrent());
    host->current = false;
    host->done = false;
    EXPECT_FALSE(context.MakeCurrent());
    EXPECT_FALSE(context.DoneCurrent());
    // Two calls of MakeCurrent were made, one answered true and one false, and both reached the
    // host. DoneCurrent in between does not add to this count.
    EXPECT_EQ(host->makeCurrentCalls, 2);
    EXPECT_EQ(context.GetDisplayType(), 2);
    EXPECT_FLOAT_EQ(context.GetFontModifiers().factor, 1.5f);
    EXPECT_TRUE(context.GetFontModifiers().bold);
    EXPECT_FLOAT_EQ(context.GetTextureScaleFactor(), 2.0f);
    // Asking for two capabilities with different answers shows that the argument itself is handed
    // to the host, which a constant result would not do.
    EXPECT_TRUE(context.GetCapability(static_cast<qor::ECapability>(1)));
    EXPECT_FALSE(context.GetCapability(static_cast<qor::ECapability>(0)));

    // A copy shares the host.
    qorImpl::OpenGLContext copy = context;
    // The copy gives the host's 160 and not the fallback of 100, so copying carries the listener
    // along.
    EXPECT_EQ(copy.GetDpi(), 160);
}

TEST(OpenGLContextWrapper, UnimplementedHostOperationsTakeTheInterfaceDefaults)
{
    // The listener is made from a plain pointer this time, so the host must outlive the wrapper.
    // Declaring it first ensures that, because locals are destroyed in reverse order.
    MinimalHost host;
    qorImpl::OpenGLContext context{qor::Listener<qor::IOpenGLContext>(&host)};
    EXPECT_EQ(context.GetDpi(), 72);
    // From here on MinimalHost has no override, so the interface's own bodies answer. Their values
    // equal those for a missing host; it is the 72 above that proves a host is present.
    EXPECT_EQ(context.GetDisplayType(), 0);
    EXPECT_FLOAT_EQ(context.GetFontModifiers().factor, 1.0f);
    EXPECT_FALSE(context.GetFontModifiers().bold);
    EXPECT_FALSE(context.IsDelayedInitRequired());
    EXPECT_FALSE(context.GetCapability(static_cast<qor::ECapability>(1)));
    EXPECT_FALSE(context.DoAction(static_cast<qor::EAction>(1)));
}

// Two sources can ask for a delay: the host's flag and the comparison of thread ids. The flag
// counts only until a render thread is named, after which the ids alone decide.
TEST(OpenGLContextWrapper, AKnownRenderThreadDecidesOverTheHost)
{
    std::shared_ptr<RecordingGLHost> host = MakeHost();
    qorImpl::OpenGLContext context{qor::Listener<qor::IOpenGLContext>(host)};
    // No render thread is set, so the host is asked on each call and a change of its flag shows at
    // once.
    EXPECT_TRUE(context.IsDelayedInitRequired());
    host->delayed = false;
    EXPECT_FALSE(context.IsDelayedInitRequired());
    host->delayed = true;

    uint64 renderThread = 0;
    std::thread([&] { renderThread = pz::System::GetThreadID(); }).join();
    context.SetRenderThread(renderThread);
    EXPECT_TRUE(context.IsDelayedInitRequired()); // this thread is not the render thread

    // Flag and thread now disagree: the host wants no delay, but the call comes from the wrong
    // thread, and the thread wins.
    host->delayed = false;
    EXPECT_TRUE(context.IsDelayedInitRequired());
    // Starts as true so that the check after the join can pass only if the lambda has stored
    // false.
    bool onRenderThread = true;
    std::thread([&] {
        // The id has to be taken inside the new thread, as that thread also makes the query. The
        // flag is set to true again, so a false answer shows that the host's wish is passed over
        // in this direction too.
        context.SetRenderThread(pz::System::GetThreadID());
        host->delayed = true;
        onRenderThread = context.IsDelayedInitRequired();
    }).join();
    EXPECT_FALSE(onRenderThread);
}

TEST(GLConstantLookups, EnumerationsBecomeGLConstants)
{
    using R = renderer::IRenderer;
    // Results of all lookups are widened to uint32, which lets one table hold them whatever
    // enumeration went in.
    struct Case {
        // Printed when a row fails, as two bare numbers would not tell which lookup was wrong.
        const char* what;
        uint32 actual;
        uint32 expected;
    };
    // Inputs past the known values pin the fallbacks: wrap 5 gives GL_REPEAT, draw 9 gives
    // GL_TRIANGLES and blend 13 gives GL_ZERO, whereas texture 4 gives GL_INVALID_ENUM. Adding an
    // enumerator at such a number changes its row. The renderer's order is not GL's: comparison 2
    // is GL_LEQUAL, while GL places GL_EQUAL right after GL_LESS, so a lookup cannot just add an
    // offset.
    const Case cases[] = {
        {"color 0x1080", qorImpl::GetGLColorInternalFormat(R::TColorFormat(0x1080)), GL_ALPHA},
        {"color 0x1100", qorImpl::GetGLColorInternalFormat(R::TColorFormat(0x1100)), GL_R16F},
        {"color 0x1200", qorImpl::GetGLColorInternalFormat(R::TColorFormat(0x1200)), GL_R32F},
        {"color 0x2100", qorImpl::GetGLColorInternalFormat(R::TColorFormat(0x2100)), GL_RG8},
        {"color 0x2200", qorImpl::GetGLColorInternalFormat(R::TColorFormat(0x2200)), GL_RG16F},
        {"color 0x2400", qorImpl::GetGLColorInternalFormat(R::TColorFormat(0x2400)), GL_RG32F},
        {"color 0x3080", qorImpl::GetGLColorInternalFormat(R::TColorFormat(0x3080)), GL_LUMINANCE},
        {"color 0x3100", qorImpl::GetGLColorInternalFormat(R::TColorFormat(0x3100)), GL_RGB},
        {"color 0x3180", qorImpl::GetGLColorInternalFormat(R::TColorFormat(0x3180)), GL_RGB},
        {"color 0x4102", qorImpl::GetGLColorInternalFormat(R::TColorFormat(0x4102)), GL_LUMINANCE_ALPHA},
        {"color 0x4200", qorImpl::GetGLColorInternalFormat(R::TColorFormat(0x4200)), GL_RGBA},
        {"color 0x7777", qorImpl::GetGLColorInternalFormat(R::TColorFormat(0x7777)), GL_RGBA},
        {"wrap 0", qorImpl::GetWrapParam(R::TWrapType(0)), GL_REPEAT},
        {"wrap 1", qorImpl::GetWrapParam(R::TWrapType(1)), GL_MIRRORED_REPEAT},
        {"wrap 2", qorImpl::GetWrapParam(R::TWrapType(2)), GL_CLAMP_TO_EDGE},
        {"wrap 3", qorImpl::GetWrapParam(R::TWrapType(3)), GL_CLAMP_TO_EDGE},
        {"wrap 4", qorImpl::GetWrapParam(R::TWrapType(4)), GL_CLAMP_TO_EDGE},
        {"wrap 5", qorImpl::GetWrapParam(R::TWrapType(5)), GL_REPEAT},
        {"draw 0", qorImpl::GetDrawMode(R::TPrimitive(0)), GL_POINTS},
        {"draw 1", qorImpl::GetDrawMode(R::TPrimitive(1)), GL_LINES},
        {"draw 2", qorImpl::GetDrawMode(R::TPrimitive(2)), GL_LINE_STRIP},
        {"draw 3", qorImpl::GetDrawMode(R::TPrimitive(3)), GL_TRIANGLES},
        {"draw 4", qorImpl::GetDrawMode(R::TPrimitive(4)), GL_TRIANGLE_STRIP},
        {"draw 5", qorImpl::GetDrawMode(R::TPrimitive(5)), GL_TRIANGLE_FAN},
        {"draw 9", qorImpl::GetDrawMode(R::TPrimitive(9)), GL_TRIANGLES},
        {"compare 0", qorImpl::GetComparisonFunc(R::TComparison(0)), GL_NEVER},
        {"compare 1", qorImpl::GetComparisonFunc(R::TComparison(1)), GL_LESS},
        {"compare 2", qorImpl::GetComparisonFunc(R::TComparison(2)), GL_LEQUAL},
        {"compare 3", qorImpl::GetComparisonFunc(R::TComparison(3)), GL_GREATER},
        {"compare 4", qorImpl::GetComparisonFunc(R::TComparison(4)), GL_GEQUAL},
        {"compare 5", qorImpl::GetComparisonFunc(R::TComparison(5)), GL_EQUAL},
        {"compare 6", qorImpl::GetComparisonFunc(R::TComparison(6)), GL_NOTEQUAL},
        {"compare 7", qorImpl::GetComparisonFunc(R::TComparison(7)), GL_ALWAYS},
        {"compare 8", qorImpl::GetComparisonFunc(R::TComparison(8)), GL_ALWAYS},
        {"stencil 0", qorImpl::GetStencilAction(R::TStencilAction(0)), GL_KEEP},
        {"stencil 1", qorImpl::GetStencilAction(R::TStencilAction(1)), GL_ZERO},
        {"stencil 2", qorImpl::GetStencilAction(R::TStencilAction(2)), GL_REPLACE},
        {"stencil 3", qorImpl::GetStencilAction(R::TStencilAction(3)), GL_INCR},
        {"stencil 4", qorImpl::GetStencilAction(R::TStencilAction(4)), GL_INCR_WRAP},
        {"stencil 5", qorImpl::GetStencilAction(R::TStencilAction(5)), GL_DECR},
        {"stencil 6", qorImpl::GetStencilAction(R::TStencilAction(6)), GL_DECR_WRAP},
        {"stencil 7", qorImpl::GetStencilAction(R::TStencilAction(7)), GL_INVERT},
        {"stencil 8", qorImpl::GetStencilAction(R::TStencilAction(8)), GL_KEEP},
        {"blend 0", qorImpl::GetBlendFactorMode(R::TBlendFactorMode(0)), GL_ZERO},
        {"blend 1", qorImpl::GetBlendFactorMode(R::TBlendFactorMode(1)), GL_ONE},
        {"blend 2", qorImpl::GetBlendFactorMode(R::TBlendFactorMode(2)), GL_SRC_COLOR},
        {"blend 3", qorImpl::GetBlendFactorMode(R::TBlendFactorMode(3)), GL_ONE_MINUS_SRC_COLOR},
        {"blend 4", qorImpl::GetBlendFactorMode(R::TBlendFactorMode(4)), GL_DST_COLOR},
        {"blend 5", qorImpl::GetBlendFactorMode(R::TBlendFactorMode(5)), GL_ONE_MINUS_DST_COLOR},
        {"blend 6", qorImpl::GetBlendFactorMode(R::TBlendFactorMode(6)), GL_SRC_ALPHA},
        {"blend 7", qorImpl::GetBlendFactorMode(R::TBlendFactorMode(7)), GL_ONE_MINUS_SRC_ALPHA},
        {"blend 8", qorImpl::GetBlendFactorMode(R::TBlendFactorMode(8)), GL_DST_ALPHA},
        {"blend 9", qorImpl::GetBlendFactorMode(R::TBlendFactorMode(9)), GL_ONE_MINUS_DST_ALPHA},
        {"blend 10", qorImpl::GetBlendFactorMode(R::TBlendFactorMode(10)), GL_SRC_ALPHA_SATURATE},
        {"blend 11", qorImpl::GetBlendFactorMode(R::TBlendFactorMode(11)), GL_CONSTANT_COLOR},
        {"blend 12", qorImpl::GetBlendFactorMode(R::TBlendFactorMode(12)), GL_ONE_MINUS_CONSTANT_COLOR},
        {"blend 13", qorImpl::GetBlendFactorMode(R::TBlendFactorMode(13)), GL_ZERO},
        {"blend op 0", qorImpl::GetBlendOperation(R::TBlendOperation(0)), GL_FUNC_ADD},
        {"blend op 1", qorImpl::GetBlendOperation(R::TBlendOperation(1)), GL_FUNC_SUBTRACT},
        {"blend op 2", qorImpl::GetBlendOperation(R::TBlendOperation(2)), GL_FUNC_REVERSE_SUBTRACT},
        {"blend op 3", qorImpl::GetBlendOperation(R::TBlendOperation(3)), GL_FUNC_ADD},
        {"storage 0", qorImpl::GetStorageType(renderer::TStorageType(0)), GL_BYTE},
        {"storage 1", qorImpl::GetStorageType(renderer::TStorageType(1)), GL_UNSIGNED_BYTE},
        {"storage 2", qorImpl::GetStorageType(renderer::TStorageType(2)), GL_SHORT},
        {"storage 3", qorImpl::GetStorageType(renderer::TStorageType(3)), GL_UNSIGNED_SHORT},
        {"storage 4", qorImpl::GetStorageType(renderer::TStorageType(4)), GL_FLOAT},
        {"storage 9", qorImpl::GetStorageType(renderer::TStorageType(9)), GL_FLOAT},
        {"texture 0", qorImpl::GetTextureType(R::TTextureType(0)), GL_TEXTURE_2D},
        {"texture 1", qorImpl::GetTextureType(R::TTextureType(1)), GL_TEXTURE_CUBE_MAP},
        {"texture 2", qorImpl::GetTextureType(R::TTextureType(2)), GL_TEXTURE_2D_ARRAY},
        {"texture 3", qorImpl::GetTextureType(R::TTextureType(3)), GL_TEXTURE_3D},
        {"texture 4", qorImpl::GetTextureType(R::TTextureType(4)), GL_INVALID_ENUM},
    };
    // EXPECT rather than ASSERT lets the loop go on, so one run names each wrong row.
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
    // The back end keeps 0 for a target it skips; only the lookup names the bad value.
    EXPECT_EQ(renderer::COpenGLRenderer::TextureTargetToGL(R::TTextureType(4)), 0u);
}

} // namespace
