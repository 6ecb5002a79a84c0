/*
 * Stress test for pushing records into an ExternalDataSource while its listeners change. Pushing
 * threads count on one listener that stays registered, and another thread keeps registering a
 * plain listener and one whose object dies while still listed. After the threads are joined, the
 * exact call count shows whether a push missed the permanent listener, and removals show what the
 * registry still holds.
 */
#include "support/FakeSdkFixture.h"
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/SenseDataSourceImpl/ExternalDataSource.h>
#include <EventSource/ExternalSensorData.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {
namespace ExternalDataSourceThreads_test {

using qorImpl::ExternalDataSource;
namespace sense = qor::sense;
using TListener = qor::Listener<sense::IDataSourceListener>;

class CountingListener : public sense::IDataSourceListener {
public:
    void onNewData(std::shared_ptr<sense::IData> data) override
    {
        if (data)
            calls.fetch_add(1, std::memory_order_relaxed);
    }
    // Relaxed counting is enough, as the total is read after the pushers are joined.
    std::atomic<int> calls{0};
};

using ExternalSourceThreads = qortest::FakeSdkTest;

// Four threads push while a fifth adds and removes listeners, plain and weakly held ones whose
// objects die while registered: every push reaches the listener registered throughout.
TEST_F(ExternalSourceThreads, PushesFromManyThreadsWhileListenersComeAndGo)
{
    qor::List<sense::EDataType> kinds(new qorImpl::CListImpl<sense::EDataType, sense::EDataType>(), qor::AdoptTag{});
    kinds.get()->AppendItem(sense::Position);
    const auto source = ExternalDataSource::produce(kinds);
    // A stopped source refuses records, so pushing can begin only after this.
    source->start();
    CountingListener permanent;
    ASSERT_EQ(source->addListener(TListener(&permanent), sense::Position, qor::List<qor::Parameter>(), false), 0);

    constexpr int kPushers = 4, kPushes = 2000;
    std::atomic<bool> pushing{true};
    std::thread changer([&] {
        // Declared outside the loop so that it lives until this thread ends. A push already under
        // way may still call a listener that was just removed, so the object has to outlive the
        // pushes.
        CountingListener plain;
        while (pushing.load()) {
            auto weak = std::make_shared<CountingListener>();
            source->addListener(TListener(weak), sense::Position, qor::List<qor::Parameter>(), false);
            source->addListener(TListener(&plain), sense::Position, qor::List<qor::Parameter>(), false);
            std::this_thread::yield();
            // The object dies here without being removed, which leaves a dead weak entry for a
            // later push to clean up.
            weak.reset();
            source->removeListener(TListener(&plain), sense::Position);
        }
    });
    std::vector<std::thread> pushers;
    for (int t = 0; t < kPushers; ++t)
        pushers.emplace_back([&, t] {
            for (int i = 0; i < kPushes; ++i) {
                EXPECT_TRUE(source->pushData(std::make_shared<ExternalPosition>(i, t, i, 0, 0, 0, 0, 0, 0, 0)));
                EXPECT_TRUE(source->getLatestData(sense::Position));
            }
        });
    for (std::thread& pusher : pushers)
        pusher.join();
    // The pushers are joined first, so the changer and its plain listener last longer than the
    // pushes.
    pushing.store(false);
    changer.join();

    // 4 threads with 2000 pushes each give exactly 8000 calls.
    EXPECT_EQ(permanent.calls.load(), kPushers * kPushes);
    // One push more erases the dead weak listeners; only the permanent one is still there.
    ASSERT_TRUE(source->pushData(std::make_shared<ExternalPosition>(0, 0, 0, 0, 0, 0, 0, 0, 0, 0)));
    EXPECT_EQ(permanent.calls.load(), kPushers * kPushes + 1);
    EXPECT_EQ(source->removeListener(TListener(&permanent), sense::Position), 0);
    CountingListener probe;
    EXPECT_EQ(source->removeListener(TListener(&probe), sense::Position), -11);
}

} // namespace ExternalDataSourceThreads_test
} // namespace
