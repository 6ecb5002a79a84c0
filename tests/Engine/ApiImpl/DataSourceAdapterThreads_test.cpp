#include "support/FakeSdkTimerFixture.h"
#include "support/SenseKindLists.h"
#include "support/SenseSourceDoubles.h"

#include <Engine/ApiImpl/SenseDataSource.h>
#include <EventSource/ExternalSensorData.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {
namespace DataSourceAdapterThreads_test {

using qorImpl::ExternalDataSource;
using qorImpl::SenseDataSource;
using qortest::ScopedSeam;
namespace sense = qor::sense;
using Seams = qorImpl::SenseEngineSeams;

class Counter : public sense::IDataSourceListener {
public:
    void onNewData(std::shared_ptr<sense::IData>) override { ++heard; }
    std::atomic<int> heard{0};
};

class Orders : public qortest::FakeSdkTimerTest {};

// The application source, its adapter and the API data source over them, each let go by the test
// in every order while one thread pushes positions and another reads the adapter's clock; every
// holder but the test's own reaches its peer by weak reference.
TEST_F(Orders, TheThreePeersGoInAnyOrderWhileSamplesArePushed)
{
    ScopedSeam<Seams::TProvider> provider([](const pz::shared_ptr<esm::datasource::IDataSource>& adapter) {
        return std::make_pair(0, pz::shared_ptr<esm::newdp::IPositionProvider>(
                                     pz::make_shared<qortest::FakeSenseProvider>(adapter)));
    });
    std::array<int, 3> order = {0, 1, 2};
    do {
        SCOPED_TRACE(std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]));
        Tick();
        std::shared_ptr<ExternalDataSource> application = ExternalDataSource::produce(qortest::SenseKinds({8}));
        application->start();
        std::shared_ptr<sense::IDataSource> api;
        ASSERT_EQ(SenseDataSource::ProduceExternalDS(api, application), 0);
        pz::shared_ptr<esm::datasource::IDataSource> adapter =
            static_cast<SenseDataSource&>(*api).GetPositionProvider()->GetDataSource();
        ASSERT_TRUE(adapter);
        const auto listener = std::make_shared<Counter>();
        ASSERT_EQ(api->addListener(qor::Listener<sense::IDataSourceListener>(listener), sense::Position,
                                   qor::List<qor::Parameter>(), false),
                  0);

        const std::weak_ptr<ExternalDataSource> weakApplication = application;
        const pz::weak_ptr<esm::datasource::IDataSource> weakAdapter = adapter;
        std::atomic<bool> stop{false};
        std::atomic<int> pushed{0};
        std::thread pusher([&] {
            for (int64_t time = 1; !stop.load(); ++time) {
                const std::shared_ptr<ExternalDataSource> source = weakApplication.lock();
                if (!source)
                    break;
                if (source->pushData(std::make_shared<ExternalPosition>(time, 48.0, 11.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0,
                                                                        1.0)))
                    ++pushed;
            }
        });
        std::thread clock([&] {
            while (!stop.load()) {
                const pz::shared_ptr<esm::datasource::IDataSource> held = weakAdapter.lock();
                if (!held)
                    break;
                held->GetCurrentTimestampInMillis();
            }
        });
        const auto release = [&](int which) {
            if (which == 0)
                application.reset();
            else if (which == 1)
                adapter.reset();
            else
                api.reset();
        };
        while (pushed.load() < 50)
            std::this_thread::yield();
        for (const int which : order) {
            Tick();
            release(which);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Tick();
        }
        // With the test's references gone, the three go together: the pusher sees its source go.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!weakApplication.expired() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stop = true;
        pusher.join();
        clock.join();
        Tick();
        EXPECT_TRUE(weakApplication.expired());
        EXPECT_TRUE(weakAdapter.expired());
        EXPECT_GT(listener->heard.load(), 0);
    } while (std::next_permutation(order.begin(), order.end()));
}

} // namespace DataSourceAdapterThreads_test
} // namespace
