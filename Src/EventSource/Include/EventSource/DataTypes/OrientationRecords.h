#pragma once
// The orientation records: how the device is turned, pointed and held. Attitude (kind 7),
// screen orientation (kind 8), compass (kind 13), magnetic field (kind 6), head-up display
// rotation (kind 15) and mount information (kind 14). Values are stored as their producers give
// them; the accessors that compute say so.
//
//   attitude:      03 | 09 11 19 yaw pitch roll | 21 29 31 noises | 39 41 49 extras
//                     | 50 58 60 provider, sensor and event accuracy (signed bytes) | 04
//   orientation:   03 | 08 quadrant | 11 face value | 18 angle | 04
//   compass:       03 | 09 heading | 10 accuracy (signed byte) | 04
//   magnetic:      03 | 09 x | 11 y | 19 z | 04
//   head-up:       03 | 08 axis x | 10 axis y | 04
//   mount:         03 | 08 camera use | 10 portrait | 18 valid | 04
#include <EventSource/DataTypes/AbstractData.h>

namespace esm {
namespace datatypes {

enum EAccuracy : int32 {
    AC_Unknown = 0,
    AC_Low = 1,
    AC_Medium = 2,
    AC_High = 3,
};

// The two faces are stored as the face values +1 and -1.
enum EFaceType : int32 {
    FT_Unknown = 0,
    FT_Face1 = 1,
    FT_Face2 = 2,
};

enum EOrientationType : int32 {
    OT_Unknown = 0,
    OT_NoRotation = 1,
    OT_HalfTurn = 2,
    OT_QuarterTurn = 3,
    OT_ThreeQuarterTurn = 4,
};

class IAttitude : public AbstractData, public OfType<DT_Attitude> {
public:
    virtual double GetRoll() const = 0;
    virtual double GetPitch() const = 0;
    virtual double GetYaw() const = 0;
    virtual double GetRollNoise() const = 0;
    virtual double GetPitchNoise() const = 0;
    virtual double GetYawNoise() const = 0;
    // The noise is above 1e-9.
    virtual bool HasRollNoise() const = 0;
    virtual bool HasPitchNoise() const = 0;
    virtual bool HasYawNoise() const = 0;

protected:
    using AbstractData::AbstractData;
};

class Attitude : public IAttitude {
public:
    Attitude();
    // The producers pass 0 for the extras and -1 for the provider type and both accuracies.
    Attitude(long acquisitionTimestamp, double yaw, double pitch, double roll, double yawNoise, double pitchNoise,
             double rollNoise, double extra1, double extra2, double extra3, signed char providerType,
             signed char sensorAccuracy, signed char eventAccuracy);
    ~Attitude() override;

    bool encode(pz::StructEncoder& encoder) override;
    bool map(pz::StructDecoder& decoder) override;

    double GetRoll() const override { return m_values[kRoll]; }
    double GetPitch() const override { return m_values[kPitch]; }
    double GetYaw() const override { return m_values[kYaw]; }
    double GetRollNoise() const override { return m_values[kRollNoise]; }
    double GetPitchNoise() const override { return m_values[kPitchNoise]; }
    double GetYawNoise() const override { return m_values[kYawNoise]; }
    bool HasRollNoise() const override;
    bool HasPitchNoise() const override;
    bool HasYawNoise() const override;

    // The byte read as unsigned: the producers' -1 reads 255.
    unsigned char GetProviderType() const { return static_cast<unsigned char>(m_providerType); }
    // 1 to 3 as stored, anything else 0.
    EAccuracy GetSensorAccuracy() const;
    EAccuracy GetEventAccuracy() const;

    // The nine doubles within the records' tolerance; provider type and accuracies take no part.
    bool operator==(const Attitude& other) const;

private:
    // In the kind block's order, fields 1 to 9.
    enum { kYaw, kPitch, kRoll, kYawNoise, kPitchNoise, kRollNoise, kExtra1, kExtra2, kExtra3, kValues };
    double m_values[kValues] = {};
    signed char m_providerType = 0;
    signed char m_sensorAccuracy = 0;
    signed char m_eventAccuracy = 0;
};

class IOrientation : public AbstractData, public OfType<DT_Orientation> {
public:
    // 1 for a face value in (0, 10), 2 in (-10, 0), else 0 (NaN too).
    virtual EFaceType GetFaceType() const = 0;
    // From the quadrant: 0 gives 1, 1 gives 3, 2 gives 2, 3 gives 4, any other 0.
    virtual EOrientationType GetDeviceOrientation() const = 0;

protected:
    using AbstractData::AbstractData;
};

class Orientation : public IOrientation {
public:
    Orientation();
    Orientation(long acquisitionTimestamp, int rotationQuadrant, double faceValue, int rotationAngle);
    // Face value +1 or -1 for the two faces, the quadrant and angle of the orientation type;
    // other values leave the empty record's.
    Orientation(long acquisitionTimestamp, EFaceType face, EOrientationType orientation);
    ~Orientation() override;

