// Recordings from text lists: every statement reaches the finished file, read back through the
// binary reader; lists with faults name their line.
#include <RecordingWriter/RecordingWriter.h>

#include <support/BinaryLogWriterFixture.h>
#include <gtest/gtest.h>

#include <string>

namespace {
namespace RecordingWriter_test {

using qortest::RecordsFolder;

class RecordingWriterTest : public qortest::PlatformTest {
protected:
    RecordsFolder m_folder;
};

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
    std::size_t counts[19] = {};
    for (const auto& record : parts.m_records)
        ++counts[record.first];
    EXPECT_EQ(counts[1], 41u);
    EXPECT_EQ(counts[2], 40u);
    EXPECT_EQ(counts[12], 1u);
    EXPECT_EQ(counts[18], 1u);
    const esm::datastorage::TMetadata& metadata = parts.m_metadata;
    EXPECT_EQ(metadata.m_cameraInformation.m_frameWidth, 640);
    EXPECT_EQ(metadata.m_soundMarks.size(), 1u);
    EXPECT_EQ(metadata.m_userMetadata.size(), 1u);
    EXPECT_EQ(metadata.m_endPosition, esm::datastorage::TCoord(13.5, 52.6));
    EXPECT_GT(metadata.m_route.size(), 2u);
    // In time order, but for the late record after newer ones already written.
    EXPECT_EQ(parts.m_records.back().second, 40000);
}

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
        EXPECT_TRUE(result.m_path.empty());
    }
}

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
        while (reader.HasNext()) {
            if (reader.GetNextData())
                ++records;
        }
        EXPECT_EQ(records, 40u);
        if (std::string(c.name) == "repeated key, last wins") {
            EXPECT_STREQ(reader.GetMetadata()->GetDeviceModel().GetString(), "second");
        }
    }
    const recordingwriter::Result bad = recordingwriter::WriteRecording(trip + "entry-set ROUTE list 1\n", m_folder.Path());
    EXPECT_EQ(bad.m_error, "line 4: entry-set needs a value: int, real, bool, text, pair, ints, texts, pairs or none");
}

} // namespace RecordingWriter_test
} // namespace
