// The atmosphere's four programs under real GL: they compile and link in both contexts, the fog of
// a tile quad grows with depth over altitude, and the sky read back matches the scattering
// evaluated on the CPU.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/GLESAtmosphereRenderer.h>
#include <Renderer/IShaderManager.h>
#include <support/RendererGLTest.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace GLESAtmosphereRendererGL_test {

using A = GLESAtmosphereRenderer;

// The atmosphere's pixel tests read a 256 x 256 view.
class AtmosphereGL : public qortest::RendererGLTest {
protected:
    AtmosphereGL() : RendererGLTest(256) {}
};

TEST_F(AtmosphereGL, FourProgramsLink)
{
    A atmosphere(&Renderer());
    EXPECT_TRUE(atmosphere.IsEnabled());
    char error[512];
    Renderer().GetShaderManager()->GetLastError(error, 511);
    for (int p = 0; p < A::eProgramCount; ++p) {
        const uint32 handle = atmosphere.GetProgramHandle(A::EProgram(p));
        EXPECT_NE(0xFFFFFFFFu, handle) << atmosphere.GetProgramName(A::EProgram(p)) << ": " << error;
        EXPECT_NE(0u, handle) << atmosphere.GetProgramName(A::EProgram(p));
    }
    EXPECT_NE(0xFFFFFFFFu, atmosphere.GetDomeBuffer());
    // The sky-from-space uniforms the per-vertex loop reads are all live.
    const uint32 space = atmosphere.GetProgramHandle(A::eSkyFromSpace);
    for (const char* name : {"u_modelViewProjection", "u_view", "u_CameraPos", "u_CameraHeight", "u_LightPos",
                             "u_InvWavelength", "u_fOuterRadius", "u_fKrKm", "u_fScale", "u_fSamples"})
        EXPECT_NE(-1, renderer::IShaderManager::GetUniformLocation(space, name)) << name;
    const uint32 fog = atmosphere.GetProgramHandle(A::eGroundFog);
    EXPECT_NE(-1, renderer::IShaderManager::GetUniformLocation(fog, "u_altitudeFactor"));
    EXPECT_NE(-1, renderer::IShaderManager::GetUniformLocation(fog, "u_fogColor"));
}

// The constants set once at creation reach "skyFromSpace" and "groundfromSpace" also when the
// atmosphere is built off the render thread (a globe view attached before its screen's first
// frame), where the shader manager makes no program current: then at their first draw.
TEST_F(AtmosphereGL, CreationConstantsReachTheirProgramsOnOrOffTheRenderThread)
{
    for (const bool builtOnRenderThread : {true, false}) {
        SCOPED_TRACE(builtOnRenderThread ? "built on the render thread" : "built off it");
        bool onRenderThread = true;
        std::unique_ptr<renderer::IRenderer> r(
            renderer::IRenderer::ProduceModule(pz::function<bool>([&onRenderThread] { return onRenderThread; })));
        ASSERT_NE(r, nullptr);
        r->SetScreenFramebuffer(r->GetSystemActiveFrameBuffer());
        r->LoadDefaultState();
        r->BeginFrame(false);
        r->SetViewport(0, 0, Size(), Size());

        onRenderThread = builtOnRenderThread;
        A atmosphere(r.get());
        ASSERT_TRUE(atmosphere.IsEnabled());
        EXPECT_EQ(Harness().Gl().glGetError(), GLenum(GL_NO_ERROR));

        onRenderThread = true;
        pz::shared_ptr<Camera> camera = pz::make_shared<Camera>();
        C3DCameraView view(camera);
        ASSERT_TRUE(view.Init(Size(), Size()));
        ASSERT_TRUE(camera->SetPosition(pz::Vec3<double>(2, 0, 0), false)); // from space
        atmosphere.Render(&view, camera.get());
        atmosphere.SetValuesForGroundFromSpaceShader(camera.get(), &view, pz::Vec3<double>(0, 0, 0));
        r->FlushDrawCalls();

        QOpenGLFunctions& gl = Harness().Gl();
        const GLuint space = atmosphere.GetProgramHandle(A::eSkyFromSpace);
        GLfloat outer[2] = {0, 0}, samples = 0;
        gl.glGetUniformfv(space, gl.glGetUniformLocation(space, "u_fOuterRadius"), outer);
        gl.glGetUniformfv(space, gl.glGetUniformLocation(space, "u_fSamples"), &samples);
        EXPECT_FLOAT_EQ(outer[0], 1.0f / 1.1f);
        EXPECT_FLOAT_EQ(outer[1], 1.1f * 1.1f);
        EXPECT_EQ(samples, 2.0f);
        const GLuint ground = atmosphere.GetProgramHandle(A::eGroundFromSpace);
        GLint rampUnit = 0;
        gl.glGetUniformiv(ground, gl.glGetUniformLocation(ground, "s_atmos"), &rampUnit);
        EXPECT_EQ(rampUnit, 5);
        EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
    }
}

