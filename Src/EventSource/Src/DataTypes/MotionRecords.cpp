#include <EventSource/DataTypes/MotionRecords.h>
#include <EventSource/DataTypes/OrientationRecords.h>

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

bool DeviceAcceleration::operator==(const DeviceAcceleration& other) const
{
    return NearlyEqual(m_xyz, other.m_xyz);
}

DeviceRotationRate::DeviceRotationRate() : DoublesRecord(DT_DeviceRotationRate, 0) {}

DeviceRotationRate::DeviceRotationRate(long acquisitionTimestamp, double x, double y, double z)
    : DoublesRecord(DT_DeviceRotationRate, acquisitionTimestamp, x, y, z)
{
}

DeviceRotationRate::~DeviceRotationRate() = default;

bool DeviceRotationRate::operator==(const DeviceRotationRate& other) const
{
    return NearlyEqual(m_values, other.m_values);
}

VehicleAcceleration::VehicleAcceleration() : DoublesRecord(DT_VehicleAcceleration, 0, 0.0, 0.0, 0.0, -1.0, -1.0, -1.0) {}

VehicleAcceleration::VehicleAcceleration(long acquisitionTimestamp, double forward, double lateral,
                                         double transversal, double forwardNoise, double lateralNoise,
                                         double transversalNoise)
    : DoublesRecord(DT_VehicleAcceleration, acquisitionTimestamp, forward, lateral, transversal, forwardNoise,
                    lateralNoise, transversalNoise)
{
}

VehicleAcceleration::~VehicleAcceleration() = default;

bool VehicleAcceleration::operator==(const VehicleAcceleration& other) const
{
    return NearlyEqual(m_values, other.m_values);
}

VehicleRotationRate::VehicleRotationRate() : DoublesRecord(DT_VehicleRotationRate, 0, 0.0, 0.0, 0.0, -1.0, -1.0, -1.0) {}

VehicleRotationRate::VehicleRotationRate(long acquisitionTimestamp, double rollRate, double pitchRate,
                                         double turnRate, double rollRateNoise, double pitchRateNoise,
                                         double turnRateNoise)
    : DoublesRecord(DT_VehicleRotationRate, acquisitionTimestamp, rollRate, pitchRate, turnRate, rollRateNoise,
                    pitchRateNoise, turnRateNoise)
{
}

VehicleRotationRate::~VehicleRotationRate() = default;

bool VehicleRotationRate::operator==(const VehicleRotationRate& other) const
{
    return NearlyEqual(m_values, other.m_values);
}

template <class I, unsigned N> bool DoublesRecord<I, N>::encode(pz::StructEncoder& encoder)
{
    return EncodeDoubles(encoder, 1, m_values);
}

template <class I, unsigned N> bool DoublesRecord<I, N>::map(pz::StructDecoder& decoder)
{
    MapDoubles(decoder, 1, m_values);
    return true;
}

template class DoublesRecord<IDeviceRotationRate, 3>;
template class DoublesRecord<IVehicleAcceleration, 6>;
template class DoublesRecord<IVehicleRotationRate, 6>;
template class DoublesRecord<IMagneticField, 3>;

} // namespace datatypes
} // namespace esm
