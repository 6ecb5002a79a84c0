// The hillshade programs: creation once and again after Delete, failure reports, the uniforms
// named, looked up and uploaded (changed ones only, the neighbour flags always) and the shader
// objects they are built from.
#include <Sphere/Layers/ElevationShaders.h>

#include <Renderer/DefaultShaders.h>
#include <support/AssertionLines.h>
#include <support/ElevationComponentFakes.h>
#include <support/PlatformFixture.h>
#include <support/RecordingGL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
namespace ElevationShaders_test {

using Strings = std::vector<std::string>;

// Runs the programs against a recording GL and a fake shader manager whose log shows creations,
// activations, unloads and uploads in order.
class ElevationShadersTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        // The fake manager's programs are released before the base class tears the platform down.
        m_renderer.shaders.programs.clear();
        qortest::PlatformTest::TearDown();
    }
    // Locations 1.. for the names, in order; the manager's log from here on.
    void Locate(CProgram& program, const Strings& names)
    {
        // Locations start at 1, so a number in the upload log leads back to its name: "3=0" is the
        // third name in the list with the value 0.
        for (std::size_t i = 0; i < names.size(); ++i)
            m_gl.script.uniformLocations[names[i]] = GLint(i + 1);
        // This takes the id of an existing program, so Set must have succeeded before Locate is
        // called.
        program.UpdateUniformLocations(program.GetProgramId());
        m_renderer.shaders.log.clear();
    }

    qortest::RecordingGL m_gl;
    qortest::ElevationRenderer m_renderer;
};

TEST_F(ElevationShadersTest, SetCreatesOnceAndAgainAfterDeleteKeepingTheValues)
{
    CProgram_NormalShader program(&m_renderer, "ElevationNormals");
    program.Init();
    EXPECT_TRUE(program.Set(&m_renderer));
    EXPECT_TRUE(program.Set(&m_renderer));
    // Two calls to Set give one creation and two activations. The fake numbers its programs from
    // 500.
    EXPECT_EQ((Strings{"CreateProgram ElevationNormals", "SetActiveProgramId 500", "SetActiveProgramId 500"}),
              m_renderer.shaders.log);
    EXPECT_FALSE(m_renderer.ShaderAutoselect());
    program.m_resolution.Set(12.5f);

    m_renderer.shaders.log.clear();
    program.Delete(&m_renderer);
    EXPECT_EQ(CProgram::kNoProgram, program.GetProgramId());
    // Delete makes the program active before it unloads it, and then forgets the id, which is why
    // a second call finds nothing to do.
    EXPECT_EQ((Strings{"SetActiveProgramId 500", "UnloadProgram 500"}), m_renderer.shaders.log);
    program.Delete(&m_renderer);
    EXPECT_EQ(2u, m_renderer.shaders.log.size()) << "a second Delete does nothing";

    EXPECT_TRUE(program.Set(&m_renderer));
    // Set makes a new program with the next id; the old one is not revived.
    EXPECT_EQ(501u, program.GetProgramId());
    // The values live in the CProgram object and not in the GL program, so they outlast Delete
    // without another Init.
    EXPECT_EQ(12.5f, program.m_resolution.value);
    EXPECT_EQ(1.0f, program.m_textureFactor.value);
}

TEST_F(ElevationShadersTest, DestructionLeavesTheProgramsListeners)
{
    {
        CProgram_ShadowShader program(&m_renderer, "ElevationShadow");
        program.Init();
        ASSERT_TRUE(program.Set(&m_renderer));
        // The fake keeps the program object in its list after the unload, so the listeners can
        // still be read once the block has ended.
        ASSERT_EQ(1u, m_renderer.shaders.programs[0]->GetListeners().size());
    }
    EXPECT_TRUE(m_renderer.shaders.programs[0]->GetListeners().empty());
    // There is no call to Delete here, so the unload comes from the destructor.
    EXPECT_EQ("UnloadProgram 500", m_renderer.shaders.log.back());
}

