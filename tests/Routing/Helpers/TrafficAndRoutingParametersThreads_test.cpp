#include "Routing/Helpers/ParamsFixture.h"
#include "support/StartGate.h"

#include <gtest/gtest.h>

#include <thread>

namespace {
namespace TrafficAndRoutingParametersThreads_test {

using qortest::ParamsTest;

// The API thread and the routing worker make their first calls together: both get the one store
// and the resource is read once; under ThreadSanitizer neither the weak reference nor the record
// shows a race. The file is missing, so that each read would log its own line.
TEST_F(ParamsTest, FirstCallsOnTwoThreadsShareOneStoreAndOneLoad)
{
    constexpr int kRounds = 50;
    for (int round = 0; round < kRounds; ++round) {
        TrafficAndRoutingParams::ReleaseResource();
        qortest::ScopedCaptureLog log;
        qortest::StartGate gate(2);
        pz::shared_ptr<CRoutingParams> got[2];
        uint32 radius[2] = {0, 0};
        auto first = [&](int k) {
            gate.Arrive();
            got[k] = CRoutingParams::Instance();
            if (got[k])
                radius[k] = got[k]->GetAlongRouteRadius() + got[k]->GetBikeProfileParams(2).m_defaultSpeedKmh;
        };
        std::thread api(first, 0), worker(first, 1);
        api.join();
        worker.join();
        ASSERT_TRUE(got[0] && got[1]) << round;
        EXPECT_EQ(got[0].get(), got[1].get()) << round;
        EXPECT_EQ(radius[0], 19u + 19u) << round;
        EXPECT_EQ(radius[1], radius[0]) << round;
        EXPECT_EQ(DecodeFailLines(log), 1) << round;
        got[0].reset();
        got[1].reset();
    }
}

} // namespace TrafficAndRoutingParametersThreads_test
} // namespace
