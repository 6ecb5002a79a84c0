// The sensor record base: kinds and descriptions, the base part, the two-block binary form,
// hostile block counts, and the shared pointers a record hands out to itself.
#include <EventSource/DataTypes/AbstractData.h>
#include <EventSource/DataTypes/DataTypesFactory.h>
#include <EventSource/DataTypes/OrientationRecords.h>
#include <EventSource/DataTypes/Position.h>

#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructDecoder.h>

#include <support/PlatformFixture.h>
#include <support/SensorRecordBytes.h>
#include <support/SensorRecordDecoders.h>
#include <support/VtableSlot.h>
#include <gtest/gtest.h>

#include <string>

namespace {
namespace RecordBase_test {

using namespace esm::datatypes;
using qortest::Block;
using qortest::BytesOfHex;
using qortest::SpacedHex;

// Pins what the record kinds have in common: the kind table, the virtual slots, the bytes of a
// base block, reading from damaged streams, and ownership. A written record is two blocks, base
// then kind, each led by an eight-byte little-endian count; Serialize appends them at the stream's
// position and Deserialize stops right behind them. Position serves as the usual sample record.
// The heap tests depend on scoped objects that count or refuse requests, so what stands inside
// their scope matters.
class RecordBaseTest : public qortest::PlatformTest {};

TEST_F(RecordBaseTest, DescriptionsFollowTheKindTable)
{
    // -1 is an entry of its own with the text Unknown. Numbers without a text, such as 17, 100 or
    // -2, give an empty string, not Unknown and not a null pointer.
    const struct {
        int kind;
        const char* text;
    } cases[] = {
        {-1, "Unknown"},
        {0, "Notification"},
        {1, "Position"},
        {2, "DeviceAcceleration"},
        {3, "DeviceRotationRate"},
        {4, "VehicleAcceleration"},
        {5, "VehicleRotationRate"},
        {6, "MagneticField"},
        {7, "Attitude"},
        {8, "Orientation"},
        {9, "BatteryInformation"},
        {10, "Activity"},
        {11, "Temperature"},
        {12, "CameraFrame"},
        {13, "Compass"},
        {14, "MountInformation"},
        {15, "HudRotation"},
        {16, "Pressure"},
        {17, ""},
        {18, ""},
        {19, ""},
        {20, ""},
        {100, ""},
        {-2, ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(DataTypesFactory::GetDescription(static_cast<EDataType>(c.kind)).GetString(), c.text)
            << "kind " << c.kind;
}

TEST_F(RecordBaseTest, VirtualSlotsKeepTheirOrder)
{
    using qortest::SlotOf;
    // Slots 0 and 1 are the destructor's.
    EXPECT_EQ(SlotOf(&IData::GetType), 2u);
    EXPECT_EQ(SlotOf(&IData::GetAcquisitionTimestamp), 3u);
    EXPECT_EQ(SlotOf(&IData::GetRecordedTimestamp), 4u);
    EXPECT_EQ(SlotOf(&IData::SetRecordedTimestamp), 5u);
    EXPECT_EQ(SlotOf(&IData::Serialize), 6u);
    EXPECT_EQ(SlotOf(&IData::Deserialize), 7u);
    EXPECT_EQ(SlotOf(&IData::GetPtr), 8u);
    // The hooks take 9 to 12, directly after GetPtr in slot 8. One more virtual method in either
    // class would move the first slot of the record interfaces, 13 for IPosition.
    EXPECT_EQ(SlotOf(&AbstractData::encode), 9u);
    EXPECT_EQ(SlotOf(&AbstractData::begin), 10u);
    EXPECT_EQ(SlotOf(&AbstractData::map), 11u);
    EXPECT_EQ(SlotOf(&AbstractData::end), 12u);

    // IBaseData has a table of its own: slot 8 is ToString here but GetPtr in IData, so a pointer
    // to one cannot stand in for the other.
    EXPECT_EQ(SlotOf(&IBaseData::GetType), 2u);
    EXPECT_EQ(SlotOf(&IBaseData::SetRecordedTimestamp), 5u);
    EXPECT_EQ(SlotOf(&IBaseData::Serialize), 6u);
    EXPECT_EQ(SlotOf(&IBaseData::Deserialize), 7u);
    EXPECT_EQ(SlotOf(&IBaseData::ToString), 8u);
}

TEST_F(RecordBaseTest, BasePartTextAndEquality)
{
    EXPECT_STREQ(BaseData(DT_Position, 1000).ToString().GetString(), "[Position] timestamp=1000");
    EXPECT_STREQ(BaseData(DT_UserData, 5).ToString().GetString(), "[] timestamp=5");
    EXPECT_STREQ(BaseData(DT_Unknown, -7).ToString().GetString(), "[Unknown] timestamp=-7");

    // Equality looks at the kind: acquisition times 1 and 99 and recorded times 0 and 5 differ
    // here without effect.
    BaseData early(DT_Compass, 1), late(DT_Compass, 99);
    late.SetRecordedTimestamp(5);
    EXPECT_TRUE(early == late);
    EXPECT_FALSE(BaseData(DT_Compass, 1) == BaseData(DT_Attitude, 1));
    EXPECT_EQ(BaseData(DT_Compass).GetAcquisitionTimestamp(), 0);
    EXPECT_EQ(BaseData(DT_Compass, 8).GetRecordedTimestamp(), 0);
}

TEST_F(RecordBaseTest, CreatePtrIsOneAllocation)
{
    qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
    // Taking the difference of two readings leaves out earlier requests. A result of 1 means that
    // object and reference count share one block; a pointer made from a plain new would need two.
    const uint64 before = counting.Requests();
    pz::shared_ptr<BaseData> base = BaseData::CreatePtr(DT_Position, 12);
    EXPECT_EQ(counting.Requests() - before, 1u);
    ASSERT_TRUE(base);
    EXPECT_EQ(base->GetAcquisitionTimestamp(), 12);
}

std::string BaseBlockOf(int kind, long acquisition, long recorded)
{
    BaseData base(static_cast<EDataType>(kind), acquisition);
    base.SetRecordedTimestamp(recorded);
    pz::BinMem out;
    base.Serialize(out);
    return qortest::Hex(out);
}

TEST_F(RecordBaseTest, BaseBlockBytes)
{
    // The first eight bytes count those that follow. With -1 three times, each value is zig-zag 01
    // and the block has 8 bytes; 1000 takes two varint bytes and makes it 9; 1700000000123 takes
    // six and makes it 13, or 0D.
    const struct {
        int kind;
        long acquisition, recorded;
        const char* bytes;
    } cases[] = {
        {1, 1000, 0, "09 00 00 00 00 00 00 00 03 08 02 10 D0 0F 18 00 04"},
        {-1, -1, -1, "08 00 00 00 00 00 00 00 03 08 01 10 01 18 01 04"},
        {19, 0, 1, "08 00 00 00 00 00 00 00 03 08 26 10 00 18 02 04"},
        // Only the kind's low byte travels: 200 is the signed byte -56.
        {200, 0, 0, "08 00 00 00 00 00 00 00 03 08 6F 10 00 18 00 04"},
        {1, 1700000000123, 0, "0D 00 00 00 00 00 00 00 03 08 02 10 F6 A1 AB FE F9 62 18 00 04"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BaseBlockOf(c.kind, c.acquisition, c.recorded), c.bytes) << "kind " << c.kind;
}

TEST_F(RecordBaseTest, SerializeAppendsBaseThenKindBlockAtThePosition)
{
    Position p(1000, 0, LP_Unknown, 0, 0, 0, 0, 0, -1, -1, -1, -1, FQ_Unknown);
    pz::BinMem out;
    // Two bytes in front show that writing starts at the current position: a count put at offset 0
    // would overwrite them.
    out.Write("AB", 2);
    p.Serialize(out);
    const std::string all(reinterpret_cast<const char*>(out.GetBuffer()), static_cast<std::size_t>(out.GetSize()));
    const std::string base = BytesOfHex("09 00 00 00 00 00 00 00 03 08 02 10 D0 0F 18 00 04");
    // 2 + 17 + 8 + 87 = 114: base already includes its own count, while the 8 is the count of the
    // kind block.
    ASSERT_EQ(all.size(), 2 + base.size() + 8 + 87);
    EXPECT_EQ(all.substr(0, 2), "AB");
    EXPECT_EQ(SpacedHex(all.substr(2, base.size())), SpacedHex(base));
    EXPECT_EQ(SpacedHex(all.substr(2 + base.size(), 11)), "57 00 00 00 00 00 00 00 03 08 01");
    EXPECT_EQ(SpacedHex(all.substr(all.size() - 1)), "04");
}

TEST_F(RecordBaseTest, DeserializeDecodesTheKindAndLeavesTheStreamAfterTheKindBlock)
{
    qortest::RecordDecoders<Position> decoders;
    const struct {
        const char* baseBlock;
        int kind;
        long acquisition, recorded;
    } cases[] = {
        {"03 08 02 10 D0 0F 18 00 04", 1, 1000, 0},
        {"03 08 01 10 01 18 01 04", -1, -1, -1},
        // Sign-extended from the byte: FF is -128.
        {"03 08 FF 01 10 02 18 04 04", -128, 1, 2},
        {"03 08 1C 10 00 18 00 04", 14, 0, 0},
    };
    for (const auto& c : cases) {
        // The four bytes of "tail" must stay unread, hence the expected position of size - 4. The
        // kind block 03 04 is an empty structure, so the checked values can only come from the
        // base block.
        const std::string bytes = Block(BytesOfHex(c.baseBlock)) + Block(BytesOfHex("03 04")) + "tail";
        pz::BinMem in(const_cast<char*>(bytes.data()), bytes.size(), false);
        Position p;
        p.Deserialize(in, decoders.base, decoders.kind);
        // The decoded kind replaces the one the object was created with: after the last row a
        // Position answers 14.
        EXPECT_EQ(p.GetType(), c.kind) << c.baseBlock;
        EXPECT_EQ(p.GetAcquisitionTimestamp(), c.acquisition) << c.baseBlock;
        EXPECT_EQ(p.GetRecordedTimestamp(), c.recorded) << c.baseBlock;
        EXPECT_EQ(in.Tell(), static_cast<long>(bytes.size() - 4)) << c.baseBlock;
    }
}

// Records one after the other in one stream, as a recording holds them.
TEST_F(RecordBaseTest, RecordsFollowEachOtherInOneStream)
{
    Position a(10, 1, LP_Provider1, 1.5, 2.5, 3, 4, 5, 6, 7, 8, 9, FQ_Unknown);
    Position b(20, 2, LP_Provider5, -1.5, -2.5, -3, 40, 50, 60, 70, 80, 90, FQ_Unknown);
    pz::BinMem stream;
    a.Serialize(stream);
    b.Serialize(stream);
    ASSERT_TRUE(stream.SeekStart());
    qortest::RecordDecoders<Position> decoders;
    Position ra, rb;
    ra.Deserialize(stream, decoders.base, decoders.kind);
    // The second read finds its base count only because the first one stopped exactly behind its
    // own kind block.
    rb.Deserialize(stream, decoders.base, decoders.kind);
    EXPECT_EQ(stream.Tell(), stream.GetSize());
    EXPECT_EQ(ra.GetAcquisitionTimestamp(), 10);
    EXPECT_EQ(rb.GetAcquisitionTimestamp(), 20);
    EXPECT_EQ(ra.GetLatitude(), 1.5);
    EXPECT_EQ(rb.GetLatitude(), -1.5);
    EXPECT_EQ(rb.GetProvider(), LP_Provider5);
}

// Counts that do not fit the stream, or no memory for the block: nothing of the damaged block is
// decoded and the stream stands at its end, so a reader loop ends.
TEST_F(RecordBaseTest, HostileBlockCountsDecodeNothingAndEndTheStream)
{
    const std::string goodBase = Block(BytesOfHex("03 08 02 10 D0 0F 18 00 04"));
    const std::string kind = BytesOfHex("03 08 04 11 00 00 00 00 00 00 F0 3F 04"); // code 2, latitude 1
    // Block's second argument is the count to claim instead of the real length. The kind block has
    // 13 bytes, so the claim of 14 reaches one byte past the end; the last row keeps only five of
    // the eight count bytes.
    const struct {
        const char* name;
        std::string bytes;
        bool baseDecoded;
    } cases[] = {
        {"negative base count", Block(BytesOfHex("03 08 02 10 D0 0F 18 00 04"), -1) + Block(kind), false},
        {"base count past the end", Block(BytesOfHex("03 08 02 10 D0 0F 18 00 04"), 4096) + Block(kind), false},
        {"huge base count", Block(BytesOfHex("03 08 02"), INT64_MAX) + Block(kind), false},
        {"negative kind count", goodBase + Block(kind, INT64_MIN), true},
        {"kind count past the end", goodBase + Block(kind, static_cast<int64_t>(kind.size()) + 1), true},
        {"kind count cut short", goodBase + Block(kind).substr(0, 5), true},
    };
    qortest::RecordDecoders<Position> decoders;
    for (const auto& c : cases) {
        pz::BinMem in(const_cast<char*>(c.bytes.data()), c.bytes.size(), false);
        Position p;
        // The limit of four keeps a stream that never advances from looping forever; the check for
        // exactly one read then reports it.
        int reads = 0;
        while (in.Tell() < in.GetSize() && reads < 4) {
            p.Deserialize(in, decoders.base, decoders.kind);
            ++reads;
        }
        EXPECT_EQ(reads, 1) << c.name;
        EXPECT_EQ(in.Tell(), in.GetSize()) << c.name;
        EXPECT_EQ(p.GetAcquisitionTimestamp(), c.baseDecoded ? 1000 : 0) << c.name;
        // Decoding the kind block would give latitude 1, LP_Provider1 and FQ_Quality3. The
        // defaults show that it is skipped even where only the base count in front of it is bad.
        EXPECT_EQ(p.GetLatitude(), 0.0) << c.name;
        EXPECT_EQ(p.GetProvider(), LP_Unknown) << c.name;
        EXPECT_EQ(p.GetFixQuality(), FQ_Unknown) << c.name;
    }
}

// A stream that is no plain memory stream: its blocks are copied out, not read in place.
class CopiedStream : public pz::BinMem {
public:
    // Writing leaves the position behind the last byte, so the stream is rewound for the first
    // Deserialize to start at byte 0.
    explicit CopiedStream(const std::string& bytes)
    {
        Write(bytes.data(), static_cast<unsigned long>(bytes.size()));
        SeekStart();
    }
};

TEST_F(RecordBaseTest, BlockWithoutMemoryDecodesNothingAndEndsTheStream)
{
    Position written(1000, 7, LP_Provider1, 1, 2, 3, 4, 5, 6, 7, 8, 9, FQ_Unknown);
    // Two records, so that standing behind the first one and standing at the end are different
    // positions.
    const std::string bytes = qortest::Serialized(written) + qortest::Serialized(written);
    qortest::RecordDecoders<Position> decoders;
    {
        // Warm decoders (their field tables are made by the first record), and the copied blocks
        // read like blocks in place.
        Position warm;
        CopiedStream in(bytes);
        warm.Deserialize(in, decoders.base, decoders.kind);
        ASSERT_EQ(warm.GetSatelliteTime(), 7);
        ASSERT_EQ(warm.GetHorizontalAccuracy(), 6.0);
        ASSERT_EQ(in.Tell(), static_cast<long>(bytes.size() / 2));
    }
    // Stream and record are made before requests are refused, so that only the read itself runs
    // short of memory.
    CopiedStream in(bytes);
    Position p;
    {
        qortest::ScopedHeapFaults refusing(qortest::ScopedHeapFaults::AtLeast(1));
        p.Deserialize(in, decoders.base, decoders.kind);
        // Guards the premise: without a refused request, the checks below would say nothing about
        // missing memory.
        EXPECT_GT(refusing.Refused(), 0u);
    }
    // The intact second record is given up as well, because the stream goes to its end.
    EXPECT_EQ(in.Tell(), in.GetSize());
    EXPECT_EQ(p.GetAcquisitionTimestamp(), 0);
    EXPECT_EQ(p.GetSatelliteTime(), 0);
    EXPECT_EQ(p.GetLatitude(), 0.0);
}

// A kind whose block is larger than any sensor's: written and read back whole.
class TLargeRecord : public AbstractData {
public:
    TLargeRecord() : AbstractData(DT_UserData, 77) {}
    // Element i travels as field i + 1. map has to use the same ids, or values would land in other
    // elements or be skipped.
    bool encode(pz::StructEncoder& encoder) override
    {
        bool ok = true;
        for (uint32 i = 0; i < kValues; ++i)
            ok = encoder.encode(i + 1, m_values[i]);
        return ok;
    }
    bool map(pz::StructDecoder& decoder) override
    {
        for (uint32 i = 0; i < kValues; ++i)
            decoder.add(i + 1, m_values[i]);
        return true;
    }
    // 300 ids cross the point where a key needs a second byte: id 15 gives 15 * 8 + 1 = 121, while
    // id 16 gives 129, which no longer fits seven bits.
    static constexpr uint32 kValues = 300;
    double m_values[kValues] = {};
};

TEST_F(RecordBaseTest, LargeKindBlockRoundTrips)
{
    TLargeRecord written;
    // Each index has its own value, from -7 to 366.75, so swapped fields would show. Multiples of
    // 0.25 of this size are exact in a double.
    for (uint32 i = 0; i < TLargeRecord::kValues; ++i)
        written.m_values[i] = i * 1.25 - 7;
    const std::string bytes = qortest::Serialized(written);
    // Count and base block (03 08 24 10 9A 01 18 00 04), count, 03, 300 keys (15 of one byte,
    // the rest of two) with 8 bytes each, 04.
    const std::size_t kindSize = 1 + 15 * 9 + 285 * 10 + 1;
    ASSERT_EQ(bytes.size(), 8u + 9 + 8 + kindSize);
    qortest::RecordDecoders<TLargeRecord> decoders;
    TLargeRecord read;
    pz::BinMem in(const_cast<char*>(bytes.data()), bytes.size(), false);
    read.Deserialize(in, decoders.base, decoders.kind);
    EXPECT_EQ(read.GetType(), DT_UserData);
    EXPECT_EQ(read.GetAcquisitionTimestamp(), 77);
    for (uint32 i = 0; i < TLargeRecord::kValues; ++i)
        ASSERT_EQ(read.m_values[i], i * 1.25 - 7) << i;
}

TEST_F(RecordBaseTest, GetPtrSharesOwnershipOnlyWhileOwned)
{
    pz::shared_ptr<Position> owned = pz::make_shared<Position>();
    pz::shared_ptr<IData> self = owned->GetPtr();
    ASSERT_TRUE(self);
    EXPECT_EQ(self.get(), static_cast<IData*>(owned.get()));
    // Both pointers share one count. A pointer built afresh from the raw address would start a
    // second count, and the record would be deleted twice.
    EXPECT_EQ(owned.use_count(), 2);

    Position unowned;
    EXPECT_FALSE(unowned.GetPtr());

    // Owned for a while by a pointer that does not delete: once it lets go, no pointer is handed out.
    Position borrowed;
    {
        // The deleter does nothing because borrowed lives on the stack. Being owned is what makes
        // GetPtr work; the closing brace drops the last owner while the object itself lives on.
        pz::shared_ptr<Position> owner(&borrowed, [](Position*) {});
        EXPECT_TRUE(borrowed.GetPtr());
    }
    EXPECT_FALSE(borrowed.GetPtr());
}

TEST_F(RecordBaseTest, CastPtrNeedsTheKindAndTheInterface)
{
    pz::shared_ptr<IData> record = pz::make_shared<Position>();
    pz::shared_ptr<IPosition> position = record->CastPtr<IPosition>();
    ASSERT_TRUE(position);
    EXPECT_EQ(static_cast<IData*>(position.get()), record.get());
    EXPECT_FALSE(record->CastPtr<IMountInformation>());

    // A base block of kind 14 makes the position answer 14: the cast follows the kind, and the
    // object is still no mount information.
    qortest::RecordDecoders<Position> decoders;
    const std::string bytes = Block(BytesOfHex("03 08 1C 10 00 18 00 04")) + Block(BytesOfHex("03 04"));
    pz::BinMem in(const_cast<char*>(bytes.data()), bytes.size(), false);
    record->Deserialize(in, decoders.base, decoders.kind);
    EXPECT_EQ(record->GetType(), DT_MountInformation);
    // Refused because of the kind alone, since the object still is a Position; the cast after it
    // has the matching kind and is refused because of the interface alone.
    EXPECT_FALSE(record->CastPtr<IPosition>());
    EXPECT_FALSE(record->CastPtr<IMountInformation>());

    EXPECT_FALSE(Position().CastPtr<IPosition>()); // never owned
}

} // namespace RecordBase_test
} // namespace
