// The scene view's coordinate transforms and surface queries, and its answers as the camera's
// collision checker. Screen positions are logical pixels; the camera view works in device pixels.
#include <Sphere/SceneView.h>

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/GestureHandler.h>
#include <Sphere/ISceneCore.h>
#include <Sphere/NCFrustumClip.h>

namespace {
namespace svt {

// The globe's radius 1 stands for this many metres.
constexpr double kEarthRadiusMeters = 6371000.0;
constexpr double kRadToDeg = 57.29577951308232;

} // namespace svt
} // namespace

// Returns longitude and latitude in degrees and altitude in metres, found by casting the pixel's
// ray into the scene. All three stay zero when there is no camera view or scene, or when the ray
// meets no object.
pz::Vec3<double> SceneView::TransformScreenCordinatesToLatLongAltCoordinates(pz::Vec2<int> const& screen)
{
    pz::Vec3<double> result(0.0, 0.0, 0.0);
    if (!m_CameraView || !m_pScene)
        return result;
    // Single precision, as the camera view's rays take their pixel.
    const pz::Vec2<float> pixel(float(double(float(screen.x)) * m_dPixelRatio),
                                float(double(float(screen.y)) * m_dPixelRatio));
    pz::Vec3<double> start, end, hit;
    m_CameraView->GetRay(pixel, start, end);
    IGraphicObject* object = nullptr;
    m_pScene->CalcIntersection(start, end, hit, object, m_CameraView.get());
    if (!object)
        return result;
    // Taken from the object's centre, so that the direction of r gives the longitude and latitude
    // and its length gives the height.
    const pz::Vec3<double> r = hit - object->GetCenter();
    const pz::Vec2<double> lonLat = CameraUtils::XYZUnitVecToLonLatDeg(r, false);
    result.x = lonLat.x;
    result.y = lonLat.y;
    // Scene units above the object's radius become metres: with radius 1 and a hit 1.001 from the
    // centre, 0.001 * 6371000 gives 6371 m. A hit below the radius gives a negative altitude.
    result.z = svt::kEarthRadiusMeters * (r.Length() - object->GetRadius());
    return result;
}

// The pair goes on unconverted to a call that takes degrees. z is ignored, because the surface of
// object 0 sets the point's height.
pz::Vec2<double> SceneView::TransformLongLatRadToScreenCoordinates(pz::Vec3<double> const& lonLatDeg)
{
    pz::Vec3<double> p(0.0, 0.0, 0.0);
    ProjectLongLatToObjectSurface(pz::Vec2<double>(lonLatDeg.x, lonLatDeg.y), p, 0);
    if (!m_CameraView)
        return pz::Vec2<double>(0.0, 0.0);
    const pz::Vec2<double> s = m_CameraView->TransformToScreen(p, nullptr);
    // Back from device to logical pixels: at a ratio of 2, device (300, 200) becomes (150, 100).
    return pz::Vec2<double>(s.x / m_dPixelRatio, s.y / m_dPixelRatio);
}

// Returns false and leaves out as it was when the id names no object.
bool SceneView::ProjectLongLatToObjectSurface(pz::Vec2<double> const& lonLatDeg, pz::Vec3<double>& out,
                                              unsigned int object)
{
    IGraphicObject* target = ObjectOf(object);
    if (!target)
        return false;
    target->ProjectLongLatOnObjectSurface(m_CameraView.get(), lonLatDeg, out, eElevationOnPointBilinear);
    return true;
}

// False also covers a missing object or camera view. The point tested is the one on the elevated
// surface, so terrain height counts.
bool SceneView::IsPointLongLatDegVisibileOnScreen(pz::Vec2<double> const& lonLatDeg, unsigned int object)
{
    IGraphicObject* target = ObjectOf(object);
    if (!target || !m_CameraView)
        return false;
    pz::Vec3<double> p(0.0, 0.0, 0.0);
    target->ProjectLongLatOnObjectSurface(m_CameraView.get(), lonLatDeg, p, eElevationOnPointBilinear);
    return m_CameraView->IsPointVisible(p);
}

// The result repeats the flag of the last pick. Once a gesture handler exists, out is written even
// if that flag is false, so check the result before using it.
bool SceneView::GetLatLongAtScreenLocation(pz::Vec2<float>& out) const
{
    if (!m_GestureHandler)
        return false;
    const pz::Vec2<double> lonLat = CameraUtils::XYZUnitVecToLonLatRad(m_GestureHandler->GetSelectedPoint());
    // Latitude first, as the name says; the longitude stays in [0, 360).
    out.x = float(lonLat.y * svt::kRadToDeg);
    out.y = float(lonLat.x * svt::kRadToDeg);
    return m_GestureHandler->m_lastPickHit;
}

// Metres covered by one device pixel of the view's height. A negative altitude asks for the
// camera's own height above the focused surface, which needs a camera; on false, out is untouched.
bool SceneView::GetCurrentPixeltoMetersConversion(float& out, float altitude) const
{
    if (!m_CameraView || !m_CameraView->GetFrustum())
        return false;
    if (altitude < 0.0f) {
        if (!m_Camera)
            return false;
        altitude = float(m_Camera->GetAltitudeMetersToFocusedSphereSurface());
    }
    // The frustum's upper and lower half-angle tangents: the view's height at unit distance.
    const double* tangents = m_CameraView->GetFrustum()->GetTangents();
    const double t = tangents[0] + tangents[1];
    // With tangents 0.5 and 0.5, an altitude of 1000 m and a view 800 pixels high, this gives 1000
    // / 800 = 1.25 m per pixel.
    out = float(t * altitude) / m_CameraView->GetViewSizes().y;
    return true;
}

// --- the camera's collision checker ---

int SceneView::GetCollisionOffset(const pz::Vec3<double>* position, const pz::Vec3<double>* axes)
{
    CSphere* globe = m_Camera ? m_Camera->GetSphere() : nullptr;
    return globe ? globe->GetCollisionOffset(m_CameraView.get(), position, axes) : 0;
}

// Unlike GetCollisionOffset, which asks the camera's own sphere, this picks the object by
// position. It dereferences the position to do so, hence the null check.
int SceneView::GetCollisionOffsetToNearestObject(const pz::Vec3<double>* position, const pz::Vec3<double>* axes)
{
    if (!position || !m_pScene)
        return 0;
    IGraphicObject* nearest = m_pScene->GetNearestSceneObject(*position);
    return nearest ? nearest->GetCollisionOffset(m_CameraView.get(), position, axes) : 0;
}

// The mode shrinks to a yes or no: whatever is not eElevationOnPointBilinear is passed on as
// false. Without object 0 the elevation is 0.
int SceneView::GetElevationOnPoint(const pz::Vec2<double>& lonLatDeg, eElevationOnPointMode mode, bool flag)
{
    IGraphicObject* globe = ObjectOf(0);
    return globe ? globe->GetAltitudeForCoordinates(m_CameraView.get(), lonLatDeg, mode == eElevationOnPointBilinear,
                                                    flag)
                 : 0;
}

bool SceneView::Has3dElevation()
{
    IGraphicObject* globe = ObjectOf(0);
    return globe && globe->HasElevation(m_CameraView.get());
}
