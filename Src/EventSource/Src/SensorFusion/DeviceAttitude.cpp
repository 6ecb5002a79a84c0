/*
 * Returns an attitude to unknown: zero angles, each with a noise of 2000.
 */
#include <EventSource/SensorFusion/DeviceAttitude.h>

namespace esm {
namespace sf {

void TSFDeviceAttitude::Reset()
{
    valid = false;
    time = 0.0;
    roll = pitch = yaw = 0.0f;
    rollNoise = pitchNoise = yawNoise = 2000.0f;
}

} // namespace sf
} // namespace esm
