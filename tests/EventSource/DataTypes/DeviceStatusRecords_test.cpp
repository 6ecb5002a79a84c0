// The battery, activity and user-data records: their code tables, kind blocks, read-back and
// equality, and the ownership of a user-data record's bytes.
#include <EventSource/DataTypes/DeviceStatusRecords.h>

#include <support/PlatformFixture.h>
#include <support/SensorRecordBytes.h>
#include <support/SensorRecordReadBack.h>
#include <support/VtableSlot.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
namespace DeviceStatusRecords_test {

using namespace esm::datatypes;
using qortest::BytesOfHex;
using qortest::KindBlockOf;
using qortest::SpacedHex;

// The fixture adds no state, so each test builds its own records. Expected blocks are written as
// hex so that a change in field order, number or encoding shows up as a byte difference.
class DeviceStatusRecordsTest : public qortest::PlatformTest {};

TEST_F(DeviceStatusRecordsTest, BatteryGoldenBlockAndReadBack)
{
    // The fractional timestamp and the nonzero values make conversions visible: 5.9 is cut to 5,
    // and -5.9 further down to -5, so truncation is toward zero, not downward.
    BatteryInformation battery(5.9, 80, BS_Discharging, BH_Good, false, PT_USB, 0, 30);
    EXPECT_EQ(battery.GetType(), DT_BatteryInformation);
    EXPECT_EQ(battery.GetAcquisitionTimestamp(), 5);
    // 03 opens the block and 04 closes it. Between them each field is a tag and a zig-zag varint:
    // level 80 becomes 160, written A0 01, discharging is code 3 and becomes 06, and temperature
    // 30 becomes 60, or 3C. Zero fields such as the voltage are still written.
    EXPECT_EQ(SpacedHex(KindBlockOf(battery)), "03 08 A0 01 10 06 18 04 20 00 28 04 30 00 38 3C 04");
    EXPECT_EQ(BatteryInformation(-5.9, 0, BS_Unknown, BH_Unknown, false, PT_Unknown, 0, 0).GetAcquisitionTimestamp(), -5);

    // Reading into a default record proves that the values come from the recording. The getters
    // are checked as well as equality because equality alone would not show which field holds
    // which value.
    BatteryInformation read;
    qortest::ReadBackInto(battery, read);
    EXPECT_TRUE(read == battery);
    EXPECT_EQ(read.GetBatteryLevel(), 80);
    EXPECT_EQ(read.GetBatteryState(), BS_Discharging);
    EXPECT_EQ(read.GetBatteryHealth(), BH_Good);
    EXPECT_EQ(read.GetPluggedType(), PT_USB);
    EXPECT_EQ(read.GetTemperature(), 30);

    // Every byte of the signed fields survives, the extremes included.
    BatteryInformation extremes(1L, -128, 127, -1, true, -128, 127, -128);
    // State 127 and health -1 have no value of their own, so comparing the records shows that the
    // raw codes are kept and not replaced by the unknown code.
    BatteryInformation readExtremes;
    qortest::ReadBackInto(extremes, readExtremes);
    EXPECT_TRUE(readExtremes == extremes);
    EXPECT_TRUE(readExtremes.GetLowBatteryNoticed());
    EXPECT_EQ(readExtremes.GetVoltage(), 127);
}

TEST_F(DeviceStatusRecordsTest, BatteryCodeTables)
{
    // The default record reads as unknown in its three coded fields and as zero or false in the
    // rest.
    const BatteryInformation empty;
    EXPECT_EQ(empty.GetBatteryState(), BS_Unknown);
    EXPECT_EQ(empty.GetBatteryHealth(), BH_Unknown);
    EXPECT_EQ(empty.GetPluggedType(), PT_Unknown);
    EXPECT_EQ(empty.GetBatteryLevel(), 0);
    EXPECT_EQ(empty.GetVoltage(), 0);
    EXPECT_EQ(empty.GetTemperature(), 0);
    EXPECT_FALSE(empty.GetLowBatteryNoticed());

    // The typed constructor stores the codes the raw one is given.
    const struct {
        EBatteryState state;
        EBatteryHealth health;
        EPluggedType plugged;
        // Values and codes are separate numberings. BS_Full is stored as 5, yet the number 5 cast
        // to EBatteryState is stored as 1, the unknown code. Unknown is 1 for state and health but
        // -1 for the plugged type.
        signed char stateCode, healthCode, pluggedCode;
    } typed[] = {
        {BS_Full, BH_Cold, PT_Wireless, 5, 7, 4},
        {BS_Unknown, BH_Unknown, PT_Unknown, 1, 1, -1},
        {BS_Charging, BH_Overheat, PT_AC, 2, 3, 1},
        {static_cast<EBatteryState>(5), static_cast<EBatteryHealth>(7), static_cast<EPluggedType>(4), 1, 1, -1},
        {static_cast<EBatteryState>(-1), static_cast<EBatteryHealth>(-1), static_cast<EPluggedType>(-1), 1, 1, -1},
    };
    for (const auto& c : typed) {
        // The enum arguments pick the typed constructor and the signed char ones the raw
        // constructor. Equality compares stored codes, so a match means that the tables gave
        // exactly the listed codes.
        const BatteryInformation fromValues(0.0, 0, c.state, c.health, false, c.plugged, 0, 0);
        const BatteryInformation fromCodes(0L, 0, c.stateCode, c.healthCode, false, c.pluggedCode, 0, 0);
        EXPECT_TRUE(fromValues == fromCodes) << c.state << " " << c.health << " " << c.plugged;
    }

    // Codes read back by the table; anything without a value of its own is value 0.
    const struct {
        // One code is passed to all three tables at once, since they disagree on its meaning: 2 is
        // charging, good and USB. The range runs one past the highest known code, 7, and down to
        // -1.
        signed char code;
        EBatteryState state;
        EBatteryHealth health;
        EPluggedType plugged;
    } codes[] = {
        {-1, BS_Unknown, BH_Unknown, PT_Unknown}, {0, BS_Unknown, BH_Unknown, PT_Unknown},
        {1, BS_Unknown, BH_Unknown, PT_AC},       {2, BS_Charging, BH_Good, PT_USB},
        {3, BS_Discharging, BH_Overheat, PT_Unknown}, {4, BS_NotCharging, BH_Dead, PT_Wireless},
        {5, BS_Full, BH_OverVoltage, PT_Unknown}, {6, BS_Unknown, BH_UnspecifiedFailure, PT_Unknown},
        {7, BS_Unknown, BH_Cold, PT_Unknown},     {8, BS_Unknown, BH_Unknown, PT_Unknown},
    };
    for (const auto& c : codes) {
        const BatteryInformation battery(0L, 0, c.code, c.code, false, c.code, 0, 0);
        // The code is printed as an int because a signed char would be streamed as a character.
        EXPECT_EQ(battery.GetBatteryState(), c.state) << int(c.code);
        EXPECT_EQ(battery.GetBatteryHealth(), c.health) << int(c.code);
        EXPECT_EQ(battery.GetPluggedType(), c.plugged) << int(c.code);
    }
}

TEST_F(DeviceStatusRecordsTest, BatteryEqualityComparesTheStoredCodes)
{
    const BatteryInformation base(1L, 50, 2, 2, false, 1, 4, 20);
    // Only the timestamp differs here, 1 against 99, so it takes no part in equality.
    EXPECT_TRUE(base == BatteryInformation(99L, 50, 2, 2, false, 1, 4, 20));
    // Codes 6 and 7 both read as state 0, yet they differ.
    EXPECT_FALSE(BatteryInformation(1L, 0, 6, 1, false, -1, 0, 0) == BatteryInformation(1L, 0, 7, 1, false, -1, 0, 0));
    // Each entry changes one field of the base by the smallest step, in constructor order from
    // level to temperature, so a field dropped from the comparison makes its own entry fail.
    const BatteryInformation differing[] = {
        {1L, 51, 2, 2, false, 1, 4, 20}, {1L, 50, 3, 2, false, 1, 4, 20}, {1L, 50, 2, 3, false, 1, 4, 20},
        {1L, 50, 2, 2, true, 1, 4, 20},  {1L, 50, 2, 2, false, 2, 4, 20}, {1L, 50, 2, 2, false, 1, 5, 20},
        {1L, 50, 2, 2, false, 1, 4, 21},
    };
    for (const auto& other : differing)
        EXPECT_FALSE(base == other);
}

TEST_F(DeviceStatusRecordsTest, ActivityCodesAndConfidence)
{
    // A default activity holds code 4, which zig-zag writes as 08, and confidence 0. Zero percent
    // reads as low confidence, not as unknown.
    const Activity empty;
    EXPECT_EQ(empty.GetType(), DT_Activity);
    EXPECT_EQ(empty.GetActivityType(), AT_Unknown);
    EXPECT_EQ(empty.GetActivityConfidence(), AC_ConfidenceLow);
    // The cast is needed because the block helper takes a non-const record.
    EXPECT_EQ(SpacedHex(KindBlockOf(const_cast<Activity&>(empty))), "03 08 08 10 00 04");

    const struct {
        // The rows sit on both sides of each threshold: 0 to 33 is low, 34 to 66 medium, 67 to 100
        // high, and a percentage outside 0 to 100 is unknown.
        signed char percent;
        EActivityConfidence confidence;
    } percents[] = {{-1, AC_ConfidenceUnknown}, {0, AC_ConfidenceLow},     {33, AC_ConfidenceLow},
                    {34, AC_ConfidenceMedium},  {66, AC_ConfidenceMedium}, {67, AC_ConfidenceHigh},
                    {100, AC_ConfidenceHigh},   {101, AC_ConfidenceUnknown}};
    for (const auto& c : percents)
        EXPECT_EQ(Activity(0L, static_cast<signed char>(4), c.percent).GetActivityConfidence(), c.confidence)
            << int(c.percent);

    // The index is the raw code. Codes 4, 6 and 10 give AT_Unknown, and flying is code 9 although
    // its enum value is 8.
    const EActivityType byCode[] = {AT_InVehicle, AT_OnBicycle, AT_OnFoot, AT_Still, AT_Unknown, AT_Tilting,
                                    AT_Unknown,   AT_Walking,   AT_Running, AT_Flying, AT_Unknown};
    for (int code = 0; code <= 10; ++code)
        EXPECT_EQ(Activity(0L, static_cast<signed char>(code), static_cast<signed char>(0)).GetActivityType(),
                  byCode[code])
            << code;
    EXPECT_EQ(Activity(0L, static_cast<signed char>(-1), static_cast<signed char>(0)).GetActivityType(), AT_Unknown);

    // Every type, 8 included, survives a recording; a value outside 0 to 8 leaves code 4.
    for (int type = AT_Unknown; type <= AT_Flying; ++type) {
        // The enum value is mapped to a code when the record is built and back again by the
        // getter, so this loop covers both directions of the table.
        Activity typed(3L, static_cast<EActivityType>(type), AC_ConfidenceMedium);
        Activity read;
        qortest::ReadBackInto(typed, read);
        EXPECT_EQ(read.GetActivityType(), type);
        EXPECT_EQ(read.GetActivityConfidence(), AC_ConfidenceMedium);
        EXPECT_TRUE(read == typed);
    }
    // The raw constructor needs the casts, as plain int arguments would not name it exactly. High
    // confidence is stored as 100 percent.
    EXPECT_TRUE(Activity(0L, static_cast<EActivityType>(9), AC_ConfidenceHigh) ==
                Activity(0L, static_cast<signed char>(4), static_cast<signed char>(100)));
    EXPECT_TRUE(Activity(0L, static_cast<EActivityType>(-1), static_cast<EActivityConfidence>(4)) == empty);
    // Low confidence given as a value is stored as 33, written 42 after zig-zag, while the default
    // record stores 0. Both read as low but their bytes differ. Flying's code 9 becomes 12.
    Activity flying(0L, AT_Flying, AC_ConfidenceLow);
    EXPECT_EQ(SpacedHex(KindBlockOf(flying)), "03 08 12 10 42 04");
}

TEST_F(DeviceStatusRecordsTest, UserDataKindBlocks)
{
    const char bytes[] = "abc";
    // With a length of 0 the bytes field is left out entirely, even though the pointer is not
    // null.
    UserData noBytes(1L, 7, bytes, 0, false);
    EXPECT_EQ(noBytes.GetType(), DT_UserData);
    EXPECT_EQ(SpacedHex(KindBlockOf(noBytes)), "03 08 07 04");
    // Tag 12 marks a length-delimited field: the length 03 follows, then the bytes as they are.
    UserData three(1L, 1, bytes, 3, false);
    EXPECT_EQ(SpacedHex(KindBlockOf(three)), "03 08 01 12 03 61 62 63 04");
    // The identifier is unsigned, without zig-zag.
    UserData large(1L, ~0ul, nullptr, 0, false);
    // All 64 bits set take ten varint bytes, nine carrying seven bits each and a last one carrying
    // the remaining bit.
    EXPECT_EQ(SpacedHex(KindBlockOf(large)), "03 08 FF FF FF FF FF FF FF FF FF 01 04");

    // Bytes well beyond the block encoder's first window arrive whole and in order.
    std::string many(5000, '\0');
    // Multiplying by 7 steps through all 256 byte values before repeating, so lost, repeated or
    // swapped stretches are likely to show.
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<char>(i * 7);
    UserData big(1L, 2, many.data(), static_cast<long>(many.size()), false);
    const std::string block = KindBlockOf(big);
    // The length 5000 is 39 * 128 + 8, so its varint is 88 27. The bytes start at offset 6, and
    // the closing 04 accounts for the extra 1 in the total size.
    EXPECT_EQ(block.substr(0, 6), BytesOfHex("03 08 02 12 88 27"));
    EXPECT_EQ(block.substr(6, many.size()), many);
    EXPECT_EQ(block.size(), 6 + many.size() + 1);
}

TEST_F(DeviceStatusRecordsTest, DecodedUserDataOwnsItsBytes)
{
    std::string bytes = qortest::WithKindBlock<UserData>(BytesOfHex("03 08 01 12 03 61 62 63 04"));
    UserData read;
    // The input string must outlive the decode so that it can be overwritten before the record is
    // read.
    qortest::DecodeInto(read, bytes);
    // The input is gone: the record holds its own copy.
    std::memset(&bytes[0], 0, bytes.size());
    EXPECT_EQ(read.GetIdentifier(), 1u);
    const IUserData::TBuffer buffer = read.GetBuffer();
    // The pointer and length are asserted first, because the string built next reads three bytes
    // through the pointer.
    ASSERT_EQ(buffer.second, 3);
    ASSERT_NE(buffer.first, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(buffer.first), 3), "abc");

