#pragma once
// What the GL tests of model nodes share: the tilted camera that looks down at the point (1, 0, 0)
// of the globe, one frame of a node drawn as a scene draws it, and the matrix arithmetic of their
// software references.
#include <Sphere/BasicObject.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <Renderer/IRenderer.h>

#include <array>

namespace qortest {
namespace model_gl {

// Element (r, c) of a matrix stored in OpenGL's column order.
inline double At(const pz::Mat4<double>& m, int r, int c) { return m.m[4 * c + r]; }
inline std::array<double, 4> Times(const pz::Mat4<double>& m, const std::array<double, 4>& v)
{
    std::array<double, 4> out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r] += At(m, r, c) * v[c];
    return out;
}

// 0.6 radii above longitude -8, latitude -6, turned to look down at (1, 0, 0) tilted, so that a
// model there shows its top and two sides.
inline bool PlaceTiltedCamera(Camera& camera)
{
    pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(-8.0, -6.0));
    p.SetLength(1.6);
    return camera.SetPosition(p, false) && camera.SetYawPitchRoll(20.0, 25.0, 0, false);
}

// node drawn in view through camera over the background: cleared, depth tested, the view's
// projection on the stack.
inline void DrawNode(renderer::IRenderer& renderer, C3DCameraView& view, BasicObject& node, Camera& camera,
                     const renderer::TColor& background)
{
    using R = renderer::IRenderer;
    renderer.SetClearColor(background);
    renderer.SetDepthClearValue(1.0f);
    renderer.ClearBuffers();
    renderer.SetFlag(R::EFlg_DepthTest);
    renderer.LoadMatrix(R::EMatrix_Projection, view.GetPerspective());
    renderer.LoadMatrix(R::EMatrix_Model, pz::Mat4<float>::Ident());
    renderer.LoadMatrix(R::EMatrix_View, pz::Mat4<float>::Ident());
    node.InitGraphics(&renderer, nullptr, &view);
    node.Render(&renderer, &view, &camera);
}

} // namespace model_gl
} // namespace qortest
