// Recordings from text lists: every statement reaches the finished file, read back through the
// binary reader; lists with faults name their line.
#include <RecordingWriter/RecordingWriter.h>

#include <EventSource/DataTypes/MotionRecords.h>
#include <support/BinaryLogWriterFixture.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
namespace RecordingWriter_test {

using qortest::RecordsFolder;

// Fixture for these tests; gtest builds a new instance for each test, so recordings written in one
// test do not share a RecordsFolder object with another.
class RecordingWriterTest : public qortest::PlatformTest {
protected:
    RecordsFolder m_folder;
};

// One list uses many statement kinds at once, and the finished file is then read back and counted
// by record type. A statement that was parsed but not written would show as a missing count or an
// empty metadata field.
TEST_F(RecordingWriterTest, EveryStatementReachesTheFinishedFile)
{
    const recordingwriter::Result result = recordingwriter::WriteRecording(R"(
# a short drive with everything a recording can hold
name drive
type 1 Position
type 2 DeviceAcceleration
type 12 CameraFrame
track 0 40000 1000 52.5 13.4 0.0005 0
soundmark
accelerations 0 2000 50
camera 500 640 480
userdata 1500 7 hello
usermeta driver ann
position 40000 52.6 13.5
)",
                                                                           m_folder.Path());
    ASSERT_TRUE(result.m_ok) << result.m_error;
    EXPECT_EQ(result.m_path, m_folder.Path() + "/drive.xq");
    const qortest::ReadBackParts parts = qortest::ReadRecording(result.m_path);
    ASSERT_TRUE(parts.m_ok);
    // Indexed directly by record type, so it needs 19 slots to reach type 18, the user data
    // record. A higher type in the list would need a larger array.
    std::size_t counts[19] = {};
    for (const auto& record : parts.m_records)
        ++counts[record.first];
    // The track's end is exclusive: 0 to 40000 in steps of 1000 gives 40 positions, the last at
    // 39000. The separate position at 40000 is the 41st.
    EXPECT_EQ(counts[1], 41u);
    // Again the end is left out: 2000 / 50 = 40 samples, the last at 1950.
    EXPECT_EQ(counts[2], 40u);
    EXPECT_EQ(counts[12], 1u);
    // Type 18 comes from the userdata statement; the list needs no type line for it.
    EXPECT_EQ(counts[18], 1u);
    const esm::datastorage::TMetadata& metadata = parts.m_metadata;
    EXPECT_EQ(metadata.m_cameraInformation.m_frameWidth, 640);
    EXPECT_EQ(metadata.m_soundMarks.size(), 1u);
    EXPECT_EQ(metadata.m_userMetadata.size(), 1u);
    // TCoord takes longitude first, while the list's position statement takes latitude first, so
    // "52.6 13.5" comes back as (13.5, 52.6).
    EXPECT_EQ(metadata.m_endPosition, esm::datastorage::TCoord(13.5, 52.6));
    EXPECT_GT(metadata.m_route.size(), 2u);
    // In time order, but for the late record after newer ones already written.
    EXPECT_EQ(parts.m_records.back().second, 40000);
}

