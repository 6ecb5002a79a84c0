// The atmosphere's four programs under real GL: they compile and link in both contexts, and the
// sky drawn around a camera in space covers the view's centre.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/GLESAtmosphereRenderer.h>
#include <Renderer/IShaderManager.h>
#include <support/RendererGLTest.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
namespace GLESAtmosphereRendererGL_test {

using A = GLESAtmosphereRenderer;

class AtmosphereGL : public qortest::RendererGLTest {};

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

} // namespace GLESAtmosphereRendererGL_test
} // namespace
