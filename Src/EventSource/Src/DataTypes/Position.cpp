/*
 * Implements the position record, which stores its provider as a one-byte code and translates it
 * through two lookup tables. The fix quality is not written with the other fields; after decoding,
 * end works it out again from the provider code. Speed and course use negative values to say that
 * nothing was measured, which HasSpeed and HasCourse test. Equality applies a tighter tolerance to
 * the coordinates than to the other measurements.
 */
#include <EventSource/DataTypes/Position.h>

#include "RecordFields.h"
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Serialization/StructEncoder.h>

namespace esm {
namespace datatypes {

namespace {

// In the unit of the coordinates. Latitudes 48.0 and 48.000001 differ by 1e-6, which the default
// record tolerance would let pass but this one does not.
constexpr double kCoordinateTolerance = 1e-9;

} // namespace

Position::Position() : IPosition(DT_Position, 0) {}

// The caller states the fix quality here. It lasts only in memory: a decoded copy gets the quality
// derived from its provider.
Position::Position(long acquisitionTimestamp, long satelliteTime, ELocationProvider provider, double latitude,
                   double longitude, double altitude, double course, double speed, double horizontalAccuracy,
                   double verticalAccuracy, double speedAccuracy, double courseAccuracy, EFixQuality fixQuality)
    : IPosition(DT_Position, acquisitionTimestamp), m_providerCode(ProviderCode(provider)),
      m_satelliteTime(satelliteTime), m_latitude(latitude), m_longitude(longitude), m_altitude(altitude),
      m_course(course), m_speed(speed), m_speedAccuracy(speedAccuracy), m_horizontalAccuracy(horizontalAccuracy),
      m_verticalAccuracy(verticalAccuracy), m_courseAccuracy(courseAccuracy), m_fixQuality(fixQuality)
{
}

// Takes the code as stored and derives the fix quality. The derivation uses the parameter, not
// m_providerCode, so it does not depend on the order in which members are initialised.
Position::Position(long acquisitionTimestamp, long satelliteTime, signed char providerCode, double latitude,
                   double longitude, double altitude, double course, double speed, double horizontalAccuracy,
                   double verticalAccuracy, double speedAccuracy, double courseAccuracy)
    : IPosition(DT_Position, acquisitionTimestamp), m_providerCode(providerCode), m_satelliteTime(satelliteTime),
      m_latitude(latitude), m_longitude(longitude), m_altitude(altitude), m_course(course), m_speed(speed),
      m_speedAccuracy(speedAccuracy), m_horizontalAccuracy(horizontalAccuracy), m_verticalAccuracy(verticalAccuracy),
      m_courseAccuracy(courseAccuracy), m_fixQuality(DerivedFixQuality(ProviderOf(providerCode)))
{
}

Position::~Position() = default;

// Indexed by the enum's numeric value: 1 gives code 2, 2 gives code 1, and 3 to 5 give 5 to 7.
// Value 0 and anything outside the table give 255, which is held as -1 in a signed char.
signed char Position::ProviderCode(ELocationProvider provider)
{
    static const unsigned char kCodes[] = {255, 2, 1, 5, 6, 7};
    const int32 at = static_cast<int32>(provider);
    return static_cast<signed char>(at >= 0 && at <= 5 ? kCodes[at] : 255);
}

ELocationProvider Position::ProviderOf(signed char code)
{
    // Codes 3 and 4 are read but stand for no provider.
    static const ELocationProvider kProviders[] = {LP_Unknown,   LP_Provider2, LP_Provider1, LP_Unknown,
                                                   LP_Unknown,   LP_Provider3, LP_Provider4, LP_Provider5};
    // Going through unsigned char turns the stored -1 back into 255, which then fails the bound.
    // Left signed, a negative code would pass the test and index before the table.
    const unsigned char at = static_cast<unsigned char>(code);
    return at < 8 ? kProviders[at] : LP_Unknown;
}

// Only two providers imply a quality; the rest, LP_Unknown included, give FQ_Unknown.
EFixQuality Position::DerivedFixQuality(ELocationProvider provider)
{
    switch (provider) {
    case LP_Provider1:
        return FQ_Quality3;
    case LP_Provider2:
        return FQ_Quality2;
    default:
        return FQ_Unknown;
    }
}

ELocationProvider Position::GetProvider() const
{
    return ProviderOf(m_providerCode);
}

// The small margin lets a speed that rounding pushed just below zero, such as -0.000001, still
// count, while -1 means no speed. NaN compares false and so counts as none.
bool Position::HasSpeed() const
{
    return m_speed > -kRecordTolerance;
}

// Both 0 and 360 are accepted. NaN is already turned away by the first comparison, so the negated
// second one never decides for it.
bool Position::HasCourse() const
{
    return m_course > -kRecordTolerance && !(m_course > 360.0);
}

void Position::SetFixQuality()
{
    m_fixQuality = DerivedFixQuality(GetProvider());
}

// Fix quality must match exactly. Provider code, satellite time, vertical accuracy and course
// accuracy are not compared.
bool Position::operator==(const Position& other) const
{
    return m_fixQuality == other.m_fixQuality && NearlyEqual(m_latitude, other.m_latitude, kCoordinateTolerance) &&
           NearlyEqual(m_longitude, other.m_longitude, kCoordinateTolerance) &&
           NearlyEqual(m_altitude, other.m_altitude) && NearlyEqual(m_course, other.m_course) &&
           NearlyEqual(m_speed, other.m_speed) && NearlyEqual(m_speedAccuracy, other.m_speedAccuracy) &&
           NearlyEqual(m_horizontalAccuracy, other.m_horizontalAccuracy);
}

// The numbers are the contract with map and differ from the constructors' argument order: the
// satellite time comes last, as field 11.
bool Position::encode(pz::StructEncoder& encoder)
{
    encoder.encode(1, m_providerCode);
    encoder.encode(2, m_latitude);
    encoder.encode(3, m_longitude);
    encoder.encode(4, m_altitude);
    encoder.encode(5, m_course);
    encoder.encode(6, m_speed);
    encoder.encode(7, m_horizontalAccuracy);
    encoder.encode(8, m_verticalAccuracy);
    encoder.encode(9, m_speedAccuracy);
    encoder.encode(10, m_courseAccuracy);
    return encoder.encode(11, m_satelliteTime);
}

bool Position::map(pz::StructDecoder& decoder)
{
    decoder.add(1, m_providerCode);
    decoder.add(2, m_latitude);
    decoder.add(3, m_longitude);
    decoder.add(4, m_altitude);
    decoder.add(5, m_course);
    decoder.add(6, m_speed);
    decoder.add(7, m_horizontalAccuracy);
    decoder.add(8, m_verticalAccuracy);
    decoder.add(9, m_speedAccuracy);
    decoder.add(10, m_courseAccuracy);
    decoder.add(11, m_satelliteTime);
    return true;
}

// Needs m_providerCode to be filled in already, so it belongs after the fields are read, not in
// map. Code 1, for example, leads to LP_Provider1 and then FQ_Quality3.
bool Position::end()
{
    SetFixQuality();
    return true;
}

} // namespace datatypes
} // namespace esm
