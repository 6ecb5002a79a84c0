// The record factories and the shared decoders: empty records by kind, one decoder per kind
// rebound to each record, a recording read back in the reader's calling order, the allocations
// of a warm read, and the media decoder's defaults.
#include <EventSource/DataTypes/DataTypesFactory.h>
#include <EventSource/DataTypes/MediaDecoder.h>
#include <EventSource/DataTypes/SharedDecoder.h>
#include <EventSource/DataTypes/SharedDecoderFactory.h>

#include <Platform/IO/MemStream.h>

#include <support/PlatformFixture.h>
#include <support/SensorRecordBytes.h>
#include <support/SensorRecordSamples.h>
#include <support/VtableSlot.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

namespace {
namespace RecordFactories_test {

using namespace esm::datatypes;

// Follows the path a reader takes through a recording: a type byte selects an empty record from
// DataTypesFactory, whose Deserialize then borrows two decoders from SharedDecoderFactory, one for
// the base block and one for the kind block. The decoders are rebound to whichever record is being
// read, so the tests look for state leaking between records as well as for wrong values.
// SameRecord and ReadRecording carry the round trips. The last test stands apart and checks media
// decoder defaults and decoder slots.
class RecordFactoriesTest : public qortest::PlatformTest {};

// Values for which both factories answer null. 0, 17, 19 and 20 lie inside the decoder factory's
// 21 slots and so reach a real slot, while -1, 21, 255 and -128 lie outside and must be turned
// away before any slot is indexed.
const int kWithoutRecord[] = {0, 17, 19, 20, -1, 21, 255, -128};

TEST_F(RecordFactoriesTest, CreateDataPtrMakesTheKindsClassEmpty)
{
    // Kinds are spelled as numbers because the number is what a recording stores as its type byte.
    // An enumerator that moved to another value would still compile but would fail here.
    const struct {
        int kind;
        const std::type_info& type;
    } cases[] = {
        {1, typeid(Position)},          {2, typeid(DeviceAcceleration)}, {3, typeid(DeviceRotationRate)},
        {4, typeid(VehicleAcceleration)}, {5, typeid(VehicleRotationRate)}, {6, typeid(MagneticField)},
        {7, typeid(Attitude)},          {8, typeid(Orientation)},        {9, typeid(BatteryInformation)},
        {10, typeid(Activity)},         {11, typeid(Temperature)},       {12, typeid(CameraFrame)},
        {13, typeid(Compass)},          {14, typeid(MountInformation)},  {15, typeid(HudRotation)},
        {16, typeid(Pressure)},         {18, typeid(UserData)},
    };
    for (const auto& c : cases) {
        pz::shared_ptr<IData> record = DataTypesFactory::CreateDataPtr(static_cast<EDataType>(c.kind));
        ASSERT_TRUE(record) << c.kind;
        EXPECT_EQ(typeid(*record), c.type) << c.kind;
        EXPECT_EQ(record->GetType(), c.kind);
        EXPECT_EQ(record->GetAcquisitionTimestamp(), 0) << c.kind;
        EXPECT_EQ(record->GetRecordedTimestamp(), 0) << c.kind;
        // The weak self-reference is set: the record shares its owners' count.
        EXPECT_EQ(record->GetPtr().get(), record.get()) << c.kind;
        // The temporary owner returned by GetPtr is gone at the end of its statement, so a count
        // of 1 shows the record refers to itself weakly. A strong self-reference would give 2 and
        // keep the record alive for good.
        EXPECT_EQ(record.use_count(), 1) << c.kind;
    }
    for (int kind : kWithoutRecord)
        EXPECT_FALSE(DataTypesFactory::CreateDataPtr(static_cast<EDataType>(kind))) << kind;

    // The factory's pointer is a temporary here, so the cast pointer has to share ownership for
    // the record to survive into the next lines.
    const pz::shared_ptr<IPosition> position = DataTypesFactory::CreateDataPtr(DT_Position)->CastPtr<IPosition>();
    ASSERT_TRUE(position);
    EXPECT_EQ(position->GetHorizontalAccuracy(), -1.0);
}

TEST_F(RecordFactoriesTest, OneDecoderPerKindMadeOnFirstRequest)
{
    EXPECT_EQ(SharedDecoderFactory::kSlots, 21);
    {
        // Destroying a factory that was never asked must cope with slots that hold no decoder.
        SharedDecoderFactory neverAsked;
    }
    SharedDecoderFactory factory;
    const pz::shared_ptr<ISharedDecoder> attitude = factory.GetInstanceDecoder(DT_Attitude);
    ASSERT_TRUE(attitude);
    EXPECT_EQ(factory.GetInstanceDecoder(DT_Attitude).get(), attitude.get());
    EXPECT_EQ(typeid(*attitude), typeid(SharedDecoder<Attitude>));
    for (int kind = 1; kind <= 18; ++kind) {
        if (kind == 17)
            continue;
        // Attitude comes round again in this loop and must still give the decoder made above; the
        // other kinds must not share it.
        const pz::shared_ptr<ISharedDecoder> d = factory.GetInstanceDecoder(static_cast<EDataType>(kind));
        ASSERT_TRUE(d) << kind;
        EXPECT_EQ(factory.GetInstanceDecoder(static_cast<EDataType>(kind)).get(), d.get()) << kind;
        if (kind != DT_Attitude) {
            EXPECT_NE(d.get(), attitude.get()) << kind;
        }
    }
    // Asking again for a kind without decoder leaves its slot empty.
    for (int round = 0; round < 2; ++round)
        for (int kind : kWithoutRecord)
            EXPECT_FALSE(factory.GetInstanceDecoder(static_cast<EDataType>(kind))) << kind;

    const pz::shared_ptr<ISharedDecoder> base = factory.GetBaseDataDecoder();
    ASSERT_TRUE(base);
    EXPECT_EQ(typeid(*base), typeid(SharedDecoder<BaseData>));
    EXPECT_EQ(factory.GetBaseDataDecoder().get(), base.get());
    // A decoder handed out outlives its factory.
    pz::shared_ptr<ISharedDecoder> kept;
    {
        SharedDecoderFactory shortLived;
        kept = shortLived.GetInstanceDecoder(DT_Pressure);
    }
    Pressure written(4, 980.5f), read;
    pz::BinMem in;
    written.Serialize(in);
    ASSERT_TRUE(in.SeekStart());
    // The base decoder comes from the living factory and the kind decoder from the destroyed one,
    // so a record does not need both from the same factory.
    read.Deserialize(in, base, kept);
    EXPECT_EQ(read.GetPressure(), 980.5f);
}

// Records which hook ran, and which map the decoder reached.
struct THookTarget {
    bool begin(bool& skip)
    {
        calls += "b";
        skip = false;
        return true;
    }
    bool map(pz::StructDecoder& decoder)
    {
        calls += "m";
        mappedBy = &decoder;
        return true;
    }
    bool end()
    {
        calls += "e";
        return true;
    }
    std::string calls;
    pz::StructDecoder* mappedBy = nullptr;
};

TEST_F(RecordFactoriesTest, HooksForwardToTheHoldersCurrentTarget)
{
    CustomDecoder<THookTarget> holder;
    // The decoder is tied to the holder, not to a target, which is why the target can be set after
    // the decoder exists and changed later.
    pz::_CBMainStructDecoderRef<CustomDecoder<THookTarget>> decoder(holder);
    THookTarget first, second;
    holder.m_target = &first;
    // Starts true so that the false seen afterwards can only have come from the target's begin.
    bool skip = true;
    EXPECT_TRUE(decoder.begin_struct(skip));
    EXPECT_FALSE(skip);
    EXPECT_TRUE(decoder.map_struct());
    // Switching targets between map and end shows that the holder's pointer is looked up at each
    // hook: first ends with "bm" and second receives just "e". A target remembered from
    // begin_struct would give "bme" and nothing.
    holder.m_target = &second;
    EXPECT_TRUE(decoder.end_struct());
    EXPECT_EQ(first.calls, "bm");
    EXPECT_EQ(first.mappedBy, &decoder);
    EXPECT_EQ(second.calls, "e");
    EXPECT_EQ(decoder.get_struct_ref(), &holder);
}

TEST_F(RecordFactoriesTest, OneDecoderServesSuccessiveRecords)
{
    SharedDecoderFactory factory;
    const std::vector<qortest::TPositionSample> samples = qortest::PositionSamples();
    const pz::shared_ptr<Position> a = qortest::MakePosition(samples[0]), b = qortest::MakePosition(samples[1]);
    pz::BinMem in;
    a->Serialize(in);
    b->Serialize(in);
    ASSERT_TRUE(in.SeekStart());
    Position readA, readB;
    readA.Deserialize(in, factory.GetBaseDataDecoder(), factory.GetInstanceDecoder(DT_Position));
    readB.Deserialize(in, factory.GetBaseDataDecoder(), factory.GetInstanceDecoder(DT_Position));
    // Checked after readB was decoded through the same two decoders, so a decoder still writing to
    // its earlier target would show up here as b's values.
    EXPECT_EQ(readA.GetLatitude(), a->GetLatitude());
    EXPECT_EQ(readA.GetAcquisitionTimestamp(), a->GetAcquisitionTimestamp());
    EXPECT_EQ(readA.GetRecordedTimestamp(), a->GetRecordedTimestamp());
    EXPECT_EQ(readB.GetLatitude(), b->GetLatitude());
    EXPECT_EQ(readB.GetAcquisitionTimestamp(), b->GetAcquisitionTimestamp());
    EXPECT_EQ(qortest::Serialized(readA), qortest::Serialized(*a));
    EXPECT_EQ(qortest::Serialized(readB), qortest::Serialized(*b));

    // The target stays the last record given, after decoding too.
    auto* kind = static_cast<SharedDecoder<Position>*>(factory.GetInstanceDecoder(DT_Position).get());
    // The downcast relies on the factory having made exactly this class for the slot. The target
    // is a plain pointer to a record the decoder does not own; here it points at local variables.
    auto* base = static_cast<SharedDecoder<BaseData>*>(factory.GetBaseDataDecoder().get());
    EXPECT_EQ(kind->GetTarget(), &readB);
    EXPECT_NE(base->GetTarget(), nullptr);
    kind->SetTarget(&readA);
    EXPECT_EQ(kind->GetTarget(), &readA);
}

// A kind block cut short leaves its decoder inside a struct bound to that record: the next record
// must not continue it (into the record before) but read its own block whole.
TEST_F(RecordFactoriesTest, ARecordCutShortDoesNotSpillIntoTheNext)
{
    SharedDecoderFactory factory;
    const std::vector<qortest::TPositionSample> samples = qortest::PositionSamples();
    const pz::shared_ptr<Position> whole = qortest::MakePosition(samples[0]);
    std::string kindBlock = qortest::KindBlockOf(*whole);
    // A serialized record is the base block followed by the kind block, each behind an 8-byte
    // length. Cutting off the kind block and its 8 length bytes leaves the base block with its own
    // length in front.
    const std::string base = qortest::Serialized(*whole).substr(0, qortest::Serialized(*whole).size() - kindBlock.size() - 8);
    // The half block gets a length of its own that matches its shortened content, so the stream
    // still lines up and the following record starts where the reader expects it. The damage is
    // confined to the struct inside the block.
    const std::string cut = base + qortest::Block(kindBlock.substr(0, kindBlock.size() / 2));
    const std::string bad = base + qortest::Block("\x03\xff", 2);
    for (const std::string& damaged : {cut, bad}) {
        const std::string bytes = damaged + qortest::Serialized(*whole);
        pz::BinMem in(const_cast<char*>(bytes.data()), bytes.size(), false);
        Position first, second;
        first.Deserialize(in, factory.GetBaseDataDecoder(), factory.GetInstanceDecoder(DT_Position));
        // What a damaged read leaves in the record is not prescribed; the snapshot just proves
        // that the second read does not change it.
        const std::string firstBefore = qortest::Serialized(first);
        second.Deserialize(in, factory.GetBaseDataDecoder(), factory.GetInstanceDecoder(DT_Position));
        EXPECT_EQ(qortest::Serialized(first), firstBefore);
        EXPECT_EQ(qortest::Serialized(second), qortest::Serialized(*whole));
    }
}

// Kind and class are compared first because the reference casts further down throw on a class
// mismatch. Timestamps are compared here since the records' own == does not look at them.
bool SameRecord(IData& written, IData& read)
{
    if (written.GetType() != read.GetType() || typeid(written) != typeid(read) ||
        written.GetAcquisitionTimestamp() != read.GetAcquisitionTimestamp() ||
        written.GetRecordedTimestamp() != read.GetRecordedTimestamp())
        return false;
    const auto same = [&](auto* w) {
        using T = std::remove_pointer_t<decltype(w)>;
        return *w == dynamic_cast<T&>(read);
    };
    switch (written.GetType()) {
    case DT_Position: {
        // The fix quality is derived from the provider read back.
        Position derived(dynamic_cast<Position&>(written));
        derived.SetFixQuality();
        return same(&derived);
    }
    case DT_DeviceAcceleration: return same(dynamic_cast<DeviceAcceleration*>(&written));
    case DT_DeviceRotationRate: return same(dynamic_cast<DeviceRotationRate*>(&written));
    case DT_VehicleAcceleration: return same(dynamic_cast<VehicleAcceleration*>(&written));
    case DT_VehicleRotationRate: return same(dynamic_cast<VehicleRotationRate*>(&written));
    case DT_MagneticField: return same(dynamic_cast<MagneticField*>(&written));
    case DT_Attitude: return same(dynamic_cast<Attitude*>(&written));
    case DT_Orientation: return same(dynamic_cast<Orientation*>(&written));
    case DT_BatteryInformation: return same(dynamic_cast<BatteryInformation*>(&written));
    case DT_Activity: return same(dynamic_cast<Activity*>(&written));
    case DT_Temperature: return same(dynamic_cast<Temperature*>(&written));
    case DT_Compass: return same(dynamic_cast<Compass*>(&written));
    case DT_MountInformation: return same(dynamic_cast<MountInformation*>(&written));
    case DT_HudRotation: return same(dynamic_cast<HudRotation*>(&written));
    case DT_Pressure: return same(dynamic_cast<Pressure*>(&written));
    case DT_UserData: {
        const auto& w = dynamic_cast<UserData&>(written);
        const auto& r = dynamic_cast<UserData&>(read);
        // The sizes are compared before the bytes, and && stops there on a difference, so memcmp
        // does not run past the shorter buffer.
        return w.GetIdentifier() == r.GetIdentifier() && w.GetBuffer().second == r.GetBuffer().second &&
               std::memcmp(w.GetBuffer().first, r.GetBuffer().first, static_cast<size_t>(w.GetBuffer().second)) == 0;
    }
    case DT_CameraFrame: {
        // Frames never compare equal: the configuration's exposure and ISO (all it carries) and
        // the image, field by field.
        const auto& w = dynamic_cast<CameraFrame&>(written);
        const auto& r = dynamic_cast<CameraFrame&>(read);
        const auto &wc = w.GetCameraConfiguration(), &rc = r.GetCameraConfiguration();
        if (wc.exposure != rc.exposure || wc.ISO != rc.ISO || !r.GetImage())
            return false;
        const auto &wm = w.GetImage()->GetMetadata(), &rm = r.GetImage()->GetMetadata();
        const TBufferView wb = w.GetImage()->GetBuffer()->GetBuffer(), rb = r.GetImage()->GetBuffer()->GetBuffer();
        return wm.pixelFormat == rm.pixelFormat && wm.width == rm.width && wm.height == rm.height &&
               wb.second == rb.second && std::memcmp(wb.first, rb.first, wb.second) == 0;
    }
    // A kind without a case counts as different, so a new sample kind fails the round trip until
    // it gets a comparison here.
    default: return false;
    }
}

// The recording reader's side: type byte, empty record, both decoders, Deserialize.
std::vector<pz::shared_ptr<IData>> ReadRecording(pz::Stream& in, SharedDecoderFactory& factory)
{
    std::vector<pz::shared_ptr<IData>> read;
    signed char type = 0;
    while (in.Read(type)) {
        pz::shared_ptr<IData> record = DataTypesFactory::CreateDataPtr(static_cast<EDataType>(type));
        // Without a record there is nothing to tell how the following bytes are to be read, so
        // reading stops. Callers notice by the number of records returned.
        if (!record)
            break;
        record->Deserialize(in, factory.GetBaseDataDecoder(), factory.GetInstanceDecoder(static_cast<EDataType>(type)));
        read.push_back(record);
    }
    return read;
}

TEST_F(RecordFactoriesTest, MixedRecordingReadsBackInTheReadersOrder)
{
    const std::vector<pz::shared_ptr<IData>> written = qortest::SensorRecordSamples();
    pz::BinMem recording;
    // Twice over, so every kind is read again by its warm decoder.
    for (int round = 0; round < 2; ++round)
        for (const pz::shared_ptr<IData>& r : written) {
            // Serialize does not write the type byte, so the writer puts it in front of each
            // record, where ReadRecording looks for it.
            recording.Write(static_cast<signed char>(r->GetType()));
            r->Serialize(recording);
        }
    ASSERT_TRUE(recording.SeekStart());
    SharedDecoderFactory factory;
    const std::vector<pz::shared_ptr<IData>> read = ReadRecording(recording, factory);
    ASSERT_EQ(read.size(), 2 * written.size());
    // The second round maps back onto the same samples: with n samples, record n + 2 is compared
    // with sample 2.
    for (std::size_t i = 0; i < read.size(); ++i)
        EXPECT_TRUE(SameRecord(*written[i % written.size()], *read[i])) << i << " kind " << read[i]->GetType();

    // The fix quality follows the provider read, not the one the producer gave.
    for (std::size_t i = 0; i < written.size(); ++i) {
        const pz::shared_ptr<Position> p = read[i]->CastPtr<Position>();
        if (!p)
            continue;
        Position derived(*dynamic_cast<Position*>(written[i].get()));
        derived.SetFixQuality();
        EXPECT_EQ(p->GetFixQuality(), derived.GetFixQuality()) << i;
    }
}

// A stream of another class than the plain memory stream: its blocks are copied out.
class TCopyingStream : public pz::BinMem {};

TEST_F(RecordFactoriesTest, AWarmReadAllocatesOnlyTheRecordItsBasePartAndTheBlocks)
{
    const std::vector<pz::shared_ptr<IData>> samples = qortest::SensorRecordSamples();
    SharedDecoderFactory factory;
    for (const pz::shared_ptr<IData>& sample : samples) {
        if (sample->GetType() == DT_CameraFrame || sample->GetType() == DT_UserData)
            continue; // their bytes are kept by the record besides
        pz::BinMem plain;
        TCopyingStream copying;
        const struct {
            const char* name;
            pz::BinMem& stream;
            uint64 perRecord; // the record, its base part and, copied out, the buffer both blocks share
        } streams[] = {{"in place", plain, 2}, {"copied", copying, 3}};
        for (const auto& c : streams) {
            // Three copies are written: one to warm the decoders and two to be counted.
            for (int i = 0; i < 3; ++i) {
                c.stream.Write(static_cast<signed char>(sample->GetType()));
                sample->Serialize(c.stream);
            }
            ASSERT_TRUE(c.stream.SeekStart());
            const auto next = [&] {
                signed char type = 0;
                EXPECT_TRUE(c.stream.Read(type));
                const EDataType kind = static_cast<EDataType>(type);
                pz::shared_ptr<IData> record = DataTypesFactory::CreateDataPtr(kind);
                record->Deserialize(c.stream, factory.GetBaseDataDecoder(), factory.GetInstanceDecoder(kind));
                return record;
            };
            // The first record of its kind may make the decoders and their field tables.
            next();
            // Declared outside the counting scope so that the records outlive it and can be
            // compared once counting has stopped.
            pz::shared_ptr<IData> second, third;
            uint64 requests = 0;
            {
                qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
                second = next();
                third = next();
                requests = counting.Requests();
            }
            // Two counted reads give 4 requests in place and 6 when copied. One more would mean
            // that a decoder or its field table is rebuilt per record.
            EXPECT_EQ(requests, 2 * c.perRecord) << c.name << " kind " << sample->GetType();
            EXPECT_TRUE(SameRecord(*sample, *second)) << c.name << " kind " << sample->GetType();
            EXPECT_TRUE(SameRecord(*sample, *third)) << c.name << " kind " << sample->GetType();
        }
    }
}

// Adds nothing, so it compiles to a usable object only while the interface has a default for each
// of its operations.
class TPlainVideo : public esm::decoder::IVideoDecoder {};
class TPlainAudio : public esm::decoder::IAudioDecoder {};

TEST_F(RecordFactoriesTest, MediaDecoderDefaultsAndDecoderSlots)
{
    TPlainVideo video;
    TPlainAudio audio;
    esm::decoder::IDecoder* decoders[] = {&video, &audio};
    for (esm::decoder::IDecoder* d : decoders) {
        EXPECT_FALSE(d->SeekTo(0));
        EXPECT_FALSE(d->SeekTo(12345));
        // The refused seek to 12345 must leave the offset at 0.
        EXPECT_EQ(d->GetOffsetInMillis(), 0);
    }
    // Destructor (two slots), SetTarget, Decode_all.
    EXPECT_EQ(qortest::SlotOf(&ISharedDecoder::SetTarget), 2u);
    // Callers reach a virtual function by its slot number, so reordering the declarations would
    // break separately built code without a compile error.
    EXPECT_EQ(qortest::SlotOf(&ISharedDecoder::Decode_all), 3u);
}

} // namespace RecordFactories_test
} // namespace
