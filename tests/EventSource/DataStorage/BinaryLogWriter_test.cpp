// The recording writer: the metadata entries byte by byte and in order, names and places, batches
// with their hold-back, sort and index, the thinned route, camera values, the save conditions,
// joining the parts, the in-place rewrites of a finished file and the writes a full disk refuses.
#include <EventSource/DataStorage/BinaryLogWriter.h>

#include <Platform/IO/FileUtils.h>
#include <support/BinaryLogWriterFixture.h>
#include <support/CaptureLog.h>
#include <support/RecordingRecords.h>
#include <support/ScopedFileSizeLimit.h>
#include <support/SensorRecordSamples.h>
#include <EventSource/DataTypes/MotionRecords.h>
#include <support/SpacedHex.h>
#include <gtest/gtest.h>

#include <sys/file.h>
#include <fcntl.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {
namespace BinaryLogWriter_test {

using namespace esm::datastorage;
using namespace esm::datatypes;
using qortest::ClockedLogWriter;
using qortest::LittleU64;
using qortest::ReadFileBytes;
using qortest::WriteFileBytes;
using qortest::RecordsFolder;
namespace fs = std::filesystem;

// Drives a recording writer through its whole life and compares the files it leaves with expected
// bytes, times and metadata. Most tests use a writer whose clock, m_now, stands until the test
// moves it, so a test decides which WriteData call sets off a batch. Records go through Push into
// a cache, batches move them to the sensors part and rewrite the metadata part, and FlushAll joins
// both into the final file or deletes them. Results are read back from the parts, from the final
// file or from GetMetadata. A second fixture starts from a finished recording and tests the
// rewrites made in place.
std::string Encoded(BinaryLogWriter& writer, const TMetadata& metadata)
{
    pz::BinMem mem;
    writer.EncodeMetadata(metadata, mem);
    // The size is passed explicitly because the entries contain zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(mem.GetBuffer()), static_cast<std::size_t>(mem.GetSize()));
}

// The bytes of key's entry in encoded entries.
std::string EntryBytes(const std::string& entries, const std::string& key)
{
    pz::BinMem in(const_cast<char*>(entries.data()), static_cast<unsigned long>(entries.size()), false);
    pz::KeyValDecoder decoder(in);
    // Holds the stream position after the last entry that did not match, which is where the next
    // entry begins. If key is the second entry, start is the end of the first, and Tell() after
    // the match is the end of the second.
    long start = 0;
    bool found = false;
    while (!found && decoder.Decode([&](const pz::StringA& k, const pz::Variant&) { found = key == k.GetString(); })) {
        if (!found)
            start = in.Tell();
    }
    // A key that is not there gives an empty string, so callers check the size before they cut
    // into the result.
    return found ? entries.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(in.Tell() - start)) : std::string();
}

// The order is part of what the tests check: entry i of the encoded metadata must have key i. The
// table has 33 keys and runs parallel to kFixedTags, so a key added here needs its tag at the same
// index there, and the literal 33 in the entries test has to follow.
const char* const kFixedKeys[] = {"LOG_VERSION", "DEVICE_MODEL", "STORAGE", "START_TIMESTAMP", "END_TIMESTAMP", "START_POSITION",
                                  "END_POSITION", "DATA_SOURCE_DESCRIPTION", "DATA_TYPES", "DATA_TYPES_DESCRIPTIONS",
                                  "SENSOR_TIMESTAMPS", "SENSOR_OFFSETS", "UPLOADED", "PROTECTED", "USER_DATA_OFFSETS", "ROUTE",
                                  "SOUND_MARKS", "FIRST_RECORDED_TIMESTAMP_MILLIS", "HORIZONTAL_FOV", "VERTICAL_FOV",
                                  "FRAME_WIDTH", "FRAME_HEIGHT", "FRAME_RATE", "FOCAL_HORIZONTAL", "FOCAL_VERTICAL",
                                  "FOCAL_MINIMUM", "PHYSICAL_SENSOR_WIDTH", "PHYSICAL_SENSOR_HEIGHT", "MIN_EXPOSURE",
                                  "MAX_EXPOSURE", "MIN_ISO", "MAX_ISO", "EXPOSURE_TARGET_OFFSET"};
