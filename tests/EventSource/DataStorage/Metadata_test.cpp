// The recording metadata: its defaults, the slot order of its interface, the start and duration
// rules, the sensor offset index, position presence, the kinds with their descriptions and deep
// copies.
#include <EventSource/DataStorage/Metadata.h>
#include <Platform/Alloc/BlockHeap.h>

#include <support/PlatformFixture.h>
#include <support/VtableSlot.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace {
namespace Metadata_test {

using namespace esm::datastorage;
using esm::datatypes::EDataType;

// Adds nothing to its base, so set-up and tear-down come from PlatformTest alone; the subclass
// gives these tests their own suite name.
class MetadataTest : public qortest::PlatformTest {};

// The object is const, so this also keeps the getters callable on a const recording. A value that
// changes here changes what a caller sees before anything has been filled in.
TEST_F(MetadataTest, DefaultsDescribeAnEmptyRecording)
{
    const TMetadata m;
    EXPECT_EQ(m.GetStorageType(), EStorageType::Binary);
    EXPECT_EQ(m.GetStartTimestampInMillis(), 0);
    EXPECT_EQ(m.GetEndTimestampInMillis(), 0);
    EXPECT_EQ(m.GetDurationInMillis(), 0);
    EXPECT_FALSE(m.HasStartPosition());
    EXPECT_FALSE(m.HasEndPosition());
    EXPECT_EQ(m.GetStartPosition()->first, 0.0);
    EXPECT_EQ(m.GetStartPosition()->second, 0.0);
    EXPECT_EQ(kInvalidCoord.first, 0.0);
    EXPECT_EQ(kInvalidCoord.second, 0.0);
    EXPECT_TRUE(m.GetRoute()->empty());
    EXPECT_TRUE(m.GetSoundMarks()->empty());
    EXPECT_TRUE(m.GetUserDataOffsets().empty());
    EXPECT_TRUE(m.GetAvailableDataTypes().empty());
    // The range starts below zero on purpose: a kind without an entry must be looked up and not
    // found, not used as an index. EXPECT_STREQ tells a null pointer from "", so the missing
    // description has to be a real empty string.
    for (int kind = -1; kind <= 19; ++kind) {
        EXPECT_FALSE(m.IsTypeAvailable(static_cast<EDataType>(kind))) << kind;
        EXPECT_STREQ(m.GetDataTypeDescription(static_cast<EDataType>(kind)).GetPtr(), "") << kind;
    }
    // With no entries, nothing lies before any time, so the answer is 0 even at the two ends of
    // the 64-bit range.
    for (int64 t : {std::numeric_limits<int64>::min(), int64(-1), int64(0), int64(1), std::numeric_limits<int64>::max()})
        EXPECT_EQ(m.GetSensorOffset(t), 0u) << t;
    EXPECT_EQ(m.GetLogVersion(), 0.0f);
    EXPECT_EQ(m.GetLogSize(), 0u);
    EXPECT_FALSE(m.IsUploaded());
    EXPECT_FALSE(m.IsProtected());
    EXPECT_STREQ(m.GetDataSourceDescription().GetPtr(), "");
    EXPECT_STREQ(m.GetDeviceModel().GetPtr(), "");
    EXPECT_TRUE(m.GetMetadataMap()->empty());
    EXPECT_TRUE(m.m_userMetadata.empty());

    const TCameraInformation zero;
    const TCameraInformation* camera = m.GetCameraInformation();
    // A byte comparison takes in every field, including ones added later, but also any padding
    // between them. It only shows that two default objects agree; the four field checks after it
    // pin the value itself to zero, one for each width and type of number.
    EXPECT_EQ(std::memcmp(camera, &zero, sizeof zero), 0);
    EXPECT_EQ(camera->m_firstRecordedTimestamp, 0);
    EXPECT_EQ(camera->m_frameWidth, 0);
    EXPECT_EQ(camera->m_horizontalFov, 0.0f);
    EXPECT_EQ(camera->m_exposureTargetOffset, 0.0);
}

TEST_F(MetadataTest, GettersFollowTheInterfaceSlotOrder)
{
    using qortest::SlotOf;
    // Slots 0 and 1 are the destructors.
    const std::size_t slots[] = {
        SlotOf(&ILogMetadata::GetStorageType),        SlotOf(&ILogMetadata::GetStartTimestampInMillis),
        SlotOf(&ILogMetadata::GetEndTimestampInMillis), SlotOf(&ILogMetadata::GetDurationInMillis),
        SlotOf(&ILogMetadata::GetStartPosition),      SlotOf(&ILogMetadata::GetEndPosition),
        SlotOf(&ILogMetadata::HasStartPosition),      SlotOf(&ILogMetadata::HasEndPosition),
        SlotOf(&ILogMetadata::GetCameraInformation),  SlotOf(&ILogMetadata::GetSensorOffset),
        SlotOf(&ILogMetadata::GetUserDataOffsets),    SlotOf(&ILogMetadata::GetRoute),
        SlotOf(&ILogMetadata::GetSoundMarks),         SlotOf(&ILogMetadata::GetDataSourceDescription),
        SlotOf(&ILogMetadata::GetDeviceModel),        SlotOf(&ILogMetadata::GetLogVersion),
        SlotOf(&ILogMetadata::IsTypeAvailable),       SlotOf(&ILogMetadata::GetAvailableDataTypes),
        SlotOf(&ILogMetadata::GetDataTypeDescription), SlotOf(&ILogMetadata::IsUploaded),
        SlotOf(&ILogMetadata::IsProtected),           SlotOf(&ILogMetadata::GetLogSize),
        SlotOf(&ILogMetadata::GetMetadataMap),
    };
    // The first getter sits in slot 2, after the two destructor entries, and the last, index 22,
    // in slot 24. Inserting, removing or reordering a virtual function shifts the later slots and
    // fails here. The message counts getters from 1, so it names the position in the list above.
    for (std::size_t i = 0; i < sizeof slots / sizeof slots[0]; ++i)
        EXPECT_EQ(slots[i], i + 2) << "getter " << i + 1;
}

// Two kinds of getter exist: some hand out the address of a member, which lives only as long as
// the metadata object, and others return a value that the caller may change freely.
TEST_F(MetadataTest, PointerGettersLookIntoTheObjectAndTheOthersCopy)
{
    TMetadata m;
    m.m_userDataOffsets.push_back(40);
    m.m_dataSourceDescription = "Sensors DS";
    m.m_deviceModel = "Pixel";

    // Address equality, not equal contents, is what matters: a getter returning a pointer to some
    // cached copy would fail.
    EXPECT_EQ(m.GetStartPosition(), &m.m_startPosition);
    EXPECT_EQ(m.GetEndPosition(), &m.m_endPosition);
    EXPECT_EQ(m.GetCameraInformation(), &m.m_cameraInformation);
    EXPECT_EQ(m.GetRoute(), &m.m_route);
    EXPECT_EQ(m.GetSoundMarks(), &m.m_soundMarks);
    EXPECT_EQ(m.GetMetadataMap(), &m.m_metadataMap);

    // Each returned value is changed, and the members are then checked for their old contents.
    // Both a changed element and an added one are tried on the offsets, so sharing the elements
    // would show as well as sharing the size.
    pz::vector<uint64> offsets = m.GetUserDataOffsets();
    offsets.push_back(80);
    offsets[0] = 1;
    pz::StringA description = m.GetDataSourceDescription();
    description += "!";
    pz::StringA model = m.GetDeviceModel();
    model += "!";
    // Fatal, because the next line indexes the first element.
    ASSERT_EQ(m.m_userDataOffsets.size(), 1u);
    EXPECT_EQ(m.m_userDataOffsets[0], 40u);
    EXPECT_STREQ(m.m_dataSourceDescription.GetPtr(), "Sensors DS");
    EXPECT_STREQ(m.m_deviceModel.GetPtr(), "Pixel");
}

// The start is the larger of the recorded start and the first camera frame, while the duration is
// the end minus the recorded start alone. With 5000, 7000 and 10000 the start is 7000, yet the
// duration is 5000 and not 3000.
TEST_F(MetadataTest, StartTakesTheLaterCameraTimeWhileDurationCountsFromTheRecordedStart)
{
    struct Case {
        int64 start, firstFrame, end;
        int64 expectedStart;
        int32 expectedDuration;
    };
    // The cast comes before the shift, so the shift is done in 64 bits; in 32 bits this value
    // would not fit.
    const int64 twoTo31 = int64(1) << 31;
    // The wrap cases follow from keeping 32 bits: a difference of 2^32 + 7 leaves 7, and 3 * 2^31
    // is 2^32 + 2^31, whose low half is the smallest int32. An end before the start gives a
    // negative duration and is not clamped to 0.
    const Case cases[] = {
        {5000, 7000, 10000, 7000, 5000},
        {7000, 5000, 10000, 7000, 3000},
        {5000, 0, 10000, 5000, 5000},
        {-4000, 0, 1000, 0, 5000}, // no camera frames: their 0 still takes part in the maximum
        {10000, 0, 9000, 10000, -1000},
        // The 32-bit duration keeps the low bits of the difference.
        {0, 0, twoTo31 - 1, 0, std::numeric_limits<int32>::max()},
        {0, 0, twoTo31 + 1000, 0, std::numeric_limits<int32>::min() + 1000},
        {1000, 0, 1000 + (int64(1) << 32) + 7, 1000, 7},
        {1600000000000, 0, 1600000000000 + 3 * twoTo31, 1600000000000, std::numeric_limits<int32>::min()},
    };
    for (const Case& c : cases) {
        TMetadata m;
        m.m_startTimestamp = c.start;
        m.m_endTimestamp = c.end;
        // Set after the two times, yet the order does not matter: start and duration are derived
        // when asked for, from the fields as they then stand.
        m.m_cameraInformation.m_firstRecordedTimestamp = c.firstFrame;
        EXPECT_EQ(m.GetStartTimestampInMillis(), c.expectedStart) << c.start << " " << c.firstFrame;
        EXPECT_EQ(m.GetEndTimestampInMillis(), c.end);
        EXPECT_EQ(m.GetDurationInMillis(), c.expectedDuration) << c.start << " " << c.end;
    }
}

// The lookup scans from the front, stops at the first entry whose time is not less than the one
// asked for, and returns the offset of the entry before it. If no entry reaches the time, the last
// one is returned; if the first already does, the result is 0.
TEST_F(MetadataTest, SensorOffsetIsTheLastEntryStrictlyBeforeTheTime)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int64, uint64>> entries;
        std::vector<std::pair<int64, uint64>> queries; // time, expected offset
    };
    // An entry does not count for its own time: with 1000, 2000 and 3000 stored, 2000 still gives
    // the offset of 1000, and 2001 gives 500. The sorted case cannot tell "nothing before" from a
    // first offset of 0, so the single entry has offset 64: 1000 gives 0 and 1001 gives 64.
    const Case cases[] = {
        {"sorted",
         {{1000, 0}, {2000, 500}, {3000, 900}},
         {{-5, 0}, {999, 0}, {1000, 0}, {1500, 0}, {2000, 0}, {2001, 500}, {3000, 500}, {3001, 900}, {99999, 900}}},
        {"one entry", {{1000, 64}}, {{1000, 0}, {1001, 64}, {std::numeric_limits<int64>::max(), 64}}},
        // Repeated times: the scan stops at the first entry that reaches the time.
        {"duplicates",
         {{1000, 0}, {2000, 500}, {2000, 600}, {3000, 900}},
         {{2000, 0}, {2001, 600}, {2500, 600}, {3001, 900}}},
        // Out of order (never written so): still the entry before the first one reaching the time.
        {"unsorted",
         {{1000, 0}, {3000, 900}, {2000, 500}},
         {{1500, 0}, {2500, 0}, {3000, 0}, {3500, 500}}},
    };
    for (const Case& c : cases) {
        // A new object for each case, because entries are only ever added here and would otherwise
        // pile up from case to case.
        TMetadata m;
        for (const auto& e : c.entries)
            m.AddSensorOffset(e.first, e.second);
        for (const auto& q : c.queries)
            EXPECT_EQ(m.GetSensorOffset(q.first), q.second) << c.name << " at " << q.first;
    }
}

