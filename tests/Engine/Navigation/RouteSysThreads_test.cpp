// The route object's map tools asked from several threads at once.
#include "support/PlatformFixture.h"
#include <Engine/Navigation/RouteSys.h>

#include <DBTools/DBTools.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class ToolsRoute : public CRouteSys {
public:
    // The engine's member is filled before any thread starts, so the route already has tools when
    // the first call arrives.
    ToolsRoute() { CRoutingEngine::m_dbTools = CDBTools::CreateInstance(DBReader::TDBAccessSlot(0), (DBReader::CDBReader*)nullptr); }
};

class RouteSysThreadsTest : public qortest::PlatformTest {};

TEST_F(RouteSysThreadsTest, ThreadsOtherThanTheWorkerShareOneSetOfTools)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 50;
    for (int round = 0; round < kRounds; ++round) {
        pz::shared_ptr<ToolsRoute> route = pz::make_shared<ToolsRoute>();
        std::atomic<int> ready{0};
        std::vector<pz::shared_ptr<CDBTools>> seen(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                ++ready;
                // Each thread counts itself in and spins until all eight have, so the calls below
                // overlap instead of running one after another.
                while (ready.load() < kThreads) {
                }
                // Each thread writes a slot of its own in a vector already sized, so no lock is
                // needed.
                seen[size_t(t)] = route->GetRoutingDBreader();
            });
        for (std::thread& thread : threads)
            thread.join();
        // Eight null results would equal each other and pass the loop below.
        ASSERT_TRUE(seen[0]);
        for (const pz::shared_ptr<CDBTools>& tools : seen)
            EXPECT_EQ(tools, seen[0]) << "round " << round;
        EXPECT_EQ(route->GetDBReader(), seen[0]);
    }
}

} // namespace
