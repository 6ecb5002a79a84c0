// The recording writer's worker writing batches while callers add sound marks and user metadata:
// nothing the callers add is lost and every metadata part written decodes.
#include <EventSource/DataStorage/BinaryLogWriter.h>

#include <support/BinaryLogWriterFixture.h>
#include <support/RecordingRecords.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {
namespace BinaryLogWriterThreads_test {

using namespace esm::datastorage;
using qortest::RecordsFolder;

class BinaryLogWriterThreadsTest : public qortest::PlatformTest {};

TEST_F(BinaryLogWriterThreadsTest, CallersAddMarksAndUserMetadataWhileTheWorkerWritesBatches)
{
    RecordsFolder folder;
    qortest::ClockedLogWriter writer;
    BinaryInitConfiguration config;
    BinaryInitConfiguration::TDataTypes types;
    types.push_back(pz::pair<esm::datatypes::EDataType, pz::StringW>(esm::datatypes::DT_Position, pz::StringW(u"Position")));
    config.SetMandatoryParameters(folder.Wide(), types, false);
    ASSERT_TRUE(writer.Init(config));
    // The worker's first position, so that marks have one.
    writer.WriteData(qortest::PositionRecordAt(1000));

    constexpr int kRecords = 3000;
    constexpr int kCalls = 200;
    std::atomic<bool> go{false};
    std::thread worker([&] {
        while (!go.load()) {
        }
        for (int i = 1; i <= kRecords; ++i) {
            writer.WriteData(qortest::PositionRecordAt(1000 + 100L * i, 52.5 + i * 1e-4, 13.4));
            // A batch every tenth record; the clock belongs to this thread.
            if (i % 10 == 0)
                writer.WriteCachedData(1680703389042L + i, 2000);
        }
    });
    std::thread caller([&] {
        while (!go.load()) {
        }
        for (int i = 0; i < kCalls; ++i) {
            writer.AppendSoundMark();
            const std::string key = "key" + std::to_string(i);
            writer.AddUserMetadata(pz::StringA(key.c_str()), key.data(), static_cast<long>(key.size()));
        }
    });
    go = true;
    worker.join();
    caller.join();
    EXPECT_TRUE(BinaryLogReaderUtils::IsValidMetadataFile(writer.GetMetaPath()));
    writer.FlushAll();
    const qortest::ReadBackParts parts = qortest::ReadRecording(RecordsFolder::Narrow(writer.GetFinalLogPath()));
    ASSERT_TRUE(parts.m_ok);
    EXPECT_EQ(parts.m_records.size(), static_cast<std::size_t>(kRecords + 1));
    EXPECT_EQ(parts.m_metadata.m_soundMarks.size(), static_cast<std::size_t>(kCalls));
    EXPECT_EQ(parts.m_metadata.m_userMetadata.size(), static_cast<std::size_t>(kCalls));
}

} // namespace BinaryLogWriterThreads_test
} // namespace
