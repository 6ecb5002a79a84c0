// Registrations and removals on one thread against stores and notifications on another: no race
// on the registry or the records, no lock taken in the wrong order.
#include <EventSource/DataSource/DataSource.h>

#include <support/DataSourceDoubles.h>
#include <support/LeastRecords.h>
#include <support/PlatformFixture.h>
#include <support/StartGate.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {
namespace DataSourceThreads_test {

using namespace esm::datasource;
using esm::datatypes::EDataType;

class DataSourceThreadsTest : public qortest::PlatformTest {};

TEST_F(DataSourceThreadsTest, RegistrationsRaceStoresAndNotificationsSafely)
{
    qortest::TestDataSource source({esm::datatypes::DT_Position});
    std::vector<std::string> journal;
    std::mutex journalMutex;
    std::atomic<int> reads{0};
    qortest::StartGate gate(2);
    constexpr int kRounds = 2000;
    // A latest record from the start: every registration reads it back at once, however the two
    // threads interleave.
    source.UpdateData(qortest::MakeRecord(1, -1));

    std::thread producer([&] {
        gate.Arrive();
        for (int i = 0; i < kRounds; ++i) {
            source.UpdateData(qortest::MakeRecord(1, i));
            source.NotifyNewData(esm::datatypes::DT_Position);
        }
    });
    gate.Arrive();
    for (int i = 0; i < kRounds; ++i) {
        auto listener = pz::make_shared<qortest::JournalListener>("l", &journal, &journalMutex);
        // Reads back on the producer's thread: the data lock inside a notification.
        listener->m_onNewData = [&](IDataSource* from, EDataType kind) {
            if (from->GetLatestData(kind))
                reads.fetch_add(1);
        };
        ASSERT_EQ(source.AddListener(pz::weak_ptr<IDataSourceListener>(listener), esm::datatypes::DT_Position,
                                     qortest::UnreadParameters()),
                  0);
        if (i % 2) {
            ASSERT_EQ(source.RemoveListener(listener.get(), esm::datatypes::DT_Position), 0);
        }
        // The others die registered: their entries stay, skipped by later notifications.
    }
    producer.join();
    EXPECT_EQ(source.GetNumberOfListenerForDataType(esm::datatypes::DT_Position), 0);
    EXPECT_EQ(source.ExportListeners(esm::datatypes::DT_Position).size(), static_cast<std::size_t>(kRounds / 2));
    EXPECT_GT(reads.load(), 0);
}

} // namespace DataSourceThreads_test
} // namespace