// Entries are neither sorted nor merged: a later time may come first and an equal pair is stored
// twice. Keeping the times in ascending order is therefore up to the caller, and the lookup
// depends on it.
TEST_F(MetadataTest, AddSensorOffsetAppendsAsGiven)
{
    TMetadata m;
    m.AddSensorOffset(3000, 900);
    m.AddSensorOffset(1000, 0);
    m.AddSensorOffset(1000, 0);
    ASSERT_EQ(m.m_sensorOffsets.size(), 3u);
    EXPECT_EQ(m.m_sensorOffsets[0].first, 3000);
    EXPECT_EQ(m.m_sensorOffsets[0].second, 900u);
    EXPECT_EQ(m.m_sensorOffsets[1].first, 1000);
    EXPECT_EQ(m.m_sensorOffsets[2].first, 1000);
}

// A position counts as missing only when both coordinates equal zero, so a point on the equator or
// on the prime meridian is still present as long as the other coordinate is not zero.
TEST_F(MetadataTest, OnlyExactlyZeroZeroIsAMissingPosition)
{
    // NaN is unequal to every number, zero included, so a NaN coordinate makes the position count
    // as present. Negative zero equals zero and does not. A comparison of bytes would turn the
    // negative zero case round.
    const double nan = std::nan("");
    struct Case {
        double longitude, latitude;
        bool present;
    };
    const Case cases[] = {
        {0.0, 0.0, false},
        {-0.0, 0.0, false}, // compared by value
        {nan, 0.0, true},
        {0.0, nan, true},
        {nan, nan, true},
        {0.0, 1e-300, true},
        {13.4, 0.0, true},
        {13.4, 52.5, true},
    };
    for (const Case& c : cases) {
        TMetadata m;
        m.m_startPosition = TCoord(c.longitude, c.latitude);
        EXPECT_EQ(m.HasStartPosition(), c.present) << c.longitude << " " << c.latitude;
        // The end is still at its default here, which shows that the two presence checks do not
        // look at each other's field.
        EXPECT_FALSE(m.HasEndPosition());
        m.m_endPosition = TCoord(c.longitude, c.latitude);
        EXPECT_EQ(m.HasEndPosition(), c.present) << c.longitude << " " << c.latitude;
    }
}