// A black tile quad at clip depth 0.6 under "groundFog": the fog amount is depth x 400,000 /
// altitude, so halving the altitude doubles the fog colour mixed in while it stays below 1.
TEST_F(AtmosphereGL, FogDoublesWhenAltitudeHalves)
{
    A atmosphere(&Renderer());
    ASSERT_TRUE(atmosphere.IsEnabled());
    atmosphere.SetGroundAtmosphereColorMultiplier(0.0f);
    pz::shared_ptr<Camera> camera = pz::make_shared<Camera>();
    C3DCameraView view(camera);
    ASSERT_TRUE(view.Init(Size(), Size()));
    const unsigned char black[4] = {0, 0, 0, 255};
    renderer::IRenderer::TTextureParam param;
    param.width = param.height = 1;
    const void* layers[1] = {black};
    const uint32 texture = Renderer().LoadTexture(param, layers);
    ASSERT_NE(0xFFFFFFFFu, texture);
    const pz::Mat4<float> identity = pz::Mat4<float>::Ident();
    for (int m = 0; m < 3; ++m)
        Renderer().LoadMatrix(renderer::IRenderer::TMatrixType(m), identity);
    Renderer().ResetFlag(renderer::IRenderer::EFlg_DepthTest);
    Renderer().ResetFlag(renderer::IRenderer::EFlg_Blend);
    // x, y, z, u, v: a strip over the whole view.
    const float quad[] = {-1, -1, 0.6f, 0, 0, 1, -1, 0.6f, 1, 0, -1, 1, 0.6f, 0, 1, 1, 1, 0.6f, 1, 1};
    double blue[2] = {0, 0};
    const double altitudes[2] = {800000.0, 400000.0};
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(camera->SetPosition(pz::Vec3<double>(1 + altitudes[k] / 6371000.0, 0, 0), false));
        const double altitude = view.GetAltitudeMetersToSphereSurface();
        ASSERT_NEAR(altitudes[k], altitude, 1.0);
        Renderer().SetClearColor(renderer::TColor());
        Renderer().ClearColorBuffer();
        Renderer().DisableShaderAutoselect();
        atmosphere.SetValuesForGroundFromSpaceShader(camera.get(), &view, pz::Vec3<double>(0, 0, 0));
        Renderer().SetActiveTexture(texture);
        renderer::IRenderer::TMeshDesc mesh;
        mesh.Reset();
        mesh.primitive = renderer::IRenderer::EPrim_TriangleStrip;
        mesh.vertexCount = 4;
        renderer::IRenderer::TAttributeDesc position;
        position.kind = renderer::EAttr_Other;
        position.upload.size = 3;
        position.upload.type = renderer::ESto_Float;
        position.upload.stride = 20;
        position.upload.data = quad;
        renderer::IRenderer::TAttributeDesc tex = position;
        tex.upload.size = 2;
        tex.upload.data = quad + 3;
        mesh.SetAttribute(atmosphere.GetAttributePositionGround(), position);
        mesh.SetAttribute(atmosphere.GetAttributeTextureGround(), tex);
        Renderer().Draw(mesh);
        Renderer().FlushDrawCalls();
        Renderer().EnableShaderAutoselect();
        const qortest::RgbaImage image = Harness().ReadPixels();
        // The quad lies at one depth: the whole view is one fogged colour.
        const double fog = std::fmin(0.6 * 400000.0 / altitude, 1.0);
        const qortest::RgbaImage want(Size(), Size(), unsigned(std::lround(0.64705 * fog * 255)),
                                      unsigned(std::lround(0.823529 * fog * 255)), unsigned(std::lround(fog * 255)));
        EXPECT_TRUE(qortest::ImagesMatch(image, want, 3, "Fog_" + std::to_string(int(altitudes[k] / 1000))))
            << "altitude " << altitudes[k];
        blue[k] = image.At(Size() / 2, Size() / 2)[2];
    }
    EXPECT_NEAR(2 * blue[0], blue[1], 3.0);
    Renderer().DeleteTexture(texture);
}

