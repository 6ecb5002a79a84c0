// The API camera over an engine camera of a scene.
#include <Engine/ApiImpl/CameraImpl.h>

#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/MapSceneConfigurationImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Sphere/CCamera.h>
#include <Sphere/Cartographic.h>
#include <Sphere/Spherical.h>

#include <API/Coordinates.h>
#include <Sphere/IScene.h>
#include <Sphere/MainController.h>

#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>

#include <new>

// Wraps an engine camera for API callers: tuples and coordinates come in, are converted to engine
// vectors, quaternions and spherical offsets, and results go back as tuples or integer codes. A
// camera is either standalone, owning an engine camera of its own, or created in a scene through
// Produce and InitInstance, which record the controller, scene id and camera id that the
// destructor needs to delete it there. The Generate methods hand a computed pose back to the
// caller, while the matching Set methods pass the same inputs to the engine's setters. Every
// method that uses the engine camera first checks that there is one.
#define CAMERA_LOG(level) pz::LogHelper(pz::Log::level, __FILE__, __LINE__, "E")

namespace qorImpl {

namespace camera_api {
// Codes chosen by this wrapper itself; a failed engine camera creation is translated by
// SDK::GetQorFromSphereError instead.
constexpr int kNoResource = -14;
constexpr int kNotFound = -11;
constexpr int kRefused = -15;
constexpr int kNotWritten = -21;
// Stands for "no id", both for a scene that is not a CScene and for a camera the destructor has
// nothing to delete for.
constexpr unsigned int kNoId = 0xFFFFFFFFu;

// Read altitude, latitude, longitude; a scene-object reference is not carried over.
Cartographic PointOf(const qor::ICoordinates& c)
{
    Cartographic out;
    out.altitude = c.GetAltitude();
    out.latitude = c.GetLatitude();
    out.longitude = c.GetLongitude();
    return out;
}
// Component order is kept, so a tuple of angles reaches the engine as x, y, z in the order the
// caller gave.
pz::Vec3<double> Vec(const std::tuple<double, double, double>& t)
{
    return pz::Vec3<double>(std::get<0>(t), std::get<1>(t), std::get<2>(t));
}
// (heading, pitch, range) as the engine's (longitude, latitude, radius).
Spherical OffsetOf(const std::tuple<double, double, double>& t)
{
    // Values are renamed, not converted: (90, -30, 500) becomes longitude 90, latitude -30, radius
    // 500.
    Spherical out;
    out.longitude = std::get<0>(t);
    out.latitude = std::get<1>(t);
    out.radius = std::get<2>(t);
    return out;
}
// Runs generate over a fresh pose (orientation the identity) and writes it out.
template <class F>
int Generated(const pz::shared_ptr<::ICamera>& camera, qor::ICamera::TPosition& position,
              qor::ICamera::TOrientation& orientation, F generate)
{
    // Without an engine camera the answer is still 0 and both outputs keep whatever the caller had
    // in them.
    if (!camera)
        return 0;
    // These starting values are what the caller receives for anything generate leaves unwritten.
    pz::Vec3<double> p(0.0, 0.0, 0.0);
    pz::Quat<double> q(0.0, 0.0, 0.0, 1.0);
    generate(*camera, p, q);
    position = std::make_tuple(p.x, p.y, p.z);
    orientation = std::make_tuple(q.x, q.y, q.z, q.w);
    return 0;
}
} // namespace camera_api

// A standalone camera has no controller, so the destructor skips the scene deletion and just lets
// its engine camera go.
CCamera::CCamera() : m_sphereCamera(pz::make_shared<Camera>()) {}

const pz::Vec3<double>& CCamera::GetDefCameraPosition()
{
    // Copied once out of a temporary camera on the first call; the static copy is what keeps the
    // returned reference valid afterwards.
    static const pz::Vec3<double> position = Camera().GetPosition();
    return position;
}

// Creates the engine camera in the given scene. Each failure path leaves m_pMainController empty,
// which tells the destructor that no scene camera has to be deleted.
int CCamera::InitInstance(const qor::IScene& scene)
{
    m_pMainController = SDK::GetSphereRender(true).first;
    if (!m_pMainController)
        return camera_api::kNoResource;
    // A scene of another implementation fails this cast, gets no engine scene and ends in
    // kNotFound.
    const CScene* api = dynamic_cast<const CScene*>(&scene);
    m_nSceneId = api ? api->GetId() : camera_api::kNoId;
    const pz::shared_ptr<::IScene> engine = api ? m_pMainController->GetScene(m_nSceneId).first : pz::shared_ptr<::IScene>();
    if (!engine) {
        m_pMainController.reset();
        return camera_api::kNotFound;
    }
    ::IScene::TCameraResult made =
        engine->CreateCamera(pz::Vec3<double>(0.0, 0.0, 1.0), pz::Quat<float>(0.0f, 0.0f, 0.0f, 1.0f), u"DefaultCamName");
    if (made.first) {
        m_sphereCamera = made.first;
        // The back pointer lets the engine camera be traced to this wrapper; the destructor clears
        // it again.
        m_sphereCamera->SetCustomData(this);
        m_nCameraId = static_cast<unsigned int>(made.second);
    }
    // The second member has two meanings: 1 or more is the new camera's id, anything lower is an
    // engine error to translate. An answer of 7 gives code 0 and camera id 7.
    const int code = made.second >= 1 ? 0 : SDK::GetQorFromSphereError(made.second);
    if (code) {
        m_pMainController.reset();
        return code;
    }
    CAMERA_LOG(eInfo).LogA("<%s><%s> Create camera %u", "SDK", PZ_FUNC_NAME, m_nCameraId);
    return 0;
}

CCamera::TProduced CCamera::Produce(const qor::IScene& scene)
{
    // Starts with an empty engine camera rather than a standalone one, since InitInstance supplies
    // the scene's.
    CCamera* made = new CCamera(pz::shared_ptr<::ICamera>());
    if (!made)
        return {nullptr, camera_api::kNoResource};
    // From here the shared pointer owns the object, so a failing InitInstance destroys it on
    // return.
    std::shared_ptr<CCamera> camera(made);
    if (const int code = camera->InitInstance(scene))
        return {nullptr, code};
    // The object deliberately holds itself: this reference keeps it alive once the local pointer
    // goes, until Release takes it away. The caller gets a plain pointer and must end with
    // Release.
    camera->m_pSelf = camera;
    return {made, 0};
}

CCamera::~CCamera()
{
    // Cleared only while it still points here, so another wrapper's registration on the same
    // engine camera survives.
    if (m_sphereCamera && m_sphereCamera->GetCustomData() == this)
        m_sphereCamera->SetCustomData(nullptr);
    // The scene refuses to delete a camera someone else still holds.
    m_sphereCamera.reset();
    // The scene is looked up again by id because it may have gone before the camera; then there is
    // nothing left to delete.
    if (m_pMainController && m_nCameraId != camera_api::kNoId)
        if (const pz::shared_ptr<::IScene> scene = m_pMainController->GetScene(m_nSceneId).first)
            scene->DeleteCamera(m_nCameraId);
}

// Once the SDK is no longer valid this logs and returns, leaving the object undeleted.
void CCamera::Release()
{
    CAMERA_LOG(eInfo).LogA("<%s><%s> Camera %u deleted", "SDK", PZ_FUNC_NAME, m_nCameraId);
    if (!SDK::IsValid())
        return;
    // A produced camera goes with its last sharer (a deferred attach may still hold it).
    if (m_pSelf) {
        // Moving the reference into a local empties m_pSelf first; the object may then die as the
        // local goes out of scope, so no member may be touched after this.
        const std::shared_ptr<CCamera> self = std::move(m_pSelf);
        return;
    }
    // Reached by cameras that hold no reference to themselves, that is, those not made by Produce.
    delete this;
}

int CCamera::SetPosition(const std::tuple<double, double, double>& position)
{
    const pz::Vec3<double> p(std::get<0>(position), std::get<1>(position), std::get<2>(position));
    // A missing engine camera and a position the engine turns down give the same code.
    return m_sphereCamera && m_sphereCamera->SetPosition(p) ? 0 : camera_api::kRefused;
}

int CCamera::SetOrientation(const std::tuple<double, double, double, double>& orientation)
{
    // Components run x, y, z, w, the order GetOrientation returns, so its result can be passed
    // straight back in.
    const pz::Quat<double> q(std::get<0>(orientation), std::get<1>(orientation), std::get<2>(orientation),
                             std::get<3>(orientation));
    return m_sphereCamera && m_sphereCamera->SetOrientation(q) ? 0 : camera_api::kRefused;
}

std::tuple<double, double, double> CCamera::GetPosition() const
{
    if (!m_sphereCamera)
        return std::make_tuple(0.0, 0.0, 0.0);
    const pz::Vec3<double>& p = m_sphereCamera->GetPosition();
    return std::make_tuple(p.x, p.y, p.z);
}

std::tuple<double, double, double, double> CCamera::GetOrientation() const
{
    // The fallback is the identity rotation, not four zeros, so it is still a usable quaternion.
    if (!m_sphereCamera)
        return std::make_tuple(0.0, 0.0, 0.0, 1.0);
    const pz::Quat<double>& q = m_sphereCamera->GetOrientation();
    return std::make_tuple(q.x, q.y, q.z, q.w);
}

// Serialises the engine camera into a memory blob, then hands it over by the kind of buffer: a
// CDataBuffer attaches the blob, any other implementation is filled through SetData and must
// answer exactly 0.
int CCamera::SaveCameraState(qor::IDataBuffer& out) const
{
    pz::BinMem blob;
    if (!m_sphereCamera || !m_sphereCamera->SaveCameraStateToBuf(blob))
        return camera_api::kNotWritten;
    if (CDataBuffer* engine = dynamic_cast<CDataBuffer*>(&out)) {
        engine->AttachFrom(blob);
        return 0;
    }
    return out.SetData(blob.GetBuffer(), static_cast<int>(blob.GetSize())) == 0 ? 0 : camera_api::kNotWritten;
}

int CCamera::RestoreCameraState(const qor::IDataBuffer& in)
{
    // An empty buffer is refused before the engine sees it.
    if (!m_sphereCamera || in.GetSize() <= 0)
        return camera_api::kRefused;
    pz::BinMem blob;
    blob.Write(in.GetBytes(), static_cast<unsigned long>(in.GetSize()));
    // Writing leaves the position at the end of the blob; without the rewind the engine would
    // start reading past the state.
    blob.SeekStart();
    return m_sphereCamera->RestoreCameraStateFromBuf(blob) ? 0 : camera_api::kRefused;
}

int CCamera::GeneratePositionAndOrientation(const qor::ICoordinates& point, TPosition& position,
                                            TOrientation& orientation) const
{
    // Converted before the lambda, which may capture it by reference because Generated runs the
    // lambda before returning.
    const Cartographic c = camera_api::PointOf(point);
    return camera_api::Generated(m_sphereCamera, position, orientation, [&](::ICamera& camera, pz::Vec3<double>& p,
                                                                           pz::Quat<double>& q) {
        camera.GeneratePositionAndOrientation(c, p, q);
    });
}

int CCamera::GeneratePositionAndOrientation(const qor::ICoordinates& point, const TAngles& angles, TPosition& position,
                                            TOrientation& orientation) const
{
    const Cartographic c = camera_api::PointOf(point);
    return camera_api::Generated(m_sphereCamera, position, orientation, [&](::ICamera& camera, pz::Vec3<double>& p,
                                                                           pz::Quat<double>& q) {
        camera.GeneratePositionAndOrientation(c, camera_api::Vec(angles), p, q);
    });
}

// Answers 0 with or without an engine camera, unlike SetPosition, which reports a refusal.
int CCamera::SetCameraPosition(const qor::ICoordinates& point)
{
    if (m_sphereCamera)
        m_sphereCamera->SetCameraPosition(camera_api::PointOf(point));
    return 0;
}

int CCamera::SetCameraOrientation(const TAngles& angles)
{
    if (m_sphereCamera)
        m_sphereCamera->SetCameraOrientation(camera_api::Vec(angles));
    return 0;
}

int CCamera::GeneratePositionAndOrientationTargetCentered(const qor::ICoordinates& target, const TOffset& offset,
                                                          TPosition& position, TOrientation& orientation) const
{
    const Cartographic c = camera_api::PointOf(target);
    return camera_api::Generated(m_sphereCamera, position, orientation, [&](::ICamera& camera, pz::Vec3<double>& p,
                                                                           pz::Quat<double>& q) {
        camera.GeneratePositionAndOrientationTargetCentered(c, camera_api::OffsetOf(offset), p, q);
    });
}

// Setter counterpart of the Generate method above: same target and offset conversion, but the pose
// goes to the engine camera and nothing is handed back.
int CCamera::SetCameraTargetCentered(const qor::ICoordinates& target, const TOffset& offset)
{
    if (m_sphereCamera)
        m_sphereCamera->SetCameraTargetCentered(camera_api::PointOf(target), camera_api::OffsetOf(offset));
    return 0;
}

int CCamera::GeneratePositionAndOrientationRelativeToCenteredTarget(const qor::ICoordinates& target,
                                                                    const TAngles& targetAngles, const TOffset& offset,
                                                                    TPosition& position, TOrientation& orientation) const
{
    // The target's own angles pass through Vec and the offset through OffsetOf; swapping the two
    // would compile, as both may be the same tuple type, but would give range the wrong role.
    const Cartographic c = camera_api::PointOf(target);
    return camera_api::Generated(m_sphereCamera, position, orientation, [&](::ICamera& camera, pz::Vec3<double>& p,
                                                                           pz::Quat<double>& q) {
        camera.GeneratePositionAndOrientationRelativeToCenteredTarget(c, camera_api::Vec(targetAngles),
                                                                      camera_api::OffsetOf(offset), p, q);
    });
}

int CCamera::SetCameraRelativeToCenteredTarget(const qor::ICoordinates& target, const TAngles& targetAngles,
                                               const TOffset& offset)
{
    if (m_sphereCamera)
        m_sphereCamera->SetCameraRelativeToCenteredTarget(camera_api::PointOf(target), camera_api::Vec(targetAngles),
                                                          camera_api::OffsetOf(offset));
    return 0;
}

// Adds cameraAngles to the inputs of the centered variant, as a separate set from targetAngles;
// the argument order must match the engine's.
int CCamera::GeneratePositionAndOrientationRelativeToTarget(const qor::ICoordinates& target, const TAngles& targetAngles,
                                                            const TOffset& offset, const TAngles& cameraAngles,
                                                            TPosition& position, TOrientation& orientation) const
{
    const Cartographic c = camera_api::PointOf(target);
    return camera_api::Generated(m_sphereCamera, position, orientation, [&](::ICamera& camera, pz::Vec3<double>& p,
                                                                           pz::Quat<double>& q) {
        camera.GeneratePositionAndOrientationRelativeToTarget(c, camera_api::Vec(targetAngles), camera_api::OffsetOf(offset),
                                                              camera_api::Vec(cameraAngles), p, q);
    });
}

int CCamera::SetCameraRelativeToTarget(const qor::ICoordinates& target, const TAngles& targetAngles, const TOffset& offset,
                                       const TAngles& cameraAngles)
{
    if (m_sphereCamera)
        m_sphereCamera->SetCameraRelativeToTarget(camera_api::PointOf(target), camera_api::Vec(targetAngles),
                                                  camera_api::OffsetOf(offset), camera_api::Vec(cameraAngles));
    return 0;
}

} // namespace qorImpl