// The layouts that the recording's keys fill in order: the sound mark's binary value is its
// offset, then longitude, then latitude.
TEST_F(MetadataTest, SoundMarkAndCameraFieldsInRecordOrder)
{
    // Only the order of the members is checked, not their exact distance, so padding may change
    // but swapping two fields may not.
    const TSoundMark mark;
    EXPECT_LT(reinterpret_cast<const char*>(&mark.m_offset), reinterpret_cast<const char*>(&mark.m_longitude));
    EXPECT_LT(reinterpret_cast<const char*>(&mark.m_longitude), reinterpret_cast<const char*>(&mark.m_latitude));

    const TCameraInformation c;
    const char* fields[] = {
        reinterpret_cast<const char*>(&c.m_firstRecordedTimestamp), reinterpret_cast<const char*>(&c.m_frameWidth),
        reinterpret_cast<const char*>(&c.m_frameHeight),            reinterpret_cast<const char*>(&c.m_horizontalFov),
        reinterpret_cast<const char*>(&c.m_verticalFov),            reinterpret_cast<const char*>(&c.m_frameRate),
        reinterpret_cast<const char*>(&c.m_focalHorizontal),        reinterpret_cast<const char*>(&c.m_focalVertical),
        reinterpret_cast<const char*>(&c.m_focalMinimum),           reinterpret_cast<const char*>(&c.m_physicalSensorWidth),
        reinterpret_cast<const char*>(&c.m_physicalSensorHeight),   reinterpret_cast<const char*>(&c.m_minExposure),
        reinterpret_cast<const char*>(&c.m_maxExposure),            reinterpret_cast<const char*>(&c.m_minIso),
        reinterpret_cast<const char*>(&c.m_maxIso),                 reinterpret_cast<const char*>(&c.m_exposureTargetOffset),
    };
    // Comparing neighbours is enough, since the order carries over from one pair to the next. The
    // loop starts at 1 because each step looks back at the field before.
    for (std::size_t i = 1; i < sizeof fields / sizeof fields[0]; ++i)
        EXPECT_LT(fields[i - 1], fields[i]) << "field " << i;
    // Order alone would not notice a float turned into a double. One field of each width is
    // pinned, as a change of width would alter how many bytes of a record the field takes.
    EXPECT_EQ(sizeof c.m_horizontalFov, 4u);
    EXPECT_EQ(sizeof c.m_minExposure, 8u);
}

