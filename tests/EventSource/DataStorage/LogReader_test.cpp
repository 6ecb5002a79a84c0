// The recording playback reader: data sets of one timestamp, seeking from the recording start,
// video containers, user data by index, the video mode through a fake decoder, and a recording
// of every part read back record by record, plain and behind a video.
#include <EventSource/DataStorage/LogReader.h>

#include <support/PlatformFixture.h>
#include <support/RecordingFileBytes.h>
#include <support/WrittenRecording.h>
#include <support/RecordingRecords.h>
#include <support/SensorRecordBytes.h>
#include <support/SensorRecordSamples.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace LogReader_test {

using namespace esm::datastorage;
using namespace esm::datatypes;
using qortest::TempRecordingFile;

// Pictures at the given offsets (ms into the video), all of one format; seeks are noted.
class FakeVideoDecoder : public esm::decoder::IVideoDecoder {
public:
    explicit FakeVideoDecoder(std::vector<long> offsets, int32 rotation = 0) : m_offsets(std::move(offsets)), m_rotation(rotation) {}

    pz::shared_ptr<IImageData> GetNextImage() override
    {
        if (m_next >= m_offsets.size())
            return pz::shared_ptr<IImageData>();
        m_offset = m_offsets[m_next++];
        IImageData::Metadata metadata;
        metadata.pixelFormat = static_cast<esm::EPixelFormat>(7);
        metadata.width = 2;
        metadata.height = 2;
        return IImageData::Produce(metadata, ISystemBuffer::Produce(4));
    }
    void GetFrameFormat(int32& width, int32& height, int32& rotation) override
    {
        width = 1280;
        height = 720;
        rotation = m_rotation;
    }
    long GetOffsetInMillis() override { return m_offset; }
    bool SeekTo(long offset) override
    {
        m_seeks.push_back(offset);
        return m_seekAnswer;
    }

    std::vector<long> m_offsets;
    int32 m_rotation;
    std::size_t m_next = 0;
    long m_offset = 0;
    std::vector<long> m_seeks;
    bool m_seekAnswer = true;
};

class FakeAudioDecoder : public esm::decoder::IAudioDecoder {
public:
    bool SeekTo(long offset) override
    {
        m_seeks.push_back(offset);
        return false;
    }
    std::vector<long> m_seeks;
};

// A reader whose decoders a test puts in place.
class DecodingLogReader : public LogReader {
public:
    DecodingLogReader() : LogReader(nullptr) {}
    void SetDecoders(pz::shared_ptr<esm::decoder::IVideoDecoder> video, pz::shared_ptr<esm::decoder::IAudioDecoder> audio)
    {
        m_videoDecoder = video;
        m_audioDecoder = audio;
    }
    bool HasWaitingRecord() const { return static_cast<bool>(m_nextRecord); }
};

class PlaybackReaderTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        m_reader.reset();
        qortest::PlatformTest::TearDown();
    }
    // Positions at the given times, written as listed, in a recording of no kind the writer checks.
    static std::string At(std::initializer_list<long> times)
    {
        std::string list = "type 18 UserData\nmin-duration 0\nkeep-images\nas-listed\n";
        for (long t : times)
            list += "position " + std::to_string(t) + " 52.5 13.4\n";
        return list;
    }
    // Positions at the given times, as the recording writer records them (in time order).
    static std::string Trip(std::initializer_list<long> times)
    {
        std::string list = "type 1 Position\nmin-duration 0\n";
        for (long t : times)
            list += "position " + std::to_string(t) + " 52.5 13.4\n";
        return list;
    }
    // The recording the recording writer makes of a record list.
    DecodingLogReader& Open(const std::string& list, const std::string& extension = "xq")
    {
        return OpenBytes(qortest::WrittenRecording(list), extension);
    }
    DecodingLogReader& OpenBytes(const std::string& bytes, const std::string& extension)
    {
        m_file.reset(new TempRecordingFile(extension));
        m_file->Write(bytes);
        m_reader.reset(new DecodingLogReader);
        EXPECT_TRUE(m_reader->Init(m_file->Wide()));
        return *m_reader;
    }
    // (timestamp, record count) of every set to the end.
    static std::vector<std::pair<long, std::size_t>> Sets(ILogReader& reader)
    {
        std::vector<std::pair<long, std::size_t>> sets;
        for (pz::shared_ptr<DataSet> set = reader.ReadNextDataSet(); set && sets.size() < 100; set = reader.ReadNextDataSet())
            sets.emplace_back(set->m_timestamp, set->m_data.size());
        return sets;
    }
    using TSets = std::vector<std::pair<long, std::size_t>>;

    std::unique_ptr<TempRecordingFile> m_file;
    std::unique_ptr<DecodingLogReader> m_reader;
};

