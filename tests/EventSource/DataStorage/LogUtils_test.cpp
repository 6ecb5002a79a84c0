// The log utilities over temporary folders: listings, recovery of interrupted recordings, marks and
// time updates in place, extraction and statistics, the longitude/latitude text, and joining a
// video with a recording and splitting them again. Recordings come from the recording writer.
#include <EventSource/DataStorage/LogUtils.h>

#include <EventSource/DataStorage/BinaryLogReader.h>
#include <RecordingWriter/RecordingWriter.h>
#include <support/BinaryLogWriterFixture.h>
#include <support/RecordingRecords.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
namespace LogUtils_test {

using esm::datastorage::LogUtils;
using qortest::LittleU64;
using qortest::ReadFileBytes;
using qortest::WriteFileBytes;
using qortest::RecordsFolder;
namespace fs = std::filesystem;

// Builds small recordings in a temporary folder, runs the log utilities on them and compares files
// and return values with what is expected. Inputs come from Record, which has a text script turned
// into a recording, from SplitIntoParts, which cuts one into the two parts of an interrupted
// recording, or from Touch for plain bytes. W and Narrow convert paths on the way into and out of
// the utilities. Many tests compare the bytes on disk as well as the result, because several
// utilities edit files in place.
pz::StringW W(const std::string& path)
{
    return RecordsFolder::Wide(path);
}

// Keeps the order, so comparing the result with a vector literal also checks how the utility
// sorted.
std::vector<std::string> Narrow(const pz::vector<pz::StringW>& paths)
{
    std::vector<std::string> out;
    for (const pz::StringW& path : paths)
        out.push_back(RecordsFolder::Narrow(path));
    return out;
}

class LogUtilsTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        fs::create_directories(Folder());
    }

    const std::string& Folder() const { return m_folder.Path(); }
    std::string At(const std::string& name) const { return Folder() + "/" + name; }
    void Touch(const std::string& name, const std::string& bytes = "x") const { WriteFileBytes(At(name), bytes); }
    bool Has(const std::string& name) const { return fs::exists(At(name)); }

    // A finished recording without video, written by the recording writer into the folder.
    std::string Record(const std::string& name, const std::string& body, const std::string& types = "type 1 Position\n") const
    {
        // The script is put together line by line, so body may declare further types ahead of its
        // records.
        const recordingwriter::Result result =
            recordingwriter::WriteRecording("name " + name + "\nmin-duration 0\n" + types + body, Folder());
        // EXPECT is used because the ASSERT macros return without a value and do not compile in a
        // function that returns a string.
        EXPECT_TRUE(result.m_ok) << result.m_error;
        return result.m_path;
    }

    // The parts of an interrupted recording, cut from a finished one: base.meta and base.sensors.
    void SplitIntoParts(const std::string& recording, const std::string& base) const
    {
        const std::string bytes = ReadFileBytes(recording);
        // A recording needs at least its 8-byte length and its 8 closing bytes; anything shorter
        // would make the unsigned count for the sensors part wrap around to a huge number.
        ASSERT_GE(bytes.size(), 16u) << recording;
        uint64_t length = 0;
        std::memcpy(&length, bytes.data(), 8);
        WriteFileBytes(At(base + ".meta"), bytes.substr(0, 8 + length));
        // Skips the length field and metadata in front and the 8 closing bytes behind: 500 bytes
        // with length 60 give a metadata part of 68 bytes and a sensors part of 424.
        WriteFileBytes(At(base + ".sensors"), bytes.substr(8 + length, bytes.size() - 16 - length));
    }

    RecordsFolder m_folder;
};

// Positions from time 1000 to 11000 in steps of 1000, roughly ten records. The first time, 1000,
// matters to the merge test at the end.
const char* const kTrack = "track 1000 11000 1000 52.5 13.4 0.0005 0\n";