// One dome vertex as the sky's vertex stage leaves it, evaluated in double: the ray from the camera
// to the vertex on the outer sphere, two samples apart by a quarter of its length ("skyfromAtmos")
// or, from space, by half of its part past the atmosphere's entry (found with the camera distance
// where its square would be), and the primary and secondary colours, each clamped.
struct SkyVertex {
    double x = 0, y = 0, w = 0; // window position (y upwards) and clip w
    bool drawn = false;         // in front of the camera and within the depth range
    double primary[4] = {0, 0, 0, 0}; // alpha: the light sum doubled
    double secondary[3] = {0, 0, 0};
};

void Scatter(const double P[3], const double camera[3], const double light[3], bool fromSpace, SkyVertex& out)
{
    const double invWavelength[3] = {2.80102276802063, 4.736642837524414, 9.821901};
    const double kr = 0.0375, km = 0.0225, kr4Pi = 0.0314159020781517, km4Pi = 0.018849540501832962;
    const double inner = 1.0, outer = 1.1, scaleDepth = 1.0 / (outer - inner), depthScale = 4.0 / (outer - inner);
    double ray[3], far = 0;
    for (int c = 0; c < 3; ++c) {
        ray[c] = P[c] * outer - camera[c];
        far += ray[c] * ray[c];
    }
    far = std::sqrt(far);
    for (double& r : ray)
        r /= far;
    double start[3] = {camera[0], camera[1], camera[2]};
    if (fromSpace) {
        const double b = 2 * (camera[0] * ray[0] + camera[1] * ray[1] + camera[2] * ray[2]);
        const double height = std::sqrt(camera[0] * camera[0] + camera[1] * camera[1] + camera[2] * camera[2]);
        const double k = height - outer * outer;
        const double near = 0.5 * (-b - std::sqrt(std::fmax(0.0, b * b - 4 * k)));
        for (int c = 0; c < 3; ++c)
            start[c] += ray[c] * near;
        far -= near;
    }
    const double sampleLength = far / (fromSpace ? 2.0 : 4.0), scaledLength = sampleLength * scaleDepth;
    double point[3], colour[3] = {0, 0, 0}, lightSum = 0;
    for (int c = 0; c < 3; ++c)
        point[c] = start[c] + ray[c] * sampleLength * 0.5;
    for (int i = 0; i < 2; ++i) {
        const double h = std::sqrt(point[0] * point[0] + point[1] * point[1] + point[2] * point[2]);
        const double depth = std::exp(depthScale * (inner - h));
        const double a = (light[0] * point[0] + light[1] * point[1] + light[2] * point[2]) / h;
        lightSum += a * depth;
        for (int c = 0; c < 3; ++c) {
            colour[c] += std::exp(invWavelength[c] * kr4Pi + km4Pi) * (depth * scaledLength) * a;
            point[c] += ray[c] * sampleLength;
        }
    }
    for (int c = 0; c < 3; ++c) {
        out.primary[c] = std::fmin(std::fmax(colour[c] * invWavelength[c] * kr, 0.0), 1.0);
        out.secondary[c] = std::fmin(std::fmax(colour[c] * km * (fromSpace ? 1.0 : 12.0), 0.0), 1.0);
    }
    out.primary[3] = lightSum * 2.0;
}

