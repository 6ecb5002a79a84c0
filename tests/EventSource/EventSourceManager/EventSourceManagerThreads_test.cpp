// The process-wide event source manager asked for from several threads at once, and suspended and
// resumed from one thread while its tick runs on the timer's.
#include <EventSource/EventSourceManager/EventSourceManager.h>

#include <support/EventSourceDoubles.h>
#include <support/EventSourceManagerProbe.h>
#include <support/LeastRecords.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
namespace EventSourceManagerThreads_test {

using namespace esm::eventsource;

class EventSourceManagerThreadsTest : public qortest::PlatformTest {};

TEST_F(EventSourceManagerThreadsTest, ThreadsAskingAtOnceShareOneManager)
{
    constexpr int kThreads = 8;
    for (int round = 0; round < 20; ++round) {
        std::vector<pz::shared_ptr<IEventSourceManager>> got(kThreads);
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                ++ready;
                while (ready.load() < kThreads) {
                }
                got[i] = IEventSourceManager::GetInstance();
            });
        for (std::thread& thread : threads)
            thread.join();
        for (int i = 0; i < kThreads; ++i) {
            ASSERT_TRUE(got[i]);
            EXPECT_EQ(got[i].get(), got[0].get()) << "round " << round << ", thread " << i;
        }
    }
}

TEST_F(EventSourceManagerThreadsTest, SuspendAndResumeWhileTheTickRuns)
{
    pz::shared_ptr<qortest::ProbeEventSourceManager> manager = pz::make_shared<qortest::ProbeEventSourceManager>(true);
    pz::shared_ptr<qortest::DescribedDataSource> source =
        pz::make_shared<qortest::DescribedDataSource>(pz::vector<esm::datatypes::EDataType>{esm::datatypes::DT_Position});
    ASSERT_TRUE(source->DoTransition(esm::datasource::DataSource::Start));
    pz::shared_ptr<IEventSource> sensors = manager->GetEventSource(static_cast<EEventSourceID>(15), source).first;
    ASSERT_TRUE(sensors);
    std::atomic<bool> done{false};
    // Ticks beside the timer's, as fast as they come.
    std::thread ticking([&] {
        while (!done.load())
            manager->Execute();
    });
    for (int i = 0; i < 400; ++i) {
        source->UpdateData(qortest::MakeRecord(1, 10 + i));
        source->NotifyNewData(esm::datatypes::DT_Position);
        if (i % 2)
            manager->Resume();
        else
            manager->Suspend();
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    done = true;
    ticking.join();
    manager->Resume();
    EXPECT_FALSE(manager->Suspended());
    EXPECT_TRUE(manager->TimerRunning());
}

} // namespace EventSourceManagerThreads_test
} // namespace
