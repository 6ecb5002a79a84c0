// The position record: its kind block, the provider codes, the derived fix quality, the presence
// tests, equality, the decoding rules of a kind block, and the round trip of every field.
#include <EventSource/DataTypes/Position.h>

#include <Platform/IO/MemStream.h>

#include <support/PlatformFixture.h>
#include <support/PositionSamples.h>
#include <support/SensorRecordBytes.h>
#include <support/SensorRecordDecoders.h>
#include <support/VtableSlot.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {
namespace Position_test {

using namespace esm::datatypes;
using qortest::Block;
using qortest::BytesOfHex;
using qortest::SpacedHex;
using qortest::KindBlockOf;

// Checks a position record against exact bytes: what it writes as its kind block, what a
// hand-written block leaves in it, and how its accessors judge the values. Records come from a
// constructor, or from Decoded, which puts a fixed base block in front so that Deserialize meets a
// complete two-block record. The fix quality does not travel in the bytes: memory keeps it as
// given, and reading derives it again from the provider once the kind block has reached its end.
class PositionTest : public qortest::PlatformTest {};

// A key is the field number times 8 plus the wire type, and integers are zig-zag varints between
// the start byte 03 and the end byte 04. Key 08 holds kind 1 as 02; key 10 holds time 1000,
// doubled to 0x7D0 and sent low seven bits first as D0 0F; key 18 holds recorded time 0.
const char* const kBaseBlock = "03 08 02 10 D0 0F 18 00 04";

// A position decoded from a base block of kind 1 and the given kind block, into an empty record.
Position Decoded(const std::string& kindBlock)
{
    const std::string bytes = Block(BytesOfHex(kBaseBlock)) + Block(kindBlock);
    pz::BinMem in(const_cast<char*>(bytes.data()), bytes.size(), false);
    qortest::RecordDecoders<Position> decoders;
    Position p;
    p.Deserialize(in, decoders.base, decoders.kind);
    return p;
}

// Only provider and quality vary; the four accuracies get -1, the value for absent. The quality is
// passed explicitly, so it is stored as given even where it disagrees with the provider.
Position With(ELocationProvider provider, EFixQuality quality = FQ_Unknown)
{
    return Position(1, 2, provider, 0, 0, 0, 0, 0, -1, -1, -1, -1, quality);
}

// Compares the object bytes, because == would call 0.0 and -0.0 equal and a NaN unequal to itself,
// and either would spoil a bit-for-bit check.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(PositionTest, AccessorsFollowTheBaseSlots)
{
    using qortest::SlotOf;
    // Numbering goes on from slot 12, which RecordBase_test.cpp pins for AbstractData::end. A
    // virtual method inserted ahead of these shifts the later numbers, and callers built against
    // the old table would land in another method.
    EXPECT_EQ(SlotOf(&IPosition::GetSatelliteTime), 13u);
    EXPECT_EQ(SlotOf(&IPosition::GetProvider), 14u);
    EXPECT_EQ(SlotOf(&IPosition::GetLatitude), 15u);
    EXPECT_EQ(SlotOf(&IPosition::GetLongitude), 16u);
    EXPECT_EQ(SlotOf(&IPosition::GetAltitude), 17u);
    EXPECT_EQ(SlotOf(&IPosition::GetSpeed), 18u);
    EXPECT_EQ(SlotOf(&IPosition::GetSpeedAccuracy), 19u);
    EXPECT_EQ(SlotOf(&IPosition::GetCourse), 20u);
    EXPECT_EQ(SlotOf(&IPosition::GetCourseAccuracy), 21u);
    EXPECT_EQ(SlotOf(&IPosition::GetHorizontalAccuracy), 22u);
    EXPECT_EQ(SlotOf(&IPosition::GetVerticalAccuracy), 23u);
    EXPECT_EQ(SlotOf(&IPosition::GetFixQuality), 24u);
    EXPECT_EQ(SlotOf(&IPosition::HasAltitude), 25u);
    EXPECT_EQ(SlotOf(&IPosition::HasSpeed), 26u);
    EXPECT_EQ(SlotOf(&IPosition::HasSpeedAccuracy), 27u);
    EXPECT_EQ(SlotOf(&IPosition::HasCourse), 28u);
    EXPECT_EQ(SlotOf(&IPosition::HasCourseAccuracy), 29u);
    EXPECT_EQ(SlotOf(&IPosition::HasHorizontalAccuracy), 30u);
    EXPECT_EQ(SlotOf(&IPosition::HasVerticalAccuracy), 31u);
    EXPECT_EQ(SlotOf(&IPosition::GetMapMatchPosition), 32u);
}

TEST_F(PositionTest, EmptyRecord)
{
    // Speed, course and altitude start at 0, which counts as present, while the accuracies start
    // at -1, which counts as absent. HasSpeed is therefore no proof that a speed was ever set.
    Position p;
    EXPECT_EQ(p.GetType(), DT_Position);
    EXPECT_EQ(p.GetAcquisitionTimestamp(), 0);
    EXPECT_EQ(p.GetProvider(), LP_Unknown);
    EXPECT_EQ(p.GetFixQuality(), FQ_Unknown);
    EXPECT_TRUE(p.HasSpeed());
    EXPECT_TRUE(p.HasCourse());
    EXPECT_TRUE(p.HasAltitude());
    EXPECT_FALSE(p.HasSpeedAccuracy());
    EXPECT_FALSE(p.HasCourseAccuracy());
    EXPECT_FALSE(p.HasHorizontalAccuracy());
    EXPECT_FALSE(p.HasVerticalAccuracy());
    EXPECT_FALSE(p.GetMapMatchPosition());
}

TEST_F(PositionTest, EmptyKindBlockIsTheGoldenVector)
{
    // An absent accuracy is written as -1.0, little-endian 00 00 00 00 00 00 F0 BF, and not left
    // out. Provider byte 01 is zig-zag for -1, the code of an unknown provider.
    Position p;
    const std::string zero = " 00 00 00 00 00 00 00 00";
    const std::string absent = " 00 00 00 00 00 00 F0 BF";
    const std::string expected = "03 08 01 11" + zero + " 19" + zero + " 21" + zero + " 29" + zero + " 31" + zero +
                                 " 39" + absent + " 41" + absent + " 49" + absent + " 51" + absent + " 58 00 04";
    const std::string block = KindBlockOf(p);
    // 87 = 1 start byte + 2 for the provider + 9 doubles of 9 bytes each (key and value) + 2 for
    // satellite time 0 + 1 end byte.
    EXPECT_EQ(block.size(), 87u);
    EXPECT_EQ(SpacedHex(block), expected);
}

// Each field at its own place: distinct values show the order of the table.
TEST_F(PositionTest, KindBlockFieldOrder)
{
    // FQ_Quality3 is passed in, yet no expected byte carries it. The satellite time is the second
    // argument but the last field, where -2 becomes zig-zag 3.
    Position p(0, -2, LP_Provider2, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, FQ_Quality3);
    const std::string expected = "03 08 02"
                                 " 11 00 00 00 00 00 00 F0 3F"  // latitude 1
                                 " 19 00 00 00 00 00 00 00 40"  // longitude 2
                                 " 21 00 00 00 00 00 00 08 40"  // altitude 3
                                 " 29 00 00 00 00 00 00 10 40"  // course 4
                                 " 31 00 00 00 00 00 00 14 40"  // speed 5
                                 " 39 00 00 00 00 00 00 18 40"  // horizontal accuracy 6
                                 " 41 00 00 00 00 00 00 1C 40"  // vertical accuracy 7
                                 " 49 00 00 00 00 00 00 20 40"  // speed accuracy 8
                                 " 51 00 00 00 00 00 00 22 40"  // course accuracy 9
                                 " 58 03 04";                   // satellite time -2
    EXPECT_EQ(SpacedHex(KindBlockOf(p)), expected);
}

TEST_F(PositionTest, ProviderCodesWritten)
{
    // Providers 1 and 2 trade places on the wire: 1 is written as code 2 (zig-zag 04), 2 as code 1
    // (zig-zag 02), and 3 to 5 become 5 to 7. The values outside 1 to 5 tried here share code 255,
    // as a signed byte -1, written as 01.
    const struct {
        int provider;
        const char* written; // the code as a zig-zag signed byte
        int code;
    } cases[] = {
        {0, "01", 255}, {1, "04", 2}, {2, "02", 1},  {3, "0A", 5},   {4, "0C", 6},
        {5, "0E", 7},   {6, "01", 255}, {-1, "01", 255}, {100, "01", 255},
    };
    for (const auto& c : cases) {
        Position p = With(static_cast<ELocationProvider>(c.provider));
        EXPECT_EQ(SpacedHex(KindBlockOf(p).substr(2, 1)), c.written) << "provider " << c.provider;
        // The code constructor keeps a code as it is: the same bytes.
        Position fromCode(1, 2, static_cast<signed char>(c.code), 0, 0, 0, 0, 0, -1, -1, -1, -1);
        EXPECT_EQ(SpacedHex(KindBlockOf(fromCode).substr(2, 1)), c.written) << "code " << c.code;
    }
}

TEST_F(PositionTest, ProviderCodesReadBack)
{
    // Codes 3 and 4 lie between known ones and still give LP_Unknown. Only codes 1 and 2 derive a
    // quality, so a known provider such as LP_Provider3 can have FQ_Unknown.
    const struct {
        int code;
        ELocationProvider provider;
        EFixQuality derived;
    } cases[] = {
        {1, LP_Provider2, FQ_Quality2}, {2, LP_Provider1, FQ_Quality3}, {3, LP_Unknown, FQ_Unknown},
        {4, LP_Unknown, FQ_Unknown},    {5, LP_Provider3, FQ_Unknown},  {6, LP_Provider4, FQ_Unknown},
        {7, LP_Provider5, FQ_Unknown},  {0, LP_Unknown, FQ_Unknown},    {8, LP_Unknown, FQ_Unknown},
        {127, LP_Unknown, FQ_Unknown},  {128, LP_Unknown, FQ_Unknown},  {255, LP_Unknown, FQ_Unknown},
    };
    for (const auto& c : cases) {
        // The cast to signed char selects the constructor that takes a wire code: 1 means
        // LP_Provider2 there, whereas the enum value 1 is LP_Provider1. With no quality argument,
        // the constructor derives one.
        Position fromCode(1, 2, static_cast<signed char>(c.code), 0, 0, 0, 0, 0, -1, -1, -1, -1);
        EXPECT_EQ(fromCode.GetProvider(), c.provider) << "code " << c.code;
        EXPECT_EQ(fromCode.GetFixQuality(), c.derived) << "code " << c.code;
        // The same code in a kind block: end derives the same quality.
        char zigzag[8];
        const signed char s = static_cast<signed char>(c.code);
        // Zig-zag on eight bits: double the value and flip the bits if it is negative. Code 255 is
        // -1: 0x1FE ^ 0xFF = 0x101, masked to 01. Code 128 is -128: 0x100 ^ 0xFF = 0x1FF, masked
        // to FF.
        const unsigned z = ((static_cast<unsigned>(static_cast<unsigned char>(s)) << 1) ^ (s < 0 ? 0xFFu : 0u)) & 0xFFu;
        // A varint byte holds seven bits, so values from 0x80 up need two. Their top bit is
        // already set and serves as the continuation flag, and the bit it stood for moves into the
        // second byte: FF becomes FF 01.
        std::snprintf(zigzag, sizeof zigzag, z < 0x80 ? "%02X" : "%02X 01", z);
        const Position decoded = Decoded(BytesOfHex((std::string("03 08 ") + zigzag + " 04").c_str()));
        EXPECT_EQ(decoded.GetProvider(), c.provider) << "code " << c.code;
        EXPECT_EQ(decoded.GetFixQuality(), c.derived) << "code " << c.code;
    }
}

TEST_F(PositionTest, FixQualityKeptByTheProducersAndDerivedWhenRead)
{
    // Given and derived quality differ in each row, so a constructor that derived over the given
    // value, or a reader that failed to derive, would be caught.
    const struct {
        ELocationProvider provider;
        EFixQuality given, readBack;
    } cases[] = {
        {LP_Provider1, FQ_Unknown, FQ_Quality3}, {LP_Provider2, FQ_Quality1, FQ_Quality2},
        {LP_Provider3, FQ_Quality3, FQ_Unknown}, {LP_Unknown, FQ_Quality2, FQ_Unknown},
    };
    qortest::RecordDecoders<Position> decoders;
    for (const auto& c : cases) {
        Position written = With(c.provider, c.given);
        EXPECT_EQ(written.GetFixQuality(), c.given);
        const std::string bytes = qortest::Serialized(written);
        pz::BinMem in(const_cast<char*>(bytes.data()), bytes.size(), false);
        Position read;
        read.Deserialize(in, decoders.base, decoders.kind);
        EXPECT_EQ(read.GetFixQuality(), c.readBack) << "provider " << c.provider;
    }
    Position p = With(LP_Provider2, FQ_Quality1);
    p.SetFixQuality();
    EXPECT_EQ(p.GetFixQuality(), FQ_Quality2);
    p.SetFixQuality(FQ_Quality3);
    EXPECT_EQ(p.GetFixQuality(), FQ_Quality3);
}

TEST_F(PositionTest, PresenceTests)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The value alone decides presence. Speed and course have a small allowance below zero:
    // -0.000001 is present, -0.0001 is not. Course 360 still counts, 360.0001 does not. Accuracies
    // have no allowance: 0 is present, -1e-300 is absent. A NaN is absent in all three columns.
    const struct {
        double speed, course, accuracy;
        bool hasSpeed, hasCourse, hasAccuracy;
    } cases[] = {
        {0.0, 0.0, 0.0, true, true, true},
        {-1.0, 360.0, -1.0, false, true, false},
        {-0.000001, 360.0001, nan, true, false, false},
        {-0.0001, -0.000001, 1e-300, false, true, true},
        {5.0, -0.0001, -1e-300, true, false, false},
        {nan, nan, 0.5, false, false, true},
    };
    for (const auto& c : cases) {
        Position p(0, 0, LP_Provider1, 0, 0, 0, c.course, c.speed, c.accuracy, c.accuracy, c.accuracy, c.accuracy,
                   FQ_Unknown);
        EXPECT_EQ(p.HasSpeed(), c.hasSpeed) << c.speed;
        EXPECT_EQ(p.HasCourse(), c.hasCourse) << c.course;
        EXPECT_EQ(p.HasSpeedAccuracy(), c.hasAccuracy) << c.accuracy;
        EXPECT_EQ(p.HasCourseAccuracy(), c.hasAccuracy) << c.accuracy;
        EXPECT_EQ(p.HasHorizontalAccuracy(), c.hasAccuracy) << c.accuracy;
        EXPECT_EQ(p.HasVerticalAccuracy(), c.hasAccuracy) << c.accuracy;
        EXPECT_TRUE(p.HasAltitude());
    }
}