// Kinds are a plain list in the order they were added, and a description is found by taking the
// first entry of that kind.
TEST_F(MetadataTest, KindsKeepDuplicatesAndTheFirstDescriptionInUtf8)
{
    TMetadata m;
    // UTF-16 as stored; the description comes back as UTF-8.
    m.m_dataTypes.push_back(TMetadata::TDataTypeEntry(esm::datatypes::DT_Position, pz::StringW(u"GNSS Stra\u00dfe \u6771\u4eac \U0001F697")));
    m.m_dataTypes.push_back(TMetadata::TDataTypeEntry(esm::datatypes::DT_Temperature, pz::StringW(u"thermo")));
    // A second entry for a kind already in the list: it shows up again among the available types,
    // but its text "second" is never returned.
    m.m_dataTypes.push_back(TMetadata::TDataTypeEntry(esm::datatypes::DT_Position, pz::StringW(u"second")));

    const pz::vector<EDataType> types = m.GetAvailableDataTypes();
    // Three and not two, because the repeated kind is kept. Fatal, since the elements are indexed
    // next.
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[0], esm::datatypes::DT_Position);
    EXPECT_EQ(types[1], esm::datatypes::DT_Temperature);
    EXPECT_EQ(types[2], esm::datatypes::DT_Position);

    EXPECT_TRUE(m.IsTypeAvailable(esm::datatypes::DT_Position));
    EXPECT_TRUE(m.IsTypeAvailable(esm::datatypes::DT_Temperature));
    EXPECT_FALSE(m.IsTypeAvailable(esm::datatypes::DT_CameraFrame));
    // The text mixes characters of two, three and four UTF-8 bytes; the last is a surrogate pair
    // in UTF-16 and must come out as one four-byte sequence. The expected literal is split after
    // \x9f because the following "e" would otherwise be read as another hex digit.
    EXPECT_STREQ(m.GetDataTypeDescription(esm::datatypes::DT_Position).GetPtr(),
                 "GNSS Stra\xc3\x9f" "e \xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x9a\x97");
    EXPECT_STREQ(m.GetDataTypeDescription(esm::datatypes::DT_Temperature).GetPtr(), "thermo");
    EXPECT_STREQ(m.GetDataTypeDescription(esm::datatypes::DT_CameraFrame).GetPtr(), "");
}

