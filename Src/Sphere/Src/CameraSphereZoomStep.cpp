// The per-frame step of a camera view's zoom: the eased fraction of its clock, applied through
// the view's ZoomInstantaneous, until its time is up or a limit stops it.
#include <Sphere/SphereViewState.h>

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>

namespace {
namespace csz {

// The zoom ends beyond this distance outward (radii) and this close to the terrain (metres).
const double kFarthest = 8.0;
const double kFloorMeters = 25.0;

} // namespace csz
} // namespace

bool CSphereDataCameraSpecific::ZoomStep()
{
    double t = 0, f = 0;
    if (!AnimationFraction(false, t, f))
        return true;
    Camera& c = *m_pCamera;
    pz::Vec3<double> result;
    m_pView->ZoomInstantaneous(f, c.m_animStartTimeMs, c.m_animStartOrientation, c.m_animStartPosition,
                               c.m_animTargetPosition, c.m_zoomTravelled, c.m_zoomIn, c.m_zoomRotating,
                               c.m_zoomBySpeed, c.m_zoomFactor, c.m_zoomPickOffset, c.m_zoomScreenPoint, result);
    // An auto-centring that took over from a zoom out keeps its own record and goes on.
    if (c.GetFlightStatus() != ICameraView::eZoom)
        return true;
    c.m_animProgress = f;
    const double distance = result.x, altitude = result.y, terrain = result.z;
    if (t >= 1 || (distance > csz::kFarthest && !c.m_zoomIn) || !(altitude > terrain + csz::kFloorMeters)) {
        c.SetFlightStatus(ICameraView::eIdle);
        return false;
    }
    return true;
}
