#include <Routing/Dijkstra/DefRoutingParams.h>

#include "support/PlatformFixture.h"
#include "support/StartGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
namespace DefRoutingParamsThreads_test {

class DefRoutingParamsThreads : public qortest::PlatformTest {};

// The API thread and the routing worker each take the shared defaults and let them go again,
// so that one thread's last release meets the other's ask: every ask gets a complete object, and
// under ThreadSanitizer the shared weak reference shows no race.
TEST_F(DefRoutingParamsThreads, DefaultsTakenAndReleasedOnTwoThreads)
{
    constexpr int kRounds = 2000;
    qortest::StartGate gate(2);
    std::atomic<int> empty{0}, wrong{0};
    const auto user = [&] {
        gate.Arrive();
        for (int i = 0; i < kRounds; ++i) {
            pz::shared_ptr<CDefRoutingParams> params = CDefRoutingParams::Shared();
            if (!params) {
                ++empty;
                continue;
            }
            if (params->GetBikeProfileParams(0xFFFFFFFF).m_defaultSpeedKmh != 19 ||
                params->GetCarParams().m_climb.m_criteria.size() != 15)
                ++wrong;
        }
    };
    std::thread api(user), worker(user);
    api.join();
    worker.join();
    EXPECT_EQ(empty.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
}

// While one thread keeps the defaults, the other thread's asks all get that same object.
TEST_F(DefRoutingParamsThreads, KeptDefaultsAreTheOtherThreadsToo)
{
    pz::shared_ptr<CDefRoutingParams> kept = CDefRoutingParams::Shared();
    ASSERT_TRUE(kept);
    std::atomic<int> other{0};
    std::thread worker([&] {
        for (int i = 0; i < 500; ++i)
            if (CDefRoutingParams::Shared().get() != kept.get())
                ++other;
    });
    for (int i = 0; i < 500; ++i)
        if (CDefRoutingParams::Shared().get() != kept.get())
            ++other;
    worker.join();
    EXPECT_EQ(other.load(), 0);
}

} // namespace DefRoutingParamsThreads_test
} // namespace