TEST_F(LogUtilsTest, GetLogsListsRecordingsNewestFirst)
{
    pz::vector<pz::StringW> logs;
    // An entry already in the list shows that a failed listing leaves the caller's vector alone.
    logs.push_back(W("/kept"));
    EXPECT_FALSE(LogUtils::GetLogs(W(At("missing")), logs));
    EXPECT_EQ(Narrow(logs), std::vector<std::string>{"/kept"});

    logs.clear();
    EXPECT_TRUE(LogUtils::GetLogs(W(Folder()), logs));
    EXPECT_TRUE(logs.empty());

    Touch("2024-01-02_10-00-00_000.xq");
    Touch("2024-01-03_09-00-00_000.mp4");
    Touch("clip.MP4");
    Touch("2024-01-01_00-00-00_000.meta");
    // This path is in the list but not on disk, and it still comes out sorted among the found
    // ones, so GetLogs orders the whole vector and not just what it adds. The order is by name,
    // descending: 'c' is greater than '2', which puts clip.MP4 ahead of the dated names.
    logs.push_back(W(At("2024-01-02_11-00-00_000.xq")));
    EXPECT_TRUE(LogUtils::GetLogs(W(Folder()), logs));
    EXPECT_EQ(Narrow(logs), (std::vector<std::string>{At("clip.MP4"), At("2024-01-03_09-00-00_000.mp4"), At("2024-01-02_11-00-00_000.xq"),
                                                      At("2024-01-02_10-00-00_000.xq")}));
}

// One listing stands for the three patterns: names that differ in case, type and kind.
TEST_F(LogUtilsTest, GetLogsListsWhatTheThreePatternsList)
{
    // Of these, a to f, k and the accented name are listed. Most of the others miss narrowly: a
    // suffix after the extension, no dot, a trailing space, or a leading dot that hides the file.
    for (const char* name : {"a.xq", "b.XQ", "c.Xq", "d.mp4", "e.MP4", "f.Mp4", "g.mp4.bak", "xq", "mp4", "h.xqx",
                             ".i.xq", "k.mP4", "l_xq", "\xC3\xA9.xq", "m.xq ", "n.mp", "o.meta", "q.x\xC5\xB3"})
        Touch(name);
    // A directory with a matching name and a link without a target are left out, while a link to a
    // real file counts; the total of ten below depends on this.
    fs::create_directories(At("folder.xq"));
    fs::create_symlink(At("a.xq"), At("link.xq"));
    fs::create_symlink(At("missing"), At("broken.mp4"));

    std::vector<std::string> expected{"/kept"};
    for (const char16_t* pattern : {u"*.xq", u"*.mp4", u"*.MP4"}) {
        pz::vector<pz::StringW> listed;
        ASSERT_TRUE(LogUtils::GetFiles(W(Folder()), pz::StringW(pattern), listed));
        for (const std::string& path : Narrow(listed)) {
            // Matching ignores case, as f.Mp4 and k.mP4 are expected too, so one video can come
            // back for both mp4 patterns. GetLogs lists it once, hence the search before adding.
            if (std::find(expected.begin(), expected.end(), path) == expected.end())
                expected.push_back(path);
        }
    }
    // "/kept" is sorted along with the rest, since its place depends on the path of the temporary
    // folder.
    std::sort(expected.begin(), expected.end(), std::greater<std::string>());
    // Fixing the count stops the test from passing when GetFiles and GetLogs leave out the same
    // file.
    ASSERT_EQ(expected.size(), 10u) << "a b c d e f k \xC3\xA9 link, and /kept";

    pz::vector<pz::StringW> logs;
    logs.push_back(W("/kept"));
    ASSERT_TRUE(LogUtils::GetLogs(W(Folder()), logs));
    EXPECT_EQ(Narrow(logs), expected);
}

TEST_F(LogUtilsTest, GetFilesPathsSortsEachKindAscending)
{
    // Created out of order and with incomplete pairs: b has no sensors part and c no metadata
    // part, yet both are listed, so GetFilesPaths does not match parts with each other. a.xq
    // belongs to none of the three lists.
    for (const char* name : {"b.mp4", "a.mp4", "b.meta", "a.meta", "c.sensors", "a.sensors", "a.xq"})
        Touch(name);
    pz::vector<pz::StringW> videos, metas, sensors;
    ASSERT_TRUE(LogUtils::GetFilesPaths(W(Folder()), videos, metas, sensors));
    EXPECT_EQ(Narrow(videos), (std::vector<std::string>{At("a.mp4"), At("b.mp4")}));
    EXPECT_EQ(Narrow(metas), (std::vector<std::string>{At("a.meta"), At("b.meta")}));
    EXPECT_EQ(Narrow(sensors), (std::vector<std::string>{At("a.sensors"), At("c.sensors")}));
    pz::vector<pz::StringW> none1, none2, none3;
    EXPECT_FALSE(LogUtils::GetFilesPaths(W(At("missing")), none1, none2, none3));
}

