// The recorder's disk: the rate table, the budget at the start and while recording, the clean-up
// of old records in both modes, and the recovery of interrupted records at creation.
#include "support/CaptureLog.h"
#include "support/RecorderFixture.h"
#include <EventSource/DataStorage/LogUtils.h>
#include <RecordingWriter/RecordingWriter.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
namespace RecorderDisk_test {

namespace fs = std::filesystem;
using esm::datastorage::LogUtils;
using qor::ERecorderStatus;
using qorImpl::RecorderImpl;
using qortest::ReadRecording;
using qortest::RecordsFolder;
using TEvents = std::vector<std::string>;

const char* const kLowDisk = "complete -9 Low disk space. Record will stop.";

class RecorderDiskTest : public qortest::RecorderTest {
protected:
    // A recording of positions over durationMs, its file time ageSeconds before now.
    std::string Record(const std::string& name, long durationMs, int ageSeconds, bool protect = false)
    {
        const std::string list = "name " + name + "\nmin-duration 0\ntype 1 Position\ntrack 0 " +
                                 std::to_string(durationMs + 100) + " 100 52.5 13.4 0.0001 0.0001\n";
        const recordingwriter::Result result = recordingwriter::WriteRecording(list, m_records.Path());
        EXPECT_TRUE(result.m_ok) << result.m_error;
        if (protect) {
            EXPECT_TRUE(LogUtils::MarkProtected(RecordsFolder::Wide(result.m_path)));
        }
        Age(result.m_path, ageSeconds);
        return fs::path(result.m_path).filename().string();
    }
    // A file that is no recording.
    std::string Plain(const std::string& name, size_t size, int ageSeconds)
    {
        fs::create_directories(m_records.Path());
        const std::string path = m_records.Path() + "/" + name;
        std::ofstream(path) << std::string(size, 'x');
        Age(path, ageSeconds);
        return name;
    }
    static void Age(const std::string& path, int seconds)
    {
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
    }
    uint64_t SizeOf(const std::string& name) const { return fs::file_size(m_records.Path() + "/" + name); }
    // A disk of capacity bytes that holds only the records folder.
    void DiskOf(int64 capacity)
    {
        qorImpl::RecorderImpl::FreeSpaceSeam() = [this, capacity](const wchar*) { return capacity - FolderBytes(); };
    }
    int64 FolderBytes() const
    {
        int64 used = 0;
        for (const auto& entry : fs::recursive_directory_iterator(m_records.Path()))
            if (entry.is_regular_file())
                used += int64(entry.file_size());
        return used;
    }
    // Records a, b, c, d, e of 10 s from newest to oldest (names run against their age), b
    // protected, and older than all of them an unreadable recording, an export and a file of the
    // application's.
    void Folder()
    {
        m_export = Plain("trip.gpx", 3000, 900);
        m_notes = Plain("notes.txt", 3000, 800);
        m_junk = Plain("broken.xq", 500, 700);
        m_e = Record("e", 10000, 500);
        m_d = Record("d", 10000, 400);
        m_c = Record("c", 10000, 300);
        m_b = Record("b", 10000, 200, true);
        m_a = Record("a", 10000, 100);
    }

    std::string m_export, m_notes, m_junk, m_a, m_b, m_c, m_d, m_e;
};

TEST_F(RecorderDiskTest, BytesPerSecondFollowCameraOrAudioAndTheResolution)
{
    struct Case {
        std::vector<int> kinds;
        bool audio;
        int64 rates[7]; // resolutions 0 to 6
    } const cases[] = {
        {{8}, false, {1000, 1000, 1000, 1000, 1000, 1000, 1000}},
        {{8, 4}, false, {1000, 211000, 1049576, 226493416, 1000, 1000, 1000}},
        {{8}, true, {1000, 211000, 1049576, 226493416, 1000, 1000, 1000}},
    };
    for (const Case& c : cases)
        for (int resolution = 0; resolution < 7; ++resolution) {
            qor::RecorderConfiguration config;
            config.dataTypes = qortest::SenseKinds({});
            for (const int kind : c.kinds)
                config.dataTypes.get()->ToStd().push_back(qor::sense::EDataType(kind));
            config.recordAudio = c.audio;
            config.resolution = qor::sense::EResolution::Enum(resolution);
            EXPECT_EQ(RecorderImpl::DiskSpaceUsedPerSecond(config), c.rates[resolution])
                << c.kinds.size() << " kinds, audio " << c.audio << ", resolution " << resolution;
        }
}

TEST_F(RecorderDiskTest, TheStartNeedsRoomForOneChunkOnTheFoldersOwnDisk)
{
    struct Case {
        uint64_t chunk;
        int64 free;
        int result;
    } const cases[] = {{0, 0, 0}, {0, -1, -9}, {10, 9999, -9}, {10, 10000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.chunk) + " s with " + std::to_string(c.free) + " bytes free");
        auto config = Config();
        config->chunkDurationSeconds = c.chunk;
        RecorderImpl& recorder = Make(config);
        m_freeSpace = c.free;
        m_freeSpacePaths.clear();
        EXPECT_EQ(recorder.StartRecording(), c.result);
        if (c.result == 0) {
            EXPECT_EQ(Events(), (TEvents{"status 2", "status 3"}));
            recorder.StopRecording();
            Events();
        } else {
            EXPECT_EQ(Events(), (TEvents{"status 2", kLowDisk, "status 0"}));
        }
        // Measured where the records go, not in the application's resources.
        ASSERT_FALSE(m_freeSpacePaths.empty());
        for (const std::string& path : m_freeSpacePaths)
            EXPECT_EQ(path, m_records.Path());
    }
}