// The colour at window point (x, y) inside triangle a b c, interpolated perspective-correctly as
// GL does, and blended over black by its alpha (the light sum doubled plus 1 from space, else 1).
// odd: the strip's odd triangle, which GL faces as b a c. False when the point is outside, when
// the triangle has no area (the poles' fans) or when it faces away: clockwise faces are the front.
bool InterpolateSky(const SkyVertex& a, const SkyVertex& b, const SkyVertex& c, bool odd, bool fromSpace, double x,
                    double y, double rgb[3])
{
    if (!a.drawn || !b.drawn || !c.drawn)
        return false;
    const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (std::fabs(area) < 1e-9 || (odd ? -area : area) > 0)
        return false;
    const double l0 = ((b.x - x) * (c.y - y) - (c.x - x) * (b.y - y)) / area;
    const double l1 = ((c.x - x) * (a.y - y) - (a.x - x) * (c.y - y)) / area;
    const double l2 = 1.0 - l0 - l1;
    if (l0 < -1e-9 || l1 < -1e-9 || l2 < -1e-9)
        return false;
    const double p0 = l0 / a.w, p1 = l1 / b.w, p2 = l2 / c.w, sum = p0 + p1 + p2;
    const double lightSum = (p0 * a.primary[3] + p1 * b.primary[3] + p2 * c.primary[3]) / sum;
    const double alpha = fromSpace ? std::fmin(std::fmax(lightSum + 1.0, 0.0), 1.0) : 1.0;
    for (int k = 0; k < 3; ++k) {
        const double primary = (p0 * a.primary[k] + p1 * b.primary[k] + p2 * c.primary[k]) / sum;
        const double secondary = (p0 * a.secondary[k] + p1 * b.secondary[k] + p2 * c.secondary[k]) / sum;
        rgb[k] = std::fmin(primary + secondary, 1.0) * alpha;
    }
    return true;
}

