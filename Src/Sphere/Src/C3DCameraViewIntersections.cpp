// The camera view's questions to the scene: what lies under the focus point, the screen centre
// and the horizon, how far the camera is from what it looks at, how high it stands above the
// terrain, and how far it is from the nearest object. What a ray hits is the scene core's
// answer (globe, terrain and objects); terrain heights and collision distances come from the
// camera's collision checker.
#include <Sphere/C3DCameraView.h>

#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/Cartographic.h>
#include <Sphere/IGraphicObject.h>
#include <Sphere/ISceneCore.h>

namespace {
namespace cvi {

const double kRadToDeg = 57.29577951308232;
// The camera keeps this far above the terrain the orbit drive probes.
const double kMinimumAltitudeMeters = 25.0;
// Closer than this, two points give no direction.
const double kSamePointMeters = 1.0;
// The horizon scan's row step and the terrain probe's: its start above the bottom edge, its step
// up past ground at or below sea level, and its number of rays.
const float kHorizonRowStep = 8.0f;
const float kProbeBottomMargin = 2.0f;
const float kProbeRowStep = 4.0f;
const int kProbeAttempts = 8;

} // namespace cvi
} // namespace

void C3DCameraView::InitIntersection(ISceneCore* sceneCore)
{
    m_sceneCore = sceneCore;
    m_intersectionReady = true;
}

bool C3DCameraView::IntersectRay(const pz::Vec2<float>& pixel, pz::Vec3<double>& hit) const
{
    if (!m_sceneCore)
        return false;
    pz::Vec3<double> nearPoint, farPoint;
    GetRay(pixel, nearPoint, farPoint);
    IGraphicObject* object = nullptr;
    return m_sceneCore->CalcIntersection(nearPoint, farPoint, hit, object, const_cast<C3DCameraView*>(this));
}

bool C3DCameraView::GetFocusIntersection(pz::Vec3<double>& hit, pz::Vec2<float>& pixel) const
{
    if (!m_intersectionReady)
        return false;
    const pz::Vec2<double> focus = m_is2DScreenPosSet ? m_2DScreenPos : pz::Vec2<double>(0.5, 0.5);
    const pz::Vec2<float> p(float(m_viewSizes.x * focus.x), float(m_viewSizes.y * focus.y));
    if (!IntersectRay(p, hit))
        return false;
    pixel = p;
    return true;
}

bool C3DCameraView::GetCenterIntersection(pz::Vec3<double>& hit, pz::Vec2<float>& pixel) const
{
    const pz::Vec2<float> p(float(m_viewSizes.x * 0.5), float(m_viewSizes.y * 0.5));
    if (!IntersectRay(p, hit))
        return false;
    pixel = p;
    return true;
}

bool C3DCameraView::ScanCenterHorizonRow(float& x, float& y, pz::Vec3<double>& hit) const
{
    if (!m_intersectionReady)
        return false;
    const float h = float(m_viewSizes.y);
    x = float(m_viewSizes.x * 0.5);
    // From the middle row down: the focus of a camera looking at the globe is at or below it.
    for (y = float(m_viewSizes.y * 0.5); y < h; y += cvi::kHorizonRowStep) {
        if (IntersectRay(pz::Vec2<float>(x, y), hit))
            return true;
    }
    return false;
}

bool C3DCameraView::GetCenterHorizonIntersection(pz::Vec3<double>& hit, pz::Vec2<float>& pixel, int& height) const
{
    float x = 0, y = 0;
    pz::Vec3<double> found;
    if (!ScanCenterHorizonRow(x, y, found))
        return false;
    hit = found;
    pixel = pz::Vec2<float>(x, y);
    height = m_viewSizes.y;
    return true;
}

bool C3DCameraView::GetCenterHorizonIntersection(pz::Vec3<double>& hit)
{
    pz::Vec3<double> first;
    pz::Vec2<float> pixel;
    int height = 0;
    if (!GetCenterHorizonIntersection(first, pixel, height))
        return false;
    const float h = float(height);
    return IntersectRay(pz::Vec2<float>(pixel.x, h - (h - pixel.y)), hit);
}

bool C3DCameraView::GetCenterHalfHorizonIntersection(pz::Vec3<double>& hit, bool half) const
{
    float x = 0, y = 0;
    pz::Vec3<double> found;
    if (!ScanCenterHorizonRow(x, y, found))
        return false;
    const float h = float(m_viewSizes.y);
    const float row = half ? h - (h - y) * 0.5f : h - (h - y);
    return IntersectRay(pz::Vec2<float>(x, row), hit);
}

bool C3DCameraView::GetViewedPosition(pz::Vec3<double>& position) const
{
    pz::Vec2<float> pixel;
    if (m_intersectionReady && GetFocusIntersection(position, pixel))
        return true;
    if (GetCenterIntersection(position, pixel))
        return true;
    position = m_camera->GetPosition();
    // Normalize leaves a zero vector as it is.
    position.Normalize();
    return false;
}

pz::Vec3<double> C3DCameraView::GetViewedPosition() const
{
    pz::Vec3<double> position;
    GetViewedPosition(position);
    return position;
}