TEST_F(PositionTest, EqualityTolerances)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // This order is not the constructor's, where speed accuracy follows vertical accuracy, so the
    // calls below pick values by name. kFields comes last and so equals the array length, 10.
    enum { kLat, kLon, kAlt, kCourse, kSpeed, kSpeedAcc, kHorAcc, kVerAcc, kCourseAcc, kSatTime, kFields };
    // Neighbouring rows bracket a limit: latitude between 1e-9 and 2e-9, altitude between 9e-6 and
    // 1.1e-5. A NaN counts as equal here, although the presence tests call it absent. Vertical and
    // course accuracy may be 100 apart, so they take no part in equality.
    const struct {
        const char* name;
        int field;
        double delta;
        bool equal;
    } cases[] = {
        {"latitude 1e-9", kLat, 1e-9, true},
        {"latitude 2e-9", kLat, 2e-9, false},
        {"longitude 2e-9", kLon, 2e-9, false},
        {"longitude NaN", kLon, nan, true},
        {"altitude 9e-6", kAlt, 9e-6, true},
        {"altitude 1.1e-5", kAlt, 1.1e-5, false},
        {"course 1.1e-5", kCourse, 1.1e-5, false},
        {"course NaN", kCourse, nan, true},
        {"speed 5e-6", kSpeed, 5e-6, true},
        {"speed 1e-4", kSpeed, 1e-4, false},
        {"speed accuracy 1e-4", kSpeedAcc, 1e-4, false},
        {"horizontal accuracy 1e-4", kHorAcc, 1e-4, false},
        {"horizontal accuracy NaN", kHorAcc, nan, true},
        {"vertical accuracy 100", kVerAcc, 100.0, true},
        {"course accuracy 100", kCourseAcc, 100.0, true},
        {"satellite time", kSatTime, 1000.0, true},
    };
    for (const auto& c : cases) {
        double v[kFields] = {48.0, 11.0, 500.0, 90.0, 10.0, 1.0, 5.0, 8.0, 2.0, 0.0};
        const Position a(1, 10, LP_Provider1, v[kLat], v[kLon], v[kAlt], v[kCourse], v[kSpeed], v[kHorAcc],
                         v[kVerAcc], v[kSpeedAcc], v[kCourseAcc], FQ_Quality3);
        v[c.field] += c.delta;
        // Other timestamps, provider and satellite time: none of them is compared.
        const Position b(99, 10 + static_cast<long>(v[kSatTime]), LP_Provider2, v[kLat], v[kLon], v[kAlt],
                         v[kCourse], v[kSpeed], v[kHorAcc], v[kVerAcc], v[kSpeedAcc], v[kCourseAcc], FQ_Quality3);
        EXPECT_EQ(a == b, c.equal) << c.name;
        EXPECT_EQ(a != b, !c.equal) << c.name;
    }
    // The fix quality is compared, without tolerance, although the provider it can be derived from
    // is not.
    EXPECT_FALSE(With(LP_Provider1, FQ_Quality3) == With(LP_Provider1, FQ_Quality2));
}

