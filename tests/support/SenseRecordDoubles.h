/*
 * Stands in for the public sensor records, so that a test can push values of its choosing through
 * code that sees them through the qor::sense interfaces. SenseDouble derives from the interface
 * given as its template argument and adds the timestamp; the class for a kind derives from that
 * and overrides the rest. A test creates a double, writes its fields and passes it on as the
 * interface. Getters read the fields at call time with no check or lock, so a later write shows in
 * the next call, and writes must not overlap reads from another thread.
 */
#pragma once
// Public sensor records as an application pushes them: one double per kind, every getter
// answering a public field that a test sets. Made with std::make_shared, as the public API holds
// its records.
#include <API/Compass.h>
#include <API/Orientation.h>
#include <API/Position.h>
#include <API/SenseCamera.h>
#include <API/SenseRecords.h>

#include <cstdint>
#include <utility>

namespace qortest {

// The kind and acquisition timestamp of every double.
template <class Base> class SenseDouble : public Base {
public:
    int64_t getAcquisitionTimestamp() const override { return timestamp; }
    // Zero until a test sets it, so doubles that must differ in time need distinct values written
    // here.
    int64_t timestamp = 0;
};

class FakeSensePosition : public SenseDouble<qor::sense::IPosition> {
public:
    // Position and FakeSenseKind answer the kind themselves; the other doubles leave getType to
    // their interface.
    qor::sense::EDataType getType() const override { return qor::sense::Position; }
    int64_t getSatelliteTime() const override { return satelliteTime; }
    int getProvider() const override { return provider; }
    double getLatitude() const override { return latitude; }
    double getLongitude() const override { return longitude; }
    double getAltitude() const override { return altitude; }
    double getSpeed() const override { return speed; }
    double getSpeedAccuracy() const override { return speedAccuracy; }
    double getCourse() const override { return course; }
    double getCourseAccuracy() const override { return courseAccuracy; }
    double getHorizontalAccuracy() const override { return horizontalAccuracy; }
    double getVerticalAccuracy() const override { return verticalAccuracy; }
    int getFixQuality() const override { return fixQuality; }
    // True whatever the altitude field holds, so an untouched double reports a present altitude of
    // 0, not a missing one.
    bool hasAltitude() const override { return true; }

