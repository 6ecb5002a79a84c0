// The routing engine aborted from another thread while its calculation replaces the state.
#include <Routing/RoutingEngine.h>

#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteStateVector.h>

#include "support/PlatformFixture.h"
#include "support/RouteStateSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
namespace RoutingEngineThreads_test {

// Tools bound to no reader: each Calculate makes a state of its own and, with no waypoint,
// fails at once.
class Engine : public CRoutingEngine {
public:
    Engine() : CRoutingEngine(nullptr) { m_dbTools = qortest::UnboundTools(); }
    using CRoutingEngine::m_stateVector;
};

using RoutingEngineThreads = qortest::PlatformTest;

// The synchronous calculation replaces the engine's state on its thread over and over while
// another thread aborts: each abort reaches a state that is alive, and after the last run the
// abort raises that run's flag.
TEST_F(RoutingEngineThreads, AbortWhileTheCalculationReplacesItsState)
{
    Engine engine;
    std::atomic<bool> done{false};
    std::atomic<int> aborts{0};
    std::thread api([&] {
        while (!done.load()) {
            engine.Abort();
            ++aborts;
        }
    });
    int failed = 0;
    for (int run = 0; run < 2000 || aborts.load() < 100; ++run) {
        engine.Calculate();
        failed += engine.GetError() == 1 ? 1 : 0;
    }
    done = true;
    api.join();
    EXPECT_GE(failed, 2000);
    ASSERT_TRUE(engine.m_stateVector);
    engine.Calculate();
    EXPECT_FALSE(engine.m_stateVector->m_pProgress->IsAbortOperation());
    engine.Abort();
    EXPECT_TRUE(engine.m_stateVector->m_pProgress->IsAbortOperation());
}

} // namespace RoutingEngineThreads_test
} // namespace