// Hand-written kind blocks and the record they leave (an empty one beforehand).
TEST_F(PositionTest, KindBlockDecodingRules)
{
    const std::string lat1 = " 11 00 00 00 00 00 00 F0 3F";
    const std::string lon2 = " 19 00 00 00 00 00 00 00 40";
    // Code byte 04 is zig-zag 2, LP_Provider1, which derives FQ_Quality3, so the quality shows
    // whether the end of the structure was reached. Keys 60 and 6A are fields 12 and 13, skipped
    // by their wire types. Key 1D is field 3 with a four-byte type instead of the eight-byte 19:
    // decoding stops there, the intact longitude behind it is not read, and the latitude already
    // read stays.
    const struct {
        const char* name;
        std::string block;
        double latitude, longitude, horizontalAccuracy;
        ELocationProvider provider;
        EFixQuality quality;
    } cases[] = {
        {"unknown field between known ones", BytesOfHex(("03 08 04" + lat1 + " 60 05 6A 02 AA BB" + lon2 + " 04").c_str()),
         1.0, 2.0, -1.0, LP_Provider1, FQ_Quality3},
        {"missing fields keep the defaults", BytesOfHex(("03 08 04" + lon2 + " 04").c_str()), 0.0, 2.0, -1.0,
         LP_Provider1, FQ_Quality3},
        {"fields out of order", BytesOfHex(("03" + lon2 + lat1 + " 08 04 04").c_str()), 1.0, 2.0, -1.0, LP_Provider1,
         FQ_Quality3},
        {"wrong wire type stops the block", BytesOfHex(("03 08 04" + lat1 + " 1D 00 00 00 40" + lon2 + " 04").c_str()),
         1.0, 0.0, -1.0, LP_Provider1, FQ_Unknown},
        {"cut short", BytesOfHex(("03 08 04" + lat1 + " 19 00 00").c_str()), 1.0, 0.0, -1.0, LP_Provider1, FQ_Unknown},
        {"empty block", std::string(), 0.0, 0.0, -1.0, LP_Unknown, FQ_Unknown},
        {"empty structure", BytesOfHex("03 04"), 0.0, 0.0, -1.0, LP_Unknown, FQ_Unknown},
    };
    for (const auto& c : cases) {
        const Position p = Decoded(c.block);
        EXPECT_EQ(p.GetLatitude(), c.latitude) << c.name;
        EXPECT_EQ(p.GetLongitude(), c.longitude) << c.name;
        EXPECT_EQ(p.GetHorizontalAccuracy(), c.horizontalAccuracy) << c.name;
        EXPECT_EQ(p.GetProvider(), c.provider) << c.name;
        EXPECT_EQ(p.GetFixQuality(), c.quality) << c.name;
        // The base block is decoded before the kind block, so its time survives whatever is wrong
        // with the latter.
        EXPECT_EQ(p.GetAcquisitionTimestamp(), 1000) << c.name;
    }
}