// Blank lines count towards the line number in a message, and a list without any type is refused
// with a message that has no line. The last case is no fault: its two positions span only 1000,
// too short to keep without min-duration 0, so the result is ok with an empty path.
TEST_F(RecordingWriterTest, FaultsNameTheirLineAndShortRecordingsLeaveNoFile)
{
    const struct {
        const char* list;
        bool ok;
        const char* error;
    } cases[] = {
        {"type 1 Position\nposition 0 52.5\n", false, "line 2: position needs T LAT LON"},
        {"type 1 Position\n\nfly 1 2\n", false, "line 3: unknown statement \"fly\""},
        {"position 0 52.5 13.4\n", false, "no type is listed"},
        {"type 1 Position\ntrack 0 100 0 1 2 0 0\n", false, "line 2: track needs T0 T1 STEP LAT LON DLAT DLON with a positive step"},
        {"type 1 Position\nposition 0 52.5 13.4\nposition 1000 52.5 13.4\n", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        const recordingwriter::Result result = recordingwriter::WriteRecording(c.list, m_folder.Path());
        EXPECT_EQ(result.m_ok, c.ok);
        EXPECT_EQ(result.m_error, c.error);
        // Holds for the refused lists and for the short one alike, so a caller has to look at the
        // path as well as at m_ok to know whether a file exists.
        EXPECT_TRUE(result.m_path.empty());
    }
}

// The damage statements are appended to a sound trip. Writing succeeds in each case, even where
// the reader then refuses the file, so m_ok says nothing about whether the result can be read.
TEST_F(RecordingWriterTest, DamagedShapesAreMadeFromTheFinishedFile)
{
    const std::string trip = "name shape\ntype 1 Position\ntrack 0 40000 1000 52.5 13.4 0.0005 0\n";
    const struct {
        const char* name;
        const char* damage;
        bool reads;
    } cases[] = {
        {"unchanged", "", true},
        {"types 3 descriptions 1", "entry-set DATA_TYPES ints 1 2 3\n", false},
        {"timestamps 3 offsets 0", "entry-set SENSOR_TIMESTAMPS ints 1 2 3\n", false},
        {"no route", "entry-remove ROUTE\n", false},
        {"route not a list", "entry-set ROUTE pair 1 2\n", false},
        {"repeated key, last wins", "entry-append DEVICE_MODEL text second\n", true},
        {"video prefix", "prefix 64 42\n", true},
        {"unknown kind after the records", "raw-record 7F 00 01\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const recordingwriter::Result result = recordingwriter::WriteRecording(trip + c.damage, m_folder.Path());
        ASSERT_TRUE(result.m_ok) << result.m_error;
        esm::datastorage::BinaryLogReader reader;
        EXPECT_EQ(reader.Init(RecordsFolder::Wide(result.m_path), true), c.reads);
        if (!c.reads)
            continue;
        std::size_t records = 0;
        // HasNext and GetNextData are asked separately because an unknown kind gives a null record
        // without ending the data. Only real records are counted, so the bytes 7F 00 01 after the
        // trip leave the count at 40.
        while (reader.HasNext()) {
            if (reader.GetNextData())
                ++records;
        }
        EXPECT_EQ(records, 40u);
        // The appended entry repeats a key the file already has, and the reader keeps the later
        // value.
        if (std::string(c.name) == "repeated key, last wins") {
            EXPECT_STREQ(reader.GetMetadata()->GetDeviceModel().GetString(), "second");
        }
    }
    // "tuple" is not a value kind, and one bad item inside a list fails the whole statement.
    const recordingwriter::Result bad = recordingwriter::WriteRecording(trip + "entry-set ROUTE list int 1 | tuple 1\n", m_folder.Path());
    EXPECT_EQ(bad.m_error,
              "line 4: entry-set needs a value: int, real, bool, text, pair, pair-kind, triple, blob, mark, ints, texts, pairs, none or list");
}

// The offsets handed back name where the reader finds each record.
std::vector<uint64_t> ReaderOffsets(const std::string& path)
{
    // Offsets count from the start of the sensor data, not of the file. The position is taken
    // before each read, since reading moves it on to the next record. The walk ends at the first
    // null record, so it suits files without raw bytes between records; a file that cannot be
    // opened gives an empty list.
    std::vector<uint64_t> offsets;
    esm::datastorage::BinaryLogReader reader;
    if (!reader.Init(RecordsFolder::Wide(path), true))
        return offsets;
    for (long at = reader.GetPosition(); reader.GetNextData(); at = reader.GetPosition())
        offsets.push_back(static_cast<uint64_t>(at - reader.GetSensorsStart()));
    return offsets;
}

// The same four records are written twice, once sorted by time and once in the list's order. In
// both runs the returned offsets, the reader's positions and the metadata's own offsets must
// agree.
TEST_F(RecordingWriterTest, AsListedKeepsTheListsOrderWhereTheWriterSortsEachBatch)
{
    // The times span just 250, so min-duration 0 is needed for a file to be left at all.
    const std::string records = "type 1 Position\nmin-duration 0\nposition 100300 52.5 13.4\nposition 100100 52.5 13.4\n"
                                "userdata 100200 4 late\nposition 100050 52.5 13.4\n";
    const struct {
        const char* settings;
        std::vector<long> times;
    } cases[] = {
        {"", {100050, 100100, 100200, 100300}},
        {"as-listed\n", {100300, 100100, 100200, 100050}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        const recordingwriter::Result result = recordingwriter::WriteRecording(c.settings + records, m_folder.Path());
        ASSERT_TRUE(result.m_ok) << result.m_error;
        const qortest::ReadBackParts parts = qortest::ReadRecording(result.m_path);
        ASSERT_TRUE(parts.m_ok);
        std::vector<long> times;
        for (const auto& record : parts.m_records)
            times.push_back(record.second);
        EXPECT_EQ(times, c.times);
        EXPECT_EQ(result.m_offsets, ReaderOffsets(result.m_path));
        // The writer's own index and user data offsets for that order.
        ASSERT_EQ(parts.m_metadata.m_sensorOffsets.size(), 1u);
        // The single index entry names the record written first, at offset 0: time 100050 when
        // sorted, 100300 as listed.
        EXPECT_EQ(parts.m_metadata.m_sensorOffsets[0], esm::datastorage::TMetadata::TSensorOffset(c.times[0], 0));
        // Time 100200 belongs to the user record alone, so it finds that record's place, index 2
        // in both orders. If it were missing, find would give the end and the assertion below
        // would stop the test before the offsets are indexed out of range.
        const std::size_t user = static_cast<std::size_t>(std::find(times.begin(), times.end(), 100200) - times.begin());
        ASSERT_LT(user, result.m_offsets.size());
        ASSERT_EQ(parts.m_metadata.m_userDataOffsets.size(), 1u);
        EXPECT_EQ(parts.m_metadata.m_userDataOffsets[0], result.m_offsets[user]);
    }
}

// Raw bytes take up room in the sensor data but get no entry in m_offsets, which holds just the
// three real records. The first raw byte fills offset 0, so the first position starts at 1.
TEST_F(RecordingWriterTest, RawBytesStandBetweenTheRecordsAndTheOffsetsFollowTheirRecords)
{
    const recordingwriter::Result result = recordingwriter::WriteRecording(R"(type 1 Position
min-duration 0
as-listed
raw-record 11
position 70000 52.5 13.4
raw-record 00 13
userdata 70500 6 named
position 140001 52.5 13.4
raw-record 7f
)",
                                                                           m_folder.Path());
    ASSERT_TRUE(result.m_ok) << result.m_error;
    ASSERT_EQ(result.m_offsets.size(), 3u);
    EXPECT_EQ(result.m_offsets[0], 1u);
    esm::datastorage::BinaryLogReader reader;
    ASSERT_TRUE(reader.Init(RecordsFolder::Wide(result.m_path), true));
    const long start = reader.GetSensorsStart();
    // Each raw byte reads as a kind without record; the records are where the offsets say.
    std::vector<long> kinds;
    std::vector<long> places;
    while (reader.HasNext()) {
        // Taken before GetNextData, which moves the position past what it reads.
        places.push_back(reader.GetPosition() - start);
        pz::shared_ptr<esm::datatypes::IData> record = reader.GetNextData();
        kinds.push_back(record ? record->GetType() : -1);
    }
    // The seven steps are byte 11, the position, bytes 00 and 13 one at a time, the user record,
    // the second position and byte 7f. The records are thus steps 1, 4 and 5, which the checks
    // below use as indexes into places.
    ASSERT_EQ(kinds, (std::vector<long>{-1, 1, -1, -1, 18, 1, -1}));
    EXPECT_EQ(places[1], static_cast<long>(result.m_offsets[0]));
    EXPECT_EQ(places[4], static_cast<long>(result.m_offsets[1]));
    EXPECT_EQ(places[5], static_cast<long>(result.m_offsets[2]));
    // The trailing raw byte is one byte long and still lies inside the sensor data, so the end is
    // one past its place.
    EXPECT_EQ(reader.GetSensorsEnd() - start, places[6] + 1);
    // The index and the user data offsets moved with their records.
    const esm::datastorage::TMetadata& m = *reader.GetMetadata();
    // The two positions are indexed; the user record between them is reached through
    // m_userDataOffsets instead.
    ASSERT_EQ(m.m_sensorOffsets.size(), 2u);
    EXPECT_EQ(m.m_sensorOffsets[0].second, result.m_offsets[0]);
    EXPECT_EQ(m.m_sensorOffsets[1].second, result.m_offsets[2]);
    ASSERT_EQ(m.m_userDataOffsets.size(), 1u);
    // The stored offset goes to GetUserData unchanged, which shows it uses the same base as the
    // index. Identifier 6 is the one given in the list.
    pz::shared_ptr<esm::datatypes::IUserData> user = reader.GetUserData(m.m_userDataOffsets[0]);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->GetIdentifier(), 6u);
}

// Items of the wrong kind are treated differently by the two lists: sound marks leave them out,
// while the route keeps a place for them.
TEST_F(RecordingWriterTest, BlobsMarksAndMixedListsReadBackAsValues)
{
    const recordingwriter::Result result = recordingwriter::WriteRecording(R"(type 1 Position
min-duration 0
position 1000 52.5 13.4
usermeta-hex zero 61 00 62
entry-set SOUND_MARKS list mark 1500 13.45 52.55 | text 5,1.5,2.5 | blob 0900000000000000 | int 42
entry-set ROUTE list pair 13.4 52.5 | text not a point | pair 13.6 52.7
entry-append extra blob 
)",
                                                                           m_folder.Path());
    ASSERT_TRUE(result.m_ok) << result.m_error;
    const qortest::ReadBackParts parts = qortest::ReadRecording(result.m_path);
    ASSERT_TRUE(parts.m_ok);
    const esm::datastorage::TMetadata& m = parts.m_metadata;
    // Of four items the text and the int yield no mark. The blob's eight bytes are read as an
    // offset with the lowest byte first, giving 9.
    ASSERT_EQ(m.m_soundMarks.size(), 2u);
    EXPECT_EQ(m.m_soundMarks[0].m_offset, 1500);
    EXPECT_EQ(m.m_soundMarks[0].m_longitude, 13.45);
    EXPECT_EQ(m.m_soundMarks[0].m_latitude, 52.55);
    EXPECT_EQ(m.m_soundMarks[1].m_offset, 9);
    ASSERT_EQ(m.m_route.size(), 3u);
    // The text in the middle becomes (0, 0) instead of being dropped, so the points after it keep
    // their index.
    EXPECT_EQ(m.m_route[1], esm::datastorage::TCoord(0.0, 0.0));
    EXPECT_EQ(m.m_route[2], esm::datastorage::TCoord(13.6, 52.7));
    ASSERT_EQ(m.m_userMetadata.size(), 1u);
    const pz::BinMem& zero = m.m_userMetadata.begin()->second;
    // Built with an explicit length, because the value holds a zero byte at which a plain C string
    // would end.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(zero.GetBuffer()), zero.GetSize()), std::string("a\0b", 3));
    const auto extra = m.GetMetadataMap()->find(pz::StringA("extra"));
    ASSERT_NE(extra, m.GetMetadataMap()->end());
    // A blob without bytes is still a blob: the pointer is set and the size is 0, unlike a missing
    // entry.
    ASSERT_TRUE(extra->second.GetBlob());
    EXPECT_EQ(extra->second.GetBlob()->GetSize(), 0);
}

