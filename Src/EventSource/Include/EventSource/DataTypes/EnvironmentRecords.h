#pragma once
// The environment records: a temperature with its coarse level (kind 11) and a pressure reading
// (kind 16), in their producers' scales.
//
//   temperature:  03 | 09 degrees | 10 level (one byte) | 04
//   pressure:     03 | 0D pressure (float) | 04
#include <EventSource/DataTypes/AbstractData.h>

namespace esm {
namespace datatypes {

// 0 unknown; 1 to 5 rising classes (up to 35, 45, 55, 65 degrees, and above).
enum ETemperatureLevel : int32 {
    TL_Unknown = 0,
    TL_Level1 = 1,
    TL_Level2 = 2,
    TL_Level3 = 3,
    TL_Level4 = 4,
    TL_Level5 = 5,
};

class ITemperature : public AbstractData, public OfType<DT_Temperature> {
public:
    virtual ETemperatureLevel GetTemperatureLevel() const = 0;
    virtual double GetTemperatureDegrees() const = 0;

protected:
    using AbstractData::AbstractData;
};

class Temperature : public ITemperature {
public:
    Temperature();
    // Both kept as given.
    Temperature(long acquisitionTimestamp, double degrees, ETemperatureLevel level);
    // The level derived from the degrees (0 for NaN).
    Temperature(long acquisitionTimestamp, double degrees);
    ~Temperature() override;

    bool encode(pz::StructEncoder& encoder) override;
    // The level is carried as one byte: decoding replaces only its low byte.
    bool map(pz::StructDecoder& decoder) override;

    ETemperatureLevel GetTemperatureLevel() const override { return m_level; }
    double GetTemperatureDegrees() const override { return m_degrees; }

    // Equal levels and degrees within the records' tolerance.
    bool operator==(const Temperature& other) const;

private:
    double m_degrees = 0.0;
    ETemperatureLevel m_level = TL_Unknown;
};

class IPressure : public AbstractData, public OfType<DT_Pressure> {
public:
    virtual float GetPressure() const = 0;

protected:
    using AbstractData::AbstractData;
};

class Pressure : public IPressure {
public:
    Pressure();
    Pressure(long acquisitionTimestamp, float pressure);
    ~Pressure() override;

    bool encode(pz::StructEncoder& encoder) override;
    bool map(pz::StructDecoder& decoder) override;

    float GetPressure() const override { return m_pressure; }

    // The single-precision difference strictly below 1e-5; a NaN is never equal.
    bool operator==(const Pressure& other) const;

private:
    float m_pressure = 0.0f;
};

} // namespace datatypes
} // namespace esm
