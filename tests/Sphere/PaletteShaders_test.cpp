// The palette programs without GL: each variant's registered name and common values after one
// Init (a second changes nothing), the order in which uniforms are looked up and uploaded, the
// dirty rules of the setters (NaN always uploads), the matrix refresh without a manager, the step
// factor and the unload with the last listener.
#include <Sphere/Layers/PaletteShaders.h>

#include <support/ElevationComponentFakes.h>
#include <support/PlatformFixture.h>
#include <support/RecordingGL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace PaletteShaders_test {

using Strings = std::vector<std::string>;
using Shader = GenericShaderWithPalletAndAlpha;

// One row per registered program. The two lists hold only what the variant adds, so the tests put
// the common lists in front of them before comparing.
struct Variant {
    const char* name; // registered program name
    // Gives a new heap object on each call. The caller owns it, which is why the tests wrap it in
    // a unique_ptr at once.
    std::function<Shader*()> make;
    Strings lookups; // the variant's own uniforms, in lookup order
    Strings uploads; // and in upload order
};

// The table is built on the first call and then shared. Registered names need not match class
// names, and ColorPalletShaderWithSteps fills two rows because its constructor flag selects a
// different name.
const std::vector<Variant>& Variants()
{
    static const std::vector<Variant> kVariants = {
        {"ColorPalletShaderWithOffsetsShader", [] { return new ColorPalletShaderWithOffsets(); },
         {"u_offsets", "u_size"}, {"u_offsets", "u_size"}},
        {"TemperatureShader", [] { return new ColorPalletShaderWithOffsetsAndComposedWithScalarTexture(); },
         {"u_offsets", "g_fBitPrecision", "u_scalarFactorAddition"},
         {"u_offsets", "g_fBitPrecision", "u_scalarFactorAddition"}},
        {"ColorPalletShaderWithWithBlending", [] { return new ColorPalletShaderWithWithBlending(); },
         {"u_unpackFactors"}, {"u_unpackFactors"}},
        {"ColorPalletShaderWithSteps", [] { return new ColorPalletShaderWithSteps(false); },
         {"u_StepFactorDif", "u_StepFactorInt", "u_offsets", "u_size"},
         {"u_StepFactorDif", "u_StepFactorInt", "u_offsets", "u_size"}},
        {"ColorPalletShaderWithStepsAlpha", [] { return new ColorPalletShaderWithSteps(true); },
         {"u_StepFactorDif", "u_StepFactorInt", "u_offsets", "u_size"},
         {"u_StepFactorDif", "u_StepFactorInt", "u_offsets", "u_size"}},
        {"ColorPalletShaderWithContourIdentifier", [] { return new ColorPalletShaderWithContourIdentifier(); },
         {"u_minmax"}, {"u_minmax"}},
    };
    return kVariants;
}

// Locate numbers names by their place here, so u_mvp gets location 10, u_alpha 15, and a variant's
// own uniforms start at 17.
const Strings kCommonLookups = {"u_mvp", "s_texture1", "s_texture2", "s_texture3", "s_colorPalette", "u_alpha", "u_opacity"};
// The same seven names, but u_alpha moves from sixth place to second. One shared list could
// therefore not check both orders.
const Strings kCommonUploads = {"u_mvp", "u_alpha", "s_texture1", "s_texture2", "s_texture3", "s_colorPalette", "u_opacity"};

// The first list is taken by value, so appending to it leaves the shared common lists untouched.
Strings Concat(Strings a, const Strings& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The three matrix stacks answer one settable matrix.
class MatrixRenderer : public qortest::ElevationRenderer {
public:
    // The matrix type is ignored, so a product of three stacks is the cube of this matrix. The
    // reference lets a test change top and have the next upload see it.
    const pz::Mat4<float>& TopMatrix(TMatrixType) const override { return top; }
    pz::Mat4<float> top;
};

class PaletteShadersTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        // The list is emptied before the base teardown, so whatever the entries still own is
        // released while the platform is up.
        m_renderer.shaders.programs.clear();
        qortest::PlatformTest::TearDown();
    }
    // Every name located at 10, 11, ... in the order given.
    std::map<int, std::string> Locate(const Strings& names)
    {
        // Call this before UpdateUniformLocations, which reads the scripted answers. The returned
        // map turns the locations in the upload log back into names. Entries scripted earlier stay
        // in place, so a loop over variants has to clear them itself.
        std::map<int, std::string> byLocation;
        for (std::size_t i = 0; i < names.size(); ++i) {
            m_gl.script.uniformLocations[names[i]] = GLint(10 + i);
            byLocation[int(10 + i)] = names[i];
        }
        return byLocation;
    }
    // The names of the uniforms uploaded since the log was cleared.
    Strings Uploaded(const std::map<int, std::string>& byLocation)
    {
        Strings out;
        for (const std::string& line : m_renderer.shaders.log) {
            const std::size_t eq = line.find('=');
            // Uploads are logged as "location=value", for example "10=8,...". Lines without an
            // equals sign, such as "SetActiveProgramId 500", are other calls and are skipped.
            if (eq == std::string::npos)
                continue;
            const auto it = byLocation.find(std::stoi(line.substr(0, eq)));
            // An unknown location keeps its whole log line, so a failing comparison shows the
            // stray upload instead of hiding it.
            out.push_back(it == byLocation.end() ? line : it->second);
        }
        return out;
    }
    Strings LookedUp()
    {
        Strings out;
        for (const std::string& call : m_gl.CallsOf("glGetUniformLocation")) {
            // The uniform name is the text between the first and the last quote of the recorded
            // call. The order of the calls is kept.
            const std::size_t a = call.find('"'), b = call.rfind('"');
            out.push_back(call.substr(a + 1, b - a - 1));
        }
        return out;
    }

    qortest::RecordingGL m_gl;
    MatrixRenderer m_renderer;
};