    bool encode(pz::StructEncoder& encoder) override;
    bool map(pz::StructDecoder& decoder) override;

    EFaceType GetFaceType() const override;
    EOrientationType GetDeviceOrientation() const override;

    // Quadrant and angle exactly, face value within the records' tolerance.
    bool operator==(const Orientation& other) const;

private:
    int32 m_rotationQuadrant = 0;
    double m_faceValue = 0.0;
    int32 m_rotationAngle = 0;
};

class ICompass : public AbstractData, public OfType<DT_Compass> {
public:
    // Degrees.
    virtual double GetHeading() const = 0;
    // 1 to 3 as stored, anything else 0.
    virtual EAccuracy GetAccuracy() const = 0;

protected:
    using AbstractData::AbstractData;
};

class Compass : public ICompass {
public:
    Compass();
    // The byte kept as it is.
    Compass(long acquisitionTimestamp, double heading, signed char accuracy);
    // 1 to 3 kept, anything else stored as 0.
    Compass(long acquisitionTimestamp, double heading, EAccuracy accuracy);
    ~Compass() override;

    bool encode(pz::StructEncoder& encoder) override;
    bool map(pz::StructDecoder& decoder) override;

    double GetHeading() const override { return m_heading; }
    EAccuracy GetAccuracy() const override;

    // Heading within the records' tolerance, the accuracy byte exactly.
    bool operator==(const Compass& other) const;

private:
    double m_heading = 0.0;
    signed char m_accuracy = 0;
};

class IMagneticField : public AbstractData, public OfType<DT_MagneticField> {
public:
    virtual double GetX() const = 0;
    virtual double GetY() const = 0;
    virtual double GetZ() const = 0;

protected:
    using AbstractData::AbstractData;
};

class MagneticField : public IMagneticField {
public:
    MagneticField();
    MagneticField(long acquisitionTimestamp, double x, double y, double z);
    ~MagneticField() override;

    bool encode(pz::StructEncoder& encoder) override;
    bool map(pz::StructDecoder& decoder) override;

    double GetX() const override { return m_xyz[0]; }
    double GetY() const override { return m_xyz[1]; }
    double GetZ() const override { return m_xyz[2]; }

    // x, y and z exactly: a NaN is never equal.
    bool operator==(const MagneticField& other) const;

private:
    double m_xyz[3] = {0.0, 0.0, 0.0};
};

class IHudRotation : public AbstractData, public OfType<DT_HudRotation> {
public:
    virtual int32 GetAxisX() const = 0;
    virtual int32 GetAxisY() const = 0;

protected:
    using AbstractData::AbstractData;
};

class HudRotation : public IHudRotation {
public:
    HudRotation();
    HudRotation(long acquisitionTimestamp, int axisX, int axisY);
    ~HudRotation() override;

    bool encode(pz::StructEncoder& encoder) override;
    bool map(pz::StructDecoder& decoder) override;

    int32 GetAxisX() const override { return m_axisX; }
    int32 GetAxisY() const override { return m_axisY; }

    bool operator==(const HudRotation& other) const;

private:
    int32 m_axisX = 0;
    int32 m_axisY = 0;
};

class IMountInformation : public AbstractData, public OfType<DT_MountInformation> {
public:
    virtual bool GetIsMountedForCameraUse() const = 0;
    virtual bool GetIsPortraitMode() const = 0;
    // The two flags are known.
    virtual bool IsValid() const = 0;

protected:
    using AbstractData::AbstractData;
};

class MountInformation : public IMountInformation {
public:
    // Not for camera use, portrait, not valid.
    MountInformation();
    MountInformation(long acquisitionTimestamp, bool mountedForCameraUse, bool portraitMode, bool valid);
    ~MountInformation() override;

    bool encode(pz::StructEncoder& encoder) override;
    bool map(pz::StructDecoder& decoder) override;

    bool GetIsMountedForCameraUse() const override { return m_mountedForCameraUse; }
    bool GetIsPortraitMode() const override { return m_portraitMode; }
    bool IsValid() const override { return m_valid; }

    // The two flags; valid takes no part.
    bool operator==(const MountInformation& other) const;

private:
    bool m_mountedForCameraUse = false;
    bool m_portraitMode = true;
    bool m_valid = false;
};

} // namespace datatypes
} // namespace esm