TEST_F(RecorderDiskTest, TheCapCountsTheUnprotectedFilesOnly)
{
    const std::string kept = Record("kept", 10000, 100, true);
    const std::string plain = Plain("plain.bin", 5000, 50);
    const int64 unprotected = int64(SizeOf(plain));
    struct Case {
        int64 cap;
        int result;
    } const cases[] = {{unprotected - 1, -9}, {unprotected, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cap);
        auto config = Config();
        config->maxDiskSpaceUsage = c.cap;
        RecorderImpl& recorder = Make(config);
        EXPECT_EQ(recorder.StartRecording(), c.result);
        recorder.StopRecording();
        Events();
    }
    EXPECT_TRUE(fs::exists(m_records.Path() + "/" + kept));
}

TEST_F(RecorderDiskTest, RunningOutOfRoomWhileRecordingClosesTheRecordWithoutRestart)
{
    auto config = Config();
    config->chunkDurationSeconds = 10;
    RecorderImpl& recorder = Make(config);
    ASSERT_EQ(recorder.StartRecording(), 0);
    ASSERT_TRUE(Push());
    m_freeSpace = 9999;
    ASSERT_TRUE(Push());
    EXPECT_EQ(recorder.GetStatus(), ERecorderStatus::Stopped);
    const TEvents events = Events();
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(TEvents(events.begin(), events.begin() + 4), (TEvents{"status 2", "status 3", kLowDisk, "status 1"}));
    EXPECT_EQ(ReadRecording(events[4].substr(11)).m_records.size(), 2u);
    EXPECT_EQ(events[5], "status 0");
    Tick();
    EXPECT_EQ(recorder.GetStatus(), ERecorderStatus::Stopped);
}

TEST_F(RecorderDiskTest, WithoutKeepMinSecondsNothingIsDeletedEvenWhenShortOfRoom)
{
    Folder();
    const auto before = FolderFiles();
    auto config = Config();
    config->chunkDurationSeconds = 100;
    config->deleteOlderThanKeepMin = true;
    m_freeSpace = 0;
    RecorderImpl& recorder = Make(config);
    EXPECT_EQ(recorder.StartRecording(), -9);
    EXPECT_EQ(FolderFiles(), before);
}

TEST_F(RecorderDiskTest, DeletingOlderThanKeptRemovesEveryUnprotectedOlderRecordingAndNothingElse)
{
    Folder();
    auto config = Config();
    config->keepMinSeconds = 15;
    config->deleteOlderThanKeepMin = true;
    RecorderImpl& recorder = Make(config);
    ASSERT_EQ(recorder.StartRecording(), 0);
    // a and b hold 20 s: c, e and the unreadable recording go; b is protected.
    std::vector<std::string> expected = {m_a, m_b, m_notes, m_export};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderFiles(), expected);
    recorder.StopRecording();
}

TEST_F(RecorderDiskTest, TheKeptRunCountsWholeSecondsAndAlwaysHoldsTheNewest)
{
    struct Case {
        uint64_t keep;
        long durationMs;
        size_t kept;
    } const cases[] = {
        // 1.6 s each: 1, 2, 3 whole seconds after one, two, three records.
        {3, 1600, 3},
        {2, 1600, 2},
        // The newest alone already holds more than asked.
        {1, 10000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keep);
        fs::remove_all(m_records.Path());
        std::vector<std::string> names;
        for (int i = 0; i < 5; ++i)
            names.push_back(Record(std::string(1, char('a' + i)), c.durationMs, 100 * (i + 1)));
        auto config = Config();
        config->keepMinSeconds = c.keep;
        config->deleteOlderThanKeepMin = true;
        RecorderImpl& recorder = Make(config);
        ASSERT_EQ(recorder.StartRecording(), 0);
        recorder.StopRecording();
        Events();
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(fs::exists(m_records.Path() + "/" + names[i]), i < c.kept) << names[i];
    }
}

