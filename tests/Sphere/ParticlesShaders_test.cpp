// The particle programs without GL: each program's slot names and units (unnamed slots never
// looked up nor sent), its upload order, and the setters' dirty rules (NaN always uploads).
#include <Sphere/Layers/ParticlesShaders.h>

#include <support/ElevationComponentFakes.h>
#include <support/PlatformFixture.h>
#include <support/RecordingGL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace ParticlesShaders_test {

using Strings = std::vector<std::string>;
using Shader = GenericShaderWithPalletAndAlpha;

// Runs three particle programs against a recording GL and a fake renderer and compares what they
// look up and upload with a table. The first test gives every name a location, activates a new
// shader, then reads the lookups from the GL call log and the uploads from the renderer's shader
// log, turning locations back into names. The second test needs no renderer: it calls setters and
// reads the dirty flags. A row's upload list is both the expected order and the full set of names
// looked up, so a new uniform belongs at its upload position.
struct Program {
    const char* name;
    // Returns a new shader that the caller owns; the test puts it straight into a unique_ptr.
    std::function<Shader*()> make;
    Strings uploads;         // in upload order; also every name looked up
    std::vector<int> units; // s_texture1, s_texture2, s_texture3, fourth, palette (0 when unnamed)
};

const std::vector<Program>& Programs()
{
    static const std::vector<Program> kPrograms = {
        {"particlesLifetimeShader", [] { return new ParticlesShader(); },
         {"u_tickUnit", "s_particleLifeTimeBuffer"}, {1, 0, 0, -1, 0}},
        {"particleMovementShader", [] { return new ParticlesMovementShader(); },
         {"u_mvp", "s_windParticles", "s_backBuffer", "s_initialBuffer", "s_particleLifeTimeBuffer",
          "u_BackBufferPixelSize", "u_camOffset", "u_speedMultiplier", "u_pixelFactor", "u_randomFactor"},
         {1, 6, 3, 4, 0}},
        {"particlesRenderShader", [] { return new ParticlesRenderShader(); },
         {"u_GlobalMvp", "s_windinput", "s_backBuffer", "s_particleLifeTimeBuffer", "s_windirection",
          "s_colorPalette", "u_mvp", "u_alpha", "u_camPos"},
         {1, 2, 3, 4, 5}},
    };
    return kPrograms;
}

// Tries the two types that have a fourth texture; a shader that is neither gives -1, the value in
// the row of particlesLifetimeShader.
int FourthUnit(Shader* s)
{
    if (auto* m = dynamic_cast<ParticlesMovementShader*>(s))
        return m->GetTexture4UniformValue();
    if (auto* r = dynamic_cast<ParticlesRenderShader*>(s))
        return r->GetTexture4UniformValue();
    return -1;
}

class ParticlesShadersTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        m_renderer.shaders.programs.clear();
        qortest::PlatformTest::TearDown();
    }
    // Every name the fake GL knows is located at 10, 11, ...; u_opacity and the base's own names
    // are known too, so that a slot left unnamed would show up if it were looked up by them.
    std::map<int, std::string> Locate(const Strings& names)
    {
        Strings all = names;
        for (const char* extra : {"u_opacity", "s_texture1", "s_texture2", "s_texture3"})
            all.push_back(extra);
        std::map<int, std::string> byLocation;
        for (std::size_t i = 0; i < all.size(); ++i) {
            // The script and the returned map get the same number, so a logged location leads back
            // to one name. For particlesLifetimeShader, u_tickUnit is 10, s_particleLifeTimeBuffer
            // 11, u_opacity 12 and the three s_texture names 13 to 15.
            m_gl.script.uniformLocations[all[i]] = GLint(10 + i);
            byLocation[int(10 + i)] = all[i];
        }
        return byLocation;
    }
    // Turns the shader log into names in the order sent. The number before the '=' is the
    // location; lines without '=' are no uploads and are skipped.
    Strings Uploaded(const std::map<int, std::string>& byLocation)
    {
        Strings out;
        for (const std::string& line : m_renderer.shaders.log) {
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            const auto it = byLocation.find(std::stoi(line.substr(0, eq)));
            // An upload to an unknown location keeps its raw line, so the comparison fails and
            // shows it instead of losing it.
            out.push_back(it == byLocation.end() ? line : it->second);
        }
        return out;
    }
    // Takes the text between the first and last double quote of each recorded lookup, so it relies
    // on the log quoting the name.
    Strings LookedUp()
    {
        Strings out;
        for (const std::string& call : m_gl.CallsOf("glGetUniformLocation")) {
            const std::size_t a = call.find('"'), b = call.rfind('"');
            out.push_back(call.substr(a + 1, b - a - 1));
        }
        return out;
    }

    qortest::RecordingGL m_gl;
    qortest::ElevationRenderer m_renderer;
};

