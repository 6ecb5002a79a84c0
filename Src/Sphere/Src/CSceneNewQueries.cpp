// The scene's spatial queries: the scene only chooses which object answers and in what order;
// the geometry is the objects' own (the globe's for the globe).
#include <Sphere/CSceneNew.h>

#include <Renderer/IRenderer.h>
#include <Renderer/PackedPolygon.h>
#include <Sphere/CSphere.h>

namespace {
namespace snq {

// Positions only, three floats a vertex.
using TPositions = renderer::PackedPolygon<3, float, false, 0, float, false, 0, unsigned char, true, 0, float, false>;

// The debug axes of another camera: x, y and z (0xAABBGGRR).
constexpr uint32 kAxisColours[3] = {0xff8080ff, 0xff40ff40, 0xffff4040};
// Pipeline flag 16 is off while the camera axes are drawn.
constexpr int kCameraAxesClearedFlag = 16;

void Put(float* out, const pz::Vec3<float>& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

} // namespace snq
} // namespace

bool CSceneNew::CalcIntersection(const pz::Vec3<double>& start, const pz::Vec3<double>& end, pz::Vec3<double>& hit,
                                 IGraphicObject*& object, C3DCameraView* view)
{
    object = nullptr;
    // The first object in list order that is hit wins, not the nearest hit: with the globe first,
    // nothing in front of or behind it is ever reported for a ray that meets it.
    for (auto& candidate : m_vObjects) {
        if (candidate->CalcIntersectionWithMesh(start, end, hit, view)) {
            object = candidate.get();
            return true;
        }
    }
    return false;
}

IGraphicObject* CSceneNew::GetNearestSceneObject(pz::Vec3<double> position)
{
    const int count = GetSceneObjectCount();
    IGraphicObject* nearest = nullptr;
    double best = 0.0;
    // Ids 0 to count - 1 only: objects numbered outside that range (those the API adds) never
    // become the camera's collision surface in place of the globe. Strictly smaller wins, so on
    // equal distances the smaller id stays.
    for (int id = 0; id < count; ++id) {
        IGraphicObject* object = GetSceneObject(id);
        if (!object)
            continue;
        const double distance = position.Distance(object->GetCenter());
        if (!nearest || distance < best) {
            nearest = object;
            best = distance;
        }
    }
    return nearest;
}

bool CSceneNew::ProjectLongLatToObjectSurface(C3DCameraView* view, const pz::Vec2<double>& lonLatDeg,
                                              pz::Vec3<double>& out, int objectId)
{
    IGraphicObject* object = GetSceneObject(objectId == -1 ? 0 : objectId);
    if (!object)
        return false;
    object->ProjectLongLatOnObjectSurface(view, lonLatDeg, out, eElevationOnPointBilinear);
    // The object does not say whether it could project; its callers read the position as it is.
    return true;
}

bool CSceneNew::GetDepthTest(Camera* camera, pz::Vec3<double>& point, int objectId)
{
    // Only a globe has the front-facing test; any other object answers false.
    CSphere* globe = dynamic_cast<CSphere*>(GetSceneObject(objectId == -1 ? 0 : objectId));
    return globe && globe->IsNormalFrontFacing(point, camera);
}

void CSceneNew::RenderCamerasPositions(renderer::IRenderer* renderer, Camera* current)
{
    if (!renderer)
        return;
    renderer->ResetFlag(snq::kCameraAxesClearedFlag);
    for (auto& entry : m_Cameras) {
        if (entry.second && entry.second.get() != current)
            RenderPositionOfObject(entry.second.get(), renderer);
    }
}

void CSceneNew::RenderPositionOfObject(Camera* camera, renderer::IRenderer* renderer)
{
    const pz::Vec3<float> p = camera->GetPositionVec3();
    pz::Vec3<float> axes[3];
    camera->GetOrientationQuatf().ToAxes(axes[0], axes[1], axes[2], false);
    float vertices[12];
    snq::Put(vertices, p);
    for (int i = 0; i < 3; ++i)
        snq::Put(vertices + 3 * (i + 1), p - axes[i]);
    for (int i = 0; i < 3; ++i) {
        const uint16 indices[2] = {0, uint16(i + 1)};
        renderer->SetColor(renderer::TColor(snq::kAxisColours[i]));
        renderer->DrawLines(snq::TPositions(4, vertices, 2, indices));
    }
}
