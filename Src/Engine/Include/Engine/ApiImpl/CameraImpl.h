#pragma once
// The API camera: the owner of one engine camera, made in the engine scene behind an API scene,
// or standing alone for a map view that needs a camera of its own. The engine camera leads back to
// it through its custom data.
#include <API/Camera.h>
#include <API/MapScene.h>

#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/STL/shared_ptr.h>

#include <memory>
#include <utility>

class ICamera;
class MainController;

namespace qorImpl {

// Shareable, so that work queued for the render thread can keep the camera alive.
class CCamera : public qor::ICamera, public std::enable_shared_from_this<CCamera>, public pzAlloc {
public:
    using TProduced = std::pair<CCamera*, int>;
    // A new camera of scene's engine scene at the default position with the identity orientation:
    // the camera and 0; null and -14 without a rendering core, -11 for a scene the core does not
    // have, or the core's error. The camera shares itself until its Release, so that a map view's
    // deferred attach can keep it alive.
    static TProduced Produce(const qor::IScene& scene);

    // Over a new engine camera of no scene, standing at the default position.
    CCamera();
    explicit CCamera(pz::shared_ptr<::ICamera> sphereCamera) : m_sphereCamera(std::move(sphereCamera)) {}
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;
    // Deletes the engine camera from its scene, when it was made in one that still is.
    ~CCamera() override;

    int SetPosition(const std::tuple<double, double, double>& position) override;
    int SetOrientation(const std::tuple<double, double, double, double>& orientation) override;
    // The origin and the identity without an engine camera.
    std::tuple<double, double, double> GetPosition() const override;
    std::tuple<double, double, double, double> GetOrientation() const override;
    int SaveCameraState(qor::IDataBuffer& out) const override;
    int RestoreCameraState(const qor::IDataBuffer& in) override;
    // Deleted only while the SDK is: after its shut-down a late release leaves the object alone.
    void Release() override;

    // The engine camera's placements of the same names; without an engine camera nothing is
    // computed or moved.
    int GeneratePositionAndOrientation(const qor::ICoordinates& point, TPosition& position,
                                       TOrientation& orientation) const override;
    int GeneratePositionAndOrientation(const qor::ICoordinates& point, const TAngles& angles, TPosition& position,
                                       TOrientation& orientation) const override;
    int SetCameraPosition(const qor::ICoordinates& point) override;
    int SetCameraOrientation(const TAngles& angles) override;
    int GeneratePositionAndOrientationTargetCentered(const qor::ICoordinates& target, const TOffset& offset,
                                                     TPosition& position, TOrientation& orientation) const override;
    int SetCameraTargetCentered(const qor::ICoordinates& target, const TOffset& offset) override;
    int GeneratePositionAndOrientationRelativeToCenteredTarget(const qor::ICoordinates& target, const TAngles& targetAngles,
                                                               const TOffset& offset, TPosition& position,
                                                               TOrientation& orientation) const override;
    int SetCameraRelativeToCenteredTarget(const qor::ICoordinates& target, const TAngles& targetAngles,
                                          const TOffset& offset) override;
    int GeneratePositionAndOrientationRelativeToTarget(const qor::ICoordinates& target, const TAngles& targetAngles,
                                                       const TOffset& offset, const TAngles& cameraAngles,
                                                       TPosition& position, TOrientation& orientation) const override;
    int SetCameraRelativeToTarget(const qor::ICoordinates& target, const TAngles& targetAngles, const TOffset& offset,
                                  const TAngles& cameraAngles) override;

    // The core's id of the camera; all ones for a camera of no scene.
    unsigned int GetId() const { return m_nCameraId; }
    const pz::shared_ptr<::ICamera>& GetSphereCamera() const { return m_sphereCamera; }
    // Where a new engine camera stands, in globe units; a camera still there was never moved.
    static const pz::Vec3<double>& GetDefCameraPosition();

private:
    int InitInstance(const qor::IScene& scene);

    pz::shared_ptr<::ICamera> m_sphereCamera;
    pz::shared_ptr<MainController> m_pMainController;
    // The reference of a produced camera to itself, given up by Release.
    std::shared_ptr<CCamera> m_pSelf;
    unsigned int m_nCameraId = 0xFFFFFFFFu;
    unsigned int m_nSceneId = 0xFFFFFFFFu;
};

} // namespace qorImpl
