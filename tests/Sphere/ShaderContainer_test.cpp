// Programs per renderer: built once per renderer, a failed build retried, unloading per renderer
// with or without the GL program.
#include <Sphere/ShaderContainer.h>
#include <support/ModelRenderRecorder.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

namespace {
namespace ShaderContainer_test {

using Strings = std::vector<std::string>;

// The fixture adds nothing to its base: each test makes its own recorders and container and reads
// the outcome from the recorders' call logs, so a count covers that test alone.
class ShaderContainerTest : public qortest::PlatformTest {};

TEST_F(ShaderContainerTest, OneProgramPerRendererBuiltOnce)
{
    qortest::ModelRenderRecorder a, b;
    ShaderContainer shader("vertex text", "fragment text", "lit");
    renderer::IShaderProgram* first = shader.GetShaderProgram(&a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(shader.GetShaderProgram(&a), first);
    // LoadShader finds the program that GetShaderProgram has recorded for this renderer, so the
    // count below stays at 1.
    EXPECT_TRUE(shader.LoadShader(&a));
    EXPECT_EQ(a.Count("CreateProgram"), 1u) << "built once for one renderer";
    EXPECT_EQ(a.modelShaders.sources["lit"], (std::pair<std::string, std::string>("vertex text", "fragment text")));

    renderer::IShaderProgram* second = shader.GetShaderProgram(&b);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(b.Count("CreateProgram"), 1u) << "a second renderer builds its own";
}

TEST_F(ShaderContainerTest, FailedBuildAnswersNullAndIsTriedAgain)
{
    qortest::ModelRenderRecorder r;
    r.modelShaders.refuse.insert("broken");
    ShaderContainer shader("v", "f", "broken");
    EXPECT_EQ(shader.GetShaderProgram(&r), nullptr);
    EXPECT_FALSE(shader.LoadShader(&r));
    // GetShaderProgram and LoadShader each reached CreateProgram once, which makes 2; a remembered
    // failure would have stopped at 1.
    EXPECT_EQ(r.Count("CreateProgram"), 2u) << "nothing recorded: every request tries again";
    r.modelShaders.refuse.clear();
    EXPECT_NE(shader.GetShaderProgram(&r), nullptr);
    // An empty renderer pointer is never built for.
    EXPECT_EQ(shader.GetShaderProgram(nullptr), nullptr);
}

TEST_F(ShaderContainerTest, DeleteUnloadsOnlyThatRenderersProgram)
{
    qortest::ModelRenderRecorder a, b;
    ShaderContainer shader("v", "f", "lit");
    // The handle is read before the deletion because the expected log line is put together from it
    // afterwards.
    const uint32 handle = shader.GetShaderProgram(&a)->GetHandle();
    shader.GetShaderProgram(&b);
    shader.DeleteShader(&a, true);
    EXPECT_EQ(a.Of("UnloadProgram"), Strings{"UnloadProgram(" + std::to_string(handle) + ",1)"});
    // The first deletion also dropped the record for this renderer, so this one finds nothing to
    // unload, whatever the flag.
    shader.DeleteShader(&a, false);
    EXPECT_EQ(a.Count("UnloadProgram"), 1u) << "a renderer without a program: nothing";
    EXPECT_EQ(b.Count("UnloadProgram"), 0u);
    // The lost program is built again on the next request.
    a.modelShaders.Forget();
    EXPECT_NE(shader.GetShaderProgram(&a), nullptr);
    EXPECT_EQ(a.Count("CreateProgram"), 2u);
    shader.DeleteShader(&b, false);
    // Both deletions for a left b's program in place. The counted text includes the arguments:
    // handle 100, and false logged as 0.
    EXPECT_EQ(b.Count("UnloadProgram(100,0)"), 1u);
}

} // namespace ShaderContainer_test
} // namespace