TEST_F(PlaybackReaderTest, ConsecutiveRecordsOfOneTimestampFormOneSet)
{
    EXPECT_EQ(Sets(Open(At({100, 100, 200, 200, 200, 300}))), (TSets{{100, 2}, {200, 3}, {300, 1}}));
    EXPECT_FALSE(m_reader->ReadNextDataSet());
    EXPECT_FALSE(m_reader->ReadNextDataSet());
    EXPECT_EQ(Sets(Open(At({100, 200, 100}))), (TSets{{100, 1}, {200, 1}, {100, 1}}));
    EXPECT_EQ(Sets(Open(At({}))), TSets{});
}

TEST_F(PlaybackReaderTest, ARecordOfUnknownKindEndsPlayback)
{
    // It ends the set it follows; its length unknown, the next byte is read as a kind.
    EXPECT_EQ(Sets(Open(At({100, 100}) + "raw-record 00\nposition 100 52.5 13.4\n")), (TSets{{100, 2}, {100, 1}}));
    // An unknown kind first in a set.
    EXPECT_EQ(Sets(Open(At({}) + "raw-record 11\nposition 100 52.5 13.4\n")), TSets{});
}

TEST_F(PlaybackReaderTest, SeekCountsFromTheLaterOfStartAndFirstCameraFrame)
{
    DecodingLogReader& reader =
        Open(Trip({5000, 6000}) + "type 12 Camera\ncamera 7000 4 2\nposition 7000 52.5 13.4\nposition 8000 52.5 13.4\n");
    ASSERT_EQ(reader.GetMetadata()->GetStartTimestampInMillis(), 7000);
    ASSERT_TRUE(reader.Seek(0));
    EXPECT_EQ(Sets(reader), (TSets{{7000, 2}, {8000, 1}}));
    ASSERT_TRUE(reader.Seek(500));
    EXPECT_EQ(Sets(reader), (TSets{{8000, 1}}));
}

TEST_F(PlaybackReaderTest, AFailedSeekKeepsTheWaitingRecord)
{
    DecodingLogReader& reader = Open(Trip({100, 200, 300}));
    ASSERT_TRUE(reader.ReadNextDataSet());
    ASSERT_TRUE(reader.HasWaitingRecord());
    EXPECT_FALSE(reader.Seek(1000));
    EXPECT_TRUE(reader.HasWaitingRecord());
    pz::shared_ptr<DataSet> next = reader.ReadNextDataSet();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->m_timestamp, 200);
    // A seek that succeeds drops it.
    ASSERT_TRUE(reader.Seek(0));
    EXPECT_FALSE(reader.HasWaitingRecord());
    EXPECT_EQ(Sets(reader), (TSets{{100, 1}, {200, 1}, {300, 1}}));
}

TEST_F(PlaybackReaderTest, VideoContainersOpenOnlyWithoutCameraFrames)
{
    struct Case {
        const char* extension;
        long firstCamera;
        bool opens;
    } cases[] = {
        {"mp4", 0, true}, {"mov", 0, true},  {"avi", -5, true},  {"mp4", 7000, false}, {"mov", 1, false},
        {"avi", 7000, false}, {"MP4", 7000, true}, {"xq", 7000, true}, {"mp4.xq", 7000, true},
    };
    for (const Case& c : cases) {
        TempRecordingFile file(c.extension);
        file.Write(qortest::WrittenRecording(Trip({100}) + "prefix 17 76\nentry-set FIRST_RECORDED_TIMESTAMP_MILLIS int " +
                                             std::to_string(c.firstCamera) + "\n"));
        LogReader reader(nullptr);
        EXPECT_EQ(reader.Init(file.Wide()), c.opens) << c.extension << " " << c.firstCamera;
        EXPECT_EQ(reader.GetPath().Compare(file.Wide().GetString()), 0);
        EXPECT_EQ(static_cast<bool>(ILogReader::CreateReader(EStorageType::Binary, file.Wide(), nullptr)), c.opens)
            << c.extension << " " << c.firstCamera;
    }
    LogReader missing(nullptr);
    EXPECT_FALSE(missing.Init(pz::StringW(u"/nonexistent/trip.xq")));
}

