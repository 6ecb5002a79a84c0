// The atmosphere renderer over a recording renderer and shader manager: the dome, the program
// chain and its failures, the sky and ground program choice, the uniforms, the context loss and
// leaving the programs' listener sets.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/GLESAtmosphereRenderer.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <support/GlobeRenderRecorder.h>
#include <support/PlatformFixture.h>
#include <support/RecordingGL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace GLESAtmosphereRenderer_test {

using A = GLESAtmosphereRenderer;
using Strings = std::vector<std::string>;

// The ramp's samples (x: red, green, blue); the pixels between are linear.
struct RampSample {
    int x, r, g, b;
};
const RampSample kRamp[] = {{0, 0, 0, 0},        {20, 10, 2, 0},       {40, 43, 24, 5},     {60, 78, 59, 28},
                            {100, 113, 106, 88}, {150, 125, 124, 120}, {285, 130, 131, 135}, {570, 131, 133, 138}};

// Writes the 571 x 1 ramp under folder/Data/Res/Weather/atmos.bmp.
bool WriteRamp(const std::string& folder)
{
    pz::Offscreen image(571, 1, pz::Offscreen::clrDepthRGB, pz::Offscreen::otMemory, pz::Offscreen::ctRGB, 0);
    byte* row = image.GetImage();
    if (row == nullptr)
        return false;
    for (int s = 0; s + 1 < 8; ++s) {
        const RampSample& a = kRamp[s];
        const RampSample& b = kRamp[s + 1];
        for (int x = a.x; x <= b.x; ++x) {
            const double t = double(x - a.x) / (b.x - a.x);
            row[3 * x + 0] = byte(std::lround(a.r + (b.r - a.r) * t));
            row[3 * x + 1] = byte(std::lround(a.g + (b.g - a.g) * t));
            row[3 * x + 2] = byte(std::lround(a.b + (b.b - a.b) * t));
        }
    }
    const std::string dir = folder + "/Data/Res/Weather";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/atmos.bmp";
    return image.SaveBMP(std::u16string(path.begin(), path.end()).c_str());
}

class Atmosphere : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        std::string tmpl = (std::filesystem::temp_directory_path() / "qor-atmos-XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(tmpl.data()));
        m_folder = tmpl;
        ASSERT_TRUE(WriteRamp(m_folder));
        const std::u16string res(m_folder.begin(), m_folder.end());
        ASSERT_TRUE(pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(res.c_str(), true, res.c_str(), true));
        for (int u = 0; u < A::eUniformCount; ++u) {
            m_gl.script.uniformLocations[A::UniformName(A::EUniform(u))] = u + 1;
            m_r.shaders.uniformNames[u + 1] = A::UniformName(A::EUniform(u));
        }
        m_camera = pz::make_shared<Camera>();
        m_view.reset(new C3DCameraView(m_camera));
        ASSERT_TRUE(m_view->Init(256, 256));
    }
    void TearDown() override
    {
        m_atmos.reset();
        m_view.reset();
        m_camera = pz::shared_ptr<Camera>();
        m_r.shaders.Forget(); // their listener sets live on the platform heap
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
        qortest::PlatformTest::TearDown();
    }
    void Make()
    {
        m_atmos.reset(new A(&m_r));
    }
    // The camera at that distance from the centre, above (1, 0, 0).
    void At(double distance) { ASSERT_TRUE(m_camera->SetPosition(pz::Vec3<double>(distance, 0, 0), false)); }
    Strings Programs() const { return m_r.Of("CreateProgram"); }
    // The entries of the log from the first that begins with from.
    Strings From(const std::string& from) const
    {
        Strings out;
        bool on = false;
        for (const std::string& line : m_r.log) {
            on = on || line.compare(0, from.size(), from) == 0;
            if (on)
                out.push_back(line);
        }
        return out;
    }
    std::string Uniform(const std::string& name) const
    {
        std::string last;
        for (const std::string& line : m_r.log)
            if (line.compare(0, name.size() + 1, name + "=") == 0)
                last = line.substr(name.size() + 1);
        return last;
    }

    std::string m_folder;
    qortest::RecordingGL m_gl;
    qortest::GlobeRenderRecorder m_r;
    pz::shared_ptr<Camera> m_camera;
    std::unique_ptr<C3DCameraView> m_view;
    std::unique_ptr<A> m_atmos;
};