// Enough user metadata blobs that a copy takes its small blocks from a block heap.
constexpr int kManyBlobs = 120;
// With 256 bytes, a blob holds each byte value exactly once, zeros included, so a copy that stops
// at a zero byte is noticed.
constexpr int kBlobBytes = 256;

// Adding 1000 keeps the keys equally long, from blob_1000 to blob_1119 for 120 blobs, and none of
// them clashes with the other keys used in these tests.
pz::StringA BlobKey(int b)
{
    return pz::StringA(("blob_" + std::to_string(1000 + b)).c_str());
}

// The pattern is shifted by 31 from one blob to the next and wraps at 256: blob 1 starts at 31,
// blob 9 at 279 - 256 = 23. As 31 is odd, blobs share a pattern only if their numbers differ by a
// multiple of 256, so a blob stored under the wrong key cannot pass.
unsigned char BlobByte(int b, int i)
{
    return static_cast<unsigned char>(b * 31 + i);
}

// Every field set to a value that differs from the defaults, and blobs more user metadata entries.
void Fill(TMetadata& m, int blobs = 0)
{
    for (int b = 0; b < blobs; ++b) {
        unsigned char bytes[kBlobBytes];
        for (int i = 0; i < kBlobBytes; ++i)
            bytes[i] = BlobByte(b, i);
        m.m_userMetadata[BlobKey(b)].Write(bytes, kBlobBytes);
    }
    // What follows partly assigns and partly appends. The object handed in must therefore be
    // fresh: a second Fill on the same one would double the route, the sound marks and the
    // offsets, and fail the size checks in ExpectFilled.
    m.m_storageType = EStorageType::Gpx;
    m.m_startTimestamp = 1000;
    m.m_endTimestamp = 91000;
    m.m_startPosition = TCoord(13.4, 52.5);
    m.m_endPosition = TCoord(11.6, 48.1);
    // Later than the recorded start of 1000, so GetStartTimestampInMillis would answer 1500 for a
    // filled object.
    m.m_cameraInformation.m_firstRecordedTimestamp = 1500;
    m.m_cameraInformation.m_frameWidth = 1920;
    m.m_cameraInformation.m_frameHeight = 1080;
    m.m_cameraInformation.m_frameRate = 30.0f;
    m.m_cameraInformation.m_maxIso = 3200.0;
    m.m_route.push_back(TCoord(13.4, 52.5));
    m.m_route.push_back(TCoord(13.5, 52.6));
    TSoundMark mark;
    mark.m_offset = 4000;
    mark.m_longitude = 13.45;
    mark.m_latitude = 52.55;
    m.m_soundMarks.push_back(mark);
    m.m_dataSourceDescription = "Log DS";
    m.m_deviceModel = "Phone 7";
    m.m_logVersion = 1.4f;
    m.m_userMetadata[pz::StringA("driver")].Write("anna", 4);
    // Larger than 32 bits can hold, so a copy through a narrower type would show.
    m.m_logSize = 123456789012ull;
    m.m_dataTypes.push_back(TMetadata::TDataTypeEntry(esm::datatypes::DT_Position, pz::StringW(u"GNSS")));
    // The first offset is 0, the same as the answer for an empty index; the second, 4096, is the
    // one that proves the entries arrived.
    m.AddSensorOffset(1000, 0);
    m.AddSensorOffset(70000, 4096);
    m.m_userDataOffsets.push_back(777);
    m.m_uploaded = true;
    m.m_protected = true;
    m.m_metadataMap[pz::StringA("STORAGE")] = pz::Variant(5);
}

