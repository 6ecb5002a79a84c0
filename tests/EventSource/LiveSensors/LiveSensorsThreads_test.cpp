// The live data source's locks under a device port's sample thread: samples at 200 Hz through
// the sensor into the source while the API thread adds, removes, starts and stops, so that
// ThreadSanitizer sees every lock order and shared field of both sides.
#include <EventSource/DataSource/LiveDataSource.h>

#include <support/DataSourceDoubles.h>
#include <support/FakeSdkFixture.h>
#include <support/LiveSensorsPort.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace LiveSensorsThreads_test {

using esm::datatypes::EDataType;
using namespace esm::livesensors;

class LiveSensorsThreadsTest : public qortest::FakeSdkTest {
protected:
    void TearDown() override
    {
        qorImpl::PermissionsHelperImpl::ReleaseInstance();
        FakeSdkTest::TearDown();
    }
};

TEST_F(LiveSensorsThreadsTest, SamplesAt200HzBesideAddsRemovesStartsAndStops)
{
    std::vector<std::string> journal;
    std::mutex journalMutex;
    {
        auto port = pz::make_shared<qortest::PortSensorsManager>(std::initializer_list<ESensorType>{SensorLocation});
        pz::shared_ptr<qortest::PortSensor> sensor = port->Provide(SensorLocation);
        auto source = pz::make_shared<esm::datasource::LiveDataSource>(port);
        auto kept = pz::make_shared<qortest::JournalListener>("kept", &journal, &journalMutex);
        ASSERT_EQ(source->AddListener(kept, esm::datatypes::DT_Position, qor::List<qor::Parameter>()), 0);
        ASSERT_TRUE(source->StartSource());

        std::atomic<bool> done{false};
        std::atomic<int> samples{0};
        std::thread sampler([&] {
            long at = 0;
            while (!done.load()) {
                const int provider = (at / 5) % 3 == 0 ? 2 : 1;
                sensor->Sample(qortest::PositionRecord(at, provider));
                sensor->ReportState(at % 2 ? 2 : 0);
                if (at % 20 == 0)
                    sensor->ReportInterruption(11, at % 40 == 0);
                at += 5;
                ++samples;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });

        // At least 10^4 rounds, and on until the port has sampled for half a second.
        for (int round = 0; round < 10000 || samples.load() < 100; ++round) {
            auto passing = pz::make_shared<qortest::JournalListener>("passing", &journal, &journalMutex);
            source->AddListener(passing, esm::datatypes::DT_Position, qor::List<qor::Parameter>());
            if (round % 3 == 0)
                source->SetPreferences(esm::datatypes::DT_Position, qor::List<qor::Parameter>());
            source->GetLatestData(esm::datatypes::DT_Position);
            source->RemoveListener(passing.get(), esm::datatypes::DT_Position);
            if (round % 100 == 0) {
                source->StopSource();
                source->StartSource();
            }
            if (round % 500 == 0)
                qortest::TriggerPermissionsHub();
        }
        done = true;
        sampler.join();
        EXPECT_GT(samples.load(), 0);
        ASSERT_TRUE(source->GetSensorListener(esm::datatypes::DT_Position));
        source->StopSource();
    }
    std::lock_guard<std::mutex> lock(journalMutex);
    EXPECT_FALSE(journal.empty());
}

} // namespace LiveSensorsThreads_test
} // namespace