TEST_F(PlaybackReaderTest, UserDataByIndex)
{
    DecodingLogReader& reader = Open(Trip({100}) + "userdata 150 1 first\nposition 200 52.5 13.4\nuserdata 250 2 second\n");
    ASSERT_EQ(reader.GetUserDataCount(), 2u);
    ASSERT_TRUE(reader.ReadNextDataSet());
    for (uint64 i = 0; i < 2; ++i) {
        pz::shared_ptr<IUserData> data = reader.GetUserData(i);
        ASSERT_TRUE(data) << i;
        EXPECT_EQ(data->GetIdentifier(), i + 1);
    }
    EXPECT_FALSE(reader.GetUserData(2));
    EXPECT_FALSE(reader.GetUserData(~0ull));
    // Playback goes on undisturbed.
    EXPECT_EQ(Sets(reader), (TSets{{150, 1}, {200, 1}, {250, 1}}));
    EXPECT_FALSE(reader.InitializeVideoDecoder(m_file->Wide()));
    EXPECT_EQ(Sets(Open(Trip({1}))), (TSets{{1, 1}}));
    EXPECT_EQ(m_reader->GetUserDataCount(), 0u);
    EXPECT_FALSE(m_reader->GetUserData(0));
}

// Video mode: records before the first camera frame are dropped; frames come from the decoder
// at the first camera time plus its offset with the last recorded frame's configuration.
class VideoModeTest : public PlaybackReaderTest {
protected:
    // Everything on the platform's heap goes before the platform does.
    void TearDown() override
    {
        m_video.reset();
        m_audio.reset();
        PlaybackReaderTest::TearDown();
    }
    // With entry statements for the finished file.
    DecodingLogReader& OpenWith(std::vector<long> offsets, int32 rotation = 0, const std::string& entries = "")
    {
        DecodingLogReader& reader = Open(At({1000}) + R"(camera 2000 0 0 rate 0 exposure 0.5
position 2000 52.5 13.4
camera 2040 0 0 rate 0 exposure 0.75
position 2040 52.5 13.4
position 2100 52.5 13.4
position 2200 52.5 13.4
entry-set HORIZONTAL_FOV real 66
)" + entries);
        m_video = pz::make_shared<FakeVideoDecoder>(std::move(offsets), rotation);
        m_audio = pz::make_shared<FakeAudioDecoder>();
        reader.SetDecoders(m_video, m_audio);
        return reader;
    }
    static pz::shared_ptr<ICameraFrame> FrameOf(const DataSet& set)
    {
        for (const auto& record : set.m_data)
            if (record->GetType() == DT_CameraFrame)
                return record->CastPtr<ICameraFrame>();
        return pz::shared_ptr<ICameraFrame>();
    }

    pz::shared_ptr<FakeVideoDecoder> m_video;
    pz::shared_ptr<FakeAudioDecoder> m_audio;
};