// The counterpart of Fill; a field set there needs its check here, and blobs must be the same
// number in both calls. A fatal check leaves only this function, and the calling test goes on.
void ExpectFilled(const TMetadata& m, int blobs = 0)
{
    EXPECT_EQ(m.GetStorageType(), EStorageType::Gpx);
    // Read from the member and not through the getter, which would return the first camera frame
    // at 1500 and hide a lost start time.
    EXPECT_EQ(m.m_startTimestamp, 1000);
    EXPECT_EQ(m.GetEndTimestampInMillis(), 91000);
    // Exact comparison of floating-point values is right here, since the same literals were stored
    // and a copy must not change a bit.
    EXPECT_EQ(m.GetStartPosition()->first, 13.4);
    EXPECT_EQ(m.GetStartPosition()->second, 52.5);
    EXPECT_EQ(m.GetEndPosition()->first, 11.6);
    EXPECT_EQ(m.GetEndPosition()->second, 48.1);
    EXPECT_EQ(m.GetCameraInformation()->m_firstRecordedTimestamp, 1500);
    EXPECT_EQ(m.GetCameraInformation()->m_frameWidth, 1920);
    EXPECT_EQ(m.GetCameraInformation()->m_frameHeight, 1080);
    EXPECT_EQ(m.GetCameraInformation()->m_frameRate, 30.0f);
    EXPECT_EQ(m.GetCameraInformation()->m_maxIso, 3200.0);
    ASSERT_EQ(m.GetRoute()->size(), 2u);
    EXPECT_EQ((*m.GetRoute())[1].first, 13.5);
    EXPECT_EQ((*m.GetRoute())[1].second, 52.6);
    ASSERT_EQ(m.GetSoundMarks()->size(), 1u);
    EXPECT_EQ((*m.GetSoundMarks())[0].m_offset, 4000);
    EXPECT_EQ((*m.GetSoundMarks())[0].m_longitude, 13.45);
    EXPECT_EQ((*m.GetSoundMarks())[0].m_latitude, 52.55);
    EXPECT_STREQ(m.GetDataSourceDescription().GetPtr(), "Log DS");
    EXPECT_STREQ(m.GetDeviceModel().GetPtr(), "Phone 7");
    EXPECT_EQ(m.GetLogVersion(), 1.4f);
    // One entry for "driver" plus the numbered blobs, so neither a lost nor an extra entry passes.
    ASSERT_EQ(m.m_userMetadata.size(), 1u + blobs);
    const auto driver = m.m_userMetadata.find(pz::StringA("driver"));
    ASSERT_NE(driver, m.m_userMetadata.end());
    ASSERT_EQ(driver->second.GetSize(), 4);
    EXPECT_EQ(std::memcmp(driver->second.GetBuffer(), "anna", 4), 0);
    for (int b = 0; b < blobs; ++b) {
        const auto entry = m.m_userMetadata.find(BlobKey(b));
        ASSERT_NE(entry, m.m_userMetadata.end()) << b;
        ASSERT_EQ(entry->second.GetSize(), kBlobBytes) << b;
        for (int i = 0; i < kBlobBytes; ++i) {
            // Fatal, so one damaged blob gives one message instead of up to 256.
            ASSERT_EQ(entry->second.GetBuffer()[i], BlobByte(b, i)) << b << " " << i;
        }
    }
    EXPECT_EQ(m.GetLogSize(), 123456789012ull);
    EXPECT_STREQ(m.GetDataTypeDescription(esm::datatypes::DT_Position).GetPtr(), "GNSS");
    // The time lies after both entries, so the answer comes from the last one; had only the first
    // been copied, it would be 0.
    EXPECT_EQ(m.GetSensorOffset(99999), 4096u);
    ASSERT_EQ(m.GetUserDataOffsets().size(), 1u);
    EXPECT_EQ(m.GetUserDataOffsets()[0], 777u);
    EXPECT_TRUE(m.IsUploaded());
    EXPECT_TRUE(m.IsProtected());
    ASSERT_EQ(m.GetMetadataMap()->size(), 1u);
    EXPECT_STREQ(m.GetMetadataMap()->begin()->first.GetPtr(), "STORAGE");
    EXPECT_EQ(m.GetMetadataMap()->begin()->second.get<int>(), 5);
}

