/*
 * Implements the records for attitude, orientation, compass, magnetic field, display rotation and
 * mounting. As with the other sensor records, encode and map must agree on each member's field
 * number, and the timestamp is handed to the base class instead of being written as a field.
 * Accuracy and orientation codes are kept and written as plain numbers; the getters turn them into
 * enum values and answer with the unknown value for a number outside the known range. Rules for
 * equality differ from record to record, so check each operator before relying on it.
 */
#include <EventSource/DataTypes/OrientationRecords.h>

#include "RecordFields.h"

namespace esm {
namespace datatypes {

namespace {

// A noise has to be strictly above this to count as present, so 0, a negative value and 1e-9
// itself all mean that there is none.
constexpr double kNoiseFloor = 1e-9;

// The range check comes before the cast, so a byte from a recording that lies below AC_Low or
// above AC_High reads as AC_Unknown and never becomes an enum value without a name.
EAccuracy AccuracyOf(signed char stored)
{
    return stored >= AC_Low && stored <= AC_High ? static_cast<EAccuracy>(stored) : AC_Unknown;
}

} // namespace

Attitude::Attitude() : IAttitude(DT_Attitude, 0) {}

// The three code bytes are stored unchecked; the range rule is applied when the accuracies are
// asked for. The order of m_values must match the index constants used by the noise checks, and it
// also sets the field numbers: yaw is field 1, yawNoise field 4, extra3 field 9.
Attitude::Attitude(long acquisitionTimestamp, double yaw, double pitch, double roll, double yawNoise,
                   double pitchNoise, double rollNoise, double extra1, double extra2, double extra3,
                   signed char providerType, signed char sensorAccuracy, signed char eventAccuracy)
    : IAttitude(DT_Attitude, acquisitionTimestamp),
      m_values{yaw, pitch, roll, yawNoise, pitchNoise, rollNoise, extra1, extra2, extra3}, m_providerType(providerType),
      m_sensorAccuracy(sensorAccuracy), m_eventAccuracy(eventAccuracy)
{
}

Attitude::~Attitude() = default;

// Nine doubles fill fields 1 to 9, so the single bytes start at 10. Another value in the array
// would run into field 10 unless the later numbers moved too. The raw bytes are written, so an
// unknown accuracy code survives a round trip.
bool Attitude::encode(pz::StructEncoder& encoder)
{
    EncodeDoubles(encoder, 1, m_values);
    encoder.encode(10, m_providerType);
    encoder.encode(11, m_sensorAccuracy);
    return encoder.encode(12, m_eventAccuracy);
}

bool Attitude::map(pz::StructDecoder& decoder)
{
    MapDoubles(decoder, 1, m_values);
    decoder.add(10, m_providerType);
    decoder.add(11, m_sensorAccuracy);
    decoder.add(12, m_eventAccuracy);
    return true;
}

// A NaN noise compares false here and therefore counts as absent, as in the two checks that
// follow.
bool Attitude::HasRollNoise() const
{
    return m_values[kRollNoise] > kNoiseFloor;
}

bool Attitude::HasPitchNoise() const
{
    return m_values[kPitchNoise] > kNoiseFloor;
}

bool Attitude::HasYawNoise() const
{
    return m_values[kYawNoise] > kNoiseFloor;
}

EAccuracy Attitude::GetSensorAccuracy() const
{
    return AccuracyOf(m_sensorAccuracy);
}

EAccuracy Attitude::GetEventAccuracy() const
{
    return AccuracyOf(m_eventAccuracy);
}

// Compares the nine doubles, noises and extras included; the provider and accuracy bytes do not
// count.
bool Attitude::operator==(const Attitude& other) const
{
    return NearlyEqual(m_values, other.m_values);
}

Orientation::Orientation() : IOrientation(DT_Orientation, 0) {}

Orientation::Orientation(long acquisitionTimestamp, int rotationQuadrant, double faceValue, int rotationAngle)
    : IOrientation(DT_Orientation, acquisitionTimestamp), m_rotationQuadrant(rotationQuadrant), m_faceValue(faceValue),
      m_rotationAngle(rotationAngle)
{
}

// Builds the numeric form from enum values, choosing numbers that the getters map back: FT_Face2
// becomes -1.0, which GetFaceType reads as FT_Face2, and OT_HalfTurn becomes quadrant 2, which
// GetDeviceOrientation reads as OT_HalfTurn.
Orientation::Orientation(long acquisitionTimestamp, EFaceType face, EOrientationType orientation)
    : IOrientation(DT_Orientation, acquisitionTimestamp)
{
    // Any other face assigns nothing, so m_faceValue keeps the value it was initialised with.
    if (face == FT_Face1)
        m_faceValue = 1.0;
    else if (face == FT_Face2)
        m_faceValue = -1.0;
    // Quadrant and angle are set as a pair, the angle being 90 times the quadrant, because both
    // are written and both are compared.
    switch (orientation) {
    case OT_HalfTurn:
        m_rotationQuadrant = 2;
        m_rotationAngle = 180;
        break;
    case OT_QuarterTurn:
        m_rotationQuadrant = 1;
        m_rotationAngle = 90;
        break;
    case OT_ThreeQuarterTurn:
        m_rotationQuadrant = 3;
        m_rotationAngle = 270;
        break;
    default: // no rotation, or a type without one
        break;
    }
}

Orientation::~Orientation() = default;

bool Orientation::encode(pz::StructEncoder& encoder)
{
    encoder.encode(1, m_rotationQuadrant);
    encoder.encode(2, m_faceValue);
    return encoder.encode(3, m_rotationAngle);
}

bool Orientation::map(pz::StructDecoder& decoder)
{
    decoder.add(1, m_rotationQuadrant);
    decoder.add(2, m_faceValue);
    decoder.add(3, m_rotationAngle);
    return true;
}

// Only the sign and a bound of 10 matter: 0.5 and 9.9 give FT_Face1, -3.0 gives FT_Face2. Exactly
// 0, 10 or -10, larger magnitudes and NaN all give FT_Unknown.
EFaceType Orientation::GetFaceType() const
{
    if (m_faceValue > 0.0 && m_faceValue < 10.0)
        return FT_Face1;
    if (m_faceValue < 0.0 && m_faceValue > -10.0)
        return FT_Face2;
    return FT_Unknown;
}

// Uses the quadrant alone and ignores m_rotationAngle. The bounds check guards the table index,
// since a decoded quadrant can be any integer: 3 gives OT_ThreeQuarterTurn, 4 and -1 give
// OT_Unknown.
EOrientationType Orientation::GetDeviceOrientation() const
{
    static const EOrientationType kByQuadrant[] = {OT_NoRotation, OT_QuarterTurn, OT_HalfTurn, OT_ThreeQuarterTurn};
    return m_rotationQuadrant >= 0 && m_rotationQuadrant < 4 ? kByQuadrant[m_rotationQuadrant] : OT_Unknown;
}

// Works on the stored numbers, not on the getters' answers: face values 1.0 and 5.0 both read as
// FT_Face1, yet the records are unequal.
bool Orientation::operator==(const Orientation& other) const
{
    return m_rotationQuadrant == other.m_rotationQuadrant && m_rotationAngle == other.m_rotationAngle &&
           NearlyEqual(m_faceValue, other.m_faceValue);
}

Compass::Compass() : ICompass(DT_Compass, 0) {}

Compass::Compass(long acquisitionTimestamp, double heading, signed char accuracy)
    : ICompass(DT_Compass, acquisitionTimestamp), m_heading(heading), m_accuracy(accuracy)
{
}

// Unlike the constructor that takes a byte, this one replaces an out-of-range accuracy with
// AC_Unknown before narrowing it, so a large enum value cannot wrap round into a valid code.
Compass::Compass(long acquisitionTimestamp, double heading, EAccuracy accuracy)
    : ICompass(DT_Compass, acquisitionTimestamp), m_heading(heading),
      m_accuracy(static_cast<signed char>(accuracy >= AC_Low && accuracy <= AC_High ? accuracy : AC_Unknown))
{
}

Compass::~Compass() = default;

bool Compass::encode(pz::StructEncoder& encoder)
{
    encoder.encode(1, m_heading);
    return encoder.encode(2, m_accuracy);
}

bool Compass::map(pz::StructDecoder& decoder)
{
    decoder.add(1, m_heading);
    decoder.add(2, m_accuracy);
    return true;
}

EAccuracy Compass::GetAccuracy() const
{
    return AccuracyOf(m_accuracy);
}

// The raw accuracy bytes must match, so two different out-of-range codes make records unequal
// although GetAccuracy returns AC_Unknown for both.
bool Compass::operator==(const Compass& other) const
{
    return NearlyEqual(m_heading, other.m_heading) && m_accuracy == other.m_accuracy;
}

MagneticField::MagneticField() : IMagneticField(DT_MagneticField, 0) {}

MagneticField::MagneticField(long acquisitionTimestamp, double x, double y, double z)
    : IMagneticField(DT_MagneticField, acquisitionTimestamp), m_xyz{x, y, z}
{
}

MagneticField::~MagneticField() = default;

bool MagneticField::encode(pz::StructEncoder& encoder)
{
    return EncodeDoubles(encoder, 1, m_xyz);
}

bool MagneticField::map(pz::StructDecoder& decoder)
{
    MapDoubles(decoder, 1, m_xyz);
    return true;
}

// Exact comparison with no tolerance, unlike the other records that hold doubles: the smallest
// difference counts, and a NaN component makes a record unequal even to itself.
bool MagneticField::operator==(const MagneticField& other) const
{
    return m_xyz[0] == other.m_xyz[0] && m_xyz[1] == other.m_xyz[1] && m_xyz[2] == other.m_xyz[2];
}

HudRotation::HudRotation() : IHudRotation(DT_HudRotation, 0) {}

HudRotation::HudRotation(long acquisitionTimestamp, int axisX, int axisY)
    : IHudRotation(DT_HudRotation, acquisitionTimestamp), m_axisX(axisX), m_axisY(axisY)
{
}

HudRotation::~HudRotation() = default;

bool HudRotation::encode(pz::StructEncoder& encoder)
{
    encoder.encode(1, m_axisX);
    return encoder.encode(2, m_axisY);
}

bool HudRotation::map(pz::StructDecoder& decoder)
{
    decoder.add(1, m_axisX);
    decoder.add(2, m_axisY);
    return true;
}

// Both axes are integers, so no tolerance is needed.
bool HudRotation::operator==(const HudRotation& other) const
{
    return m_axisX == other.m_axisX && m_axisY == other.m_axisY;
}

MountInformation::MountInformation() : IMountInformation(DT_MountInformation, 0) {}

MountInformation::MountInformation(long acquisitionTimestamp, bool mountedForCameraUse, bool portraitMode, bool valid)
    : IMountInformation(DT_MountInformation, acquisitionTimestamp), m_mountedForCameraUse(mountedForCameraUse),
      m_portraitMode(portraitMode), m_valid(valid)
{
}

MountInformation::~MountInformation() = default;

// The three flags are separate fields, and m_valid is written as field 3 whatever its value, so a
// record marked invalid still carries the other two.
bool MountInformation::encode(pz::StructEncoder& encoder)
{
    encoder.encode(1, m_mountedForCameraUse);
    encoder.encode(2, m_portraitMode);
    return encoder.encode(3, m_valid);
}

bool MountInformation::map(pz::StructDecoder& decoder)
{
    decoder.add(1, m_mountedForCameraUse);
    decoder.add(2, m_portraitMode);
    decoder.add(3, m_valid);
    return true;
}

bool MountInformation::operator==(const MountInformation& other) const
{
    return m_mountedForCameraUse == other.m_mountedForCameraUse && m_portraitMode == other.m_portraitMode;
}

} // namespace datatypes
} // namespace esm