TEST_F(LogUtilsTest, RecoveryJoinsPartsAndDeletesOnlyWhatCannotBecomeARecording)
{
    const std::string source = Record("source", kTrack);
    const std::size_t records = qortest::ReadRecording(source).m_records.size();
    ASSERT_GT(records, 5u);
    const std::string video(1000, 'v');

    SplitIntoParts(source, "plain");                // no target: a new plain.xq
    SplitIntoParts(source, "both");                 // both.mp4 and both.xq: into the video
    Touch("both.mp4", video);
    Touch("both.xq", "old");
    SplitIntoParts(source, "lonely");               // its sensors part is missing
    fs::remove(At("lonely.sensors"));
    Touch("bad.meta", "garbage");                   // the reader refuses it
    Touch("bad.sensors", "s");
    Touch("orphan.sensors", "s");                   // no metadata part
    Touch("cut.meta.new", "half");                  // left by a replace that was cut short
    // With the finished recording gone, the records read back below can come from nowhere but the
    // parts.
    fs::remove(source);

    ASSERT_TRUE(LogUtils::HaveLogsToRecover(W(Folder())));
    pz::vector<pz::StringW> recovered;
    ASSERT_TRUE(LogUtils::RecoverLogs(W(Folder()), recovered));
    // "both" comes before "plain" although its parts were made later: the result follows the
    // names.
    EXPECT_EQ(Narrow(recovered), (std::vector<std::string>{At("both.mp4"), At("plain.xq")}));

    for (const char* gone : {"plain.meta", "plain.sensors", "both.meta", "both.sensors", "lonely.meta", "bad.meta", "bad.sensors",
                             "orphan.sensors", "cut.meta.new"}) {
        EXPECT_FALSE(Has(gone)) << gone;
    }
    // When a video and a recording of the same name both exist, the video is the target and the
    // recording keeps its old bytes.
    EXPECT_EQ(ReadFileBytes(At("both.xq")), "old");
    EXPECT_EQ(ReadFileBytes(At("both.mp4")).substr(0, 1000), video);
    for (const char* joined : {"plain.xq", "both.mp4"}) {
        EXPECT_EQ(qortest::ReadRecording(At(joined)).m_records.size(), records) << joined;
    }
    EXPECT_FALSE(LogUtils::HaveLogsToRecover(W(Folder())));
}

TEST_F(LogUtilsTest, RecoveryOfFoldersWithoutMetadataOrThatAreMissing)
{
    Touch("x.sensors");
    pz::vector<pz::StringW> recovered;
    // Without a metadata part there is nothing to join, which still counts as success, and the
    // stray sensors part is deleted.
    EXPECT_TRUE(LogUtils::RecoverLogs(W(Folder()), recovered));
    EXPECT_FALSE(Has("x.sensors"));
    EXPECT_TRUE(recovered.empty());
    EXPECT_FALSE(LogUtils::RecoverLogs(W(At("missing")), recovered));
    EXPECT_FALSE(fs::exists(At("missing")));
    EXPECT_FALSE(LogUtils::HaveLogsToRecover(W(At("missing"))));
    // Accepted at the metadata part alone, without its parts.
    SplitIntoParts(Record("r", kTrack), "only");
    // A yes from HaveLogsToRecover is no promise of a recording: as lonely.meta shows in the test
    // above, RecoverLogs deletes a metadata part that has no sensors part.
    fs::remove(At("only.sensors"));
    EXPECT_TRUE(LogUtils::HaveLogsToRecover(W(Folder())));
}

TEST_F(LogUtilsTest, PartsWhoseJoiningFailedStayForTheNextRecovery)
{
    const std::string source = Record("source", kTrack);
    SplitIntoParts(source, "x");
    // A target that cannot be written: the joining fails as on a full disk.
    fs::create_directories(At("x.mp4"));
    pz::vector<pz::StringW> recovered;
    ASSERT_TRUE(LogUtils::RecoverLogs(W(Folder()), recovered));
    // A failed join does not make the whole call fail; it shows in the path missing from the list
    // and in the parts still being there.
    EXPECT_TRUE(recovered.empty());
    EXPECT_TRUE(Has("x.meta"));
    EXPECT_TRUE(Has("x.sensors"));
    EXPECT_TRUE(fs::is_directory(At("x.mp4")));

    // fs::remove takes a directory only when it is empty, so this also shows that nothing was left
    // inside x.mp4. Without a video of that name the target becomes x.xq.
    fs::remove(At("x.mp4"));
    ASSERT_TRUE(LogUtils::RecoverLogs(W(Folder()), recovered));
    EXPECT_EQ(Narrow(recovered), std::vector<std::string>{At("x.xq")});
    EXPECT_EQ(qortest::ReadRecording(At("x.xq")).m_records.size(), qortest::ReadRecording(source).m_records.size());
}