TEST_F(PositionTest, EveryFieldRoundTripsBitForBit)
{
    qortest::RecordDecoders<Position> decoders;
    pz::BinMem stream;
    const std::vector<qortest::TPositionSample> samples = qortest::PositionSamples();
    for (const auto& s : samples)
        qortest::MakePosition(s)->Serialize(stream);
    ASSERT_TRUE(stream.SeekStart());
    // One decoder pair for all, each record keeping its own values afterwards.
    std::vector<pz::shared_ptr<Position>> read;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Holding the records by pointer keeps their addresses fixed while the vector grows
        // between reads.
        read.push_back(pz::make_shared<Position>());
        read.back()->Deserialize(stream, decoders.base, decoders.kind);
    }
    // A read that took one byte too many or too few would shift the count of the next record.
    EXPECT_EQ(stream.Tell(), stream.GetSize());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const qortest::TPositionSample& s = samples[i];
        const Position& p = *read[i];
        EXPECT_EQ(p.GetType(), DT_Position) << s.name;
        EXPECT_EQ(p.GetAcquisitionTimestamp(), s.acquisition) << s.name;
        EXPECT_EQ(p.GetRecordedTimestamp(), s.recorded) << s.name;
        EXPECT_EQ(p.GetSatelliteTime(), s.satelliteTime) << s.name;
        EXPECT_EQ(p.GetProvider(), s.provider) << s.name;
        // The expected quality is derived from the sample's provider, because the stream carries
        // none.
        EXPECT_EQ(p.GetFixQuality(), Position::DerivedFixQuality(static_cast<ELocationProvider>(s.provider)))
            << s.name;
        EXPECT_TRUE(SameBits(p.GetLatitude(), s.latitude)) << s.name;
        EXPECT_TRUE(SameBits(p.GetLongitude(), s.longitude)) << s.name;
        EXPECT_TRUE(SameBits(p.GetAltitude(), s.altitude)) << s.name;
        EXPECT_TRUE(SameBits(p.GetCourse(), s.course)) << s.name;
        EXPECT_TRUE(SameBits(p.GetSpeed(), s.speed)) << s.name;
        EXPECT_TRUE(SameBits(p.GetHorizontalAccuracy(), s.horizontalAccuracy)) << s.name;
        EXPECT_TRUE(SameBits(p.GetVerticalAccuracy(), s.verticalAccuracy)) << s.name;
        EXPECT_TRUE(SameBits(p.GetSpeedAccuracy(), s.speedAccuracy)) << s.name;
        EXPECT_TRUE(SameBits(p.GetCourseAccuracy(), s.courseAccuracy)) << s.name;
    }
}