TEST_F(VideoModeTest, PicturesAndRecordsMergeAtTheSmallerTimestamp)
{
    DecodingLogReader& reader = OpenWith({0, 40, 80, 200, 300});
    std::vector<pz::shared_ptr<DataSet>> sets;
    for (pz::shared_ptr<DataSet> set = reader.ReadNextDataSet(); set; set = reader.ReadNextDataSet())
        sets.push_back(set);
    // Frames at 2000, 2040, 2080, 2200, 2300; records 2000, 2040, 2100, 2200: the records end first.
    ASSERT_EQ(sets.size(), 5u);
    const long times[] = {2000, 2040, 2080, 2100, 2200};
    const std::size_t counts[] = {2, 2, 1, 1, 2};
    for (std::size_t i = 0; i < sets.size(); ++i) {
        EXPECT_EQ(sets[i]->m_timestamp, times[i]) << i;
        EXPECT_EQ(sets[i]->m_data.size(), counts[i]) << i;
        for (const auto& record : sets[i]->m_data)
            EXPECT_EQ(record->GetAcquisitionTimestamp(), times[i]) << i;
    }
    // Recorded frames are not emitted: the frame of a set is the decoded one.
    pz::shared_ptr<ICameraFrame> first = FrameOf(*sets[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetRecordedTimestamp(), 2000);
    EXPECT_EQ(first->GetCameraConfiguration().frameWidth, 1280);
    EXPECT_EQ(first->GetCameraConfiguration().frameHeight, 720);
    EXPECT_EQ(first->GetCameraConfiguration().horizontalFieldOfView, 66.0);
    EXPECT_EQ(first->GetCameraConfiguration().exposure, 0.5);
    EXPECT_EQ(first->GetImage()->GetMetadata().width, 2);
    // A picture is decoded as the one before it is taken, before the records of that set: the
    // 2040 record's configuration reaches the picture decoded after it, at 2200.
    EXPECT_EQ(FrameOf(*sets[1])->GetCameraConfiguration().exposure, 0.5);
    EXPECT_EQ(FrameOf(*sets[2])->GetCameraConfiguration().exposure, 0.5);
    EXPECT_FALSE(FrameOf(*sets[3]));
    EXPECT_EQ(FrameOf(*sets[4])->GetAcquisitionTimestamp(), 2200);
    EXPECT_EQ(FrameOf(*sets[4])->GetCameraConfiguration().exposure, 0.75);
}

TEST_F(VideoModeTest, PlaybackEndsWithTheVideo)
{
    DecodingLogReader& reader = OpenWith({0});
    EXPECT_EQ(Sets(reader), (TSets{{2000, 2}}));
    EXPECT_EQ(Sets(OpenWith({})), TSets{});
    // No camera frame at all: nothing plays.
    DecodingLogReader& none = Open(At({1, 2}));
    none.SetDecoders(pz::make_shared<FakeVideoDecoder>(std::vector<long>{0, 1}), nullptr);
    EXPECT_EQ(Sets(none), TSets{});
}

TEST_F(VideoModeTest, RotationsGiveOrientationCodes)
{
    const std::pair<int32, int32> cases[] = {{0, 3},   {-360, 3}, {90, 1},   {-270, 1}, {180, 4}, {-180, 4},
                                             {270, 2}, {-90, 2},  {45, 0},   {360, 0},  {-1, 0}};
    for (const auto& c : cases) {
        pz::shared_ptr<DataSet> set = OpenWith({0}, c.first).ReadNextDataSet();
        ASSERT_TRUE(set) << c.first;
        ASSERT_TRUE(FrameOf(*set)) << c.first;
        EXPECT_EQ(FrameOf(*set)->GetCameraConfiguration().orientation, c.second) << c.first;
    }
}

TEST_F(VideoModeTest, SeekMovesTheVideoByTheLaterStart)
{
    struct Case {
        long start;
        long offset;
        long video;
    } cases[] = {{1000, 0, 0}, {1000, 100, 100}, {2000, 40, 40}, {2030, 0, 30}, {2030, 10, 40}};
    for (const Case& c : cases) {
        DecodingLogReader& reader = OpenWith({0, 40, 80, 200}, 0, "entry-set START_TIMESTAMP int " + std::to_string(c.start) + "\n");
        ASSERT_TRUE(reader.Seek(c.offset)) << c.start << " " << c.offset;
        EXPECT_EQ(m_video->m_seeks, std::vector<long>{c.video}) << c.start << " " << c.offset;
        EXPECT_EQ(m_audio->m_seeks, std::vector<long>{c.video}) << c.start << " " << c.offset;
    }
    // The video decoder's answer is the seek's; the next set starts again at a camera frame.
    DecodingLogReader& reader = OpenWith({0, 40, 80, 200}, 0, "entry-set START_TIMESTAMP int 0\n");
    ASSERT_TRUE(reader.ReadNextDataSet());
    m_video->m_seekAnswer = false;
    EXPECT_FALSE(reader.Seek(0));
    m_video->m_seekAnswer = true;
    m_video->m_next = 1;
    ASSERT_TRUE(reader.Seek(40));
    pz::shared_ptr<DataSet> set = reader.ReadNextDataSet();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->m_timestamp, 2040);
    ASSERT_TRUE(FrameOf(*set));
    EXPECT_EQ(FrameOf(*set)->GetCameraConfiguration().exposure, 0.75);
    // Past the last record the binary reader fails and the decoders are left alone.
    m_video->m_seeks.clear();
    EXPECT_FALSE(reader.Seek(100000));
    EXPECT_TRUE(m_video->m_seeks.empty());
}

