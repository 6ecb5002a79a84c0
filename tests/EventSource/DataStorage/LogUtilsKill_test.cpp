// Recovery and the protected mark in a child process killed by SIGKILL at random moments: the
// next recovery still yields a readable recording holding every record, and the marked file reads
// with the mark either set or unset.
#include <EventSource/DataStorage/LogUtils.h>

#include <RecordingWriter/RecordingWriter.h>
#include <support/BinaryLogWriterFixture.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
namespace LogUtilsKill_test {

using esm::datastorage::LogUtils;
using qortest::ReadFileBytes;
using qortest::WriteFileBytes;
using qortest::RecordsFolder;
namespace fs = std::filesystem;

// Forks a child that works on files in a temporary folder, kills it after a random delay and
// checks from the parent what the files hold. SetUp writes one long recording and keeps only its
// bytes and record count, from which each round of either test rebuilds its input. RunKilled
// returns once the child is reaped, so the parent's recovery or reading does not overlap the
// child's work.
class LogUtilsKillTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        fs::create_directories(m_folder.Path());
        const recordingwriter::Result result = recordingwriter::WriteRecording(
            "name source\nmin-duration 0\ntype 1 Position\ntrack 0 600000 100 52.5 13.4 0.00001 0\n", m_folder.Path());
        ASSERT_TRUE(result.m_ok) << result.m_error;
        m_source = ReadFileBytes(result.m_path);
        m_records = qortest::ReadRecording(result.m_path).m_records.size();
        fs::remove(result.m_path);
        ASSERT_GT(m_records, 1000u);
    }

    std::string At(const std::string& name) const { return m_folder.Path() + "/" + name; }

    // Runs work in a child and kills it after delayUs (or lets it end).
    static void RunKilled(const std::function<void()>& work, long delayUs)
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child has to leave through _exit: going back into the test body would run the
            // remaining rounds a second time on the same folder.
            work();
            ::_exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        ::kill(child, SIGKILL);
        // The status goes unchecked because a child that finished early is as valid as a killed
        // one. Until this wait an ended child remains a zombie, so the kill cannot hit a reused
        // pid.
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
    }

    RecordsFolder m_folder;
    std::string m_source;
    std::size_t m_records = 0;
};

TEST_F(LogUtilsKillTest, ARecoveryKilledAtRandomMomentsLosesNoRecord)
{
    std::mt19937 random(7);
    uint64_t length = 0;
    std::memcpy(&length, m_source.data(), 8);
    const pz::StringW folder = RecordsFolder::Wide(m_folder.Path());
    for (int round = 0; round < 20; ++round) {
        // The parts of an interrupted recording beside its video.
        WriteFileBytes(At("x.meta"), m_source.substr(0, 8 + length));
        // A finished recording is an 8-byte metadata length, the metadata, the sensor data and 8
        // closing bytes. With 1000 bytes and length 100, the metadata part takes bytes 0 to 107
        // and this part the 884 bytes from 108, leaving out the last 8.
        WriteFileBytes(At("x.sensors"), m_source.substr(8 + length, m_source.size() - 16 - length));
        WriteFileBytes(At("x.mp4"), std::string(5000, 'v'));
        RunKilled(
            [&] {
                pz::vector<pz::StringW> recovered;
                LogUtils::RecoverLogs(folder, recovered);
            },
            static_cast<long>(random() % 3000));
        pz::vector<pz::StringW> recovered;
        // The list is not compared, since a child that got through its recovery leaves nothing
        // here to report.
        ASSERT_TRUE(LogUtils::RecoverLogs(folder, recovered));
        const qortest::ReadBackParts parts = qortest::ReadRecording(At("x.mp4"));
        ASSERT_TRUE(parts.m_ok) << round;
        EXPECT_EQ(parts.m_records.size(), m_records) << round;
        EXPECT_EQ(ReadFileBytes(At("x.mp4")).substr(0, 5000), std::string(5000, 'v'));
        EXPECT_FALSE(fs::exists(At("x.meta")));
        EXPECT_FALSE(fs::exists(At("x.sensors")));
        fs::remove(At("x.mp4"));
    }
}

TEST_F(LogUtilsKillTest, AMarkKilledAtRandomMomentsLeavesAReadableFile)
{
    std::mt19937 random(11);
    const pz::StringW path = RecordsFolder::Wide(At("r.xq"));
    for (int round = 0; round < 20; ++round) {
        // Starting from the unmarked bytes again gives the kill a real change to interrupt; on a
        // file marked in an earlier round the call would change nothing.
        WriteFileBytes(At("r.xq"), m_source);
        RunKilled([&] { LogUtils::MarkProtected(path); }, static_cast<long>(random() % 2000));
        ASSERT_TRUE(LogUtils::IsValidLog(path)) << round;
        const std::string now = ReadFileBytes(At("r.xq"));
        EXPECT_EQ(now.size(), m_source.size());
        EXPECT_EQ(qortest::ReadRecording(At("r.xq")).m_records.size(), m_records);
    }
}

} // namespace LogUtilsKill_test
} // namespace