TEST_F(RecorderDiskTest, TheBudgetWalkDeletesTheOldestRecordingsUntilTheShortfallIsCovered)
{
    Folder();
    auto config = Config();
    config->keepMinSeconds = 5;
    config->chunkDurationSeconds = 100; // a budget of 100,000 bytes
    // Short by the unreadable recording, e and one byte more: d goes too.
    const int64 shortfall = int64(SizeOf(m_junk) + SizeOf(m_e)) + 1;
    DiskOf(FolderBytes() + 100000 - shortfall);
    qortest::ScopedCaptureLog log;
    RecorderImpl& recorder = Make(config);
    ASSERT_EQ(recorder.StartRecording(), 0);
    std::vector<std::string> expected = {m_a, m_b, m_c, m_notes, m_export};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderFiles(), expected);
    std::vector<std::string> deleted;
    for (const qortest::LogLine& line : log.lines()) {
        const std::string message = qortest::LoggedMessage(line);
        const size_t at = message.find("> here, DELETED: ");
        if (at != std::string::npos && line.level == pz::Log::eInfo)
            deleted.push_back(fs::path(message.substr(at + 17)).filename().string());
    }
    EXPECT_EQ(deleted, (std::vector<std::string>{m_junk, m_e, m_d}));
    recorder.StopRecording();
}

TEST_F(RecorderDiskTest, ABudgetWalkThatReachesTheKeptRecordingsLogsWhatIsStillMissing)
{
    Folder();
    auto config = Config();
    config->keepMinSeconds = 15;
    config->chunkDurationSeconds = 100;
    DiskOf(FolderBytes());
    const int64 freed = int64(SizeOf(m_junk) + SizeOf(m_e) + SizeOf(m_d) + SizeOf(m_c));
    qortest::ScopedCaptureLog log;
    RecorderImpl& recorder = Make(config);
    EXPECT_EQ(recorder.StartRecording(), -9);
    std::vector<std::string> expected = {m_a, m_b, m_notes, m_export};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderFiles(), expected);
    const std::string wanted =
        "> here, fail to free space. needed = 100000, remaining = " + std::to_string(100000 - freed);
    bool logged = false;
    for (const qortest::LogLine& line : log.lines())
        if (line.level == pz::Log::eInfo && qortest::LoggedMessage(line).find(wanted) != std::string::npos)
            logged = true;
    EXPECT_TRUE(logged) << wanted;
    EXPECT_EQ(Events(), (TEvents{"status 2", kLowDisk, "status 0"}));
}

TEST_F(RecorderDiskTest, CreationRecoversTheInterruptedRecordingsIntoTheFolder)
{
    // The parts of a recording cut off by the end of its process.
    const recordingwriter::Result source = recordingwriter::WriteRecording(
        "name cut\nmin-duration 0\ntype 1 Position\ntrack 0 5000 100 52.5 13.4 0.0001 0\n", m_records.Path() + "/src");
    ASSERT_TRUE(source.m_ok) << source.m_error;
    const std::string bytes = qortest::ReadFileBytes(source.m_path);
    uint64_t length = 0;
    std::memcpy(&length, bytes.data(), 8);
    fs::create_directories(m_records.Path() + "/temp");
    qortest::WriteFileBytes(m_records.Path() + "/temp/cut.meta", bytes.substr(0, 8 + length));
    qortest::WriteFileBytes(m_records.Path() + "/temp/cut.sensors",
                                            bytes.substr(8 + length, bytes.size() - 16 - length));
    Make(Config());
    EXPECT_EQ(FolderFiles(), (std::vector<std::string>{"cut.xq"}));
    EXPECT_TRUE(fs::is_empty(m_records.Path() + "/temp"));
    EXPECT_EQ(ReadRecording(m_records.Path() + "/cut.xq").m_records.size(), 50u);
}

TEST_F(RecorderDiskTest, ASecondRecorderLeavesTheRunningRecordAlone)
{
    RecorderImpl& first = Make(Config());
    ASSERT_EQ(first.StartRecording(), 0);
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(Push());
    qor::IRecorder* second = nullptr;
    ASSERT_EQ(RecorderImpl::Produce(second, Config()), 0);
    EXPECT_TRUE(FolderFiles().empty());
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(Push());
    first.StopRecording();
    const TEvents events = Events();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(ReadRecording(events[3].substr(11)).m_records.size(), 60u);
    second->Release();
}

} // namespace RecorderDisk_test
} // namespace