// The value type expected for the key at the same index, compared with what Variant::GetType()
// gives after decoding. Index 16, for example, is SOUND_MARKS with tag 10, a list.
const int kFixedTags[] = {1, 3, 0, 0, 0, 5, 5, 3, 10, 10, 10, 10, 2, 2, 10, 10, 10, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

class BinaryLogWriterTest : public qortest::PlatformTest {
protected:
    // Builds a configuration from pairs of type number and description. It leaves m_logName unset,
    // so Init names the files after the clock. Clocked writers that stand at the same time would
    // then get the same names, which is why tests with several writers in this folder set a log
    // name themselves.
    BinaryInitConfiguration Config(std::initializer_list<std::pair<int, const char16_t*>> types, bool video = false) const
    {
        BinaryInitConfiguration config;
        BinaryInitConfiguration::TDataTypes list;
        for (const auto& type : types)
            list.push_back(pz::pair<EDataType, pz::StringW>(static_cast<EDataType>(type.first), pz::StringW(type.second)));
        config.SetMandatoryParameters(m_folder.Wide(), list, video);
        config.m_deviceModel = pz::StringW(u"test device");
        config.m_dataSourceDescription = pz::StringW(u"Sensors DS");
        return config;
    }
    // Type 1 is DT_Position. Listing it makes a start and an end position a condition for keeping
    // the recording.
    BinaryInitConfiguration PositionConfig() const { return Config({{1, u"Position"}}); }
    // Hands the record over at the writer's clock, which then moves on by step ms.
    static void Push(ClockedLogWriter& writer, pz::shared_ptr<IData> record, long step = 0)
    {
        writer.WriteData(record);
        // The clock moves after the hand-over, so step affects the next record: after Push(a,
        // 1001) it is the push of the following record that finds more than 1000 ms gone and
        // writes a batch.
        writer.m_now += step;
    }
    // The record times in the order in which they are stored. They are not sorted here, so a
    // comparison also checks the order of the file.
    static std::vector<long> Times(const qortest::ReadBackParts& parts)
    {
        std::vector<long> times;
        for (const auto& record : parts.m_records)
            times.push_back(record.second);
        return times;
    }
    static std::string Read(const pz::StringW& path) { return ReadFileBytes(RecordsFolder::Narrow(path)); }
    static bool Exists(const pz::StringW& path) { return fs::exists(RecordsFolder::Narrow(path)); }

    // Nothing exists at this path until Init succeeds. A test that works without a writer has to
    // create the folder first.
    RecordsFolder m_folder;
};

TEST_F(BinaryLogWriterTest, GoldenEntriesAreBytesExact)
{
    // EncodeMetadata works from the metadata it is given, so the writer needs no Init here.
    ClockedLogWriter writer;
    TMetadata metadata;
    metadata.m_dataTypes.push_back(TMetadata::TDataTypeEntry(1, pz::StringW(u"Position")));
    metadata.m_dataTypes.push_back(TMetadata::TDataTypeEntry(12, pz::StringW(u"CameraFrame")));
    metadata.m_startTimestamp = 1680700989042;
    const std::string entries = Encoded(writer, metadata);
    const struct {
        const char* key;
        // The skipped bytes are a length of four bytes and the key itself: 4 + 11 = 15 for
        // LOG_VERSION, 4 + 10 = 14 for DATA_TYPES. With 0 the length and the key are part of the
        // hex too.
        std::size_t skip; // bytes of the key string left out of the comparison
        const char* hex;
    } cases[] = {
        {"UPLOADED", 0, "08 00 00 00 55 50 4C 4F 41 44 45 44 02 00"},
        {"LOG_VERSION", 15, "01 00 00 00 60 66 66 F6 3F"},
        {"DATA_TYPES", 14, "0A 02 00 02 00 18"},
        {"START_TIMESTAMP", 19, "00 E4 F9 AE 99 EA 61"},
    };
    for (const auto& c : cases) {
        const std::string bytes = EntryBytes(entries, c.key);
        // substr throws when its start lies past the end, and a missing key gives an empty string.
        // For skip 0 an empty string passes here and fails in the comparison below.
        ASSERT_GE(bytes.size(), c.skip) << c.key;
        if (c.skip) {
            // The key is still checked as text, from byte 4 up to skip. Only its length field goes
            // unchecked in these cases.
            EXPECT_EQ(bytes.substr(4, c.skip - 4), c.key);
        }
        EXPECT_EQ(qortest::SpacedHex(bytes.substr(c.skip)), c.hex) << c.key;
    }
}

TEST_F(BinaryLogWriterTest, EntriesFollowTheTableThenUserEntriesInByteOrderThenTheirKeys)
{
    ClockedLogWriter writer;
    TMetadata metadata;
    std::vector<std::string> keys;
    // Default metadata already gives the full list: an entry without a value is written as an
    // empty or zero one and not left out.
    for (const auto& entry : qortest::DecodedEntries(Encoded(writer, metadata)))
        keys.push_back(entry.first);
    std::vector<std::string> expected(std::begin(kFixedKeys), std::end(kFixedKeys));
    expected.push_back("USER_METADATA_KEYS");
    EXPECT_EQ(keys, expected);
    const std::string empty = EntryBytes(Encoded(writer, metadata), "USER_METADATA_KEYS");
    // 4 bytes of length and the 18 characters of the key are cut off, which leaves the two bytes
    // of an empty list.
    EXPECT_EQ(qortest::SpacedHex(empty.substr(4 + 18)), "0A 00");

    // These are added before Init and must survive it. They arrive as b, B, ab but must be stored
    // as B, ab, b, since 'B' is 0x42, 'a' is 0x61 and 'b' is 0x62.
    writer.AddUserMetadata(pz::StringA("b"), "2", 1);
    writer.AddUserMetadata(pz::StringA("B"), "1", 1);
    writer.AddUserMetadata(pz::StringA("ab"), "3", 1);
    // A key that is already there keeps its first value: the blob read back below is "2", not
    // "again".
    writer.AddUserMetadata(pz::StringA("b"), "again", 5);
    // A null value adds no entry, even with a length of 4, so three user entries remain.
    writer.AddUserMetadata(pz::StringA("null"), nullptr, 4);
    writer.m_now = 5000;
    ASSERT_TRUE(writer.Init(PositionConfig()));
    // A sound mark needs a position. This single one is both the start and the latest position,
    // which makes the offset of both marks 1000 - 1000 = 0.
    Push(writer, qortest::PositionRecordAt(1000));
    writer.AppendSoundMark();
    writer.AppendSoundMark(); // twice: two marks
    const std::vector<qortest::TDecodedEntry> entries = qortest::DecodedEntries(Encoded(writer, writer.GetMetadata()));
    // The 33 fixed entries, then B, ab and b, then USER_METADATA_KEYS at index 36.
    ASSERT_EQ(entries.size(), 33u + 4u);
    for (std::size_t i = 0; i < 33; ++i) {
        EXPECT_EQ(entries[i].first, kFixedKeys[i]);
        EXPECT_EQ(entries[i].second.GetType(), kFixedTags[i]) << kFixedKeys[i];
    }
    EXPECT_EQ(entries[33].first, "B");
    EXPECT_EQ(entries[34].first, "ab");
    EXPECT_EQ(entries[35].first, "b");
    for (std::size_t i = 33; i < 36; ++i)
        EXPECT_EQ(entries[i].second.GetType(), pz::Variant::vtBlob);
    // The blob has no terminating zero, so the length of 1 is given.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entries[35].second.GetBlob()->GetBuffer()), 1), "2");
    const pz::Variant::TList* listed = entries[36].second.GetList();
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 3u);
    EXPECT_STREQ((*listed)[0].get<pz::StringA>().GetString(), "B");
    EXPECT_STREQ((*listed)[2].get<pz::StringA>().GetString(), "b");

    const pz::Variant::TList* marks = entries[16].second.GetList();
    ASSERT_TRUE(marks);
    ASSERT_EQ(marks->size(), 2u);
    const pz::BinMem* mark = (*marks)[0].GetBlob();
    ASSERT_TRUE(mark);
    // A mark is a blob of 8 + 8 + 8 bytes: the offset in ms, the longitude and the latitude.
    ASSERT_EQ(mark->GetSize(), 24);
    int64 offset = -1;
    double lon = 0, lat = 0;
    // Copied out with memcpy because the buffer need not be aligned for an int64 or a double.
    std::memcpy(&offset, mark->GetBuffer(), 8);
    std::memcpy(&lon, mark->GetBuffer() + 8, 8);
    std::memcpy(&lat, mark->GetBuffer() + 16, 8);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(lon, 13.4);
    EXPECT_EQ(lat, 52.5);
}

TEST_F(BinaryLogWriterTest, SoundMarksNeedAPositionAndCountFromTheEffectiveStart)
{
    ClockedLogWriter writer;
    ASSERT_TRUE(writer.Init(Config({{1, u"Position"}, {12, u"CameraFrame"}})));
    // A camera frame starts the recording but brings no position, so the mark that follows is
    // dropped and not kept for later.
    Push(writer, qortest::CameraRecordAt(900));
    writer.AppendSoundMark();
    EXPECT_TRUE(writer.GetMetadata().m_soundMarks.empty());
    // A later frame must not move the start. If it did, the mark below would count 4000 - 1500 =
    // 2500 and not 3100.
    Push(writer, qortest::CameraRecordAt(1500));
    Push(writer, qortest::PositionRecordAt(1200));
    Push(writer, qortest::PositionRecordAt(4000));
    // The mark takes the time of the latest position, 4000, since the clock of the writer stands
    // still through this test.
    writer.AppendSoundMark();
    const TMetadata metadata = writer.GetMetadata();
    ASSERT_EQ(metadata.m_soundMarks.size(), 1u);
    // From the later of the start (900) and the first camera frame (900): the first frame counts.
    EXPECT_EQ(metadata.m_soundMarks[0].m_offset, 4000 - 900);
}