TEST_F(PaletteShadersTest, InitRegistersTheNameOnceWithTheCommonValues)
{
    for (const Variant& v : Variants()) {
        SCOPED_TRACE(v.name);
        // The previous variant's destructor has written its own lines by now, and they would break
        // the exact log comparison below.
        m_renderer.shaders.log.clear();
        std::unique_ptr<Shader> shader(v.make());
        EXPECT_EQ(Shader::kNoProgram, shader->GetProgramId());
        shader->Init(&m_renderer);
        EXPECT_EQ(Strings{std::string("CreateProgram ") + v.name}, m_renderer.shaders.log);
        EXPECT_STREQ(v.name, shader->GetProgramName());
        EXPECT_EQ(1, shader->m_texture1.value);
        EXPECT_EQ(2, shader->m_texture2.value);
        // The units do not follow the order of the names: the palette holds unit 3 and the third
        // texture unit 4.
        EXPECT_EQ(4, shader->m_texture3.value);
        EXPECT_EQ(3, shader->m_colorPalette.value);
        EXPECT_EQ(3, shader->GetColorPalleteUniformValue());
        EXPECT_EQ(0.0f, shader->m_alpha.value);
        EXPECT_EQ(1.0f, shader->m_opacity.value);
        EXPECT_NE(std::string::npos, m_renderer.shaders.fragmentSource.find("uniform sampler2D s_colorPalette;"))
            << "the shared header leads the body";
        EXPECT_NE(std::string::npos, m_renderer.shaders.vertexSource.find("attribute vec4 a_texCoord;"));

        const uint32 id = shader->GetProgramId();
        // This moves the opacity off its initial 1, so a second Init that wrote the defaults again
        // would show up.
        shader->SetOpacity(0.25f);
        shader->Init(&m_renderer);
        shader->SetShaderActive(&m_renderer);
        EXPECT_EQ(id, shader->GetProgramId());
        EXPECT_STREQ(v.name, shader->GetProgramName());
        EXPECT_EQ(0.25f, shader->m_opacity.value) << "a second Init resets nothing";
        // The second Init and the activation together add one line, so the program was neither
        // created nor activated again.
        EXPECT_EQ((Strings{std::string("CreateProgram ") + v.name, "SetActiveProgramId " + std::to_string(id)}),
                  m_renderer.shaders.log);
        EXPECT_FALSE(m_renderer.ShaderAutoselect());
    }
}

TEST_F(PaletteShadersTest, VariantInitialValues)
{
    ColorPalletShaderWithOffsets offsets;
    offsets.Init(&m_renderer);
    // These checks use exact equality, not a tolerance: each initial value must be the very float
    // that the literal rounds to.
    EXPECT_EQ(0.0f, offsets.m_offsets.value.x);
    EXPECT_EQ(1.0f, offsets.m_offsets.value.y);
    EXPECT_EQ(512.0f, offsets.m_size.value.x);

    ColorPalletShaderWithOffsetsAndComposedWithScalarTexture temperature;
    temperature.Init(&m_renderer);
    EXPECT_EQ(10.0f, temperature.m_bitPrecision.value);
    EXPECT_EQ(6000.0f, temperature.m_offsets.value.x);
    EXPECT_EQ(0.00011111111f, temperature.m_offsets.value.y);
    EXPECT_EQ(-6.4705884e-5f, temperature.m_scalarFactorAddition.value);

    ColorPalletShaderWithWithBlending blending;
    blending.Init(&m_renderer);
    EXPECT_EQ(0.0f, blending.m_unpackFactors.value.x);
    EXPECT_EQ(0.0f, blending.m_unpackFactors.value.y);

    ColorPalletShaderWithSteps steps(false);
    steps.Init(&m_renderer);
    EXPECT_EQ(255.0f, steps.m_stepFactorDif.value);
    EXPECT_EQ(1, steps.m_stepFactorInt.value);
    EXPECT_EQ(3.703703e-5f, steps.m_offsets.value.x);
    EXPECT_EQ(0.0039215684f, steps.m_offsets.value.y);
}

