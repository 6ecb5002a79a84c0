#pragma once
// The screen of the label kinds' tests: a 1280 x 720 viewport renderer with the label atlas, and
// a camera half a radius above a point of the globe looking straight down on it (the point then
// projects to the view's centre).
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <support/LabelAtlasDoubles.h>

namespace qortest {

class ViewportRenderer : public AtlasRenderer {
public:
    void GetViewport(int32& x, int32& y, int32& w, int32& h) const override { x = 0, y = 0, w = 1280, h = 720; }
    void GetViewport(pz::Envelope<int32>& rect) const override { rect = pz::Envelope<int32>(0, 0, 1280, 720, false); }
};

// False when the camera or the view refuses the pose.
inline bool LookDownAt(Camera& camera, C3DCameraView& view, pz::Vec3<double> point)
{
    point.SetLength(1.5);
    return camera.SetPosition(point, false) && camera.SetYawPitchRoll(0, 0, 0, false) && view.ComputeCamera();
}

} // namespace qortest
