// A child process recording from an application-fed source at five times the pace of its
// samples, its records cut every ten seconds of them, killed by SIGKILL at random moments (the
// log writer writes a batch a second, so a record is killed with some batches written): a new recorder over the folder recovers what the
// child left, every recording in the folder reads, and together they hold, once each and without
// a gap, every sample up to at least the last one of the last record the child saw completed.
#include "support/RecorderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <poll.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
namespace RecorderKill_test {

namespace fs = std::filesystem;
using qor::ERecorderStatus;
using qorImpl::RecorderImpl;

constexpr int64 kStepMs = 10; // 100 Hz

class RecorderKillTest : public qortest::RecorderTest {
protected:
    // Records until killed; after each completed record it writes the time stamp of the record's
    // last sample down fd.
    [[noreturn]] void Child(int fd)
    {
        auto config = Config();
        config->chunkDurationSeconds = 10;
        qor::IRecorder* made = nullptr;
        if (RecorderImpl::Produce(made, config) != 0)
            ::_exit(2);
        qor::IRecorder& recorder = *made;
        if (recorder.StartRecording() != 0)
            ::_exit(3);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            const int64 sample = m_nowMs;
            if (!Push(kStepMs))
                ::_exit(4);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (recorder.GetStatus() != ERecorderStatus::Restarting)
                continue;
            // The writer has saved the record; the next one starts at the tick. Record names are
            // whole milliseconds of the wall clock.
            std::this_thread::sleep_for(std::chrono::microseconds(1500));
            Tick();
            if (recorder.GetStatus() != ERecorderStatus::Recording)
                ::_exit(5);
            if (::write(fd, &sample, sizeof(sample)) != sizeof(sample))
                ::_exit(6);
        }
        ::_exit(0);
    }

    // The last completed sample the child reported, -1 for none; the child is killed after a
    // random while past its first report.
    int64 RunKilled(std::mt19937& random)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return -2;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            Child(fds[1]);
        }
        ::close(fds[1]);
        int64 last = -1;
        pollfd wait{fds[0], POLLIN, 0};
        if (::poll(&wait, 1, 30000) == 1 && ::read(fds[0], &last, sizeof(last)) == sizeof(last)) {
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000000));
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        int64 value = 0;
        while (::read(fds[0], &value, sizeof(value)) == sizeof(value))
            last = value;
        ::close(fds[0]);
        return last;
    }
};

TEST_F(RecorderKillTest, ARecordingKilledAtRandomMomentsLeavesEveryCompletedRecordReadable)
{
    std::mt19937 random(29);
    const int64 first = m_nowMs;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        fs::remove_all(m_records.Path());
        const int64 last = RunKilled(random);
        ASSERT_GE(last, first);

        qor::IRecorder* recovering = nullptr;
        ASSERT_EQ(RecorderImpl::Produce(recovering, Config()), 0);
        recovering->Release();

        std::vector<long> samples;
        for (const auto& entry : fs::directory_iterator(m_records.Path())) {
            if (!entry.is_regular_file())
                continue;
            const qortest::ReadBackParts parts = qortest::ReadRecording(entry.path().string());
            ASSERT_TRUE(parts.m_ok) << entry.path();
            for (const auto& record : parts.m_records)
                samples.push_back(record.second);
        }
        std::sort(samples.begin(), samples.end());
        ASSERT_FALSE(samples.empty());
        EXPECT_EQ(samples.front(), first);
        EXPECT_GE(samples.back(), last);
        for (size_t i = 1; i < samples.size(); ++i) {
            ASSERT_EQ(samples[i] - samples[i - 1], kStepMs) << "after " << samples[i - 1];
        }
    }
}

} // namespace RecorderKill_test
} // namespace