TEST_F(ParticlesShadersTest, SlotsUnitsAndUploadOrders)
{
    for (const Program& p : Programs()) {
        SCOPED_TRACE(p.name);
        const auto byLocation = Locate(p.uploads);
        // Drops the lookups of the program before, which would otherwise be counted for this one.
        m_gl.ClearCalls();
        std::unique_ptr<Shader> shader(p.make());
        // Activation triggers the name lookups, so the locations must be scripted before it.
        shader->SetShaderActive(&m_renderer);
        ASSERT_NE(Shader::kNoProgram, shader->GetProgramId());
        EXPECT_STREQ(p.name, shader->GetProgramName());
        EXPECT_FALSE(m_renderer.ShaderAutoselect());

        Strings looked = LookedUp();
        // Both lists are sorted because the order of lookups does not matter, unlike that of
        // uploads; a name looked up twice still makes them differ.
        std::sort(looked.begin(), looked.end());
        Strings expected = p.uploads;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, looked) << "only the named slots are located";
        // The fake GL does know u_opacity, so -1 shows that the shader never asked for it.
        EXPECT_EQ(-1, shader->m_opacity.location);

        EXPECT_EQ(p.units[0], shader->GetTexture1UniformValue());
        EXPECT_EQ(p.units[1], shader->GetTexture2UniformValue());
        EXPECT_EQ(p.units[2], shader->m_texture3.value);
        EXPECT_EQ(p.units[3], FourthUnit(shader.get()));
        EXPECT_EQ(p.units[4], shader->GetColorPalleteUniformValue());

        m_renderer.shaders.log.clear();
        shader->UploadUniforms(&m_renderer.shaders, false);
        EXPECT_EQ(p.uploads, Uploaded(byLocation)) << "everything is dirty at first";
        m_renderer.shaders.log.clear();
        // The first upload cleared the dirty flags, so an unforced second one has nothing to send.
        shader->UploadUniforms(&m_renderer.shaders, false);
        EXPECT_TRUE(m_renderer.shaders.log.empty()) << "nothing changed";
        // Forcing ignores the flags. The log is known to be empty here, so it needs no clearing
        // first.
        shader->UploadUniforms(&m_renderer.shaders, true);
        EXPECT_EQ(p.uploads, Uploaded(byLocation)) << "forced";
        m_renderer.shaders.log.clear();
        // Without a target even a forced upload must leave the log untouched.
        shader->UploadUniforms(nullptr, true);
        EXPECT_TRUE(m_renderer.shaders.log.empty());
        // Names left over would stay known to the next program at numbers that now mean others:
        // u_tickUnit at 10, where u_mvp comes next.
        m_gl.script.uniformLocations.clear();
    }
}

TEST_F(ParticlesShadersTest, SettersMarkOnlyChangesAndNaNAlways)
{
    // The cases share these three shaders, and values carry over from one case to the next. Row
    // order therefore matters: "tick same again" is clean only because the row before set the same
    // pair.
    ParticlesShader life;
    ParticlesMovementShader move;
    ParticlesRenderShader draw;
    // NaN is unequal even to itself, so a setter that compares old and new values sees a change
    // each time, also when NaN follows NaN.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    using V2 = pz::Vec2<float>;
    using V3 = pz::Vec3<float>;
    struct Case {
        const char* what;
        std::function<void()> set;
        std::function<bool()> dirty;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"tick same", [&] { life.SetTickUnit(V2(0, 0)); }, [&] { return life.m_tickUnit.dirty; }, false},
        {"tick changed", [&] { life.SetTickUnit(V2(0.002f, 0.5f)); }, [&] { return life.m_tickUnit.dirty; }, true},
        {"tick same again", [&] { life.SetTickUnit(V2(0.002f, 0.5f)); }, [&] { return life.m_tickUnit.dirty; }, false},
        {"tick NaN", [&] { life.SetTickUnit(V2(nan, 0.5f)); }, [&] { return life.m_tickUnit.dirty; }, true},
        {"tick NaN again", [&] { life.SetTickUnit(V2(nan, 0.5f)); }, [&] { return life.m_tickUnit.dirty; }, true},
        {"speed same", [&] { move.SetSpeedMultiplier(V2(0, 0)); }, [&] { return move.m_speedMultiplier.dirty; }, false},
        {"speed y", [&] { move.SetSpeedMultiplier(V2(0, 1)); }, [&] { return move.m_speedMultiplier.dirty; }, true},
        {"pixel same", [&] { move.SetPixelFactor(0); }, [&] { return move.m_pixelFactor.dirty; }, false},
        {"pixel NaN", [&] { move.SetPixelFactor(nan); }, [&] { return move.m_pixelFactor.dirty; }, true},
        {"random x", [&] { move.SetRandomFactor(V2(0.5f, 0)); }, [&] { return move.m_randomFactor.dirty; }, true},
        {"camera same", [&] { draw.SetCameraPosition(V3(0, 0, 0)); }, [&] { return draw.m_camPos.dirty; }, false},
        {"camera z", [&] { draw.SetCameraPosition(V3(0, 0, 2)); }, [&] { return draw.m_camPos.dirty; }, true},
        {"camera NaN", [&] { draw.SetCameraPosition(V3(nan, 0, 2)); }, [&] { return draw.m_camPos.dirty; }, true},
        {"mvp same", [&] { draw.SetMVP(draw.m_secondMatrix.value); }, [&] { return draw.m_secondMatrix.dirty; }, false},
        {"mvp changed", [&] { draw.SetMVP(pz::Mat4<float>::Ident()); }, [&] { return draw.m_secondMatrix.dirty; }, true},
    };
    for (const Case& c : cases) {
        // Only the flags are reset, not the values. A new shader starts with everything dirty, so
        // without this "tick same" would read true before its setter had done anything.
        for (TPaletteUniform<pz::Vec2<float>>* u : {&life.m_tickUnit, &move.m_speedMultiplier, &move.m_randomFactor})
            u->dirty = false;
        move.m_pixelFactor.dirty = false;
        draw.m_camPos.dirty = false;
        draw.m_secondMatrix.dirty = false;
        c.set();
        EXPECT_EQ(c.expected, c.dirty()) << c.what;
    }
}

} // namespace ParticlesShaders_test
} // namespace
