/*
 * Implements four motion records that keep their readings in fixed arrays of doubles, stored under
 * consecutive field numbers from 1. In each record, encode writes the members and map ties the
 * same members to the same numbers for reading, so the two have to change together. The
 * acquisition timestamp goes to the base class and is not one of the fields written here. Equality
 * looks at the arrays alone, within the shared record tolerance.
 */
#include <EventSource/DataTypes/MotionRecords.h>

#include "RecordFields.h"

namespace esm {
namespace datatypes {

DeviceAcceleration::DeviceAcceleration() : IDeviceAcceleration(DT_DeviceAcceleration, 0) {}

DeviceAcceleration::DeviceAcceleration(long acquisitionTimestamp, double x, double y, double z,
                                       EUnitOfMeasurement unit)
    : IDeviceAcceleration(DT_DeviceAcceleration, acquisitionTimestamp), m_xyz{x, y, z}, m_unit(unit)
{
}

DeviceAcceleration::~DeviceAcceleration() = default;

// The three axes take fields 1 to 3, which leaves 4 for the unit. The result is that of the last
// write, the unit's.
bool DeviceAcceleration::encode(pz::StructEncoder& encoder)
{
    EncodeDoubles(encoder, 1, m_xyz);
    return encoder.encode(4, static_cast<signed char>(m_unit));
}

bool DeviceAcceleration::map(pz::StructDecoder& decoder)
{
    MapDoubles(decoder, 1, m_xyz);
    // Written as a signed byte, read back by the 32-bit decoder: the byte, sign-extended.
    decoder.add(4, pz::StructDecoder::PCastVal<int, EUnitOfMeasurement>(m_unit));
    return true;
}

// Unit and timestamp take no part. With the default tolerance, axes of 1.0 and 1.000005 match,
// while 1.0 and 1.00002 do not.
bool DeviceAcceleration::operator==(const DeviceAcceleration& other) const
{
    return NearlyEqual(m_xyz, other.m_xyz);
}

DeviceRotationRate::DeviceRotationRate() : IDeviceRotationRate(DT_DeviceRotationRate, 0) {}

DeviceRotationRate::DeviceRotationRate(long acquisitionTimestamp, double x, double y, double z)
    : IDeviceRotationRate(DT_DeviceRotationRate, acquisitionTimestamp), m_xyz{x, y, z}
{
}

DeviceRotationRate::~DeviceRotationRate() = default;

bool DeviceRotationRate::encode(pz::StructEncoder& encoder)
{
    return EncodeDoubles(encoder, 1, m_xyz);
}

bool DeviceRotationRate::map(pz::StructDecoder& decoder)
{
    MapDoubles(decoder, 1, m_xyz);
    return true;
}

bool DeviceRotationRate::operator==(const DeviceRotationRate& other) const
{
    return NearlyEqual(m_xyz, other.m_xyz);
}

VehicleAcceleration::VehicleAcceleration() : IVehicleAcceleration(DT_VehicleAcceleration, 0) {}

// The order of this list fixes the field numbers: forward is m_values[0] and field 1, forwardNoise
// is m_values[3] and field 4. Reordering it would change the meaning of records already written.
VehicleAcceleration::VehicleAcceleration(long acquisitionTimestamp, double forward, double lateral,
                                         double transversal, double forwardNoise, double lateralNoise,
                                         double transversalNoise)
    : IVehicleAcceleration(DT_VehicleAcceleration, acquisitionTimestamp),
      m_values{forward, lateral, transversal, forwardNoise, lateralNoise, transversalNoise}
{
}

VehicleAcceleration::~VehicleAcceleration() = default;

bool VehicleAcceleration::encode(pz::StructEncoder& encoder)
{
    return EncodeDoubles(encoder, 1, m_values);
}

bool VehicleAcceleration::map(pz::StructDecoder& decoder)
{
    MapDoubles(decoder, 1, m_values);
    return true;
}

// The noises share the array with the readings, so a noise that differs beyond the tolerance makes
// two records unequal even when their accelerations match.
bool VehicleAcceleration::operator==(const VehicleAcceleration& other) const
{
    return NearlyEqual(m_values, other.m_values);
}

VehicleRotationRate::VehicleRotationRate() : IVehicleRotationRate(DT_VehicleRotationRate, 0) {}

// Rates come first and noises follow in the same order, so the noise of the rate at index i sits
// at i + 3: turnRate is field 3 and turnRateNoise field 6.
VehicleRotationRate::VehicleRotationRate(long acquisitionTimestamp, double rollRate, double pitchRate,
                                         double turnRate, double rollRateNoise, double pitchRateNoise,
                                         double turnRateNoise)
    : IVehicleRotationRate(DT_VehicleRotationRate, acquisitionTimestamp),
      m_values{rollRate, pitchRate, turnRate, rollRateNoise, pitchRateNoise, turnRateNoise}
{
}

VehicleRotationRate::~VehicleRotationRate() = default;

bool VehicleRotationRate::encode(pz::StructEncoder& encoder)
{
    return EncodeDoubles(encoder, 1, m_values);
}

bool VehicleRotationRate::map(pz::StructDecoder& decoder)
{
    MapDoubles(decoder, 1, m_values);
    return true;
}

bool VehicleRotationRate::operator==(const VehicleRotationRate& other) const
{
    return NearlyEqual(m_values, other.m_values);
}

} // namespace datatypes
} // namespace esm