TEST_F(ElevationShadersTest, ProgramThatCannotBeMadeIsLoggedAndAnswersFalse)
{
    m_renderer.shaders.refuse = true;
    CProgram_ShadowShader program(&m_renderer, "ElevationShadow");
    program.Init();
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(program.Set(&m_renderer));
    EXPECT_EQ(CProgram::kNoProgram, program.GetProgramId());
    ASSERT_EQ(1u, log.Matching("Failed creating program").size());
    const std::string line = log.Matching("Failed creating program")[0].text;
    EXPECT_NE(std::string::npos, line.find("<Sphere><"));
    // The text after the colon is the compiler message supplied by the fake; the log line must
    // carry it along with the program name.
    EXPECT_NE(std::string::npos, line.find("> Failed creating program ElevationShadow : 0:12: syntax error"));
    const Strings asserts = qortest::AssertionLines(log, true);
    ASSERT_EQ(1u, asserts.size());
    EXPECT_NE(std::string::npos, asserts[0].find("|0|ElevationShaders.cpp"));

    // Now the renderer has no shader manager at all, a different path from a manager that refuses.
    m_renderer.withShaders = false;
    EXPECT_FALSE(program.Set(&m_renderer)) << "no manager, no program";
}

TEST_F(ElevationShadersTest, ShadowLightIsTheUnitVectorAsGiven)
{
    CProgram_ShadowShader program(&m_renderer, "ElevationShadow");
    program.Init();
    ASSERT_TRUE(program.Set(&m_renderer));
    // The squares are 0.125, 0.75 and 0.125, which add up to 1. The comparison is exact, so
    // normalising the vector again could fail it by changing the last bit.
    EXPECT_EQ(-0.35355338f, program.m_lightDir.value.x);
    EXPECT_EQ(0.8660254f, program.m_lightDir.value.y);
    EXPECT_EQ(0.35355338f, program.m_lightDir.value.z);
    EXPECT_STREQ("g_vLightDir", program.m_lightDir.name.GetString());
    EXPECT_STREQ("g_TexSampler", program.m_texSampler.name.GetString());
}

TEST_F(ElevationShadersTest, NormalUniformsUploadWhenChangedAndTheFlagsOnEveryCall)
{
    CProgram_NormalShader program(&m_renderer, "ElevationNormals");
    program.Init();
    ASSERT_TRUE(program.Set(&m_renderer));
    // g_AltFactor is declared by neither shader: no location, never uploaded.
    Locate(program, {"g_muTransfMatrix", "g_TextureFactor", "g_HeightSampler_0", "g_HeightSampler_1",
                     "g_HeightSampler_2", "g_HeightSampler_3", "g_HeightSampler_4", "g_SamplerFlags", "g_fResolution",
                     "g_fTexelWidth", "g_fHitelWidth", "g_fHalfHitelWidth", "g_fBitPrecision"});
    // Slot 0 is the tile's own texture and has no flag. The flags cover slots 1 to 4, so textures
    // in 1 and 4 give 1,0,0,1.
    program.m_heightTextures[0] = 7;
    program.m_heightTextures[1] = 8;
    program.m_heightTextures[4] = 9;
    program.m_resolution.Set(2.5f);
    program.UploadUniforms(&m_renderer.shaders, false);
    const std::string zeros = "1=0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"; // the fake's transform
    // The left number is the location, the right one the value. The samplers go from the last to
    // the first: "7=4" is g_HeightSampler_4 on unit 4 and "3=0" is g_HeightSampler_0 on unit 0.
    // Location 13, the bit precision, goes before 12.
    EXPECT_EQ((Strings{zeros, "2=1", "7=4", "6=3", "5=2", "4=1", "3=0", "8=1,0,0,1", "9=2.5", "10=0", "11=0",
                       "13=0", "12=0"}),
              m_renderer.shaders.log);

    m_renderer.shaders.log.clear();
    program.UploadUniforms(&m_renderer.shaders, false);
    EXPECT_EQ((Strings{"8=1,0,0,1"}), m_renderer.shaders.log) << "the flags go every time";

    m_renderer.shaders.log.clear();
    // Setting the value it already has does not count as a change, so location 9 is absent from
    // the log below.
    program.m_resolution.Set(2.5f);
    program.m_bitPrecision.Set(31.875f);
    // kNoProgram also marks a slot without a texture. With slot 4 emptied and slot 2 filled, the
    // flags become 1,1,0,0.
    program.m_heightTextures[4] = CProgram::kNoProgram;
    program.m_heightTextures[2] = 3;
    program.UploadUniforms(&m_renderer.shaders, false);
    EXPECT_EQ((Strings{"8=1,1,0,0", "13=31.875"}), m_renderer.shaders.log);

    m_renderer.shaders.log.clear();
    program.UploadUniforms(&m_renderer.shaders, true);
    // Thirteen is the number of names given to Locate. Even a forced upload skips g_AltFactor,
    // which has no location.
    EXPECT_EQ(13u, m_renderer.shaders.log.size()) << "force uploads every located uniform";

    m_renderer.shaders.log.clear();
    // Without a manager the call returns quietly, even when forced.
    program.UploadUniforms(nullptr, true);
    EXPECT_TRUE(m_renderer.shaders.log.empty());
}

