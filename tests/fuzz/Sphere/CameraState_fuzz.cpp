// The camera's two saved-pose readers over outside bytes: the input as a state blob, then as a raw
// camera file. Whatever the bytes, the pose stays finite (position, quaternion and the axes the
// views build their matrices from), and a refused raw file leaves the pose as it was. A blob
// read whole depends on its own bytes only: the bytes it consumed alone restore the same pose.
#include "support/FuzzPlatform.h"
#include <Platform/IO/MemStream.h>
#include <Sphere/CCamera.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

bool Finite(const pz::Vec3<double>& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void CheckPose(const Camera& camera)
{
    const pz::Quat<double>& q = camera.GetOrientation();
    qorfuzz::Check(Finite(camera.GetPosition()));
    qorfuzz::Check(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
    for (int i = 0; i < 3; ++i)
        qorfuzz::Check(Finite(camera.GetDirectionAxesd()[i]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Camera camera;
    pz::BinMem blob(const_cast<uint8_t*>(data), static_cast<unsigned long>(size), false);
    if (camera.RestoreCameraStateFromBuf(blob)) {
        const long used = blob.Tell();
        qorfuzz::Check(used > 0 && static_cast<size_t>(used) <= size);
        Camera alone;
        pz::BinMem prefix(const_cast<uint8_t*>(data), static_cast<unsigned long>(used), false);
        qorfuzz::Check(alone.RestoreCameraStateFromBuf(prefix) && prefix.Tell() == used);
        qorfuzz::Check(std::memcmp(&alone.GetPosition(), &camera.GetPosition(), sizeof(pz::Vec3<double>)) == 0);
        qorfuzz::Check(std::memcmp(&alone.GetOrientation(), &camera.GetOrientation(), sizeof(pz::Quat<double>)) == 0);
    }
    CheckPose(camera);

    static const std::string path = qorfuzz::ScratchPath("camera.raw");
    if (!qorfuzz::WriteFile(path, data, size))
        return 0;
    const pz::Vec3<double> position = camera.GetPosition();
    const pz::Quat<double> orientation = camera.GetOrientation();
    const pz::StringW widePath(path.c_str());
    if (!camera.RestoreCamera(widePath)) {
        qorfuzz::Check(std::memcmp(&position, &camera.GetPosition(), sizeof position) == 0);
        qorfuzz::Check(std::memcmp(&orientation, &camera.GetOrientation(), sizeof orientation) == 0);
    }
    CheckPose(camera);
    return 0;
}
