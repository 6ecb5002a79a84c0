#include <EventSource/DataTypes/DataTypesFactory.h>

namespace esm {
namespace datatypes {

pz::StringA DataTypesFactory::GetDescription(EDataType kind)
{
    // Indexed by kind + 1; the kinds past the pressure have records but no description.
    static const char* const kDescriptions[] = {
        "Unknown",        "Notification",     "Position",       "DeviceAcceleration", "DeviceRotationRate",
        "VehicleAcceleration", "VehicleRotationRate", "MagneticField", "Attitude",      "Orientation",
        "BatteryInformation", "Activity",     "Temperature",    "CameraFrame",        "Compass",
        "MountInformation", "HudRotation",    "Pressure",
    };
    const int32 at = static_cast<int32>(kind) + 1;
    if (at < 0 || at >= static_cast<int32>(sizeof kDescriptions / sizeof kDescriptions[0]))
        return pz::StringA();
    return pz::StringA(kDescriptions[at]);
}

} // namespace datatypes
} // namespace esm
