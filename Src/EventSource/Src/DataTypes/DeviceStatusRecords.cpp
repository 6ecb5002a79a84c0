/*
 * Implements the battery, activity and user data records. Battery and activity keep the raw codes
 * of the recording as members; getters translate them to enums on each call, and the enum
 * constructors translate the other way. Unknown codes thus survive being read and written again
 * unchanged. User data keeps a pointer to bytes that belong to the caller, to the record, or to
 * its receive buffer after decoding. Field numbers in each encode and map pair must agree.
 */
#include <EventSource/DataTypes/DeviceStatusRecords.h>

#include "ByteRunValue.h"
#include "RecordFields.h"

namespace esm {
namespace datatypes {

namespace {

// Codes 2 to 5 are states 1 to 4, 2 to 7 health 1 to 6; anything else is value 0.
template <class E> E OffsetCodeValue(signed char code, int highest)
{
    // With highest 4, code 5 gives state 4, while code 6 is out of range and gives 0.
    return code >= 2 && code <= highest + 1 ? static_cast<E>(code - 1) : static_cast<E>(0);
}
// The inverse: value 4 is stored as 5 and value 0 as 1, which reads back as 0. A value out of
// range becomes initial.
signed char OffsetCode(int value, int highest, signed char initial)
{
    return value >= 0 && value <= highest ? static_cast<signed char>(value + 1) : initial;
}

EPluggedType PluggedOf(signed char code)
{
    switch (code) {
    case 1:
        return PT_AC;
    case 2:
        return PT_USB;
    case 4:
        return PT_Wireless;
    default:
        return PT_Unknown;
    }
}
// -1 is not among the codes PluggedOf lists, so an unknown type reads back as unknown.
signed char PluggedCode(EPluggedType plugged)
{
    switch (plugged) {
    case PT_AC:
        return 1;
    case PT_USB:
        return 2;
    case PT_Wireless:
        return 4;
    default:
        return -1;
    }
}

// The code stored for each type; code 6, and any code not listed, reads as type 0.
constexpr signed char kActivityCodes[] = {4, 0, 1, 2, 3, 5, 7, 8, 9};

} // namespace

BatteryInformation::BatteryInformation() : IBatteryInformation(DT_BatteryInformation, 0) {}

BatteryInformation::BatteryInformation(long timestamp, signed char level, signed char stateCode,
                                       signed char healthCode, bool lowBatteryNoticed, signed char pluggedCode,
                                       signed char voltage, signed char temperature)
    : IBatteryInformation(DT_BatteryInformation, timestamp), m_level(level), m_stateCode(stateCode),
      m_healthCode(healthCode), m_lowBatteryNoticed(lowBatteryNoticed), m_pluggedCode(pluggedCode),
      m_voltage(voltage), m_temperature(temperature)
{
}

// Drops any fraction of the timestamp and turns the enums into codes. Values out of range become
// code 1, which the getters read as value 0.
BatteryInformation::BatteryInformation(double timestamp, signed char level, EBatteryState state,
                                       EBatteryHealth health, bool lowBatteryNoticed, EPluggedType plugged,
                                       signed char voltage, signed char temperature)
    : BatteryInformation(static_cast<long>(timestamp), level, OffsetCode(state, BS_Full, 1),
                         OffsetCode(health, BH_Cold, 1), lowBatteryNoticed, PluggedCode(plugged), voltage, temperature)
{
}

BatteryInformation::~BatteryInformation() = default;

bool BatteryInformation::encode(pz::StructEncoder& encoder)
{
    encoder.encode(1, m_level);
    encoder.encode(2, m_stateCode);
    encoder.encode(3, m_healthCode);
    encoder.encode(4, m_lowBatteryNoticed);
    encoder.encode(5, m_pluggedCode);
    encoder.encode(6, m_voltage);
    return encoder.encode(7, m_temperature);
}

bool BatteryInformation::map(pz::StructDecoder& decoder)
{
    decoder.add(1, m_level);
    decoder.add(2, m_stateCode);
    decoder.add(3, m_healthCode);
    decoder.add(4, m_lowBatteryNoticed);
    decoder.add(5, m_pluggedCode);
    decoder.add(6, m_voltage);
    decoder.add(7, m_temperature);
    return true;
}

EBatteryState BatteryInformation::GetBatteryState() const
{
    return OffsetCodeValue<EBatteryState>(m_stateCode, BS_Full);
}

EBatteryHealth BatteryInformation::GetBatteryHealth() const
{
    return OffsetCodeValue<EBatteryHealth>(m_healthCode, BH_Cold);
}

EPluggedType BatteryInformation::GetPluggedType() const
{
    return PluggedOf(m_pluggedCode);
}

// Compares the raw codes, not their meaning: two different codes that both read as unknown make
// the records unequal. Timestamps are not compared.
bool BatteryInformation::operator==(const BatteryInformation& other) const
{
    return m_level == other.m_level && m_stateCode == other.m_stateCode && m_healthCode == other.m_healthCode &&
           m_lowBatteryNoticed == other.m_lowBatteryNoticed && m_pluggedCode == other.m_pluggedCode &&
           m_voltage == other.m_voltage && m_temperature == other.m_temperature;
}

Activity::Activity() : IActivity(DT_Activity, 0) {}

Activity::Activity(long timestamp, signed char activityCode, signed char confidence)
    : IActivity(DT_Activity, timestamp), m_activityCode(activityCode), m_confidence(confidence)
{
}

Activity::Activity(long timestamp, EActivityType type, EActivityConfidence confidence)
    : IActivity(DT_Activity, timestamp)
{
    // The range check guards the table index; a type outside it leaves the member's default code.
    if (type >= AT_Unknown && type <= AT_Flying)
        m_activityCode = kActivityCodes[type];
    // Each level is stored as the upper bound of its range in GetActivityConfidence, so it reads
    // back as the same level.
    switch (confidence) {
    case AC_ConfidenceLow:
        m_confidence = 33;
        break;
    case AC_ConfidenceMedium:
        m_confidence = 66;
        break;
    case AC_ConfidenceHigh:
        m_confidence = 100;
        break;
    default:
        break;
    }
}

Activity::~Activity() = default;

bool Activity::encode(pz::StructEncoder& encoder)
{
    encoder.encode(1, m_activityCode);
    return encoder.encode(2, m_confidence);
}

bool Activity::map(pz::StructDecoder& decoder)
{
    decoder.add(1, m_activityCode);
    decoder.add(2, m_confidence);
    return true;
}

EActivityType Activity::GetActivityType() const
{
    // Searches the table backwards from code to type: code 7 is at index 6, so type 6. The search
    // skips index 0, but its code 4 still ends at AT_Unknown below, like any unlisted code.
    for (int type = AT_InVehicle; type <= AT_Flying; ++type)
        if (kActivityCodes[type] == m_activityCode)
            return static_cast<EActivityType>(type);
    return AT_Unknown;
}

// The stored value is a percentage: 33 is still low, 34 to 66 medium, 67 to 100 high. Anything
// outside 0 to 100 is unknown.
EActivityConfidence Activity::GetActivityConfidence() const
{
    if (m_confidence < 0 || m_confidence > 100)
        return AC_ConfidenceUnknown;
    if (m_confidence <= 33)
        return AC_ConfidenceLow;
    if (m_confidence <= 66)
        return AC_ConfidenceMedium;
    return AC_ConfidenceHigh;
}

bool Activity::operator==(const Activity& other) const
{
    return m_activityCode == other.m_activityCode && m_confidence == other.m_confidence;
}

UserData::UserData() : IUserData(DT_UserData, 0) {}

// The bytes are not copied. Without ownsData the caller must keep them alive as long as the record
// uses them; with it they must come from new char[], since the record frees them with delete[].
UserData::UserData(long timestamp, unsigned long identifier, const void* data, long size, bool ownsData)
    : IUserData(DT_UserData, timestamp), m_identifier(identifier), m_data(data), m_size(size), m_ownsData(ownsData)
{
}

UserData::~UserData()
{
    ReleaseOwned();
}

void UserData::ReleaseOwned()
{
    if (m_ownsData)
        delete[] static_cast<const char*>(m_data);
    // Clearing the flag keeps the destructor from freeing the same bytes again after end has
    // released them.
    m_ownsData = false;
}

bool UserData::encode(pz::StructEncoder& encoder)
{
    const bool written = encoder.encode(1, m_identifier);
    // Size 0 writes no bytes whatever the pointer; without a pointer there are none to write.
    if (m_size <= 0 || !m_data)
        return written;
    // The head stays empty, so the field's payload is just the user's bytes.
    TByteRun bytes;
    bytes.run = m_data;
    bytes.runSize = static_cast<unsigned long>(m_size);
    return encoder.encode(2, bytes);
}

bool UserData::map(pz::StructDecoder& decoder)
{
    decoder.add(1, m_identifier);
    decoder.add(2, m_receive);
    return true;
}

bool UserData::end()
{
    // Must come before m_data is redirected: afterwards the old pointer would be lost, and
    // delete[] would be applied to memory that m_receive owns.
    ReleaseOwned();
    m_receive.SeekStart();
    // From here m_data points into m_receive, so it holds only while that buffer is left
    // unchanged.
    m_data = m_receive.GetBuffer();
    m_size = m_receive.GetSize();
    return true;
}

} // namespace datatypes
} // namespace esm