// The sky around a camera inside the atmosphere, looking over the horizon, toward the dome's pole
// and across its seam, and from space (one globe radius up) at the globe's limb. The dome's grid is made here from its polar and azimuth angles and carried
// through the view's model-view and perspective as GL multiplies them; at every pixel where a
// vertex lands, the colour read back is the CPU's scattering interpolated at the pixel centre
// within the strip triangle that covers it.
TEST_F(AtmosphereGL, SkyMatchesCpuScatteringAtDomeVertices)
{
    // Pitch 90 looks along the horizon. The dome's pole sits over latitude 90, its seam (columns
    // 0 and 99) over longitude 90; each view must see at least the given number of their vertices.
    struct Case {
        const char* name;
        double lonDeg, latDeg, altitude, headingDeg, pitchDeg;
        int seamVertices, poleVertices;
    };
    const Case cases[] = {
        {"400km_horizon", 0, 0, 400000.0, 0.0, 80.0, 0, 0},
        {"20km_horizon", 0, 0, 20000.0, 0.0, 85.0, 0, 0},
        {"400km_pole", 0, 63, 400000.0, 0.0, 80.0, 5, 1},
        {"400km_seam", 63, 0, 400000.0, 90.0, 80.0, 20, 0},
        {"space_limb", 0, 0, 6371000.0, 0.0, 20.0, 0, 0},
    };
    const double pi = 3.14159265358979323846;
    const int kRows = A::kBands + 1;
    for (const Case& k : cases) {
        A atmosphere(&Renderer());
        ASSERT_TRUE(atmosphere.IsEnabled());
        pz::shared_ptr<Camera> camera = pz::make_shared<Camera>();
        C3DCameraView view(camera);
        ASSERT_TRUE(view.Init(Size(), Size()));
        const double lon = k.lonDeg * pi / 180, lat = k.latDeg * pi / 180, r = 1 + k.altitude / 6371000.0;
        ASSERT_TRUE(camera->SetPosition(
            pz::Vec3<double>(r * std::cos(lat) * std::cos(lon), r * std::cos(lat) * std::sin(lon), r * std::sin(lat)),
            false));
        camera->SetOrientationFromLonLatRad(pz::Vec2<double>(lon, lat), k.headingDeg * pi / 180, k.pitchDeg * pi / 180);
        ASSERT_TRUE(view.ComputeCamera());
        pz::Vec3<float> lightV(0.6f, 0.3f, 0.74f);
        lightV.Normalize();
        const double light[3] = {lightV.x, lightV.y, lightV.z};
        atmosphere.SetLightLoc(lightV);

        const pz::Mat4<float> modelView = view.GetModelView(), perspective = view.GetPerspective();
        Renderer().LoadMatrix(renderer::IRenderer::EMatrix_Model, pz::Mat4<float>::Ident());
        Renderer().LoadMatrix(renderer::IRenderer::EMatrix_View, modelView);
        ClearOpaqueBlack();
        atmosphere.Render(&view, camera.get());
        const qortest::RgbaImage actual = Read();

        // Column order, as GL reads the uploaded matrices.
        auto apply = [](const float* m, const double v[4], double out[4]) {
            for (int r = 0; r < 4; ++r)
                out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * v[3];
        };
        const pz::Vec3<double>& p = camera->GetPosition();
        const double cam[3] = {double(float(p.x)), double(float(p.y)), double(float(p.z))};
        const bool fromSpace = float(p.Length()) >= 1.1f;
        std::vector<SkyVertex> grid(size_t(kRows * A::kColumns));
        auto at = [&](int i, int j) -> SkyVertex& { return grid[size_t(i * A::kColumns + j)]; };
        for (int i = 0; i < kRows; ++i) {
            const double theta = double(float(pi * i / A::kBands));
            for (int j = 0; j < A::kColumns; ++j) {
                const double phi = 2 * pi * j / A::kBands + pi / 2;
                const double P[3] = {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
                const double world[4] = {P[0] * 1.1, P[1] * 1.1, P[2] * 1.1, 1.0};
                double eye[4], clip[4];
                apply(modelView.GetData(), world, eye);
                apply(perspective.GetData(), eye, clip);
                SkyVertex& v = at(i, j);
                v.drawn = clip[3] > 0 && std::fabs(clip[2]) <= clip[3];
                v.w = clip[3];
                v.x = (clip[0] / clip[3] + 1) * 0.5 * Size();
                v.y = (clip[1] / clip[3] + 1) * 0.5 * Size();
                Scatter(P, cam, light, fromSpace, v);
            }
        }
        qortest::RgbaImage expected = actual;
        int compared = 0, seam = 0, pole = 0;
        for (int i = 0; i < kRows; ++i) {
            for (int j = 0; j < A::kColumns; ++j) {
                const SkyVertex& v = at(i, j);
                const int px = int(std::floor(v.x)), py = int(std::floor(v.y));
                if (!v.drawn || px < 0 || py < 0 || px >= Size() || py >= Size())
                    continue;
                // The strip's two triangles of each quad round the vertex; column 99 is column 0.
                double rgb[3];
                bool found = false;
                for (int a = i - 1; a <= i && !found; ++a) {
                    for (int b = j - 1; b <= j && !found; ++b) {
                        const int bb = b < 0 ? A::kColumns - 2 : (b > A::kColumns - 2 ? 0 : b);
                        if (a < 0 || a >= A::kBands)
                            continue;
                        const SkyVertex &q00 = at(a, bb), &q10 = at(a + 1, bb), &q01 = at(a, bb + 1),
                                        &q11 = at(a + 1, bb + 1);
                        found = InterpolateSky(q00, q10, q01, false, fromSpace, px + 0.5, py + 0.5, rgb) ||
                                InterpolateSky(q10, q01, q11, true, fromSpace, px + 0.5, py + 0.5, rgb);
                    }
                }
                if (!found)
                    continue; // culled, or clipped at the near plane
                unsigned char* e = expected.At(px, Size() - 1 - py);
                for (int c = 0; c < 3; ++c)
                    e[c] = (unsigned char)std::lround(rgb[c] * 255);
                e[3] = 255;
                ++compared;
                seam += j == 0 || j == A::kColumns - 1;
                pole += i == 0;
            }
        }
        EXPECT_GT(compared, 100) << k.name;
        EXPECT_GE(seam, k.seamVertices) << k.name;
        EXPECT_GE(pole, k.poleVertices) << k.name;
        EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 3, std::string("Sky_") + k.name)) << k.name;
    }
}

} // namespace GLESAtmosphereRendererGL_test
} // namespace