// The map-match result lives in memory only: it is neither written nor read back.
TEST_F(PositionTest, MapMatchResultIsNotWritten)
{
    struct TResult {
        int trust = 2;
    };
    pz::shared_ptr<TResult> held = pz::make_shared<TResult>();
    // Shares ownership with held while presenting its address under the interface type, so the
    // last release destroys a TResult. The test itself calls nothing through the pointer.
    pz::shared_ptr<IMapMatchPosition> result(held, reinterpret_cast<IMapMatchPosition*>(held.get()));
    Position attached = With(LP_Provider1);
    Position plain = With(LP_Provider1);
    attached.SetMapMatchPosition(result);
    EXPECT_EQ(attached.GetMapMatchPosition().get(), result.get());
    EXPECT_EQ(qortest::Serialized(attached), qortest::Serialized(plain));

    qortest::RecordDecoders<Position> decoders;
    const std::string bytes = qortest::Serialized(attached);
    pz::BinMem in(const_cast<char*>(bytes.data()), bytes.size(), false);
    Position read;
    read.Deserialize(in, decoders.base, decoders.kind);
    EXPECT_FALSE(read.GetMapMatchPosition());
    attached.SetMapMatchPosition(pz::shared_ptr<IMapMatchPosition>());
    EXPECT_FALSE(attached.GetMapMatchPosition());
}

} // namespace Position_test
} // namespace
