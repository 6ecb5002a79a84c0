#pragma once
// The records that carry neither position nor motion: the device's battery status (kind 9), the
// user's detected activity (kind 10) and an application's own bytes in a recording (kind 18).
// Battery and activity records keep the small codes their sources deliver, which is what the
// binary form carries, and compute their enumerations from them on reading.
//
//   battery:    03 | 08 level | 10 state | 18 health | 20 low notice | 28 plugged | 30 voltage | 38 temperature | 04
//   activity:   03 | 08 code | 10 confidence | 04                       (one signed byte each)
//   user data:  03 | 08 identifier (unsigned) | 12 count bytes (only when there are bytes) | 04
#include <EventSource/DataTypes/AbstractData.h>
#include <Platform/IO/MemStream.h>
#include <Platform/STL/stl_pair.h>

namespace esm {
namespace datatypes {

// Value 0 of each enumeration is what a code without a value of its own reads as.
enum EBatteryState : int32 {
    BS_Unknown = 0,
    BS_Charging = 1,
    BS_Discharging = 2,
    BS_NotCharging = 3,
    BS_Full = 4,
};

enum EBatteryHealth : int32 {
    BH_Unknown = 0,
    BH_Good = 1,
    BH_Overheat = 2,
    BH_Dead = 3,
    BH_OverVoltage = 4,
    BH_UnspecifiedFailure = 5,
    BH_Cold = 6,
};

enum EPluggedType : int32 {
    PT_Unknown = 0,
    PT_AC = 1,
    PT_USB = 2,
    PT_Wireless = 3,
};

class IBatteryInformation : public AbstractData, public OfType<DT_BatteryInformation> {
public:
    virtual signed char GetBatteryLevel() const = 0;
    virtual EBatteryState GetBatteryState() const = 0;
    virtual EBatteryHealth GetBatteryHealth() const = 0;
    virtual bool GetLowBatteryNoticed() const = 0;
    virtual EPluggedType GetPluggedType() const = 0;
    virtual signed char GetVoltage() const = 0;
    virtual signed char GetTemperature() const = 0;

protected:
    using AbstractData::AbstractData;
};

class BatteryInformation : public IBatteryInformation {
public:
    BatteryInformation();
    // The codes as the source delivers them.
    BatteryInformation(long timestamp, signed char level, signed char stateCode, signed char healthCode,
                       bool lowBatteryNoticed, signed char pluggedCode, signed char voltage, signed char temperature);
    // The timestamp truncated toward zero; a value outside its enumeration leaves the initial code.
    BatteryInformation(double timestamp, signed char level, EBatteryState state, EBatteryHealth health,
                       bool lowBatteryNoticed, EPluggedType plugged, signed char voltage, signed char temperature);
    ~BatteryInformation() override;

    bool encode(pz::StructEncoder& encoder) override;
    bool map(pz::StructDecoder& decoder) override;

    signed char GetBatteryLevel() const override { return m_level; }
    EBatteryState GetBatteryState() const override;
    EBatteryHealth GetBatteryHealth() const override;
    bool GetLowBatteryNoticed() const override { return m_lowBatteryNoticed; }
    EPluggedType GetPluggedType() const override;
    signed char GetVoltage() const override { return m_voltage; }
    signed char GetTemperature() const override { return m_temperature; }

    // The seven stored fields, codes and not enumerations.
    bool operator==(const BatteryInformation& other) const;

private:
    signed char m_level = 0;
    signed char m_stateCode = 1;
    signed char m_healthCode = 1;
    bool m_lowBatteryNoticed = false;
    signed char m_pluggedCode = -1;
    signed char m_voltage = 0;
    signed char m_temperature = 0;
};

enum EActivityType : int32 {
    AT_Unknown = 0,
    AT_InVehicle = 1,
    AT_OnBicycle = 2,
    AT_OnFoot = 3,
    AT_Still = 4,
    AT_Tilting = 5,
    AT_Walking = 6,
    AT_Running = 7,
    AT_Flying = 8,
};

// Bands of the confidence percentage: 0 to 33, 34 to 66, 67 to 100; anything else is unknown.
enum EActivityConfidence : int32 {
    AC_ConfidenceUnknown = 0,
    AC_ConfidenceLow = 1,
    AC_ConfidenceMedium = 2,
    AC_ConfidenceHigh = 3,
};

class IActivity : public AbstractData, public OfType<DT_Activity> {
public:
    virtual EActivityType GetActivityType() const = 0;
    virtual EActivityConfidence GetActivityConfidence() const = 0;

protected:
    using AbstractData::AbstractData;
};

class Activity : public IActivity {
public:
    Activity();
    // Code and percentage as the source delivers them.
    Activity(long timestamp, signed char activityCode, signed char confidence);
    // Stores the code each value reads back as; a value outside its enumeration leaves the
    // initial code 4 or percentage 0.
    Activity(long timestamp, EActivityType type, EActivityConfidence confidence);
    ~Activity() override;

    bool encode(pz::StructEncoder& encoder) override;
    bool map(pz::StructDecoder& decoder) override;

    EActivityType GetActivityType() const override;
    EActivityConfidence GetActivityConfidence() const override;

    bool operator==(const Activity& other) const;

private:
    signed char m_activityCode = 4;
    signed char m_confidence = 0;
};

class IUserData : public AbstractData, public OfType<DT_UserData> {
public:
    // The data pointer and its signed 64-bit byte count.
    using TBuffer = pz::pair<const void*, long>;

    virtual unsigned long GetIdentifier() const = 0;
    // Borrowed: valid while the record lives.
    virtual TBuffer GetBuffer() const = 0;

protected:
    using AbstractData::AbstractData;
};

class UserData : public IUserData {
public:
    UserData();
    // Refers to the caller's bytes without copying them. Owned bytes (made with a plain new[])
    // are released with the record; borrowed ones must outlive it and every holder of it, so a
    // record handed to later work owns its bytes.
    UserData(long timestamp, unsigned long identifier, const void* data, long size, bool ownsData);
    ~UserData() override;
    UserData(const UserData&) = delete;
    UserData& operator=(const UserData&) = delete;

    bool encode(pz::StructEncoder& encoder) override;
    bool map(pz::StructDecoder& decoder) override;
    // The decoded bytes become the record's, held by its receive stream.
    bool end() override;

    unsigned long GetIdentifier() const override { return m_identifier; }
    TBuffer GetBuffer() const override { return TBuffer(m_data, m_size); }

private:
    void ReleaseOwned();

    unsigned long m_identifier = 0;
    const void* m_data = nullptr;
    long m_size = 0;
    bool m_ownsData = false;
    pz::BinMem m_receive;
};

} // namespace datatypes
} // namespace esm