TEST(AtmosphereDome, StripOfBandsWithJoiningVerticesOnOnePoint)
{
    std::vector<float> dome(A::kDomeVertices * 5);
    A::BuildDome(dome.data());
    const double pi = 3.14159265358979323846;
    auto vertex = [&](int i, int j, int k) { return &dome[((i * A::kColumns + j) * 2 + k) * 5]; };
    // Band 0 starts at the pole; u and v run over [0, 1].
    EXPECT_FLOAT_EQ(1.0f, vertex(0, 0, 0)[2]);
    EXPECT_FLOAT_EQ(0.0f, vertex(0, 0, 0)[3]);
    EXPECT_FLOAT_EQ(1.0f, vertex(98, 99, 1)[3]);
    EXPECT_FLOAT_EQ(1.0f, vertex(98, 99, 1)[4]);
    // A vertex of band 40, column 30, second row: the formulas in double.
    const double theta = double(float(pi * 41 / 99)), phi = 2 * pi * 30 / 99 + pi / 2;
    EXPECT_FLOAT_EQ(float(std::sin(theta) * std::cos(phi)), vertex(40, 30, 1)[0]);
    EXPECT_FLOAT_EQ(float(std::sin(theta) * std::sin(phi)), vertex(40, 30, 1)[1]);
    EXPECT_FLOAT_EQ(float(std::cos(theta)), vertex(40, 30, 1)[2]);
    EXPECT_FLOAT_EQ(30.0f / 99, vertex(40, 30, 1)[3]);
    EXPECT_FLOAT_EQ(41.0f / 99, vertex(40, 30, 1)[4]);
    // Column 99 closes the ring onto column 0; a band's last vertex and the next band's first
    // lie on one point (the azimuth of column 99 equals that of column 0).
    for (int i = 0; i + 1 < A::kBands; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(vertex(i, 99, 1)[c], vertex(i + 1, 0, 0)[c], 1e-6) << i;
}

TEST_F(Atmosphere, BuildsDomeConstantsAndProgramsInOrder)
{
    Make();
    EXPECT_EQ("RegisterObserver", m_r.log.front());
    EXPECT_EQ((Strings{"CreateVertexBuffer(396000) -> 1"}), m_r.Of("CreateVertexBuffer"));
    EXPECT_EQ(std::size_t(A::kDomeVertices) * 5, m_r.lastVertexBuffer.size());
    EXPECT_EQ(1u, m_atmos->GetDomeBuffer());
    EXPECT_EQ(19800, m_atmos->GetDomeVertexCount());
    EXPECT_EQ((Strings{"CreateProgram(skyfromAtmos)", "CreateProgram(skyFromSpace)", "CreateProgram(groundfromSpace)",
                       "CreateProgram(groundFog)"}),
              Programs());
    // The ramp comes with "groundfromSpace": 571 x 1, 0x4200, linear, no mip-maps, clamped.
    const Strings ramp = From("CreateProgram(groundfromSpace)");
    ASSERT_GE(ramp.size(), 2u);
    EXPECT_EQ("LoadTexture(image 571x1 0x4200 1 1 1 1) -> 2", ramp[1]);
    EXPECT_EQ(2u, m_atmos->GetRampTexture());
    EXPECT_TRUE(m_atmos->IsEnabled());
    EXPECT_FLOAT_EQ(0.2f, m_atmos->GetGroundMultiplier());
    // Creation-time uniforms.
    const Strings space = From("CreateProgram(skyFromSpace)");
    EXPECT_EQ("SetActiveProgramId(101)", space[1]);
    EXPECT_EQ("u_fOuterRadius=0.909090877,1.21000004", space[2]);
    EXPECT_EQ("u_fInnerRadius=1", space[3]);
    EXPECT_EQ("u_InvWavelength=2.80102277,4.73664284,9.82190132", space[4]);
    EXPECT_EQ("u_fKrKm=0.0375000015,0.0225000009,0.0314159021,0.0188495405", space[5]);
    EXPECT_EQ("u_fScale=9.99999809,0.25,39.9999924,0.0183156393", space[6]);
    EXPECT_EQ("u_nSamples=2", space[7]);
    EXPECT_EQ("u_fSamples=2", space[8]);
    const Strings ground = From("SetActiveProgramId(102)");
    EXPECT_EQ("u_InvWavelength=2.80102277,4.73664284,9.82190132", ground[1]);
    EXPECT_EQ("s_atmos=5", ground[2]);
    EXPECT_EQ("s_earthday=0", ground[3]);
}

// Without its ramp (no image, or the renderer refuses it) the chain goes on: all four programs,
// still enabled, the ramp id -1.
TEST_F(Atmosphere, MissingRampKeepsTheProgramsAndEnabled)
{
    for (bool refused : {false, true}) {
        m_atmos.reset();
        m_r.shaders.Forget();
        m_r.log.clear();
        m_r.refuseTextures = refused;
        if (!refused) {
            ASSERT_TRUE(std::filesystem::remove(m_folder + "/Data/Res/Weather/atmos.bmp"));
        }
        Make();
        EXPECT_EQ((Strings{"CreateProgram(skyfromAtmos)", "CreateProgram(skyFromSpace)",
                           "CreateProgram(groundfromSpace)", "CreateProgram(groundFog)"}),
                  Programs())
            << refused;
        EXPECT_EQ(refused ? 1u : 0u, m_r.Of("LoadTexture(image").size()) << refused;
        EXPECT_EQ(0xFFFFFFFFu, m_atmos->GetRampTexture()) << refused;
        EXPECT_TRUE(m_atmos->IsEnabled()) << refused;
        EXPECT_FLOAT_EQ(0.2f, m_atmos->GetGroundMultiplier()) << refused;
        ASSERT_TRUE(WriteRamp(m_folder));
    }
}

struct ChainCase {
    const char* refused;
    Strings created;
    bool ramp;
};

TEST_F(Atmosphere, RefusedProgramStopsTheChainAndDisables)
{
    const ChainCase cases[] = {
        {"skyfromAtmos", {"CreateProgram(skyfromAtmos)"}, false},
        {"groundfromSpace",
         {"CreateProgram(skyfromAtmos)", "CreateProgram(skyFromSpace)", "CreateProgram(groundfromSpace)"},
         false},
        {"groundFog",
         {"CreateProgram(skyfromAtmos)", "CreateProgram(skyFromSpace)", "CreateProgram(groundfromSpace)",
          "CreateProgram(groundFog)"},
         true},
    };
    for (const ChainCase& c : cases) {
        m_atmos.reset();
        m_r.log.clear();
        m_r.shaders.Forget();
        m_r.shaders.refuse = {c.refused};
        Make();
        EXPECT_EQ(c.created, Programs()) << c.refused;
        EXPECT_EQ(c.ramp, !m_r.Of("LoadTexture(image").empty()) << c.refused;
        EXPECT_FALSE(m_atmos->IsEnabled()) << c.refused;
        // Disabled: Render draws nothing and leaves the pipeline flags alone.
        m_r.log.clear();
        At(2.0);
        m_atmos->Render(m_view.get(), m_camera.get());
        EXPECT_TRUE(m_r.log.empty()) << c.refused;
    }
}

// The tiles still feed the ground program of a disabled renderer; the activation of a program that
// was never built is ignored, so its uploads must go to location -1, not to slots of the program
// still active (stale ones after a context loss).
TEST_F(Atmosphere, UnbuiltGroundProgramUploadsToNoLocation)
{
    struct Case {
        const char* refused;
        bool onRebuild;
        float multiplier;
    };
    const Case cases[] = {{"groundFog", false, 0.0f},
                          {"groundfromSpace", false, 0.5f},
                          {"groundfromSpace", false, 0.0f}, // "groundFog" never reached
                          {"groundFog", true, 0.0f},
                          {"groundfromSpace", true, 0.5f}};
    At(1.2);
    m_view->ComputeCamera();
    for (const Case& c : cases) {
        m_atmos.reset();
        m_r.shaders.Forget();
        m_r.shaders.refuse.clear();
        if (c.onRebuild) {
            Make();
            m_atmos->ContextReset();
            m_r.shaders.Forget();
            m_r.shaders.refuse = {c.refused};
            m_atmos->Render(m_view.get(), m_camera.get());
        } else {
            m_r.shaders.refuse = {c.refused};
            Make();
        }
        ASSERT_FALSE(m_atmos->IsEnabled()) << c.refused;
        m_atmos->SetGroundAtmosphereColorMultiplier(c.multiplier);
        m_r.log.clear();
        m_atmos->SetValuesForGroundFromSpaceShader(m_camera.get(), m_view.get(), pz::Vec3<double>(1, 0, 0));
        Strings uploads;
        for (const std::string& line : m_r.log)
            if (line.find('=') != std::string::npos)
                uploads.push_back(line);
        EXPECT_GE(uploads.size(), 4u) << c.refused << " " << c.onRebuild;
        for (const std::string& line : uploads)
            EXPECT_EQ(0u, line.rfind("-1=", 0)) << line << " " << c.refused << " " << c.onRebuild;
    }
}

TEST_F(Atmosphere, SkyVariantByCameraDistance)
{
    Make();
    struct Case {
        double distance;
        const char* program; // its handle's activation
    };
    // 1.1 -+ 1e-9 both round to the float 1.1: the choice is made in double.
    const Case cases[] = {{1.1, "SetActiveProgramId(101)"},       {1.5, "SetActiveProgramId(101)"},
                          {1.1 + 1e-9, "SetActiveProgramId(101)"}, {1.1 - 1e-9, "SetActiveProgramId(100)"},
                          {1.0999999, "SetActiveProgramId(100)"},  {1.01, "SetActiveProgramId(100)"}};
    for (const Case& c : cases) {
        At(c.distance);
        m_r.log.clear();
        m_atmos->Render(m_view.get(), m_camera.get());
        EXPECT_EQ(c.program, m_r.Of("SetActiveProgramId").at(0)) << c.distance;
        EXPECT_EQ((Strings{"Draw(4 19800)"}), m_r.Of("Draw(")) << c.distance;
        EXPECT_EQ("ResetFlag(4)", m_r.log.front()) << c.distance;
        EXPECT_EQ("PopMatrix(0)", m_r.log.back()) << c.distance;
    }
    // The dome's positions: slot a_position, three floats at offset 0, stride 20.
    const renderer::IRenderer::TMeshDesc& mesh = m_r.drawn.back();
    const uint8 slot = 0; // "skyfromAtmos" has its attributes at 0 and 1
    EXPECT_EQ(1u, mesh.attributes[slot].buffer);
    EXPECT_EQ(3, mesh.attributes[slot].upload.size);
    EXPECT_EQ(20, mesh.attributes[slot].upload.stride);
    EXPECT_EQ(nullptr, mesh.attributes[slot].upload.data);
}

// The whole frame, the closing GL state included: from space the alpha factors go back to one /
// zero for the tiles drawn next; from inside the atmosphere the factors are left as they were.
TEST_F(Atmosphere, RenderFrameSequence)
{
    Make();
    m_atmos->SetLightLoc(pz::Vec3<float>(0, 1, 0));
    struct Case {
        double distance;
        const char* program;
        Strings tail;
    };
    const Case cases[] = {
        {1.05,
         "SetActiveProgramId(100)",
         {"Draw(4 19800)", "ResetFlag(2)", "ResetFlag(1)", "EnableShaderAutoselect", "SetFlag(4)", "PopMatrix(1)",
          "PopMatrix(0)"}},
        {2.0,
         "SetActiveProgramId(101)",
         {"Draw(4 19800)", "ResetFlag(2)", "SetBlendFactorMode(6,7,1,0)", "ResetFlag(1)", "EnableShaderAutoselect",
          "SetFlag(4)", "PopMatrix(1)", "PopMatrix(0)"}},
    };
    for (const Case& c : cases) {
        At(c.distance);
        m_r.log.clear();
        m_atmos->Render(m_view.get(), m_camera.get());
        const Strings head = {"ResetFlag(4)",
                              "PushMatrix(1)",
                              "PushMatrix(0)",
                              "LoadMatrix(0)",
                              "DisableShaderAutoselect",
                              "SetFlag(1)",
                              "SetBlendOperation(0,0)",
                              "SetBlendFactorMode(6,7,6,7)",
                              c.program,
                              "SetFlag(2)",
                              "SetFrontFaceOrientation(0)"};
        ASSERT_GE(m_r.log.size(), head.size() + c.tail.size()) << c.distance;
        EXPECT_EQ(head, Strings(m_r.log.begin(), m_r.log.begin() + long(head.size()))) << c.distance;
        EXPECT_EQ(c.tail, From("Draw(")) << c.distance;
        // Between them only the uniforms.
        for (auto it = m_r.log.begin() + long(head.size()); it != m_r.log.end() - long(c.tail.size()); ++it)
            EXPECT_NE(std::string::npos, it->find('=')) << *it << " " << c.distance;
    }
    // The last frame's uniforms, from space.
    EXPECT_EQ("2,0,0", Uniform("u_CameraPos"));
    EXPECT_EQ("2", Uniform("u_CameraHeight"));
    EXPECT_EQ("0,1,0", Uniform("u_LightPos"));
    EXPECT_EQ("1.10000002,0,0,0,0,1.10000002,0,0,0,0,1.10000002,0,0,0,0,1", Uniform("u_view"));
}

TEST_F(Atmosphere, GroundProgramByMultiplier)
{
    Make();
    At(1.2);
    m_view->ComputeCamera();
    // The 120-degree turn about (1, 1, 1): its axes are (0, 1, 0), (0, 0, 1) and (1, 0, 0).
    ASSERT_TRUE(m_camera->SetOrientationQuat(pz::Quat<float>(0.5f, 0.5f, 0.5f, 0.5f)));
    m_atmos->SetLightLoc(pz::Vec3<float>(0, 1, 0));
    // Matrices that do not commute: type 2 scales, type 1 moves, type 0 swaps x and y.
    m_r.LoadMatrix(renderer::IRenderer::EMatrix_Model, pz::Mat4<float>(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1));
    m_r.LoadMatrix(renderer::IRenderer::EMatrix_View, pz::Mat4<float>(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1));
    m_r.LoadMatrix(renderer::IRenderer::EMatrix_Projection,
                   pz::Mat4<float>(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    const std::string mvp = "0,2,0,0,3,0,0,0,0,0,4,0,6,5,7,1"; // type 2 x type 1 x type 0
    struct Case {
        float multiplier;
        const char* program;
        uint8 position, texture;
    };
    // "groundfromSpace" has its attributes at 4 and 5, "groundFog" at 6 and 7.
    const Case cases[] = {{0.0999f, "SetActiveProgramId(103)", 6, 7}, {0.1f, "SetActiveProgramId(102)", 4, 5},
                          {0.0f, "SetActiveProgramId(103)", 6, 7}};
    for (const Case& c : cases) {
        m_atmos->SetGroundAtmosphereColorMultiplier(c.multiplier);
        m_r.log.clear();
        m_atmos->SetValuesForGroundFromSpaceShader(m_camera.get(), m_view.get(), pz::Vec3<double>(1, 0, 0));
        EXPECT_EQ(c.program, m_r.log.at(0)) << c.multiplier;
        EXPECT_EQ(c.position, m_atmos->GetAttributePositionGround()) << c.multiplier;
        EXPECT_EQ(c.texture, m_atmos->GetAttributeTextureGround()) << c.multiplier;
        EXPECT_EQ("SetActiveTextureUnit(0)", m_r.log.back()) << c.multiplier;
    }
    // The last was the fog: 400,000 m over the altitude, and the fog colour.
    EXPECT_EQ("0.647050023,0.823529005,1,1", Uniform("u_fogColor"));
    EXPECT_EQ("1,0,0,1", Uniform("u_centerPos"));
    EXPECT_EQ(mvp, Uniform("u_modelviewProjection"));
    const double altitude = m_view->GetAltitudeMetersToSphereSurface();
    EXPECT_EQ(std::to_string(float(400000.0 / altitude)).substr(0, 6), Uniform("u_altitudeFactor").substr(0, 6));
    EXPECT_DOUBLE_EQ(1.0, A::AltitudeFactor(400000.0));
    // "groundfromSpace" binds the ramp on unit 5.
    m_atmos->SetGroundAtmosphereColorMultiplier(0.5f);
    m_r.log.clear();
    m_atmos->SetValuesForGroundFromSpaceShader(m_camera.get(), m_view.get(), pz::Vec3<double>(1, 0, 0));
    EXPECT_EQ((Strings{"SetActiveTextureUnit(5)", "SetActiveTexture(2)", "SetActiveTextureUnit(0)"}),
              Strings(m_r.log.end() - 3, m_r.log.end()));
    EXPECT_EQ("1.40051138,2.36832142,4.91095066", Uniform("u_InvWavelength"));
    EXPECT_EQ(mvp, Uniform("u_modelviewProjection"));
    EXPECT_EQ("1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1", Uniform("u_view"));
    EXPECT_EQ("0,1,0", Uniform("u_LightPos"));
    EXPECT_EQ("1,0,0,1", Uniform("u_centerPos"));
    EXPECT_EQ("1,0,0", Uniform("u_pos"));
}

TEST_F(Atmosphere, ContextResetRebuildsEverythingBeforeDrawing)
{
    Make();
    m_atmos->ContextReset();
    EXPECT_EQ(0xFFFFFFFFu, m_atmos->GetDomeBuffer());
    for (int p = 0; p < A::eProgramCount; ++p)
        EXPECT_EQ(0xFFFFFFFFu, m_atmos->GetProgramHandle(A::EProgram(p)));
    m_r.shaders.Forget();
    m_r.log.clear();
    At(2.0);
    m_atmos->Render(m_view.get(), m_camera.get());
    const Strings rebuilt = m_r.Of("Create");
    EXPECT_EQ((Strings{"CreateVertexBuffer(396000) -> 3", "CreateProgram(skyfromAtmos)", "CreateProgram(skyFromSpace)",
                       "CreateProgram(groundfromSpace)", "CreateProgram(groundFog)"}),
              rebuilt);
    EXPECT_EQ(1u, m_r.Of("LoadTexture(image").size());
    // The draw comes after the rebuild, with the new buffer ("skyFromSpace" now at slot 2).
    const Strings afterRebuild = From("CreateProgram(groundFog)");
    EXPECT_EQ(1, std::count(afterRebuild.begin(), afterRebuild.end(), "Draw(4 19800)"));
    EXPECT_EQ(3u, m_r.drawn.back().attributes[2].buffer);
}

// A dome the renderer refuses leaves its buffer at -1, so every frame rebuilds: each rebuild's ramp
// replaces the last one. Init on a live context replaces the dome and the ramp; after a context
// loss the old ids are dead and the rebuild deletes nothing.
TEST_F(Atmosphere, RebuildsReplaceTheirDomeAndRamp)
{
    m_r.refuseVertexBuffers = true;
    Make();
    At(2.0);
    m_atmos->Render(m_view.get(), m_camera.get());
    m_atmos->Render(m_view.get(), m_camera.get());
    EXPECT_EQ(3u, m_r.Of("LoadTexture(image").size());
    EXPECT_EQ((Strings{"DeleteTexture(1)", "DeleteTexture(2)"}), m_r.Of("Delete"));
    EXPECT_EQ(3u, m_atmos->GetRampTexture());
    EXPECT_EQ(0xFFFFFFFFu, m_atmos->GetDomeBuffer());

    m_r.refuseVertexBuffers = false;
    m_atmos->Init(); // dome 4, ramp 5
    m_r.log.clear();
    m_atmos->Init();
    EXPECT_EQ((Strings{"DeleteBuffer(4)", "DeleteTexture(5)"}), m_r.Of("Delete"));
    EXPECT_EQ(6u, m_atmos->GetDomeBuffer());
    EXPECT_EQ(7u, m_atmos->GetRampTexture());

    m_atmos->ContextReset();
    m_r.shaders.Forget();
    m_r.log.clear();
    m_atmos->Render(m_view.get(), m_camera.get());
    EXPECT_EQ(1u, m_r.Of("LoadTexture(image").size());
    EXPECT_TRUE(m_r.Of("Delete").empty());
    EXPECT_EQ(8u, m_atmos->GetDomeBuffer());
    EXPECT_EQ(9u, m_atmos->GetRampTexture());
}

// Programs are shared by name: a later atmosphere joins the same programs, so the first one
// must leave their listener sets when it goes.
TEST_F(Atmosphere, DestructorLeavesTheProgramsListenerSets)
{
    Make();
    A* first = m_atmos.get();
    std::unique_ptr<A> second(new A(&m_r));
    const char* names[] = {"skyfromAtmos", "skyFromSpace", "groundfromSpace", "groundFog"};
    for (const char* name : names)
        ASSERT_EQ(2u, m_r.shaders.Program(name)->GetListeners().size()) << name;
    m_atmos.reset();
    EXPECT_EQ(1u, m_r.observers.size());
    for (const char* name : names) {
        const auto& listeners = m_r.shaders.Program(name)->GetListeners();
        EXPECT_EQ(1u, listeners.size()) << name;
        EXPECT_TRUE(listeners.find(static_cast<renderer::IShaderListener*>(first)) == listeners.end()) << name;
    }
    second.reset();
    for (const char* name : names)
        EXPECT_TRUE(m_r.shaders.Program(name)->GetListeners().empty()) << name;
}

} // namespace GLESAtmosphereRenderer_test
} // namespace
