#pragma once
// The motion records: device acceleration (kind 2) and rotation rate (kind 3) in the device's
// axes, as the application pushes them, and vehicle acceleration (kind 4) and rotation rate
// (kind 5) with their noises (-1 when unknown), as the sensor fusion builds them. Values are
// stored as their producers give them; nothing is converted or checked.
//
//   device acceleration:  03 | 09 x | 11 y | 19 z | 20 unit (signed byte) | 04
//   rotation rate:        03 | 09 x | 11 y | 19 z | 04
//   vehicle records:      03 | 09 | 11 | 19 three values | 21 | 29 | 31 their noises | 04
#include <EventSource/DataTypes/AbstractData.h>

namespace esm {
namespace datatypes {

class IDeviceAcceleration : public AbstractData, public OfType<DT_DeviceAcceleration> {
public:
    // Held in 32 bits, carried as a signed byte: only the low byte survives a round trip.
    enum EUnitOfMeasurement : int32 {
        UM_StandardGravity = 0,
        UM_MetersPerSecondSquared = 1,
    };
    virtual double GetX() const = 0;
    virtual double GetY() const = 0;
    virtual double GetZ() const = 0;
    virtual EUnitOfMeasurement GetUnit() const = 0;

protected:
    using AbstractData::AbstractData;
};

class DeviceAcceleration : public IDeviceAcceleration {
public:
    DeviceAcceleration();
    DeviceAcceleration(long acquisitionTimestamp, double x, double y, double z, EUnitOfMeasurement unit);
    ~DeviceAcceleration() override;

    bool encode(pz::StructEncoder& encoder) override;
    bool map(pz::StructDecoder& decoder) override;

    double GetX() const override { return m_xyz[0]; }
    double GetY() const override { return m_xyz[1]; }
    double GetZ() const override { return m_xyz[2]; }
    EUnitOfMeasurement GetUnit() const override { return m_unit; }

    // x, y and z within the records' tolerance; the unit takes no part.
    bool operator==(const DeviceAcceleration& other) const;

private:
    double m_xyz[3] = {0.0, 0.0, 0.0};
    EUnitOfMeasurement m_unit = UM_StandardGravity;
};

// Radians per second about the device's axes.
class IDeviceRotationRate : public AbstractData, public OfType<DT_DeviceRotationRate> {
public:
    virtual double GetX() const = 0;
    virtual double GetY() const = 0;
    virtual double GetZ() const = 0;

protected:
    using AbstractData::AbstractData;
};

class DeviceRotationRate : public IDeviceRotationRate {
public:
    DeviceRotationRate();
    DeviceRotationRate(long acquisitionTimestamp, double x, double y, double z);
    ~DeviceRotationRate() override;

    bool encode(pz::StructEncoder& encoder) override;
    bool map(pz::StructDecoder& decoder) override;

    double GetX() const override { return m_xyz[0]; }
    double GetY() const override { return m_xyz[1]; }
    double GetZ() const override { return m_xyz[2]; }

    bool operator==(const DeviceRotationRate& other) const;

private:
    double m_xyz[3] = {0.0, 0.0, 0.0};
};

// Metres per second squared in the vehicle's axes.
class IVehicleAcceleration : public AbstractData, public OfType<DT_VehicleAcceleration> {
public:
    virtual double GetForward() const = 0;
    virtual double GetLateral() const = 0;
    virtual double GetTransversal() const = 0;
    virtual double GetForwardNoise() const = 0;
    virtual double GetLateralNoise() const = 0;
    virtual double GetTransversalNoise() const = 0;

protected:
    using AbstractData::AbstractData;
};

class VehicleAcceleration : public IVehicleAcceleration {
public:
    // Values 0, noises -1.
    VehicleAcceleration();
    VehicleAcceleration(long acquisitionTimestamp, double forward, double lateral, double transversal,
                        double forwardNoise, double lateralNoise, double transversalNoise);
    ~VehicleAcceleration() override;

    bool encode(pz::StructEncoder& encoder) override;
    bool map(pz::StructDecoder& decoder) override;

    double GetForward() const override { return m_values[0]; }
    double GetLateral() const override { return m_values[1]; }
    double GetTransversal() const override { return m_values[2]; }
    double GetForwardNoise() const override { return m_values[3]; }
    double GetLateralNoise() const override { return m_values[4]; }
    double GetTransversalNoise() const override { return m_values[5]; }

    bool operator==(const VehicleAcceleration& other) const;

private:
    // The three values, then their noises: the kind block's fields 1 to 6.
    double m_values[6] = {0.0, 0.0, 0.0, -1.0, -1.0, -1.0};
};

// Radians per second about the vehicle's axes.
class IVehicleRotationRate : public AbstractData, public OfType<DT_VehicleRotationRate> {
public:
    virtual double GetRollRate() const = 0;
    virtual double GetPitchRate() const = 0;
    virtual double GetTurnRate() const = 0;
    virtual double GetRollRateNoise() const = 0;
    virtual double GetPitchRateNoise() const = 0;
    virtual double GetTurnRateNoise() const = 0;

protected:
    using AbstractData::AbstractData;
};

class VehicleRotationRate : public IVehicleRotationRate {
public:
    // Rates 0, noises -1.
    VehicleRotationRate();
    VehicleRotationRate(long acquisitionTimestamp, double rollRate, double pitchRate, double turnRate,
                        double rollRateNoise, double pitchRateNoise, double turnRateNoise);
    ~VehicleRotationRate() override;

    bool encode(pz::StructEncoder& encoder) override;
    bool map(pz::StructDecoder& decoder) override;

    double GetRollRate() const override { return m_values[0]; }
    double GetPitchRate() const override { return m_values[1]; }
    double GetTurnRate() const override { return m_values[2]; }
    double GetRollRateNoise() const override { return m_values[3]; }
    double GetPitchRateNoise() const override { return m_values[4]; }
    double GetTurnRateNoise() const override { return m_values[5]; }

    bool operator==(const VehicleRotationRate& other) const;

private:
    double m_values[6] = {0.0, 0.0, 0.0, -1.0, -1.0, -1.0};
};

} // namespace datatypes
} // namespace esm
