#pragma once
// Stand-in for the API camera until the camera API lands here: a holder of one engine camera that
// map views attach to their scene views. Its owner replaces the bodies in this file.
#include <API/Camera.h>

#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/STL/shared_ptr.h>

#include <memory>

class ICamera;

namespace qorImpl {

// Shared-owned, so that work queued for the render thread can keep the camera alive.
class CCamera : public qor::ICamera, public std::enable_shared_from_this<CCamera> {
public:
    // Over a new engine camera, standing at the default position.
    CCamera();
    explicit CCamera(pz::shared_ptr<::ICamera> sphereCamera) : m_sphereCamera(std::move(sphereCamera)) {}

    const pz::shared_ptr<::ICamera>& GetSphereCamera() const { return m_sphereCamera; }
    // Where a new engine camera stands, in globe units; a camera still there was never moved.
    static const pz::Vec3<double>& GetDefCameraPosition();

private:
    pz::shared_ptr<::ICamera> m_sphereCamera;
};

} // namespace qorImpl