    // Written again, the decoded record gives the same block.
    EXPECT_EQ(SpacedHex(KindBlockOf(read)), "03 08 01 12 03 61 62 63 04");

    UserData empty;
    // A block without the bytes field decodes to a length of 0.
    qortest::DecodeInto(empty, qortest::WithKindBlock<UserData>(BytesOfHex("03 08 07 04")));
    EXPECT_EQ(empty.GetIdentifier(), 7u);
    EXPECT_EQ(empty.GetBuffer().second, 0);
}

TEST_F(DeviceStatusRecordsTest, OwnedUserDataBytesAreReleasedWithTheRecord)
{
    // Under AddressSanitizer a release that does not match new[] is reported, and a missing one leaks.
    char* owned = new char[3]{'x', 'y', 'z'};
    {
        // The last argument hands the array to the record. The getter returns the very same
        // pointer, so the bytes are adopted and not copied, and the test must not delete them
        // itself.
        UserData record(1L, 3, owned, 3, true);
        EXPECT_EQ(record.GetBuffer().first, owned);
        EXPECT_EQ(SpacedHex(KindBlockOf(record)), "03 08 03 12 03 78 79 7A 04");
    }
    // Owned bytes a decode replaces go too.
    char* replaced = new char[2]{'p', 'q'};
    UserData record(1L, 3, replaced, 2, true);
    // The decoded block carries the single byte 41, the letter A, and takes the place of the two
    // adopted bytes.
    qortest::DecodeInto(record, qortest::WithKindBlock<UserData>(BytesOfHex("03 08 01 12 01 41 04")));
    EXPECT_EQ(std::string(static_cast<const char*>(record.GetBuffer().first), 1), "A");

    // Borrowed bytes stay the caller's.
    std::string borrowed = "keep";
    { UserData record2(1L, 3, borrowed.data(), 4, false); }
    // The record was destroyed at the end of its braces, and the string is still intact.
    EXPECT_EQ(borrowed, "keep");
}

// The accessors follow the record base's slots in their declared order.
TEST_F(DeviceStatusRecordsTest, AccessorSlots)
{
    using qortest::SlotOf;
    // The slot numbers pin the virtual call layout: inserting or reordering an accessor would
    // shift those after it. Slot 17 for the plugged type leaves room for exactly three accessors
    // after the level at 13.
    EXPECT_EQ(SlotOf(&IBatteryInformation::GetBatteryLevel), 13u);
    EXPECT_EQ(SlotOf(&IBatteryInformation::GetPluggedType), 17u);
    EXPECT_EQ(SlotOf(&IBatteryInformation::GetTemperature), 19u);
    EXPECT_EQ(SlotOf(&IActivity::GetActivityType), 13u);
    EXPECT_EQ(SlotOf(&IActivity::GetActivityConfidence), 14u);
    EXPECT_EQ(SlotOf(&IUserData::GetIdentifier), 13u);
    EXPECT_EQ(SlotOf(&IUserData::GetBuffer), 14u);
}

} // namespace DeviceStatusRecords_test
} // namespace