// Optional camera fields are name and value pairs after the time and frame size. Most describe the
// camera and land in the metadata, while exposure and iso belong to the single frame and are read
// from its own configuration.
TEST_F(RecordingWriterTest, CameraFieldsReachTheRecordingsCameraInformation)
{
    const recordingwriter::Result result = recordingwriter::WriteRecording(R"(type 12 Camera
min-duration 0
keep-images
camera 4000 640 480 hfov 60 vfov 45 rate 25 focal-h 1.25 focal-v 1.5 focal-min 0.75 sensor-w 5.5 sensor-h 4.5 min-exposure 0.002 max-exposure 0.25 min-iso 100 max-iso 1600 exposure-offset 0.5 exposure 0.125 iso 200
)",
                                                                           m_folder.Path());
    ASSERT_TRUE(result.m_ok) << result.m_error;
    const qortest::ReadBackParts parts = qortest::ReadRecording(result.m_path);
    ASSERT_TRUE(parts.m_ok);
    const esm::datastorage::TCameraInformation& c = parts.m_metadata.m_cameraInformation;
    EXPECT_EQ(c.m_firstRecordedTimestamp, 4000);
    EXPECT_EQ(c.m_frameWidth, 640);
    EXPECT_EQ(c.m_frameHeight, 480);
    // Exact comparison works because the values checked here have exact binary forms; a value such
    // as the list's 0.002 would need care over float or double.
    EXPECT_EQ(c.m_horizontalFov, 60.0f);
    EXPECT_EQ(c.m_frameRate, 25.0f);
    EXPECT_EQ(c.m_focalMinimum, 0.75f);
    EXPECT_EQ(c.m_physicalSensorHeight, 4.5f);
    EXPECT_EQ(c.m_maxIso, 1600.0);
    EXPECT_EQ(c.m_exposureTargetOffset, 0.5);
    ASSERT_EQ(parts.m_data.size(), 1u);
    pz::shared_ptr<esm::datatypes::ICameraFrame> frame = parts.m_data[0]->CastPtr<esm::datatypes::ICameraFrame>();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetCameraConfiguration().exposure, 0.125);
    EXPECT_EQ(frame->GetCameraConfiguration().ISO, 200.0);
    // The list asks for keep-images, so the frame is expected to come back with its image.
    ASSERT_TRUE(frame->GetImage());
    const recordingwriter::Result bad = recordingwriter::WriteRecording("type 12 Camera\ncamera 1 2 3 zoom 2\n", m_folder.Path());
    EXPECT_EQ(bad.m_error, "line 2: camera field \"zoom\" needs a known name and a value");
}

