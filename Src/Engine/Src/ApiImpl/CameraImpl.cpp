// The API camera's stand-in: a new engine camera and where such a camera stands.
#include <Engine/ApiImpl/CameraImpl.h>

#include <Sphere/CCamera.h>

namespace qorImpl {

CCamera::CCamera() : m_sphereCamera(pz::make_shared<Camera>()) {}

const pz::Vec3<double>& CCamera::GetDefCameraPosition()
{
    static const pz::Vec3<double> position = Camera().GetPosition();
    return position;
}

} // namespace qorImpl