// A writer recording in a child process while this process recovers its folder of parts.
TEST_F(LogUtilsTest, RecoveryLeavesThePartsOfALiveWriterAlone)
{
    // ready carries one byte from the child once its first records are written; finish holds the
    // child back until the parent has tried its recovery. This order keeps the writer open during
    // RecoverLogs.
    int ready[2];
    int finish[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(finish), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Each side closes the ends it does not use. If the child kept finish[1], its read on
    // finish[0] could not see end of file, and it would wait forever when the parent goes away
    // without writing.
    if (child == 0) {
        ::close(ready[0]);
        ::close(finish[1]);
        qortest::ClockedLogWriter writer;
        esm::datastorage::BinaryInitConfiguration config;
        config.SetMandatoryParameters(W(Folder()), {{esm::datatypes::DT_Position, pz::StringW(u"Position")}}, false);
        config.m_minDurationMs = 0;
        config.m_logName = pz::StringW(u"live");
        bool ok = writer.Init(config);
        // Sends 40 records 500 ms apart on the writer's own clock, so the test does not have to
        // wait for real time to pass.
        for (long t = 0; ok && t < 40; ++t) {
            writer.WriteData(qortest::PositionRecordAt(writer.m_now, 52.5 + t * 0.001, 13.4));
            writer.m_now += 500;
        }
        // Pushes the cached records out, so that the parts on disk hold data by the time the
        // parent is told to look.
        writer.WriteCachedData(writer.m_now, 0);
        char byte = ok ? 'y' : 'n';
        // Reports first, then blocks. A closed pipe makes read return 0, which turns ok false and
        // skips the remaining records; the last operand keeps a failed Init from being forgotten.
        ok = ::write(ready[1], &byte, 1) == 1 && ::read(finish[0], &byte, 1) == 1 && ok;
        // Writing on after the recovery attempt shows that the parts are still usable by the
        // writer that owns them.
        for (long t = 40; ok && t < 60; ++t) {
            writer.WriteData(qortest::PositionRecordAt(writer.m_now, 52.5 + t * 0.001, 13.4));
            writer.m_now += 500;
        }
        writer.FlushAll();
        ::_exit(ok ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(finish[0]);
    // Starts as 0 so that a child that died early, for which read returns 0 on the closed pipe, is
    // not taken for a yes. From here to the waitpid the checks are EXPECT, because leaving early
    // would skip releasing and reaping the child.
    char byte = 0;
    EXPECT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'y');
    // The writer keeps its parts in this subfolder while recording; the finished live.xq appears
    // one level up.
    const std::string temp = Folder() + "/temp";
    EXPECT_TRUE(fs::exists(temp + "/live.meta"));
    pz::vector<pz::StringW> recovered;
    EXPECT_TRUE(LogUtils::RecoverLogs(W(temp), recovered));
    EXPECT_TRUE(recovered.empty());
    EXPECT_TRUE(fs::exists(temp + "/live.meta"));
    EXPECT_TRUE(fs::exists(temp + "/live.sensors"));
    EXPECT_FALSE(fs::exists(temp + "/live.xq"));
    // Closing the pipe lets the child finish even when something above failed.
    EXPECT_EQ(::write(finish[1], "g", 1), 1);
    ::close(finish[1]);
    ::close(ready[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS means something only for a child that exited by itself, so WIFEXITED is tested
    // first.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const qortest::ReadBackParts final = qortest::ReadRecording(At("live.xq"));
    ASSERT_TRUE(final.m_ok);
    // 40 records from before the recovery attempt and 20 from after it.
    EXPECT_EQ(final.m_records.size(), 60u);
}

TEST_F(LogUtilsTest, MissingOrUnreadableFilesHaveNoMetadata)
{
    // Read as a metadata length, the first eight of these bytes give a number far beyond the 64
    // bytes in the file.
    Touch("bad.xq", std::string(64, '\x01'));
    fs::create_directory(At("folder.xq"));
    for (const std::string& path : {At("missing.xq"), At("bad.xq"), At("folder.xq")}) {
        EXPECT_FALSE(LogUtils::GetLogMetadata(W(path))) << path;
        EXPECT_FALSE(LogUtils::IsValidLog(W(path)));
        EXPECT_FALSE(LogUtils::IsUploaded(W(path)));
        EXPECT_FALSE(LogUtils::IsProtected(W(path)));
        EXPECT_FALSE(LogUtils::MarkProtected(W(path)));
    }
    // Catches a mark that creates the file it was asked to change.
    EXPECT_FALSE(fs::exists(At("missing.xq")));
}

TEST_F(LogUtilsTest, MarksAreSetInPlaceAndSettingThemAgainChangesNothing)
{
    const std::string path = Record("r", kTrack);
    const std::string before = ReadFileBytes(path);
    ASSERT_TRUE(LogUtils::IsValidLog(W(path)));
    EXPECT_FALSE(LogUtils::IsProtected(W(path)));
    EXPECT_FALSE(LogUtils::IsUploaded(W(path)));

    ASSERT_TRUE(LogUtils::MarkProtected(W(path)));
    const std::string protectedOnce = ReadFileBytes(path);
    // The same size with different bytes means that the mark overwrites space the file already has
    // instead of adding to it.
    EXPECT_EQ(protectedOnce.size(), before.size());
    EXPECT_NE(protectedOnce, before);
    EXPECT_TRUE(LogUtils::IsProtected(W(path)));
    EXPECT_FALSE(LogUtils::IsUploaded(W(path)));
    ASSERT_TRUE(LogUtils::MarkProtected(W(path)));
    EXPECT_EQ(ReadFileBytes(path), protectedOnce);

    ASSERT_TRUE(LogUtils::MarkUploaded(W(path)));
    const std::string uploadedOnce = ReadFileBytes(path);
    ASSERT_TRUE(LogUtils::MarkUploaded(W(path)));
    EXPECT_EQ(ReadFileBytes(path), uploadedOnce);
    EXPECT_TRUE(LogUtils::IsUploaded(W(path)));
    // The two marks are independent: setting the uploaded one leaves the protected one set.
    EXPECT_TRUE(LogUtils::IsProtected(W(path)));
    EXPECT_EQ(qortest::ReadRecording(path).m_records, qortest::ReadRecording(At("r.xq")).m_records);
}

TEST_F(LogUtilsTest, VideoStartTimeIsRewrittenOnlyAtTheSameEncodedLength)
{
    // The camera frame sets the first recorded time to 1500 (two varint bytes).
    const std::string path = Record("r", std::string(kTrack) + "type 12 CameraFrame\ncamera 1500 640 480\n");
    const std::string before = ReadFileBytes(path);
    ASSERT_EQ(qortest::ReadRecording(path).m_metadata.m_cameraInformation.m_firstRecordedTimestamp, 1500);

    // 1500 takes two varint bytes, but 1700000000000 needs 41 bits and so six bytes at 7 bits
    // each. A longer value would shift the data behind it, so the call refuses and leaves the file
    // as it was.
    EXPECT_FALSE(LogUtils::SetVideoStartTimestamp(W(path), 1700000000000));
    EXPECT_EQ(ReadFileBytes(path), before);

    // 1600 is 12 * 128 + 64 and 1500 is 11 * 128 + 92, so both varint bytes change while the
    // length stays at two.
    ASSERT_TRUE(LogUtils::SetVideoStartTimestamp(W(path), 1600));
    const std::string after = ReadFileBytes(path);
    ASSERT_EQ(after.size(), before.size());
    // first and last close in on the changed bytes from both ends, with last one past the final
    // difference. The condition last > first stops the second loop from running past the start of
    // the change.
    std::size_t first = 0;
    while (first < after.size() && after[first] == before[first])
        ++first;
    std::size_t last = after.size();
    while (last > first && after[last - 1] == before[last - 1])
        --last;
    // The whole changed span has to lie within this key's entry, which shows that no neighbouring
    // field was touched.
    const pz::pair<int64, int64> entry = esm::datastorage::BinaryLogReaderUtils::GetOffsetOfKey("FIRST_RECORDED_TIMESTAMP_MILLIS", W(path));
    EXPECT_GE(static_cast<int64>(first), entry.first);
    EXPECT_LE(static_cast<int64>(last), entry.second);
    EXPECT_EQ(qortest::ReadRecording(path).m_metadata.m_cameraInformation.m_firstRecordedTimestamp, 1600);
}

TEST_F(LogUtilsTest, ExtractionGroupsRecordsByKindInStoredOrder)
{
    const std::string path = Record("r", "type 2 DeviceAcceleration\nposition 1000 52.5 13.4\nacceleration 1010 0 0 1\n"
                                         "position 1010 52.5 13.4\nacceleration 1030 0 0 1\nposition 1030 52.5 13.4\n");
    // An empty type list selects all kinds; the call further down passes one type and gets only
    // that group.
    const LogUtils::TRecordsByKind all = LogUtils::ExtractAllDataForTypes(W(path), {});
    ASSERT_EQ(all.size(), 2u);
    std::vector<long> positions;
    for (const auto& record : all.find(esm::datatypes::DT_Position)->second)
        positions.push_back(record->GetAcquisitionTimestamp());
    EXPECT_EQ(positions, (std::vector<long>{1000, 1010, 1030}));
    EXPECT_EQ(all.find(esm::datatypes::EDataType(2))->second.size(), 2u);

    const LogUtils::TRecordsByKind filtered = LogUtils::ExtractAllDataForTypes(W(path), {esm::datatypes::EDataType(2)});
    ASSERT_EQ(filtered.size(), 1u);
    EXPECT_EQ(filtered.begin()->first, esm::datatypes::EDataType(2));
    Touch("bad.xq", "junk");
    EXPECT_TRUE(LogUtils::ExtractAllDataForTypes(W(At("bad.xq")), {}).empty());
    EXPECT_TRUE(LogUtils::ExtractAllDataForTypes(W(At("missing.xq")), {}).empty());
}

// Positions stored in the given order: each is written out before the next is handed over, so
// that a time earlier than the one before stays behind it.
std::string PositionsInStoredOrder(const RecordsFolder& folder, const std::string& name, const std::vector<long>& times)
{
    qortest::ClockedLogWriter writer;
    esm::datastorage::BinaryInitConfiguration config;
    config.SetMandatoryParameters(folder.Wide(), {{esm::datatypes::DT_Position, pz::StringW(u"Position")}}, false);
    config.m_minDurationMs = 0;
    config.m_logName = W(name);
    // An empty path signals the failure, since ASSERT cannot be used in a function that returns a
    // string.
    if (!writer.Init(config))
        return std::string();
    for (long t : times) {
        writer.WriteData(qortest::PositionRecordAt(t));
        writer.WriteCachedData(writer.m_now += 100000, 0);
    }
    writer.FlushAll();
    return RecordsFolder::Narrow(writer.GetFinalLogPath());
}

TEST_F(LogUtilsTest, IntervalStatisticsPerKind)
{
    // An interval is a time minus the one stored before it. 10 and 20 give the mean 15. A lone -20
    // is both mean and minimum, but the maximum stays at 0. A single record has no interval, which
    // leaves the minimum at the largest 32-bit value. In the third case the low 32 bits go from
    // -296 to 1000, again 1296 apart.
    const struct {
        std::vector<long> times;
        int32 mean, min, max;
    } cases[] = {
        {{1000, 1010, 1030}, 15, 10, 20},
        {{1030, 1010}, -20, -20, 0},
        // Across 2^32 ms: on the low 32 bits the interval is still 1296.
        {{4294967000L, 4294968296L}, 1296, 1296, 1296},
        {{1000}, 0, 2147483647, 0},
    };
    // n is raised while the file name is built, so a failure message for the first case prints 1.
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = PositionsInStoredOrder(m_folder, "f" + std::to_string(n++), c.times);
        std::vector<long> stored;
        for (const auto& record : qortest::ReadRecording(path).m_records)
            stored.push_back(record.second);
        // Confirms the stored order first: had the writer sorted 1030 and 1010, the expected -20
        // would turn into 20.
        ASSERT_EQ(stored, c.times);
        const pz::vector<LogUtils::TDataFrequency> stats = LogUtils::ExtractDataFrequencyForTypes(W(path));
        ASSERT_EQ(stats.size(), 1u) << n;
        EXPECT_STREQ(stats[0].m_description.GetString(), "Position");
        EXPECT_EQ(stats[0].m_meanMs, c.mean) << n;
        EXPECT_EQ(stats[0].m_minMs, c.min) << n;
        EXPECT_EQ(stats[0].m_maxMs, c.max) << n;
    }
    // Acceleration comes first both among the types and among the records, yet Position is
    // expected first, so the result follows neither of these orders.
    const std::string mixed = Record("mixed", "acceleration 1000 0 0 1\nposition 1000 52.5 13.4\n", "type 2 DeviceAcceleration\ntype 1 Position\n");
    const pz::vector<LogUtils::TDataFrequency> stats = LogUtils::ExtractDataFrequencyForTypes(W(mixed));
    ASSERT_EQ(stats.size(), 2u);
    EXPECT_STREQ(stats[0].m_description.GetString(), "Position");
    EXPECT_TRUE(LogUtils::ExtractDataFrequencyForTypes(W(At("missing.xq"))).empty());
}

TEST_F(LogUtilsTest, LonLatTextHasOneLinePerPosition)
{
    // The acceleration at 1500 lies between the two positions and must leave no line in the text.
    const std::string path = Record("a", "type 2 DeviceAcceleration\nposition 1000 52.5 13.4\nacceleration 1500 0 0 1\n"
                                         "position 2000 52.25 13.125\n");
    LogUtils::ExportPositionsToLonLatTxt(W(path), true);
    // A line holds time, longitude and latitude, the last two with six decimals. Longitude comes
    // first, the reverse of the order in the script.
    EXPECT_EQ(ReadFileBytes(At("a_lonlat.txt")), "1000,13.400000,52.500000\n2000,13.125000,52.250000\n");

    const std::string none = Record("b", "acceleration 1000 0 0 1\nacceleration 1500 0 0 1\n", "type 2 DeviceAcceleration\n");
    LogUtils::ExportPositionsToLonLatTxt(W(none), true);
    Touch("c.xq", "junk");
    LogUtils::ExportPositionsToLonLatTxt(W(At("c.xq")), true);
    for (const char* name : {"b_lonlat.txt", "c_lonlat.txt"}) {
        // The text file appears even when there is no position to write or the recording cannot be
        // read, so its presence alone says nothing about success.
        ASSERT_TRUE(Has(name)) << name;
        EXPECT_EQ(fs::file_size(At(name)), 0u) << name;
    }
}

TEST_F(LogUtilsTest, AppendingAndExtractingAreInverse)
{
    const std::string path = Record("r", kTrack);
    const std::string recording = ReadFileBytes(path);
    const std::string video(1000, 'v');
    Touch("v.mp4", video);
    // With true as the last argument the recording stays on disk; the call with false further down
    // deletes it after joining.
    ASSERT_TRUE(esm::datastorage::AppendBinDataToVideo(W(At("v.mp4")), W(path), true));
    const std::string joined = ReadFileBytes(At("v.mp4"));
    ASSERT_EQ(joined.size(), 1000 + recording.size());
    EXPECT_EQ(joined.substr(1000, recording.size() - 8), recording.substr(0, recording.size() - 8));
    // Only the 8 closing bytes differ from the recording. They now hold the little-endian offset
    // at which the recording starts, here 1000, the length of the video, so it can be found from
    // the end of the file.
    EXPECT_EQ(joined.substr(joined.size() - 8), LittleU64(1000));
    EXPECT_TRUE(Has("r.xq"));

    ASSERT_TRUE(LogUtils::ExtractBinaryFromVideo(W(At("v.mp4")), W(Folder()), W("back")));
    // Equality down to the last byte shows that extraction also restores the closing 8 bytes,
    // which is why joining the result again gives the same file as before.
    EXPECT_EQ(ReadFileBytes(At("back.xq")), recording);
    Touch("bare.mp4", video);
    ASSERT_TRUE(esm::datastorage::AppendBinDataToVideo(W(At("bare.mp4")), W(At("back.xq")), false));
    EXPECT_FALSE(Has("back.xq"));
    EXPECT_EQ(ReadFileBytes(At("bare.mp4")), joined);

    EXPECT_FALSE(esm::datastorage::AppendBinDataToVideo(W(At("missing.mp4")), W(path), true));
    EXPECT_FALSE(esm::datastorage::AppendBinDataToVideo(W(At("bare.mp4")), W(At("missing.xq")), true));
    EXPECT_FALSE(LogUtils::ExtractBinaryFromVideo(W(At("v.mp4")), W(At("missing")), W("back")));
    // Twelve bytes are enough to hold a closing offset, but with all its bits set it points to no
    // place in the file.
    Touch("short.mp4", std::string(12, '\xff'));
    EXPECT_FALSE(LogUtils::ExtractBinaryFromVideo(W(At("short.mp4")), W(Folder()), W("back")));
}

TEST_F(LogUtilsTest, MergeWritesTheStartTimeOrGivesEverythingBack)
{
    fs::create_directories(At("out"));
    Touch("v.mp4", std::string(1000, 'v'));
    // Records at time 0 only: the start time 0 has the stored first time's length, and a container
    // without camera frames is one the recording reader opens.
    const std::string zero = Record("zero", "position 0 52.5 13.4\nposition 0 52.6 13.5\n");
    ASSERT_EQ(LogUtils::GetLogMetadata(W(zero))->GetStartTimestampInMillis(), 0);
    // The path is passed in and out: after a successful merge it names the merged file, after a
    // failed one it still names the caller's video.
    pz::StringW video = W(At("v.mp4"));
    ASSERT_TRUE(LogUtils::MergeVideoWithBinary(video, W(zero), W(At("out")), W("m"), 0));
    EXPECT_EQ(RecordsFolder::Narrow(video), At("out/m.mp4"));
    EXPECT_FALSE(Has("out/m.xq"));
    EXPECT_EQ(ReadFileBytes(At("out/m.mp4")).substr(0, 1000), std::string(1000, 'v'));
    const qortest::ReadBackParts merged = qortest::ReadRecording(At("out/m.mp4"));
    ASSERT_TRUE(merged.m_ok);
    EXPECT_EQ(merged.m_metadata.m_cameraInformation.m_firstRecordedTimestamp, 0);
    EXPECT_EQ(merged.m_records, qortest::ReadRecording(zero).m_records);

    // The stored first time is 0 and cannot take the start time 1000; a given start time of
    // another length fails alike. Both copies go and the caller keeps its own video.
    const std::string plain = Record("plain", kTrack);
    // For the plain recording the given 0 makes the merge use the recording's own start, 1000 from
    // kTrack, which needs two varint bytes where the stored 0 has one. This camera recording
    // stores 1000 in two bytes, and the given 1700000000000 would need six.
    const std::string camera = Record("cam", std::string(kTrack) + "type 12 CameraFrame\ncamera 1000 640 480\n");
    for (const auto& c : {std::make_pair(plain, int64(0)), std::make_pair(camera, int64(1700000000000))}) {
        // Set again for each case, as the successful merge above left it naming out/m.mp4.
        video = W(At("v.mp4"));
        EXPECT_FALSE(LogUtils::MergeVideoWithBinary(video, W(c.first), W(At("out")), W("p"), c.second)) << c.first;
        EXPECT_EQ(RecordsFolder::Narrow(video), At("v.mp4"));
        EXPECT_FALSE(Has("out/p.mp4"));
        EXPECT_FALSE(Has("out/p.xq"));
    }
    // The merge works on a copy, so neither the successful run nor the failed ones changed the
    // source video.
    EXPECT_EQ(ReadFileBytes(At("v.mp4")), std::string(1000, 'v'));

    // The first three rows each lack one input: the video, the recording or the target folder. The
    // last passes the video as its own recording, a file that exists but holds no recording.
    const struct {
        std::string video, recording, folder;
    } missing[] = {{At("none.mp4"), camera, At("out")}, {At("v.mp4"), At("none.xq"), At("out")}, {At("v.mp4"), camera, At("none")},
                   {At("v.mp4"), At("v.mp4"), At("out")}};
    for (const auto& c : missing) {
        video = W(c.video);
        EXPECT_FALSE(LogUtils::MergeVideoWithBinary(video, W(c.recording), W(c.folder), W("n"), 0)) << c.video << c.recording << c.folder;
        // A refused merge must not leave a half-made video in the target folder.
        EXPECT_FALSE(Has("out/n.mp4"));
        EXPECT_EQ(RecordsFolder::Narrow(video), c.video);
    }
}

} // namespace LogUtils_test
} // namespace
