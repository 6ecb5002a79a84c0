#pragma once
// The kinds of sensor record and the marker that binds a record interface to its kind. A kind is
// 32 bits in memory and a signed byte in the binary form, so only -128 to 127 survive a round trip.
#include <Platform/Types.h>

namespace esm {
namespace datatypes {

enum EDataType : int32 {
    DT_Unknown = -1,
    DT_Notification = 0,
    DT_Position = 1,
    DT_DeviceAcceleration = 2,
    DT_DeviceRotationRate = 3,
    DT_VehicleAcceleration = 4,
    DT_VehicleRotationRate = 5,
    DT_MagneticField = 6,
    DT_Attitude = 7,
    DT_Orientation = 8,
    DT_BatteryInformation = 9,
    DT_Activity = 10,
    DT_Temperature = 11,
    DT_CameraFrame = 12,
    DT_Compass = 13,
    DT_MountInformation = 14,
    DT_HudRotation = 15,
    DT_Pressure = 16,
    DT_RouteObject = 17,
    DT_UserData = 18,
    DT_AudioFrame = 19,
};

// Derived by each record interface with its kind: IData::CastPtr reads the kind from here.
template <int K> class OfType {
public:
    static constexpr EDataType kDataType = static_cast<EDataType>(K);
};

} // namespace datatypes
} // namespace esm