// Everything a recording holds, written in the writer's layout, read back field by field and
// record by record: plain through playback, behind a video through the binary reader.
TEST_F(PlaybackReaderTest, ARecordingOfEveryPartReadsBackAsWritten)
{
    std::vector<pz::shared_ptr<IData>> written;
    for (long t = 1000; t < 200000; t += 25000) {
        written.push_back(qortest::PositionRecordAt(t));
        written.push_back(qortest::CameraRecordAt(t));
    }
    for (const auto& sample : qortest::SensorRecordSamples())
        written.push_back(sample);
    written.push_back(qortest::UserDataRecordAt(199999, 77, "last"));
    const std::string bytes = qortest::WrittenRecordingOf(R"(type 18 UserData
min-duration 0
keep-images
as-listed
given
usermeta-hex driver 610062
usermeta car blue
entry-set START_TIMESTAMP int -5
entry-set END_TIMESTAMP int 200000
entry-set START_POSITION pair 13.4 52.5
entry-set END_POSITION pair 13.5 52.6
entry-set DATA_TYPES ints 1 12 18
entry-set DATA_TYPES_DESCRIPTIONS texts p c u
entry-set ROUTE pairs 13.4 52.5 13.45 52.55 13.5 52.6
entry-set SOUND_MARKS list mark 10 13.41 52.51 | mark 90000 13.49 52.59
entry-set FRAME_WIDTH int 4
entry-set FRAME_HEIGHT int 2
)",
                                                          written)
                                  .m_bytes;

    auto checkMetadata = [&](const TMetadata& m) {
        EXPECT_EQ(m.GetLogVersion(), 1.4f);
        EXPECT_EQ(m.m_startTimestamp, -5);
        EXPECT_EQ(*m.GetEndPosition(), TCoord(13.5, 52.6));
        EXPECT_EQ(m.GetAvailableDataTypes().size(), 3u);
        EXPECT_EQ(m.GetRoute()->size(), 3u);
        ASSERT_EQ(m.GetSoundMarks()->size(), 2u);
        EXPECT_EQ((*m.GetSoundMarks())[1].m_offset, 90000);
        EXPECT_EQ((*m.GetSoundMarks())[1].m_latitude, 52.59);
        EXPECT_EQ(m.m_userMetadata.size(), 2u);
        const pz::BinMem& driver = m.m_userMetadata.find(pz::StringA("driver"))->second;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(driver.GetBuffer()), driver.GetSize()), std::string("a\0b", 3));
        EXPECT_EQ(m.GetCameraInformation()->m_firstRecordedTimestamp, 1000);
        EXPECT_EQ(m.m_userDataOffsets.size(), 2u);
        EXPECT_GE(m.m_sensorOffsets.size(), 3u);
    };
    auto checkRecords = [&](const std::vector<pz::shared_ptr<IData>>& read) {
        ASSERT_EQ(read.size(), written.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i]->GetType(), written[i]->GetType()) << i;
            EXPECT_EQ(read[i]->GetRecordedTimestamp(), written[i]->GetRecordedTimestamp()) << i;
            EXPECT_EQ(qortest::Serialized(*read[i]), qortest::Serialized(*written[i])) << i;
            if (pz::shared_ptr<ICameraFrame> frame = read[i]->CastPtr<ICameraFrame>()) {
                EXPECT_EQ(frame->GetCameraConfiguration().frameWidth, 4) << i;
            }
        }
    };

    // Plain: playback gives every record in file order.
    DecodingLogReader& reader = OpenBytes(bytes, "xq");
    checkMetadata(*reader.GetMetadata());
    EXPECT_EQ(reader.GetMetadata()->GetLogSize(), bytes.size());
    std::vector<pz::shared_ptr<IData>> played;
    for (pz::shared_ptr<DataSet> set = reader.ReadNextDataSet(); set; set = reader.ReadNextDataSet())
        played.insert(played.end(), set->m_data.begin(), set->m_data.end());
    checkRecords(played);
    ASSERT_EQ(reader.GetUserDataCount(), 2u);
    EXPECT_EQ(reader.GetUserData(1)->GetIdentifier(), 77u);

    // Behind a video: the binary reader reads it the same (playback refuses it: it has frames).
    TempRecordingFile video("mp4");
    video.Write(bytes);
    ASSERT_EQ(recordingwriter::ReshapeRecording(video.Path(), "prefix 3000 7f\n"), "");
    ASSERT_EQ(video.Read().substr(0, 3000), std::string(3000, '\x7f'));
    BinaryLogReader binary;
    ASSERT_TRUE(binary.Init(video.Wide(), true));
    checkMetadata(*binary.GetMetadata());
    pz::vector<pz::shared_ptr<IData>> all;
    binary.GetSensorData(all);
    checkRecords(std::vector<pz::shared_ptr<IData>>(all.begin(), all.end()));
    EXPECT_EQ(binary.GetUserData(binary.GetMetadata()->m_userDataOffsets[1])->GetIdentifier(), 77u);
    LogReader playback(nullptr);
    EXPECT_FALSE(playback.Init(video.Wide()));
}

TEST_F(PlaybackReaderTest, AVideoContainerWithoutCameraFramesPlaysItsRecords)
{
    DecodingLogReader& reader = Open(At({100, 200}) + "userdata 300 5 x\nprefix 5000 00\n", "mp4");
    ASSERT_TRUE(reader.Seek(0));
    EXPECT_EQ(Sets(reader), (TSets{{100, 1}, {200, 1}, {300, 1}}));
    EXPECT_EQ(reader.GetUserData(0)->GetIdentifier(), 5u);
}

} // namespace LogReader_test
} // namespace
