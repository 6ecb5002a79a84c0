#pragma once
// An API camera over an engine camera of a scene standing exactly at the default position, as a
// map view's first attach expects it; null when the scene makes no camera.
#include <Engine/ApiImpl/CameraImpl.h>
#include <Sphere/ICamera.h>
#include <Sphere/IScene.h>

#include <memory>

namespace qortest {

inline std::shared_ptr<qorImpl::CCamera> MakeDefaultApiCamera(IScene& scene)
{
    pz::shared_ptr<::ICamera> sphere =
        scene.CreateCamera(qorImpl::CCamera::GetDefCameraPosition(), pz::Quat<float>(0, 0, 0, 1), u"c").first;
    return sphere ? std::make_shared<qorImpl::CCamera>(sphere) : nullptr;
}

} // namespace qortest
