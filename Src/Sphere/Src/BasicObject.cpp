/*
 * Places a mesh object on the globe and works out where its box falls on the screen. The rotation
 * is kept twice: as the caller's local one and, multiplied by a frame derived from the position,
 * as the world one. Screen queries run from the mesh's minimum and maximum through the scaled and
 * rotated box corners and the view's projection to integer rectangles. Changes of colour are
 * reported to the scene's notifier, which is null while the object is in no scene.
 */
#include <Sphere/BasicObject.h>

#include <Sphere/C3DCameraView.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/IView.h>

#include <Sphere/CCamera.h>
#include <Sphere/ISceneUpdateNotifier.h>
#include <Sphere/ObjLoaderFromFileToGPU.h>
#include <Sphere/ShaderContainer.h>
#include <Sphere/TextureContainer.h>

#include <Renderer/IRenderer.h>
#include <Renderer/IShaderManager.h>
#include <Renderer/IShaderProgram.h>

#include <Platform/Math/SaturatingCast.h>

#include <climits>
#include <cmath>

namespace basic_object_detail {

const double kObjectPi = 3.14159265358979323846;
const pz::Vec3<double> kObjectAxisX(1.0, 0.0, 0.0);
const pz::Vec3<double> kObjectAxisZ(0.0, 0.0, 1.0);
// The heading turns about the frame's down axis, so that it runs clockwise seen from above.
const pz::Vec3<double> kObjectHeadingAxis(0.0, -1.0, 0.0);

pz::Quat<double> ObjectAxisAngle(double angle, const pz::Vec3<double>& axis)
{
    pz::Quat<double> q;
    q.FromAxisAngle(angle, axis);
    return q;
}

// Truncated toward zero, saturated at the int range: a corner near the camera's plane projects
// arbitrarily far (or to an infinity), and converting such a double to int is undefined.
int ScreenInt(double v)
{
    // NaN is the one value unequal to itself; it has to be caught first, as it would pass both
    // range tests below and reach the cast.
    if (v != v)
        return 0;
    if (v >= 2147483647.0)
        return INT_MAX;
    if (v <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(v);
}

} // namespace basic_object_detail

using namespace basic_object_detail;

BasicObject::BasicObject(unsigned long id) : IGraphicObject(long(id))
{
    // The same state as SetScale(1.0), which also stores its argument times kScaleUnit.
    SceneNode::SetScale(kScaleUnit);
}

void BasicObject::SetColor(const pz::Vec4<double>& color)
{
    if (color == m_vColor)
        return;
    SceneNode::SetColor(color);
    // Not in a scene yet: the scene reads the colour when it takes the object.
    if (m_pSceneNotifier)
        m_pSceneNotifier->NotifyObjectHasChanged(this);
}

// The frame depends on m_vPosition alone, so a world orientation built from it goes stale when the
// object moves; Render rebuilds it when eFlagReapplyOrientation is set.
pz::Quat<double> BasicObject::LocalEarthFrame() const
{
    const pz::Vec2<double> lonLat = CameraUtils::XYZUnitVecToLonLatRad(m_vPosition);
    const pz::Vec3<double> zxz = CameraUtils::GetEarthpointingZXZRotationForLonLatRad(lonLat);
    return pz::Quat<double>() * ObjectAxisAngle(zxz.x, kObjectAxisZ) * ObjectAxisAngle(zxz.y + kObjectPi / 2.0, kObjectAxisX) *
           ObjectAxisAngle(zxz.z, kObjectAxisZ);
}

bool BasicObject::SetOrientation(const pz::Quat<double>& q)
{
    SceneNode::SetOrientation(LocalEarthFrame() * q);
    m_nFlags &= static_cast<unsigned char>(~eFlagReapplyOrientation);
    // The local rotation is kept because the world one cannot be carried over to another position;
    // Render passes it in here again after a placement by longitude and latitude.
    m_qLocalOrientation = q;
    return true;
}

pz::Quat<double> BasicObject::GetOrientation(const double& headingDeg)
{
    // Degrees become radians: 90 gives pi / 2. Nothing is stored; the result already contains the
    // earth frame, whereas SetOrientation expects a rotation without it.
    return LocalEarthFrame() * ObjectAxisAngle(headingDeg * kObjectPi / 180.0, kObjectHeadingAxis);
}

void BasicObject::SetScale(double s)
{
    SceneNode::SetScale(s * kScaleUnit);
    // The views are told directly, not through the scene notifier; entries with a null view or no
    // parent view are passed over.
    for (const auto& entry : m_renderersByView) {
        IView* parent = entry.first ? entry.first->GetParentView() : nullptr;
        if (parent)
            parent->SetForceUpdateFlag();
    }
}

// Guards the divisions by the diagonal in GetBBoxCorners and Render. A box of 3 x 4 x 12 gives 13;
// zero, infinite and NaN lengths are refused.
bool BasicObject::BoxDiagonal(const pz::Vec3<double>& min, const pz::Vec3<double>& max, double& diagonal) const
{
    diagonal = (max - min).Length();
    return std::isfinite(diagonal) && diagonal > 0.0;
}

// Callers make sure beforehand that the mesh source and the scale function are set. The function's
// result is multiplied by the shorter footprint side over the longer: dx = 2 and dz = 4 halve it.
double BasicObject::AutoScale(const ICamera* camera, C3DCameraView* view, const pz::Vec3<double>& p) const
{
    const pz::Vec3<double>& min = m_pMeshSource->GetMinVertexValue();
    const pz::Vec3<double>& max = m_pMeshSource->GetMaxVertexValue();
    const double s = m_AutoScaleFunction(camera, view ? view->GetParentView() : nullptr, p);
    const double dx = max.x - min.x;
    const double dz = max.z - min.z;
    // An upright model without footprint (dx = dz = 0) takes the aspect of equal sides, 1,
    // instead of 0 / 0.
    if (dx == 0.0 && dz == 0.0)
        return s;
    return s * (dz > dx ? dx / dz : dz / dx);
}

bool BasicObject::GetBBoxCorners(pz::Vec3<double>* top, pz::Vec3<double>* bottom, C3DCameraView* view) const
{
    pz::Vec3<double> min, max;
    if (!GetBBox(min, max))
        return false;
    // A box without extent would scale by 1 / 0 and put infinite corners on the screen.
    double d = 0.0;
    if (!BoxDiagonal(min, max, d))
        return false;
    double f = 1.0;
    if (m_AutoScaleFunction.obj_ref()) {
        const ICamera* camera = view ? view->GetCamera() : nullptr;
        IView* parent = view ? view->GetParentView() : nullptr;
        pz::shared_ptr<ICamera> byId;
        if (m_pSceneNotifier && parent) {
            // The scene's camera for the parent view's id takes precedence over the view's own;
            // byId keeps it alive during the call.
            byId = m_pSceneNotifier->GetCameraById(static_cast<unsigned int>(parent->GetCameraID()));
            if (byId)
                camera = byId.get();
        }
        f = AutoScale(camera, view, m_vPosition);
    }
    pz::Mat4<double> r = pz::Mat4<double>::Ident();
    // Dividing by the diagonal makes the box diagonal exactly f long, whatever units the model
    // uses.
    r.ApplyScaling(pz::Vec4<double>(f / d, f / d, f / d, 1.0), false);
    r.ApplyRotation(m_qOrientation, true);
    // Corners are row vectors: corner x R.
    pz::Mat4<double> rt;
    r.Transpose(rt);
    const double zs[2] = {max.z, min.z};
    pz::Vec3<double>* out[2] = {top, bottom};
    // The first face is the one at max.z, the second at min.z. Either output may be null, and on a
    // false return neither has been written.
    for (int face = 0; face < 2; ++face) {
        if (!out[face])
            continue;
        const pz::Vec3<double> corners[4] = {{min.x, max.y, zs[face]}, {max.x, max.y, zs[face]},
                                             {min.x, min.y, zs[face]}, {max.x, min.y, zs[face]}};
        for (int i = 0; i < 4; ++i)
            out[face][i] = m_vPosition + rt * corners[i];
    }
    return true;
}

void BasicObject::BBoxCorners(pz::Vec3<double>* corners, C3DCameraView* view) const
{
    // GetBBoxCorners leaves the array untouched when it fails, so these zeros are what the callers
    // then project.
    for (int i = 0; i < 8; ++i)
        corners[i] = pz::Vec3<double>(0.0, 0.0, 0.0);
    GetBBoxCorners(corners, corners + 4, view);
}

bool BasicObject::GetScreenRect(pz::Envelope<int>& rect, C3DCameraView* view) const
{
    // Starts inverted, so that the first finite corner replaces the bounds. Without a view it
    // stays like this and the result is still true.
    rect.Set(INT_MAX, INT_MAX, INT_MIN, INT_MIN, false);
    if (!view)
        return true;
    pz::Vec3<double> corners[8];
    BBoxCorners(corners, view);
    for (const pz::Vec3<double>& corner : corners) {
        const pz::Vec2<double> s = view->TransformToScreen(corner, nullptr);
        // A NaN compares false and leaves the bounds alone.
        if (s.x < double(rect.left))
            rect.left = ScreenInt(s.x);
        if (s.x > double(rect.right))
            rect.right = ScreenInt(s.x);
        if (s.y < double(rect.top))
            rect.top = ScreenInt(s.y);
        if (s.y > double(rect.bottom))
            rect.bottom = ScreenInt(s.y);
    }
    return true;
}

bool BasicObject::IsSelected(pz::Envelope<int> area, C3DCameraView* view) const
{
    if (!view)
        return false;
    pz::Vec3<double> corners[8];
    BBoxCorners(corners, view);
    pz::Vec2<int> points[8];
    for (int i = 0; i < 8; ++i) {
        bool valid = false;
        const pz::Vec2<double> s = view->TransformToScreen(corners[i], &valid);
        // One corner without a valid projection is enough to make the object unselectable, since
        // the box around the others would be misleading.
        if (!valid)
            return false;
        points[i] = pz::Vec2<int>(ScreenInt(s.x), ScreenInt(s.y));
    }
    pz::Envelope<int> box;
    box.Compute(points, 8);
    // Edges that merely touch count as a hit: box.right = 10 with area.left = 10 is selected.
    return !(box.right < area.left || area.right < box.left || box.bottom < area.top || area.bottom < box.top);
}

void CCallbackVisibilePoint::SetPosition(double longitude, double latitude)
{
    m_Point = pz::Vec2<int>(pz::SaturateToInt32(std::round(longitude * kUnitsPerDegree)),
                            pz::SaturateToInt32(std::round(latitude * kUnitsPerDegree)));
    // Runs after m_Point is set, so the callback sees the new position, and also when the position
    // is unchanged.
    if (m_Callback.obj_ref())
        m_Callback();
}
