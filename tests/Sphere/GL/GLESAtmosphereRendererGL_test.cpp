// The atmosphere's four programs under real GL: they compile and link in both contexts, and the
// fog of a tile quad grows with depth over altitude.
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
    double red[2] = {0, 0};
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
        const unsigned char* px = image.At(Size() / 2, Size() / 2);
        const double fog = std::fmin(0.6 * 400000.0 / altitude, 1.0);
        const double want[3] = {0.64705 * fog * 255, 0.823529 * fog * 255, 1.0 * fog * 255};
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(want[c], px[c], 3.0) << "altitude " << altitudes[k] << " channel " << c;
        red[k] = px[2];
    }
    EXPECT_NEAR(2 * red[0], red[1], 3.0);
    Renderer().DeleteTexture(texture);
}

} // namespace GLESAtmosphereRendererGL_test
} // namespace