TEST_F(BinaryLogWriterTest, InitNamesThePartsFromTheLocalTimeAndMakesTheFolders)
{
    ClockedLogWriter writer;
    // A default configuration names no folder and no types.
    EXPECT_FALSE(writer.Init(BinaryInitConfiguration()));
    BinaryInitConfiguration noTypes = PositionConfig();
    noTypes.m_dataTypes.clear();
    EXPECT_FALSE(writer.Init(noTypes));
    // Init checks the configuration before it touches the disk, so the two refusals leave no
    // folder behind.
    EXPECT_FALSE(fs::exists(m_folder.Path()));

    ASSERT_TRUE(writer.Init(PositionConfig()));
    // Date, time and milliseconds of the writer's clock at Init. The parts go to the temp folder
    // below the records folder, the final file to the records folder itself.
    const std::string base = m_folder.Path() + "/temp/2023-04-05_14-03-09_042";
    EXPECT_EQ(RecordsFolder::Narrow(writer.GetSensorsPath()), base + ".sensors");
    EXPECT_EQ(RecordsFolder::Narrow(writer.GetMetaPath()), base + ".meta");
    // Without video there is no video path, and the final file ends in .xq.
    EXPECT_TRUE(writer.GetVideoLogPath().IsEmpty());
    EXPECT_EQ(RecordsFolder::Narrow(writer.GetFinalLogPath()), m_folder.Path() + "/2023-04-05_14-03-09_042.xq");
    EXPECT_TRUE(fs::is_regular_file(base + ".sensors"));
    EXPECT_EQ(fs::file_size(base + ".sensors"), 0u);
    // After Init the metadata part stands under its own name, with no .meta.new beside it.
    EXPECT_FALSE(fs::exists(base + ".meta.new"));
    // The first metadata part: L, then the entries of an empty recording.
    const std::string meta = Read(writer.GetMetaPath());
    // Without this check a shorter file would make size() - 8 wrap round to a huge number.
    ASSERT_GE(meta.size(), 8u);
    // The leading length counts the bytes after itself, so a file of n bytes begins with n - 8.
    EXPECT_EQ(meta.substr(0, 8), LittleU64(meta.size() - 8));
    EXPECT_TRUE(BinaryLogReaderUtils::IsValidMetadataFile(writer.GetMetaPath()));

    ClockedLogWriter video;
    // With video on, the final file takes the name of the video and its .mp4 ending. The log name
    // given here replaces the time in the names.
    BinaryInitConfiguration config = Config({{1, u"Position"}}, true);
    config.m_logName = pz::StringW(u"trip");
    ASSERT_TRUE(video.Init(config));
    EXPECT_EQ(RecordsFolder::Narrow(video.GetVideoLogPath()), m_folder.Path() + "/temp/trip.mp4");
    EXPECT_EQ(RecordsFolder::Narrow(video.GetFinalLogPath()), m_folder.Path() + "/trip.mp4");
}