bool C3DCameraView::GetViewedPitchDeg(double& pitch) const
{
    pz::Vec3<double> hit;
    pz::Vec2<float> pixel;
    if (m_intersectionReady && GetFocusIntersection(hit, pixel)) {
        // The clamped angle: straight down, rounding may lift the dot product past 1.
        pitch = CameraUtils::getAngleRadBetweenVectors(m_camera->GetPosition() - hit,
                                                       m_camera->GetLocalZenithVector(hit)) *
                cvi::kRadToDeg;
        return true;
    }
    pitch = GetPitchDeg();
    return false;
}

double C3DCameraView::GetViewedPitchDeg() const
{
    double pitch = 0;
    GetViewedPitchDeg(pitch);
    return pitch;
}

double C3DCameraView::GetDirectionTargetRelative(pz::Vec3<double> from, pz::Vec3<double> to) const
{
    from.Normalize();
    to.Normalize();
    if (CameraUtils::sphereRadiiToMeters((to - from).Length()) < cvi::kSamePointMeters) {
        const double h = GetHeadingDeg(false);
        return h < 0 ? h + 180 : h - 180;
    }
    return m_camera->GetHeadingToLonLatDeg(CameraUtils::XYZUnitVecToLonLatDeg(from, false),
                                           CameraUtils::XYZUnitVecToLonLatDeg(to, false));
}

bool C3DCameraView::GetMetersToIntersectedSurface(pz::Vec2<float> pixel, pz::Vec3<double>& hit, double& meters) const
{
    if (!m_intersectionReady)
        return false;
    pz::Vec3<double> p;
    if (!IntersectRay(pixel, p))
        return false;
    hit = p;
    meters = CameraUtils::sphereRadiiToMeters((p - m_camera->GetPosition()).Length());
    return true;
}

bool C3DCameraView::GetMetersToIntersectedSurface(pz::Vec2<float> pixel, double& meters) const
{
    pz::Vec3<double> hit;
    return GetMetersToIntersectedSurface(pixel, hit, meters);
}

bool C3DCameraView::GetMetersToIntersectedSurface(int columns, int rows, double& meters) const
{
    if (!m_intersectionReady || columns <= 0 || rows <= 0 || rows == 1)
        return false;
    const double w = m_viewSizes.x, h = m_viewSizes.y;
    double smallest = -1;
    // The top row is left out: near the horizon it looks past the surface into the distance.
    for (int r = 1; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const pz::Vec2<float> pixel(float((c + 0.5) * w / columns), float((r + 0.5) * h / rows));
            double d = 0;
            if (GetMetersToIntersectedSurface(pixel, d) && (smallest == -1 || d < smallest))
                smallest = d;
        }
    }
    if (!(smallest > 0))
        return false;
    meters = smallest;
    return true;
}

bool C3DCameraView::GetMetersToIntersect(pz::Vec2<float> fraction, pz::Vec3<double>& hit, double& meters) const
{
    if (!m_intersectionReady)
        return false;
    const pz::Vec2<float> pixel(float(int(m_viewSizes.x * fraction.x)), float(int(m_viewSizes.y * fraction.y)));
    return GetMetersToIntersectedSurface(pixel, hit, meters);
}

bool C3DCameraView::GetMetersToIntersect(double& meters) const
{
    pz::Vec3<double> hit;
    return GetMetersToIntersect(pz::Vec2<float>(0.5f, 0.5f), hit, meters);
}

double C3DCameraView::GetMetersToIntersect() const
{
    if (!m_intersectionReady)
        return -1;
    double meters = 0;
    pz::Vec3<double> hit;
    if (m_is2DScreenPosSet &&
        GetMetersToIntersect(pz::Vec2<float>(float(m_2DScreenPos.x), float(m_2DScreenPos.y)), hit, meters))
        return meters;
    return GetMetersToIntersect(meters) ? meters : -1;
}

bool C3DCameraView::GetZoomDirection(pz::Vec2<int> pixel, pz::Vec3<double>& farPoint)
{
    if (!m_intersectionReady || !m_sceneCore)
        return false;
    pz::Vec3<double> nearPoint;
    GetRay(pz::Vec2<float>(float(pixel.x), float(pixel.y)), nearPoint, farPoint);
    m_camera->m_zoomScreenPoint = pixel;
    return true;
}

pz::Vec3<double> C3DCameraView::GetNearestObj(double& radius) const
{
    radius = 1;
    IGraphicObject* object =
        m_intersectionReady && m_sceneCore ? m_sceneCore->GetNearestSceneObject(m_camera->GetPosition()) : nullptr;
    if (!object)
        return pz::Vec3<double>(0, 0, 0);
    const pz::Vec3<double> centre = object->GetCenter();
    const double r = object->GetRadius();
    if (CameraUtils::isNaN(centre))
        return pz::Vec3<double>(0, 0, 0);
    if (!(r >= 0))
        return centre;
    radius = r;
    return centre;
}