    int64_t satelliteTime = 0;
    int provider = 0;
    double latitude = 0, longitude = 0, altitude = 0, speed = 0, speedAccuracy = 0, course = 0, courseAccuracy = 0;
    double horizontalAccuracy = 0, verticalAccuracy = 0;
    int fixQuality = 0;
};

class FakeSenseAcceleration : public SenseDouble<qor::sense::IAcceleration> {
public:
    double getX() const override { return x; }
    double getY() const override { return y; }
    double getZ() const override { return z; }
    // The field is a plain int, cast on each read without a range check, so a test can set the
    // unit by number. The enum fields of the doubles below work the same way.
    qor::sense::EUnitOfMeasurement getUnit() const override { return qor::sense::EUnitOfMeasurement(unit); }
    double x = 0, y = 0, z = 0;
    int unit = 0;
};

class FakeSenseActivity : public SenseDouble<qor::sense::IActivity> {
public:
    EActivityType getActivityType() const override { return EActivityType(type); }
    EActivityConfidence getActivityConfidence() const override { return EActivityConfidence(confidence); }
    int type = 0, confidence = 0;
};

class FakeSenseAttitude : public SenseDouble<qor::sense::IAttitude> {
public:
    double getRoll() const override { return roll; }
    double getPitch() const override { return pitch; }
    double getYaw() const override { return yaw; }
    double getRollNoise() const override { return rollNoise; }
    double getPitchNoise() const override { return pitchNoise; }
    double getYawNoise() const override { return yawNoise; }
    // Presence of a noise value follows from the value itself: 0.5 gives true, while 0, a negative
    // number or NaN gives false. The matching getter still returns the raw field, so -1 reads back
    // as -1 although it is reported as absent.
    bool hasRollNoise() const override { return rollNoise > 0; }
    bool hasPitchNoise() const override { return pitchNoise > 0; }
    bool hasYawNoise() const override { return yawNoise > 0; }
    double roll = 0, pitch = 0, yaw = 0, rollNoise = 0, pitchNoise = 0, yawNoise = 0;
};

class FakeSenseBattery : public SenseDouble<qor::sense::IBattery> {
public:
    int getBatteryLevel() const override { return level; }
    EBatteryState getBatteryState() const override { return EBatteryState(state); }
    EBatteryHealth getBatteryHealth() const override { return EBatteryHealth(health); }
    bool getLowBatteryNoticed() const override { return lowNoticed; }
    EPluggedType getPluggedType() const override { return EPluggedType(plugged); }
    int getVoltage() const override { return voltage; }
    int getTemperature() const override { return temperature; }
    int level = 0, state = 0, health = 0, plugged = 0, voltage = 0, temperature = 0;
    // Independent of level: a double with level 1 still answers false until a test sets this flag
    // as well.
    bool lowNoticed = false;
};

class FakeSenseCompass : public SenseDouble<qor::sense::ICompass> {
public:
    double getHeading() const override { return heading; }
    EAccuracy getAccuracy() const override { return EAccuracy(accuracy); }
    double heading = 0;
    int accuracy = 0;
};

// Shared by the kinds whose interface needs no more than three axes. Acceleration has its own
// class because it also answers a unit.
template <class Base> class FakeSenseXyz : public SenseDouble<Base> {
public:
    double getX() const override { return x; }
    double getY() const override { return y; }
    double getZ() const override { return z; }
    double x = 0, y = 0, z = 0;
};
using FakeSenseMagneticField = FakeSenseXyz<qor::sense::IMagneticField>;
using FakeSenseRotationRate = FakeSenseXyz<qor::sense::IRotationRate>;

class FakeSenseOrientation : public SenseDouble<qor::sense::IOrientation> {
public:
    EOrientationType getDeviceOrientation() const override { return EOrientationType(orientation); }
    EFaceType getFaceType() const override { return EFaceType(face); }
    int orientation = 0, face = 0;
};

class FakeSenseTemperature : public SenseDouble<qor::sense::ITemperature> {
public:
    ETemperatureLevel getTemperatureLevel() const override { return ETemperatureLevel(level); }
    double getTemperatureDegrees() const override { return degrees; }
    int level = 0;
    double degrees = 0;
};

class FakeSenseMountInformation : public SenseDouble<qor::sense::IMountInformation> {
public:
    bool isMountedForCameraUse() const override { return mountedForCamera; }
    bool isPortraitMode() const override { return portrait; }
    bool mountedForCamera = false, portrait = false;
};

// A camera over bytes the test owns (direct buffer type 1).
class FakeSenseCamera : public SenseDouble<qor::sense::ICamera> {
public:
    // Points into this double, so the pointer is valid only while the record lives, and it shows
    // later changes to the configuration.
    const qor::sense::CameraConfiguration* getCameraConfiguration() const override { return &configuration; }
    std::pair<const void*, unsigned long> getBuffer() const override { return {bytes, byteCount}; }
    const void* getDirectBuffer() const override { return bytes; }
    qor::sense::EDirectBufferType getDirectBufferType() const override { return qor::sense::EDirectBufferType(1); }
    // Taken from the configuration, so setting configuration.pixelFormat changes both answers
    // together. The cast goes through int to get from the configuration's type to the public enum.
    qor::EPixelFormat encoding() const override { return qor::EPixelFormat(int(configuration.pixelFormat)); }
    qor::RectType<int> viewport() const override { return {}; }
    // Gives the same memory as getBuffer, with const cast away to fit the signature. Writing
    // through it is valid only if the test's bytes are not themselves const.
    void* begin() override { return const_cast<void*>(bytes); }
    // Nothing to release, since begin takes no lock and maps no memory.
    void end() override {}
    qor::SizeType<int> size() const override { return {configuration.frameWidth, configuration.frameHeight}; }
    int alignment() const override { return 1; }

    qor::sense::CameraConfiguration configuration;
    // Not owned: the test must keep this memory alive for as long as a holder of the record may
    // read it. Left null, the record has no pixels.
    const void* bytes = nullptr;
    // Set by hand and not checked against the frame size, so it has to be kept in step with bytes
    // and configuration.
    unsigned long byteCount = 0;
};

// A record of a kind of its choosing, with no typed interface behind it.
class FakeSenseKind : public SenseDouble<qor::sense::IData> {
public:
    // The kind is fixed at construction, unlike the public fields of the other doubles, and any
    // int is accepted. Code that casts such a record to the typed interface of its kind would be
    // wrong, as only IData is implemented.
    explicit FakeSenseKind(int kind) : m_kind(kind) {}
    qor::sense::EDataType getType() const override { return qor::sense::EDataType(m_kind); }

private:
    int m_kind;
};

} // namespace qortest
