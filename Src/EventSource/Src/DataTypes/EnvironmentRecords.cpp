/*
 * Temperature and pressure records that turn their measurements into numbered fields and back. The
 * encode and map of a record must agree on each field's number and width, since the number is what
 * ties a stored value to its member. The acquisition timestamp goes to the base class and is
 * neither encoded nor compared here.
 */
#include <EventSource/DataTypes/EnvironmentRecords.h>

#include "RecordFields.h"

#include <cmath>

namespace esm {
namespace datatypes {

namespace {

// An upper bound belongs to the lower level: 45.0 gives TL_Level2 and 45.1 gives TL_Level3. NaN
// fails each comparison, so the last test cannot become a plain return without turning NaN into
// TL_Level5.
ETemperatureLevel LevelOf(double degrees)
{
    if (degrees <= 35.0)
        return TL_Level1;
    if (degrees <= 45.0)
        return TL_Level2;
    if (degrees <= 55.0)
        return TL_Level3;
    if (degrees <= 65.0)
        return TL_Level4;
    if (degrees > 65.0)
        return TL_Level5;
    return TL_Unknown; // NaN
}

} // namespace

Temperature::Temperature() : ITemperature(DT_Temperature, 0) {}

Temperature::Temperature(long acquisitionTimestamp, double degrees, ETemperatureLevel level)
    : ITemperature(DT_Temperature, acquisitionTimestamp), m_degrees(degrees), m_level(level)
{
}

Temperature::Temperature(long acquisitionTimestamp, double degrees)
    : ITemperature(DT_Temperature, acquisitionTimestamp), m_degrees(degrees), m_level(LevelOf(degrees))
{
}

Temperature::~Temperature() = default;

bool Temperature::encode(pz::StructEncoder& encoder)
{
    encoder.encode(1, m_degrees);
    return encoder.encode(2, static_cast<signed char>(m_level));
}

bool Temperature::map(pz::StructDecoder& decoder)
{
    decoder.add(1, m_degrees);
    // The level's low-order byte, which comes first in this little-endian layout.
    decoder.add(2, *reinterpret_cast<signed char*>(&m_level));
    return true;
}

bool Temperature::operator==(const Temperature& other) const
{
    return m_level == other.m_level && NearlyEqual(m_degrees, other.m_degrees);
}

Pressure::Pressure() : IPressure(DT_Pressure, 0) {}

Pressure::Pressure(long acquisitionTimestamp, float pressure)
    : IPressure(DT_Pressure, acquisitionTimestamp), m_pressure(pressure)
{
}

Pressure::~Pressure() = default;

bool Pressure::encode(pz::StructEncoder& encoder)
{
    return encoder.encode(1, m_pressure);
}

bool Pressure::map(pz::StructDecoder& decoder)
{
    decoder.add(1, m_pressure);
    return true;
}

bool Pressure::operator==(const Pressure& other) const
{
    // The tolerance is absolute. From 128 upward neighbouring floats lie more than 1e-5 apart, so
    // there only identical values compare equal. NaN on either side gives false.
    return std::fabs(m_pressure - other.m_pressure) < 1e-5f;
}

} // namespace datatypes
} // namespace esm