double C3DCameraView::GetAltitudeMetersToSphereSurface() const
{
    return m_camera->GetAltitudeMetersToFocusedSphereSurface();
}

// The elevated altitude the globe copied into the view's state; 0 without a globe or a state,
// which the projection reads as the camera's altitude above the sphere.
double C3DCameraView::GetElevatedAltitude() const
{
    CSphere* sphere = m_camera ? m_camera->GetSphere() : nullptr;
    CSphereDataCameraSpecific* state =
        sphere ? sphere->GetSphereDataCameraSpecific(const_cast<C3DCameraView*>(this)) : nullptr;
    return state ? double(state->GetElevatedAltitude()) : 0.0;
}

double C3DCameraView::GetTopographyAltitudeMeters(const Cartographic& place)
{
    bool topography = false;
    return m_camera->GetTopographyAltitudeMetersAboveSphereSurfaceSeaLevelAtLonLatDeg(
        pz::Vec2<double>(place.longitude, place.latitude), topography, true, false);
}

void C3DCameraView::SetCameraPositionAboveTopography(const Cartographic& place)
{
    Cartographic above = place;
    above.altitude = place.altitude + GetTopographyAltitudeMeters(place);
    m_camera->SetCameraPosition(above);
}

bool C3DCameraView::getElevationOnPointMetersAndSetCameraAltitudeAboveTopo(bool& topography, double& meters,
                                                                            int& reserved, pz::Vec2<double>& lonLat,
                                                                            bool& adjusted, bool flag)
{
    topography = false;
    reserved = 0;
    adjusted = false;
    lonLat = m_camera->GetLonLatDeg(true);
    meters = m_camera->GetAltitudeMetersToFocusedSphereSurface();
    const float x = m_intersectionReady ? float(m_viewSizes.x * 0.5) : 0.0f;
    float y = float(m_viewSizes.y) - cvi::kProbeBottomMargin;
    for (int attempt = 0; attempt < cvi::kProbeAttempts; ++attempt) {
        pz::Vec3<double> p;
        if (!IntersectRay(pz::Vec2<float>(x, y), p))
            continue;
        const double t = m_camera->GetTopographyAltitudeMetersAboveSphereSurfaceSeaLevelAtLonLatDeg(
            CameraUtils::XYZUnitVecToLonLatDeg(p, false), topography, !flag, false);
        if (meters - t < cvi::kMinimumAltitudeMeters) {
            adjusted = true;
            double radius = 1;
            const pz::Vec3<double> centre = m_camera->GetFocusedObj(radius);
            pz::Vec3<double> up = m_camera->GetPosition() - centre;
            up.SetLength(1 + CameraUtils::metersToSphereRadii(cvi::kMinimumAltitudeMeters + t));
            m_camera->SetPosition(centre + up, true);
        }
        if (t > 0) {
            meters -= t;
            break;
        }
        // Sea or a hollow: look a little further away.
        y -= cvi::kProbeRowStep;
        adjusted = true;
    }
    return true;
}

double C3DCameraView::GetMinimumAltitudeMeters()
{
    return cvi::kMinimumAltitudeMeters;
}

double C3DCameraView::GetMaximumDistanceFromOriginAllowed()
{
    return Camera::m_maximumDistanceFromOriginAllowed;
}

double C3DCameraView::GetMaximumDistanceFromOriginAllowedMeters()
{
    return Camera::m_maximumDistanceFromOriginAllowed * Camera::m_volumetricMeanRadiusEarthM;
}

bool C3DCameraView::isTopographyAvailable() const
{
    return m_camera->GetCollisionCheck() != nullptr;
}

bool C3DCameraView::is3Dtopomap() const
{
    ICollisionCheck* check = m_camera->GetCollisionCheck();
    return check && check->Has3dElevation();
}

double C3DCameraView::GetCollisionMetersToNearestObjectFromSpecifiedPosition(const pz::Vec3<double>& position,
                                                                             const pz::Quat<double>& orientation) const
{
    ICollisionCheck* check = m_camera ? m_camera->GetCollisionCheck() : nullptr;
    if (!check)
        return 0;
    const pz::Vec3<double> axes[3] = {CameraUtils::GetRightVector(orientation), CameraUtils::GetUpVector(orientation),
                                      CameraUtils::GetForwardVector(orientation)};
    const int v = check->GetCollisionOffsetToNearestObject(&position, axes);
    // 1/32 m to the nearest metre, halves upwards, with the 32-bit wrap of v + 16 kept but without
    // its overflow: 2147483647 is "no collision" (kNoCollision), and the offset is positive when the
    // pose lies below a surface and negative when it is clear of it, so that value must come out as
    // far clear (-67108864, the same as INT32_MIN), not deep inside.
    int64 w = int64(v) + 16;
    if (w > INT32_MAX)
        w -= int64(1) << 32;
    return double(w >> 5);
}

double C3DCameraView::GetCollisionMetersToNearestObjectFromCameraPosition() const
{
    if (!m_camera)
        return 0;
    return GetCollisionMetersToNearestObjectFromSpecifiedPosition(m_camera->GetPosition(), m_camera->GetOrientation());
}