// "given 1" takes one record from the source and a bare "given" takes the rest until the source
// returns null. With a listed rotation at 2500 between them, the file holds 2000, 2500, 3000,
// 4000.
TEST_F(RecordingWriterTest, GivenRecordsAreWrittenAmongTheListedOnes)
{
    std::vector<pz::shared_ptr<esm::datatypes::IData>> records;
    for (long t : {2000, 3000, 4000})
        records.push_back(pz::make_shared<esm::datatypes::DeviceRotationRate>(t, 0.5, 0.25, 0.125));
    std::size_t next = 0;
    // Captures next by reference, so setting next back to 0 makes the same source hand out its
    // records again. A null pointer marks the end.
    const recordingwriter::TRecordSource source = [&]() {
        return next < records.size() ? records[next++] : pz::shared_ptr<esm::datatypes::IData>();
    };
    const std::string list = "type 4 Rotation\nmin-duration 0\ngiven 1\nrotation 2500 1 1 1\ngiven\n";
    const recordingwriter::Result result = recordingwriter::WriteRecording(list, m_folder.Path(), source);
    ASSERT_TRUE(result.m_ok) << result.m_error;
    const qortest::ReadBackParts parts = qortest::ReadRecording(result.m_path);
    ASSERT_TRUE(parts.m_ok);
    ASSERT_EQ(parts.m_data.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(parts.m_data[i]->GetAcquisitionTimestamp(), (std::vector<long>{2000, 2500, 3000, 4000}[i])) << i;
    }
    next = 0;
    // Three records are left to hand out and four are asked for, which is an error rather than a
    // shorter file.
    EXPECT_EQ(recordingwriter::WriteRecording("type 4 R\ngiven 4\n", m_folder.Path(), source).m_error,
              "line 2: fewer records were handed in than given asks for");
    EXPECT_EQ(recordingwriter::WriteRecording("type 4 R\ngiven\n", m_folder.Path()).m_error, "line 2: given needs records handed in");
}

