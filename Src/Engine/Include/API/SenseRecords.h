#pragma once
// The sensor records of a data source that have no header of their own: motion, activity,
// attitude, battery, magnetic field, temperature and mount information. Getters in slot order.
#include <API/DataSource.h>

namespace qor {
namespace sense {

// 0 multiples of g, 1 metres per second squared.
enum EUnitOfMeasurement : int;

class IAcceleration : public IDataWithType<0> {
public:
    virtual double getX() const = 0;
    virtual double getY() const = 0;
    virtual double getZ() const = 0;
    virtual EUnitOfMeasurement getUnit() const = 0;
};

class IActivity : public IDataWithType<1> {
public:
    // 0 unknown, 1 in a vehicle, 2 on a bicycle, 3 on foot, 4 still, 5 tilting, 6 walking, 7 running.
    enum EActivityType : int;
    // 0 unknown, 1 low, 2 medium, 3 high.
    enum EActivityConfidence : int;
    virtual EActivityType getActivityType() const = 0;
    virtual EActivityConfidence getActivityConfidence() const = 0;
};

class IAttitude : public IDataWithType<2> {
public:
    // Degrees.
    virtual double getRoll() const = 0;
    virtual double getPitch() const = 0;
    virtual double getYaw() const = 0;
    virtual double getRollNoise() const = 0;
    virtual double getPitchNoise() const = 0;
    virtual double getYawNoise() const = 0;
    virtual bool hasRollNoise() const = 0;
    virtual bool hasPitchNoise() const = 0;
    virtual bool hasYawNoise() const = 0;
};

class IBattery : public IDataWithType<3> {
public:
    // 0 unknown, 1 charging, 2 discharging, 3 not charging, 4 full.
    enum EBatteryState : int;
    // 0 unknown, 1 good, 2 overheat, 3 dead, 4 over voltage, 6 cold.
    enum EBatteryHealth : int;
    // 0 unknown, 1 mains, 2 USB, 3 wireless.
    enum EPluggedType : int;
    virtual int getBatteryLevel() const = 0;
    virtual EBatteryState getBatteryState() const = 0;
    virtual EBatteryHealth getBatteryHealth() const = 0;
    virtual bool getLowBatteryNoticed() const = 0;
    virtual EPluggedType getPluggedType() const = 0;
    virtual int getVoltage() const = 0;
    virtual int getTemperature() const = 0;
};

class IMagneticField : public IDataWithType<6> {
public:
    virtual double getX() const = 0;
    virtual double getY() const = 0;
    virtual double getZ() const = 0;
};

class IRotationRate : public IDataWithType<10> {
public:
    // Radians per second about the device's axes.
    virtual double getX() const = 0;
    virtual double getY() const = 0;
    virtual double getZ() const = 0;
};

class ITemperature : public IDataWithType<11> {
public:
    // 0 unknown; 1 to 5 rising classes.
    enum ETemperatureLevel : int;
    virtual ETemperatureLevel getTemperatureLevel() const = 0;
    virtual double getTemperatureDegrees() const = 0;
};

class IMountInformation : public IDataWithType<13> {
public:
    virtual bool isMountedForCameraUse() const = 0;
    virtual bool isPortraitMode() const = 0;
};

} // namespace sense
} // namespace qor
