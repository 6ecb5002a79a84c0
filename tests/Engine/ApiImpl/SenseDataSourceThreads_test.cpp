#include "support/FakeSdkTimerFixture.h"
#include "support/SenseSourceDoubles.h"

#include <Engine/ApiImpl/SenseDataSource.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
namespace SenseDataSourceThreads_test {

using namespace qor;
using qortest::ProbeSenseSource;
using TListener = qorImpl::SenseDataSource::TListener;

class Record : public sense::IData {
public:
    explicit Record(sense::EDataType kind) : m_kind(kind) {}
    sense::EDataType getType() const override { return m_kind; }
    const sense::EDataType m_kind;
};

class Counter : public sense::IDataSourceListener {
public:
    void onNewData(std::shared_ptr<sense::IData>) override { ++count; }
    std::atomic<int> count{0};
};

using SenseSourceThreads = qortest::FakeSdkTimerTest;

// The ready flags are turned by the engine thread and by the API thread at once.
TEST_F(SenseSourceThreads, AnEngineThreadSendsWhileTheApiThreadTicksAndDelivers)
{
    auto source = std::make_shared<ProbeSenseSource>();
    Counter counter;
    ASSERT_EQ(source->addListener(TListener(&counter), sense::Position, List<Parameter>(), false), 0);
    std::atomic<bool> done{false};
    std::thread engine([&]() {
        for (int i = 0; i < 2000; ++i)
            source->NotifyListeners(&qorImpl::SenseDataSourceListener::OnNewData, sense::Position, source,
                                    std::make_shared<Record>(sense::Position));
        done = true;
    });
    int direct = 0;
    while (!done) {
        Tick();
        if (++direct % 16 == 0) {
            source->NotifyListeners(&qorImpl::SenseDataSourceListener::OnNewData, sense::Position, source,
                                    std::make_shared<Record>(sense::Position));
        }
    }
    engine.join();
    Tick();
    const int delivered = counter.count.load();
    EXPECT_GE(delivered, direct / 16 + 1);
    // Nothing is left pending: the kind is open again.
    source->NotifyListeners(&qorImpl::SenseDataSourceListener::OnNewData, sense::Position, source,
                            std::make_shared<Record>(sense::Position));
    EXPECT_EQ(counter.count.load(), delivered + 1);
}

// Adds and removals of one kind are ordered with their engine calls: the engine registration
// exists exactly while the kind has a listener, and no add meets the engine's refusal.
TEST_F(SenseSourceThreads, AddsAndRemovalsOfOneKindKeepTheEngineRegistrationInStep)
{
    auto source = std::make_shared<ProbeSenseSource>();
    Counter first, second;
    std::atomic<int> failures{0};
    // API handles are made on the API thread: the threads share one.
    const List<Parameter> none;
    const auto churn = [&](Counter& listener) {
        for (int i = 0; i < 1000; ++i) {
            if (source->addListener(TListener(&listener), sense::Position, none, false) != 0)
                ++failures;
            if (source->removeListener(TListener(&listener), sense::Position) != 0)
                ++failures;
        }
    };
    std::thread one([&]() { churn(first); });
    std::thread two([&]() { churn(second); });
    one.join();
    two.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(source->CountOf(sense::Position), 0u);
    EXPECT_FALSE(source->HasEngineRegistration(8));

    // Leaving one listener behind: the registration stays.
    std::thread three([&]() { churn(first); });
    ASSERT_EQ(source->addListener(TListener(&second), sense::Position, none, false), 0);
    three.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(source->CountOf(sense::Position), 1u);
    EXPECT_TRUE(source->HasEngineRegistration(8));
}

} // namespace SenseDataSourceThreads_test
} // namespace