// ReshapeRecording reports through its returned string, where empty means success. It takes
// shaping statements only: position, valid when writing, is unknown here, and line numbers count
// within the reshaping list.
TEST_F(RecordingWriterTest, ReshapingChangesAFinishedFileInPlace)
{
    const recordingwriter::Result result =
        recordingwriter::WriteRecording("type 1 Position\nmin-duration 0\nposition 1000 52.5 13.4\n", m_folder.Path());
    ASSERT_TRUE(result.m_ok) << result.m_error;
    EXPECT_EQ(recordingwriter::ReshapeRecording(result.m_path, "prefix 10 41\nentry-set DEVICE_MODEL text other\n"), "");
    qortest::ReadBackParts parts = qortest::ReadRecording(result.m_path);
    ASSERT_TRUE(parts.m_ok);
    EXPECT_STREQ(parts.m_metadata.GetDeviceModel().GetString(), "other");
    EXPECT_EQ(parts.m_records.size(), 1u);
    EXPECT_EQ(recordingwriter::ReshapeRecording(result.m_path, "position 1 2 3\n"), "line 1: unknown statement \"position\"");
    // A path without a file is reported even though the list asks for no change.
    EXPECT_EQ(recordingwriter::ReshapeRecording(m_folder.Path() + "/none.xq", ""), "the file does not split into a recording's parts");
}

} // namespace RecordingWriter_test
} // namespace
