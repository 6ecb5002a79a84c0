#pragma once
// The value types of live sensors: the device's sensor types, a sensor's running state and the
// operating system's permission answers. Only the numbers the engine tests are named for it;
// a device port passes its other values through unchanged.
#include <Platform/Types.h>

namespace esm {

// Statuses 1 and 2 let a sensor run; every other value does not.
enum EPermissionStatus : int32 {
    PermissionNotDetermined = 0,
    PermissionGranted = 1,
    PermissionGrantedWhileInUse = 2,
};

enum EPermissionResponse : int32 {
    PermissionResponseDenied = 0,
    PermissionResponseGranted = 1,
};

namespace livesensors {

enum ESensorType : int32 {
    SensorNone = 0,
    SensorLocation = 1,
    SensorAccelerometer = 2,
    SensorMagnetometer = 3,
    SensorGyroscope = 4,
    SensorAttitude = 5,
    SensorOrientation = 6,
    SensorBattery = 7,
    SensorActivity = 8,
    SensorTemperature = 9,
    SensorCamera = 10,
    SensorCompass = 11,
};

struct RunningObject {
    // 0 for a new sensor, 2 while sampling; the device port reports the others.
    enum EState : int32 {
        Idle = 0,
        Running = 2,
    };
};

} // namespace livesensors
} // namespace esm