TEST_F(PaletteShadersTest, LookupAndUploadOrders)
{
    for (const Variant& v : Variants()) {
        SCOPED_TRACE(v.name);
        std::unique_ptr<Shader> shader(v.make());
        shader->Init(&m_renderer);
        const auto byLocation = Locate(Concat(kCommonLookups, v.lookups));
        // Dropping the calls made so far leaves only the look-ups of the next statement for
        // LookedUp to report.
        m_gl.ClearCalls();
        shader->UpdateUniformLocations(shader->GetProgramId());
        EXPECT_EQ(Concat(kCommonLookups, v.lookups), LookedUp());

        m_renderer.shaders.log.clear();
        shader->UploadUniforms(&m_renderer.shaders, false);
        EXPECT_EQ(Concat(kCommonUploads, v.uploads), Uploaded(byLocation)) << "everything is dirty at first";
        m_renderer.shaders.log.clear();
        shader->UploadUniforms(&m_renderer.shaders, false);
        EXPECT_TRUE(m_renderer.shaders.log.empty()) << "nothing changed";
        // The flags are clean here, so only the force argument can bring the full list back.
        shader->UploadUniforms(&m_renderer.shaders, true);
        EXPECT_EQ(Concat(kCommonUploads, v.uploads), Uploaded(byLocation)) << "forced";
        // Without this, names of this variant would keep their locations in the next round, where
        // the same numbers are given to other names.
        m_gl.script.uniformLocations.clear();
    }
}

TEST_F(PaletteShadersTest, UnlocatedUniformsAreNeverUploaded)
{
    ColorPalletShaderWithOffsets shader;
    shader.Init(&m_renderer);
    // The offsets program declares no u_size: GL answers -1 for it.
    const auto byLocation = Locate(Concat(kCommonLookups, {"u_offsets"}));
    shader.UpdateUniformLocations(shader.GetProgramId());
    EXPECT_EQ(-1, shader.m_size.location);
    m_renderer.shaders.log.clear();
    // Forcing the upload rules out a clean flag as the reason for u_size staying away. Only its
    // location of -1 is left.
    shader.UploadUniforms(&m_renderer.shaders, true);
    EXPECT_EQ(Concat(kCommonUploads, {"u_offsets"}), Uploaded(byLocation));
}

TEST_F(PaletteShadersTest, SettersMarkOnlyChangesAndNaNAlways)
{
    ColorPalletShaderWithSteps shader(false);
    shader.Init(&m_renderer);
    Locate(Concat(kCommonLookups, {"u_StepFactorDif", "u_StepFactorInt", "u_offsets", "u_size"}));
    shader.UpdateUniformLocations(shader.GetProgramId());
    shader.UploadUniforms(&m_renderer.shaders, false);
    // A NaN compares unequal to everything, itself included, so setting it a second time must
    // still count as a change.
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case {
        const char* what;
        std::function<void()> set;
        std::function<bool()> dirty;
        bool expected;
    };
    // The order matters, because all rows work on one shader: "opacity NaN again" relies on the
    // row before it having stored the NaN. The NaN offset keeps x as it was, so y alone decides.
    // The step row checks two flags because one setter writes both uniforms.
    const std::vector<Case> cases = {
        {"opacity unchanged", [&] { shader.SetOpacity(1.0f); }, [&] { return shader.m_opacity.dirty; }, false},
        {"opacity NaN", [&] { shader.SetOpacity(nan); }, [&] { return shader.m_opacity.dirty; }, true},
        {"opacity NaN again", [&] { shader.SetOpacity(nan); }, [&] { return shader.m_opacity.dirty; }, true},
        {"alpha unchanged", [&] { shader.SetTransitionAlpha(0.0f); }, [&] { return shader.m_alpha.dirty; }, false},
        {"alpha changed", [&] { shader.SetTransitionAlpha(0.5f); }, [&] { return shader.m_alpha.dirty; }, true},
        {"offsets unchanged", [&] { shader.SetOffsets(pz::Vec2<float>(3.703703e-5f, 0.0039215684f)); },
         [&] { return shader.m_offsets.dirty; }, false},
        {"offsets y NaN", [&] { shader.SetOffsets(pz::Vec2<float>(3.703703e-5f, nan)); },
         [&] { return shader.m_offsets.dirty; }, true},
        {"step unchanged", [&] { shader.SetStepFactor(1); }, [&] { return shader.m_stepFactorInt.dirty || shader.m_stepFactorDif.dirty; }, false},
    };
    for (const Case& c : cases) {
        // Flags left by the previous row would otherwise leak in, and "opacity NaN again" would
        // pass even if the setter did nothing.
        shader.UploadUniforms(&m_renderer.shaders, false); // clears every flag
        c.set();
        EXPECT_EQ(c.expected, c.dirty()) << c.what;
    }
}

