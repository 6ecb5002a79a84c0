// The driver's parts that are used without the interface lock: the listener list, guarded by its
// own lock, and the minimum period, an atomic read by the output requester.
#include <EventSource/MapMatching/MapMatching.h>

#include <support/PlatformFixture.h>
#include <support/StartGate.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
namespace MapMatchingThreads_test {

// The count is atomic, so a call from another thread would be counted too.
class Counter : public esm::mm::IMapMatchListener {
public:
    void OnNewData(pz::shared_ptr<esm::datatypes::IData>) override { m_calls.fetch_add(1); }
    std::atomic<int> m_calls{0};
};

class MapMatchingThreads : public qortest::PlatformTest {};

// A listener that stays in the list must be told of each round exactly once, however the list
// changes meanwhile.
TEST_F(MapMatchingThreads, ListenersChangeWhileNotified)
{
    esm::mm::MapMatching m;
    auto steady = pz::make_shared<Counter>();
    ASSERT_TRUE(m.AddListener(steady));
    constexpr int kRounds = 300;
    // Both threads wait here for each other, so that their loops overlap.
    qortest::StartGate gate(2);
    std::thread changer([&] {
        gate.Arrive();
        for (int i = 0; i < kRounds; ++i) {
            auto passing = pz::make_shared<Counter>();
            m.AddListener(passing);
            // Removed by its address while the shared pointer still holds it.
            m.RemoveListener(passing.get());
        }
    });
    gate.Arrive();
    for (int i = 0; i < kRounds; ++i)
        m.NotifyListeners(pz::make_shared<esm::datatypes::Position>());
    // The list size is read without the lock, so the other thread must have ended.
    changer.join();
    EXPECT_EQ(steady->m_calls.load(), kRounds);
    EXPECT_EQ(m.m_listeners.size(), 1u);
}

// 33000 is the period before the first set, 33333 belongs to 30 Hz and 100000 to 10 Hz. Another
// value would be a torn or half-computed one.
TEST_F(MapMatchingThreads, PeriodIsReadWhileSet)
{
    esm::mm::MapMatching m;
    qortest::StartGate gate(2);
    std::thread setter([&] {
        gate.Arrive();
        for (int i = 0; i < 2000; ++i)
            m.SetConfigMaxFreq(i % 2 ? 30 : 10);
    });
    gate.Arrive();
    bool onlySetValues = true;
    for (int i = 0; i < 2000; ++i) {
        const int p = m.GetConfigMinPeriod();
        onlySetValues = onlySetValues && (p == 33000 || p == 33333 || p == 100000);
    }
    setter.join();
    EXPECT_TRUE(onlySetValues);
}

} // namespace MapMatchingThreads_test
} // namespace
