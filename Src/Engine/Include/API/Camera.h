#pragma once
// A camera of a scene, seen by the application: where it stands and how it is turned, in globe
// coordinates (origin at the globe's centre, the globe radius as unit length), and its saved state.
#include <API/DataBuffer.h>

#include <tuple>

namespace qor {

class ICamera {
public:
    virtual ~ICamera() = default;
    // 0; -15 when a component is not a number (the camera stays where it was).
    virtual int SetPosition(const std::tuple<double, double, double>& position) = 0;
    // A quaternion (x, y, z, w): 0; -15 when a component is not a number.
    virtual int SetOrientation(const std::tuple<double, double, double, double>& orientation) = 0;
    virtual std::tuple<double, double, double> GetPosition() const = 0;
    virtual std::tuple<double, double, double, double> GetOrientation() const = 0;
    // The camera's state blob into out: 0; -21 when it cannot be written (out unchanged).
    virtual int SaveCameraState(IDataBuffer& out) const = 0;
    // 0; -15 when the bytes are refused.
    virtual int RestoreCameraState(const IDataBuffer& in) = 0;
    virtual void Release() = 0;
};

} // namespace qor