// With few blobs the copy's blocks come from the C heap; with many, from a block heap, whose
// blocks the copy holds until it goes, and no longer.
TEST_F(MetadataTest, AssignmentCopiesEveryFieldDeeply)
{
    for (int blobs : {0, kManyBlobs}) {
        SCOPED_TRACE(blobs);
        // Taken before any object of this round exists, and compared again after all of them are
        // gone, so blocks held by other code do not disturb the test.
        const uint64 blocksBefore = pz::BlockHeap::GetLiveBlockCount();
        {
            TMetadata source;
            Fill(source, blobs);
            TMetadata copy;
            // The target starts with contents of its own. Were they kept, the route would have
            // three points and the user metadata one entry too many.
            copy.m_route.push_back(TCoord(1.0, 2.0)); // replaced, not appended to
            copy.m_userMetadata[pz::StringA("old")].Write("x", 1);
            copy = source;
            ExpectFilled(copy, blobs);
            // Both sides are booleans: without blobs the count must not rise above the starting
            // value, and with 120 of them it must.
            EXPECT_EQ(pz::BlockHeap::GetLiveBlockCount() > blocksBefore, blobs > 0);

            // Changes of the copy stay in the copy; a copied blob grows out of its block.
            copy.m_route[0].first = -1.0;
            copy.m_route.push_back(TCoord(0.5, 0.5));
            copy.m_soundMarks[0].m_offset = 1;
            // Without blobs this is the "driver" entry, the only one in the map. The reference
            // must not be used after the erase of "driver" further down.
            pz::BinMem& first = copy.m_userMetadata.begin()->second;
            const long firstSize = first.GetSize();
            // Moves the write position to the end, so that the next byte is added after the copied
            // contents and does not overwrite them.
            first.SeekEnd();
            first.Write("!", 1);
            ASSERT_EQ(first.GetSize(), firstSize + 1);
            EXPECT_EQ(first.GetBuffer()[firstSize], '!');
            copy.m_userMetadata[pz::StringA("other")].Write("y", 1);
            copy.m_userMetadata.erase(pz::StringA("driver"));
            copy.m_dataTypes[0].second = u"changed";
            copy.m_sensorOffsets[1].second = 1;
            copy.m_userDataOffsets[0] = 1;
            copy.m_metadataMap[pz::StringA("STORAGE")] = pz::Variant(1);
            copy.m_metadataMap[pz::StringA("UPLOADED")] = pz::Variant(true);
            copy.m_deviceModel += "x";
            copy.m_logSize = 1;
            copy.m_logVersion = 2.0f;
            // Every change above touched a field that this check reads, so storage shared between
            // the copy and its source would show here.
            ExpectFilled(source, blobs);

            // Copy construction goes a different way from assignment into an existing object, so
            // it is checked separately.
            const TMetadata constructed(source);
            ExpectFilled(constructed, blobs);
            // The copies outlive their source.
            TMetadata kept(source);
            source = TMetadata();
            // The source has just been overwritten with an empty value; a copy still pointing into
            // its old contents would now fail.
            ExpectFilled(kept, blobs);
        }
        // Stands outside the inner braces because the objects in there hold their blocks until
        // they are destroyed. A higher count means that a block has leaked.
        EXPECT_EQ(pz::BlockHeap::GetLiveBlockCount(), blocksBefore);
    }
}

