// A composite ticking on one thread while another reads its records: the reader waits for the
// tick, listeners read on the ticking thread, and no lock is taken in the wrong order; and while
// another thread keeps changing its listeners.
#include <EventSource/EventSources/CompositeEventSource.h>
#include <EventSource/EventSources/SimpleEventSource.h>

#include <API/Parameter.h>
#include <support/EventSourceDoubles.h>
#include <support/LeastRecords.h>
#include <support/PlatformFixture.h>
#include <support/StartGate.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
namespace EventSourcesThreads_test {

using namespace esm::eventsource;
using esm::datatypes::EDataType;
using esm::datatypes::IData;
using Kinds = pz::vector<EDataType>;

EDataType Kind(int k) { return static_cast<EDataType>(k); }

// Journals nothing: checks that the record it is told of is readable on the notifying thread.
class ReadingListener : public qortest::JournalEventListener {
public:
    void OnNewOutputData(IEventSource* source, EDataType kind) override
    {
        if (source->GetData(kind, 0))
            m_reads.fetch_add(1, std::memory_order_relaxed);
    }
    std::atomic<int> m_reads{0};
};

// Counts its announcements; one that reaches it after its destructor began counts as a fault.
class CountingListener : public qortest::JournalEventListener {
public:
    ~CountingListener() override { m_alive.store(false); }
    void OnNewOutputData(IEventSource*, EDataType) override
    {
        m_calls.fetch_add(1, std::memory_order_relaxed);
        if (!m_alive.load())
            s_lateCalls.fetch_add(1);
    }
    std::atomic<bool> m_alive{true};
    std::atomic<int> m_calls{0};
    static std::atomic<int> s_lateCalls;
};
std::atomic<int> CountingListener::s_lateCalls{0};

class EventSourcesThreadsTest : public qortest::PlatformTest {};

TEST_F(EventSourcesThreadsTest, ReaderOnAnotherThreadWaitsForTheTick)
{
    pz::shared_ptr<qortest::DescribedDataSource> data =
        pz::make_shared<qortest::DescribedDataSource>(Kinds{Kind(1), Kind(13)});
    ASSERT_TRUE(data->DoTransition(esm::datasource::DataSource::Start));
    // The inputs: a simple source fed by a producer thread, and an input the ticking thread fills.
    pz::shared_ptr<SimpleEventSource> simple =
        pz::make_shared<SimpleEventSource>(static_cast<EEventSourceID>(0), data, Kind(1));
    ASSERT_EQ(simple->Init(), 2);
    pz::shared_ptr<qortest::InputEventSource> compass =
        pz::make_shared<qortest::InputEventSource>(data, "C", std::vector<int>{13});
    pz::shared_ptr<CompositeEventSource> composite = pz::make_shared<CompositeEventSource>(
        static_cast<EEventSourceID>(21), data, CompositeEventSource::PInputs{simple, compass}, 0, true);
    ASSERT_EQ(composite->Init(), 2);
    pz::shared_ptr<ReadingListener> listener = pz::make_shared<ReadingListener>();
    ASSERT_EQ(composite->AddListener(pz::weak_ptr<IEventSourceListener>(pz::shared_ptr<IEventSourceListener>(listener))), 0);

    constexpr int kRounds = 10000;
    std::atomic<bool> stop{false};
    std::atomic<int> readerSeen{0};
    qortest::StartGate gate(3);
    std::thread ticker([&] {
        gate.Arrive();
        for (int i = 0; i < kRounds; ++i) {
            compass->Put(qortest::MakeRecord(13, 2 * i + 1));
            composite->UpdateState();
            // A 10 ms tick, compressed: the pause only lets the others interleave.
            if (i % 1000 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        stop = true;
    });
    std::thread producer([&] {
        gate.Arrive();
        for (long i = 0; !stop; ++i) {
            data->UpdateData(qortest::MakeRecord(1, 2 * i));
            data->NotifyNewData(Kind(1));
        }
    });
    std::thread reader([&] {
        gate.Arrive();
        while (!stop) {
            if (pz::shared_ptr<IData> record = composite->GetData(Kind(13), 0))
                readerSeen.store(static_cast<int>(record->GetAcquisitionTimestamp()), std::memory_order_relaxed);
            (void)composite->GetData(Kind(1), 0);
        }
    });
    ticker.join();
    producer.join();
    reader.join();
    EXPECT_GE(listener->m_reads.load(), kRounds);
    EXPECT_GT(readerSeen.load(), 0);
    EXPECT_EQ(composite->GetData(Kind(13), 0)->GetAcquisitionTimestamp(), 2 * kRounds - 1);
}

TEST_F(EventSourcesThreadsTest, ListenersComingAndGoingDuringTicks)
{
    pz::shared_ptr<qortest::DescribedDataSource> data =
        pz::make_shared<qortest::DescribedDataSource>(Kinds{Kind(1), Kind(13)});
    ASSERT_TRUE(data->DoTransition(esm::datasource::DataSource::Start));
    pz::shared_ptr<qortest::InputEventSource> input =
        pz::make_shared<qortest::InputEventSource>(data, "A", std::vector<int>{1, 13});
    pz::shared_ptr<CompositeEventSource> composite = pz::make_shared<CompositeEventSource>(
        static_cast<EEventSourceID>(21), data, CompositeEventSource::PInputs{input}, 0, true);
    ASSERT_EQ(composite->Init(), 2);
    pz::shared_ptr<CountingListener> steady = pz::make_shared<CountingListener>();
    ASSERT_EQ(composite->AddListener(pz::weak_ptr<IEventSourceListener>(pz::shared_ptr<IEventSourceListener>(steady))), 0);
    CountingListener::s_lateCalls = 0;

    // Each tick announces two kinds; the other thread adds listeners and removes or drops them.
    constexpr int kRounds = 10000;
    std::atomic<bool> stop{false};
    qortest::StartGate gate(2);
    std::thread ticker([&] {
        gate.Arrive();
        for (int i = 0; i < kRounds; ++i) {
            input->Put(qortest::MakeRecord(1, 2 * i));
            input->Put(qortest::MakeRecord(13, 2 * i + 1));
            composite->UpdateState();
        }
        stop = true;
    });
    std::thread churn([&] {
        gate.Arrive();
        for (int i = 0; !stop; ++i) {
            pz::shared_ptr<CountingListener> passing = pz::make_shared<CountingListener>();
            EXPECT_EQ(composite->AddListener(pz::weak_ptr<IEventSourceListener>(pz::shared_ptr<IEventSourceListener>(passing))), 0);
            std::this_thread::yield();
            if (i % 2 == 0) {
                EXPECT_EQ(composite->RemoveListener(passing.get()), 0);
            }
            passing.reset();
        }
    });
    ticker.join();
    churn.join();
    EXPECT_EQ(steady->m_calls.load(), 2 * kRounds);
    EXPECT_EQ(CountingListener::s_lateCalls.load(), 0);
}

} // namespace EventSourcesThreads_test
} // namespace
