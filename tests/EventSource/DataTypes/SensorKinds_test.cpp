// The motion, orientation and environment records: their kind blocks, defaults, the fields
// carried in one byte, accessor slots, round trips of every kind and their equality rules.
#include <EventSource/DataTypes/EnvironmentRecords.h>
#include <EventSource/DataTypes/MotionRecords.h>
#include <EventSource/DataTypes/OrientationRecords.h>
#include <EventSource/DataTypes/Position.h>

#include <Platform/IO/MemStream.h>

#include <support/PlatformFixture.h>
#include <support/PositionSamples.h>
#include <support/SensorRecordBytes.h>
#include <support/SensorRecordDecoders.h>
#include <support/VtableSlot.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {
namespace SensorKinds_test {

using namespace esm::datatypes;
using qortest::Block;
using qortest::BytesOfHex;
using qortest::KindBlockOf;
using qortest::NaNWithPayload;
using qortest::SpacedHex;

// Checks the sensor record classes at three levels: the exact bytes of their kind blocks, the
// values their accessors derive from the stored fields, and what their == treats as equal.
// ReadBack sends a record through its own bytes, while DecodedKindBlock feeds a handwritten kind
// block behind a valid base block, which allows missing or unusually wide fields to be tried.
// Comparing bytes rather than values is what lets NaN, signed zero and similar cases be checked at
// all.
class SensorKindsTest : public qortest::PlatformTest {};

using EUnit = IDeviceAcceleration::EUnitOfMeasurement;

// Decodes record's own bytes into an empty record of its class with one decoder pair.
template <class T> T ReadBack(T& record)
{
    // Kept in a local string because the stream is built on its buffer, which must still exist
    // while Deserialize runs.
    const std::string bytes = qortest::Serialized(record);
    pz::BinMem in(const_cast<char*>(bytes.data()), bytes.size(), false);
    qortest::RecordDecoders<T> decoders;
    T read;
    read.Deserialize(in, decoders.base, decoders.kind);
    return read;
}

// An empty record of class T after decoding the given kind block (base block of T's kind).
template <class T> T DecodedKindBlock(const std::string& kindBlock)
{
    T empty;
    std::string base = qortest::Serialized(empty);
    // Drops the kind block and the 8-byte length before it, leaving the base block that names T's
    // kind. The caller's block is then appended with a length of its own.
    base.resize(base.size() - KindBlockOf(empty).size() - 8);
    const std::string bytes = base + Block(kindBlock);
    pz::BinMem in(const_cast<char*>(bytes.data()), bytes.size(), false);
    qortest::RecordDecoders<T> decoders;
    T read;
    read.Deserialize(in, decoders.base, decoders.kind);
    return read;
}

// The eight bytes of a double, low byte first, with a leading space so that the pieces can be
// joined after a tag. The next constant is -1.0, the value of an unset noise.
const std::string kZero = " 00 00 00 00 00 00 00 00";
const std::string kMinusOne = " 00 00 00 00 00 00 F0 BF";

TEST_F(SensorKindsTest, GoldenKindBlocks)
{
    // The end of an attitude block whose last six fields were given as 0, 0, 0, -1, -1, -1. Tags
    // are the field number times 8 plus a wire type: 39, 41 and 49 are doubles in fields 7 to 9,
    // and 50, 58 and 60 are integers in fields 10 to 12. Integers are zigzag coded, so -1 becomes
    // 01, and 04 closes the struct.
    const std::string fromProducers = " 39" + kZero + " 41" + kZero + " 49" + kZero + " 50 01 58 01 60 01 04";
    DeviceAcceleration deviceAcceleration(1, 1.5, 0, 0, IDeviceAcceleration::UM_MetersPerSecondSquared);
    DeviceRotationRate deviceRotation(1, 1.0, 2.0, -2.0);
    VehicleAcceleration vehicleAcceleration;
    VehicleRotationRate vehicleRotation;
    MagneticField magnetic(1, 0.5, -1.0, 4.0);
    Attitude attitude(1, 1.0, 2.0, 3.0, 0.5, 0.25, 0.125, 0, 0, 0, -1, -1, -1);
    // Different values in the last six fields expose a swap: 5, 2 and 3 appear as 0A, 04 and 06.
    Attitude extras(1, 0, 0, 0, 0, 0, 0, 1.0, 2.0, 4.0, 5, 2, 3);
    // Two enumerators become three stored fields: quadrant 3 (06), face value -1.0 and angle 270.
    // The angle is 540 in zigzag form, written in 7-bit groups as 9C 04.
    Orientation orientation(1, FT_Face2, OT_ThreeQuarterTurn);
    Temperature temperature(1, 20.0, TL_Level1);
    Compass compass(1, 0.0, AC_High);
    MountInformation mount(1, true, false, true);
    // Covers a negative value and one that needs two bytes: -1 gives 01, and 300 gives 600,
    // written as D8 04.
    HudRotation hud(1, -1, 300);
    // A float has wire type 5 and four bytes, hence the tag 0D where the doubles in field 1 have
    // 09.
    Pressure pressure(1, 1013.25f);
    const struct {
        const char* name;
        IData& record;
        std::string bytes;
    } cases[] = {
        {"device acceleration", deviceAcceleration,
         "03 09 00 00 00 00 00 00 F8 3F 11" + kZero + " 19" + kZero + " 20 02 04"},
        {"device rotation rate", deviceRotation,
         "03 09 00 00 00 00 00 00 F0 3F 11 00 00 00 00 00 00 00 40 19 00 00 00 00 00 00 00 C0 04"},
        {"empty vehicle acceleration", vehicleAcceleration,
         "03 09" + kZero + " 11" + kZero + " 19" + kZero + " 21" + kMinusOne + " 29" + kMinusOne + " 31" + kMinusOne + " 04"},
        {"empty vehicle rotation rate", vehicleRotation,
         "03 09" + kZero + " 11" + kZero + " 19" + kZero + " 21" + kMinusOne + " 29" + kMinusOne + " 31" + kMinusOne + " 04"},
        {"magnetic field", magnetic,
         "03 09 00 00 00 00 00 00 E0 3F 11" + kMinusOne + " 19 00 00 00 00 00 00 10 40 04"},
        {"attitude from the producers", attitude,
         "03 09 00 00 00 00 00 00 F0 3F 11 00 00 00 00 00 00 00 40 19 00 00 00 00 00 00 08 40"
         " 21 00 00 00 00 00 00 E0 3F 29 00 00 00 00 00 00 D0 3F 31 00 00 00 00 00 00 C0 3F" +
             fromProducers},
        {"attitude extras and bytes", extras,
         "03 09" + kZero + " 11" + kZero + " 19" + kZero + " 21" + kZero + " 29" + kZero + " 31" + kZero +
             " 39 00 00 00 00 00 00 F0 3F 41 00 00 00 00 00 00 00 40 49 00 00 00 00 00 00 10 40 50 0A 58 04 60 06 04"},
        {"orientation", orientation, "03 08 06 11" + kMinusOne + " 18 9C 04 04"},
        {"temperature", temperature, "03 09 00 00 00 00 00 00 34 40 10 02 04"},
        {"compass", compass, "03 09" + kZero + " 10 06 04"},
        {"mount information", mount, "03 08 01 10 00 18 01 04"},
        {"head-up rotation", hud, "03 08 01 10 D8 04 04"},
        {"pressure", pressure, "03 0D 00 50 7D 44 04"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpacedHex(KindBlockOf(c.record)), c.bytes) << c.name;
    // One opening byte, three doubles of 9 bytes with their tags, 2 bytes for the unit and one
    // closing byte make 31. The vehicle record has six doubles: 1 + 54 + 1 = 56. Fields at their
    // default are written too.
    EXPECT_EQ(KindBlockOf(deviceAcceleration).size(), 31u);
    EXPECT_EQ(KindBlockOf(vehicleAcceleration).size(), 56u);
}

TEST_F(SensorKindsTest, KindsAndDefaults)
{
    DeviceAcceleration da;
    DeviceRotationRate dr;
    VehicleAcceleration va;
    VehicleRotationRate vr;
    MagneticField mf;
    Attitude at;
    Orientation orientation;
    Temperature temperature;
    Compass compass;
    MountInformation mount;
    HudRotation hud;
    Pressure pressure;
    const struct {
        IData& record;
        EDataType kind;
    } kinds[] = {{da, DT_DeviceAcceleration}, {dr, DT_DeviceRotationRate}, {va, DT_VehicleAcceleration},
                 {vr, DT_VehicleRotationRate}, {mf, DT_MagneticField},   {at, DT_Attitude},
                 {orientation, DT_Orientation}, {temperature, DT_Temperature}, {compass, DT_Compass},
                 {mount, DT_MountInformation}, {hud, DT_HudRotation},    {pressure, DT_Pressure}};
    for (const auto& k : kinds) {
        EXPECT_EQ(k.record.GetType(), k.kind);
        EXPECT_EQ(k.record.GetAcquisitionTimestamp(), 0);
    }
    EXPECT_EQ(da.GetUnit(), 0);
    // Unset noise is -1.0, not 0.0, while the measured values themselves start at 0.0.
    EXPECT_EQ(va.GetForwardNoise(), -1.0);
    EXPECT_EQ(va.GetLateralNoise(), -1.0);
    EXPECT_EQ(va.GetTransversalNoise(), -1.0);
    EXPECT_EQ(va.GetForward(), 0.0);
    EXPECT_EQ(vr.GetRollRate(), 0.0);
    EXPECT_EQ(vr.GetPitchRate(), 0.0);
    EXPECT_EQ(vr.GetTurnRate(), 0.0);
    EXPECT_EQ(vr.GetRollRateNoise(), -1.0);
    EXPECT_EQ(vr.GetPitchRateNoise(), -1.0);
    EXPECT_EQ(vr.GetTurnRateNoise(), -1.0);
    EXPECT_FALSE(at.HasYawNoise() || at.HasPitchNoise() || at.HasRollNoise());
    // An empty attitude has provider 0, unlike the 255 read from one built with -1.
    EXPECT_EQ(at.GetProviderType(), 0);
    // The one flag of the three that starts true, so a decoder must leave it alone when the field
    // is missing.
    EXPECT_TRUE(mount.GetIsPortraitMode());
    EXPECT_FALSE(mount.IsValid());
    EXPECT_FALSE(mount.GetIsMountedForCameraUse());
    EXPECT_EQ(temperature.GetTemperatureLevel(), TL_Unknown);
    EXPECT_EQ(pressure.GetPressure(), 0.0f);

    // Decoded blocks that lack fields keep these defaults.
    const VehicleAcceleration decodedVehicle =
        DecodedKindBlock<VehicleAcceleration>(BytesOfHex("03 09 00 00 00 00 00 00 F0 3F 04"));
    // The block holds field 1 alone; the noises must keep the -1.0 of the empty record and not
    // drop to 0.
    EXPECT_EQ(decodedVehicle.GetForward(), 1.0);
    EXPECT_EQ(decodedVehicle.GetForwardNoise(), -1.0);
    EXPECT_EQ(decodedVehicle.GetTransversalNoise(), -1.0);
    const VehicleRotationRate decodedRotation = DecodedKindBlock<VehicleRotationRate>(BytesOfHex("03 04"));
    EXPECT_EQ(decodedRotation.GetTurnRateNoise(), -1.0);
    // Fields 1 and 3 are present and field 2 is left out, so portrait mode stays at its default of
    // true.
    const MountInformation decodedMount = DecodedKindBlock<MountInformation>(BytesOfHex("03 08 01 18 01 04"));
    EXPECT_TRUE(decodedMount.GetIsMountedForCameraUse());
    EXPECT_TRUE(decodedMount.GetIsPortraitMode());
    EXPECT_TRUE(decodedMount.IsValid());
    // Tag 11 is field 2, so the block starts past field 1. Fields are matched by number, not by
    // position, and 3.5 must land in Y.
    const DeviceRotationRate onlyY =
        DecodedKindBlock<DeviceRotationRate>(BytesOfHex("03 11 00 00 00 00 00 00 0C 40 04"));
    EXPECT_EQ(onlyY.GetX(), 0.0);
    EXPECT_EQ(onlyY.GetY(), 3.5);
    EXPECT_EQ(onlyY.GetZ(), 0.0);
}

TEST_F(SensorKindsTest, AccessorSlots)
{
    using qortest::SlotOf;
    // The kind's accessors follow AbstractData's last slot, 12.
    EXPECT_EQ(SlotOf(&IDeviceAcceleration::GetX), 13u);
    // X, Y and Z take 13 to 15 and the unit follows. A function inserted before one of these would
    // shift the later slots for separately built callers.
    EXPECT_EQ(SlotOf(&IDeviceAcceleration::GetUnit), 16u);
    EXPECT_EQ(SlotOf(&IDeviceRotationRate::GetZ), 15u);
    EXPECT_EQ(SlotOf(&IVehicleAcceleration::GetForward), 13u);
    EXPECT_EQ(SlotOf(&IVehicleAcceleration::GetTransversalNoise), 18u);
    EXPECT_EQ(SlotOf(&IVehicleRotationRate::GetRollRate), 13u);
    EXPECT_EQ(SlotOf(&IVehicleRotationRate::GetTurnRateNoise), 18u);
    // The slots run roll, pitch, yaw, whereas the constructor takes yaw, pitch, roll. The two
    // orders must not be aligned with each other.
    EXPECT_EQ(SlotOf(&IAttitude::GetRoll), 13u);
    EXPECT_EQ(SlotOf(&IAttitude::GetPitch), 14u);
    EXPECT_EQ(SlotOf(&IAttitude::GetYaw), 15u);
    EXPECT_EQ(SlotOf(&IAttitude::GetRollNoise), 16u);
    EXPECT_EQ(SlotOf(&IAttitude::GetYawNoise), 18u);
    EXPECT_EQ(SlotOf(&IAttitude::HasRollNoise), 19u);
    EXPECT_EQ(SlotOf(&IAttitude::HasYawNoise), 21u);
    EXPECT_EQ(SlotOf(&IOrientation::GetFaceType), 13u);
    EXPECT_EQ(SlotOf(&IOrientation::GetDeviceOrientation), 14u);
    EXPECT_EQ(SlotOf(&ICompass::GetHeading), 13u);
    EXPECT_EQ(SlotOf(&ICompass::GetAccuracy), 14u);
    EXPECT_EQ(SlotOf(&IMagneticField::GetZ), 15u);
    EXPECT_EQ(SlotOf(&IHudRotation::GetAxisY), 14u);
    EXPECT_EQ(SlotOf(&IMountInformation::GetIsMountedForCameraUse), 13u);
    EXPECT_EQ(SlotOf(&IMountInformation::GetIsPortraitMode), 14u);
    EXPECT_EQ(SlotOf(&IMountInformation::IsValid), 15u);
    // The level comes before the degrees here, the reverse of the constructor's argument order.
    EXPECT_EQ(SlotOf(&ITemperature::GetTemperatureLevel), 13u);
    EXPECT_EQ(SlotOf(&ITemperature::GetTemperatureDegrees), 14u);
    EXPECT_EQ(SlotOf(&IPressure::GetPressure), 13u);
}

// Units and levels held in 32 bits travel as one byte.
TEST_F(SensorKindsTest, FieldsCarriedInOneByte)
{
    // Just the low byte is kept and read as signed: 300 is 0x12C, its low byte 0x2C is 44, and
    // zigzag makes that 88, or 58 in hex. Likewise 128 turns into -128, and 0x7FFFFF02 into 2.
    const struct {
        int unit;
        const char* written;
        int readBack;
    } units[] = {{300, "58", 44}, {-1, "01", -1}, {127, "FE 01", 127}, {-128, "FF 01", -128}, {0, "00", 0},
                 {1, "02", 1}, {128, "FF 01", -128}, {0x7FFFFF02, "04", 2}};
    for (const auto& u : units) {
        DeviceAcceleration a(1, 0, 0, 0, static_cast<EUnit>(u.unit));
        const std::string block = KindBlockOf(a);
        // Cuts out the unit's value: 29 bytes go before it (opening byte, three doubles of 9 with
        // tags, the unit's tag) and one closing byte after it, hence 30 less than the size.
        EXPECT_EQ(SpacedHex(block.substr(29, block.size() - 30)), u.written) << u.unit;
        EXPECT_EQ(ReadBack(a).GetUnit(), u.readBack) << u.unit;
    }
    // The 32-bit decoder reads a unit written wider by another writer whole.
    EXPECT_EQ(DecodedKindBlock<DeviceAcceleration>(BytesOfHex("03 20 D8 04 04")).GetUnit(), 300);

    // The byte is written as signed but widened as unsigned after reading, unlike the unit: -1 is
    // stored as 01 and comes back as 255, and -128 comes back as 128.
    const struct {
        int level;
        const char* written;
        int readBack;
    } levels[] = {{-1, "01", 255}, {0, "00", 0}, {1, "02", 1}, {127, "FE 01", 127}, {5, "0A", 5}, {-128, "FF 01", 128}};
    for (const auto& l : levels) {
        Temperature t(1, 20.0, static_cast<ETemperatureLevel>(l.level));
        const std::string block = KindBlockOf(t);
        // The same cut for a shorter block: opening byte, one double with its tag and the level's
        // tag make 11, plus the closing byte.
        EXPECT_EQ(SpacedHex(block.substr(11, block.size() - 12)), l.written) << l.level;
        EXPECT_EQ(ReadBack(t).GetTemperatureLevel(), l.readBack) << l.level;
    }
    // Negative levels are left out because they return as 128 to 255. For units the whole signed
    // byte range survives, so the loop below starts at -128.
    for (int level = 0; level <= 127; ++level) {
        Temperature t(1, 20.0, static_cast<ETemperatureLevel>(level));
        ASSERT_EQ(ReadBack(t).GetTemperatureLevel(), level);
    }
    for (int unit = -128; unit <= 127; ++unit) {
        DeviceAcceleration a(1, 0, 0, 0, static_cast<EUnit>(unit));
        ASSERT_EQ(ReadBack(a).GetUnit(), unit);
    }
}

TEST_F(SensorKindsTest, EveryKindRoundTripsBitForBit)
{
    // NaNs with distinct payloads, one with its sign flipped, so that a NaN replaced by a standard
    // one is noticed in the bytes.
    const double nan1 = NaNWithPayload(0x1234), nan2 = -NaNWithPayload(77);
    const double inf = std::numeric_limits<double>::infinity();
    DeviceAcceleration deviceAcceleration(-5, -9.81, nan1, 1e-300, static_cast<EUnit>(-128));
    // -0.0 compares equal to 0.0, so a lost sign would show in the bytes but not in a value
    // comparison.
    DeviceAcceleration deviceAcceleration2(std::numeric_limits<long>::max(), 0.1, -0.0, inf, static_cast<EUnit>(127));
    DeviceRotationRate deviceRotation(1700000000123, -3.25, 6.5, nan2);
    // 5e-324 is the smallest positive double; it would turn into 0 if subnormal values were
    // flushed on the way.
    VehicleAcceleration vehicleAcceleration(42, 1.25, -0.5, nan1, 0.01, -1.0, 5e-324);
    VehicleRotationRate vehicleRotation(-1, -0.1, 0.2, -0.3, nan2, 0.0, 7.0);
    MagneticField magnetic(9, -48.5, nan1, 12.125);
    Attitude attitude(3, 359.5, -89.25, nan2, 1e-9, 2e-9, -1.0, 0.5, -0.5, nan1, -1, 3, -128);
    Attitude attitude2(4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 127, 0, 1);
    Orientation orientation(5, -7, nan1, -270);
    // The extremes of int check that the zigzag coding neither overflows nor loses the top bit.
    Orientation orientation2(6, std::numeric_limits<int>::max(), -9.5, std::numeric_limits<int>::min());
    Temperature temperature(7, -40.5, TL_Level5);
    Temperature temperature2(8, nan2, static_cast<ETemperatureLevel>(127));
    Compass compass(9, nan1, static_cast<signed char>(-7));
    Compass compass2(10, 359.999, static_cast<signed char>(127));
    MountInformation mount(11, true, false, false);
    MountInformation mount2(12, false, true, true);
    HudRotation hud(13, std::numeric_limits<int>::min(), -300);
    Pressure pressure(14, -1013.25f);
    Pressure pressure2(15, std::numeric_limits<float>::quiet_NaN());
    const struct {
        const char* name;
        IData& record;
        // ReadBack needs the concrete class, which the IData reference no longer tells, so each
        // case brings a function that knows its own type. The lambdas capture by reference and
        // must run while the records above exist.
        std::function<std::string()> readBack;
    } cases[] = {
        {"device acceleration", deviceAcceleration, [&] { auto r = ReadBack(deviceAcceleration); return qortest::Serialized(r); }},
        {"device acceleration 2", deviceAcceleration2, [&] { auto r = ReadBack(deviceAcceleration2); return qortest::Serialized(r); }},
        {"device rotation rate", deviceRotation, [&] { auto r = ReadBack(deviceRotation); return qortest::Serialized(r); }},
        {"vehicle acceleration", vehicleAcceleration, [&] { auto r = ReadBack(vehicleAcceleration); return qortest::Serialized(r); }},
        {"vehicle rotation rate", vehicleRotation, [&] { auto r = ReadBack(vehicleRotation); return qortest::Serialized(r); }},
        {"magnetic field", magnetic, [&] { auto r = ReadBack(magnetic); return qortest::Serialized(r); }},
        {"attitude", attitude, [&] { auto r = ReadBack(attitude); return qortest::Serialized(r); }},
        {"attitude 2", attitude2, [&] { auto r = ReadBack(attitude2); return qortest::Serialized(r); }},
        {"orientation", orientation, [&] { auto r = ReadBack(orientation); return qortest::Serialized(r); }},
        {"orientation 2", orientation2, [&] { auto r = ReadBack(orientation2); return qortest::Serialized(r); }},
        {"temperature", temperature, [&] { auto r = ReadBack(temperature); return qortest::Serialized(r); }},
        {"temperature 2", temperature2, [&] { auto r = ReadBack(temperature2); return qortest::Serialized(r); }},
        {"compass", compass, [&] { auto r = ReadBack(compass); return qortest::Serialized(r); }},
        {"compass 2", compass2, [&] { auto r = ReadBack(compass2); return qortest::Serialized(r); }},
        {"mount", mount, [&] { auto r = ReadBack(mount); return qortest::Serialized(r); }},
        {"mount 2", mount2, [&] { auto r = ReadBack(mount2); return qortest::Serialized(r); }},
        {"head-up rotation", hud, [&] { auto r = ReadBack(hud); return qortest::Serialized(r); }},
        {"pressure", pressure, [&] { auto r = ReadBack(pressure); return qortest::Serialized(r); }},
        {"pressure 2", pressure2, [&] { auto r = ReadBack(pressure2); return qortest::Serialized(r); }},
    };
    // Every field is written, and distinct values in each field show a field read into another.
    for (const auto& c : cases)
        EXPECT_EQ(SpacedHex(c.readBack()), SpacedHex(qortest::Serialized(c.record))) << c.name;

    // Spot checks of the accessors behind those bytes.
    const DeviceAcceleration a = ReadBack(deviceAcceleration);
    // Equal bytes alone would not reveal an accessor that returns the wrong field, so a few are
    // read by name.
    EXPECT_EQ(a.GetX(), -9.81);
    EXPECT_EQ(a.GetZ(), 1e-300);
    EXPECT_EQ(a.GetUnit(), -128);
    EXPECT_EQ(a.GetAcquisitionTimestamp(), -5);
    EXPECT_EQ(ReadBack(hud).GetAxisX(), std::numeric_limits<int>::min());
    EXPECT_EQ(ReadBack(hud).GetAxisY(), -300);
    EXPECT_EQ(ReadBack(pressure).GetPressure(), -1013.25f);
    EXPECT_EQ(ReadBack(compass2).GetHeading(), 359.999);
    EXPECT_EQ(ReadBack(vehicleRotation).GetTurnRateNoise(), 7.0);
}

TEST_F(SensorKindsTest, EqualityRules)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float nanf = std::numeric_limits<float>::quiet_NaN();
    // Varies just the first value and the unit; Y and Z stay fixed, so a difference in the result
    // comes from one of the two.
    const auto device = [](double x, int unit) { return DeviceAcceleration(1, x, 2, 3, static_cast<EUnit>(unit)); };
    const auto attitude = [](double yaw, signed char provider, signed char accuracy) {
        return Attitude(1, yaw, 0, 0, 0, 0, 0, 0, 0, 0, provider, accuracy, accuracy);
    };
    // The rules differ by class. Motion records, attitude and temperature accept small
    // differences, and a NaN there counts as equal to a number. Pressure has a tolerance too, but
    // NaN is unequal even to itself. Magnetic field compares exactly, so 1e-9 already separates
    // two records. Timestamps, the acceleration unit, attitude's provider and accuracies, and the
    // mount's valid flag are ignored.
    const struct {
        const char* name;
        bool equal, expected;
    } cases[] = {
        {"device x 1.0 ~ 1.000005", device(1.0, 0) == device(1.000005, 0), true},
        {"device x 1.0 ~ 1.00001", device(1.0, 0) == device(1.00001, 0), false},
        {"device NaN", device(nan, 0) == device(1.0, 0), true},
        {"device units differ", device(1.0, 0) == device(1.0, 1), true},
        {"timestamps differ", DeviceRotationRate(1, 1, 2, 3) == DeviceRotationRate(99, 1, 2, 3), true},
        {"rotation z", DeviceRotationRate(1, 1, 2, 3) == DeviceRotationRate(1, 1, 2, 3.0001), false},
        {"vehicle noise", VehicleAcceleration(1, 1, 2, 3, 4, 5, 6) == VehicleAcceleration(1, 1, 2, 3, 4, 5, 6.0001),
         false},
        {"vehicle noise NaN", VehicleAcceleration(1, 1, 2, 3, 4, 5, nan) == VehicleAcceleration(1, 1, 2, 3, 4, 5, 6),
         true},
        {"vehicle rate", VehicleRotationRate(1, 1, 2, 3, 4, 5, 6) == VehicleRotationRate(1, 1.0001, 2, 3, 4, 5, 6),
         false},
        {"attitude accuracies and provider", attitude(10, -1, 1) == attitude(10, 5, 3), true},
        {"attitude yaw", attitude(10, -1, 1) == attitude(10.0001, -1, 1), false},
        {"attitude extra value", Attitude(1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0) ==
                                     Attitude(1, 0, 0, 0, 0, 0, 0, 0, 0, 1.0001, 0, 0, 0),
         false},
        {"orientation face within tolerance", Orientation(1, 1, 1.0, 90) == Orientation(1, 1, 1.000005, 90), true},
        {"orientation quadrant", Orientation(1, 1, 1.0, 90) == Orientation(1, 2, 1.0, 90), false},
        {"orientation angle", Orientation(1, 1, 1.0, 90) == Orientation(1, 1, 1.0, 91), false},
        {"compass heading 1e-9", Compass(1, 90.0, AC_High) == Compass(1, 90.0 + 1e-9, AC_High), true},
        {"compass accuracy", Compass(1, 90.0, AC_High) == Compass(1, 90.0, AC_Low), false},
        {"magnetic 1e-9", MagneticField(1, 1, 2, 3) == MagneticField(1, 1 + 1e-9, 2, 3), false},
        {"magnetic NaN", MagneticField(1, nan, 2, 3) == MagneticField(1, nan, 2, 3), false},
        {"magnetic same", MagneticField(1, 1, 2, 3) == MagneticField(5, 1, 2, 3), true},
        {"head-up same", HudRotation(1, 4, -5) == HudRotation(2, 4, -5), true},
        {"head-up axis", HudRotation(1, 4, -5) == HudRotation(1, 4, -6), false},
        {"mount valid only", MountInformation(1, true, false, true) == MountInformation(1, true, false, false), true},
        {"mount portrait", MountInformation(1, true, false, true) == MountInformation(1, true, true, true), false},
        {"mount camera", MountInformation(1, true, false, true) == MountInformation(1, false, false, true), false},
        {"pressure 1.00001", Pressure(1, 1.0f) == Pressure(1, 1.00001f), false},
        {"pressure 1.000005", Pressure(1, 1.0f) == Pressure(1, 1.000005f), true},
        {"pressure NaN", Pressure(1, nanf) == Pressure(1, nanf), false},
        {"temperature levels", Temperature(1, 20.0, TL_Level1) == Temperature(1, 20.0, TL_Level2), false},
        {"temperature degrees", Temperature(1, 20.0, TL_Level1) == Temperature(1, 20.000005, TL_Level1), true},
        {"temperature NaN", Temperature(1, nan, TL_Level1) == Temperature(1, 20.0, TL_Level1), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.equal, c.expected) << c.name;
}

TEST_F(SensorKindsTest, CastToMountInformationFollowsTheKind)
{
    pz::shared_ptr<IData> mount = pz::make_shared<MountInformation>(5, true, true, true);
    pz::shared_ptr<IMountInformation> typed = mount->CastPtr<IMountInformation>();
    ASSERT_TRUE(typed);
    EXPECT_TRUE(typed->GetIsMountedForCameraUse());
    // A cast to another kind's interface gives null and no exception, so callers can use it as a
    // test of the kind.
    EXPECT_FALSE(mount->CastPtr<IPosition>());
    pz::shared_ptr<IData> compass = pz::make_shared<Compass>();
    EXPECT_FALSE(compass->CastPtr<IMountInformation>());
    // A mount information read with another kind in its base block answers that kind.
    const std::string bytes = Block(BytesOfHex("03 08 1A 10 00 18 00 04")) + Block(BytesOfHex("03 08 01 04"));
    pz::BinMem in(const_cast<char*>(bytes.data()), bytes.size(), false);
    qortest::RecordDecoders<MountInformation> decoders;
    // Deserialize replaces the kind as well: 1A is 26, the zigzag form of 13, which is the compass
    // kind, although the object is still a MountInformation.
    mount->Deserialize(in, decoders.base, decoders.kind);
    EXPECT_EQ(mount->GetType(), DT_Compass);
    EXPECT_FALSE(mount->CastPtr<IMountInformation>());
    // Both casts fail now: the kind no longer matches the mount interface, and the object does not
    // implement the compass one. The stored kind alone must not decide, or a pointer to the wrong
    // class would be handed out.
    EXPECT_FALSE(mount->CastPtr<ICompass>());
}

TEST_F(SensorKindsTest, AttitudeDerivedAccessors)
{
    const Attitude producers(1, 10, 20, 30, 0.1, 0.2, 0.3, 0, 0, 0, -1, -1, -1);
    // The provider is stored as a signed byte but read as unsigned, so -1 appears as 255.
    EXPECT_EQ(producers.GetProviderType(), 255);
    EXPECT_EQ(producers.GetSensorAccuracy(), AC_Unknown);
    EXPECT_EQ(producers.GetEventAccuracy(), AC_Unknown);
    EXPECT_EQ(producers.GetYaw(), 10.0);
    EXPECT_EQ(producers.GetPitch(), 20.0);
    EXPECT_EQ(producers.GetRoll(), 30.0);
    EXPECT_EQ(producers.GetYawNoise(), 0.1);
    EXPECT_EQ(producers.GetPitchNoise(), 0.2);
    EXPECT_EQ(producers.GetRollNoise(), 0.3);

    // Just 1, 2 and 3 have a meaning of their own; values beyond them on either side, such as 4
    // and -3, read as unknown and are not clamped to the nearest level.
    const struct {
        int stored;
        EAccuracy read;
    } accuracies[] = {{0, AC_Unknown}, {1, AC_Low}, {2, AC_Medium}, {3, AC_High}, {4, AC_Unknown}, {-3, AC_Unknown}};
    for (const auto& a : accuracies) {
        const signed char b = static_cast<signed char>(a.stored);
        // The same byte goes into the provider and both accuracies, which shows that the provider
        // is passed on raw while the accuracies are mapped.
        const Attitude attitude(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, b, b, b);
        EXPECT_EQ(attitude.GetSensorAccuracy(), a.read) << a.stored;
        EXPECT_EQ(attitude.GetEventAccuracy(), a.read) << a.stored;
        EXPECT_EQ(attitude.GetProviderType(), static_cast<unsigned char>(b)) << a.stored;
        EXPECT_EQ(Compass(1, 0.0, b).GetAccuracy(), a.read) << a.stored;
    }

    // Noise counts as present above a tiny threshold: 1e-9 itself does not qualify, 2e-9 does. The
    // unset value -1.0 and NaN therefore both read as absent.
    const struct {
        double noise;
        bool has;
    } noises[] = {{1e-9, false}, {2e-9, true}, {0.0, false}, {-1.0, false}, {std::nan(""), false}};
    for (const auto& n : noises) {
        const Attitude yaw(1, 0, 0, 0, n.noise, 0, 0, 0, 0, 0, 0, 0, 0);
        const Attitude pitch(1, 0, 0, 0, 0, n.noise, 0, 0, 0, 0, 0, 0, 0);
        const Attitude roll(1, 0, 0, 0, 0, 0, n.noise, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(yaw.HasYawNoise(), n.has) << n.noise;
        EXPECT_EQ(pitch.HasPitchNoise(), n.has) << n.noise;
        EXPECT_EQ(roll.HasRollNoise(), n.has) << n.noise;
        // Each attitude has one noise set, so a check that looks at a neighbouring field would
        // answer true here.
        EXPECT_FALSE(yaw.HasRollNoise() || roll.HasYawNoise() || pitch.HasYawNoise());
    }
}

// What the two constructors store, seen through the kind block, and what the accessors derive.
TEST_F(SensorKindsTest, OrientationConstructorsAndDerivedTypes)
{
    // The enumerator constructor replaces values it does not know by 0, so 5 and 7 are stored as
    // no face and no rotation. The other constructor keeps its numbers, and the accessors judge
    // them: a face value counts when it is nonzero and within 10 on either side (9.99 is Face1,
    // -0.5 is Face2, -10 is unknown), and a quadrant outside 0 to 3 is unknown. The angle plays no
    // part.
    const struct {
        const char* name;
        Orientation record;
        const char* block;
        EFaceType face;
        EOrientationType orientation;
    } cases[] = {
        {"face 2, three quarters", Orientation(1, FT_Face2, OT_ThreeQuarterTurn), "03 08 06 11 00 00 00 00 00 00 F0 BF 18 9C 04 04",
         FT_Face2, OT_ThreeQuarterTurn},
        {"face 1, half turn", Orientation(1, FT_Face1, OT_HalfTurn), "03 08 04 11 00 00 00 00 00 00 F0 3F 18 E8 02 04",
         FT_Face1, OT_HalfTurn},
        {"quarter turn", Orientation(1, FT_Unknown, OT_QuarterTurn), "03 08 02 11 00 00 00 00 00 00 00 00 18 B4 01 04",
         FT_Unknown, OT_QuarterTurn},
        {"0, 0", Orientation(1, static_cast<EFaceType>(0), static_cast<EOrientationType>(0)),
         "03 08 00 11 00 00 00 00 00 00 00 00 18 00 04", FT_Unknown, OT_NoRotation},
        {"5, 7", Orientation(1, static_cast<EFaceType>(5), static_cast<EOrientationType>(7)),
         "03 08 00 11 00 00 00 00 00 00 00 00 18 00 04", FT_Unknown, OT_NoRotation},
        {"face value 12", Orientation(1, 0, 12.0, 0), nullptr, FT_Unknown, OT_NoRotation},
        {"face value -0.5", Orientation(1, 0, -0.5, 0), nullptr, FT_Face2, OT_NoRotation},
        {"face value 9.99", Orientation(1, 0, 9.99, 0), nullptr, FT_Face1, OT_NoRotation},
        {"face value -10", Orientation(1, 0, -10.0, 0), nullptr, FT_Unknown, OT_NoRotation},
        {"face value NaN", Orientation(1, 0, std::nan(""), 0), nullptr, FT_Unknown, OT_NoRotation},
        {"quadrant 1", Orientation(1, 1, 0.0, 0), nullptr, FT_Unknown, OT_QuarterTurn},
        {"quadrant 2", Orientation(1, 2, 0.0, 0), nullptr, FT_Unknown, OT_HalfTurn},
        {"quadrant 3", Orientation(1, 3, 0.0, 0), nullptr, FT_Unknown, OT_ThreeQuarterTurn},
        {"quadrant 7", Orientation(1, 7, 0.0, 0), nullptr, FT_Unknown, OT_Unknown},
        {"quadrant -1", Orientation(1, -1, 0.0, 0), nullptr, FT_Unknown, OT_Unknown},
    };
    for (const auto& c : cases) {
        // A copy is needed because the table is const and KindBlockOf takes a record it may
        // change.
        Orientation record = c.record;
        // Cases without bytes concern the accessors alone.
        if (c.block) {
            EXPECT_EQ(SpacedHex(KindBlockOf(record)), c.block) << c.name;
        }
        EXPECT_EQ(record.GetFaceType(), c.face) << c.name;
        EXPECT_EQ(record.GetDeviceOrientation(), c.orientation) << c.name;
    }
}

TEST_F(SensorKindsTest, CompassAccuracyConstructors)
{
    // The two constructors treat the same number differently. Given as an enumerator, 5 is
    // replaced by 0 before it is stored (10 00); given as a byte it is stored unchanged (10 0A),
    // and it is GetAccuracy that turns it into unknown.
    Compass fromEnum(1, 90.0, static_cast<EAccuracy>(5));
    EXPECT_EQ(SpacedHex(KindBlockOf(fromEnum)), "03 09 00 00 00 00 00 80 56 40 10 00 04");
    Compass medium(1, 90.0, AC_Medium);
    EXPECT_EQ(SpacedHex(KindBlockOf(medium)), "03 09 00 00 00 00 00 80 56 40 10 04 04");
    Compass fromByte(1, 90.0, static_cast<signed char>(5));
    EXPECT_EQ(SpacedHex(KindBlockOf(fromByte)), "03 09 00 00 00 00 00 80 56 40 10 0A 04");
    EXPECT_EQ(fromByte.GetAccuracy(), AC_Unknown);
    const Compass read = ReadBack(fromByte);
    // The raw 5 survives a round trip even though the accessor hides it, so rewriting a recording
    // does not alter the byte.
    EXPECT_EQ(SpacedHex(KindBlockOf(const_cast<Compass&>(read))), "03 09 00 00 00 00 00 80 56 40 10 0A 04");
    EXPECT_EQ(read.GetAccuracy(), AC_Unknown);
    EXPECT_EQ(read.GetHeading(), 90.0);
}

TEST_F(SensorKindsTest, TemperatureLevelFromDegrees)
{
    // Each limit belongs to the lower level: 35.0 is Level1 and 35.0001 is Level2, and likewise at
    // 45, 55 and 65. There is no bottom limit, so minus infinity is Level1, while NaN fits no
    // range and gives unknown.
    const struct {
        double degrees;
        ETemperatureLevel level;
    } cases[] = {{35.0, TL_Level1},     {35.0001, TL_Level2}, {45.0, TL_Level2}, {45.5, TL_Level3},
                 {55.0, TL_Level3},     {55.1, TL_Level4},    {65.0, TL_Level4}, {65.5, TL_Level5},
                 {-40.0, TL_Level1},    {1e300, TL_Level5},   {std::nan(""), TL_Unknown},
                 {-std::numeric_limits<double>::infinity(), TL_Level1}};
    for (const auto& c : cases) {
        const Temperature t(1, c.degrees);
        EXPECT_EQ(t.GetTemperatureLevel(), c.level) << c.degrees;
        // NaN is unequal to itself and needs a check of its own; the degrees must be kept as given
        // whatever level they lead to.
        EXPECT_TRUE(std::isnan(c.degrees) ? std::isnan(t.GetTemperatureDegrees()) : t.GetTemperatureDegrees() == c.degrees);
    }
    // A level passed in is kept and not recomputed: 80 degrees alone would give Level5.
    EXPECT_EQ(Temperature(1, 80.0, TL_Level3).GetTemperatureLevel(), TL_Level3);
}

} // namespace SensorKinds_test
} // namespace
