// The log writer under threads: two callers push records while the camera recorder reports its
// states from a thread of its own, and listeners ask the writer from their notifications.
#include <EventSource/DataStorage/LogWriter.h>

#include <support/BinaryLogWriterFixture.h>
#include <support/LogWriterDoubles.h>
#include <support/RecordingRecords.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
namespace LogWriterThreads_test {

using namespace esm::datastorage;
using qortest::RecordsFolder;

class LogWriterThreadsTest : public qortest::PlatformTest {};

TEST_F(LogWriterThreadsTest, PushesFromTwoThreadsWhileTheCameraReportsStates)
{
    RecordsFolder folder;
    const pz::shared_ptr<qortest::ScriptedCameraRecorder> camera = pz::make_shared<qortest::ScriptedCameraRecorder>();
    const pz::shared_ptr<qortest::LogWriterListenerRecorder> listener = pz::make_shared<qortest::LogWriterListenerRecorder>();
    {
        TLogWriterConfiguration config;
        config.m_logFolder = folder.Wide();
        config.m_cameraRecorder = camera;
        config.m_recordedTypes.push_back(TLogWriterConfiguration::TRecordedType(esm::datatypes::DT_Position, pz::StringW(u"Position")));
        const pz::shared_ptr<ILogWriter> writer = ILogWriter::Produce(config);
        ASSERT_TRUE(writer);
        // The listener reads the writer back from inside its notification on every thread.
        std::atomic<int> asked{0};
        listener->m_onStatus = [&](ELogWriterStatus status) {
            if (writer->GetStatus() == ELogWriterStatus::Unknown || status == ELogWriterStatus::Unknown)
                ++asked;
            writer->GetLogPath();
        };
        ASSERT_EQ(writer->AddListener(listener), ELogWriterResponse::Success);
        ASSERT_EQ(writer->StartRecording(), ELogWriterResponse::Success);

        std::atomic<bool> done{false};
        std::atomic<int> accepted{0};
        // One clock for both callers: their records stay in time order within the writer's hold-back.
        std::atomic<long> clock{1680703389000L};
        auto push = [&] {
            for (long i = 0; !done.load(); ++i) {
                if (writer->PushData(qortest::PositionRecordAt(clock++, 52.5, 13.4)))
                    ++accepted;
                if (i % 64 == 0)
                    writer->AddUserMetadata(pz::StringA("key"), "v", 1);
            }
        };
        std::thread first(push);
        std::thread second(push);
        for (int round = 0; round < 200; ++round) {
            for (int state : {4, 5, 6, 2})
                camera->ReportState(state);
        }
        done = true;
        first.join();
        second.join();
        ASSERT_EQ(writer->StopRecording(), ELogWriterResponse::Success);
        camera->ReportState(0);
        EXPECT_EQ(writer->GetStatus(), ELogWriterStatus::Stopped);
        EXPECT_EQ(asked.load(), 0);
        EXPECT_GT(accepted.load(), 0);
        const qortest::ReadBackParts parts = qortest::ReadRecording(RecordsFolder::Narrow(writer->GetLogPath()));
        ASSERT_TRUE(parts.m_ok);
        EXPECT_EQ(parts.m_records.size(), static_cast<size_t>(accepted.load()));
        camera->Forget();
    }
}

} // namespace LogWriterThreads_test
} // namespace