TEST_F(ElevationShadersTest, ShadowUniformsUploadOnceLocated)
{
    CProgram_ShadowShader program(&m_renderer, "ElevationShadow");
    program.Init();
    ASSERT_TRUE(program.Set(&m_renderer));
    program.UploadUniforms(&m_renderer.shaders, true);
    EXPECT_EQ((Strings{"CreateProgram ElevationShadow", "SetActiveProgramId 500"}), m_renderer.shaders.log)
        << "nothing located, nothing uploaded";
    Locate(program, {"g_TexSampler", "g_vLightDir"});
    // Not forced, yet both values go out: the earlier forced call found no locations and so did
    // not use up the pending changes. The floats are logged with nine digits.
    program.UploadUniforms(&m_renderer.shaders, false);
    EXPECT_EQ((Strings{"1=0", "2=-0.353553385,0.866025388,0.353553385"}), m_renderer.shaders.log);
}

TEST_F(ElevationShadersTest, InitRenamesOnlyWhatChangedAndForgetsThoseLocations)
{
    CProgram_NormalShader program(&m_renderer, "ElevationNormals");
    program.Init();
    // Made-up locations, set by hand to show which of them a second Init keeps.
    program.m_resolution.location = 4;
    program.m_samplerFlagsLocation = 5;
    program.Init();
    EXPECT_EQ(4, program.m_resolution.location) << "same name, location kept";
    // After every Init the flags have to be located again before they can be uploaded, even if no
    // name has changed.
    EXPECT_EQ(-1, program.m_samplerFlagsLocation) << "the flags' location is reset every time";
    EXPECT_STREQ("g_HeightSampler_3", program.m_heightSamplers[3].name.GetString());
    // Each height sampler holds its own index as its texture unit.
    EXPECT_EQ(3, program.m_heightSamplers[3].value);
}

TEST_F(ElevationShadersTest, ShaderObjectsCarryTheirNamesPreambleAndAttributes)
{
    CElevationTextureVS vs;
    CElevationNormalsFS normals;
    CElevationShadowFS shadow;
    EXPECT_STREQ("ElevationTextureVS", vs.GetName());
    EXPECT_STREQ("ElevationNormalsFS", normals.GetName());
    EXPECT_STREQ("ElevationShadowFS", shadow.GetName());
    // A find result of 0 means that the source begins with the preamble, not merely that it
    // contains it.
    const std::string preamble = renderer::GetPrecisionPreamble();
    for (const renderer::IShader* s : {static_cast<const renderer::IShader*>(&vs),
                                       static_cast<const renderer::IShader*>(&normals),
                                       static_cast<const renderer::IShader*>(&shadow)})
        EXPECT_EQ(0u, std::string(s->GetSource()).find(preamble)) << s->GetName();
    // This must hold before the attributes are dereferenced below. An index past the last
    // attribute gives null.
    ASSERT_EQ(2, vs.GetAttributeCount());
    EXPECT_STREQ("g_Position", vs.GetAttribute(0)->name.GetString());
    EXPECT_STREQ("g_Texture", vs.GetAttribute(1)->name.GetString());
    EXPECT_EQ(16, vs.GetAttribute(0)->kind);
    EXPECT_EQ(16, vs.GetAttribute(1)->kind);
    EXPECT_EQ(nullptr, vs.GetAttribute(2));
    EXPECT_EQ(0, vs.GetType());
    EXPECT_EQ(1, normals.GetType());
}

} // namespace ElevationShaders_test
} // namespace