TEST_F(PaletteShadersTest, StepFactorEightQuantisesHalfTo120)
{
    ColorPalletShaderWithSteps shader(false);
    shader.Init(&m_renderer);
    shader.SetStepFactor(8);
    // 255 / 8 is 31.875, which a float holds exactly, so plain equality works.
    EXPECT_EQ(31.875f, shader.m_stepFactorDif.value);
    EXPECT_EQ(8, shader.m_stepFactorInt.value);
    // The fragment rule with these values: int(0.5 * 31.875) * 8 / 255.
    const float stepped = float(int(0.5f * shader.m_stepFactorDif.value) * shader.m_stepFactorInt.value) *
                          shader.m_offsets.value.y;
    EXPECT_FLOAT_EQ(120.0f / 255.0f, stepped);
}

TEST_F(PaletteShadersTest, NullManagerStillRefreshesTheMatrix)
{
    ColorPalletShaderWithWithBlending shader;
    shader.Init(&m_renderer);
    Locate(Concat(kCommonLookups, {"u_unpackFactors"}));
    shader.UpdateUniformLocations(shader.GetProgramId());
    // This clears the matrix flag, so a dirty flag seen later can only come from the call with the
    // null manager.
    shader.UploadUniforms(&m_renderer.shaders, false);
    ASSERT_FALSE(shader.m_mvp.dirty);

    // Each stack now scales by 2, so the first element of the product is 2 * 2 * 2 = 8.
    m_renderer.top = pz::Mat4<float>::Ident() * 2.0f;
    shader.UploadUniforms(nullptr, false);
    EXPECT_TRUE(shader.m_mvp.dirty);
    EXPECT_EQ(8.0f, shader.m_mvp.value.m[0]) << "the product of the three tops";
    EXPECT_EQ(0.0f, shader.m_mvp.value.m[1]);

    m_renderer.shaders.log.clear();
    // The null call left the matrix dirty and sent nothing. An unforced upload must therefore send
    // the matrix and no other uniform.
    shader.UploadUniforms(&m_renderer.shaders, false);
    ASSERT_EQ(1u, m_renderer.shaders.log.size());
    // Finding the text at position 0 ties both the location, 10 for u_mvp, and the first element,
    // 8, to the start of the line.
    EXPECT_EQ(0u, m_renderer.shaders.log[0].find("10=8,"));
}

TEST_F(PaletteShadersTest, DestructorUnloadsOnlyWithTheLastListener)
{
    // Declared outside the block so that it outlives the shader under test and is still a listener
    // when that one is destroyed.
    ColorPalletShaderWithContourIdentifier other; // never initialised: its destructor does nothing
    {
        ColorPalletShaderWithContourIdentifier shared;
        shared.Init(&m_renderer);
        m_renderer.shaders.programs.back()->AddListener(&other);
        // Only what the destructor logs at the end of this block is left to compare.
        m_renderer.shaders.log.clear();
    }
    EXPECT_EQ(Strings{"SetActiveProgramId 500"}, m_renderer.shaders.log) << "another listener keeps the program";
    EXPECT_EQ(1u, m_renderer.shaders.programs[0]->GetListeners().count(&other));
    // With the check above, this shows that the destroyed shader took itself off the list and left
    // the other listener there.
    EXPECT_EQ(1u, m_renderer.shaders.programs[0]->GetListeners().size());

    {
        ColorPalletShaderWithWithBlending alone;
        alone.Init(&m_renderer);
        m_renderer.shaders.log.clear();
    }
    // This is the renderer's second program, hence 501. Its only listener is going away, so the
    // unload follows the activation.
    EXPECT_EQ((Strings{"SetActiveProgramId 501", "UnloadProgram 501"}), m_renderer.shaders.log);
}

} // namespace PaletteShaders_test
} // namespace