TEST_F(BinaryLogWriterTest, TheNameIsTheLocalTimeOfTheProcesssZone)
{
    // Two hours east of UTC, as a zone rule that needs no zone files.
    const char* saved = std::getenv("TZ");
    // Copied at once, because setenv may change or free the text that getenv points to.
    const std::string old = saved ? saved : "";
    ::setenv("TZ", "QOR-2", 1);
    ::tzset();
    // The expected name: two hours are added to the UTC time and the result is formatted as it is.
    // That matches the zone set above, where the POSIX sign counts west of UTC as positive, so
    // QOR-2 lies two hours east.
    const auto name = [](long utcMs) {
        pz::Time time;
        time.FromLongTimeStamp(utcMs + 2 * 3600 * 1000L);
        pz::Time::PDateTime f;
        time.GetDateTime(f);
        return std::string(pz::StringA::FormatString("%04d-%02d-%02d_%02d-%02d-%02d", f.year, f.month, f.day, f.hour, f.minute, f.second)
                               .GetString());
    };
    pz::Time now;
    now.SetUniversalTime();
    const long before = now.GetLongTimeStamp();
    // The plain writer and not the clocked one: this test needs the real clock and the real
    // conversion to local time.
    BinaryLogWriter writer;
    const bool initialised = writer.Init(PositionConfig());
    now.SetUniversalTime();
    const long after = now.GetLongTimeStamp();
    // The zone is put back before the first assertion. ASSERT_TRUE leaves the function when it
    // fails, and the tests after this one would then run in the wrong zone.
    if (saved) {
        ::setenv("TZ", old.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
    ASSERT_TRUE(initialised);
    const std::string base = fs::path(RecordsFolder::Narrow(writer.GetSensorsPath())).stem().string();
    // 19 characters of date and time, an underscore and three digits of milliseconds.
    ASSERT_EQ(base.size(), 23u);
    const std::string seconds = base.substr(0, 19);
    // Init read the clock somewhere between before and after. A second may have turned over in
    // between, so either name will do. The milliseconds can't be foreseen and are left out.
    EXPECT_TRUE(seconds == name(before) || seconds == name(after)) << base;
    writer.FlushAll();
}

TEST_F(BinaryLogWriterTest, TheOpenSensorsPartIsLockedAgainstARecovery)
{
    ClockedLogWriter writer;
    ASSERT_TRUE(writer.Init(PositionConfig()));
    // A second open gives a file description of its own, and flock treats it as a rival even
    // within one process. Read access is enough to ask for the exclusive lock.
    const int fd = ::open(RecordsFolder::Narrow(writer.GetSensorsPath()).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // LOCK_NB makes the call fail at once. Without it the test would wait for the writer's lock
    // and hang.
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    writer.FlushAll();
    ::close(fd);
}

TEST_F(BinaryLogWriterTest, BatchesSortAndHoldBackTheLastTwoSecondsUntilFlushAll)
{
    ClockedLogWriter writer;
    ASSERT_TRUE(writer.Init(PositionConfig()));
    // The clock stands: no batch.
    Push(writer, qortest::PositionRecordAt(10000));
    // Earlier than the record before it: records may come out of time order and are sorted when a
    // batch is written.
    Push(writer, qortest::PositionRecordAt(9000));
    Push(writer, qortest::PositionRecordAt(12000), 1001);
    // Now a batch: 9000 is more than 2000 before 12000, 10000 exactly 2000 and held back.
    Push(writer, qortest::PositionRecordAt(11000));
    // The limit is the newest cached time less the hold-back, 12000 - 2000 = 10000, and only
    // records before it are written.
    EXPECT_EQ(Times(qortest::ReadParts(writer)), (std::vector<long>{9000}));
    // The start is the earliest time, although 10000 was handed over first.
    EXPECT_EQ(writer.GetMetadata().m_startTimestamp, 9000);
    // The end is the time of the record handed over last, not the greatest one, which is 12000.
    EXPECT_EQ(writer.GetMetadata().m_endTimestamp, 11000);
    // Not yet 1000 ms later: no batch; then one.
    writer.m_now += 1000;
    // Exactly 1000 ms after the last batch is not enough, a batch needs more than that.
    Push(writer, qortest::PositionRecordAt(15000));
    EXPECT_EQ(Times(qortest::ReadParts(writer)), (std::vector<long>{9000}));
    writer.m_now += 1;
    Push(writer, qortest::PositionRecordAt(8000)); // late: follows what was written
    // The newest time is now 15000, so the limit is 13000. The batch is sorted in itself and
    // appended, which puts 8000 after the 9000 already on disk, while 15000 stays cached.
    EXPECT_EQ(Times(qortest::ReadParts(writer)), (std::vector<long>{9000, 8000, 10000, 11000, 12000}));
    // Recorded time stamp: the writer's clock when the record came.
    EXPECT_EQ(qortest::ReadParts(writer).m_data[1]->GetRecordedTimestamp(), writer.m_now);
    writer.FlushAll();
    const qortest::ReadBackParts done = qortest::ReadRecording(RecordsFolder::Narrow(writer.GetFinalLogPath()));
    ASSERT_FALSE(done.m_ok); // 8000 to 15000: too short, deleted
    EXPECT_FALSE(Exists(writer.GetSensorsPath()));
}

TEST_F(BinaryLogWriterTest, TheIndexTakesARecordMoreThanAMinuteAfterTheLastIndexedOne)
{
    ClockedLogWriter writer;
    ASSERT_TRUE(writer.Init(PositionConfig()));
    // The index starts counting from 0 and wants more than 60000 ms: 60000 is left out and 60001
    // taken. From there 120001 is exactly 60000 on and left out, 120002 is taken, then 180003 and
    // 250000.
    const long times[] = {60000, 60001, 120001, 120002, 180003, 250000, 250001};
    for (long t : times) {
        // More than 1000 ms before each record, so every push in this loop runs a batch and
        // rewrites the metadata part.
        writer.m_now += 1001;
        Push(writer, qortest::PositionRecordAt(t));
        // The metadata part of each batch, its index kept encoded between batches, holds the
        // bytes of the whole metadata encoded afresh.
        const std::string entries = Encoded(writer, writer.GetMetadata());
        EXPECT_TRUE(Read(writer.GetMetaPath()) == LittleU64(entries.size()) + entries) << t;
    }
    // An entry is made when the record is written, not when it is handed over. 250000 is still
    // held back, being 1 ms before the newest, and enters the index with FlushAll.
    EXPECT_EQ(writer.GetMetadata().m_sensorOffsets.size(), 3u);
    writer.FlushAll();
    const qortest::ReadBackParts parts = qortest::ReadRecording(RecordsFolder::Narrow(writer.GetFinalLogPath()));
    ASSERT_TRUE(parts.m_ok);
    const auto& index = parts.m_metadata.m_sensorOffsets;
    std::vector<long> indexed;
    for (const auto& entry : index)
        indexed.push_back(entry.first);
    EXPECT_EQ(indexed, (std::vector<long>{60001, 120002, 180003, 250000}));
    // Each offset is that of the indexed record: reading from it gives the record.
    BinaryLogReader reader;
    ASSERT_TRUE(reader.Init(writer.GetFinalLogPath(), true));
    for (const auto& entry : index) {
        ASSERT_TRUE(reader.Seek(entry.first));
        // Index offsets count from the start of the sensors part. Joining the parts puts the
        // metadata in front and leaves the offsets valid.
        EXPECT_EQ(reader.GetPosition() - reader.GetSensorsStart(), static_cast<long>(entry.second));
    }
}

TEST_F(BinaryLogWriterTest, TheRouteKeepsAPointPerIntervalAndDistance)
{
    ClockedLogWriter writer;
    ASSERT_TRUE(writer.Init(PositionConfig()));
    // 0.0001 degrees of latitude are about 11 m, 0.0003 about 33 m.
    const struct {
        long t;
        double lat;
        bool added;
    } steps[] = {
        {1000, 52.5000, true},   // first: start and first point
        {3000, 52.5010, false},  // within 3000 ms: not even tested
        {4001, 52.5001, false},  // tested, 11 m: not added, but restarts the interval
        {6500, 52.5100, false},  // 2499 ms after the restart: not tested
        {7002, 52.5004, true},   // 3001 ms, 44 m from the last point
        {10002, 52.6000, false}, // exactly 3000 ms: not tested
    };
    std::vector<double> expected;
    for (const auto& step : steps) {
        // The clock stands, so no batch runs here. The route already grows when a record is handed
        // over.
        Push(writer, qortest::PositionRecordAt(step.t, step.lat, 13.4));
        if (step.added)
            expected.push_back(step.lat);
    }
    TMetadata metadata = writer.GetMetadata();
    std::vector<double> route;
    // The second member of a TCoord is the latitude. The longitude stays at 13.4 throughout.
    for (const TCoord& point : metadata.m_route)
        route.push_back(point.second);
    EXPECT_EQ(route, expected);
    EXPECT_EQ(metadata.m_startPosition, TCoord(13.4, 52.5));
    // The end position follows the latest record even where the route took no point: 52.6 is the
    // last step, which was not tested for the route.
    EXPECT_EQ(metadata.m_endPosition, TCoord(13.4, 52.6));
    // The metadata part written after each batch, its route kept encoded between batches, holds
    // the bytes of the whole metadata encoded afresh.
    for (long t = 14000; t < 40000; t += 3001) {
        // Each round runs a batch. The records are 3001 ms apart, just over the interval, and
        // 0.0003001 degrees, so the distance test is reached each time.
        writer.m_now += 1001;
        Push(writer, qortest::PositionRecordAt(t, 52.6 + t * 1e-7, 13.4));
        const std::string entries = Encoded(writer, writer.GetMetadata());
        EXPECT_TRUE(Read(writer.GetMetaPath()) == LittleU64(entries.size()) + entries) << t;
    }
    // 40000 comes 1992 ms after the last round's 38008, too soon for a route point. It ends the
    // stored route all the same, because FlushAll adds the end position.
    Push(writer, qortest::PositionRecordAt(40000, 52.7, 13.4));
    writer.FlushAll();
    const qortest::ReadBackParts parts = qortest::ReadRecording(RecordsFolder::Narrow(writer.GetFinalLogPath()));
    ASSERT_TRUE(parts.m_ok);
    ASSERT_FALSE(parts.m_metadata.m_route.empty());
    EXPECT_EQ(parts.m_metadata.m_route.back(), TCoord(13.4, 52.7));
}

TEST_F(BinaryLogWriterTest, EveryKindOfRecordReadsBackAsWritten)
{
    ClockedLogWriter writer;
    BinaryInitConfiguration config = Config({{2, u"DeviceAcceleration"}});
    // With the images kept, the frames among the samples are stored whole.
    config.m_keepCameraImages = true;
    ASSERT_TRUE(writer.Init(config));
    std::vector<pz::shared_ptr<IData>> samples = qortest::SensorRecordSamples();
    // The end time is that of the last record handed over: late enough to keep the recording.
    samples.push_back(pz::make_shared<DeviceAcceleration>(1800000000000, 1.0, 2.0, 3.0, IDeviceAcceleration::UM_StandardGravity));
    // The clock does not move between the pushes, so no batch runs before FlushAll. An earlier
    // batch could leave a late sample behind later ones, and the order check below would fail.
    for (const auto& record : samples)
        Push(writer, record); // one batch at the end: all in time order
    writer.FlushAll();
    // The writer stamped each record it took: the bytes of the originals are those to read back.
    const auto bytesOf = [](IData& record) {
        pz::BinMem body;
        record.Serialize(body);
        // The type number goes in front so that two kinds of record with the same body bytes still
        // differ.
        return std::to_string(record.GetType()) + ":" +
               std::string(reinterpret_cast<const char*>(body.GetBuffer()), static_cast<std::size_t>(body.GetSize()));
    };
    // A multiset, because the file has the records in time order and not in the order of the
    // samples. Equal records are still counted one by one.
    std::multiset<std::string> written;
    for (const auto& record : samples) {
        if (record->GetType() != DT_CameraFrame)
            written.insert(bytesOf(*record));
    }
    const qortest::ReadBackParts parts = qortest::ReadRecording(RecordsFolder::Narrow(writer.GetFinalLogPath()));
    ASSERT_TRUE(parts.m_ok);
    // Camera frames count here, although their bytes are left out of the comparison.
    ASSERT_EQ(parts.m_data.size(), samples.size());
    std::multiset<std::string> read;
    for (std::size_t i = 0; i < parts.m_data.size(); ++i) {
        if (i > 0) {
            // Equal times are allowed, a step back is not.
            EXPECT_LE(parts.m_records[i - 1].second, parts.m_records[i].second);
        }
        if (parts.m_data[i]->GetType() != DT_CameraFrame)
            read.insert(bytesOf(*parts.m_data[i]));
    }
    EXPECT_TRUE(read == written);
}

TEST_F(BinaryLogWriterTest, ARecordingWithoutPositionsHasTheZeroRoute)
{
    ClockedLogWriter writer;
    // Acceleration is listed so that the missing positions don't get the recording deleted.
    ASSERT_TRUE(writer.Init(Config({{2, u"DeviceAcceleration"}})));
    Push(writer, qortest::UserDataRecordAt(1000, 1, "a"));
    // 39000 ms after the first record, long enough for the recording to be kept.
    Push(writer, qortest::UserDataRecordAt(40000, 2, "b"));
    writer.FlushAll();
    const qortest::ReadBackParts parts = qortest::ReadRecording(RecordsFolder::Narrow(writer.GetFinalLogPath()));
    ASSERT_TRUE(parts.m_ok);
    EXPECT_EQ(parts.m_metadata.m_startPosition, TCoord(0.0, 0.0));
    EXPECT_EQ(parts.m_metadata.m_endPosition, TCoord(0.0, 0.0));
    // A route without positions is not empty but holds the one point (0, 0).
    ASSERT_EQ(parts.m_metadata.m_route.size(), 1u);
    EXPECT_EQ(parts.m_metadata.m_route[0], TCoord(0.0, 0.0));
    EXPECT_EQ(parts.m_metadata.m_cameraInformation.m_firstRecordedTimestamp, 0);
    // Both user data records came in the final batch: 18 is not listed.
    EXPECT_EQ(parts.m_metadata.m_dataTypes.size(), 1u);
    // The offsets are listed even though the type is not: both records are found through them.
    EXPECT_EQ(parts.m_metadata.m_userDataOffsets.size(), 2u);
}

TEST_F(BinaryLogWriterTest, CameraFramesLoseTheirImageAndFillTheCameraValuesOnce)
{
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        ClockedLogWriter writer;
        BinaryInitConfiguration config = Config({{12, u"CameraFrame"}});
        config.m_keepCameraImages = keep;
        // Both rounds use the same folder and the same standing clock, so the names must differ to
        // keep the files apart.
        config.m_logName = pz::StringW(keep ? u"keep" : u"drop");
        ASSERT_TRUE(writer.Init(config));
        pz::shared_ptr<CameraFrame> first = qortest::CameraRecordAt(5000);
        ICameraFrame::TCameraConfiguration c = first->GetCameraConfiguration();
        c.horizontalFieldOfView = 60.5;
        // NaN marks the edge of the rule. A value counts as missing when it equals 0, and NaN does
        // not, so the 40 of the second frame must not replace it.
        c.verticalFieldOfView = std::numeric_limits<double>::quiet_NaN();
        // 0 means not yet known, so the width is open for the next frame to fill.
        c.frameWidth = 0;
        c.frameHeight = 480;
        c.minimumISO = 100;
        first->SetCameraConfiguration(c);
        Push(writer, first);
        // The second frame differs in every value set on the first. Whatever changes below was
        // still missing, and that is the width alone.
        c.horizontalFieldOfView = 70;
        c.verticalFieldOfView = 40;
        c.frameWidth = 640;
        c.frameHeight = 720;
        c.minimumISO = 200;
        pz::shared_ptr<CameraFrame> second = qortest::CameraRecordAt(40000);
        second->SetCameraConfiguration(c);
        Push(writer, second);
        const TCameraInformation camera = writer.GetMetadata().m_cameraInformation;
        // The time of the first frame, which the second at 40000 does not move.
        EXPECT_EQ(camera.m_firstRecordedTimestamp, 5000);
        EXPECT_EQ(camera.m_horizontalFov, 60.5f);
        EXPECT_TRUE(std::isnan(camera.m_verticalFov)); // NaN is not 0: kept
        EXPECT_EQ(camera.m_frameWidth, 640);           // still 0 after the first
        EXPECT_EQ(camera.m_frameHeight, 480);
        EXPECT_EQ(camera.m_minIso, 100);
        writer.FlushAll();
        const qortest::ReadBackParts parts = qortest::ReadRecording(RecordsFolder::Narrow(writer.GetFinalLogPath()));
        ASSERT_TRUE(parts.m_ok);
        ASSERT_EQ(parts.m_data.size(), 2u);
        pz::shared_ptr<ICameraFrame> stored = parts.m_data[0]->CastPtr<ICameraFrame>();
        ASSERT_TRUE(stored);
        // With m_keepCameraImages off the frame record itself stays and just its image is gone.
        EXPECT_EQ(static_cast<bool>(stored->GetImage()), keep);
        // The clock was not moved, so the time the frame was recorded is still m_now.
        EXPECT_EQ(stored->GetRecordedTimestamp(), writer.m_now);
    }
}

TEST_F(BinaryLogWriterTest, FlushAllListsUserDataWrittenBeforeTheFinalBatchAndJoinsTheParts)
{
    ClockedLogWriter writer;
    // The same type is listed twice on purpose, to see that neither entry is dropped.
    ASSERT_TRUE(writer.Init(Config({{1, u"Position"}, {1, u"Second listing"}})));
    Push(writer, qortest::PositionRecordAt(1000), 1001);
    Push(writer, qortest::UserDataRecordAt(2000, 7, "user bytes"), 1001);
    // This push runs a batch with the limit 40000 - 2000 = 38000, which writes 1000 and 2000. The
    // user data is thus on disk before FlushAll, and that is what brings DT_UserData into the list
    // of types.
    Push(writer, qortest::PositionRecordAt(40000), 1001);
    Push(writer, qortest::PositionRecordAt(40001));
    writer.AddUserMetadata(pz::StringA("driver"), "ann", 3);
    const std::string meta = Read(writer.GetMetaPath());
    // Taken before FlushAll, while 40000 and 40001 are still held back. It is therefore the
    // beginning of the final sensors part, not the whole of it.
    const std::string sensors = Read(writer.GetSensorsPath());
    writer.FlushAll();
    EXPECT_FALSE(Exists(writer.GetMetaPath()));
    EXPECT_FALSE(Exists(writer.GetSensorsPath()));
    const std::string file = Read(writer.GetFinalLogPath());
    // L and the entries, the sensors part, eight zero bytes.
    ASSERT_GT(file.size(), 16u);
    uint64 length = 0;
    std::memcpy(&length, file.data(), 8);
    // The last eight bytes give the place where the metadata part begins, 0 in a file without
    // video.
    EXPECT_EQ(file.substr(file.size() - 8), std::string(8, '\0'));
    // The records follow the length field and the entries, so they begin at 8 + length.
    EXPECT_EQ(file.substr(8 + length, sensors.size()), sensors);

    const qortest::ReadBackParts parts = qortest::ReadRecording(RecordsFolder::Narrow(writer.GetFinalLogPath()));
    ASSERT_TRUE(parts.m_ok);
    EXPECT_EQ(parts.m_records, (std::vector<std::pair<int, long>>{{1, 1000}, {18, 2000}, {1, 40000}, {1, 40001}}));
    const pz::vector<EDataType> stored = parts.m_metadata.GetAvailableDataTypes();
    const std::vector<EDataType> types(stored.begin(), stored.end());
    // The type of the user data is added after the listed ones, and the double entry stays.
    EXPECT_EQ(types, (std::vector<EDataType>{DT_Position, DT_Position, DT_UserData}));
    const pz::Variant::TList* descriptions = parts.m_metadata.m_metadataMap.find(pz::StringA("DATA_TYPES_DESCRIPTIONS"))->second.GetList();
    ASSERT_TRUE(descriptions);
    ASSERT_EQ(descriptions->size(), 3u);
    // Descriptions are found by type, so the second entry of type 1 gets the first text,
    // "Position", and not "Second listing".
    EXPECT_STREQ((*descriptions)[1].get<pz::StringA>().GetString(), "Position");
    // The configuration gave no text for user data, so the writer supplies one.
    EXPECT_STREQ((*descriptions)[2].get<pz::StringA>().GetString(), "UserData");
    ASSERT_EQ(parts.m_metadata.m_userDataOffsets.size(), 1u);
    BinaryLogReader reader;
    ASSERT_TRUE(reader.Init(writer.GetFinalLogPath(), true));
    EXPECT_TRUE(reader.GetUserData(parts.m_metadata.m_userDataOffsets[0]));
    EXPECT_EQ(parts.m_metadata.m_userMetadata.size(), 1u);
}

TEST_F(BinaryLogWriterTest, AVideoRecordingAppendsToTheVideoAndMovesIt)
{
    ClockedLogWriter writer;
    ASSERT_TRUE(writer.Init(Config({{1, u"Position"}}, true)));
    // The test plays the part of the video recorder: the file has to be there before FlushAll for
    // the records to be appended to it.
    WriteFileBytes(RecordsFolder::Narrow(writer.GetVideoLogPath()), "video!");
    Push(writer, qortest::PositionRecordAt(1000));
    Push(writer, qortest::PositionRecordAt(40000));
    writer.FlushAll();
    EXPECT_FALSE(Exists(writer.GetVideoLogPath()));
    const std::string file = Read(writer.GetFinalLogPath());
    EXPECT_EQ(file.substr(0, 6), "video!");
    // The trailer holds the size of the video before anything was appended, 6 bytes for "video!".
    // The reader uses it to find the metadata part.
    EXPECT_EQ(file.substr(file.size() - 8), LittleU64(6));
    EXPECT_EQ(qortest::ReadRecording(RecordsFolder::Narrow(writer.GetFinalLogPath())).m_records.size(), 2u);
}

TEST_F(BinaryLogWriterTest, SaveConditionsKeepOrDeleteWithTheirWarning)
{
    const struct {
        const char* name;
        std::vector<std::pair<int, const char16_t*>> types;
        // The duration in ms: the two records are at 1000 and 1000 + end.
        long end;
        bool position;
        bool frameSize;
        const char* warning; // null: kept
    } cases[] = {
        {"kept at 29.95 s", {{1, u"Position"}}, 29950, true, false, nullptr},
        {"short at 29.89 s", {{1, u"Position"}}, 29890, true, false, "Log too short!"},
        {"position listed, none came", {{1, u"Position"}}, 40000, false, false, "No start or end positions!"},
        {"camera listed, no frame size", {{2, u"DeviceAcceleration"}, {12, u"CameraFrame"}}, 40000, false, false,
         "No camera information!"},
        {"camera listed with frame size", {{12, u"CameraFrame"}}, 40000, false, true, nullptr},
        {"other kinds pass", {{2, u"DeviceAcceleration"}, {3, u"DeviceRotationRate"}}, 40000, false, false, nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClockedLogWriter writer;
        BinaryInitConfiguration config = PositionConfig();
        config.m_dataTypes.clear();
        for (const auto& type : c.types)
            config.m_dataTypes.push_back(pz::pair<EDataType, pz::StringW>(static_cast<EDataType>(type.first), pz::StringW(type.second)));
        // The writers share the folder and the same clock, so every case needs a name of its own.
        config.m_logName = pz::StringW(pz::StringA::FormatString("case%d", n++));
        ASSERT_TRUE(writer.Init(config));
        // Two records are enough, since the duration comes from the first and the last.
        for (long t : {long(1000), 1000 + c.end}) {
            if (c.position)
                Push(writer, qortest::PositionRecordAt(t));
            else
                Push(writer, qortest::UserDataRecordAt(t, 1, "x"));
        }
        if (c.frameSize) {
            // Supplies the frame size without any frame being recorded. The size alone satisfies
            // the condition on the camera.
            ICameraFrame::TCameraConfiguration size;
            size.frameWidth = 4;
            size.frameHeight = 2;
            writer.UpdateMissingCameraInfo(size, 100);
        }
        // Capturing starts just before FlushAll, so lines logged by Init or WriteData don't count.
        qortest::ScopedCaptureLog log;
        writer.FlushAll();
        const std::vector<qortest::LogLine> lines = log.Matching("<EventSource><");
        // The final file exists exactly when no warning is expected. The two parts are gone in
        // either case.
        EXPECT_EQ(Exists(writer.GetFinalLogPath()), c.warning == nullptr);
        EXPECT_FALSE(Exists(writer.GetMetaPath()));
        EXPECT_FALSE(Exists(writer.GetSensorsPath()));
        if (!c.warning) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, 3);
        const std::string message = qortest::LoggedMessage(lines[0]);
        EXPECT_EQ(message.substr(0, 14), "<EventSource><");
        // The substr(1) leaves a single space, so the message must end in a space and the warning.
        // For "Log too short!" that is the last 14 + 1 characters.
        EXPECT_EQ(message.substr(message.size() - std::strlen(c.warning) - 1), std::string("> ") .substr(1) + c.warning);
        EXPECT_NE(message.find("MeetsSaveConditions> "), std::string::npos);
    }
}

TEST_F(BinaryLogWriterTest, CombineFilesLeavesEverythingAsItWasWithoutASensorsPart)
{
    // No writer runs here, so the folder has to be made by hand.
    fs::create_directories(m_folder.Path());
    const std::string meta = m_folder.Path() + "/n.meta";
    const std::string sensors = m_folder.Path() + "/n.sensors";
    const std::string video = m_folder.Path() + "/n.mp4";
    const std::string missing = m_folder.Path() + "/n.xq";
    WriteFileBytes(meta, LittleU64(3) + "abc");
    WriteFileBytes(video, "video");
    // Once with a target that exists and once with one that does not: neither may be changed or
    // created when the sensors part can't be opened.
    EXPECT_FALSE(BinaryLogWriter::CombineFiles(RecordsFolder::Wide(video), RecordsFolder::Wide(meta), RecordsFolder::Wide(sensors)));
    EXPECT_FALSE(BinaryLogWriter::CombineFiles(RecordsFolder::Wide(missing), RecordsFolder::Wide(meta), RecordsFolder::Wide(sensors)));
    EXPECT_EQ(ReadFileBytes(video), "video");
    EXPECT_EQ(ReadFileBytes(meta), LittleU64(3) + "abc");
    EXPECT_FALSE(fs::exists(missing));

    WriteFileBytes(sensors, "records");
    EXPECT_TRUE(BinaryLogWriter::CombineFiles(RecordsFolder::Wide(video), RecordsFolder::Wide(meta), RecordsFolder::Wide(sensors)));
    // The order is target, metadata part, sensors part, then the former size of the target, 5 for
    // "video", as the trailer.
    EXPECT_EQ(ReadFileBytes(video), "video" + LittleU64(3) + "abc" + "records" + LittleU64(5));
    // The parts are removed only after a join that succeeded, as the failed calls above left the
    // metadata part in place.
    EXPECT_FALSE(fs::exists(meta));
    EXPECT_FALSE(fs::exists(sensors));
}

TEST_F(BinaryLogWriterTest, CombineFilesOnAFullDiskCutsTheTargetBackAndKeepsTheParts)
{
    fs::create_directories(m_folder.Path());
    const std::string meta = m_folder.Path() + "/n.meta";
    const std::string sensors = m_folder.Path() + "/n.sensors";
    const std::string records(200000, 'r');
    const std::string video(1000, 'v');
    WriteFileBytes(meta, LittleU64(3) + "abc");
    WriteFileBytes(sensors, records);
    const struct {
        const char* name;
        bool existing; // an existing video, else a new final file
        // The largest size a file may reach, which stands in for the full disk. The metadata part
        // has 8 + 3 = 11 bytes, so 1000 + 11 + 200000 + 4 stops the write halfway through the
        // trailer, and 5 stops it inside the length field.
        rlim_t limit;
    } cases[] = {
        {"video, full at the trailer", true, 1000 + 11 + 200000 + 4},
        {"video, full in the sensors part", true, 100000},
        {"new file, full at the trailer", false, 11 + 200000 + 4},
        {"new file, full in the metadata part", false, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = m_folder.Path() + (c.existing ? "/n.mp4" : "/n.xq");
        if (c.existing) {
            // Written before the limit is set, and afresh for each case, so a bad cut in one case
            // does not spoil the next.
            WriteFileBytes(target, video);
        }
        // Declared outside the block, because the limit must be lifted again before the files are
        // checked.
        bool combined = true;
        {
            qortest::ScopedFileSizeLimit full(c.limit);
            ASSERT_TRUE(full.IsSet());
            combined = BinaryLogWriter::CombineFiles(RecordsFolder::Wide(target), RecordsFolder::Wide(meta), RecordsFolder::Wide(sensors));
        }
        EXPECT_FALSE(combined);
        if (c.existing) {
            // The existing video goes back to its 1000 bytes, whatever was already appended.
            EXPECT_TRUE(ReadFileBytes(target) == video);
        } else {
            // A target that CombineFiles created itself is deleted and not left empty.
            EXPECT_FALSE(fs::exists(target));
        }
        // The parts hold the only full copy of the records after a failed join. The next case also
        // uses them again.
        EXPECT_TRUE(ReadFileBytes(meta) == LittleU64(3) + "abc");
        EXPECT_TRUE(ReadFileBytes(sensors) == records);
    }
}

// Starts each test with a finished recording of two positions. They are 39000 ms apart, since
// FlushAll would delete a shorter recording and leave m_bytes empty.
class FinishedRecordingTest : public BinaryLogWriterTest {
protected:
    void SetUp() override
    {
        BinaryLogWriterTest::SetUp();
        ClockedLogWriter writer;
        ASSERT_TRUE(writer.Init(PositionConfig()));
        Push(writer, qortest::PositionRecordAt(1000));
        Push(writer, qortest::PositionRecordAt(40000));
        writer.FlushAll();
        m_file = RecordsFolder::Narrow(writer.GetFinalLogPath());
        m_bytes = ReadFileBytes(m_file);
        ASSERT_FALSE(m_bytes.empty());
    }
    std::string Now() const { return ReadFileBytes(m_file); }
    // Made on each call: the fixture outlives the platform's heap.
    pz::StringW Path() const { return RecordsFolder::Wide(m_file); }

    // Kept as a std::string for the reason given at Path().
    std::string m_file;
    // The file as FlushAll left it: the measure for unchanged content, and the base from which
    // damaged copies are made.
    std::string m_bytes;
};

TEST_F(FinishedRecordingTest, UpdateMetadataRewritesInPlaceOnlyWithTheStoredLength)
{
    ClockedLogWriter writer;
    TMetadata metadata = qortest::ReadRecording(m_file).m_metadata;
    metadata.m_protected = true;
    // Even an empty value lengthens the metadata, by its own entry and by its name in
    // USER_METADATA_KEYS. The records behind would have to move, so the update is refused.
    metadata.m_userMetadata[pz::StringA("k")] = pz::BinMem();
    {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(writer.UpdateMetadata(metadata, Path()));
        const std::vector<qortest::LogLine> lines = log.Matching("Attempting");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, 5);
        const std::string message = qortest::LoggedMessage(lines[0]);
        EXPECT_EQ(message.substr(0, 14), "<EventSource><");
        EXPECT_NE(message.find("> Attempting to update metadata part of the log with one bigger or smaller. Not supported currupts the log."),
                  std::string::npos);
    }
    EXPECT_TRUE(Now() == m_bytes);

    // Without the extra entry the length matches the stored one again. The protected flag takes
    // the same room whether it is true or false.
    metadata.m_userMetadata.clear();
    ASSERT_TRUE(writer.UpdateMetadata(metadata, Path()));
    EXPECT_EQ(Now().size(), m_bytes.size());
    const qortest::ReadBackParts parts = qortest::ReadRecording(m_file);
    ASSERT_TRUE(parts.m_ok);
    EXPECT_TRUE(parts.m_metadata.IsProtected());
    EXPECT_EQ(parts.m_records.size(), 2u);
    // A file that can't be opened gives false.
    EXPECT_FALSE(writer.UpdateMetadata(metadata, pz::StringW(u"/nonexistent/x.xq")));
}

TEST_F(FinishedRecordingTest, UpdateMetadataRefusesAPartThatReachesTheTrailer)
{
    ClockedLogWriter writer;
    TMetadata metadata = qortest::ReadRecording(m_file).m_metadata;
    // The stored length of the entries, without its own 8 bytes.
    uint64 length = 0;
    std::memcpy(&length, m_bytes.data(), 8);
    // The trailer points so far on that the stored length would run over it, or past the end.
    for (uint64 trailer : {uint64(m_bytes.size() - 8 - 8 - length + 1), uint64(m_bytes.size() - 16)}) {
        SCOPED_TRACE(trailer);
        std::string damaged = m_bytes;
        // The right length is written where the trailer will point, so a mere comparison of
        // lengths would accept the update. In the first case the part begins at size - 15 - length
        // and ends at size - 7, one byte into the trailer. In the second the length field lies
        // directly before the trailer.
        damaged.replace(trailer, 8, LittleU64(length));
        damaged.replace(damaged.size() - 8, 8, LittleU64(trailer));
        WriteFileBytes(m_file, damaged);
        EXPECT_FALSE(writer.UpdateMetadata(metadata, Path()));
        // A refused update must not have written anything, not even in part.
        EXPECT_TRUE(Now() == damaged);
    }
}

TEST_F(FinishedRecordingTest, UpdateValueForKeyRefusesAPartThatReachesTheTrailer)
{
    // The stored length runs one byte into the trailer: the entry is found, but the part is damaged.
    std::string damaged = m_bytes;
    // The entries begin at byte 8, so with a length of size - 15 they end at size - 7, while the
    // trailer begins at size - 8.
    damaged.replace(0, 8, LittleU64(damaged.size() - 16 + 1));
    WriteFileBytes(m_file, damaged);
    // Shows that the key is still found. The refusal below then comes from the length of the part
    // and not from a missing entry.
    ASSERT_NE(BinaryLogReaderUtils::GetOffsetOfKey(pz::StringA("PROTECTED"), Path()).first, -1);
    EXPECT_FALSE(BinaryLogWriter::UpdateValueForKey(pz::StringA("PROTECTED"), pz::Variant(true), Path()));
    EXPECT_TRUE(Now() == damaged);
}

TEST_F(FinishedRecordingTest, UpdateValueForKeyReplacesOnlyAnEntryOfTheSameLength)
{
    // The cases work on the same file one after the other, so each starts from what the
    // replacements before it left. What counts is the encoded length: a value of another type is
    // taken if it needs as many bytes.
    const struct {
        const char* key;
        pz::Variant value;
        bool replaced;
    } cases[] = {
        {"PROTECTED", pz::Variant(true), true},
        {"FIRST_RECORDED_TIMESTAMP_MILLIS", pz::Variant(-1), true},             // 0 and -1: one byte each
        {"FIRST_RECORDED_TIMESTAMP_MILLIS", pz::Variant(1680700989042), false}, // six bytes
        {"STORAGE", pz::Variant(-1), true},
        {"PROTECTED", pz::Variant(1), true}, // an integer of one byte for a bool: same length
        {"DEVICE_MODEL", pz::Variant("x"), false},
        {"NOT_A_KEY", pz::Variant(true), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Read again in each round, since earlier cases may have changed the file and m_bytes no
        // longer fits.
        const std::string before = Now();
        EXPECT_EQ(BinaryLogWriter::UpdateValueForKey(pz::StringA(c.key), c.value, Path()), c.replaced);
        if (!c.replaced) {
            EXPECT_TRUE(Now() == before);
        }
        EXPECT_EQ(Now().size(), m_bytes.size());
    }
    // After all replacements the file must still decode from end to end.
    EXPECT_TRUE(qortest::ReadRecording(m_file).m_ok);
}

TEST_F(BinaryLogWriterTest, ABatchTheDiskRefusesKeepsItsRecordsCachedAndThePartsWhole)
{
    ClockedLogWriter writer;
    ASSERT_TRUE(writer.Init(PositionConfig()));
    // The clock stands, so the five records stay in the cache.
    for (long t = 1000; t <= 5000; t += 1000)
        Push(writer, qortest::PositionRecordAt(t));
    writer.m_now += 1001;
    Push(writer, qortest::PositionRecordAt(6000));
    const qortest::ReadBackParts first = qortest::ReadParts(writer);
    // With 6000 the newest, the limit is 4000. The record at 4000 is exactly 2000 ms back and is
    // held.
    ASSERT_EQ(Times(first), (std::vector<long>{1000, 2000, 3000}));
    const std::string sensors = Read(writer.GetSensorsPath());
    // These are cached without a batch, which gives the next one far more to write than the limit
    // below lets through.
    for (long t = 7000; t <= 40000; t += 1000)
        Push(writer, qortest::PositionRecordAt(t));
    {
        // Room for about one more record.
        qortest::ScopedCaptureLog log;
        {
            // The part holds three records, so a third of it is about one record. The 10 bytes on
            // top make the write fail inside a record and not between two.
            qortest::ScopedFileSizeLimit full(sensors.size() + sensors.size() / 3 + 10);
            ASSERT_TRUE(full.IsSet());
            writer.m_now += 1001;
            Push(writer, qortest::PositionRecordAt(41000));
        }
        // One failed batch gives one line, not one for each record that did not fit.
        EXPECT_EQ(log.Matching("Writing the sensors part failed").size(), 1u);
        const std::string now = Read(writer.GetSensorsPath());
        // Whole records only, the old ones first, and every one the metadata part names.
        EXPECT_TRUE(now.substr(0, sensors.size()) == sensors);
        const qortest::ReadBackParts parts = qortest::ReadParts(writer);
        ASSERT_TRUE(parts.m_ok);
        EXPECT_GE(parts.m_records.size(), 3u);
        // Whether the record that fitted is kept or cut off again is left open, so a range is
        // tested. The three old ones must be there.
        EXPECT_LE(parts.m_records.size(), 5u);
        std::size_t whole = 0;
        for (const auto& record : parts.m_data) {
            pz::BinMem body;
            record->Serialize(body);
            // One byte for the type and then the body. If the sum equals the size of the file, no
            // torn record is left at its end.
            whole += 1 + static_cast<std::size_t>(body.GetSize());
        }
        EXPECT_EQ(whole, now.size());
    }
    writer.m_now += 1001;
    // The limit is lifted by now, so this batch writes again what the failed one could not.
    Push(writer, qortest::PositionRecordAt(42000));
    writer.FlushAll();
    const qortest::ReadBackParts done = qortest::ReadRecording(RecordsFolder::Narrow(writer.GetFinalLogPath()));
    ASSERT_TRUE(done.m_ok);
    std::vector<long> expected;
    for (long t = 1000; t <= 42000; t += 1000)
        expected.push_back(t);
    // Every time once and in order: the failed batch lost no record and its repetition wrote none
    // twice.
    EXPECT_EQ(Times(done), expected);
}

} // namespace BinaryLogWriter_test
} // namespace
