// Requests without parameters of their own publish their preferences on several threads at once
// (the routing worker and callers' own calculations): all of them find or build the one built-in
// parameter set, which ThreadSanitizer watches.
#include <Routing/Module/RoutePreferencesModule.h>

#include <DBTools/DBTools.h>
#include <Routing/Dijkstra/DefRoutingParams.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteStateVector.h>

#include "support/PlatformFixture.h"
#include "support/StartGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
namespace RoutePreferencesModuleThreads_test {

// A state needs a toolbox; these transitions read no map.
pz::shared_ptr<CDBTools> ToolsWithoutMap()
{
    return CDBTools::CreateInstance(DBReader::eDBAccessShared, pz::shared_ptr<DBReader::CDBReader>());
}

class RoutePreferencesModuleThreads : public qortest::PlatformTest {};

const IRoutingParameters* Published(const pz::shared_ptr<TRouteStateVector>& state)
{
    return state && state->m_pPreferences ? state->m_pPreferences->GetRoutingParameters() : nullptr;
}

// Eight requests start together while no built-in set is alive and keep their states until all
// are done: they hold one set. Then rounds of publish-and-release on every thread let one
// thread's last release meet another's build.
TEST_F(RoutePreferencesModuleThreads, EightTransitionsShareOneBuiltInSet)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 300;
    qortest::StartGate start(kThreads), held(kThreads);
    std::vector<const IRoutingParameters*> first(kThreads, nullptr);
    std::atomic<int> failed{0}, unset{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const pz::shared_ptr<IRoutePreferencesModule> module = IRoutePreferencesModule::Produce(nullptr);
            if (!module) {
                ++failed;
                return;
            }
            start.Arrive();
            {
                const pz::shared_ptr<TRouteStateVector> state =
                    TRouteStateVector::Produce(ToolsWithoutMap(), nullptr);
                if (!module->DoTransition(state))
                    ++failed;
                first[t] = Published(state);
                held.Arrive();
            }
            for (int i = 0; i < kRounds; ++i) {
                const pz::shared_ptr<TRouteStateVector> state =
                    TRouteStateVector::Produce(ToolsWithoutMap(), nullptr);
                if (!module->DoTransition(state))
                    ++failed;
                const IRoutingParameters* parameters = Published(state);
                if (!parameters || parameters->GetCarParams().m_defaultSpeedKmh != 70)
                    ++unset;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(unset.load(), 0);
    ASSERT_NE(first[0], nullptr);
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(first[t], first[0]) << "thread " << t;
}

} // namespace RoutePreferencesModuleThreads_test
} // namespace