// A map's own assignment copies nothing into a map that a move left without its header.
TEST_F(MetadataTest, AssignmentFillsATargetMovedFrom)
{
    for (int blobs : {0, kManyBlobs}) {
        SCOPED_TRACE(blobs);
        TMetadata source;
        Fill(source, blobs);
        // Moving out of source leaves it in the state under test; taken keeps the values needed to
        // fill it again.
        const TMetadata taken(std::move(source));
        source = taken;
        ExpectFilled(source, blobs);
        // Adding an entry shows that the map works again after the assignment and does not merely
        // read correctly: "STORAGE" and "LATER" make two.
        source.m_metadataMap[pz::StringA("LATER")] = pz::Variant(2);
        EXPECT_EQ(source.GetMetadataMap()->size(), 2u);
    }
}

// Covers move construction and move assignment in a chain: source to moved, moved to target. The
// contents of a moved-from object are not checked, only that it can take a new value.
TEST_F(MetadataTest, MovingTakesEveryFieldAndTheSourceTakesANewValue)
{
    TMetadata source;
    Fill(source);
    TMetadata moved(std::move(source));
    ExpectFilled(moved);

    TMetadata target;
    target.m_route.push_back(TCoord(1.0, 2.0)); // replaced, not appended to
    target.m_metadataMap[pz::StringA("old")] = pz::Variant(1);
    target = std::move(moved);
    ExpectFilled(target);

    // What a reader does with its own after handing it out: a fresh value, then filled again.
    source = TMetadata();
    // The old contents must be gone before Fill runs again, since it appends to the route and
    // would otherwise leave more than two points.
    EXPECT_TRUE(source.GetMetadataMap()->empty());
    EXPECT_TRUE(source.GetRoute()->empty());
    Fill(source);
    ExpectFilled(source);
}

} // namespace Metadata_test
} // namespace
