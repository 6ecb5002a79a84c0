#pragma once
// A camera of a scene, seen by the application: where it stands and how it is turned, in globe
// coordinates (origin at the globe's centre, the globe radius as unit length), its saved state, and
// its placement in geographic terms: each Generate operation only computes a pose, its SetCamera
// twin applies it. Angles are (heading, pitch, roll) in degrees; an offset from a target is
// (heading, pitch in degrees, range in metres). The placements always answer 0.
#include <API/DataBuffer.h>

#include <tuple>

namespace qor {

class ICoordinates;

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

    using TPosition = std::tuple<double, double, double>;
    using TOrientation = std::tuple<double, double, double, double>;
    using TAngles = std::tuple<double, double, double>;
    using TOffset = std::tuple<double, double, double>;
    // On the point, at its altitude, looking straight down with north up.
    virtual int GeneratePositionAndOrientation(const ICoordinates& point, TPosition& position,
                                               TOrientation& orientation) const = 0;
    // As above, turned by the angles from looking straight down.
    virtual int GeneratePositionAndOrientation(const ICoordinates& point, const TAngles& angles, TPosition& position,
                                               TOrientation& orientation) const = 0;
    virtual int SetCameraPosition(const ICoordinates& point) = 0;
    // The camera stays where it is and turns by the angles at its own longitude and latitude.
    virtual int SetCameraOrientation(const TAngles& angles) = 0;
    // At the offset's range from the target, in its direction, looking at the target.
    virtual int GeneratePositionAndOrientationTargetCentered(const ICoordinates& target, const TOffset& offset,
                                                             TPosition& position, TOrientation& orientation) const = 0;
    virtual int SetCameraTargetCentered(const ICoordinates& target, const TOffset& offset) = 0;
    // As target-centred, the offset's angles measured in the frame of the target's own angles.
    virtual int GeneratePositionAndOrientationRelativeToCenteredTarget(const ICoordinates& target,
                                                                       const TAngles& targetAngles, const TOffset& offset,
                                                                       TPosition& position,
                                                                       TOrientation& orientation) const = 0;
    virtual int SetCameraRelativeToCenteredTarget(const ICoordinates& target, const TAngles& targetAngles,
                                                  const TOffset& offset) = 0;
    // The previous position, turned further by the camera's angles.
    virtual int GeneratePositionAndOrientationRelativeToTarget(const ICoordinates& target, const TAngles& targetAngles,
                                                               const TOffset& offset, const TAngles& cameraAngles,
                                                               TPosition& position, TOrientation& orientation) const = 0;
    virtual int SetCameraRelativeToTarget(const ICoordinates& target, const TAngles& targetAngles, const TOffset& offset,
                                          const TAngles& cameraAngles) = 0;
};

} // namespace qor
